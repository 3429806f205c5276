// The simulator's design browser. FormUpdate of the "Sch Components" and "Nets" tabs of a design of 20,000
// schematic components on 10,000 nets (the lists and find box filled in the list's order, the first entry
// chosen and its details shown) against a plain kernel walk of the same two maps that reads every name, in
// one run; goal: within 3 times. The hierarchy tree of 90 circuits against the same tree shape of 9 circuits
// (the kernel holds at most 99 circuits); goal: within 12 times. Both pairs run in seven alternating rounds:
// the first ratio is the median of the rounds', the tree's growth the fastest large round over the fastest
// small one (the small tree takes a tenth of a millisecond, where one stray pause of a busy machine counts).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdio>
#include <string>

#include "bench/bench_run.h"
#include "bench/design_browser_bench.h"
#include "mixsim/browser/SchInfo.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/testkit/fake_platform.h"
#include "shared/module_context.h"
#include "shared/spicedata/demo_design.h"

namespace {

using oxl::mixsim::SchInfo;

using Env = oxl::bench::BrowserBenchEnv;

Env& env() {
    static Env e(QStringLiteral("O2KSIM"), QStringLiteral("O2Ksim"));
    return e;
}

// Which design is open: 0 none, -1 the large flat one, n > 0 the tree of n circuits.
int g_design = 0;

void newDatabase() {
    oxl::bench::NewBenchDatabase(g_design != 0, "TOP");
}

void largeDesign() {
    if (g_design == -1) return;
    newDatabase();
    oxl::spicedata::DemoBuilder b;
    const int32_t res = b.symbol(QStringLiteral("SPICE_R"), QStringLiteral("R,,"), 2);
    int32_t net = 0;
    for (int i = 0; i < 20000; ++i) {
        if (i % 2 == 0) net = b.net(QStringLiteral("N%1").arg(i / 2 + 1));
        const int32_t other = i % 2 == 0 ? 0 : net - 1;
        b.component(QStringLiteral("R%1").arg(i + 1), res, {net, other > 0 ? other : 0});
    }
    g_design = -1;
}

// n circuits: the top one uses half of the others once each, the rest stand alone; ten resistors in each.
void treeDesign(int n) {
    if (g_design == n) return;
    newDatabase();
    const int32_t top = DB_CurHier();
    oxl::spicedata::DemoBuilder b;
    const int32_t res = b.symbol(QStringLiteral("SPICE_R"), QStringLiteral("R,,"), 2);
    for (int c = 2; c <= n; ++c) {
        const QString name = QStringLiteral("C%1").arg(c);
        b.subSheet(name, QString(), {QStringLiteral("P1"), QStringLiteral("P2")});
        for (int r = 0; r < 10; ++r) b.component(QStringLiteral("R%1").arg(r + 1), res, {1, 2});
    }
    DB_SetCurHier(top);
    const int32_t g = b.ground();
    for (int c = 2; c <= n / 2 + 1; ++c) {
        const int32_t sub =
            b.symbol(QStringLiteral("SUB%1").arg(c), QStringLiteral("X,C%1,hierarchy").arg(c), 2);
        b.component(QStringLiteral("X%1").arg(c), sub, {g, g});
    }
    g_design = n;
}

SchInfo& window() {
    Env& e = env();
    if (SchInfo* f = e.ctx.forms().find<SchInfo>()) return *f;
    return oxl::designinfo::ShowInfoWindow<SchInfo>(std::make_shared<oxl::bench::BrowserBenchHost>(e.ctx),
                                                    nullptr);
}

void BM_PlainWalk(benchmark::State& state) {
    largeDesign();
    for (auto _ : state) {
        for (const int32_t map : {DB_SchCompMap(), DB_NetMap()}) {
            int32_t pos = OM_GetFirst(map);
            while (const int32_t id = OM_SearchMask(map, pos, 0, 0)) {
                if (id < 0) continue;
                QString name = oxl::compat::fromAnsi(O_GetName(OM_Object(map, id)));
                benchmark::DoNotOptimize(name);
            }
        }
    }
}

void BM_FormUpdate(benchmark::State& state) {
    largeDesign();
    SchInfo& f = window();
    for (auto _ : state) {
        for (const int tab : {2, 6}) {
            f.CurrentTab = tab;
            f.FormUpdate();
        }
        benchmark::DoNotOptimize(f.F_List->count());
    }
    if (f.F_List->count() != 10000) state.SkipWithError("the nets tab is not filled");
}

void hierarchyTree(benchmark::State& state, int circuits) {
    treeDesign(circuits);
    SchInfo& f = window();
    for (auto _ : state) {
        f.DisplayCurHierStructure();
        benchmark::DoNotOptimize(f.tvwHierStructure->NodeCount());
    }
}

void BM_HierarchyTree9(benchmark::State& state) {
    hierarchyTree(state, 9);
}
void BM_HierarchyTree90(benchmark::State& state) {
    hierarchyTree(state, 90);
}

}  // namespace

int main(int argc, char** argv) {
    oxl::bench::useOffscreenPlatform();
    QApplication app(argc, argv);
    using namespace oxl::bench;
    // Each pair in alternating rounds on its own design (made once per pair: the two trees are rebuilt
    // between their runs, outside the timed loops).
    auto setup = [](benchmark::internal::Benchmark* b) { b->MinTime(0.2)->Unit(benchmark::kMillisecond); };
    registerRounds(7, {{"BM_FormUpdate", BM_FormUpdate}, {"BM_PlainWalk", BM_PlainWalk}}, setup);
    registerRounds(7, {{"BM_HierarchyTree90", BM_HierarchyTree90}, {"BM_HierarchyTree9", BM_HierarchyTree9}},
                   setup);
    TimesReporter reporter;
    run(argc, argv, &reporter);
    ratioOfRounds("FormUpdate / plain walk, 20,000 components", reporter.runsOf("BM_FormUpdate"),
                  reporter.runsOf("BM_PlainWalk"), 3);
    growthOfRounds("hierarchy tree 90 / 9 circuits", reporter.runsOf("BM_HierarchyTree9"),
                   reporter.runsOf("BM_HierarchyTree90"), 12);
    env().ctx.forms().unloadAll();
    if (g_design != 0) DB_DiscardDataBase();
    return 0;
}
