// The SPICE analysis run at size: RunAnalysis end to end on the RC low-pass of SPICEDEMO (netlist written,
// engine run, raw file imported and handed to a viewer stand-in) for a transient of about 100,000 points,
// against SPcomm alone with the same netlist and the same lines (goal <= 1.25x). The ratio is printed at
// the end.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>

#include "bench/bench_run.h"
#include "oxlkrn/kernel.h"
#include "platform/engines/spice/spcomm.h"
#include "spice/analysis/run_analysis.h"
#include "spice/data/demo_design.h"
#include "spice/data/netlist.h"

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

BENCHMARK(BM_SpcommAlone)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RunAnalysis)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    bench::useOffscreenPlatform();
    QApplication app(argc, argv);
    std::map<std::string, double> times = bench::runTimed(argc, argv);
    const double a = times["BM_RunAnalysis/iterations:3"], b = times["BM_SpcommAlone/iterations:3"];
    std::printf("RunAnalysis / SPcomm alone: %.2f (goal <= 1.25)\n", b > 0 ? a / b : 0.0);
    oxspice::ShutdownEngine();
    DB_DiscardDataBase();
    return 0;
}
