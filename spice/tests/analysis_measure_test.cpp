// The measure dialog on the amplifier's transistor: an operating point shows the collector current, the
// transient saves exactly the ticked quantities.
#include <QApplication>

#include "platform/forms/controls/tests/control_input.h"
#include "platform/os/keys.h"
#include "shared/helpers/design_helpers.h"
#include "shared/spicedata/spice_numbers.h"
#include "spice/analysis/SPICIPRD.h"
#include "spice/tests/analysis_fixture.h"

namespace {

class MeasureTest : public RunAnalysisTest {
protected:
    void SetUp() override {
        RunAnalysisTest::SetUp();
        circuit("AMPLIFIER");
    }
    SPICIPRD& dialog() {
        SPICIPRD& d = ctx.forms().load<SPICIPRD>(ctx, m, comp("Q1"));
        d.runServices = [this] { return services; };
        return d;
    }
    // The collector current by hand: Thevenin divider, BF 100, IS 1e-14 at 27 C.
    static double collectorCurrent() {
        const double vth = 12 * 10.0 / 57, rth = 47e3 * 10e3 / 57e3,
                     vt = 1.380649e-23 * 300.15 / 1.602176634e-19;
        double lo = 1e-12, hi = vth / rth, ib = 0;
        for (int i = 0; i < 200; ++i) {
            ib = (lo + hi) / 2;
            const double f = vth - ib * rth - vt * std::log(100 * ib / 1e-14) - 101 * ib * 1e3;
            (f > 0 ? lo : hi) = ib;
        }
        return 100 * ib;
    }
};

TEST_F(MeasureTest, OperatingPointShowsTheCollectorCurrentOfThisRunOnly) {
    SPICIPRD& d = dialog();
    const int q = comp("Q1");
    EXPECT_EQ(d.caption(), QStringLiteral("Measure Parameters - Q%1 [Q1]").arg(q));
    const int ic = d.measureRow(QStringLiteral("ic")), gm = d.measureRow(QStringLiteral("gm"));
    ASSERT_GT(ic, 0);
    ASSERT_GT(gm, 0);
    EXPECT_EQ(d.F_Params->TextMatrix(ic, 0), QStringLiteral("Collector current [ic]"));
    EXPECT_EQ(d.F_Params->TextMatrix(ic, 2), QStringLiteral("A"));
    EXPECT_EQ(d.F_Params->TextMatrix(ic, 3), QStringLiteral("No"));
    // Ctrl+F1 from the grid shows the module's help.
    d.show();
    const size_t helpCalls = platform.helpRecord().calls.size();
    testkit::pressKey(d.F_Params, os::vk::F1);
    EXPECT_EQ(platform.helpRecord().calls.size(), helpCalls);
    testkit::pressKey(d.F_Params, os::vk::F1, os::shift::Ctrl);
    EXPECT_GT(platform.helpRecord().calls.size(), helpCalls);
    // Nothing ticked: message 301, no run; the marks are stored all the same.
    script.onMessageBox(ui::containing(QStringLiteral("No Output Parameter selected for measurement")))
        .answer(ui::Answer::OK);
    d.F_Accept_Click(1);
    EXPECT_TRUE(RunState(m).EngineCommands.isEmpty());
    // Ticked by a click, shown "Yes"; a second click takes it back.
    d.F_Params_CellClick(gm);
    d.F_Params_CellClick(gm);
    EXPECT_EQ(d.F_Params->TextMatrix(gm, 3), QStringLiteral("No"));
    d.F_Params_CellClick(ic);
    EXPECT_EQ(d.F_Params->TextMatrix(ic, 3), QStringLiteral("Yes"));
    EXPECT_EQ(d.BuildMeasureSaveCommand(), QStringLiteral("save @q%1[ic]").arg(q));

    // The marks' table of the user's last run stays as it was.
    sd::ImportedResultsTable() = {sd::ResultEntry{1, 3, -1, {}, {}, 1.5, 0, {}, {}}};
    d.F_Accept_Click(1);
    const QStringList& lines = RunState(m).EngineCommands;
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[lines.size() - 2], QStringLiteral("save @q%1[ic]").arg(q));
    EXPECT_EQ(lines.back(), QStringLiteral("op"));
    EXPECT_FALSE(console->lastRunFailed());
    const QString shown = d.F_Params->TextMatrix(ic, 1);
    ASSERT_FALSE(shown.isEmpty());
    const double value = shared::TextToFloat(shown);
    EXPECT_NEAR(value, collectorCurrent(), 0.02 * collectorCurrent()) << shown.toStdString();
    EXPECT_TRUE(d.F_Params->TextMatrix(gm, 1).isEmpty());  // not ticked: no value
    ASSERT_EQ(sd::ImportedResultsTable().size(), 1u);
    EXPECT_EQ(sd::ImportedResultsTable()[0].Value, 1.5);
    // The tick is stored with the instance parameters.
    std::vector<sd::ParamValueRow> rows;
    int32_t status = 1;
    sd::ReadElementParams(status, q, sd::ProfileTables(), d.CurrentSpiceDefinition.ParamCount,
                          d.CurrentSpiceDefinition.FirstParam, rows);
    ASSERT_EQ(status, 0);
    int marked = 0;
    for (const auto& r : rows) marked += r.Mark == 1 ? 1 : 0;
    EXPECT_EQ(marked, 1);

    // A run the engine cannot do: the old value is not shown again.
    FailingConsole failing;
    services.console = &failing;
    script.onMessageBox(ui::containing(QStringLiteral("no values were measured"))).answer(ui::Answer::OK);
    d.F_Accept_Click(1);
    EXPECT_TRUE(d.F_Params->TextMatrix(ic, 1).isEmpty());
}

