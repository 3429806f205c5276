// The analysis dialog's option, node voltage, print, plot and Fourier pages: what each stores, the netlist
// lines the stored records give, and that the engine takes them.
#include <QRegularExpression>
#include <functional>

#include "platform/forms/controls/tests/control_input.h"
#include "platform/os/keys.h"
#include "platform/testkit/input.h"
#include "shared/spicedata/spice_numbers.h"
#include "spice/tests/analysis_fixture.h"

namespace {

class AnalysisPagesTest : public RunAnalysisTest {
protected:
    SPICANAL& dialog() {
        SPICANAL& d = ctx.forms().load<SPICANAL>(ctx, m);
        d.runServices = [this] { return services; };
        d.show();
        return d;
    }
    QByteArray netlist() const {
        QFile cir(tmp.path() + QStringLiteral("/OXSPICE.CIR"));
        return cir.open(QIODevice::ReadOnly) ? cir.readAll() : QByteArray();
    }
    QString consoleMessages() const {
        QStringList m;
        for (int i = 0; i < console->F_SimMessage->count(); ++i) m << console->F_SimMessage->item(i)->text();
        return m.join(u'\n');
    }
    void reopen() {
        const QString file = tmp.path() + QStringLiteral("/ROUND.OPB");
        ctx.forms().unloadAll();
        console = &ctx.forms().load<SPICEXES>(ctx);
        services.console = console;
        ASSERT_NE(DB_SaveDataBase(file.toLocal8Bit().constData()), 0);
        DB_DiscardDataBase();
        ASSERT_NE(DB_LoadDataBase(file.toLocal8Bit().constData()), 0);
        circuit("MAINHIER");
    }
    // Clicks a grid cell as the user does.
    static void click(forms::O2kGrid& g, int row, int col) {
        g.scrollTo(g.model()->index(row, col));
        QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, g.cellRect(row, col).center());
    }
};

TEST_F(AnalysisPagesTest, OptionsPageStoresTheOptionsThatReachTheEngine) {
    SPICANAL& d = dialog();
    d.tvAnalysis_NodeClick(QStringLiteral("SIMVAR"));
    EXPECT_TRUE(d.frameIniconsetup->isVisible());
    EXPECT_FALSE(d.cmdRunanalysis->isVisible());
    EXPECT_FALSE(d.cmdAnaccept->isVisible());
    forms::O2kGrid& g = *d.grdIniconditions;
    const int reltol = d.optionRow(QStringLiteral("RELTOL=")),
              method = d.optionRow(QStringLiteral("METHOD="));
    const int noop = d.optionRow(QStringLiteral("NOOPITER")), vntol = d.optionRow(QStringLiteral("VNTOL="));
    ASSERT_GT(reltol, 0);
    ASSERT_GT(method, 0);
    ASSERT_GT(noop, 0);
    ASSERT_GT(vntol, 0);
    EXPECT_EQ(g.TextMatrix(0, 2), QStringLiteral("Value"));
    EXPECT_EQ(g.TextMatrix(vntol, 0), QStringLiteral("VNTOL(V)"));
    // Not set: "No" for an on/off option, nothing for a choice.
    EXPECT_EQ(g.TextMatrix(noop, 2), QStringLiteral("No "));
    EXPECT_EQ(g.TextMatrix(method, 2), QStringLiteral(" "));
    // Clicks: on/off twice is back, a choice runs through its two values and "not set".
    click(g, noop, 2);
    EXPECT_EQ(g.TextMatrix(noop, 2), QStringLiteral("Yes "));
    click(g, noop, 2);
    EXPECT_EQ(g.TextMatrix(noop, 2), QStringLiteral("No "));
    click(g, method, 2);
    EXPECT_EQ(g.TextMatrix(method, 2), QStringLiteral("TRAP "));
    click(g, method, 2);
    EXPECT_EQ(g.TextMatrix(method, 2), QStringLiteral("GEAR "));
    click(g, method, 0);  // the caption column changes nothing
    EXPECT_EQ(g.TextMatrix(method, 2), QStringLiteral("GEAR "));
    // Typed values: a decimal comma, an engineering suffix on a unit option, a negative value refused.
    d.typeOptionValue(reltol, QStringLiteral("0,0001"));
    EXPECT_DOUBLE_EQ(d.OptionValueList[size_t(reltol - 1)].Value, 1e-4);
    d.typeOptionValue(vntol, QStringLiteral("2u"));
    EXPECT_DOUBLE_EQ(d.OptionValueList[size_t(vntol - 1)].Value, 2e-6);
    d.typeOptionValue(vntol, QStringLiteral("-1"));
    EXPECT_EQ(d.OptionValueList[size_t(vntol - 1)].Value, 0);
    // Restore shows what is stored (nothing yet).
    d.cmdRestore_Click();
    EXPECT_EQ(g.TextMatrix(method, 2), QStringLiteral(" "));
    EXPECT_EQ(g.Cols(), 3);
    click(g, method, 2);
    click(g, method, 2);
    d.typeOptionValue(reltol, QStringLiteral("0,0001"));
    // Accept stores and brings the Analysis page back.
    d.cmdAccept_Click();
    EXPECT_TRUE(d.F_AllAnalFrame->isVisible());
    EXPECT_EQ(d.CurrentNodeKey, QStringLiteral("ANLSIS"));
    EXPECT_TRUE(d.cmdRunanalysis->isVisible() && d.cmdRunanalysis->isEnabled());

    // Through save and reopen, then a run: the .OPTIONS line, taken by the engine.
    reopen();
    SPICANAL& e = dialog();
    e.tvAnalysis_NodeClick(QStringLiteral("SIMVAR"));
    EXPECT_EQ(e.grdIniconditions->TextMatrix(e.optionRow(QStringLiteral("METHOD=")), 2),
              QStringLiteral("GEAR "));
    EXPECT_DOUBLE_EQ(e.OptionValueList[size_t(reltol - 1)].Value, 1e-4);
    saveList(9, {{{0, 0, net("OUT"), 0}, {}}});
    setup.Tran = sd::TranAnalysis{{1, 0, 0, 0}, 0, 1e-5, 1e-3, 0, 0};
    ASSERT_EQ(run(9), RunOutcome::Done) << consoleMessages().toStdString();
    const QByteArray cir = netlist();
    EXPECT_TRUE(cir.contains(".OPTIONS RELTOL=")) << cir.constData();
    EXPECT_TRUE(cir.contains("METHOD=GEAR")) << cir.constData();
    EXPECT_FALSE(cir.contains("NOOPITER"));
    EXPECT_FALSE(console->lastRunFailed());
    ASSERT_EQ(published.size(), 1u);
}

