// Small designs built in the kernel, as a schematic editor would hold them.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "oxlkrn/kernel.h"

namespace oxl::router::ktest {

constexpr int32_t kInch = 2540000;
// Fifty steps make one inch: 50 * 50800 = 2540000.
constexpr int32_t kStep = 50800;

// The constructor creates the database and the destructor discards it, so ids obtained through
// this object are of no use after it is gone.
struct KernelDesign {
    explicit KernelDesign(int32_t w = 10 * kInch, int32_t h = 8 * kInch) {
        std::string c = "MAINHIER", p = "MAINPAGE";
        EXPECT_NE(DB_CreateDataBase("RouterTest", c, p), 0);
        // the page outline: a closed polygon of outline corners
        EXPECT_EQ(B_CreateBranch(-101, 4, 0), -101);
        const int32_t xs[5] = {0, 0, w, w, 0}, ys[5] = {0, h, h, 0, 0};
        int32_t first = 0;
        for (int i = 0; i < 5; ++i) {
            // The fifth record reuses the first junction, so the polygon closes on the same
            // junction and not merely on equal coordinates.
            int32_t j = i == 4 ? first : J_CreateJunction(0, 2, xs[i], ys[i]);
            if (i == 0) first = j;
            EXPECT_GT(B_InsertRecord(-101, -1, 5, j), 0);
        }
    }
    ~KernelDesign() { DB_DiscardDataBase(); }

    // A two-pin part: pins at (0, 0) and (len, 0), a body rectangle between them.
    int32_t TwoPinSymbol(int32_t len = 8 * kStep) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
        // GCC 12 falsely reports the string copies it inlines here (a known false positive).
        int32_t s = S_CreateSymbol(0, ("R" + std::to_string(++symbols)).c_str());
#pragma GCC diagnostic pop
        O_Mask(S_Symbol(s), 1, 1);
        S_InsertEntry(s, 1, 0, 0);
        S_InsertEntry(s, 2, len, 0);
        KItemRecord body{};
        body.kind = 3;
        // A corner plus width and height, not two corners: starting at len / 4 with width len / 2,
        // the body ends at 3 * len / 4 and leaves a quarter of the length free at each pin.
        body.x = len / 4, body.y = -kStep, body.k1 = len / 2, body.k2 = 2 * kStep;
        body.style1 = 32 + 1;
        OA_Add(S_SymbolItemArray(s), I_MakeItem(body));
        return s;
    }

    int32_t Comp(int32_t symbol, const char* name, int32_t x, int32_t y, int32_t angle = 0,
                 int32_t status = 1) {
        // The angle is given in degrees and passed on in thousandths, so 90 becomes 90000.
        int32_t c = C_CreateComponent(0, name, status, 0, symbol, 1, x, y, angle * 1000);
        EXPECT_GT(c, 0);
        OA_Add(C_CompTextArray(c), I_MakeText(0, kStep, 0, 6, 6, name, 130, 33, 1));
        return c;
    }

    int32_t Net(const char* name, const std::vector<std::pair<int32_t, int32_t>>& pins) {
        int32_t n = N_CreateNet(0, 5, name);
        for (auto [c, e] : pins) EXPECT_GT(N_CreateNode(n, 0, c, e, 0, 0), 0);
        return n;
    }

    // A net wire through junctions at the given points.
    static int32_t Wire(int32_t net, const std::vector<std::pair<int32_t, int32_t>>& pts) {
        int32_t b = B_CreateBranch(0, 1, net);
        for (auto [x, y] : pts) B_InsertRecord(b, -1, 5, J_CreateJunction(0, 3, x, y));
        return b;
    }

    int symbols = 0;
};

struct BranchView {
    int32_t id, status, net;
    std::vector<KBranchPointRecord> recs;
};

// Copies the branches into plain records so that tests can inspect them without further kernel
// calls. Branches of every net are returned; callers filter by net and status.
inline std::vector<BranchView> NetBranches() {
    std::vector<BranchView> out;
    int32_t map = DB_BranchMap();
    int32_t pos = OM_GetFirst(map);
    while (int32_t id = OM_SearchMask(map, pos, 0, 0)) {
        // Negative ids are passed over, among them the page outline, which the constructor creates
        // as -101.
        if (id < 0) continue;
        KBranchRecord br{};
        if (!B_ReadBranch(id, br)) continue;
        BranchView v{id, br.status, br.netOrBus, {}};
        // Kernel records are numbered from 1 to recordCount inclusive.
        for (int32_t n = 1; n <= br.recordCount; ++n) {
            KBranchPointRecord r{};
            B_ReadRecord(id, n, r);
            v.recs.push_back(r);
        }
        out.push_back(v);
    }
    return out;
}

// True when every pin of the net is joined to every other by the net's wires in the kernel.
inline bool NetConnected(int32_t net) {
    // A union-find keyed by coordinates. Wires join only where they have a record at the same
    // point; one that merely crosses another, or touches it between two records, does not connect.
    std::map<std::pair<int32_t, int32_t>, std::pair<int32_t, int32_t>> parent;
    auto find = [&](std::pair<int32_t, int32_t> p) {
        if (!parent.count(p)) parent[p] = p;
        while (parent[p] != p) p = parent[p] = parent[parent[p]];
        return p;
    };
    auto unite = [&](std::pair<int32_t, int32_t> a, std::pair<int32_t, int32_t> b) {
        parent[find(a)] = find(b);
    };
    for (const BranchView& b : NetBranches()) {
        // Branches of other nets, and those with either bit of 6 set in their status, contribute
        // no connection.
        if (b.net != net || (b.status & 6)) continue;
        // Writing i + 1 < size keeps an empty branch out of the loop; size() - 1 would wrap around
        // to a huge value.
        for (size_t i = 0; i + 1 < b.recs.size(); ++i)
            unite({b.recs[i].x, b.recs[i].y}, {b.recs[i + 1].x, b.recs[i + 1].y});
    }
    int32_t map = N_NodeMap(net);
    int32_t pos = OM_GetFirst(map);
    std::set<std::pair<int32_t, int32_t>> roots;
    while (int32_t node = OM_SearchMask(map, pos, 0, 0)) {
        KNodeRecord r{};
        N_ReadNode(net, node, r);
        roots.insert(find({r.x, r.y}));
    }
    // One root means all pins share a cluster. A net with a single pin passes without wires, while
    // a net with no pins gives zero roots and returns false.
    return roots.size() == 1;
}

}  // namespace oxl::router::ktest
