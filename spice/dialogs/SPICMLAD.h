#pragma once
// SPICMLAD: picks a model library ("*.SPARAM") and one of its models, shows the model's code, variant, kind
// and comment, and loads it into the model dialog, copies it into another library or deletes it.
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

class O2KSPCED_EXPORT SPICMLAD : public forms::DialogForm {
    Q_OBJECT
public:
    SPICMLAD(shared::ModuleContext& ctx, SpiceModule& m, ModelExchange& x);

    forms::Ctl<QGroupBox> F_SelFrame, Frame3D1, F_BrowseFrame;
    forms::Ctl<forms::DirListBox> F_Dir;
    forms::Ctl<forms::FileListBox> F_Files;
    forms::Ctl<QLabel> F_Lib, F_Count, Label4, F_LibName, F_ModelCodeLabel0, F_CurrentM0, F_ModelCodeLabel1,
        F_CurrentM1, F_CurrentName0, F_CurrentName1;
    forms::Ctl<QLineEdit> F_NewName;
    forms::Ctl<forms::ListBox> F_BrowseList;
    forms::Ctl<QPushButton> F_NewEdit, F_Load, F_Move, F_Delete, F_Return;

    QString libraryPath;  // the selected library, empty while none
    QString loadedName;   // the loaded model's name in the library
    int32_t tempSymbol = 0;
    spicemodels::LibraryModel loaded;
    QString findName, firstName;
    bool damaged = false;  // the loaded entry does not decode as a model

    void Form_Load() override;
    void Form_KeyUp(int& KeyCode, int& Shift) override;
    void F_Dir_Change();
    void F_Files_Click();
    void F_BrowseList_Click();
    void F_NewEdit_Click();
    void F_Load_Click();
    void F_Move_Click();
    void F_Delete_Click();
    void F_Return_Click();
    void NormaliseFindName();

private:
    void createControls() override;
    void connectHandlers() override;
    void ReleaseLoadedModel();
    void ResetLibraryView();
    void ShowLoadedModel();
    void FillModelList();
    void showCount(int n);
    QString msg(const char* english, const char* number) const;

    shared::ModuleContext& ctx_;
    SpiceModule& m_;
    ModelExchange& x_;
    bool filling_ = false;
};

// Shows the dialog; the exchange area holds the result (LibModelLoaded).
// The model names of a model library in directory order, without decoding any entry; false when the kernel
// refuses the file as a model library.
O2KSPCED_EXPORT bool ListLibraryModels(const QString& path, QStringList& names);

O2KSPCED_EXPORT void ShowModelLibrary(shared::ModuleContext& ctx, SpiceModule& m, ModelExchange& x);

}  // namespace oxl::spice