TEST_F(AnalysisPagesTest, InitialConditionOfTwoVoltsStartsTheTransientThere) {
    SPICANAL& d = dialog();
    d.tvAnalysis_NodeClick(QStringLiteral("TRINCD"));
    forms::O2kGrid& g = *d.grdIniconditions;
    EXPECT_EQ(d.frameIniconsetup->title(), QStringLiteral("Transient Initial Conditions"));
    // Every net but ground, each at 0V until a stored entry checks it.
    EXPECT_EQ(g.TextMatrix(0, 3), QStringLiteral("Voltage"));
    ASSERT_EQ(g.Rows(), 3);  // IN and OUT
    const int out = d.nodeVoltageRow(QStringLiteral("OUT")), in = d.nodeVoltageRow(QStringLiteral("IN"));
    ASSERT_GT(out, 0);
    ASSERT_GT(in, 0);
    EXPECT_EQ(g.TextMatrix(out, 1), QString::number(net("OUT")));
    EXPECT_EQ(g.TextMatrix(out, 3), QStringLiteral("0V"));
    EXPECT_FALSE(g.CellChecked(0, out));
    // A click in a node voltage row changes no option.
    click(g, out, 2);
    d.setNodeVoltage(QStringLiteral("OUT"), true, QStringLiteral("2"));
    EXPECT_EQ(g.TextMatrix(out, 3), QStringLiteral("2V "));
    d.setNodeVoltage(QStringLiteral("IN"), false, QStringLiteral("5"));  // typed but not ticked: dropped
    d.cmdAccept_Click();
    EXPECT_TRUE(d.F_AllAnalFrame->isVisible());
    std::vector<sd::NodeVoltage> stored;
    int32_t status = 1;
    sd::ReadNodesetIc(status, 0, stored);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].Net, net("OUT"));
    EXPECT_DOUBLE_EQ(stored[0].Voltage, 2.0);
    sd::ReadNodesetIc(status, 1, stored);
    EXPECT_TRUE(stored.empty());  // the guesses are a record of their own

    // The guesses page: the same nets, nothing checked; a guess stored there.
    d.tvAnalysis_NodeClick(QStringLiteral("INNDGS"));
    EXPECT_FALSE(d.grdIniconditions->CellChecked(0, d.nodeVoltageRow(QStringLiteral("OUT"))));
    d.setNodeVoltage(QStringLiteral("IN"), true, QStringLiteral("1"));
    d.cmdAccept_Click();

    reopen();
    SPICANAL& e = dialog();
    e.tvAnalysis_NodeClick(QStringLiteral("TRINCD"));
    const int row = e.nodeVoltageRow(QStringLiteral("OUT"));
    EXPECT_TRUE(e.grdIniconditions->CellChecked(0, row));
    EXPECT_EQ(e.grdIniconditions->TextMatrix(row, 3), QStringLiteral("2V"));
    // Restore drops an edit.
    e.setNodeVoltage(QStringLiteral("OUT"), false);
    e.cmdRestore_Click();
    EXPECT_TRUE(e.grdIniconditions->CellChecked(0, e.nodeVoltageRow(QStringLiteral("OUT"))));

    saveList(9, {{{0, 0, net("OUT"), 0}, {}}});
    setup.Tran = sd::TranAnalysis{{1, 0, 0, 0}, 0, 1e-5, 1e-3, 0, 0};
    ASSERT_EQ(run(9), RunOutcome::Done) << consoleMessages().toStdString();
    const QByteArray cir = netlist();
    EXPECT_TRUE(cir.contains(QStringLiteral(".IC V(%1)=2").arg(net("OUT")).toLatin1())) << cir.constData();
    EXPECT_TRUE(cir.contains(QStringLiteral(".NODESET V(%1)=1").arg(net("IN")).toLatin1()))
        << cir.constData();
    ASSERT_EQ(published.size(), 1u);
    const auto* v = curve(0, "V(OUT)");
    ASSERT_TRUE(v);
    EXPECT_NEAR(v->samples.front(), 2.0, 1e-3);
}

TEST_F(AnalysisPagesTest, PrintAndPlotPagesWriteTheirLinesAndTheOutputReachesTheTextViewer) {
    SPICANAL& d = dialog();
    d.tvAnalysis_NodeClick(QStringLiteral("TRPRNT"));
    EXPECT_TRUE(d.F_PPNodeFrame->isVisible());
    EXPECT_FALSE(d.cmdRunanalysis->isEnabled());
    EXPECT_FALSE(d.txtFrequency->isVisible());
    EXPECT_TRUE(d.F_PPMarked->isVisible());
    forms::O2kGrid& n = *d.F_PPNode;
    EXPECT_EQ(n.Cols(), 4);
    EXPECT_EQ(n.Rows(), 3);                            // IN and OUT, no ground
    EXPECT_EQ(d.txtPrnpltCommand->text(), QString());  // an empty list: no bare head
    const QString v1 = QStringLiteral("V1 [V%1]").arg(comp("V1"));
    const int inRow = n.TextMatrix(1, 1) == u"IN" ? 1 : 2;
    ASSERT_TRUE(d.setPrintNet(QStringLiteral("OUT"), true));
    // An unticked row takes no reference.
    ASSERT_TRUE(d.setPrintReference(QStringLiteral("IN"), QStringLiteral("OUT")));
    EXPECT_EQ(n.TextMatrix(inRow, 3), QString());
    ASSERT_TRUE(d.setPrintNet(QStringLiteral("IN"), true));
    ASSERT_TRUE(d.setPrintSource(v1, true));
    // A reference net for OUT; the row's own net as reference leaves none.
    ASSERT_TRUE(d.setPrintReference(QStringLiteral("OUT"), QStringLiteral("IN")));
    const QString expected =
        QStringLiteral(".PRINT TRAN V(%1,%2) V(%2) I(V%3) ").arg(net("OUT")).arg(net("IN")).arg(comp("V1"));
    EXPECT_EQ(d.txtPrnpltCommand->text(), expected);
    ASSERT_TRUE(d.setPrintReference(QStringLiteral("IN"), QStringLiteral("IN")));
    EXPECT_EQ(n.TextMatrix(inRow, 3), QString());
    EXPECT_EQ(d.txtPrnpltCommand->text(), expected);
    EXPECT_EQ(d.SchematicPickMode(), 3);
    d.cmdAnaccept_Click();
    // The plot page: OUT alone.
    d.tvAnalysis_NodeClick(QStringLiteral("TRPLOT"));
    EXPECT_EQ(d.txtPrnpltCommand->text(), QString());
    ASSERT_TRUE(d.setPrintNet(QStringLiteral("OUT"), true));
    d.cmdAnaccept_Click();

    reopen();
    SPICANAL& e = dialog();
    e.tvAnalysis_NodeClick(QStringLiteral("TRPRNT"));
    EXPECT_EQ(e.txtPrnpltCommand->text(), expected);
    EXPECT_EQ(e.F_PPNode->TextMatrix(3 - inRow, 3), QStringLiteral("IN"));  // OUT's reference
    EXPECT_TRUE(e.F_PPSourcenode->CellChecked(2, 1));
    ctx.forms().unload(e);

    // Standard output with print and plot: the lines in the netlist, the engine's output to the text viewer.
    setup.Tran = sd::TranAnalysis{{2, 1, 1, 0}, 0, 1e-4, 1e-3, 0, 0};
    ASSERT_EQ(run(9), RunOutcome::Done) << consoleMessages().toStdString();
    const QByteArray cir = netlist();
    EXPECT_TRUE(cir.contains(expected.trimmed().toLatin1())) << cir.constData();
    EXPECT_TRUE(cir.contains(QStringLiteral(".PLOT TRAN V(%1)").arg(net("OUT")).toLatin1()))
        << cir.constData();
    EXPECT_FALSE(console->lastRunFailed());
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].startsWith(QStringLiteral("OXSPICE.OUT|")));
    EXPECT_TRUE(texts[0].contains(QStringLiteral("Index"))) << texts[0].left(2000).toStdString();
}

TEST_F(AnalysisPagesTest, AcPrintPageTicksOneColumnPerValueType) {
    SPICANAL& d = dialog();
    d.tvAnalysis_NodeClick(QStringLiteral("SMPRNT"));
    forms::O2kGrid& n = *d.F_PPNode;
    ASSERT_EQ(n.Cols(), 19);
    EXPECT_EQ(n.TextMatrix(0, 11), QStringLiteral("VM-Magnitude"));
    ASSERT_TRUE(d.setPrintNet(QStringLiteral("OUT"), true, 3));  // VM
    ASSERT_TRUE(d.setPrintNet(QStringLiteral("OUT"), true, 0));  // V
    ASSERT_TRUE(d.setPrintReference(QStringLiteral("OUT"), QStringLiteral("IN"), 3));
    const int o = net("OUT"), i = net("IN");
    EXPECT_EQ(d.txtPrnpltCommand->text(), QStringLiteral(".PRINT AC VM(%1,%2) V(%1) ").arg(o).arg(i));
    // Unticking the plain voltage leaves the magnitude with its reference.
    ASSERT_TRUE(d.setPrintNet(QStringLiteral("OUT"), false, 0));
    EXPECT_EQ(d.txtPrnpltCommand->text(), QStringLiteral(".PRINT AC VM(%1,%2) ").arg(o).arg(i));
    // The empty item clears the reference but keeps the type.
    ASSERT_TRUE(d.setPrintReference(QStringLiteral("OUT"), QString(), 3));
    EXPECT_EQ(d.txtPrnpltCommand->text(), QStringLiteral(".PRINT AC VM(%1) ").arg(o));
    ASSERT_TRUE(d.setPrintReference(QStringLiteral("OUT"), QStringLiteral("IN"), 3));
    d.cmdAnaccept_Click();
    d.tvAnalysis_NodeClick(QStringLiteral("SMACAN"));
    d.tvAnalysis_NodeClick(QStringLiteral("SMPRNT"));
    const int row = d.F_PPNode->TextMatrix(1, 1) == u"OUT" ? 1 : 2;
    EXPECT_TRUE(d.F_PPNode->CellChecked(11, row));
    EXPECT_FALSE(d.F_PPNode->CellChecked(2, row));
    EXPECT_EQ(d.F_PPNode->TextMatrix(row, 12), QStringLiteral("IN"));
    // Run: the magnitude between OUT and IN printed by the engine.
    setup.Ac = sd::AcAnalysis{{2, 1, 0, 0}, 2, 10, 10, 1e4};
    ASSERT_EQ(run(1), RunOutcome::Done) << consoleMessages().toStdString();
    EXPECT_TRUE(netlist().contains(QStringLiteral(".PRINT AC VM(%1,%2)").arg(o).arg(i).toLatin1()));
    EXPECT_FALSE(console->lastRunFailed());
    ASSERT_EQ(texts.size(), 1);
}

