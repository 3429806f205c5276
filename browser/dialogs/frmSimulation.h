#pragma once
// frmSimulation: picks one simulation reference as a search criterion - a mixed-mode simulation function,
// a SPICE element code with its model and variant, or a library subcircuit - from the browser's three
// reference lists, one list per tab, each with its own filters. It hides between uses, so its lists,
// filters and last picks survive until the module closes.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <array>
#include <cstdint>

#include "browser/data/browser_state.h"
#include "browser/data/sim_refs.h"
#include "o2kbrwsr_export.h"
#include "platform/forms/controls/common_controls.h"
#include "platform/forms/form.h"

namespace oxl::browser {

class O2KBRWSR_EXPORT frmSimulation : public forms::DialogForm {
    Q_OBJECT
public:
    explicit frmSimulation(BrowserState& state);

    forms::Ctl<forms::TabbedDialog> tabSimulation;
    std::array<QWidget*, 3> picSimulation{};
    std::array<forms::ListView*, 3> lvwSimulation{};
    forms::Ctl<QCheckBox> chkAnalog, chkDigital, chkStandardCkt, chkCodeModel;
    forms::Ctl<QLabel> Frame3D2;
    forms::Ctl<QComboBox> cboFamily;
    forms::Ctl<QPushButton> cmdOK, cmdCancel;

    // Filter values (the browser sets them first through InitSimulationPicker).
    int32_t ShowAnalog = 1, ShowDigital = 1, ShowStandardCkt = 1, ShowCodeModel = 1;
    QString FamilyFilter = QStringLiteral("ALL");
    // The last accepted picks.
    int32_t PickedFunction = 0;
    QString PickedElementCode, PickedModelCode, PickedModelVariant;

    // ---- what the browser window calls after it has built its reference lists (the lists of the
    // browser state, which the picker shows)
    // Families: the upper-case names of the subcircuit folder's subfolders (used only while the element
    // profile is valid). Sets all four filter boxes, "ALL" and the filter values.
    void InitSimulationPicker(const QStringList& families, bool elementProfileValid);
    // Fills a list as FillReferenceList does, its first row selected.
    void FillPickerList(int kind);
    // The filter values as the fill routine takes them.
    SimulationFilters filters() const;

    // ---- the three public operations
    int32_t GetSimFunction();
    void GetElementCode(QString& ElementCode, QString& ModelCode, QString& ModelVariant);
    void GetSubcircuit(QString& ElementCode, QString& ModelCode, QString& ModelVariant);

    void FillReferenceList(int kind);
    void SetTabCaptions();

    void Form_Load() override;
    void Form_Activate() override;
    void Form_Resize() override;
    void Form_KeyUp(int& KeyCode, int& Shift) override;
    void Form_QueryUnload(int& Cancel, forms::UnloadMode mode) override;
    void tabSimulation_Click(int PreviousTab);
    void cmdOK_Click();
    void cmdCancel_Click();
    void lvwSimulation_ColumnClick(int Index, int column);
    void lvwSimulation_MouseMove(int Index, float X, float Y);

private:
    void createControls() override;
    void connectHandlers() override;
    void showOn(int kind);
    void fill(int kind, bool selectFirst);
    BrowserState& s_;
};

// The picker, loaded hidden at its first use.
O2KBRWSR_EXPORT frmSimulation& SimulationPicker(BrowserState& state);

}  // namespace oxl::browser
