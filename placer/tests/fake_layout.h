// An in-memory layout that feeds the placer's tables and answers its placement calls, for tests and
// benchmarks of the tables and algorithms without the kernel.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "placer/placer_core.h"

namespace oxl::placer::testing {

struct FakePart {
    Rect outline;             // relative to the origin, angle 0
    std::vector<Point> pins;  // pin offsets
    std::vector<Rect> pads;   // marked pad frames, relative to the origin
};

struct FakeComponent {
    std::string name;
    int32_t flags = 0;  // kernel flags: 2 side B, 32 locked
    int32_t symbol = 0;
    Point position;
    int rotation = 0;
};

struct FakeLayout : PlacementHost {
    std::map<int32_t, FakePart> parts;
    std::map<int32_t, FakeComponent> components;
    std::map<int32_t, std::pair<int32_t, std::vector<NodeRef>>> nets;  // id -> kernel flags, nodes
    // Pattern texts: classes 0..3 side A, 4..7 side B, 8..14 types.
    std::map<int, std::vector<std::string>> patterns;
    std::array<std::vector<int32_t>, 16> grids;
    std::vector<std::pair<bool, Rect>> keepOuts;
    std::vector<int32_t> moves;  // components in the order they were moved
    std::vector<int32_t> draws;

    bool sideB(int32_t id) const { return (components.at(id).flags & 2) != 0; }

    Rect placedOutline(int32_t id) const {
        const FakeComponent& c = components.at(id);
        return moved(turned(parts.at(c.symbol).outline, c.rotation, sideB(id)), c.position.x, c.position.y);
    }

    int32_t lockedShape(int32_t id, LockedShape& shape) override {
        const FakeComponent& c = components.at(id);
        shape.outline = placedOutline(id);
        shape.pads.clear();
        for (const Rect& pad : parts.at(c.symbol).pads)
            shape.pads.push_back(moved(turned(pad, c.rotation, sideB(id)), c.position.x, c.position.y));
        return 0;
    }

    bool moveComponent(int32_t id, int32_t x, int32_t y, int rotation, bool side) override {
        FakeComponent& c = components.at(id);
        c.position = {x, y};
        c.rotation = rotation;
        c.flags = side ? (c.flags | 2) : (c.flags & ~2);
        moves.push_back(id);
        return true;
    }

    bool placedPin(int32_t id, int32_t pin, Point& p) override {
        const FakeComponent& c = components.at(id);
        const auto& pins = parts.at(c.symbol).pins;
        if (pin < 1 || pin > int32_t(pins.size())) return false;
        const Point t = turned(pins[std::size_t(pin - 1)], c.rotation, sideB(id));
        p = {c.position.x + t.x, c.position.y + t.y};
        return true;
    }

    void drawComponent(int32_t, int32_t id) override { draws.push_back(id); }

    // Runs the loading steps in the order the library runs them against the kernel.
    bool load(Placer& placer, const Rect& board) const {
        placer.beginLoad();
        for (const auto& [id, net] : nets)
            if (!placer.addNet(id, net.first, net.second)) return false;
        placer.finishNets();
        for (const auto& [cls, texts] : patterns) {
            PatternClasses& pc = placer.patterns();
            auto& patternSlots = cls < 4   ? pc.sideA.classes[cls]
                                 : cls < 8 ? pc.sideB.classes[cls - 4]
                                           : pc.types.classes[cls - 8];
            for (const auto& t : texts) addPattern(patternSlots, t);
        }
        const Parameters& p = placer.parameters();
        for (const auto& [id, c] : components) {
            const FakePart& part = parts.at(c.symbol);
            if (!placer.hasFootprint(c.symbol) &&
                !placer.addFootprint(
                    c.symbol, makeFootprint(part.outline, part.pins, part.pads, p.snap(), p.padClearance())))
                return false;
            if (!placer.addComponent(id, c.name, c.flags, c.symbol, int32_t(part.pins.size()))) return false;
        }
        placer.finishComponents();
        for (int list = 0; list < 16; ++list)
            for (int32_t v : grids[list]) placer.addGridValue(list, v);
        placer.finishGrids();
        for (const auto& [side, r] : keepOuts) placer.addKeepOut(side, r);
        placer.addBoardStrips(board);
        placer.linkNetPins();
        placer.finishLoad();
        return true;
    }