TEST_F(AnalysisPagesTest, FourierPageReachesTheEngineOutput) {
    SPICANAL& d = dialog();
    d.tvAnalysis_NodeClick(QStringLiteral("FOURAN"));
    EXPECT_TRUE(d.txtFrequency->isVisible());
    EXPECT_FALSE(d.F_PPMarked->isVisible());
    EXPECT_EQ(d.txtPrnpltCommand->text(), QString());  // no frequency, no vectors
    ASSERT_TRUE(d.setPrintNet(QStringLiteral("OUT"), true));
    EXPECT_EQ(d.txtPrnpltCommand->text(), QString());
    d.txtFrequency->setFocus();
    d.txtFrequency->selectAll();
    QTest::keyClicks(d.txtFrequency, QStringLiteral("1k"));
    QTest::keyClick(d.txtFrequency, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(d.PageFourierFrequency, 1000.0);
    EXPECT_EQ(d.txtPrnpltCommand->text(), QStringLiteral("fourier 1k V(%1)").arg(net("OUT")));
    EXPECT_EQ(d.GetESCommandFR(1), QStringLiteral(".FOUR 1k V(%1)").arg(net("OUT")));
    d.cmdAnaccept_Click();

    reopen();
    SPICANAL& e = dialog();
    e.tvAnalysis_NodeClick(QStringLiteral("FOURAN"));
    EXPECT_EQ(e.txtFrequency->text(), QStringLiteral("1k"));
    EXPECT_EQ(e.txtPrnpltCommand->text(), QStringLiteral("fourier 1k V(%1)").arg(net("OUT")));
    ctx.forms().unload(e);

    // A 1 kHz square wave would be nicer; the step response still has a spectrum to report.
    setup.Tran = sd::TranAnalysis{{2, 0, 0, 0}, 1, 1e-5, 2e-3, 0, 0};
    ASSERT_EQ(run(9), RunOutcome::Done) << consoleMessages().toStdString();
    EXPECT_TRUE(RunState(m).EngineCommands.contains(QStringLiteral("fourier 1k V(%1)").arg(net("OUT"))));
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].startsWith(QStringLiteral("OXSPICE.OUT|")));
    EXPECT_TRUE(texts[0].contains(QStringLiteral("Fourier analysis"), Qt::CaseInsensitive))
        << texts[0].left(2000).toStdString();
}

TEST_F(AnalysisPagesTest, AsMarkedTakesTheResultMarks) {
    SPICANAL& d = dialog();
    // No marks: the waveform page's button is off, the print page's gives an empty list.
    d.tvAnalysis_NodeClick(QStringLiteral("TRWFVW"));
    EXPECT_FALSE(d.F_WVMarked->isEnabled());
    d.tvAnalysis_NodeClick(QStringLiteral("TRPRNT"));
    ASSERT_TRUE(d.setPrintNet(QStringLiteral("IN"), true));
    QTest::mouseClick(d.F_PPMarked, Qt::LeftButton);
    EXPECT_TRUE(d.PageOutputRequests.empty());
    EXPECT_EQ(d.txtPrnpltCommand->text(), QString());
    // Marks: OUT twice, the voltage between IN and OUT (its first net), the source V1.
    auto& marks = sd::ResultMarkList();
    auto mark = [&](int32_t kind, int32_t target, int32_t second = 0) {
        sd::ResultMark mk;
        mk.Flags = kind | 1;
        mk.Target = target;
        mk.SecondNet = second;
        marks.push_back(mk);
    };
    mark(2, net("OUT"));
    mark(2, net("OUT"));
    mark(4, net("IN"), net("OUT"));
    mark(8, comp("V1"));
    QTest::mouseClick(d.F_PPMarked, Qt::LeftButton);
    const int o = net("OUT"), i = net("IN"), v = comp("V1");
    EXPECT_EQ(d.txtPrnpltCommand->text(),
              QStringLiteral(".PRINT TRAN V(%1) V(%1) V(%2) I(V%3) ").arg(o).arg(i).arg(v));
    EXPECT_TRUE(d.F_PPSourcenode->CellChecked(2, 1));
    // Unticking removes one of the two OUT entries.
    ASSERT_TRUE(d.setPrintNet(QStringLiteral("OUT"), false));
    EXPECT_EQ(d.txtPrnpltCommand->text(),
              QStringLiteral(".PRINT TRAN V(%1) V(%2) I(V%3) ").arg(o).arg(i).arg(v));
    // The waveform page: the voltage between two nets is skipped.
    d.tvAnalysis_NodeClick(QStringLiteral("TRWFVW"));
    ASSERT_TRUE(d.F_WVMarked->isEnabled());
    QTest::mouseClick(d.F_WVMarked, Qt::LeftButton);
    EXPECT_EQ(d.txtSavecommand->text(), QStringLiteral("save V(%1) V(%1) V%2#branch").arg(o).arg(v));
    d.cmdAnaccept_Click();
    int32_t status = 1, options = 0;
    std::vector<sd::OutputRequest> list;
    sd::ReadOutputRequests(status, 0, 9, options, list);
    EXPECT_EQ(list.size(), 3u);
}

TEST_F(AnalysisPagesTest, WaveformPageShowsItsOptionsAndTicksByVectorKind) {
    // A saved net voltage ticks its net's row only, a saved current its source's row only.
    saveList(1, {{{0, 0, net("OUT"), 0}, {}}, {{1, 0, comp("V1"), 0}, {}}});
    SPICANAL& d = dialog();
    d.tvAnalysis_NodeClick(QStringLiteral("SMWFVW"));
    forms::O2kGrid& g = *d.F_WVNode;
    ASSERT_EQ(g.Cols(), 4);
    ASSERT_EQ(g.Rows(), 4);  // IN, OUT, V1
    for (int r = 1; r < g.Rows(); ++r)
        EXPECT_EQ(g.CellChecked(0, r), g.TextMatrix(r, 2) == u"OUT" || g.TextMatrix(r, 3) == u"V1")
            << g.TextMatrix(r, 1).toStdString();
    EXPECT_EQ(d.txtSavecommand->text(),
              QStringLiteral("save V(%1) V%2#branch").arg(net("OUT")).arg(comp("V1")));
    // Stored options 0 on AC: real part ticked; phase shows its range, whose second choice sets bit 128.
    EXPECT_TRUE(d.F_ValueTypes[0]->isChecked());
    EXPECT_EQ(d.CurrentListOptions & 4, 4);
    EXPECT_FALSE(d.F_RangeFrm->isVisible());
    d.F_ValueTypes[3]->setChecked(true);
    EXPECT_TRUE(d.F_RangeFrm->isVisible());
    d.F_Range[1]->setChecked(true);
    EXPECT_EQ(d.CurrentListOptions & 128, 128);
    d.F_Range[0]->setChecked(true);
    EXPECT_EQ(d.CurrentListOptions & 128, 0);
    d.F_ValueTypes[3]->setChecked(false);
    EXPECT_FALSE(d.F_RangeFrm->isVisible());
    d.cmdAnaccept_Click();
    int32_t status = 1, options = 0;
    std::vector<sd::OutputRequest> list;
    sd::ReadOutputRequests(status, 0, 1, options, list);
    EXPECT_EQ(options & (4 | 32 | 128), 4);
    // The transient has no complex values.
    d.tvAnalysis_NodeClick(QStringLiteral("TRWFVW"));
    EXPECT_FALSE(d.F_Complex->isVisible());
}

}  // namespace

namespace {

TEST_F(AnalysisPagesTest, SchematicPicksSelectOutputRowsOrFillAnArmedReferenceList) {
    SPICANAL& d = dialog();
    d.tvAnalysis_NodeClick(QStringLiteral("TRPRNT"));
    forms::O2kGrid& n = *d.F_PPNode;
    const int out = n.TextMatrix(1, 1) == u"OUT" ? 1 : 2;
    // A net selects its row; a source its row of the source grid.
    d.setSelNet(QStringLiteral("OUT"));
    EXPECT_EQ(n.Row(), out);
    EXPECT_EQ(n.Col(), 1);
    d.setSelNet(QStringLiteral("V1 [V%1]").arg(comp("V1")));
    EXPECT_EQ(d.F_PPSourcenode->Row(), 1);
    EXPECT_TRUE(d.PageOutputRequests.empty());  // a pick ticks nothing
    // With the reference list armed (its cell was left), a picked net becomes the reference of the
    // current row.
    ASSERT_TRUE(d.setPrintNet(QStringLiteral("OUT"), true));
    n.setCurrentCell(out, 3);
    n.setListArmed(1, true);
    d.setSelNet(QStringLiteral("IN"));
    EXPECT_EQ(n.TextMatrix(out, 3), QStringLiteral("IN"));
    EXPECT_EQ(d.txtPrnpltCommand->text(),
              QStringLiteral(".PRINT TRAN V(%1,%2) ").arg(net("OUT")).arg(net("IN")));
}

}  // namespace

