// The component thermal parameter dialog offscreen, on a component of the sample board.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <functional>

#include "oxlkrn/kernel.h"
#include "platform/forms/controls/tests/control_input.h"
#include "platform/testkit/input.h"
#include "thermal/dialogs/frmCmpThmParams.h"
#include "thermal/engine/handover.h"
#include "thermal/tests/thermal_fixture.h"

namespace oxl::thermal::testing {
namespace {

using ui::containing;

// Drives the component thermal parameter dialog with simulated input and compares the grid's text,
// the form's record and the record the engine holds. SetUp loads the sample board and selects U1;
// a test then adjusts the engine record and the units, and calls edit, which opens the dialog
// modally. The function given to edit runs while the dialog is open and has to close it with cmdOK
// or cmdCancel, which edit reports as true or false. The selection lives in st, so engineRecord
// and setRecord address the same component as the dialog.
class ComponentDialog : public ThermalTest {
protected:
    void SetUp() override {
        sampleBoard();
        // A fatal failure here keeps the test body from running, so no test works on an engine
        // without a board.
        ASSERT_TRUE(LoadBoardIntoEngine(ctx, st));
        select("U1", "7400");
    }
    // Writes only the selection fields in st, without an engine call, so it can be called again in
    // the middle of a test. A null partName gives part id 0, which the dialog shows as "none".
    void select(const char* name, const char* partName) {
        st.SelectedComponent = components[name];
        st.SelectedComponentName = QString::fromLatin1(name);
        st.SelectedPartId = partName ? parts[partName] : 0;
    }
    bool edit(std::function<void(frmCmpThmParams&)> drive) {
        // The handler has to be registered before EditComponentParameters, because that call
        // returns only after the dialog has closed. The handler holds its own copy of drive; what
        // drive itself captured by reference is still alive then, since edit has not returned.
        script.onModalForm(QStringLiteral("frmCmpThmParams"), [drive](QWidget& w) {
            // A cast to a reference throws on a widget of another class, so a wrong form under
            // this name is never driven.
            auto& f = dynamic_cast<frmCmpThmParams&>(w);
            // Events posted while the form opened are handled first, so drive does not act on a
            // half-shown form.
            QApplication::processEvents();
            drive(f);
        });
        return EditComponentParameters(ctx, st);
    }
    thm::ComponentThermalParams engineRecord() {
        thm::ComponentThermalParams p;
        // EXPECT and not ASSERT, because a gtest ASSERT cannot be used in a function that returns
        // a value. A failed read is reported and p is still returned.
        EXPECT_EQ(thm::THM_A_ComponentGet(st.SelectedComponent, p), 1);
        return p;
    }
    // The ASSERT leaves only this function: after a failure the calling test goes on.
    void setRecord(const thm::ComponentThermalParams& p) {
        ASSERT_EQ(thm::THM_A_ComponentSet(st.SelectedComponent, p), 1);
    }
};

TEST_F(ComponentDialog, ShowsTheRecordAndOkChangesTheNextResult) {
    thm::ComponentThermalParams p = engineRecord();
    // A low first power: the dialog later raises it from 0.1 W to 1.5 W, fifteen times as much,
    // which gives the final comparison a wide margin over its 5 degrees.
    p.maxPower = 0.1;
    p.duty = 100;
    setRecord(p);
    ASSERT_TRUE(RunThermalAnalysis(ctx, st, host));
    int32_t comp = 0;
    double before = 0, tj = 0;
    // The point lies on U1, so the return value is 1 (component hit) and the third argument
    // receives its case temperature.
    ASSERT_EQ(thm::THM_A_TemperatureGet(50 * kMm, 22 * kMm, comp, before, tj), 1);

    EXPECT_TRUE(edit([&](frmCmpThmParams& f) {
        EXPECT_EQ(f.windowTitle(), "Thermal parameters: U1(7400)");
        forms::O2kGrid& g = *f.ogrdCmpThmParams;
        EXPECT_EQ(g.TextMatrix(1, 1), "Grid Array (PGA) Ceramic");  // code 31
        EXPECT_EQ(g.TextMatrix(3, 1), "0.1 W");
        EXPECT_EQ(g.TextMatrix(4, 1), "40.0 \u00B0C/W");
        EXPECT_EQ(g.TextMatrix(6, 1), "100 %");
        // A row that does not apply gets height 0 instead of being removed, so the row numbers
        // used in these tests stay the same with and without a fan.
        EXPECT_EQ(g.RowHeight(9), 0);  // no fan: its speed is hidden
        // The heading rows show their caption and "Value", each in its own cell.
        for (int r : {0, 7}) {
            EXPECT_EQ(g.columnSpan(r, 0), 1) << r;
            EXPECT_EQ(g.TextMatrix(r, 1), "Value");
        }
        testkit::simulateEdit(g, 3, 1, "1.5");
        EXPECT_EQ(f.record.maxPower, 1.5);
        EXPECT_EQ(g.TextMatrix(3, 1), "1.5 W");
        // The number is the position in the list and not the package code: position 20 stores code
        // 30.
        testkit::simulateListPick(g, 1, 1, 20);  // Flatpack (SMD) Plastic
        EXPECT_EQ(f.record.packageCode, 30);
        testkit::click(f.cmdOK);
    }));
    const thm::ComponentThermalParams after = engineRecord();
    EXPECT_EQ(after.maxPower, 1.5);
    EXPECT_EQ(after.packageCode, 30);
    // The component's stored record has to match too, byte for byte. Its second field is 0 here,
    // whereas a record taken over from an older object carries the component's id there.
    const auto bytes = thm::EncodeComponentRecord({3, 0, after});
    EXPECT_EQ(componentRecord(st.SelectedComponent), std::vector<uint8_t>(bytes.begin(), bytes.end()));
    // The edit shows in the temperatures only after another run. Reading the same point again
    // leaves U1's changed record as the only difference.
    ASSERT_TRUE(RunThermalAnalysis(ctx, st, host));
    double now = 0;
    ASSERT_EQ(thm::THM_A_TemperatureGet(50 * kMm, 22 * kMm, comp, now, tj), 1);
    EXPECT_GT(now, before + 5);
}

// A number typed with a minus is refused with a note and the old value stays: dropping the sign stored
// "-5" as 5, a value the user never typed.
TEST_F(ComponentDialog, EditsAreConvertedClampedAndANumberWithAMinusIsRefused) {
    thm::ComponentThermalParams p = engineRecord();
    // Code 3 opens as code 30 in the form's record. As the dialog is cancelled, the engine must
    // still hold 3 at the end.
    p.packageCode = 3;
    p.minPower = 0.2;
    p.maxPower = 1;
    setRecord(p);
    // Unit 0 gives °F/W for the resistances, and length unit 0 gives ft/s for the fan speed. The
    // record itself stays in °C/W and m/s.
    st.TemperatureUnit = 0;
    st.LengthUnit = 0;
    EXPECT_FALSE(edit([&](frmCmpThmParams& f) {
        forms::O2kGrid& g = *f.ogrdCmpThmParams;
        EXPECT_EQ(g.TextMatrix(1, 1), "Flatpack (SMD) Plastic");
        EXPECT_EQ(f.record.packageCode, 30);
        // The test did not set this resistance, so the value to be kept and its text are read from
        // the open dialog.
        const double rjc = f.record.rjc;
        const QString rjcShown = g.TextMatrix(4, 1);
        const struct {
            int row;
            const char* typed;
            double kept;
            QString shown;
        } refused[] = {{3, "-5", 1.0, QStringLiteral("1.0 W")},
                       {2, "-0.3", 0.2, QStringLiteral("0.2 W")},
                       {4, " -90", rjc, rjcShown}};
        for (const auto& c : refused) {
            SCOPED_TRACE(c.typed);
            // The box has to be announced before the edit that raises it. The text is trimmed
            // because the note shows the number without its leading blank: " -90" is reported as
            // "-90", so a blank does not hide the sign.
            script
                .onMessageBox(
                    containing(QStringLiteral("Out of Range: ") + QString::fromLatin1(c.typed).trimmed()))
                .answer(ui::Answer::OK);
            testkit::simulateEdit(g, c.row, 1, QString::fromLatin1(c.typed));
            // An empty list proves that the announced box really came up; without this check a
            // silent refusal would pass.
            EXPECT_TRUE(script.pending().isEmpty()) << "no note";
            EXPECT_DOUBLE_EQ(c.row == 3   ? f.record.maxPower
                             : c.row == 2 ? f.record.minPower
                                          : f.record.rjc,
                             c.kept);
            EXPECT_EQ(g.TextMatrix(c.row, 1), c.shown);
        }
        // The order of the next edits matters, since each power is limited by the other. With the
        // maximum at 5, a minimum of 7 becomes 5; with the minimum back at 0.2, a maximum of 0.1
        // becomes 0.2.
        testkit::simulateEdit(g, 3, 1, "5");
        EXPECT_EQ(f.record.maxPower, 5);
        EXPECT_EQ(g.TextMatrix(3, 1), "5.0 W");
        testkit::simulateEdit(g, 2, 1, "7");  // above the maximum power
        EXPECT_EQ(f.record.minPower, 5);
        testkit::simulateEdit(g, 2, 1, "0.2");
        testkit::simulateEdit(g, 3, 1, "0.1");  // below the minimum power
        EXPECT_EQ(f.record.maxPower, 0.2);
        testkit::simulateEdit(g, 4, 1, "90");  // °F/W
        // A degree Fahrenheit is 5/9 of a degree Celsius, so 90 °F/W is stored as 90 * 5 / 9 = 50
        // °C/W while the cell goes on showing 90.
        EXPECT_DOUBLE_EQ(f.record.rjc, 50);
        EXPECT_EQ(g.TextMatrix(4, 1), "90.0 \u00B0F/W");
        testkit::simulateEdit(g, 6, 1, "150");
        EXPECT_EQ(f.record.duty, 100);
        testkit::simulateCheck(g, 8, 1);
        EXPECT_EQ(f.record.fan, 1);
        EXPECT_GT(g.RowHeight(9), 0);
        testkit::simulateEdit(g, 9, 1, "1000");  // ft/s: 304.8 m/s, clamped
        EXPECT_EQ(f.record.fanSpeed, 250);
        // The heat sink is checked before the interface because the interface depends on it;
        // clearing the heat sink below clears both flags and hides their rows.
        testkit::simulateCheck(g, 10, 1);
        testkit::simulateCheck(g, 12, 1);
        EXPECT_EQ(f.record.interface, 1);
        EXPECT_GT(g.RowHeight(13), 0);
        testkit::simulateCheck(g, 10, 1);  // no heat sink: no interface either
        EXPECT_EQ(f.record.heatSink, 0);
        EXPECT_EQ(f.record.interface, 0);
        for (int r : {11, 12, 13}) EXPECT_EQ(g.RowHeight(r), 0) << r;
        testkit::click(f.cmdCancel);  // nothing reaches the engine
    }));
    // The form's record was changed many times, but Cancel drops it: the engine has the values set
    // at the start, even the code 3 that the dialog had shown as 30.
    EXPECT_EQ(engineRecord().maxPower, 1);
    EXPECT_EQ(engineRecord().packageCode, 3);
}

// A value typed key by key into the focused cell shows every digit it holds (not the two or six decimals of
// the cell's form), so the cell edited again keeps it; in either temperature unit.
TEST_F(ComponentDialog, ACellShowsEveryDigitItsValueHolds) {
    thm::ComponentThermalParams p = engineRecord();
    p.minPower = 0.2;
    // The maximum of 1 W leaves room for the typed minimum of 0.1234567, which would otherwise be
    // clamped and lose its digits.
    p.maxPower = 1;
    setRecord(p);
    // Types as a user does, through the real focus. With replace the keys take the place of the
    // whole value; without it the End key first puts the cursor behind the text. The focus is
    // looked up again for Return, and a failed ASSERT leaves only this lambda.
    auto type = [](forms::O2kGrid& g, int row, const QString& keys, bool replace) {
        testkit::clickCell(g, row, 1);
        QWidget* editor = QApplication::focusWidget();
        ASSERT_NE(editor, nullptr);
        ASSERT_EQ(editor, g.cellEditor());
        if (!replace) QTest::keyClick(editor, Qt::Key_End);
        QTest::keyClicks(editor, keys);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    };
    // Unit 0 is the harder case: 1.2345 °F/W is stored as about 0.68583 °C/W, and converting it
    // back for display must still give text that starts with 1.2345.
    for (int unit : {1, 0}) {
        SCOPED_TRACE(unit);
        st.TemperatureUnit = unit;
        EXPECT_FALSE(edit([&](frmCmpThmParams& f) {
            forms::O2kGrid& g = *f.ogrdCmpThmParams;
            const struct {
                int row;
                const char* typed;
                std::function<double(const thm::ComponentThermalParams&)> field;
            } cases[] = {
                {2, "0.1234567", [](const thm::ComponentThermalParams& r) { return r.minPower; }},
                {4, "1.2345", [](const thm::ComponentThermalParams& r) { return r.rjc; }},
                {5, "12.345", [](const thm::ComponentThermalParams& r) { return r.rca; }},
            };
            for (const auto& c : cases) {
                SCOPED_TRACE(c.typed);
                type(g, c.row, QString::fromLatin1(c.typed), true);
                // The value held is read from the record and not computed from the typed text, so
                // the same check serves both units.
                const double held = c.field(f.record);
                EXPECT_TRUE(g.TextMatrix(c.row, 1).startsWith(QString::fromLatin1(c.typed)))
                    << g.TextMatrix(c.row, 1).toStdString();
                // Edited again: its last letter typed anew.
                const QString shown = g.TextMatrix(c.row, 1);
                // Backspace and the last character again make a complete edit that leaves the text
                // as it was. The exact comparison that follows fails if the cell had shown fewer
                // digits than the record holds.
                type(g, c.row, QStringLiteral("\b") + shown.right(1), false);
                EXPECT_EQ(c.field(f.record), held) << g.TextMatrix(c.row, 1).toStdString();
            }
            testkit::click(f.cmdCancel);
        }));
    }
}

// A press on a row's label makes the row's value cell current, so what the user types next is the row's
// value. The grid moved to the pressed label cell after the dialog had chosen the value column: the label
// stayed current and the typed value went nowhere.
TEST_F(ComponentDialog, APressOnARowsLabelTakesTheTypedValueIntoTheRow) {
    thm::ComponentThermalParams p = engineRecord();
    p.minPower = 0.2;
    p.maxPower = 1;
    p.duty = 100;
    setRecord(p);
    st.TemperatureUnit = 0;  // °F/W for the junction-to-case resistance
    EXPECT_FALSE(edit([&](frmCmpThmParams& f) {
        forms::O2kGrid& g = *f.ogrdCmpThmParams;
        // The same keys, "12" and Return, go into each row: the minimum power is clamped to the
        // maximum of 1 W, the duty takes 12 as it is, and 12 °F/W is stored as 12 * 5 / 9, about
        // 6.667 °C/W.
        const struct {
            int row;
            double (*field)(const thm::ComponentThermalParams&);
            double stored;
            QString shown;
        } cases[] = {{2, [](const thm::ComponentThermalParams& r) { return r.minPower; }, 1,
                      QStringLiteral("1.0 W")},  // clamped
                     {6, [](const thm::ComponentThermalParams& r) { return double(r.duty); }, 12,
                      QStringLiteral("12 %")},
                     {4, [](const thm::ComponentThermalParams& r) { return r.rjc; }, 12 * 5.0 / 9,
                      QStringLiteral("12.0 \u00B0F/W")}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.row);
            // The press goes to column 0, the label, yet column 1 has to be current afterwards.
            QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, g.cellRect(c.row, 0).center());
            EXPECT_EQ(g.Row(), c.row);
            EXPECT_EQ(g.Col(), 1);
            for (Qt::Key k : {Qt::Key_1, Qt::Key_2, Qt::Key_Return}) {
                // The focus is looked up for each key, because the first key can open the cell's
                // editor and move the focus there from the grid.
                QWidget* focus = QApplication::focusWidget();
                ASSERT_NE(focus, nullptr);
                QTest::keyClick(focus, k);
            }
            // A tolerance is needed because 12 * 5 / 9 has no exact binary value.
            EXPECT_NEAR(c.field(f.record), c.stored, 1e-9);
            EXPECT_EQ(g.TextMatrix(c.row, 1), c.shown);
        }
        testkit::click(f.cmdCancel);
    }));
}

