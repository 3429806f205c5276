// Routing a page of a few hundred pin pairs: the router's line-probe search against an A* search over the
// routing grid of the same page (component boxes, pins and the wires routed before blocked), both measured in
// this run, and the router's time as a ratio of the A*'s.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <queue>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "router/ops.h"
#include "router/oxlschrt.h"

using namespace oxl::router;

namespace {

constexpr int32_t kInch = 2540000;
constexpr int32_t kStep = 50800;
constexpr int32_t kCols = 22, kRows = 16;  // parts on a 1-inch pitch
constexpr int32_t kWidth = 24 * kInch, kHeight = 18 * kInch;

// A page of two-pin parts; nets join pins of neighbouring parts. Returns the number of pairs.
int32_t BuildPage() {
    SCR_DBaseFree();
    Router& r = R();
    r.step = kStep;
    r.preloadBits = 5;
    r.curPage = 1;
    int32_t pg = AddPage(1);
    AddOutline(pg, {{0, 0}, {0, kHeight}, {kWidth, kHeight}, {kWidth, 0}, {0, 0}}, {0, 1, 1, 1, 1});
    int32_t s = AddSymbol();
    AddSymbolEntry(s, 0, 0);
    AddSymbolEntry(s, 8 * kStep, 0);
    ScrItem body;
    body.kind = 4;
    body.v[0] = 2 * kStep, body.v[1] = -kStep, body.v[2] = 6 * kStep, body.v[3] = kStep;
    AddSymbolItem(s, body);
    std::vector<int32_t> comps;
    for (int32_t y = 0; y < kRows; ++y)
        for (int32_t x = 0; x < kCols; ++x)
            comps.push_back(AddComponent(int32_t(comps.size()) + 1, kInch + x * kInch, kInch + y * kInch,
                                         (x + y) % 3 == 0 ? 90 : 0, 0, s, 1));
    std::mt19937 rng(7);
    std::vector<bool> used(comps.size() * 2, false);
    auto pin = [&](int32_t c, int32_t e) { return size_t(c) * 2 + size_t(e - 1); };
    for (int32_t y = 0; y < kRows; ++y)
        for (int32_t x = 0; x + 1 < kCols; ++x) {
            // pin 2 of each part to pin 1 of a part in the next column, one row up or down now and then
            int32_t c = y * kCols + x;
            int32_t ny = std::clamp(y + int32_t(rng() % 3) - 1, 0, kRows - 1);
            int32_t d = ny * kCols + x + 1;
            if (used[pin(d, 1)]) d = y * kCols + x + 1;
            if (used[pin(d, 1)]) continue;
            used[pin(d, 1)] = true;
            int32_t n = AddNet("N" + std::to_string(c), 0, c + 1);
            AddNode(n, comps[size_t(c)], 2, 0);
            AddNode(n, comps[size_t(d)], 1, 0);
        }
    for (size_t n = 1; n < r.nets.size(); ++n) FinishNet(int32_t(n));
    SortPairs();
    r.loaded = true;
    BuildFieldGrid();
    FinishPreload();
    return r.pages[1].pairCount;
}

int32_t RouteWithProbes() {
    int32_t status = 0;
    char msg[256];
    SCR_InitNodeForRoute();
    do {
        SCR_RouteAllWiresInPage(&status, msg, sizeof msg);
    } while (status == 0);
    int32_t routed = 0;
    for (int32_t n = R().pages[1].firstPair; n; n = R().nodes[n].nextPair)
        routed += R().nodes[n].group == R().nodes[R().nodes[n].partner].group;
    return routed;
}

// A best-effort A* over the routing grid: 4 neighbours, Manhattan heuristic, ties broken toward the goal (the
// smaller remaining distance first), one heap kept across the pairs, the search kept to an inch around the
// pair. Component boxes are blocked, pins of
// other pairs too, and so is every wire routed before, as for the router.
class AStar {
public:
    AStar() {
        w_ = kWidth / kStep + 1;
        h_ = kHeight / kStep + 1;
        base_.assign(size_t(w_) * h_, 0);
        g_.assign(base_.size(), INT32_MAX);
        from_.assign(base_.size(), -1);
        for (size_t c = 1; c < R().comps.size(); ++c) {
            const Box& b = R().comps[c].box;
            for (int32_t y = b.y1 / kStep; y <= b.y2 / kStep; ++y)
                for (int32_t x = b.x1 / kStep; x <= b.x2 / kStep; ++x) base_[Index(x, y)] = kBody;
        }
        for (int32_t n = R().pages[1].firstPair; n; n = R().nodes[n].nextPair) {
            for (const ScrNode* node : {&R().nodes[n], &R().nodes[R().nodes[n].partner]})
                base_[Index(node->x / kStep, node->y / kStep)] = kPin;
        }
        heap_.reserve(base_.size());
    }
    // A fresh page: no wires yet.
    void Clear() { blocked_ = base_; }
    bool Route(Pt a, Pt b) {
        const int32_t sx = a.x / kStep, sy = a.y / kStep, tx = b.x / kStep, ty = b.y / kStep;
        const int32_t source = int32_t(Index(sx, sy)), target = int32_t(Index(tx, ty));
        for (size_t i : touched_) g_[i] = INT32_MAX;
        touched_.clear();
        heap_.clear();
        auto push = [&](int32_t x, int32_t y, int32_t g, int32_t parent) {
            const size_t i = Index(x, y);
            if (g >= g_[i]) return;
            if (g_[i] == INT32_MAX) touched_.push_back(i);
            g_[i] = g;
            from_[i] = parent;
            const int32_t h = std::abs(x - tx) + std::abs(y - ty);
            heap_.push_back({g + h, h, int32_t(i)});
            std::push_heap(heap_.begin(), heap_.end(), std::greater<>());
        };
        // The search stays within the pair's box widened by a margin, so that a pair walled in by wires
        // fails without flooding the whole page.
        const int32_t x1 = std::max(0, std::min(sx, tx) - kMargin),
                      x2 = std::min(w_ - 1, std::max(sx, tx) + kMargin);
        const int32_t y1 = std::max(0, std::min(sy, ty) - kMargin),
                      y2 = std::min(h_ - 1, std::max(sy, ty) + kMargin);
        push(sx, sy, 0, -1);
        const int dx[4] = {1, 0, -1, 0}, dy[4] = {0, 1, 0, -1};
        while (!heap_.empty()) {
            std::pop_heap(heap_.begin(), heap_.end(), std::greater<>());
            const auto [f, h, i] = heap_.back();
            heap_.pop_back();
            if (i == target) {
                // The wire blocks the cells it crosses for the pairs that follow; pins stay as they are.
                for (int32_t c = from_[size_t(i)]; c >= 0 && c != source; c = from_[size_t(c)])
                    if (blocked_[size_t(c)] == 0) blocked_[size_t(c)] = kWire;
                return true;
            }
            const int32_t g = g_[size_t(i)];
            if (f - h > g) continue;  // a stale entry
            const int32_t x = i % w_, y = i / w_;
            for (int k = 0; k < 4; ++k) {
                const int32_t nx = x + dx[k], ny = y + dy[k];
                if (nx < x1 || ny < y1 || nx > x2 || ny > y2) continue;
                const size_t ni = Index(nx, ny);
                if (blocked_[ni] && int32_t(ni) != target) continue;
                push(nx, ny, g + 1, i);
            }
        }
        return false;
    }

private:
    static constexpr uint8_t kBody = 1, kPin = 2, kWire = 3;
    static constexpr int32_t kMargin = kInch / kStep;  // grid cells
    size_t Index(int32_t x, int32_t y) const { return size_t(y) * size_t(w_) + size_t(x); }
    int32_t w_ = 0, h_ = 0;
    std::vector<uint8_t> base_, blocked_;
    std::vector<int32_t> g_, from_;
    std::vector<size_t> touched_;
    std::vector<std::tuple<int32_t, int32_t, int32_t>> heap_;  // (f, remaining distance, cell)
};

void BM_ProbeRouterPage(benchmark::State& state) {
    int32_t pairs = 0, routed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        pairs = BuildPage();
        state.ResumeTiming();
        routed = RouteWithProbes();
        benchmark::DoNotOptimize(routed);
    }
    state.counters["pairs"] = pairs;
    state.counters["routed"] = routed;
}
BENCHMARK(BM_ProbeRouterPage)->Unit(benchmark::kMillisecond);

