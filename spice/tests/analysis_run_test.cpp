// RunAnalysis and the console on SPICEDEMO's circuits with the real engine; the viewers are stand-ins that
// record what reaches them.
#include <QApplication>
#include <QFileInfo>
#include <QPaintEvent>
#include <QTest>
#include <QWidget>
#include <algorithm>

#include "platform/testkit/process_memory.h"
#include "spice/tests/analysis_fixture.h"

namespace {

TEST_F(RunAnalysisTest, TransientOfTheRcLowPassReachesTheWaveformViewer) {
    saveList(9, {{{0, 0, net("IN"), 0}, {}}, {{0, 0, net("OUT"), 0}, {}}});
    setup.Tran = sd::TranAnalysis{{1, 0, 0, 0}, 0, 1e-5, 3e-3, 0, 0};
    ASSERT_EQ(run(9), RunOutcome::Done) << console->F_SimMessage->count();
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(published[0].source, 2);
    EXPECT_EQ(published[0].analysisType, 6);
    EXPECT_EQ(QString::fromStdString(published[0].dataSetName).left(18),
              QStringLiteral("OXS_TRAN_ANALYSIS_"));
    const auto *t = curve(0, "time"), *out = curve(0, "V(OUT)");
    ASSERT_TRUE(t && out && curve(0, "V(IN)"));
    EXPECT_NEAR(at(*t, *out, 1e-3), 1 - std::exp(-1.0), 0.01 * (1 - std::exp(-1.0)));
    EXPECT_EQ(commands, QStringList{QStringLiteral("O2KDIAGR|O2KDIAGR,UP")});
    EXPECT_EQ(console->caption(), QStringLiteral("OxSpice Simulation completed"));
    // The lines in their order; the console lists them as stored.
    const QStringList& lines = RunState(m).EngineCommands;
    ASSERT_EQ(lines.size(), 7);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("path=")));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("cmdllp=")));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("udndllp=")));
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("source ")));
    EXPECT_EQ(lines[4], QStringLiteral("save V(%1) V(%2)").arg(net("IN")).arg(net("OUT")));
    EXPECT_EQ(lines[5], QStringLiteral("temp 27"));
    EXPECT_TRUE(lines[6].startsWith(QStringLiteral("tran ")));
    const QStringList shown = console->F_Commands->toPlainText().split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(shown.size(), lines.size());
    EXPECT_EQ(shown.value(6).trimmed(), lines[6]);
    EXPECT_FALSE(RunState(m).CircuitSourced);
    // The same temperature again: no temperature line; TRAN needs a run request.
    ASSERT_EQ(run(9), RunOutcome::Done);
    EXPECT_FALSE(RunState(m).EngineCommands.contains(QStringLiteral("temp 27")));
    RunState(m).RunRequested = false;
    setup.CurrentAnalysis = 9;
    EXPECT_EQ(RunAnalysis(setup, RunState(m), services), RunOutcome::NotRun);
}

TEST_F(RunAnalysisTest, FourierKeepsItsVectorsWhenOneOfThemNamesANetThatWent) {
    saveList(9, {{{0, 0, net("OUT"), 0}, {}}});
    int32_t status = 1;
    const int32_t gone = N_CreateNet(0, 5, "GONE");
    sd::SaveAnalysisFourier(status, 1000, {{0, 0, gone, 0}, {0, 0, net("OUT"), 0}});
    ASSERT_EQ(status, 0);
    OM_Delete(DB_NetMap(), gone);
    ASSERT_EQ(N_Net(gone), 0);
    setup.Tran = sd::TranAnalysis{{1, 0, 0, 0}, 1, 1e-5, 3e-3, 0, 0};
    ASSERT_EQ(run(9), RunOutcome::Done) << console->F_SimMessage->count();
    EXPECT_TRUE(RunState(m).EngineCommands.contains(QStringLiteral("fourier 1k V(%1)").arg(net("OUT"))))
        << RunState(m).EngineCommands.join(u'|').toStdString();
    EXPECT_TRUE(RunState(m).RunTitle.contains(QStringLiteral("(Fourier Analysis)")));
}

TEST_F(RunAnalysisTest, WaveformOutputWithoutVectorsRunsNothing) {
    setup.Ac.Head.ResultsKind = 1;
    EXPECT_EQ(run(1), RunOutcome::NotRun);
    EXPECT_EQ(errors, std::vector<int32_t>{302});
    EXPECT_FALSE(QFile::exists(tmp.path() + QStringLiteral("/OXSPICE.CIR")));
    EXPECT_TRUE(published.empty());
}

