// Builds small router pages directly in the router's tables (no kernel).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "router/ops.h"
#include "router/oxlschrt.h"

namespace oxl::router::test {

constexpr int32_t kInch = 2540000;
constexpr int32_t kStep = 50800;

struct PageBuilder {
    int32_t page = 1;
    std::vector<int32_t> nets;

    explicit PageBuilder(int32_t w = 10 * kInch, int32_t h = 8 * kInch) {
        SCR_DBaseFree();
        R().preloadBits = 5;
        R().step = kStep;
        R().curPage = 1;
        int32_t pg = AddPage(1);
        AddOutline(pg, {{0, 0}, {0, h}, {w, h}, {w, 0}, {0, 0}}, {0, 1, 1, 1, 1});
    }

    // A two-pin part: pins at (0, 0) and (len, 0) with a body between them.
    static int32_t TwoPinSymbol(int32_t len = 8 * kStep) {
        int32_t s = AddSymbol();
        AddSymbolEntry(s, 0, 0);
        AddSymbolEntry(s, len, 0);
        ScrItem body;
        body.kind = 4;
        body.v[0] = len / 4, body.v[1] = -kStep, body.v[2] = 3 * len / 4, body.v[3] = kStep;
        AddSymbolItem(s, body);
        return s;
    }

    // A block that is only an obstacle: one entry in its middle, a rectangle body.
    static int32_t BlockSymbol(int32_t w, int32_t h) {
        int32_t s = AddSymbol();
        AddSymbolEntry(s, 0, 0);
        ScrItem body;
        body.kind = 4;
        body.v[0] = -w / 2, body.v[1] = -h / 2, body.v[2] = w / 2, body.v[3] = h / 2;
        AddSymbolItem(s, body);
        return s;
    }

    int32_t Comp(int32_t symbol, int32_t x, int32_t y, int32_t angle = 0, int32_t mirror = 0,
                 const std::string& name = {}) {
        int32_t c = AddComponent(int32_t(R().comps.size()), x, y, angle, mirror, symbol, page);
        if (!name.empty()) {
            ScrCompText t;
            t.text = name;
            t.category = 1;
            AddComponentText(c, t);
        }
        return c;
    }

    // A net joining (component, entry) pins.
    int32_t Net(const std::string& name, const std::vector<std::pair<int32_t, int32_t>>& pins) {
        int32_t n = AddNet(name, 0, int32_t(R().nets.size()));
        for (auto [c, e] : pins) AddNode(n, c, e, 0);
        nets.push_back(n);
        return n;
    }

    // Pairs, the field grid and the (empty) preload.
    void Finish() {
        for (int32_t n : nets) FinishNet(n);
        SortPairs();
        R().loaded = true;
        ASSERT_TRUE(BuildFieldGrid());
    }

    static int32_t FirstPair() { return R().pages[FindPage(1)].firstPair; }
};

inline std::vector<Pt> PointsOf(int32_t k) {
    std::vector<Pt> v;
    for (int32_t b : BPointsOf(k)) v.push_back({R().bpoints[b].x, R().bpoints[b].y});
    return v;
}

inline std::vector<int32_t> WiresOf(int32_t net) {
    std::vector<int32_t> v;
    for (int32_t k = R().nets[net].firstBranch; k; k = R().branches[k].next) v.push_back(k);
    return v;
}

}  // namespace oxl::router::test
