// Turning a found path into a wire of the router's tables, joined to the wires it was cut at, and RoutePair.
#include <algorithm>

#include "router/ops.h"

namespace oxl::router {

namespace {

Pt BP(int32_t b) {
    return {R().bpoints[b].x, R().bpoints[b].y};
}

// The B-point of the touched wire at the contact point, made a junction (inserted when needed).
int32_t LinkContact(int32_t seg, Pt c) {
    // Existing points of the wire are tried first, so a contact on a corner or an end does not get
    // a second B-point on the same spot. A new one is inserted only when the contact lies within a
    // segment. The result is 0 when seg is 0 or freed, or when c is not on the wire.
    Router& r = R();
    if (!seg || !r.bpoints[seg].used) return 0;
    int32_t owner = r.bpoints[seg].owner;
    for (int32_t b = r.branches[owner].first; b; b = r.bpoints[b].next)
        if (BP(b) == c) {
            // A pin keeps its flag, because RoutePair tests BPPin before it joins two wires.
            if (r.bpoints[b].flags == BPPlain) r.bpoints[b].flags = BPSplit;
            return b;
        }
    for (int32_t b = r.branches[owner].first; b && r.bpoints[b].next; b = r.bpoints[b].next)
        if (OnSegment(c, BP(b), BP(r.bpoints[b].next))) return InsertBPointAfter(b, BPSplit, c);
    return 0;
}

void RemoveFromGridAndFree(int32_t k) {
    RemoveBranchFromGrid(k);
    RemoveBranchFromNet(k);
}

}  // namespace

// Relies on curNet, curPage and curPair, from which the wire takes its net, page and group;
// RoutePair sets the net and the pair before it searches. An empty path gives 0, which RoutePair
// reports as a failure.
int32_t PathToBranch(const PathResult& path) {
    Router& r = R();
    if (path.nodes.empty()) return 0;
    int32_t k = NewBranch();
    ScrBranch& br = r.branches[k];
    br.kind = KindWire;
    br.net = r.curNet;
    br.page = r.curPage;
    br.group = r.nodes[r.curPair].group;
    for (const PathNode& n : path.nodes)
        AppendBPoint(k, n.kind == 2 ? BPPin : n.kind == 4 ? BPSplit : BPPlain, n.p);
    InsertBranchIntoNet(k);
    return k;
}

// Deletes the slanted wires that this run made on the current page. The tenth one found ends the
// check with false, when nine are already gone. The wire just routed can be among those deleted,
// so the caller has to look at its used flag afterwards.
bool CheckNetBranches(int32_t branch, int32_t net) {
    Router& r = R();
    (void)branch;
    int found = 0;
    bool again = true;
    while (again) {
        again = false;
        for (int32_t k = r.nets[net].firstBranch; k; k = r.branches[k].next) {
            const ScrBranch& br = r.branches[k];
            if (br.page != r.curPage || !br.createdByRun) continue;
            bool slanted = false;
            for (int32_t b = br.first; b && r.bpoints[b].next; b = r.bpoints[b].next) {
                Pt p = BP(b), q = BP(r.bpoints[b].next);
                // Slanted means that both coordinates change: (0,0) to (10,10) is, (0,0) to (10,0)
                // is not.
                if (p.x != q.x && p.y != q.y) slanted = true;
            }
            if (!slanted) continue;
            if (++found >= 10) return false;
            DeleteBranch(k);
            // The deletion changes the chain being walked, so the scan starts again at the net's
            // first wire instead of following a deleted one.
            again = true;
            break;
        }
    }
    return true;
}

// Judges the router's current error pair. No error at all counts as tolerated too, so a step that
// fails without setting a code does not stop the caller. RoutePair clears both fields before the
// search, so that an older error is not judged here.
static bool Tolerated() {
    Router& r = R();
    return (r.errCode == 30 && r.errFunc == 3000) || (r.errCode == 1 && r.errFunc == 1800) ||
           (r.errCode == 0 && r.errFunc == 0);
}

// The return value and outcome say different things. False means a failure that is not tolerated;
// outcome becomes 1 once the pair is settled, with or without a wire drawn. True with outcome 0
// means that there was nothing to connect or that the attempt was given up.
bool RoutePair(int32_t node, int32_t& outcome) {
    Router& r = R();
    outcome = 0;
    ScrNode& a = r.nodes[node];
    if (!a.partner) return true;
    ScrNode& b = r.nodes[a.partner];
    if (a.group == b.group) return true;
    if (a.x == b.x && a.y == b.y) {
        MergeGroups(a.net, b.group, a.group);
        outcome = 1;
        return true;
    }
    r.curNet = a.net;
    r.curPair = node;
    PathResult path;
    int32_t routed = 0;
    int32_t savedCode = r.errCode, savedFunc = r.errFunc;
    r.errCode = r.errFunc = 0;
    if (!SearchPairPath(node, path, routed)) {
        if (Tolerated()) {
            // The earlier error comes back only in the tolerated case; otherwise the new one stays
            // for the caller to read.
            r.errCode = savedCode, r.errFunc = savedFunc;
            return true;
        }
        return false;
    }
    if (routed != 1) return true;
    // contacts with existing wires become junctions of those wires
    int32_t ea = path.cut.segA ? LinkContact(path.cut.segA, path.cut.a) : 0;
    int32_t eb = path.cut.segB ? LinkContact(path.cut.segB, path.cut.b) : 0;
    if (path.nodes.size() < 2) {
        // the path shrank to the point where the wires of both ends meet
        if (!(ea && eb)) return true;
        MergeGroups(a.net, r.nodes[a.partner].group, r.nodes[node].group);
        outcome = 1;
        return true;
    }
    int32_t k = PathToBranch(path);
    if (!k) return false;
    r.branches[k].createdByRun = true;
    int32_t gA = r.nodes[node].group, gB = r.nodes[r.nodes[node].partner].group;
    MergeGroups(a.net, gB, gA);
    // join with a wire whose free end the path was cut at
    int32_t result = k;
    if (ea && r.bpoints[ea].used && !(r.bpoints[r.branches[k].first].flags & BPPin) && !r.bpoints[ea].next &&
        BP(ea) == BP(r.branches[k].first) && r.bpoints[ea].owner != k) {
        // The new wire's first point doubles ea and is dropped, and the rest is hung behind ea: an
        // old wire 1-2-3 with ea = 3 and a new wire 7-8-9 become 1-2-3-8-9. The old branch
        // survives.
        int32_t eb0 = r.branches[k].first;
        int32_t second = r.bpoints[eb0].next;
        int32_t owner = r.bpoints[ea].owner;
        r.bpoints[ea].flags = (r.bpoints[ea].flags & ~BPSplit) | BPPlain;
        r.bpoints[ea].next = second;
        if (second) r.bpoints[second].prev = ea;
        // The branch lets go of its chain before it is freed, because the points from second on
        // now belong to the other wire.
        r.branches[k].first = 0;
        FreeBPoint(eb0);
        UnchainBranch(k);
        FreeBranch(k);
        SetOwner(owner);
        result = owner;
    }
    if (eb && r.bpoints[eb].used && !(r.bpoints[eb].flags & BPPin) && !r.bpoints[eb].prev &&
        BP(eb) == BP(LastBPoint(result)) && r.bpoints[eb].owner != result) {
        // The same join at the far end, with a wire that starts at eb and is absorbed into result.
        // If both contacts lie on one wire, the first join has made that wire the result, and the
        // owner test above keeps it from being closed into a ring.
        int32_t fOwner = r.bpoints[eb].owner;
        RemoveBranchFromGrid(fOwner);
        int32_t last = LastBPoint(result);
        r.bpoints[last].flags = (r.bpoints[last].flags & ~(BPSplit | BPPin)) | BPPlain;
        int32_t after = r.bpoints[eb].next;
        r.bpoints[last].next = after;
        if (after) r.bpoints[after].prev = last;
        r.branches[fOwner].first = 0;
        FreeBPoint(eb);
        UnchainBranch(fOwner);
        FreeBranch(fOwner);
        SetOwner(result);
    }
    // The surviving wire may be an older one that is already in the grid, so it is taken out
    // before it is normalised and entered anew with its new shape.
    RemoveBranchFromGrid(result);
    NormaliseBranch(result);
    if (CountBPoints(result) < 2) {  // nothing of the path was left to draw
        RemoveBranchFromNet(result);
        outcome = 1;
        return true;
    }
    if (!EnterBranch(result)) {
        if (!Tolerated()) return false;
        RemoveFromGridAndFree(result);
        outcome = 1;
        return true;
    }
    if (!CheckNetBranches(result, a.net)) return true;
    // CheckNetBranches may have deleted this very wire, hence the test.
    if (r.branches[result].used) ShapeRoutedWire(result, node);
    DrawPairConnection(node, 1);
    DrawBranch(result, 0);
    outcome = 1;
    return true;
}

}  // namespace oxl::router