TEST_F(RunAnalysisTest, AcGivesMagnitudeAndPhaseWithTheCornerAtMinusThreeDecibels) {
    saveList(1, {{{0, 0, net("OUT"), 0}, {}}}, 16 | 32);  // magnitude and phase
    setup.Ac = sd::AcAnalysis{{1, 0, 0, 0}, 2, 50, 1, 1e5};
    ASSERT_EQ(run(1), RunOutcome::Done);
    ASSERT_EQ(published.size(), 1u);
    const auto *f = curve(0, "frequency"), *mag = curve(0, "V(OUT)magn"), *ph = curve(0, "V(OUT)phase");
    ASSERT_TRUE(f && mag && ph);
    const double corner = 1 / (2 * M_PI * 1e-3);
    EXPECT_NEAR(20 * std::log10(at(*f, *mag, corner)), -3.01, 0.1);
    EXPECT_NEAR(at(*f, *ph, corner), -45, 1.5);
}

TEST_F(RunAnalysisTest, OperatingPointPutsTheAmplifierBiasOnTheMarks) {
    circuit("AMPLIFIER");
    EXPECT_EQ(run(5), RunOutcome::NotRun);  // "As Marked" without marks
    EXPECT_EQ(errors, std::vector<int32_t>{300});
    auto& marks = sd::ResultMarkList();
    for (const char* n : {"BASE", "EMITTER", "COLLECTOR"}) {
        sd::ResultMark mk;
        mk.Flags = 2 | 1 | 128;
        mk.Target = net(n);
        marks.push_back(mk);
    }
    ASSERT_EQ(run(5), RunOutcome::Done) << messages.join(u'\n').toStdString();
    // By hand: Thevenin divider, BF 100, IS 1e-14 at 27 C.
    const double vth = 12 * 10.0 / 57, rth = 47e3 * 10e3 / 57e3, vt = 1.380649e-23 * 300.15 / 1.602176634e-19;
    // Base current from the loop equation, by bisection.
    double lo = 1e-12, hi = vth / rth, ib = 0;
    for (int i = 0; i < 200; ++i) {
        ib = (lo + hi) / 2;
        const double f = vth - ib * rth - vt * std::log(100 * ib / 1e-14) - 101 * ib * 1e3;
        (f > 0 ? lo : hi) = ib;
    }
    const double ve = 101 * ib * 1e3, vc = 12 - 100 * ib * 4.7e3;
    EXPECT_NEAR(marks[1].Value1, ve, 0.02 * ve);
    EXPECT_NEAR(marks[2].Value1, vc, 0.02 * vc);
    EXPECT_EQ(marks[0].Flags & 128, 0);
    EXPECT_TRUE(marks[1].Text.startsWith(QStringLiteral("V[EMITTER]="))) << marks[1].Text.toStdString();
    EXPECT_TRUE(RunState(m).EngineCommands.contains(
        QStringLiteral("save V(%1) V(%2) V(%3)").arg(net("BASE")).arg(net("EMITTER")).arg(net("COLLECTOR"))));
    EXPECT_TRUE(sd::ShowNodeResult(0, net("EMITTER"), QStringLiteral("EMITTER")).endsWith(u'V'));

    // A run that fails brings none of these values back.
    FailingConsole failing;
    services.console = &failing;
    EXPECT_EQ(run(5), RunOutcome::Failed);
    for (const auto& mk : marks) EXPECT_NE(mk.Flags & 128, 0);
    EXPECT_TRUE(marks[1].Text.endsWith(QStringLiteral("]=V")));
    EXPECT_TRUE(
        sd::ShowNodeResult(0, net("EMITTER"), QStringLiteral("E")).endsWith(QStringLiteral("no data")));
}

