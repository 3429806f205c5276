#pragma once
// frmCmpThmParams: the thermal parameters of one layout component (package, power, resistances, duty
// cycle, cooling aids) in a two-column grid; OK hands them to the engine, which rewrites the component's
// thermal record.
#include <QPushButton>

#include "o2ktherm_export.h"
#include "platform/engines/thermal/oxlthm2k.h"
#include "platform/forms/controls.h"
#include "platform/forms/controls/grid.h"
#include "platform/forms/form.h"
#include "shared/module_context.h"
#include "thermal/engine/state.h"

namespace oxl::thermal {

// The 45 package names; list index i is package code i + 10.
O2KTHERM_EXPORT const QStringList& PackageTypeNames();

class O2KTHERM_EXPORT frmCmpThmParams : public forms::DialogForm {
    Q_OBJECT
public:
    frmCmpThmParams(shared::ModuleContext& ctx, ThermalModuleState& st);

    forms::Ctl<forms::O2kGrid> ogrdCmpThmParams;
    forms::Ctl<QPushButton> cmdOK, cmdCancel, cmdDefault;

    thm::ComponentThermalParams record;  // the dialog's working copy
    QString partName;                    // "none" without a part
    bool editFlag = false;
    bool* acceptedFlag = nullptr;  // set true when the engine took the record

    void FormFill();
    void FormUpdate();

    void Form_Load() override;
    void Form_KeyUp(int& KeyCode, int& Shift) override;
    void cmdOK_Click();
    void cmdCancel_Click();
    void cmdDefault_Click();
    void ogrdCmpThmParams_CellKeyPress(int& key, int col, int row);
    void ogrdCmpThmParams_EditEnd(int col, int row);
    void ogrdCmpThmParams_CheckToggled(int col, int row, bool ticked);
    void ogrdCmpThmParams_ListItemPick(int list, int col, int row);
    void ogrdCmpThmParams_MouseDown(int Button, int Shift, float X, float Y);

private:
    void createControls() override;
    void connectHandlers() override;
    void showValueRow(int row, bool shown);
    QString resistanceText(double r) const;
    shared::ModuleContext& ctx_;
    ThermalModuleState& st_;
    bool filling_ = false;
};

// Shows the dialog for the module's selected component; true when the engine took a changed record.
O2KTHERM_EXPORT bool EditComponentParameters(shared::ModuleContext& ctx, ThermalModuleState& st);

}  // namespace oxl::thermal
