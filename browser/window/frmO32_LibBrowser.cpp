/*
 * Builds and runs the main window of the library browser: four tabs of search options, a result
 * list for each, command buttons, popup menus and a status bar. One number from 0 to 3 (part,
 * symbol, package, padstack) picks the tab, its option grid, its result list and its clipboard
 * format, so the parallel tables here must keep that order. createControls has to run before
 * connectHandlers, which connects the pointers it sets; Form_Load then reads the project's data
 * through FormUpdate, whose outcome is startupOk_. Commands from other modules enter at AP_ExeCmd,
 * and messages to them leave by the NotifyClass signal. Closing goes through Form_QueryUnload,
 * where s_.ModuleClosing decides between ending and hiding, while operation_, StopRequested and
 * exitPending_ put an exit off until a running search has stopped.
 */
#include "browser/window/frmO32_LibBrowser.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <cmath>

#include "browser/data/errors.h"
#include "browser/data/lists.h"
#include "browser/data/maintenance.h"
#include "browser/data/profiles.h"
#include "browser/data/sim_refs.h"
#include "browser/dialogs/frmSimulation.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/numbers.h"
#include "platform/compat/paths.h"
#include "platform/compat/strings.h"
#include "platform/forms/geometry.h"
#include "platform/forms/registry.h"
#include "platform/forms/runtime.h"
#include "platform/os/keys.h"
#include "platform/os/platform.h"
#include "platform/outside/viewer_window.h"
#include "platform/shr/settings.h"
#include "platform/ui/interaction.h"
#include "shared/helpers/files.h"
#include "shared/modal.h"
#include "shared/services/fonts.h"
#include "shared/services/help.h"
#include "shared/services/module_state.h"
#include "shared/services/splash.h"

namespace oxl::browser {
namespace {

// Sizes are in twips, the unit moveForm and makeControl take here. The tabs get what the command
// panel leaves of the width: 7300 - 1830 = 5470.
constexpr int kDesignWidth = 7300, kDesignHeight = 4100;
constexpr int kCommandsWidth = 1830, kCommandsHeight = 2895;
// The tab control keeps this height at any window size. It starts at 60, so the result lists begin
// at 60 + 2955 = 3015, the top that createControls writes out as a number.
constexpr int kTabHeight = 2955;

// A small flat picture for the image list: a rounded square in the colour, with a letter.
QImage picture(QRgb colour, const QString& letter) {
    // The square runs from 1.5 to 14.5, so its one-pixel outline falls on whole pixels 1 and 14
    // and stays sharp, with a clear pixel left at each edge of the 16 by 16 picture.
    QImage img(16, 16, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor::fromRgb(colour));
    p.setPen(QColor::fromRgb(colour).darker(150));
    p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 3, 3);
    if (!letter.isEmpty()) {
        QFont f = p.font();
        f.setPixelSize(10);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, letter);
    }
    return img;
}

// One popup menu entry: the band it belongs to, the key it is found by, the number of its
// translated text and its English caption.
struct PopupTool {
    const char* band;
    const char* key;
    const char* number;  // nullptr: not localised
    const char* caption;
};

// The order of the rows is the order of the entries within a band, and also fixes the tool ids.
// buildCommandBar and PreparePopupTools look some of these keys up by name, so a key renamed here
// must be renamed there too.
const PopupTool kPopupTools[] = {
    {"mnuPartProperty", "ATB_PartViewSymbol", "2923", "View Symbol"},
    {"mnuPartProperty", "ATB_PartViewPackage", "2921", "View Package"},
    {"mnuPartProperty", "ATB_EditPart", "12230", "&Edit Part"},
    {"mnuPartProperty", "ATB_PartFindAlias", "501", "&Find Alias"},
    {"mnuPartProperty", "ATB_SendTo", "502", "Send To"},
    {"mnuPartProperty", "ATB_PartDelete", "9928", "&Delete"},
    {"mnuPartProperty", "ATB_PartDeleteFromList", "503", "Delete From &List"},
    {"mnuPartProperty", "ATB_PartSaveList", "504", "Save List"},
    {"mnuPartProperty", "ATB_PartSelectAll", "505", "Select &All"},
    {"mnuPartProperty", "ATB_PartProperties", "506", "P&roperties"},
    {"mnuPartSend", "ATB_PartSendToSch", "991154", "Schematic"},
    {"mnuPartSend", "ATB_PartSendToLay", "4515", "Layout"},
    {"mnuSymProperty", "ATB_SymViewSymbol", "2923", "View Symbol"},
    {"mnuSymProperty", "ATB_SymUsedbyPart", "338", "&Used by Part"},
    {"mnuSymProperty", "ATB_SymDelete", "9928", "&Delete"},
    {"mnuSymProperty", "ATB_SymDeleteFromList", "503", "Delete From &List"},
    {"mnuSymProperty", "ATB_SymSaveList", "504", "Save List"},
    {"mnuSymProperty", "ATB_SymSelectAll", "505", "Select &All"},
    {"mnuSymProperty", "ATB_SymProperties", "506", "P&roperties"},
    {"mnuUsedbyPart", "ATB_NamedLib", nullptr, "[ALL LIBRARIES]"},
    {"mnuUsedbyPart", "ATB_AllLib", nullptr, "[ALL LIBRARIES]"},
    {"mnuPkgProperty", "ATB_PkgViewPackage", "2921", "View Package"},
    {"mnuPkgProperty", "ATB_PkgUsedbyPart", "338", "&Used by Part"},
    {"mnuPkgProperty", "ATB_PkgDelete", "9928", "&Delete"},
    {"mnuPkgProperty", "ATB_PkgDeleteFromList", "503", "Delete From &List"},
    {"mnuPkgProperty", "ATB_PkgSaveList", "504", "Save List"},
    {"mnuPkgProperty", "ATB_PkgSelectAll", "505", "Select &All"},
    {"mnuPkgProperty", "ATB_PkgProperties", "506", "P&roperties"},
    {"mnuPadProperty", "ATB_PadViewPadstack", "507", "View Padstack"},
    {"mnuPadProperty", "ATB_EditPad", "", "&Edit Padstack"},
    {"mnuPadProperty", "ATB_PadUsedbyPart", "338", "&Used by Part"},
    {"mnuPadProperty", "ATB_PadDelete", "9928", "&Delete"},
    {"mnuPadProperty", "ATB_PadDeleteFromList", "503", "Delete From &List"},
    {"mnuPadProperty", "ATB_PadSaveList", "504", "Save List"},
    {"mnuPadProperty", "ATB_PadSelectAll", "505", "Select &All"},
    {"mnuPadProperty", "ATB_PadProperties", "506", "P&roperties"},
};

}  // namespace