TEST_F(RunAnalysisTest, AMissingLibrarySubcircuitIsToldAndTheNetlistStillNamesIt) {
    // SUBTEST's U1 is the library subcircuit OPAMP1, whose file the subcircuit folder here lacks.
    circuit("SUBTEST");
    const QString kept = sd::Folders().Subcircuits;
    ASSERT_TRUE(QDir(tmp.path()).mkpath(QStringLiteral("empty")));
    sd::Folders().Subcircuits = tmp.path() + QStringLiteral("/empty");
    sd::EnsureResultMarksOf(DB_CurHier());
    sd::ResultMark mk;
    mk.Flags = 2 | 1 | 128;
    mk.Target = net("OUT");
    sd::ResultMarkList().push_back(mk);
    run(5);
    sd::Folders().Subcircuits = kept;
    EXPECT_NE(std::find(errors.begin(), errors.end(), 167), errors.end());
    QFile f(tmp.path() + QStringLiteral("/OXSPICE.CIR"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "the circuit is written all the same";
    const QString text = QString::fromLatin1(f.readAll());
    const QString line = text.section(QStringLiteral("\r\nX%1 ").arg(comp("U1")), 1).section(u'\r', 0, 0);
    EXPECT_TRUE(line.endsWith(QStringLiteral(" OPAMP1"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral(".SUBCKT OPAMP1"))) << text.toStdString();
}

TEST_F(RunAnalysisTest, PoleZeroAndTransferFunctionOpenAsTextAndKeepUniqueFilesOnTheAllPage) {
    setup.Tf = sd::TfAnalysis{{}, 0, net("OUT"), 0, 0, comp("V1")};
    ASSERT_EQ(run(8), RunOutcome::Done);
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].startsWith(QStringLiteral("RAWSPICE.RAW|"))) << texts[0].toStdString();
    EXPECT_TRUE(texts[0].contains(QStringLiteral("Transfer Function"), Qt::CaseInsensitive));
    texts.clear();
    setup.Pz = sd::PoleZeroAnalysis{{}, 5, {net("IN"), sd::GroundNet(), net("OUT"), sd::GroundNet()}};
    ASSERT_EQ(run(6), RunOutcome::Done);
    ASSERT_EQ(texts.size(), 1);
    texts.clear();
    // The all-analyses page: each run's text results kept under their own names, nothing shown.
    setup.AllAnalysesPage = true;
    const bool ticks[9] = {false, false, false, false, false, false, false, true, true};
    RunAnalysesOfDialog(setup, RunState(m), services, ticks);
    RunAnalysesOfDialog(setup, RunState(m), services, ticks);
    EXPECT_TRUE(texts.isEmpty());
    EXPECT_EQ(QDir(tmp.path()).entryList({"OXS_TRFN_ANLYSIS_*.RAW"}, QDir::Files).size(), 2);
    EXPECT_EQ(QDir(tmp.path()).entryList({"OXS_PLZR_ANALYSIS_*.RAW"}, QDir::Files).size(), 2);
}

// Each analysis runs at the temperatures its own record chooses: the pole-zero analysis by its own "As
// Setup", whatever the transfer function's says.
TEST_F(RunAnalysisTest, PoleZeroRunsAtTheTemperaturesItsOwnRecordChooses) {
    int32_t status = 1;
    sd::SaveTemperatures(status, {27, 75});
    ASSERT_EQ(status, 0);
    setup.Tf = sd::TfAnalysis{{}, 0, net("OUT"), 0, 0, comp("V1")};
    setup.Pz = sd::PoleZeroAnalysis{{}, 5, {net("IN"), sd::GroundNet(), net("OUT"), sd::GroundNet()}};
    for (const int32_t own : {1, 0}) {
        SCOPED_TRACE(own);
        setup.Pz.Head.TempAsSetup = own;
        setup.Tf.Head.TempAsSetup = 1 - own;
        RunState(m).LastTempCommand.clear();
        ASSERT_EQ(run(6), RunOutcome::Done);
        QStringList temps;
        for (const QString& line : RunState(m).EngineCommands)
            if (line.startsWith(QStringLiteral("temp "))) temps << line.simplified();
        EXPECT_EQ(temps, QStringList{own ? QStringLiteral("temp 27 75") : QStringLiteral("temp 27")});
    }
}

TEST_F(RunAnalysisTest, TwoTemperaturesGiveTwoDataSetsAndAnInitialConditionStartsTheTransient) {
    int32_t status = 1;
    sd::SaveTemperatures(status, {27, 75});
    std::vector<sd::NodeVoltage> ic = {{net("OUT"), 2.0, QStringLiteral("OUT")}};
    sd::SaveNodesetIc(status, 0, ic);
    ASSERT_EQ(status, 0);
    saveList(9, {{{0, 0, net("OUT"), 0}, {}}});
    setup.Tran = sd::TranAnalysis{{1, 0, 0, 1}, 0, 1e-5, 1e-3, 0, 0};
    ASSERT_EQ(run(9), RunOutcome::Done);
    EXPECT_TRUE(RunState(m).EngineCommands.filter(QStringLiteral("temp")).value(0).simplified() ==
                QStringLiteral("temp 27 75"));
    ASSERT_EQ(published.size(), 2u);
    const auto *t = curve(0, "time"), *out = curve(0, "V(OUT)");
    ASSERT_TRUE(t && out);
    EXPECT_NEAR(out->samples.front(), 2.0, 1e-3);
}

TEST_F(RunAnalysisTest, StandardOutputCarriesPrintLinesAndTheOptionsReachTheEngine) {
    int32_t status = 1;
    std::vector<sd::OptionValue> options;
    sd::ReadOptions(status, sd::ProfileTables(), options);
    auto reltol = std::find_if(options.begin(), options.end(),
                               [](const sd::OptionValue& o) { return o.Name.trimmed() == u"RELTOL="; });
    ASSERT_NE(reltol, options.end());
    reltol->Value = 1e-4;
    sd::SaveOptions(status, options);
    ASSERT_EQ(status, 0);
    sd::SaveOutputRequests(status, 1, 9, 0, {{{0, 0, net("OUT"), 0}, {}}});
    ASSERT_EQ(status, 0);
    setup.Tran = sd::TranAnalysis{{2, 1, 0, 0}, 0, 1e-4, 1e-3, 0, 0};
    ASSERT_EQ(run(9), RunOutcome::Done) << [this] {
        QStringList m;
        for (int i = 0; i < console->F_SimMessage->count(); ++i) m << console->F_SimMessage->item(i)->text();
        return m.join(u'\n').toStdString();
    }();
    QFile cir(tmp.path() + QStringLiteral("/OXSPICE.CIR"));
    ASSERT_TRUE(cir.open(QIODevice::ReadOnly));
    const QByteArray netlist = cir.readAll();
    EXPECT_TRUE(netlist.contains(QStringLiteral(".PRINT TRAN V(%1)").arg(net("OUT")).toLatin1()));
    EXPECT_TRUE(netlist.contains(".OPTIONS RELTOL=")) << netlist.constData();
    EXPECT_FALSE(console->lastRunFailed());  // the engine took the option line
    EXPECT_TRUE(RunState(m).EngineCommands.contains(QStringLiteral("no_rawfile")));
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].startsWith(QStringLiteral("OXSPICE.OUT|")));
    EXPECT_TRUE(published.empty());
}

