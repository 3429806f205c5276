#include <gtest/gtest.h>

#include <QCoreApplication>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>

#include "platform/engines/mixsim/run.h"
#include "platform/engines/mixsim/sfl.h"
#include "platform/engines/mixsim/translate.h"
#include "platform/engines/ngspice/session.h"

using namespace oxl::mm;
namespace ngs = oxl::ngs;

namespace {

const std::vector<SimFunction>& standard() {
    static const std::vector<SimFunction> functions =
        readSflFile(std::filesystem::path(OXL_SOURCE_DIR) / "data/template/LIB/STANDARD.SFL").functions;
    return functions;
}

struct Builder {
    FlatCircuit c;
    Builder() { c.nets.push_back({1, "SPL0", false}); }
    Builder& net(int32_t id) {
        c.nets.push_back({id, "N" + std::to_string(id), false});
        return *this;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
        // GCC 12 falsely reports the string copies it inlines here (a known false positive).
    }
#pragma GCC diagnostic pop
    Builder& comp(int32_t id, const std::string& name, int32_t function,
                  std::vector<std::pair<std::string, int32_t>> entries,
                  std::vector<std::pair<std::string, std::string>> values = {}) {
        c.components.push_back({id, name, function, std::move(values), std::move(entries)});
        return *this;
    }
};

// A voltage probe on a net.
ProbeSpec probe(const std::string& label, int32_t net) {
    ProbeSpec p;
    p.label = label;
    p.net = net;
    return p;
}

// Options that keep these vectors besides the default ones.
TranslateOptions saving(std::vector<std::string> saves) {
    TranslateOptions o;
    o.saves = std::move(saves);
    return o;
}

Translation load(const FlatCircuit& c, const TranslateOptions& options = {}) {
    Translation t = translate(c, standard(), options);
    EXPECT_TRUE(t.ok) << t.message();
    std::string message;
    EXPECT_EQ(loadDeck(t.lines, message), 0) << message;
    return t;
}

// V1 (10 V, AC 1) - R1 1k - net 3 - R2 / C1 to ground.
Builder divider(const std::string& r2 = "3k") {
    Builder b;
    b.net(2).net(3);
    b.comp(10, "V1", -10, {{"P", 2}, {"N", 1}}, {{"VDC", "10"}, {"VAC", "1"}});
    b.comp(11, "R1", -1, {{"A", 2}, {"B", 3}}, {{"R", "1k"}});
    b.comp(12, "R2", -1, {{"A", 3}, {"B", 1}}, {{"R", r2}});
    return b;
}

Builder rc() {
    Builder b;
    b.net(2).net(3);
    b.comp(10, "V1", -10, {{"P", 2}, {"N", 1}}, {{"VDC", "1"}, {"VAC", "1"}});
    b.comp(11, "R1", -1, {{"A", 2}, {"B", 3}}, {{"R", "1k"}});
    b.comp(12, "C1", -2, {{"A", 3}, {"B", 1}}, {{"C", "1u"}});
    return b;
}

// Linear interpolation of a record at x.
double at(const RecordSets& s, size_t record, double x) {
    const auto& xs = s.analog[0].samples;
    const auto& ys = s.analog[record].samples;
    for (size_t i = 1; i < xs.size(); ++i)
        if (xs[i] >= x) {
            double f = (x - xs[i - 1]) / (xs[i] - xs[i - 1]);
            return ys[i - 1] + f * (ys[i] - ys[i - 1]);
        }
    return ys.back();
}

}  // namespace

TEST(MixsimRun, DividerBiasPointAndCurrentProbe) {
    Translation t = load(divider().c, saving({"@r12[i]"}));
    ASSERT_EQ(runAnalysis("op"), RunOutcome::Done);
    double v = 0;
    ASSERT_TRUE(probeValue(t, probe("TP1", 3), v));
    EXPECT_NEAR(v, 10.0 * 3 / 4, 1e-6);
    ASSERT_TRUE(probeValue(t, {"TP2", 0, 12, "A"}, v));
    EXPECT_NEAR(v, 10.0 / 4000, 1e-9);
    ASSERT_TRUE(
        probeValue(t, {"TP3", 0, 10, "P"}, v));  // into the source's plus pin: minus the delivered current
    EXPECT_NEAR(v, -10.0 / 4000, 1e-9);
    ASSERT_TRUE(probeValue(t, {"TP4", 2, 0, {}, 3}, v));  // relative to net 3
    EXPECT_NEAR(v, 2.5, 1e-6);
}