// The state is held by reference and must outlive the window. No control exists yet after this;
// createControls makes them.
frmO32_LibBrowser::frmO32_LibBrowser(BrowserState& state)
    : forms::MainForm(state.ctx, QStringLiteral("frmO32_LibBrowser")), s_(state) {}

// Form_Load registers this window in the shared context. The test leaves the pointer alone when
// another window has taken the place, or when the start ended before registering.
frmO32_LibBrowser::~frmO32_LibBrowser() {
    if (s_.ctx.mainWindow == this) s_.ctx.mainWindow = nullptr;
}

// The kind is the tab's number. Another number gives nullptr, which the loops in this class do not
// test for, so they stay within 0 to 3.
forms::O2kGrid* frmO32_LibBrowser::optionGrid(int kind) const {
    switch (kind) {
        case 0:
            return ogrdPartSearchOptions;
        case 1:
            return ogrdSymbolSearchOptions;
        case 2:
            return ogrdPackageSearchOptions;
        case 3:
            return ogrdPadstackSearchOptions;
        default:
            return nullptr;
    }
}

// Takes the same kinds as optionGrid, so a grid and a list fetched with one number belong to the
// same tab.
forms::ListView* frmO32_LibBrowser::resultList(int kind) const {
    switch (kind) {
        case 0:
            return ogrdPartSearchResults;
        case 1:
            return ogrdSymbolSearchResults;
        case 2:
            return ogrdPackageSearchResults;
        case 3:
            return ogrdPadstackSearchResults;
        default:
            return nullptr;
    }
}

// The pictures are drawn in code, so no image files are needed for them. The list must exist
// before createControls makes the result lists, since these take it as their small icons; entries
// are found by the key given here.
void frmO32_LibBrowser::buildImages() {
    ilsBrowser = new forms::ImageList(this);
    ilsBrowser->setObjectName(QStringLiteral("ilsBrowser"));
    ilsBrowser->Add(picture(qRgb(0, 96, 160), QStringLiteral("P")), QStringLiteral("PART"));
    ilsBrowser->Add(picture(qRgb(0, 128, 64), QStringLiteral("S")), QStringLiteral("SYMBOLGROUPS"));
    ilsBrowser->Add(picture(qRgb(128, 64, 0), QStringLiteral("K")), QStringLiteral("PACKAGE"));
    ilsBrowser->Add(picture(qRgb(96, 96, 96), QStringLiteral("D")), QStringLiteral("PADSTACK"));
    ilsBrowser->Add(picture(qRgb(192, 192, 192), QString()), QStringLiteral("BLANKGREY"));
    ilsBrowser->Add(picture(qRgb(230, 160, 0), QStringLiteral("L")), QStringLiteral("STAT_LOCAL_LIB"));
    ilsBrowser->Add(picture(qRgb(0, 150, 0), QStringLiteral("U")), QStringLiteral("STAT_USEDIN_PROJECT"));
}

void frmO32_LibBrowser::buildCommandBar() {
    atvBrowser = new forms::CommandBar(*this, QStringLiteral("atvBrowser"));
    // Ids run on through all the bands in table order: ATB_PartViewSymbol gets 1, and
    // ATB_PartSendToSch, the first row of the second band, gets 11. A row put in the middle shifts
    // the ids of those after it.
    int id = 1;
    for (const PopupTool& t : kPopupTools) {
        const QString bandName = QString::fromLatin1(t.band);
        forms::Band* band = atvBrowser->band(bandName);
        // A band is made by the first row that names it, and later rows with the same name add to
        // it.
        if (!band) band = &atvBrowser->addBand(bandName, forms::BandKind::Popup);
        forms::Tool& tool = band->addTool(id++, QString::fromLatin1(t.key), forms::ToolKind::Button);
        tool.setCaption(QString::fromLatin1(t.caption));
        if (t.number && *t.number) tool.setTag(QString::fromLatin1(t.number));
    }
    // Submenus are linked after the loop because the band of the submenu is made by rows that come
    // later than the entry opening it. The look-ups are not tested, so these keys must stay in the
    // table.
    atvBrowser->findTool(QStringLiteral("ATB_SendTo"))
        ->setSubBand(atvBrowser->band(QStringLiteral("mnuPartSend")));
    // The three entries open one and the same band, so PreparePopupTools has to set its library
    // entry in a single place.
    for (const char* used : {"ATB_SymUsedbyPart", "ATB_PkgUsedbyPart", "ATB_PadUsedbyPart"})
        atvBrowser->findTool(QString::fromLatin1(used))
            ->setSubBand(atvBrowser->band(QStringLiteral("mnuUsedbyPart")));
}

