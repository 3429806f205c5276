// Library compaction and the project-wide diagram change on designs of 10,000 and 100,000 components in
// two circuits, measured against a kernel walk that reads every component once (the least any pass over
// the design costs). Prints each time, its ratio to the walk of the same size and its growth from the
// small design to the large one (linear passes grow about ten times).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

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
        const std::string name = "U" + std::to_string(i);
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
            int32_t pos = OM_GetFirst(DB_SchCompMap());
            while (const int32_t id = OM_SearchMask(DB_SchCompMap(), pos, 0, 0)) {
                KComponentRecord rec;
                read += C_ReadComponent(id, rec);
            }
            pos = OM_GetFirst(DB_LayCompMap());
            while (const int32_t id = OM_SearchMask(DB_LayCompMap(), pos, 0, 0)) {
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

BENCHMARK(BM_KernelWalk)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Compaction)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetDiagramProp)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    std::map<std::string, double> ms = oxl::bench::runTimed(argc, argv);
    const auto t = [&](const char* name, int n) { return ms[std::string(name) + "/" + std::to_string(n)]; };
    std::printf("\n%-18s %12s %12s %10s %10s %8s %12s\n", "pass", "10k (ms)", "100k (ms)", "10k/walk",
                "100k/walk", "growth", "growth/walk");
    for (const char* name : {"BM_KernelWalk", "BM_Compaction", "BM_SetDiagramProp"}) {
        const double small = t(name, 10000), large = t(name, 100000);
        const double ws = t("BM_KernelWalk", 10000), wl = t("BM_KernelWalk", 100000);
        if (small <= 0 || large <= 0 || ws <= 0 || wl <= 0) continue;
        std::printf("%-18s %12.2f %12.2f %10.1f %10.1f %8.1f %12.2f\n", name, small, large, small / ws,
                    large / wl, large / small, (large / small) / (wl / ws));
    }
    return 0;
}
