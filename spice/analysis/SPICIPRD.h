#pragma once
// SPICIPRD: measures output quantities of one circuit element (the collector current of a transistor, ...).
// The user ticks the quantities; "Operating Point" runs an operating point at once and shows their values,
// "Transient Analysis" closes the dialog and the editor runs a transient that saves exactly the ticked
// quantities for the waveform viewer. The ticks are stored with the element's instance parameters.
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <functional>
#include <vector>

#include "o2kspced_export.h"
#include "platform/forms/controls.h"
#include "platform/forms/controls/grid.h"
#include "platform/forms/form.h"
#include "shared/module_context.h"
#include "shared/spicedata/netlist.h"
#include "spice/analysis/run_analysis.h"
#include "spice/data/module.h"

namespace oxl::spice {

class O2KSPCED_EXPORT SPICIPRD : public forms::DialogForm {
    Q_OBJECT
public:
    SPICIPRD(shared::ModuleContext& ctx, SpiceModule& m, int32_t component);

    forms::Ctl<QLabel> Label3, F_CurrentC, F_CurrentName, F_Command;
    QLabel* F_ModelCodeLabel[2] = {};
    QLabel* F_CurrentM[2] = {};
    forms::Ctl<QGroupBox> Frame1, F_ANParamFrame;
    forms::Ctl<forms::O2kGrid> F_Params, F_ANParams;
    QPushButton* F_Accept[2] = {};
    forms::Ctl<QPushButton> F_Cancel;

    int32_t CurrentComponent = 0;
    QString CurrentComponentName;
    spicedata::SpiceDefinition CurrentSpiceDefinition;
    std::vector<spicedata::ParamValueRow> CurrentParamRows;  // rows 1..ParamCount at 0..ParamCount-1
    std::vector<int32_t> MeasureRowParams;                   // grid row k (from 1) shows parameter [k-1]
    QString DeviceTextPrefix;                                // "@q12["
    QString MeasureFourierText;
    spicedata::TranAnalysis TranRecord;
    // The services of the operating-point run (the editor fills them; tests give their own).
    std::function<AnalysisRunServices()> runServices;
    // Set by "Transient Analysis": the opener runs the measured transient after the dialog closed.
    std::function<void()> transientRequested;

    void Form_Load() override;
    void F_Params_CellClick(int row);
    void F_Accept_Click(int index);  // 0 transient, 1 operating point
    void F_Cancel_Click();
    void Form_KeyUp(int& KeyCode, int& Shift) override;
    // " @q12[ic] @q12[gm]" with "save" in front; "" when no ticked quantity has an engine name.
    QString BuildMeasureSaveCommand() const;
    // The grid row of a quantity by its engine name ("ic"); -1 when it is not listed.
    int measureRow(const QString& keyword) const;
    // Typed into a cell of the transient grid, committed as Enter does.
    void typeTranValue(int row, const QString& text);

private:
    void createControls() override;
    void connectHandlers() override;
    const spicemodels::ParamDefRec* definition(int32_t p) const;  // parameter p from 1
    void fillMeasureGrid(bool showValue);
    void showMeasureRow(int row, int32_t p, bool showValue);
    void fillMeasureTranGrid();
    void showMeasureTranPreview();
    void commitMeasureTranValue(int row);
    bool tranTextChanged(int row) const;
    void showMeasuredValues(const std::vector<spicedata::ResultEntry>& values);
    QString msg(const char* english, const char* number) const;

    shared::ModuleContext& ctx_;
    SpiceModule& m_;
    bool typed_ = false;
};

// The measured-outputs tool of the editor: the dialog for the picked component, modal, and after
// "Transient Analysis" the transient run.
class SPICMAIN;
O2KSPCED_EXPORT void RegisterAnalysisDialogs(SPICMAIN& editor, shared::ModuleContext& ctx, SpiceModule& m);
O2KSPCED_EXPORT void RunMeasuredTransientOfEditor(SPICMAIN& editor, shared::ModuleContext& ctx,
                                                  SpiceModule& m);

}  // namespace oxl::spice
