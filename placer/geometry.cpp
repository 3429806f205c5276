/*
 * Does the placer's integer rectangle arithmetic and keeps two structures built on it. Region
 * holds a union as disjoint rectangles, so areas can be summed and regions intersected pair by
 * pair. ObstacleList defers its work: add just appends, and the next overlapping call files the
 * new rectangles into board buckets, hashed buckets or a list of large ones before it searches. In
 * both, rectangles that share no more than an edge count as separate.
 */
#include "placer/geometry.h"

#include <algorithm>

namespace oxl::placer {

namespace {

constexpr int64_t kCellSize = 1016000;  // 0.4 inch buckets
constexpr int64_t kMaxCellsPerRect = 256;

// Division rounds toward zero, so negative values with a remainder go one bucket down: -1 gives
// -1, not 0, and -1016000 gives -1 as well. Buckets left of the origin are thus as wide as the
// others.
int32_t cellOf(int32_t v) {
    const int64_t q = int64_t(v) / kCellSize;
    return int32_t((int64_t(v) % kCellSize != 0 && v < 0) ? q - 1 : q);
}

// Appends the parts of r that lie outside e (interiors), keeping r whole when they do not overlap.
void subtract(const Rect& r, const Rect& e, std::vector<Rect>& out) {
    if (!overlaps(r, e)) {
        out.push_back(r);
        return;
    }
    // The left and right strips take the full height of r; the lower and upper ones are cut to the
    // shared x range, so no two pieces overlap. With r {0,0,10,10} and e {4,4,6,6} the areas are
    // 40, 40, 8 and 8, which is 100 less the 4 of e.
    if (r.x1 < e.x1) out.push_back({r.x1, r.y1, e.x1, r.y2});
    if (e.x2 < r.x2) out.push_back({e.x2, r.y1, r.x2, r.y2});
    const int32_t mx1 = std::max(r.x1, e.x1);
    const int32_t mx2 = std::min(r.x2, e.x2);
    if (r.y1 < e.y1) out.push_back({mx1, r.y1, mx2, e.y1});
    if (e.y2 < r.y2) out.push_back({mx1, e.y2, mx2, r.y2});
}

}  // namespace

Rect normalised(const Rect& r) {
    return {std::min(r.x1, r.x2), std::min(r.y1, r.y2), std::max(r.x1, r.x2), std::max(r.y1, r.y2)};
}

Rect unite(const Rect& a, const Rect& b) {
    return {std::min(a.x1, b.x1), std::min(a.y1, b.y1), std::max(a.x2, b.x2), std::max(a.y2, b.y2)};
}

Rect widened(const Rect& r, int32_t dx, int32_t dy) {
    return {r.x1 - dx, r.y1 - dy, r.x2 + dx, r.y2 + dy};
}

Rect moved(const Rect& r, int32_t dx, int32_t dy) {
    return {r.x1 + dx, r.y1 + dy, r.x2 + dx, r.y2 + dy};
}

bool overlaps(const Rect& a, const Rect& b) {
    return a.x1 < b.x2 && b.x1 < a.x2 && a.y1 < b.y2 && b.y1 < a.y2;
}

bool intersect(const Rect& a, const Rect& b, Rect& out) {
    // out is written even on false, when its edges may be reversed. Squares {0,0,1,1} and
    // {5,5,6,6} give {5,5,1,1}, whose area is (-4)*(-4) = 16, so callers must check this result as
    // well as a positive area.
    out = {std::max(a.x1, b.x1), std::max(a.y1, b.y1), std::min(a.x2, b.x2), std::min(a.y2, b.y2)};
    return out.x1 <= out.x2 && out.y1 <= out.y2;
}

int64_t area(const Rect& r) {
    return int64_t(r.x2 - r.x1) * int64_t(r.y2 - r.y1);
}

Point turned(Point p, int rotation, bool sideB) {
    Point q = p;
    switch (rotation & 3) {
        case 1:
            q = {-p.y, p.x};
            break;
        case 2:
            q = {-p.x, -p.y};
            break;
        case 3:
            q = {p.y, -p.x};
            break;
        default:
            break;
    }
    // The mirror must follow the turn: (1,0) turned by 90 degrees and then mirrored is (0,1), the
    // other way round (0,-1).
    if (sideB) q.x = -q.x;
    return q;
}

Rect turned(const Rect& r, int rotation, bool sideB) {
    const Point a = turned(Point{r.x1, r.y1}, rotation, sideB);
    const Point b = turned(Point{r.x2, r.y2}, rotation, sideB);
    return normalised({a.x, a.y, b.x, b.y});
}

int32_t snapTowardZero(int32_t v, int32_t t) {
    return t > 1 ? (v / t) * t : v;
}

int32_t snapFloor(int32_t v, int32_t t) {
    if (t <= 1) return v;
    const int32_t s = (v / t) * t;
    // Truncation has already rounded negative values up: -7 on a grid of 5 gives -5, so one step
    // down yields -10.
    return s > v ? s - t : s;
}

int32_t snapCeil(int32_t v, int32_t t) {
    if (t <= 1) return v;
    const int32_t s = (v / t) * t;
    return s < v ? s + t : s;
}

void Region::add(const Rect& r) {
    if (oxl::placer::area(r) <= 0) return;
    std::vector<Rect> pieces{r};
    std::vector<Rect> next;
    // Each held rectangle is cut out of what remains of r, and just the remainder is stored.
    // Adding {5,0,15,10} to a region holding {0,0,10,10} appends {10,0,15,10}.
    for (const Rect& e : rects_) {
        next.clear();
        for (const Rect& p : pieces) subtract(p, e, next);
        pieces.swap(next);
        if (pieces.empty()) return;
    }
    rects_.insert(rects_.end(), pieces.begin(), pieces.end());
}

void Region::clip(const Rect& bounds) {
    std::vector<Rect> kept;
    for (const Rect& r : rects_) {
        Rect c;
        if (intersect(r, bounds, c) && oxl::placer::area(c) > 0) kept.push_back(c);
    }
    rects_.swap(kept);
}

Region Region::intersected(const Region& other) const {
    // Both sides are disjoint, so the pairwise parts are disjoint too.
    Region out;
    for (const Rect& a : rects_)
        for (const Rect& b : other.rects_) {
            Rect c;
            if (intersect(a, b, c) && oxl::placer::area(c) > 0) out.rects_.push_back(c);
        }
    return out;
}

int64_t Region::area() const {
    int64_t sum = 0;
    for (const Rect& r : rects_) sum += oxl::placer::area(r);
    return sum;
}

bool holds(const Rect& outer, const Rect& inner) {
    return outer.x1 < outer.x2 && outer.y1 < outer.y2 && outer.x1 <= inner.x1 && inner.x2 <= outer.x2 &&
           outer.y1 <= inner.y1 && inner.y2 <= outer.y2;
}

void ObstacleList::setArea(const Rect& area) {
    const Rect a = normalised(area);
    cellX_ = cellOf(a.x1);
    cellY_ = cellOf(a.y1);
    const int64_t columns = int64_t(cellOf(a.x2)) - cellX_ + 1, rows = int64_t(cellOf(a.y2)) - cellY_ + 1;
    // An area too large for one array (a board of kilometres) keeps every bucket by hash.
    const bool fits = columns * rows <= (int64_t(1) << 20);
    // Zero counts send each bucket lookup to the hash, because no column passes the range test.
    columns_ = fits ? int32_t(columns) : 0;
    rows_ = fits ? int32_t(rows) : 0;
    grid_.assign(std::size_t(columns_) * std::size_t(rows_), {});
    cells_.clear();
    large_.clear();
    indexed_ = 0;
}

void ObstacleList::reserve(std::size_t more) {
    rects_.reserve(rects_.size() + more);
    heldBy_.reserve(heldBy_.size() + more);
}

void ObstacleList::add(const Rect& r, int32_t heldBy) {
    rects_.push_back(r);
    heldBy_.push_back(heldBy);
    if (area(r) > 0 && r.x1 > r.x2) reversed_ = true;
}

void ObstacleList::index(const Rect& r) const {
    if (area(r) <= 0) return;  // touches nothing's interior
    const int32_t cx1 = cellOf(r.x1), cx2 = cellOf(r.x2), cy1 = cellOf(r.y1), cy2 = cellOf(r.y2);
    // A rectangle over 16 by 16 buckets is still filed in them; 17 by 16 would need 272 copies and
    // goes to the list that searches scan first.
    if (int64_t(cx2 - cx1 + 1) * int64_t(cy2 - cy1 + 1) > kMaxCellsPerRect) {
        large_.push_back(r);
        return;
    }
    for (int32_t cy = cy1; cy <= cy2; ++cy)
        for (int32_t cx = cx1; cx <= cx2; ++cx) {
            const int64_t col = int64_t(cx) - cellX_, row = int64_t(cy) - cellY_;
            if (col >= 0 && col < columns_ && row >= 0 && row < rows_)
                grid_[std::size_t(row * columns_ + col)].push_back(r);
            else
                cells_[key(cx, cy)].push_back(r);
        }
}

const std::vector<Rect>* ObstacleList::bucket(int32_t cx, int32_t cy) const {
    const int64_t col = int64_t(cx) - cellX_, row = int64_t(cy) - cellY_;
    if (col >= 0 && col < columns_ && row >= 0 && row < rows_)
        return &grid_[std::size_t(row * columns_ + col)];
    if (cells_.empty()) return nullptr;
    const auto it = cells_.find(key(cx, cy));
    return it == cells_.end() ? nullptr : &it->second;
}

const Rect* ObstacleList::overlapping(const Rect& box) const {
    // Must run before the search, or rectangles added since the last one would be missed. The
    // pointer returned leads into the index's own copies, so setArea, clear or a search after
    // another add can invalidate it.
    for (; indexed_ < rects_.size(); ++indexed_) index(rects_[indexed_]);
    for (const Rect& r : large_)
        if (overlaps(r, box)) return &r;
    const int32_t cx1 = cellOf(box.x1), cx2 = cellOf(box.x2), cy1 = cellOf(box.y1), cy2 = cellOf(box.y2);
    for (int32_t cy = cy1; cy <= cy2; ++cy)
        for (int32_t cx = cx1; cx <= cx2; ++cx)
            if (const std::vector<Rect>* cell = bucket(cx, cy))
                for (const Rect& r : *cell)
                    if (overlaps(r, box)) return &r;
    return nullptr;
}

void ObstacleList::clear() {
    reversed_ = false;
    rects_.clear();
    heldBy_.clear();
    // Keeps the array's size and the area's origin, so the list can be refilled without another
    // setArea.
    grid_.assign(grid_.size(), {});
    cells_.clear();
    large_.clear();
    indexed_ = 0;
}

}  // namespace oxl::placer
