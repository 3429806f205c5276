// The window's set-up, the search-option grids with their library choosers and typed-value histories, and
// the result lists' columns.
#include "browser/data/maintenance.h"
#include "browser/dialogs/browser_dialogs.h"
#include "browser/dialogs/frmSimulation.h"
#include "browser/window/frmO32_LibBrowser.h"
#include "platform/compat/numbers.h"
#include "platform/compat/strings.h"
#include "platform/forms/runtime.h"
#include "platform/os/keys.h"
#include "platform/os/platform.h"
#include "platform/os/user_settings.h"
#include "platform/ui/interaction.h"

namespace oxl::browser {
namespace {

// The kind decides how setupGrid makes the value cell: Typed becomes a history combo when
// historyRows lists the row and a plain edit cell otherwise, Library a drop-down list, Picker a
// button answered by SearchOptions_ButtonPress.
enum class Cell { Typed, Library, Picker };

// One option row. Its place in the table is its grid row: entry 0 is row 1, as row 0 holds the
// headings. label and number go together to ctx.message, which gives the text shown.
struct GridRow {
    const char* label;
    const char* number;
    Cell cell;
};

// The order of these rows is a contract. historyRows and kPickerRows name rows by number,
// FillLibraryChoosers writes row 2, and cmdFindNow_Click copies the values into the criteria by
// row number. A row put in the middle shifts those numbers, so the other tables and the criteria
// matching must change with it.
const std::vector<GridRow>& gridRows(int kind) {
    static const std::vector<GridRow> part = {{"Name", "4818", Cell::Typed},
                                              {"Library", "99825", Cell::Library},
                                              {"Description", "99542", Cell::Typed},
                                              {"Symbol", "991150", Cell::Typed},
                                              {"Package", "10190", Cell::Typed},
                                              {"Package Type", "3976", Cell::Picker},
                                              {"Manufacturer", "5011", Cell::Picker},
                                              {"Technology", "4377", Cell::Picker},
                                              {"Type", "34366", Cell::Picker},
                                              {"Externel Index Code", "5012", Cell::Typed},
                                              {"Simulation Function", "5013", Cell::Picker},
                                              {"OxSpice Simulation Ref", "5014", Cell::Typed},
                                              {"OxSpice ElementCode", "5015", Cell::Picker},
                                              {"OxSpice Model Code / SubCircuit", "5016", Cell::Picker},
                                              {"OxSpice Variant", "5017", Cell::Picker}};
    static const std::vector<GridRow> symbol = {{"Name", "4818", Cell::Typed},
                                                {"Library", "99825", Cell::Library},
                                                {"Description", "99542", Cell::Typed},
                                                {"Type", "34366", Cell::Picker},
                                                {"Simulation Function", "5013", Cell::Picker},
                                                {"OxSpice ElementCode", "5015", Cell::Picker},
                                                {"OxSpice Model Code / SubCircuit", "5016", Cell::Picker},
                                                {"OxSpice Variant", "5017", Cell::Picker}};
    static const std::vector<GridRow> package = {{"Name", "4818", Cell::Typed},
                                                 {"Library", "99825", Cell::Library},
                                                 {"Description", "99542", Cell::Typed},
                                                 {"Type", "16305", Cell::Picker},
                                                 {"JEDEC Name", "4946", Cell::Typed}};
    static const std::vector<GridRow> padstack = {{"Name", "4818", Cell::Typed},
                                                  {"Library", "3961", Cell::Library},
                                                  {"Type", "16305", Cell::Picker},
                                                  {"Shape", "991207", Cell::Picker}};
    switch (kind) {
        case 0:
            return part;
        case 1:
            return symbol;
        case 2:
            return package;
        default:
            return padstack;
    }
}

// The rows of the typed-value histories: history combo c belongs to row historyRows(kind)[c - 1].
const std::vector<int>& historyRows(int kind) {
    // Combo numbers count from 1 and are part of the stored setting names: for parts, combo 5
    // belongs to row 10. A row inserted before others renumbers the combos after it, and their
    // stored histories would then load into the wrong rows.
    static const std::vector<int> rows[4] = {{1, 3, 4, 5, 10, 12}, {1, 3}, {1, 3, 5}, {1}};
    // A kind out of range takes the padstack rows, the same fallback as in gridRows, so the two
    // tables stay in step.
    return rows[kind >= 0 && kind < 4 ? kind : 3];
}

// The limit holds for the stored history. AddSearchHistory does not apply it, so a combo may hold
// more until the window closes; PersistComboHistory saves the first 25.
constexpr int kHistoryItems = 25;

// Kind 0, combo 2, item 0 gives frmO32_LibBrowserOgridCbo0,2,0. Loading, saving and deleting must
// all build the name here, and a changed pattern would leave the histories already stored unread.
QString historyKey(int kind, int combo, int item) {
    return QStringLiteral("frmO32_LibBrowserOgridCbo%1,%2,%3").arg(kind).arg(combo).arg(item);
}

}  // namespace

// Brings the window to its starting state. The order matters: the grids are built first, since the
// library choosers and the stored histories go into lists that setupGrid creates. The result
// arrays are reset on the way, so results held before are dropped.
void frmO32_LibBrowser::SetupBrowserWindow() {
    // Taken before a search can resize the window: raiseAfterResults grows a normal window to one
    // and a half times InitialHeight, so 6000 here gives a target of 9000.
    InitialWidth = compat::Nearest(width());
    InitialHeight = compat::Nearest(height());
    // The window manager keeps a border drag at this size too: the layout alone would snap back only after
    // the window had been drawn smaller, its controls over each other.
    setMinimumDesignSize();
    // Each pop-up tool carries its caption's message number in its tag.
    for (int b = 0; b < atvBrowser->bandCount(); ++b) {
        forms::Band& band = atvBrowser->bandAt(b);
        for (int t = 0; t < band.toolCount(); ++t) {
            forms::Tool* tool = band.toolAt(t);
            if (!tool->tag().isEmpty()) tool->setCaption(s_.ctx.message(tool->caption(), tool->tag()));
        }
    }
    ResultColours = {0xFF0000, 0x0000FF, 0x000080, 0x808000, 0x008080,
                     0x008000, 0x800000, 0xFF00FF, 0x000000};
    // One index into ResultColours for each kind. cmdFindNow_Click advances it before searching
    // and wraps at the last of the nine entries, so the first click moves it to 1 and the ninth
    // brings it back to 0.
    ColourIndex = {0, 0, 0, 0};
    SetupPartSearchGrid();
    SetupSymbolSearchGrid();
    SetupPackageSearchGrid();
    SetupPadstackSearchGrid();
    // Must follow the four grid set-ups, which leave the Library value empty.
    FillLibraryChoosers();
    const char* tabs[4][2] = {
        {"Part", "99547"}, {"Symbol", "991150"}, {"Package", "99816"}, {"Padstack", "991448"}};
    for (int i = 0; i < 4; ++i)
        tabBrowser->setTabCaption(
            i, s_.ctx.message(QString::fromLatin1(tabs[i][0]), QString::fromLatin1(tabs[i][1])));
    // Comes after the grids because setupGrid fixes how many combos each has; loading empties each
    // combo before filling it.
    PersistComboHistory(true);
    // Tabs count from 0 and the image list from 1, so tab 0 takes image 1.
    for (int i = 0; i < tabBrowser->Tabs(); ++i)
        tabBrowser->setTabIcon(i, QIcon(ilsBrowser->ListImage(i + 1)));
    // The button belongs to the part tab; a negative tab number is treated as that tab too.
    cmdEditNewPart->setVisible(tabBrowser->Tab() <= 0);
    // The scans read these members, not the check boxes, so they are copied here for the first
    // search to agree with what the window shows.
    SearchAllConditions = chkSearchCond->isChecked() ? 1 : 0;
    CaseSensitive = MatchCase->isChecked();
    NumericSearch = chkIntelli->isChecked();
    FindInListMode = false;
    // The scan loops test this flag before their first step: a value left true would end the next
    // search before it read a library. scanLibraries clears it again at its end.
    StopRequested = false;
    cmdFindNow->show();
    cmdStop->hide();
}

// The kind numbers used throughout are 0 part, 1 symbol, 2 package and 3 padstack. They are also
// the tab numbers and the index into the per-kind arrays.
void frmO32_LibBrowser::SetupPartSearchGrid() {
    setupGrid(0);
}
void frmO32_LibBrowser::SetupSymbolSearchGrid() {
    setupGrid(1);
}
void frmO32_LibBrowser::SetupPackageSearchGrid() {
    setupGrid(2);
}
void frmO32_LibBrowser::SetupPadstackSearchGrid() {
    setupGrid(3);
}

// Rebuilds one kind from nothing: its results, option rows, result list and columns. It serves
// both the window's set-up and New Search. The typed histories survive, but the Library value is
// left blank, so a call of FillLibraryChoosers has to follow.
void frmO32_LibBrowser::setupGrid(int kind) {
    switch (kind) {
        case 0:
            // Results start at index 1, and entry 0 is a placeholder. With an empty array the
            // first record found would land at index 0, which Find in List passes over when it
            // filters.
            s_.PartResults.assign(1, PartResult{});
            PartPreviousNames = QStringList{QString()};
            break;
        case 1:
            s_.SymbolResults.assign(1, SymbolResult{});
            break;
        case 2:
            s_.PackageResults.assign(1, PackageResult{});
            break;
        default:
            // Padstacks use the package record type, as ScanPadstackLibraries does.
            s_.PadstackResults.assign(1, PackageResult{});
            break;
    }
    forms::O2kGrid* grid = optionGrid(kind);
    const std::vector<GridRow>& rows = gridRows(kind);
    const std::vector<int>& history = historyRows(kind);
    // The grid's clearing takes its combo lists too: the search history is kept across it (a new search
    // empties the options, not the history, which the browser's close writes back).
    std::vector<QStringList> kept;
    // Combo numbers start at 1 while kept starts at 0, so combo c is saved in kept[c - 1] and goes
    // back below as c + 1.
    for (int c = 1; c <= static_cast<int>(history.size()); ++c) {
        QStringList items;
        for (int i = 0; i < grid->ComboItemCount(c); ++i) items << grid->ComboItemText(c, i);
        kept.push_back(items);
    }
    grid->ClearCells();
    grid->setCols(2);
    // One more than the table for the heading row: the 15 part options need 16 rows.
    grid->setRows(static_cast<int>(rows.size()) + 1);
    grid->setFixedRows(1);
    grid->setDropDownLists(1);
    // The combos have to exist again before the kept items are put back into them.
    grid->setComboLists(static_cast<int>(history.size()));
    for (size_t c = 0; c < kept.size(); ++c)
        for (int i = 0; i < kept[c].size(); ++i) grid->AddComboItem(static_cast<int>(c) + 1, kept[c][i], i);
    // A QComboBox that gets its first item while empty makes that item current and shows it. The
    // text is cleared so that an old search value does not appear as a new entry.
    for (int c = 1; c <= static_cast<int>(history.size()); ++c)
        if (QComboBox* box = grid->ComboList(c)) box->setEditText(QString());
    grid->setTextMatrix(0, 0, s_.ctx.message(QStringLiteral("Options"), QStringLiteral("11194")));
    grid->setTextMatrix(0, 1, s_.ctx.message(QStringLiteral("Values"), QStringLiteral("18115")));
    for (int r = 1; r <= static_cast<int>(rows.size()); ++r) {
        const GridRow& row = rows[r - 1];
        grid->setTextMatrix(r, 0,
                            s_.ctx.message(QString::fromLatin1(row.label), QString::fromLatin1(row.number)));
        switch (row.cell) {
            case Cell::Library:
                // The last argument ties the cell to drop-down list 1, the single list declared
                // above, which FillLibraryChoosers fills.
                grid->setCellKind(r, 1, forms::O2kGrid::CellKind::List, true, 1);
                break;
            case Cell::Picker:
                grid->setCellKind(r, 1, forms::O2kGrid::CellKind::Picker);
                break;
            case Cell::Typed: {
                // The place in the history table gives the combo: for parts, row 10 is found at
                // position 4 and so gets combo 5.
                const auto at = std::find(history.begin(), history.end(), r);
                if (at != history.end())
                    grid->setCellCombo(r, 1, static_cast<int>(at - history.begin()) + 1);
                else
                    grid->setCellKind(r, 1, forms::O2kGrid::CellKind::Edit);
                break;
            }
        }
        grid->setTextMatrix(r, 1, QString());
    }
    for (int r = 0; r < grid->Rows(); ++r) grid->setRowHeight(r, 285);
    grid->fitColumn(0);

    forms::ListView* list = resultList(kind);
    list->setSmallIcons(ilsBrowser);
    list->Clear();
    list->clearColumns();
    list->addColumn(QStringLiteral("Name"), 1500);
    // The Name column is fixed, and entry 0 of the options is passed over. Hidden options get no
    // column, so column places do not follow option numbers: with options 1 and 3 shown, option 3
    // is the third column.
    const std::vector<DisplayOption>& options = s_.DisplayOptions[kind];
    for (size_t k = 1; k < options.size(); ++k)
        if (options[k].Show != 0) list->addColumn(options[k].Caption, 1500);
}

// Refills the chooser of every kind and sets each Library value back to the first item. After New
// Search this also resets the library chosen on the other tabs.
void frmO32_LibBrowser::FillLibraryChoosers() {
    for (int kind = 0; kind < 4; ++kind) {
        forms::O2kGrid* grid = optionGrid(kind);
        grid->ClearList(1);
        // scanLibraries compares the chosen text with these two literals, so they must stay
        // untranslated and spelled the same in both places.
        grid->AddListItem(1, QStringLiteral("[ALL LIBRARIES]"), 0);
        grid->AddListItem(1, QStringLiteral("[PROJECT LIBRARY]"), 1);
        const QStringList& libs = s_.libraryList(kind);
        // Entry 0 of the library list is a placeholder. The two fixed items take places 0 and 1,
        // so library 1 goes to place 2.
        for (int i = 1; i < libs.size(); ++i) grid->AddListItem(1, libs[i], i + 1);
        // Library is row 2 in all four grids.
        grid->setTextMatrix(2, 1, grid->ListItemText(1, 0));
    }
}

// Reads or writes the histories of all kinds, one setting per item, numbered from 0 without gaps.
// Loading relies on that: it stops at the first blank or absent item.
void frmO32_LibBrowser::PersistComboHistory(bool load) {
    os::UserSettings& store = s_.ctx.platform().userSettings();
    const QString app = QStringLiteral("Oxlen2000"), section = QString::fromLatin1(BrowserKey);
    for (int kind = 0; kind < 4; ++kind) {
        forms::O2kGrid* grid = optionGrid(kind);
        const int combos = static_cast<int>(historyRows(kind).size());
        for (int c = 1; c <= combos; ++c) {
            if (load) {
                grid->ClearCombo(c);
                for (int i = 0; i < kHistoryItems; ++i) {
                    const QString v = store.GetSetting(app, section, historyKey(kind, c, i), QString());
                    if (compat::Trim(v).isEmpty()) break;
                    grid->AddComboItem(c, v, i);
                }
                continue;
            }
            // With 30 items the first 25 are saved and nothing is deleted; with 3 items, numbers 3
            // to 24 are deleted below.
            const int n = std::min(grid->ComboItemCount(c), kHistoryItems);
            for (int i = 0; i < n; ++i)
                store.SaveSetting(app, section, historyKey(kind, c, i), grid->ComboItemText(c, i));
            // A history that shrank leaves no older items behind to come back on the next load.
            for (int i = n; i < kHistoryItems; ++i) store.DeleteSetting(app, section, historyKey(kind, c, i));
        }
    }
}

// Remembers the values as typed, before cmdFindNow_Click trims them or changes their case. The
// comparison is exact, so abc and ABC are two entries. A value already held keeps its place and
// does not move to the front.
void frmO32_LibBrowser::AddSearchHistory(int kind) {
    if (kind < 0 || kind > 3) return;
    forms::O2kGrid* grid = optionGrid(kind);
    const std::vector<int>& rows = historyRows(kind);
    for (int c = 1; c <= static_cast<int>(rows.size()); ++c) {
        const QString t = grid->TextMatrix(rows[c - 1], 1);
        // A blank item must not enter the history: stored, it would end the next load early and
        // hide the items after it.
        if (compat::Trim(t).isEmpty()) continue;
        bool held = false;
        for (int i = 0; i < grid->ComboItemCount(c) && !held; ++i) held = grid->ComboItemText(c, i) == t;
        // New values go to the front, so the 25-item limit drops the oldest ones when the history
        // is saved.
        if (!held) grid->AddComboItem(c, t, 0);
    }
}

namespace {

// The picker of a cell button: which dialog and page, its caption, and where the choice goes.
enum class Picker {
    None,
    PartPackageType,
    PartManufacturer,
    PartTechnology,
    PartType,
    SymbolType,
    PackageType,
    PadstackType,
    PadstackShape,
    SimFunction,
    ElementCode,
    Subcircuit,
    Variant
};

struct PickerRow {
    int kind, row;
    Picker picker;
    const char* number;
    const char* caption;
};

// Each Picker row of gridRows needs an entry here with the same row number; a button without one
// does nothing but end the edit. The element code, subcircuit and variant rows must stay next to
// each other in that order, as the handler finds the group by counting back.
constexpr PickerRow kPickerRows[] = {
    {0, 6, Picker::PartPackageType, "5023", "Select Package Type"},
    {0, 7, Picker::PartManufacturer, "5028", "Select Manufacturer Type"},
    {0, 8, Picker::PartTechnology, "5029", "Select Technology Type"},
    {0, 9, Picker::PartType, "5030", "Select Part Type"},
    {0, 11, Picker::SimFunction, "5031", "Select Simulation function"},
    {0, 13, Picker::ElementCode, "5032", "Select OxSpice Element code"},
    {0, 14, Picker::Subcircuit, "5033", "Select OxSpice SubCircuit"},
    {0, 15, Picker::Variant, "5034", "Select OxSpice Variant"},
    {1, 4, Picker::SymbolType, "5036", "Select Symbol Type"},
    {1, 5, Picker::SimFunction, "5031", "Select Simulation function"},
    {1, 6, Picker::ElementCode, "5032", "Select OxSpice Element code"},
    {1, 7, Picker::Subcircuit, "5033", "Select OxSpice SubCircuit"},
    {1, 8, Picker::Variant, "5034", "Select OxSpice Variant"},
    {2, 4, Picker::PackageType, "5023", "Select Package Type"},
    {3, 3, Picker::PadstackType, "5025", "Select Padstack Type"},
    {3, 4, Picker::PadstackShape, "5026", "Select Padstack Shape"},
};

}  // namespace

// Looks up the pressed cell, lets the user choose in a dialog and writes the choice into the grid.
// While the module is busy, as during a search, no dialog opens.
void frmO32_LibBrowser::SearchOptions_ButtonPress(int kind, int col, int row) {
    forms::O2kGrid* grid = optionGrid(kind);
    if (!grid) return;
    const PickerRow* pick = nullptr;
    for (const PickerRow& p : kPickerRows)
        if (p.kind == kind && p.row == row) pick = &p;
    if (pick && !IsModuleBusy(s_, QString::fromLatin1(BrowserKey))) {
        const QString caption =
            s_.ctx.message(QString::fromLatin1(pick->caption), QString::fromLatin1(pick->number));
        // The dialog kind equals the grid's kind, but its tabs do not follow the row order: part
        // Type in row 9 is tab 0 and Package Type in row 6 is tab 3. A blank answer leaves the
        // cell as it was.
        auto regType = [&](int dialogKind, int tab) {
            const QString picked = compat::Trim(PickRegType(s_, dialogKind, tab));
            if (!picked.isEmpty()) grid->setTextMatrix(row, col, picked);
        };
        switch (pick->picker) {
            case Picker::PartType:
                regType(0, 0);
                break;
            case Picker::PartManufacturer:
                regType(0, 1);
                break;
            case Picker::PartTechnology:
                regType(0, 2);
                break;
            case Picker::PartPackageType:
                regType(0, 3);
                break;
            case Picker::SymbolType:
                regType(1, 0);
                break;
            case Picker::PackageType:
                regType(2, 0);
                break;
            case Picker::PadstackType:
                regType(3, 0);
                break;
            case Picker::PadstackShape:
                regType(3, 1);
                break;
            case Picker::SimFunction: {
                frmSimulation& picker = SimulationPicker(s_);
                picker.setCaption(caption);
                grid->setTextMatrix(row, col, QString::number(picker.GetSimFunction()));
                break;
            }
            // Reached by the element code, subcircuit and variant buttons. Writing all three
            // values from one choice keeps the rows from mixing parts of two different references.
            default: {
                // The three SPICE reference rows are filled together, from the element-code row on.
                frmSimulation& picker = SimulationPicker(s_);
                picker.setCaption(caption);
                QString code, model, variant;
                // The variant button has no call of its own and goes through GetElementCode, like
                // the element code button.
                if (pick->picker == Picker::Subcircuit)
                    picker.GetSubcircuit(code, model, variant);
                else
                    picker.GetElementCode(code, model, variant);
                // Counts back to the element code row: a part's subcircuit button in row 14 and
                // its variant button in row 15 both give 13; a symbol's variant in row 8 gives 6.
                const int first = row - (pick->picker == Picker::ElementCode  ? 0
                                         : pick->picker == Picker::Subcircuit ? 1
                                                                              : 2);
                // The pressed cell is written where the button was pressed, the other two in the value
                // column.
                const QString texts[3] = {code, model, variant};
                for (int k = 0; k < 3; ++k)
                    grid->setTextMatrix(first + k, first + k == row ? col : 1, texts[k]);
                break;
            }
        }
    }
    // Runs on each path past the null check, so the cell leaves edit mode even when no dialog was
    // opened.
    grid->EndEdit();
}

// Reports how many results are selected after Shift+End. It acts on the key's release, when the
// list has already extended the selection on the press.
void frmO32_LibBrowser::SearchResults_KeyUp(int kind, int& KeyCode, int& Shift) {
    if (IsModuleBusy(s_, QString::fromLatin1(BrowserKey))) return;
    // Tests the Shift bit alone, so the combination also counts with other modifier keys held.
    if (KeyCode != os::vk::End || (Shift & 1) == 0) return;
    ShowBrowserMessage(compat::Str(static_cast<double>(resultList(kind)->selectedCount())) + u' ' +
                       s_.ctx.message(QStringLiteral("Objects(s) Selected"), QStringLiteral("5081")));
}

// Empties the options and results of the current tab. The histories need no reload from the
// settings, because setupGrid carries them over.
void frmO32_LibBrowser::cmdNewSearch_Click() {
    if (IsModuleBusy(s_, QString::fromLatin1(BrowserKey))) return;
    forms::ScreenPointer::set(forms::ScreenPointer::Hourglass);
    setupGrid(tabBrowser->Tab());
    // Has to come after setupGrid, which blanks the Library cell; a blank there matches no
    // library, and the next search would scan none.
    FillLibraryChoosers();
    forms::ScreenPointer::set(forms::ScreenPointer::Default);
    ShowBrowserMessage(s_.ctx.message(QStringLiteral("Enter Search Options"), QStringLiteral("5038")));
    s_.ctx.ui().beep();
}

}  // namespace oxl::browser
