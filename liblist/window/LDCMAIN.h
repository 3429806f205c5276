#pragma once
// LDCMAIN: the library list generator's window. The run panel chooses the kind of library (part, symbol,
// package), the files and the list options and writes the list; the folder panel sets each kind's folder.
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <array>
#include <cstdint>

#include "liblist/engine/list_file.h"
#include "liblist/engine/list_generator.h"
#include "o2klibdc_export.h"
#include "platform/com/module.h"
#include "platform/forms/common_dialog.h"
#include "platform/forms/controls.h"
#include "platform/forms/controls/common_controls.h"
#include "platform/forms/controls/print_dialog.h"
#include "platform/forms/form.h"
#include "shared/module_context.h"

namespace oxl::liblist {

class O2KLIBDC_EXPORT LDCMAIN : public forms::MainForm, public com::ModuleMainWindow, public ListHost {
    Q_OBJECT
public:
    LDCMAIN(shared::ModuleContext& ctx, com::ModuleClass& owner);
    ~LDCMAIN() override;

    // controls
    forms::Ctl<QFrame> F_OptPan, F_Prn;
    forms::ControlArray<QRadioButton> F_Mopt;  // 0 folder panel, 1 part, 2 symbol, 3 package
    forms::Ctl<QGroupBox> F_PrfO, F_Fflst, F_FrPrv, F_PrS, F_Path, Frame3D1;
    forms::ControlArray<QCheckBox> F_Options;
    forms::Ctl<QPushButton> F_Help, F_Close, F_Print, F_Start, DskAccept, F_Cancel;
    forms::Ctl<forms::FileListBox> F_Files;
    forms::Ctl<QProgressBar> F_Stat;
    forms::ControlArray<QRadioButton> F_Sel;  // 0 all files, 1 selected files
    forms::Ctl<QLabel> F_FPath;
    forms::Ctl<QLineEdit> CurPath, F_INCMD, F_OUTCMD;
    forms::Ctl<forms::DirListBox> Dir1;
    forms::Ctl<forms::DriveListBox> Drive1;
    forms::ControlArray<QCheckBox> F_Chg;  // folder for parts, symbols, packages
    forms::ControlArray<forms::FileListBox> F_SFiles;
    forms::CommonDialog F_Fselect;
    forms::PrintDialogControl F_PrnDlg;  // the printer (or PDF file) of "Print"

    // com::ModuleMainWindow
    void AP_ExeCmd(const QString& sCommand) override;
    void AP_Shell(const QString& sFileName, int iMode, const QString& Cmd = {}) override;
    void AP_SendCmd(const QString& Aname, const QString& sCommand) override;
    void AP_SendCmdAll(const QString& sCommand) override;
    void ShutDown() override;
    QWidget& window() override { return *this; }

    // handlers
    void Form_Load() override;
    void Form_QueryUnload(int& Cancel, forms::UnloadMode mode) override;
    void Form_Unload(int& Cancel) override;
    void Form_KeyUp(int& KeyCode, int& Shift) override;
    void F_Mopt_Click(int Index);
    void F_Options_Click(int Index);
    void F_Sel_Click(int Index);
    void F_Start_Click();
    void F_Print_Click();
    void F_Help_Click();
    void F_Close_Click();
    void Drive1_Change();
    void Dir1_Change();
    void F_Chg_Click(int Index);
    void DskAccept_Click();
    void F_Cancel_Click();

    // procedures
    void SetFileListKind(int kind);
    void LoadLibraryFileLists();
    bool NoFileSelected() const;
    int CountLibraryParts();
    void ShowRunTimeError(int code);
    int ShowListInViewer(const QString& file);
    bool ReadCurrentDesign();
    // The folder of a kind on disk (the stored text may carry "\" and a drive).
    QString diskFolder(int kind) const;

    // state of the window (a flag is True as -1)
    int32_t OptionPage = 0, ListKind = 0;
    std::array<int32_t, 4> OptionFlags{};
    int32_t ShowSimCode = 0, ConfirmLongRun = 0, UsedInPartList = 0;
    int16_t SymbolRecords = 0;
    // module-wide state
    std::array<QString, 3> LibraryFolders;
    std::array<QStringList, 3> LibraryFiles;  // PartLibraryFiles, SymbolLibraryFiles, PackageLibraryFiles
    bool AllFiles = true;
    bool CancelRequested = false;
    QString ModuleTitle, DefaultListFile, ProgramFolder;
    ListFile OutputFile;
    bool running() const { return running_; }

    // ListHost
    QString message(const QString& english, const QString& number) override;
    void yieldRun() override;
    void setRunCaption(const QString& text) override;
    void showProgress(int value) override;
    void setProgress(int value) override;
    int progress() const override;

signals:
    void NotifyClass(const QString& Aname, const QString& sCommand);

private:
    // Moves the help window beside this window, clear of its buttons.
    void placeHelpBeside();
    void createControls() override;
    void connectHandlers() override;
    void openPage(int page);
    void showRunPanel();
    void setFormHeight(double twips);  // the window keeps a fixed size; the panels change its height
    void endRun();
    void setRunControlsEnabled(bool on);
    QString msg(const char* english, const char* number);

    shared::ModuleContext& ctx_;
    com::ModuleClass& owner_;
    bool running_ = false;
    bool closedDuringRun_ = false;
};

}  // namespace oxl::liblist
