// RunAnalyses, the runners and the hand-off against the real engine on small circuits.
#include <QDir>
#include <QFile>
#include <cmath>
#include <cstring>
#include <numbers>
#include <span>

#include "mixsim/analysis/analysis_records.h"
#include "mixsim/analysis/analysis_run.h"
#include "mixsim/tests/analysis_fixture.h"
#include "platform/shr/localisation.h"
#include "platform/shr/waveform.h"
#include "platform/testkit/planted.h"

using namespace oxl;
using namespace oxl::mixsim;
using namespace oxl::mixsim::testing;

namespace {

// Value of curve `y` at x by linear interpolation over curve `x`.
double at(const std::vector<shr::WaveCurve>& c, size_t y, double x) {
    const auto& xs = c[0].samples;
    for (size_t i = 1; i < xs.size(); ++i)
        if (xs[i] >= x) {
            const double f = (x - xs[i - 1]) / (xs[i] - xs[i - 1]);
            return c[y].samples[i - 1] + f * (c[y].samples[i] - c[y].samples[i - 1]);
        }
    return NAN;
}

class AnalysisRun : public AnalysisTest {
protected:
    // Records from the engine, the change, back to the engine as "Start" does, and the run.
    void run(int32_t mask, const std::function<void(AnalysisRecords&)>& edit = {}, int32_t mode = 0) {
        records.loadFromEngine();
        if (edit) edit(records);
        records.SimOption.analysisMask = mask;
        records.handToEngine(mode ? AnalysisRecords::Order::Continue : AnalysisRecords::Order::Start);
        runner.JobDir = jobDir;
        runner.RunAnalyses(mode);
    }
    static void transient(AnalysisRecords& r, float step, float limit) {
        r.TDSim.stepTime = step;
        r.TDSim.timeLimit = limit;
        r.TDSim.initLC = 1;
        r.TDSim.showWaveform = 1;
    }
    QString mixModeOut() const { return jobDir + QStringLiteral("/MixMode.out"); }
    QString readOut() const {
        QFile f(mixModeOut());
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }

    AnalysisRecords records;
    SimAnalysisRun runner{window, records};
};

}  // namespace

TEST_F(AnalysisRun, TransientPublishesTheRcCurveAndTellsTheViewer) {
    build(rcCircuit());
    probe(0x4080, "OUT");
    const int32_t shown = DB_CurHier();
    run(BitBiasPoint | BitTransient, [](AnalysisRecords& r) { transient(r, 10e-6f, 5e-3f); });
    EXPECT_TRUE(window.module_.TransientDone);
    EXPECT_TRUE(window.module_.BiasPointDone);
    EXPECT_TRUE(window.module_.ResultsPresent);
    auto set = shr::WaveformData::lastPublished();
    ASSERT_TRUE(set);
    EXPECT_EQ(set->source, 1);
    EXPECT_EQ(set->analysisType, TransientKind);
    EXPECT_EQ(set->dataSetName.rfind("MMS_TD Simulation ", 0), 0u) << set->dataSetName;
    ASSERT_EQ(set->curves.size(), 2u);
    EXPECT_NEAR(at(set->curves, 1, 1e-3), 1 - std::exp(-1.0), 0.01 * (1 - std::exp(-1.0)));
    EXPECT_TRUE(main.calls.contains(QStringLiteral("Send|O2KDIAGR|O2KDIAGR,UP")))
        << main.calls.join('\n').toStdString();
    // The viewer was claimed for the run and given back; the shown circuit is current again.
    EXPECT_EQ(shared::KernelString(QStringLiteral("O2KDIAGR_BUSY")), QStringLiteral("0"));
    EXPECT_EQ(DB_CurHier(), shown);
    EXPECT_FALSE(window.module_.AnalysesRunning);
    EXPECT_TRUE(window.menuEnabled);
    EXPECT_EQ(window.events.first(), QStringLiteral("menu 0"));
    EXPECT_TRUE(window.events.contains(QStringLiteral("band 1")));
    EXPECT_EQ(window.events.last(), QStringLiteral("frames"));
    EXPECT_EQ(window.statusLines.last(), QStringLiteral("Analysis completed ..."));
}

// Without a test point or waveform marker the transient records nothing: the status line says so after the
// run (the progress text is the run's own), and the viewer's set holds the time axis alone. A reference
// marker records nothing either.
TEST_F(AnalysisRun, ATransientWithoutTestPointsSaysItRecordsNothing) {
    build(rcCircuit());
    const QString note = QStringLiteral(" No test point or waveform marker: no values are recorded.");
    probe(0x10, "OUT");
    run(BitTransient, [](AnalysisRecords& r) { transient(r, 10e-6f, 1e-3f); });
    ASSERT_TRUE(window.statusLines.contains(QStringLiteral("Transient Analysis in progress ...")))
        << window.statusLines.join('\n').toStdString();
    EXPECT_EQ(window.statusLines.last(), QStringLiteral("Analysis completed ...") + note);
    auto set = shr::WaveformData::lastPublished();
    ASSERT_TRUE(set);
    EXPECT_EQ(set->curves.size(), 1u);

    // With a test point the run says nothing of the kind.
    window.statusLines.clear();
    probe(0x4080, "OUT");
    run(BitTransient, [](AnalysisRecords& r) { transient(r, 10e-6f, 1e-3f); });
    for (const QString& line : window.statusLines) EXPECT_FALSE(line.endsWith(note)) << line.toStdString();
    EXPECT_EQ(window.statusLines.last(), QStringLiteral("Analysis completed ..."));
}

