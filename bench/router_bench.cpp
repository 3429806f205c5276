// Routing a page of a few hundred pin pairs: the router's line-probe search against an A* search over the
// routing grid of the same page by the router's rules (component boxes and pins blocked, the wires routed
// before crossed at right angles only), in alternating rounds; the line is the router's time over the A*'s
// (goal: below 1, the router ahead). The router does more per pair: it places the wire's bends and junctions
// in its data base; the A* only marks grid cells. A growth line routes a page of ten times the parts and
// pairs against the first one, in the same rounds (goal 11).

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

#include "bench/bench_run.h"
#include "router/ops.h"
#include "router/oxlschrt.h"

using namespace oxl::router;

namespace {

constexpr int32_t kInch = 2540000;
constexpr int32_t kStep = 50800;
constexpr int32_t kCols = 22, kRows = 16;  // parts on a 1-inch pitch
constexpr int32_t kWidth = 24 * kInch, kHeight = 18 * kInch;
// The larger page: ten times the parts (64 by 55), nearly as wide as high as the first.
constexpr int32_t kLargeCols = 64, kLargeRows = 55;

// A page of cols by rows two-pin parts with an inch around them; nets join pins of neighbouring parts.
// Returns the number of pairs.
int32_t BuildPage(int32_t cols = kCols, int32_t rows = kRows) {
    const int32_t width = (cols + 2) * kInch, height = (rows + 2) * kInch;
    SCR_DBaseFree();
    Router& r = R();
    r.step = kStep;
    r.preloadBits = 5;
    r.curPage = 1;
    int32_t pg = AddPage(1);
    AddOutline(pg, {{0, 0}, {0, height}, {width, height}, {width, 0}, {0, 0}}, {0, 1, 1, 1, 1});
    int32_t s = AddSymbol();
    AddSymbolEntry(s, 0, 0);
    AddSymbolEntry(s, 8 * kStep, 0);
    ScrItem body;
    body.kind = 4;
    body.v[0] = 2 * kStep, body.v[1] = -kStep, body.v[2] = 6 * kStep, body.v[3] = kStep;
    AddSymbolItem(s, body);
    std::vector<int32_t> comps;
    for (int32_t y = 0; y < rows; ++y)
        for (int32_t x = 0; x < cols; ++x)
            comps.push_back(AddComponent(int32_t(comps.size()) + 1, kInch + x * kInch, kInch + y * kInch,
                                         (x + y) % 3 == 0 ? 90 : 0, 0, s, 1));
    std::mt19937 rng(7);
    std::vector<bool> used(comps.size() * 2, false);
    auto pin = [&](int32_t c, int32_t e) { return size_t(c) * 2 + size_t(e - 1); };
    for (int32_t y = 0; y < rows; ++y)
        for (int32_t x = 0; x + 1 < cols; ++x) {
            // pin 2 of each part to pin 1 of a part in the next column, one row up or down now and then
            int32_t c = y * cols + x;
            int32_t ny = std::clamp(y + int32_t(rng() % 3) - 1, 0, rows - 1);
            int32_t d = ny * cols + x + 1;
            if (used[pin(d, 1)]) d = y * cols + x + 1;
            if (used[pin(d, 1)]) continue;
            used[pin(d, 1)] = true;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
            // GCC 12 falsely reports the string copies it inlines here (a known false positive).
            int32_t n = AddNet("N" + std::to_string(c), 0, c + 1);
#pragma GCC diagnostic pop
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

// A digest of every wire the run placed (branches in table order, their bends and flags), printed so that
// runs of different builds can be told to have placed the same wires.
uint64_t WireDigest() {
    uint64_t h = 1469598103934665603ull;
    const auto mix = [&h](int64_t v) {
        for (int i = 0; i < 8; ++i) h = (h ^ uint64_t((v >> (8 * i)) & 0xff)) * 1099511628211ull;
    };
    const Router& r = R();
    for (size_t k = 1; k < r.branches.size(); ++k) {
        const ScrBranch& b = r.branches[k];
        if (!b.used) continue;
        mix(int64_t(k)), mix(b.kind), mix(b.net), mix(b.page), mix(b.group);
        for (int32_t p = b.first; p; p = r.bpoints[size_t(p)].next)
            mix(p), mix(r.bpoints[size_t(p)].x), mix(r.bpoints[size_t(p)].y), mix(r.bpoints[size_t(p)].flags);
    }
    return h;
}

// A best-effort A* over the routing grid by the router's own rules: 4 neighbours, Manhattan heuristic, ties
// broken toward the goal (the smaller remaining distance first), one heap kept across the pairs, the search
// kept to an inch around the pair. Component boxes are blocked, pins of other pairs too. A wire routed
// before may be crossed at a right angle, as the router crosses it: a step onto a straight stretch of wire
// goes on straight over it (a crossing), never along it or turning on it; its corners and crossings are
// blocked.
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
            const ScrNode& a = R().nodes[n];
            const ScrNode& b = R().nodes[a.partner];
            for (const ScrNode* node : {&a, &b}) base_[Index(node->x / kStep, node->y / kStep)] = kPin;
            pairs_.push_back({{a.x, a.y}, {b.x, b.y}});
        }
        heap_.reserve(base_.size());
    }
    // Every pair of the page on a fresh page (no wires yet); returns the pairs routed.
    int32_t RouteAll() {
        blocked_ = base_;
        int32_t routed = 0;
        for (const auto& [a, b] : pairs_) routed += Route(a, b);
        return routed;
    }
    int32_t Pairs() const { return int32_t(pairs_.size()); }

private:
    static constexpr uint8_t kBody = 1, kPin = 2, kWire = 3, kWireH = 4, kWireV = 5;
    static constexpr int32_t kMargin = kInch / kStep;  // grid cells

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
                Lay(i, source);
                return true;
            }
            const int32_t g = g_[size_t(i)];
            if (f - h > g) continue;  // a stale entry
            const int32_t x = i % w_, y = i / w_;
            for (int k = 0; k < 4; ++k) {
                int32_t nx = x + dx[k], ny = y + dy[k], steps = 1;
                // Over wires that run across this step, straight on to the first free cell.
                const uint8_t across = dx[k] != 0 ? kWireV : kWireH;
                while (nx >= x1 && ny >= y1 && nx <= x2 && ny <= y2 && blocked_[Index(nx, ny)] == across)
                    nx += dx[k], ny += dy[k], ++steps;
                if (nx < x1 || ny < y1 || nx > x2 || ny > y2) continue;
                const size_t ni = Index(nx, ny);
                if (blocked_[ni] && int32_t(ni) != target) continue;
                push(nx, ny, g + steps, i);
            }
        }
        return false;
    }

    // Lays the wire found from the target back to the source: its straight stretches may be crossed later,
    // its corners and crossings block. Pins stay as they are.
    void Lay(int32_t target, int32_t source) {
        int32_t next = target;
        for (int32_t c = from_[size_t(target)]; c >= 0; next = c, c = from_[size_t(c)]) {
            const int32_t prev = from_[size_t(c)];
            const int32_t cx = c % w_, cy = c / w_, nx = next % w_, ny = next / w_;
            // The cells jumped over between c and next were crossed: they block from now on.
            const int32_t sx = (nx > cx) - (nx < cx), sy = (ny > cy) - (ny < cy);
            for (int32_t x = cx + sx, y = cy + sy; x != nx || y != ny; x += sx, y += sy)
                blocked_[Index(x, y)] = kWire;
            if (c == source || prev < 0) break;
            if (blocked_[size_t(c)] != 0) continue;
            const int32_t px = prev % w_, py = prev / w_;
            if (py == cy && ny == cy)
                blocked_[size_t(c)] = kWireH;
            else if (px == cx && nx == cx)
                blocked_[size_t(c)] = kWireV;
            else
                blocked_[size_t(c)] = kWire;
        }
    }

    size_t Index(int32_t x, int32_t y) const { return size_t(y) * size_t(w_) + size_t(x); }
    int32_t w_ = 0, h_ = 0;
    std::vector<uint8_t> base_, blocked_;
    std::vector<int32_t> g_, from_;
    std::vector<size_t> touched_;
    std::vector<std::tuple<int32_t, int32_t, int32_t>> heap_;  // (f, remaining distance, cell)
    std::vector<std::pair<Pt, Pt>> pairs_;
};

}  // namespace