void frmO32_LibBrowser::createControls() {
    setWindowTitle(QStringLiteral("Library Browser"));
    setTag(QStringLiteral("4811"));
    moveForm(0, 0, kDesignWidth, kDesignHeight);
    // The pictures come before the lists that use them, and the tools before the menu bar.
    buildImages();
    buildCommandBar();
    buildMenuBar();

    tabBrowser = forms::makeControl<forms::TabbedDialog>(*this, nullptr, "tabBrowser",
                                                         {0, 60, kDesignWidth - kCommandsWidth, kTabHeight});
    tabBrowser->setTabs(4);
    // English caption and the number of its translation, in the order of the kinds. The two name
    // tables below follow the same order.
    const char* tabCaptions[4][2] = {
        {"Part", "99547"}, {"Symbol", "991150"}, {"Package", "99816"}, {"Padstack", "991448"}};
    const char* gridNames[4] = {"ogrdPartSearchOptions", "ogrdSymbolSearchOptions",
                                "ogrdPackageSearchOptions", "ogrdPadstackSearchOptions"};
    const char* listNames[4] = {"ogrdPartSearchResults", "ogrdSymbolSearchResults",
                                "ogrdPackageSearchResults", "ogrdPadstackSearchResults"};
    for (int i = 0; i < 4; ++i) {
        tabBrowser->setTabCaption(i, QString::fromLatin1(tabCaptions[i][0]),
                                  QString::fromLatin1(tabCaptions[i][1]));
        // The four panels share one object name and are told apart by their index in
        // picSearchOptions.
        auto pic =
            forms::makeControl<QWidget>(*this, tabBrowser->container(i), "picSearchOptions",
                                        {60, 60, kDesignWidth - kCommandsWidth - 240, kTabHeight - 600});
        picSearchOptions.add(i, pic);
        auto grid = forms::makeControl<forms::O2kGrid>(*this, pic, gridNames[i], {0, 0, 5000, 2300});
        // The lists lie on the form itself, not on the tab pages, so changing the tab does not
        // hide them by itself. All four share one place, and ShowResultList leaves one visible.
        auto list =
            forms::makeControl<forms::ListView>(*this, nullptr, listNames[i], {0, 3015, kDesignWidth, 600});
        list->setMultiSelect(true);
        list->setSmallIcons(ilsBrowser);
        switch (i) {
            case 0:
                ogrdPartSearchOptions = grid;
                ogrdPartSearchResults = list;
                break;
            case 1:
                ogrdSymbolSearchOptions = grid;
                ogrdSymbolSearchResults = list;
                break;
            case 2:
                ogrdPackageSearchOptions = grid;
                ogrdPackageSearchResults = list;
                break;
            default:
                ogrdPadstackSearchOptions = grid;
                ogrdPadstackSearchResults = list;
                break;
        }
    }

    picSearchCommands = forms::makeControl<QFrame>(
        *this, nullptr, "picSearchCommands",
        {double(kDesignWidth - kCommandsWidth), 60, kCommandsWidth, kCommandsHeight});
    picSearchCommands->setFrameShape(QFrame::StyledPanel);
    chkSearchCond =
        forms::makeControl<QCheckBox>(*this, picSearchCommands, "chkSearchCond", {105, 315, 1650, 285},
                                      QStringLiteral("All Conditions"), "5062");
    // The handlers are not connected yet, so this does not run chkSearchCond_Click and leaves
    // SearchAllConditions as it was.
    chkSearchCond->setChecked(true);
    MatchCase = forms::makeControl<QCheckBox>(*this, picSearchCommands, "MatchCase", {105, 600, 1650, 285},
                                              QStringLiteral("Match Case"), "99874");
    chkIntelli = forms::makeControl<QCheckBox>(*this, picSearchCommands, "chkIntelli", {105, 885, 1650, 285},
                                               QStringLiteral("Numeric Search"), "5083");
    cmdFindNow = forms::makeControl<QPushButton>(*this, picSearchCommands, "cmdFindNow",
                                                 {105, 1230, 1650, 345}, QStringLiteral("F&ind Now"), "5061");
    // Stop has the same rectangle as Find Now and starts hidden. RunAliasTool shows one and hides
    // the other around a search.
    cmdStop = forms::makeControl<QPushButton>(*this, picSearchCommands, "cmdStop", {105, 1230, 1650, 345},
                                              QStringLiteral("&Stop"), "1614");
    cmdStop->hide();
    cmdFindInList =
        forms::makeControl<QPushButton>(*this, picSearchCommands, "cmdFindInList", {105, 1635, 1650, 345},
                                        QStringLiteral("Find in Lis&t"), "5064");
    cmdNewSearch =
        forms::makeControl<QPushButton>(*this, picSearchCommands, "cmdNewSearch", {105, 2040, 1650, 345},
                                        QStringLiteral("Ne&w Search"), "5063");
    cmdEditNewPart =
        forms::makeControl<QPushButton>(*this, picSearchCommands, "cmdEditNewPart", {105, 2445, 1650, 345},
                                        QStringLiteral("&Edit New"), "5065");

    staMessage =
        forms::makeControl<forms::StatusBar>(*this, nullptr, "staMessage", {0, 3800, kDesignWidth, 285});
    // The message panel takes the width the two key panels leave. ShowBrowserMessage finds it by
    // this key.
    staMessage->addPanel(QStringLiteral("MSG1")).setSpring(true);
    staMessage->addPanel(QStringLiteral("CAPS"), QStringLiteral("CAPS")).setWidth(600);
    staMessage->addPanel(QStringLiteral("NUM"), QStringLiteral("NUM")).setWidth(600);
    KeyPreview = true;
}