TEST(MixsimRun, RcTransientAtTimeConstant) {
    Translation t = load(rc().c);
    ASSERT_EQ(runAnalysis("tran 10u 5m uic"), RunOutcome::Done);
    // Each record carries the point's name, also when its label shows a bias point's value; a probe
    // without a label is named by its net.
    RecordSets s =
        collectRealPlot(t, {probe("TP1", 3), probe("TP2 = 0.5", 3), probe("", 3)}, "Time", "s", true);
    ASSERT_EQ(s.analog.size(), 4u);
    EXPECT_TRUE(s.digital.empty());
    EXPECT_EQ(s.analog[0].kind, 0);
    EXPECT_EQ(s.analog[1].kind, 1);
    EXPECT_EQ(s.analog[1].name, "TP1");
    EXPECT_EQ(s.analog[2].name, "TP2");
    EXPECT_EQ(s.analog[3].name, "N3");
    EXPECT_NEAR(at(s, 1, 1e-3), 1 - std::exp(-1.0), 0.01 * 0.632);
}

TEST(MixsimRun, RcAcCornerMagnitudeAndPhase) {
    Translation t = load(rc().c);
    const double fc = 1 / (2 * std::numbers::pi * 1e3 * 1e-6);
    ASSERT_EQ(runAnalysis("ac dec 50 1 100k"), RunOutcome::Done);
    RecordSets s = collectAcPlot(t, {probe("TP1", 3)}, 4 | 8 | 16, -180);
    ASSERT_EQ(s.analog.size(), 4u);
    EXPECT_EQ(s.analog[0].label, "Hz");
    EXPECT_EQ(s.analog[2].label, "deg");
    EXPECT_NEAR(20 * std::log10(at(s, 1, fc)), -3.01, 0.05);
    EXPECT_NEAR(at(s, 2, fc), -45, 0.5);
    // Group delay of a first-order low pass at the corner: RC / 2.
    EXPECT_NEAR(at(s, 3, fc), 0.5e-3, 0.02e-3);
}

TEST(MixsimRun, NativeDcSweepOfTheSource) {
    Translation t = load(divider().c);
    ASSERT_EQ(runAnalysis("dc V10 0 10 1"), RunOutcome::Done)
        << (engineMessages().empty() ? "" : engineMessages().back());
    RecordSets s = collectRealPlot(t, {probe("TP1", 3)}, "VDC", "V", false);
    ASSERT_EQ(s.analog.size(), 2u);
    ASSERT_EQ(s.analog[0].samples.size(), 11u);
    for (size_t i = 0; i < 11; ++i) EXPECT_NEAR(s.analog[1].samples[i], 0.75 * double(i), 1e-5);
}

