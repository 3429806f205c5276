// A whole-design pass as the router, placer and exports make it: every component, every pin, the pin's node
// and net, on both views. Run on 10,000 and 100,000 components against a flat-array pass over the same pins
// held in plain vectors; after the run it prints the kernel's time per pin as a ratio of the flat pass's, the
// growth of the time per pin from 10,000 to 100,000 components and the heap the design takes per component.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/two_pin_design.h"
#include "oxlkrn/kernel.h"

namespace {

size_t heapInUse() {
    return mallinfo2().uordblks;
}

std::map<int64_t, double>& bytesPerComponent() {
    static std::map<int64_t, double> bytes;
    return bytes;
}

// n two-pin components on one page and one board, each pin on a net shared with the next component.
void buildDesign(int32_t n) {
    const size_t before = heapInUse();
    std::string circuit = "MAINHIER", page = "MAINPAGE";
    DB_CreateDataBase("Bench", circuit, page);
    oxl::bench::addTwoPinRing(n, true);
    // The kernel keeps the blocks of deleted components, nets and nodes for the next: a later build of the
    // same size takes little new heap, so the first (largest) figure is the one kept.
    double& bytes = bytesPerComponent()[n];
    bytes = std::max(bytes, double(heapInUse() - before) / n);
}

void perPinCounters(benchmark::State& state, int64_t pins) {
    state.SetComplexityN(state.range(0));
    state.counters["pins"] = static_cast<double>(pins);
    state.counters["ns_per_pin"] =
        benchmark::Counter(static_cast<double>(pins) * state.iterations(),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_WholeDesignPass(benchmark::State& state) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    buildDesign(n);
    int64_t pins = 0;
    for (auto _ : state) {
        pins = 0;
        for (int32_t view : {0, 1}) {
            N_SetNodeView(view);
            const int32_t map = view == 0 ? DB_SchCompMap() : DB_LayCompMap();
            int32_t pos = OM_GetFirst(map);
            while (int32_t id = OM_SearchMask(map, pos, 0, 0)) {
                KEntryRecord entry;
                for (int32_t e = 1; view == 0 ? C_ReadEntry(id, e, entry) : L_ReadEntry(id, e, entry); ++e) {
                    int32_t net = 0;
                    const int32_t node = N_FindCompEntry(id, e, net);
                    KNodeRecord rec;
                    N_ReadNode(net, node, rec);
                    benchmark::DoNotOptimize(entry);
                    benchmark::DoNotOptimize(rec);
                    ++pins;
                }
            }
        }
        N_SetNodeView(0);
    }
    perPinCounters(state, pins);
    DB_DiscardDataBase();
}

// The same pins in plain vectors indexed by id, as a program that copied the design out would hold them.
struct FlatComp {
    int32_t x, y, angle, mirror, symbol, firstPin, pinCount;
};
struct FlatPin {
    int32_t entry, node, net;
};
struct FlatNode {
    int32_t status, comp[2], entry[2];
};
struct FlatDesign {
    std::vector<FlatComp> comps[2];  // by id, per view
    std::vector<FlatPin> pins[2];
    std::vector<FlatNode> nodes;                     // by id
    std::vector<std::vector<KPoint>> symbolEntries;  // by symbol id
};

KPoint turned(KPoint p, int32_t angle) {
    switch (angle % 360000) {
        case 0:
            return p;
        case 90000:
            return {-p.y, p.x};
        case 180000:
            return {-p.x, -p.y};
        case 270000:
            return {p.y, -p.x};
        default: {
            const double r = angle / 1000.0 * M_PI / 180.0, c = std::cos(r), s = std::sin(r);
            return {int32_t(std::llround(p.x * c - p.y * s)), int32_t(std::llround(p.x * s + p.y * c))};
        }
    }
}

KPoint placed(const FlatComp& c, KPoint local) {
    KPoint q = turned(local, c.angle);
    if (c.mirror) q.x = -q.x;
    return {q.x + c.x, q.y + c.y};
}

// Copies the open design into flat vectors through the kernel's own calls.
FlatDesign flatten(int32_t n) {
    FlatDesign d;
    d.symbolEntries.resize(3);
    for (int32_t s = 1; s <= 2; ++s) {
        KEntryRecord e;
        for (int32_t i = 1; S_ReadEntry(s, i, e); ++i) d.symbolEntries[s].push_back({e.x, e.y});
    }
    d.nodes.resize(size_t(2 * n) + 1);
    for (int32_t view : {0, 1}) {
        N_SetNodeView(view);
        d.comps[view].resize(size_t(n) + 1);
        for (int32_t id = 1; id <= n; ++id) {
            FlatComp& c = d.comps[view][id];
            if (view == 0) {
                KComponentRecord rec;
                C_ReadComponent(id, rec);
                c = {rec.x, rec.y, rec.angle, (rec.status & 2) ? 1 : 0, rec.symbolId, 0, 0};
            } else {
                KLayoutCompRecord rec;
                L_ReadComponent(id, rec);
                c = {rec.x, rec.y, rec.angle, (rec.status & 2) ? 1 : 0, rec.packageId, 0, 0};
            }
            c.firstPin = int32_t(d.pins[view].size());
            for (int32_t e = 1; e <= int32_t(d.symbolEntries[c.symbol].size()); ++e) {
                int32_t net = 0;
                const int32_t node = N_FindCompEntry(id, e, net);
                d.pins[view].push_back({e, node, net});
                KNodeRecord nr;
                N_ReadNode(net, node, nr);
                d.nodes[node] = {nr.status, {nr.schComp, nr.layComp}, {nr.schEntry, nr.layEntry}};
            }
            c.pinCount = int32_t(d.pins[view].size()) - c.firstPin;
        }
    }
    N_SetNodeView(0);
    return d;
}

void BM_FlatArrayPass(benchmark::State& state) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    buildDesign(n);
    const FlatDesign d = flatten(n);
    DB_DiscardDataBase();
    int64_t pins = 0;
    for (auto _ : state) {
        pins = 0;
        for (int32_t view : {0, 1}) {
            const auto& comps = d.comps[view];
            for (size_t id = 1; id < comps.size(); ++id) {
                const FlatComp& c = comps[id];
                const auto& entries = d.symbolEntries[c.symbol];
                for (int32_t p = c.firstPin; p < c.firstPin + c.pinCount; ++p) {
                    const FlatPin& pin = d.pins[view][p];
                    const KPoint at = placed(c, entries[pin.entry - 1]);
                    const FlatNode& node = d.nodes[pin.node];
                    const FlatComp& owner = comps[node.comp[view]];
                    const KPoint nodeAt = placed(owner, d.symbolEntries[owner.symbol][node.entry[view] - 1]);
                    KNodeRecord rec{node.status,   node.comp[0], node.entry[0], node.comp[1],
                                    node.entry[1], nodeAt.x,     nodeAt.y};
                    benchmark::DoNotOptimize(at);
                    benchmark::DoNotOptimize(rec);
                    benchmark::DoNotOptimize(pin.net);
                    ++pins;
                }
            }
        }
    }
    perPinCounters(state, pins);
}

// Name look-ups of every component and net.
void BM_NameFinds(benchmark::State& state) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    buildDesign(n);
    std::vector<std::string> names;
    for (int32_t i = 1; i <= n; ++i) names.push_back("R" + std::to_string(i));
    for (auto _ : state) {
        const int32_t map = DB_SchCompMap();
        for (const auto& name : names) benchmark::DoNotOptimize(OM_FindName(map, name.c_str()));
    }
    state.SetComplexityN(n);
    DB_DiscardDataBase();
}

