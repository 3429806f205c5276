#pragma once
// THMACTIV: the layers the thermal view draws. One row per layout layer with its number, name, colour
// and an Enabled check box; "Set to Used" enables exactly the layers the board uses; Accept writes the
// choice into the kernel's layer flags, Cancel leaves them as they were.
#include <QPushButton>
#include <QTabWidget>
#include <array>

#include "o2ktherm_export.h"
#include "platform/forms/controls.h"
#include "platform/forms/controls/grid.h"
#include "platform/forms/form.h"
#include "shared/module_context.h"

namespace oxl::thermal {

struct LayerTableEntry {
    QString name;
    int32_t enabled = 0;
    int32_t colour = 0;  // index into the kernel's colour table
};

// The kernel's layer names, view flags and colours; and the flags written back.
O2KTHERM_EXPORT std::array<LayerTableEntry, 32> ReloadLayerTable();
O2KTHERM_EXPORT void ApplyActiveLayers(const std::array<LayerTableEntry, 32>& table);
// The layers the board uses: the component sides, the trace records' layers (arcs excepted) and the
// board symbol's items.
O2KTHERM_EXPORT std::array<bool, 32> UsedLayers();

class O2KTHERM_EXPORT THMACTIV : public forms::DialogForm {
    Q_OBJECT
public:
    explicit THMACTIV(shared::ModuleContext& ctx);

    // The page control with the grid and "Set to Used" on its one page; Accept and Cancel in picCont.
    forms::Ctl<QTabWidget> tabMain;
    forms::Ctl<QWidget> picCont;
    forms::Ctl<forms::O2kGrid> ogrdF_Layer;
    forms::Ctl<QPushButton> cmdAccept, cmdCancel, cmdSetToUsed;
    std::array<LayerTableEntry, 32> layers{};
    bool accepted = false;

    void FillGrid();
    // Rows first + 1 .. last (or last .. first - 1) are inverted: the range toggle of a drag.
    void ToggleRange(int firstRow, int lastRow);
    void cmdAccept_Click();
    void cmdCancel_Click();
    void cmdSetToUsed_Click();

protected:
    void Form_Load() override;
    // Never smaller than 3900 x 5000 twips; the page control fills the form above picCont.
    void Form_Resize() override;
    void Form_Unload(int& Cancel) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls() override;
    void connectHandlers() override;
    void fitColumns();
    shared::ModuleContext& ctx_;
    int pressRow_ = 0;
};

}  // namespace oxl::thermal
