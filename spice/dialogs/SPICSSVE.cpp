// Saving schematic symbols into a symbol library.
#include "spice/dialogs/SPICSSVE.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <cmath>

#include "oxlkrn/draw.h"
#include "oxlkrn/kernel.h"
#include "oxlkrn/library_batch.h"
#include "platform/compat/codec.h"
#include "platform/compat/paths.h"
#include "platform/forms/registry.h"
#include "platform/shr/settings.h"
#include "platform/ui/interaction.h"
#include "shared/helpers/lookups.h"
#include "spice/data/kernel_errors.h"
#include "spice/data/symbol_items.h"
#include "spice/dialogs/dialog_show.h"

namespace oxl::spice {

namespace {
// Copies symbols from the kernel's symbol map into a library file, with a preview of the current
// one. Drive, folder and file list feed one another and end in libraryFile, the target of every
// save; while it is empty the save buttons refuse to write. Picking a symbol sets symbolId and
// symbolName, which the preview and the single Save share. SaveSymbols instead collects names from
// the list, looks each one up again and writes them as one batch. The drawing context lives from
// Form_Load to Form_Unload.
constexpr const char* kSymbolLibraryKind = "OxlenSLL20";
}  // namespace

// The folder is only the starting point for Form_Load; from then on F_Dir holds the current one.
SPICSSVE::SPICSSVE(shared::ModuleContext& ctx, SpiceModule& m, QString libraryFolder)
    : DialogForm(ctx, QStringLiteral("SPICSSVE")), ctx_(ctx), m_(m), folder_(std::move(libraryFolder)) {}

QString SPICSSVE::msg(const char* english, const char* number) const {
    return shared::Msg(ctx_, english, number);
}

void SPICSSVE::createControls() {
    using forms::makeControl;
    resize(forms::twipsToPixels(9600), forms::twipsToPixels(6300));
    setBorderStyle(3);
    setCaption(msg("OxSpice - Save Symbol(s)", "34105"));
    // Each frame is made before its contents because it is passed to them as their parent, and
    // their positions count from its corner.
    F_SelFrame = makeControl<QGroupBox>(*this, nullptr, "F_SelFrame", {120, 120, 3600, 5400},
                                        QStringLiteral("Select Library: "), "991181");
    F_Drive = makeControl<forms::DriveListBox>(*this, F_SelFrame, "F_Drive", {120, 300, 3360, 900});
    F_Dir = makeControl<forms::DirListBox>(*this, F_SelFrame, "F_Dir", {120, 1300, 3360, 1700});
    F_Files = makeControl<forms::FileListBox>(*this, F_SelFrame, "F_Files", {120, 3100, 3360, 1700});
    F_Lib = makeControl<QLineEdit>(*this, F_SelFrame, "F_Lib", {120, 4900, 3360, 315});
    F_BrowseFrame = makeControl<QGroupBox>(*this, nullptr, "F_BrowseFrame", {3840, 120, 2400, 5400},
                                           QStringLiteral("Select Symbol: "), "991194");
    F_BrowseList = makeControl<forms::ListBox>(*this, F_BrowseFrame, "F_BrowseList", {120, 300, 2160, 4500});
    F_Count = makeControl<QLabel>(*this, F_BrowseFrame, "F_Count", {120, 4900, 2160, 285});
    F_SmbFrame = makeControl<QGroupBox>(*this, nullptr, "F_SmbFrame", {6360, 120, 3120, 3600},
                                        QStringLiteral("Symbol: "), "991160");
    F_Slibname = makeControl<QLabel>(*this, F_SmbFrame, "F_Slibname", {120, 300, 2880, 285});
    ViewPicture = makeControl<forms::PictureBox>(*this, F_SmbFrame, "ViewPicture", {120, 660, 2880, 2800});
    F_Save = makeControl<QPushButton>(*this, nullptr, "F_Save", {6360, 3840, 1440, 375},
                                      QStringLiteral("Save"), "991128");
    F_SaveSel = makeControl<QPushButton>(*this, nullptr, "F_SaveSel", {8040, 3840, 1440, 375},
                                         QStringLiteral("Save Sel."), "991133");
    F_SaveAll = makeControl<QPushButton>(*this, nullptr, "F_SaveAll", {6360, 4320, 1440, 375},
                                         QStringLiteral("Save All"), "991129");
    F_Return = makeControl<QPushButton>(*this, nullptr, "F_Return", {8040, 4320, 1440, 375},
                                        QStringLiteral("Close"), "99422");
    // Enter in F_Lib has to check the typed name, not press a button.
    for (QPushButton* b : {F_Save.data(), F_SaveSel.data(), F_SaveAll.data(), F_Return.data()})
        b->setAutoDefault(false);
    F_BrowseList->setSorted(true);
    // Several rows can be selected for Save Sel., while the preview follows the one current row.
    F_BrowseList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    setCancelButton(F_Return);
    KeyPreview = true;
}

void SPICSSVE::connectHandlers() {
    connect(F_Drive, &forms::DriveListBox::Change, this, [this] {
        // Cleared before the path changes: the folder's Change handler may pick the new folder's
        // first library, and clearing afterwards would wipe it out again.
        F_Lib->clear();
        libraryFile.clear();
        F_Dir->setPath(F_Drive->driveRoot());
    });
    connect(F_Dir, &QListWidget::itemActivated, this, [this](QListWidgetItem*) {
        const int i = F_Dir->currentRow();
        if (i >= 0) F_Dir->setPath(F_Dir->List(i));
    });
    connect(F_Dir, &forms::DirListBox::Change, this, [this] {
        // A folder without libraries leaves both empty, so no save can go to a name from the
        // previous folder.
        F_Lib->clear();
        libraryFile.clear();
        F_Files->setPath(F_Dir->Path());
        if (F_Files->count() > 0) F_Files->setCurrentRow(0);
    });
    connect(F_Files, &QListWidget::currentRowChanged, this, [this] { F_Files_Click(); });
    // textEdited reports typing only, so names put in by setText do not count as edited.
    connect(F_Lib, &QLineEdit::textEdited, this, [this] { nameEdited = true; });
    connect(F_Lib, &QLineEdit::returnPressed, this, [this] { ValidateLibraryName(); });
    // Qt sends editingFinished after returnPressed too. ValidateLibraryName has cleared the flag
    // by then, so Enter checks the name, and beeps, only once.
    connect(F_Lib, &QLineEdit::editingFinished, this, [this] {
        if (nameEdited) ValidateLibraryName();
    });
    connect(F_BrowseList, &forms::ListBox::currentRowChanged, this, [this] { F_BrowseList_Click(); });
    connect(ViewPicture, &forms::PictureBox::Paint, this, [this] { ViewPicture_Paint(); });
    connect(F_Save, &QPushButton::clicked, this, [this] { F_Save_Click(); });
    connect(F_SaveSel, &QPushButton::clicked, this, [this] { SaveSymbols(true); });
    connect(F_SaveAll, &QPushButton::clicked, this, [this] { SaveSymbols(false); });
    connect(F_Return, &QPushButton::clicked, this, [this] { F_Return_Click(); });
}

void SPICSSVE::Form_Load() {
    // Made before the symbol list is filled, because that selects a symbol and asks for a repaint,
    // and ViewPicture_Paint draws nothing without a context.
    dc_ = G_GetDC(ViewPicture->hDC());
    shared::LocaliseFormFonts(ctx_, *this);
    symbolName.clear();
    symbolId = 0;
    F_Files->setPattern(QStringLiteral("*.SYMBOL"));
    F_Dir->setPath(folder_);
    // Set directly as well, so the file list does not depend on F_Dir having reported a change.
    F_Files->setPath(F_Dir->Path());
    F_SmbFrame->setTitle(msg("Symbol: ", "991153"));
    ViewPicture->setBackColor(static_cast<QRgb>(m_.tables.CategoryColours[31].Rgb));
    if (F_Files->count() > 0) {
        F_Files->setCurrentRow(0);
        // Called explicitly because setCurrentRow sends no signal when row 0 is already current.
        F_Files_Click();
    }
    FillSymbolList();
}

void SPICSSVE::Form_Unload(int&) {
    if (dc_) G_DeleteDC(dc_);
    // With 0 here, a late paint returns at once and a second unload deletes nothing.
    dc_ = 0;
}

void SPICSSVE::F_Files_Click() {
    F_Lib->setText(F_Files->FileName());
    libraryFile = F_Lib->text();
}

// Keeps the first word up to its first dot and adds the extension: "power.lib old" becomes
// "power.SYMBOL". The part before the dot must have 1 to 8 characters.
void SPICSSVE::ValidateLibraryName() {
    nameEdited = false;
    const QString word = F_Lib->text().trimmed().section(u' ', 0, 0);
    const QString base = word.section(u'.', 0, 0);
    // A library name is a file of the shown folder: no folder part of any kind.
    if (word.isEmpty() || word.contains(u'\\') || word.contains(u'/') || word.contains(u':') ||
        base.isEmpty() || base.size() > 8)
        ctx_.ui().beep();
    else
        libraryFile = base + QStringLiteral(".SYMBOL");
    // Runs in both cases: a good name appears in its full form, a refused one gives way to the
    // last valid name.
    F_Lib->setText(libraryFile);
}

void SPICSSVE::FillSymbolList() {
    // Qt stacks override cursors, so this needs exactly one restore, which comes before the branch
    // that returns early.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    {
        // Without the blocker, clearing and adding items could run F_BrowseList_Click on a
        // half-filled list. The inner block ends it before row 0 is selected.
        const QSignalBlocker quiet(F_BrowseList.data());
        F_BrowseList->clear();
        const int32_t map = DB_SymbMap();
        int32_t pos = OM_GetFirst(map);
        while (const int32_t s = OM_SearchMask(map, pos, 1, 3))
            if (const char* n = O_GetName(OM_Object(map, s))) F_BrowseList->AddItem(compat::fromAnsi(n));
    }
    F_Count->setText(u' ' + QString::number(F_BrowseList->count()) + msg(" item(s)", "99791"));
    QApplication::restoreOverrideCursor();
    // With no symbols the old id must go too, or the repaint would go on drawing it.
    if (F_BrowseList->count() == 0) {
        symbolName.clear();
        symbolId = 0;
        ViewPicture->Refresh();
        return;
    }
    F_BrowseList->setCurrentRow(0);
    // Sets up the preview even when row 0 was already current and no signal came; otherwise the
    // handler simply runs twice with the same result.
    F_BrowseList_Click();
}