TEST_F(RunAnalysisTest, ConsoleRunsTypedLinesRefusesShellAndSaysHowTheRunEnded) {
    console->F_Commands->setPlainText(QStringLiteral("path=") + tmp.path() +
                                      QStringLiteral("\nECHO   hello"));
    console->cmdRuncommand_Click();
    EXPECT_EQ(console->EngineCommands.size(), 2);
    EXPECT_EQ(console->caption(), QStringLiteral("OxSpice Simulation completed"));
    EXPECT_EQ(console->F_Commands->toPlainText(),
              QStringLiteral("path=") + tmp.path() + QStringLiteral("\nECHO   hello"));  // as typed
    console->F_Commands->setPlainText(QStringLiteral("shell ls"));
    console->cmdRuncommand_Click();
    EXPECT_EQ(console->caption(), QStringLiteral("OxSpice Simulation failed"));
    ASSERT_GT(console->F_SimMessage->count(), 0);
    EXPECT_TRUE(console->F_SimMessage->item(0)->text().contains(QStringLiteral("not available")));
    EXPECT_TRUE(console->lastRunFailed());
    // A typed text ending in a line break sends one more, empty, command.
    console->F_Commands->setPlainText(QStringLiteral("path=") + tmp.path() + u'\n');
    console->cmdRuncommand_Click();
    EXPECT_EQ(console->EngineCommands, (QStringList{QStringLiteral("path=") + tmp.path(), QString()}));
}

TEST_F(RunAnalysisTest, StopEndsALongTransientAndThePartialCurveReachesTheViewer) {
    saveList(9, {{{0, 0, net("OUT"), 0}, {}}});
    setup.Tran = sd::TranAnalysis{{1, 0, 0, 0}, 0, 1e-9, 50e-3, 0, 0};
    QElapsedTimer clock;
    stopOnceStepping(&clock);
    EXPECT_EQ(run(9), RunOutcome::Failed);
    // The whole run would take a thousand times as long as its first thousandth: a stop that works ends it
    // within a bound that holds on a loaded machine and under the sanitizers.
    EXPECT_LT(clock.elapsed(), 60000);
    EXPECT_EQ(console->caption(), QStringLiteral("OxSpice Simulation stopped"));
    ASSERT_EQ(published.size(), 1u);
    const auto* t = curve(0, "time");
    ASSERT_TRUE(t);
    EXPECT_GT(t->samples.size(), 2u);
    EXPECT_LT(t->samples.back(), 50e-3f);
}

// While a stopped transient's partial curve is written, read back and handed over, the windows keep
// repainting: a window asking for a repaint every 10 ms gets its paint events during the hand-over (the
// time the run's raw file exists), not only once the run has returned.
TEST_F(RunAnalysisTest, WindowsRepaintWhileAStoppedRunsCurveIsHandedOver) {
    saveList(9, {{{0, 0, net("IN"), 0}, {}}, {{0, 0, net("OUT"), 0}, {}}});
    setup.Tran = sd::TranAnalysis{{1, 0, 0, 0}, 0, 1e-9, 50e-3, 0, 0};
    struct Painted : QWidget {
        int paints = 0, duringHandOver = 0;
        QString raw;
        void paintEvent(QPaintEvent*) override {
            ++paints;
            if (QFileInfo::exists(raw)) ++duringHandOver;
        }
    } window;
    window.raw = tmp.path() + QStringLiteral("/RAWSPICE.RAW");
    window.resize(200, 100);
    window.show();
    QTimer ask;
    QObject::connect(&ask, &QTimer::timeout, &window, [&window] { window.update(); });
    ask.start(10);
    // Two seconds of stepping: enough points that the hand-over spans several pulses.
    stopOnceStepping(nullptr, 2000);
    EXPECT_EQ(run(9), RunOutcome::Failed);
    ask.stop();
    ASSERT_EQ(published.size(), 1u);
    const auto* t = curve(0, "time");
    ASSERT_TRUE(t);
    std::printf("%zu points handed over; %d paints, %d during the hand-over\n", t->samples.size(),
                window.paints, window.duringHandOver);
    EXPECT_GT(window.duringHandOver, 0);
}

