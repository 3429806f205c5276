// The simulator's flat circuit of a generated hierarchy: LEVEL1 (k resistors in a chain and two LEVEL2
// instances), LEVEL2 (k resistors and two LEVEL3 instances), LEVEL3 (k resistors), LEVEL1 placed 8 times
// in the top circuit: 8 * (k + 2 * (k + 2 * k)) components. BuildFlatCircuit against a plain kernel walk
// that reads every component and every node of every instance (the least any flattening must do). The
// ratios are printed at the end: flatten / walk (goal <= 3x) and the 10x design / 1x (goal <= 11x). Both
// sides run as often as the library decides, so each build replaces the previous flat circuit, as the
// simulator's rebuilds do, and neither side is timed cold. The machine's speed drifts during a run (the
// memory-bound 10x design the most), so all four run side by side in five rounds and the ratios take the
// fastest round of each.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_run.h"
#include "mixsim/circuit/sim_hier.h"
#include "oxlkrn/kernel.h"
#include "spice/data/hierarchy.h"
#include "spice/data/records.h"

namespace {

int32_t g_top = 0;
int g_built = 0;

int32_t node(int32_t net, int32_t comp, int32_t pin) {
    return N_CreateNode(net, 0, comp, pin, 0, 0);
}

// One level: nets N0 .. Nk in a chain of k resistors, ground SPL0, I/O nodes N0 and Nk; two instances of
// `sub` (when given) hang from N1 and N2 to ground.
void level(const char* name, const char* sub, int k, int32_t resSym, int32_t subSym) {
    const int32_t h = DB_CreateHierarchy(0, name);
    DB_SetCurHier(h);
    DB_SetCurPage(DB_CreatePage(0, "P1"));
    std::vector<int32_t> nets;
    for (int i = 0; i <= k; ++i) nets.push_back(N_CreateNet(0, 5, ("N" + std::to_string(i)).c_str()));
    const int32_t ground = N_CreateNet(0, 5, "SPL0");
    for (int i = 0; i < k; ++i) {
        const int32_t c = C_CreateComponent(0, ("R" + std::to_string(i)).c_str(), 1, 0, resSym, 1, 0, 0, 0);
        node(nets[size_t(i)], c, 1);
        node(nets[size_t(i + 1)], c, 2);
    }
    if (sub)
        for (int x = 1; x <= 2; ++x) {
            const int32_t c =
                C_CreateComponent(0, ("X" + std::to_string(x)).c_str(), 1, 0, subSym, 1, 0, 0, 0);
            const int32_t texts = C_CompTextArray(c);
            OA_Add(texts,
                   I_MakeText(0, 0, 0, 100, 100, (std::string("X,") + sub + ",hierarchy").c_str(), 32, 0, 0));
            for (int p = 1; p <= 2; ++p) {
                const int32_t t = I_MakeText(0, 0, 0, 100, 100, std::to_string(p).c_str(), 32, 0, 0);
                I_ChangeItemLink(t, p);
                OA_Add(texts, t);
            }
            node(nets[size_t(x)], c, 1);
            node(ground, c, 2);
        }
    int32_t s = 1;
    oxl::spicedata::SaveSubcircuitNodes(s, {{nets.front(), "N0", "", 0}, {nets.back(), "", "", 0}});
}

void design(int k) {
    if (g_built == k) return;
    DB_DiscardDataBase();
    std::string circuit = "TOP", page = "P1";
    DB_CreateDataBase("FlattenBench", circuit, page);
    g_top = DB_CurHier();
    const int32_t res = S_CreateSymbol(0, "RES");
    S_ChangeSimCode(res, -1);
    S_InsertEntry(res, 1, 0, 0);
    S_InsertEntry(res, 2, 254000, 0);
    const int32_t sub = S_CreateSymbol(0, "SUB");
    S_InsertEntry(sub, 1, 0, 0);
    S_InsertEntry(sub, 2, 254000, 0);
    level("LEVEL3", nullptr, k, res, sub);
    level("LEVEL2", "LEVEL3", k, res, sub);
    level("LEVEL1", "LEVEL2", k, res, sub);
    DB_SetCurHier(g_top);
    const int32_t in = N_CreateNet(0, 5, "IN"), ground = N_CreateNet(0, 5, "SPL0");
    for (int x = 0; x < 8; ++x) {
        const int32_t c = C_CreateComponent(0, ("U" + std::to_string(x)).c_str(), 1, 0, sub, 1, 0, 0, 0);
        const int32_t texts = C_CompTextArray(c);
        OA_Add(texts, I_MakeText(0, 0, 0, 100, 100, "X,LEVEL1,hierarchy", 32, 0, 0));
        for (int p = 1; p <= 2; ++p) {
            const int32_t t = I_MakeText(0, 0, 0, 100, 100, std::to_string(p).c_str(), 32, 0, 0);
            I_ChangeItemLink(t, p);
            OA_Add(texts, t);
        }
        node(in, c, 1);
        node(ground, c, 2);
    }
    g_built = k;
}

// Reads every component and node of a circuit and of each instance below it.
int64_t walk(int32_t h) {
    int64_t reads = 0;
    DB_SetCurHier(h);
    std::vector<int32_t> subs;
    const int32_t comps = DB_SchCompMap();
    int32_t pos = OM_GetFirst(comps);
    while (const int32_t c = OM_SearchMask(comps, pos, 0, 0)) {
        KComponentRecord rec;
        reads += C_ReadComponent(c, rec) != 0;
        int32_t sub = 0, from = 0;
        QString name;
        oxl::spicedata::FindSubHierarchy(sub, name, from, c, rec.symbolId);
        if (sub > 0) subs.push_back(sub);
    }
    const int32_t nets = DB_NetMap();
    pos = OM_GetFirst(nets);
    while (const int32_t n = OM_SearchMask(nets, pos, 0, 0)) {
        const int32_t nodes = N_NodeMap(n);
        int32_t np = OM_GetFirst(nodes);
        while (const int32_t nd = OM_SearchMask(nodes, np, 0, 0)) {
            KNodeRecord rec;
            reads += N_ReadNode(n, nd, rec) != 0;
        }
    }
    for (const int32_t s : subs) reads += walk(s);
    DB_SetCurHier(h);
    return reads;
}

void BM_KernelWalk(benchmark::State& state) {
    design(int(state.range(0)));
    int64_t reads = 0;
    for (auto _ : state) reads = walk(g_top);
    state.counters["reads"] = double(reads);
}

void BM_Flatten(benchmark::State& state) {
    design(int(state.range(0)));
    oxl::mixsim::FlatCircuit fc;
    for (auto _ : state)
        if (oxl::mixsim::BuildFlatCircuit(fc, g_top, g_top, QStringLiteral("SPL0")) != 0)
            state.SkipWithError("the flat circuit was not built");
    state.counters["components"] = double(fc.FlatComponents.size() - 1);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    constexpr int kRounds = 5;
    for (int round = 0; round < kRounds; ++round)
        for (const int k : {18, 180}) {
            benchmark::RegisterBenchmark("BM_KernelWalk", BM_KernelWalk)
                ->Arg(k)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("BM_Flatten", BM_Flatten)->Arg(k)->Unit(benchmark::kMillisecond);
        }
    std::map<std::string, double> t = oxl::bench::runTimed(argc, argv);
    const double walk1 = t["BM_KernelWalk/18"], walk10 = t["BM_KernelWalk/180"], flat1 = t["BM_Flatten/18"],
                 flat10 = t["BM_Flatten/180"];
    if (walk1 > 0 && flat1 > 0)
        std::printf("Flatten / kernel walk, 1x, fastest of %d rounds: %.2fx (goal <= 3x)\n", kRounds,
                    flat1 / walk1);
    if (walk10 > 0 && flat10 > 0)
        std::printf("Flatten / kernel walk, 10x, fastest of %d rounds: %.2fx (goal <= 3x)\n", kRounds,
                    flat10 / walk10);
    if (flat1 > 0 && flat10 > 0)
        std::printf("Flatten 10x design / 1x, fastest of %d rounds: %.2fx (goal <= 11x)\n", kRounds,
                    flat10 / flat1);
    return 0;
}