TEST_F(AnalysisRun, ContinueRunsOnFromTheFinalState) {
    build(rcCircuit());
    probe(0x4080, "OUT");
    run(BitTransient, [](AnalysisRecords& r) { transient(r, 10e-6f, 1e-3f); });
    auto first = shr::WaveformData::lastPublished();
    ASSERT_TRUE(first);
    const float lastTime = first->curves[0].samples.back(), lastValue = first->curves[1].samples.back();
    EXPECT_NEAR(lastValue, 1 - std::exp(-1.0), 0.01);
    records.loadFromEngine();
    // Start word and Continue pair: the engine allows a continue now.
    EXPECT_NE(records.TDSim.status1 & records.TDSim.status3, 0);
    run(BitTransient, {}, 1);
    auto second = shr::WaveformData::lastPublished();
    ASSERT_TRUE(second);
    EXPECT_NEAR(second->curves[0].samples.back(), 2 * lastTime, 2e-5);
    // The first half is kept as it was: the engine's state was not translated away by the continue.
    EXPECT_NEAR(at(second->curves, 1, lastTime), lastValue, 1e-6);
    // The second half starts from the capacitor's final voltage and charges on (not over from 0).
    const size_t joint = first->curves[0].samples.size();
    ASSERT_GT(second->curves[1].samples.size(), joint + 10);
    EXPECT_NEAR(second->curves[1].samples[joint], lastValue, 0.01);
    EXPECT_NEAR(second->curves[1].samples.back(), 1 - std::exp(-2.0), 0.01);
    EXPECT_TRUE(window.module_.TransientDone);
}

// Continue preprocesses the flat circuit as Start does: a circuit the engine no longer takes runs nothing
// (without that preprocess it ran on from a translation the engine no longer had tables for).
TEST_F(AnalysisRun, ContinueChecksTheFlatCircuitAgain) {
    build(rcCircuit());
    probe(0x4080, "OUT");
    run(BitTransient, [](AnalysisRecords& r) { transient(r, 10e-6f, 1e-3f); });
    auto first = shr::WaveformData::lastPublished();
    ASSERT_TRUE(first);
    records.loadFromEngine();
    ASSERT_NE(records.TDSim.status1 & records.TDSim.status3, 0);
    // The flat tables emptied, as a failed build leaves them.
    mm::MM_PutFlatCompNetNumber(1, 1);
    window.module_.TransientDone = false;
    run(BitTransient, {}, 1);
    EXPECT_EQ(window.statusLines.last(), QStringLiteral("Error in Circuit, Simulation Aborted ..."));
    EXPECT_FALSE(window.module_.TransientDone);
    auto after = shr::WaveformData::lastPublished();
    ASSERT_TRUE(after);
    EXPECT_EQ(after->dataSetName, first->dataSetName);
    EXPECT_EQ(after->curves, first->curves);
    EXPECT_TRUE(window.menuEnabled);
    EXPECT_FALSE(window.module_.AnalysesRunning);
}

TEST_F(AnalysisRun, BusyViewerSkipsOnlyTheWaveformAnalyses) {
    build(rcCircuit());
    probe(0x4080, "OUT");
    shared::SetKernelString(QStringLiteral("O2KDIAGR_BUSY"), QStringLiteral("1"));
    script.onMessageBox(ui::titled(QStringLiteral("Oxlen 2000"))).answer(ui::Answer::OK).times(2);
    run(BitBiasPoint | BitTransient | BitACSweep | BitSensitivity, [](AnalysisRecords& r) {
        transient(r, 10e-6f, 1e-3f);
        r.SenSty.changePercent = 1;
    });
    const QStringList shown = shownTexts();
    ASSERT_EQ(shown.size(), 2) << shown.join('\n').toStdString();
    EXPECT_EQ(shown[0], QStringLiteral("Oxlen 2000|Finish current operation for Waveform Viewer\r\n"
                                       "Transient Analysis not executed"));
    EXPECT_EQ(shown[1], QStringLiteral("Oxlen 2000|Finish current operation for Waveform Viewer\r\n"
                                       "AC Analysis not executed"));
    EXPECT_FALSE(window.module_.TransientDone);
    EXPECT_FALSE(window.module_.ACSweepDone);
    EXPECT_TRUE(window.module_.BiasPointDone);
    EXPECT_TRUE(window.module_.SensitivityDone);
    // Another module's claim stays.
    EXPECT_EQ(shared::KernelString(QStringLiteral("O2KDIAGR_BUSY")), QStringLiteral("1"));
    // Without a waveform the transient runs whatever the claim.
    run(BitTransient, [](AnalysisRecords& r) {
        transient(r, 10e-6f, 1e-3f);
        r.TDSim.showWaveform = 0;
    });
    EXPECT_TRUE(window.module_.TransientDone);
}

TEST_F(AnalysisRun, RefusedFlatCircuitRunsNothingAndRestores) {
    build({{"R5", 0, {}, {{"A", "X"}, {"B", "SPL0"}}}});
    const int32_t shown = DB_CurHier();
    run(BitBiasPoint | BitTransient);
    EXPECT_FALSE(window.module_.BiasPointDone);
    EXPECT_EQ(window.statusLines.last(), QStringLiteral("Error in Circuit, Simulation Aborted ..."));
    EXPECT_EQ(DB_CurHier(), shown);
    EXPECT_TRUE(window.menuEnabled);
    EXPECT_FALSE(window.module_.AnalysesRunning);

    // A flat build the window saw refused is not simulated even though the engine would take it.
    build(rcCircuit());
    window.module_.FlatCircuitValid = false;
    run(BitBiasPoint);
    EXPECT_FALSE(window.module_.BiasPointDone);
    EXPECT_EQ(window.statusLines.last(), QStringLiteral("Error in Circuit, Simulation Aborted ..."));
}