TEST(MixsimRun, InverterChainFromASineThroughABridge) {
    // Sine 5 V, 1 kHz into a buffer with VIL = VIH = 1 (a comparator), then three inverters; the last drives
    // an RC through a DA bridge.
    Builder b;
    b.net(2).net(3).net(4).net(5).net(6).net(7);
    b.comp(10, "V1", -11, {{"P", 2}, {"N", 1}}, {{"VA", "5"}, {"FREQ", "1k"}});
    b.comp(11, "U1", 1, {{"A", 2}, {"Y", 3}}, {{"VIL", "1"}, {"VIH", "1"}, {"TPLH", "1u"}, {"TPHL", "1u"}});
    b.comp(12, "U2", 2, {{"A", 3}, {"Y", 4}}, {{"TPLH", "1u"}, {"TPHL", "1u"}});
    b.comp(13, "U3", 2, {{"A", 4}, {"Y", 5}}, {{"TPLH", "1u"}, {"TPHL", "1u"}});
    b.comp(14, "U4", 2, {{"A", 5}, {"Y", 6}}, {{"TPLH", "1u"}, {"TPHL", "1u"}, {"VOL", "0"}, {"VOH", "5"}});
    b.comp(15, "R1", -1, {{"A", 6}, {"B", 7}}, {{"R", "1k"}});
    b.comp(16, "C1", -2, {{"A", 7}, {"B", 1}}, {{"C", "100n"}});
    Translation t = load(b.c);
    ASSERT_EQ(runAnalysis("tran 1u 2m"), RunOutcome::Done);
    RecordSets s = collectRealPlot(t, {probe("TP1", 7), probe("TP2", 3), probe("TP3", 6)}, "Time", "s", true);
    ASSERT_EQ(s.analog.size(), 3u);
    ASSERT_EQ(s.digital.size(), 2u);
    EXPECT_EQ(s.digital[0].kind, 2);
    EXPECT_EQ(s.digital[1].kind, 3);
    const auto& times = s.digital[0].samples;
    const auto& rec = s.digital[1];
    EXPECT_EQ(rec.logic.size(), (times.size() + 3) / 4);
    // Rising edge of the comparator output: asin(1/5)/(2 pi f) + 1 us, within one step.
    const double edge = std::asin(1.0 / 5) / (2 * std::numbers::pi * 1e3) + 1e-6;
    double firstHigh = -1;
    for (int i = 0; i < int(times.size()); ++i)
        if (rec.logicState(i) == 2) {
            firstHigh = times[size_t(i)];
            break;
        }
    EXPECT_NEAR(firstHigh, edge, 1e-6);
    // Falling edge when the sine falls through 1 V again: 0.5 ms - asin(1/5)/(2 pi f) + 1 us.
    const double fall = 0.5e-3 - std::asin(1.0 / 5) / (2 * std::numbers::pi * 1e3) + 1e-6;
    double firstLowAfter = -1;
    for (int i = 0; i < int(times.size()); ++i)
        if (times[size_t(i)] > firstHigh && rec.logicState(i) == 1) {
            firstLowAfter = times[size_t(i)];
            break;
        }
    EXPECT_NEAR(firstLowAfter, fall, 1e-6);
    // Three inverters invert the comparator: the DAC-driven RC charges towards 5 V from the falling edge plus
    // three gate delays on, as V0 + (5 - V0)(1 - e^(-t/RC)).
    const double start = fall + 3e-6 + 2e-6;
    const double v0 = at(s, 1, start);
    const double tau = 1e-4;
    for (double dt : {0.5e-4, 1e-4, 2e-4}) {
        double expected = 5 + (v0 - 5) * std::exp(-dt / tau);
        EXPECT_NEAR(at(s, 1, start + dt), expected, 0.05) << dt;
    }
}

namespace {

// Rising-edge times of a logic record.
std::vector<double> risingEdges(const RecordSets& s, size_t record) {
    std::vector<double> edges;
    const auto& times = s.digital[0].samples;
    for (int i = 1; i < int(times.size()); ++i)
        if (s.digital[record].logicState(i) == 2 && s.digital[record].logicState(i - 1) != 2)
            edges.push_back(times[size_t(i)]);
    return edges;
}

}  // namespace

