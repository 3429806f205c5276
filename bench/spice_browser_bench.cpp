// The SPICE editor's design browser. The Circuit elements fill (each component's SPICE identifier resolved,
// the list and the find box filled in order, the first entry shown) of 10,000 components, a quarter of them
// library subcircuits from 20 ".SBC" files, against a plain walk
// of the same components reading each one's SPICE tag text, in one run; goal: within 4 times. The hierarchy
// tree of a five-level design with eight instances per level (37,449 rows) against the bare rows of the same
// walk (BuildHierTreeText); goal: within 3 times.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <string>

#include "bench/bench_run.h"
#include "bench/design_browser_bench.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/engines/spice/models/profiles.h"
#include "platform/testkit/fake_platform.h"
#include "shared/designinfo/hier_tree.h"
#include "shared/module_context.h"
#include "shared/spicedata/demo_design.h"
#include "shared/spicedata/hierarchy.h"
#include "shared/spicedata/netlist.h"
#include "spice/browser/SchInfo.h"

namespace {

using oxl::spice::SchInfo;

using Env = oxl::bench::BrowserBenchEnv;

Env& env() {
    static Env e(QStringLiteral("O2KSPCED"), QStringLiteral("O2Kspced"));
    return e;
}

int g_design = 0;  // 1 the flat design, 2 the five-level tree
int32_t g_top = 0;

void newDatabase(const char* top) {
    oxl::bench::NewBenchDatabase(g_design != 0, top);
    g_top = DB_CurHier();
}

// The subcircuit folder with 20 two-node library subcircuits SB1 to SB20 in the family folder BENCH.
QTemporaryDir& subcircuitFolder() {
    static QTemporaryDir dir;
    static const bool made = [] {
        QDir(dir.path()).mkpath(QStringLiteral("BENCH"));
        for (int k = 1; k <= 20; ++k) {
            QFile f(dir.filePath(QStringLiteral("BENCH/SB%1.SBC").arg(k)));
            if (!f.open(QIODevice::WriteOnly)) return false;
            f.write(QStringLiteral(".SUBCKT SB%1 1 2\r\n*Bench subcircuit %1, 2\r\n*Node 1,A,0,0\r\n"
                                   "*Node 2,B,0,0\r\nR1 1 2 1K\r\n.ENDS\r\n")
                        .arg(k)
                        .toLatin1());
        }
        return true;
    }();
    if (!made) std::fprintf(stderr, "the subcircuit files were not written\n");
    oxl::spicedata::Folders().Subcircuits = dir.path();
    return dir;
}

// 10,000 components on 5,000 nets: resistors, capacitors, diodes and (every fourth) a library subcircuit.
void flatDesign() {
    if (g_design == 1) return;
    subcircuitFolder();
    newDatabase("MAINHIER");
    oxl::spicedata::DemoBuilder b;
    const int32_t kinds[] = {b.symbol(QStringLiteral("SPICE_R"), QStringLiteral("R,,"), 2),
                             b.symbol(QStringLiteral("SPICE_C"), QStringLiteral("C,,"), 2),
                             b.symbol(QStringLiteral("SPICE_D"), QStringLiteral("D,D,"), 2)};
    std::vector<int32_t> subs;
    for (int k = 1; k <= 20; ++k)
        subs.push_back(
            b.symbol(QStringLiteral("SPICE_SB%1").arg(k), QStringLiteral("X,SB%1,library,BENCH").arg(k), 2));
    const int32_t ground = b.ground();
    int32_t net = 0;
    for (int i = 0; i < 10000; ++i) {
        if (i % 2 == 0) net = b.net(QStringLiteral("N%1").arg(i / 2 + 1));
        const int32_t symbol = i % 4 == 3 ? subs[size_t(i / 4) % subs.size()] : kinds[i % 4];
        b.component(QStringLiteral("X%1").arg(i + 1), symbol, {net, ground});
    }
    g_design = 1;
}

// Circuits L1 (top) to L6; each of L1 to L5 holds eight instances of the next one, L6 is empty.
void treeDesign() {
    if (g_design == 2) return;
    newDatabase("L1");
    oxl::spicedata::DemoBuilder b;
    std::vector<int32_t> circuits{g_top};
    for (int level = 2; level <= 6; ++level)
        circuits.push_back(b.subSheet(QStringLiteral("L%1").arg(level), QString(), {QStringLiteral("P1")}));
    for (int level = 1; level <= 5; ++level) {
        DB_SetCurHier(circuits[size_t(level - 1)]);
        const int32_t sub = b.symbol(QStringLiteral("SUB%1").arg(level + 1),
                                     QStringLiteral("X,L%1,hierarchy").arg(level + 1), 1);
        const int32_t net = b.net(QStringLiteral("N"));
        for (int k = 0; k < 8; ++k) b.component(QStringLiteral("X%1").arg(k + 1), sub, {net});
    }
    DB_SetCurHier(g_top);
    g_design = 2;
}

SchInfo& window() {
    Env& e = env();
    if (SchInfo* f = e.ctx.forms().find<SchInfo>()) return *f;
    return oxl::spice::ShowSchInfo(
        std::make_shared<oxl::bench::BrowserBenchHost>(e.ctx, QStringLiteral("L1")), nullptr);
}

void BM_PlainTagWalk(benchmark::State& state) {
    flatDesign();
    for (auto _ : state) {
        const int32_t map = DB_SchCompMap();
        int32_t pos = OM_GetFirst(map);
        while (const int32_t id = OM_SearchMask(map, pos, 0, 0)) {
            if (id < 0) continue;
            QString name = oxl::compat::fromAnsi(O_GetName(OM_Object(map, id)));
            QString tag;
            bool fromComponent = false;
            int32_t items = 0;
            oxl::spicedata::ReadSpiceTag(id, tag, fromComponent, items);
            benchmark::DoNotOptimize(name);
            benchmark::DoNotOptimize(tag);
        }
    }
}

void BM_ElementsFill(benchmark::State& state) {
    flatDesign();
    SchInfo& f = window();
    for (auto _ : state) {
        f.CurTab = 1;
        f.LastShownIndex = -99;
        f.FormUpdate();
        benchmark::DoNotOptimize(f.F_List->count());
    }
    if (f.F_List->count() != 10000) state.SkipWithError("the list is not filled");
    // Every library subcircuit resolved from its file: its SPICE identifier is not the empty "[]".
    for (int i = 0; i < f.F_List->count(); ++i)
        if (f.F_List->List(i).endsWith(QStringLiteral("[]"))) {
            std::fprintf(stderr, "not resolved: %s\n", qPrintable(f.F_List->List(i)));
            state.SkipWithError("a component did not resolve");
            break;
        }
}

void BM_TreeRows(benchmark::State& state) {
    treeDesign();
    for (auto _ : state) {
        bool recursive = false;
        std::vector<oxl::spicedata::HierTreeRow> rows;
        oxl::spicedata::BuildHierTreeText(true, g_top, recursive, rows);
        benchmark::DoNotOptimize(rows.data());
        if (rows.size() != 37449) state.SkipWithError("the design is not the one meant");
    }
}

void BM_Tree(benchmark::State& state) {
    treeDesign();
    SchInfo& f = window();
    for (auto _ : state) {
        f.DisplayCurHierStructure();
        benchmark::DoNotOptimize(f.tvwHierStructure->NodeCount());
    }
}

}  // namespace

