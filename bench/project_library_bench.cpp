// Library compaction and the project-wide diagram change on designs of 10,000 and 100,000 components in
// two circuits, measured against a kernel walk that reads every component once, in alternating rounds. Prints
// each pass's ratio to the walk of the same size (no goal) and its growth from the small design to the large
// one, the fastest large round over the fastest small one (goal 11x: linear passes grow about ten times). The
// diagram change rewrites what the walk only reads. The compaction reads the same records and marks the
// parts, symbols and packages they name, then removes the unused tenth of the library. Both ask for a
// circuit's component maps once.
#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_run.h"
#include "main/project/compaction.h"
#include "main/project/diagram_props.h"
#include "oxlkrn/kernel.h"

namespace {

int32_t g_built = 0;

// n components, half in each of two circuits, each with three texts; parts, symbols and packages of
// which every tenth is left unused.
void buildDesign(int32_t n) {
    if (g_built == n) return;
    DB_DiscardDataBase();
    std::string circuit = "MAINHIER", page = "MAINPAGE";
    DB_CreateDataBase("Bench", circuit, page);
    const int32_t second = DB_CreateHierarchy(0, "SECOND");
    DB_SetCurHier(second);
    DB_SetCurPage(DB_CreatePage(0, "MAINPAGE"));
    const int32_t kinds = n / 100;
    for (int32_t s = 1; s <= kinds; ++s) {
        const std::string name = "SYM" + std::to_string(s);
        S_CreateSymbol(s, name.c_str());
        O_Mask(S_Symbol(s), 1, -1);
        KItemRecord box;
        box.kind = 3;
        box.k1 = box.k2 = 254000;
        box.width = 1000;
        OA_Add(S_SymbolItemArray(s), I_MakeItem(box));
        S_CreateSymbol(kinds + s, ("PKG" + std::to_string(s)).c_str());
        O_Mask(S_Symbol(kinds + s), 2, -1);
        D_CreateDevice(s, ("PART" + std::to_string(s)).c_str(), "U", "");
    }
    for (int32_t i = 1; i <= n; ++i) {
        DB_SetCurHier(i <= n / 2 ? 1 : second);
        const int32_t s = 1 + i % (kinds - kinds / 10);  // the last tenth stays unused
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
        // GCC 12 falsely reports the string copies it inlines here (a known false positive).
        const std::string name = "U" + std::to_string(i);
#pragma GCC diagnostic pop
        const int32_t x = (i % 500) * 400000 - 100000000, y = (i / 500 % 500) * 400000 - 100000000;
        const int32_t c = C_CreateComponent(0, name.c_str(), 1, s, s, 1, x, y, 0);
        for (int32_t attribute : {130, 132, 144})
            OA_Add(C_CompTextArray(c), I_MakeText(0, 0, 0, 10, 10, "T", attribute, 33, 600));
        L_CreateComponent(0, name.c_str(), 1, s, kinds + s, 1, x, y, 0);
    }
    DB_SetCurHier(1);
    g_built = n;
}

void BM_KernelWalk(benchmark::State& state) {
    buildDesign(int32_t(state.range(0)));
    for (auto _ : state) {
        int64_t read = 0;
        for (int32_t h : {1, 2}) {
            DB_SetCurHier(h);
            const int32_t sch = DB_SchCompMap(), lay = DB_LayCompMap();
            int32_t pos = OM_GetFirst(sch);
            while (const int32_t id = OM_SearchMask(sch, pos, 0, 0)) {
                KComponentRecord rec;
                read += C_ReadComponent(id, rec);
            }
            pos = OM_GetFirst(lay);
            while (const int32_t id = OM_SearchMask(lay, pos, 0, 0)) {
                KLayoutCompRecord rec;
                read += L_ReadComponent(id, rec);
            }
        }
        DB_SetCurHier(1);
        benchmark::DoNotOptimize(read);
    }
}

void BM_Compaction(benchmark::State& state) {
    buildDesign(int32_t(state.range(0)));
    const int32_t kinds = int32_t(state.range(0)) / 100;
    for (auto _ : state) {
        state.PauseTiming();
        for (int32_t s = kinds - kinds / 10 + 1; s <= kinds; ++s) {  // the unused tenth comes back
            if (!S_Symbol(s)) {
                S_CreateSymbol(s, ("SYM" + std::to_string(s)).c_str());
                O_Mask(S_Symbol(s), 1, -1);
            }
            if (!D_Device(s)) D_CreateDevice(s, ("PART" + std::to_string(s)).c_str(), "U", "");
        }
        state.ResumeTiming();
        const oxl::main::CompactionCounts c = oxl::main::CompactLibrary();
        benchmark::DoNotOptimize(c.PartsRemoved);
    }
}

void BM_SetDiagramProp(benchmark::State& state) {
    buildDesign(int32_t(state.range(0)));
    oxl::main::DiagramChange change;
    change.Mode = 1;
    for (int q = 3; q <= 7; ++q) {
        change.Change[size_t(q)] = true;
        change.Factor[size_t(q)] = 1.0;  // every outline and text is rewritten at its own width
    }
    for (auto _ : state) benchmark::DoNotOptimize(oxl::main::ApplyDiagramChange(change));
}

}  // namespace

int main(int argc, char** argv) {
    using namespace oxl::bench;
    // The machine's speed drifts over a run (the memory-bound large design the most), so each round times
    // both sizes, the walk and the two passes alternating; the design is made again, untimed, when the size
    // changes, the larger one first in every other round.
    const std::vector<std::pair<std::string, std::function<void(benchmark::State&)>>> benches = {
        {"BM_KernelWalk", BM_KernelWalk},
        {"BM_Compaction", BM_Compaction},
        {"BM_SetDiagramProp", BM_SetDiagramProp}};
    constexpr int kRounds = 7;
    for (int round = 0; round < kRounds; ++round) {
        const bool smallFirst = round % 2 == 0;
        for (const int n : {smallFirst ? 10000 : 100000, smallFirst ? 100000 : 10000})
            for (size_t i = 0; i < benches.size(); ++i) {
                const auto& [name, fn] = benches[smallFirst ? i : benches.size() - 1 - i];
                benchmark::RegisterBenchmark(name.c_str(), fn)
                    ->Arg(n)
                    ->MinTime(0.2)
                    ->Unit(benchmark::kMillisecond);
            }
    }
    TimesReporter reporter;
    run(argc, argv, &reporter);
    const auto runs = [&](const char* name, int n) {
        return reporter.runsOf(std::string(name) + "/" + std::to_string(n));
    };
    for (const char* name : {"BM_Compaction", "BM_SetDiagramProp"}) {
        const std::string line = std::string(name + 3);
        ratioOfRounds(line + " / kernel walk, 10k components", runs(name, 10000),
                      runs("BM_KernelWalk", 10000), 0);
        ratioOfRounds(line + " / kernel walk, 100k components", runs(name, 100000),
                      runs("BM_KernelWalk", 100000), 0);
        growthOfRounds(line + " 100k / 10k components", runs(name, 10000), runs(name, 100000), 11);
    }
    growthOfRounds("KernelWalk 100k / 10k components", runs("BM_KernelWalk", 10000),
                   runs("BM_KernelWalk", 100000), 11);
    return 0;
}