    bool start(Placer& placer, const Parameters& parameters, const Rect& board) const {
        return placer.setParameters(parameters, board) && load(placer, board);
    }
};

// Grid values from `from` to `to` in steps of `step`.
inline std::vector<int32_t> gridValues(int32_t from, int32_t to, int32_t step) {
    std::vector<int32_t> v;
    for (int64_t x = from; x <= to; x += step) v.push_back(int32_t(x));
    return v;
}

constexpr int32_t kTenthInch = 254000;

inline FakePart generatedPart(int pinsPerSide, int32_t pitch, int32_t halfWidth) {
    FakePart p;
    const int32_t halfHeight = std::max((pinsPerSide * pitch) / 2, int32_t(50800));
    for (int side = 0; side < 2; ++side)
        for (int i = 0; i < pinsPerSide; ++i) {
            const int32_t x = side == 0 ? -halfWidth + 50800 : halfWidth - 50800;
            const int32_t y = -halfHeight + pitch / 2 + i * pitch;
            p.pins.push_back({x, y});
            p.pads.push_back({x - 30000, y - 30000, x + 30000, y + 30000});
        }
    p.outline = {-halfWidth, -halfHeight, halfWidth, halfHeight};
    return p;
}

// A layout of n components on a square board sized for a constant density: resistors and capacitors in the
// main, eight- and sixteen-pin parts, a few locked connectors; nets tie each part to neighbours in creation
// order, the way schematic sheets group them.
inline FakeLayout generatedLayout(int n, Rect& board) {
    FakeLayout layout;
    layout.parts[1] = generatedPart(1, 0, 152400);       // two-pin
    layout.parts[2] = generatedPart(4, 254000, 203200);  // eight-pin
    layout.parts[3] = generatedPart(8, 254000, 254000);  // sixteen-pin
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> kind(0, 9);
    int32_t side = 8 * kTenthInch;
    while (int64_t(side / kTenthInch) * (side / kTenthInch) < int64_t(n) * 30) side += kTenthInch;
    board = {0, 0, side, side};
    std::vector<std::pair<int32_t, int>> pins;  // free pins in creation order
    for (int32_t id = 1; id <= n; ++id) {
        const int k = kind(rng);
        const int32_t symbol = k < 7 ? 1 : k < 9 ? 2 : 3;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
        // GCC 12 falsely reports the string copies it inlines here (a known false positive).
        FakeComponent c{(symbol == 1 ? "R" : "U") + std::to_string(id), 0, symbol, {}, 0};
#pragma GCC diagnostic pop
        if (id % 97 == 0) {  // locked connectors along the lower edge
            c.flags = 32;
            c.position = {
                int32_t((int64_t(id) * 7 * kTenthInch) % (side - 20 * kTenthInch)) + 10 * kTenthInch,
                6 * kTenthInch};
        }
        layout.components[id] = c;
        for (int p = 1; p <= int(layout.parts[symbol].pins.size()); ++p) pins.push_back({id, p});
    }
    // Two- and three-pin nets over a sliding window of pins.
    std::uniform_int_distribution<int> span(1, 12), size(2, 3);
    int32_t net = 1;
    std::vector<bool> used(pins.size(), false);
    for (std::size_t i = 0; i < pins.size(); ++i) {
        if (used[i]) continue;
        std::vector<NodeRef> nodes{{pins[i].first, pins[i].second}};
        used[i] = true;
        const int want = size(rng);
        for (std::size_t j = i + std::size_t(span(rng)); j < pins.size() && int(nodes.size()) < want;
             j += 3) {
            if (used[j] || pins[j].first == pins[i].first) continue;
            used[j] = true;
            nodes.push_back({pins[j].first, pins[j].second});
        }
        if (nodes.size() >= 2) layout.nets[net++] = {0, nodes};
    }
    for (int list = 0; list < 16; ++list)
        layout.grids[list] = gridValues(kTenthInch, side - kTenthInch, kTenthInch);
    return layout;
}

// The parameters the placer benchmark places its generated layouts with.
inline Parameters generatedLayoutParameters() {
    Parameters p;
    p.v[0] = p.v[1] = 12700;
    p.v[2] = 50800;
    p.v[5] = 5000;
    p.v[14] = 25400;
    return p;
}

// FNV-1a over every component's id, position, rotation and side in id order: equal sums, equal placements.
inline uint64_t placementChecksum(const FakeLayout& layout) {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](int64_t v) {
        for (int i = 0; i < 8; ++i) {
            h ^= uint64_t(v >> (8 * i)) & 0xffu;
            h *= 1099511628211ull;
        }
    };
    for (const auto& [id, c] : layout.components) {
        mix(id);
        mix(c.position.x);
        mix(c.position.y);
        mix(c.rotation);
        mix(c.flags);
    }
    return h;
}

}  // namespace oxl::placer::testing
