// Places generated layouts of 1,000 and 10,000 components (locked, first and next components) in alternating
// rounds and prints the growth: the fastest large round over the fastest small one (goal 11x for ten times
// the components). Every placement of a size with a recorded checksum is checked against it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <vector>

#include "bench/bench_run.h"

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
}  // namespace

int main(int argc, char** argv) {
    using namespace oxl::bench;
    // Five rounds, the two sizes alternating which goes first.
    for (int r = 0; r < 5; ++r)
        for (const int n : r % 2 == 0 ? std::vector<int>{1000, 10000} : std::vector<int>{10000, 1000})
            benchmark::RegisterBenchmark("BM_PlaceLayout", BM_PlaceLayout)
                ->Arg(n)
                ->MinTime(0.2)
                ->Unit(benchmark::kMillisecond);
    TimesReporter reporter;
    run(argc, argv, &reporter);
    growthOfRounds("place layout 10,000 / 1,000 components", reporter.runsOf("BM_PlaceLayout/1000"),
                   reporter.runsOf("BM_PlaceLayout/10000"), 11);
    return 0;
}
