// The browser's menu bar (Library, View, Help) and its commands.
#include <QDir>

#include "browser/data/lists.h"
#include "browser/data/maintenance.h"
#include "browser/dialogs/browser_dialogs.h"
#include "browser/window/frmO32_LibBrowser.h"
#include "platform/compat/paths.h"
#include "platform/compat/strings.h"
#include "platform/forms/runtime.h"
#include "platform/os/keys.h"
#include "platform/shr/settings.h"
#include "platform/ui/interaction.h"
#include "shared/services/help.h"
#include "shared/services/module_state.h"
#include "shared/services/placement.h"

namespace oxl::browser {

namespace {

// One command of a drop-down band. The number is both the message key for the translated caption
// and the tool's tag, and the English text goes into the same lookup. A key of 0 means the command
// has no shortcut.
struct MenuRow {
    const char* band;  // the drop-down band; "" for the menu bar's own items
    const char* name;
    const char* number;
    const char* english;
    bool beginGroup;
    int key, shift;  // shortcut
};
// Row order is the order in which tools are added to their band, and it also sets their ids. Each
// name except mnuRegister, which only opens a submenu, needs its upper-case form in RunMenuTool,
// or choosing it does nothing there.
constexpr MenuRow kMenuRows[] = {
    {"mnuLibraryBand", "mnuLibExplorer", "5066", "&Explorer", false, 'E', os::shift::Ctrl},
    {"mnuLibraryBand", "mnuChgLibPth", "5067", "&Change Lib Path", false, 0, 0},
    {"mnuLibraryBand", "mnuExit", "99593", "E&xit", true, 0, 0},
    {"mnuRegisterBand", "mnuPartRegister", "5069", "Part Types", false, 0, 0},
    {"mnuRegisterBand", "mnuSymbolRegister", "5070", "Symbol Types", false, 0, 0},
    {"mnuRegisterBand", "mnuPackageRegister", "5071", "Package Types", false, 0, 0},
    {"mnuRegisterBand", "mnuPadstackRegister", "5072", "Padstack Types", false, 0, 0},
    {"mnuViewBand", "mnuRegister", "5068", "Register", false, 0, 0},
    {"mnuViewBand", "mnuSearchSeq", "5073", "&Search Sequence", false, 0, 0},
    {"mnuViewBand", "mnuRefresh", "3711", "&Refresh", true, os::vk::F5, 0},
    {"mnuViewBand", "mnuOptions", "1816", "&Options...", false, 0, 0},
    {"mnuViewBand", "mnuAlwaysOnTop", "5074", "Always On &Top", true, 0, 0},
    {"mnuHBand", "mnuHelp", "10334", "&Help Topics", false, 0, 0},
};
// One item of the menu bar itself. The band names the drop-down it opens and must be among those
// buildMenuBar adds.
struct MenuBarRow {
    const char* name;
    const char* number;
    const char* english;
    const char* band;
};
constexpr MenuBarRow kMenuBar[] = {
    {"mnuLibrary", "9950", "&Library", "mnuLibraryBand"},
    {"mnuView", "1742", "&View", "mnuViewBand"},
    {"mnuH", "993", "&Help", "mnuHBand"},
};

}  // namespace

// Builds the bands first, then their commands, then the bar's items that open them. Ids run on
// from 9000 through both tables: the 13 commands take 9000 to 9012 and the three bar items 9013 to
// 9015, so a new row shifts all the ids after it.
void frmO32_LibBrowser::buildMenuBar() {
    auto msg = [this](const char* en, const char* no) {
        return s_.ctx.message(QString::fromLatin1(en), QString::fromLatin1(no));
    };
    forms::Band& bar = atvBrowser->addBand(QStringLiteral("MainMenu"), forms::BandKind::MenuBar);
    bar.setDockState(forms::Top);
    int id = 9000;
    // These bands must exist before the loops below, which look them up by name and use the result
    // without a null check.
    for (const char* b : {"mnuRegisterBand", "mnuLibraryBand", "mnuViewBand", "mnuHBand"})
        atvBrowser->addBand(QString::fromLatin1(b), forms::BandKind::Popup);
    for (const MenuRow& r : kMenuRows) {
        forms::Tool& t = atvBrowser->band(QString::fromLatin1(r.band))
                             ->addTool(id++, QString::fromLatin1(r.name), forms::ToolKind::Button);
        t.setCaption(msg(r.english, r.number));
        t.setTag(QString::fromLatin1(r.number));
        t.setBeginGroup(r.beginGroup);
        if (r.key) t.setShortcut(r.key, r.shift);
    }
    // Turns the plain Register button into a submenu holding the four type commands. It can only
    // run once the table loop has created the tool.
    atvBrowser->findTool(QStringLiteral("mnuRegister"))
        ->setSubBand(atvBrowser->band(QStringLiteral("mnuRegisterBand")));
    // RunMenuTool reads this tool's checked state to decide whether the window stays on top, so it
    // has to be a toggle.
    atvBrowser->findTool(QStringLiteral("mnuAlwaysOnTop"))->setKind(forms::ToolKind::Toggle);
    for (const MenuBarRow& m : kMenuBar) {
        forms::Tool& top = bar.addTool(id++, QString::fromLatin1(m.name), forms::ToolKind::DropDown);
        top.setCaption(msg(m.english, m.number));
        top.setTag(QString::fromLatin1(m.number));
        top.setSubBand(atvBrowser->band(QString::fromLatin1(m.band)));
    }
}

// Offers each key to the menu shortcuts first. Both arguments are references, so zeroing them
// tells the caller that the key has been used up.
void frmO32_LibBrowser::Form_KeyDown(int& KeyCode, int& Shift) {
    if (atvBrowser && atvBrowser->handleKey(KeyCode, Shift)) {
        KeyCode = 0;
        Shift = 0;
    }
}

// Runs a menu command by name, in any letter case. True means the name belongs to a menu command,
// even if a busy browser made it do nothing; false leaves the name for the caller to handle.
bool frmO32_LibBrowser::RunMenuTool(const QString& name) {
    const QString n = compat::UCase(name);
    // Exit, Help Topics and Always On Top work while the browser is busy; the others wait for it.
    if (n == u"MNUEXIT") {
        close();
        return true;
    }
    if (n == u"MNUHELP") {
        shared::ShowContextHelp(s_.ctx, 0, 0, 0, 0, true);
        return true;
    }
    if (n == u"MNUALWAYSONTOP") {
        shared::ShowContextHelp(s_.ctx, 2, 5, 0, 0);
        // The toggle tool has flipped its check mark already.
        shared::SetTopmost(s_.ctx, *this, atvBrowser->findTool(QStringLiteral("mnuAlwaysOnTop"))->checked());
        return true;
    }
    // The three numbers go to the context help call. For the register commands, c also selects the
    // kind to edit.
    struct Entry {
        const char16_t* name;
        int a, b, c;
    };
    static const Entry entries[] = {
        {u"MNULIBEXPLORER", 1, 1, 0},    {u"MNUCHGLIBPTH", 1, 2, 0},       {u"MNUPARTREGISTER", 2, 1, 1},
        {u"MNUSYMBOLREGISTER", 2, 1, 2}, {u"MNUPACKAGEREGISTER", 2, 1, 3}, {u"MNUPADSTACKREGISTER", 2, 1, 4},
        {u"MNUSEARCHSEQ", 2, 2, 0},      {u"MNUREFRESH", 2, 3, 0},         {u"MNUOPTIONS", 2, 4, 0}};
    const Entry* e = nullptr;
    for (const Entry& x : entries)
        if (n == QStringView(x.name)) e = &x;
    if (!e) return false;
    // Tested after the lookup, so an unknown name still returns false while the browser is busy.
    if (IsModuleBusy(s_, QString::fromLatin1(BrowserKey))) return true;
    // Search Sequence is left out because its branch below makes its own help call; otherwise help
    // would be requested twice.
    if (n != u"MNUSEARCHSEQ") shared::ShowContextHelp(s_.ctx, e->a, e->b, e->c, 0);
    if (n == u"MNULIBEXPLORER") {
        shared::SendAppCommand(s_.ctx, QStringLiteral("Oxlen2000"), QStringLiteral("EXP,O2KBRWSR"));
    } else if (n == u"MNUCHGLIBPTH") {
        ChangeLibraryPath();
    } else if (n == u"MNUREFRESH") {
        RefreshResultColumns();
    } else if (n == u"MNUSEARCHSEQ") {
        shared::ShowContextHelp(s_.ctx, 2, 2, 0, 0);
        RunSearchSequenceDialog(false);
    } else if (n == u"MNUOPTIONS") {
        // Changed options refresh as the Refresh command does, its help included.
        if (RunDisplayOptions(s_, tabBrowser->Tab())) RunMenuTool(QStringLiteral("mnuRefresh"));
    } else {
        // Only the four register commands get here. Their c runs from 1 to 4 while kinds count
        // from 0, so mnuPackageRegister with c = 3 opens the editor for kind 2.
        RunRegTypeEditor(s_, e->c - 1);
    }
    return true;
}

// Folders and library lists are read again first, so the dialog works on current settings. Other
// modules are told only when it reports a change.
void frmO32_LibBrowser::RunSearchSequenceDialog(bool forced) {
    ReadBrowserFolders(s_);
    ReadBrowserLibraryLists(s_);
    const bool changed = RunSearchSequence(s_, tabBrowser->Tab(), forced);
    // Read again even without a change, so that the choosers are filled from the lists as they
    // stand after the dialog.
    ReadBrowserLibraryLists(s_);
    FillLibraryChoosers();
    if (!changed) return;
    // The other modules read the new search lists.
    AP_SendCmdAll(QStringLiteral("SSQ"));
    shared::SendAppCommand(s_.ctx, QStringLiteral("O2KSCHED"), QStringLiteral("UP"));
    shared::SendAppCommand(s_.ctx, QStringLiteral("O2KLAYED"), QStringLiteral("UP"));
}

void frmO32_LibBrowser::SaveDirs() {
    s_.ctx.settings().WriteSetting(QStringLiteral("Oxlen2K"), QStringLiteral("LibDir"), s_.LibDir);
}

// A cancelled dialog gives no value, which becomes an empty folder and skips the change, as do a
// blank, unchanged or nonexistent folder. The pointer and the status message are reset in every
// case.
void frmO32_LibBrowser::ChangeLibraryPath() {
    forms::ScreenPointer::set(forms::ScreenPointer::Hourglass);
    const std::optional<QString> chosen = s_.ctx.ui().browseForFolder(
        s_.ctx.message(QStringLiteral("Select Location of Library files"), QStringLiteral("5037")),
        compat::paths::fromStored(s_.LibDir));
    const QString folder = chosen ? compat::Trim(*chosen) : QString();
    if (!folder.isEmpty() && folder != s_.LibDir && QDir(folder).exists()) {
        // The state must hold the new folder before SaveDirs, which writes whatever LibDir
        // contains.
        s_.LibDir = folder;
        SaveDirs();
        FormUpdate();
        // The grids and result lists start anew: rows found in the old folder would name its libraries.
        if (startupOk_) SetupBrowserWindow();
        // The new folder's libraries must be put in order before the browser searches them.
        RunSearchSequenceDialog(true);
        // Sent whether or not the dialog reported a change, since the folder itself is new.
        shared::SendAppCommand(s_.ctx, QStringLiteral("O2KEXPLR"), QStringLiteral("SSQ"));
    }
    forms::ScreenPointer::set(forms::ScreenPointer::Default);
    ShowBrowserMessage(s_.ctx.message(QStringLiteral("Enter Search Options"), QStringLiteral("5038")));
}

// Rebuilds the current tab's list from scratch: rows and columns go, the columns come back
// according to the display options, and the rows are filled in last to match them. The other tabs'
// lists are left alone.
void frmO32_LibBrowser::RefreshResultColumns() {
    const int kind = tabBrowser->Tab();
    forms::ListView* list = resultList(kind);
    if (!list) return;
    list->Clear();
    list->clearColumns();
    if (kind == 0) list->setSmallIcons(ilsBrowser);
    list->addColumn(QStringLiteral("Name"), 1500);
    const std::vector<DisplayOption>& options = s_.DisplayOptions[kind];
    // Entry 0 is skipped because the Name column is always added above. With Show values 1, 0, 1
    // the list gets Name and the caption of entry 2; with no options it gets Name alone.
    for (size_t k = 1; k < options.size(); ++k)
        if (options[k].Show != 0) list->addColumn(options[k].Caption, 1500);
    FillResultList(kind);
}

}  // namespace oxl::browser
