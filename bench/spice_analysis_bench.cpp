// The SPICE analysis run at size: RunAnalysis end to end on the RC low-pass of SPICEDEMO (netlist written,
// engine run, raw file imported and handed to a viewer stand-in) for a transient of about 100,000 points,
// against SPcomm alone with the same netlist and the same lines (goal <= 1.25x). And the analysis dialog's
// output pages of DC and AC (waveform and print) filled for a design of 5,000 nets and 500 voltage sources,
// each against one bare walk of the design's nets and voltage sources (goal <= 3x). Each pair runs in five
// alternating rounds; the ratios are printed at the end.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "bench/bench_run.h"
#include "oxlkrn/kernel.h"
#include "platform/engines/spice/spcomm.h"
#include "platform/forms/registry.h"
#include "platform/testkit/fake_platform.h"
#include "shared/module_context.h"
#include "shared/spicedata/demo_design.h"
#include "shared/spicedata/netlist.h"
#include "shared/spicedata/statements.h"
#include "spice/analysis/SPICANAL.h"
#include "spice/analysis/run_analysis.h"

namespace {

using namespace oxl;
namespace sd = oxl::spicedata;

struct Lines : sd::RunLineSink, oxspice::LineSink {
    void appendLine(const QString&) override {}
    void appendLine(std::string_view) override {}
};

// The console without its window: every line through SPcomm.
struct Console : spice::ConsoleRunner {
    void runLines(const QStringList& lines, sd::RunLineSink&, sd::RunLineSink&) override {
        Lines s, m;
        failed = false;
        for (const QString& l : lines)
            if (oxspice::SPcomm(l.toLower().toStdString(), s, m) != 0) failed = true;
    }
    bool lastRunFailed() const override { return failed; }
    bool lastRunStopped() const override { return false; }
    bool failed = false;
};

struct Fixture {
    Fixture() {
        QString error;
        sd::BuildSpiceDemo(QStringLiteral(OXL_SOURCE_DIR "/data/template/SYS"), QString(), error, true);
        DB_SetCurHier(OM_FindName(DB_HierarchyMap(), "MAINHIER"));
        sd::GroundNet() = sd::FindGroundNet();
        sd::Folders().Work = sd::Folders().CodeModels = sd::Folders().UserNodes = dir.path();
        const int32_t out = OM_FindName(DB_NetMap(), "OUT");
        int32_t status = 1;
        sd::SaveOutputRequests(status, 0, 9, 0, {{{0, 0, out, 0}, {}}});
        setup.Tran = sd::TranAnalysis{{1, 0, 0, 0}, 0, 1e-8, 1e-3, 0, 0};
        setup.CurrentAnalysis = 9;
        services.console = &console;
        services.viewer.publishResults = [this](const shr::WaveformResult& r) {
            points = r.curves.empty() ? 0 : r.curves[0].samples.size();
        };
        services.signalOptions.netName = [](int32_t n) { return QString::fromLatin1(O_GetName(N_Net(n))); };
    }
    QTemporaryDir dir;
    spice::AnalysisSetup setup;
    spice::AnalysisRunState state;
    spice::AnalysisRunServices services;
    Console console;
    size_t points = 0;
};
Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_RunAnalysis(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        f.state.RunRequested = true;
        if (spice::RunAnalysis(f.setup, f.state, f.services) != spice::RunOutcome::Done) {
            state.SkipWithError("run failed");
            return;
        }
    }
    state.counters["points"] = double(f.points);
}

void BM_SpcommAlone(benchmark::State& state) {
    Fixture& f = fixture();
    if (f.state.EngineCommands.isEmpty()) {
        f.state.RunRequested = true;
        spice::RunAnalysis(f.setup, f.state, f.services);
    }
    // The same lines (the temperature line included) on the netlist the run wrote.
    QStringList lines = f.state.EngineCommands;
    if (!lines.contains(QStringLiteral("temp 27"))) lines.insert(lines.size() - 1, QStringLiteral("temp 27"));
    Lines status, messages;
    for (auto _ : state) f.console.runLines(lines, status, messages);
}

// ---- output pages of a large design ----------------------------------------------------------------------

constexpr int kNets = 5000, kSources = 500;

// 5,000 nets, each with a resistor to ground; every tenth net is driven by a voltage source.
struct LargeDesign {
    LargeDesign() {
        fixture().state = {};
        DB_DiscardDataBase();
        std::string circuit = "MAINHIER", page = "MAINPAGE";
        DB_CreateDataBase("BENCH", circuit, page);
        sd::DemoBuilder b;
        const int32_t r = b.symbol(QStringLiteral("SPICE_R"), QStringLiteral("R,,"), 2);
        const int32_t v = b.symbol(QStringLiteral("SPICE_V"), QStringLiteral("V,,"), 2);
        const int32_t ground = b.ground();
        for (int i = 0; i < kNets; ++i) {
            const int32_t net = b.net(QStringLiteral("N%1").arg(i + 1));
            b.component(QStringLiteral("R%1").arg(i + 1), r, {net, ground});
            if (i % (kNets / kSources) == 0) b.component(QStringLiteral("V%1").arg(i + 1), v, {net, ground});
        }
        sd::GroundNet() = sd::FindGroundNet();
        dialog = &ctx.forms().load<spice::SPICANAL>(ctx, module);
        dialog->show();
    }
    oxl::testkit::FakePlatform platform;
    oxl::shared::ModuleContext ctx{QStringLiteral("O2KSPCED"), QStringLiteral("O2Kspced"), platform};
    oxl::spice::SpiceModule module;
    spice::SPICANAL* dialog = nullptr;
};
std::unique_ptr<LargeDesign>& largeDesignSlot() {
    static std::unique_ptr<LargeDesign> d;
    return d;
}
LargeDesign& largeDesign() {
    auto& d = largeDesignSlot();
    if (!d) d = std::make_unique<LargeDesign>();
    return *d;
}