void SPICSSVE::F_BrowseList_Click() {
    // Reset first, so a failed lookup leaves no symbol that Save or the preview could still use.
    symbolName.clear();
    symbolId = 0;
    F_Slibname->clear();
    const QString name = F_BrowseList->List(F_BrowseList->ListIndex());
    if (!name.isEmpty()) {
        int32_t status = 1, id = 0;
        shared::FindSymbolByName(status, 0, id, name);
        if (status != 0 || !id) {
            ShowKernelError(ctx_, m_, 6, name);
        } else {
            symbolName = name;
            // The id must be in place before FrameSymbol, which reads it to measure the symbol.
            symbolId = id;
            FrameSymbol();
        }
    }
    F_Slibname->setText(symbolName);
    ViewPicture->Refresh();
}

void SPICSSVE::FrameSymbol() {
    S_SetCompLocation(0, 0, 0, 0);
    KRect f{}, e{};
    // A failed measurement is replaced by an empty rectangle, so no partly filled values get into
    // the union below.
    if (!S_FrameSymbolItems(symbolId, 1, f)) f = KRect{};
    if (!S_FrameSymbolEntries(symbolId, -1, e)) e = KRect{};
    const KRect u{std::min(f.x1, e.x1), std::min(f.y1, e.y1), std::max(f.x2, e.x2), std::max(f.y2, e.y2)};
    // Shifts the centre of the union to the origin: x from 100 to 300 gives 200 / 2 + 100 = 200,
    // so the offset is -200. By default nearbyint rounds halves to even, so a centre of 2.5 counts
    // as 2.
    offsetX_ = -static_cast<int32_t>(std::nearbyint((u.x2 - u.x1) / 2.0 + u.x1));
    offsetY_ = -static_cast<int32_t>(std::nearbyint((u.y2 - u.y1) / 2.0 + u.y1));
    // At least 1 in each direction, so a flat or empty symbol still gives a usable ratio.
    const double dx = std::max(1, std::abs(u.x2 - u.x1)), dy = std::max(1, std::abs(u.y2 - u.y1));
    // The tighter direction decides: 800 by 300 units in a view of 200 by 150 give 4 and 2, so the
    // ratio is 4.
    const double ratio =
        std::max(dx / std::max(1, ViewPicture->ScaleWidth()), dy / std::max(1, ViewPicture->ScaleHeight()));
    zoom = ratio <= 1 ? 1 : static_cast<int32_t>(std::nearbyint(ratio + 635));
}

