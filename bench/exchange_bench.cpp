// The ASCII project save and load on designs of about 5,000 and 50,000 components (with nets, nodes,
// traces and texts), each measured against counting the lines of the same file (the least any reader of
// it costs). Prints the times, their ratio to the line count and the growth from the small design to the
// large one (a linear load and save grow about ten times).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>

#include "bench/bench_run.h"
#include "main/exchange/ascii_project.h"
#include "oxlkrn/kernel.h"
#include "platform/testkit/fake_platform.h"
#include "shared/module_context.h"

namespace {

using Clock = std::chrono::steady_clock;

void buildDesign(int32_t n) {
    DB_DiscardDataBase();
    std::string circuit = "MAINHIER", page = "MAINPAGE";
    DB_CreateDataBase("Bench", circuit, page);
    S_CreateSymbol(1, "RES");
    S_CreateSymbol(2, "R0805");
    O_Mask(S_Symbol(2), 2, 2);
    D_CreateDevice(1, "RES", "R", "Resistor");
    for (int32_t i = 1; i <= n; ++i) {
        const std::string name = "R" + std::to_string(i);
        const int32_t x = (i % 500) * 400000 - 100000000, y = (i / 500 % 500) * 400000 - 100000000;
        C_CreateComponent(i, name.c_str(), 0, 1, 1, 1, x, y, 0);
        OA_Add(C_CompTextArray(i), I_MakeText(x, y, 0, 10, 10, name.c_str(), 130, 33, 600));
        L_CreateComponent(i, name.c_str(), 0, 1, 2, 1, x, y, 0);
        L_AddSchCompId(i, i);
        C_ChangeCompPackInfo(i, i, 1);
        OA_Add(L_CompTextArray(i), I_MakeText(x, y, 0, 10, 10, name.c_str(), 65666, 33, 600));
        T_CreateBendPoint(i, 0, x, y);
    }
    // One net per pair of components, with a node on each and a trace between their bend points.
    for (int32_t k = 1; k + 1 <= n; k += 2) {
        const int32_t net = (k + 1) / 2;
        N_CreateNet(net, 0, ("N" + std::to_string(net)).c_str());
        N_CreateNode(net, k, k, 1, k, 1);
        N_CreateNode(net, k + 1, k + 1, 2, k + 1, 2);
        T_CreateTrace(net, 0, net);
        T_InsertRecord(net, -1, 4, k, 1, 25400);
        T_InsertRecord(net, -1, 4, k + 1, 1, 25400);
    }
}

struct Sizes {
    double save = 0, load = 0, lines = 0;
};
std::map<int32_t, Sizes> g_times;

double countLines(const QString& path) {
    const auto t0 = Clock::now();
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    long lines = 0;
    while (!f.atEnd()) {
        f.readLine();
        ++lines;
    }
    benchmark::DoNotOptimize(lines);
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

void BM_AsciiProject(benchmark::State& state) {
    const auto n = int32_t(state.range(0));
    oxl::testkit::FakePlatform platform;
    oxl::shared::ModuleContext ctx{QStringLiteral("Oxlen2000"), QStringLiteral("Oxlen2000"), platform};
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.OPA"));
    Sizes best{1e9, 1e9, 1e9};
    for (auto _ : state) {
        buildDesign(n);
        oxl::main::AsciiRun run;
        oxl::main::AsciiProjectWriter writer(ctx, run, nullptr);
        writer.Header.ProjectName = QStringLiteral("Bench");
        int32_t status = 0;
        auto t0 = Clock::now();
        writer.SaveAsciiProject(status, path);
        const double save = std::chrono::duration<double>(Clock::now() - t0).count();
        const double lines = countLines(path);
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        oxl::main::AsciiProjectReader reader(ctx, run, nullptr);
        t0 = Clock::now();
        reader.LoadAsciiRecords(status, f);
        const double load = std::chrono::duration<double>(Clock::now() - t0).count();
        if (status != 0) state.SkipWithError("load failed");
        best.save = std::min(best.save, save);
        best.load = std::min(best.load, load);
        best.lines = std::min(best.lines, lines);
    }
    g_times[n] = best;
    state.counters["save_s"] = best.save;
    state.counters["load_s"] = best.load;
    state.counters["lines_s"] = best.lines;
    state.counters["load_per_lines"] = best.load / best.lines;
    state.counters["save_per_lines"] = best.save / best.lines;
}
BENCHMARK(BM_AsciiProject)->Arg(5000)->Arg(50000)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    oxl::bench::useOffscreenPlatform();
    QApplication app(argc, argv);
    oxl::bench::run(argc, argv);
    if (g_times.count(5000) && g_times.count(50000)) {
        const Sizes& a = g_times[5000];
        const Sizes& b = g_times[50000];
        std::printf("load  %.3f s -> %.3f s: x%.2f (line count x%.2f); load / line count %.1f and %.1f\n",
                    a.load, b.load, b.load / a.load, b.lines / a.lines, a.load / a.lines, b.load / b.lines);
        std::printf("save  %.3f s -> %.3f s: x%.2f; save / line count %.1f and %.1f\n", a.save, b.save,
                    b.save / a.save, a.save / a.lines, b.save / b.lines);
    }
    return 0;
}