TEST_F(AnalysisRun, AcSweepCornerOfTheRc) {
    build(rcCircuit());
    probe(0x4080, "OUT");
    run(BitACSweep, [](AnalysisRecords& r) {
        r.ACSim.startFreq = 1;
        r.ACSim.endFreq = 100e3f;
        r.ACSim.pointsPerDecade = 50;
        r.ACSim.outputMask = 4 | 8;
        r.ACSim.showWaveform = 1;
    });
    EXPECT_TRUE(window.module_.ACSweepDone);
    auto set = shr::WaveformData::lastPublished();
    ASSERT_TRUE(set);
    EXPECT_EQ(set->analysisType, ACSweepKind);
    EXPECT_EQ(set->dataSetName.rfind("MMS_AC Sweep ", 0), 0u);
    ASSERT_EQ(set->curves.size(), 3u);
    const double fc = 1 / (2 * std::numbers::pi * 1e3 * 1e-6);
    EXPECT_NEAR(20 * std::log10(at(set->curves, 1, fc)), -3.01, 0.1);
    EXPECT_NEAR(at(set->curves, 2, fc), -45, 0.45);
}

// An AC sweep whose end frequency is not above its start has no points: the run says why and runs nothing;
// a sweep that rises by the smallest step still runs.
TEST_F(AnalysisRun, AnAcSweepThatDoesNotRiseSaysWhy) {
    build(rcCircuit());
    probe(0x4080, "OUT");
    struct Case {
        float start, end;
        bool runs;
    } cases[] = {{1e3f, 1e3f, false}, {1e3f, 10.f, false}, {1e3f, 2e3f, true}};
    for (const Case& c : cases) {
        window.statusLines.clear();
        window.module_.ACSweepDone = false;
        if (!c.runs)
            script
                .onMessageBox(
                    ui::containing(QStringLiteral("End Frequency must be above its Start Frequency")))
                .answer(ui::Answer::OK);
        run(BitACSweep, [&](AnalysisRecords& r) {
            r.ACSim.startFreq = c.start;
            r.ACSim.endFreq = c.end;
            r.ACSim.pointsPerDecade = 10;
            r.ACSim.outputMask = 4;
            r.ACSim.showWaveform = 0;
        });
        EXPECT_EQ(window.module_.ACSweepDone, c.runs) << c.start << " " << c.end;
        EXPECT_EQ(window.statusLines.contains(QStringLiteral("AC Sweep Analysis in progress ...")), c.runs)
            << window.statusLines.join('\n').toStdString();
        EXPECT_TRUE(script.pending().isEmpty()) << c.start << " " << c.end;
    }
}

TEST_F(AnalysisRun, DcSweepSingleNestedAndItsChecks) {
    build(dividerCircuit());
    probe(0x4080, "OUT");
    const int32_t v1 = mm::testing::componentId("V1"), r2 = mm::testing::componentId("R2");
    shared::SetKernelString(QStringLiteral("DCSWEEP"), QStringLiteral("1"));
    run(BitDCSweep, [&](AnalysisRecords& r) {
        r.DCSim.sweepVar1 = 0;
        r.DCSim.comp1 = v1;
        r.DCSim.paramIndex1 = 0;
        r.DCSim.start1 = 0;
        r.DCSim.end1 = 10;
        r.DCSim.step1 = 2;
        r.DCSim.useComp2 = 0;
        r.DCSim.showWaveform = 1;
    });
    EXPECT_TRUE(window.module_.SweepDone);
    EXPECT_EQ(shared::KernelString(QStringLiteral("DCSWEEP")), QStringLiteral("0"));
    auto set = shr::WaveformData::lastPublished();
    ASSERT_TRUE(set);
    EXPECT_EQ(set->analysisType, DCSweepKind);
    EXPECT_EQ(set->dataSetName.rfind("MMS_DC Sweep ", 0), 0u);
    ASSERT_EQ(set->curves[0].samples.size(), 6u);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_NEAR(set->curves[1].samples[i], 0.75 * set->curves[0].samples[i], 1e-4);

    run(BitDCSweep, [&](AnalysisRecords& r) {
        r.DCSim.step1 = 5;
        r.DCSim.useComp2 = 1;
        r.DCSim.comp2 = r2;
        r.DCSim.paramIndex2 = 0;
        r.DCSim.start2 = 1000;
        r.DCSim.end2 = 3000;
        r.DCSim.step2 = 2000;
    });
    set = shr::WaveformData::lastPublished();
    ASSERT_TRUE(set);
    EXPECT_EQ(set->analysisType, NestedDCSweepKind);
    ASSERT_EQ(set->curves.size(), 3u);
    EXPECT_NEAR(set->curves[1].samples[2], 5.0, 1e-4);  // R2 = 1k
    EXPECT_NEAR(set->curves[2].samples[2], 7.5, 1e-4);  // R2 = 3k

    // Refusals: no component; the same parameter of one component twice. Neither calls the engine.
    struct Case {
        const char* name;
        std::function<void(mm::DCSim&)> edit;
        QString text;
    };
    const std::vector<Case> cases = {
        {"no component", [](mm::DCSim& d) { d.comp1 = 0, d.useComp2 = 0; },
         QStringLiteral("DC Simulation Error|Component(s) for DC Analysis not selected !")},
        {"no component 2", [&](mm::DCSim& d) { d.comp1 = v1, d.useComp2 = 1, d.comp2 = 0; },
         QStringLiteral("DC Simulation Error|Component(s) for DC Analysis not selected !")},
        {"same parameter",
         [&](mm::DCSim& d) { d.comp1 = d.comp2 = v1, d.useComp2 = 1, d.paramIndex2 = d.paramIndex1; },
         QStringLiteral("DC Simulation Error|Same parameters of a component cannot be sweeped")},
    };
    for (const Case& c : cases) {
        platform.interaction().clearRecord();
        script.onMessageBox().answer(ui::Answer::OK);
        window.module_.SweepDone = false;
        run(BitDCSweep, [&](AnalysisRecords& r) { c.edit(r.DCSim); });
        EXPECT_EQ(shownTexts(), QStringList{c.text}) << c.name;
        EXPECT_FALSE(window.module_.SweepDone) << c.name;
    }
    // A temperature sweep needs no component.
    window.module_.SweepDone = false;
    run(BitDCSweep, [&](AnalysisRecords& r) {
        r.DCSim.sweepVar1 = 1;
        r.DCSim.comp1 = 0;
        r.DCSim.useComp2 = 0;
        r.DCSim.start1 = 0;
        r.DCSim.end1 = 50;
        r.DCSim.step1 = 25;
    });
    EXPECT_TRUE(window.module_.SweepDone);
}

