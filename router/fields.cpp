// Field grid: which branches and components reach into each square field of the design area.
#include <algorithm>
#include <cstdlib>

#include "router/ops.h"

namespace oxl::router {

// Divides the design area into square fields and records in each one the branches and components
// that reach it. BuildFieldGrid sizes the grid from the design box, then enters the components,
// the net branches and the page outlines. All of them go through FieldOf, which numbers the fields
// row after row and gives -1 when there is no grid or the point lies outside it. Component lists
// are laid out once per build, whereas branches can be taken out and entered again one by one or
// for a net on the current page.
int64_t FieldOf(int32_t x, int32_t y) {
    const FieldGrid& g = R().grid;
    if (!g.built) return -1;
    int64_t dx = int64_t(x) - g.origin.x, dy = int64_t(y) - g.origin.y;
    if (dx < 0 || dy < 0) return -1;
    int64_t c = dx / g.fieldSize, rw = dy / g.fieldSize;
    if (c >= g.cols || rw >= g.rows) return -1;
    return rw * g.cols + c;
}

// Turns all four corners of the symbol's box and takes their extremes, because after a rotation
// two opposite corners no longer bound the shape. Rotation and mirroring act about the symbol's
// origin, so the component's position is added last.
Box ComponentBox(int32_t comp) {
    Router& r = R();
    const ScrComponent& c = r.comps[comp];
    const ScrSymbol& s = r.symbols[c.symbol];
    int32_t cx[4] = {s.box.x1, s.box.x1, s.box.x2, s.box.x2},
            cy[4] = {s.box.y1, s.box.y2, s.box.y2, s.box.y1};
    Box b{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (int i = 0; i < 4; ++i) {
        int32_t x = cx[i], y = cy[i];
        RotatePoint(x, y, c.angle, c.mirror);
        x += c.x;
        y += c.y;
        b.x1 = std::min(b.x1, x);
        b.y1 = std::min(b.y1, y);
        b.x2 = std::max(b.x2, x);
        b.y2 = std::max(b.y2, y);
    }
    return b;
}

static bool EnterBox(Box b, int32_t value) {
    FieldGrid& g = R().grid;
    int64_t s = FieldOf(b.x1, b.y1), e = FieldOf(b.x2, b.y2);
    if (s < 0 || e < 0) return false;
    // Row and column come back out of the field number: with 10 columns, fields 23 and 45 span
    // rows 2 to 4 and columns 3 to 5, nine fields in all.
    int64_t r0 = s / g.cols, c0 = s % g.cols, r1 = e / g.cols, c1 = e % g.cols;
    for (int64_t rw = r0; rw <= r1; ++rw)
        for (int64_t c = c0; c <= c1; ++c) {
            FieldList& l = g.cells[size_t(rw * g.cols + c)].branches;
            // Consecutive segments share a corner and so a field; the search keeps the branch from
            // being listed twice there.
            if (std::find(l.begin(), l.end(), value) == l.end()) l.push_back(value);
        }
    return true;
}

// Enters the components, in table order, up to the first whose box leaves the grid (false then): their
// boxes, the spans of the fields and runs they reach, and each field's list, laid out field after field.
static bool EnterComponents() {
    Router& r = R();
    FieldGrid& g = r.grid;
    const auto widen = [](Box& span, const Box& b) {
        span = {std::min(span.x1, b.x1), std::min(span.y1, b.y1), std::max(span.x2, b.x2),
                std::max(span.y2, b.y2)};
    };
    // Calls f(field) for every field the box reaches, row by row.
    const auto eachField = [&g](const Box& b, auto&& f) {
        const int64_t s = FieldOf(b.x1, b.y1), e = FieldOf(b.x2, b.y2);
        for (int64_t rw = s / g.cols; rw <= e / g.cols; ++rw)
            for (int64_t c = s % g.cols; c <= e % g.cols; ++c) f(rw, c);
    };
    // Counts go one slot too high, so that the running sum turns them into starts: counts 2, 0, 3
    // stand as 0, 2, 0, 3 and become 0, 2, 2, 5. The list of field f then runs from compFirst[f]
    // up to compFirst[f + 1].
    g.compFirst.assign(size_t(g.fields()) + 1, 0);
    // After a break this is the index of the component that left the grid, so the filling pass
    // below stops before it, just as the counting pass did.
    size_t entered = 1;
    bool ok = true;
    for (; entered < r.comps.size(); ++entered) {
        const Box b = ComponentBox(int32_t(entered));
        r.comps[entered].box = b;
        if (FieldOf(b.x1, b.y1) < 0 || FieldOf(b.x2, b.y2) < 0) {
            ok = false;
            break;
        }
        eachField(b, [&](int64_t rw, int64_t c) {
            ++g.compFirst[size_t(rw * g.cols + c) + 1];
            widen(g.cells[size_t(rw * g.cols + c)].compSpan, b);
            widen(g.rowRunSpans[size_t(rw * g.rowRuns() + c / FieldGrid::kSpanRun)], b);
            widen(g.colRunSpans[size_t(c * g.colRuns() + rw / FieldGrid::kSpanRun)], b);
            widen(g.rowBlockSpans[size_t(rw * g.rowBlocks() + c / FieldGrid::kSpanBlock)], b);
            widen(g.colBlockSpans[size_t(c * g.colBlocks() + rw / FieldGrid::kSpanBlock)], b);
        });
    }
    for (size_t f = 1; f < g.compFirst.size(); ++f) g.compFirst[f] += g.compFirst[f - 1];
    g.compEntries.resize(g.compFirst.back());
    // A copy of the starts serves as write positions, since compFirst itself must stay intact for
    // readers.
    std::vector<uint32_t> next(g.compFirst.begin(), g.compFirst.end() - 1);
    for (size_t c = 1; c < entered; ++c) {
        const ScrComponent& cp = r.comps[c];
        eachField(cp.box, [&](int64_t rw, int64_t col) {
            g.compEntries[next[size_t(rw * g.cols + col)]++] = {int32_t(c), cp.page, cp.box};
        });
    }
    CountMemory(
        int64_t(g.compFirst.capacity() * sizeof(uint32_t) + g.compEntries.capacity() * sizeof(FieldComp)));
    return ok;
}

// Gives false at the first segment that leaves the grid, with the earlier segments still entered.
// Without a grid there is nothing to do and the result is true.
bool EnterBranch(int32_t k) {
    Router& r = R();
    if (!r.grid.built) return true;
    int32_t b = r.branches[k].first;
    if (!b) return true;
    if (!r.bpoints[b].next)
        return EnterBox(NormBox({r.bpoints[b].x, r.bpoints[b].y}, {r.bpoints[b].x, r.bpoints[b].y}), k);
    for (; r.bpoints[b].next; b = r.bpoints[b].next) {
        const ScrBPoint& p = r.bpoints[b];
        const ScrBPoint& q = r.bpoints[p.next];
        if (!EnterBox(NormBox({p.x, p.y}, {q.x, q.y}), k)) return false;
    }
    return true;
}

// Finds the fields from the branch's present points, so it must run before those points are moved
// or unlinked; otherwise entries stay behind in the old fields.
void RemoveBranchFromGrid(int32_t k) {
    Router& r = R();
    if (!r.grid.built) return;
    // visit the fields of every segment and take the branch out
    const FieldGrid& g = r.grid;
    for (int32_t b = r.branches[k].first; b; b = r.bpoints[b].next) {
        const ScrBPoint& p = r.bpoints[b];
        const ScrBPoint& q = p.next ? r.bpoints[p.next] : p;
        Box bx = NormBox({p.x, p.y}, {q.x, q.y});
        int64_t s = FieldOf(bx.x1, bx.y1), e = FieldOf(bx.x2, bx.y2);
        // EnterBranch stops at the same segment, so nothing of this branch was entered beyond it.
        if (s < 0 || e < 0) return;
        int64_t r0 = s / g.cols, c0 = s % g.cols, r1 = e / g.cols, c1 = e % g.cols;
        for (int64_t rw = r0; rw <= r1; ++rw)
            for (int64_t c = c0; c <= c1; ++c) {
                r.grid.cells[size_t(rw * g.cols + c)].branches.erase(k);
            }
        if (!p.next) break;
    }
}

bool EnterNetOnPage(int32_t net) {
    Router& r = R();
    for (int32_t k = r.nets[net].firstBranch; k; k = r.branches[k].next)
        if (r.branches[k].page == r.curPage && !EnterBranch(k)) return false;
    return true;
}

void RemoveNetFromGrid(int32_t net) {
    Router& r = R();
    for (int32_t k = r.nets[net].firstBranch; k; k = r.branches[k].next)
        if (r.branches[k].page == r.curPage) RemoveBranchFromGrid(k);
}

bool BuildFieldGrid() {
    Router& r = R();
    FieldGrid& g = r.grid;
    g = FieldGrid{};
    Box b = r.designBox;
    int64_t ex = std::llabs(int64_t(b.x2) - b.x1), ey = std::llabs(int64_t(b.y2) - b.y1);
    // An axis with both ends at 0 counts as unset and gets this default extent; a zero extent
    // elsewhere gives a single field.
    if (ex == 0 && b.x1 == 0 && b.x2 == 0) ex = 81280000;
    if (ey == 0 && b.y1 == 0 && b.y2 == 0) ey = 81280000;
    g.origin = {b.x1, b.y1};
    // The extra field holds the far edge: an extent of exactly 3 fields puts its last point at
    // index 3, which needs a fourth column.
    g.cols = int32_t(ex / g.fieldSize + 1);
    g.rows = int32_t(ey / g.fieldSize + 1);
    // The grid grows with the design; only a grid far beyond any drawing area is refused.
    if (g.fields() > 4000000) {
        SetError(4, 2400);
        g = FieldGrid{};
        return false;
    }
    g.cells.assign(size_t(g.fields()), {});
    // An inverted box is neutral for the min and max in widen, so the first component sets all
    // four sides.
    const Box none{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    g.rowRunSpans.assign(size_t(g.rows * g.rowRuns()), none);
    g.colRunSpans.assign(size_t(g.cols * g.colRuns()), none);
    g.rowBlockSpans.assign(size_t(g.rows * g.rowBlocks()), none);
    g.colBlockSpans.assign(size_t(g.cols * g.colBlocks()), none);
    // This must be set before anything is entered: FieldOf answers -1 and EnterBranch skips its
    // work while it is false.
    g.built = true;
    CountMemory(g.fields() * int64_t(sizeof(FieldCell)) +
                int64_t(g.rowRunSpans.size() + g.colRunSpans.size() + g.rowBlockSpans.size() +
                        g.colBlockSpans.size()) *
                    int64_t(sizeof(Box)));
    if (!EnterComponents()) return false;
    for (size_t n = 1; n < r.nets.size(); ++n)
        for (int32_t k = r.nets[n].firstBranch; k; k = r.branches[k].next)
            if (!EnterBranch(k)) return false;
    for (size_t p = 1; p < r.pages.size(); ++p)
        if (r.pages[p].outline && !EnterBranch(r.pages[p].outline)) return false;
    r.visitedComps.assign(r.comps.size(), 0);
    return true;
}

}  // namespace oxl::router