TEST_F(MeasureTest, TransientSavesExactlyTheTickedQuantities) {
    SPICIPRD& d = dialog();
    const int q = comp("Q1");
    d.F_Params_CellClick(d.measureRow(QStringLiteral("ic")));
    d.F_Params_CellClick(d.measureRow(QStringLiteral("ib")));
    // Without a final time there is no transient to run: the dialog says so and stays.
    d.typeTranValue(1, QStringLiteral("0"));
    script.onMessageBox(ui::containing(QStringLiteral("final time"))).answer(ui::Answer::OK);
    d.F_Accept_Click(0);
    EXPECT_FALSE(RunState(m).RunRequested);
    d.typeTranValue(0, QStringLiteral("10u"));
    d.typeTranValue(1, QStringLiteral("1m"));
    d.typeTranValue(2, QStringLiteral("5m"));  // past the final time: start and max step become 0
    EXPECT_EQ(d.TranRecord.StartTime, 0);
    EXPECT_TRUE(d.F_Command->text().startsWith(QStringLiteral("tran ")));
    // A time emptied with the Delete key is taken as 0 when the cell is left, as the preview then shows.
    d.show();
    QApplication::processEvents();
    testkit::clickCell(*d.F_ANParams, 3, 1);
    ASSERT_NE(d.F_ANParams->cellEditor(), nullptr);
    d.TranRecord.MaxStep = 1e-6;  // as if stored before
    d.F_ANParams->setTextMatrix(3, 1, FormatSpiceValue(1e-6, QStringLiteral("s"), -6, 0));
    testkit::clickCell(*d.F_ANParams, 3, 1);
    ASSERT_NE(d.F_ANParams->cellEditor(), nullptr);
    QTest::keyClick(d.F_ANParams->cellEditor(), Qt::Key_Delete);
    testkit::clickCell(*d.F_ANParams, 0, 1);  // left for another cell, without Enter
    EXPECT_EQ(d.TranRecord.MaxStep, 0);
    EXPECT_FALSE(d.F_ANParams->TextMatrix(3, 1).trimmed().isEmpty());
    d.F_Accept_Click(0);
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(RunState(m).RunRequested);
    ASSERT_EQ(RunMeasuredTransient(RunState(m), services), RunOutcome::Done);
    EXPECT_TRUE(RunState(m).EngineCommands.contains(QStringLiteral("save @q%1[ic] @q%1[ib]").arg(q)));
    ASSERT_EQ(published.size(), 1u);
    QStringList names;
    for (const auto& c : published[0].curves) names << QString::fromStdString(c.name);
    EXPECT_EQ(names.size(), 3) << names.join(u',').toStdString();  // time and the two quantities
    // The viewer gets the engine's names of the device quantities.
    EXPECT_TRUE(names.contains(QStringLiteral("@q%1(ic)").arg(q))) << names.join(u',').toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("@q%1(ib)").arg(q)));
    // Without a request nothing runs.
    EXPECT_EQ(RunMeasuredTransient(RunState(m), services), RunOutcome::NotRun);
}

// The transient cells are read by the analysis dialog's one value reader, typed key by key into the focused
// cell editor: a second number or a text that is no value is refused with a note and the time kept; a decimal
// comma is the point. A time shown is the time held: the cell edited again gives it back unchanged.
TEST_F(MeasureTest, TransientCellsAreReadByTheOneValueReader) {
    SPICIPRD& d = dialog();
    d.show();
    d.activateWindow();
    QApplication::processEvents();
    auto type = [&](int row, const QString& keys, bool selectAll = true) {
        testkit::clickCell(*d.F_ANParams, row, 1);
        QWidget* editor = QApplication::focusWidget();
        ASSERT_NE(editor, nullptr);
        ASSERT_EQ(editor, d.F_ANParams->cellEditor());
        if (!selectAll) QTest::keyClick(editor, Qt::Key_End);
        QTest::keyClicks(editor, keys);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    };
    type(1, QStringLiteral("2m"));
    ASSERT_EQ(d.TranRecord.FinalTime, 2e-3);
    const struct {
        const char* typed;
        double finalTime;
        bool refused;
    } cases[] = {
        {"4.7 10", 2e-3, true}, {"1 2m", 2e-3, true},    {"abc", 2e-3, true},
        {"-1m", 2e-3, true},    {"1,5m", 1.5e-3, false}, {"1k", 1000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        type(1, QString::fromLatin1(c.typed));
        EXPECT_EQ(d.TranRecord.FinalTime, c.finalTime);
        EXPECT_EQ(d.F_Command->text().contains(QStringLiteral("refused")), c.refused)
            << d.F_Command->text().toStdString();
        if (c.refused) {
            EXPECT_TRUE(d.F_Command->text().contains(QString::fromLatin1(c.typed)));
        }
        // The cell shows the time held, in a text that reads back as it.
        const shared::ValueReading shown = shared::ReadValueText(d.F_ANParams->TextMatrix(1, 1), true);
        EXPECT_TRUE(shown.refusal.isEmpty());
        EXPECT_EQ(shown.value, c.finalTime) << d.F_ANParams->TextMatrix(1, 1).toStdString();
    }
    // Edited again (its last letter typed anew): the time stays the one shown, not six digits of it.
    type(1, QStringLiteral("1.23456789m"));
    const double held = d.TranRecord.FinalTime;
    EXPECT_DOUBLE_EQ(held, 1.23456789e-3);
    type(1, QStringLiteral("\bs"), false);
    EXPECT_EQ(d.TranRecord.FinalTime, held) << d.F_ANParams->TextMatrix(1, 1).toStdString();
    EXPECT_FALSE(d.F_Command->text().contains(QStringLiteral("refused")));
}

}  // namespace
