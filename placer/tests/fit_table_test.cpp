#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>

#include "placer/fit_table.h"

using namespace oxl::placer;

namespace {

constexpr int32_t kStep = 254000;

// Whether the pose fits at the candidate, asked of the lists one rectangle at a time as the search does.
bool fitsByLists(const PoseShape& pose, const ObstacleList& own, const ObstacleList& other, Point c) {
    const int32_t ox = c.x - pose.lowerLeft.x, oy = c.y - pose.lowerLeft.y;
    if (own.overlapping(moved(pose.box, ox, oy))) return false;
    for (const Rect& pad : *pose.pads)
        if (other.overlapping(moved(pad, ox, oy))) return false;
    return true;
}

// An even grid of the step given, or an uneven one.
std::vector<int32_t> gridOf(bool even, std::mt19937& rng, int32_t step = kStep) {
    std::vector<int32_t> v;
    std::uniform_int_distribution<int32_t> gap(1, 12);
    for (int32_t x = -2 * kStep; x <= 40 * kStep; x += even ? step : gap(rng) * kStep / 4) v.push_back(x);
    return v;
}

}  // namespace

// The table answers at every grid position what the overlap test of the lists answers, as obstacles
// keep coming (some pads inside a box of the own list, some apart, edges meeting candidates exactly), and
// its distance to the nearest free position is the one a look at every position finds.
TEST(PlacerFitTable, AgreesWithTheListsAtEveryPosition) {
    const struct {
        const char* name;
        bool evenGrid;
        bool padOutsideBox;
        int32_t rowStep;  // a fine one gives columns of several words
    } cases[] = {{"even grid", true, false, kStep},
                 {"uneven grid", false, false, kStep},
                 {"pad past the box", true, true, kStep},
                 {"rows over several words", true, false, kStep / 4}};
    for (const auto& c : cases) {
        std::mt19937 rng(11);
        const std::vector<int32_t> xs = gridOf(c.evenGrid, rng), ys = gridOf(c.evenGrid, rng, c.rowStep);
        const std::vector<Rect> pads{{-300000, -200000, -200000, -100000},
                                     {200000, 100000, 300000, c.padOutsideBox ? 400000 : 200000}};
        const PoseShape pose{{-381000, -254000, 381000, 254000}, {-381000, -254000}, &pads};
        ObstacleList own, other;
        own.setArea({0, 0, 30 * kStep, 30 * kStep});
        other.setArea({0, 0, 30 * kStep, 30 * kStep});
        FitTable table(xs, ys, pose);
        std::uniform_int_distribution<int32_t> at(-4 * 10, 44 * 10), extent(1, 30);
        const auto randomRect = [&] {
            const int32_t x = at(rng) * kStep / 10, y = at(rng) * kStep / 10;
            return Rect{x, y, x + extent(rng) * kStep / 10, y + extent(rng) * kStep / 10};
        };
        for (int batch = 0; batch < 6; ++batch) {
            for (int i = 0; i < 12; ++i) {
                const Rect box = randomRect();
                const int32_t at = int32_t(own.rects().size());
                own.add(box);
                // A pad of the placed part lies in its box; a rectangle said to lie in one that does not
                // hold it is taken in all the same.
                other.add({box.x1, box.y1, std::min(box.x2, box.x1 + kStep / 5),
                           std::min(box.y2, box.y1 + kStep / 5)},
                          at);
                if (i % 3 == 0) other.add(randomRect(), i % 2 == 0 ? at : -1);
                if (i % 5 == 0) own.add({box.x1, box.y1, box.x1, box.y2});  // no area: never found
            }
            table.catchUp(own, other);
            std::size_t free = 0;
            for (std::size_t x = 0; x < xs.size(); ++x)
                for (std::size_t y = 0; y < ys.size(); ++y) {
                    const bool fits = fitsByLists(pose, own, other, {xs[x], ys[y]});
                    free += fits ? 1 : 0;
                    ASSERT_EQ(table.firstFree(x, y, y + 1) == y, fits) << c.name << " batch " << batch;
                }
            ASSERT_GT(free, 0u) << c.name;
            // Scans over longer runs of a column, both ways.
            std::uniform_int_distribution<std::size_t> row(0, ys.size());
            for (std::size_t x = 0; x < xs.size(); ++x) {
                std::size_t from = row(rng), to = row(rng);
                if (from > to) std::swap(from, to);
                std::size_t first = to, last = to;
                for (std::size_t y = from; y < to; ++y)
                    if (fitsByLists(pose, own, other, {xs[x], ys[y]})) {
                        if (first == to) first = y;
                        last = y;
                    }
                ASSERT_EQ(table.firstFree(x, from, to), first) << c.name;
                ASSERT_EQ(table.lastFree(x, from, to), last) << c.name;
            }
            for (int i = 0; i < 20; ++i) {
                const Point p{at(rng) * kStep / 10 + 777, at(rng) * kStep / 10};
                int64_t nearest = INT64_MAX;
                for (int32_t x : xs)
                    for (int32_t y : ys)
                        if (fitsByLists(pose, own, other, {x, y}))
                            nearest = std::min<int64_t>(nearest, std::max(std::llabs(int64_t(x) - p.x),
                                                                          std::llabs(int64_t(y) - p.y)));
                ASSERT_EQ(table.distanceToFree(p), nearest) << c.name;
                // Asked only whether a position lies within a reach: one within it is answered by some
                // distance within it, a nearest one past it exactly.
                for (const int64_t reach : {int64_t(0), int64_t(kStep / 2), int64_t(kStep) * 3}) {
                    const int64_t d = table.distanceToFree(p, INT64_MAX, reach);
                    if (nearest <= reach) {
                        ASSERT_GE(d, nearest) << c.name;
                        ASSERT_LE(d, reach) << c.name;
                    } else {
                        ASSERT_EQ(d, nearest) << c.name;
                    }
                    // A bound within the reach: the bound itself is no position found within the reach.
                    if (nearest < INT64_MAX) {
                        ASSERT_EQ(table.distanceToFree(p, nearest + 1, reach + nearest + 1), nearest)
                            << c.name;
                        ASSERT_EQ(table.distanceToFree(p, nearest, reach + nearest), nearest) << c.name;
                    }
                }
            }
        }
    }
}

// Lists holding a rectangle with both edge pairs reversed are found by the overlap test in a way the table
// does not follow: no table is made for them.
TEST(PlacerFitTable, ListsWithReversedRectanglesAreNotUsable) {
    ObstacleList own, other;
    own.add({0, 0, 10, 10});
    other.add({0, 0, 0, 10});  // no area: harmless
    EXPECT_TRUE(FitTable::usable(own, other));
    other.add({10, 10, 0, 0});
    EXPECT_FALSE(FitTable::usable(own, other));
    EXPECT_FALSE(FitTable::usable(other, own));
    other.clear();
    EXPECT_TRUE(FitTable::usable(own, other));
}
