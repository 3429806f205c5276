// A whole-design pass as the router, placer and exports make it: every component, every pin, the pin's node
// and net. Run on 10,000 and 100,000 components; per-pin time stays flat when the pass grows linearly.
#include <benchmark/benchmark.h>

#include <string>

#include "oxlkrn/kernel.h"

namespace {

// n two-pin components on one page and one board, each pin on a net shared with the next component.
void buildDesign(int32_t n) {
    std::string circuit = "MAINHIER", page = "MAINPAGE";
    DB_CreateDataBase("Bench", circuit, page);
    S_CreateSymbol(1, "RES");
    O_Mask(S_Symbol(1), 1, -1);
    S_InsertEntry(1, 1, -254000, 0);
    S_InsertEntry(1, 2, 254000, 0);
    S_CreateSymbol(2, "R0805");
    O_Mask(S_Symbol(2), 2, -1);
    S_InsertEntry(2, 1, -100000, 0);
    S_InsertEntry(2, 2, 100000, 0);
    for (int32_t i = 1; i <= n; ++i) {
        const std::string name = "R" + std::to_string(i);
        const int32_t x = (i % 500) * 400000, y = (i / 500) * 400000;  // inside the drawing area
        C_CreateComponent(i, name.c_str(), 1, 0, 1, 1, x, y, (i % 4) * 90000);
        L_CreateComponent(i, name.c_str(), 1, 0, 2, 1, x, y, 0);
        L_AddSchCompId(i, i);
        N_CreateNet(i, 5, ("N" + std::to_string(i)).c_str());
    }
    for (int32_t i = 1; i <= n; ++i) {
        N_CreateNode(i, 0, i, 2, i, 2);
        N_CreateNode(i, 0, i % n + 1, 1, i % n + 1, 1);
    }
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
                    benchmark::DoNotOptimize(rec);
                    ++pins;
                }
            }
        }
        N_SetNodeView(0);
    }
    state.SetComplexityN(n);
    state.counters["pins"] = static_cast<double>(pins);
    state.counters["ns_per_pin"] =
        benchmark::Counter(static_cast<double>(pins) * state.iterations(),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    DB_DiscardDataBase();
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

}  // namespace

BENCHMARK(BM_WholeDesignPass)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_NameFinds)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK_MAIN();