// The lambdas capture the kind by value, so the handlers of all four tabs share their code and
// learn from k which one was meant.
void frmO32_LibBrowser::connectHandlers() {
    connect(MatchCase, &QCheckBox::stateChanged, this, [this](int) { MatchCase_Click(); });
    connect(chkSearchCond, &QCheckBox::stateChanged, this, [this](int) { chkSearchCond_Click(); });
    connect(chkIntelli, &QCheckBox::stateChanged, this, [this](int) { chkIntelli_Click(); });
    connect(tabBrowser, &forms::TabbedDialog::Click, this,
            [this](int previous) { tabBrowser_Click(previous); });
    connect(cmdFindNow, &QPushButton::clicked, this, [this] { cmdFindNow_Click(); });
    connect(cmdFindInList, &QPushButton::clicked, this, [this] { cmdFindInList_Click(); });
    connect(cmdStop, &QPushButton::clicked, this, [this] { cmdStop_Click(); });
    connect(cmdNewSearch, &QPushButton::clicked, this, [this] { cmdNewSearch_Click(); });
    connect(cmdEditNewPart, &QPushButton::clicked, this, [this] { cmdEditNewPart_Click(); });
    // RunMenuTool is asked first; a tool goes on to RunBrowserTool when that returns false, so a
    // name is not handled twice.
    connect(atvBrowser, &forms::CommandBar::ToolClick, this, [this](forms::Tool* t) {
        if (t && !RunMenuTool(t->name())) RunBrowserTool(t);
    });
    connect(atvBrowser, &forms::CommandBar::BandOpen, this, [this](forms::Band* b) { PreparePopupTools(b); });
    for (int k = 0; k < 4; ++k) {
        forms::O2kGrid* grid = optionGrid(k);
        connect(grid, &forms::O2kGrid::ButtonPress, this,
                [this, k](int col, int row) { SearchOptions_ButtonPress(k, col, row); });
        connect(grid, &forms::O2kGrid::ComboChange, this, [this, grid](int combo) {
            // Completes the typed text from the history, the completed tail selected.
            QComboBox* box = grid->ComboList(combo);
            if (!box) return;
            // Works on the text after the key has taken effect. An empty text is left alone, as it
            // would match the first entry of the history.
            const QString typed = box->currentText();
            // The flag holds for one change: set by Backspace or Delete in the handler below, used
            // up here. Without it a deleted tail would be completed again at once and could not be
            // removed.
            if (typed.isEmpty() || SkipAutoComplete) {
                SkipAutoComplete = false;
                return;
            }
            for (int i = 0; i < box->count(); ++i) {
                const QString item = box->itemText(i);
                // The first entry that begins with the typed text wins, upper and lower case being
                // told apart.
                if (!item.startsWith(typed)) continue;
                // A text that already is an entry needs no tail, and a box that cannot be edited
                // has no line to write one to.
                if (item == typed || !box->lineEdit()) return;
                // The cursor is read before setText, which moves it to the end. With "74" typed
                // and "7400" in the history, start is 2 and the last two characters are selected,
                // so the next key typed replaces them.
                const int start = box->lineEdit()->cursorPosition();
                // Holds back the box's own signals while the text is set, so that the completion
                // is not taken for typing.
                QSignalBlocker block(box);
                box->lineEdit()->setText(item);
                box->lineEdit()->setSelection(start, static_cast<int>(item.size()) - start);
                return;
            }
        });
        connect(grid, &forms::O2kGrid::ComboKeyDown, this, [this](int, int& KeyCode) {
            if (KeyCode == os::vk::Back || KeyCode == os::vk::Delete) SkipAutoComplete = true;
        });
        forms::ListView* list = resultList(k);
        connect(list, &forms::ListView::MouseUp, this, [this, k](int Button, int Shift, float X, float Y) {
            SearchResults_MouseUp(k, Button, Shift, X, Y);
        });
        connect(list, &forms::ListView::MouseDown, this, [this, k](int Button, int, float X, float Y) {
            // Each list has its own press point. Another button stores (-1, -1), which wipes out
            // the point of an earlier press.
            dragOrigin_[static_cast<size_t>(k)] = Button == 1 ? QPointF(X, Y) : QPointF(-1, -1);
        });
        connect(list, &forms::ListView::MouseMove, this, [this, k](int Button, int Shift, float X, float Y) {
            SearchResults_MouseMove(k, Button, Shift, X, Y);
        });
        connect(list, &forms::ListView::ColumnClick, this,
                [this, k](int column) { SearchResults_ColumnClick(k, column); });
        connect(list, &forms::ListView::OLESetData, this, [this, k](forms::DataObject& Data, int DataFormat) {
            SearchResults_OLESetData(k, Data, DataFormat);
        });
        connect(list, &forms::ListView::OLECompleteDrag, this,
                [this, k](int& Effect) { SearchResults_OLECompleteDrag(k, Effect); });
        // Here the row goes before the column, while SearchOptions_ButtonPress takes the column
        // first.
        connect(grid, &forms::O2kGrid::MouseMove, this, [this, k, grid](int, int, float, float) {
            SearchOptions_MouseMove(k, grid->MouseRow(), grid->MouseCol());
        });
        connect(resultList(k), &forms::ListView::KeyDown, this,
                [this, k](int& KeyCode, int& Shift) { SearchResults_KeyDown(k, KeyCode, Shift); });
        connect(resultList(k), &forms::ListView::KeyUp, this,
                [this, k](int& KeyCode, int& Shift) { SearchResults_KeyUp(k, KeyCode, Shift); });
    }
}

// ---------------------------------------------------------------------------------------------------------
// start-up, layout and closing