int main() {
    using namespace oxl::bench;
    const int32_t pairs = BuildPage();
    AStar astar;
    int32_t byRouter = 0, byAStar = 0, largePairs = 0, byRouterLarge = 0;
    // A fresh page of cols by rows parts routed whole, timed without the page's building.
    std::map<int32_t, uint64_t> digests;  // by the page's part count
    auto route = [&digests](int32_t cols, int32_t rows, int32_t& pageCount, int32_t& routed) {
        return [cols, rows, &pageCount, &routed, &digests] {
            pageCount = BuildPage(cols, rows);
            const double t = secondsOf([&] { routed = RouteWithProbes(); });
            digests[cols * rows] = WireDigest();
            return t;
        };
    };
    int32_t smallPairs = 0;
    compareRounds(
        "router page / A* by the router's rules", route(kCols, kRows, smallPairs, byRouter),
        [&] { return secondsOf([&] { byAStar = astar.RouteAll(); }); }, 1, 7);
    std::printf("pairs %d: the router routed %d, the A* %d\n", pairs, byRouter, byAStar);
    growthRounds("router page of 10x the parts / 1x", route(kCols, kRows, smallPairs, byRouter),
                 route(kLargeCols, kLargeRows, largePairs, byRouterLarge), 11, 5);
    std::printf("pairs %d and %d: the router routed %d and %d\n", pairs, largePairs, byRouter, byRouterLarge);
    for (const auto& [parts, digest] : digests)
        std::printf("wires of the page of %d parts: digest %016llx\n", parts, (unsigned long long)digest);
    SCR_DBaseFree();
    return 0;
}