TEST_F(ComponentDialog, CoolingAidsNeedTheirValuesBeforeOk) {
    const thm::ComponentThermalParams before = engineRecord();
    // Both boxes are announced in the order the two refused OK clicks raise them: first the fan
    // without a speed, then the heat sink without a resistance.
    script.onMessageBox(containing("Fan speed should be a non-zero value")).answer(ui::Answer::OK);
    script.onMessageBox(containing("Thermal resistance of Heatsink")).answer(ui::Answer::OK);
    EXPECT_FALSE(edit([&](frmCmpThmParams& f) {
        forms::O2kGrid& g = *f.ogrdCmpThmParams;
        testkit::simulateCheck(g, 8, 1);
        testkit::click(f.cmdOK);
        // A refused OK leaves the dialog open, so the missing value can still be entered.
        EXPECT_TRUE(f.isVisible());
        testkit::simulateEdit(g, 9, 1, "2");
        testkit::simulateCheck(g, 10, 1);
        testkit::click(f.cmdOK);
        EXPECT_TRUE(f.isVisible());
        testkit::click(f.cmdCancel);
    }));
    // Comparing the whole record shows that neither refused OK passed a part of the edits to the
    // engine.
    EXPECT_EQ(engineRecord(), before);
}

TEST_F(ComponentDialog, DefaultsComeFromTheThermalLibraryOrFixedValues) {
    EXPECT_TRUE(edit([&](frmCmpThmParams& f) {
        // Default fills only the form's record; the engine gets the values with OK, as the duty of
        // 50 read after closing shows.
        testkit::click(f.cmdDefault);
        EXPECT_EQ(f.record.packageCode, 31);  // "7400" in STANDARD.TAL
        EXPECT_EQ(f.record.maxPower, 0.1);
        EXPECT_EQ(f.record.rjc, 40);
        EXPECT_EQ(f.record.duty, 50);
        testkit::click(f.cmdOK);
    }));
    EXPECT_EQ(engineRecord().duty, 50);
    // Only the selection changes here; the board stays loaded from SetUp.
    select("R1", nullptr);  // no part: "none" is in no library
    EXPECT_FALSE(edit([&](frmCmpThmParams& f) {
        EXPECT_EQ(f.windowTitle(), "Thermal parameters: R1(none)");
        testkit::click(f.cmdDefault);
        EXPECT_EQ(f.ogrdCmpThmParams->TextMatrix(1, 1), "Special Shape Plastic");
        EXPECT_EQ(f.record.minPower, 0.01);
        EXPECT_EQ(f.record.maxPower, 0.02);
        EXPECT_EQ(f.record.rjc, 30);
        EXPECT_EQ(f.record.rca, 70);
        EXPECT_EQ(f.record.duty, 50);
        testkit::click(f.cmdCancel);
    }));
}