void frmO32_LibBrowser::Form_Load() {
    // The hourglass is put back on each way out: here before the early returns, and inside
    // FormUpdate when that fails.
    forms::ScreenPointer::set(forms::ScreenPointer::Hourglass);
    shared::ModuleContext& ctx = s_.ctx;
    s_.BrowserTitle = ctx.message(QStringLiteral("Library Browser"), QStringLiteral("4811"));
    s_.MessageCaption = s_.BrowserTitle;
    if (!DB_DataBase()) {
        // Without a project the browser has nothing to mark; the module does not start.
        forms::ScreenPointer::set(forms::ScreenPointer::Default);
        ctx.ui().msgBox(
            ctx.message(QStringLiteral("Start Main Oxlen 2000 Application"), QStringLiteral("991254")),
            ui::mb::Critical,
            ctx.message(QStringLiteral("Oxlen 2000 - Library Search Engine"), QStringLiteral("3328")));
        // Must be set before the unload: with ModuleClosing false, Form_QueryUnload cancels the
        // unload and merely hides the window.
        s_.ModuleClosing = true;
        ctx.forms().unload(*this);
        return;
    }
    // Registered once a project is known to be open; the destructor takes it back.
    ctx.mainWindow = this;
    // Kernel strings that hold the clipboard format numbers, in the order of the kinds.
    const char* formats[4] = {"OLEPARTLIBFORMAT", "OLESYMLIBFORMAT", "OLEPKGLIBFORMAT", "OLEPADLIBFORMAT"};
    for (int i = 0; i < 4; ++i)
        LibraryClipFormats[i] =
            compat::Nearest(compat::StrToNumber(shared::KernelString(QString::fromLatin1(formats[i]))));

    // Just right of the main program's window, or at the work area's left edge when that is wide.
    const QRect work = ctx.platform().workAreaPixels();
    // The platform gives pixels and moveForm takes twips, so the work area is converted first.
    const double workWidth = forms::pixelsToTwips(work.width()), workLeft = forms::pixelsToTwips(work.left()),
                 workTop = forms::pixelsToTwips(work.top());
    double mainWidth =
        compat::Nearest(compat::StrToNumber(shared::KernelString(QStringLiteral("MAINWIDTH"))));
    // A main window wider than half the work area leaves too little room beside it. With a work
    // area of 28800, a main width of 12000 puts the browser at 12000 from the left, while 15000
    // exceeds 14400 and puts it at the edge.
    if (workWidth / 2 < mainWidth) mainWidth = 0;
    moveForm(workLeft + mainWidth, workTop, kDesignWidth, kDesignHeight);
    if (ctx.platform().previousInstanceRunning()) {
        // Another copy of the program runs: its browser owns the settings and histories, this one ends.
        forms::ScreenPointer::set(forms::ScreenPointer::Default);
        s_.ModuleClosing = true;
        ctx.forms().unload(*this);
        return;
    }

    shared::InitAppMessaging(ctx);
    // From here on a close by the user hides the window; the EX command is what sets the flag
    // again.
    s_.ModuleClosing = false;
    shared::GetIniFileName(ctx);
    s_.ProgramFolder = compat::Trim(s_.ServerPathString);
    s_.CurrentLanguagePath = shared::KernelPath(QStringLiteral("LANGUAGEPATH"));
    // Built from ProgramFolder, so it comes after that is set. Form_QueryUnload closes the help by
    // this same path.
    s_.HelpFilePath = compat::Trim(compat::paths::join(s_.ProgramFolder, QStringLiteral("O2Kbrwsr.HLP")));
    ctx.helpFile = s_.HelpFilePath;
    {
        // Busy while the start-up reads its data.
        shared::LongOperation busy(ctx, nullptr);
        shared::SelectUiFont(ctx, *this);
        shared::LocaliseFormFonts(ctx, *this);
        FormUpdate();
        // FormUpdate has already restored the pointer and called ShutDown on this path, so nothing
        // more of the start may run. Leaving the block also ends the busy state.
        if (!startupOk_) return;
        SetupBrowserWindow();
        BoldResultRows();
    }
    forms::ScreenPointer::set(forms::ScreenPointer::Default);
    // Library settings changed by another module are confirmed in the search sequence dialog first.
    RunForcedSearchSequence();
    ShowBrowserMessage(ctx.message(QStringLiteral("Enter Search Options"), QStringLiteral("5038")));
    // The window's own topic, shown while automatic help is on.
    shared::ShowContextHelp(ctx, 0, 0, 0, 0, false);
}