// Each stopped run gives back what the engine held for it once its results are read: ten stopped runs of a
// transient far longer than they last end below twice the memory the first left in use.
TEST_F(RunAnalysisTest, TenStoppedLongTransientsKeepTheMemoryOfOne) {
    saveList(9, {{{0, 0, net("IN"), 0}, {}}, {{0, 0, net("OUT"), 0}, {}}});
    setup.Tran = sd::TranAnalysis{{1, 0, 0, 0}, 0, 1e-9, 50e-3, 0, 0};
    const long long before = testkit::residentKb();
    long long afterFirst = 0, last = 0;
    size_t points = 0;
    for (int i = 0; i < 10; ++i) {
        stopOnceStepping();
        EXPECT_EQ(run(9), RunOutcome::Failed) << "run " << i;
        EXPECT_EQ(console->caption(), QStringLiteral("OxSpice Simulation stopped"));
        // Each run got somewhere before it was stopped: its partial curve reached the viewer.
        const auto* t = curve(0, "time");
        EXPECT_TRUE(t && t->samples.size() > 2) << "run " << i;
        if (t) points += t->samples.size();
        published.clear();
        last = testkit::residentKb();
        if (i == 0) afterFirst = last;
    }
    ASSERT_GT(afterFirst, 0) << "no resident size to read";
    std::printf(
        "resident before %lld kB, after the first stopped run %lld kB, after the tenth %lld kB; %zu points\n",
        before, afterFirst, last, points);
    EXPECT_LT(last, 2 * afterFirst);
}

TEST_F(RunAnalysisTest, BusyViewerSkipsTheImportWithItsMessage) {
    saveList(9, {{{0, 0, net("OUT"), 0}, {}}});
    setup.Tran = sd::TranAnalysis{{1, 0, 0, 0}, 0, 1e-5, 1e-3, 0, 0};
    viewerBusy = true;
    EXPECT_EQ(run(9), RunOutcome::Failed);
    EXPECT_TRUE(published.empty());
    EXPECT_EQ(messages, QStringList{QStringLiteral("Finish current operation for Waveform Viewer")});
}

TEST_F(RunAnalysisTest, TemperatureDialogParsesOnEnterAndStoresOnAccept) {
    SPICTEMP& d = ctx.forms().load<SPICTEMP>(ctx, m);
    EXPECT_EQ(d.F_NodeDesc->text(), QString());
    d.F_NodeDesc->setText(QStringLiteral("27,,50"));
    int enter = 13;
    d.F_NodeDesc_KeyPress(enter);
    EXPECT_EQ(enter, 0);
    EXPECT_EQ(d.F_NodeDesc->text(), QStringLiteral("27, 0, 50"));
    d.F_NodeDesc->setText(QStringLiteral("27 , -10"));  // parsed when the box loses the focus
    d.F_Accept_Click();
    std::vector<double> stored;
    int32_t status = 1;
    sd::ReadTemperatures(status, stored);
    EXPECT_EQ(stored, (std::vector<double>{27, -10}));
    EXPECT_EQ(sd::BuildTempCommand(false, 1).simplified(), QStringLiteral("temp 27 -10"));
}

// Typed key by key into the focused box: each temperature is read by the one value reader ("1k" is 1000), a
// list holding one that is no value is refused whole and the list kept, and every digit stays in sight.
TEST_F(RunAnalysisTest, TemperaturesAreReadByTheOneValueReaderAndKeepTheirDigits) {
    SPICTEMP& d = ctx.forms().load<SPICTEMP>(ctx, m);
    d.show();
    d.activateWindow();
    QApplication::processEvents();
    auto type = [&](const QString& keys) {
        QTest::mouseClick(d.F_NodeDesc, Qt::LeftButton);
        ASSERT_EQ(QApplication::focusWidget(), d.F_NodeDesc);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), keys);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    };
    type(QStringLiteral("25.5, 1k"));
    EXPECT_EQ(m.Temperatures, (std::vector<double>{25.5, 1000}));
    EXPECT_EQ(d.F_NodeDesc->text(), QStringLiteral("25.5, 1000"));
    for (const char* refused : {"27, 1 2", "abc", "27, 4.7 10"}) {
        SCOPED_TRACE(refused);
        type(QString::fromLatin1(refused));
        EXPECT_EQ(m.Temperatures, (std::vector<double>{25.5, 1000}));
        EXPECT_EQ(d.F_NodeDesc->text(), QStringLiteral("25.5, 1000"));
    }
    type(QStringLiteral("26.123456789"));
    EXPECT_EQ(d.F_NodeDesc->text(), QStringLiteral("26.123456789"));
    EXPECT_EQ(m.Temperatures, (std::vector<double>{26.123456789}));
    d.F_Cancel_Click();
}