TEST_F(AnalysisRun, ParameterStepsGiveOneDiagramPerValue) {
    build(rcCircuit());
    probe(0x480, "OUT");
    shr::WaveformData hub;
    hub.attachEvents(&hub);
    std::vector<std::string> names;
    QObject::connect(&hub, &shr::WaveformData::simulationCompleted, [&] {
        EXPECT_EQ(hub.source(), 1);
        names.push_back(hub.curves().at(1).name);
    });
    const int32_t r1 = mm::testing::componentId("R1");
    shared::SetKernelString(QStringLiteral("PARAMSWEEP"), QStringLiteral("1"));
    run(BitParameter, [&](AnalysisRecords& r) {
        transient(r, 10e-6f, 1e-3f);
        r.ParamAnalysis.sweepVar = 0;
        r.ParamAnalysis.comp = r1;
        r.ParamAnalysis.paramIndex = 0;
        r.ParamAnalysis.analysisType = 1;
        r.ParamAnalysis.showWaveform = 1;
        r.setStepValues({500, 1000, 2000});
    });
    hub.attachEvents(nullptr);
    EXPECT_TRUE(window.module_.SweepDone);
    ASSERT_EQ(names.size(), 3u);
    EXPECT_NE(names[0].find("=500"), std::string::npos) << names[0];
    EXPECT_NE(names[2].find("=2000"), std::string::npos) << names[2];
    // A completed parameter analysis leaves the pick flag as it was.
    EXPECT_EQ(shared::KernelString(QStringLiteral("PARAMSWEEP")), QStringLiteral("1"));
}