void frmO32_LibBrowser::FormUpdate() {
    // Runs at the start and again for the RF command, so it refills the lists from scratch instead
    // of adding to them. Callers must test startupOk_ afterwards before they use the data.
    shared::ModuleContext& ctx = s_.ctx;
    std::unique_ptr<shared::frmSplash> splash;
    // A missing or unreadable picture gives a null image. There is then no splash window, shown
    // stays null, and progress goes to the status bar alone.
    QImage splashPicture(
        compat::paths::join(s_.ProgramFolder, QStringLiteral("pictures/frmSplash-O2KBRWSR.png")));
    shared::frmSplash* shown = nullptr;
    // A refresh of the running window ("RF", a new library folder) shows it as the start does.
    if (!splashPicture.isNull()) {
        shown = &ctx.forms().loadNew<shared::frmSplash>(ctx, splashPicture);
        shown->ShowAsSplash(true);
    }
    if (!DB_DataBase()) {
        // A refresh that finds no project says so and closes the window; the data are read all the same.
        ctx.ui().msgBox(
            ctx.message(QStringLiteral("Start Main Oxlen 2000 Application"), QStringLiteral("991254")),
            ui::mb::Critical,
            ctx.message(QStringLiteral("Oxlen 2000 - Library Search Engine"), QStringLiteral("3328")));
        ShutDown();
    }
    // The folders are read before what is built on them: the profile's path needs SysDir, and the
    // simulator references and the title need LibDir.
    s_.CurrentHierarchy = DB_CurHier();
    ReadBrowserFolders(s_);
    ReadBrowserLibraryLists(s_);
    s_.RegTypeProfilePath =
        compat::paths::join(compat::paths::fromStored(s_.SysDir), QStringLiteral("O2KBRWSR.ini"));
    shr::SettingsService& st = ctx.settings();
    // The settings service is shared. It is pointed at the profile just long enough to read back
    // the name it reports, then returned to the file it had, so that its other users go on with
    // their own settings.
    const QString kept = st.GetFileName();
    st.SetFileName(s_.RegTypeProfilePath);
    const QString profile = st.GetFileName();
    st.SetFileName(kept);
    // Starts as a failure, so a read that leaves it untouched does not count as a success; 0 is
    // the one value that passes.
    int32_t status = 1;
    ReadRegTypeProfile(s_, status, profile);
    ReadBrowserOptions(s_);
    startupOk_ = status == 0;
    if (!startupOk_) {
        // The splash is taken down and the pointer restored before the window goes, since nothing
        // after the return would do it.
        if (shown) ctx.forms().unload(*shown);
        forms::ScreenPointer::set(forms::ScreenPointer::Default);
        ShutDown();
        return;
    }
    // The simulation references: element codes, then (only with a sound profile) the library subcircuits,
    // then the simulation functions.
    auto progress = [&](const char* english, const char* number) {
        const QString text = ctx.message(QString::fromLatin1(english), QString::fromLatin1(number));
        if (shown && shown->lblMsg) {
            shown->lblMsg->setText(text);
            shown->lblMsg->repaint();
        }
        ShowBrowserMessage(text);
    };
    // Each list starts with one blank entry at index 0, so what is read goes in from 1. This also
    // drops what an earlier run left, and the two flags go back to false for the case that the
    // parse below fails.
    s_.ElementCodes.assign(1, ElementCodeInfo{});
    s_.Subcircuits.assign(1, SubcircuitInfo{});
    s_.SubcircuitsPresent = false;
    s_.ElementProfileValid = false;
    progress("Parsing Spice Circuit Element Profiles ...", "3370");
    // As with the profile, anything but 0 counts as a failure; the subcircuits are then passed
    // over and ElementProfileValid stays false, but the start goes on.
    int32_t parsed = 1;
    ParseElementProfiles(
        s_, parsed,
        compat::paths::join(compat::paths::fromStored(s_.SysDir), QStringLiteral("elements.spc")));
    if (parsed == 0) {
        s_.ElementProfileValid = true;
        progress("Building Spice Subcircuit References ...", "3372");
        LoadSubcircuitReferences(s_);
    }
    s_.SimFunctions.assign(1, SimFunctionInfo{});
    progress("Building Mixed Mode Simulator References ...", "3373");
    BuildMixedModeRefs(s_, s_.LibDir);
    // Comes after the lists are built, and the picker is filled last because it shows them.
    ResetSimulationFilters(s_, nullptr, SimFilters);
    InitSimulationPicker();
    if (shown) ctx.forms().unload(*shown);
    // The progress texts end with the work: none of them stays behind in the status line.
    ShowBrowserMessage(QString());
    setWindowTitle(QStringLiteral("Library Browser : ( ") + s_.LibDir + QStringLiteral(" )"));
}

void frmO32_LibBrowser::RunForcedSearchSequence() {
    // The flag lives in the kernel, where other modules can see it. It is cleared after the dialog
    // has returned, so the same change is not asked about a second time.
    if (compat::Nearest(compat::StrToNumber(shared::KernelString(QStringLiteral("SSQ")))) == 0) return;
    RunSearchSequenceDialog(true);
    shared::SetKernelString(QStringLiteral("SSQ"), QStringLiteral("0"));
}

void frmO32_LibBrowser::InitSimulationPicker() {
    // The picker shows the reference lists as built here; its families are the subcircuit folders.
    QComboBox families;
    SimulationFilters f;
    ResetSimulationFilters(s_, &families, f);
    QStringList names;
    // Starts at 1 because the first entry is left out of the names: a box of four entries gives
    // three families.
    for (int i = 1; i < families.count(); ++i) names << families.itemText(i);
    frmSimulation& picker = SimulationPicker(s_);
    picker.InitSimulationPicker(names, s_.ElementProfileValid);
    // The picker has three lists, numbered 0 to 2; these are not the four kinds of the tabs.
    for (int kind = 0; kind < 3; ++kind) picker.FillPickerList(kind);
}

void frmO32_LibBrowser::Form_Resize() {
    // createControls moves the form before the tabs exist, so a resize can arrive with nothing to
    // lay out. A minimised window has no useful size.
    if (windowState() == forms::WindowState::Minimised || !tabBrowser) return;
    if (width() < InitialWidth || height() < InitialHeight) {
        // moveForm resizes the window and so can bring control back here. The depth stops the
        // inner call from moving it again; the inner call still lays out its controls. If just the
        // width is too small, the height is kept as it is.
        if (resizeDepth_ == 0) {
            ++resizeDepth_;
            moveForm(left(), top(), std::max<double>(width(), InitialWidth),
                     std::max<double>(height(), InitialHeight));
            --resizeDepth_;
        }
    }
    // Read after the window may have been grown, so the layout uses the final size.
    const double W = std::round(scaleWidth()), H = std::round(scaleHeight());
    // The controls are hidden while they are moved and shown again at the end, so the steps in
    // between are not seen.
    picSearchCommands->hide();
    tabBrowser->hide();
    for (int k = 0; k < 4; ++k) resultList(k)->hide();
    // QWidget::width gives pixels, hence the conversion. The command panel keeps its size and
    // sticks to the right edge: with W 9000 and a panel of 1830 it starts at 7170, the tabs fill 0
    // to 7170, and an option panel becomes 7170 - 180 = 6990 wide.
    const double commandsLeft = W - forms::pixelsToTwips(picSearchCommands->QWidget::width());
    moveCtl(picSearchCommands, commandsLeft, 60, forms::pixelsToTwips(picSearchCommands->QWidget::width()),
            forms::pixelsToTwips(picSearchCommands->QWidget::height()));
    moveCtl(tabBrowser, 0, 60, commandsLeft, kTabHeight);
    // The option panels fill their tab pages; the pages lie below the tab captions already.
    const double panelWidth = std::round(commandsLeft - 120 - 60);
    const double panelHeight = std::round(kTabHeight - tabBrowser->TabHeight() - 150);
    for (int i = 0; i < 4; ++i) {
        QWidget* pic = picSearchOptions[i];
        pic->hide();
        // setGeometry works in pixels, inside the tab page, so the twips are converted here
        // instead of by moveCtl.
        pic->setGeometry(forms::twipsToPixels(45), forms::twipsToPixels(45), forms::twipsToPixels(panelWidth),
                         forms::twipsToPixels(panelHeight));
        optionGrid(i)->setGeometry(0, 0, pic->QWidget::width(), pic->QWidget::height());
    }
    // All four panels were hidden in the loop; the current tab's alone comes back.
    picSearchOptions[tabBrowser->Tab()]->show();
    const double tabBottom = 60 + kTabHeight;
    const double statusHeight = forms::pixelsToTwips(staMessage->QWidget::height());
    // The list takes what lies between the tabs and the status bar: 4100 - 285 - 3015 = 800 at the
    // design height. With no room left it gets 60, so its height never becomes zero or negative.
    double listHeight = std::round(H - statusHeight - tabBottom);
    if (listHeight < 1) listHeight = 60;
    for (int k = 0; k < 4; ++k) moveCtl(resultList(k), 0, tabBottom, W, listHeight);
    // The grids re-fit to their panels: the labels as wide as they need, the values the rest. A grid on a
    // hidden tab, and one whose scroll bar comes or goes with the new height, learns its width only later:
    // the grid fits its values column again then.
    for (int k = 0; k < 4; ++k) {
        forms::O2kGrid* grid = optionGrid(k);
        grid->fitColumn(0);
        grid->setFillColumn(1, 1200);
    }
    ShowResultList(tabBrowser->Tab());
    picSearchCommands->show();
    tabBrowser->show();
}

