// A stopped long transient handed over: an RC circuit's "tran 1n 50m" (fifty million steps, were it to end)
// run through SPcomm as the SPICE console runs it and stopped after a few seconds (about three million
// points on a quiet core), then its raw file read and the viewer's set built and published as the SPICE
// editor does. The hand-over is the time from the stop to the published set. Against it, in the same round
// and on the same values, the plainest way to move them through a file: each printed with fprintf("%.15e"),
// read back with strtod and made floats. Three rounds; printed: hand-over / plain (goal <= 1.5) and the
// hand-over's seconds per million points (goal <= 1.5: three million points in a few seconds).
// OXL_HANDOVER_RUN_MS sets how long each run steps before the stop (default 4000).
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_run.h"
#include "platform/engines/ngspice/session.h"
#include "platform/engines/spice/spcomm.h"
#include "platform/shr/waveform.h"
#include "shared/spicedata/handoff.h"
#include "shared/spicedata/rawfile.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace sd = oxl::spicedata;

struct NullSink : oxl::oxspice::LineSink {
    void appendLine(std::string_view) override {}
};

double seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

struct Round {
    double handOver = 0, plain = 0;
    size_t points = 0;
};

// The plain way on the same values: printed, read back, made floats.
double plainRoundTrip(const std::string& file, const std::vector<double>& values, size_t variables) {
    const auto t0 = Clock::now();
    std::FILE* out = std::fopen(file.c_str(), "w");
    if (!out) return 0;
    for (size_t i = 0; i < values.size(); ++i) {
        if (i % variables == 0) std::fprintf(out, " %zu", i / variables);
        std::fprintf(out, "\t%.15e\n", values[i]);
    }
    std::fclose(out);
    std::vector<std::vector<float>> curves(variables);
    std::FILE* in = std::fopen(file.c_str(), "r");
    if (!in) return 0;
    char line[128];
    size_t k = 0;
    while (std::fgets(line, sizeof line, in)) {
        char* tab = std::strchr(line, '\t');
        if (!tab) continue;
        curves[k % variables].push_back(float(std::strtod(tab + 1, nullptr)));
        ++k;
    }
    std::fclose(in);
    return seconds(t0, Clock::now());
}

Round stoppedRun(const QTemporaryDir& dir, int runMs) {
    Round r;
    const std::string folder = dir.path().toStdString();
    const std::string deck = folder + "/rc.cir";
    {
        std::ofstream f(deck);
        f << "RC\nV1 in 0 PULSE(0 1 0 1n 1n 5u 10u)\nR1 in out 1k\nC1 out 0 1n\n.end\n";
    }
    NullSink status, messages;
    oxl::oxspice::SPcomm("path=" + folder, status, messages);
    oxl::oxspice::SPcomm("source " + deck, status, messages);
    Clock::time_point stopped;
    QTimer::singleShot(runMs, [&stopped] {
        stopped = Clock::now();
        oxl::ngs::Session::instance().stop();
    });
    oxl::oxspice::SPcomm("tran 1n 50m", status, messages);
    int32_t st = 1;
    sd::RawTables tables;
    sd::RawHandOff h;
    sd::SignalOptions options;
    options.DesignNames = false;
    h.waveform = [&](const sd::RawTables& t, int32_t, int32_t points) {
        oxl::shr::WaveformData data;
        data.setSource(2);
        data.setAnalysisType(sd::AnalysisTypeCode(9));
        data.setDataSetName("OXS_TRAN_ANALYSIS");
        data.setCurves(oxl::shr::fromSpiceSignals(sd::BuildViewerSignals(t, points, options)));
        data.publish();
        r.points = size_t(points);
    };
    sd::ReadRawFile(st, dir.path() + QStringLiteral("/RAWSPICE.RAW"), sd::RawReadOptions{1, 9}, h, tables);
    r.handOver = seconds(stopped, Clock::now());
    const size_t variables = size_t(std::max<qsizetype>(tables.VariableLines.size(), 1));
    if (st == 0 && r.points > 0) r.plain = plainRoundTrip(folder + "/plain.txt", tables.Values, variables);
    std::printf("  round: %zu points of %zu vectors, hand-over %.2f s, plain %.2f s\n", r.points, variables,
                r.handOver, r.plain);
    std::fflush(stdout);
    oxl::oxspice::ShutdownEngine();
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const char* env = std::getenv("OXL_HANDOVER_RUN_MS");
    const int runMs = env ? std::max(200, std::atoi(env)) : 4000;
    std::vector<std::pair<double, double>> pairs;
    std::vector<double> perMillion;
    for (int i = 0; i < 3; ++i) {
        QTemporaryDir dir;
        const Round r = stoppedRun(dir, runMs);
        if (r.points == 0 || r.plain <= 0) {
            std::printf("round %d: no curve was handed over\n", i + 1);
            return 1;
        }
        pairs.emplace_back(r.handOver, r.plain);
        perMillion.push_back(r.handOver / (double(r.points) / 1e6));
    }
    oxl::bench::ratioOfPairs("stopped transient hand-over / plain printf and strtod", pairs, 1.5);
    oxl::bench::printRatioLine("stopped transient hand-over, seconds per million points",
                               *std::min_element(perMillion.begin(), perMillion.end()),
                               oxl::bench::medianOf(perMillion),
                               *std::max_element(perMillion.begin(), perMillion.end()), 1.5);
    return 0;
}
