// Turning a found path into a wire of the router's tables, joined to the wires it was cut at, and RoutePair.
#include <algorithm>

#include "router/ops.h"

namespace oxl::router {

namespace {

Pt BP(int32_t b) {
    return {R().bpoints[b].x, R().bpoints[b].y};
}

bool OnSeg(Pt p, Pt a, Pt b) {
    Box bx = NormBox(a, b);
    if (a.x == b.x && p.x == a.x) return p.y >= bx.y1 && p.y <= bx.y2;
    if (a.y == b.y && p.y == a.y) return p.x >= bx.x1 && p.x <= bx.x2;
    return false;
}

// The B-point of the touched wire at the contact point, made a junction (inserted when needed).
int32_t LinkContact(int32_t seg, Pt c) {
    Router& r = R();
    if (!seg || !r.bpoints[seg].used) return 0;
    int32_t owner = r.bpoints[seg].owner;
    for (int32_t b = r.branches[owner].first; b; b = r.bpoints[b].next)
        if (BP(b) == c) {
            if (r.bpoints[b].flags == BPPlain) r.bpoints[b].flags = BPSplit;
            return b;
        }
    for (int32_t b = r.branches[owner].first; b && r.bpoints[b].next; b = r.bpoints[b].next)
        if (OnSeg(c, BP(b), BP(r.bpoints[b].next))) return InsertBPointAfter(b, BPSplit, c);
    return 0;
}

void RemoveFromGridAndFree(int32_t k) {
    RemoveBranchFromGrid(k);
    RemoveBranchFromNet(k);
}

}  // namespace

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
                if (p.x != q.x && p.y != q.y) slanted = true;
            }
            if (!slanted) continue;
            if (++found >= 10) return false;
            DeleteBranch(k);
            again = true;
            break;
        }
    }
    return true;
}

static bool Tolerated() {
    Router& r = R();
    return (r.errCode == 30 && r.errFunc == 3000) || (r.errCode == 1 && r.errFunc == 1800) ||
           (r.errCode == 0 && r.errFunc == 0);
}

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
            r.errCode = savedCode, r.errFunc = savedFunc;
            return true;
        }
        return false;
    }
    if (routed != 1) return true;
    // contacts with existing wires become junctions of those wires
    int32_t ea = path.cut.segA ? LinkContact(path.cut.segA, path.cut.a) : 0;
    int32_t eb = path.cut.segB ? LinkContact(path.cut.segB, path.cut.b) : 0;
    int32_t k = PathToBranch(path);
    if (!k) return false;
    r.branches[k].createdByRun = true;
    int32_t gA = r.nodes[node].group, gB = r.nodes[r.nodes[node].partner].group;
    MergeGroups(a.net, gB, gA);
    // join with a wire whose free end the path was cut at
    int32_t result = k;
    if (ea && r.bpoints[ea].used && !(r.bpoints[r.branches[k].first].flags & BPPin) && !r.bpoints[ea].next &&
        BP(ea) == BP(r.branches[k].first) && r.bpoints[ea].owner != k) {
        int32_t eb0 = r.branches[k].first;
        int32_t second = r.bpoints[eb0].next;
        int32_t owner = r.bpoints[ea].owner;
        r.bpoints[ea].flags = (r.bpoints[ea].flags & ~BPSplit) | BPPlain;
        r.bpoints[ea].next = second;
        if (second) r.bpoints[second].prev = ea;
        r.branches[k].first = 0;
        FreeBPoint(eb0);
        UnchainBranch(k);
        FreeBranch(k);
        SetOwner(owner);
        result = owner;
    }
    if (eb && r.bpoints[eb].used && !(r.bpoints[eb].flags & BPPin) && !r.bpoints[eb].prev &&
        BP(eb) == BP(LastBPoint(result)) && r.bpoints[eb].owner != result) {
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
    RemoveBranchFromGrid(result);
    NormaliseBranch(result);
    if (!EnterBranch(result)) {
        if (!Tolerated()) return false;
        RemoveFromGridAndFree(result);
        outcome = 1;
        return true;
    }
    if (!CheckNetBranches(result, a.net)) return true;
    DrawPairConnection(node, 1);
    DrawBranch(result, 0);
    outcome = 1;
    return true;
}

}  // namespace oxl::router