void frmO32_LibBrowser::ShowResultList(int kind) {
    // A kind outside 0 to 3 matches none of them and hides all four.
    for (int k = 0; k < 4; ++k) resultList(k)->setVisible(k == kind);
}

void frmO32_LibBrowser::Form_QueryUnload(int& Cancel, forms::UnloadMode) {
    // With ModuleClosing set the search is not waited for and the close goes on.
    if (searching() && !s_.ModuleClosing) {
        // A close request while a search runs stops the search; the window stays.
        StopRequested = true;
        Cancel = 1;
        return;
    }
    s_.ctx.publishState(-1, 0);
    shared::CloseHelp(s_.ctx, this, s_.HelpFilePath);
    // Unless the module is ending, the unload is refused and the window is only hidden, so it can
    // be shown again with its state. The help and the viewers are closed in both cases.
    Cancel = s_.ModuleClosing ? 0 : 1;
    hide();
    ReleaseViewers();
}

void frmO32_LibBrowser::Form_Unload(int&) {
    // The histories are saved only if the profile was read, so a failed start does not write over
    // them.
    if (startupOk_) PersistComboHistory(false);
    s_.ctx.forms().unloadAllBut(*this);
    ReleaseViewers();
    // Sent last, when the other forms and the viewers are gone.
    emit NotifyClass(QString::fromLatin1(BrowserKey), QStringLiteral("SHUTDOWN"));
}

void frmO32_LibBrowser::RefreshViewers() {
    // The design changed elsewhere: the symbol and package viewers draw again (the padstack viewer is
    // left as it is).
    for (int kind : {0, 1})
        if (viewers_[static_cast<size_t>(kind)]) viewers_[static_cast<size_t>(kind)]->refresh();
}

void frmO32_LibBrowser::ReleaseViewers() {
    // Symbol, package, padstack: a released viewer closes its window.
    for (auto& viewer : viewers_) viewer.reset();
}

void frmO32_LibBrowser::Form_KeyUp(int& KeyCode, int& Shift) {
    if (os::isCtrlF1(KeyCode, Shift)) shared::ShowHelpTopic(s_.ctx);
}

// ---------------------------------------------------------------------------------------------------------
// commands and senders

bool frmO32_LibBrowser::searching() const {
    // FindPartAliases sets operation_ for the time it runs, and its scope guard clears it on a
    // normal end and on an exception alike, so this does not stay true after a failure.
    return operation_ != nullptr;
}

void frmO32_LibBrowser::finishPendingExit() {
    // Called when a search has ended and operation_ is null again, so the repeated EX command
    // finds nothing running and goes through.
    if (!exitPending_) return;
    // Cleared before the command is sent, so the exit is asked for once.
    exitPending_ = false;
    AP_ExeCmd(QString::fromLatin1(BrowserKey) + QStringLiteral(",EX"));
}

void frmO32_LibBrowser::AP_ExeCmd(const QString& sCommand) {
    // A command reads "target,verb", and its fields are counted from 1. One meant for another
    // module, or with a verb not listed below, is ignored without a message.
    if (sCommand.isEmpty()) return;
    SplitCommand(s_, sCommand);
    const shared::FieldArrays& f = s_.ctx.fields;
    if (f.count() < 2) return;  // a command without a verb
    // Copied out of the shared field arrays, so the tests below do not depend on what a called
    // method does to them.
    const QString target = f.FieldTexts[1], verb = f.FieldTexts[2];
    if (target != u"All" && target != QLatin1String(BrowserKey)) return;
    if (verb == u"MN") {
        setWindowState(forms::WindowState::Minimised);
    } else if (verb == u"DF") {
        setWindowState(forms::WindowState::Normal);
    } else if (verb == u"UP") {
        RefreshViewers();
    } else if (verb == u"SSQ") {
        // The lighter refresh: the folders, lists and choosers are read again, but not the profile
        // or the simulation references, which RF reads too.
        ReadBrowserFolders(s_);
        ReadBrowserLibraryLists(s_);
        FillLibraryChoosers();
        setWindowTitle(QStringLiteral("Library Browser : ( ") + s_.LibDir + QStringLiteral(" )"));
    } else if (verb == u"RF") {
        forms::ScreenPointer::set(forms::ScreenPointer::Hourglass);
        FormUpdate();
        // After a failed refresh neither the choosers are filled nor the dialog opened, because
        // the data behind them is not complete.
        if (startupOk_) FillLibraryChoosers();
        forms::ScreenPointer::set(forms::ScreenPointer::Default);
        if (startupOk_) RunForcedSearchSequence();
        RefreshViewers();
    } else if (verb == u"LZ") {
        s_.CurrentLanguagePath = shared::KernelPath(QStringLiteral("LANGUAGEPATH"));
        shared::SelectUiFont(s_.ctx, *this);
        shared::LocaliseFormFonts(s_.ctx, *this);
        // Follows the font steps, as in Form_Load, so that the bold is applied to the new fonts.
        BoldResultRows();
    } else if (verb == u"EX") {
        if (searching()) {
            // The running search ends at its next test; the module closes when it has.
            StopRequested = true;
            // ModuleClosing is left false here, so the window stays until finishPendingExit sends
            // the command again.
            exitPending_ = true;
            return;
        }
        s_.ModuleClosing = true;
        s_.ctx.forms().unload(*this);
    }
}

