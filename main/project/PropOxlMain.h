#pragma once
// PropOxlMain: the modeless project properties window. General: the project's name, the label's designer
// and remarks texts and its password. Advanced: seven schematic quantities of the whole project (bus
// and wire widths, symbol outline, four text stroke widths) set to values or by percentages.
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <array>
#include <cstdint>

#include "main/project/diagram_props.h"
#include "oxlen_main_export.h"
#include "platform/forms/controls/common_controls.h"
#include "platform/forms/controls/grid.h"
#include "platform/forms/form.h"

namespace oxl::shared {
class ModuleContext;
}

namespace oxl::main {

class ProjectModel;

class OXLEN_MAIN_EXPORT PropOxlMain : public forms::DialogForm {
    Q_OBJECT
public:
    PropOxlMain(shared::ModuleContext& ctx, ProjectModel& project);

    forms::Ctl<forms::TabbedDialog> tabMain;
    std::array<QWidget*, 2> picContainer{};
    std::array<forms::Ctl<QLabel>, 5> lblFields;
    // Name, Designer, -, Password, Confirm; the Remarks box (index 2) is the multi-line txtRemarks.
    std::array<forms::Ctl<QLineEdit>, 5> txtFields;
    forms::Ctl<QPlainTextEdit> txtRemarks;
    forms::Ctl<QCheckBox> chkField;
    forms::Ctl<QLabel> lblUnits, lblMode;
    forms::Ctl<QComboBox> cboUnits, cboMode;
    forms::Ctl<QFrame> Picture2;
    // The clickable parts of the sketch: bus, wire, symbol outline, symbol text, pinout text, component
    // description, component name (grid rows 1 to 7).
    std::array<forms::Ctl<QToolButton>, 8> imgParts;
    forms::Ctl<forms::O2kGrid> ogrdSettings;
    forms::Ctl<QPushButton> cmdAccept, cmdCancel;

    void Form_Load() override;
    void Form_KeyUp(int& KeyCode, int& Shift) override;
    // Reloads everything from the kernel tables and the project label; unsaved input is dropped.
    void FormUpdate();
    // Applies the checked quantities to the tables and every schematic component of the project.
    void SetDiagramProp();
    void cmdAccept_Click();
    void cmdCancel_Click();
    void cboMode_Click();
    void cboUnits_Click();
    void tabMain_Click(int previousTab);
    void imgPart_Click(int row);
    void checkChanged(int row, bool on);
    void listCommit(int col, int row);
    void textCommit(int col, int row);

    // State the tests read.
    int32_t quantity(int row) const { return values_[size_t(row)]; }
    float percentage(int row) const { return percent_[size_t(row)]; }
    int mode() const { return mode_; }
    int unit() const { return unit_; }
    // The text a value in design units shows in the current unit.
    QString lengthText(int32_t value) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls() override;
    void connectHandlers() override;
    void LocaliseCaptions();
    void FillValueLists();
    void FillSettingsGrid();
    void SetupSettingsGrid();
    void setupValueCell(int row);
    void ShowProjectLabel();
    // False when the password boxes do not give a password the label can take.
    bool StoreProjectLabel(bool& changed);
    void LoadSizeTable();
    QString msg(const char* english, const char* number) const;
    double scale() const;

    shared::ModuleContext& ctx_;
    ProjectModel& project_;
    std::array<int32_t, 8> values_{};
    std::array<float, 8> percent_{};
    std::array<bool, 8> change_{};
    int unit_ = 0, mode_ = 0;
    std::array<int32_t, 16> sizeTable_{};
    std::array<double, 2> unitFactor_{1.0 / 25.4, 1.0};
    std::array<QString, 2> unitSuffix_{QStringLiteral("\""), QStringLiteral("mm")};
    bool filling_ = false;
    QString remarksKept_;  // the Remarks box's text as last taken
};

}  // namespace oxl::main
