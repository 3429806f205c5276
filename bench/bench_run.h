// The run of a benchmark program: the benchmarks the command line selects, on the console, and the time of
// each run kept for the ratios a program prints against its baseline afterwards.
#pragma once

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <map>
#include <string>
#include <vector>

namespace oxl::bench {

// Keeps each run's time per iteration, in the benchmark's unit, under the run's name; a name run more than
// once (a program that runs its benchmarks in rounds) keeps its fastest run. A run that made no iteration
// (skipped with an error) has no time.
class TimesReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.iterations <= 0) continue;
            const double t = r.GetAdjustedRealTime();
            const auto [it, added] = times.emplace(r.benchmark_name(), t);
            if (!added && t < it->second) it->second = t;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

// Runs the benchmarks the command line selects through that reporter (the console one when none).
inline int run(int& argc, char** argv, benchmark::BenchmarkReporter* reporter = nullptr) {
    benchmark::Initialize(&argc, argv);
    if (reporter)
        benchmark::RunSpecifiedBenchmarks(reporter);
    else
        benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The same run; each run's time per iteration by name.
inline std::map<std::string, double> runTimed(int& argc, char** argv) {
    TimesReporter reporter;
    run(argc, argv, &reporter);
    return reporter.times;
}

// Windows, fonts and image surfaces of a Qt application made after this need no display: the offscreen
// platform, unless the caller names one.
inline void useOffscreenPlatform() {
    const char* platform = getenv("QT_QPA_PLATFORM");
    if (!platform || !*platform) setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

}  // namespace oxl::bench
