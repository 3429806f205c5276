// Clean-up of loaded and routed wires: repeated points, straight-through corners, wires that double back,
// wires that meet end to end, contacts inside a net and wires that connect nothing.
#include <algorithm>
#include <cstdlib>
#include <set>

#include "router/ops.h"

namespace oxl::router {

namespace {

// Coordinates of a B-point by its index, read afresh at each call, so a result never goes stale
// when points are added or moved.
Pt P(int32_t b) {
    return {R().bpoints[b].x, R().bpoints[b].y};
}

// Direction code without touching the error pair (slanted: 9).
int32_t Dir(Pt a, Pt b) {
    // Growing x gives 0, shrinking x 4, growing y 2, shrinking y 6. Two equal points also come out
    // as 4, so a direction means something only once repeated points are gone.
    if (a.y == b.y) return b.x > a.x ? 0 : 4;
    if (a.x == b.x) return b.y > a.y ? 2 : 6;
    return 9;
}

bool IsPin(int32_t b) {
    return R().bpoints[b].flags & BPPin;
}

// Makes a branch with the net, page, kind, group and sources of k but none of its points. It is
// not in the net's list yet: the caller relinks points to it and then calls InsertBranchIntoNet.
int32_t CloneBranch(int32_t k) {
    Router& r = R();
    int32_t n = NewBranch();
    // Both references are taken after NewBranch, so they stay valid even if making a branch moves
    // the table.
    ScrBranch& src = r.branches[k];
    ScrBranch& dst = r.branches[n];
    dst.kind = src.kind;
    dst.net = src.net;
    dst.page = src.page;
    dst.group = src.group;
    dst.sources = src.sources;
    return n;
}

// Copies flags and place but not the chain links; the copy belongs to no branch until a Relink
// takes it in.
int32_t CopyPoint(int32_t b) {
    int32_t c = NewBPoint();
    ScrBPoint& d = R().bpoints[c];
    const ScrBPoint& s = R().bpoints[b];
    d.flags = s.flags;
    d.x = s.x;
    d.y = s.y;
    return c;
}

}  // namespace

// Removes points that add nothing to the wire's course. Each change takes out at least one point
// and starts again with a freshly read list, because the indexes in v no longer fit; the loop ends
// with the first pass that changes nothing.
bool NormaliseBranch(int32_t k) {
    Router& r = R();
    bool changed = true;
    while (changed) {
        changed = false;
        std::vector<int32_t> v = BPointsOf(k);
        // repeated points
        for (size_t i = 0; i + 1 < v.size(); ++i) {
            if (P(v[i]) == P(v[i + 1])) {
                // The pin stays when the first of the two is one; otherwise the second stays. The
                // dropped point's pin, split and bus contact flags pass to the one kept, so no
                // connection is lost.
                int32_t drop = IsPin(v[i]) ? v[i + 1] : v[i];
                int32_t keep = drop == v[i] ? v[i + 1] : v[i];
                r.bpoints[keep].flags |= r.bpoints[drop].flags & (BPPin | BPSplit | BPBusContact);
                UnlinkBPoint(drop);
                changed = true;
                break;
            }
        }
        if (changed) continue;
        for (size_t i = 1; i + 1 < v.size(); ++i) {
            int32_t p0 = v[i - 1], p1 = v[i], p2 = v[i + 1];
            // Pins and split points are where something else connects, so they stay even in the
            // middle of a straight run.
            if (IsPin(p1) || (r.bpoints[p1].flags & BPSplit)) continue;
            int32_t d1 = Dir(P(p0), P(p1)), d2 = Dir(P(p1), P(p2));
            // All slanted legs share the code 9, so equal codes would not prove that two of them
            // lie on one line.
            if (d1 == 9 || d2 == 9) continue;
            // With (0,0), (5,0), (9,0) both legs have direction 0, and the middle point goes.
            if (d1 == d2) {
                UnlinkBPoint(p1);
                changed = true;
                break;
            }
            // The wire turns back at p1. Without p1 the stretch of the shorter leg would vanish:
            // for x = 0, 10, 6 the wire would end at 6 and lose 6 to 10. So p1 goes only if one
            // other leg of the branch covers that whole stretch.
            if (d1 == Opposite(d2)) {
                int64_t l1 = Manhattan(P(p0), P(p1)), l2 = Manhattan(P(p1), P(p2));
                Pt sa = l1 < l2 ? P(p0) : P(p1), sb = l1 < l2 ? P(p1) : P(p2);
                bool covered = false;
                for (size_t j = 0; j + 1 < v.size() && !covered; ++j) {
                    // The two legs that meet at p1 are the ones in question and cannot vouch for
                    // themselves.
                    if (j == i - 1 || j == i) continue;
                    Pt a = P(v[j]), b = P(v[j + 1]);
                    covered = OnSegment(sa, a, b) && OnSegment(sb, a, b);
                }
                if (covered) {
                    UnlinkBPoint(p1);
                    changed = true;
                    break;
                }
            }
            if (i >= 2) {
                int32_t pm = v[i - 2];
                int32_t d0 = Dir(P(pm), P(p0));
                if (d0 != 9 && d1 == Opposite(d0) && d2 == d0 && !IsPin(p0) && !IsPin(p1) &&
                    !(r.bpoints[p0].flags & BPSplit)) {
                    // forward, back, forward on one line: the backward leg within the two forward legs
                    bool horiz = d0 == 0 || d0 == 4;
                    auto c = [&](Pt q) { return horiz ? q.x : q.y; };
                    int32_t lo1 = std::min(c(P(pm)), c(P(p0))), hi1 = std::max(c(P(pm)), c(P(p0)));
                    int32_t lo2 = std::min(c(P(p1)), c(P(p2))), hi2 = std::max(c(P(p1)), c(P(p2)));
                    int32_t blo = std::min(c(P(p0)), c(P(p1))), bhi = std::max(c(P(p0)), c(P(p1)));
                    if (blo >= std::min(lo1, lo2) && bhi <= std::max(hi1, hi2)) {
                        UnlinkBPoint(p0);
                        UnlinkBPoint(p1);
                        changed = true;
                        break;
                    }
                }
            }
        }
    }
    return true;
}

// Breaks a branch up until no inner point is a pin or a place where the wire runs back on itself.
// The branch on top of the stack is searched for its first such point, changed there and searched
// again from its start; it leaves the stack when nothing is found. Pieces cut off become branches
// of the same net and go on the stack too. The start branch keeps its number. The count of rounds
// bounds the work over all pieces together.
bool UntangleBranch(int32_t start) {
    Router& r = R();
    std::vector<int32_t> work{start};
    int guard = 0;
    while (!work.empty() && guard++ < 100000) {
        int32_t k = work.back();
        std::vector<int32_t> v = BPointsOf(k);
        size_t n = v.size();
        size_t i = 1;
        // Only inner points are looked at: a pin at either end is where a wire should stop, which
        // is why cutting at a pin settles it.
        for (; i + 1 < n; ++i) {
            int32_t d1 = Dir(P(v[i - 1]), P(v[i])), d2 = Dir(P(v[i]), P(v[i + 1]));
            if ((d1 != 9 && d2 != 9 && d1 == Opposite(d2)) || IsPin(v[i])) break;
        }
        if (i + 1 >= n) {
            work.pop_back();
            continue;
        }
        // Walks outward from the corner on both sides while the points coincide; kk ends one above
        // the number of matching pairs. For A, C, T, C, F with the corner T at i = 2, C matches C
        // and A differs from F, so kk = 2.
        size_t kk = 1;
        while (kk <= i && i + kk < n && P(v[i - kk]) == P(v[i + kk])) ++kk;
        // A point about to be freed hands its connections to its twin, which lies as far on the
        // other side of the corner: index j pairs with 2 * i - j.
        auto carry = [&](int32_t from, int32_t to) {
            r.bpoints[to].flags |= r.bpoints[from].flags & (BPPin | BPSplit | BPBusContact);
        };
        if (kk > i) {
            // the backward walk reached the start: the doubled part is kept once, from the corner on
            for (size_t j = 0; j < i; ++j) {
                // For A, T, A, F the first A goes and T, A, F is left, so the wire now starts at
                // the former corner.
                carry(v[j], v[2 * i - j]);
                FreeBPoint(v[j]);
            }
            Relink(k, std::vector<int32_t>(v.begin() + long(i), v.end()));
            NormaliseBranch(k);
            continue;
        }
        // The same at the other end: the outward walk ran off the end, as in A, B, T, B, where the
        // last B goes and A, B, T is left.
        if (i + kk >= n) {
            for (size_t j = i + 1; j < n; ++j) {
                carry(v[j], v[2 * i - j]);
                FreeBPoint(v[j]);
            }
            Relink(k, std::vector<int32_t>(v.begin(), v.begin() + long(i) + 1));
            NormaliseBranch(k);
            continue;
        }
        // Worked out again, since the search also stops at a pin where the wire goes straight on
        // or bends.
        bool turnsBack = Dir(P(v[i - 1]), P(v[i])) != 9 &&
                         Dir(P(v[i - 1]), P(v[i])) == Opposite(Dir(P(v[i]), P(v[i + 1])));
        if (kk == 1 && IsPin(v[i]) && !turnsBack) {
            // a wire through a pin: split it there
            int32_t copy = CopyPoint(v[i]);
            // Each half needs a point of its own at the pin: k ends at the original, the new
            // branch starts with the copy, which has the pin flag as well.
            int32_t nb = CloneBranch(k);
            std::vector<int32_t> a(v.begin(), v.begin() + long(i) + 1), b{copy};
            b.insert(b.end(), v.begin() + long(i) + 1, v.end());
            Relink(k, a);
            Relink(nb, b);
            InsertBranchIntoNet(nb);
            work.push_back(nb);
            continue;
        }
        // For A, C, D, T, D, C, F the corner is i = 3 and kk = 3, so c = 1: the main wire becomes
        // A, C, F and the spur T, D, C. The D on the way out is freed after its flags have gone to
        // the D on the way back.
        if (kk > 1) {
            // the spur from the corner out to C and back becomes a branch of its own
            size_t c = i - kk + 1;  // index of C on the way out
            std::vector<int32_t> spur(v.begin() + long(i), v.begin() + long(i + kk));  // T ... C (copy)
            std::vector<int32_t> main(v.begin(), v.begin() + long(c) + 1);
            main.insert(main.end(), v.begin() + long(i + kk), v.end());
            for (size_t j = c + 1; j < i; ++j) {
                carry(v[j], v[2 * i - j]);
                FreeBPoint(v[j]);
            }
            // C now exists twice, once in each branch, and both are split points; the flag also
            // keeps NormaliseBranch from straightening the main wire through C.
            r.bpoints[v[c]].flags |= BPSplit;
            r.bpoints[spur.back()].flags |= BPSplit;
            int32_t nb = CloneBranch(k);
            Relink(k, main);
            Relink(nb, spur);
            InsertBranchIntoNet(nb);
            NormaliseBranch(k);
            work.push_back(nb);
            continue;
        }
        // one corner where the wire runs back over part of its previous leg
        int32_t B = v[i - 1], T = v[i], F = v[i + 1];
        // Equal lengths cannot reach this point: B and F would coincide and the walk above would
        // have counted them as a pair.
        int64_t lb = Manhattan(P(T), P(B)), lf = Manhattan(P(T), P(F));
        if (lf < lb) {
            // F lies on B-T
            if (i + 1 == n - 1 && !IsPin(F)) {
                // The wire merely ends on its own previous leg. For x = 0, 10, 6 it becomes 0, 6,
                // 10, and as the point at 6 is made plain, NormaliseBranch takes it out and 0, 10
                // is left.
                int32_t sp = InsertBPointAfter(B, BPSplit, P(F));
                r.bpoints[sp].flags = BPPlain;
                UnlinkBPoint(F);
                NormaliseBranch(k);
                continue;
            }
            // The wire goes on from F: B-T gets a split point at F's place, k ends at T, and the
            // part from F on becomes a new branch whose first point is a split point too.
            InsertBPointAfter(B, BPSplit, P(F));
            // Read again because the inserted point has shifted the indexes behind it.
            v = BPointsOf(k);
            size_t ti = std::find(v.begin(), v.end(), T) - v.begin();
            int32_t nb = CloneBranch(k);
            std::vector<int32_t> rest(v.begin() + long(ti) + 1, v.end());
            r.bpoints[rest.front()].flags |= BPSplit;
            Relink(k, std::vector<int32_t>(v.begin(), v.begin() + long(ti) + 1));
            Relink(nb, rest);
            InsertBranchIntoNet(nb);
            work.push_back(nb);
        } else {
            // B lies on T-F
            if (i - 1 == 0 && !IsPin(B)) {
                // The mirror case: the wire starts on its own second leg. For x = 4, 10, 0 it
                // becomes 10, 4, 0 and then, straightened, 10, 0.
                InsertBPointAfter(T, BPPlain, P(B));
                UnlinkBPoint(B);
                NormaliseBranch(k);
                continue;
            }
            InsertBPointAfter(T, BPSplit, P(B));
            v = BPointsOf(k);
            size_t ti = std::find(v.begin(), v.end(), T) - v.begin();
            int32_t nb = CloneBranch(k);
            // Here the new branch takes the part up to B, and k keeps the part from T on.
            std::vector<int32_t> head(v.begin(), v.begin() + long(ti));
            r.bpoints[head.back()].flags |= BPSplit;
            Relink(nb, head);
            Relink(k, std::vector<int32_t>(v.begin() + long(ti), v.end()));
            InsertBranchIntoNet(nb);
            work.push_back(nb);
        }
    }
    return true;
}

namespace {

// Removes the net's branches with fewer than two points, which have no leg to draw. The next
// branch is read before the removal, which takes k out of the list.
void DropShort(int32_t net) {
    Router& r = R();
    for (int32_t k = r.nets[net].firstBranch; k;) {
        int32_t nx = r.branches[k].next;
        if (CountBPoints(k) < 2) RemoveBranchFromNet(k);
        k = nx;
    }
}

// Joins the first pair of branches on one page that share an end place, and returns true; false
// means no pair is left. It stops after one join because the net's list and both point lists have
// changed, so CleanNet calls it again and again.
bool JoinOnce(int32_t net) {
    Router& r = R();
    for (int32_t b1 = r.nets[net].firstBranch; b1; b1 = r.branches[b1].next) {
        for (int32_t b2 = r.branches[b1].next; b2; b2 = r.branches[b2].next) {
            if (r.branches[b2].page != r.branches[b1].page) continue;
            std::vector<int32_t> v1 = BPointsOf(b1), v2 = BPointsOf(b2);
            // The code below reads the neighbour of an end point, so each branch needs two points.
            if (v1.size() < 2 || v2.size() < 2) continue;
            int cs = 0;
            if (P(v1.front()) == P(v2.front()))
                cs = 1;
            else if (P(v1.back()) == P(v2.front()))
                cs = 2;
            else if (P(v1.back()) == P(v2.back()))
                cs = 3;
            else if (P(v1.front()) == P(v2.back()))
                cs = 4;
            if (!cs) continue;
            int32_t sh2 = (cs == 1 || cs == 2) ? v2.front() : v2.back();
            int32_t sh1 = (cs == 1 || cs == 4) ? v1.front() : v1.back();
            // At a pin the ends join only if SameSide accepts the two legs that leave it;
            // otherwise they stay two wires that both end there.
            if (IsPin(sh2)) {
                Pt a = (cs == 1 || cs == 4) ? P(v1[1]) : P(v1[v1.size() - 2]);
                Pt b = (cs == 1 || cs == 2) ? P(v2[1]) : P(v2[v2.size() - 2]);
                if (!SameSide(P(sh2), a, b)) continue;
            }
            MergeGroups(net, r.branches[b2].group, r.branches[b1].group);
            // With v1 = A, B and v2 = A, C (case 1) the turned v2 is C, A and the result C, A, B.
            // With v2 = C, B (case 3) it is B, C and the result A, B, C.
            if (cs == 1 || cs == 3) std::reverse(v2.begin(), v2.end());
            // v2 now runs into b1's shared point (cases 1, 4) or away from it (cases 2, 3)
            std::vector<int32_t> joined;
            r.bpoints[sh1].flags |= r.bpoints[sh2].flags & BPPin;
            // The joint becomes an ordinary point, so it can be straightened away. If a further
            // wire touches it, the contact search in CleanNet marks it as a split point again.
            r.bpoints[sh1].flags = (r.bpoints[sh1].flags | BPPlain) & ~BPSplit;
            if (cs == 1 || cs == 4) {
                joined.assign(v2.begin(), v2.end() - 1);
                joined.insert(joined.end(), v1.begin(), v1.end());
            } else {
                joined = v1;
                joined.insert(joined.end(), v2.begin() + 1, v2.end());
            }
            FreeBPoint(sh2);
            // The joined wire stands for the kernel branches of both, each listed once;
            // FinishPreload reads them from here.
            for (int32_t s : r.branches[b2].sources)
                if (std::find(r.branches[b1].sources.begin(), r.branches[b1].sources.end(), s) ==
                    r.branches[b1].sources.end())
                    r.branches[b1].sources.push_back(s);
            // The points of b2 now belong to the joined list, so b2 lets go of its chain before it
            // is freed.
            r.branches[b2].first = 0;
            UnchainBranch(b2);
            FreeBranch(b2);
            Relink(b1, joined);
            // Two wires that lay partly on each other double back at the joint once joined, so the
            // result is untangled at once.
            UntangleBranch(b1);
            NormaliseBranch(b1);
            return true;
        }
    }
    return false;
}

// Makes sure branch k has a B-point at p (split point unless it is a pin); true when it has one.
bool EnsurePoint(int32_t k, Pt p, int32_t extra) {
    Router& r = R();
    std::vector<int32_t> v = BPointsOf(k);
    for (int32_t b : v)
        if (P(b) == p) {
            // A pin is a connection already and gets no split flag, only the extra one. Existing
            // points are tried before the legs, so a contact at a corner does not put a second
            // point on the same place.
            if (!IsPin(b))
                r.bpoints[b].flags |= BPSplit | extra;
            else
                r.bpoints[b].flags |= extra;
            return true;
        }
    for (size_t i = 0; i + 1 < v.size(); ++i)
        if (OnSegment(p, P(v[i]), P(v[i + 1]))) {
            InsertBPointAfter(v[i], BPSplit | extra, p);
            return true;
        }
    return false;
}

// Gives both branches a point at every place where ContactTest finds them touching, with the extra
// flags added. With merge set, their groups become one as well. Branches that do not touch are
// left as they are.
void SplitPair(int32_t b1, int32_t b2, int32_t extra, bool merge) {
    Router& r = R();
    std::vector<int32_t> v1 = BPointsOf(b1), v2 = BPointsOf(b2);
    // All contacts are gathered before a point is inserted, since v1 and v2 describe the wires as
    // they were. A contact found twice, through two legs that share a corner, does no harm:
    // EnsurePoint finds the point already there.
    std::vector<Pt> contacts;
    for (size_t i = 0; i + 1 < v1.size(); ++i)
        for (size_t j = 0; j + 1 < v2.size(); ++j) {
            Pt out[2];
            int32_t n = ContactTest(P(v1[i]), P(v1[i + 1]), P(v2[j]), P(v2[j + 1]), out);
            for (int32_t q = 0; q < n; ++q) contacts.push_back(out[q]);
        }
    if (contacts.empty()) return;
    if (merge) MergeGroups(r.branches[b1].net, r.branches[b2].group, r.branches[b1].group);
    for (Pt p : contacts) {
        EnsurePoint(b1, p, extra);
        EnsurePoint(b2, p, extra);
    }
}

}  // namespace

// Brings a net into its final form: ends are joined first, then the remaining contacts are marked,
// then flags and owners are settled. Joining clears split flags, so marking has to come after it.
// Wires with too few contacts are dropped only when ordinary is set and preloadBits asks for it.
bool CleanNet(int32_t net, bool ordinary) {
    Router& r = R();
    DropShort(net);
    // every join removes a branch, so the joins end; the bound only guards against a wire that keeps
    // splitting
    for (int guard = 0; guard < 100000 && JoinOnce(net); ++guard) {
    }
    DropShort(net);
    // Each pair on the same page is tested once. SplitPair adds points but no branches, so the
    // lists can be walked meanwhile.
    for (int32_t b1 = r.nets[net].firstBranch; b1; b1 = r.branches[b1].next)
        for (int32_t b2 = r.branches[b1].next; b2; b2 = r.branches[b2].next)
            if (r.branches[b1].page == r.branches[b2].page) SplitPair(b1, b2, 0, true);
    for (int32_t k = r.nets[net].firstBranch; k; k = r.branches[k].next) {
        for (int32_t b = r.branches[k].first; b; b = r.bpoints[b].next) {
            int32_t& f = r.bpoints[b].flags;
            // Split outranks plain, and pin outranks split. The order matters: a point with all
            // three flags first loses plain, then split, and is left as a pin; the other way round
            // it would stay plain too.
            if ((f & BPSplit) && (f & BPPlain)) f &= ~BPPlain;
            if ((f & BPSplit) && (f & BPPin)) f &= ~BPSplit;
        }
        SetOwner(k);
    }
    if (ordinary && (r.preloadBits & 3)) {
        for (int32_t k = r.nets[net].firstBranch; k;) {
            int32_t nx = r.branches[k].next;
            int32_t c = 0;
            for (int32_t b = r.branches[k].first; b; b = r.bpoints[b].next)
                if (r.bpoints[b].flags & (BPPin | BPSplit)) ++c;
            // Bit 1 drops wires without a pin or split point, bit 2 those with exactly one. With
            // preloadBits = 2, a wire with one contact goes and a wire with none stays.
            if ((c == 0 && (r.preloadBits & 1)) || (c == 1 && (r.preloadBits & 2))) RemoveBranchFromNet(k);
            k = nx;
        }
    }
    DropShort(net);
    return true;
}

// Marks where the wires of a bus's member nets touch the bus on the same page. Both sides get the
// bus contact flag, but the groups are not merged, as bus and member are different nets.
bool SplitBusContacts(int32_t bus) {
    Router& r = R();
    const ScrNet& b = r.nets[bus];
    for (int32_t bw = b.firstBranch; bw; bw = r.branches[bw].next)
        for (int32_t m = 0; m < b.nMembers; ++m) {
            // Members are numbered in a row: firstMember 12 with nMembers 3 means nets 12, 13 and
            // 14. Numbers outside the net table are passed over.
            int32_t net = b.firstMember + m;
            if (net <= 0 || net >= int32_t(r.nets.size())) continue;
            for (int32_t w = r.nets[net].firstBranch; w; w = r.branches[w].next)
                if (r.branches[w].page == r.branches[bw].page) SplitPair(bw, w, BPBusContact, false);
        }
    return true;
}

// Makes a branch from a list of points and adds it to the net. pin runs parallel to pts, a
// non-zero entry marking a pin, and must be at least as long. A kernelId of 0 records no source.
// The result is the branch first made; untangling may have cut further branches from it.
int32_t LoadWire(int32_t net, int32_t page, int32_t kind, const std::vector<Pt>& pts,
                 const std::vector<int32_t>& pin, int32_t kernelId, int32_t& nextGroup) {
    Router& r = R();
    int32_t k = NewBranch();
    ScrBranch& br = r.branches[k];
    br.kind = kind;
    br.net = net;
    br.page = page;
    if (kernelId) br.sources.push_back(kernelId);
    for (size_t i = 0; i < pts.size(); ++i) AppendBPoint(k, pin[i] ? BPPin : BPPlain, pts[i]);
    int32_t g = 0;
    // A wire that starts at a pin takes the group of the node there. Without such a node it gets a
    // new group number, and nextGroup moves on for the caller's next wire.
    if (!pts.empty() && pin[0]) {
        int32_t nd = NodeAt(net, page, pts[0]);
        if (nd) g = r.nodes[nd].group;
    }
    if (!g) g = nextGroup++;
    r.branches[k].group = g;
    InsertBranchIntoNet(k);
    for (size_t i = 1; i < pts.size(); ++i) {
        if (!pin[i]) continue;
        int32_t nd = NodeAt(net, page, pts[i]);
        // Every further pin with a node of another group ties that group to the wire's. The wire's
        // group is read anew each time, since a merge may have changed it.
        if (nd && r.nodes[nd].group != r.branches[k].group)
            MergeGroups(net, r.nodes[nd].group, r.branches[k].group);
    }
    // Repeated points have to go first: their direction code 4 before a leg of direction 0 would
    // look to UntangleBranch like a wire turning back.
    NormaliseBranch(k);
    UntangleBranch(k);
    return k;
}

// Closes the loading: marks bus contacts, lists the kernel branches that were loaded and, if the
// grid exists, enters every net's wires in it. False means a wire could not be entered; the list
// and the preloaded flag are set by then.
bool FinishPreload() {
    Router& r = R();
    for (int32_t b = 1; b <= r.busCount; ++b) SplitBusContacts(b);
    // Pieces cut from one wire share its sources, so a set keeps each number once, in rising
    // order. Unused table slots and outlines do not count.
    std::set<int32_t> loaded;
    for (size_t k = 1; k < r.branches.size(); ++k)
        if (r.branches[k].used && r.branches[k].kind != KindOutline)
            for (int32_t s : r.branches[k].sources) loaded.insert(s);
    r.loadedKernelBranches.assign(loaded.begin(), loaded.end());
    r.preloaded = true;
    if (r.grid.built) {
        for (size_t n = 1; n < r.nets.size(); ++n)
            for (int32_t k = r.nets[n].firstBranch; k; k = r.branches[k].next)
                if (!EnterBranch(k)) return false;
    }
    return true;
}

}  // namespace oxl::router