// Each parameter page lists its rows under the captions the user knows from the manual, in its order.
TEST_F(AnalysisPagesTest, ParameterPagesShowTheirRowsInOrder) {
    SPICANAL& d = dialog();
    const struct {
        const char* key;
        QStringList captions;
    } pages[] = {
        {"TRANAN",
         {"Step", "Final Time", "Start Time", "Max. Step", "Temperature", "As Setup", "Fourier", "Results",
          "Print", "Plot"}},
        {"SMACAN",
         {"Variation", "Sweep Parameters", "Total Points", "Start Frequency", "End Frequency", "Temperature",
          "As Setup", "Results", "Print", "Plot"}},
        {"DCTRFN",
         {"Sweep Parameters", "First Source", "Start Voltage", "Stop Voltage", "Step", "Second Source",
          "Start Voltage", "Stop Voltage", "Step", "Temperature", "As Setup", "Results", "Print", "Plot"}},
        {"DISTAN",
         {"Variation", "Sweep Parameters", "Total Points", "Start Frequency", "End Frequency",
          "Spectral Analysis", "F2OVERF1", "Temperature", "As Setup", "Results", "Print", "Plot"}},
        {"OPERAN", {"Results", "Points"}},
        {"PLZRAN",
         {"Select Nodes", "Node 1", "Node 2", "Node 3", "Node 4", "Select Poles/Zeroes",
          "Transfer Function"}},
    };
    for (const auto& page : pages) {
        d.tvAnalysis_NodeClick(QString::fromLatin1(page.key));
        // Print and Plot stand below Results while the results are standard output.
        if (page.captions.contains(QStringLiteral("Print"))) {
            ASSERT_TRUE(d.setParam(QStringLiteral("Results"), QStringLiteral("Standard Output"))) << page.key;
        }
        forms::O2kGrid& g = *d.F_ANParams;
        QStringList shown;
        for (int r = 0; r < g.Rows(); ++r) shown << g.TextMatrix(r, 0).trimmed();
        EXPECT_EQ(shown, page.captions) << page.key;
    }
    // The two sweeps' values are told apart.
    d.tvAnalysis_NodeClick(QStringLiteral("DCTRFN"));
    const double stop1 = d.setup.Dc.Stop1;
    ASSERT_TRUE(d.setParam(QStringLiteral("Stop Voltage 2"), QStringLiteral("7.5")));
    EXPECT_EQ(d.setup.Dc.Stop2, 7.5);
    EXPECT_EQ(d.setup.Dc.Stop1, stop1);
}

// "Results" is a heading row of its page that holds the results list in its value cell: the caption is set
// off as a heading, and a pick with the mouse in the list cell sets the record's results kind.
TEST_F(AnalysisPagesTest, ResultsIsAHeadingRowWhoseListPicksByMouse) {
    SPICANAL& d = dialog();
    const struct {
        const char* key;
        bool nodeGrid;
        int row;
        std::function<int32_t()> kind;
    } pages[] = {
        {"TRANAN", false, 7, [&] { return d.setup.Tran.Head.ResultsKind; }},
        {"SMACAN", false, 7, [&] { return d.setup.Ac.Head.ResultsKind; }},
        {"DCTRFN", false, 11, [&] { return d.setup.Dc.Head.ResultsKind; }},
        {"NOISAN", false, 8, [&] { return d.setup.Noise.Head.ResultsKind; }},
        {"DCACSE", true, 5, [&] { return d.setup.Sens.Head.ResultsKind; }},
    };
    for (const auto& page : pages) {
        SCOPED_TRACE(page.key);
        d.tvAnalysis_NodeClick(QString::fromLatin1(page.key));
        forms::O2kGrid& g = page.nodeGrid ? *d.F_AnNode : *d.F_ANParams;
        ASSERT_EQ(g.TextMatrix(page.row, 0), QStringLiteral("Results"));
        EXPECT_TRUE(g.model()->index(page.row, 0).data(Qt::FontRole).value<QFont>().bold());
        EXPECT_EQ(g.columnSpan(page.row, 0), 1);  // the caption leaves the list cell its place
        for (const int pick : {1, 0}) {
            testkit::simulateListPick(g, page.row, 1, pick);
            EXPECT_EQ(page.kind(), pick);
            EXPECT_EQ(g.TextMatrix(page.row, 1),
                      pick ? QStringLiteral("Waveform") : QStringLiteral("No Output"));
        }
    }
}

// The transient's times show in seconds; a stored start after the end shows (and is taken) as 0 with no step
// bound, an equal one as stored; the operating point's Points choice starts at "As Marked" on every showing.
TEST_F(AnalysisPagesTest, TransientTimesCarryTheirUnitAndOperatingPointStartsAsMarked) {
    for (const double start : {5e-3, 1e-3}) {
        SCOPED_TRACE(start);
        setup.Tran = sd::TranAnalysis{{1, 0, 0, 0}, 0, 1e-5, 1e-3, start, 2e-6};
        int32_t status = 1;
        sd::SaveAnalysisTran(status, setup.Tran);
        ASSERT_EQ(status, 0);
        SPICANAL& d = dialog();
        d.tvAnalysis_NodeClick(QStringLiteral("TRANAN"));
        EXPECT_EQ(d.paramText(QStringLiteral("Step")),
                  spice::FormatSpiceValue(1e-5, QStringLiteral("s"), -6, 0));
        EXPECT_EQ(d.paramText(QStringLiteral("Final Time")), QStringLiteral("1ms"));
        const bool after = start > 1e-3;
        EXPECT_EQ(d.paramText(QStringLiteral("Start Time")),
                  after ? QStringLiteral("0s") : QStringLiteral("1ms"));
        EXPECT_DOUBLE_EQ(d.setup.Tran.StartTime, after ? 0 : start);
        EXPECT_DOUBLE_EQ(d.setup.Tran.MaxStep, after ? 0 : 2e-6);
        EXPECT_EQ(d.F_Command->text().contains(QStringLiteral("5m")), false)
            << d.F_Command->text().toStdString();
        // A time typed with its unit reads back the same.
        ASSERT_TRUE(d.setParam(QStringLiteral("Final Time"), QStringLiteral("2ms")));
        EXPECT_DOUBLE_EQ(d.setup.Tran.FinalTime, 2e-3);
        // Typed past the end, the start goes back to 0.
        ASSERT_TRUE(d.setParam(QStringLiteral("Start Time"), QStringLiteral("3ms")));
        EXPECT_DOUBLE_EQ(d.setup.Tran.StartTime, 0);
        EXPECT_EQ(d.paramText(QStringLiteral("Start Time")), QStringLiteral("0s"));
        ctx.forms().unload(d);
    }
    SPICANAL& d = dialog();
    d.tvAnalysis_NodeClick(QStringLiteral("OPERAN"));
    ASSERT_TRUE(d.setParam(QStringLiteral("Points"), QStringLiteral("All Points")));
    EXPECT_EQ(d.setup.OpPointsChoice, 1);
    d.tvAnalysis_NodeClick(QStringLiteral("ANLSIS"));
    EXPECT_EQ(d.setup.OpPointsChoice, 1);  // kept for a run from the overview
    d.tvAnalysis_NodeClick(QStringLiteral("OPERAN"));
    EXPECT_EQ(d.setup.OpPointsChoice, 0);
    EXPECT_EQ(d.paramText(QStringLiteral("Points")), QStringLiteral("As Marked"));
}

