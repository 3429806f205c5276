#pragma once
// frmSimSetup: "Component Parameter Setup", the modal window in which the user sets the simulation
// parameters of one component. The engine owns the parameters: the grid shows the engine's pending copy
// as parameter samples, every typed value or list choice goes to the engine at once, and the window's
// close tells the engine to accept them for the component ("Accept") or to drop them (any other way).
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <vector>

#include "o2ksim_export.h"
#include "platform/forms/controls.h"
#include "platform/forms/controls/common_controls.h"
#include "platform/forms/controls/grid.h"
#include "platform/forms/form.h"
#include "shared/module_context.h"

class QLabel;

namespace oxl::mixsim {

class SimWindowApi;

// One engine parameter as its sample text gives it ("name<TAB>value<TAB>description").
struct SimParamSample {
    QString Name;
    QStringList Values{QString()};  // Values[0] the current value, then the allowed values
    QString Description;
};
// A sample text as a record; the name stays empty unless the text has exactly three fields.
O2KSIM_EXPORT SimParamSample ParseSimParamSample(const QString& text);
// The unit of a description: the trimmed text between its first "[" and the first "]" after it.
O2KSIM_EXPORT QString DescriptionUnit(const QString& description);
// True when the text starts with a number the kernel reads (digits, a sign, a decimal point).
O2KSIM_EXPORT bool LooksLikeNumber(const QString& text);
// The name of a parameter library entry: the function number ("M" for a minus sign), "#", the identifier,
// all in upper case; "" when that is longer than 15 characters.
O2KSIM_EXPORT QString ParamEntryName(int32_t function, const QString& id);
// The entries of a library file in directory order; empty when it cannot be opened.
O2KSIM_EXPORT QStringList LibraryEntries(const QString& path, bool* opened = nullptr);

class O2KSIM_EXPORT frmSimSetup : public forms::DialogForm {
    Q_OBJECT
public:
    frmSimSetup(shared::ModuleContext& ctx, SimWindowApi& api);

    forms::Ctl<QTabWidget> TabParamSetup;
    forms::Ctl<QLabel> lblComp, lblCode, lblDesc;
    forms::Ctl<forms::O2kPanel> opnComp, opnSim, opnDesc;
    forms::Ctl<forms::O2kGrid> ogrdPrimlist;
    forms::Ctl<QPushButton> cmdSetup, cmdHelp, cmdAccept, cmdCancel;
    // "Borrow Spice Parameters" (tab 1), "Load Component Parameters" (tab 2), "Save to Library" (tab 3).
    forms::Ctl<forms::O2kGrid> ogrdSpicelist;
    forms::Ctl<QListWidget> lstBrowseList;
    forms::Ctl<QLabel> lblCount;
    forms::Ctl<QLineEdit> txtFind;
    forms::Ctl<QPushButton> cmdLoadSpice, cmdCloseSpice;
    forms::Ctl<forms::FileListBox> filModelparams;  // the "*.SPARAM" files of the folder shown
    forms::Ctl<QLabel> lblLibrary;                  // the library path last typed on the Borrow tab
    forms::Ctl<forms::O2kGrid> ogrdLoadlist, ogrdSaveList;
    // The frames of the library tabs: Find Model, Select Model and (Borrow tab) Select Model Library.
    forms::Ctl<QGroupBox> fraFindModel, fraBrowse, fraSelectModelLib, fraFind, fraSelLoad;
    forms::Ctl<QListWidget> lstLoadList;
    forms::Ctl<QLabel> lblList;
    forms::Ctl<QLineEdit> txtFindLoad;
    forms::Ctl<QPushButton> cmdLoad, cmdCopy, cmdDelete, cmdClose, cmdSave, cmdCloseSave;
    forms::Ctl<forms::FileListBox> filLoadParams;  // the "*.MPARAM" files of the folder shown
    QString ModelName;      // the entry last shown on either library tab, or the name last composed on Save
    QString ListedLibrary;  // the library the active list shows; empty while none is listed
    int32_t TempSymbolId = 0;
    QString CurrentLibrary;                    // the library last listed, shown or searched
    QString FirstEntryName;                    // listed first by the next listing (a found entry)
    QString WorkText;                          // the normalised find text
    QString LibraryExtension;                  // ".SPARAM" or ".MPARAM", the kind of the tab last used
    QString BorrowDialogFile, LoadDialogFile;  // the files last chosen in the tabs' open dialogs
    bool FindPending = false;

    bool Accepted = false;
    int32_t ComponentId = 0;
    std::vector<SimParamSample> SimParamSamples{1};
    std::vector<int> ListChoiceIndex{0};

    void LoadParam(int32_t mode);
    void cmdAccept_Click();
    void cmdCancel_Click();
    void cmdSetup_Click();
    void cmdHelp_Click();
    void ogrdPrimlist_ListItemPick(int list, int col, int row);
    void ogrdPrimlist_ListCellLeave(int list, int col, int row);
    void ogrdPrimlist_EditEnd(int col, int row);
    void ChooseBorrowLibrary();
    void ListBorrowEntries();
    void ShowBorrowEntry();
    // A click on an entry of a tab's list: the entry shown from the library of the tab's Library Path row.
    void lstBrowseList_Click();
    void lstLoadList_Click();
    void cmdLoadSpice_Click();
    void txtFind_KeyPress(int& KeyAscii);
    void txtFind_LostFocus();
    // A key typed into the Borrow sheet's Library Path cell: Enter lists the library typed there.
    void BorrowPathKey(int& KeyAscii, int row);
    // A click on a file of a tab's file list lists that library, as choosing it in the dialog does.
    void filModelparams_Click();
    void filLoadParams_Click();
    // The first library of the file list (in its order) that holds `name`: 0 and its index, else 1.
    int32_t FindModelInFileList(forms::FileListBox& files, const QString& name, int& index);
    QString NormaliseFindText(QLineEdit& box);
    void ChooseLoadLibrary();
    void ListLibraryEntries(const QString& firstEntry = QString());
    void ShowLibraryEntry();
    void txtFindLoad_KeyPress(int& KeyAscii);
    void cmdLoad_Click();
    void cmdCopy_Click();
    void cmdDelete_Click();
    void SaveSheetEditEnd();
    void cmdSave_Click();
    void DeleteTempSymbol();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void Form_Load() override;
    void Form_Unload(int& Cancel) override;
    void Form_KeyUp(int& KeyCode, int& Shift) override;

private:
    void createControls() override;
    void connectHandlers() override;
    void SendParamValue(float value, const QString& name);
    int sampleIndexOf(const QString& name) const;
    QString formatValue(double value, const QString& unit);
    // Shows the folder of `file` in the file list with that file selected (when the folder holds it).
    void pointFileList(forms::FileListBox& files, const QString& file, const QString& pattern);
    void refreshFileList(forms::FileListBox& files);
    void libraryChosen(bool borrow, const QString& path);
    // Lists the library of the sheet's Library Path row into a tab's list and count label.
    void listEntries(forms::O2kGrid& sheet, QListWidget& list, QLabel& count);
    // Sets CurrentLibrary from the sheet for a click on an entry; false when there is nothing to show.
    bool entryClicked(forms::O2kGrid& sheet);
    shared::ModuleContext& ctx_;
    SimWindowApi& api_;
    bool filling_ = false;
};

// The parameter tool on the picked component (cpDCid, ProbeRecord): the reasons it cannot open on the
// status line with a beep, else the window, modally.
O2KSIM_EXPORT void ShowParameterSetup(SimWindowApi& api);

}  // namespace oxl::mixsim
