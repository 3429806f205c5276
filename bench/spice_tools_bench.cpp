// The SPICE editor's circuit preprocessing report (every component's SPICE definition, node assignment and
// instance parameters, the ground net, the subcircuits) with the classification of the nets' signals, on
// a generated design of 5,000 components in one circuit with ten instances of a sub-sheet, against one bare
// walk that reads each component and its symbol's SPICE tag, in alternating rounds. Goal: within 2 times.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <cstdio>
#include <string>

#include "bench/bench_run.h"
#include "bench/sample_symbol.h"
#include "oxlkrn/kernel.h"
#include "platform/engines/spice/models/profiles.h"
#include "shared/spicedata/netlist.h"
#include "shared/spicedata/spice_tag.h"
#include "spice/tools/preprocess.h"

namespace {

using oxl::bench::loadSampleSymbol;

constexpr int32_t kMm = 100000;
constexpr int kComponents = 5000, kInstances = 10;

// Resistors and capacitors in a chain of nets (each pin on a net, the chain's end on the ground "SPL0"),
// with ten components standing for the sub-sheet SUBAMP (two resistors of its own).
struct Design {
    Design() {
        int32_t status = 1;
        oxl::spicemodels::ParseAllProfiles(status, QStringLiteral(OXL_SOURCE_DIR "/data/template/SYS"),
                                           oxl::spicedata::ProfileTables(), nullptr);
        std::string circuit = "MAINHIER", page = "MAINPAGE";
        DB_CreateDataBase("BENCH", circuit, page);
        top = DB_CurHier();
        const int32_t symbols[] = {loadSampleSymbol("RES"), loadSampleSymbol("CAP")};
        const int32_t ground = N_CreateNet(0, 1, "SPL0");
        int32_t previous = ground;
        for (int i = 0; i < kComponents; ++i) {
            const int32_t x = (5 + (i % 100) * 8) * kMm, y = (5 + (i / 100) * 8) * kMm;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
            // GCC 12 falsely reports the string copies it inlines here (a known false positive).
            const std::string name = (i % 2 ? "C" : "R") + std::to_string(i + 1);
#pragma GCC diagnostic pop
            const int32_t c = C_CreateComponent(0, name.c_str(), 1, 0, symbols[i % 2], 1, x, y, 0);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
            // GCC 12 falsely reports the string copies it inlines here (a known false positive).
            const int32_t net =
                i + 1 == kComponents ? ground : N_CreateNet(0, 1, ("N" + std::to_string(i)).c_str());
#pragma GCC diagnostic pop
            N_CreateNode(previous, 0, c, 1, 0, 0);
            N_CreateNode(net, 0, c, 2, 0, 0);
            previous = net;
            if (i < kInstances) {
                const int32_t tag = I_MakeText(0, 0, 0, 127000, 127000, "X,SUBAMP,hierarchy", 32, 32, 0);
                OA_Add(C_CompTextArray(c), tag);
            }
        }
        sub = DB_CreateHierarchy(0, "SUBAMP");
        DB_SetCurHier(sub);
        DB_SetCurPage(DB_CreatePage(0, "SUBPAGE"));
        const int32_t a = N_CreateNet(0, 1, "IN"), g = N_CreateNet(0, 1, "SPL0");
        for (int i = 0; i < 2; ++i) {
            const int32_t c = C_CreateComponent(0, ("RS" + std::to_string(i)).c_str(), 1, 0, symbols[0], 1,
                                                (10 + 10 * i) * kMm, 10 * kMm, 0);
            N_CreateNode(a, 0, c, 1, 0, 0);
            N_CreateNode(g, 0, c, 2, 0, 0);
        }
        DB_SetCurHier(top);
    }
    ~Design() {
        DB_DiscardDataBase();
    }
    int32_t top = 0, sub = 0;
};

Design& design() {
    static Design d;
    return d;
}

void BM_BareComponentWalk(benchmark::State& state) {
    design();
    for (auto _ : state) {
        int64_t total = 0;
        const int32_t map = DB_SchCompMap();
        int32_t pos = OM_GetFirst(map);
        while (const int32_t c = OM_SearchMask(map, pos, 0, 0)) {
            KComponentRecord rec;
            if (C_ReadComponent(c, rec) == 0) continue;
            total += oxl::spice::ItemListSpiceTag(S_SymbolItemArray(rec.symbolId)).size();
        }
        benchmark::DoNotOptimize(total);
    }
}

void BM_PreprocessReport(benchmark::State& state) {
    design();
    for (auto _ : state) {
        const oxl::spice::PreprocessResult r = oxl::spice::RunPreprocessReport(QStringLiteral("SBK"));
        benchmark::DoNotOptimize(r.report.size());
    }
}

}  // namespace

int main(int argc, char** argv) {
    using namespace oxl::bench;
    QCoreApplication app(argc, argv);
    registerRounds(
        7, {{"BM_PreprocessReport", BM_PreprocessReport}, {"BM_BareComponentWalk", BM_BareComponentWalk}},
        [](benchmark::internal::Benchmark* b) { b->MinTime(0.1)->Unit(benchmark::kMillisecond); });
    TimesReporter reporter;
    run(argc, argv, &reporter);
    ratioOfRounds("preprocess report / bare walk", reporter.runsOf("BM_PreprocessReport"),
                  reporter.runsOf("BM_BareComponentWalk"), 2);
    return 0;
}