// Every count cell of the analyses, typed key by key into the focused cell editor: "1k" is 1000, read by the
// one value reader as the value cells are; a value cell shows every digit it holds, so an edit again keeps
// it.
TEST_F(AnalysisPagesTest, EveryCountCellReadsASuffixThroughTheOneValueReader) {
    SPICANAL& d = dialog();
    d.activateWindow();
    QApplication::processEvents();
    auto rowOf = [&d](const QString& caption) {
        for (int r = 0; r < d.F_ANParams->Rows(); ++r)
            if (d.F_ANParams->TextMatrix(r, 0).trimmed() == caption) return r;
        return -1;
    };
    auto type = [&](const QString& caption, const QString& keys, bool selectAll = true) {
        const int row = rowOf(caption);
        ASSERT_GE(row, 0) << caption.toStdString();
        testkit::clickCell(*d.F_ANParams, row, 1);
        QWidget* editor = QApplication::focusWidget();
        ASSERT_NE(editor, nullptr);
        ASSERT_EQ(editor, d.F_ANParams->cellEditor());
        if (!selectAll) QTest::keyClick(editor, Qt::Key_End);
        QTest::keyClicks(editor, keys);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    };
    const struct {
        const char* page;
        const char* caption;
        std::function<double()> stored;
    } counts[] = {
        {"SMACAN", "Total Points", [&d] { return d.setup.Ac.Points; }},
        {"DISTAN", "Total Points", [&d] { return double(d.setup.Disto.Points); }},
        {"NOISAN", "Total Points", [&d] { return d.setup.Noise.Points; }},
        {"NOISAN", "Points/Summary", [&d] { return double(d.setup.Noise.PointsPerSummary); }},
        {"DCACSE", "Total Points", [&d] { return d.setup.Sens.Points; }},
    };
    for (const auto& c : counts) {
        SCOPED_TRACE(std::string(c.page) + " " + c.caption);
        d.tvAnalysis_NodeClick(QString::fromLatin1(c.page));
        if (QByteArrayView(c.page) == "DCACSE") {
            ASSERT_TRUE(d.setParam(QStringLiteral("AC Sensitivity"), QStringLiteral("1")));
        }
        const QString caption = QString::fromLatin1(c.caption);
        type(caption, QStringLiteral("1k"));
        EXPECT_EQ(c.stored(), 1000);
        EXPECT_EQ(d.F_ANParams->TextMatrix(rowOf(caption), 1).trimmed(), QStringLiteral("1000"));
        type(caption, QStringLiteral("1 2k"));  // two numbers: refused, the count stays
        EXPECT_EQ(c.stored(), 1000);
        EXPECT_TRUE(d.F_Command->text().contains(QStringLiteral("refused")));
    }
    d.tvAnalysis_NodeClick(QStringLiteral("SMACAN"));
    type(QStringLiteral("Start Frequency"), QStringLiteral("1.23456789k"));
    const double held = d.setup.Ac.StartFrequency;
    EXPECT_DOUBLE_EQ(held, 1234.56789);
    type(QStringLiteral("Start Frequency"), QStringLiteral("\bk"), false);
    EXPECT_EQ(d.setup.Ac.StartFrequency, held)
        << d.F_ANParams->TextMatrix(rowOf(QStringLiteral("Start Frequency")), 1).toStdString();
}

// A value typed with more digits than six into the analysis dialog, accepted, is the value the engine runs:
// a transient ends at the final time typed and an AC sweep starts at the start frequency typed, not at
// their first six digits (1.23457m, 1.23457k).
TEST_F(AnalysisPagesTest, ValuesTypedWithMoreThanSixDigitsAreTheValuesTheRunTakes) {
    const struct {
        const char* page;
        const char* caption;
        const char* typed;
        int32_t analysis;
        const char* axis;
        bool last;  // the axis's last point, else its first
        double expected;
    } cases[] = {
        {"TRANAN", "Final Time", "1.2345678m", 9, "time", true, 1.2345678e-3},
        {"SMACAN", "Start Frequency", "1.2345678k", 1, "frequency", false, 1234.5678},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        int32_t status = 1;
        sd::SaveAnalysisTran(status, sd::TranAnalysis{{1, 0, 0, 0}, 0, 1e-5, 1e-3, 0, 0});
        ASSERT_EQ(status, 0);
        sd::SaveAnalysisAc(status, sd::AcAnalysis{{1, 0, 0, 0}, 2, 10, 10, 1e4});
        ASSERT_EQ(status, 0);
        SPICANAL& d = dialog();
        d.activateWindow();
        QApplication::processEvents();
        d.tvAnalysis_NodeClick(QString::fromLatin1(c.page));
        int row = -1;
        for (int r = 0; r < d.F_ANParams->Rows() && row < 0; ++r)
            if (d.F_ANParams->TextMatrix(r, 0).trimmed() == QLatin1String(c.caption)) row = r;
        ASSERT_GE(row, 0);
        testkit::clickCell(*d.F_ANParams, row, 1);
        ASSERT_EQ(QApplication::focusWidget(), d.F_ANParams->cellEditor());
        QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(c.typed));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        testkit::click(d.cmdAnaccept);
        ctx.forms().unload(d);

        circuit("MAINHIER");
        saveList(c.analysis, {{{0, 0, net("OUT"), 0}, {}}});
        published.clear();
        ASSERT_EQ(run(c.analysis), RunOutcome::Done) << consoleMessages().toStdString();
        const auto* axis = curve(0, c.axis);
        ASSERT_TRUE(axis && !axis->samples.empty());
        EXPECT_FLOAT_EQ(c.last ? axis->samples.back() : axis->samples.front(), float(c.expected));
    }
}

// Typed counts take the value the one reader reads ("1k" is 1000), without its sign (a Long one rounded
// halves to even; a text that is no number, or two numbers, refused: the count stays); a results choice of
// "Standard Output" shows the Print and Plot rows, another hides them and keeps their flags.
TEST_F(AnalysisPagesTest, ParameterEditsStoreCountsAndFollowTheResultsChoice) {
    SPICANAL& d = dialog();
    const struct {
        const char* page;
        const char* text;
        double stored;
        const char* shown;  // plain decimal text, never an engineering suffix
    } counts[] = {
        {"DISTAN", "12.6", 13, "13"},     {"DISTAN", "12.5", 12, "12"},     {"DISTAN", "13.5", 14, "14"},
        {"DISTAN", "-20", 20, "20"},      {"DISTAN", "abc", 20, "20"},      {"DISTAN", "1k", 1000, "1000"},
        {"DISTAN", "2500", 2500, "2500"}, {"DISTAN", "2 5", 2500, "2500"},  {"SMACAN", "12.6", 12.6, "12.6"},
        {"SMACAN", "12,5", 12.5, "12.5"}, {"SMACAN", "-20", 20, "20"},      {"SMACAN", "1000", 1000, "1000"},
        {"NOISAN", "7.5", 7.5, "7.5"},    {"NOISAN", "2000", 2000, "2000"}, {"NOISAN", "20 00", 2000, "2000"},
    };
    for (const auto& c : counts) {
        d.tvAnalysis_NodeClick(QString::fromLatin1(c.page));
        ASSERT_TRUE(d.setParam(QStringLiteral("Total Points"), QString::fromLatin1(c.text))) << c.page;
        const double stored = QByteArrayView(c.page) == "DISTAN"   ? double(d.setup.Disto.Points)
                              : QByteArrayView(c.page) == "SMACAN" ? d.setup.Ac.Points
                                                                   : d.setup.Noise.Points;
        EXPECT_EQ(stored, c.stored) << c.page << " " << c.text;
        EXPECT_EQ(d.paramText(QStringLiteral("Total Points")).toStdString(), c.shown)
            << c.page << " " << c.text;
    }
    d.tvAnalysis_NodeClick(QStringLiteral("NOISAN"));
    ASSERT_TRUE(d.setParam(QStringLiteral("Points/Summary"), QStringLiteral("-4.5")));
    EXPECT_EQ(d.setup.Noise.PointsPerSummary, 4);

    // A decimal comma and a suffix in a value row; the cell shows the stored value, the preview its line.
    d.tvAnalysis_NodeClick(QStringLiteral("SMACAN"));
    ASSERT_TRUE(d.setParam(QStringLiteral("Total Points"), QStringLiteral("10")));
    ASSERT_TRUE(d.setParam(QStringLiteral("Start Frequency"), QStringLiteral("1,5k")));
    EXPECT_DOUBLE_EQ(d.setup.Ac.StartFrequency, 1500);
    EXPECT_EQ(d.paramText(QStringLiteral("Start Frequency")), QStringLiteral("1.5k"));
    EXPECT_TRUE(d.F_Command->text().startsWith(QStringLiteral("ac ")));
    EXPECT_TRUE(d.F_Command->text().contains(QStringLiteral("1.5k")));

    auto captions = [&d] {
        QStringList shown;
        for (int r = 0; r < d.F_ANParams->Rows(); ++r) shown << d.F_ANParams->TextMatrix(r, 0).trimmed();
        return shown;
    };
    const struct {
        const char* page;
        int printRow;
        sd::AnalysisHead* head;
    } pages[] = {{"SMACAN", 8, &d.setup.Ac.Head},
                 {"DCTRFN", 12, &d.setup.Dc.Head},
                 {"DISTAN", 10, &d.setup.Disto.Head},
                 {"TRANAN", 8, &d.setup.Tran.Head}};
    for (const auto& p : pages) {
        d.tvAnalysis_NodeClick(QString::fromLatin1(p.page));
        ASSERT_TRUE(d.setParam(QStringLiteral("Results"), QStringLiteral("Waveform"))) << p.page;
        EXPECT_FALSE(captions().contains(QStringLiteral("Print"))) << p.page;
        ASSERT_TRUE(d.setParam(QStringLiteral("Results"), QStringLiteral("Standard Output")));
        ASSERT_TRUE(d.setParam(QStringLiteral("Results"), QStringLiteral("Standard Output")));  // rows once
        QStringList shown = captions();
        ASSERT_EQ(shown.count(QStringLiteral("Print")), 1) << p.page;
        EXPECT_EQ(shown.indexOf(QStringLiteral("Print")), p.printRow) << p.page;
        EXPECT_EQ(shown.indexOf(QStringLiteral("Plot")), p.printRow + 1) << p.page;
        EXPECT_EQ(shown.size(), p.printRow + 2) << p.page;
        ASSERT_TRUE(d.setParam(QStringLiteral("Print"), QStringLiteral("1")));
        ASSERT_TRUE(d.setParam(QStringLiteral("Plot"), QStringLiteral("0")));
        ASSERT_TRUE(d.setParam(QStringLiteral("Results"), QStringLiteral("No Output")));
        EXPECT_FALSE(captions().contains(QStringLiteral("Plot"))) << p.page;
        EXPECT_EQ(p.head->PrintFlag, 1) << p.page;
        EXPECT_EQ(p.head->PlotFlag, 0) << p.page;
        ASSERT_TRUE(d.setParam(QStringLiteral("Results"), QStringLiteral("Standard Output")));
        EXPECT_TRUE(d.F_ANParams->CellChecked(1, p.printRow)) << p.page;
        EXPECT_FALSE(d.F_ANParams->CellChecked(1, p.printRow + 1)) << p.page;
    }
    // NOISE offers no standard output, so never these rows.
    d.tvAnalysis_NodeClick(QStringLiteral("NOISAN"));
    EXPECT_FALSE(d.setParam(QStringLiteral("Results"), QStringLiteral("Standard Output")));
    EXPECT_FALSE(captions().contains(QStringLiteral("Print")));
}

