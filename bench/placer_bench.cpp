// Places generated layouts of growing size (locked, first and next components) and prints, after the run,
// each size's time as a ratio of the 1,000-component time measured in the same run (the smallest size's when
// 1,000 is not run). Every placement is checked against the checksum recorded for its size.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

#include "placer/placer_core.h"
#include "placer/tests/fake_layout.h"

using namespace oxl::placer;
using oxl::placer::testing::FakeLayout;
using oxl::placer::testing::generatedLayout;

namespace {

// Checksums of the placements of the generated layouts (placer/tests checks the smaller ones too).
uint64_t recordedChecksum(int n) {
    static const std::map<int, uint64_t> recorded{
        {250, 0xf89d88dc1677661dull},  {500, 0x16d97b4b460ce6edull},  {1000, 0x3d6330865a90f583ull},
        {2000, 0x8bc94669d4cc9aaaull}, {4000, 0xdeca4e76137a726eull}, {8000, 0x8d56c4771ca7d00aull},
        {16000, 0x94d56abd914b87d3ull}};
    const auto it = recorded.find(n);
    return it == recorded.end() ? 0 : it->second;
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
        if (!layout.start(placer, oxl::placer::testing::generatedLayoutParameters(), board))
            state.SkipWithError("load failed");
        state.ResumeTiming();
        placer.placeLocked(layout, 0);
        placer.placeFirst(layout, 0);
        if (!placer.placeNext(layout, 0)) state.SkipWithError("placement stopped early");
        state.PauseTiming();
        placed = 0;
        for (int32_t id : placer.loadedComponents())
            placed += (placer.componentStatus(id) & kStPlaced) ? 1 : 0;
        const uint64_t expected = recordedChecksum(n);
        if (expected != 0 && oxl::placer::testing::placementChecksum(layout) != expected)
            state.SkipWithError("placement differs from the recorded one");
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
    ->Arg(8000)
    ->Arg(16000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);

// Prints each run's time against the 1,000-component run of the same benchmark and the same kind of row: a
// mean against the mean, a median against the median, a repetition against the same repetition. Spreads
// (stddev, cv) are no times: they get no ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            // Repetitions are compared repetition by repetition, aggregates aggregate by aggregate.
            std::string kind, label = run.benchmark_name();
            if (run.run_type == Run::RT_Aggregate) {
                kind = run.aggregate_name;
            } else if (run.repetitions > 1) {
                kind = "repetition " + std::to_string(run.repetition_index + 1);
                label += " (" + kind + ")";
            }
            if (kind == "stddev" || kind == "cv") continue;
            rows_.push_back(
                {run.run_name.function_name, kind, run.run_name.args, label, run.GetAdjustedRealTime()});
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nRatio against the 1,000-component time of the same run and row kind:\n");
        for (const Row& row : rows_) {
            const Row* base = nullptr;
            for (const Row& b : rows_) {
                if (b.family != row.family || b.kind != row.kind) continue;
                if (b.args == "1000") {
                    base = &b;
                    break;
                }
                if (!base) base = &b;  // the smallest size, when 1,000 is not run
            }
            std::printf("  %s: %.2f x the time of %s\n", row.name.c_str(), row.seconds / base->seconds,
                        base->name.c_str());
        }
    }

private:
    struct Row {
        std::string family, kind, args, name;
        double seconds;
    };
    std::vector<Row> rows_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
