// Hit tests under the cursor and block marking of wire segments.
#include <algorithm>
#include <cstdlib>

#include "router/ops.h"
#include "router/oxlschrt.h"

namespace oxl::router {

namespace {

// Finds what lies under a point and collects the wire segments inside a rectangle. PickAtPoint
// does the searching for both point queries: FindNear fetches a component or wire from the
// gathering functions, and the result is then refined to a pin or entry. SCR_QuestObstacle words
// that result as a message, while SCR_QuestCommand returns the index its command asks for.
// MarkBlock keeps its result in the block list of R(), from which SCR_QuestBlok draws it. The
// tables, the current page and the gather settings are shared through R().
constexpr int32_t kPickRadius = 88900;
// Half the width of the strip along a component's edge in which pins are looked for, and also the
// reach around each pin.
constexpr int32_t kPinBand = 63500;

// Gathering for picks: the boxes as they are, no component excluded, the error pair of a crowded
// point kept only as the pick's own.
struct PickScope {
    int32_t margin, ex0, ex1;
    // The gather settings live in R(), so they are saved here and put back by the destructor, also
    // when an exception leaves the pick.
    PickScope() {
        Router& r = R();
        margin = r.margin, ex0 = r.excluded[0], ex1 = r.excluded[1];
        r.margin = -1;
        r.excluded[0] = r.excluded[1] = 0;
    }
    ~PickScope() {
        Router& r = R();
        r.margin = margin, r.excluded[0] = ex0, r.excluded[1] = ex1;
    }
};

// Tries squares of half-width 0, 12700 and so on up to the radius, eight in all for 88900, so a
// thing under the point beats one farther off. Within one square the first gathered entry wins. On
// false, out is untouched.
bool FindNear(bool comps, int32_t radius, Pt p, Obstacle& out) {
    std::vector<Obstacle> list;
    for (int32_t h = 0; h <= radius; h += 12700) {
        list.clear();
        Box b{p.x - h, p.y - h, p.x + h, p.y + h};
        if (comps)
            GatherComponents(list, b, false, 9);
        else
            GatherWires(list, b, false, 9);
        if (!list.empty()) {
            out = list.front();
            return true;
        }
    }
    return false;
}

// The result means something only when hit is true, since a miss returns 0 as well. Horizontal and
// vertical lines give the true distance, but an oblique hit gives the fixed value 44450, so a
// straight line nearer than that wins over it.
double LineDistance(Pt p, Pt a, Pt b, bool& hit) {
    const double r = kPickRadius, h = r / 2;
    hit = false;
    if (a.x == b.x) {
        if (p.y >= std::min(a.y, b.y) && p.y <= std::max(a.y, b.y) && std::abs(p.x - a.x) <= r) {
            hit = true;
            return std::abs(p.x - a.x);
        }
        return 0;
    }
    if (a.y == b.y) {
        if (p.x >= std::min(a.x, b.x) && p.x <= std::max(a.x, b.x) && std::abs(p.y - a.y) <= r) {
            hit = true;
            return std::abs(p.y - a.y);
        }
        return 0;
    }
    if (a.x > b.x) std::swap(a, b);
    if (p.x < a.x - h || p.x > b.x + h) return 0;
    if (a.y >= b.y) {
        if (p.y < b.y - h || p.y > a.y + h) return 0;
        double u = double(a.x) - p.x, v = double(p.y) - a.y, k = double(b.x - a.x) / double(a.y - b.y);
        if ((u + r) / (v - r) < k && (u - r) / (v + r) > k) hit = true;
    } else {
        if (p.y < a.y - h || p.y > b.y + h) return 0;
        // On the line u / v equals k; the test shifts both by r in opposite senses and asks
        // whether k lies between the quotients. For a line from (0, 0) to (1000000, 1000000) and p
        // at (500000, 500000) they are about 0.70 and 1.43 around k = 1, a hit.
        double u = double(p.x) - a.x, v = double(p.y) - a.y, k = double(b.x - a.x) / double(b.y - a.y);
        if ((u - r) / (v + r) < k && (u + r) / (v - r) > k) hit = true;
    }
    return hit ? h : 0;
}

}  // namespace

// Takes the first non-empty text of category 1 or 4 in chain order. An index out of range or a
// component without such a text gives an empty string, for which the callers choose a substitute.
std::string ComponentName(int32_t comp) {
    Router& r = R();
    if (comp <= 0 || comp >= int32_t(r.comps.size())) return {};
    for (int32_t t = r.comps[comp].firstText; t; t = r.texts[t].next)
        if ((r.texts[t].category == 1 || r.texts[t].category == 4) && !r.texts[t].text.empty())
            return r.texts[t].text;
    return {};
}

// The mask picks the searches: 1 for components with their pins, 2 for wire segments, 4 for pair
// lines. Several fields of the result can be filled at once, so the caller decides which takes
// precedence.
PickResult PickAtPoint(Pt p, int32_t mask) {
    Router& r = R();
    PickScope scope;
    PickResult res;
    if (mask & 1) {
        Obstacle o;
        if (FindNear(true, kPickRadius, p, o)) {
            int32_t c = o.id;
            Box b{o.x1, o.y1, o.x2, o.y2};
            res.compBox = b;
            // More than the band inside every edge counts as the body: for a box from 0 to 300000
            // that is 63500 to 236500, ends excluded. A box no wider than 127000 has no such
            // inside and answers only through a pin or entry.
            if (p.x > b.x1 + kPinBand && p.x < b.x2 - kPinBand && p.y > b.y1 + kPinBand &&
                p.y < b.y2 - kPinBand) {
                res.comp = c;
            } else if (p.x >= b.x1 - kPinBand && p.x <= b.x2 + kPinBand && p.y >= b.y1 - kPinBand &&
                       p.y <= b.y2 + kPinBand) {
                int64_t best = INT64_MAX;
                for (size_t n = 1; n < r.nodes.size(); ++n) {
                    const ScrNode& nd = r.nodes[n];
                    if (nd.comp != c || std::abs(nd.x - p.x) > kPinBand || std::abs(nd.y - p.y) > kPinBand)
                        continue;
                    int64_t d = Manhattan({nd.x, nd.y}, p);
                    if (d < best) best = d, res.node = int32_t(n);
                }
                // Entries are searched separately from nodes, because an entry need not have a
                // node in any net. Both may be filled for one pin.
                best = INT64_MAX;
                const ScrSymbol& s = r.symbols[r.comps[c].symbol];
                for (int32_t e = 1; e <= s.nEntries; ++e) {
                    Pt ep = EntryPosition(c, e);
                    if (std::abs(ep.x - p.x) > kPinBand || std::abs(ep.y - p.y) > kPinBand) continue;
                    int64_t d = Manhattan(ep, p);
                    if (d < best) best = d, res.entry = e, res.entryPos = ep;
                }
                // Near the edge but away from its pins the component is not reported; compBox is
                // then set without comp.
                if (res.node || res.entry) res.comp = c;
            }
        }
    }
    if (mask & 2) {
        Obstacle o;
        if (FindNear(false, kPickRadius, p, o)) {
            res.segment = o.id;
            res.branch = o.branch;
        }
    }
    // A pin found above takes precedence over a pair line, which is also considered only while bit
    // 16 of the view status is set.
    if ((mask & 4) && !res.node && (r.viewStatus & 16)) {
        int32_t pg = FindPage(r.curPage);
        double best = 1e300;
        for (int32_t n = pg ? r.pages[pg].firstPair : 0; n; n = r.nodes[n].nextPair) {
            const ScrNode& a = r.nodes[n];
            const ScrNode& b = r.nodes[a.partner];
            if (a.group == b.group) continue;
            bool hit;
            double d = LineDistance(p, {a.x, a.y}, {b.x, b.y}, hit);
            if (hit && d < best) best = d, res.node = n;
        }
    }
    return res;
}

// Fills the block list with one entry per gathered segment, so a branch can occur more than once.
// The lists are emptied first, and a failure leaves them empty.
int32_t MarkBlock(Pt a, Pt b) {
    Router& r = R();
    BlockList& bl = r.blockList;
    bl.branches.clear();
    bl.serials.clear();
    int32_t pg = FindPage(r.curPage);
    if (!pg || !r.grid.built) return 0;
    Box rect = NormBox(a, b);
    const Box& ob = r.pages[pg].box;
    // Clipping a rectangle that lies wholly off the page inverts it, which the next test catches.
    rect = {std::max(rect.x1, ob.x1), std::max(rect.y1, ob.y1), std::min(rect.x2, ob.x2),
            std::min(rect.y2, ob.y2)};
    if (rect.x1 > rect.x2 || rect.y1 > rect.y2) return 0;
    std::vector<Obstacle> segs;
    if (!GatherWires(segs, rect, false, SIZE_MAX)) return 0;
    for (const Obstacle& o : segs) {
        if (r.branches[o.branch].kind == KindOutline) continue;
        // The block holds at most 999 entries; one more discards everything instead of leaving
        // part of a block marked.
        if (bl.branches.size() >= 999) {
            SetError(5, 1920);
            bl.branches.clear();
            bl.serials.clear();
            return 0;
        }
        // The two lists run in parallel, serials[i] belonging to branches[i], so they must be
        // filled and cleared together.
        bl.branches.push_back(o.branch);
        bl.serials.push_back(r.branches[o.branch].serial);
    }
    return int32_t(bl.branches.size());
}

}  // namespace oxl::router

