// Wire deletion on the current page, with the connection groups recomputed where connectivity may change.
#include <algorithm>
#include <new>

#include "router/ops.h"
#include "router/oxlschrt.h"

namespace oxl::router {

namespace {

Pt BP(int32_t b) {
    return {R().bpoints[b].x, R().bpoints[b].y};
}

bool IsJunction(int32_t b) {
    return R().bpoints[b].flags & BPSplit;
}

// Numbers the net's nodes on the current page from 1 and returns how many there are.
int32_t NumberNodesOnPage(int32_t net) {
    Router& r = R();
    const ScrNet& n = r.nets[net];
    int32_t g = 0;
    for (int32_t i = 0; i < n.nNodes; ++i) {
        ScrNode& nd = r.nodes[n.firstNode + i];
        // Nodes on other pages keep their group. With nodes on pages 1, 2, 1 and page 1 current,
        // the first and third get 1 and 2.
        if (r.comps[nd.comp].page == r.curPage) nd.group = ++g;
    }
    return g;
}

// Draws first, because DrawBranch needs the points and skips a wire no longer in use. Afterwards k
// is gone, so callers read its net or next link beforehand.
void UnlinkAndFree(int32_t k) {
    DrawBranch(k, 1);
    RemoveBranchFromGrid(k);
    RemoveBranchFromNet(k);
}

// Merges one other wire of K's net that ends where K ends (not at a pin) into K.
void MergeBranchAtEnd(int32_t k) {
    Router& r = R();
    int32_t net = r.branches[k].net;
    for (int32_t m = r.nets[net].firstBranch; m; m = r.branches[m].next) {
        if (m == k || r.branches[m].page != r.curPage) continue;
        std::vector<int32_t> vk = BPointsOf(k), vm = BPointsOf(m);
        if (vk.size() < 2 || vm.size() < 2) continue;
        int cs = 0;
        // cs tells which ends meet: 1 front to front, 2 m's back to K's front, 3 m's front to K's
        // back, 4 back to back. An end of m on a pin does not count.
        if (BP(vm.front()) == BP(vk.front()) && !(r.bpoints[vm.front()].flags & BPPin))
            cs = 1;
        else if (BP(vm.back()) == BP(vk.front()) && !(r.bpoints[vm.back()].flags & BPPin))
            cs = 2;
        else if (BP(vm.front()) == BP(vk.back()) && !(r.bpoints[vm.front()].flags & BPPin))
            cs = 3;
        else if (BP(vm.back()) == BP(vk.back()) && !(r.bpoints[vm.back()].flags & BPPin))
            cs = 4;
        if (!cs) continue;
        // In these two cases the wires run against each other, so m is turned round. With K = A, B
        // and m = A, C, m becomes C, A and joined is C, A, B.
        if (cs == 1 || cs == 4) std::reverse(vm.begin(), vm.end());
        std::vector<int32_t> joined;
        int32_t shared, dup;
        if (cs == 1 || cs == 2) {
            // m runs into K's first point
            shared = vk.front();
            dup = vm.back();
            joined.assign(vm.begin(), vm.end() - 1);
            joined.insert(joined.end(), vk.begin(), vk.end());
        } else {
            shared = vk.back();
            dup = vm.front();
            joined = vk;
            joined.insert(joined.end(), vm.begin() + 1, vm.end());
        }
        // K's own point stays as a plain bend, and m's copy of it is freed because joined holds
        // the place only once.
        r.bpoints[shared].flags = (r.bpoints[shared].flags & ~BPSplit) | BPPlain;
        FreeBPoint(dup);
        // m gives up its chain before it is freed, since its remaining points now belong to
        // joined.
        r.branches[m].first = 0;
        UnchainBranch(m);
        FreeBranch(m);
        Relink(k, joined);
        return;
    }
}

}  // namespace

// Turns the dot at b's place back into plain points on the wires that meet there. Run it while b
// is still linked, and note beforehand whether b was a junction, because its flag may be cleared
// here.
void DemoteJunction(int32_t b) {
    Router& r = R();
    Pt p = BP(b);
    std::vector<Obstacle> list;
    int32_t saved[2] = {r.excluded[0], r.excluded[1]};
    int32_t savedCode = r.errCode, savedFunc = r.errFunc;
    GatherWires(list, {p.x, p.y, p.x, p.y}, false, 9);
    r.errCode = savedCode, r.errFunc = savedFunc;  // a crowded point is demoted on the segments found
    r.excluded[0] = saved[0], r.excluded[1] = saved[1];
    bool isEnd = !r.bpoints[b].prev || !r.bpoints[b].next;
    // An end adds one segment here, so of four found three remain without it and the dot stays.
    // With three found, two remain and the points are demoted.
    if (list.size() > 3 && isEnd) return;
    for (const Obstacle& o : list) {
        int32_t s = o.id;
        // A segment is named by its starting point, so p may be its start or its next point. If it
        // is neither, the wire only passes over p and has no point to change.
        int32_t at =
            BP(s) == p ? s : (r.bpoints[s].next && BP(r.bpoints[s].next) == p ? r.bpoints[s].next : 0);
        if (!at) continue;
        if ((r.bpoints[at].flags & BPSplit) && !(r.bpoints[at].flags & BPPin))
            r.bpoints[at].flags = (r.bpoints[at].flags & ~BPSplit) | BPPlain;
    }
}

// Works out afresh what is joined on the current page: nodes get numbers of their own, wires then
// carry groups between the pins they touch, and last the junctions join wires that meet.
void RegroupNet(int32_t net) {
    Router& r = R();
    const ScrNet& n = r.nets[net];
    const int32_t count = NumberNodesOnPage(net);
    // Wire groups start above the node numbers, so a node group below firstNumber means no wire
    // has reached that node yet. With 3 nodes the first wire group is 4.
    int32_t firstNumber = count + 1, g = count + 1;
    for (int32_t k = n.firstBranch; k; k = r.branches[k].next)
        if (r.branches[k].page == r.curPage) r.branches[k].group = 0;
    for (int32_t k = n.firstBranch; k; k = r.branches[k].next) {
        if (r.branches[k].page != r.curPage) continue;
        for (int32_t b = r.branches[k].first; b; b = r.bpoints[b].next) {
            if (!(r.bpoints[b].flags & BPPin)) continue;
            int32_t nd = NodeAt(net, r.curPage, BP(b));
            if (!nd) continue;
            ScrNode& node = r.nodes[nd];
            if (node.group < firstNumber) {
                if (!r.branches[k].group) {
                    r.branches[k].group = g;
                    node.group = g++;
                } else {
                    node.group = r.branches[k].group;
                }
            } else if (r.branches[k].group) {
                // The wire links two groups, so its own is renamed to the node's. If one wire gave
                // pins 1 and 2 group 4 and a second took 5 at pin 3, the second reaching pin 2
                // turns the 5s into 4s.
                int32_t from = r.branches[k].group, to = node.group;
                if (from != to) {
                    if (!(n.flags & NetBus))
                        for (int32_t i = 0; i < n.nNodes; ++i)
                            if (r.nodes[n.firstNode + i].group == from) r.nodes[n.firstNode + i].group = to;
                    for (int32_t q = n.firstBranch; q; q = r.branches[q].next)
                        if (r.branches[q].page == r.curPage && r.branches[q].group == from)
                            r.branches[q].group = to;
                }
            } else {
                r.branches[k].group = node.group;
            }
        }
        // A wire that touches no node still needs a group, so that the junction pass can compare
        // and merge it.
        if (!r.branches[k].group) r.branches[k].group = g++;
    }
    // Now wires that meet away from pins are joined. Both need a junction at the same place; wires
    // that merely cross stay apart.
    for (int32_t x = n.firstBranch; x; x = r.branches[x].next) {
        if (r.branches[x].page != r.curPage) continue;
        for (int32_t b = r.branches[x].first; b; b = r.bpoints[b].next) {
            if (!IsJunction(b)) continue;
            for (int32_t y = n.firstBranch; y; y = r.branches[y].next) {
                if (y == x || r.branches[y].page != r.curPage || r.branches[y].group == r.branches[x].group)
                    continue;
                bool meets = false;
                for (int32_t c = r.branches[y].first; c && !meets; c = r.bpoints[c].next)
                    meets = IsJunction(c) && BP(c) == BP(b);
                if (meets) MergeGroups(net, r.branches[y].group, r.branches[x].group);
            }
        }
    }
}

void DeleteNetWires(int32_t net) {
    Router& r = R();
    for (int32_t k = r.nets[net].firstBranch; k;) {
        int32_t nx = r.branches[k].next;
        if (r.branches[k].page == r.curPage) UnlinkAndFree(k);
        k = nx;
    }
    // With the page's wires gone each node stands alone, so differing numbers make its pairs count
    // as open again.
    NumberNodesOnPage(net);
    DrawNetConnections(net, 0);
}

void DeleteBranch(int32_t k) {
    Router& r = R();
    int32_t net = r.branches[k].net;
    int32_t j = 0, p = 0;
    for (int32_t b = r.branches[k].first; b; b = r.bpoints[b].next) {
        // Counted before DemoteJunction, which may clear the very flag tested here.
        if (IsJunction(b)) {
            ++j;
            DemoteJunction(b);
        }
        if (r.bpoints[b].flags & BPPin) ++p;
    }
    // Classes 1 to 3 have at most one contact, so the wire tied nothing together and the groups
    // stand. A wire between two pins has j 0 and p 2, gives 4 and is followed by RegroupNet.
    int cls = (j == 0 && p == 0) ? 1 : (j == 0 && p == 1) ? 2 : (j == 1 && p == 0) ? 3 : 4;
    UnlinkAndFree(k);
    if (cls == 4) RegroupNet(net);
    DrawNetConnections(net, 0);
}

// Removes the segment from b0 to its next point. A wire of one segment goes whole through
// DeleteBranch; otherwise the wire loses an end point or is cut in two.
bool DeleteSegment(int32_t b0) {
    Router& r = R();
    int32_t b1 = r.bpoints[b0].next;
    if (!b1) return true;
    int32_t k = r.bpoints[b0].owner;
    int32_t net = r.branches[k].net;
    bool b0First = !r.bpoints[b0].prev, b1Last = !r.bpoints[b1].next;
    if (b0First && b1Last) {
        DeleteBranch(k);
        return true;
    }
    DrawSegment(b0, 1);
    bool ok = true;
    // The net leaves the grid while its chains still have the shape they were entered with.
    RemoveNetFromGrid(net);
    if (b1Last) {
        bool j1 = IsJunction(b1);
        if (j1) DemoteJunction(b1);
        UnlinkBPoint(b1);
        // b0 is now the wire's end, so a wire that ended at its dot can be joined to it as one
        // run.
        if (IsJunction(b0)) MergeBranchAtEnd(k);
        if (j1) RegroupNet(net);
    } else if (!b0First) {
        // Cutting A, B, C, D between B and C leaves A, B in k and gives C, D to k2.
        int32_t k2 = 0;
        try {
            // The new wire is obtained before any link is cut, so if memory runs out the old one
            // keeps all its points.
            k2 = NewBranch();
        } catch (const std::bad_alloc&) {
            SetError(3, 1730);
            ok = false;
        }
        if (ok) {
            ScrBranch& nb = r.branches[k2];
            nb.kind = r.branches[k].kind;
            nb.net = net;
            nb.page = r.curPage;
            nb.group = r.branches[k].group;
            nb.sources = r.branches[k].sources;
            nb.next = r.branches[k].next;
            r.branches[k].next = k2;
            r.bpoints[b0].next = 0;
            r.bpoints[b1].prev = 0;
            r.branches[k2].first = b1;
            // The points from b1 on must name k2, because deleting and drawing a segment find its
            // wire through owner.
            SetOwner(k2);
            if (IsJunction(b0)) MergeBranchAtEnd(k);
            // The merge for k may already have absorbed k2, so k2 must still be in use.
            if (r.branches[k2].used && IsJunction(b1)) MergeBranchAtEnd(k2);
            // k2 started with a copy of k's group, though the cut may have parted the pins they
            // held together.
            RegroupNet(net);
        }
    } else {
        bool j0 = IsJunction(b0);
        if (j0) DemoteJunction(b0);
        UnlinkBPoint(b0);
        if (IsJunction(b1)) MergeBranchAtEnd(k);
        if (j0) RegroupNet(net);
    }
    // the net's wires go back into the field grid whatever happened above
    if (!EnterNetOnPage(net)) ok = false;
    DrawNetConnections(net, 0);
    return ok;
}

}  // namespace oxl::router