// The transient's preview adds the stored Fourier statement on a second line while "Fourier" is ticked;
// the overview enables only the analyses whose stored record gives a statement and keeps the ticks.
// One reader decides every typed value of the analysis pages: a second number after the first ("0 2",
// "4.7 10") or text that is no unit or scale is refused in its cell with a note naming it, and the record
// keeps its value, never the first or the last number of the text; an AC sweep whose start lies above its end
// is refused the same way (the engine stops such a run). Node voltages and option values too.
TEST_F(AnalysisPagesTest, ValueCellsRefuseTwoNumbersAndASweepRunningBackwards) {
    SPICANAL& d = dialog();
    d.tvAnalysis_NodeClick(QStringLiteral("SMACAN"));
    ASSERT_TRUE(d.setParam(QStringLiteral("End Frequency"), QStringLiteral("10Meg")));
    ASSERT_TRUE(d.setParam(QStringLiteral("Start Frequency"), QStringLiteral("10")));
    const QString unit = QStringLiteral("\" after the number is no unit or scale");
    const struct {
        const char* text;
        double stored;
        QString note;  // empty: taken, the preview shows the statement
    } cases[] = {
        {"4.7k", 4700, {}},
        {"4.7kHz", 4700, {}},
        {"4.7 10", 4700, QStringLiteral("Start Frequency \"4.7 10\" refused: \"10") + unit},
        {"0 2", 4700, QStringLiteral("Start Frequency \"0 2\" refused: \"2") + unit},
        {"abc", 4700, QStringLiteral("Start Frequency \"abc\" refused: not a number")},
        {"", 4700, QStringLiteral("Start Frequency \"\" refused: a value is needed")},
        {"20Meg", 4700, QStringLiteral("Start Frequency \"20Meg\" refused: above the End Frequency 10Meg")},
        {"1u", 1e-6, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(d.setParam(QStringLiteral("Start Frequency"), QString::fromLatin1(c.text)));
        EXPECT_DOUBLE_EQ(d.setup.Ac.StartFrequency, c.stored);
        if (c.note.isEmpty())
            EXPECT_TRUE(d.F_Command->text().startsWith(QStringLiteral("ac ")))
                << d.F_Command->text().toStdString();
        else
            EXPECT_EQ(d.F_Command->text(), c.note);
    }
    ASSERT_TRUE(d.setParam(QStringLiteral("Start Frequency"), QStringLiteral("1k")));
    ASSERT_TRUE(d.setParam(QStringLiteral("End Frequency"), QStringLiteral("100")));
    EXPECT_DOUBLE_EQ(d.setup.Ac.StopFrequency, 1e7);
    EXPECT_EQ(d.F_Command->text(),
              QStringLiteral("End Frequency \"100\" refused: below the Start Frequency 1k"));
    d.cmdAnaccept_Click();
    AnalysisSetup stored;
    ReadAnalysisSetup(stored);
    EXPECT_DOUBLE_EQ(stored.Ac.StartFrequency, 1e3);
    EXPECT_DOUBLE_EQ(stored.Ac.StopFrequency, 1e7);

    // A node voltage: the cell gives back the voltage it showed, the note under the grid says why.
    d.tvAnalysis_NodeClick(QStringLiteral("TRINCD"));
    forms::O2kGrid& g = *d.grdIniconditions;
    const int out = d.nodeVoltageRow(QStringLiteral("OUT"));
    ASSERT_GT(out, 0);
    d.setNodeVoltage(QStringLiteral("OUT"), true, QStringLiteral("2"));
    EXPECT_EQ(g.TextMatrix(out, 3), QStringLiteral("2V "));
    d.setNodeVoltage(QStringLiteral("OUT"), true, QStringLiteral("0 2"));
    EXPECT_EQ(g.TextMatrix(out, 3), QStringLiteral("2V "));
    EXPECT_EQ(d.F_IcNote->text(), QStringLiteral("OUT \"0 2\" refused: \"2") + unit);
    // The note is read whole: as tall as its wrapped text, in the frame, between the grid and the buttons.
    {
        QApplication::processEvents();
        const QRect note = d.F_IcNote->geometry();
        EXPECT_TRUE(d.F_IcNote->isVisible());
        EXPECT_GE(note.height(), d.F_IcNote->heightForWidth(note.width()));
        EXPECT_GE(note.width(),
                  d.F_IcNote->fontMetrics().horizontalAdvance(QStringLiteral("OUT \"0 2\" refused:")));
        EXPECT_TRUE(d.frameIniconsetup->contentsRect().contains(note));
        EXPECT_LT(g.geometry().bottom(), note.top());
        for (QPushButton* b : {d.cmdAccept.data(), d.cmdRestore.data()})
            EXPECT_LT(note.bottom(), b->geometry().top());
    }
    d.setNodeVoltage(QStringLiteral("OUT"), true, QStringLiteral("abc"));
    EXPECT_EQ(g.TextMatrix(out, 3), QStringLiteral("2V "));
    EXPECT_EQ(d.F_IcNote->text(), QStringLiteral("OUT \"abc\" refused: not a number"));
    d.cmdAccept_Click();
    std::vector<sd::NodeVoltage> voltages;
    int32_t status = 1;
    sd::ReadNodesetIc(status, 0, voltages);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(voltages.size(), 1u);
    EXPECT_DOUBLE_EQ(voltages[0].Voltage, 2);

    // An option value keeps its value.
    d.tvAnalysis_NodeClick(QStringLiteral("SIMVAR"));
    const int reltol = d.optionRow(QStringLiteral("RELTOL="));
    ASSERT_GT(reltol, 0);
    d.typeOptionValue(reltol, QStringLiteral("1m"));
    EXPECT_DOUBLE_EQ(d.OptionValueList[size_t(reltol - 1)].Value, 1e-3);
    d.typeOptionValue(reltol, QStringLiteral("0 2"));
    EXPECT_DOUBLE_EQ(d.OptionValueList[size_t(reltol - 1)].Value, 1e-3);
    EXPECT_EQ(d.F_IcNote->text(), QStringLiteral("RELTOL= \"0 2\" refused: \"2") + unit);
}

TEST_F(AnalysisPagesTest, TransientPreviewCarriesTheFourierLineAndTheOverviewKeepsTicks) {
    int32_t status = 1;
    sd::SaveAnalysisFourier(status, 1000, {{0, 0, net("OUT"), 0}});
    ASSERT_EQ(status, 0);
    sd::TranAnalysis tran{{1, 0, 0, 0}, 0, 1e-5, 2e-3, 0, 0};
    sd::SaveAnalysisTran(status, tran);
    sd::AcAnalysis ac = setup.Ac;
    ac.Points = 0;
    sd::SaveAnalysisAc(status, ac);
    ASSERT_EQ(status, 0);
    SPICANAL& d = dialog();
    // Ctrl+F1 from the tree shows the module's help; F1 alone does not.
    const size_t helpCalls = platform.helpRecord().calls.size();
    testkit::pressKey(d.tvAnalysis, os::vk::F1);
    EXPECT_EQ(platform.helpRecord().calls.size(), helpCalls);
    testkit::pressKey(d.tvAnalysis, os::vk::F1, os::shift::Ctrl);
    EXPECT_GT(platform.helpRecord().calls.size(), helpCalls);
    const QString fourier = QStringLiteral("fourier 1k V(%1)").arg(net("OUT"));
    d.tvAnalysis_NodeClick(QStringLiteral("TRANAN"));
    EXPECT_FALSE(d.F_Command->text().contains(u"fourier"));
    ASSERT_TRUE(d.setParam(QStringLiteral("Fourier"), QStringLiteral("1")));
    const QStringList lines = d.F_Command->text().split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 2) << d.F_Command->text().toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("tran ")));
    EXPECT_EQ(lines[1], fourier);
    ASSERT_TRUE(d.setParam(QStringLiteral("As Setup"), QStringLiteral("1")));
    EXPECT_EQ(d.F_Command->text().split(QStringLiteral("\r\n")), lines);
    ASSERT_TRUE(d.setParam(QStringLiteral("Fourier"), QStringLiteral("0")));
    EXPECT_FALSE(d.F_Command->text().contains(u"fourier"));
    ASSERT_TRUE(d.setParam(QStringLiteral("Fourier"), QStringLiteral("1")));
    d.cmdAnaccept_Click();

    d.chkAnalyses[1]->setChecked(true);  // AC, ticked while it still ran
    d.tvAnalysis_NodeClick(QStringLiteral("ANLSIS"));
    EXPECT_FALSE(d.chkAnalyses[1]->isEnabled());
    EXPECT_TRUE(d.chkAnalyses[1]->isChecked());
    EXPECT_TRUE(d.chkAnalyses[0]->isEnabled());
    EXPECT_TRUE(d.chkAnalyses[4]->isEnabled());  // OP always
    EXPECT_TRUE(d.F_Command->text().endsWith(QStringLiteral("\r\n") + fourier));
}