TEST(MixsimRun, AstableClockingARippleCounter) {
    // A 555-style astable: RA, RB, C; buffer comparators at 1/3 and 2/3 of the supply on the capacitor; an RS
    // latch of two NAND gates; the latch's QN drives the discharge NPN through a buffer (DA bridge) and a
    // base resistor. Q clocks four toggle flip-flops in ripple.
    const double ra = 1e3, rb = 10e3, c = 10e-9;
    const std::vector<std::pair<std::string, std::string>> fast = {{"TPLH", "10n"}, {"TPHL", "10n"}};
    auto th = [&](const char* v) {
        auto values = fast;
        values.emplace_back("VIL", v);
        values.emplace_back("VIH", v);
        return values;
    };
    Builder b;
    // Nets: 2 VCC, 3 DIS, 4 CAP, 5 SB (set, active low), 6 HI, 7 RB (reset, active low), 8 Q, 9 QB, 10 DRV,
    // 11 BASE, 12 ONE, 20.. counter outputs.
    for (int n : {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 20, 21, 22, 23, 30, 31, 32, 33}) b.net(n);
    b.comp(10, "V1", -10, {{"P", 2}, {"N", 1}}, {{"VDC", "5"}});
    b.comp(11, "RA", -1, {{"A", 2}, {"B", 3}}, {{"R", "1k"}});
    b.comp(12, "RB", -1, {{"A", 3}, {"B", 4}}, {{"R", "10k"}});
    b.comp(13, "C1", -2, {{"A", 4}, {"B", 1}}, {{"C", "10n"}});
    b.comp(14, "U1", 1, {{"A", 4}, {"Y", 5}}, th("1.6667"));    // low while the capacitor is below 1/3
    b.comp(15, "U2", 1, {{"A", 4}, {"Y", 6}}, th("3.3333"));    // high above 2/3
    b.comp(16, "U3", 2, {{"A", 6}, {"Y", 7}}, fast);            // reset, active low
    b.comp(17, "U4", 4, {{"A", 5}, {"B", 9}, {"Y", 8}}, fast);  // Q
    b.comp(18, "U5", 4, {{"A", 7}, {"B", 8}, {"Y", 9}}, fast);  // QB
    b.comp(19, "U6", 1, {{"A", 9}, {"Y", 10}}, {{"VOL", "0"}, {"VOH", "5"}});
    b.comp(30, "RBASE", -1, {{"A", 10}, {"B", 11}}, {{"R", "4.7k"}});
    b.comp(31, "Q1", -21, {{"C", 3}, {"B", 11}, {"E", 1}});
    b.comp(32, "K1", 21, {{"Y", 12}});
    int32_t clock = 8;
    for (int k = 0; k < 4; ++k) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
        // GCC 12 falsely reports the string copies it inlines here (a known false positive).
        b.comp(40 + k, "F" + std::to_string(k), 12,
               {{"T", 12}, {"CLK", clock}, {"Q", 20 + k}, {"QN", 30 + k}});
#pragma GCC diagnostic pop
        clock = 30 + k;
    }
    Translation t = load(b.c);
    ASSERT_EQ(runAnalysis("tran 0.5u 4m uic"), RunOutcome::Done);
    RecordSets s = collectRealPlot(
        t, {probe("Q", 8), probe("B0", 20), probe("B1", 21), probe("B2", 22), probe("B3", 23)}, "Time", "s",
        true);
    ASSERT_EQ(s.digital.size(), 6u);
    const double period = 0.693 * (ra + 2 * rb) * c;
    auto q = risingEdges(s, 1);
    ASSERT_GE(q.size(), 10u);
    for (size_t i = 2; i < q.size(); ++i) EXPECT_NEAR(q[i] - q[i - 1], period, 0.05 * period) << i;
    for (size_t k = 0; k < 4; ++k) {
        auto bit = risingEdges(s, 2 + k);
        ASSERT_GE(bit.size(), 2u) << k;
        EXPECT_NEAR(bit[1] - bit[0], double(1 << (k + 1)) * period, 0.05 * double(1 << (k + 1)) * period)
            << k;
    }

    // The deck alone in the engine gives the same event times.
    ngs::Session& session = ngs::Session::instance();
    std::vector<std::string> deck = lastDeck();
    ASSERT_EQ(session.loadCircuit(deck), 0);
    ASSERT_EQ(session.command("tran 0.5u 4m uic"), 0);
    std::vector<double> alone;
    auto events = session.eventData(t.nets.at(8).digital);
    for (size_t i = 1; i < events.size(); ++i)
        if (!events[i].dcop && events[i].value[0] == '1' && events[i - 1].value[0] != '1')
            alone.push_back(events[i].time);
    ASSERT_EQ(alone.size(), q.size());
    for (size_t i = 0; i < q.size(); ++i) EXPECT_NEAR(alone[i], q[i], 1e-9);
}