TEST_F(RunAnalysisTest, AnalysisDialogEditsAcceptsRestoresAndRuns) {
    SPICANAL& d = ctx.forms().load<SPICANAL>(ctx, m);
    d.runServices = [this] { return services; };
    d.tvAnalysis_NodeClick(QStringLiteral("TRANAN"));
    EXPECT_TRUE(d.F_ANParamFrame->isVisibleTo(&d));
    ASSERT_TRUE(d.setParam(QStringLiteral("Step"), QStringLiteral("20u")));
    ASSERT_TRUE(d.setParam(QStringLiteral("Final Time"), QStringLiteral("2m")));
    ASSERT_TRUE(d.setParam(QStringLiteral("Results"), QStringLiteral("Waveform")));
    EXPECT_TRUE(d.F_Command->text().startsWith(QStringLiteral("tran ")));
    // A negative final time is refused in the cell, saying why; the record keeps 2 ms.
    d.setParam(QStringLiteral("Final Time"), QStringLiteral("-1"));
    EXPECT_DOUBLE_EQ(d.setup.Tran.FinalTime, 2e-3);
    EXPECT_TRUE(d.F_Command->text().contains(QStringLiteral("\"-1\" refused")));
    d.cmdAnaccept_Click();
    // AC: a start frequency of 0 is refused.
    d.tvAnalysis_NodeClick(QStringLiteral("SMACAN"));
    const QString start = d.paramText(QStringLiteral("Start Frequency"));
    d.setParam(QStringLiteral("Start Frequency"), QStringLiteral("0"));
    EXPECT_EQ(d.paramText(QStringLiteral("Start Frequency")), start);
    EXPECT_GT(d.setup.Ac.StartFrequency, 0);
    // The waveform page of the transient: OUT ticked and stored.
    d.tvAnalysis_NodeClick(QStringLiteral("TRWFVW"));
    ASSERT_TRUE(d.setWaveformVector(QStringLiteral("OUT"), true));
    d.cmdAnaccept_Click();
    // Through project save and reopen.
    const QString file = tmp.path() + QStringLiteral("/ROUND.OPB");
    ASSERT_NE(DB_SaveDataBase(file.toLocal8Bit().constData()), 0);
    ctx.forms().unload(d);
    DB_DiscardDataBase();
    ASSERT_NE(DB_LoadDataBase(file.toLocal8Bit().constData()), 0);
    circuit("MAINHIER");
    EXPECT_DOUBLE_EQ(setup.Tran.FinalTime, 2e-3);
    EXPECT_DOUBLE_EQ(setup.Tran.Step, 2e-5);
    EXPECT_EQ(setup.Tran.Head.ResultsKind, 1);
    SPICANAL& e = ctx.forms().load<SPICANAL>(ctx, m);
    e.runServices = [this] { return services; };
    e.tvAnalysis_NodeClick(QStringLiteral("TRANAN"));
    EXPECT_EQ(e.paramText(QStringLiteral("Results")), QStringLiteral("Waveform"));
    // Restore: an edit not accepted is gone when the page is shown again.
    e.setParam(QStringLiteral("Final Time"), QStringLiteral("5m"));
    e.tvAnalysis_NodeClick(QStringLiteral("TRANAN"));  // the page shown: not read again
    EXPECT_DOUBLE_EQ(e.setup.Tran.FinalTime, 5e-3);
    e.tvAnalysis_NodeClick(QStringLiteral("TRWFVW"));
    e.tvAnalysis_NodeClick(QStringLiteral("TRANAN"));
    EXPECT_DOUBLE_EQ(e.setup.Tran.FinalTime, 2e-3);
    // The overview runs the ticked transient.
    e.tvAnalysis_NodeClick(QStringLiteral("ANLSIS"));
    ASSERT_TRUE(e.chkAnalyses[0]->isEnabled());
    e.chkAnalyses[0]->setChecked(true);
    e.cmdRunanalysis_Click();
    ASSERT_EQ(published.size(), 1u);
    EXPECT_TRUE(curve(0, "V(OUT)"));
}

TEST_F(RunAnalysisTest, SchematicPicksFillTheNoiseCellsAndTickWaveformRows) {
    SPICANAL& d = ctx.forms().load<SPICANAL>(ctx, m);
    d.show();
    d.tvAnalysis_NodeClick(QStringLiteral("NOISAN"));
    EXPECT_EQ(d.SchematicPickMode(), 4);
    d.F_AnNode->setListArmed(1, true);  // as leaving a cell of the net list does
    d.setSelNet(QStringLiteral("OUT"));
    EXPECT_EQ(d.setup.Noise.OutputNet, net("OUT"));
    EXPECT_EQ(d.paramText(QStringLiteral("Output Variable")), QStringLiteral("V(OUT)"));
    d.F_AnNode->setListArmed(1, false);
    d.F_AnNode->setListArmed(2, true);
    d.setSelNet(QStringLiteral("V1 [V%1]").arg(comp("V1")));
    EXPECT_EQ(d.setup.Noise.InputSource, comp("V1"));
    d.setSelNet(QStringLiteral("NOSUCH"));
    EXPECT_EQ(d.setup.Noise.RefNet, 0);
    d.tvAnalysis_NodeClick(QStringLiteral("SMWFVW"));
    EXPECT_EQ(d.SchematicPickMode(), 3);
    d.setSelNet(QStringLiteral("IN"));  // the pick selects the net's row; the user ticks it
    ASSERT_GT(d.F_WVNode->Row(), 0);
    EXPECT_EQ(d.F_WVNode->TextMatrix(d.F_WVNode->Row(), 2), QStringLiteral("IN"));
    EXPECT_EQ(d.F_WVNode->Col(), 2);
    d.F_WVNode->setCurrentCell(d.F_WVNode->Row(), 0);
    QTest::keyClick(d.F_WVNode, Qt::Key_Space);
    d.cmdAnaccept_Click();
    int32_t status = 1, options = 0;
    std::vector<sd::OutputRequest> list;
    sd::ReadOutputRequests(status, 0, 1, options, list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].Vector.Target, net("IN"));
    d.tvAnalysis_NodeClick(QStringLiteral("ANLSIS"));
    EXPECT_EQ(d.SchematicPickMode(), 10);
}

