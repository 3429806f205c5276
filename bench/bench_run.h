// The run of a benchmark program: the benchmarks the command line selects, on the console, and the time of
// each run kept for the ratios a program prints against its baseline afterwards.
#pragma once

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace oxl::bench {

// Keeps each run's time per iteration, in the benchmark's unit, under the run's name; a name run more than
// once (a program that runs its benchmarks in rounds) keeps its fastest run in times and every run, in
// order, in rounds. A run that made no iteration (skipped with an error) has no time.
class TimesReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.iterations <= 0) continue;
            const double t = r.GetAdjustedRealTime();
            const auto [it, added] = times.emplace(r.benchmark_name(), t);
            if (!added && t < it->second) it->second = t;
            if (r.run_type == Run::RT_Iteration) rounds[r.benchmark_name()].push_back(t);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // Every run of the benchmark registered as name (its run names may carry "/min_time:..." and the like).
    std::vector<double> runsOf(const std::string& name) const {
        std::vector<double> out;
        for (const auto& [run, ts] : rounds)
            if (run == name || run.rfind(name + "/", 0) == 0) out.insert(out.end(), ts.begin(), ts.end());
        return out;
    }
    std::map<std::string, double> times;
    std::map<std::string, std::vector<double>> rounds;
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

// ---------------------------------------------------------------------------------------------------------
// Ratio lines: the suite against its baseline in alternating rounds, and growth lines (the same work at
// two sizes in the same rounds). Each line is printed twice: readable, and as one "@oxl-ratio" record that
// bench/run_all.sh gathers into its table.

namespace oxl::bench {

// The baselines' plain read of a whole file into a buffer that is kept between reads (at least 20 bytes
// long, for the headers they look at); the bytes read, 0 when the file cannot be opened.
inline size_t readWholeFile(const char* path, std::vector<char>& bytes) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return 0;
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    bytes.resize(size_t(std::max(size, 20L)));
    const size_t got = std::fread(bytes.data(), 1, size_t(std::max(size, 0L)), f);
    std::fclose(f);
    return got;
}

