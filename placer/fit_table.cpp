#include "placer/fit_table.h"

#include <algorithm>
#include <bit>
#include <climits>

namespace oxl::placer {

namespace {

// The bits from..to-1 of a word (0 <= from < to <= 64).
uint64_t bitRange(std::size_t from, std::size_t to) {
    const uint64_t high = to == 64 ? ~uint64_t(0) : (uint64_t(1) << to) - 1;
    return high & ~((uint64_t(1) << from) - 1);
}

}  // namespace

bool FitTable::usable(const ObstacleList& own, const ObstacleList& other) {
    return !own.hasReversed() && !other.hasReversed();
}

std::size_t FitTable::bytesFor(const std::vector<int32_t>& xs, const std::vector<int32_t>& ys) {
    return xs.size() * ((ys.size() + 63) / 64) * sizeof(uint64_t);
}

void FitTable::Axis::init(const std::vector<int32_t>& v) {
    values = &v;
    start = v.empty() ? 0 : v.front();
    step = v.size() >= 2 ? int64_t(v[1]) - v[0] : 0;
    for (std::size_t i = 2; i < v.size() && step > 0; ++i)
        if (int64_t(v[i]) - v[i - 1] != step) step = 0;
}

FitTable::FitTable(const std::vector<int32_t>& xs, const std::vector<int32_t>& ys, const PoseShape& pose)
    : box_(pose.box), lowerLeft_(pose.lowerLeft) {
    x_.init(xs);
    y_.init(ys);
    words_ = (ys.size() + 63) / 64;
    columns_ = xs.size();
    bits_.assign(columns_ * words_, 0);
    if (pose.pads) pads_ = *pose.pads;
    for (const Rect& p : pads_)
        if (p.x1 < box_.x1 || p.x2 > box_.x2 || p.y1 < box_.y1 || p.y2 > box_.y2) padsInBox_ = false;
}

void FitTable::block(const Rect& shape, const Rect& obstacle) {
    // The list never finds a rectangle without area; one with both edge pairs reversed disables the table.
    if (obstacle.x1 >= obstacle.x2 || obstacle.y1 >= obstacle.y2) return;
    // The open interval of candidates at which the shape's interior meets the obstacle's, as in the test.
    const int64_t dx = lowerLeft_.x, dy = lowerLeft_.y;
    const std::size_t x1 = x_.firstAbove(int64_t(obstacle.x1) - shape.x2 + dx);
    const std::size_t x2 = x_.firstAtOrAbove(int64_t(obstacle.x2) - shape.x1 + dx);
    const std::size_t y1 = y_.firstAbove(int64_t(obstacle.y1) - shape.y2 + dy);
    const std::size_t y2 = y_.firstAtOrAbove(int64_t(obstacle.y2) - shape.y1 + dy);
    if (x1 >= x2 || y1 >= y2) return;
    const std::size_t w1 = y1 / 64, w2 = (y2 - 1) / 64;
    // Word by word, each over the columns side by side.
    for (std::size_t w = w1; w <= w2; ++w) {
        const uint64_t mask = bitRange(w == w1 ? y1 % 64 : 0, w == w2 ? (y2 - 1) % 64 + 1 : 64);
        uint64_t* word = &bits_[w * columns_];
        for (std::size_t x = x1; x < x2; ++x) word[x] |= mask;
    }
}

void FitTable::catchUp(const ObstacleList& own, const ObstacleList& other) {
    const std::vector<Rect>& ownRects = own.rects();
    for (; takenOwn_ < ownRects.size(); ++takenOwn_) block(box_, ownRects[takenOwn_]);
    const std::vector<Rect>& otherRects = other.rects();
    for (; takenOther_ < otherRects.size(); ++takenOther_) {
        const Rect& r = otherRects[takenOther_];
        // Where a pad meets r, the box meets the rectangle that holds r: those positions are marked already
        // (every rectangle of the own list is taken in first).
        if (const int32_t h = other.heldBy(takenOther_);
            padsInBox_ && h >= 0 && std::size_t(h) < ownRects.size() && holds(ownRects[std::size_t(h)], r))
            continue;
        for (const Rect& pad : pads_) block(pad, r);
    }
}

std::size_t FitTable::lastFree(std::size_t x, std::size_t from, std::size_t to) const {
    if (from >= to) return to;
    std::size_t w = (to - 1) / 64;
    const uint64_t* word = &bits_[w * columns_ + x];
    uint64_t free = ~*word & bitRange(0, (to - 1) % 64 + 1);
    const std::size_t first = from / 64;
    for (;;) {
        if (free != 0) {
            const std::size_t row = w * 64 + 63 - std::size_t(std::countl_zero(free));
            return row >= from ? row : to;
        }
        if (w-- == first) return to;
        word -= columns_;
        free = ~*word;
    }
}

int64_t FitTable::distanceToFree(Point p, int64_t below, int64_t enough) const {
    const std::vector<int32_t>& xs = *x_.values;
    const std::vector<int32_t>& ys = *y_.values;
    const std::size_t rows = ys.size();
    const std::size_t c0 = std::size_t(std::lower_bound(xs.begin(), xs.end(), p.x) - xs.begin());
    const std::size_t r0 = std::size_t(std::lower_bound(ys.begin(), ys.end(), p.y) - ys.begin());
    int64_t best = below;
    // Rows no nearer than the best distance found cannot better it: the scans stop short of them.
    std::size_t upEnd = rows, downFrom = 0;
    const auto boundRows = [&] {
        upEnd = std::max(r0, y_.firstAtOrAbove(int64_t(p.y) + best));
        downFrom = std::min(r0, y_.firstAbove(int64_t(p.y) - best));
    };
    if (best < (int64_t(1) << 40)) boundRows();
    // The nearest free row of a column, above p (r0 and up) or below it.
    const auto column = [&](std::size_t c, int64_t dx) {
        int64_t d = INT64_MAX;
        if (const std::size_t up = firstFree(c, r0, upEnd); up < upEnd) d = int64_t(ys[up]) - p.y;
        if (const std::size_t down = lastFree(c, downFrom, r0); down < r0)
            d = std::min(d, int64_t(p.y) - ys[down]);
        if (std::max(dx, d) >= best) return;
        best = std::max(dx, d);
        boundRows();
    };
    // Columns outward from p, the nearer side first, until both sides are farther than the best found.
    std::size_t right = c0,
                left = c0;  // the next column at or right of p, and the one past the next on its left
    for (;;) {
        const int64_t dRight = right < xs.size() ? int64_t(xs[right]) - p.x : INT64_MAX;
        const int64_t dLeft = left > 0 ? int64_t(p.x) - xs[left - 1] : INT64_MAX;
        if (std::min(dRight, dLeft) >= best || (best < below && best <= enough)) return best;
        if (dRight <= dLeft)
            column(right++, dRight);
        else
            column(--left, dLeft);
    }
}

}  // namespace oxl::placer
