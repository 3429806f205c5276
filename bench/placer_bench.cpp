// Places generated layouts of growing size (locked, first and next components) and prints, after the run,
// each size's time as a ratio of the smallest size's time measured in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "placer/placer_core.h"
#include "placer/tests/fake_layout.h"

using namespace oxl::placer;
using oxl::placer::testing::FakeLayout;
using oxl::placer::testing::generatedLayout;

namespace {

Parameters parameters() {
    Parameters p;
    p.v[0] = p.v[1] = 12700;
    p.v[2] = 50800;
    p.v[5] = 5000;
    p.v[14] = 25400;
    return p;
}

void BM_PlaceLayout(benchmark::State& state) {
    const int n = int(state.range(0));
    Rect board;
    const FakeLayout original = generatedLayout(n, board);
    int64_t placed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        FakeLayout layout = original;
        Placer placer;
        if (!layout.start(placer, parameters(), board)) state.SkipWithError("load failed");
        state.ResumeTiming();
        placer.placeLocked(layout, 0);
        placer.placeFirst(layout, 0);
        if (!placer.placeNext(layout, 0)) state.SkipWithError("placement stopped early");
        state.PauseTiming();
        placed = 0;
        for (int32_t id : placer.loadedComponents())
            placed += (placer.componentStatus(id) & kStPlaced) ? 1 : 0;
        state.ResumeTiming();
    }
    state.counters["placed"] = double(placed);
    state.counters["per_component_us"] = benchmark::Counter(
        double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlaceLayout)
    ->Arg(250)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);

// Prints each run's time against the first (smallest) size of the same benchmark.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const double seconds = run.GetAdjustedRealTime();
            const std::string family = run.run_name.function_name;
            if (!base_.count(family)) base_[family] = {run.run_name.args, seconds};
            rows_.push_back(family + "/" + run.run_name.args + ": " +
                            std::to_string(seconds / base_[family].second) + " x the time of " + family +
                            "/" + base_[family].first);
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nRatio against the smallest size of the same run:\n");
        for (const std::string& row : rows_) std::printf("  %s\n", row.c_str());
    }

private:
    std::map<std::string, std::pair<std::string, double>> base_;
    std::vector<std::string> rows_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
