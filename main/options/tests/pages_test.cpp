// The options dialog's pages and value rules without a window: pages built from the factory settings, and
// edits with their stored values or refusals.
#include <gtest/gtest.h>

#include <QDir>
#include <cstring>
#include <functional>
#include <string>

#include "main/options/optionpages.h"
#include "main/settings/tests/testsupport.h"
#include "oxlkrn/kernel.h"

namespace oxl::main::options {
namespace {

using testing::SettingsTest;

// Fixture for the tests below. Each test changes the store directly or through ApplyCellValue,
// then reads either the store or a freshly built page. Table rows and store entries are often
// offset: row 0 is the heading, so row 1 of a colour page is entry 0 of its list, while text
// sizes, angles and pick values keep row 1 at index 1.
class Pages : public SettingsTest {
protected:
    // The base fixture goes first because load() works on its store, service and env.
    void SetUp() override {
        SettingsTest::SetUp();
        load();
    }
    // The factory settings, as the dialog loads them in system mode.
    void load() {
        InitUnitTables(store, service);
        // A fatal assertion leaves only the function it stands in: on a failed load the aperture
        // table is not reset. Raised during SetUp it also keeps the test body from running.
        ASSERT_TRUE(LoadOptionSettings(env, 0));
        store.ApertureTable.assign(1, AptEntry{});
    }
    // Returns the page by value, a snapshot of the store at that moment. After a change to the
    // store the page has to be built again, as the tests do. Unit 0 shows inches and 1
    // millimetres.
    OptionPage page(const QString& key, int unit = 0) {
        PageEnv e{store, [this](const QString& en, const QString& n) { return service.Message(en, n); }};
        e.displayUnit = unit;
        return BuildOptionPage(key, e);
    }
};

// Table-driven: each case builds its page anew and checks one cell's text and kind and whether its
// row is shown. Hidden rows are still built and filled, so their text can be checked too.
TEST_F(Pages, EveryPageFromTheFactorySettings) {
    struct Case {
        const char* key;
        int unit, row, col;
        QString text;
        CellKind kind;
        bool shown;
    };
    const QString inch = QStringLiteral("\"");
    // The unit changes the text and not the value: row 1 of Siz~32 reads 0.127mm in unit 1 and
    // 0.0050" in unit 0, as 0.005 * 25.4 = 0.127. Board formats keep their own unit, so 3.0" and
    // 150mm both appear with unit 0.
    const Case cases[] = {
        {"Gen~1", 0, 0, 0, "Application", CellKind::Text, true},
        {"Gen~1", 0, 2, 0, "Layout Editor", CellKind::Check, true},  // the check sits in column 1
        {"Gen~3", 0, 0, 1, "Size {8 - 99}", CellKind::Text, true},
        {"Gen~3", 0, 1, 1, "16", CellKind::Combo, true},
        {"Gen~4", 0, 2, 1, "3", CellKind::Edit, true},
        {"Gen~4", 0, 4, 1, "", CellKind::Check, true},
        {"Gen~4", 0, 5, 1, "5", CellKind::Edit, false},  // backup off: the interval row is hidden
        {"Gen~4", 0, 7, 1, "inches", CellKind::List, false},
        {"Fil~1", 0, 3, 0, "System Files", CellKind::Text, true},
        {"Fil~1", 0, 1, 1, "\\Oxlen 2000\\LIB", CellKind::Button, true},
        {"Col~1", 0, 22, 1, "Background", CellKind::Text, true},
        {"Col~1", 0, 1, 0, "", CellKind::Swatch, true},
        {"Col~2", 0, 1, 1, "Comp. Entry", CellKind::Text, true},
        {"Col~2", 0, 11, 1, "Background", CellKind::Text, true},
        {"Col~3", 0, 1, 1, "COMP.PRINT", CellKind::Edit, true},
        {"Col~3", 0, 32, 1, "SOLD.PRINT", CellKind::Edit, true},
        {"For~1", 0, 0, 1, "Format Name", CellKind::Text, true},
        {"For~2", 0, 1, 0, "American #1", CellKind::Text, true},
        {"For~2", 0, 1, 2, "3.0" + inch, CellKind::Edit, true},
        {"For~2", 0, 7, 0, "European #1", CellKind::Text, true},
        {"For~2", 0, 7, 2, "150mm", CellKind::Edit, true},
        {"For~2", 0, 13, 2, "No default Board.", CellKind::Text, true},
        {"Siz~11", 0, 1, 1, "1.0", CellKind::Text, true},
        {"Siz~11", 0, 6, 1, "90.0", CellKind::Text, true},
        {"Siz~12", 0, 4, 1, "8", CellKind::Text, true},
        {"Siz~22", 1, 2, 0, "Wire Width", CellKind::Text, true},
        {"Siz~32", 1, 1, 1, "0.127mm", CellKind::Text, true},
        {"Siz~32", 1, 16, 1, "5.080mm", CellKind::Text, true},
        {"Siz~32", 0, 1, 1, "0.0050" + inch, CellKind::Text, true},
        {"Siz~33", 1, 1, 0, "Trace Segments", CellKind::Text, true},
        {"Siz~36", 1, 1, 1, "0.2000", CellKind::Text, true},  // both units whatever the selector shows
        {"Siz~36", 0, 1, 3, "2.540", CellKind::Text, true},
        {"Siz~36", 0, 6, 3, "0.500", CellKind::Text, true},
        {"Siz~26", 0, 15, 0, "15", CellKind::Text, true},
        {"Pck~1", 0, 1, 1, "", CellKind::Check, true},
        {"Pck~1", 0, 2, 1, "Predefined by Symbol", CellKind::List, true},
        {"Pck~1", 0, 4, 1, "Oxlen 2000 Vector Font", CellKind::List, false},
        {"Pck~1", 0, 10, 1, "Previous Text Location", CellKind::List, true},
        {"Pck~2", 0, 3, 1, "Default", CellKind::List, true},
        {"Pck~2", 0, 5, 1, "Oxlen 2000 Vector Font", CellKind::List, false},
        {"Pck~2", 0, 12, 1, "Pin Number", CellKind::List, true},
        {"Pck~3", 0, 12, 0, "   + Part Name", CellKind::Text, true},
        {"Pck~3", 0, 16, 1, "Group Name", CellKind::List, true},
        {"Lbl~1", 0, 4, 0, "   + Entry", CellKind::Text, true},
        {"Lbl~2", 0, 1, 1, "", CellKind::Check, true},
        {"Lbl~2", 0, 3, 1, "Oxlen 2000 Vector Font", CellKind::List, false},
    };
    for (const Case& c : cases) {
        // The trace names the case in a failure report; the checks in the loop are shared by all
        // cases and would not tell which one failed.
        SCOPED_TRACE(
            QStringLiteral("%1 unit %2 (%3, %4)").arg(c.key).arg(c.unit).arg(c.row).arg(c.col).toStdString());
        const OptionPage p = page(QString::fromLatin1(c.key), c.unit);
        // Must be fatal, since the row number indexes p.rows further down.
        ASSERT_LT(c.row, p.rowCount());
        EXPECT_EQ(p.text(c.row, c.col), c.text);
        // On Gen~1 a case with column 0 takes its text from there but its kind from column 1:
        // "Layout Editor" is read at (2, 0) and its check at (2, 1).
        const int kindCol = (QLatin1String(c.key) == u"Gen~1" && c.col == 0) ? 1 : c.col;
        // Compared as int so that a mismatch prints two numbers.
        EXPECT_EQ(int(p.cell(c.row, kindCol).kind), int(c.kind));
        EXPECT_EQ(p.rows[size_t(c.row)].shown, c.shown);
    }
}

TEST_F(Pages, FormatPagesMarkNoDefaultForAnIndexOutsideTheRows) {
    struct Case {
        int stored, marked;
    };
    // Row 13 is the "no default" row and row 0 the heading. Stored 1, 8 and 12 mark their own
    // rows; 0, 14 and -1 name no format row and fall to 13, the same mark as a stored 13.
    const Case cases[] = {{0, 13}, {13, 13}, {8, 8}, {1, 1}, {12, 12}, {14, 13}, {-1, 13}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        store.DefaultPageIndex = c.stored;
        store.DefaultBoardIndex = c.stored;
        // Column 4 is the option column of both format pages, and optionRow is the row whose
        // option is marked.
        EXPECT_EQ(page("For~1").columns[4].optionRow, c.marked);
        EXPECT_EQ(page("For~2").columns[4].optionRow, c.marked);
        // Showing the page leaves the stored index alone.
        EXPECT_EQ(store.DefaultBoardIndex, c.stored);
    }
}

TEST_F(Pages, ShapesOfTablePages) {
    // Layout colours: one row per configured category; layers: all 32; formats and tables: their options.
    EXPECT_EQ(page("Col~2").rowCount(), 12);
    // The heading row plus 32 layers, which makes row 32 the last one.
    EXPECT_EQ(page("Col~3").rowCount(), 33);
    store.DefaultBoardIndex = 13;
    // Built after the index is set, because a page does not follow later changes to the store.
    const OptionPage board = page("For~2");
    EXPECT_EQ(board.columns[4].kind, ColumnKind::Option);
    EXPECT_EQ(board.columns[4].optionRow, 13);
    EXPECT_TRUE(board.rows[13].merged);
    EXPECT_EQ(page("Siz~11").columns[2].optionRow, 1);
    EXPECT_EQ(page("Siz~12").columns[2].optionRow, 2);
    // The grid page has two option columns, 2 for the inch values and 4 for the millimetre values,
    // each with a default of its own.
    const OptionPage grid = page("Siz~36");
    EXPECT_EQ(grid.columns[2].optionRow, 2);
    EXPECT_EQ(grid.columns[4].optionRow, 2);
    EXPECT_EQ(page("Siz~38").rowCount(), 16);
    // An unknown page number leaves the reset two-by-two grid.
    const OptionPage none = page("Siz~39");
    EXPECT_EQ(none.rowCount(), 2);
    EXPECT_EQ(none.colCount(), 2);
    // Filled twice: the same page, without duplicated list items.
    const OptionPage a = page("Pck~2"), b = page("Pck~2");
    // Compares the lists of two separate builds; the size check then catches items doubled within
    // a single build, which equal lists would not reveal.
    EXPECT_EQ(a.lists.at(6), b.lists.at(6));
    EXPECT_EQ(a.lists.at(6).size(), 3);
    // The layout label's size list comes from the layout half of the text size table.
    store.TextSizes[17].Unit2 = 50000;  // 3 mm high
    // Text heights are stored in steps of 0.00006 mm: 50000 * 0.00006 = 3.000 mm, and 3 / 25.4 =
    // 0.1181 inch. Entry 17 is the first of the layout half, so it heads the list.
    EXPECT_EQ(page("Lbl~2").lists.at(2).first(), QStringLiteral("0.1181\" / 3.000mm"));
}

TEST_F(Pages, DependentRowsFollowTheirSwitches) {
    // A reference into the store, so each assignment through p is seen by the next page() call.
    PackagingPrefs& p = store.packaging;
    p.CompNamePrefs.Format = 1;
    OptionPage comp = page("Pck~1");
    // Format 1 opens rows 3 to 5; with the factory settings the font row 4 is hidden.
    EXPECT_TRUE(comp.rows[3].shown && comp.rows[4].shown && comp.rows[5].shown);
    EXPECT_FALSE(comp.rows[6].shown);  // the vector font has no styles
    p.CompNamePrefs.FontName = QStringLiteral("DejaVu Sans");
    p.CompNamePrefs.Style = 1;
    comp = page("Pck~1");
    EXPECT_TRUE(comp.rows[6].shown);
    // Style 1 has only its lowest bit set, and that bit is the check in row 6.
    EXPECT_TRUE(comp.cell(6, 1).checked);
    p.CompNamePrefs.Generate = 0;  // hidden rows keep their values
    comp = page("Pck~1");
    // Row 1 is left out because it holds the page's own check; the rows from 2 on depend on it.
    for (int r = 2; r <= 10; ++r) EXPECT_FALSE(comp.rows[size_t(r)].shown) << r;
    EXPECT_EQ(p.CompNamePrefs.Style, 1);

    p.CompLabelPrefs.Create = 0;
    const OptionPage label = page("Lbl~1");
    for (int r = 2; r <= 13; ++r) EXPECT_FALSE(label.rows[size_t(r)].shown) << r;

    store.BackupON = true;
    // The same interval row is hidden with the factory settings, where backup is off.
    EXPECT_TRUE(page("Gen~4").rows[5].shown);
    // Both group flags set: the list shows "as value".
    p.DescriptionPrefs.GroupName = -1;
    p.DescriptionPrefs.GroupNameAsValue = -1;
    EXPECT_EQ(page("Pck~3").text(16, 1), QStringLiteral("Group Name As Comp. value"));
}

// Building a page is not always read-only: the language page writes a new selection and a change
// bit into the store when the selected row is hidden.
TEST_F(Pages, LanguagesFollowTheLocale) {
    // The empty entry at index 0 lines the languages up with the page rows, so entry 1 is row 1.
    // Under locale code 4 the entry with 65535 is shown and the one with 2 is hidden.
    store.Languages = {LanguageEntry{}, {"English", "English", 65535}, {"Nihongo", "Japanese", 2}};
    store.SelectedLanguage = 2;
    // Cleared so that the Language bit found below can only come from building the page.
    store.OptionChanges = 0;
    // Assembled by hand because page() has no parameter for the locale code.
    PageEnv e{store, [this](const QString& en, const QString& n) { return service.Message(en, n); }};
    e.localeCode = 4;
    const OptionPage p = BuildOptionPage(QStringLiteral("Gen~2"), e);
    EXPECT_TRUE(p.rows[1].shown);
    EXPECT_FALSE(p.rows[2].shown);
    EXPECT_EQ(store.SelectedLanguage, 1);  // a hidden selection falls back and counts as a change
    EXPECT_TRUE(store.OptionChanges & change::Language);
    EXPECT_TRUE(p.cell(1, 1).checked);
}

// Each case applies one edit to freshly loaded settings and reads one field back. A refused edit
// is recognised by the field still holding its earlier value, so the expected number of a refusal
// is that earlier value.
TEST_F(Pages, EditsStoreOrRefuse) {
    struct Case {
        const char* key;
        int row, col;
        QVariant value;
        int choice, unit;
        // Reads the checked field as a double, so that whole numbers, lengths of names and
        // fractional board sizes fit one column of the table.
        std::function<double(const SettingsStore&)> field;
        double stored;
        // Number edits ask for the cell to be shown again whether taken or refused, which replaces
        // the typed text by the stored value. An accepted name is already displayed as stored and
        // asks for nothing.
        bool reshow;
    };
    // Typed millimetres are divided by 0.00006 and rounded: 12.5 gives 208333 and 100, still
    // allowed, gives 1666667. A refusal leaves 0, as the loop clears this entry before the edit.
    auto textHeight = [](const SettingsStore& s) { return double(s.TextSizes[1].Unit2); };
    // On Siz~21 one typed size fills both Unit1 and Unit2.
    auto textFirst = [](const SettingsStore& s) { return double(s.TextSizes[1].Unit1); };
    // Rounded first and then held to 8 to 99, so 7.5 becomes 8 and passes while 99.6 becomes 100
    // and fails. The factory value is 16.
    auto icon = [](const SettingsStore& s) { return double(s.ExplorerImageSize); };
    // Line widths count 100000 to the millimetre: 5.08 gives 508000, the largest accepted here,
    // and 5.08001 is already refused.
    auto wire = [](const SettingsStore& s) { return double(s.WireWidth); };
    // Held to 1 to 10 before rounding, the reverse of the icon size: 9.6 passes and is stored as
    // 10, while 10.4 fails although it would round to 10.
    auto undo = [](const SettingsStore& s) { return double(s.UndoLevel); };
    auto libUndo = [](const SettingsStore& s) { return double(s.UndoLevelLibEd); };
    auto bus = [](const SettingsStore& s) { return double(s.BusWidth); };
    // Stored in thousandths of a degree, so 22.5 becomes 22500. Refused entries leave the factory
    // 1000, one degree.
    auto angle = [](const SettingsStore& s) { return double(s.AngleSnapValues[1]); };
    auto pick = [](const SettingsStore& s) { return double(s.PickValues[1]); };
    // The length stands in for the name: "COMP.PRINT" has 10 letters, so 10 means the factory name
    // survived. Sixteen letters are the most accepted; an empty name or one with a comma is
    // refused.
    auto layerName = [](const SettingsStore& s) { return double(s.Layers[0].Name.size()); };
    // A page format name may have 15 letters, one fewer than a layer name, and no double quote.
    // The factory name has 12, so 12 marks a refusal.
    auto pageName = [](const SettingsStore& s) { return double(s.DialogPageFormats[1].Name.size()); };
    // Row 7 is a millimetre format and takes whole millimetres: 250.4 is stored as 250. The
    // highest accepted value is 4368.
    auto boardWidth = [](const SettingsStore& s) { return s.DialogBoardFormats[7].XSize; };
    auto boardInch = [](const SettingsStore& s) { return s.DialogBoardFormats[1].XSize; };
    // The layout half of the table lies 16 entries further on, so row 3 of Siz~31 is entry 19.
    auto layoutText = [](const SettingsStore& s) { return double(s.TextSizes[19].Unit1); };
    // Both decimal marks are covered. Siz~21 and Siz~22 read "12,5" and "2,5" with the comma as a
    // decimal point, whereas the board page makes 2 out of "2,5".
    const Case cases[] = {
        {"Gen~3", 1, 1, "8", 0, 0, icon, 8, true},
        {"Gen~3", 1, 1, "99", 0, 0, icon, 99, true},
        {"Gen~3", 1, 1, "7", 0, 0, icon, 16, true},
        {"Gen~3", 1, 1, "100", 0, 0, icon, 16, true},
        {"Gen~3", 1, 1, "99.6", 0, 0, icon, 16, true},  // rounds to 100: refused
        {"Gen~3", 1, 1, "99.4", 0, 0, icon, 99, true},
        {"Gen~3", 1, 1, "7.4", 0, 0, icon, 16, true},  // rounds to 7: refused
        {"Gen~3", 1, 1, "7.5", 0, 0, icon, 8, true},
        // Undo levels are checked as typed: a value between whole numbers past a bound is refused.
        {"Gen~4", 2, 1, "10.4", 0, 0, undo, 3, true},
        {"Gen~4", 2, 1, "0.6", 0, 0, undo, 3, true},
        {"Gen~4", 2, 1, "9.6", 0, 0, undo, 10, true},
        {"Gen~4", 2, 1, "1", 0, 0, undo, 1, true},
        {"Gen~4", 3, 1, "30.2", 0, 0, libUndo, 3, true},
        {"Gen~4", 3, 1, "0.9", 0, 0, libUndo, 3, true},
        {"Gen~4", 3, 1, "30", 0, 0, libUndo, 30, true},
        {"Siz~21", 1, 1, "12,5", 0, 1, textHeight, 208333, true},
        {"Siz~21", 1, 1, "12,5", 0, 1, textFirst, 208333, true},
        {"Siz~21", 1, 1, "0.005", 0, 1, textHeight, 0, true},
        {"Siz~21", 1, 1, "100", 0, 1, textHeight, 1666667, true},
        {"Siz~21", 1, 1, "100.01", 0, 1, textHeight, 0, true},
        {"Siz~31", 3, 1, "2", 0, 1, layoutText, 33333, true},
        {"Siz~22", 2, 1, "5.08", 0, 1, wire, 508000, true},
        {"Siz~22", 2, 1, "5.08001", 0, 1, wire, 0, true},
        {"Siz~22", 2, 1, "0.0508", 0, 1, wire, 5080, true},
        {"Siz~22", 1, 1, "2,5", 0, 1, bus, 250000, true},
        {"Siz~11", 1, 1, "22.5", 0, 0, angle, 22500, true},
        {"Siz~11", 1, 1, "90.001", 0, 0, angle, 1000, true},
        {"Siz~11", 1, 1, "0.0005", 0, 0, angle, 1000, true},  // rounds to 0: refused
        {"Siz~11", 1, 1, "-5", 0, 0, angle, 1000, true},
        {"Siz~12", 1, 1, "99.4", 0, 0, pick, 99, true},
        {"Siz~12", 1, 1, "100", 0, 0, pick, 1, true},
        {"Siz~12", 1, 1, "0.9", 0, 0, pick, 1, true},
        {"Col~3", 1, 1, "ABCDEFGHIJKLMNOP", 0, 0, layerName, 16, false},
        {"Col~3", 1, 1, "ABCDEFGHIJKLMNOPQ", 0, 0, layerName, 10, true},
        {"Col~3", 1, 1, "", 0, 0, layerName, 10, true},
        {"Col~3", 1, 1, "A,B", 0, 0, layerName, 10, true},
        {"Col~3", 1, 1, "L\u00c4YER\u20ac", 0, 0, layerName, 6, false},
        {"Col~3", 1, 1, "SCHICHT-\u56de", 0, 0, layerName, 10, true},
        {"For~1", 1, 1, "A4-\u03a9", 0, 0, pageName, 12, true},
        {"For~1", 1, 1, "ABCDEFGHIJKLMNO", 0, 0, pageName, 15, false},
        {"For~1", 1, 1, "ABCDEFGHIJKLMNOP", 0, 0, pageName, 12, true},
        {"For~1", 1, 1, "A\"4", 0, 0, pageName, 12, true},
        {"For~2", 7, 2, "250.4", 0, 0, boardWidth, 250, true},
        {"For~2", 7, 2, "4368", 0, 0, boardWidth, 4368, true},
        {"For~2", 7, 2, "4369", 0, 0, boardWidth, 150, true},
        {"For~2", 1, 2, "8.5", 0, 0, boardInch, 8.5, true},
        {"For~2", 1, 2, "172.1", 0, 0, boardInch, 3, true},
        {"For~2", 1, 2, "2,5", 0, 0, boardInch, 2, true},  // the plain reader stops at the comma
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 (%2, %3) %4")
                         .arg(c.key)
                         .arg(c.row)
                         .arg(c.col)
                         .arg(c.value.toString())
                         .toStdString());
        // Undoes the previous case's edit, so the order of the cases does not matter and refusals
        // can expect the factory values.
        load();
        // Zero is none of the accepted results in the table, so a refused height or wire width
        // cannot be taken for a stored one.
        store.TextSizes[1] = {};
        store.WireWidth = 0;
        EditEnv e{store};
        e.displayUnit = c.unit;
        const EditOutcome out =
            ApplyCellValue(QString::fromLatin1(c.key), c.value, c.row, c.col, c.choice, e);
        EXPECT_DOUBLE_EQ(c.field(store), c.stored);
        EXPECT_EQ(out.reshow, c.reshow);
        // A name with letters the 8-bit settings cannot keep is refused naming them; no other edit says a
        // word.
        const QString typed = c.value.toString();
        // U+56DE and U+03A9 are the two letters in the table that must be refused. The euro sign
        // and the A umlaut are accepted and must bring no message.
        const bool foreign = typed.contains(QChar(0x56de)) || typed.contains(QChar(0x03a9));
        EXPECT_EQ(out.refusal.isEmpty(), !foreign) << out.refusal.toStdString();
        if (foreign) {
            // Only the end of the message is compared, down to the offending letter itself; the
            // words before it are left open.
            EXPECT_TRUE(out.refusal.endsWith(QStringLiteral("cannot keep these letters: ") +
                                             (typed.contains(QChar(0x56de)) ? QChar(0x56de) : QChar(0x03a9))))
                << out.refusal.toStdString();
        }
    }
}

// The edits share one store without reloading, so each refusal is checked against the value the
// edit before it left.
TEST_F(Pages, GridTablesTakeEachColumnInItsOwnUnit) {
    EditEnv e{store};
    e.displayUnit = 0;  // inches shown; column 3 is millimetres all the same
    // The table holds an inch default, six inch values, a millimetre default and six millimetre
    // values. Row 1 of column 3 is therefore 7 + 1 = 8, and 2 mm is stored as 200000.
    EXPECT_TRUE(ApplyCellValue("Siz~24", "2", 1, 3, 0, e).reshow);
    EXPECT_EQ(store.SchGridValues[8], 200000);
    // Column 1 is in inches: 5 * 25.4 = 127 mm, stored as 12700000. That is accepted, and the 5.1
    // that follows is not.
    EXPECT_TRUE(ApplyCellValue("Siz~36", "5", 1, 1, 0, e).reshow);
    EXPECT_EQ(store.LayGridValues[1], 12700000);
    ApplyCellValue("Siz~36", "5.1", 1, 1, 0, e);
    EXPECT_EQ(store.LayGridValues[1], 12700000);
    // 0.025 mm would be 2500; the entry reads 200000, so the value is refused. Its index is 7 +
    // row 2 = 9.
    ApplyCellValue("Siz~36", "0.025", 2, 3, 0, e);
    EXPECT_EQ(store.LayGridValues[9], 200000);
    // 0.00009 inch would come to about 229; the entry holds 254, which is 0.0001 inch.
    ApplyCellValue("Siz~38", "0.00009", 1, 1, 0, e);
    EXPECT_EQ(store.LayPrecisionValues[1], 254);
    // A default chosen in the metric option column leaves the inch default alone.
    const int32_t inchDefault = store.LayPrecisionValues[0];
    // This table has 15 rows, so the millimetre half starts at 16 with its default, just as the
    // inch default sits at 0. The marked row number is what gets stored.
    EXPECT_FALSE(ApplyCellValue("Siz~38", 5, 5, 4, 0, e).reshow);
    EXPECT_EQ(store.LayPrecisionValues[16], 5);
    EXPECT_EQ(store.LayPrecisionValues[0], inchDefault);
    // Size lists and air gaps, in millimetres.
    e.displayUnit = 1;
    ApplyCellValue("Siz~33", "0.5", 1, 1, 0, e);
    // The first index does not follow the page number: Siz~33 edits list 0, Siz~32 list 1 and
    // Siz~35 list 2. The second index is the row less one.
    EXPECT_EQ(store.SizeGrid[0][0], 50000);
    ApplyCellValue("Siz~33", "0.6", 1, 1, 0, e);
    EXPECT_EQ(store.SizeGrid[0][0], 50000);
    ApplyCellValue("Siz~32", "5080", 1, 1, 0, e);
    // 5080 mm is the upper limit, and 508000000 still fits a 32-bit integer.
    EXPECT_EQ(store.SizeGrid[1][0], 508000000);
    ApplyCellValue("Siz~32", "5081", 1, 1, 0, e);
    EXPECT_EQ(store.SizeGrid[1][0], 508000000);
    ApplyCellValue("Siz~35", "0.0000001", 2, 1, 0, e);
    EXPECT_EQ(store.SizeGrid[2][1], 50800);
}

TEST_F(Pages, ChangeBitsByCategory) {
    store.OptionChanges = 0;
    EditEnv e{store};
    ApplyCellValue("Gen~4", "11", 2, 1, 0, e);  // refused, still a change
    EXPECT_EQ(store.UndoLevel, 3);
    // Compared for equality and not by mask, so a stray extra bit fails as well.
    EXPECT_EQ(store.OptionChanges, change::Refresh);
    store.OptionChanges = 0;
    // Row 2 is start entry 1. The switch is stored without raising any change bit, so the count
    // need not be cleared before the next edit.
    ApplyCellValue("Gen~1", false, 2, 1, 0, e);
    EXPECT_EQ(store.OptionChanges, 0);
    EXPECT_EQ(store.OptionAppStart[1], false);
    ApplyCellValue("Gen~3", "24", 2, 1, 0, e);
    EXPECT_EQ(store.TasksImageSize, 24);
    EXPECT_EQ(store.OptionChanges, change::Options);
    store.OptionChanges = 0;
    // A size edit raises no bit either, unlike the format name after it.
    ApplyCellValue("Siz~22", "1", 1, 1, 0, e);
    EXPECT_EQ(store.OptionChanges, 0);
    ApplyCellValue("For~1", "Letter", 1, 1, 0, e);
    EXPECT_EQ(store.OptionChanges, change::Refresh);

    // Folders: only an existing folder, and the library folder asks the modules to reload.
    store.OptionChanges = 0;
    // The edit rules ask the caller whether a folder exists; here the question goes to the real
    // disk, with the test's own directory as the existing one.
    e.folderExists = [](const QString& f) { return QDir(f).exists(); };
    EXPECT_TRUE(ApplyCellValue("Fil~1", dir.filePath("missing"), 1, 1, 0, e).reshow);
    // A missing folder leaves no change bit, whereas the refused undo level above does.
    EXPECT_EQ(store.OptionChanges, 0);
    EXPECT_FALSE(ApplyCellValue("Fil~1", dir.path(), 1, 1, 0, e).reshow);
    EXPECT_EQ(store.folders.LibDir, dir.path());
    EXPECT_EQ(store.OptionChanges, change::Libraries | change::Refresh);

    // Packaging: the group choice sets both flags.
    ApplyCellValue("Pck~3", "No Group Name", 16, 1, 2, e);
    // Choice 2 clears both flags and choice 0 sets GroupName; a set flag is stored as -1, not 1.
    EXPECT_EQ(store.packaging.DescriptionPrefs.GroupName, 0);
    EXPECT_EQ(store.packaging.DescriptionPrefs.GroupNameAsValue, 0);
    ApplyCellValue("Pck~3", "Group Name", 16, 1, 0, e);
    EXPECT_EQ(store.packaging.DescriptionPrefs.GroupName, -1);
    // Label styles: bit (row - 10).
    store.packaging.CompLabelPrefs.Style = 0;
    EXPECT_FALSE(ApplyCellValue("Lbl~1", true, 12, 1, 0, e).reshow);
    // Row 12 is bit 2, which gives 4.
    EXPECT_EQ(store.packaging.CompLabelPrefs.Style, 4);
}

// The choice argument carries the kind of click: 0 is a plain click and 2 one with Ctrl.
TEST_F(Pages, SwatchClicksTakeOrPickAColour) {
    EditEnv e{store};
    store.SchematicCategories[3].Colour = 20;
    // Ctrl: the palette moves to the category's colour; nothing is stored.
    EditOutcome out = ApplyCellValue("Col~1", "Col~1", 4, 0, 2, e);
    ASSERT_TRUE(out.paletteCell.has_value());
    // The palette is 16 cells wide: 20 = 1 * 16 + 4, so column 4 of row 1. Page row 4 belongs to
    // category 3.
    EXPECT_EQ(*out.paletteCell, QPoint(4, 1));
    EXPECT_FALSE(out.reshow);
    // A plain click gives another category the palette's colour.
    e.paletteColour = 20;
    out = ApplyCellValue("Col~1", "Col~1", 1, 0, 0, e);
    EXPECT_TRUE(out.reshow);
    EXPECT_EQ(store.SchematicCategories[0].Colour, 20);
    // Rows past the list and other columns change nothing.
    EXPECT_FALSE(ApplyCellValue("Col~2", "Col~2", 30, 0, 0, e).reshow);
    // A colour index 31 marks cell (15, 1).
    store.Layers[0].Colour = 31;
    // 31 = 1 * 16 + 15, the last cell of the second palette row.
    EXPECT_EQ(*ApplyCellValue("Col~3", "Col~3", 1, 0, 2, e).paletteCell, QPoint(15, 1));
}

TEST_F(Pages, SwitchingUnitsChangesOnlyTheDisplay) {
    // Both texts come from the same stored width, with no edit between the two builds.
    const QString inches = page("Siz~22", 0).text(2, 1), mm = page("Siz~22", 1).text(2, 1);
    EXPECT_NE(inches, mm);
    EXPECT_TRUE(mm.endsWith(QStringLiteral("mm")));
    EXPECT_TRUE(inches.endsWith(u'"'));
}

// The commit by mode: system options go to the file only, project options into the project's tables (and
// into the file only with "Save && Exit" for the size-like sections).
TEST_F(Pages, CommitFollowsTheMode) {
    std::string circuit = "MAINHIER", pageName = "MAINPAGE";
    ASSERT_TRUE(DB_CreateDataBase("OPTIONS", circuit, pageName));
    // Reads the first four bytes of a kernel table. Copying them avoids reading the raw table
    // memory through an int32_t pointer.
    auto kernelLong = [](int n) {
        int32_t v = 0;
        std::memcpy(&v, E_SysTable(n), 4);
        return v;
    };
    const int32_t zero = 0;
    // Cleared beforehand, so that the 1 found after the commit must have been written by it.
    std::memcpy(E_SysTable(18), &zero, 4);
    // Mode 1 works on the open project, which is why the database is created first; mode 0 is the
    // system mode.
    ASSERT_TRUE(LoadOptionSettings(env, 1));
    store.WireWidth = 30000;
    store.ExplorerImageSize = 24;
    // The fields above were set directly and not through ApplyCellValue, so the change bits have
    // to be set by hand.
    store.OptionChanges = change::Refresh | change::Options;
    // Leaves only the notices of the commit itself for the comparison below, where their order
    // counts too.
    host.notices.clear();
    ASSERT_TRUE(SaveOptionSettings(env, 1, false));
    EXPECT_EQ(kernelLong(14), 30000);
    EXPECT_EQ(kernelLong(18), 1);
    EXPECT_EQ(read("SIZES", "Wirewidth"), "<missing>");
    // The icon size is a system option and reaches the file even from project mode, while the wire
    // width stays out until the last argument is true.
    EXPECT_EQ(read("IMAGES", "EXPWIDTH").trimmed(), "24");
    EXPECT_EQ(host.notices, (QStringList{"ALL OP", "MAIN Oxlen2000,OP", "ALL UP", "MAIN Oxlen2000,UP"}));
    ASSERT_TRUE(SaveOptionSettings(env, 1, true));
    EXPECT_EQ(read("SIZES", "Wirewidth").trimmed(), "30000");

    ASSERT_TRUE(LoadOptionSettings(env, 0));
    store.WireWidth = 40000;
    store.SchematicCategories[0].Colour = 9;
    // QByteArray copies the 64 bytes, so this is a true picture of the table before the commit and
    // not a view that changes with it.
    const QByteArray categories(reinterpret_cast<const char*>(E_SysTable(1)), 64);
    ASSERT_TRUE(SaveOptionSettings(env, 0, false));
    EXPECT_EQ(kernelLong(14), 30000) << "the project keeps its own values";
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(E_SysTable(1)), 64), categories);
    // In system mode the width goes to the file even though the last argument is false.
    EXPECT_EQ(read("SIZES", "Wirewidth").trimmed(), "40000");
    // The kernel tables are reached through free functions and are not part of the fixture, so the
    // test discards the project it created.
    DB_DiscardDataBase();
}

}  // namespace
}  // namespace oxl::main::options