int main(int argc, char** argv) {
    oxl::bench::useOffscreenPlatform();
    QApplication app(argc, argv);
    int32_t status = 1;
    oxl::spicemodels::ProfileError error;
    oxl::spicemodels::ParseAllProfiles(status, QStringLiteral(OXL_BENCH_SOURCE_DIR "/data/template/SYS"),
                                       oxl::spicedata::ProfileTables(), &error);
    if (status != 0) std::fprintf(stderr, "profiles: %s\n", qPrintable(error.detail));
    using namespace oxl::bench;
    // Each pair in alternating rounds on its own design (the design is made once per pair, not per round).
    auto setup = [](benchmark::internal::Benchmark* b) { b->MinTime(0.2)->Unit(benchmark::kMillisecond); };
    registerRounds(7, {{"BM_ElementsFill", BM_ElementsFill}, {"BM_PlainTagWalk", BM_PlainTagWalk}}, setup);
    registerRounds(7, {{"BM_Tree", BM_Tree}, {"BM_TreeRows", BM_TreeRows}}, setup);
    TimesReporter reporter;
    run(argc, argv, &reporter);
    ratioOfRounds("elements fill / plain tag walk, 10,000 components", reporter.runsOf("BM_ElementsFill"),
                  reporter.runsOf("BM_PlainTagWalk"), 4);
    ratioOfRounds("hierarchy tree / bare rows, 37,449 rows", reporter.runsOf("BM_Tree"),
                  reporter.runsOf("BM_TreeRows"), 3);
    env().ctx.forms().unloadAll();
    if (g_design != 0) DB_DiscardDataBase();
    return 0;
}
