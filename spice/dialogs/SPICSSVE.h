#pragma once
// SPICSSVE: copies schematic symbols of the design into a symbol library (".SYMBOL"): the one previewed, the
// selected ones or all of them, asking once before names already in the library are overwritten.
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "o2kspced_export.h"
#include "platform/forms/controls.h"
#include "platform/forms/controls/common_controls.h"
#include "platform/forms/controls/picture_box.h"
#include "platform/forms/form.h"
#include "shared/module_context.h"
#include "spice/data/module.h"

namespace oxl::spice {

class O2KSPCED_EXPORT SPICSSVE : public forms::DialogForm {
    Q_OBJECT
public:
    // libraryFolder: the folder the lists start in (the settings' library folder).
    SPICSSVE(shared::ModuleContext& ctx, SpiceModule& m, QString libraryFolder);

    forms::Ctl<QGroupBox> F_SelFrame, F_BrowseFrame, F_SmbFrame;
    forms::Ctl<forms::DriveListBox> F_Drive;
    forms::Ctl<forms::DirListBox> F_Dir;
    forms::Ctl<forms::FileListBox> F_Files;
    forms::Ctl<QLineEdit> F_Lib;
    forms::Ctl<forms::ListBox> F_BrowseList;
    forms::Ctl<QLabel> F_Count, F_Slibname;
    forms::Ctl<forms::PictureBox> ViewPicture;
    forms::Ctl<QPushButton> F_Save, F_SaveSel, F_SaveAll, F_Return;

    QString libraryFile;  // file name in the shown folder, "" when none is chosen
    QString symbolName;
    int32_t symbolId = 0;
    int32_t zoom = 1;
    bool nameEdited = false;

    void Form_Load() override;
    void Form_Unload(int& Cancel) override;
    void Form_KeyUp(int& KeyCode, int& Shift) override;
    void F_Files_Click();
    void F_BrowseList_Click();
    void ValidateLibraryName();
    void F_Save_Click();
    void SaveSymbols(bool selectedOnly);
    void F_Return_Click();
    void ViewPicture_Paint();

private:
    void createControls() override;
    void connectHandlers() override;
    void FillSymbolList();
    void FrameSymbol();
    QString libraryPath() const;
    QString msg(const char* english, const char* number) const;

    shared::ModuleContext& ctx_;
    SpiceModule& m_;
    QString folder_;
    int32_t dc_ = 0;
    int32_t offsetX_ = 0, offsetY_ = 0;
};

// The File menu's "Save Symbol(s)": the dialog on the settings' library folder.
O2KSPCED_EXPORT void SaveSchematicSymbols(shared::ModuleContext& ctx, SpiceModule& m);

}  // namespace oxl::spice
