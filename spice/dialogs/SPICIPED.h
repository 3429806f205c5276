#pragma once
// SPICIPED: the instance parameters of one SPICE element (values, switches, nets, controlling sources,
// expression, model) in a three-column grid; Accept writes every element record of the component.
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "o2kspced_export.h"
#include "platform/forms/controls.h"
#include "platform/forms/controls/grid.h"
#include "platform/forms/form.h"
#include "shared/module_context.h"
#include "spice/data/module.h"
#include "spice/dialogs/element_data.h"
#include "spice/dialogs/param_grid.h"

namespace oxl::spice {

class O2KSPCED_EXPORT SPICIPED : public forms::DialogForm {
    Q_OBJECT
public:
    SPICIPED(shared::ModuleContext& ctx, SpiceModule& m, ElementEdit& e);

    forms::Ctl<QLabel> Label3, F_CurrentC, F_CurrentName, F_ModelCodeLabel0, F_ModelCodeLabel1, F_CurrentM0,
        F_CurrentM1, F_Note;
    forms::Ctl<forms::O2kGrid> F_Params;
    forms::Ctl<QGroupBox> F_CopyPan, F_ExpPan;
    forms::Ctl<QComboBox> F_Copy;
    forms::Ctl<QLineEdit> F_Expr;
    forms::Ctl<QPushButton> F_NodeSetup, F_Accept, F_Cancel;

    bool DialogLoading = false;
    bool* acceptedFlag = nullptr;  // set true on Accept
    ParamGridState grid;           // grid rows of the parameters (from 1)

    void Form_Load() override;
    void Form_KeyUp(int& KeyCode, int& Shift) override;
    void F_Accept_Click();
    void F_Cancel_Click();
    void F_Copy_Click();
    void F_NodeSetup_Click();
    void F_Params_CellClick();
    void F_Params_CellKeyPress(int& key, int col, int row);
    void F_Params_EditEnd(int col, int row);
    void F_Params_EditCancel(int col, int row);
    void F_Params_ListItemPick(int list, int col, int row);
    void CommitExpression();

    // The text the value cell of parameter i shows (without the trailing blank).
    QString RowValueText(int i) const;

private:
    void createControls() override;
    void connectHandlers() override;
    void FillNetList();
    void FillSourceList();
    void FillParamGrid();
    void ShowRowValue(int i, int gridRow);
    void CommitCellText(int gridRow, const QString& text);
    void enableButtons(bool on);
    const spicemodels::ParamDefRec* def(int i) const;
    ParamValueRow& rowOf(int i);
    int switchAbove(int i, std::initializer_list<int> kinds) const;
    // Beeps and says why the click on a value cell changed nothing.
    void refuse(const QString& reason);
    QString msg(const char* english, const char* number) const;

    shared::ModuleContext& ctx_;
    SpiceModule& m_;
    ElementEdit& e_;
};

}  // namespace oxl::spice