void frmO32_LibBrowser::AP_Shell(const QString& sFileName, int iMode, const QString& Cmd) {
    // The command text goes last and unquoted: mode 1 with "a,b" is sent as "SHELL,1,a,b", so a
    // receiver must take all that follows the second comma as the command.
    emit NotifyClass(sFileName, QStringLiteral("SHELL,") + QString::number(iMode) + u',' + Cmd);
}

void frmO32_LibBrowser::AP_SendCmd(const QString& Aname, const QString& sCommand) {
    emit NotifyClass(Aname, sCommand);
}

void frmO32_LibBrowser::AP_SendCmdAll(const QString& sCommand) {
    // Takes no addressee: the name sent along is the browser's own key.
    emit NotifyClass(QString::fromLatin1(BrowserKey), sCommand);
}

void frmO32_LibBrowser::ShutDown() {
    s_.ctx.forms().unload(*this);
}

void frmO32_LibBrowser::OLESetDropData() {
    emit UploadDropData();
}

// ---------------------------------------------------------------------------------------------------------
// check boxes, tabs and buttons

void frmO32_LibBrowser::MatchCase_Click() {
    // These three handlers copy a check box into a field. Changing one does not start a search.
    CaseSensitive = MatchCase->isChecked();
}

void frmO32_LibBrowser::chkSearchCond_Click() {
    SearchAllConditions = chkSearchCond->isChecked() ? 1 : 0;
}

void frmO32_LibBrowser::chkIntelli_Click() {
    NumericSearch = chkIntelli->isChecked();
}

void frmO32_LibBrowser::tabBrowser_Click(int) {
    // The number of the tab left is ignored; the current one is asked for.
    const int t = tabBrowser->Tab();
    for (int i = 0; i < 4; ++i) picSearchOptions[i]->hide();
    if (QWidget* p = picSearchOptions[t]) p->show();
    // New parts and new padstacks are what cmdEditNewPart_Click can ask for, so the button shows
    // on those two tabs only.
    cmdEditNewPart->setVisible(t == 0 || t == 3);
    ShowResultList(t);
    if (t < 0 || t > 3) {
        ShowBrowserMessage(QString());
        return;
    }
    // The tab's topic: shown while automatic help is on, and the one Ctrl+F1 shows.
    shared::ShowContextHelp(s_.ctx, t + 1, t + 1, t + 1, t + 1, false);
    // English text and number of the translation, indexed by tab.
    const char* texts[4][2] = {{" Part(s) found ", "3323 "},
                               {" Symbol(s) found ", "3355 "},
                               {" Package(s) found ", "3340 "},
                               {" Padstack(s) found ", "5018"}};
    // Replaces whatever the status bar held. This is why RunAliasTool saves its text before it
    // changes the tab and writes it back afterwards.
    ShowBrowserMessage(compat::Str(static_cast<double>(s_.resultCount(t))) +
                       s_.ctx.message(QString::fromLatin1(texts[t][0]), QString::fromLatin1(texts[t][1])));
}

void frmO32_LibBrowser::cmdEditNewPart_Click() {
    // The same busy test as before an alias search, so no editor is asked for while the module is
    // at work.
    if (IsModuleBusy(s_, QString::fromLatin1(BrowserKey))) return;
    const int t = tabBrowser->Tab();
    if (t == 0) emit NotifyClass(QString::fromLatin1(BrowserKey), QStringLiteral("NEWPART"));
    if (t == 3) emit NotifyClass(QString::fromLatin1(BrowserKey), QStringLiteral("NEWPAD"));
}

void frmO32_LibBrowser::PreparePopupTools(forms::Band*) {
    for (const char* key :
         {"ATB_PartProperties", "ATB_SymProperties", "ATB_PkgProperties", "ATB_PadProperties"})
        if (forms::Tool* t = atvBrowser->findTool(QString::fromLatin1(key))) t->setVisible(false);
    // The band is not looked at: this runs whichever popup opens. The library is read from row 2
    // of the Part options, the cell FindPartAliases searches when it is told to use a named
    // library.
    const QString lib = ogrdPartSearchOptions->TextMatrix(2, 1);
    if (forms::Tool* named = atvBrowser->findTool(QStringLiteral("ATB_NamedLib"))) {
        named->setCaption(lib);
        // Compared in capitals, so the case of the text does not matter. The two bracketed choices
        // name no single library, so the entry is hidden for them; "Discrete" would show as its
        // own caption.
        const QString u = compat::UCase(lib);
        named->setVisible(u != u"[ALL LIBRARIES]" && u != u"[PROJECT LIBRARY]");
    }
}

void frmO32_LibBrowser::ShowBrowserMessage(const QString& sText) {
    // The label repaints itself at the next turn of the event loop; a search lets one through at least
    // every 50 ms, so the text shows while it runs.
    if (forms::StatusBar::Panel* p = staMessage->panel(QStringLiteral("MSG1"))) p->setText(sText);
}

}  // namespace oxl::browser
