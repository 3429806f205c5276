// A generated mixed circuit (copies of a 555-style astable clocking a four-bit ripple counter) run through
// the mixed-mode layer (preprocess, background transient, every result record) and through ngspice alone on
// the same netlist (load, "tran", copies of the same vectors and event nodes). The ratio layer / alone is
// printed at the end (goal <= 1.10), and the preprocess of ten times the copies against one time (goal <=
// 11x), with ngspice alone loading the same netlists beside it and the layer's own share of the preprocess
// (everything but ngspice's load).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_run.h"
#include "platform/engines/mixsim/oxlsim.h"
#include "platform/engines/mixsim/testing.h"
#include "platform/engines/ngspice/session.h"

namespace {

using oxl::mm::testing::Part;
constexpr const char* kSource = OXL_BENCH_SOURCE_DIR;

std::vector<Part> copies(int n) {
    std::vector<Part> parts;
    const std::vector<std::pair<std::string, std::string>> fast = {{"TPLH", "10n"}, {"TPHL", "10n"}};
    auto th = [&](const char* v) {
        auto values = fast;
        values.emplace_back("VIL", v);
        values.emplace_back("VIH", v);
        return values;
    };
    parts.push_back({"V1", -10, {{"VDC", "5"}}, {{"P", "VCC"}, {"N", "SPL0"}}});
    parts.push_back({"K1", 21, {}, {{"Y", "ONE"}}});
    for (int k = 0; k < n; ++k) {
        const std::string s = "_" + std::to_string(k);
        auto net = [&](const char* name) { return std::string(name) + s; };
        parts.push_back({"RA" + s, -1, {{"R", "1k"}}, {{"A", "VCC"}, {"B", net("DIS")}}});
        parts.push_back({"RB" + s, -1, {{"R", "10k"}}, {{"A", net("DIS")}, {"B", net("CAP")}}});
        parts.push_back({"C" + s, -2, {{"C", "1n"}}, {{"A", net("CAP")}, {"B", "SPL0"}}});
        parts.push_back({"U1" + s, 1, th("1.6667"), {{"A", net("CAP")}, {"Y", net("SB")}}});
        parts.push_back({"U2" + s, 1, th("3.3333"), {{"A", net("CAP")}, {"Y", net("HI")}}});
        parts.push_back({"U3" + s, 2, fast, {{"A", net("HI")}, {"Y", net("RB")}}});
        parts.push_back({"U4" + s, 4, fast, {{"A", net("SB")}, {"B", net("QB")}, {"Y", net("Q")}}});
        parts.push_back({"U5" + s, 4, fast, {{"A", net("RB")}, {"B", net("Q")}, {"Y", net("QB")}}});
        parts.push_back({"U6" + s, 1, {{"VOL", "0"}, {"VOH", "5"}}, {{"A", net("QB")}, {"Y", net("DRV")}}});
        parts.push_back({"RBASE" + s, -1, {{"R", "4.7k"}}, {{"A", net("DRV")}, {"B", net("BASE")}}});
        parts.push_back({"Q1" + s, -21, {}, {{"C", net("DIS")}, {"B", net("BASE")}, {"E", "SPL0"}}});
        std::string clock = net("Q");
        for (int b = 0; b < 4; ++b) {
            const std::string q = net("B") + std::to_string(b), qn = net("BN") + std::to_string(b);
            parts.push_back(
                {"F" + std::to_string(b) + s, 12, {}, {{"T", "ONE"}, {"CLK", clock}, {"Q", q}, {"QN", qn}}});
            clock = qn;
        }
    }
    return parts;
}

constexpr const char* kTran = "tran 0.5u 100u uic";

// Builds the design with one waveform marker per copy on its capacitor and on its counter's last bit.
int32_t prepare(int n) {
    oxl::mm::setFunctionFolder(std::string(kSource) + "/data/template/LIB");
    if (!oxl::mm::testing::buildDesign(copies(n))) return 0;
    for (int k = 0; k < n; ++k)
        for (const std::string& name : {"CAP_" + std::to_string(k), "B_" + std::to_string(k) + "3"}) {
            oxl::mm::ProbeRecord p;
            p.kind = 0x480;
            p.net = oxl::mm::testing::netId(name);
            oxl::mm::MM_AddTp(p);
        }
    oxl::mm::PreprocessResult r;
    std::string message;
    if (!oxl::mm::MM_Preprocess(r, message, 0)) return 0;
    return r.primitives;
}

void BM_Layer(benchmark::State& state) {
    const int32_t primitives = prepare(int(state.range(0)));
    oxl::mm::TDSim td;
    oxl::mm::MM_TDSim_GetValue(td);
    td.stepTime = 0.5e-6f;
    td.timeLimit = 100e-6f;
    td.initLC = 1;
    oxl::mm::MM_TDSim_SetValue(td);
    size_t bytes = 0;
    for (auto _ : state) {
        oxl::mm::PreprocessResult r;
        std::string message;
        oxl::mm::MM_Preprocess(r, message, 0);
        int32_t c1 = 0, c0 = 0;
        oxl::mm::MM_TDSimulation(c1, c0, 0, {});
        for (int32_t set : {1, 0})
            for (int32_t i = 0; i < (set ? c1 : c0); ++i) {
                oxl::mm::McrData d;
                oxl::mm::MM_GetMcrData(set, i + 1 == (set ? c1 : c0), i, d, 6);
                bytes += d.data.size();
            }
    }
    state.counters["primitives"] = primitives;
    state.counters["bytes"] = double(bytes) / double(state.iterations());
}
BENCHMARK(BM_Layer)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_NgspiceAlone(benchmark::State& state) {
    prepare(int(state.range(0)));
    const std::vector<std::string> deck = oxl::mm::lastNetlist();
    std::vector<std::string> analog, events;
    for (int k = 0; k < int(state.range(0)); ++k) {
        analog.push_back("n" + std::to_string(oxl::mm::testing::netId("CAP_" + std::to_string(k))));
        events.push_back("d" + std::to_string(oxl::mm::testing::netId("B_" + std::to_string(k) + "3")));
    }
    oxl::ngs::Session& session = oxl::ngs::Session::instance();
    size_t copied = 0;
    for (auto _ : state) {
        session.command("remcirc");
        session.command("destroy all");
        session.loadCircuit(deck);
        session.runInBackground(kTran);
        const std::string plot = session.plots().front();
        if (auto t = session.vector(plot + ".time")) copied += t->size();
        for (const std::string& v : analog)
            if (auto d = session.vector(plot + "." + v)) copied += d->size();
        for (const std::string& e : events) copied += session.eventData(e).size();
    }
    state.counters["values"] = double(copied) / double(state.iterations());
}
BENCHMARK(BM_NgspiceAlone)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Preprocess(benchmark::State& state) {
    prepare(int(state.range(0)));
    for (auto _ : state) {
        oxl::mm::PreprocessResult r;
        std::string message;
        oxl::mm::MM_Preprocess(r, message, 0);
        state.counters["primitives"] = r.primitives;
    }
}
BENCHMARK(BM_Preprocess)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(3);

// ngspice alone loading the netlist the preprocess made: the part of the preprocess no layer can avoid.
void BM_NgspiceLoad(benchmark::State& state) {
    prepare(int(state.range(0)));
    const std::vector<std::string> deck = oxl::mm::lastNetlist();
    oxl::ngs::Session& session = oxl::ngs::Session::instance();
    for (auto _ : state) {
        session.command("remcirc");
        session.command("destroy all");
        session.loadCircuit(deck);
    }
    state.counters["lines"] = double(deck.size());
}
BENCHMARK(BM_NgspiceLoad)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(3);

// The layer's own share of the preprocess: the same flat circuit read, translation and netlist preparation,
// without handing the lines to ngspice.
void BM_LayerShare(benchmark::State& state) {
    prepare(int(state.range(0)));
    size_t lines = 0;
    for (auto _ : state) lines = oxl::mm::testing::preparedNetlist().size();
    state.counters["lines"] = double(lines);
}
BENCHMARK(BM_LayerShare)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::map<std::string, double> times = oxl::bench::runTimed(argc, argv);
    const double layer = times["BM_Layer/50/iterations:3"], alone = times["BM_NgspiceAlone/50/iterations:3"],
                 small = times["BM_Preprocess/50/iterations:3"],
                 large = times["BM_Preprocess/500/iterations:3"];
    if (layer > 0 && alone > 0) std::printf("Layer / ngspice alone: %.3fx (goal <= 1.10x)\n", layer / alone);
    if (small > 0 && large > 0)
        std::printf("Preprocess 10x circuit / 1x: %.2fx (goal <= 11x)\n", large / small);
    const double load1 = times["BM_NgspiceLoad/50/iterations:3"],
                 load10 = times["BM_NgspiceLoad/500/iterations:3"];
    if (load1 > 0 && load10 > 0) {
        std::printf("ngspice alone loading the same netlists, 10x / 1x: %.2fx\n", load10 / load1);
        // What the layer adds to ngspice's load (translation, kernel reads, netlist preparation).
        if (small > load1 && large > load10)
            std::printf("Preprocess less the ngspice load, 10x / 1x: %.2fx\n",
                        (large - load10) / (small - load1));
    }
    const double share1 = times["BM_LayerShare/50/iterations:3"],
                 share10 = times["BM_LayerShare/500/iterations:3"];
    if (share1 > 0 && share10 > 0) {
        std::printf("The layer's own share (read, translation, preparation), 10x / 1x: %.2fx\n",
                    share10 / share1);
        if (large > 0)
            std::printf("The layer's share of the 10x preprocess: %.1f%%\n", 100 * share10 / large);
    }
    return 0;
}
