// The thermal engine on generated boards.
//
// Solve: boards of about 25,000 and 250,000 active cells with 1,000 components, solved by the engine's
// Picard iteration (pattern analysed once, one factorisation per iteration); in the same run Eigen's own
// SimplicialLDLT analyses, factorises and solves the final iteration's matrix from scratch. The engine's
// time per iteration should stay within 1.5 times Eigen's single solve.
//
// Read-out: 100,000 temperature read-outs on a board of 1,000 and of 10,000 components (through the
// kernel and the engine's exported calls); the cost per call should not grow with the component count.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_run.h"

#include "bench/thermal_board.h"
#include "oxlkrn/kernel.h"
#include "platform/engines/thermal/model.h"
#include "platform/engines/thermal/oxlthm2k.h"

using namespace oxl::thm;

namespace {

constexpr double kMm = 100000;

model::BoardInput generatedBoard(double widthMm, double heightMm, int components, unsigned seed) {
    model::BoardInput in;
    in.outline = {{0, 0}, {widthMm * kMm, 0}, {widthMm * kMm, heightMm * kMm}, {0, heightMm * kMm}};
    in.raster = int32_t(kMm);  // 1 mm cells
    in.cooling = {1, 1.0, 10};
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> x(5, widthMm - 5), y(5, heightMm - 5), size(1.5, 8),
        power(0.01, 0.4);
    for (int c = 0; c < components; ++c) {
        model::ComponentInput ci;
        ci.id = c + 1;
        const double cx = x(rng) * kMm, cy = y(rng) * kMm, w = size(rng) * kMm / 2, h = size(rng) * kMm / 2;
        ci.origin = {cx, cy};
        ci.footprint = {model::Point{cx - w, cy - h}, model::Point{cx + w, cy - h},
                        model::Point{cx + w, cy + h}, model::Point{cx - w, cy + h}};
        ci.params.minPower = ci.params.maxPower = power(rng);
        ci.params.duty = 100;
        ci.params.packageCode = 10 + c % 45;
        in.components.push_back(ci);
    }
    return in;
}

double seconds(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

void BM_SteadyStateSolve(benchmark::State& state) {
    const bool large = state.range(0) != 0;
    const model::BoardInput in =
        large ? generatedBoard(500, 500, 1000, 7) : generatedBoard(160, 156, 1000, 7);
    double assembly = 0, total = 0, perIteration = 0, eigen = 0;
    int iterations = 0, cells = 0;
    std::vector<double> engineRounds, eigenRounds;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        model::Solver solver;
        if (solver.build(in) != 0) {
            state.SkipWithError("board refused");
            return;
        }
        const double built = seconds(start);
        auto solution = solver.solve();
        total = seconds(start);
        if (!solution) {
            state.SkipWithError("no solution");
            return;
        }
        assembly = built + solution->assemblySeconds;
        iterations = solution->iterations;
        perIteration = solution->iterationSeconds / solution->iterations;
        cells = solver.grid().active();

        // Eigen alone on the final iteration's matrix: analyse, factorise, solve.
        state.PauseTiming();
        const auto e0 = std::chrono::steady_clock::now();
        Eigen::SimplicialLDLT<Eigen::SparseMatrix<double>, Eigen::Lower> ldlt;
        ldlt.analyzePattern(solver.lastMatrix());
        ldlt.factorize(solver.lastMatrix());
        Eigen::VectorXd x = ldlt.solve(solver.lastRhs());
        benchmark::DoNotOptimize(x.data());
        eigen = seconds(e0);
        engineRounds.push_back(perIteration);
        eigenRounds.push_back(eigen);
        state.ResumeTiming();
    }
    state.counters["cells"] = cells;
    state.counters["assembly_s"] = assembly;
    state.counters["iterations"] = iterations;
    state.counters["total_s"] = total;
    state.counters["engine_per_iteration_s"] = perIteration;
    state.counters["eigen_ldlt_s"] = eigen;
    state.counters["ratio"] = perIteration / eigen;
    std::printf(
        "solve %d cells: assembly %.3f s, %d iterations, total %.3f s; per iteration %.3f s, "
        "Eigen analyse+factorise+solve %.3f s, ratio %.2f (limit 1.5)\n",
        cells, assembly, iterations, total, perIteration, eigen, perIteration / eigen);
    oxl::bench::ratioOfRounds("engine iteration / Eigen solve, " + std::to_string(cells) + " cells",
                              engineRounds, eigenRounds, 1.5);
}
// Each round solves the board and then, on its final matrix, runs Eigen: the pair is timed in every round.
BENCHMARK(BM_SteadyStateSolve)->Arg(0)->Arg(1)->Iterations(5)->Unit(benchmark::kMillisecond);

// 100,000 read-outs on a board of that many components, in five rounds (each the fastest of three);
// every round's time.
std::vector<double> readOutRounds(int components) {
    using namespace oxl::bench;
    std::vector<double> rounds;
    const double extent = oxl::bench::thermalBoard(components, false);
    if (extent == 0 || !oxl::bench::analyseThermalBoard(extent)) {
        std::fprintf(stderr, "board of %d components not analysed\n", components);
        return rounds;
    }
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> at(0, extent);
    std::vector<std::pair<int32_t, int32_t>> points(100000);
    for (auto& p : points) p = {int32_t(at(rng)), int32_t(at(rng))};
    int64_t hits = 0;
    auto readOut = bestOf(3, [&] {
        return secondsOf([&] {
            for (const auto& [x, y] : points) {
                int32_t comp = 0;
                double t = 0, tj = 0;
                hits += THM_A_TemperatureGet(x, y, comp, t, tj) == 1;
            }
        });
    });
    for (int r = 0; r < 5; ++r) rounds.push_back(readOut());
    std::printf("read-out, %d components: fastest %.1f ns a call, %lld component hits\n", components,
                *std::min_element(rounds.begin(), rounds.end()) / double(points.size()) * 1e9,
                static_cast<long long>(hits));
    THM_A_DeleteDataBase();
    DB_DiscardDataBase();
    return rounds;
}

}  // namespace

int main(int argc, char** argv) {
    oxl::bench::run(argc, argv);
    // One thermal analysis is open at a time: each board's read-outs are timed in rounds of their own; the
    // line is the fastest large round over the fastest small one (no goal: the same count of calls, which
    // should cost about the same on both).
    const std::vector<double> small = readOutRounds(1000), large = readOutRounds(10000);
    oxl::bench::growthOfRounds("temperature read-out 10,000 / 1,000 components", small, large, 0);
    return 0;
}