void SPICSSVE::ViewPicture_Paint() {
    // Both early returns come before the node view is switched, so they have nothing to restore.
    if (!dc_) return;
    if (!symbolId) {
        ViewPicture->Cls();
        return;
    }
    // The preview draws the schematic view; the user's node view comes back afterwards.
    const int32_t view = N_SetNodeView(0);
    G_OpenDC(dc_, KViewRecord{zoom, ViewPicture->ScaleWidth(), ViewPicture->ScaleHeight(), 0, 0, 0}, 1);
    G_ChangeBackgroundColor(dc_, 63);
    // The offsets come from FrameSymbol, so it must have run for this symbolId; F_BrowseList_Click
    // sees to that before it refreshes.
    DrawSymbolAt(dc_, symbolId, offsetX_, offsetY_, 0, 0, 1, 1);
    G_CloseDC(dc_, 1);
    N_SetNodeView(view);
}

// Expects a nonempty libraryFile, which both save paths check before they call it.
QString SPICSSVE::libraryPath() const {
    return QDir(F_Dir->Path()).filePath(libraryFile);
}

void SPICSSVE::F_Save_Click() {
    if (!symbolId) return;
    if (libraryFile.isEmpty()) return ctx_.ui().beep();
    const QString path = libraryPath();
    int32_t status = 1;
    OpenSymbolLibraryCheck(status, path, symbolName);
    // Status 0 means the symbol is already in the library, so the user must agree before it is
    // replaced. Any other status saves without asking.
    if (status == 0 &&
        ctx_.ui().msgBox(
            msg("Overwrite Symbol: ", "99989") + symbolName + msg(" in library: ", "99766") + path,
            ui::mb::YesNo | ui::mb::Question, m_.FunctionSetCaption) != ui::Answer::Yes)
        return;
    SaveLibrarySymbol(status, path, symbolId, symbolName);
    if (status != 0) ShowKernelError(ctx_, m_, 210, symbolName + msg(" in lib: ", "99765") + path);
    // Reads the folder again, so a library created by this save appears in the list.
    F_Files->Refresh();
}