// Prints the ratios the goals are stated in, from the time per pin of the runs above.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
            const auto it = run.counters.find("pins");
            if (it == run.counters.end() || run.iterations == 0 || double(it->second) <= 0) continue;
            perPin_[run.run_name.function_name][std::stoll(run.run_name.args)] =
                run.real_accumulated_time * 1e9 / double(run.iterations) / double(it->second);
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto& kernel = perPin_["BM_WholeDesignPass"];
        const auto& flat = perPin_["BM_FlatArrayPass"];
        std::printf("\nTime per pin, kernel pass against the flat-array pass (goal: at most 20 x):\n");
        for (const auto& [n, ns] : kernel)
            if (flat.count(n))
                std::printf("  %lld components: %.1f ns against %.2f ns = %.1f x\n", (long long)n, ns,
                            flat.at(n), ns / flat.at(n));
        if (kernel.count(10000) && kernel.count(100000))
            std::printf(
                "Time per pin at 100,000 against 10,000 components (goal: at most 1.1 x): kernel %.2f x, "
                "flat %.2f x\n",
                kernel.at(100000) / kernel.at(10000),
                flat.count(10000) && flat.count(100000) ? flat.at(100000) / flat.at(10000) : 0.0);
        std::printf(
            "Heap taken by the kernel's design, per component (two components, one net, two nodes):\n");
        for (const auto& [n, bytes] : bytesPerComponent())
            std::printf("  %lld components: %.0f bytes\n", (long long)n, bytes);
    }

private:
    std::map<std::string, std::map<int64_t, double>> perPin_;
};

}  // namespace

BENCHMARK(BM_WholeDesignPass)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_FlatArrayPass)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_NameFinds)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
