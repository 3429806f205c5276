// Pair path search: line probes from both ends around component clusters, crossings of the probes, and the
// clean-up and placement of the path that a crossing gives.
#include <algorithm>
#include <cstdlib>

#include "router/ops.h"

namespace oxl::router {

namespace {

// The four limits act differently when reached. Too many obstacles or probe nodes raise an error
// and fail the search, a full crossing list simply stops taking crossings, and a path over its
// limit is dropped in favour of the next crossing.
constexpr size_t kObstacleCap = 1999;
constexpr size_t kProbeCap = 499;
constexpr size_t kCrossingCap = 199;
constexpr size_t kPathCap = 499;

// ---------------------------------------------------------------- obstacle gathering

Box GridExtent() {
    // The far corner is inclusive, hence the -1. The product is formed in 64 bits and clamped,
    // because columns times field size can pass the 32-bit range.
    const FieldGrid& g = R().grid;
    int64_t x2 = int64_t(g.origin.x) + int64_t(g.cols) * g.fieldSize - 1;
    int64_t y2 = int64_t(g.origin.y) + int64_t(g.rows) * g.fieldSize - 1;
    return {g.origin.x, g.origin.y, int32_t(std::min<int64_t>(x2, INT32_MAX)),
            int32_t(std::min<int64_t>(y2, INT32_MAX))};
}

// A negative m shrinks the box. The search relies on this: with a margin of -1 a component loses
// one unit on each side, so a line running exactly on its edge does not meet it.
Box Grow(Box b, int32_t m) {
    return {b.x1 - m, b.y1 - m, b.x2 + m, b.y2 + m};
}

// A component counts as visited while its mark equals r.visitStamp, so raising the stamp clears
// all marks at once. New entries start at 0. The branch marks below share the same stamp, so a
// fresh wire gathering also ends the validity of the component marks.
std::vector<int32_t>& CompMarks() {
    Router& r = R();
    if (r.visitedComps.size() < r.comps.size()) r.visitedComps.resize(r.comps.size(), 0);
    return r.visitedComps;
}
std::vector<int32_t>& BranchMarks() {
    Router& r = R();
    if (r.visitedBranches.size() < r.branches.size()) r.visitedBranches.resize(r.branches.size(), 0);
    return r.visitedBranches;
}

// Walks the fields of r (clipped); false when r is outside the grid (nothing to walk).
template <class F>
bool WalkFields(Box b, F&& f) {
    // The callback gets a field index and returns false to stop the walk. An early stop still
    // returns true here, so callers keep their own success flag.
    Router& r = R();
    if (!r.grid.built) return false;
    Box e = GridExtent();
    if (!BoxesMeet(b, e)) return false;
    // Clipping keeps the column and row numbers inside the grid; without it the index passed to f
    // could point outside the cells.
    b.x1 = std::max(b.x1, e.x1);
    b.y1 = std::max(b.y1, e.y1);
    b.x2 = std::min(b.x2, e.x2);
    b.y2 = std::min(b.y2, e.y2);
    const FieldGrid& g = r.grid;
    int64_t c0 = (int64_t(b.x1) - g.origin.x) / g.fieldSize, c1 = (int64_t(b.x2) - g.origin.x) / g.fieldSize;
    int64_t r0 = (int64_t(b.y1) - g.origin.y) / g.fieldSize, r1 = (int64_t(b.y2) - g.origin.y) / g.fieldSize;
    for (int64_t rw = r0; rw <= r1; ++rw)
        for (int64_t c = c0; c <= c1; ++c)
            if (!f(size_t(rw * g.cols + c))) return true;
    return true;
}

// Id 0 stands for "no component", and an empty slot in r.excluded is 0 too, hence the first test.
bool IsExcluded(int32_t comp) {
    return comp && (comp == R().excluded[0] || comp == R().excluded[1]);
}

}  // namespace

// Appends the components of the current page whose box, grown by r.margin, meets rect. With
// keepVisited the stamp stays, so components seen by earlier calls are passed over and the list
// receives new ones only. On overflow it sets an error and returns false, leaving the entries
// collected so far in the list.
bool GatherComponents(std::vector<Obstacle>& list, Box rect, bool keepVisited, size_t cap, bool passFar) {
    Router& r = R();
    rect = NormBox({rect.x1, rect.y1}, {rect.x2, rect.y2});
    auto& marks = CompMarks();
    if (!keepVisited) ++r.visitStamp;
    bool ok = true;
    WalkFields(rect, [&](size_t f) {
        if (passFar) {
            // Compares the field's joint component span, widened by the margin, with rect and
            // skips the field without reading its entries. Components skipped this way are not
            // marked as visited, which matters to a caller that continues with keepVisited.
            const Box& s = r.grid.cells[f].compSpan;
            const int64_t m = r.margin;
            if (s.x1 - m > rect.x2 || s.x2 + m < rect.x1 || s.y1 - m > rect.y2 || s.y2 + m < rect.y1)
                return true;
        }
        const FieldComp* first = r.grid.compEntries.data() + r.grid.compFirst[f];
        // Entries are read from last to first, and this decides the order of the obstacles in the
        // list.
        for (const FieldComp* it = r.grid.compEntries.data() + r.grid.compFirst[f + 1]; it != first;) {
            const FieldComp& cp = *--it;
            const int32_t c = cp.comp;
            if (cp.page != r.curPage || IsExcluded(c) || marks[size_t(c)] == r.visitStamp) continue;
            // Marked before the box test: a component listed in several fields is judged once, and
            // one that misses rect is not looked at again under this stamp.
            marks[size_t(c)] = r.visitStamp;
            Box b = Grow(cp.box, r.margin);
            if (!BoxesMeet(b, rect)) continue;
            if (list.size() >= cap) {
                SetError(3, 1920);
                ok = false;
                return false;
            }
            Obstacle o;
            o.kind = 1;
            o.id = c;
            o.x1 = b.x1, o.y1 = b.y1, o.x2 = b.x2, o.y2 = b.y2;
            list.push_back(o);
        }
        return true;
    });
    return ok;
}

// Appends single wire segments, not whole branches. In such an obstacle id is the segment's first
// point, from which the second is reached through next, and branch is the owning branch. Unlike
// component boxes, segment boxes are not grown by the margin.
bool GatherWires(std::vector<Obstacle>& list, Box rect, bool keepVisited, size_t cap) {
    Router& r = R();
    rect = NormBox({rect.x1, rect.y1}, {rect.x2, rect.y2});
    auto& marks = BranchMarks();
    if (!keepVisited) ++r.visitStamp;
    bool ok = true;
    WalkFields(rect, [&](size_t f) {
        const FieldList& l = r.grid.cells[f].branches;
        for (const int32_t* it = l.end(); it != l.begin();) {
            const int32_t k = *--it;
            if (!r.branches[k].used || r.branches[k].page != r.curPage || marks[k] == r.visitStamp) continue;
            // One mark for the whole branch is enough, since the loop below tests all its segments
            // against the full rect and not just against this field.
            marks[k] = r.visitStamp;
            // The walk stops at the last point, which has no next and so starts no segment.
            for (int32_t b = r.branches[k].first; b && r.bpoints[b].next; b = r.bpoints[b].next) {
                const ScrBPoint& p = r.bpoints[b];
                const ScrBPoint& q = r.bpoints[p.next];
                Box sb = NormBox({p.x, p.y}, {q.x, q.y});
                if (!BoxesMeet(sb, rect)) continue;
                if (list.size() >= cap) {
                    SetError(3, 1920);
                    ok = false;
                    return false;
                }
                Obstacle o;
                o.kind = 2;
                o.id = b;
                o.branch = k;
                o.x1 = sb.x1, o.y1 = sb.y1, o.x2 = sb.x2, o.y2 = sb.y2;
                list.push_back(o);
            }
        }
        return true;
    });
    return ok;
}

namespace {

// For an empty list, or one where all ids are 0 and onlyWithId is set, the result is an inverted
// box with its minimum above its maximum. Callers check for that case beforehand. Obstacles with
// id 0 are those ComputePinEscape has dropped from its cluster.
Box BoundsOf(const std::vector<Obstacle>& l, bool onlyWithId = false) {
    Box b{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (const Obstacle& o : l) {
        if (onlyWithId && !o.id) continue;
        b.x1 = std::min(b.x1, o.x1);
        b.y1 = std::min(b.y1, o.y1);
        b.x2 = std::max(b.x2, o.x2);
        b.y2 = std::max(b.y2, o.y2);
    }
    return b;
}

// Grows a cluster until it is stable: gather what meets rect, widen rect to the bounds of
// everything found, gather again. Since visited marks are kept, an empty scratch list means
// nothing new was reached. An empty cluster is a success and leaves rect as given. A cluster still
// growing after 50 rounds gives false without setting an error.
bool CollectObstacleCluster(std::vector<Obstacle>& cluster, Box& rect) {
    Router& r = R();
    cluster.clear();
    // Every field is read: a component seen and left by one gathering is left by the cluster's next ones.
    if (!GatherComponents(cluster, rect, false, kObstacleCap, false)) return false;
    if (cluster.empty()) return true;
    rect = BoundsOf(cluster);
    for (int step = 0; step < 50; ++step) {
        std::vector<Obstacle> scratch;
        if (!GatherComponents(scratch, rect, true, kObstacleCap, false)) return false;
        if (scratch.empty()) return true;
        for (const Obstacle& o : scratch) {
            if (cluster.size() >= kObstacleCap) {
                SetError(3, 1920);
                return false;
            }
            cluster.push_back(o);
            rect = BoundsOf(cluster);
        }
    }
    (void)r;
    return false;
}

// ---------------------------------------------------------------- probes

struct ProbeNode {
    int32_t flags = 0;  // 2 turn point, 4 line origin, 8 open
    int32_t dir = 0;
    Pt p{};
    int32_t parent = 0, end = 0, side2 = 0;
};

struct ProbeTree {
    // Slot 0 is filled with a dummy so that index 0 can mean "no node".
    std::vector<ProbeNode> n{1};
    int32_t root1 = 0, root2 = 0;
    // Returns the index of a new node, or 0 with an error once 499 nodes are in use. Adding a node
    // may move the vector's storage, so references into n must not be used across a call;
    // ExtendProbe works with indices for this reason.
    int32_t Take() {
        if (n.size() > kProbeCap) {
            SetError(30, 3000);
            return 0;
        }
        n.emplace_back();
        return int32_t(n.size()) - 1;
    }
};

// a and b are the indices of the crossing lines in their two trees. The cost is the path length
// from one root through p to the other root, and the search later sets it to 0 to mark the
// crossing as used.
struct Crossing {
    Pt p{};
    int32_t a = 0, b = 0;
    int64_t cost = 0;
};

// Nearest component box that the ray from o in direction d meets.
bool CastProbeRay(Pt o, int32_t d, Pt& stop, Box& hit) {
    Router& r = R();
    const FieldGrid& g = r.grid;
    // An origin outside the grid hits nothing, which makes the probe line an open one.
    int64_t f = FieldOf(o.x, o.y);
    if (f < 0) return false;
    int64_t row = f / g.cols, col = f % g.cols;
    int64_t best = INT64_MAX;
    int32_t dx = kDx[d], dy = kDy[d];
    for (int64_t step = 0;; ++step) {
        int64_t c = col + dx * step, rw = row + dy * step;
        if (c < 0 || c >= g.cols || rw < 0 || rw >= g.rows) break;
        // distance from the origin to the near edge of this field along the ray
        int64_t fieldStart;
        if (dx > 0)
            fieldStart = g.origin.x + c * g.fieldSize - o.x;
        else if (dx < 0)
            fieldStart = o.x - (g.origin.x + (c + 1) * int64_t(g.fieldSize) - 1);
        else if (dy > 0)
            fieldStart = g.origin.y + rw * g.fieldSize - o.y;
        else
            fieldStart = o.y - (g.origin.y + (rw + 1) * int64_t(g.fieldSize) - 1);
        // Once a hit is known, a field may be ignored when even a box starting at its near edge
        // and grown by the margin would lie farther away than that hit. Stopping at the first
        // field with a hit would be too early, as the next field can hold a box whose margin
        // reaches back further.
        if (best != INT64_MAX && fieldStart - r.margin - 1 > best) break;
        // No component of the field (of its run of fields) reaches the ray's line once grown by the margin:
        // nothing to read there.
        const int64_t across = dx != 0 ? o.y : o.x;
        const auto misses = [&](const Box& span) {
            const int64_t low = dx != 0 ? span.y1 : span.x1, high = dx != 0 ? span.y2 : span.x2;
            return across < low - r.margin || across > high + r.margin;
        };
        // One of dx and dy is 0, so their sum is the sign of the movement along the ray's axis.
        const int64_t at = dx != 0 ? c : rw, sense = dx + dy;
        // to the last field of the stretch of `length` fields along the ray that holds this one
        const auto toStretchEnd = [&](int64_t length) {
            const int64_t first = at / length * length;
            // Leaves step on the stretch's last field so that the loop's own increment enters the
            // next stretch. With length 8 and field 10, a ray in the positive direction adds 5 to
            // reach 15 and goes on at 16; in the negative direction it adds 2 to reach 8 and goes
            // on at 7.
            step += ((sense > 0 ? first + length - 1 : first) - at) * sense;
        };
        // The spans are tested from coarse to fine: block, run, then the single field. A miss on a
        // coarse span saves reading all the fields under it.
        if (misses(dx != 0 ? g.rowBlockSpans[size_t(rw * g.rowBlocks() + c / FieldGrid::kSpanBlock)]
                           : g.colBlockSpans[size_t(c * g.colBlocks() + rw / FieldGrid::kSpanBlock)])) {
            toStretchEnd(FieldGrid::kSpanBlock);
            continue;
        }
        if (misses(dx != 0 ? g.rowRunSpans[size_t(rw * g.rowRuns() + c / FieldGrid::kSpanRun)]
                           : g.colRunSpans[size_t(c * g.colRuns() + rw / FieldGrid::kSpanRun)])) {
            toStretchEnd(FieldGrid::kSpanRun);
            continue;
        }
        if (misses(g.cells[size_t(rw * g.cols + c)].compSpan)) continue;
        const size_t field = size_t(rw * g.cols + c);
        const FieldComp* first = g.compEntries.data() + g.compFirst[field];
        for (const FieldComp* it = g.compEntries.data() + g.compFirst[field + 1]; it != first;) {
            const FieldComp& cp = *--it;
            if (cp.page != r.curPage) continue;
            Box b = Grow(cp.box, r.margin);
            int64_t dist = -1;
            // The near edge must lie strictly ahead of the origin. A box that already contains the
            // origin is therefore no hit, and the ray can leave it. The ray's line may run on the
            // grown box's border and still count as hitting.
            if (dx > 0 && b.x1 > o.x && o.y >= b.y1 && o.y <= b.y2) dist = int64_t(b.x1) - o.x;
            if (dx < 0 && b.x2 < o.x && o.y >= b.y1 && o.y <= b.y2) dist = int64_t(o.x) - b.x2;
            if (dy > 0 && b.y1 > o.y && o.x >= b.x1 && o.x <= b.x2) dist = int64_t(b.y1) - o.y;
            if (dy < 0 && b.y2 < o.y && o.x >= b.x1 && o.x <= b.x2) dist = int64_t(o.y) - b.y2;
            if (dist > 0 && dist < best) {
                best = dist;
                hit = b;
            }
        }
    }
    if (best == INT64_MAX) return false;
    // The ray stops one unit before the grown box. From x = 100 towards a box starting at x = 150
    // the distance is 50 and the stop is x = 149.
    stop = {int32_t(o.x + dx * (best - 1)), int32_t(o.y + dy * (best - 1))};
    return true;
}

// Traces one line of the tree. Without a hit the line becomes open; otherwise it ends at a turn
// point in front of the obstacle cluster, from which two new lines start at the cluster's front
// corners and keep the same direction. All lines of a tree thus share one axis. Lines already open
// or ended are left alone, and false means a limit or a gathering failed.
bool ExtendProbe(ProbeTree& t, int32_t line) {
    Router& r = R();
    if (t.n[line].flags & 8) return true;
    if (t.n[line].end) return true;
    Pt h;
    Box hit;
    int32_t d = t.n[line].dir;
    if (!CastProbeRay(t.n[line].p, d, h, hit)) {
        t.n[line].flags |= 8;
        return true;
    }
    int32_t T = t.Take(), S1 = t.Take(), S2 = t.Take();
    if (!T || !S1 || !S2) return false;
    int32_t m = r.margin, dx = kDx[d], dy = kDy[d];
    Box rect = NormBox(h, {int32_t(h.x + (m + 4) * dx), int32_t(h.y + m * dx + 4 * dy)});
    std::vector<Obstacle> cluster;
    if (!CollectObstacleCluster(cluster, rect)) return false;
    // The ray does not look at r.excluded, but the gathering does. When the ray hits an excluded
    // component and nothing else is near, the cluster is empty and the hit box alone is passed
    // around.
    Box c = cluster.empty() ? hit : BoundsOf(cluster);
    Pt tp = h, s1, s2;
    // The turn point moves along the ray to one unit before the cluster's bounds, because another
    // member of the cluster may reach nearer than the box that was hit. The side origins lie one
    // unit outside the two front corners, so the way from turn point to side origin runs along the
    // cluster's front.
    switch (d) {
        case 0:
            tp.x = c.x1 - 1, s1 = {c.x1 - 1, c.y2 + 1}, s2 = {c.x1 - 1, c.y1 - 1};
            break;
        case 2:
            tp.y = c.y1 - 1, s1 = {c.x1 - 1, c.y1 - 1}, s2 = {c.x2 + 1, c.y1 - 1};
            break;
        case 4:
            tp.x = c.x2 + 1, s1 = {c.x2 + 1, c.y1 - 1}, s2 = {c.x2 + 1, c.y2 + 1};
            break;
        default:
            tp.y = c.y2 + 1, s1 = {c.x2 + 1, c.y2 + 1}, s2 = {c.x1 - 1, c.y2 + 1};
            break;
    }
    t.n[T] = {2, d, tp, line, S1, S2};
    t.n[S1] = {4, d, s1, T, 0, 0};
    t.n[S2] = {4, d, s2, T, 0, 0};
    t.n[line].end = T;
    return true;
}

// Lists a line, then everything behind its second side line, then everything behind its first. The
// order has an effect: crossings are collected in it up to a limit, and of crossings with equal
// cost the earlier one is chosen.
void LineOrder(const ProbeTree& t, int32_t line, std::vector<int32_t>& out) {
    if (!line) return;
    out.push_back(line);
    int32_t T = t.n[line].end;
    if (T) {
        LineOrder(t, t.n[T].side2, out);
        LineOrder(t, t.n[T].end, out);
    }
}

// Sums the path length from a node back to its root, including the sideways stretches between turn
// points and side origins.
int64_t ChainCost(const ProbeTree& t, int32_t node) {
    int64_t c = 0;
    while (t.n[node].parent) {
        c += Manhattan(t.n[node].p, t.n[t.n[node].parent].p);
        node = t.n[node].parent;
    }
    return c;
}

bool Ahead(Pt o, int32_t d, Pt p) {
    switch (d) {
        case 0:
            return p.x >= o.x;
        case 2:
            return p.y >= o.y;
        case 4:
            return p.x <= o.x;
        default:
            return p.y <= o.y;
    }
}

bool Horizontal(int32_t d) {
    return d == 0 || d == 4;
}

// Tests each line of one tree against each line of the other. An open line counts as a ray without
// end, an ended one as the segment up to its turn point, and a line not traced yet is passed over.
void FindProbeCrossings(const ProbeTree& ta, const ProbeTree& tb, std::vector<Crossing>& list) {
    std::vector<int32_t> la, lb;
    LineOrder(ta, ta.root1, la);
    LineOrder(ta, ta.root2, la);
    LineOrder(tb, tb.root1, lb);
    LineOrder(tb, tb.root2, lb);
    for (int32_t a : la)
        for (int32_t b : lb) {
            if (list.size() >= kCrossingCap) return;
            const ProbeNode& A = ta.n[a];
            const ProbeNode& B = tb.n[b];
            bool aOpen = A.flags & 8, bOpen = B.flags & 8;
            bool aExt = A.end != 0, bExt = B.end != 0;
            if ((!aOpen && !aExt) || (!bOpen && !bExt)) continue;
            if (Horizontal(A.dir) == Horizontal(B.dir)) continue;
            Pt c;
            if (aOpen && bOpen) {
                c = Horizontal(A.dir) ? Pt{B.p.x, A.p.y} : Pt{A.p.x, B.p.y};
                if (!Ahead(A.p, A.dir, c) || !Ahead(B.p, B.dir, c)) continue;
            } else if (aOpen || bOpen) {
                const ProbeNode& O = aOpen ? A : B;
                const ProbeNode& E = aOpen ? B : A;
                const ProbeTree& te = aOpen ? tb : ta;
                Pt e1 = E.p, e2 = te.n[E.end].p;
                // A segment of zero length has no extent to cross, so it gives no crossing.
                if (e1 == e2) continue;
                Box sb = NormBox(e1, e2);
                if (Horizontal(O.dir)) {
                    // One unit of slack is allowed, since turn points and side origins stand one
                    // unit off the boxes and lines may miss each other by that much. The crossing
                    // is put on the segment's own line, level with the ray.
                    if (O.p.y < sb.y1 - 1 || O.p.y > sb.y2 + 1) continue;
                    c = {e1.x, O.p.y};
                } else {
                    if (O.p.x < sb.x1 - 1 || O.p.x > sb.x2 + 1) continue;
                    c = {O.p.x, e1.y};
                }
                if (!Ahead(O.p, O.dir, c)) continue;
            } else {
                Pt a1 = A.p, a2 = ta.n[A.end].p, b1 = B.p, b2 = tb.n[B.end].p;
                if (a1 == a2 || b1 == b2) continue;
                // Both segments are widened by one unit for the same slack, and the crossing takes
                // one coordinate from each line.
                Box ba = Grow(NormBox(a1, a2), 1), bb = Grow(NormBox(b1, b2), 1);
                if (!BoxesMeet(ba, bb)) continue;
                bool aVert = a1.x == a2.x;
                c = aVert ? Pt{a1.x, std::min(b1.y, b2.y)} : Pt{std::min(b1.x, b2.x), a1.y};
            }
            Crossing x;
            x.p = c;
            x.a = a;
            x.b = b;
            x.cost = Manhattan(c, A.p) + ChainCost(ta, a) + Manhattan(c, B.p) + ChainCost(tb, b);
            list.push_back(x);
        }
}

// ---------------------------------------------------------------- path clean-up

int32_t LegDir(Pt a, Pt b) {
    if (a.y == b.y) return a.x < b.x ? 0 : 4;
    if (a.x == b.x) return a.y < b.y ? 2 : 6;
    return 9;
}

}  // namespace

// Removes nodes that add nothing until no rule applies. Kind 1 is a bend, 2 a pin and 4 a contact
// with a wire. Each change erases one node and restarts the scan, so no index is used after it has
// shifted and the loop ends.
void MergePathNodes(std::vector<PathNode>& p) {
    bool changed = true;
    while (changed) {
        changed = false;
        for (size_t i = 0; i + 1 < p.size(); ++i) {
            if (!(p[i].p == p[i + 1].p)) continue;
            // Of two nodes on one point the bend gives way, so that pin and contact kinds survive.
            // For a bend followed by the final pin, the bend takes over the pin's kind and the
            // last node goes. Two nodes of different kinds, neither a bend, both stay.
            if (p[i + 1].kind == 1 && i + 1 != p.size() - 1) {
                p.erase(p.begin() + long(i) + 1);
            } else if (p[i].kind == 1 && i != 0) {
                p[i].kind = p[i + 1].kind;
                p.erase(p.begin() + long(i) + 1);
            } else if (p[i].kind == p[i + 1].kind) {
                p.erase(p.begin() + long(i) + 1);
            } else if (p[i + 1].kind == 1) {
                p.erase(p.begin() + long(i) + 1);
            } else if (p[i].kind == 1) {
                p.erase(p.begin() + long(i));
            } else {
                continue;
            }
            changed = true;
            break;
        }
        if (changed) continue;
        for (size_t i = 1; i + 1 < p.size(); ++i) {
            if (p[i].kind != 1) continue;
            int32_t d1 = LegDir(p[i - 1].p, p[i].p), d2 = LegDir(p[i].p, p[i + 1].p);
            if (d1 == 9 || d2 == 9) continue;
            // A bend between two legs on one line is dropped, even when the second leg runs back.
            // The nodes (0,0), (100,0), (60,0) become (0,0), (60,0), which removes the spur.
            if (d1 == d2 || d1 == Opposite(d2)) {
                p.erase(p.begin() + long(i));
                changed = true;
                break;
            }
        }
    }
}

// Looks for a leg crossed by the third leg after it and cuts off the loop between them. For (0,0),
// (100,0), (100,50), (40,50), (40,-20) the crossing is (40,0), and the path becomes (0,0), (40,0),
// (40,-20). Two nodes go each time, so the loop ends.
void RemovePathLoops(std::vector<PathNode>& p) {
    bool changed = true;
    while (changed) {
        changed = false;
        for (size_t i = 0; i + 4 < p.size(); ++i) {
            Pt q0 = p[i].p, q1 = p[i + 1].p, q3 = p[i + 3].p, q4 = p[i + 4].p;
            bool h1 = q0.y == q1.y, v1 = q0.x == q1.x, h2 = q3.y == q4.y, v2 = q3.x == q4.x;
            Pt c;
            bool cross = false;
            if (h1 && v2 && !v1) {
                c = {q3.x, q0.y};
                cross = c.x >= std::min(q0.x, q1.x) && c.x <= std::max(q0.x, q1.x) &&
                        c.y >= std::min(q3.y, q4.y) && c.y <= std::max(q3.y, q4.y);
            } else if (v1 && h2 && !h1) {
                c = {q0.x, q3.y};
                cross = c.y >= std::min(q0.y, q1.y) && c.y <= std::max(q0.y, q1.y) &&
                        c.x >= std::min(q3.x, q4.x) && c.x <= std::max(q3.x, q4.x);
            }
            if (!cross) continue;
            p[i + 3].p = c;
            p.erase(p.begin() + long(i) + 1, p.begin() + long(i) + 3);
            changed = true;
            break;
        }
    }
}

namespace {

// An obstacle seen from a leg: the leg's start is the origin, fy runs along the leg and fx
// sideways with positive values to the right. The leg checks can then be written once for all four
// directions. seg carries the obstacle's id, a component or a segment's first point according to
// kind.
struct FrameObs {
    int32_t kind = 0;
    int32_t fx1 = 0, fx2 = 0, fy1 = 0, fy2 = 0;
    int32_t branch = 0;
    int32_t seg = 0;
};

std::vector<FrameObs> ToFrameList(const std::vector<Obstacle>& l, Pt o, int32_t d) {
    std::vector<FrameObs> out;
    out.reserve(l.size());
    for (const Obstacle& ob : l) {
        Pt a = ToFrame({ob.x1, ob.y1}, o, d), b = ToFrame({ob.x2, ob.y2}, o, d);
        FrameObs f;
        f.kind = ob.kind & 7;
        // Turning the box can swap its corners, so minimum and maximum are taken anew.
        f.fx1 = std::min(a.x, b.x), f.fx2 = std::max(a.x, b.x);
        f.fy1 = std::min(a.y, b.y), f.fy2 = std::max(a.y, b.y);
        f.branch = ob.branch;
        f.seg = ob.id;
        out.push_back(f);
    }
    return out;
}

// Wires of the net being routed do not block, because the path may join them. Outline branches are
// left out of this, so they block whatever their net.
bool OwnWire(const FrameObs& f) {
    Router& r = R();
    return f.kind == 2 && r.branches[f.branch].kind != KindOutline && r.branches[f.branch].net == r.curNet;
}

// Tests a leg on the sideways position o between y1 and y2. Components must stay at least half a
// step away. Of the foreign wires only parallel ones count, since crossing a wire is allowed. With
// s = 100 a wire at 250 blocks the line at 200 but not the one at 150, which is exactly one step
// off.
bool LegLineClear(const std::vector<FrameObs>& obs, int32_t o, int32_t y1, int32_t y2, int32_t s) {
    if (y1 > y2) std::swap(y1, y2);
    int32_t h = s / 2;
    for (const FrameObs& f : obs) {
        if (f.kind == 1) {
            if (f.fx1 - h < o && o < f.fx2 + h && y1 < f.fy2 && y2 >= f.fy1) return false;
        } else if (!OwnWire(f)) {
            if (f.fx1 == f.fx2 && f.fy1 <= y2 + s && f.fy2 >= y1 - s && std::abs(int64_t(f.fx1) - o) < s)
                return false;
        }
    }
    return true;
}

// Tests the crosswise piece at height y from a to b. A component blocks by mere touch. A foreign
// wire blocks when it lies crosswise on the same y; an outline wire lying crosswise blocks at
// whatever y it was gathered.
bool ConnectorClear(const std::vector<FrameObs>& obs, int32_t a, int32_t b, int32_t y) {
    if (a > b) std::swap(a, b);
    Router& r = R();
    for (const FrameObs& f : obs) {
        if (f.kind == 1) {
            if (f.fx2 >= a && f.fx1 <= b && y >= f.fy1 && y <= f.fy2) return false;
        } else if (!OwnWire(f)) {
            bool outline = r.branches[f.branch].kind == KindOutline;
            if (f.fy1 == f.fy2 && f.fx2 >= a && f.fx1 <= b && (f.fy1 == y || outline)) return false;
        }
    }
    return true;
}

// Fills l afresh with the components and, if asked, the wires around a leg. Both gatherings start
// a new stamp, so nothing seen for an earlier leg is missing here.
bool GatherLeg(std::vector<Obstacle>& l, Box b, bool wires) {
    l.clear();
    if (!GatherComponents(l, b, false)) return false;
    if (wires && !GatherWires(l, b, false)) return false;
    return true;
}

Box LegBox(Pt a, Pt b, int32_t grow) {
    return Grow(NormBox(a, b), grow);
}

}  // namespace

// Bends the leg p[i]->p[i+1] sideways around the nearest component ahead of it; true when it bent.
static bool DetourLeg(std::vector<PathNode>& p, size_t i, const std::vector<FrameObs>& fo, SnapState& st) {
    Router& r = R();
    int32_t s = r.step;
    Pt S = p[i].p, E = p[i + 1].p;
    int32_t d = LegDir(S, E);
    int32_t n = int32_t(Manhattan(S, E));
    bool last = i + 2 == p.size();
    // Wires and components set aside earlier are not considered. The set is kept in st because
    // this method is called again for the same leg after each bend.
    std::vector<bool> aside(fo.size(), false);
    for (size_t j = 0; j < fo.size(); ++j)
        aside[j] = fo[j].kind != 1 ||
                   std::find(st.setAside.begin(), st.setAside.end(), fo[j].seg) != st.setAside.end();
    for (;;) {
        int32_t best = -1;
        for (size_t j = 0; j < fo.size(); ++j) {
            // Picks the component that begins first along the leg, leaving out those wholly behind
            // its start or beyond its end.
            if (aside[j] || fo[j].fy2 < 0 || fo[j].fy1 > n) continue;
            if (best < 0 || fo[j].fy1 < fo[size_t(best)].fy1) best = int32_t(j);
        }
        if (best < 0) return false;
        const FrameObs& f = fo[size_t(best)];
        // The detour returns to the old line one step behind the component, or lasts until the
        // leg's end if that comes first.
        int32_t t = std::min(f.fy2 + s, n);
        int32_t width;  // sideways move, + to the right
        if (f.fx2 < 0) {
            width = s;
        } else if (f.fx1 > 0) {
            width = -s;
        } else {
            // The component lies across the last leg's line. This is tried once per path, and a
            // component reaching equally far to both sides is set aside, which lets the leg run
            // through it.
            if (last) {
                if (st.lastLegTried) return false;
                st.lastLegTried = true;
                if (f.fx2 == -f.fx1) {
                    aside[size_t(best)] = true;
                    st.setAside.push_back(f.seg);
                    st.detoured = true;
                    continue;
                }
            }
            // Goes round the side where the component reaches less far, one step clear of its
            // edge. With s = 100 and a box from -30 to 20 the leg moves 120 to the right; with -20
            // to 30 it moves 120 to the left.
            if (f.fx2 < -f.fx1) {
                width = s + f.fx2;
            } else if (-f.fx1 < f.fx2) {
                width = -(s - f.fx1);
            } else {
                if (i != 0) return false;
                aside[size_t(best)] = true;
                st.setAside.push_back(f.seg);
                continue;
            }
        }
        Pt newS = FromFrame({width, 0}, S, d);
        p[i].p = newS;
        // If the detour would last to the leg's end, the whole leg moves sideways. Otherwise two
        // bends bring it back to its line, so the leg's end stays where it was. A moved path start
        // is tied to the search's start point again by SearchPairPath.
        if (t >= n) {
            p[i + 1].p = FromFrame({width, n}, S, d);
        } else {
            Pt b1 = FromFrame({width, t}, S, d), b2 = FromFrame({0, t}, S, d);
            p.insert(p.begin() + long(i) + 1, {PathNode{1, b1}, PathNode{1, b2}});
        }
        return true;
    }
}

// Puts the legs on the routing grid; a leg in a corridor too narrow for it is bent around what narrows it.
bool SnapPathLegs(std::vector<PathNode>& p, SnapState& st) {
    Router& r = R();
    int32_t s = r.step;
    // The state is reset per path, so set-aside components and the one attempt on the last leg do
    // not carry over from an earlier crossing.
    st = SnapState{};
    if (p.size() == 2) {
        int32_t d = LegDir(p[0].p, p[1].p);
        if (d != 9 && (Horizontal(d) ? p[0].p.y % s == 0 : p[0].p.x % s == 0)) return true;
    }
    std::vector<Obstacle> l;
    int tries = 0;
    for (size_t i = 0; i + 1 < p.size();) {
        Pt S = p[i].p, E = p[i + 1].p;
        if (S == E) {
            ++i;
            continue;
        }
        int32_t d = LegDir(S, E);
        if (d == 9) {
            SetError(1, 1800);
            return false;
        }
        if (!GatherLeg(l, LegBox(S, E, 2 * s), false)) {  // the leg stays where it is
            ClearError();
            ++i;
            continue;
        }
        std::vector<FrameObs> fo = ToFrameList(l, S, d);
        int32_t n = int32_t(Manhattan(S, E));
        // Free width to the right and to the left, measured up to two steps. A component across
        // the leg's line makes both 0. Less than two steps in total means a narrow corridor and
        // calls for a detour.
        int64_t Rr = 2 * s, Lw = 2 * s;
        for (const FrameObs& f : fo) {
            if (!(f.fy2 >= 1 && f.fy1 <= n)) continue;
            if (f.fx1 < 0 && 0 < f.fx2) {
                Rr = Lw = 0;
                break;
            }
            if (f.fx2 < 0)
                Lw = std::min<int64_t>(Lw, -int64_t(f.fx2));
            else
                Rr = std::min<int64_t>(Rr, f.fx1);
        }
        if (Lw + Rr < 2 * s) {
            // Bounds the repeats, since a detour leaves i unchanged and may meet the next
            // component. Giving up sets no error, and SearchPairPath goes on with the path as it
            // then is.
            if (++tries > 50) return false;
            if (DetourLeg(p, i, fo, st)) {
                st.detoured = true;
                continue;  // the same leg again, from its moved start
            }
        }
        bool vertical = !Horizontal(d);
        int32_t c = vertical ? S.x : S.y;
        // Makes the remainder non-negative for negative coordinates too. For c = -30 and s = 100
        // it is 70, so the move is +30 and the leg goes to 0.
        int32_t rem = ((c % s) + s) % s;
        if (rem != 0) {
            int32_t move = rem <= s / 2 ? -rem : s - rem;  // in world units along +x or +y
            // which side of the leg a world move goes to
            bool plusIsRight = (d == 2) || (d == 4);
            bool right = (move > 0) == plusIsRight;
            int64_t m = std::abs(move);
            bool stands;
            if (right)
                stands = vertical ? Rr - m >= s : Rr > m;
            else
                stands = vertical ? m + Lw >= s : Lw > m;
            // Takes the grid line on the other side instead. With s = 100 and rem = 30 the move
            // changes from -30 to +70.
            if (!stands) move = move < 0 ? s - rem : -rem;
            // Both ends of the leg move by the same amount, which keeps it parallel to its axis;
            // the adjoining legs at right angles just get longer or shorter.
            if (vertical)
                p[i].p.x += move, p[i + 1].p.x += move;
            else
                p[i].p.y += move, p[i + 1].p.y += move;
        }
        ++i;
    }
    return true;
}

namespace {

// Moves every leg sideways onto the nearest free line (starting at the previous node's line).
bool PlaceLegs(std::vector<PathNode>& p, int32_t& routed) {
    Router& r = R();
    int32_t s = r.step;
    std::vector<Obstacle> l;
    for (size_t i = 0; i + 1 < p.size(); ++i) {
        Pt A = p[i].p, B = p[i + 1].p;
        if (A == B) continue;
        int32_t d = LegDir(A, B);
        if (d == 9) {
            SetError(1, 1800);
            return false;
        }
        // The previous node in this leg's frame. Trying its line first lets the path go straight
        // on from there and leaves the sideways move to the following leg, which saves a bend.
        Pt Pp = i == 0 ? Pt{0, 0} : ToFrame(p[i - 1].p, A, d);
        int32_t n = ToFrame(B, A, d).y;
        // The box reaches 20 steps to each side because the lines tried below lie up to 19 steps
        // away.
        if (!GatherLeg(l, LegBox(A, B, 20 * s), true)) return false;
        std::vector<FrameObs> fo = ToFrameList(l, A, d);
        bool head = i + 2 == p.size();
        bool found = false;
        int32_t o = 0;
        for (int k = 0; k <= 38 && !found; ++k) {
            // Gives the offsets 0, 1, -1, 2, -2 and so on up to 19 and -19 steps, so the nearest
            // line wins and the right side goes first at equal distance.
            int32_t kk = k == 0 ? 0 : ((k + 1) / 2) * (k % 2 ? 1 : -1);
            o = Pp.x + kk * s;
            if (!LegLineClear(fo, o, Pp.y, n, s)) continue;
            // A line away from the previous node needs a crosswise piece to reach it, and the last
            // leg needs one back to the path's end, which does not move. Both have to be clear as
            // well.
            if (kk != 0 && !ConnectorClear(fo, Pp.x, o, Pp.y)) continue;
            if (head && o != 0 && !ConnectorClear(fo, 0, o, n)) continue;
            found = true;
        }
        if (!found) {
            routed = 0;
            return true;
        }
        Pt newP = FromFrame({o, Pp.y}, A, d), newA = FromFrame({o, n}, A, d);
        // The first leg has no node before it, so one is inserted to hold its new start and i
        // steps on to match. Later legs reuse the previous node and this one.
        if (i == 0) {
            p.insert(p.begin(), PathNode{p[0].kind, newP});
            ++i;
            p[i].p = newA;
            if (o != Pp.x) {
                p[i].kind = 1;
            } else {
                p[i].kind = p[i + 1].kind;
            }
        } else {
            p[i - 1].p = newP;
            p[i].p = newA;
            if (o != Pp.x) {
                if (i - 1 != 0) p[i - 1].kind = 1;
                p[i].kind = 1;
            } else {
                if (i - 1 != 0) p[i - 1].kind = p[i].kind;
                p[i].kind = p[i + 1].kind;
            }
        }
        if (head && o != 0) {
            // the end connector back to the head stays as a leg of its own
            p[i].kind = 1;
        }
    }
    routed = 1;
    return true;
}

// Cuts the path where it meets a wire already connected to one of its ends.
bool CutPathAtSameNetWire(std::vector<PathNode>& p, Cut& cut, int32_t gA, int32_t gB) {
    Router& r = R();
    std::vector<Obstacle> l;
    int32_t firstLeg = -1, secondLeg = -1;
    int64_t tFirst = -1, tSecond = -1;
    int32_t segFirst = 0, segSecond = 0;
    for (size_t i = 0; i + 1 < p.size(); ++i) {
        Pt S = p[i].p, E = p[i + 1].p;
        if (S == E) continue;
        int32_t d = LegDir(S, E);
        if (d == 9) continue;
        if (!GatherLeg(l, NormBox(S, E), true)) return false;
        if (l.empty()) continue;
        std::vector<FrameObs> fo = ToFrameList(l, S, d);
        int32_t n = ToFrame(E, S, d).y;
        bool sPin = p[i].kind == 2, ePin = p[i + 1].kind == 2;
        int64_t best1 = -1, best2 = INT64_MAX;
        int32_t seg1 = 0, seg2 = 0;
        for (const FrameObs& f : fo) {
            if (f.kind != 2 || !OwnWire(f)) continue;
            int32_t g = r.branches[f.branch].group;
            bool isA = g == gA, isB = g == gB;
            if (!isA && !isB) continue;
            if (f.fy1 == f.fy2 && f.fx1 <= 0 && f.fx2 >= 0) {
                int64_t t = f.fy1;
                if (t < 0 || t > n) continue;
                // A contact right on a pin node is no reason to cut, as the path already ends
                // there.
                if ((t == 0 && sPin) || (t == n && ePin)) continue;
                if (isA && t > best1) best1 = t, seg1 = f.seg;
                if (isB && t < best2) best2 = t, seg2 = f.seg;
            } else if (f.fx1 == 0 && f.fx2 == 0) {
                // The wire lies on the leg itself. For gA the contact is the far end of the shared
                // stretch, for gB the near end, so no part of the path doubles an existing wire.
                if (isA && f.fy2 >= 1 && f.fy1 <= n) {
                    int64_t t = std::min<int64_t>(f.fy2, n);
                    if (!(t == n && ePin) && t > best1) best1 = t, seg1 = f.seg;
                }
                if (isB) {
                    int64_t t = -1;
                    if (f.fy1 < 0 && f.fy2 >= 1) {
                        if (!sPin) t = 0;
                    } else if (f.fy1 <= n) {
                        t = f.fy1;
                        if (t == n && ePin) t = -1;
                        if (t == 0 && sPin) t = -1;
                    }
                    if (t >= 0 && t < best2) best2 = t, seg2 = f.seg;
                }
            }
        }
        // A later leg overwrites the contact with gA, while the first contact with gB ends the
        // walk.
        if (best1 >= 0) firstLeg = int32_t(i), tFirst = best1, segFirst = seg1;
        if (best2 != INT64_MAX) {
            secondLeg = int32_t(i), tSecond = best2, segSecond = seg2;
            break;
        }
    }
    // The new end becomes a pin node when the contact falls on a pinned end of the segment,
    // otherwise a wire contact.
    auto kindAt = [&](int32_t seg, Pt c) {
        const ScrBPoint& b0 = r.bpoints[seg];
        if (b0.x == c.x && b0.y == c.y && (b0.flags & BPPin)) return 2;
        if (b0.next) {
            const ScrBPoint& b1 = r.bpoints[b0.next];
            if (b1.x == c.x && b1.y == c.y && (b1.flags & BPPin)) return 2;
        }
        return 4;
    };
    // On one leg the contact with gB may come before the one with gA. The stretch between them
    // would then run backwards, so only the cut for gA is kept.
    if (firstLeg >= 0 && secondLeg >= 0 && firstLeg == secondLeg && tFirst > tSecond) secondLeg = -1;
    // The tail is cut before the head, because cutting the head erases nodes at the front and
    // would shift the index in secondLeg.
    if (secondLeg >= 0) {
        size_t i = size_t(secondLeg);
        Pt S = p[i].p, E = p[i + 1].p;
        int32_t d = LegDir(S, E);
        Pt c = FromFrame({0, int32_t(tSecond)}, S, d);
        int32_t kind = kindAt(segSecond, c);
        if (tSecond == 0) {
            p.resize(i + 1);
            p[i].kind = kind;
        } else {
            p.resize(i + 2);
            p[i + 1].p = c;
            p[i + 1].kind = kind;
        }
        cut.b = c;
        cut.segB = segSecond;
    }
    if (firstLeg >= 0) {
        size_t i = size_t(firstLeg);
        Pt S = p[i].p, E = p[i + 1].p;
        int32_t d = LegDir(S, E);
        // Measured again, since a tail cut on the same leg has already shortened it.
        int32_t n = ToFrame(E, S, d).y;
        Pt c = FromFrame({0, int32_t(tFirst)}, S, d);
        int32_t kind = kindAt(segFirst, c);
        if (tFirst == n) {
            p.erase(p.begin(), p.begin() + long(i) + 1);
            p[0].kind = kind;
        } else {
            p[i].p = c;
            p.erase(p.begin(), p.begin() + long(i));
            p[0].kind = kind;
        }
        cut.a = c;
        cut.segA = segFirst;
    }
    return true;
}

// After a cut: the corners next to the path's ends go to the other side where no component is in the way.
// Returns false on a gathering failure.
bool FlipEndCorner(std::vector<PathNode>& p, size_t i) {
    if (i == 0 || i + 1 >= p.size() || p[i].kind != 1) return true;
    bool mInner = i - 1 > 0, pInner = i + 1 < p.size() - 1;
    if (!mInner && !pInner) return true;  // one corner between the ends stays
    Pt M = p[i - 1].p, N = p[i].p, P = p[i + 1].p;
    if (M == N || N == P) {
        p.erase(p.begin() + long(i));
        return true;
    }
    int32_t d1 = LegDir(M, N), d2 = LegDir(N, P);
    if (d1 == 9 || d2 == 9) return true;
    if (d1 == d2 || d1 == Opposite(d2)) {
        p.erase(p.begin() + long(i));
        return true;
    }
    // The opposite corner of the rectangle spanned by M and P. For M (0,0), N (0,50) and P (80,50)
    // it is (80,0).
    Pt F = N.x == M.x ? Pt{P.x, M.y} : Pt{M.x, P.y};
    std::vector<Obstacle> l1, l2;
    if (!GatherComponents(l1, NormBox(M, F), false) || !GatherComponents(l2, NormBox(F, P), false))
        return false;
    if (!l1.empty() || !l2.empty()) return true;
    p[i].p = F;
    // After the flip the leg into P runs in line with the one leaving it, so P is no longer a
    // bend; the same holds for M. P goes first so that the index of M stays valid.
    if (pInner && p[i + 1].kind == 1) p.erase(p.begin() + long(i) + 1);
    if (mInner && p[i - 1].kind == 1) p.erase(p.begin() + long(i) - 1);
    return true;
}

bool FlipEndCorners(std::vector<PathNode>& p) {
    if (!FlipEndCorner(p, 1)) return false;
    return p.size() < 3 || FlipEndCorner(p, p.size() - 2);
}

// Cleans the path first, so that the cut sees neither spurs nor loops, and places the legs last. A
// path that was bent around components skips the cut. Corners are flipped only after a cut, as it
// leaves new ends with short legs behind.
bool PreparePath(std::vector<PathNode>& p, Cut& cut, int32_t& routed, int32_t gA, int32_t gB, bool detoured) {
    MergePathNodes(p);
    RemovePathLoops(p);
    MergePathNodes(p);
    cut = Cut{};
    if (!detoured && !CutPathAtSameNetWire(p, cut, gA, gB)) return false;
    if (cut.segA || cut.segB) {
        MergePathNodes(p);
        if (!FlipEndCorners(p)) return false;
        MergePathNodes(p);
    }
    if (!PlaceLegs(p, routed)) return false;
    MergePathNodes(p);
    return true;
}

// Escape of a pin that may not leave in every direction: beyond its component cluster on the routing grid.
bool ChooseEscape(int32_t bits, Box box, Pt pin, Pt& start, const std::vector<Obstacle>& cluster, int32_t own,
                  Pt target) {
    Router& r = R();
    int32_t s = r.step;
    const int32_t order[4] = {0, 2, 4, 6};
    const int32_t bit[4] = {EscPX, EscPY, EscNX, EscNY};
    int64_t best = INT64_MAX;
    Pt bestP{};
    for (int i = 0; i < 4; ++i) {
        if (!(bits & bit[i])) continue;
        int32_t d = order[i];
        int64_t e = d == 0 ? box.x2 : d == 4 ? box.x1 : d == 2 ? box.y2 : box.y1;
        // Distance from the box's edge outwards to the next grid line. For s = 100 going +x, an
        // edge at 230 gives 70 and reaches 300, while -230 gives 30 and reaches -200.
        int64_t rem = std::llabs(e % s);
        int64_t dist;
        if (d == 0 || d == 2)
            dist = e > 0 ? s - rem : rem;
        else
            dist = e < 0 ? s - rem : rem;
        // Too close to the box, so one more step is added: an edge at 280 gives 20, becomes 120
        // and ends at 400. An edge on a grid line at 200 gives 100 and ends at 300.
        if (dist <= s / 2) dist += s;
        int64_t coord = (d == 0 || d == 2) ? e + dist : e - dist;
        Pt ep = pin;
        if (d == 0 || d == 4)
            ep.x = int32_t(coord);
        else
            ep.y = int32_t(coord);
        Box seg = NormBox(pin, ep);
        bool clear = true;
        for (const Obstacle& o : cluster) {
            if (o.id == own && o.kind == 1 && o.id) continue;
            // Takes the gathering margin off again and adds half a step. ComputePinEscape shrinks
            // the boxes and r.margin together, so this yields the same box in all its rounds.
            // Obstacles dropped with id 0 are still tested here.
            Box ob = Grow({o.x1, o.y1, o.x2, o.y2}, -r.margin + s / 2);
            if (BoxesMeet(ob, seg)) {
                clear = false;
                break;
            }
        }
        if (!clear) continue;
        int64_t cost = Manhattan(pin, ep) + Manhattan(ep, target);
        if (cost < best) best = cost, bestP = ep;
    }
    if (best == INT64_MAX) return false;
    start = bestP;
    return true;
}

// Looks for a start point outside the obstacles around the pin, lowering the margin step by step
// while no direction is clear. On false start keeps its value, which is the pin itself. A lowered
// r.margin stays in force for the other pin's escape and for the probes.
bool ComputePinEscape(int32_t node, Pt& start, Pt target) {
    Router& r = R();
    const ScrNode& nd = r.nodes[node];
    Pt pin{nd.x, nd.y};
    std::vector<Obstacle> cluster;
    Box rect{pin.x - 2, pin.y - 2, pin.x + 2, pin.y + 2};
    if (!CollectObstacleCluster(cluster, rect)) {
        ClearError();  // an escape that cannot be gathered starts at the pin
        return false;
    }
    // A box that covers the pin is treated as the pin's own component, otherwise it would block
    // all the ways out.
    for (Obstacle& o : cluster)
        if (pin.x >= o.x1 && pin.x <= o.x2 && pin.y >= o.y1 && pin.y <= o.y2) o.id = nd.comp;
    for (int guard = 0; guard < 64; ++guard) {
        bool any = false;
        for (const Obstacle& o : cluster) any |= o.id != 0;
        if (!any) return false;
        Box box = BoundsOf(cluster, true);
        if (ChooseEscape(nd.flags & EscAll, box, pin, start, cluster, nd.comp, target)) return true;
        if (r.margin < 0) return false;
        r.margin -= r.step;
        for (Obstacle& o : cluster)
            o = {o.kind, o.id, o.x1 + r.step, o.y1 + r.step, o.x2 - r.step, o.y2 - r.step};
        // rebuild the cluster from the pin's own component
        Box grow{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
        for (const Obstacle& o : cluster)
            if (o.id == nd.comp) grow = {o.x1, o.y1, o.x2, o.y2};
        std::vector<bool> in(cluster.size(), false);
        bool more = true;
        // With smaller boxes some members no longer touch. Starting from the pin's own component,
        // those still connected are collected, and boxes shrunk to nothing are passed over. The
        // others get id 0, which keeps them out of the bounds the next escape has to clear.
        while (more) {
            more = false;
            for (size_t i = 0; i < cluster.size(); ++i) {
                const Obstacle& o = cluster[i];
                if (in[i] || o.x1 > o.x2 || o.y1 > o.y2) continue;
                if (o.id == nd.comp || BoxesMeet({o.x1, o.y1, o.x2, o.y2}, grow)) {
                    in[i] = true;
                    grow = {std::min(grow.x1, o.x1), std::min(grow.y1, o.y1), std::max(grow.x2, o.x2),
                            std::max(grow.y2, o.y2)};
                    more = true;
                }
            }
        }
        for (size_t i = 0; i < cluster.size(); ++i)
            if (!in[i]) cluster[i].id = 0;
    }
    return false;
}

// Leg check of the corner flip in the frame of a leg of length n.
bool FlipLegClear(const std::vector<FrameObs>& obs, int32_t n, int32_t s) {
    int32_t h = s / 2;
    for (const FrameObs& f : obs) {
        if (f.kind == 1) {
            if (f.fy2 > 0 && f.fy1 < n && f.fx1 < h && f.fx2 > -h) return false;
            continue;
        }
        if (OwnWire(f)) continue;
        bool along = f.fx1 == f.fx2, across = f.fy1 == f.fy2;
        if (along && !across) {
            if (f.fy2 > -h && f.fy1 < n + h && std::abs(f.fx1) < s) return false;
        } else if (across && !along) {
            if (f.fx2 > -h && f.fx1 < h && ((f.fy1 > -s && f.fy1 < 1) || (f.fy1 >= n && f.fy1 < n + s)))
                return false;
        } else if (!along && !across) {
            return false;  // a slanted wire
        }
    }
    return true;
}

// Whether the leg from->to may run, gathering around it; components of pins that the leg leaves in an
// allowed direction do not count.
bool FlipLegFree(Pt from, Pt to, bool& ok) {
    Router& r = R();
    ok = true;
    if (from == to) return true;
    int32_t d = LegDir(from, to);
    if (d == 9) return false;
    int32_t saved[2] = {r.excluded[0], r.excluded[1]};
    const int32_t bit[8] = {EscPX, 0, EscPY, 0, EscNX, 0, EscNY, 0};
    for (int e = 0; e < 2; ++e) {
        int32_t node = e == 0 ? r.curPair : r.nodes[r.curPair].partner;
        const ScrNode& nd = r.nodes[node];
        Pt pin{nd.x, nd.y};
        // A leg arriving at the pin leaves it, seen from the pin, in the opposite direction, so
        // that direction has to be an allowed one.
        if (pin == to && (nd.flags & bit[Opposite(d)])) r.excluded[e] = nd.comp;
        if (pin == from && (nd.flags & bit[d])) r.excluded[e] = nd.comp;
    }
    std::vector<Obstacle> l;
    bool gathered = GatherLeg(l, Grow(NormBox(from, to), r.step), true);
    // Restored before any return, because r.excluded is shared by all gatherings of the search.
    r.excluded[0] = saved[0], r.excluded[1] = saved[1];
    if (!gathered) {
        ok = false;
        return false;
    }
    return FlipLegClear(ToFrameList(l, from, d), int32_t(Manhattan(from, to)), r.step);
}

// Moves bends to the other corner of their two legs where that removes bends and the legs are free.
bool FlipPathCorners(std::vector<PathNode>& p) {
    Router& r = R();
    const ScrNode& A = r.nodes[r.curPair];
    const ScrNode& B = r.nodes[A.partner];
    // Both pins sit on one component and on one line. If they do not span its box and no other
    // entry lies between them, the path is replaced by one straight leg.
    if (A.comp == B.comp && p.size() > 2 && (A.x == B.x || A.y == B.y)) {
        const Box& box = r.comps[A.comp].box;
        bool spans = A.x == B.x ? (std::min(A.y, B.y) <= box.y1 && std::max(A.y, B.y) >= box.y2)
                                : (std::min(A.x, B.x) <= box.x1 && std::max(A.x, B.x) >= box.x2);
        bool between = false;
        const ScrSymbol& sym = r.symbols[r.comps[A.comp].symbol];
        for (int32_t e = 1; e <= sym.nEntries && !between; ++e) {
            Pt q = EntryPosition(A.comp, e);
            if (q == Pt{A.x, A.y} || q == Pt{B.x, B.y}) continue;
            if (A.x == B.x)
                between = q.x == A.x && q.y > std::min(A.y, B.y) && q.y < std::max(A.y, B.y);
            else
                between = q.y == A.y && q.x > std::min(A.x, B.x) && q.x < std::max(A.x, B.x);
        }
        if (!spans && !between && p.front().p == Pt{A.x, A.y} && p.back().p == Pt{B.x, B.y}) {
            p = {p.front(), p.back()};
            return true;
        }
    }
    for (int pass = 0; pass < 100; ++pass) {
        bool changed = false;
        for (size_t i = 1; i + 1 < p.size() && !changed; ++i) {
            if (p[i].kind != 1) continue;
            Pt M = p[i - 1].p, N = p[i].p, P = p[i + 1].p;
            if (M == N || N == P) {
                p.erase(p.begin() + long(i));
                changed = true;
                break;
            }
            // A single bend between the two ends stays, since flipping it would not save a bend.
            if (i - 1 == 0 && i + 1 == p.size() - 1) break;
            int32_t d1 = LegDir(M, N), d2 = LegDir(N, P);
            if (d1 == 9 || d2 == 9) continue;
            if (d1 == d2 || d1 == Opposite(d2)) {
                p.erase(p.begin() + long(i));
                changed = true;
                break;
            }
            Pt F = N.x == M.x ? Pt{P.x, M.y} : Pt{M.x, P.y};
            bool ok1 = true, ok2 = true;
            bool free1 = FlipLegFree(F, M, ok1);
            if (!ok1) return false;
            if (!free1) continue;
            bool free2 = FlipLegFree(F, P, ok2);
            if (!ok2) return false;
            if (!free2) continue;
            p[i].p = F;
            // Both decisions are made before erasing, because the indices and the size change with
            // the first erase. Only a removed neighbour counts as a change, so a flip that saves
            // nothing does not cause another pass.
            bool dropP = p[i + 1].kind == 1 && i + 1 != p.size() - 1;
            bool dropM = p[i - 1].kind == 1 && i - 1 != 0;
            if (dropP) p.erase(p.begin() + long(i) + 1);
            if (dropM) p.erase(p.begin() + long(i) - 1);
            changed = dropP || dropM;
        }
        if (!changed) break;
    }
    return true;
}

// Pairs farther apart get a wider margin around components: a distance of 3000000 gives 127000. At
// 2540000 and below the result is -1, which shrinks the boxes by one unit and lets lines run on
// their edges.
int32_t MarginFor(int64_t d) {
    if (d > 5080000) return 254000;
    if (d > 3810000) return 190500;
    if (d > 2540000) return 127000;
    return -1;
}

}  // namespace

// Returns false on failure only. True with routed = 0 means that no path was found, and true with
// routed = 1 that path holds the nodes and the cuts.
bool SearchPairPath(int32_t node, PathResult& path, int32_t& routed) {
    Router& r = R();
    routed = 0;
    path = PathResult{};
    const ScrNode A = r.nodes[node];
    const ScrNode B = r.nodes[A.partner];
    Pt pa{A.x, A.y}, pb{B.x, B.y};
    r.margin = MarginFor(Manhattan(pa, pb));
    // The component of a pin that may leave in all directions is no obstacle. For a pin with
    // limited directions it stays one, and the search starts from an escape point instead.
    r.excluded[0] = (A.flags & EscAll) == EscAll ? A.comp : 0;
    r.excluded[1] = (B.flags & EscAll) == EscAll ? B.comp : 0;
    Pt sa = pa, sb = pb;
    bool escA = (A.flags & EscAll) != EscAll, escB = (B.flags & EscAll) != EscAll;
    if (escA) ComputePinEscape(node, sa, pb);
    if (escB) ComputePinEscape(A.partner, sb, sa);

    Cut cutA, cutB;  // contacts found once the pin legs are on
    // Completes a path between the start points: adds the pin legs where no cut has replaced that
    // end, flips corners, and looks for wire contacts again, because the new legs may meet some.
    // Such late contacts take precedence over those in cut. path is written only after all checks
    // have passed.
    auto finish = [&](std::vector<PathNode>& p, const Cut& cut) {
        if (escA && !cut.segA && !(p.front().p == pa)) p.insert(p.begin(), PathNode{2, pa});
        if (escB && !cut.segB && !(p.back().p == pb)) p.push_back(PathNode{2, pb});
        if (!cut.segA && p.front().p == pa) p.front().kind = 2;
        if (!cut.segB && p.back().p == pb) p.back().kind = 2;
        MergePathNodes(p);
        if (!FlipPathCorners(p)) return false;
        Cut late;
        if (!CutPathAtSameNetWire(p, late, A.group, B.group)) return false;
        if (late.segA) cutA = late;
        if (late.segB) cutB = late;
        MergePathNodes(p);
        for (size_t i = 0; i + 1 < p.size(); ++i)
            if (LegDir(p[i].p, p[i + 1].p) == 9) {
                SetError(1, 1800);
                return false;
            }
        path.nodes = p;
        path.cut = cut;
        if (cutA.segA) path.cut.a = cutA.a, path.cut.segA = cutA.segA;
        if (cutB.segB) path.cut.b = cutB.b, path.cut.segB = cutB.segB;
        routed = 1;
        return true;
    };

    // With equal start points there is nothing to probe, and a crossing of length 0 would count as
    // used. The single node is enough, as finish adds the pin legs.
    if (sa == sb) {
        std::vector<PathNode> p{{1, sa}};
        return finish(p, Cut{});
    }
    // Trees 0 and 1 start at sa, 2 and 3 at sb. The even ones hold horizontal lines, the odd ones
    // vertical lines, and the two roots of a tree run in opposite directions.
    ProbeTree t[4];
    for (int i = 0; i < 4; ++i) {
        Pt s = i < 2 ? sa : sb;
        bool horiz = i == 0 || i == 2;
        t[i].root1 = t[i].Take();
        t[i].root2 = t[i].Take();
        t[i].n[t[i].root1] = {4, horiz ? 0 : 2, s, 0, 0, 0};
        t[i].n[t[i].root2] = {4, horiz ? 4 : 6, s, 0, 0, 0};
        if (!ExtendProbe(t[i], t[i].root1) || !ExtendProbe(t[i], t[i].root2)) return false;
    }
    std::vector<Crossing> l1, l2;
    for (int pass = 0; pass < 4; ++pass) {
        l1.clear();
        l2.clear();
        // Lines of a tree share one axis, so only a horizontal tree from one end and a vertical
        // one from the other can cross. That leaves these two pairings.
        FindProbeCrossings(t[0], t[3], l1);
        FindProbeCrossings(t[1], t[2], l2);
        if (l1.size() + l2.size() > 1) break;
        for (int i = 0; i < 4; ++i) {
            // The count is fixed beforehand, so lines added in this round wait until the crossings
            // have been looked up again.
            size_t count = t[i].n.size();
            for (size_t j = 1; j < count; ++j) {
                ProbeNode& pn = t[i].n[j];
                if ((pn.flags & 4) && !(pn.flags & 8) && !pn.end)
                    if (!ExtendProbe(t[i], int32_t(j))) return false;
            }
        }
    }
    // The probes kept their distance from components; clean-up and placement work with the bare
    // boxes, less one unit per side.
    r.margin = -1;
    int32_t gA = A.group, gB = B.group;
    for (;;) {
        // The cheapest crossing not yet used. Start points differ here, so a real crossing has a
        // cost above 0, and 0 can serve as the mark for used ones.
        auto pick = [](std::vector<Crossing>& l) -> Crossing* {
            Crossing* best = nullptr;
            for (Crossing& c : l)
                if (c.cost > 0 && (!best || c.cost < best->cost)) best = &c;
            return best;
        };
        Crossing* c1 = pick(l1);
        Crossing* c2 = pick(l2);
        if (!c1 && !c2) return true;  // no path
        bool use2 = c2 && (!c1 || c2->cost < c1->cost);
        Crossing c = use2 ? *c2 : *c1;
        (use2 ? c2 : c1)->cost = 0;
        const ProbeTree& ta = use2 ? t[1] : t[0];
        const ProbeTree& tb = use2 ? t[2] : t[3];
        std::vector<PathNode> p;
        std::vector<PathNode> toA;
        // Following the parents leads from the crossing back to the root, so this half is reversed
        // to run from A's side. The half of b already runs towards B's side.
        for (int32_t x = c.a; x; x = ta.n[x].parent) toA.push_back({1, ta.n[x].p});
        std::reverse(toA.begin(), toA.end());
        p = toA;
        p.push_back({1, c.p});
        for (int32_t x = c.b; x; x = tb.n[x].parent) p.push_back({1, tb.n[x].p});
        if (p.size() > kPathCap) continue;
        MergePathNodes(p);
        SnapState snap;
        if (!SnapPathLegs(p, snap)) {
            // Only the slanted-leg error ends the search. In the other case of false the path is
            // used as far as it was snapped.
            if (r.errCode == 1 && r.errFunc == 1800) return false;
        }
        MergePathNodes(p);
        // Snapping may have moved the ends sideways, so the start points are added again. With an
        // escape the end is an ordinary bend, because finish puts the pin behind it; otherwise it
        // is the pin itself.
        if (!(p.front().p == sa))
            p.insert(p.begin(), PathNode{escA ? 1 : 2, sa});
        else
            p.front().kind = escA ? 1 : 2;
        if (!(p.back().p == sb))
            p.push_back(PathNode{escB ? 1 : 2, sb});
        else
            p.back().kind = escB ? 1 : 2;
        Cut cut;
        int32_t placed = 0;
        if (!PreparePath(p, cut, placed, gA, gB, snap.detoured)) return false;
        if (!placed) continue;
        // Placement can move the first leg off its start, so the start, or the contact if the path
        // was cut there, is put back in front. It takes over the old front's kind, and the old
        // front becomes a bend.
        Pt sa2 = cut.segA ? cut.a : sa;
        if (!(p.front().p == sa2)) {
            int32_t k = p.front().kind;
            p.front().kind = 1;
            p.insert(p.begin(), PathNode{k, sa2});
        }
        if (!cut.segB && !(p.back().p == sb)) {
            int32_t k = p.back().kind;
            p.back().kind = 1;
            p.push_back(PathNode{k, sb});
        }
        return finish(p, cut);
    }
}

}  // namespace oxl::router
