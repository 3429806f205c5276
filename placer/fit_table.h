// Where one pose of a footprint is blocked on one pair of grid lists, as bits, so that a search walks its
// windows by bit scans instead of an overlap test of the obstacle lists per position.
#pragma once

#include <algorithm>
#include <bit>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "placer/geometry.h"

namespace oxl::placer {

// A pose as the overlap test sees it: its box is tested against its own side's obstacles, its pads against
// the other side's; a candidate is the box's snapped lower-left corner, the origin is the candidate minus
// lowerLeft.
struct PoseShape {
    Rect box;
    Point lowerLeft;
    const std::vector<Rect>* pads = nullptr;
};

// The grid positions (every x of one list by every y of another) where the pose overlaps an obstacle, a
// column of bits per x. The obstacle lists only grow: the table remembers how many rectangles of each it
// has taken in and takes in the rest when asked. A bit is set exactly when the overlap test of the lists
// finds an obstacle at that position.
class FitTable {
public:
    // Lists whose rectangles are all upright (or empty, which the lists never index).
    static bool usable(const ObstacleList& own, const ObstacleList& other);
    // The bytes a table of these lists would take.
    static std::size_t bytesFor(const std::vector<int32_t>& xs, const std::vector<int32_t>& ys);

    FitTable(const std::vector<int32_t>& xs, const std::vector<int32_t>& ys, const PoseShape& pose);

    // Takes in the rectangles added since the last call.
    void catchUp(const ObstacleList& own, const ObstacleList& other);
    // The first row in [from, to) of column x where the pose fits; `to` when there is none.
    std::size_t firstFree(std::size_t x, std::size_t from, std::size_t to) const;
    // The last row in [from, to) of column x where the pose fits; `to` when there is none.
    std::size_t lastFree(std::size_t x, std::size_t from, std::size_t to) const;
    // Positions of the table's lists: the first column or row at or above a value, and the first above it.
    std::size_t columnAtOrAbove(int64_t x) const { return x_.firstAtOrAbove(x); }
    std::size_t columnAbove(int64_t x) const { return x_.firstAbove(x); }
    std::size_t rowAtOrAbove(int64_t y) const { return y_.firstAtOrAbove(y); }
    std::size_t rowAbove(int64_t y) const { return y_.firstAbove(y); }
    // The distance along x or y, whichever is larger, from p to the nearest position where the pose fits;
    // INT64_MAX when it fits nowhere. With a bound: `below` when that distance is not below it (the search
    // looks no farther). With `enough`: once a position below `below` and no farther than `enough` is found,
    // its distance, nearest or not (the caller only asks whether one lies that near).
    int64_t distanceToFree(Point p, int64_t below = INT64_MAX, int64_t enough = -1) const;

private:
    // Positions of a sorted list strictly between lo and hi: [first, end).
    struct Axis {
        const std::vector<int32_t>* values = nullptr;
        int64_t start = 0;
        int64_t step = 0;  // > 0: the list is start, start + step, ... and an index is a division
        void init(const std::vector<int32_t>& v);
        std::size_t firstAbove(int64_t lo) const;
        std::size_t firstAtOrAbove(int64_t hi) const;
        static int64_t floorDiv(int64_t a, int64_t b);
    };
    // Marks the candidates at which `shape` overlaps `obstacle`.
    void block(const Rect& shape, const Rect& obstacle);

    Axis x_, y_;
    std::size_t words_ = 0;  // words per column
    // Word w of column x is bits_[w * columns_ + x]: the columns lie side by side, so that marking an
    // obstacle or walking a window (neighbouring columns over the same rows) stays in a few cache lines
    // however many rows the board has. A set bit is a blocked position.
    std::size_t columns_ = 0;
    std::vector<uint64_t> bits_;
    Rect box_;
    Point lowerLeft_;
    std::vector<Rect> pads_;
    bool padsInBox_ = true;  // every pad lies in the box
    std::size_t takenOwn_ = 0, takenOther_ = 0;
};

// Inline, as the next ones: each obstacle taken in and each window walked asks them.
inline int64_t FitTable::Axis::floorDiv(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

inline std::size_t FitTable::Axis::firstAbove(int64_t lo) const {
    const std::size_t n = values->size();
    if (step > 0) {
        const int64_t i = Axis::floorDiv(lo - start, step) + 1;
        return std::size_t(std::clamp<int64_t>(i, 0, int64_t(n)));
    }
    if (lo >= INT32_MAX) return n;
    if (lo < INT32_MIN) return 0;
    return std::size_t(std::upper_bound(values->begin(), values->end(), int32_t(lo)) - values->begin());
}

inline std::size_t FitTable::Axis::firstAtOrAbove(int64_t hi) const {
    const std::size_t n = values->size();
    if (step > 0) {
        const int64_t i = -Axis::floorDiv(start - hi, step);  // the ceiling of (hi - start) / step
        return std::size_t(std::clamp<int64_t>(i, 0, int64_t(n)));
    }
    if (hi > INT32_MAX) return n;
    if (hi <= INT32_MIN) return 0;
    return std::size_t(std::lower_bound(values->begin(), values->end(), int32_t(hi)) - values->begin());
}

inline std::size_t FitTable::firstFree(std::size_t x, std::size_t from, std::size_t to) const {
    if (from >= to) return to;
    std::size_t w = from / 64;
    const uint64_t* word = &bits_[w * columns_ + x];
    uint64_t free = ~*word & (~uint64_t(0) << (from % 64));
    const std::size_t last = (to - 1) / 64;
    for (;;) {
        if (free != 0) {
            const std::size_t row = w * 64 + std::size_t(std::countr_zero(free));
            return row < to ? row : to;
        }
        if (++w > last) return to;
        word += columns_;
        free = ~*word;
    }
}

}  // namespace oxl::placer