// The pole-zero nodes show their net numbers (the ground as node 0); a net picked for a node that its
// partner of the pair holds moves over, with a beep.
TEST_F(AnalysisPagesTest, PoleZeroNodesShowTheirNumbersAndMoveWithinAPair) {
    SPICANAL& d = dialog();
    d.tvAnalysis_NodeClick(QStringLiteral("PLZRAN"));
    const QString ground = QString::fromLatin1(O_GetName(N_Net(sd::GroundNet())));
    ASSERT_TRUE(d.setParam(QStringLiteral("Node 1"), QStringLiteral("OUT")));
    ASSERT_TRUE(d.setParam(QStringLiteral("Node 3"), ground));
    EXPECT_EQ(d.setup.Pz.Nodes[0], net("OUT"));
    EXPECT_EQ(d.paramText(QStringLiteral("Node 1")), QStringLiteral("OUT [%1]").arg(net("OUT")));
    EXPECT_EQ(d.paramText(QStringLiteral("Node 3")), ground + QStringLiteral(" [0]"));
    const size_t shown = script.record().size();
    ASSERT_TRUE(d.setParam(QStringLiteral("Node 2"), QStringLiteral("OUT")));
    EXPECT_EQ(d.setup.Pz.Nodes[1], net("OUT"));
    EXPECT_EQ(d.setup.Pz.Nodes[0], 0);
    EXPECT_EQ(d.paramText(QStringLiteral("Node 1")), QString());
    ASSERT_GT(script.record().size(), shown);
    EXPECT_EQ(script.record().back().kind, ui::Shown::Kind::Beep);
    // The other pair is left alone.
    EXPECT_EQ(d.setup.Pz.Nodes[2], sd::GroundNet());
}