TEST_F(AnalysisRun, TextAnalysesShowMixModeOutThroughTheViewer) {
    build({{"V1", -11, {{"VDC", "0"}, {"VA", "1"}, {"FREQ", "1k"}}, {{"P", "IN"}, {"N", "SPL0"}}},
           {"R1", -1, {{"R", "1k"}}, {{"A", "IN"}, {"B", "OUT"}}},
           {"R2", -1, {{"R", "3k"}}, {{"A", "OUT"}, {"B", "SPL0"}}}});
    probe(0x4080, "IN");
    const int32_t r2 = mm::testing::componentId("R2");
    run(BitFourier | BitSensitivity | BitMonteCarlo, [&](AnalysisRecords& r) {
        transient(r, 5e-6f, 3e-3f);
        r.Fourier = {1000, 5, 1};
        r.SenSty.changePercent = 1;
        r.MonteCarlo.comp1 = r2;
        r.MonteCarlo.useComp2 = 0;
        r.MonteCarlo.paramIndex1 = 0;
        r.MonteCarlo.tolerance1 = 10;
        r.MonteCarlo.samples1 = 3;
        r.MonteCarlo.outputMeasure = 1;
    });
    EXPECT_TRUE(window.module_.MonteCarloDone);
    EXPECT_TRUE(window.module_.SensitivityDone);
    EXPECT_TRUE(window.module_.FourierDone);
    const QString text = readOut();
    EXPECT_TRUE(text.contains(QStringLiteral("Seed: 4321"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("*** Fourier analysis, fundamental 1000 Hz ***")));
    // The text viewer is not running: it is started with the file, the path quoted whole.
    const QString shell = QStringLiteral("Shell|O2Kspcvr|0|\"") + mixModeOut() + u'"';
    EXPECT_EQ(main.calls.count(shell), 3) << main.calls.join('\n').toStdString();
    // Running: "NF" with the path, commas and all.
    shared::SetKernelString(QStringLiteral("MW_O2KSPCVR"), QStringLiteral("1"));
    main.calls.clear();
    run(BitFourier);
    EXPECT_EQ(main.calls, QStringList{QStringLiteral("Send|O2Kspcvr|O2Kspcvr,NF,") + mixModeOut()});
}

TEST_F(AnalysisRun, HandOffWithoutRecordsShowsNothingAndMissingFilesAreSaid) {
    build(rcCircuit());
    runner.ResultCount1 = runner.ResultCount2 = 0;
    shr::WaveformData hub;
    hub.attachEvents(&hub);
    int published = 0;
    QObject::connect(&hub, &shr::WaveformData::simulationCompleted, [&] { ++published; });
    EXPECT_EQ(runner.ShowAnalysisDiagram(0, TransientKind), 0);
    hub.attachEvents(nullptr);
    EXPECT_EQ(published, 0);
    EXPECT_TRUE(main.calls.isEmpty());

    script.onMessageBox(ui::containing(QStringLiteral("Can't read file: "))).answer(ui::Answer::OK);
    int32_t error = 0;
    runner.ViewFile(error, jobDir + QStringLiteral("/missing.out"));
    EXPECT_EQ(error, 1);
    EXPECT_TRUE(main.calls.isEmpty());
}

// A "MixMode.out" planted in the job folder (a link to a private file or a device node, a FIFO, a device
// node, a folder) kept the engine from writing its output: the box names the file and says what is there,
// and nothing is handed to the viewer.
TEST_F(AnalysisRun, APlantedTextOutputIsNamedWithWhatIsThere) {
    const QString scratch = jobDir + QStringLiteral("/../scratch");
    ASSERT_TRUE(QDir().mkpath(scratch));
    QFile::remove(mixModeOut());
    for (const testkit::PlantedTarget& t : testkit::PlantedTargets(scratch)) {
        SCOPED_TRACE(t.label);
        if (!t.plant(mixModeOut())) continue;
        const testkit::FileIdentity before = testkit::IdentityOf(mixModeOut());
        script.clearRecord();
        script.onMessageBox(ui::containing(QStringLiteral("Can't read file: ") + mixModeOut()))
            .answer(ui::Answer::OK);
        int32_t error = 0;
        runner.ViewFile(error, mixModeOut());
        EXPECT_EQ(error, 1);
        ASSERT_FALSE(script.record().empty());
        EXPECT_TRUE(
            script.record().back().text.contains(QStringLiteral("the name is ") + QLatin1String(t.kind)))
            << script.record().back().text.toStdString();
        EXPECT_TRUE(main.calls.isEmpty());
        EXPECT_EQ(testkit::IdentityOf(mixModeOut()), before);
        testkit::RemovePlanted(mixModeOut());
    }
    EXPECT_EQ(testkit::PrivateFileBytes(scratch), QByteArray("precious data"));
}

TEST_F(AnalysisRun, ProgressBarClearsWhenThePercentFalls) {
    runner.LastPercent() = 0;
    runner.SimProgressCallback("a", 40);
    runner.SimProgressCallback("a", 10);
    runner.SimProgressCallback("a", 20);
    runner.SimProgressCallback("a", 100);
    EXPECT_EQ(window.events, (QStringList{QStringLiteral("bar 40"), QStringLiteral("bar -1"),
                                          QStringLiteral("bar 20"), QStringLiteral("bar 100")}));
}

// The viewer's set name goes out in the code page's bytes, the analysis named by the localisation table
// ("TD–Simulation Ä€"); the engine's progress text comes in so ("Stufe–2 €"). (The name went out in UTF-8,
// the text came in read as UTF-8.)
TEST_F(AnalysisRun, TheSetNameGoesOutAndTheProgressTextComesInInTheCodePage) {
    const QString table = jobs.filePath(QStringLiteral("O2KLOCAL.TXT"));
    QFile f(table);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("O2KLOCAL 1\n17207\tTD\u2013Simulation \u00C4\u20AC\n").toUtf8());
    f.close();
    ASSERT_EQ(shr::L32_Object_Create(table.toStdString()), 0);
    struct Unload {
        ~Unload() { shr::L32_Object_Delete(); }
    } unload;
    build(rcCircuit());
    probe(0x4080, "OUT");
    run(BitTransient, [](AnalysisRecords& r) { transient(r, 10e-6f, 1e-3f); });
    auto set = shr::WaveformData::lastPublished();
    ASSERT_TRUE(set);
    EXPECT_EQ(set->dataSetName.rfind("MMS_TD\x96Simulation \xC4\x80 ", 0), 0u) << set->dataSetName;
    runner.LastPercent() = 0;
    runner.SimProgressCallback(
        "Stufe\x96"
        "2 \x80",
        50);
    EXPECT_EQ(window.progressText, QStringLiteral("Stufe\u20132 \u20AC"));
}

TEST(AnalysisNames, MakeMmsNameTrimsTheAnalysisName) {
    EXPECT_EQ(MakeMmsName(QStringLiteral("13/12/26 18:00"), QStringLiteral("  DC Sweep  ")),
              QStringLiteral("MMS_DC Sweep 13/12/26 18:00"));
}

