// One netlist, an RC ladder of 200 sections with a 20,000-point transient and every node saved, run three
// ways in the same process: through SPcomm as the SPICE console runs it (background run, the layer's raw
// writer), through the ngspice library called directly (circuit, "tran", the engine's own ASCII "write"),
// and, for reference, the ngspice program in batch mode. The first two run in five alternating rounds; the
// ratio SPcomm / direct is printed at the end (goal <= 1.05).
#include <benchmark/benchmark.h>
#include <ngspice/sharedspice.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_run.h"
#include "platform/engines/ngspice/session.h"
#include "platform/engines/spice/spcomm.h"

namespace {

constexpr int kSections = 200;
constexpr const char* kTran = "tran 1n 20u 0 1n";  // 20,000 steps

std::vector<std::string> ladder() {
    std::vector<std::string> lines{"RC ladder of 200 sections", "V1 n0 0 PULSE(0 1 0 1n 1n 1 2)"};
    for (int k = 1; k <= kSections; ++k) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
        // GCC 12 falsely reports the string copies it inlines here (a known false positive).
        lines.push_back("R" + std::to_string(k) + " n" + std::to_string(k - 1) + " n" + std::to_string(k) +
                        " 100");
        lines.push_back("C" + std::to_string(k) + " n" + std::to_string(k) + " 0 1p");
#pragma GCC diagnostic pop
    }
    return lines;
}

struct Folder {
    QTemporaryDir dir;
    std::string path() const { return dir.path().toStdString(); }
    std::string deck(const std::vector<std::string>& extra) const {
        const std::string file = path() + "/ladder.cir";
        std::ofstream out(file);
        for (const auto& l : ladder()) out << l << '\n';
        for (const auto& l : extra) out << l << '\n';
        out << ".end\n";
        return file;
    }
};

struct NullSink : oxl::oxspice::LineSink {
    void appendLine(std::string_view) override {}
};

long fileSize(const std::string& file) {
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    return in ? static_cast<long>(in.tellg()) : -1;
}

void BM_SPcommBackground(benchmark::State& state) {
    Folder f;
    const std::string deck = f.deck({});
    NullSink status, messages;
    int failures = 0;
    for (auto _ : state) {
        failures += oxl::oxspice::SPcomm("path=" + f.path(), status, messages);
        failures += oxl::oxspice::SPcomm("source " + deck, status, messages);
        failures += oxl::oxspice::SPcomm(kTran, status, messages);
    }
    state.counters["failures"] = failures;
    state.counters["raw_MB"] = fileSize(f.path() + "/RAWSPICE.RAW") / 1e6;
    oxl::oxspice::ShutdownEngine();
}

void BM_LibraryDirect(benchmark::State& state) {
    Folder f;
    auto lines = ladder();
    lines.push_back(".end");
    const std::string raw = f.path() + "/direct.raw";
    auto command = [](std::string c) { return ngSpice_Command(c.data()); };
    int failures = 0;
    // The session has initialised the library: both paths use the one engine of the process.
    oxl::ngs::Session::instance().available();
    for (auto _ : state) {
        command("remcirc");
        command("destroy all");
        std::vector<char*> array;
        for (auto& l : lines) array.push_back(l.data());
        array.push_back(nullptr);
        failures += ngSpice_Circ(array.data());
        failures += command(kTran);
        failures += command("set filetype=ascii");
        failures += command("write " + raw);
    }
    command("remcirc");
    command("destroy all");
    state.counters["failures"] = failures;
    state.counters["raw_MB"] = fileSize(raw) / 1e6;
}

void BM_NgspiceBatchReference(benchmark::State& state) {
    Folder f;
    const std::string deck = f.deck({std::string(".") + kTran});
    const std::string raw = f.path() + "/batch.raw";
    const std::string cmd = "SPICE_ASCIIRAWFILE=1 ngspice -b -r '" + raw + "' '" + deck + "' >/dev/null 2>&1";
    int failures = 0;
    for (auto _ : state) failures += std::system(cmd.c_str()) != 0;
    state.counters["failures"] = failures;
    state.counters["raw_MB"] = fileSize(raw) / 1e6;
}
BENCHMARK(BM_NgspiceBatchReference)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    using namespace oxl::bench;
    QCoreApplication app(argc, argv);
    registerRounds(
        5, {{"BM_SPcommBackground", BM_SPcommBackground}, {"BM_LibraryDirect", BM_LibraryDirect}},
        [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond)->Iterations(3); });
    TimesReporter reporter;
    run(argc, argv, &reporter);
    ratioOfRounds("SPcomm / ngspice library called directly", reporter.runsOf("BM_SPcommBackground"),
                  reporter.runsOf("BM_LibraryDirect"), 1.05);
    return 0;
}