TEST(MixsimRun, LibraryAstableClocksTheLibraryCounter) {
    // The library's astable (22) on net 2 clocks the library's 4-bit counter (15), its reset left open.
    const double ra = 1e3, rb = 10e3, c = 10e-9;
    Builder b;
    for (int n : {2, 20, 21, 22, 23}) b.net(n);
    b.comp(10, "U1", 22, {{"Y", 2}}, {{"RA", "1k"}, {"RB", "10k"}, {"C", "10n"}});
    b.comp(11, "U2", 15, {{"CLK", 2}, {"Q0", 20}, {"Q1", 21}, {"Q2", 22}, {"Q3", 23}});
    Translation t = load(b.c);
    ASSERT_EQ(runAnalysis("tran 0.5u 4m uic"), RunOutcome::Done)
        << (engineMessages().empty() ? "" : engineMessages().back());
    RecordSets s = collectRealPlot(
        t, {probe("CLK", 2), probe("B0", 20), probe("B1", 21), probe("B2", 22), probe("B3", 23)}, "Time", "s",
        true);
    ASSERT_EQ(s.digital.size(), 6u);
    const double high = std::log(2.0) * (ra + rb) * c, period = std::log(2.0) * (ra + 2 * rb) * c;
    const auto clock = risingEdges(s, 1);
    ASSERT_GE(clock.size(), 10u);
    for (size_t i = 2; i < clock.size(); ++i)
        EXPECT_NEAR(clock[i] - clock[i - 1], period, 0.03 * period) << i;
    // High from a rising edge to the next falling one.
    const auto& times = s.digital[0].samples;
    for (int i = 1; i < int(times.size()); ++i)
        if (times[size_t(i)] > clock[2] && s.digital[1].logicState(i) == 1) {
            EXPECT_NEAR(times[size_t(i)] - clock[2], high, 0.03 * high);
            break;
        }
    // Bit k of the count rises just after a clock edge, and again 2^(k+1) clock edges later.
    for (size_t k = 0; k < 4; ++k) {
        const auto bit = risingEdges(s, 2 + k);
        ASSERT_GE(bit.size(), 2u) << k;
        const auto after = std::upper_bound(clock.begin(), clock.end(), bit[0]);
        ASSERT_NE(after, clock.begin()) << k;
        const size_t j = size_t(after - clock.begin()) - 1, next = j + (size_t(1) << (k + 1));
        EXPECT_LT(bit[0] - clock[j], 1e-6) << k;  // the ripple's few gate delays
        ASSERT_LT(next, clock.size()) << k;
        EXPECT_NEAR(bit[1] - bit[0], clock[next] - clock[j], 1e-6) << k;
    }
}

TEST(MixsimRun, EveryStandardFunctionPassesABiasPoint) {
    for (const SimFunction& f : standard()) {
        // Inputs read a 5 V supply net through a bridge; every other pin drives a net of its own loaded by 1k
        // to ground.
        Builder b;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
        // GCC 12 falsely reports the string copies it inlines here (a known false positive).
        b.net(9);
#pragma GCC diagnostic pop
        b.comp(99, "VS", -10, {{"P", 9}, {"N", 1}});
        int32_t net = 10, id = 100;
        std::vector<std::pair<std::string, int32_t>> entries;
        for (const SfPin& pin : f.pins) {
            if (pin.kind == SfPinKind::Input) {
                entries.emplace_back(pin.name, 9);
                continue;
            }
            b.net(net);
            b.comp(id++, "RL" + std::to_string(net), -1, {{"A", net}, {"B", 1}});
            entries.emplace_back(pin.name, net++);
        }
        b.comp(10, "X1", f.number, entries);
        Translation t = translate(b.c, standard(), {});
        ASSERT_TRUE(t.ok) << f.number << " " << t.message();
        std::string message;
        ASSERT_EQ(loadDeck(t.lines, message), 0) << f.number << " " << message;
        EXPECT_EQ(runAnalysis("op"), RunOutcome::Done)
            << f.number << " " << (engineMessages().empty() ? "" : engineMessages().back());
    }
}

TEST(MixsimRun, ContinuedDeckStartsTheStoresWhereTheyEnded) {
    FinalState state;
    state.nodes = {{"n2", 0.25}, {"n3", -1.5}};
    state.stores = {{"c4", 0.75}, {"l5", 2e-3}, {"c6", 1.0}};
    const std::vector<std::string> deck = {
        "* title",         "R3 n2 n3 1k", "C4 n2 0 1u IC=0", "L5 n3 0 1m ic=0.5", "C6 n2 n3 10n",
        "C7 n3 0 1n IC=3", ".end"};
    EXPECT_EQ(continuedDeck(deck, state),
              (std::vector<std::string>{"* title", "R3 n2 n3 1k", "C4 n2 0 1u IC=0.75", "L5 n3 0 1m IC=0.002",
                                        "C6 n2 n3 10n IC=1",
                                        // a store the last run did not report keeps its line
                                        "C7 n3 0 1n IC=3", ".ic v(n2)=0.25", ".ic v(n3)=-1.5", ".end"}));
}