TEST_F(RunAnalysisTest, DcSweepNoiseDistortionAndSensitivityReachTheirViewers) {
    // DC sweep of the rectifier's source: the diode conducts above its drop.
    circuit("RECTIFIER");
    saveList(2, {{{0, 0, net("DC"), 0}, {}}});
    setup.Dc = sd::DcAnalysis{{1, 0, 0, 0}, comp("V1"), 0, 0, 0, 5, 0, 0.1, 0};
    ASSERT_EQ(run(2), RunOutcome::Done);
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(published[0].analysisType, 2);
    const auto *sweep = &published[0].curves[0], *dc = curve(0, "V(DC)");
    ASSERT_TRUE(dc);
    EXPECT_NEAR(at(*sweep, *dc, 5.0), 5.0 - 0.6, 0.2);
    EXPECT_NEAR(at(*sweep, *dc, 0.2), 0.0, 0.01);
    // NOISE and DISTO with waveform output on the RC low-pass.
    circuit("MAINHIER");
    published.clear();
    setup.Noise = sd::NoiseAnalysis{{1, 0, 0, 0}, net("OUT"), 0, 0, comp("V1"), 2, 10, 10, 1e5, 0};
    ASSERT_EQ(run(4), RunOutcome::Done);
    ASSERT_FALSE(published.empty());
    EXPECT_EQ(published[0].analysisType, 4);
    published.clear();
    saveList(3, {{{0, 0, net("OUT"), 0}, {}}});
    setup.Disto = sd::DistoAnalysis{{1, 0, 0, 0}, 2, 10, 10, 1e4, 0, 0};
    ASSERT_EQ(run(3), RunOutcome::Done) << console->caption().toStdString();
    ASSERT_FALSE(published.empty());
    EXPECT_EQ(published[0].analysisType, 3);
    // DC sensitivity: text.
    texts.clear();
    setup.Sens = sd::SensAnalysis{{}, 0, net("OUT"), 0, 0, 2, 0, 0, 0};
    ASSERT_EQ(run(7), RunOutcome::Done);
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].startsWith(QStringLiteral("RAWSPICE.RAW|")));
}

TEST_F(RunAnalysisTest, ConsoleExportsAChosenRawFileOnlyWhenItReadsWhole) {
    // A run leaves a raw file; the console sends it under its own name and the engine's vector names.
    saveList(9, {{{0, 0, net("OUT"), 0}, {}}});
    setup.Tran = sd::TranAnalysis{{1, 0, 0, 0}, 0, 1e-5, 1e-3, 0, 0};
    ASSERT_EQ(run(9), RunOutcome::Done);
    const QString kept = tmp.path() + QStringLiteral("/KEPT.RAW");
    ASSERT_TRUE(QFile::copy(tmp.path() + QStringLiteral("/RAWSPICE.RAW"), kept));
    published.clear();
    console->viewer = services.viewer;
    console->runState = &RunState(m);
    script.onFileDialog().answer(kept);
    console->CmdViewRawfile_Click();
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(published[0].dataSetName, "KEPT");
    EXPECT_EQ(published[0].analysisType, 6);  // the transient last run
    EXPECT_TRUE(curve(0, QStringLiteral("v(%1)").arg(net("OUT")).toStdString()));
    // A cut file: refused whole, with the message.
    QFile f(kept);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.resize(f.size() / 2);
    f.close();
    published.clear();
    script.onFileDialog().answer(kept);
    script.onMessageBox(ui::containing(QStringLiteral("Can't Export the rawfile"))).answer(ui::Answer::OK);
    console->CmdViewRawfile_Click();
    EXPECT_TRUE(published.empty());
    // Cancelled: nothing at all.
    script.onFileDialog().cancel();
    console->CmdViewRawfile_Click();
    EXPECT_TRUE(published.empty());
}