// The viewer's curve of one engine record: float bits kept exactly (from an aligned or a shifted span), the
// first ByteCount bytes of a logic record as its packed states, texts cut to their sizes, and a record
// without bytes empty whatever else it says.
TEST(AnalysisHandOff, EngineRecordsBecomeTheViewersCurves) {
    const float values[] = {1.5f, -2.0f, 3.25e-9f};
    alignas(float) std::byte aligned[sizeof values];
    std::memcpy(aligned, values, sizeof values);
    alignas(float) std::byte shifted[sizeof values + 1];
    std::memcpy(shifted + 1, values, sizeof values);
    const uint8_t states[] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB};
    const auto stateBytes = std::as_bytes(std::span(states));
    const std::string longName(40, 'N'), longLabel(20, 'L');
    struct Case {
        const char* what;
        mm::McrData record;
        int32_t kind;
        std::vector<float> samples;
        std::vector<uint8_t> logic;
        std::string name, label;
    };
    const Case cases[] = {
        {"aligned floats", {0, std::span(aligned, 8), "TIME", 8, "s"}, 0, {1.5f, -2.0f}, {}, "TIME", "s"},
        {"shifted floats",
         {1, std::span(shifted + 1, 12), "V(OUT)", 12, "V"},
         1,
         {1.5f, -2.0f, 3.25e-9f},
         {},
         "V(OUT)",
         "V"},
        {"ten logic bytes",
         {3, stateBytes.first(10), "Q", 10, ""},
         3,
         {},
         {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA},
         "Q",
         ""},
        {"long texts",
         {1, std::span(aligned, 4), longName, 4, longLabel},
         1,
         {1.5f},
         {},
         std::string(31, 'N'),
         std::string(11, 'L')},
        {"no bytes", {1, {}, "EMPTY", 0, "V"}, 0, {}, {}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const shr::WaveCurve curve = curveOf(c.record);
        EXPECT_EQ(curve.kind, c.kind);
        EXPECT_EQ(curve.samples, c.samples);
        EXPECT_EQ(curve.logic, c.logic);
        EXPECT_EQ(curve.name, c.name);
        EXPECT_EQ(curve.label, c.label);
        EXPECT_EQ(curve.byteCount,
                  c.kind == shr::WaveCurve::Logic ? int32_t(c.logic.size()) : int32_t(c.samples.size() * 4));
    }
}

TEST_F(AnalysisRun, AFailingRunGivesBackItsClaimAndTheShownCircuit) {
    build(dividerCircuit());
    probe(0x4080, "OUT");
    const int32_t shown = DB_CurHier();
    window.withHooks = true;
    window.hooks_.FindFlatComponent = [](SimWindowApi&, int32_t, int32_t, int32_t, bool, int32_t&,
                                         int32_t&) -> bool { throw std::runtime_error("lookup failed"); };
    run(BitDCSweep | BitSensitivity, [](AnalysisRecords& r) {
        r.DCSim.sweepVar1 = 0;
        r.DCSim.comp1 = mm::testing::componentId("V1");
        r.DCSim.useComp2 = 0;
        r.DCSim.showWaveform = 1;
    });
    // The DC sweep claimed the viewer before it failed: the claim is given back; the rest of the series is
    // not run, and the window is as before the run.
    EXPECT_EQ(shared::KernelString(QStringLiteral("O2KDIAGR_BUSY")), QStringLiteral("0"));
    EXPECT_FALSE(window.module_.SensitivityDone);
    EXPECT_FALSE(window.module_.AnalysesRunning);
    EXPECT_TRUE(window.menuEnabled);
    EXPECT_EQ(DB_CurHier(), shown);
    EXPECT_EQ(window.events.count(QStringLiteral("band 1")), window.events.count(QStringLiteral("band 0")));

    // Another module's claim is not given back by a failing run that never claimed.
    shared::SetKernelString(QStringLiteral("O2KDIAGR_BUSY"), QStringLiteral("1"));
    run(BitMonteCarlo, [](AnalysisRecords& r) {
        r.MonteCarlo.comp1 = mm::testing::componentId("R2");
        r.MonteCarlo.useComp2 = 0;
    });
    EXPECT_EQ(shared::KernelString(QStringLiteral("O2KDIAGR_BUSY")), QStringLiteral("1"));
    EXPECT_FALSE(window.module_.AnalysesRunning);
}

TEST_F(AnalysisRun, HandOverOrdersKeepSensitivityAndFourierOutOfContinue) {
    build(rcCircuit());
    records.loadFromEngine();
    records.SenSty.changePercent = 7;
    records.Fourier.harmonics = 4;
    records.TDSim.timeLimit = 3e-3f;
    records.handToEngine(AnalysisRecords::Order::Continue);
    mm::SenSty s;
    mm::Fourier f;
    mm::TDSim t;
    mm::MM_SenSty_GetValue(s);
    mm::MM_Fourier_GetValue(f);
    mm::MM_TDSim_GetValue(t);
    EXPECT_NE(s.changePercent, 7);
    EXPECT_NE(f.harmonics, 4);
    EXPECT_FLOAT_EQ(t.timeLimit, 3e-3f);
    records.handToEngine(AnalysisRecords::Order::Start);
    mm::MM_SenSty_GetValue(s);
    mm::MM_Fourier_GetValue(f);
    EXPECT_EQ(s.changePercent, 7);
    EXPECT_EQ(f.harmonics, 4);
    // A step count beyond the list is cut to the values held, never padded.
    records.ParamAnalysis.stepCount = 5;
    records.StepValues = {0, 1, 2};
    EXPECT_EQ(records.stepsForEngine(), (std::vector<float>{1, 2}));
    EXPECT_EQ(records.ParamAnalysis.stepCount, 2);
    // The DC sweep variable keeps the record's rule (1: the temperature) across the engine.
    records.DCSim.sweepVar1 = 1;
    mm::MM_DCSim_SetValue(records.DCSim);
    mm::DCSim back;
    mm::MM_DCSim_GetValue(back);
    EXPECT_EQ(back.sweepVar1, 1);
}

