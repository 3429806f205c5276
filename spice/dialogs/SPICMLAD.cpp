// The model library administration dialog.
#include "spice/dialogs/SPICMLAD.h"

#include <QDir>
#include <QFile>
#include <QSignalBlocker>

#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/forms/common_dialog.h"
#include "platform/forms/registry.h"
#include "platform/shr/settings.h"
#include "platform/ui/interaction.h"
#include "shared/spicedata/spice_numbers.h"
#include "spice/data/kernel_errors.h"
#include "spice/data/symbol_items.h"
#include "spice/dialogs/dialog_show.h"

namespace oxl::spice {

namespace sm = spicemodels;

// Lets the user browse model libraries by folder, file and model, and hands the chosen model to
// the model dialog, copies it or deletes it. Control runs down a chain: F_Dir_Change picks a file,
// F_Files_Click names the library, FillModelList lists its models, and F_BrowseList_Click loads
// one into the kernel symbol kModelSymbolId and decodes it. loadedName, tempSymbol, loaded and
// damaged describe that one symbol and are reset together by ReleaseLoadedModel. The buttons act
// on this state, and results leave through the ModelExchange reference, which has to outlive the
// form.
SPICMLAD::SPICMLAD(shared::ModuleContext& ctx, SpiceModule& m, ModelExchange& x)
    : DialogForm(ctx, QStringLiteral("SPICMLAD")), ctx_(ctx), m_(m), x_(x) {}

QString SPICMLAD::msg(const char* english, const char* number) const {
    return shared::Msg(ctx_, english, number);
}

void SPICMLAD::createControls() {
    using forms::makeControl;
    resize(forms::twipsToPixels(8400), forms::twipsToPixels(6000));
    setBorderStyle(3);
    setCaption(msg("OxSpice - Load Model Parameters", "34102"));
    F_SelFrame = makeControl<QGroupBox>(*this, nullptr, "F_SelFrame", {120, 120, 3960, 4200},
                                        QStringLiteral("Select Model Library: "), "34235");
    F_Dir = makeControl<forms::DirListBox>(*this, F_SelFrame, "F_Dir", {120, 300, 3720, 1800});
    F_Files = makeControl<forms::FileListBox>(*this, F_SelFrame, "F_Files", {120, 2220, 3720, 1500});
    F_Lib = makeControl<QLabel>(*this, F_SelFrame, "F_Lib", {120, 3800, 3720, 285});
    Frame3D1 = makeControl<QGroupBox>(*this, nullptr, "Frame3D1", {4200, 120, 4080, 700},
                                      QStringLiteral("Find model: "), "34123");
    F_NewName = makeControl<QLineEdit>(*this, Frame3D1, "F_NewName", {120, 300, 2640, 315});
    F_NewEdit = makeControl<QPushButton>(*this, Frame3D1, "F_NewEdit", {2880, 280, 1080, 355},
                                         QStringLiteral("Find"), "99687");
    F_BrowseFrame = makeControl<QGroupBox>(*this, nullptr, "F_BrowseFrame", {4200, 900, 4080, 3420},
                                           QStringLiteral("Select model: "), "34237");
    F_BrowseList = makeControl<forms::ListBox>(*this, F_BrowseFrame, "F_BrowseList", {120, 300, 3840, 2700});
    F_Count = makeControl<QLabel>(*this, F_BrowseFrame, "F_Count", {120, 3060, 3840, 285});
    Label4 = makeControl<QLabel>(*this, nullptr, "Label4", {120, 4440, 1500, 285},
                                 QStringLiteral("Model Lib Name:"), "34163");
    F_LibName = makeControl<QLabel>(*this, nullptr, "F_LibName", {1680, 4440, 2400, 285});
    F_ModelCodeLabel0 = makeControl<QLabel>(*this, nullptr, "F_ModelCodeLabel0", {120, 4760, 1500, 285},
                                            QStringLiteral("Model Code:"), "99898");
    F_CurrentM0 = makeControl<QLabel>(*this, nullptr, "F_CurrentM0", {1680, 4760, 1200, 285});
    F_ModelCodeLabel1 = makeControl<QLabel>(*this, nullptr, "F_ModelCodeLabel1", {2940, 4760, 1600, 285},
                                            QStringLiteral("Specific variant: "), "991243");
    F_CurrentM1 = makeControl<QLabel>(*this, nullptr, "F_CurrentM1", {4560, 4760, 1500, 285});
    F_CurrentName0 = makeControl<QLabel>(*this, nullptr, "F_CurrentName0", {4200, 4440, 4080, 285});
    F_CurrentName1 = makeControl<QLabel>(*this, nullptr, "F_CurrentName1", {120, 5080, 8160, 285});
    F_Load = makeControl<QPushButton>(*this, nullptr, "F_Load", {3000, 5460, 1260, 375},
                                      QStringLiteral("Load"), "99844");
    F_Move = makeControl<QPushButton>(*this, nullptr, "F_Move", {4380, 5460, 1260, 375},
                                      QStringLiteral("Copy"), "99491");
    F_Delete = makeControl<QPushButton>(*this, nullptr, "F_Delete", {5760, 5460, 1260, 375},
                                        QStringLiteral("Delete"), "99521");
    F_Return = makeControl<QPushButton>(*this, nullptr, "F_Return", {7080, 5460, 1200, 375},
                                        QStringLiteral("Close"), "99422");
    for (QPushButton* b : {F_NewEdit.data(), F_Load.data(), F_Move.data(), F_Delete.data(), F_Return.data()})
        b->setAutoDefault(false);
    F_Files->setPattern(QStringLiteral("*.SPARAM"));
    setCancelButton(F_Return);
    KeyPreview = true;
}

void SPICMLAD::connectHandlers() {
    connect(F_Dir, &forms::DirListBox::Change, this, [this] { F_Dir_Change(); });
    connect(F_Dir, &QListWidget::itemActivated, this, [this](QListWidgetItem*) {
        const int i = F_Dir->currentRow();
        if (i >= 0) F_Dir->setPath(F_Dir->List(i));
    });
    // filling_ is true while code refills or reselects rows itself, so the handler runs for the
    // user's own selection and for deliberate row changes, but not for each step of a refill.
    connect(F_Files, &QListWidget::currentRowChanged, this, [this] {
        if (!filling_) F_Files_Click();
    });
    connect(F_BrowseList, &forms::ListBox::currentRowChanged, this, [this] {
        if (!filling_) F_BrowseList_Click();
    });
    // QLineEdit emits returnPressed before editingFinished, so the text is normalised here first;
    // otherwise F_NewEdit_Click would search for the previous findName.
    connect(F_NewName, &QLineEdit::returnPressed, this, [this] {
        NormaliseFindName();
        F_NewEdit_Click();
    });
    connect(F_NewName, &QLineEdit::editingFinished, this, [this] { NormaliseFindName(); });
    connect(F_NewEdit, &QPushButton::clicked, this, [this] { F_NewEdit_Click(); });
    connect(F_Load, &QPushButton::clicked, this, [this] { F_Load_Click(); });
    connect(F_Move, &QPushButton::clicked, this, [this] { F_Move_Click(); });
    connect(F_Delete, &QPushButton::clicked, this, [this] { F_Delete_Click(); });
    connect(F_Return, &QPushButton::clicked, this, [this] { F_Return_Click(); });
}

void SPICMLAD::Form_Load() {
    shared::LocaliseFormFonts(ctx_, *this);
    ResetLibraryView();
}

// Deletes the kernel symbol and resets the fields that describe it, so that loadedName and
// tempSymbol cannot refer to a model that is gone. The labels are left alone: a caller that wants
// them cleared runs ShowLoadedModel next.
void SPICMLAD::ReleaseLoadedModel() {
    if (tempSymbol != 0 || S_Symbol(sm::kModelSymbolId) != 0) sm::DeleteModelSymbol();
    loadedName.clear();
    tempSymbol = 0;
    loaded = sm::LibraryModel{};
    damaged = false;
}

void SPICMLAD::ResetLibraryView() {
    ReleaseLoadedModel();
    libraryPath.clear();
    F_NewName->clear();
    ShowLoadedModel();
    {
        // The blocker holds back any Change signal from setPath, so F_Dir_Change runs exactly once
        // below, even when the path was already the models folder.
        const QSignalBlocker quiet(F_Dir.data());
        F_Dir->setPath(spicedata::Folders().Models);
    }
    F_Dir_Change();
}

void SPICMLAD::ShowLoadedModel() {
    F_CurrentM0->setText(loaded.Model.TypeName.trimmed());
    F_CurrentM1->setText(loaded.Model.Family.trimmed());
    F_CurrentName0->setText(loaded.Model.KindText.trimmed());
    F_CurrentName1->setText(loaded.Description.trimmed());
    F_LibName->setText(loadedName);
    const bool variant = !loaded.Model.Family.trimmed().isEmpty();
    F_ModelCodeLabel1->setVisible(variant);
    F_CurrentM1->setVisible(variant);
}

void SPICMLAD::showCount(int n) {
    F_Count->setText(u' ' + QString::number(n) + msg(" item(s)", "99791"));
}

void SPICMLAD::F_Dir_Change() {
    ReleaseLoadedModel();
    ShowLoadedModel();
    F_BrowseList->clear();
    F_Lib->clear();
    libraryPath.clear();
    // Refilling the file list and choosing its first row can each fire F_Files_Click; the flag
    // mutes them and the direct call below runs it once. That call is also made for a folder with
    // no libraries, where the row is -1.
    filling_ = true;
    F_Files->setPath(F_Dir->Path());
    F_Files->setCurrentRow(F_Files->count() > 0 ? 0 : -1);
    filling_ = false;
    F_Files_Click();
}

// F_Lib is more than a display: FillModelList reads the library's file name back from this label,
// so it has to be set before that call.
void SPICMLAD::F_Files_Click() {
    ReleaseLoadedModel();
    F_Lib->setText(F_Files->FileName());
    FillModelList();
}

// Asks the kernel for the names at index 0, 1, 2 and so on until it returns null. names is cleared
// first, so it is empty on failure. A library that opens but holds no models gives true with an
// empty list.
bool ListLibraryModels(const QString& path, QStringList& names) {
    names.clear();
    const int32_t lib = E_OpenLibrary(QFile::encodeName(path).constData(), sm::kModelLibrarySignature, 0);
    if (lib <= 0) return false;
    for (int32_t i = 0;; ++i) {
        const char* n = E_GetLibDirName(lib, i);
        if (!n) break;
        names << compat::fromAnsi(n);
    }
    E_CloseLibrary(lib);
    return true;
}

void SPICMLAD::FillModelList() {
    showCount(0);
    libraryPath.clear();
    filling_ = true;
    F_BrowseList->clear();
    filling_ = false;
    if (F_Lib->text().trimmed().isEmpty()) return;
    const QString path = QDir(F_Dir->Path()).filePath(F_Lib->text());
    QStringList names;
    const bool opened = ListLibraryModels(path, names);
    ReleaseLoadedModel();
    if (!opened) {
        // A file the kernel refuses as a model library: nothing listed, and the user is told which file.
        ShowKernelError(ctx_, m_, 280, path);
        return;
    }
    // After a search the found model moves to the top, where the automatic selection of row 0
    // picks it: with firstName C, the names A, B, C become C, A, B. The comparison is
    // case-sensitive, and a name not in the list leaves the order alone.
    if (!firstName.isEmpty() && names.removeOne(firstName)) names.prepend(firstName);
    showCount(static_cast<int>(names.size()));
    libraryPath = path;
    firstName.clear();
    const bool any = !names.isEmpty();
    filling_ = true;
    F_BrowseList->Fill(std::move(names));  // the list is not sorted: the library's order in one batch
    filling_ = false;
    if (any) {
        // filling_ is off here, so a row change loads the model through the signal. If row 0 was
        // already current no signal comes, loadedName is still empty, and the click handler is
        // called directly.
        F_BrowseList->setListIndex(0);
        if (loadedName.isEmpty()) F_BrowseList_Click();
    }
}

void SPICMLAD::F_BrowseList_Click() {
    ReleaseLoadedModel();
    ShowLoadedModel();
    const int i = F_BrowseList->ListIndex();
    const QString name = i >= 0 ? F_BrowseList->List(i) : QString();
    if (name.trimmed().isEmpty() || libraryPath.isEmpty()) return;
    if (!sm::LoadModelSymbol(libraryPath, name)) {
        ShowKernelError(ctx_, m_, 214, name);
        return;
    }
    tempSymbol = sm::kModelSymbolId;
    loadedName = name;
    if (const int32_t s = S_Symbol(sm::kModelSymbolId)) O_Rename(s, "");
    int32_t status = 1;
    sm::LoadLibraryModel(status, 1, spicedata::ProfileTables(), loaded.Description, loaded.Model, loaded.Rows,
                         loaded.StateFile, loaded.Strings);
    // The symbol did load, so loadedName and tempSymbol stay set: the entry can still be deleted,
    // while damaged stops Load and Copy.
    if (status != 0) {
        loaded.Model.KindText = QStringLiteral("unknown!");
        damaged = true;
    }
    ShowLoadedModel();
}

void SPICMLAD::F_Load_Click() {
    if (loadedName.isEmpty() || tempSymbol == 0 || damaged) {
        ctx_.ui().beep();
        return;
    }
    // When the opener asks for a certain kind, type name and then variant must match, ignoring
    // case and surrounding spaces. A mismatch returns with the dialog still open and the model
    // still loaded, so another can be chosen.
    if (x_.LibModelCheck) {
        if (x_.LibModelKind.TypeName.trimmed().toLower() != loaded.Model.TypeName.trimmed().toLower())
            return ShowKernelError(ctx_, m_, 215, x_.LibModelKind.TypeName);
        if (x_.LibModelKind.Family.trimmed().toLower() != loaded.Model.Family.trimmed().toLower())
            return ShowKernelError(ctx_, m_, 216, x_.LibModelKind.TypeName + u':' + x_.LibModelKind.Family);
    }
    // The symbol is decoded afresh into a local copy, and this has to happen before
    // ReleaseLoadedModel deletes it. The name is copied for the same reason: the release clears
    // loadedName, and the error message below still needs it.
    sm::LibraryModel again;
    int32_t status = 1;
    sm::LoadLibraryModel(status, 1, spicedata::ProfileTables(), again.Description, again.Model, again.Rows,
                         again.StateFile, again.Strings);
    const QString name = loadedName;
    ReleaseLoadedModel();
    if (status != 0) {
        // The exchange area stays as it was: nothing is handed to the model dialog.
        ShowKernelError(ctx_, m_, 217, name);
        x_.LibModelLoaded = false;
    } else {
        x_.LibModelKind = again.Model;
        x_.LibModelRows = again.Rows;
        x_.LibModelFile = again.StateFile;
        x_.LibModelStrings = again.Strings;
        x_.LibModelLoaded = true;
    }
    ctx_.forms().unload(*this);
}

void SPICMLAD::F_Return_Click() {
    ReleaseLoadedModel();
    x_.LibModelLoaded = false;
    ctx_.forms().unload(*this);
}

void SPICMLAD::F_Move_Click() {
    if (loadedName.isEmpty() || tempSymbol != sm::kModelSymbolId || damaged) return;
    forms::CommonDialog dlg(ctx_.ui());
    dlg.DialogTitle = msg("OxSpice - Select Target Model Library", "34108");
    dlg.InitDir = spicedata::Folders().Models;
    dlg.FileName = QStringLiteral("*.SPARAM");
    dlg.DefaultExt = QStringLiteral("SPARAM");
    dlg.Filter = QStringLiteral("Model libraries(*.SPARAM)|*.SPARAM");
    dlg.Flags = 4;
    if (!dlg.ShowSave()) return;
    const QString target = StripTextExtension(dlg.FileName, QStringLiteral("SPARAM"));
    if (target.isEmpty()) return;
    int32_t status = 1;
    OpenSymbolLibraryCheck(status, target, loadedName);
    // Status 0 means the target already holds a model of this name, so the user is asked first;
    // with any other status the save goes ahead without a question.
    if (status == 0 && ctx_.ui().msgBox(msg("Overwrite Model: ", "34204") + loadedName +
                                            msg(" in library: ", "99766") + target,
                                        4 + 32, m_.ModuleTitle) != ui::Answer::Yes)
        return;
    const int32_t s = S_Symbol(sm::kModelSymbolId);
    // The symbol gets the model's name just for the save; the rename after it puts back the name
    // F_BrowseList_Click gave it, on failure as well as on success.
    if (s) O_Rename(s, compat::toAnsi(loadedName).constData());
    SaveLibrarySymbol(status, target, sm::kModelSymbolId, loadedName);
    if (status != 0) ShowKernelError(ctx_, m_, 212, loadedName + msg(" to lib: ", "991321") + target);
    if (s) O_Rename(s, "");
    F_Files->Refresh();  // the shown library and model stay as they are
}

void SPICMLAD::F_Delete_Click() {
    if (loadedName.isEmpty() || tempSymbol == 0) return;
    if (ctx_.ui().msgBox(
            msg("Delete:", "99539") + loadedName + msg(" from library: ", "99710") + libraryPath + u'?',
            4 + 32, m_.ModuleTitle) != ui::Answer::Yes)
        return;
    int32_t status = 1;
    DeleteLibrarySymbol(status, libraryPath, loadedName);
    if (status != 0) {
        ShowKernelError(ctx_, m_, 220, loadedName);
    } else {
        // The row is removed with the handler muted, then k is pulled back into range: removing
        // row 2 of three leaves two rows, so k goes from 2 to 1. Removing the last remaining model
        // takes k from 0 to -1, and nothing is selected.
        int k = F_BrowseList->ListIndex();
        filling_ = true;
        F_BrowseList->RemoveItem(k);
        filling_ = false;
        while (k >= F_BrowseList->ListCount()) --k;
        ReleaseLoadedModel();
        ShowLoadedModel();
        if (k >= 0) {
            filling_ = true;
            F_BrowseList->setListIndex(k);
            filling_ = false;
            F_BrowseList_Click();
        }
    }
    showCount(F_BrowseList->ListCount());
}

// Reduces the typed text to a searchable name: first word, upper case, at most 14 characters. For
// example "abc12 xyz" becomes "ABC12". A word of 15 or more characters empties both the field and
// findName and beeps.
void SPICMLAD::NormaliseFindName() {
    const QString word = F_NewName->text().trimmed().section(u' ', 0, 0);
    if (word.size() >= 15) {
        findName.clear();
        ctx_.ui().beep();
    } else {
        findName = word.toUpper();
    }
    F_NewName->setText(findName);
}

void SPICMLAD::F_NewEdit_Click() {
    QStringList files;
    for (int i = 0; i < F_Files->ListCount(); ++i) files << F_Files->List(i);
    int32_t status = 1, index = -1;
    if (!findName.isEmpty()) sm::FindModelInLibraries(status, F_Dir->Path(), files, findName, index);
    if (status != 0) return ShowKernelError(ctx_, m_, 218, findName);
    // FillModelList uses this up to put the found model on top and select it, so it has to be set
    // before the file row changes.
    firstName = findName;
    // files was built in row order, so index is also a row of F_Files. Setting the row that is
    // already current raises no signal, so the handler is called directly in that case.
    if (F_Files->currentRow() == index) {
        F_Files_Click();
    } else {
        F_Files->setCurrentRow(index);  // runs F_Files_Click
    }
}

void SPICMLAD::Form_KeyUp(int& KeyCode, int& Shift) {
    HelpKeyUp(ctx_, KeyCode, Shift);
}

void ShowModelLibrary(shared::ModuleContext& ctx, SpiceModule& m, ModelExchange& x) {
    SPICMLAD& f = LoadFreshDialog<SPICMLAD>(ctx, ctx, m, x);
    ShowDialogAtEditor(ctx, f);
}

}  // namespace oxl::spice
