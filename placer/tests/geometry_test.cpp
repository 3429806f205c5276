#include <gtest/gtest.h>

#include <random>

#include "placer/geometry.h"

using namespace oxl::placer;

TEST(PlacerGeometry, QuarterTurnsAndSides) {
    struct Case {
        int rotation;
        bool sideB;
        Point expected;
    };
    const Case cases[] = {{0, false, {3, 1}},  {1, false, {-1, 3}}, {2, false, {-3, -1}},
                          {3, false, {1, -3}}, {0, true, {-3, 1}},  {1, true, {1, 3}},
                          {2, true, {3, -1}},  {3, true, {-1, -3}}, {5, false, {-1, 3}}};
    for (const Case& c : cases) EXPECT_EQ(turned(Point{3, 1}, c.rotation, c.sideB), c.expected) << c.rotation;
    EXPECT_EQ(turned(Rect{-2, -1, 4, 1}, 1, false), (Rect{-1, -2, 1, 4}));
    EXPECT_EQ(turned(Rect{-2, -1, 4, 1}, 0, true), (Rect{-4, -1, 2, 1}));
}

TEST(PlacerGeometry, SnapRounding) {
    EXPECT_EQ(snapTowardZero(-15, 10), -10);
    EXPECT_EQ(snapTowardZero(15, 10), 10);
    EXPECT_EQ(snapFloor(-15, 10), -20);
    EXPECT_EQ(snapCeil(-15, 10), -10);
    EXPECT_EQ(snapCeil(15, 10), 20);
    EXPECT_EQ(snapFloor(20, 10), 20);
    EXPECT_EQ(snapTowardZero(7, 1), 7);
}

// A region keeps the union of what was added as rectangles whose interiors never overlap.
TEST(PlacerGeometry, RegionUnionIsDisjointAndKeepsTheArea) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int32_t> pos(0, 90), size(1, 30);
    for (int round = 0; round < 20; ++round) {
        Region region;
        std::vector<Rect> added;
        for (int i = 0; i < 12; ++i) {
            const int32_t x = pos(rng), y = pos(rng);
            added.push_back({x, y, x + size(rng), y + size(rng)});
            region.add(added.back());
        }
        const auto& rects = region.rects();
        for (std::size_t i = 0; i < rects.size(); ++i)
            for (std::size_t j = i + 1; j < rects.size(); ++j) ASSERT_FALSE(overlaps(rects[i], rects[j]));
        // Unit cells inside the union, counted directly.
        int64_t cells = 0;
        for (int32_t x = 0; x < 130; ++x)
            for (int32_t y = 0; y < 130; ++y) {
                const Rect cell{x, y, x + 1, y + 1};
                bool in = false;
                for (const Rect& a : added)
                    in = in || (a.x1 <= x && x + 1 <= a.x2 && a.y1 <= y && y + 1 <= a.y2);
                cells += in ? 1 : 0;
                (void)cell;
            }
        EXPECT_EQ(region.area(), cells);
    }
}

TEST(PlacerGeometry, RegionIntersectionAndClip) {
    Region a;
    a.add({0, 0, 10, 10});
    a.add({5, 5, 20, 20});
    Region b;
    b.add({8, 8, 30, 9});
    b.add({15, 0, 16, 30});
    const Region c = a.intersected(b);
    // The strip y 8..9 from x 8 to 20 and the column x 15..16 from y 5 to 20 share one unit.
    EXPECT_EQ(c.area(), 12 + 15 - 1);
    a.clip({0, 0, 6, 6});
    EXPECT_EQ(a.area(), 36);
    Region touching;
    touching.add({10, 0, 20, 10});
    Region left;
    left.add({0, 0, 10, 10});
    EXPECT_TRUE(left.intersected(touching).empty());
}

TEST(PlacerGeometry, ObstacleIndexAgreesWithPlainScan) {
    // Buckets by hash only, in an array over part of the range (the rest by hash) with rectangles added
    // before and after the area is given, and in an array over all of it.
    struct Case {
        const char* name;
        bool area;
        Rect bounds;
    };
    const Case cases[] = {{"hash only", false, {}},
                          {"part in the array", true, {-5000000, -8000000, 12000000, 9000000}},
                          {"all in the array", true, {-40000000, -40000000, 40000000, 40000000}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 rng(11);
        std::uniform_int_distribution<int32_t> pos(-20000000, 20000000), size(1, 3000000);
        ObstacleList list;
        std::vector<Rect> plain;
        for (int i = 0; i < 300; ++i) {
            if (c.area && i == 100) list.setArea(c.bounds);
            const int32_t x = pos(rng), y = pos(rng);
            const Rect r{x, y, x + size(rng), y + size(rng)};
            list.add(r);
            plain.push_back(r);
        }
        list.add({-30000000, -30000000, 30000000, -29000000});  // a long strip goes to the unindexed list
        plain.push_back({-30000000, -30000000, 30000000, -29000000});
        for (int i = 0; i < 2000; ++i) {
            const int32_t x = pos(rng), y = pos(rng) - 10000000;
            const Rect box{x, y, x + size(rng), y + size(rng)};
            bool expected = false;
            for (const Rect& r : plain) expected = expected || overlaps(r, box);
            const Rect* hit = list.overlapping(box);
            ASSERT_EQ(hit != nullptr, expected) << i;
            // The rectangle named is one that overlaps.
            if (hit) {
                ASSERT_TRUE(overlaps(*hit, box)) << i;
            }
        }
    }
    // Touching edges do not count as overlap.
    ObstacleList one;
    one.add({0, 0, 100, 100});
    EXPECT_EQ(one.overlapping({100, 0, 200, 100}), nullptr);
    ASSERT_NE(one.overlapping({99, 99, 200, 200}), nullptr);
    EXPECT_EQ(*one.overlapping({99, 99, 200, 200}), (Rect{0, 0, 100, 100}));
}
