// Results to the viewers: signal names and values from raw tables (design and engine names, complex parts,
// event steps and packed logic states), the numeric helpers, and the RC low-pass of SPICEDEMO through the
// real engine: V(out) at t = RC and the -3 dB frequency.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cmath>

#include "oxlkrn/kernel.h"
#include "platform/engines/spice/spcomm.h"
#include "shared/spicedata/demo_design.h"
#include "shared/spicedata/handoff.h"
#include "shared/spicedata/run.h"
#include "shared/spicedata/statements.h"
#include "spice/tests/fixtures/spice_demo.h"

using namespace oxl::spicedata;
namespace shr = oxl::shr;

namespace {

// Checks how raw simulation tables become named viewer curves, first with hand-made tables and
// then with a real engine run. One helper packs numbers or event strings into a table,
// BuildViewerSignals turns that into signals, and a second helper fetches a curve by name. The
// port test replaces the viewer with callbacks that record what reaches it. The fixture at the end
// builds the demo circuit, writes its netlist, feeds commands to the engine and converts the first
// waveform table it hands over. That order matters, since the netlist must exist before the engine
// can source it.
RawTables tables(const QStringList& variables, int kind, std::vector<double> values,
                 QStringList events = {}) {
    RawTables t;
    t.VariableLines = variables;
    t.DataKind = kind;
    t.ValuesPerVariable = kind == 2 ? 2 : 1;
    t.ValueLayout = kind == 2 ? 2 : 1;
    t.Values = std::move(values);
    t.EventValues = std::move(events);
    return t;
}

// A missing name records a non-fatal failure and gives an empty vector, so the test goes on and
// its own size checks have to stop it before indexing.
std::vector<float> valuesOf(const shr::ViewerSignals& s, const std::string& name) {
    for (const auto& g : s.Signals)
        if (g.Name == name) return g.Values;
    ADD_FAILURE() << "no signal " << name;
    return {};
}

TEST(HandOff, NumbersNamesAndDataSets) {
    // The imaginary part comes first, as in atan2: (1, 0) gives 90 degrees. With the full circle
    // asked for, -135 becomes -135 + 360 = 225.
    EXPECT_DOUBLE_EQ(PhaseAngle(-1, -1, true), 225);
    EXPECT_DOUBLE_EQ(PhaseAngle(-1, -1, false), -135);
    EXPECT_DOUBLE_EQ(PhaseAngle(1, 0, false), 90);
    // Zero magnitude has no logarithm, so the result is held at a floor of -300 instead of minus
    // infinity.
    EXPECT_DOUBLE_EQ(Decibels(0), -300);
    EXPECT_NEAR(Decibels(0.1), -20, 1e-12);
    const QDateTime when(QDate(2026, 12, 13), QTime(16, 45, 0));
    EXPECT_EQ(AnalysisDataSetName(9, false, when), QStringLiteral("OXS_TRAN_ANALYSIS_12/13/2026 16:45:00"));
    // With the flag true, the date and time are written with underscores where the other form has
    // slashes and colons.
    EXPECT_EQ(AnalysisDataSetName(7, true, when), QStringLiteral("OXS_SENS_ANLYSIS_12_13_2026 16_45_00"));
    EXPECT_EQ(AnalysisTypeCode(9), 6);
    EXPECT_EQ(AnalysisTypeCode(8), 0);
}

TEST(HandOff, TransientSignalsTakeTheDesignNames) {
    std::vector<double> v;
    // Values are stored point by point: time, v(1), v(2). Point 50 therefore holds 0.05 s, 1.0 and
    // 0.5, the last being the sample checked below.
    for (int p = 0; p < 100; ++p) v.insert(v.end(), {p * 1e-3, 1.0, p * 0.01});
    SignalOptions o;
    o.netName = [](int32_t n) {
        return n == 1 ? QStringLiteral("IN") : n == 2 ? QStringLiteral("OUT") : QString();
    };
    o.componentName = [](int32_t) { return QStringLiteral("V1"); };
    const auto s =
        BuildViewerSignals(tables({"0,time,time", "1,v(1),voltage", "2,v(2),voltage"}, 1, v), 100, o);
    ASSERT_EQ(s.SignalCount, 3);
    EXPECT_EQ(s.Signals[0].Name, "time");
    EXPECT_EQ(s.Signals[0].Kind, 0);
    EXPECT_EQ(s.Signals[1].Name, "V(IN)");
    EXPECT_EQ(s.Signals[2].Name, "V(OUT)");
    EXPECT_EQ(s.Signals[2].Kind, 1);
    // The size is in bytes: 100 points of 4-byte floats.
    EXPECT_EQ(s.Signals[2].Size, 400);
    EXPECT_FLOAT_EQ(s.Signals[2].Values[50], 0.5f);
    // Engine names: brackets become parentheses; a net unknown to the design keeps its engine name.
    o.DesignNames = false;
    const auto e = BuildViewerSignals(
        tables({"0,time,time", "1,@q4[ic],current", "2,v(7),voltage"}, 1, {0, 1, 2, 1, 1, 2}), 2, o);
    EXPECT_EQ(e.Signals[1].Name, "@q4(ic)");
    EXPECT_EQ(e.Signals[2].Name, "v(7)");
    o.DesignNames = true;
    const auto d = BuildViewerSignals(
        tables({"0,time,time", "1,v7#branch,current", "2,v(9),voltage"}, 1, {0, 1, 2, 1, 1, 2}), 2, o);
    // The branch current takes its name from the component callback, which answers V1 for whatever
    // number it gets. Net 9 gets an empty name from the net callback and so stays v(9).
    EXPECT_EQ(d.Signals[1].Name, "I(V1)");
    EXPECT_EQ(d.Signals[2].Name, "v(9)");
}

TEST(HandOff, ComplexPartsGiveOneCurveEach) {
    // frequency 1 and 2; v(2) = -1 - 1i, then 0.
    const RawTables t = tables({"0,frequency,frequency", "1,v(2),voltage"}, 2, {1, 0, -1, -1, 2, 0, 0, 0});
    SignalOptions o;
    o.netName = [](int32_t) { return QStringLiteral("OUT"); };
    // Magnitude, phase and dB each add a curve, which makes four with the frequency.
    // PartFullCircle adds none; it only moves the phase range, so -1 - 1i reads 225 and not -135.
    o.ComplexParts = PartMagnitude | PartPhase | PartDb | PartFullCircle;
    const auto s = BuildViewerSignals(t, 2, o);
    ASSERT_EQ(s.SignalCount, 4);
    EXPECT_EQ(s.Signals[0].Name, "frequency");
    EXPECT_EQ(valuesOf(s, "frequency"), (std::vector<float>{1, 2}));
    EXPECT_NEAR(valuesOf(s, "V(OUT)magn")[0], std::sqrt(2.0), 1e-6);
    EXPECT_FLOAT_EQ(valuesOf(s, "V(OUT)phase")[0], 225);
    EXPECT_FLOAT_EQ(valuesOf(s, "V(OUT)20log10(magn)")[1], -300);
    o.ComplexParts = 0;  // no part chosen: the real part under the plain name
    EXPECT_EQ(valuesOf(BuildViewerSignals(t, 2, o), "V(OUT)"), (std::vector<float>{-1, 0}));
}

TEST(HandOff, EventDataAsStepsOrPackedStates) {
    SignalOptions o;
    o.DesignNames = false;
    // Each level becomes a time and level pair, with times counting from 1. The lambda holds the
    // options by reference, so setting LogicWaveform further down changes what later calls
    // produce.
    auto steps = [&](QStringList levels) {
        QStringList ev;
        for (int p = 0; p < levels.size(); ++p) ev << QString::number(p + 1) << levels[p];
        return BuildViewerSignals(tables({"0,time,time", "1,5,event"}, 3, {}, ev), int32_t(levels.size()), o);
    };
    auto a = steps({"0s", "1s"});
    // A change of level doubles its time point to draw a vertical edge: at time 2 the curve has
    // both the old 0 and the new 1, so two events give three samples.
    EXPECT_EQ(a.Signals[0].Values, (std::vector<float>{1, 2, 2}));
    EXPECT_EQ(a.Signals[1].Values, (std::vector<float>{0, 0, 1}));
    auto b = steps({"0s", "Us", "1s"});  // the pending U swallows the transition
    // Three events give just three samples: U holds the old 0, and the 1 after it gets no doubled
    // edge point.
    EXPECT_EQ(b.Signals[1].Values, (std::vector<float>{0, 0, 1}));
    o.LogicWaveform = true;
    auto c = steps({"1s", "0s", "1s", "1s", "Us", "0s"});
    ASSERT_EQ(c.SignalCount, 3);
    EXPECT_EQ(c.Signals[0].Unit, "s");
    EXPECT_EQ(c.Signals[1].Kind, 2);
    EXPECT_EQ(c.Signals[2].Kind, 3);
    // The bytes fit two bits per state, the first state lowest, with 0 as 1, 1 as 2 and U as 3.
    // The states 1, 0, 1, 1 give 2 + 4 + 32 + 128 = 166, and U, 0 give 3 + 4 = 7.
    EXPECT_EQ(c.Signals[2].Values, (std::vector<float>{166, 7}));
}

TEST(HandOff, ViewersAreReachedThroughThePort) {
    ViewerPort port;
    shr::WaveformResult got;
    QStringList commands;
    port.publishResults = [&](const shr::WaveformResult& r) { got = r; };
    port.sendCommand = [&](const QString& t, const QString& c) { commands << t + u'|' + c; };
    shr::ViewerSignals s;
    s.Signals.push_back({0, 8, {0, 1}, "time", ""});
    s.Signals.push_back({1, 8, {0, 2}, "V(OUT)", ""});
    s.SignalCount = 2;
    EXPECT_TRUE(SendResultsToWaveformViewer(s, QStringLiteral("OXS_TRAN_ANALYSIS_x"), 6, port));
    EXPECT_EQ(got.source, 2);
    EXPECT_EQ(got.analysisType, 6);
    ASSERT_EQ(got.curves.size(), 2u);
    EXPECT_EQ(got.curves[1].name, "V(OUT)");
    EXPECT_EQ(commands, QStringList{QStringLiteral("O2KDIAGR|O2KDIAGR,UP")});
    // A viewer that cannot be brought up makes the send fail, and the caller gets a reason in the
    // error text.
    port.ensureWaveformViewer = [] { return false; };
    QString error;
    EXPECT_FALSE(SendResultsToWaveformViewer(s, QString(), 6, port, &error));
    EXPECT_FALSE(error.isEmpty());
    // Text: a file that cannot be read never reaches the viewer.
    int shown = 0;
    port.showTextFile = [&](const QString&) { return ++shown > 0; };
    EXPECT_EQ(ViewTextFile(QStringLiteral("/nonexistent/OXSPICE.OUT"), port), 1);
    EXPECT_EQ(shown, 0);
}

// The RC low-pass through the engine, as a run imports it.
class HandOffEngineTest : public ::testing::Test {
protected:
    // Implements both the run's sink and the engine's, so one class can collect lines from either
    // side.
    struct Lines : RunLineSink, oxl::oxspice::LineSink {
        void appendLine(const QString& line) override { all << line; }
        void appendLine(std::string_view line) override { all << QString::fromStdString(std::string(line)); }
        QStringList all;
    };
    struct Runner : EngineRunner {
        // Engine output is gathered locally and passed on only after the last command has run,
        // status lines before messages.
        void runLines(const QStringList& lines, RunLineSink& status, RunLineSink& messages) override {
            Lines s, m;
            for (const QString& l : lines) oxl::oxspice::SPcomm(l.toLower().toStdString(), s, m);
            for (const QString& l : s.all) status.appendLine(l);
            for (const QString& l : m.all) messages.appendLine(l);
        }
    };
    void SetUp() override {
        ASSERT_TRUE(BuildSpiceDemoForTest());
        ASSERT_NE(DB_SetCurHier(OM_FindName(DB_HierarchyMap(), "MAINHIER")), 0);
        NetlistRequest req;
        req.Title = QStringLiteral("MAINHIER");
        // Starts as failure, so a writer that never sets it cannot pass for success.
        int32_t status = 1;
        NetlistError err;
        WriteSpiceNetlistFile(status, req, tmp.path() + QStringLiteral("/OXSPICE.CIR"), err);
        ASSERT_EQ(status, 0);
        out = OM_FindName(DB_NetMap(), "OUT");
    }
    // GoogleTest calls this even when SetUp stopped at a failed assertion, so engine and database
    // are released before the next test.
    void TearDown() override {
        oxl::oxspice::ShutdownEngine();
        DB_DiscardDataBase();
    }
    // Runs the lines and hands the first waveform plot over with design names.
    shr::ViewerSignals run(const QStringList& lines, int32_t parts) {
        RunVariables v;
        v.ResultsKind = 1;
        v.WorkFolder = tmp.path();
        v.CurrentAnalysis = 9;
        // The circuit has to be sourced before the save and analysis lines, which refer to its
        // nets.
        v.EngineCommands =
            QStringList{QStringLiteral("path=") + tmp.path(),
                        QStringLiteral("source ") + tmp.path() + QStringLiteral("/OXSPICE.CIR")} +
            lines;
        shr::ViewerSignals got;
        RunServices s;
        SignalOptions o;
        o.ComplexParts = parts;
        // A net without a name yields an empty string, which makes the signal keep its engine
        // name.
        o.netName = [](int32_t n) {
            const char* name = O_GetName(N_Net(n));
            return QString::fromLatin1(name ? name : "");
        };
        s.handOff.waveform = [&](const RawTables& t, int32_t, int32_t points) {
            // Later plots are ignored once a result with signals has arrived.
            if (got.SignalCount == 0) got = BuildViewerSignals(t, points, o);
        };
        int32_t status = 1;
        Lines st, msg;
        RunSimulationAndImport(status, v, runner, st, msg, s);
        // Not fatal: after a failed run the caller still gets whatever was collected, possibly
        // nothing, with the engine's messages in the test log.
        EXPECT_EQ(status, 0) << msg.all.join(u'\n').toStdString();
        return got;
    }
    QTemporaryDir tmp;
    Runner runner;
    int32_t out = 0;
};

TEST_F(HandOffEngineTest, TransientReachesTheViewerWithVoutAtRc) {
    const auto s =
        run({QStringLiteral("save V(") + NetText(out) + u')', QStringLiteral("tran 1e-5 2e-3")}, 0);
    const auto t = valuesOf(s, "time"), v = valuesOf(s, "V(OUT)");
    ASSERT_EQ(t.size(), v.size());
    ASSERT_GT(t.size(), 10u);
    // The value at t = RC = 1 ms, between the two nearest points.
    size_t k = 1;
    while (k < t.size() && t[k] < 1e-3f) ++k;
    ASSERT_LT(k, t.size());
    const double at = v[k - 1] + (v[k] - v[k - 1]) * (1e-3 - t[k - 1]) / (t[k] - t[k - 1]);
    // A unit step reaches 1 - 1/e, about 0.632, after one RC; the tolerance is one percent of
    // that.
    EXPECT_NEAR(at, 1 - std::exp(-1.0), 0.01 * (1 - std::exp(-1.0)));
}

TEST_F(HandOffEngineTest, AcMagnitudeFallsThreeDecibelsAtTheCornerFrequency) {
    const auto s = run({QStringLiteral("save V(") + NetText(out) + u')', QStringLiteral("ac dec 50 1 1e5")},
                       PartDb | PartPhase);
    const auto f = valuesOf(s, "frequency"), db = valuesOf(s, "V(OUT)20log10(magn)");
    ASSERT_FALSE(valuesOf(s, "V(OUT)phase").empty());
    ASSERT_EQ(f.size(), db.size());
    // 1 kOhm and 1 uF put the corner at about 159.15 Hz, well inside the sweep from 1 Hz to 100
    // kHz.
    const double corner = 1 / (2 * M_PI * 1e3 * 1e-6);
    size_t k = 1;
    while (k < f.size() && f[k] < corner) ++k;
    ASSERT_LT(k, f.size());
    // Interpolated on the logarithmic frequency axis.
    const double x = (std::log10(corner) - std::log10(f[k - 1])) / (std::log10(f[k]) - std::log10(f[k - 1]));
    // At the corner the magnitude is 1/sqrt(2), and 20 log10 of that is -3.0103 dB.
    EXPECT_NEAR(db[k - 1] + x * (db[k] - db[k - 1]), -3.0103, 0.05);
}

}  // namespace