void SPICSSVE::SaveSymbols(bool selectedOnly) {
    if (libraryFile.isEmpty()) return ctx_.ui().beep();
    const QString path = libraryPath();
    QStringList names;
    for (int i = 0; i < F_BrowseList->count(); ++i)
        if (!selectedOnly || F_BrowseList->Selected(i)) names << F_BrowseList->List(i);
    const QByteArray pathBytes = QFile::encodeName(path);
    bool stored = false;
    // A first pass only looks for names already stored. A library that cannot be opened here
    // counts as holding none of them.
    if (const int32_t lib = E_OpenLibrary(pathBytes.constData(), kSymbolLibraryKind, 0); lib > 0) {
        for (const QString& n : names)
            if (E_OpenLibToRead(lib, compat::toAnsi(n).constData()) > 0) {
                stored = true;
                // One match is enough, since the question covers the whole set.
                break;
            }
        // Closed before the question, so the file is not held open while the user decides, and the
        // second open below starts fresh.
        E_CloseLibrary(lib);
    }
    if (stored &&
        ctx_.ui().msgBox(msg("Symbol(s) with same names are already stored in lib: ", "991281") + path +
                             QStringLiteral(".\r\n") + msg("Overwrite anyway ?", "99987"),
                         ui::mb::YesNo | ui::mb::Question, m_.FunctionSetCaption) != ui::Answer::Yes)
        return;
    const int32_t lib = E_OpenLibrary(pathBytes.constData(), kSymbolLibraryKind, -1);
    if (lib <= 0) return ShowKernelError(ctx_, m_, 280, path);
    // All symbols go to the file in one rewrite; a symbol counts as saved only when that rewrite succeeds.
    const bool batch = E_BeginLibBatch(lib) != 0;
    bool failed = false;
    for (const QString& n : names) {
        int32_t status = 1, id = 0;
        shared::FindSymbolByName(status, 0, id, n);
        // Stays false unless lookup, open, write and close all succeed, so a failure at any step
        // is caught by one test.
        bool saved = false;
        if (status == 0 && id) {
            if (const int32_t w = E_OpenLibToWrite(lib, compat::toAnsi(n).constData()); w > 0) {
                // The result is kept in a variable so that the entry is closed even when writing
                // it failed.
                const bool written = S_SaveSymbol(id, w) != 0;
                // Saved only when the entry was closed too.
                saved = E_CloseLibWrite(lib) != 0 && written;
            }
        }
        if (!saved) {
            ShowKernelError(ctx_, m_, 210, n + msg(" in lib: ", "99765") + path);
            failed = true;
            // The first failure ends the run; the symbols after it are not attempted.
            break;
        }
    }
    // The order of the tests matters: a started batch is ended even after a failure, while failed
    // only prevents a second message. If the rewrite itself fails, all names are reported, since
    // none of them was saved.
    if (batch && E_EndLibBatch(lib) == 0 && !failed && !names.isEmpty())
        ShowKernelError(ctx_, m_, 210, names.join(QStringLiteral(", ")) + msg(" in lib: ", "99765") + path);
    E_CloseLibrary(lib);
    F_Files->Refresh();
}

void SPICSSVE::F_Return_Click() {
    // Unloading leads to Form_Unload, which releases the drawing context.
    ctx_.forms().unload(*this);
}

void SPICSSVE::Form_KeyUp(int& KeyCode, int& Shift) {
    HelpKeyUp(ctx_, KeyCode, Shift);
}

void SaveSchematicSymbols(shared::ModuleContext& ctx, SpiceModule& m) {
    // The starting folder comes from the settings, with an empty default when nothing is stored,
    // and is turned into a usable path before the dialog is created.
    const QString stored =
        ctx.settings().ReadSetting(QStringLiteral("Oxlen2K"), QStringLiteral("LibDir"), QString());
    const QString folder = compat::paths::resolvePathNoCase(compat::paths::fromStored(stored));
    SPICSSVE& f = LoadFreshDialog<SPICSSVE>(ctx, ctx, m, folder);
    ShowDialogAtEditor(ctx, f);
}

}  // namespace oxl::spice