// The kept lines of a deck match only the same lines: not the same text cut into lines elsewhere, not one
// line more or less, not a line changed.
TEST(MixsimRun, KeptLinesMatchOnlyTheSameLines) {
    const std::vector<std::string> deck = {"* t", "R1 n1 n2 1k", "", ".end"};
    const struct {
        const char* name;
        std::vector<std::string> lines;
        bool same;
    } cases[] = {
        {"the same lines", deck, true},
        {"a line changed", {"* t", "R1 n1 n2 2k", "", ".end"}, false},
        {"cut elsewhere", {"* tR1", " n1 n2 1k", "", ".end"}, false},
        {"an empty line gone", {"* t", "R1 n1 n2 1k", ".end"}, false},
        {"a line more", {"* t", "R1 n1 n2 1k", "", ".end", ""}, false},
        {"no lines", {}, false},
    };
    const KeptLines kept(deck);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kept == c.lines, c.same);
    }
    EXPECT_TRUE(KeptLines() == std::vector<std::string>{});
    EXPECT_FALSE(KeptLines() == std::vector<std::string>{""});
}

// A run right after a load asks for the same lines again: the engine keeps the unrun circuit, unless it ran,
// another circuit was loaded, or the lines differ; the run then measures the circuit asked for.
TEST(MixsimRun, SameLinesReloadKeepsOnlyTheUnrunCircuit) {
    enum class Between { Nothing, Run, ForeignLoad, OtherLines };
    const struct {
        const char* name;
        Between between;
        bool loads;
    } cases[] = {
        {"unrun", Between::Nothing, false},
        {"after a run", Between::Run, true},
        {"after another circuit", Between::ForeignLoad, true},
        {"other lines", Between::OtherLines, true},
    };
    ngs::Session& session = ngs::Session::instance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Translation t = translate(rc().c, standard(), {});
        ASSERT_TRUE(t.ok);
        std::string message;
        ASSERT_EQ(loadDeck(c.between == Between::OtherLines ? translate(divider().c, standard(), {}).lines
                                                            : t.lines,
                           message),
                  0);
        if (c.between == Between::Run) {
            ASSERT_EQ(runAnalysis("op"), RunOutcome::Done);
        }
        if (c.between == Between::ForeignLoad) {
            // Another module's circuit, loaded straight into the shared session.
            ASSERT_EQ(session.loadCircuit(translate(divider().c, standard(), {}).lines), 0);
        }
        const std::uint64_t before = session.changeCount();
        ASSERT_EQ(loadDeck(t.lines, message, true), 0) << message;
        EXPECT_EQ(session.changeCount() != before, c.loads);
        ASSERT_EQ(runAnalysis("tran 10u 5m uic"), RunOutcome::Done);
        RecordSets s = collectRealPlot(t, {probe("TP1", 3)}, "Time", "s", true);
        ASSERT_EQ(s.analog.size(), 2u);
        EXPECT_NEAR(at(s, 1, 1e-3), 1 - std::exp(-1.0), 0.01 * 0.632);
    }
}

namespace {

// The circuits the engine holds, from its own listing.
size_t loadedCircuits() {
    std::vector<std::string> text;
    commandText("setcirc", text);
    return size_t(std::count_if(text.begin(), text.end(), [](std::string line) {
        if (line.rfind("Current", 0) == 0) line.erase(0, 7);
        line.erase(0, line.find_first_not_of(" \t"));
        return !line.empty() && std::isdigit(static_cast<unsigned char>(line[0]));
    }));
}

}  // namespace

