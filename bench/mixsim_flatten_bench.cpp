// The simulator's flat circuit of a generated hierarchy: LEVEL1 (k resistors in a chain and two LEVEL2
// instances), LEVEL2 (k resistors and two LEVEL3 instances), LEVEL3 (k resistors), LEVEL1 placed 8 times
// in the top circuit: 8 * (k + 2 * (k + 2 * k)) components. BuildFlatCircuit against a plain kernel walk
// that reads every component and every node of every instance (the least any flattening must do). The
// ratios are printed at the end: flatten / walk (goal <= 3x) and the 10x design / 1x (goal <= 11x). Both
// sides run as often as the library decides, so each build replaces the previous flat circuit, as the
// simulator's rebuilds do, and neither side is timed cold (a round's first walk or build is not timed). The
// machine's speed drifts during a run (the memory-bound 10x design the most), so all four run side by side in
// ten short rounds (which side goes first alternates), on both designs made once in one database: the
// ratios are the median of the rounds' ratios, the growth the fastest round of each size.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_run.h"
#include "mixsim/circuit/sim_hier.h"
#include "oxlkrn/kernel.h"
#include "shared/spicedata/hierarchy.h"
#include "shared/spicedata/records.h"

namespace {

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
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
    // GCC 12 falsely reports the string copies it inlines here (a known false positive).
    for (int i = 0; i <= k; ++i) nets.push_back(N_CreateNet(0, 5, ("N" + std::to_string(i)).c_str()));
#pragma GCC diagnostic pop
    const int32_t ground = N_CreateNet(0, 5, "SPL0");
    for (int i = 0; i < k; ++i) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
        // GCC 12 falsely reports the string copies it inlines here (a known false positive).
        const int32_t c = C_CreateComponent(0, ("R" + std::to_string(i)).c_str(), 1, 0, resSym, 1, 0, 0, 0);
#pragma GCC diagnostic pop
        node(nets[size_t(i)], c, 1);
        node(nets[size_t(i + 1)], c, 2);
    }
    if (sub)
        for (int x = 1; x <= 2; ++x) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
            // GCC 12 falsely reports the string copies it inlines here (a known false positive).
            const int32_t c =
                C_CreateComponent(0, ("X" + std::to_string(x)).c_str(), 1, 0, subSym, 1, 0, 0, 0);
#pragma GCC diagnostic pop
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

// The design of size k in the open database: its levels "LEVEL1_k" ... and its top circuit, which it returns.
int32_t design(int k, int32_t top, int32_t res, int32_t sub) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
    // GCC 12 falsely reports the string copies it inlines here (a known false positive).
    const std::string n = "_" + std::to_string(k);
#pragma GCC diagnostic pop
    const std::string l1 = "LEVEL1" + n, l2 = "LEVEL2" + n, l3 = "LEVEL3" + n;
    level(l3.c_str(), nullptr, k, res, sub);
    level(l2.c_str(), l3.c_str(), k, res, sub);
    level(l1.c_str(), l2.c_str(), k, res, sub);
    if (top == 0) top = DB_CreateHierarchy(0, ("TOP" + n).c_str());
    DB_SetCurHier(top);
    if (DB_CurPage() == 0) DB_SetCurPage(DB_CreatePage(0, "P1"));
    const int32_t in = N_CreateNet(0, 5, "IN"), ground = N_CreateNet(0, 5, "SPL0");
    const std::string tag = "X," + l1 + ",hierarchy";
    for (int x = 0; x < 8; ++x) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
        // GCC 12 falsely reports the string copies it inlines here (a known false positive).
        const int32_t c = C_CreateComponent(0, ("U" + std::to_string(x)).c_str(), 1, 0, sub, 1, 0, 0, 0);
#pragma GCC diagnostic pop
        const int32_t texts = C_CompTextArray(c);
        OA_Add(texts, I_MakeText(0, 0, 0, 100, 100, tag.c_str(), 32, 0, 0));
        for (int p = 1; p <= 2; ++p) {
            const int32_t t = I_MakeText(0, 0, 0, 100, 100, std::to_string(p).c_str(), 32, 0, 0);
            I_ChangeItemLink(t, p);
            OA_Add(texts, t);
        }
        node(in, c, 1);
        node(ground, c, 2);
    }
    return top;
}

// Both designs in one database, made once: the rounds switch between them without making them again.
int32_t topOf(int k) {
    static std::map<int, int32_t> tops;
    if (tops.empty()) {
        std::string circuit = "TOP_18", page = "P1";
        DB_CreateDataBase("FlattenBench", circuit, page);
        const int32_t first = DB_CurHier();
        const int32_t res = S_CreateSymbol(0, "RES");
        S_ChangeSimCode(res, -1);
        S_InsertEntry(res, 1, 0, 0);
        S_InsertEntry(res, 2, 254000, 0);
        const int32_t sub = S_CreateSymbol(0, "SUB");
        S_InsertEntry(sub, 1, 0, 0);
        S_InsertEntry(sub, 2, 254000, 0);
        tops[18] = design(18, first, res, sub);
        tops[180] = design(180, 0, res, sub);
    }
    return tops.at(k);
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
    const int32_t top = topOf(int(state.range(0)));
    // Untimed first walk, as the flatten side's first build.
    int64_t reads = walk(top);
    for (auto _ : state) reads = walk(top);
    state.counters["reads"] = double(reads);
}

void BM_Flatten(benchmark::State& state) {
    const int k = int(state.range(0));
    const int32_t top = topOf(k);
    // One flat circuit per size for the whole run, as the simulator keeps its own; the first build of a round
    // (which replaces the other size's flat circuit) is made before the timing starts.
    static std::map<int, oxl::mixsim::FlatCircuit> circuits;
    oxl::mixsim::FlatCircuit& fc = circuits[k];
    if (oxl::mixsim::BuildFlatCircuit(fc, top, top, QStringLiteral("SPL0")) != 0) {
        state.SkipWithError("the flat circuit was not built");
        return;
    }
    for (auto _ : state)
        if (oxl::mixsim::BuildFlatCircuit(fc, top, top, QStringLiteral("SPL0")) != 0)
            state.SkipWithError("the flat circuit was not built");
    state.counters["components"] = double(fc.FlatComponents.size() - 1);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace oxl::bench;
    QCoreApplication app(argc, argv);
    constexpr int kRounds = 10;
    for (int round = 0; round < kRounds; ++round) {
        // Which side goes first alternates by round.
        const bool walkFirst = round % 2 == 0;
        for (const int k : {18, 180}) {
            for (const bool walk : {walkFirst, !walkFirst}) {
                benchmark::RegisterBenchmark(walk ? "BM_KernelWalk" : "BM_Flatten",
                                             walk ? BM_KernelWalk : BM_Flatten)
                    ->Arg(k)
                    ->MinTime(0.2)
                    ->Unit(benchmark::kMillisecond);
            }
        }
    }
    TimesReporter reporter;
    run(argc, argv, &reporter);
    const auto walk1 = reporter.runsOf("BM_KernelWalk/18"), walk10 = reporter.runsOf("BM_KernelWalk/180"),
               flat1 = reporter.runsOf("BM_Flatten/18"), flat10 = reporter.runsOf("BM_Flatten/180");
    ratioOfRounds("flatten / kernel walk, 1x design", flat1, walk1, 3);
    ratioOfRounds("flatten / kernel walk, 10x design", flat10, walk10, 3);
    growthOfRounds("flatten 10x design / 1x", flat1, flat10, 11);
    return 0;
}