void BM_PlainAStarPage(benchmark::State& state) {
    int32_t pairs = BuildPage();
    AStar astar;
    int32_t routed = 0;
    for (auto _ : state) {
        astar.Clear();
        routed = 0;
        for (int32_t n = R().pages[1].firstPair; n; n = R().nodes[n].nextPair) {
            const ScrNode& a = R().nodes[n];
            const ScrNode& b = R().nodes[a.partner];
            routed += astar.Route({a.x, a.y}, {b.x, b.y});
        }
        benchmark::DoNotOptimize(routed);
    }
    state.counters["pairs"] = pairs;
    state.counters["routed"] = routed;
}
BENCHMARK(BM_PlainAStarPage)->Unit(benchmark::kMillisecond);

// Prints the router's time as a ratio of the A* time of the same run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (!run.error_occurred && run.run_type == Run::RT_Iteration)
                ms_[run.run_name.function_name] = run.GetAdjustedRealTime();  // the unit is ms
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto probe = ms_.find("BM_ProbeRouterPage"), astar = ms_.find("BM_PlainAStarPage");
        if (probe != ms_.end() && astar != ms_.end() && astar->second > 0)
            std::printf(
                "\nRouter against A* on the same page: %.4g ms against %.4g ms = %.3g x its time (below 1: "
                "the router is ahead)\n",
                probe->second, astar->second, probe->second / astar->second);
    }

private:
    std::map<std::string, double> ms_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