using namespace oxl::router;

namespace {

bool ValidNet(int32_t net) {
    return net > 0 && net < int32_t(R().nets.size());
}
bool ValidBranch(int32_t k) {
    return k > 0 && k < int32_t(R().branches.size()) && R().branches[k].used;
}
bool ValidBPoint(int32_t b) {
    return b > 0 && b < int32_t(R().bpoints.size()) && R().bpoints[b].used;
}

}  // namespace

extern "C" {

int32_t SCR_DeleteAllWiresInThePage(int32_t* status, char* message, int32_t messageSize) {
    ClearError();
    int32_t dummy = 0;
    if (!status) status = &dummy;
    try {
        Router& r = R();
        int32_t count = 0;
        for (size_t n = 1; n < r.nets.size(); ++n) {
            if (r.nets[n].flags & (NetBus | NetBusMember)) continue;
            bool any = false;
            for (int32_t k = r.nets[n].firstBranch; k && !any; k = r.branches[k].next)
                any = r.branches[k].page == r.curPage;
            if (!any) continue;
            DeleteNetWires(int32_t(n));
            ++count;
        }
        // Status 1 means wires were deleted, 2 that no net had any to delete. Both return 1; 0 is
        // left for an exception.
        if (count == 1) {
            PutText(message, messageSize, "Delete All Wires in one Net.");
            *status = 1;
        } else if (count > 1) {
            PutText(message, messageSize, Format("Delete All Wires in %d Nets.", count));
            *status = 1;
        } else {
            PutText(message, messageSize, "Wires in All Net(s) deleted.");
            *status = 2;
        }
        return 1;
    } catch (...) {
        SetError(1, 1000);
        return 0;
    }
}

int32_t SCR_DeleteOneNetInThePage(int32_t* status, char* message, int32_t messageSize, int32_t net) {
    ClearError();
    int32_t dummy = 0;
    if (!status) status = &dummy;
    if (!ValidNet(net)) {
        *status = 2;
        return 1;
    }
    DeleteNetWires(net);
    PutText(message, messageSize, Format("Delete All Wires in Net \"%s\"", R().nets[net].name.c_str()));
    *status = 1;
    return 1;
}

int32_t SCR_DeleteOneBranchInThePage(int32_t* status, char* message, int32_t messageSize, int32_t branch) {
    ClearError();
    int32_t dummy = 0;
    if (!status) status = &dummy;
    // The page outline is stored as a branch too, so its kind is checked to keep it from being
    // deleted.
    if (!ValidBranch(branch) || R().branches[branch].kind == KindOutline) {
        *status = 2;
        return 1;
    }
    // Copied first, because the way from branch to net is lost once the branch is freed.
    std::string name = R().nets[R().branches[branch].net].name;
    DeleteBranch(branch);
    PutText(message, messageSize,
            Format("Delete selected Wire in net: \"%s\". Deleting completed.", name.c_str()));
    *status = 1;
    return 1;
}

int32_t SCR_DeleteOneSegmentInThePage(int32_t* status, char* message, int32_t messageSize, int32_t bpoint) {
    ClearError();
    int32_t dummy = 0;
    if (!status) status = &dummy;
    // The last point of a wire starts no segment, so it is refused with status 2.
    if (!ValidBPoint(bpoint) || !R().bpoints[bpoint].next ||
        R().branches[R().bpoints[bpoint].owner].kind == KindOutline) {
        *status = 2;
        return 1;
    }
    std::string name = R().nets[R().branches[R().bpoints[bpoint].owner].net].name;
    bool ok = DeleteSegment(bpoint);
    PutText(message, messageSize,
            Format("Delete selected Wire segment from Net: \"%s\". Deleting completed.", name.c_str()));
    *status = 1;
    return ok ? 1 : 0;
}

int32_t SCR_DeleteBranchesWithBlok(int32_t* status, char* message, int32_t messageSize) {
    ClearError();
    int32_t dummy = 0;
    if (!status) status = &dummy;
    Router& r = R();
    BlockList& bl = r.blockList;
    if (bl.branches.empty()) {
        *status = 2;
        return 1;
    }
    std::vector<int32_t> nets;
    for (size_t i = 0; i < bl.branches.size(); ++i) {
        int32_t k = bl.branches[i];
        // The list may be older than the wires: the serial tells a reused slot from the wire that
        // was marked, and a wire listed twice is no longer in use the second time.
        if (!ValidBranch(k) || r.branches[k].serial != bl.serials[i] || r.branches[k].kind == KindOutline)
            continue;
        int32_t net = r.branches[k].net;
        UnlinkAndFree(k);
        if (std::find(nets.begin(), nets.end(), net) == nets.end()) nets.push_back(net);
    }
    // Regrouping waits until the listed wires have gone and runs once per net.
    for (int32_t n : nets) RegroupNet(n);
    PutText(message, messageSize,
            Format("Delete %d Wire segment(s) from Page. Deleting completed.", int32_t(bl.branches.size())));
    *status = 1;
    return 1;
}

}  // extern "C"