// A damaged STANDARD.TAL is named, and the component keeps its own values: after the message the fixed
// values of a part in no library stood in for the component's own, as if its part were unknown.
TEST_F(ComponentDialog, ADamagedThermalLibraryIsNamedAndTheComponentKeepsItsValues) {
    thm::ComponentThermalParams own = engineRecord();
    // These values all differ from the fixed ones (0.01, 0.02, 30, 70 and 50), so a fallback to
    // them could not go unnoticed.
    own.minPower = 0.2;
    own.maxPower = 1.5;
    own.rjc = 12;
    own.rca = 34;
    own.duty = 80;
    setRecord(own);
    // Read back so that the later comparisons use the record exactly as the engine keeps it.
    own = engineRecord();
    // The library folder holds one STANDARD.TAL whose "7400" line is cut short.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("lib")));
    const QString lib = dir.filePath(QStringLiteral("lib"));
    {
        // The two files live in a block of their own: leaving it closes them and writes out their
        // buffers before the dialog looks for the library.
        QFile tal(lib + QStringLiteral("/STANDARD.TAL"));
        ASSERT_TRUE(tal.open(QIODevice::WriteOnly));
        tal.write("OXTAL 1\n7400,31,0,0.05\n");
        QFile settings(ini);
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write("[Oxlen2K]\nLibDir=" + QFile::encodeName(lib) + "\n");
    }
    script.onMessageBox(containing(QStringLiteral("STANDARD.TAL"))).answer(ui::Answer::OK);
    EXPECT_TRUE(edit([&](frmCmpThmParams& f) {
        const QString shown = f.ogrdCmpThmParams->TextMatrix(1, 1);
        testkit::click(f.cmdDefault);
        EXPECT_TRUE(script.pending().isEmpty()) << "the damaged library was not named";
        EXPECT_EQ(f.record, own);
        EXPECT_EQ(f.ogrdCmpThmParams->TextMatrix(1, 1), shown);
        // The damaged library does not block OK: the component's own values are written back
        // unchanged.
        testkit::click(f.cmdOK);
    }));
    EXPECT_EQ(engineRecord(), own);
    bool named = false;
    // One and the same box has to contain both the reason and the file name; the announced pattern
    // above checked only the file name.
    for (const auto& shownBox : script.record())
        named |= shownBox.text.contains(QStringLiteral("Damaged thermal library")) &&
                 shownBox.text.contains(QStringLiteral("STANDARD.TAL"));
    EXPECT_TRUE(named);
}

}  // namespace
}  // namespace oxl::thermal::testing