// A new load keeps the layer's circuit before until the program is back in its event loop: never more than
// two of the layer's circuits, and the removal leaves the current circuit, its results and its unrun state.
TEST(MixsimRun, PreviousCircuitGoesWhenTheProgramIsIdle) {
    QCoreApplication::processEvents();
    const Translation a = load(rc().c);
    ASSERT_EQ(runAnalysis("op"), RunOutcome::Done);
    QCoreApplication::processEvents();
    const size_t held = loadedCircuits();
    ASSERT_GE(held, 1u);

    const Translation b = load(divider("1k").c);
    EXPECT_EQ(loadedCircuits(), held + 1);
    load(divider("2k").c);  // no event loop in between: the oldest goes now
    EXPECT_EQ(loadedCircuits(), held + 1);
    const Translation c = load(divider().c);
    QCoreApplication::processEvents();
    // The circuit left is the last one loaded, still unrun.
    EXPECT_TRUE(loadedUnrun(c.lines));
    EXPECT_EQ(loadedCircuits(), held);
    ASSERT_EQ(runAnalysis("op"), RunOutcome::Done);
    double v = 0;
    ASSERT_TRUE(probeValue(c, probe("TP1", 3), v));
    EXPECT_NEAR(v, 7.5, 1e-6);

    // A run puts the removal off until it has ended; the results of the run stay readable after it.
    load(divider("1k").c);
    EXPECT_EQ(loadedCircuits(), held + 1);
    ASSERT_EQ(runAnalysis("op"), RunOutcome::Done);
    QCoreApplication::processEvents();
    EXPECT_EQ(loadedCircuits(), held);
    ASSERT_TRUE(probeValue(c, probe("TP1", 3), v));
    EXPECT_NEAR(v, 5.0, 1e-6);

    // A refused deck leaves no circuit behind once the next one is loaded and the program is idle.
    std::string message;
    EXPECT_NE(loadDeck({"* refused", "Q1 n1 n2 0 nosuchmodel", ".end"}, message), 0);
    load(divider().c);
    QCoreApplication::processEvents();
    EXPECT_EQ(loadedCircuits(), held);
}

namespace {

// The plots the engine holds besides its constants.
size_t heldPlots() {
    const auto plots = ngs::Session::instance().plots();
    return size_t(
        std::count_if(plots.begin(), plots.end(), [](const std::string& p) { return p != "const"; }));
}

}  // namespace

// The plots of the layer's earlier runs stay through the next load and run and go once the program is idle
// again, or at the load after at the latest; readers find the newest run's results all along. A refused load
// and a load after another caller's work leave no earlier plot.
TEST(MixsimRun, EarlierPlotsGoWhenTheProgramIsIdle) {
    ngs::Session& session = ngs::Session::instance();
    QCoreApplication::processEvents();
    const Translation first = load(rc().c);
    ASSERT_EQ(runAnalysis("tran 10u 5m uic"), RunOutcome::Done);
    QCoreApplication::processEvents();
    ASSERT_EQ(heldPlots(), 1u);

    const Translation b = load(divider("1k").c);
    EXPECT_EQ(heldPlots(), 1u);  // the transient's plot is still there
    ASSERT_EQ(runAnalysis("op"), RunOutcome::Done);
    EXPECT_EQ(heldPlots(), 2u);
    double v = 0;
    ASSERT_TRUE(probeValue(b, probe("TP1", 3), v));
    EXPECT_NEAR(v, 5.0, 1e-6);
    QCoreApplication::processEvents();
    EXPECT_EQ(heldPlots(), 1u);
    ASSERT_TRUE(probeValue(b, probe("TP1", 3), v));
    EXPECT_NEAR(v, 5.0, 1e-6);

    // Loads and runs without the event loop in between keep at most the plots since the load before.
    for (const char* r2 : {"2k", "3k", "4k", "5k"}) {
        SCOPED_TRACE(r2);
        const Translation t = load(divider(r2).c);
        ASSERT_EQ(runAnalysis("op"), RunOutcome::Done);
        EXPECT_LE(heldPlots(), 2u);
        ASSERT_TRUE(probeValue(t, probe("TP1", 3), v));
        const double r = std::stod(std::string(r2, 1)) * 1e3;
        EXPECT_NEAR(v, 10 * r / (1e3 + r), 1e-6);
    }

    // A refused deck leaves no plot of an earlier run.
    std::string message;
    EXPECT_NE(loadDeck({"* refused", "Q1 n1 n2 0 nosuchmodel", ".end"}, message), 0);
    EXPECT_EQ(heldPlots(), 0u);

    // Another caller's circuit and plot in between: the layer's next load destroys them as it always did.
    load(divider().c);
    ASSERT_EQ(session.loadCircuit(translate(rc().c, standard(), {}).lines), 0);
    ASSERT_EQ(session.command("op"), 0);
    ASSERT_GE(heldPlots(), 1u);
    load(divider().c);
    EXPECT_EQ(heldPlots(), 0u);
    QCoreApplication::processEvents();
}