using namespace oxl::router;

extern "C" {

// Returns 1 for a valid point on a loaded page even if nothing is there; the message is then
// empty.
int32_t SCR_QuestObstacle(const SCR_Point* p, char* message, int32_t messageSize) {
    ClearError();
    PutText(message, messageSize, "");
    if (!p) return 0;
    try {
        Router& r = R();
        int32_t pg = FindPage(r.curPage);
        if (!pg || !r.loaded) return 0;
        const Box& ob = r.pages[pg].box;
        if (p->x < ob.x1 || p->x > ob.x2 || p->y < ob.y1 || p->y > ob.y2) {
            AppendText(message, messageSize, " Outside of format boundaries.");
            return 1;
        }
        PickResult res = PickAtPoint({p->x, p->y}, 1 | 2 | 4);
        double sc = r.scale;
        std::string t;
        // A node comes first because it says most: it may be set along with its component and a
        // wire that ends on it.
        if (res.node) {
            const ScrNode& nd = r.nodes[res.node];
            const ScrNet& net = r.nets[nd.net];
            if (net.flags & NetBusMember)
                t = Format(" Node: x=%.4f,y=%.4f. BusMember: \" %s \"", nd.x / sc, nd.y / sc,
                           net.name.c_str());
            else
                t = Format(" Node: x=%.4f,y=%.4f. Net: \" %s \". ", nd.x / sc, nd.y / sc, net.name.c_str());
        } else if (res.comp) {
            std::string name = ComponentName(res.comp);
            if (res.entry) {
                t = Format(" Entry: x=%.4f,y=%.4f of Component: \" %s \".", res.entryPos.x / sc,
                           res.entryPos.y / sc, name.empty() ? "???" : name.c_str());
            } else {
                if (name.empty() && r.kernelName) name = r.kernelName(r.comps[res.comp].kernelId);
                t = Format(" Component: \" %s \".", name.c_str());
            }
        } else if (res.segment) {
            const ScrBPoint& a = r.bpoints[res.segment];
            // A segment is named by its starting point, and its end is the next point in the
            // chain.
            const ScrBPoint& b = r.bpoints[a.next];
            const ScrBranch& br = r.branches[res.branch];
            double x1 = a.x / sc, y1 = a.y / sc, x2 = b.x / sc, y2 = b.y / sc;
            if (br.kind & 4) {
                t = Format(" Wire: (X %.4f; Y %.4f) / (X %.4f; Y %.4f). Page Outline.", x1, y1, x2, y2);
            } else if (br.kind & 2) {
                t = Format(" Bus: (X %.4f; Y %.4f) / (X %.4f; Y %.4f). Bus: \" %s \".", x1, y1, x2, y2,
                           r.nets[br.net].name.c_str());
            } else if (r.nets[br.net].flags & NetBusMember) {
                t = Format(" Wire: (#B = %d) (X %.4f; Y %.4f) / (X %.4f; Y %.4f). BusMember: \" %s \". ",
                           res.branch, x1, y1, x2, y2, r.nets[br.net].name.c_str());
            } else {
                t = Format(" Wire: (#B = %d) (X %.4f; Y %.4f) / (X %.4f; Y %.4f). Net: \" %s \".", res.branch,
                           x1, y1, x2, y2, r.nets[br.net].name.c_str());
            }
        }
        // A text of 100 characters or more is left out, and the message stays empty.
        if (t.size() < 100) AppendText(message, messageSize, t);
        return 1;
    } catch (...) {
        SetError(1, 1000);
        return 0;
    }
}

int32_t SCR_QuestCommand(const SCR_Point* p, int32_t, int32_t command) {
    ClearError();
    if (!p || !R().loaded) return 0;
    try {
        Router& r = R();
        Pt q{p->x, p->y};
        auto netOf = [&](const PickResult& res) -> int32_t {
            // A node of a bus member net does not answer; the branch under the point is tried
            // instead. Buses and outlines give 0.
            if (res.node && !(r.nets[r.nodes[res.node].net].flags & NetBusMember))
                return r.nodes[res.node].net;
            if (res.branch && !(r.branches[res.branch].kind & (2 | 4))) return r.branches[res.branch].net;
            return 0;
        };
        switch (command) {
            case 1:
                return netOf(PickAtPoint(q, 1 | 2));
            case 11: {
                int32_t net = netOf(PickAtPoint(q, 1 | 2));
                if (net) DrawNet(net, 2);
                return net;
            }
            case 2:
                return PickAtPoint(q, 1).comp;
            case 3: {
                PickResult res = PickAtPoint(q, 1);
                if (res.node && r.nodes[res.node].partner) return res.node;
                // This needs its own pick: in a combined one, a pin without a partner would
                // already fill node and suppress the search of pair lines.
                res = PickAtPoint(q, 4);
                if (res.node && r.nodes[res.node].partner) return res.node;
                return 0;
            }
            case 12: {
                PickResult res = PickAtPoint(q, 2);
                if (res.branch) DrawBranch(res.branch, 2);
                return res.branch;
            }
            case 13: {
                PickResult res = PickAtPoint(q, 2);
                if (res.segment) DrawSegment(res.segment, 2);
                return res.segment;
            }
            default:
                return 0;
        }
    } catch (...) {
        SetError(1, 1000);
        return 0;
    }
}

int32_t SCR_QuestBlok(const SCR_Point* a, const SCR_Point* b, int32_t, int32_t command) {
    ClearError();
    // Command 4 succeeds without looking at the points, which may therefore be null.
    if (command == 4) return 1;
    if (command != 14 || !a || !b) return 0;
    try {
        int32_t n = MarkBlock({a->x, a->y}, {b->x, b->y});
        if (n > 0)
            for (int32_t k : R().blockList.branches) DrawBranch(k, 2);
        return n;
    } catch (...) {
        SetError(1, 1000);
        return 0;
    }
}

}  // extern "C"
