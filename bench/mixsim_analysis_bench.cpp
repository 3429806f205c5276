// A transient of 200000 points on 20 probes (an RC ladder of 20 sections fed by a sine) run the way the
// analysis window's Start runs it (records handed over, flat circuit preprocessed, run, every record copied
// into the result set, published, shown circuit restored) against MM_TDSimulation and MM_GetMcrData alone
// on the same flat circuit. The ratio is printed at the end (goal <= 1.15).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_run.h"
#include "mixsim/analysis/analysis_records.h"
#include "mixsim/analysis/analysis_run.h"
#include "mixsim/hooks.h"
#include "oxlkrn/kernel.h"
#include "platform/com/module.h"
#include "platform/engines/mixsim/oxlsim.h"
#include "platform/engines/mixsim/testing.h"
#include "platform/shr/waveform.h"
#include "platform/testkit/fake_platform.h"
#include "shared/designinfo/hosts.h"
#include "shared/module_context.h"

namespace {

using oxl::mm::testing::Part;
constexpr int kSections = 20;
constexpr float kStep = 10e-9f, kLimit = 2e-3f;  // 200000 points

// The main program as far as the hand-off needs it: the viewer's start request and its "UP".
class BenchMain : public oxl::com::ModuleMainWindow {
public:
    QWidget w;
    void AP_ExeCmd(const QString&) override {}
    void AP_Shell(const QString&, int, const QString&) override {}
    void AP_SendCmd(const QString&, const QString&) override {}
    void AP_SendCmdAll(const QString&) override {}
    void ShutDown() override {}
    QWidget& window() override { return w; }
};

class BenchInfoHost : public oxl::designinfo::DesignInfoHost {
public:
    explicit BenchInfoHost(oxl::shared::ModuleContext& ctx) : ctx_(ctx) {}
    oxl::shared::ModuleContext& context() override { return ctx_; }
    void ReadHierStack() override {}
    QString StackTopName() override { return {}; }
    QString HierarchyPathPrefix(int) override { return {}; }
    void ShowKernelError(int, const QString&) override {}
    void ZoomOnComponent(const QString&) override {}

private:
    oxl::shared::ModuleContext& ctx_;
};

class BenchWindow : public oxl::mixsim::SimWindowApi {
public:
    explicit BenchWindow(oxl::shared::ModuleContext& ctx) : ctx_(ctx), info_(ctx) {}
    oxl::designinfo::DesignInfoHost& designInfoHost() override { return info_; }
    oxl::mixsim::SimModule m;
    QWidget w;
    oxl::mixsim::SimModule& module() override { return m; }
    oxl::shared::ModuleContext& context() override { return ctx_; }
    QWidget* widget() override { return &w; }
    void setStatusText(const QString&) override {}
    void redrawButtonClick(int, int32_t, const QString&) override {}
    bool runPreprocess() override { return true; }
    void showSimKernelError(int32_t, const QString&) override {}
    void setInputBlocked(bool) override {}

private:
    oxl::shared::ModuleContext& ctx_;
    BenchInfoHost info_;
};

void prepare() {
    oxl::mm::setFunctionFolder(std::string(OXL_BENCH_SOURCE_DIR) + "/data/template/LIB");
    std::vector<Part> parts;
    parts.push_back({"V1", -11, {{"VA", "1"}, {"FREQ", "1k"}}, {{"P", "N0"}, {"N", "SPL0"}}});
    for (int k = 1; k <= kSections; ++k) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
        // GCC 12 falsely reports the string copies it inlines here (a known false positive).
        const std::string a = "N" + std::to_string(k - 1), b = "N" + std::to_string(k);
#pragma GCC diagnostic pop
        parts.push_back({"R" + std::to_string(k), -1, {{"R", "100"}}, {{"A", a}, {"B", b}}});
        parts.push_back({"C" + std::to_string(k), -2, {{"C", "10n"}}, {{"A", b}, {"B", "SPL0"}}});
    }
    oxl::mm::testing::buildDesign(parts);
    for (int k = 1; k <= kSections; ++k) {
        oxl::mm::ProbeRecord p;
        p.kind = 0x480;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
        // GCC 12 falsely reports the string copies it inlines here (a known false positive).
        p.net = oxl::mm::testing::netId("N" + std::to_string(k));
#pragma GCC diagnostic pop
        oxl::mm::MM_AddTp(p);
    }
    oxl::mm::TDSim td;
    oxl::mm::MM_TDSim_GetValue(td);
    td.stepTime = kStep;
    td.timeLimit = kLimit;
    td.initLC = 1;
    td.showWaveform = 1;
    oxl::mm::MM_TDSim_SetValue(td);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
    // GCC 12 falsely reports the string copies it inlines here (a known false positive).
}
#pragma GCC diagnostic pop

void BM_StartToPublishedSet(benchmark::State& state) {
    prepare();
    oxl::testkit::FakePlatform platform;
    oxl::shared::ModuleContext ctx{QStringLiteral("O2KSIM"), QStringLiteral("O2Ksim"), platform};
    BenchMain main;
    ctx.mainWindow = &main;
    BenchWindow window(ctx);
    window.m.FlatCircuitValid = true;
    oxl::mixsim::AnalysisRecords records;
    oxl::mixsim::SimAnalysisRun run(window, records);
    size_t points = 0;
    for (auto _ : state) {
        records.loadFromEngine();
        records.SimOption.analysisMask = oxl::mixsim::BitTransient;
        records.handToEngine(oxl::mixsim::AnalysisRecords::Order::Start);
        run.RunAnalyses(0);
    }
    if (oxl::shr::WaveformData* published = run.waveformData(); published && !published->curves().empty())
        points = published->curves().front().samples.size();
    state.counters["points"] = double(points);
    state.counters["curves"] = double(run.ResultTotal);
}

void BM_EngineAlone(benchmark::State& state) {
    prepare();
    oxl::mm::PreprocessResult r;
    std::string message;
    oxl::mm::MM_Preprocess(r, message, 0);
    size_t bytes = 0;
    for (auto _ : state) {
        int32_t c1 = 0, c0 = 0;
        // The engine's run with a progress receiver, as every run of the window has one.
        oxl::mm::MM_TDSimulation(c1, c0, 0, [](std::string_view, int32_t) { return 0; });
        for (int32_t set : {1, 0})
            for (int32_t i = 0; i < (set ? c1 : c0); ++i) {
                oxl::mm::McrData d;
                oxl::mm::MM_GetMcrData(set, 0, i, d, 6);
                bytes += d.data.size();
            }
    }
    state.counters["bytes"] = double(bytes) / double(state.iterations());
}

}  // namespace

int main(int argc, char** argv) {
    using namespace oxl::bench;
    useOffscreenPlatform();
    QApplication app(argc, argv);
    registerRounds(
        5, {{"BM_StartToPublishedSet", BM_StartToPublishedSet}, {"BM_EngineAlone", BM_EngineAlone}},
        [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond)->Iterations(3); });
    TimesReporter reporter;
    run(argc, argv, &reporter);
    ratioOfRounds("start to published set / engine alone", reporter.runsOf("BM_StartToPublishedSet"),
                  reporter.runsOf("BM_EngineAlone"), 1.15);
    oxl::mm::MM_Exit();
    return 0;
}