namespace oxl::router {

namespace {

// Rounds a distance down to whole steps: 47 with step 10 gives 40. The division truncates towards
// zero, so this holds for v of 0 or more.
int32_t FloorStep(int64_t v, int32_t s) {
    return int32_t(v / s * s);
}

// Takes the box around the entry points, not the drawn body. A single entry, or entries in one
// row, give 0 just as no entries do.
int64_t EntryArea(int32_t comp) {
    Router& r = R();
    const ScrSymbol& sym = r.symbols[r.comps[comp].symbol];
    if (sym.nEntries == 0) return 0;
    Box b{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (int32_t i = 0; i < sym.nEntries; ++i) {
        const ScrEntry& e = r.entries[sym.firstEntry + i];
        b = {std::min(b.x1, e.x), std::min(b.y1, e.y), std::max(b.x2, e.x), std::max(b.y2, e.y)};
    }
    return int64_t(b.x2 - b.x1) * (b.y2 - b.y1);
}

// How a trial segment fares among the gathered obstacles: -1 blocked, otherwise the other nets' wires it
// crosses.
int32_t SegmentCost(Pt a, Pt b, const std::vector<Obstacle>& obs, int32_t widen) {
    Router& r = R();
    Box sb = NormBox(a, b);
    bool vertical = a.x == b.x;
    // The margin is added at the sides of the segment and not at its ends, so the ends are not
    // held off from what they reach.
    Box wide = vertical ? Box{sb.x1 - widen, sb.y1, sb.x2 + widen, sb.y2}
                        : Box{sb.x1, sb.y1 - widen, sb.x2, sb.y2 + widen};
    int32_t crossings = 0;
    for (const Obstacle& o : obs) {
        if ((o.kind & 7) == 1) {
            // The strict comparisons allow touching: for a vertical trial at x = 100 with widen 5,
            // a box that starts at 105 is free and one that starts at 104 blocks.
            if (wide.x2 > o.x1 && wide.x1 < o.x2 && wide.y2 > o.y1 && wide.y1 < o.y2) return -1;
            continue;
        }
        const ScrBranch& br = r.branches[o.branch];
        // Wires of the net being routed are no obstacle, but an outline is tested whatever net it
        // carries.
        if (br.kind != KindOutline && br.net == r.curNet) continue;
        Box ob{o.x1, o.y1, o.x2, o.y2};
        if (!BoxesMeet(ob, sb)) continue;
        bool oVertical = o.x1 == o.x2, oHorizontal = o.y1 == o.y2;
        if ((vertical && oVertical) || (!vertical && oHorizontal)) return -1;  // runs along it
        // across: a crossing in the middle of both is allowed, a touch at an end is not
        Pt c = vertical ? Pt{a.x, o.y1} : Pt{o.x1, a.y};
        bool endOfTrial = c == a || c == b;
        bool endOfWire = (c.x == o.x1 && c.y == o.y1) || (c.x == o.x2 && c.y == o.y2);
        // For a trial from (0,0) to (100,0), a wire from (50,-20) to (50,20) costs one crossing,
        // while a wire from (50,0) to (50,20) ends on the trial and blocks it.
        if (endOfTrial || endOfWire) return -1;
        ++crossings;
    }
    return crossings;
}

}  // namespace

// Moves the middle legs of Z and U shapes of a fresh wire to better places.
void ShapeRoutedWire(int32_t k, int32_t pairNode) {
    Router& r = R();
    int32_t s = r.step;
    if (CountBPoints(k) < 3) return;
    const ScrNode& A = r.nodes[pairNode];
    int64_t areaA = EntryArea(A.comp), areaB = EntryArea(r.nodes[A.partner].comp);
    // For a Z shape, 0 asks for the middle, 1 for two thirds of the way from the wire's first
    // point and 2 for one third. It applies only where the four points are the whole wire.
    int32_t pref = areaA < areaB ? 2 : areaA == areaB ? 0 : 1;
    // The wire is off the grid from here to the EnterBranch at the end, so a shape that cannot be
    // improved is skipped with continue and must not return.
    RemoveBranchFromGrid(k);
    for (int32_t P = r.bpoints[r.branches[k].first].next; P; P = r.bpoints[P].next) {
        int32_t Pp = r.bpoints[P].prev, Q = r.bpoints[P].next;
        if (!Q || !r.bpoints[Q].next) break;
        int32_t Qn = r.bpoints[Q].next;
        // Another wire meets this one at a junction, and moving the point would part them.
        if ((r.bpoints[P].flags & BPSplit) || (r.bpoints[Q].flags & BPSplit)) continue;
        Pt pp = BP(Pp), p = BP(P), q = BP(Q), qn = BP(Qn);
        int32_t d1 = DirCode(pp, p), d2 = DirCode(q, qn), dm = DirCode(p, q);
        if (d1 == 9 || d2 == 9 || dm == 9) {
            r.errCode = r.errFunc = 0;
            continue;
        }
        int64_t l1 = Manhattan(pp, p), l2 = Manhattan(q, qn), m = Manhattan(p, q);
        int32_t pr = (!r.bpoints[Pp].prev && !r.bpoints[Qn].next) ? pref : 0;
        int64_t target;  // wanted distance of the middle leg from P' along d1
        int64_t lo, hi;  // allowed distances
        int64_t range;
        if (d1 == d2) {
            // Z shape: sliding the middle leg lengthens one outer leg by what the other loses, so
            // T is constant. With s = 10 and T = 100, h is 50 and t is 30; the target is 50, 60 or
            // 30, and each outer leg keeps at least one step.
            int64_t T = l1 + l2;
            if ((T / 2) / s <= 2) continue;
            int64_t h = FloorStep(T / 2, s), t = FloorStep(T / 3, s);
            target = pr == 0 ? h : pr == 1 ? 2 * t : t;
            lo = s;
            hi = T - s;
            range = pr == 0 ? 2 * (h / 2) : 2 * t;
        } else if (d1 == Opposite(d2) && m > s) {
            // U shape: qd only decides whether a move is tried. With s = 10, m = 100 and both
            // outer legs 60, the quarter 25 is below 30, so qd becomes 50, five steps, and the
            // search goes on.
            int64_t qd = m / 4;
            if (qd < l1 / 2 || qd < l2 / 2) qd = std::min(l1, l2) - s;
            if (!(qd / s > 2 && !(l1 <= s && l2 <= s))) continue;
            // The target is the present place, as both outer legs grow or shrink together. Legs of
            // 60 and 40 with s = 10 allow distances from 40 to 90, so neither leg vanishes.
            target = l1;
            range = std::max(FloorStep(l1 / 2, s), FloorStep(l2 / 2, s));
            lo = l1 - FloorStep(std::min(l1, l2) / 2, s);
            hi = l1 + range;
        } else {
            continue;
        }
        if (lo > hi) continue;
        Box area = NormBox(pp, qn);
        area = {area.x1 - int32_t(range) - s, area.y1 - int32_t(range) - s, area.x2 + int32_t(range) + s,
                area.y2 + int32_t(range) + s};
        std::vector<Obstacle> obs;
        int32_t savedCode = r.errCode, savedFunc = r.errFunc;
        if (!GatherComponents(obs, area, false) || !GatherWires(obs, area, false)) {
            r.errCode = savedCode, r.errFunc = savedFunc;
            continue;
        }
        int32_t best = -1;
        int64_t bestOff = 0;
        int64_t steps = std::max<int64_t>(1, range / s);
        for (int64_t i = 0; i < 2 * steps; ++i) {
            // Tries the target first and then places ever farther from it on alternate sides: 0,
            // +1, -1, +2, -2 steps.
            int64_t kk = i == 0 ? 0 : ((i + 1) / 2) * (i % 2 ? 1 : -1);
            int64_t off = target + kk * s;
            if (off < lo || off > hi) continue;
            Pt np{int32_t(pp.x + kDx[d1] * off), int32_t(pp.y + kDy[d1] * off)};
            Pt nq{np.x + (q.x - p.x), np.y + (q.y - p.y)};
            int32_t c1 = SegmentCost(np, nq, obs, s / 2), c2 = SegmentCost(pp, np, obs, 0),
                    c3 = SegmentCost(nq, qn, obs, 0);
            if (c1 < 0 || c2 < 0 || c3 < 0) continue;
            int32_t c = c1 + c2 + c3;
            // Only a lower cost replaces the best, so among equals the place nearest the target
            // wins.
            if (best < 0 || c < best) best = c, bestOff = off;
            if (c == 0) break;
        }
        if (best < 0) continue;
        // the current place is kept unless the new one crosses fewer wires or is the wanted one
        Pt np{int32_t(pp.x + kDx[d1] * bestOff), int32_t(pp.y + kDy[d1] * bestOff)};
        // Both corners shift by the same amount, so the middle leg keeps its length and direction
        // while the outer ends stay fixed.
        r.bpoints[P].x = np.x, r.bpoints[P].y = np.y;
        r.bpoints[Q].x = np.x + (q.x - p.x), r.bpoints[Q].y = np.y + (q.y - p.y);
    }
    NormaliseBranch(k);
    EnterBranch(k);
}

}  // namespace oxl::router