namespace {

// The NOISE and SENS pages: their nets and sources in the node grid above the parameters.
class NodeGridTest : public AnalysisPagesTest {
protected:
    // The user leaves a list cell for the caption beside it: the list is armed for schematic picks.
    void leaveListCell(forms::O2kGrid& g, int row, int col) {
        click(g, row, col);
        click(g, row, 0);
    }
    static QString groundName() { return QString::fromLatin1(O_GetName(N_Net(sd::GroundNet()))); }
    QString source(const char* name) {
        return QStringLiteral("%1 [V%2]").arg(QLatin1String(name)).arg(comp(name));
    }
};

TEST_F(NodeGridTest, NoiseNodeGridRefusesGroundAndIoNetsAndTiesTheReferenceToTheOutput) {
    int32_t status = 1;
    sd::SaveSubcircuitNodes(status, {{net("IN"), QStringLiteral("IN"), QString(), 0}});
    ASSERT_EQ(status, 0);
    SPICANAL& d = dialog();
    d.tvAnalysis_NodeClick(QStringLiteral("NOISAN"));
    forms::O2kGrid& n = *d.F_AnNode;
    ASSERT_TRUE(n.isVisible());
    EXPECT_EQ(n.Cols(), 3);
    EXPECT_EQ(n.Rows(), 3);
    EXPECT_EQ(n.TextMatrix(0, 1), QStringLiteral("Select Net/Source"));
    EXPECT_EQ(n.TextMatrix(0, 2), QStringLiteral("Ref. Net"));
    EXPECT_EQ(n.TextMatrix(2, 0), QStringLiteral("Input Source"));
    EXPECT_EQ(d.F_ANParams->TextMatrix(0, 0), QStringLiteral("Variation"));  // no net rows below
    EXPECT_GT(d.F_ANParams->geometry().top(), n.geometry().bottom());
    // The ground net and a subcircuit's I/O net are no output.
    script.onMessageBox(ui::containing(groundName() + QStringLiteral(" is 'GND' net")))
        .answer(ui::Answer::OK);
    ASSERT_TRUE(d.setParam(QStringLiteral("Output Variable"), groundName()));
    EXPECT_EQ(d.setup.Noise.OutputNet, 0);
    script.onMessageBox(ui::containing(QStringLiteral("IN is Subcircuit I/O Node"))).answer(ui::Answer::OK);
    d.setParam(QStringLiteral("Output Variable"), QStringLiteral("IN"));
    EXPECT_EQ(d.setup.Noise.OutputNet, 0);
    EXPECT_EQ(d.paramText(QStringLiteral("Output Variable")), QString());
    // A reference needs an output, and is not the output itself; an I/O net may be one.
    d.setParam(QStringLiteral("Ref. Net"), QStringLiteral("OUT"));
    EXPECT_EQ(d.setup.Noise.RefNet, 0);
    EXPECT_EQ(d.paramText(QStringLiteral("Ref. Net")), QString());
    d.setParam(QStringLiteral("Output Variable"), QStringLiteral("OUT"));
    EXPECT_EQ(d.setup.Noise.OutputNet, net("OUT"));
    EXPECT_EQ(d.paramText(QStringLiteral("Output Variable")), QStringLiteral("V(OUT)"));
    d.setParam(QStringLiteral("Ref. Net"), QStringLiteral("OUT"));
    EXPECT_EQ(d.setup.Noise.RefNet, 0);
    d.setParam(QStringLiteral("Ref. Net"), QStringLiteral("IN"));
    EXPECT_EQ(d.setup.Noise.RefNet, net("IN"));
    EXPECT_EQ(d.paramText(QStringLiteral("Ref. Net")), QStringLiteral("IN"));
    // A new output drops the reference.
    d.setParam(QStringLiteral("Output Variable"), QStringLiteral("OUT"));
    EXPECT_EQ(d.setup.Noise.RefNet, 0);
    EXPECT_EQ(d.paramText(QStringLiteral("Ref. Net")), QString());
    d.setParam(QStringLiteral("Input Source"), source("V1"));
    EXPECT_EQ(d.setup.Noise.InputSource, comp("V1"));
    EXPECT_EQ(d.setup.Noise.InputSourceKind, 0);
    EXPECT_EQ(d.paramText(QStringLiteral("Input Source")), source("V1"));
    EXPECT_EQ(d.F_Command->text(), sd::BuildNoiseCommand(d.setup.Noise));  // the preview follows the picks
    // Only NOISE and SENS show the node grid.
    d.tvAnalysis_NodeClick(QStringLiteral("SMACAN"));
    EXPECT_FALSE(n.isVisible());
    EXPECT_EQ(d.paramText(QStringLiteral("Output Variable")), QString());
}

TEST_F(NodeGridTest, SensVoltageAndCurrentOutputsExcludeEachOtherAndTheSweepFollowsTheTick) {
    SPICANAL& d = dialog();
    d.tvAnalysis_NodeClick(QStringLiteral("DCACSE"));
    forms::O2kGrid& n = *d.F_AnNode;
    ASSERT_EQ(n.Rows(), 7);
    EXPECT_EQ(n.TextMatrix(3, 0), QStringLiteral("Temperature"));
    EXPECT_EQ(n.TextMatrix(6, 0), QStringLiteral("AC Sensitivity"));
    EXPECT_EQ(d.F_ANParams->TextMatrix(0, 0), QStringLiteral("AC Sensitivity Analysis"));
    d.setParam(QStringLiteral("Output Variable"), QStringLiteral("OUT"));
    d.setParam(QStringLiteral("Ref. Net"), QStringLiteral("IN"));
    EXPECT_EQ(d.setup.Sens.OutputKind, 0);
    EXPECT_EQ(d.setup.Sens.Output, net("OUT"));
    EXPECT_EQ(d.setup.Sens.RefNet, net("IN"));
    // A current output clears the voltage output and its reference, and the other way round.
    d.setParam(QStringLiteral("Output Source"), source("V1"));
    EXPECT_EQ(d.setup.Sens.OutputKind, 1);
    EXPECT_EQ(d.setup.Sens.Output, comp("V1"));
    EXPECT_EQ(d.setup.Sens.RefNet, 0);
    EXPECT_EQ(n.TextMatrix(1, 1), QString());
    EXPECT_EQ(n.TextMatrix(1, 2), QString());
    EXPECT_EQ(n.TextMatrix(2, 1), QStringLiteral("I(%1)").arg(source("V1")));
    d.setParam(QStringLiteral("Output Variable"), QStringLiteral("IN"));
    EXPECT_EQ(d.setup.Sens.OutputKind, 0);
    EXPECT_EQ(n.TextMatrix(2, 1), QString());
    EXPECT_EQ(n.TextMatrix(1, 1), QStringLiteral("V(IN)"));
    // The AC sweep is edited only while "AC Sensitivity" is ticked (by a click in its box).
    d.setParam(QStringLiteral("AC Sensitivity"), QStringLiteral("0"));
    EXPECT_FALSE(d.F_ANParams->Editable());
    click(n, 6, 1);
    EXPECT_EQ(d.setup.Sens.AcSensitivity, 1);
    EXPECT_TRUE(d.F_ANParams->Editable());
    EXPECT_EQ(d.F_Command->text(), sd::BuildSensCommand(d.setup.Sens));
    // Accept stores the record; showing the page again reads it.
    d.cmdAnaccept_Click();
    d.tvAnalysis_NodeClick(QStringLiteral("SMACAN"));
    d.tvAnalysis_NodeClick(QStringLiteral("DCACSE"));
    EXPECT_EQ(d.setup.Sens.Output, net("IN"));
    EXPECT_EQ(n.TextMatrix(1, 1), QStringLiteral("V(IN)"));
    EXPECT_TRUE(n.CellChecked(1, 6));
}

TEST_F(NodeGridTest, SchematicPicksGoToTheArmedListOnly) {
    SPICANAL& d = dialog();
    d.tvAnalysis_NodeClick(QStringLiteral("NOISAN"));
    forms::O2kGrid& n = *d.F_AnNode;
    d.setSelNet(QStringLiteral("OUT"));  // no list armed: nothing
    EXPECT_EQ(d.setup.Noise.OutputNet, 0);
    leaveListCell(n, 1, 1);
    ASSERT_TRUE(n.ListArmed(1));
    d.setSelNet(QStringLiteral("OUT"));
    EXPECT_EQ(d.setup.Noise.OutputNet, net("OUT"));
    EXPECT_EQ(n.TextMatrix(1, 1), QStringLiteral("V(OUT)"));
    d.setSelNet(source("V1"));  // the net list armed: a source goes nowhere
    EXPECT_EQ(d.setup.Noise.InputSource, 0);
    leaveListCell(n, 1, 2);  // the reference cell of the same list
    d.setSelNet(QStringLiteral("IN"));
    EXPECT_EQ(d.setup.Noise.RefNet, net("IN"));
    EXPECT_EQ(d.setup.Noise.OutputNet, net("OUT"));
    leaveListCell(n, 2, 1);
    EXPECT_FALSE(n.ListArmed(1));
    d.setSelNet(source("V1"));
    EXPECT_EQ(d.setup.Noise.InputSource, comp("V1"));
    d.setSelNet(QStringLiteral("NOSUCH"));
    EXPECT_EQ(d.setup.Noise.RefNet, net("IN"));
    // DC takes sources only, in whichever source list is armed.
    d.tvAnalysis_NodeClick(QStringLiteral("DCTRFN"));
    forms::O2kGrid& p = *d.F_ANParams;
    d.setSelNet(source("V1"));
    EXPECT_EQ(d.setup.Dc.Source1, 0);
    leaveListCell(p, 5, 1);  // "Second Source"
    d.setSelNet(QStringLiteral("OUT"));
    EXPECT_EQ(d.setup.Dc.Source2, 0);
    d.setSelNet(source("V1"));
    EXPECT_EQ(d.setup.Dc.Source2, comp("V1"));
    EXPECT_EQ(d.setup.Dc.Source1, 0);
    // The same source for both sweeps: the second is dropped, the cell emptied, the preview sweeps once.
    ASSERT_TRUE(d.setParam(QStringLiteral("First Source"), source("V1")));
    EXPECT_EQ(d.setup.Dc.Source1, comp("V1"));
    EXPECT_EQ(d.setup.Dc.Source2, 0);
    EXPECT_EQ(d.paramText(QStringLiteral("Second Source")), QString());
    EXPECT_EQ(d.paramText(QStringLiteral("First Source")), source("V1"));
    const QRegularExpression v1(QStringLiteral("\\bv%1\\b").arg(comp("V1")),
                                QRegularExpression::CaseInsensitiveOption);
    EXPECT_LE(d.F_Command->text().count(v1), 1) << d.F_Command->text().toStdString();
}

TEST_F(NodeGridTest, AClickInTheWaveformGridMovesTheCurrentCellToTheName) {
    saveList(9, {{{0, 0, net("OUT"), 0}, {}}});
    SPICANAL& d = dialog();
    d.tvAnalysis_NodeClick(QStringLiteral("TRWFVW"));
    forms::O2kGrid& g = *d.F_WVNode;
    int out = 0, v1 = 0;
    for (int r = 1; r < g.Rows(); ++r) {
        if (g.TextMatrix(r, 2) == u"OUT") out = r;
        if (g.TextMatrix(r, 3) == u"V1") v1 = r;
    }
    ASSERT_GT(out, 0);
    ASSERT_GT(v1, 0);
    click(g, out, 1);  // the vector: on to the net's name
    EXPECT_EQ(g.Row(), out);
    EXPECT_EQ(g.Col(), 2);
    click(g, v1, 3);
    EXPECT_EQ(g.Row(), v1);
    EXPECT_EQ(g.Col(), 3);
    EXPECT_EQ(d.WaveGridCol, 3);
    click(g, out, 0);  // the box: ticks, the cell stays
    EXPECT_EQ(g.Col(), 0);
    EXPECT_FALSE(g.CellChecked(0, out));
    // Nothing stored for AC: a click goes back to the first row.
    d.tvAnalysis_NodeClick(QStringLiteral("SMWFVW"));
    ASSERT_GE(d.F_WVNode->Rows(), 3);
    click(g, 2, 2);
    EXPECT_EQ(g.Row(), 1);
    EXPECT_EQ(g.Col(), 2);
}

}  // namespace
