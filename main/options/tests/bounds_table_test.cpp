// Typed values at the bounds of every length and number cell of the options pages, in both units and between
// whole numbers: each row gives what the working copy holds afterwards.
#include <gtest/gtest.h>

#include <functional>

#include "main/options/optionpages.h"
#include "main/settings/tests/testsupport.h"

namespace oxl::main::options {
namespace {

using testing::SettingsTest;

// Feeds typed texts through ApplyCellValue and compares the one settings field each edit should
// reach with the expected number. The fixture loads the settings once in SetUp and again before
// every row, so no row sees an earlier edit. Each row then plants a known value in its field,
// applies the text and reads the field back; a refused text must leave the planted value standing.
class BoundsTable : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        load();
    }
    // Sets up the unit tables before the settings are loaded. It returns void because ASSERT_TRUE
    // can only be used in such a function.
    void load() {
        InitUnitTables(store, service);
        ASSERT_TRUE(LoadOptionSettings(env, 0));
        // Replaces whatever the load left with exactly one default entry, so the aperture table is
        // the same for every row.
        store.ApertureTable.assign(1, AptEntry{});
    }
};

TEST_F(BoundsTable, TypedValuesAtTheirBounds) {
    // The rows below fill this by position, so a new or moved member means changing all of them.
    // For a refusal, stored repeats before; for an accepted text the two differ, so an edit that
    // did nothing cannot pass as accepted.
    struct Case {
        const char* key;
        int row, col;
        const char* typed;
        int unit;
        std::function<double(const SettingsStore&)> field;
        double before;  // put into the field first, so a refusal keeps it
        std::function<void(SettingsStore&, double)> set;
        double stored;
    };
    // The interval is a float, so 10.4 keeps its fraction and the row expects 10.4f. The limits
    // hold for the typed number: 59 is taken while 0.6 and 59.4 are refused, though rounding would
    // bring both into range.
    auto interval = [](const SettingsStore& s) { return double(s.BackupInt); };
    auto setInterval = [](SettingsStore& s, double v) { s.BackupInt = float(v); };
    // The undo level is a whole number. "5,9" is read up to the comma and gives 5, and -1 leaves
    // the planted 3.
    auto undo = [](const SettingsStore& s) { return double(s.UndoLevel); };
    auto setUndo = [](SettingsStore& s, double v) { s.UndoLevel = int32_t(v); };
    // Lengths are held in design units, 100000 to the millimetre and so 2540000 to the inch: 0.2
    // inches are 508000, the upper limit.
    auto wire = [](const SettingsStore& s) { return double(s.WireWidth); };
    auto setWire = [](SettingsStore& s, double v) { s.WireWidth = int32_t(v); };
    // Row 1 of the page edits element 0. The lower limit of 508 units is 0.00508 mm, so 0.00507
    // mm, which is 507 units, is refused.
    auto sym = [](const SettingsStore& s) { return double(s.SymbolLineWidths[0]); };
    auto setSym = [](SettingsStore& s, double v) { s.SymbolLineWidths[0] = int32_t(v); };
    // In row 1 the inch column writes entry 1 and the millimetre column entry 8 of the same array.
    // The rows set the opposite display unit to show that the column decides: 5 in column 1 with
    // millimetres shown is still 5 inches, 12700000 units.
    auto schGridIn = [](const SettingsStore& s) { return double(s.SchGridValues[1]); };
    auto setSchGridIn = [](SettingsStore& s, double v) { s.SchGridValues[1] = int32_t(v); };
    auto schGridMm = [](const SettingsStore& s) { return double(s.SchGridValues[8]); };
    auto setSchGridMm = [](SettingsStore& s, double v) { s.SchGridValues[8] = int32_t(v); };
    // Snap uses the same entries 1 and 8 as the grid but a lower ceiling, 2540000 units: 1 inch or
    // 25.4 mm is taken, 1.5 inches or 26 mm is not.
    auto schSnapIn = [](const SettingsStore& s) { return double(s.SchSnapValues[1]); };
    auto setSchSnapIn = [](SettingsStore& s, double v) { s.SchSnapValues[1] = int32_t(v); };
    auto schSnapMm = [](const SettingsStore& s) { return double(s.SchSnapValues[8]); };
    auto setSchSnapMm = [](SettingsStore& s, double v) { s.SchSnapValues[8] = int32_t(v); };
    // The precision array keeps its millimetre value for row 1 at entry 17, not at 8 as grid and
    // snap do. Its lower limit is finer as well: 0.00254 mm is 254 units.
    auto schPrecMm = [](const SettingsStore& s) { return double(s.SchPrecisionValues[17]); };
    auto setSchPrecMm = [](SettingsStore& s, double v) { s.SchPrecisionValues[17] = int32_t(v); };
    auto layGridIn = [](const SettingsStore& s) { return double(s.LayGridValues[1]); };
    auto setLayGridIn = [](SettingsStore& s, double v) { s.LayGridValues[1] = int32_t(v); };
    // 0.0254 mm is exactly the lower limit of 2540 units; 0.025 mm would be 2500 and is refused.
    auto layGridMm = [](const SettingsStore& s) { return double(s.LayGridValues[8]); };
    auto setLayGridMm = [](SettingsStore& s, double v) { s.LayGridValues[8] = int32_t(v); };
    auto laySnapIn = [](const SettingsStore& s) { return double(s.LaySnapValues[1]); };
    auto setLaySnapIn = [](SettingsStore& s, double v) { s.LaySnapValues[1] = int32_t(v); };
    auto layPrecIn = [](const SettingsStore& s) { return double(s.LayPrecisionValues[1]); };
    auto setLayPrecIn = [](SettingsStore& s, double v) { s.LayPrecisionValues[1] = int32_t(v); };
    // Air gaps sit in row 0 of the size grid. The ceiling of 50800 units is reached by 0.508 mm
    // and by 0.02 inches alike.
    auto gapTrace = [](const SettingsStore& s) { return double(s.SizeGrid[0][0]); };
    auto setGapTrace = [](SettingsStore& s, double v) { s.SizeGrid[0][0] = int32_t(v); };
    // Widths sit in row 1 of the same grid. 5080 mm and 200 inches both come to 508000000 units,
    // which still fits in 32 bits. 0.0000001 mm is a hundredth of a unit and is refused.
    auto trace1 = [](const SettingsStore& s) { return double(s.SizeGrid[1][0]); };
    auto setTrace1 = [](SettingsStore& s, double v) { s.SizeGrid[1][0] = int32_t(v); };
    // Unit2 holds a sixth of the height: 0.0002 inches are 508 units, and 508 / 6 = 84.67 is
    // stored as 85. The limit applies to the full height, before the division.
    auto textH = [](const SettingsStore& s) { return double(s.TextSizes[1].Unit2); };
    auto setTextH = [](SettingsStore& s, double v) { s.TextSizes[1].Unit2 = int32_t(v); };
    // The halves show the rounding: 2.5 goes down to 2 and 3.5 up to 4, both to the even
    // neighbour.
    auto pick = [](const SettingsStore& s) { return double(s.PickValues[1]); };
    auto setPick = [](SettingsStore& s, double v) { s.PickValues[1] = int32_t(v); };
    // Angles are kept in thousandths of a degree, so 90 becomes 90000. Zero is refused.
    auto angle = [](const SettingsStore& s) { return s.AngleSnapValues[1] * 1.0; };
    auto setAngle = [](SettingsStore& s, double v) { s.AngleSnapValues[1] = int32_t(v); };
    // Page sizes are doubles in the unit of their entry, not design units. Entry 1 is in inches
    // and keeps fractions such as 2.26.
    auto pageX = [](const SettingsStore& s) { return s.DialogPageFormats[1].XSize; };
    auto setPageX = [](SettingsStore& s, double v) { s.DialogPageFormats[1].XSize = v; };
    // Entry 7 is in millimetres and is stored as a whole number: 210.4 becomes 210. 4368.4 is
    // refused although it would round to the permitted 4368, because the limit is checked first.
    auto pageMm = [](const SettingsStore& s) { return s.DialogPageFormats[7].XSize; };
    auto setPageMm = [](SettingsStore& s, double v) { s.DialogPageFormats[7].XSize = v; };
    // Board formats follow the same rule on their own array, here through column 3 and the Y size:
    // 99.6 is stored as 100.
    auto boardMm = [](const SettingsStore& s) { return s.DialogBoardFormats[7].YSize; };
    auto setBoardMm = [](SettingsStore& s, double v) { s.DialogBoardFormats[7].YSize = v; };
    // Bounds come as pairs where possible, one text on the limit and one just beyond it, so a
    // limit that moves or turns exclusive fails a row.
    const Case cases[] = {
        // recovery: the interval keeps its fraction; the plain reader stops at a comma
        {"Gen~4", 5, 1, "10.4", 0, interval, 5, setInterval, 10.4f},
        {"Gen~4", 5, 1, "0.6", 0, interval, 5, setInterval, 5},
        {"Gen~4", 5, 1, "59", 0, interval, 5, setInterval, 59},
        {"Gen~4", 5, 1, "59.4", 0, interval, 5, setInterval, 5},
        {"Gen~4", 5, 1, "30,5", 0, interval, 5, setInterval, 30},
        {"Gen~4", 5, 1, "", 0, interval, 5, setInterval, 5},
        {"Gen~4", 2, 1, "5,9", 0, undo, 3, setUndo, 5},
        {"Gen~4", 2, 1, "-1", 0, undo, 3, setUndo, 3},
        // bus/wire: 5080 to 508000 units, in either unit
        {"Siz~22", 2, 1, "0.2", 0, wire, 7, setWire, 508000},
        {"Siz~22", 2, 1, "0.2001", 0, wire, 7, setWire, 7},
        {"Siz~22", 2, 1, "0.002", 0, wire, 7, setWire, 5080},
        {"Siz~22", 2, 1, "0.0019", 0, wire, 7, setWire, 7},
        {"Siz~22", 2, 1, "x", 1, wire, 7, setWire, 7},
        // symbol line widths: 508 units to 1000 mm
        {"Siz~23", 1, 1, "1000", 1, sym, 7, setSym, 100000000},
        {"Siz~23", 1, 1, "1000.001", 1, sym, 7, setSym, 7},
        {"Siz~23", 1, 1, "0.00508", 1, sym, 7, setSym, 508},
        {"Siz~23", 1, 1, "0.00507", 1, sym, 7, setSym, 7},
        {"Siz~23", 1, 1, "0.02", 0, sym, 7, setSym, 50800},
        // schematic grid, snap, precision: column 1 inches, column 3 millimetres, whatever the unit shown
        {"Siz~24", 1, 1, "5", 1, schGridIn, 7, setSchGridIn, 12700000},
        {"Siz~24", 1, 1, "5.0001", 1, schGridIn, 7, setSchGridIn, 7},
        {"Siz~24", 1, 1, "0.001", 1, schGridIn, 7, setSchGridIn, 2540},
        {"Siz~24", 1, 1, "0.00099", 1, schGridIn, 7, setSchGridIn, 7},
        {"Siz~24", 1, 3, "127", 0, schGridMm, 7, setSchGridMm, 12700000},
        {"Siz~24", 1, 3, "127.001", 0, schGridMm, 7, setSchGridMm, 7},
        {"Siz~24", 1, 3, "0.0254", 0, schGridMm, 7, setSchGridMm, 2540},
        {"Siz~25", 1, 1, "1", 0, schSnapIn, 7, setSchSnapIn, 2540000},
        {"Siz~25", 1, 1, "1.5", 0, schSnapIn, 7, setSchSnapIn, 7},
        {"Siz~25", 1, 3, "25.4", 0, schSnapMm, 7, setSchSnapMm, 2540000},
        {"Siz~25", 1, 3, "26", 0, schSnapMm, 7, setSchSnapMm, 7},
        {"Siz~26", 1, 3, "0.00254", 0, schPrecMm, 7, setSchPrecMm, 254},
        {"Siz~26", 1, 3, "25.41", 0, schPrecMm, 7, setSchPrecMm, 7},
        {"Siz~36", 1, 1, "5", 0, layGridIn, 7, setLayGridIn, 12700000},
        {"Siz~36", 1, 1, "5.1", 0, layGridIn, 7, setLayGridIn, 7},
        {"Siz~36", 1, 3, "0.0254", 0, layGridMm, 7, setLayGridMm, 2540},
        {"Siz~36", 1, 3, "0.025", 0, layGridMm, 7, setLayGridMm, 7},
        {"Siz~37", 1, 1, "1", 1, laySnapIn, 7, setLaySnapIn, 2540000},
        {"Siz~38", 1, 1, "0.0001", 0, layPrecIn, 7, setLayPrecIn, 254},
        {"Siz~38", 1, 1, "0.00009", 0, layPrecIn, 7, setLayPrecIn, 7},
        // layout sizes: air gaps 1 to 50800 units, widths 1 unit to 5080 mm
        {"Siz~33", 1, 1, "0.5", 1, gapTrace, 7, setGapTrace, 50000},
        {"Siz~33", 1, 1, "0.508", 1, gapTrace, 7, setGapTrace, 50800},
        {"Siz~33", 1, 1, "0.02", 0, gapTrace, 7, setGapTrace, 50800},
        {"Siz~33", 1, 1, "0.6", 1, gapTrace, 7, setGapTrace, 7},
        {"Siz~32", 1, 1, "5080", 1, trace1, 7, setTrace1, 508000000},
        {"Siz~32", 1, 1, "200", 0, trace1, 7, setTrace1, 508000000},
        {"Siz~32", 1, 1, "5081", 1, trace1, 7, setTrace1, 7},
        {"Siz~32", 1, 1, "0.0000001", 1, trace1, 7, setTrace1, 7},
        {"Siz~32", 1, 1, "-1", 1, trace1, 7, setTrace1, 7},
        // text heights: 508 units to 100 mm, kept as sixths
        {"Siz~21", 1, 1, "0.0002", 0, textH, 7, setTextH, 85},
        {"Siz~21", 1, 1, "0.00019", 0, textH, 7, setTextH, 7},
        {"Siz~21", 1, 1, "100", 1, textH, 7, setTextH, 1666667},
        // halves to even
        {"Siz~12", 1, 1, "2.5", 0, pick, 7, setPick, 2},
        {"Siz~12", 1, 1, "3.5", 0, pick, 7, setPick, 4},
        {"Siz~11", 1, 1, "90", 0, angle, 7, setAngle, 90000},
        {"Siz~11", 1, 1, "0", 0, angle, 7, setAngle, 7},
        // page and board formats: limits checked on the typed number
        {"For~1", 1, 2, "172", 0, pageX, 3, setPageX, 172},
        {"For~1", 1, 2, "172.1", 0, pageX, 3, setPageX, 3},
        {"For~1", 1, 2, "0", 0, pageX, 3, setPageX, 3},
        {"For~1", 1, 2, "2.26", 0, pageX, 3, setPageX, 2.26},
        {"For~1", 7, 2, "210.4", 0, pageMm, 3, setPageMm, 210},
        {"For~1", 7, 2, "4368.4", 0, pageMm, 3, setPageMm, 3},
        {"For~1", 7, 2, "4368", 0, pageMm, 3, setPageMm, 4368},
        {"For~2", 7, 3, "99.6", 0, boardMm, 3, setBoardMm, 100},
        {"For~2", 7, 3, "4368.4", 0, boardMm, 3, setBoardMm, 3},
        {"For~2", 7, 3, "-5", 0, boardMm, 3, setBoardMm, 3},
    };
    for (const Case& c : cases) {
        // Names the row in every failure message, since a failed EXPECT_NEAR lets the loop go on
        // to the next one.
        SCOPED_TRACE(QStringLiteral("%1 (%2, %3) \"%4\" unit %5")
                         .arg(QString::fromLatin1(c.key))
                         .arg(c.row)
                         .arg(c.col)
                         .arg(QString::fromLatin1(c.typed))
                         .arg(c.unit)
                         .toStdString());
        load();
        // Must come after load(), which would overwrite the planted value, and before the edit.
        c.set(store, c.before);
        // The unit scale stays at its default of 100000 per millimetre, on which the expected
        // numbers rest.
        EditEnv e{store};
        e.displayUnit = c.unit;
        // The text goes in as typed, with list choice 0. The returned outcome is not looked at;
        // only the stored value counts here.
        ApplyCellValue(QString::fromLatin1(c.key), QString::fromLatin1(c.typed), c.row, c.col, 0, e);
        // Whole-number fields have to match exactly under this tolerance, which only gives room to
        // the floating-point ones.
        EXPECT_NEAR(c.field(store), c.stored, 1e-6) << c.key << " " << c.typed;
    }
}

}  // namespace
}  // namespace oxl::main::options
