// The router's tables: building them, pin escape directions, pin pairs and the branch / B-point operations.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "router/ops.h"

namespace oxl::router {

// ---------------------------------------------------------------- pages, symbols, components

int32_t AddPage(int32_t kernelPageId) {
    Router& r = R();
    ScrPage p;
    p.id = kernelPageId;
    r.pages.push_back(p);
    return int32_t(r.pages.size()) - 1;
}

// Pages are scanned from slot 1, so index 0 is free to mean "not found". The argument is the
// kernel's page id, while the result is an index into r.pages; the two must not be mixed.
int32_t FindPage(int32_t kernelPageId) {
    Router& r = R();
    for (size_t i = 1; i < r.pages.size(); ++i)
        if (r.pages[i].id == kernelPageId) return int32_t(i);
    return 0;
}

int32_t AddSymbol() {
    Router& r = R();
    r.symbols.emplace_back();
    return int32_t(r.symbols.size()) - 1;
}

static void Extend(Box& b, int32_t x, int32_t y) {
    b.x1 = std::min(b.x1, x);
    b.y1 = std::min(b.y1, y);
    b.x2 = std::max(b.x2, x);
    b.y2 = std::max(b.y2, y);
}

// Entries of one symbol form an unbroken run starting at firstEntry, and EntryPosition indexes
// straight into it. Add all entries of a symbol before adding entries to another one, or the run
// would take in foreign pins.
void AddSymbolEntry(int32_t symbol, int32_t x, int32_t y) {
    Router& r = R();
    ScrSymbol& s = r.symbols[symbol];
    r.entries.push_back({x, y});
    if (s.nEntries == 0) s.firstEntry = int32_t(r.entries.size()) - 1;
    s.nEntries++;
    Extend(s.box, x, y);
}

static void TurnAbout(int32_t& x, int32_t& y, int32_t angleDeg) {
    RotatePoint(x, y, angleDeg, 0);
}

// Bounding box in symbol coordinates. A turned rectangle is measured by turning its four corners,
// so the box is larger than the rectangle at oblique angles. With no turn the stored corners are
// returned as they are, without being put in order.
static Box RectItemBox(const ScrItem& it) {
    // rectangle: min x, min y, max x, max y, angle
    Box b{it.v[0], it.v[1], it.v[2], it.v[3]};
    int32_t ang = it.v[4];
    if (ang % 360 == 0) return b;
    // An inverted box: the first Extend call replaces all four sides.
    Box o{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    int32_t cx[4] = {b.x1, b.x1, b.x2, b.x2}, cy[4] = {b.y1, b.y2, b.y2, b.y1};
    for (int i = 0; i < 4; ++i) {
        int32_t x = cx[i], y = cy[i];
        TurnAbout(x, y, ang);
        Extend(o, x, y);
    }
    return o;
}

// Items hang on a chain through next, so items of different symbols may be interleaved in r.items,
// unlike entries. The item is stored with the next it arrives with, which must be 0 for the chain
// to end there. The symbol's box grows with the item's shape.
void AddSymbolItem(int32_t symbol, const ScrItem& item) {
    Router& r = R();
    ScrSymbol& s = r.symbols[symbol];
    r.items.push_back(item);
    int32_t idx = int32_t(r.items.size()) - 1;
    if (s.nItems == 0) {
        s.firstItem = idx;
    } else {
        int32_t k = s.firstItem;
        while (r.items[k].next) k = r.items[k].next;
        r.items[k].next = idx;
    }
    s.nItems++;
    const int32_t* v = item.v;
    switch (item.kind) {
        case 3:
            Extend(s.box, v[0], v[1]);
            Extend(s.box, v[2], v[3]);
            break;
        case 6:
            Extend(s.box, v[0], v[1]);
            Extend(s.box, v[2], v[3]);
            Extend(s.box, v[4], v[5]);
            break;
        // Two opposite corners of the enclosing square are enough: centre (10, 20) with radius 5
        // gives (5, 15) and (15, 25).
        case 2:
            Extend(s.box, v[0] - v[2], v[1] - v[2]);
            Extend(s.box, v[0] + v[2], v[1] + v[2]);
            break;
        case 4: {
            Box b = RectItemBox(item);
            Extend(s.box, b.x1, b.y1);
            Extend(s.box, b.x2, b.y2);
            break;
        }
        case 1: {
            // arc: its end points and the extreme points of the circle in the quadrants it sweeps
            int32_t cx = v[0], cy = v[1], rad = v[2];
            // The double remainder also brings negative angles into 0..359, for example -90
            // becomes 270.
            int32_t a0 = ((v[3] % 360) + 360) % 360, a1 = ((v[4] % 360) + 360) % 360;
            int32_t sweep = a1 - a0;
            // The sweep runs in the direction of rising angles. From 270 to 0 the difference is
            // -270, which becomes 90; equal start and end angles give 360, a full circle.
            if (sweep <= 0) sweep += 360;
            auto at = [&](int32_t deg) {
                double t = deg * M_PI / 180.0;
                Extend(s.box, cx + int32_t(std::lround(rad * std::cos(t))),
                       cy + int32_t(std::lround(rad * std::sin(t))));
            };
            at(a0);
            at(a0 + sweep);
            for (int q = 0; q < 360; q += 90) {
                // Angle travelled from the start of the arc to this axis direction. With a0 = 270
                // and a sweep of 90, q = 0 gives 90 and is taken, while q = 90 gives 180 and is
                // passed over.
                int32_t rel = ((q - a0) % 360 + 360) % 360;
                if (rel <= sweep) at(q);
            }
            break;
        }
        default:
            break;
    }
}

int32_t AddComponent(int32_t kernelId, int32_t x, int32_t y, int32_t angleDeg, int32_t mirror, int32_t symbol,
                     int32_t kernelPage) {
    Router& r = R();
    ScrComponent c;
    c.kernelId = kernelId;
    c.x = x;
    c.y = y;
    // Kept in 0..359, because the angle bands in EscapeDirections have no case for negative
    // values.
    c.angle = ((angleDeg % 360) + 360) % 360;
    c.mirror = mirror ? 1 : 0;
    c.symbol = symbol;
    // This is the kernel's page id, not an index into r.pages; compare it with ScrPage::id.
    c.page = kernelPage;
    r.comps.push_back(c);
    return int32_t(r.comps.size()) - 1;
}

void AddComponentText(int32_t comp, const ScrCompText& text) {
    Router& r = R();
    r.texts.push_back(text);
    int32_t idx = int32_t(r.texts.size()) - 1;
    // The copied text may carry a link from elsewhere; the new tail must end the chain or the walk
    // below would run on into other texts.
    r.texts[idx].next = 0;
    ScrComponent& c = r.comps[comp];
    if (!c.firstText) {
        c.firstText = idx;
    } else {
        int32_t k = c.firstText;
        while (r.texts[k].next) k = r.texts[k].next;
        r.texts[k].next = idx;
    }
}

// Pin position on the page: the symbol's entry is turned and mirrored first, and only then moved
// by the component's origin.
Pt EntryPosition(int32_t comp, int32_t entryNumber) {
    Router& r = R();
    const ScrComponent& c = r.comps[comp];
    const ScrSymbol& s = r.symbols[c.symbol];
    // Entry numbers count from 1. A number outside the symbol's range yields the component's
    // origin instead of reading past its run of entries.
    if (entryNumber < 1 || entryNumber > s.nEntries) return {c.x, c.y};
    const ScrEntry& e = r.entries[s.firstEntry + entryNumber - 1];
    int32_t x = e.x, y = e.y;
    RotatePoint(x, y, c.angle, c.mirror);
    return {c.x + x, c.y + y};
}

// ---------------------------------------------------------------- nets and nodes

int32_t AddNet(const std::string& name, int32_t flags, int32_t kernelId) {
    Router& r = R();
    ScrNet n;
    n.name = name;
    n.flags = flags;
    n.kernelId = kernelId;
    r.nets.push_back(n);
    return int32_t(r.nets.size()) - 1;
}

// A net's nodes occupy consecutive slots from firstNode, so finish one net's pins before starting
// the next. The position is computed once here, so the component's symbol needs its entries
// beforehand, and a later change to the component does not move the node.
int32_t AddNode(int32_t net, int32_t comp, int32_t entry, int32_t kernelNode) {
    Router& r = R();
    ScrNode nd;
    nd.comp = comp;
    nd.net = net;
    nd.entry = entry;
    nd.kernelNode = kernelNode;
    Pt p = EntryPosition(comp, entry);
    nd.x = p.x;
    nd.y = p.y;
    r.nodes.push_back(nd);
    int32_t idx = int32_t(r.nodes.size()) - 1;
    ScrNet& n = r.nets[net];
    if (n.nNodes == 0) n.firstNode = idx;
    n.nNodes++;
    return idx;
}

// The bits are listed in turning order, so a quarter turn is one step along the array with
// wrap-around: for one quarter EscPX becomes EscPY and EscNY becomes EscPX.
static int32_t TurnSet(int32_t set, int32_t quarters) {
    int32_t out = 0;
    const int32_t bits[4] = {EscPX, EscPY, EscNX, EscNY};
    for (int i = 0; i < 4; ++i)
        if (set & bits[i]) out |= bits[(i + quarters) & 3];
    return out;
}

// Works out the free directions in the symbol's own coordinates, then turns the set by the
// component's angle and finally mirrors it. A pin on the box edge is checked against other pins
// and the drawing, a pin inside by its distance to the sides, and a pin outside by its nearest
// side. An invalid entry number gets every direction.
int32_t EscapeDirections(int32_t node) {
    Router& r = R();
    const ScrNode& nd = r.nodes[node];
    const ScrComponent& c = r.comps[nd.comp];
    const ScrSymbol& s = r.symbols[c.symbol];
    if (nd.entry < 1 || nd.entry > s.nEntries) return EscAll;
    const ScrEntry& e = r.entries[s.firstEntry + nd.entry - 1];
    int32_t x = e.x, y = e.y;
    Box b = s.box;
    int32_t tx = (b.x2 - b.x1) / 3, ty = (b.y2 - b.y1) / 3;
    int32_t set = 0;
    bool inside256 = false;
    bool onEdge = false;
    // The direction pointing into the box is dropped. At a corner the first matching test decides,
    // so the x sides take precedence over the y sides.
    if (x == b.x1) {
        set = EscPY | EscNX | EscNY, onEdge = true;
    } else if (x == b.x2) {
        set = EscPX | EscPY | EscNY, onEdge = true;
    } else if (y == b.y1) {
        set = EscPX | EscNX | EscNY, onEdge = true;
    } else if (y == b.y2) {
        set = EscPX | EscPY | EscNX, onEdge = true;
    }
    if (onEdge) {
        if (x >= b.x1 && x <= b.x2 && y >= b.y1 && y <= b.y2) {
            for (int32_t i = 0; i < s.nEntries; ++i) {
                if (i + 1 == nd.entry) continue;
                const ScrEntry& o = r.entries[s.firstEntry + i];
                // Another pin of the same symbol on the same row or column blocks the direction
                // towards it, however far away it lies.
                if (o.x == x && o.y < y) set &= ~EscNY;
                if (o.x == x && o.y > y) set &= ~EscPY;
                if (o.y == y && o.x < x) set &= ~EscNX;
                if (o.y == y && o.x > x) set &= ~EscPX;
            }
        }
        // The walk stops at the end of the chain or after nItems items, whichever comes first.
        for (int32_t k = s.firstItem, n = 0; k && n < s.nItems; k = r.items[k].next, ++n) {
            if (set == EscAll) break;
            const ScrItem& it = r.items[k];
            Box lb;
            bool isLine = false;
            if (it.kind == 3) {
                lb = NormBox({it.v[0], it.v[1]}, {it.v[2], it.v[3]});
                isLine = true;
            } else if (it.kind == 4) {
                lb = RectItemBox(it);
                // A rectangle without width or height is handled as a line.
                isLine = lb.x1 == lb.x2 || lb.y1 == lb.y2;
            } else {
                continue;
            }
            if (isLine) {
                // A line blocks only the directions that run along it. For a horizontal line from
                // 0 to 100, a pin at 50 loses both x directions, while a pin at 0 loses just
                // EscPX. The last condition keeps a line shrunk to a point from blocking anything.
                if (lb.y1 == lb.y2 && y == lb.y1 && x >= lb.x1 && x <= lb.x2 && lb.x1 != lb.x2) {
                    if (x > lb.x1 && x < lb.x2)
                        set &= ~(EscPX | EscNX);
                    else if (x == lb.x1)
                        set &= ~EscPX;
                    else
                        set &= ~EscNX;
                } else if (lb.x1 == lb.x2 && x == lb.x1 && y >= lb.y1 && y <= lb.y2 && lb.y1 != lb.y2) {
                    if (y > lb.y1 && y < lb.y2)
                        set &= ~(EscPY | EscNY);
                    else if (y == lb.y1)
                        set &= ~EscPY;
                    else
                        set &= ~EscNY;
                }
                continue;
            }
            // A pin at a corner of the rectangle loses the two directions that follow the sides
            // meeting there; a pin on a side loses the two that run along that side.
            if (x < lb.x1 || x > lb.x2 || y < lb.y1 || y > lb.y2) continue;
            if (x == lb.x1 && y == lb.y1)
                set &= ~(EscPX | EscPY);
            else if (x == lb.x1 && y == lb.y2)
                set &= ~(EscPX | EscNY);
            else if (x == lb.x2 && y == lb.y1)
                set &= ~(EscNX | EscPY);
            else if (x == lb.x2 && y == lb.y2)
                set &= ~(EscNX | EscNY);
            else if (x == lb.x1 || x == lb.x2)
                set &= ~(EscPY | EscNY);
            else
                set &= ~(EscPX | EscNX);
        }
    } else if (x > b.x1 && x < b.x2 && y > b.y1 && y < b.y2) {
        inside256 = true;
        set = EscAll;
        // Doubling avoids halving the centre coordinate, and the 64-bit arithmetic keeps the
        // doubled value from overflowing. The middle zone reaches a sixth of the size to either
        // side: for a box from 0 to 90, tx is 30 and x from 31 to 59 qualifies. A pin there keeps
        // all directions.
        bool middle = std::llabs(2LL * x - b.x1 - b.x2) < tx && std::llabs(2LL * y - b.y1 - b.y2) < ty;
        if (!middle) {
            // Otherwise a direction survives only if its side is no more than a third of the box
            // away. In a 90 by 90 box at the origin, a pin at (20, 45) is left with EscNX alone.
            if (x - b.x1 > tx) set &= ~EscNX;
            if (b.x2 - x > tx) set &= ~EscPX;
            if (y - b.y1 > ty) set &= ~EscNY;
            if (b.y2 - y > ty) set &= ~EscPY;
        }
    } else {
        // For a pin outside the box, the nearest side decides which direction would lead into the
        // symbol, and that one is removed. A pin left of x1 loses EscPX. On equal distances the
        // side tested earlier wins.
        int64_t best = std::llabs(int64_t(b.x1) - x);
        int32_t closes = EscPX;
        auto cand = [&](int64_t d, int32_t bit) {
            if (d < best) best = d, closes = bit;
        };
        cand(std::llabs(int64_t(x) - b.x2), EscNX);
        cand(std::llabs(int64_t(y) - b.y1), EscNY);
        cand(std::llabs(int64_t(b.y2) - y), EscPY);
        set = EscAll & ~closes;
    }
    int32_t a = c.angle;
    int32_t out;
    bool keep256;
    // Angles within about 30 degrees of a right-angle position count as that position. In between,
    // the sets of both neighbouring positions are combined: 45 degrees allows whatever 0 or 90
    // would. The later tests rely on the earlier ones having taken their bands.
    if (a <= 29 || a >= 330)
        out = set, keep256 = true;
    else if (a >= 60 && a <= 119)
        out = TurnSet(set, 1), keep256 = false;
    else if (a >= 150 && a <= 209)
        out = TurnSet(set, 2), keep256 = false;
    else if (a >= 240 && a <= 299)
        out = TurnSet(set, 3), keep256 = false;
    else if (a < 60)
        out = set | TurnSet(set, 1), keep256 = true;
    else if (a < 150)
        out = TurnSet(set, 1) | TurnSet(set, 2), keep256 = false;
    else if (a < 240)
        out = TurnSet(set, 2) | TurnSet(set, 3), keep256 = false;
    else
        out = TurnSet(set, 3) | set, keep256 = true;
    // Mirroring must come after the turn. EscPX turned by a quarter is EscPY, which the mirror
    // leaves alone; mirroring first would give EscNX and then EscNY.
    if (c.mirror) {
        int32_t px = out & EscPX, nx = out & EscNX;
        out &= ~(EscPX | EscNX);
        if (px) out |= EscNX;
        if (nx) out |= EscPX;
    }
    if (inside256 && keep256) out |= NodeInside;
    return out;
}

// Puts each pin in a group of its own, records its escape directions, and grows one tree per page
// by repeatedly joining the nearest outside pin. Every pin must have been added before. NodeInTree
// is not cleared here, so a second run leaves the existing tree unchanged.
void FinishNet(int32_t net) {
    Router& r = R();
    ScrNet& n = r.nets[net];
    for (int32_t i = 0; i < n.nNodes; ++i) {
        ScrNode& nd = r.nodes[n.firstNode + i];
        nd.group = i + 1;
        nd.flags |= EscapeDirections(n.firstNode + i);
    }
    // Bus nets and bus members stop here: their pins get no partner, and so SortPairs makes no
    // pairs from them.
    if (n.flags & (NetBus | NetBusMember)) return;
    // minimum spanning tree of the net's pins, per page
    for (size_t pg = 1; pg < r.pages.size(); ++pg) {
        int32_t pid = r.pages[pg].id;
        int32_t first = 0;
        for (int32_t i = 0; i < n.nNodes; ++i)
            if (r.comps[r.nodes[n.firstNode + i].comp].page == pid) {
                first = n.firstNode + i;
                break;
            }
        if (!first) continue;
        r.nodes[first].flags |= NodeInTree;
        for (;;) {
            // The comparison below is strict, so a pin at this Manhattan distance or farther from
            // the tree is not joined and stays without a partner.
            int64_t best = 81280000;
            int32_t bm = 0, bu = 0;
            for (int32_t i = first; i < n.firstNode + n.nNodes; ++i) {
                const ScrNode& m = r.nodes[i];
                if (!(m.flags & NodeInTree) || r.comps[m.comp].page != pid) continue;
                for (int32_t j = first; j < n.firstNode + n.nNodes; ++j) {
                    const ScrNode& u = r.nodes[j];
                    if ((u.flags & NodeInTree) || r.comps[u.comp].page != pid) continue;
                    int64_t d = Manhattan({m.x, m.y}, {u.x, u.y});
                    // Ties keep the pair found first, which makes the tree depend on node order
                    // alone.
                    if (d < best) best = d, bm = i, bu = j;
                }
            }
            if (!bu) break;
            r.nodes[bu].flags |= NodeInTree;
            // Only the newly joined pin stores the link, so a tree of n pins gives n - 1 pairs and
            // the starting pin has none. With pins at x = 0, 10 and 30 on one row, the second
            // links to the first and the third to the second.
            r.nodes[bu].partner = bm;
        }
    }
}

// Chains the pin pairs of each page, shortest first, through nextPair. A pair is named by the node
// holding the partner, so FinishNet has to run on all nets beforehand. Equal lengths are ordered
// by the smaller x, then the smaller y, of the two pins, and full ties keep node order.
void SortPairs() {
    Router& r = R();
    struct Key {
        int32_t node;
        int32_t page;
        double len;
        int32_t mx, my;
    };
    std::vector<Key> keys;
    for (size_t i = 1; i < r.nodes.size(); ++i) {
        const ScrNode& a = r.nodes[i];
        if (!a.partner) continue;
        const ScrNode& b = r.nodes[a.partner];
        double dx = double(a.x) - b.x, dy = double(a.y) - b.y;
        keys.push_back({int32_t(i), r.comps[a.comp].page, std::sqrt(dx * dx + dy * dy), std::min(a.x, b.x),
                        std::min(a.y, b.y)});
    }
    std::stable_sort(keys.begin(), keys.end(), [](const Key& p, const Key& q) {
        if (p.page != q.page) return p.page < q.page;
        if (p.len != q.len) return p.len < q.len;
        if (p.mx != q.mx) return p.mx < q.mx;
        return p.my < q.my;
    });
    for (size_t pg = 1; pg < r.pages.size(); ++pg) r.pages[pg].firstPair = 0, r.pages[pg].pairCount = 0;
    int32_t last = 0, lastPage = -1;
    for (const Key& k : keys) {
        int32_t pg = FindPage(k.page);
        if (!pg) break;
        // Clears the link from an earlier sort; otherwise the last pair of a page could lead on
        // into an old chain.
        r.nodes[k.node].nextPair = 0;
        // The keys are grouped by page, so a change of page id means this pair heads a new chain.
        if (k.page != lastPage) {
            r.pages[pg].firstPair = k.node;
            lastPage = k.page;
        } else {
            r.nodes[last].nextPair = k.node;
        }
        r.pages[pg].pairCount++;
        last = k.node;
    }
}

// Needs an exact coordinate match and takes the kernel's page id. If several pins of the net share
// the point, the first one added is returned; 0 means none.
int32_t NodeAt(int32_t net, int32_t page, Pt p) {
    Router& r = R();
    const ScrNet& n = r.nets[net];
    for (int32_t i = 0; i < n.nNodes; ++i) {
        const ScrNode& nd = r.nodes[n.firstNode + i];
        if (nd.x == p.x && nd.y == p.y && r.comps[nd.comp].page == page) return n.firstNode + i;
    }
    return 0;
}

// ---------------------------------------------------------------- branches and B-points

int32_t NewBPoint() {
    // Freed slots are chained through next and reused before the table grows. Growing may move the
    // whole vector, so references to points do not survive this call; hold indices instead.
    Router& r = R();
    int32_t b = r.freeBPoint;
    if (b) {
        r.freeBPoint = r.bpoints[b].next;
    } else {
        size_t before = r.bpoints.capacity();
        r.bpoints.emplace_back();
        b = int32_t(r.bpoints.size()) - 1;
        // Capacity is counted rather than size because the vector grows in blocks; most additions
        // therefore count zero bytes.
        CountMemory(int64_t(r.bpoints.capacity() - before) * sizeof(ScrBPoint));
    }
    r.bpoints[b] = ScrBPoint{};
    r.bpoints[b].used = true;
    return b;
}

void FreeBPoint(int32_t b) {
    Router& r = R();
    // Ignoring a slot that is already free matters: linking it in twice would make the free list
    // hand out the same point to two owners.
    if (b <= 0 || !r.bpoints[b].used) return;
    r.bpoints[b] = ScrBPoint{};
    r.bpoints[b].next = r.freeBPoint;
    r.freeBPoint = b;
}

int32_t NewBranch() {
    Router& r = R();
    int32_t k = r.freeBranch;
    if (k) {
        r.freeBranch = r.branches[k].next;
    } else {
        size_t before = r.branches.capacity();
        r.branches.emplace_back();
        k = int32_t(r.branches.size()) - 1;
        CountMemory(int64_t(r.branches.capacity() - before) * sizeof(ScrBranch));
    }
    r.branches[k] = ScrBranch{};
    r.branches[k].used = true;
    // The index may be a recycled one, but the serial goes up with each new branch and so tells
    // old and new occupants apart.
    r.branches[k].serial = ++r.branchSerial;
    return k;
}

void FreeBranch(int32_t k) {
    Router& r = R();
    if (k <= 0 || !r.branches[k].used) return;
    r.branches[k] = ScrBranch{};
    r.branches[k].next = r.freeBranch;
    r.freeBranch = k;
}

void FreeBranchWithPoints(int32_t k) {
    Router& r = R();
    for (int32_t b = r.branches[k].first; b;) {
        // Read the successor first, because FreeBPoint overwrites next with the free-list link.
        int32_t n = r.bpoints[b].next;
        FreeBPoint(b);
        b = n;
    }
    FreeBranch(k);
}

void InsertBranchIntoNet(int32_t k) {
    Router& r = R();
    ScrBranch& br = r.branches[k];
    ScrNet& n = r.nets[br.net];
    // The net's chain is kept by falling page id, and a new branch goes in front of others on its
    // page. With pages 3, 2, 2, 1, a branch on page 2 lands right after the 3. Its net and page
    // must be set before the call.
    int32_t prev = 0, cur = n.firstBranch;
    while (cur && r.branches[cur].page > br.page) prev = cur, cur = r.branches[cur].next;
    br.next = cur;
    if (prev)
        r.branches[prev].next = k;
    else
        n.firstBranch = k;
}

void UnchainBranch(int32_t k) {
    Router& r = R();
    ScrBranch& br = r.branches[k];
    // An outline stores a page index in net and hangs on the page, so looking it up as a net would
    // alter an unrelated chain.
    if (br.kind == KindOutline) return;
    ScrNet& n = r.nets[br.net];
    if (n.firstBranch == k) {
        n.firstBranch = br.next;
    } else {
        for (int32_t c = n.firstBranch; c; c = r.branches[c].next)
            if (r.branches[c].next == k) {
                r.branches[c].next = br.next;
                break;
            }
    }
    br.next = 0;
}

void RemoveBranchFromNet(int32_t k) {
    // Unchaining has to come first, since freeing wipes the net and next fields it depends on.
    UnchainBranch(k);
    FreeBranchWithPoints(k);
}

void MergeGroups(int32_t net, int32_t from, int32_t to) {
    Router& r = R();
    if (from == to) return;
    ScrNet& n = r.nets[net];
    // On a bus net the nodes keep their groups and only the branches are renumbered.
    if (!(n.flags & NetBus))
        for (int32_t i = 0; i < n.nNodes; ++i)
            if (r.nodes[n.firstNode + i].group == from) r.nodes[n.firstNode + i].group = to;
    for (int32_t k = n.firstBranch; k; k = r.branches[k].next)
        if (r.branches[k].group == from) r.branches[k].group = to;
}

int32_t LastBPoint(int32_t k) {
    Router& r = R();
    int32_t b = r.branches[k].first;
    while (b && r.bpoints[b].next) b = r.bpoints[b].next;
    return b;
}

int32_t CountBPoints(int32_t k) {
    Router& r = R();
    int32_t n = 0;
    for (int32_t b = r.branches[k].first; b; b = r.bpoints[b].next) ++n;
    return n;
}

std::vector<int32_t> BPointsOf(int32_t k) {
    Router& r = R();
    std::vector<int32_t> v;
    for (int32_t b = r.branches[k].first; b; b = r.bpoints[b].next) v.push_back(b);
    return v;
}

// Rebuilds the chain in the order given, typically from an edited BPointsOf list. Points left out
// of the list are not freed and keep their old links, so the caller has to release them.
void Relink(int32_t k, const std::vector<int32_t>& pts) {
    Router& r = R();
    r.branches[k].first = pts.empty() ? 0 : pts[0];
    for (size_t i = 0; i < pts.size(); ++i) {
        ScrBPoint& b = r.bpoints[pts[i]];
        b.owner = k;
        b.prev = i ? pts[i - 1] : 0;
        b.next = i + 1 < pts.size() ? pts[i + 1] : 0;
    }
}

// Restores owner and prev from the next links alone, which must already be right.
void SetOwner(int32_t k) {
    Router& r = R();
    int32_t prev = 0;
    for (int32_t b = r.branches[k].first; b; b = r.bpoints[b].next) {
        r.bpoints[b].owner = k;
        r.bpoints[b].prev = prev;
        prev = b;
    }
}

int32_t AppendBPoint(int32_t k, int32_t flags, Pt p) {
    Router& r = R();
    int32_t last = LastBPoint(k);
    // Allocate before taking the reference below, as the table may move.
    int32_t b = NewBPoint();
    ScrBPoint& bp = r.bpoints[b];
    bp.flags = flags;
    bp.x = p.x;
    bp.y = p.y;
    bp.owner = k;
    bp.prev = last;
    if (last)
        r.bpoints[last].next = b;
    else
        r.branches[k].first = b;
    return b;
}

// The new point inherits its owner from the point before it. It cannot become the head of a branch
// this way, so after must be a real point.
int32_t InsertBPointAfter(int32_t after, int32_t flags, Pt p) {
    Router& r = R();
    int32_t b = NewBPoint();
    int32_t nx = r.bpoints[after].next;
    ScrBPoint& bp = r.bpoints[b];
    bp.flags = flags;
    bp.x = p.x;
    bp.y = p.y;
    bp.owner = r.bpoints[after].owner;
    bp.prev = after;
    bp.next = nx;
    r.bpoints[after].next = b;
    if (nx) r.bpoints[nx].prev = b;
    return b;
}

void UnlinkBPoint(int32_t b) {
    Router& r = R();
    ScrBPoint& bp = r.bpoints[b];
    // Without a predecessor the point is the head, and the branch is found through owner; a stale
    // owner would change the wrong branch.
    if (bp.prev)
        r.bpoints[bp.prev].next = bp.next;
    else if (bp.owner)
        r.branches[bp.owner].first = bp.next;
    if (bp.next) r.bpoints[bp.next].prev = bp.prev;
    FreeBPoint(b);
}

// Takes an index into r.pages, stores that index in net, and puts the kernel's id in page.
int32_t AddOutline(int32_t page, const std::vector<Pt>& points, const std::vector<int32_t>& flags) {
    Router& r = R();
    int32_t k = NewBranch();
    ScrBranch& br = r.branches[k];
    br.kind = KindOutline;
    br.net = page;
    br.page = r.pages[page].id;
    br.group = 1;
    Box b{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (size_t i = 0; i < points.size(); ++i) {
        // The first point gets 0, later ones their flag with bit 4 cleared, or 1 if the list is
        // too short. Three points with flags {0, 5} end up with 0, 1, 1.
        int32_t f = i == 0 ? 0 : (flags.size() > i ? flags[i] & ~4 : 1);
        AppendBPoint(k, f, points[i]);
        Extend(b, points[i].x, points[i].y);
    }
    // With no points the box is still inverted and must not reach the page or the design box.
    if (!points.empty()) {
        r.pages[page].box = b;
        r.pages[page].hasOutline = true;
        if (!r.hasDesignBox) {
            r.designBox = b;
            r.hasDesignBox = true;
        } else {
            Extend(r.designBox, b.x1, b.y1);
            Extend(r.designBox, b.x2, b.y2);
        }
    }
    r.pages[page].outline = k;
    NormaliseBranch(k);
    return k;
}

}  // namespace oxl::router
