#pragma once
// SPICMSVE: saves the model of the model dialog into a model library under "CODE#id" with a comment; stays
// open for further saves until Close.
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "o2kspced_export.h"
#include "platform/forms/controls.h"
#include "platform/forms/controls/common_controls.h"
#include "platform/forms/form.h"
#include "shared/module_context.h"
#include "spice/data/module.h"
#include "spice/dialogs/SPICMPED.h"

namespace oxl::spice {

class O2KSPCED_EXPORT SPICMSVE : public forms::DialogForm {
    Q_OBJECT
public:
    SPICMSVE(shared::ModuleContext& ctx, SpiceModule& m, const ModelExchange& x);

    forms::Ctl<QLabel> F_ModelCodeLabel0, F_CurrentM0, F_ModelCodeLabel1, F_CurrentM1, F_CurrentName, Label1,
        F_Length, Label4, F_LibName, Label2;
    forms::Ctl<QLineEdit> F_MLidID, F_LCmnt, F_Lib;
    forms::Ctl<QGroupBox> F_SelFrame;
    forms::Ctl<forms::DirListBox> F_Dir;
    forms::Ctl<forms::FileListBox> F_Files;
    forms::Ctl<QPushButton> F_Save, F_Return;

    QString libraryFile;                       // the file name in the shown folder
    QString modelName;                         // CODE#id, at most 15 characters
    bool libEdited = false, idEdited = false;  // typed in since the box was last taken

    void Form_Load() override;
    void Form_KeyUp(int& KeyCode, int& Shift) override;
    void F_Files_Click();
    void F_Save_Click();
    void F_Return_Click();
    void NormaliseLibraryFileName();
    void NormaliseModelLibId();

private:
    void createControls() override;
    void connectHandlers() override;
    QString msg(const char* english, const char* number) const;

    shared::ModuleContext& ctx_;
    SpiceModule& m_;
    const ModelExchange& x_;
};

O2KSPCED_EXPORT void SaveModelToLibrary(shared::ModuleContext& ctx, SpiceModule& m, const ModelExchange& x);

}  // namespace oxl::spice
