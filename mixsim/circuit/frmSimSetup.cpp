/*
 * Shows and edits the parameters of the picked component's simulation function, whose values live
 * in the engine behind the mm:: calls. ShowParameterSetup fills the module's picked fields before
 * it loads the form, because Form_Load reads them. LoadParam rebuilds the grid from the engine
 * after a setup, a list choice or a library load. On the library tabs a chosen file goes into the
 * sheet's path cell, from which the entry list is filled and one entry shown. Form_Unload ends the
 * session with one accept or cancel. The flag filling_ keeps control changes made by code from
 * acting as user input.
 */
#include "mixsim/circuit/frmSimSetup.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QRegularExpression>

#include "mixsim/hooks.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/compat/paths.h"
#include "platform/engines/mixsim/oxlsim.h"
#include "platform/forms/registry.h"
#include "platform/os/help.h"
#include "platform/os/platform.h"
#include "platform/shr/settings.h"
#include "platform/ui/interaction.h"
#include "shared/family/symbol_items.h"
#include "shared/helpers/design_helpers.h"
#include "shared/modal.h"
#include "shared/services/help.h"
#include "shared/services/letters.h"
#include "shared/spicedata/spice_numbers.h"

namespace oxl::mixsim {

namespace {
// Both places that open a library directly, LibraryEntries and FindModelInFileList, pass this
// text, so listing and searching accept the same files.
constexpr const char* kLibrarySignature = "OxlenSLL20";
// One fixed id for the temporary symbol of a library entry. cmdCopy_Click loads an entry under it
// and DeleteTempSymbol removes whatever symbol holds it, so no two entries can be held at the same
// time.
constexpr int32_t kTempSymbol = -98;
}  // namespace

// Splits an engine sample of the form name, tab, value, tab, description. Choices stand in braces
// inside the description: "Type", "NPN" and "Polarity {NPN, PNP}" give Values of NPN, NPN, PNP.
// Values[0] is thus the current value and the choices start at index 1, which LoadParam relies on.
SimParamSample ParseSimParamSample(const QString& text) {
    SimParamSample s;
    // The text ends at the first NUL if there is one. trimmed() removes blanks but no NUL, so
    // without this cut the rest of the buffer would stay in the description.
    const QString upToEnd =
        text.left(text.indexOf(QChar(u'\0')) < 0 ? text.size() : text.indexOf(QChar(u'\0')));
    const QStringList f = upToEnd.split(u'\t');
    // Any other number of fields gives a sample with an empty name. LoadParam shows no row for it
    // but keeps its place in the list, so the samples after it still match the engine's numbering.
    if (f.size() != 3) return s;
    s.Name = f[0].trimmed();
    s.Values = {f[1].trimmed()};
    s.Description = f[2].trimmed();
    const qsizetype open = s.Description.indexOf(u'{');
    // Without an opening brace both positions are -1, and with an opening brace alone close is -1,
    // so close > open holds only for a complete pair.
    const qsizetype close = open < 0 ? -1 : s.Description.indexOf(u'}', open + 1);
    if (close > open) {
        const QString inner = s.Description.mid(open + 1, close - open - 1).trimmed();
        if (!inner.isEmpty())
            for (const QString& v : inner.split(u',')) s.Values << v.trimmed();
    }
    return s;
}

// Takes the unit from the first pair of square brackets: "Supply voltage [V]" gives "V". Without a
// complete pair the result is empty and the value is formatted without a unit.
QString DescriptionUnit(const QString& description) {
    const qsizetype open = description.indexOf(u'[');
    const qsizetype close = open < 0 ? -1 : description.indexOf(u']', open + 1);
    return close > open ? description.mid(open + 1, close - open - 1).trimmed() : QString();
}

// ogrdPrimlist_EditEnd asks this first and then reads the value with the same call and the same
// arguments, so a text accepted here is also the one that gets converted.
bool LooksLikeNumber(const QString& text) {
    // The one reader of typed values: a second number after the first ("0 2") is no value either.
    return shared::ReadValueText(text, true).refusal.isEmpty();
}

// Composes the library name of a parameter set from the function code and the user's identifier,
// in capitals: code 12 with "ab" gives "12#AB", code -12 gives "M12#AB". A result longer than 15
// characters is refused with a null string, which SaveSheetEditEnd takes as a refused identifier.
QString ParamEntryName(int32_t function, const QString& id) {
    // The code is widened to 64 bits before the sign is turned, because the lowest 32-bit value
    // has no positive counterpart in 32 bits.
    const QString number =
        function < 0 ? QStringLiteral("M") + QString::number(-int64_t(function)) : QString::number(function);
    const QString name = (number + u'#' + id).toUpper();
    return name.size() <= 15 ? name : QString();
}

// Reads the directory by index until the engine returns null. An empty library and one that does
// not open both give an empty list; only the optional opened flag tells them apart.
QStringList LibraryEntries(const QString& path, bool* opened) {
    QStringList names;
    const int32_t lib = E_OpenLibrary(QFile::encodeName(path).constData(), kLibrarySignature, 0);
    if (opened) *opened = lib > 0;
    // A failed open leaves no library to close, so this return comes before E_CloseLibrary is
    // needed.
    if (lib <= 0) return names;
    for (int32_t i = 0;; ++i) {
        const char* name = E_GetLibDirName(lib, i);
        if (!name) break;
        // Each name is turned into a string of our own before the next call, so the list does not
        // depend on the library after it is closed.
        names << compat::fromAnsi(name);
    }
    E_CloseLibrary(lib);
    return names;
}

namespace {

// A text of a library entry as the engine gives it: in the 8-bit letters the libraries keep.
QString ansiText(const std::string& text) {
    return compat::fromAnsi(QByteArray::fromStdString(text)).trimmed();
}

// A blank setting stays an empty string and is not resolved as a path.
QString modelFolder() {
    shr::SettingsService settings;
    const QString folder =
        settings.ReadSetting(QStringLiteral("Oxlen2K"), QStringLiteral("OXSmod"), QString()).trimmed();
    return folder.isEmpty() ? QString() : compat::paths::resolvePathNoCase(folder);
}

// An empty result means that no library folder is set; cmdSave_Click tests for it before it
// compares folders.
QString libraryFolder() {
    shr::SettingsService settings;
    const QString lib = settings.ReadSetting(QStringLiteral("Oxlen2K"), QStringLiteral("LibDir"), QString());
    return lib.trimmed().isEmpty() ? QString() : compat::paths::resolvePathNoCase(lib.trimmed());
}

// One label and value row of a library sheet.
void sheetRows(forms::O2kGrid& g, const QStringList& labels) {
    // The sheets have no header row, so the first label is row 0. Other methods address the rows
    // by fixed numbers, for example row 4 for the path on the borrow and load sheets, so a change
    // in the order of the labels must be followed there.
    g.setRows(int(labels.size()));
    g.setCols(2);
    g.setFixedRows(0);
    for (int r = 0; r < labels.size(); ++r) {
        g.setRowHeight(r, 300);
        g.setTextMatrix(r, 0, labels[r]);
        g.setTextMatrix(r, 1, QString());
    }
}

}  // namespace

frmSimSetup::frmSimSetup(shared::ModuleContext& ctx, SimWindowApi& api)
    : forms::DialogForm(ctx, QStringLiteral("frmSimSetup")), ctx_(ctx), api_(api) {}

// The order in which the four pages are added matters: Form_Load and the load handlers address
// them by index, 0 for the parameters, 1 for borrowing, 2 for loading and 3 for saving.
void frmSimSetup::createControls() {
    using forms::makeControl;
    resize(forms::twipsToPixels(7800), forms::twipsToPixels(6300));
    setBorderStyle(3);
    setCaption(QStringLiteral("Component Parameter Setup"));
    setTag(QStringLiteral("17406"));
    KeyPreview = true;
    TabParamSetup = makeControl<QTabWidget>(*this, nullptr, "TabParamSetup", {120, 120, 7560, 6060});
    // The page is created without a parent because addTab passes its ownership to the tab widget;
    // the other three pages are made the same way.
    auto* page = new QWidget;
    TabParamSetup->addTab(page, QStringLiteral("Assign Parameters"));
    lblComp = makeControl<QLabel>(*this, page, "lblComp", {120, 180, 1500, 285},
                                  QStringLiteral("Component :"), "99461");
    lblCode = makeControl<QLabel>(*this, page, "lblCode", {120, 540, 1500, 285},
                                  QStringLiteral("Sim. Function :"), "17405");
    lblDesc = makeControl<QLabel>(*this, page, "lblDesc", {120, 900, 1500, 285},
                                  QStringLiteral("Description :"), "17393");
    opnComp = makeControl<forms::O2kPanel>(*this, page, "opnComp", {1680, 150, 5520, 315});
    opnSim = makeControl<forms::O2kPanel>(*this, page, "opnSim", {1680, 510, 5520, 315});
    opnDesc = makeControl<forms::O2kPanel>(*this, page, "opnDesc", {1680, 870, 5520, 315});
    ogrdPrimlist = makeControl<forms::O2kGrid>(*this, page, "ogrdPrimlist", {120, 1320, 7080, 3480});
    cmdSetup = makeControl<QPushButton>(*this, page, "cmdSetup", {120, 4980, 1260, 375},
                                        QStringLiteral("Setup"), "991205");
    cmdHelp = makeControl<QPushButton>(*this, page, "cmdHelp", {1500, 4980, 1260, 375},
                                       QStringLiteral("Help"), "99746");
    cmdAccept = makeControl<QPushButton>(*this, page, "cmdAccept", {4560, 4980, 1260, 375},
                                         QStringLiteral("Accept"), "99177 ");
    cmdCancel = makeControl<QPushButton>(*this, page, "cmdCancel", {5940, 4980, 1260, 375},
                                         QStringLiteral("Cancel"), "99388");
    auto* borrow = new QWidget;
    TabParamSetup->addTab(borrow, QStringLiteral("Borrow Spice Parameters"));
    fraFindModel = makeControl<QGroupBox>(*this, borrow, "fraFindModel", {120, 60, 2640, 660},
                                          QStringLiteral("Find Model : "), "17257");
    txtFind = makeControl<QLineEdit>(*this, fraFindModel, "txtFind", {120, 260, 2400, 315});
    fraBrowse = makeControl<QGroupBox>(*this, borrow, "fraBrowse", {120, 780, 2640, 4080},
                                       QStringLiteral("Select Model :"), "17258");
    lstBrowseList = makeControl<QListWidget>(*this, fraBrowse, "lstBrowseList", {120, 260, 2400, 3400});
    lblCount = makeControl<QLabel>(*this, fraBrowse, "lblCount", {120, 3720, 2400, 285});
    ogrdSpicelist = makeControl<forms::O2kGrid>(*this, borrow, "ogrdSpicelist", {2940, 120, 4260, 1560});
    fraSelectModelLib = makeControl<QGroupBox>(*this, borrow, "fraSelectModelLib", {2940, 1740, 4260, 3120},
                                               QStringLiteral("Select Model Library"), "17256");
    filModelparams =
        makeControl<forms::FileListBox>(*this, fraSelectModelLib, "filModelparams", {120, 260, 4020, 2400});
    lblLibrary = makeControl<QLabel>(*this, fraSelectModelLib, "lblLibrary", {120, 2720, 4020, 285});
    cmdLoadSpice = makeControl<QPushButton>(*this, borrow, "cmdLoadSpice", {4860, 4980, 1140, 375},
                                            QStringLiteral("Load"), "17254");
    cmdCloseSpice = makeControl<QPushButton>(*this, borrow, "cmdCloseSpice", {6060, 4980, 1140, 375},
                                             QStringLiteral("Close"), "99422");
    auto* load = new QWidget;
    TabParamSetup->addTab(load, QStringLiteral("Load Component Parameters"));
    fraFind = makeControl<QGroupBox>(*this, load, "fraFind", {120, 60, 2640, 660},
                                     QStringLiteral("Find Model :"), "17257");
    txtFindLoad = makeControl<QLineEdit>(*this, fraFind, "txtFindLoad", {120, 260, 2400, 315});
    fraSelLoad = makeControl<QGroupBox>(*this, load, "fraSelLoad", {120, 780, 2640, 4080},
                                        QStringLiteral("Select Model :"), "17258");
    lstLoadList = makeControl<QListWidget>(*this, fraSelLoad, "lstLoadList", {120, 260, 2400, 3400});
    lblList = makeControl<QLabel>(*this, fraSelLoad, "lblList", {120, 3720, 2400, 285});
    ogrdLoadlist = makeControl<forms::O2kGrid>(*this, load, "ogrdLoadlist", {2940, 180, 4260, 1560});
    filLoadParams = makeControl<forms::FileListBox>(*this, load, "filLoadParams", {2940, 1860, 4260, 2940});
    cmdLoad = makeControl<QPushButton>(*this, load, "cmdLoad", {2940, 4980, 1020, 375},
                                       QStringLiteral("Load"), "99844");
    cmdCopy = makeControl<QPushButton>(*this, load, "cmdCopy", {4020, 4980, 1020, 375},
                                       QStringLiteral("Copy"), "17266");
    cmdDelete = makeControl<QPushButton>(*this, load, "cmdDelete", {5100, 4980, 1020, 375},
                                         QStringLiteral("Delete"), "17267");
    cmdClose = makeControl<QPushButton>(*this, load, "cmdClose", {6180, 4980, 1020, 375},
                                        QStringLiteral("Close"), "99422");
    auto* save = new QWidget;
    TabParamSetup->addTab(save, QStringLiteral("Save to Library"));
    ogrdSaveList = makeControl<forms::O2kGrid>(*this, save, "ogrdSaveList", {120, 180, 7080, 1860});
    cmdSave = makeControl<QPushButton>(*this, save, "cmdSave", {4860, 4980, 1140, 375},
                                       QStringLiteral("Save"), "991128");
    cmdCloseSave = makeControl<QPushButton>(*this, save, "cmdCloseSave", {6060, 4980, 1140, 375},
                                            QStringLiteral("Close"), "99422");
    // In a Qt dialog, Enter pressed in another control can click an auto-default button. The
    // buttons listed here are taken out of that, so that Enter ending a cell edit or a search does
    // not press one of them.
    for (QPushButton* b :
         {cmdSetup.data(), cmdHelp.data(), cmdAccept.data(), cmdCancel.data(), cmdLoad.data(), cmdCopy.data(),
          cmdDelete.data(), cmdClose.data(), cmdSave.data(), cmdCloseSave.data()})
        b->setAutoDefault(false);
    setCancelButton(cmdCancel);
}

void frmSimSetup::connectHandlers() {
    connect(cmdAccept, &QPushButton::clicked, this, [this] { cmdAccept_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    connect(cmdSetup, &QPushButton::clicked, this, [this] { cmdSetup_Click(); });
    connect(cmdHelp, &QPushButton::clicked, this, [this] { cmdHelp_Click(); });
    forms::O2kGrid* g = ogrdPrimlist;
    connect(g, &forms::O2kGrid::ListItemPick, this,
            [this](int list, int col, int row) { ogrdPrimlist_ListItemPick(list, col, row); });
    connect(g, &forms::O2kGrid::ListCellLeave, this,
            [this](int list, int col, int row) { ogrdPrimlist_ListCellLeave(list, col, row); });
    connect(g, &forms::O2kGrid::EditEnd, this, [this](int col, int row) { ogrdPrimlist_EditEnd(col, row); });
    // Row 4 holds the library path and is the one cell of this sheet that Form_Load sets up as a
    // button.
    connect(ogrdSpicelist, &forms::O2kGrid::ButtonPress, this, [this](int, int row) {
        if (row == 4) ChooseBorrowLibrary();
    });
    // This signal also comes when code moves the row. The test of filling_ is made inside the
    // handler, by entryClicked, while the file lists below test it in the connection.
    connect(lstBrowseList, &QListWidget::currentRowChanged, this, [this] { lstBrowseList_Click(); });
    connect(cmdLoadSpice, &QPushButton::clicked, this, [this] { cmdLoadSpice_Click(); });
    // textEdited comes only from typing, not from setText, so the box rewritten by
    // NormaliseFindText is not marked as pending again.
    connect(txtFind, &QLineEdit::textEdited, this, [this] { FindPending = true; });
    // The handler takes the key by reference and sets it to 0 once used, so it needs a variable;
    // 13 is the carriage return.
    connect(txtFind, &QLineEdit::returnPressed, this, [this] {
        int key = 13;
        txtFind_KeyPress(key);
    });
    // The filter is how the box's loss of focus reaches txtFind_LostFocus.
    txtFind->installEventFilter(this);
    // Only keys typed in the value column are passed on; BorrowPathKey then narrows them to the
    // path row.
    connect(ogrdSpicelist, &forms::O2kGrid::CellKeyPress, this, [this](int& key, int col, int row) {
        if (col == 1) BorrowPathKey(key, row);
    });
    // The Library Path cell is a button cell that also takes a typed path: it edits while typed into.
    connect(ogrdSpicelist, &forms::O2kGrid::EditEnd, this, [this](int col, int row) {
        if (col == 1 && row == 4) ogrdSpicelist->setCellKind(4, 1, forms::O2kGrid::CellKind::Button);
    });
    // A path typed and taken back with Escape: the cell is a button again, the label shows the path kept.
    connect(ogrdSpicelist, &forms::O2kGrid::EditCancel, this, [this](int col, int row) {
        if (col != 1 || row != 4) return;
        ogrdSpicelist->setCellKind(4, 1, forms::O2kGrid::CellKind::Button);
        lblLibrary->setText(ogrdSpicelist->TextMatrix(4, 1));
    });
    // The filter sees the key that starts typing in the path cell before the grid does, in time to
    // turn the button cell into an edit cell.
    ogrdSpicelist->installEventFilter(this);
    // libraryChosen selects the file in this list again through pointFileList. Without the test
    // that selection would call libraryChosen a second time.
    connect(filModelparams, &QListWidget::currentRowChanged, this, [this] {
        if (!filling_) filModelparams_Click();
    });
    connect(filLoadParams, &QListWidget::currentRowChanged, this, [this] {
        if (!filling_) filLoadParams_Click();
    });
    // Close does not set Accepted; only cmdAccept_Click does. Form_Unload therefore cancels the
    // parameters here, including values loaded from a library in this session.
    connect(cmdCloseSpice, &QPushButton::clicked, this, [this] {
        DeleteTempSymbol();
        ctx_.forms().unload(*this);
    });
    connect(ogrdLoadlist, &forms::O2kGrid::ButtonPress, this, [this](int, int row) {
        if (row == 4) ChooseLoadLibrary();
    });
    connect(lstLoadList, &QListWidget::currentRowChanged, this, [this] { lstLoadList_Click(); });
    connect(txtFindLoad, &QLineEdit::textEdited, this, [this] { FindPending = true; });
    connect(txtFindLoad, &QLineEdit::returnPressed, this, [this] {
        int key = 13;
        txtFindLoad_KeyPress(key);
    });
    connect(cmdLoad, &QPushButton::clicked, this, [this] { cmdLoad_Click(); });
    connect(cmdCopy, &QPushButton::clicked, this, [this] { cmdCopy_Click(); });
    connect(cmdDelete, &QPushButton::clicked, this, [this] { cmdDelete_Click(); });
    connect(cmdClose, &QPushButton::clicked, this, [this] {
        DeleteTempSymbol();
        ctx_.forms().unload(*this);
    });
    // The name to save under is composed again after an edit in any cell of the sheet, since the
    // handler reads the identifier from its fixed cell and not from the edited one.
    connect(ogrdSaveList, &forms::O2kGrid::EditEnd, this, [this](int, int) { SaveSheetEditEnd(); });
    connect(cmdSave, &QPushButton::clicked, this, [this] { cmdSave_Click(); });
    // The temporary symbol needs no mention here, as Form_Unload removes it.
    connect(cmdCloseSave, &QPushButton::clicked, this, [this] { ctx_.forms().unload(*this); });
}

// Fills the window from the module's state and the engine. The parameter grid comes first, then
// the three library sheets, whose library buttons stay disabled until a library is chosen.
void frmSimSetup::Form_Load() {
    // Kept for the life of the window, because Form_Unload passes this id to MM_ParamAccept.
    ComponentId = api_.module().cpDCid;
    shared::LocaliseFormFonts(ctx_, *this);
    std::string description;
    // LoadParam reads as many samples as this count says, so it has to be set before the call
    // further down.
    api_.module().SimParamCount = mm::MM_GetSimParamCount(api_.module().ProbeRecord, description);
    TabParamSetup->setTabText(0, ctx_.message(QStringLiteral("Assign Parameters"), QStringLiteral("17395")));
    // The engine's answer picks the buttons to show: 1 for Setup, 2 for Help, 3 for both, and any
    // other value for neither.
    const int buttons = mm::MM_EnableHlpSetButton();
    cmdSetup->setVisible(buttons == 1 || buttons == 3);
    cmdHelp->setVisible(buttons == 2 || buttons == 3);
    ogrdPrimlist->hide();
    LoadParam(1);
    // The library tabs start empty; the temporary entry symbol of an earlier window goes.
    DeleteTempSymbol();
    TabParamSetup->setTabText(
        1, ctx_.message(QStringLiteral("Borrow Spice Parameters"), QStringLiteral("17262")));
    TabParamSetup->setTabText(
        2, ctx_.message(QStringLiteral("Load Component Parameters"), QStringLiteral("17265")));
    TabParamSetup->setTabText(3, ctx_.message(QStringLiteral("Save to Library"), QStringLiteral("17253")));
    sheetRows(*ogrdSpicelist, {ctx_.message(QStringLiteral("Model Lib. Name"), QStringLiteral("17396")),
                               ctx_.message(QStringLiteral("Model Code "), QStringLiteral("17264")),
                               ctx_.message(QStringLiteral("Specific Variant"), QStringLiteral("17397")),
                               ctx_.message(QStringLiteral("Description"), QStringLiteral("99542")),
                               ctx_.message(QStringLiteral("Library Path"), QStringLiteral("17398"))});
    ogrdSpicelist->setEditable(true);  // the Library Path button answers a click only then
    ogrdSpicelist->setCellKind(4, 1, forms::O2kGrid::CellKind::Button);
    ogrdSpicelist->fitColumn(0);
    // Setting the pattern or the path refills a file list and can move its current row. Without
    // the flag, opening the window could choose a library by itself.
    filling_ = true;
    filModelparams->setPattern(QStringLiteral("*.SPARAM"));
    filModelparams->setPath(modelFolder());
    filLoadParams->setPattern(QStringLiteral("*.MPARAM"));
    filLoadParams->setPath(libraryFolder());
    filling_ = false;
    LibraryExtension = QStringLiteral(".MPARAM");
    lblCount->setText(QStringLiteral(" 0") +
                      ctx_.message(QStringLiteral(" item(s)"), QStringLiteral("99791")));
    // Enabled once a library is chosen, by libraryChosen or by a successful search in
    // txtFind_KeyPress.
    cmdLoadSpice->setEnabled(false);
    sheetRows(*ogrdLoadlist, {ctx_.message(QStringLiteral("Model Lib. Name"), QStringLiteral("17396")),
                              ctx_.message(QStringLiteral("Model Type "), QStringLiteral("34168")),
                              QStringLiteral("Sim. Function"),
                              ctx_.message(QStringLiteral("Description"), QStringLiteral("99542")),
                              ctx_.message(QStringLiteral("Library Path"), QStringLiteral("17398"))});
    ogrdLoadlist->setEditable(true);
    ogrdLoadlist->setCellKind(4, 1, forms::O2kGrid::CellKind::Button);
    sheetRows(*ogrdSaveList, {ctx_.message(QStringLiteral("Model Name"), QStringLiteral("513")),
                              QStringLiteral("Sim. Function"),
                              ctx_.message(QStringLiteral("Model Lib. Id."), QStringLiteral("34164")),
                              ctx_.message(QStringLiteral("Model Lib. Name"), QStringLiteral("17396")),
                              ctx_.message(QStringLiteral("Description"), QStringLiteral("99542")),
                              ctx_.message(QStringLiteral("Library Path"), QStringLiteral("17398"))});
    ogrdSaveList->setEditable(true);
    // Rows 2 and 4, the identifier and the description, are the cells typed by the user. The
    // composed name and the path are written by SaveSheetEditEnd and cmdSave_Click.
    ogrdSaveList->setCellKind(2, 1, forms::O2kGrid::CellKind::Edit);
    ogrdSaveList->setCellKind(4, 1, forms::O2kGrid::CellKind::Edit);
    ogrdSaveList->setTextMatrix(0, 1, api_.module().PickedSymbolName);
    ogrdSaveList->setTextMatrix(1, 1, QString::number(api_.module().PickedSimFunction));
    // The label column is fitted before the value column is sized, because the width left for the
    // values is worked out from it.
    ogrdLoadlist->fitColumn(0);
    ogrdSaveList->fitColumn(0);
    // The values (library paths above all) take the rest of each sheet's width.
    for (forms::O2kGrid* g : {ogrdSpicelist.data(), ogrdLoadlist.data(), ogrdSaveList.data()})
        g->setColWidth(1, std::max(600, int(forms::pixelsToTwips(g->width())) - g->ColWidth(0) - 90));
    lblList->setText(QStringLiteral(" 0") +
                     ctx_.message(QStringLiteral(" item(s)"), QStringLiteral("99791")));
    // Copy, Delete and Load wait for a library to be chosen on their tab; Save waits for an
    // identifier that gives a usable name.
    for (QPushButton* b : {cmdCopy.data(), cmdDelete.data(), cmdLoad.data(), cmdSave.data()})
        b->setEnabled(false);
    TabParamSetup->setCurrentIndex(0);
}

// Accept, Cancel and the Close buttons all unload the form, so the engine hears the outcome here
// and exactly one of the two calls is made.
void frmSimSetup::Form_Unload(int& Cancel) {
    Q_UNUSED(Cancel);
    DeleteTempSymbol();
    if (Accepted)
        mm::MM_ParamAccept(ComponentId);
    else
        mm::MM_ParamCancel();
    // Reset so that a later use of the same form object ends in a cancel unless Accept is pressed
    // again.
    Accepted = false;
}

// Key code 112 is F1. The modifier value has to be exactly 2, so F1 alone does nothing here.
void frmSimSetup::Form_KeyUp(int& KeyCode, int& Shift) {
    if (KeyCode == 112 && Shift == 2) shared::ShowHelpTopic(ctx_);
}

// Reads every sample from the engine again and rebuilds the grid from nothing. Element 0 of
// SimParamSamples and of ListChoiceIndex is a filler, so element e is the engine's parameter e -
// 1, and list numbers count from 1. The mode goes straight to MM_SimSample: 1 for a full load, 0
// after a list choice.
void frmSimSetup::LoadParam(int32_t mode) {
    filling_ = true;
    SimParamSamples.assign(1, SimParamSample{});
    ListChoiceIndex.assign(1, 0);
    for (int32_t i = 0; i < api_.module().SimParamCount; ++i) {
        // A fresh buffer for each parameter, so that the end of a longer text cannot remain behind
        // a shorter one.
        std::string buffer(2048, ' ');
        mm::MM_SimSample(i, buffer, mode);
        SimParamSamples.push_back(ParseSimParamSample(compat::fromAnsi(buffer)));
    }
    forms::O2kGrid& g = *ogrdPrimlist;
    // The lists of the previous load are dropped first, because the numbering below starts at 1
    // again.
    g.setDropDownLists(0);
    g.ClearCells();
    // A header and one blank row are the least the grid keeps, even when no parameter has a name.
    g.setRows(2);
    g.setCols(3);
    g.setFixedRows(1);
    g.setTextMatrix(0, 0, ctx_.message(QStringLiteral("Parameters"), QStringLiteral("16165")));
    g.setTextMatrix(0, 1, ctx_.message(QStringLiteral("Values"), QStringLiteral("18115")));
    g.setTextMatrix(0, 2, ctx_.message(QStringLiteral("Description"), QStringLiteral("99542 ")));
    for (int c = 0; c < 3; ++c) g.setTextMatrix(1, c, QString());
    int shown = 0;
    for (size_t e = 1; e < SimParamSamples.size(); ++e)
        if (!SimParamSamples[e].Name.trimmed().isEmpty()) ++shown;
    // Two rows already serve none or one named parameter, so the grid grows only from two on:
    // three named parameters need four rows.
    if (shown > 1) g.setRows(shown + 1);
    g.setEditable(true);
    int row = 0, lists = 0;
    for (size_t e = 1; e < SimParamSamples.size(); ++e) {
        const SimParamSample& s = SimParamSamples[e];
        // Samples without a name take no row, so a row number is not a sample index. If sample 2
        // has no name, sample 3 stands on row 2; the handlers therefore look the parameter up by
        // its name.
        if (s.Name.trimmed().isEmpty()) continue;
        ++row;
        g.setTextMatrix(row, 0, s.Name);
        g.setTextMatrix(row, 1, s.Values[0]);
        g.setTextMatrix(row, 2, s.Description);
        // More than one value means that choices follow the current one, so the cell becomes a
        // drop-down list. With the current value alone it becomes an edit cell.
        if (s.Values.size() > 1) {
            g.setDropDownLists(++lists);
            ListChoiceIndex.push_back(0);
            g.SetListCell(1, row, lists, true);
            // Values counts the choices from 1 and the list counts its items from 0. If the
            // current value equals Values[3], the remembered choice is item 2.
            for (qsizetype j = 1; j < s.Values.size(); ++j) {
                g.AddListItem(lists, s.Values[j], int(j - 1));
                if (s.Values[0].trimmed() == s.Values[j].trimmed())
                    ListChoiceIndex[size_t(lists)] = int(j - 1);
            }
        } else {
            g.SetNumberCell(1, row, false);
            g.setCellKind(row, 1, forms::O2kGrid::CellKind::Edit);
        }
    }
    g.fitColumns();
    g.show();
    filling_ = false;
}

// Returns the first sample with exactly this name, or -1. An empty name matches the filler at
// index 0, so callers that talk to the engine accept only results from 1 on.
int frmSimSetup::sampleIndexOf(const QString& name) const {
    for (size_t e = 0; e < SimParamSamples.size(); ++e)
        if (SimParamSamples[e].Name == name) return int(e);
    return -1;
}

// The engine counts its parameters from 0 and has no filler, hence e - 1. An unknown name sends
// nothing.
void frmSimSetup::SendParamValue(float value, const QString& name) {
    const int e = sampleIndexOf(name);
    if (e >= 1) mm::MM_SetParamValue(value, e - 1);
}

// Tells the engine about a new choice, and only if it differs from the one remembered by
// LoadParam. The grid is not rebuilt here; that waits until the cell is left.
void frmSimSetup::ogrdPrimlist_ListItemPick(int list, int, int) {
    if (filling_ || list < 1 || size_t(list) >= ListChoiceIndex.size()) return;
    const int s = ogrdPrimlist->ListIndex(list);
    if (s == ListChoiceIndex[size_t(list)]) return;
    // The parameter is found by the name in the current row, because list numbers count only the
    // parameters that have choices.
    const int e = sampleIndexOf(ogrdPrimlist->TextMatrix(ogrdPrimlist->Row(), 0));
    if (e >= 1) mm::MM_DropDownListSel(e - 1, s);
    ogrdPrimlist->EndListPick();
}

// Reads all samples again after a list cell is left, so that whatever the choice changed in the
// engine's other samples is shown too. The grid is hidden while its rows are rebuilt.
void frmSimSetup::ogrdPrimlist_ListCellLeave(int, int, int) {
    if (filling_) return;
    ogrdPrimlist->hide();
    LoadParam(0);
    ogrdPrimlist->show();
}

QString frmSimSetup::formatValue(double value, const QString& unit) {
    // Every digit the value holds: a cell edited again must not round it.
    return shared::EditableFloatText(value, unit, 1,
                                     ctx_.message(QStringLiteral("\u00B5"), QStringLiteral("991454")));
}

// Handles only the value column below the header. An accepted text is read, written back in a
// uniform format, sent to the engine and kept as the value a later refusal falls back on.
void frmSimSetup::ogrdPrimlist_EditEnd(int col, int row) {
    if (filling_ || col != 1 || row < 1) return;
    forms::O2kGrid& g = *ogrdPrimlist;
    const QString name = g.TextMatrix(row, 0);
    const QString text = g.TextMatrix(row, 1);
    // A value that is no number would reach the engine as 0: refused, the engine's value shown again.
    if (!LooksLikeNumber(text)) {
        ctx_.ui().beep();
        const int e = sampleIndexOf(name);
        filling_ = true;
        g.setTextMatrix(row, 1, e >= 0 ? SimParamSamples[size_t(e)].Values[0] : QString());
        filling_ = false;
        return;
    }
    // The value is narrowed to the engine's float before it is formatted, so the cell shows the
    // number that is sent and not a more precise one.
    const float v = float(shared::ReadValueText(text, true).value);
    filling_ = true;
    // The unit comes from the brackets in the description column of the same row.
    g.setTextMatrix(row, 1, formatValue(v, DescriptionUnit(g.TextMatrix(row, 2))));
    filling_ = false;
    SendParamValue(v, name);
    // The engine's value is what a later refusal shows again.
    if (const int e = sampleIndexOf(name); e >= 1)
        SimParamSamples[size_t(e)].Values[0] = g.TextMatrix(row, 1);
}

// The engine's own setup can change any parameter, so the whole grid is read again afterwards.
void frmSimSetup::cmdSetup_Click() {
    mm::MM_SetupParam(this);
    ogrdPrimlist->hide();
    LoadParam(1);
    ogrdPrimlist->show();
}

void frmSimSetup::cmdHelp_Click() {
    // The engine writes the file name and the key word over these blanks, and both are trimmed
    // before use.
    std::string file(1024, ' '), key(1024, ' ');
    mm::MM_HelpFile(file, key);
    // The function's own help file in the library folder, opened at the engine's key word.
    const QString name = compat::fromAnsi(QByteArray::fromStdString(file)).trimmed();
    // 0x0101 is the HELP_KEY command of WinHelp, which looks the topic up by the key word in the
    // last argument.
    os::CallWinHelp(ctx_.platform().help(), api_.widget(), compat::paths::join(libraryFolder(), name), 0x0101,
                    0, compat::fromAnsi(QByteArray::fromStdString(key)).trimmed());
}

// The flag has to be set before the unload, because Form_Unload reads it to choose between
// accepting and cancelling.
void frmSimSetup::cmdAccept_Click() {
    Accepted = true;
    ctx_.forms().unload(*this);
}

void frmSimSetup::cmdCancel_Click() {
    Accepted = false;
    ctx_.forms().unload(*this);
}

// ---- library tabs ----

void frmSimSetup::DeleteTempSymbol() {
    // The symbol need not exist, as on the first load of the window, so it is looked up before it
    // is deleted. Clearing ModelName as well leaves Load, Copy and Delete nothing to act on until
    // an entry is shown.
    if (S_Symbol(kTempSymbol) != 0) OM_Delete(DB_SymbMap(), kTempSymbol);
    ModelName.clear();
    TempSymbolId = 0;
}

// Brings a file list to the folder and pattern of a file and selects it there without setting off
// a click. With an empty file the folder stays and no row is selected.
void frmSimSetup::pointFileList(forms::FileListBox& files, const QString& file, const QString& pattern) {
    filling_ = true;
    // A file title alone selects within the folder shown.
    const QString folder =
        file.isEmpty() || !file.contains(u'/') ? files.Path() : QFileInfo(file).absolutePath();
    if (folder != files.Path() || pattern != files.Pattern()) {
        files.setPattern(pattern);
        files.setPath(folder);
    }
    const QString name = QFileInfo(file).fileName();
    // File names are compared without regard to case, and the first match is taken.
    for (int i = 0; i < files.ListCount(); ++i)
        if (!name.isEmpty() && files.List(i).compare(name, Qt::CaseInsensitive) == 0) {
            files.setCurrentRow(i);
            break;
        }
    // The flag is cleared and not put back to its earlier state. A caller that goes on filling
    // controls has to set it again, as txtFind_KeyPress does.
    filling_ = false;
}

// Reads the folder again after a copy or a save, which can have created a file there. The selected
// name is taken before the refresh and selected again if it is still listed.
void frmSimSetup::refreshFileList(forms::FileListBox& files) {
    filling_ = true;
    const QString selected = files.FileName();
    files.Refresh();
    for (int i = 0; i < files.ListCount(); ++i)
        if (files.List(i) == selected) files.setCurrentRow(i);
    filling_ = false;
}

// The common end of the file dialogs and of clicks in the file lists. The old entry is forgotten
// first, then the path is put into the sheet, the names are listed and the first entry is shown.
void frmSimSetup::libraryChosen(bool borrow, const QString& path) {
    DeleteTempSymbol();
    if (borrow) {
        BorrowDialogFile = path;
        pointFileList(*filModelparams, path, QStringLiteral("*.SPARAM"));
        LibraryExtension = QStringLiteral(".SPARAM");
        // This must come before ListBorrowEntries, which takes the path from this cell and not
        // from an argument.
        ogrdSpicelist->setTextMatrix(4, 1, path);
        cmdLoadSpice->setEnabled(true);
        ListBorrowEntries();
        // The list selected its first row while filling_ was set, so no click was handled; the
        // entry has to be shown by this call.
        ShowBorrowEntry();
        return;
    }
    LoadDialogFile = path;
    pointFileList(*filLoadParams, path, QStringLiteral("*.MPARAM"));
    LibraryExtension = QStringLiteral(".MPARAM");
    ogrdLoadlist->setTextMatrix(4, 1, path);
    for (QPushButton* b : {cmdLoad.data(), cmdCopy.data(), cmdDelete.data()}) b->setEnabled(true);
    // As on the borrow side, listing works from the path cell written above, and the entry is then
    // shown by its own call.
    ListLibraryEntries();
    ShowLibraryEntry();
}

void frmSimSetup::ChooseBorrowLibrary() {
    ui::FileDialogRequest r;
    r.kind = ui::FileDialogRequest::Kind::Open;
    r.title = ctx_.message(QStringLiteral("Select Library Files"), QStringLiteral("17399"));
    shr::SettingsService settings;
    r.initialFolder =
        settings.ReadSetting(QStringLiteral("Oxlen2K"), QStringLiteral("OXSmod"), QString()).trimmed();
    r.defaultExt = QStringLiteral("SPARAM");
    r.filter = QStringLiteral("Mixmode Param Libs.(*.SPARAM)|*.SPARAM");
    r.flags = ui::cdl::HideReadOnly | ui::cdl::PathMustExist | ui::cdl::FileMustExist;
    const std::optional<QString> chosen = ctx_.ui().fileDialog(r);
    // A cancelled dialog or a blank name leaves the sheet, the list and the shown entry as they
    // are.
    if (!chosen || chosen->trimmed().isEmpty()) return;
    libraryChosen(true, spice::StripTextExtension(*chosen, QStringLiteral("SPARAM")));
}

void frmSimSetup::filModelparams_Click() {
    const QString file = filModelparams->FileName();
    // A row change can also mean that no row is selected any more; there is then no file to
    // choose.
    if (file.isEmpty()) return;
    libraryChosen(true, QDir(filModelparams->Path()).filePath(file));
}

void frmSimSetup::filLoadParams_Click() {
    const QString file = filLoadParams->FileName();
    if (file.isEmpty()) return;
    libraryChosen(false, QDir(filLoadParams->Path()).filePath(file));
}

namespace {

// The names of a library in directory order, `first` (when present) moved to the top.
QStringList listedNames(const QString& path, const QString& first, bool& opened) {
    // With B wanted, the entries A, B, C are listed as B, A, C. A name that the library does not
    // hold is not added.
    QStringList names = LibraryEntries(path, &opened);
    if (!first.isEmpty() && names.removeOne(first)) names.prepend(first);
    return names;
}

}  // namespace

void frmSimSetup::ListBorrowEntries() {
    listEntries(*ogrdSpicelist, *lstBrowseList, *lblCount);
}

// Fills the entry list of either tab from the path in its sheet and selects the first row.
// CurrentLibrary takes any path that is not empty, while ListedLibrary is set only when the
// library opened. An empty path leaves an empty list and a count of 0.
void frmSimSetup::listEntries(forms::O2kGrid& sheet, QListWidget& list, QLabel& count) {
    const QString path = sheet.TextMatrix(4, 1).trimmed();
    // Clearing the list and selecting a row both change the current row, which must not count as a
    // click by the user.
    filling_ = true;
    list.clear();
    // Only a library that opened is the listed one: a later Delete asks about no other.
    ListedLibrary.clear();
    bool opened = false;
    if (!path.isEmpty()) {
        CurrentLibrary = path;
        // A new list shows no entry yet: Load has no model until one is shown.
        ModelName.clear();
        TempSymbolId = 0;
    }
    const QStringList names = path.isEmpty() ? QStringList() : listedNames(path, FirstEntryName, opened);
    list.addItems(names);
    count.setText(u' ' + QString::number(names.size()) +
                  ctx_.message(QStringLiteral(" item(s)"), QStringLiteral("99791")));
    if (opened) ListedLibrary = CurrentLibrary;
    // Row 0 is the entry asked for by a search, if there was one, because listedNames moved it to
    // the top.
    if (!names.isEmpty()) list.setCurrentRow(0);
    filling_ = false;
    // The wanted name serves one listing only; the next one is in plain directory order unless a
    // new name is set.
    FirstEntryName.clear();
}

// The shared test before an entry is shown. True means that CurrentLibrary now names the library
// of this sheet; false means that code is filling the list or that the sheet has no path.
bool frmSimSetup::entryClicked(forms::O2kGrid& sheet) {
    if (filling_) return false;
    // The entry is read from the library its sheet names, whichever library the other tab showed last.
    CurrentLibrary.clear();
    const QString path = sheet.TextMatrix(4, 1).trimmed();
    if (path.isEmpty()) return false;
    CurrentLibrary = path;
    return true;
}

void frmSimSetup::lstBrowseList_Click() {
    if (entryClicked(*ogrdSpicelist)) ShowBorrowEntry();
}

void frmSimSetup::lstLoadList_Click() {
    if (entryClicked(*ogrdLoadlist)) ShowLibraryEntry();
}

// Puts the current entry's texts into the borrow sheet. Without a current entry the engine is not
// asked, the four texts stay empty and the cells are cleared; the path in row 4 is left alone.
void frmSimSetup::ShowBorrowEntry() {
    QListWidgetItem* item = lstBrowseList->currentItem();
    ModelName = item ? item->text().trimmed() : QString();
    std::string desc, code, variant, function;
    if (!ModelName.isEmpty()) {
        mm::MM_GetParamValues(desc, code, variant, function, compat::toAnsi(ModelName).toStdString(),
                              QFile::encodeName(CurrentLibrary).toStdString());
        TempSymbolId = kTempSymbol;
    }
    ogrdSpicelist->setTextMatrix(0, 1, ModelName);
    ogrdSpicelist->setTextMatrix(1, 1, ansiText(code));
    ogrdSpicelist->setTextMatrix(2, 1, ansiText(variant));
    ogrdSpicelist->setTextMatrix(3, 1, ansiText(desc));
}

// Keeps the first word only and turns it to capitals, as ParamEntryName does with the names it
// composes: " bc547 npn" becomes "BC547". The result is written back into the box, so the user
// sees what is searched for.
QString frmSimSetup::NormaliseFindText(QLineEdit& box) {
    QString word = box.text().trimmed().section(u' ', 0, 0, QString::SectionSkipEmpty);
    if (word.size() >= 15) {
        ctx_.ui().beep();
        word.clear();
    }
    WorkText = word.toUpper();
    box.setText(WorkText);
    FindPending = false;
    return WorkText;
}

// Opens the libraries of the file list in order and asks each for the name. Returns 0 on the first
// hit and 1 if there is none; index is written only on a hit. CurrentLibrary follows the file
// being tried, so on a hit it names the library that holds the model.
int32_t frmSimSetup::FindModelInFileList(forms::FileListBox& files, const QString& name, int& index) {
    const QByteArray wanted = compat::toAnsi(name);
    for (int i = 0; i < files.ListCount(); ++i) {
        CurrentLibrary = QDir(files.Path()).filePath(files.List(i));
        const int32_t lib =
            E_OpenLibrary(QFile::encodeName(CurrentLibrary).constData(), kLibrarySignature, 0);
        // A file that does not open as a library is passed over and does not end the search.
        if (lib <= 0) continue;
        const int32_t held = E_OpenLibToRead(lib, wanted.constData());
        // The library is closed before the answer is looked at, so that neither the return nor the
        // next round leaves it open.
        E_CloseLibrary(lib);
        if (held > 0) {
            index = i;
            return 0;
        }
    }
    return 1;
}

// Searches the libraries of the folder shown for the typed model. A hit is handled much like a
// chosen file: the path goes into the sheet, the entries are listed and the found one is shown.
// Keys other than Enter only bring the file list back to the borrow pattern.
void frmSimSetup::txtFind_KeyPress(int& KeyAscii) {
    FindPending = true;
    pointFileList(*filModelparams,
                  BorrowDialogFile.isEmpty() ? QString() : QFileInfo(BorrowDialogFile).fileName(),
                  QStringLiteral("*.SPARAM"));
    LibraryExtension = QStringLiteral(".SPARAM");
    if (KeyAscii != 13) return;
    KeyAscii = 0;
    if (txtFind->text().isEmpty()) return;
    const QString name = NormaliseFindText(*txtFind);
    int index = -1;
    if (FindModelInFileList(*filModelparams, name, index) != 0) {
        api_.showSimKernelError(218, name);
        return;
    }
    // Makes the next listing put the found model on top, where it becomes the selected row.
    FirstEntryName = name;
    // The row is set under the flag because a click on the file would run libraryChosen, which
    // lists the entries itself and would use up FirstEntryName. pointFileList has cleared the flag
    // above.
    filling_ = true;
    filModelparams->setCurrentRow(index);
    filling_ = false;
    ogrdSpicelist->setTextMatrix(4, 1, QDir(filModelparams->Path()).filePath(filModelparams->List(index)));
    ListBorrowEntries();
    ShowBorrowEntry();
    cmdLoadSpice->setEnabled(true);
}

// A word typed but not searched for is brought into its normal form when the box is left; after a
// search FindPending is already false and nothing is done.
void frmSimSetup::txtFind_LostFocus() {
    if (FindPending) NormaliseFindText(*txtFind);
}

// Copies the path cell's text to the label at each key typed there. Enter also takes the text as
// the library path and lists that library's entries.
void frmSimSetup::BorrowPathKey(int& KeyAscii, int row) {
    if (row != 4) return;
    forms::O2kGrid& g = *ogrdSpicelist;
    const bool enter = KeyAscii == 13;
    if (enter) KeyAscii = 0;
    // What the cell holds now: the editor's text while it is being typed.
    QString typed = g.TextMatrix(4, 1);
    if (auto* editor = qobject_cast<QLineEdit*>(g.cellEditor()); editor && g.editRow() == 4)
        typed = editor->text();
    lblLibrary->setText(typed);
    lblLibrary->repaint();
    if (!enter) return;
    // The text was read from the editor above, before the edit is ended. It is then written into
    // the cell, where listEntries looks for the path.
    g.EndEdit();
    g.setTextMatrix(4, 1, typed);
    ListBorrowEntries();
}

// Only watches the two events and consumes neither. Both go on to the base class, so the key that
// changes the cell's kind is not lost here.
bool frmSimSetup::eventFilter(QObject* watched, QEvent* event) {
    if (watched == txtFind.data() && event->type() == QEvent::FocusOut) txtFind_LostFocus();
    // Typing into the Library Path button cell turns it into an edit cell until the edit ends.
    if (watched == ogrdSpicelist.data() && event->type() == QEvent::KeyPress && ogrdSpicelist->Row() == 4 &&
        ogrdSpicelist->Col() == 1 && ogrdSpicelist->cellKind(4, 1) == forms::O2kGrid::CellKind::Button) {
        const QString text = static_cast<QKeyEvent*>(event)->text();
        const int key = static_cast<QKeyEvent*>(event)->key();
        // F2 gives no printable text, so it is named separately. Space is printable but is left
        // out, and the cell stays a button for it.
        if ((!text.isEmpty() && text[0].isPrint() && key != Qt::Key_Space) || key == Qt::Key_F2)
            ogrdSpicelist->setCellKind(4, 1, forms::O2kGrid::CellKind::Edit);
    }
    return forms::DialogForm::eventFilter(watched, event);
}

// Hands the shown entry to the engine and goes back to the parameter tab with fresh values. If the
// engine returns 0, the window stays on this tab and the grid is not reloaded.
void frmSimSetup::cmdLoadSpice_Click() {
    if (ModelName.isEmpty()) {
        ctx_.ui().beep();
        return;
    }
    // The parameter count is the size of the list less its filler element. The last argument is 0
    // for a borrowed entry and 1 in cmdLoad_Click.
    if (mm::MM_Device(compat::toAnsi(ModelName).toStdString(),
                      QFile::encodeName(CurrentLibrary).toStdString(), int32_t(SimParamSamples.size()) - 1,
                      0) == 0)
        return;
    TabParamSetup->setCurrentIndex(0);
    ogrdPrimlist->hide();
    LoadParam(1);
    ogrdPrimlist->show();
}

void frmSimSetup::ChooseLoadLibrary() {
    ui::FileDialogRequest r;
    r.kind = ui::FileDialogRequest::Kind::Open;
    r.title = ctx_.message(QStringLiteral("Select Library Files"), QStringLiteral("17399"));
    r.initialFolder = libraryFolder();
    r.fileName = QStringLiteral("*.MPARAM");
    r.defaultExt = QStringLiteral("MPARAM");
    r.filter = QStringLiteral("Mixmode Parameter Libraries(*.MPARAM)|*.MPARAM");
    r.flags = ui::cdl::HideReadOnly | ui::cdl::PathMustExist | ui::cdl::FileMustExist;
    const std::optional<QString> chosen = ctx_.ui().fileDialog(r);
    if (!chosen || chosen->trimmed().isEmpty()) return;
    libraryChosen(false, spice::StripTextExtension(*chosen, QStringLiteral("MPARAM")));
}

// An empty argument does not clear a name that a search has already put into FirstEntryName.
void frmSimSetup::ListLibraryEntries(const QString& firstEntry) {
    if (!firstEntry.isEmpty()) FirstEntryName = firstEntry;
    listEntries(*ogrdLoadlist, *lstLoadList, *lblList);
}

// Works as ShowBorrowEntry does, but on the load sheet, where row 2 shows the entry's simulation
// function and not its variant.
void frmSimSetup::ShowLibraryEntry() {
    QListWidgetItem* item = lstLoadList->currentItem();
    ModelName = item ? item->text().trimmed() : QString();
    std::string desc, code, variant, function;
    if (!ModelName.isEmpty()) {
        mm::MM_GetParamValues(desc, code, variant, function, compat::toAnsi(ModelName).toStdString(),
                              QFile::encodeName(CurrentLibrary).toStdString());
        TempSymbolId = kTempSymbol;
    }
    ogrdLoadlist->setTextMatrix(0, 1, ModelName);
    ogrdLoadlist->setTextMatrix(1, 1, ansiText(code));
    ogrdLoadlist->setTextMatrix(2, 1, ansiText(function));
    ogrdLoadlist->setTextMatrix(3, 1, ansiText(desc));
}

// The counterpart of txtFind_KeyPress for the load tab, with its own file list and sheet. A hit
// enables Copy and Delete as well as Load.
void frmSimSetup::txtFindLoad_KeyPress(int& KeyAscii) {
    FindPending = true;
    pointFileList(*filLoadParams, LoadDialogFile.isEmpty() ? QString() : QFileInfo(LoadDialogFile).fileName(),
                  QStringLiteral("*.MPARAM"));
    LibraryExtension = QStringLiteral(".MPARAM");
    if (KeyAscii != 13) return;
    KeyAscii = 0;
    if (txtFindLoad->text().isEmpty()) return;
    const QString name = NormaliseFindText(*txtFindLoad);
    // The first library of the file list holding the name wins.
    int index = -1;
    if (FindModelInFileList(*filLoadParams, name, index) != 0) {
        api_.showSimKernelError(218, name);
        return;
    }
    FirstEntryName = name;
    filling_ = true;
    filLoadParams->setCurrentRow(index);
    filling_ = false;
    ogrdLoadlist->setTextMatrix(4, 1, QDir(filLoadParams->Path()).filePath(filLoadParams->List(index)));
    ListLibraryEntries();
    ShowLibraryEntry();
    for (QPushButton* b : {cmdLoad.data(), cmdCopy.data(), cmdDelete.data()}) b->setEnabled(true);
}

// Follows the same steps as cmdLoadSpice_Click for an entry of a component parameter library, told
// apart by the 1 in the last argument.
void frmSimSetup::cmdLoad_Click() {
    if (ModelName.isEmpty()) {
        ctx_.ui().beep();
        return;
    }
    if (mm::MM_Device(compat::toAnsi(ModelName).toStdString(),
                      QFile::encodeName(CurrentLibrary).toStdString(), int32_t(SimParamSamples.size()) - 1,
                      1) == 0)
        return;
    TabParamSetup->setCurrentIndex(0);
    ogrdPrimlist->hide();
    LoadParam(1);
    ogrdPrimlist->show();
}

// Copies by way of the symbol database: the entry is loaded from the listed library under the
// temporary id, saved into the target under the same name and removed from the database again.
void frmSimSetup::cmdCopy_Click() {
    // With no library listed the copy is still asked for; it then finds nothing to copy and says so.
    if (ModelName.isEmpty()) return;
    ui::FileDialogRequest r;
    r.kind = ui::FileDialogRequest::Kind::Save;
    r.title =
        ctx_.message(QStringLiteral("Simulator - Select target parameter library"), QStringLiteral("17280"));
    r.initialFolder = libraryFolder();
    r.fileName = QStringLiteral("*.MPARAM");
    r.defaultExt = QStringLiteral("MPARAM");
    r.filter = QStringLiteral("Mixmode Parameter libraries(*.MPARAM)|*.MPARAM");
    r.flags = ui::cdl::HideReadOnly;
    const std::optional<QString> chosen = ctx_.ui().fileDialog(r);
    if (!chosen || chosen->trimmed().isEmpty()) return;
    const QString target = spice::StripTextExtension(*chosen, QStringLiteral("MPARAM"));
    // A target that cannot be opened gives an empty list of names, so the question is asked only
    // when the name is really there.
    if (LibraryEntries(target).contains(ModelName) &&
        ctx_.ui().msgBox(ctx_.message(QStringLiteral("Overwrite Model: "), QStringLiteral("34204")) +
                             ModelName +
                             ctx_.message(QStringLiteral(" in library: "), QStringLiteral("99766")) + target,
                         4 + 32, QString()) != ui::Answer::Yes)
        return;
    // The status starts as a failure, so the save below runs only if the load has set it to 0.
    int32_t status = 1, symbol = kTempSymbol;
    shared::LoadLibrarySymbol(status, symbol, ListedLibrary, ModelName);
    if (status == 0) shared::SaveLibrarySymbol(status, target, symbol, ModelName);
    // The symbol is deleted directly because DeleteTempSymbol would also clear ModelName, which
    // the message below needs and which still names the entry on show.
    if (S_Symbol(kTempSymbol) != 0) OM_Delete(DB_SymbMap(), kTempSymbol);
    if (status != 0)
        api_.showSimKernelError(
            212, ModelName + ctx_.message(QStringLiteral(" to lib: "), QStringLiteral("991321")) + target);
    // A new target library in the folder shown appears in the file list.
    refreshFileList(*filLoadParams);
}

// Deletes the shown entry from ListedLibrary, the library named in the question, and then moves
// the selection to a neighbour. If the deletion fails, the entry stays in the list and only the
// message and the count follow.
void frmSimSetup::cmdDelete_Click() {
    if (ModelName.isEmpty()) return;
    if (ctx_.ui().msgBox(ctx_.message(QStringLiteral("Delete:"), QStringLiteral("99539")) + ModelName +
                             ctx_.message(QStringLiteral(" from library: "), QStringLiteral("99710")) +
                             ListedLibrary + u'?',
                         4 + 32, QString()) != ui::Answer::Yes)
        return;
    int32_t status = 1;
    shared::DeleteLibrarySymbol(status, ListedLibrary, ModelName);
    pointFileList(*filLoadParams, LoadDialogFile.isEmpty() ? QString() : QFileInfo(LoadDialogFile).fileName(),
                  QStringLiteral("*.MPARAM"));
    LibraryExtension = QStringLiteral(".MPARAM");
    const auto countLabel = [this] {
        lblList->setText(u' ' + QString::number(lstLoadList->count()) +
                         ctx_.message(QStringLiteral(" item(s)"), QStringLiteral("99791")));
    };
    if (status != 0) {
        api_.showSimKernelError(213, ModelName);
        countLabel();
        return;
    }
    int i = lstLoadList->currentRow();
    // Taking out the current item moves the current row, which would otherwise be handled as a
    // click in the middle of the removal.
    filling_ = true;
    // takeItem passes ownership of the item to the caller, so it has to be deleted here.
    delete lstLoadList->takeItem(i);
    filling_ = false;
    // Deleting the last of five rows gives row 3, the new last one. Deleting the only entry gives
    // -1, so no item is current and ShowLibraryEntry clears the sheet.
    if (i >= lstLoadList->count()) i = lstLoadList->count() - 1;
    // This clears ModelName and so has to come before the next entry is shown, which sets it
    // again.
    DeleteTempSymbol();
    lstLoadList->setCurrentRow(i);
    // If the row is already the current one, setCurrentRow sends no signal, so the entry is shown
    // by a direct call as well.
    ShowLibraryEntry();
    countLabel();
}

// Composes the entry name from the picked function and the typed identifier: function 12 and "ab"
// put "AB" into row 2 and "12#AB" into row 3. An empty identifier clears the name and disables
// Save.
void frmSimSetup::SaveSheetEditEnd() {
    forms::O2kGrid& g = *ogrdSaveList;
    QString id = g.TextMatrix(2, 1).toUpper();
    if (id.isEmpty()) {
        g.setTextMatrix(3, 1, QString());
        cmdSave->setEnabled(false);
        return;
    }
    // The composed name is the one Load, Copy and Delete act on from now on.
    ModelName = ParamEntryName(api_.module().PickedSimFunction, id);
    // A name that came out too long is refused as a whole; clearing the identifier shows this in
    // the sheet.
    if (ModelName.isEmpty()) id.clear();
    // A refused identifier leaves no name to save under.
    cmdSave->setEnabled(!ModelName.isEmpty());
    g.setTextMatrix(2, 1, id);
    g.setTextMatrix(3, 1, ModelName);
}

// Saves the engine's current parameters as one library entry. The letters are checked first, then
// the file is asked for, then the folder and an entry of the same name are checked, and only after
// that does the engine write.
void frmSimSetup::cmdSave_Click() {
    // The library keeps its names and descriptions in 8-bit letters: a text with others is named before a
    // file is asked for, never saved as "?".
    if (shared::RefuseLettersNotKept(ctx_, ogrdSaveList->TextMatrix(3, 1), QString(),
                                     QStringLiteral("The name"), QString()) ||
        shared::RefuseLettersNotKept(ctx_, ogrdSaveList->TextMatrix(4, 1), QString(),
                                     ctx_.message(QStringLiteral("Description"), QStringLiteral("99542")),
                                     QString()))
        return;
    ui::FileDialogRequest r;
    r.kind = ui::FileDialogRequest::Kind::Save;
    r.title = ctx_.message(QStringLiteral("Select Library Files"), QStringLiteral("17399"));
    r.initialFolder = libraryFolder();
    r.fileName = QStringLiteral("*.MPARAM");
    r.defaultExt = QStringLiteral("MPARAM");
    r.filter = QStringLiteral("Mixmode Parameter Libraries(*.MPARAM)|*.MPARAM");
    r.flags = ui::cdl::OverwritePrompt | ui::cdl::HideReadOnly | ui::cdl::CreatePrompt;
    const std::optional<QString> chosen = ctx_.ui().fileDialog(r);
    if (!chosen || chosen->trimmed().isEmpty()) return;
    const QString picked = spice::StripTextExtension(*chosen, QStringLiteral("MPARAM"));
    // The chosen path is shown before the checks below, so it stays visible in the sheet when one
    // of them refuses it.
    ogrdSaveList->setTextMatrix(5, 1, picked);
    const QString model = ogrdSaveList->TextMatrix(0, 1).trimmed();
    const QString entry = ogrdSaveList->TextMatrix(3, 1).trimmed();
    const QString desc = ogrdSaveList->TextMatrix(4, 1).trimmed();
    // The library is written where the user chose it. Parameter libraries are listed from the library folder
    // only: a file picked outside it is refused with a word, never written into another place than the one
    // the user chose.
    const QString fileName = QFileInfo(picked).fileName().trimmed();
    const QString folder = libraryFolder();
    const QString path = QFileInfo(QFileInfo(picked).absolutePath(), fileName).filePath();
    // Tested before ListedLibrary is changed, so a refused file does not become the library that
    // Copy and Delete work on.
    if (!folder.isEmpty() && !compat::paths::isInside(folder, path)) {
        ctx_.ui().msgBox(
            ctx_.message(QStringLiteral("Parameter libraries are kept in the library folder: "), QString()) +
                folder,
            48, QString());
        return;
    }
    ListedLibrary = path;
    // The dialog asked about the file it was shown, not about this one: a stored set of the same name
    // is replaced only on the user's word.
    if (LibraryEntries(path).contains(entry) &&
        ctx_.ui().msgBox(ctx_.message(QStringLiteral("Overwrite Model: "), QStringLiteral("34204")) + entry +
                             ctx_.message(QStringLiteral(" in library: "), QStringLiteral("99766")) + path,
                         4 + 32, QString()) != ui::Answer::Yes)
        return;
    // The engine takes the file name and its folder as separate arguments and returns 0 on
    // failure. The entry name and the description are turned into 8-bit letters here, which is why
    // they were checked at the start.
    if (mm::MM_SimSaveParam(compat::toAnsi(entry).toStdString(), compat::toAnsi(model).toStdString(),
                            compat::toAnsi(desc).toStdString(), QFile::encodeName(fileName).toStdString(),
                            QFile::encodeName(QFileInfo(path).absolutePath()).toStdString()) == 0) {
        // A set the engine could not store is told: left on the Save tab without a word, the user would take
        // it for stored.
        api_.showSimKernelError(
            212, entry + ctx_.message(QStringLiteral(" in lib: "), QStringLiteral("99765")) + path);
        return;
    }
    // The save can have created a library in the folder shown; the refresh brings it into the load
    // tab's file list.
    refreshFileList(*filLoadParams);
    TabParamSetup->setCurrentIndex(0);
}

// Opens the window on the component in cpDCid. A missing function and a count of -1 or 0 each end
// with a beep and a status text before any form is loaded.
void ShowParameterSetup(SimWindowApi& api) {
    SimModule& m = api.module();
    shared::ModuleContext& ctx = api.context();
    KComponentRecord rec;
    KSymbolRecord sym;
    // The order of the tests matters: an id of 0 means that no component is picked, and
    // rec.symbolId has a meaning only after the component was read.
    const bool readable =
        m.cpDCid != 0 && C_ReadComponent(m.cpDCid, rec) != 0 && S_ReadSymbol(rec.symbolId, sym) != 0;
    m.PickedSymbolName = readable && sym.name ? compat::fromAnsi(sym.name).trimmed().left(15) : QString();
    // A component that cannot be read gets function 0 and so ends in the same message as a symbol
    // without a function.
    m.PickedSimFunction = readable ? sym.simCode : 0;
    if (m.PickedSimFunction == 0) {
        ctx.ui().beep();
        api.setStatusText(ctx.message(QStringLiteral("No Simulation function attached to component "),
                                      QStringLiteral("17305")) +
                          m.PickedSymbolName);
        return;
    }
    std::string description;
    // -1 is reported as a function that was not found, and 0 as a component that the circuit does
    // not hold properly until it is preprocessed.
    m.SimParamCount = mm::MM_GetSimParamCount(m.ProbeRecord, description);
    if (m.SimParamCount == -1 || m.SimParamCount == 0) {
        ctx.ui().beep();
        api.setStatusText(
            m.SimParamCount == -1
                ? QString::number(m.PickedSimFunction) +
                      ctx.message(QStringLiteral(" not found"), QStringLiteral("99963"))
                : m.PickedSymbolName +
                      ctx.message(QStringLiteral(" is not properly added. Preprocess the circuit"),
                                  QStringLiteral("17299")));
        return;
    }
    // The form has to be loaded before its controls can be given texts, and the texts have to be
    // in place before ShowModal, which returns only when the window is closed.
    frmSimSetup& form = ctx.forms().load<frmSimSetup>(ctx, api);
    form.TabParamSetup->setTabText(
        0, ctx.message(QStringLiteral("Assign Parameters "), QStringLiteral("17298")));
    form.opnComp->setCaption(m.PickedSymbolName);
    form.opnSim->setCaption(QString::number(m.PickedSimFunction));
    form.opnDesc->setCaption(compat::fromAnsi(QByteArray::fromStdString(description)).trimmed());
    shared::ShowModal(ctx, form, shared::ModalOptions::overMainWindow());
    // Written after the window has closed, whether the parameters were accepted or cancelled.
    E_SysTable(18)[0] = 1;
    E_SysTable(18)[1] = E_SysTable(18)[2] = E_SysTable(18)[3] = 0;
}

}  // namespace oxl::mixsim
