// Rectangles, regions of non-overlapping rectangles, quarter turns and the obstacle lists of the placer.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace oxl::placer {

struct Point {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const Point&) const = default;
};

// A closed rectangle, x1 <= x2 and y1 <= y2 once normalised.
struct Rect {
    int32_t x1 = 0;
    int32_t y1 = 0;
    int32_t x2 = 0;
    int32_t y2 = 0;
    bool operator==(const Rect&) const = default;
};

Rect normalised(const Rect& r);
Rect unite(const Rect& a, const Rect& b);
Rect widened(const Rect& r, int32_t dx, int32_t dy);
Rect moved(const Rect& r, int32_t dx, int32_t dy);
// Interiors overlap: rectangles that only touch do not.
bool overlaps(const Rect& a, const Rect& b);
// The common part of two closed rectangles; false when they have no point in common.
bool intersect(const Rect& a, const Rect& b, Rect& out);
int64_t area(const Rect& r);

// Quarter turns: code 0..3 for 0, 90, 180, 270 degrees counter-clockwise; side B then negates x.
Point turned(Point p, int rotation, bool sideB);
Rect turned(const Rect& r, int rotation, bool sideB);

// Rounding to multiples of the snap grid t (t >= 1).
int32_t snapTowardZero(int32_t v, int32_t t);
int32_t snapFloor(int32_t v, int32_t t);
int32_t snapCeil(int32_t v, int32_t t);

// A union of rectangles held as rectangles whose interiors do not overlap; the order of the rectangles is the
// order in which their areas were added, which fixes the order of the candidates taken from them.
class Region {
public:
    void add(const Rect& r);
    void clip(const Rect& bounds);
    Region intersected(const Region& other) const;
    bool empty() const { return rects_.empty(); }
    const std::vector<Rect>& rects() const { return rects_; }
    int64_t area() const;

private:
    std::vector<Rect> rects_;
};

// Whether outer, upright and with an area, holds all of inner.
bool holds(const Rect& outer, const Rect& inner);

// One side's obstacles. Rectangles are only ever added; a bucket index keeps the overlap test cheap on
// boards with thousands of placed components: buckets inside the area given are kept in one array by
// position (neighbours in memory), the few outside it by hash. The index takes in the rectangles added
// since the last overlap test when the next one comes: placement asks its fit tables instead, mostly.
class ObstacleList {
public:
    // The area where most obstacles lie (the board); rectangles already added are indexed again.
    void setArea(const Rect& area);
    // Room for `more` rectangles to come.
    void reserve(std::size_t more);
    // Adds r; heldBy is the index of a rectangle of the other side's list that holds r (the box of the
    // component a pad belongs to), or -1.
    void add(const Rect& r, int32_t heldBy = -1);
    // A rectangle whose interior overlaps the box's (which one, when several do, is unspecified); nullptr
    // when none does.
    const Rect* overlapping(const Rect& box) const;
    // Whether a rectangle with both edge pairs reversed was added (the overlap test still finds some).
    bool hasReversed() const { return reversed_; }
    const std::vector<Rect>& rects() const { return rects_; }
    // The heldBy given with rectangle i.
    int32_t heldBy(std::size_t i) const { return heldBy_[i]; }
    void clear();

private:
    static int64_t key(int32_t cx, int32_t cy) { return (int64_t(cx) << 32) ^ uint32_t(cy); }
    const std::vector<Rect>* bucket(int32_t cx, int32_t cy) const;
    void index(const Rect& r) const;
    std::vector<Rect> rects_;
    std::vector<int32_t> heldBy_;  // by rectangle
    bool reversed_ = false;
    int32_t cellX_ = 0, cellY_ = 0, columns_ = 0, rows_ = 0;  // the area's first bucket and bucket counts
    mutable std::size_t indexed_ = 0;                         // rectangles taken into the index
    mutable std::vector<std::vector<Rect>> grid_;             // by row, then column
    mutable std::unordered_map<int64_t, std::vector<Rect>> cells_;  // buckets outside the area
    mutable std::vector<Rect> large_;
};

}  // namespace oxl::placer