// While the console sends a long raw file to the viewer (the windows served on the way), what would delete
// or reread the file waits: a run of the editor, another export and the console's close are refused, and the
// one export arrives whole.
TEST_F(RunAnalysisTest, WhileTheConsoleExportsALongRawFileRunsExportsAndItsCloseAreRefused) {
    saveList(9, {{{0, 0, net("IN"), 0}, {}}, {{0, 0, net("OUT"), 0}, {}}});
    setup.Tran = sd::TranAnalysis{{1, 0, 0, 0}, 0, 1e-9, 50e-3, 0, 0};
    stopOnceStepping();
    ASSERT_EQ(run(9), RunOutcome::Failed);
    const QString raw = tmp.path() + QStringLiteral("/RAWSPICE.RAW");
    // The exported file is long whatever the machine's speed (a stopped run's length follows it): a million
    // points of a transient, so the reading spans many pulses.
    const QString kept = tmp.path() + QStringLiteral("/KEPT.RAW");
    {
        QFile f(kept);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        constexpr int points = 1000000;
        QByteArray text =
            "Title: kept\nDate: today\nPlotname: Transient Analysis\nFlags: real\nNo. Variables: 3\n"
            "No. Points: " +
            QByteArray::number(points) +
            "\nVariables:\n\t0\ttime\ttime\n\t1\tv(1)\tvoltage\n\t2\tv(2)\tvoltage\nValues:\n";
        for (int p = 0; p < points; ++p) {
            text += QByteArray::number(p) + '\t' + QByteArray::number(p * 1e-6, 'e', 15) + "\n\t" +
                    QByteArray::number(p % 7, 'e', 15) + "\n\t" + QByteArray::number(p % 5, 'e', 15) + "\n\n";
            if (text.size() > (1 << 20)) {
                ASSERT_EQ(f.write(text), text.size());
                text.clear();
            }
        }
        ASSERT_EQ(f.write(text), text.size());
    }
    const QFileInfo before(raw);
    published.clear();
    console->viewer = services.viewer;
    console->runState = &RunState(m);

    struct Seen {
        bool exporting = false, consoleClosed = true;
        RunOutcome run = RunOutcome::Done;
        size_t publishedMeanwhile = 0;
    } seen;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, console, [&] {
        if (!console->busy()) return;
        watch.stop();
        seen.exporting = true;
        setup.Tran = sd::TranAnalysis{{1, 0, 0, 0}, 0, 1e-5, 1e-3, 0, 0};  // short, should it run
        seen.run = run(9);
        console->CmdViewRawfile_Click();  // refused before its file dialog, which has no answer scripted
        seen.consoleClosed = console->widget().close();
        seen.publishedMeanwhile = published.size();
    });
    watch.start(10);
    script.onFileDialog().answer(kept);
    console->CmdViewRawfile_Click();
    watch.stop();

    ASSERT_TRUE(seen.exporting) << "the export never served the window events";
    EXPECT_EQ(seen.run, RunOutcome::Failed);
    // The refused run deleted no earlier output and wrote none.
    const QFileInfo after(raw);
    EXPECT_TRUE(after.exists());
    EXPECT_EQ(after.size(), before.size());
    EXPECT_EQ(after.lastModified(), before.lastModified());
    EXPECT_FALSE(seen.consoleClosed);
    EXPECT_EQ(seen.publishedMeanwhile, 0u);
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(published[0].dataSetName, "KEPT");
    EXPECT_FALSE(console->busy());
}

TEST_F(RunAnalysisTest, ConsoleExportOfEventDataFollowsTheLogicWaveformOption) {
    // Six points of a digital signal: 1, 0, 1, 1, U, 0.
    const QString file = tmp.path() + QStringLiteral("/LOGIC.RAW");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(
        "Title: logic\r\nPlotname: Transient Analysis\r\nFlags: event\r\nNo. Variables: 2\r\n"
        "No. Points: 6\r\nVariables:\r\n\t0\ttime\ttime\r\n\t1\td1\tevent\r\nValues:\r\n");
    const char* levels[] = {"1s", "0s", "1s", "1s", "Us", "0s"};
    for (int p = 0; p < 6; ++p)
        f.write(QStringLiteral(" %1\t%2\r\n\t%3\r\n\r\n").arg(p).arg(p + 1).arg(levels[p]).toLatin1());
    f.close();
    console->viewer = services.viewer;
    AnalysisRunState& st = RunState(m);
    console->runState = &st;
    for (const int logic : {1, 0}) {
        SCOPED_TRACE(logic);
        st.EventDataAsLogic = logic;
        published.clear();
        script.onFileDialog().answer(file);
        console->CmdViewRawfile_Click();
        ASSERT_EQ(published.size(), 1u);
        const shr::WaveCurve* d = curve(0, "d1");
        ASSERT_NE(d, nullptr);
        // As a logic waveform the states are packed two bits a point; otherwise each change is a step.
        if (logic) {
            EXPECT_EQ(d->kind, shr::WaveCurve::Logic);
            EXPECT_EQ(d->logic, (std::vector<uint8_t>{166, 7}));
        } else {
            EXPECT_EQ(d->kind, shr::WaveCurve::Analog);
            EXPECT_GT(d->samples.size(), 6u);
        }
    }
}

}  // namespace
