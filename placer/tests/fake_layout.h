// An in-memory layout that feeds the placer's tables and answers its placement calls, for tests and
// benchmarks of the tables and algorithms without the kernel.
#pragma once

#include <map>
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
            auto& slots = cls < 4   ? pc.sideA.classes[cls]
                          : cls < 8 ? pc.sideB.classes[cls - 4]
                                    : pc.types.classes[cls - 8];
            for (const auto& t : texts) addPattern(slots, t);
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

}  // namespace oxl::placer::testing