TEST_F(AnalysisRun, InverterChainTransientWithBiasPointAndFourier) {
    const std::vector<std::pair<std::string, std::string>> gate = {{"TPLH", "1u"}, {"TPHL", "1u"}};
    auto with = [&](std::vector<std::pair<std::string, std::string>> extra) {
        auto v = gate;
        v.insert(v.end(), extra.begin(), extra.end());
        return v;
    };
    build({{"V1", -11, {{"VA", "5"}, {"FREQ", "1k"}}, {{"P", "IN"}, {"N", "SPL0"}}},
           {"U1", 1, with({{"VIL", "1"}, {"VIH", "1"}}), {{"A", "IN"}, {"Y", "D1"}}},
           {"U2", 2, gate, {{"A", "D1"}, {"Y", "D2"}}},
           {"U3", 2, gate, {{"A", "D2"}, {"Y", "D3"}}},
           {"U4", 2, with({{"VOL", "0"}, {"VOH", "5"}}), {{"A", "D3"}, {"Y", "DRV"}}},
           {"R1", -1, {{"R", "1k"}}, {{"A", "DRV"}, {"B", "RC"}}},
           {"C1", -2, {{"C", "100n"}}, {{"A", "RC"}, {"B", "SPL0"}}},
           {"V2", -11, {{"VA", "1"}, {"FREQ", "1k"}}, {{"P", "S"}, {"N", "SPL0"}}},
           {"R2", -1, {{"R", "1k"}}, {{"A", "S"}, {"B", "SPL0"}}}});
    probe(0x480, "RC");
    const mm::ProbeRecord sine = probe(0x480, "S");
    probe(0x480, "D1");
    // Bias point, transient and Fourier as ticked on the selection page.
    run(BitBiasPoint | BitTransient | BitFourier, [](AnalysisRecords& r) {
        r.TDSim.stepTime = 1e-6f;
        r.TDSim.timeLimit = 2e-3f;
        r.TDSim.initLC = 0;
        r.TDSim.showWaveform = 1;
        r.Fourier = {1000, 5, 1};
    });
    ASSERT_TRUE(window.module_.TransientDone);
    auto set = shr::WaveformData::lastPublished();
    ASSERT_TRUE(set);
    EXPECT_EQ(set->source, 1);
    EXPECT_EQ(set->analysisType, TransientKind);
    ASSERT_EQ(set->curves.size(), 5u);
    // The comparator's output rises when the 5 V sine passes 1 V, one gate delay later.
    const shr::WaveCurve &times = set->curves[3], &logic = set->curves[4];
    ASSERT_EQ(logic.kind, shr::WaveCurve::Logic);
    const double pi = std::numbers::pi;
    const double rise = std::asin(1.0 / 5) / (2 * pi * 1e3) + 1e-6,
                 fall = 0.5e-3 - std::asin(1.0 / 5) / (2 * pi * 1e3) + 1e-6;
    double firstHigh = -1, firstLow = -1;
    for (int i = 0; i < int(times.samples.size()); ++i) {
        if (firstHigh < 0 && logic.logicState(i) == 2) firstHigh = times.samples[size_t(i)];
        if (firstHigh >= 0 && firstLow < 0 && logic.logicState(i) == 1) firstLow = times.samples[size_t(i)];
    }
    EXPECT_NEAR(firstHigh, rise, 2e-6);
    EXPECT_NEAR(firstLow, fall, 2e-6);
    // Three inverters later the RC charges towards 5 V: V0 + (5 - V0)(1 - e^(-t/RC)) within 1 % of 5 V.
    const double start = fall + 3e-6 + 2e-6, tau = 1e-4;
    const double v0 = at(set->curves, 1, start);
    EXPECT_NEAR(at(set->curves, 1, start + tau), 5 + (v0 - 5) * std::exp(-1.0), 0.05);

    // The Fourier table of the 1 V sine under the test point's name: harmonic 1 at 1 V, shown through the
    // text viewer.
    const QStringList lines = readOut().split(u'\n');
    const QString title = QStringLiteral("Fourier analysis for %1:").arg(QString::fromStdString(sine.label));
    qsizetype at1 = -1;
    for (qsizetype i = 0; i < lines.size() && at1 < 0; ++i)
        if (lines[i].trimmed() == title)
            for (qsizetype k = i + 1; k < lines.size(); ++k) {
                const QStringList t = lines[k].simplified().split(u' ');
                if (t.size() >= 3 && t[0] == u"1") {
                    at1 = k;
                    EXPECT_NEAR(t[1].toDouble(), 1000, 1);
                    EXPECT_NEAR(t[2].toDouble(), 1.0, 0.01) << lines[k].toStdString();
                    break;
                }
            }
    EXPECT_GE(at1, 0) << readOut().toStdString();
    EXPECT_TRUE(main.calls.contains(QStringLiteral("Shell|O2Kspcvr|0|\"") + mixModeOut() + u'"'));
}