inline double secondsOf(const std::function<void()>& work) {
    const auto t0 = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The fastest of `times` runs of a work that returns its own time: on a loaded machine a round keeps the
// run the scheduler left alone.
inline std::function<double()> bestOf(int times, std::function<double()> work) {
    return [times, work = std::move(work)] {
        double best = 1e300;
        for (int i = 0; i < times; ++i) best = std::min(best, work());
        return best;
    };
}

inline double medianOf(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// Prints one line of the table: the ratio's lowest, middle and highest value and whether the middle one is
// within the goal (goal <= 0: no goal, the line only informs).
inline void printRatioLine(const std::string& line, double lo, double mid, double hi, double goal) {
    const bool met = goal <= 0 || mid <= goal;
    if (goal > 0)
        std::printf("%s: %.2f (%.2f-%.2f) goal <= %.2f %s\n", line.c_str(), mid, lo, hi, goal,
                    met ? "met" : "NOT MET");
    else
        std::printf("%s: %.2f (%.2f-%.2f)\n", line.c_str(), mid, lo, hi);
    std::printf("@oxl-ratio\t%s\t%.3f\t%.3f\t%.3f\t%.3f\t%s\n", line.c_str(), lo, mid, hi, goal,
                goal <= 0 ? "-"
                : met     ? "met"
                          : "NOT MET");
    std::fflush(stdout);
}

// The suite's work against the baseline's, `rounds` times alternating (which goes first alternates too);
// each round's pair of times, suite first. A work may return a time of its own (seconds) to leave set-up
// out; it is timed whole otherwise.
inline std::vector<std::pair<double, double>> alternatingRounds(const std::function<double()>& suite,
                                                                const std::function<double()>& baseline,
                                                                int rounds) {
    std::vector<std::pair<double, double>> pairs;
    for (int r = 0; r < rounds; ++r) {
        double s = 0, b = 0;
        if (r % 2 == 0) {
            s = suite();
            b = baseline();
        } else {
            b = baseline();
            s = suite();
        }
        pairs.emplace_back(s, b);
    }
    return pairs;
}

// The ratio line of rounds' pairs (suite, baseline): the median of their ratios with the lowest and
// highest. Returns the median (0 without a round that timed its baseline).
inline double ratioOfPairs(const std::string& line, const std::vector<std::pair<double, double>>& pairs,
                           double goal) {
    std::vector<double> ratios;
    double bestSuite = 1e300, bestBase = 1e300;
    for (const auto& [s, b] : pairs) {
        bestSuite = std::min(bestSuite, s);
        bestBase = std::min(bestBase, b);
        if (b > 0) ratios.push_back(s / b);
    }
    if (ratios.empty()) return 0;
    std::printf("  fastest rounds: %.4g ms against %.4g ms\n", bestSuite * 1e3, bestBase * 1e3);
    const double mid = medianOf(ratios);
    printRatioLine(line, *std::min_element(ratios.begin(), ratios.end()), mid,
                   *std::max_element(ratios.begin(), ratios.end()), goal);
    return mid;
}

// The suite's work against the baseline's in alternating rounds; prints the median of the rounds' ratios
// with the lowest and highest. Returns the median.
inline double compareRounds(const std::string& line, const std::function<double()>& suite,
                            const std::function<double()>& baseline, double goal, int rounds = 7) {
    return ratioOfPairs(line, alternatingRounds(suite, baseline, rounds), goal);
}

// The same work at a small and a large size in the same rounds (sizes alternate in order); the growth is the
// fastest large round over the fastest small one; the spread shown is of the rounds' own ratios.
inline double growthRounds(const std::string& line, const std::function<double()>& small,
                           const std::function<double()>& large, double goal, int rounds = 5) {
    double bestSmall = 1e300, bestLarge = 1e300;
    std::vector<double> ratios;
    for (int r = 0; r < rounds; ++r) {
        double s = 0, l = 0;
        if (r % 2 == 0) {
            s = small();
            l = large();
        } else {
            l = large();
            s = small();
        }
        bestSmall = std::min(bestSmall, s);
        bestLarge = std::min(bestLarge, l);
        if (s > 0) ratios.push_back(l / s);
    }
    if (ratios.empty() || bestSmall <= 0) return 0;
    std::printf("  fastest rounds: %.4g ms and %.4g ms\n", bestSmall * 1e3, bestLarge * 1e3);
    const double g = bestLarge / bestSmall;
    printRatioLine(line, std::min(g, *std::min_element(ratios.begin(), ratios.end())), g,
                   std::max(g, *std::max_element(ratios.begin(), ratios.end())), goal);
    return g;
}

// Registers the benchmarks `rounds` times over, in alternating order (the first of one round is the last of
// the next), each run set up by setup (a minimum time, a unit); their runs are paired by round afterwards.
inline void registerRounds(
    int rounds, const std::vector<std::pair<std::string, std::function<void(benchmark::State&)>>>& benches,
    const std::function<void(benchmark::internal::Benchmark*)>& setup) {
    for (int r = 0; r < rounds; ++r) {
        for (size_t i = 0; i < benches.size(); ++i) {
            const auto& [name, fn] = benches[r % 2 == 0 ? i : benches.size() - 1 - i];
            setup(benchmark::RegisterBenchmark(name.c_str(), fn));
        }
    }
}

// A ratio line from runs made in rounds: the i-th run of the suite against the i-th of the baseline;
// the median of the rounds' ratios with the lowest and highest. Returns the median (0 without runs).
inline double ratioOfRounds(const std::string& line, const std::vector<double>& suite,
                            const std::vector<double>& baseline, double goal) {
    std::vector<double> ratios;
    for (size_t i = 0; i < std::min(suite.size(), baseline.size()); ++i)
        if (baseline[i] > 0) ratios.push_back(suite[i] / baseline[i]);
    if (ratios.empty()) return 0;
    const double mid = medianOf(ratios);
    printRatioLine(line, *std::min_element(ratios.begin(), ratios.end()), mid,
                   *std::max_element(ratios.begin(), ratios.end()), goal);
    return mid;
}

// A growth line from runs made in rounds: the fastest large run over the fastest small one; the spread
// shown is of the rounds' own ratios.
inline double growthOfRounds(const std::string& line, const std::vector<double>& small,
                             const std::vector<double>& large, double goal) {
    if (small.empty() || large.empty()) return 0;
    const double s = *std::min_element(small.begin(), small.end());
    const double l = *std::min_element(large.begin(), large.end());
    if (s <= 0) return 0;
    std::vector<double> ratios;
    for (size_t i = 0; i < std::min(small.size(), large.size()); ++i)
        if (small[i] > 0) ratios.push_back(large[i] / small[i]);
    const double g = l / s;
    const double lo = ratios.empty() ? g : std::min(g, *std::min_element(ratios.begin(), ratios.end()));
    const double hi = ratios.empty() ? g : std::max(g, *std::max_element(ratios.begin(), ratios.end()));
    printRatioLine(line, lo, g, hi, goal);
    return g;
}

// A figure that is no ratio of two times (bytes per component, say), as one line of the table.
inline void printFigureLine(const std::string& line, double value, double goal) {
    printRatioLine(line, value, value, value, goal);
}

}  // namespace oxl::bench
