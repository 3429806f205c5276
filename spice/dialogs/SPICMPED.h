#pragma once
// SPICMPED: the .MODEL parameters of the element being edited, on working copies; Accept hands them to the
// element data, Cancel drops them. Load and Save exchange a model with the model libraries.
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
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

// What passes between the model dialog and the library dialogs.
struct ModelExchange {
    ModelRecord LibModelKind;
    std::vector<ParamValueRow> LibModelRows;
    StateFileRecord LibModelFile;
    std::vector<MStringEntry> LibModelStrings;
    bool LibModelLoaded = false;
    bool LibModelCheck = false;  // accept only a model of the same code and variant
};

class O2KSPCED_EXPORT SPICMPED : public forms::DialogForm {
    Q_OBJECT
public:
    SPICMPED(shared::ModuleContext& ctx, SpiceModule& m, ElementEdit& e);

    forms::Ctl<QLabel> F_ModelCodeLabel0, F_CurrentM0, F_CurrentName, F_ModelCodeLabel1, F_CurrentM1, F_Note;
    forms::Ctl<forms::O2kGrid> F_Params;
    forms::Ctl<QGroupBox> F_CopyPan;
    forms::Ctl<QComboBox> F_Copy;
    forms::Ctl<QPushButton> F_Accept, F_Cancel, F_Load, F_Save;

    // working copies
    ModelRecord kind;
    std::vector<ParamValueRow> rows;
    StateFileRecord file;
    std::vector<MStringEntry> strings;
    ModelExchange exchange;
    ParamGridState grid;  // grid rows of the working rows (from 1)
    bool DialogLoading = false;
    bool* acceptedFlag = nullptr;

    void Form_Load() override;
    void Form_KeyUp(int& KeyCode, int& Shift) override;
    void F_Accept_Click();
    void F_Cancel_Click();
    void F_Copy_Click();
    void F_Load_Click();
    void F_Save_Click();
    void F_Params_CellClick();
    void F_Params_CellKeyPress(int& key, int col, int row);
    void F_Params_EditEnd(int col, int row);
    void F_Params_EditCancel(int col, int row);

    QString RowValueText(int i) const;
    void FillModelGrid();

private:
    void createControls() override;
    void connectHandlers() override;
    void ShowModelRowValue(int i, int gridRow);
    void CommitModelCellText(int gridRow, const QString& text);
    void enableButtons(bool on);
    void showNote(const QString& text);
    const spicemodels::ModelParamRec* def(int i) const;
    int switchAbove(int i, std::initializer_list<int> kinds) const;
    const MStringEntry* stringOf(const QString& keyword) const;
    QString nameText(int i) const;
    QString msg(const char* english, const char* number) const;

    shared::ModuleContext& ctx_;
    SpiceModule& m_;
    ElementEdit& e_;
    int designedHeight_ = 0;  // pixels; the dialog grows below it only while a note needs more lines
};

// Shows the dialog on the element's model data; true when it was accepted.
O2KSPCED_EXPORT bool EditModelParameters(shared::ModuleContext& ctx, SpiceModule& m, ElementEdit& e);

}  // namespace oxl::spice