TEST_F(AnalysisRun, AstableClocksTheCounterAtTheHandPeriod) {
    const double ra = 1e3, rb = 10e3, c = 10e-9;
    const std::vector<std::pair<std::string, std::string>> fast = {{"TPLH", "10n"}, {"TPHL", "10n"}};
    auto th = [&](const char* v) {
        auto values = fast;
        values.emplace_back("VIL", v);
        values.emplace_back("VIH", v);
        return values;
    };
    std::vector<mm::testing::Part> parts = {
        {"V1", -10, {{"VDC", "5"}}, {{"P", "VCC"}, {"N", "SPL0"}}},
        {"K1", 21, {}, {{"Y", "ONE"}}},
        {"RA", -1, {{"R", "1k"}}, {{"A", "VCC"}, {"B", "DIS"}}},
        {"RB", -1, {{"R", "10k"}}, {{"A", "DIS"}, {"B", "CAP"}}},
        {"C1", -2, {{"C", "10n"}}, {{"A", "CAP"}, {"B", "SPL0"}}},
        {"U1", 1, th("1.6667"), {{"A", "CAP"}, {"Y", "SB"}}},
        {"U2", 1, th("3.3333"), {{"A", "CAP"}, {"Y", "HI"}}},
        {"U3", 2, fast, {{"A", "HI"}, {"Y", "RB"}}},
        {"U4", 4, fast, {{"A", "SB"}, {"B", "QB"}, {"Y", "Q"}}},
        {"U5", 4, fast, {{"A", "RB"}, {"B", "Q"}, {"Y", "QB"}}},
        {"U6", 1, {{"VOL", "0"}, {"VOH", "5"}}, {{"A", "QB"}, {"Y", "DRV"}}},
        {"RBASE", -1, {{"R", "4.7k"}}, {{"A", "DRV"}, {"B", "BASE"}}},
        {"Q1", -21, {}, {{"C", "DIS"}, {"B", "BASE"}, {"E", "SPL0"}}}};
    std::string clock = "Q";
    for (int b = 0; b < 4; ++b) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
        // GCC 12 falsely reports the string copies it inlines here (a known false positive).
        const std::string q = "B" + std::to_string(b), qn = "BN" + std::to_string(b);
#pragma GCC diagnostic pop
        parts.push_back(
            {"F" + std::to_string(b), 12, {}, {{"T", "ONE"}, {"CLK", clock}, {"Q", q}, {"QN", qn}}});
        clock = qn;
    }
    build(parts);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
    // GCC 12 falsely reports the string copies it inlines here (a known false positive).
    for (int b = 0; b < 4; ++b) probe(0x480, "B" + std::to_string(b));
#pragma GCC diagnostic pop
    run(BitTransient, [](AnalysisRecords& r) {
        r.TDSim.stepTime = 0.5e-6f;
        r.TDSim.timeLimit = 4e-3f;
        r.TDSim.initLC = 1;
        r.TDSim.showWaveform = 1;
    });
    ASSERT_TRUE(window.module_.TransientDone);
    auto set = shr::WaveformData::lastPublished();
    ASSERT_TRUE(set);
    // Set 1 holds only its time axis (no analog probe); set 0 the logic time axis and the four bits.
    ASSERT_EQ(set->curves.size(), 6u);
    const shr::WaveCurve& times = set->curves[1];
    const double period = 0.693 * (ra + 2 * rb) * c;
    for (int k = 0; k < 4; ++k) {
        const shr::WaveCurve& bit = set->curves[size_t(2 + k)];
        std::vector<double> rising;
        for (int i = 1; i < int(times.samples.size()); ++i)
            if (bit.logicState(i) == 2 && bit.logicState(i - 1) != 2)
                rising.push_back(times.samples[size_t(i)]);
        ASSERT_GE(rising.size(), 2u) << k;
        const double expected = double(1 << (k + 1)) * period;  // toggles every 2^k periods
        EXPECT_NEAR(rising[1] - rising[0], expected, 0.05 * expected) << k;
    }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
    // GCC 12 falsely reports the string copies it inlines here (a known false positive).
}
#pragma GCC diagnostic pop

TEST_F(AnalysisRun, SensitivityAgainstTheHandDerivativeAndARepeatableMonteCarlo) {
    build(dividerCircuit());
    probe(0x4080, "OUT");
    const int32_t r2 = mm::testing::componentId("R2");
    auto edit = [&](AnalysisRecords& r) {
        transient(r, 10e-6f, 100e-6f);
        r.SenSty.changePercent = 1;
        r.MonteCarlo.comp1 = r2;
        r.MonteCarlo.useComp2 = 0;
        r.MonteCarlo.paramIndex1 = 0;
        r.MonteCarlo.tolerance1 = 10;
        r.MonteCarlo.samples1 = 4;
        r.MonteCarlo.outputMeasure = 1;
    };
    auto line = [](const QString& text, const QString& start) {
        for (const QString& l : text.split(u'\n'))
            if (l.startsWith(start)) return l;
        return QString();
    };
    run(BitMonteCarlo | BitSensitivity, edit);
    const QString first = readOut();
    // dV/dR2 of the divider times a 1 % change of R2: 10 V (R2 (1.01) / (R1 + 1.01 R2) - R2 / (R1 + R2)).
    const double hand = 10.0 * 3030 / 4030 - 10.0 * 3000 / 4000;
    const QString sens = line(first, QStringLiteral("R2;R;TP1;"));
    ASSERT_FALSE(sens.isEmpty()) << first.toStdString();
    EXPECT_NEAR(sens.section(u';', 3, 3).toDouble(), hand, 0.01 * hand) << sens.toStdString();
    // The same seed draws the same samples at the next run.
    const QString values = line(first, QStringLiteral("TP1 values: "));
    ASSERT_FALSE(values.isEmpty()) << first.toStdString();
    EXPECT_EQ(values.section(u',', 0).split(u',').size(), 4);
    run(BitMonteCarlo, edit);
    EXPECT_EQ(line(readOut(), QStringLiteral("TP1 values: ")), values);
}