// The least a page needs: every net's name and every component's SPICE tag letter and name, once.
int bareWalk() {
    size_t total = 0;
    int sources = 0;
    const int32_t nets = DB_NetMap();
    int32_t pos = OM_GetFirst(nets);
    while (const int32_t n = OM_SearchMask(nets, pos, 0, 0))
        if (const char* name = O_GetName(N_Net(n))) total += std::strlen(name);
    const int32_t comps = DB_SchCompMap();
    pos = OM_GetFirst(comps);
    while (const int32_t c = OM_SearchMask(comps, pos, 0, 0))
        if (sd::SourceLetter(c) == u"V") {
            ++sources;
            if (const char* name = O_GetName(C_Component(c))) total += std::strlen(name);
        }
    benchmark::DoNotOptimize(total);
    return sources;
}
// Both sides are timed warm: one untimed walk (and one untimed fill of each page) first, so neither
// ratio side pays for the first touch of the freshly built design.
void BM_BareNetAndSourceWalk(benchmark::State& state) {
    largeDesign();
    bareWalk();
    for (auto _ : state)
        if (bareWalk() != kSources) state.SkipWithError("sources not found");
}

void fillPage(benchmark::State& state, const char* key) {
    spice::SPICANAL& d = *largeDesign().dialog;
    const QString page = QString::fromLatin1(key);
    d.CurrentNodeKey.clear();
    d.tvAnalysis_NodeClick(page);
    for (auto _ : state) {
        d.CurrentNodeKey.clear();  // a click on the page shown would not read it again
        d.tvAnalysis_NodeClick(page);
    }
    const bool waveform = page.endsWith(QStringLiteral("WFVW"));
    const int rows = waveform ? d.F_WVNode->Rows() : d.F_PPNode->Rows() + d.F_PPSourcenode->Rows() - 1;
    if (rows != kNets + kSources + 1) state.SkipWithError("rows missing");
}
void BM_FillDcWaveformPage(benchmark::State& state) {
    fillPage(state, "DCWFVW");
}
void BM_FillDcPrintPage(benchmark::State& state) {
    fillPage(state, "DCPRNT");
}
void BM_FillAcWaveformPage(benchmark::State& state) {
    fillPage(state, "SMWFVW");
}
void BM_FillAcPrintPage(benchmark::State& state) {
    fillPage(state, "SMPRNT");
}

}  // namespace

int main(int argc, char** argv) {
    bench::useOffscreenPlatform();
    QApplication app(argc, argv);
    // The run against SPcomm first (the large design replaces the demo), each in five alternating rounds.
    bench::registerRounds(
        5, {{"BM_RunAnalysis", BM_RunAnalysis}, {"BM_SpcommAlone", BM_SpcommAlone}},
        [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond)->Iterations(3); });
    const char* pages[] = {"BM_FillDcWaveformPage", "BM_FillDcPrintPage", "BM_FillAcWaveformPage",
                           "BM_FillAcPrintPage"};
    void (*fills[])(benchmark::State&) = {BM_FillDcWaveformPage, BM_FillDcPrintPage, BM_FillAcWaveformPage,
                                          BM_FillAcPrintPage};
    for (int p = 0; p < 4; ++p)
        bench::registerRounds(
            5, {{pages[p], fills[p]}, {"BM_BareNetAndSourceWalk", BM_BareNetAndSourceWalk}},
            [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond)->Iterations(5); });
    bench::TimesReporter reporter;
    bench::run(argc, argv, &reporter);
    bench::ratioOfRounds("RunAnalysis / SPcomm alone", reporter.runsOf("BM_RunAnalysis"),
                         reporter.runsOf("BM_SpcommAlone"), 1.25);
    // Each page's rounds are paired with the walks of its own rounds.
    const std::vector<double> walks = reporter.runsOf("BM_BareNetAndSourceWalk");
    for (int p = 0; p < 4; ++p) {
        const std::vector<double> fill = reporter.runsOf(pages[p]);
        const size_t from = std::min(walks.size(), size_t(p) * fill.size());
        const std::vector<double> own(
            walks.begin() + std::ptrdiff_t(from),
            walks.begin() + std::ptrdiff_t(std::min(walks.size(), from + fill.size())));
        bench::ratioOfRounds(std::string(pages[p] + 3) + " / bare walk", fill, own, 3);
    }
    if (auto& d = largeDesignSlot()) {
        d->ctx.forms().unloadAll();
        d.reset();
    }
    oxspice::ShutdownEngine();
    DB_DiscardDataBase();
    return 0;
}
