#include <gtest/gtest.h>

#include <algorithm>

#include "placer/placer_core.h"
#include "placer/tests/fake_layout.h"

using namespace oxl::placer;
using oxl::placer::testing::FakeLayout;
using oxl::placer::testing::FakePart;
using oxl::placer::testing::gridValues;

namespace {

constexpr int32_t kStep = 254000;  // 0.1 inch

Rect padAt(Point p, int32_t half) {
    return {p.x - half, p.y - half, p.x + half, p.y + half};
}

FakePart resistor() {
    FakePart part;
    part.pins = {{-101600, 0}, {101600, 0}};
    part.outline = {-152400, -50800, 152400, 50800};
    for (const Point& p : part.pins) part.pads.push_back(padAt(p, 30000));
    return part;
}

FakePart eightPin() {
    FakePart part;
    for (int32_t y : {-381000, -127000, 127000, 381000}) part.pins.push_back({-152400, y});
    for (int32_t y : {381000, 127000, -127000, -381000}) part.pins.push_back({152400, y});
    part.outline = {-203200, -457200, 203200, 457200};
    for (const Point& p : part.pins) part.pads.push_back(padAt(p, 35000));
    return part;
}

FakePart hole() {
    FakePart part;
    part.outline = {-100000, -100000, 100000, 100000};
    return part;
}

Parameters defaultParameters() {
    Parameters p;
    p.v[0] = 25400;   // clearance x
    p.v[1] = 25400;   // clearance y
    p.v[2] = 50800;   // board strips
    p.v[5] = 10000;   // pad clearance
    p.v[14] = 25400;  // snap
    return p;
}

void gridEverywhere(FakeLayout& layout, int32_t from, int32_t to, int32_t step) {
    for (int list = 0; list < 16; ++list) layout.grids[list] = gridValues(from, to, step);
}

void connect(FakeLayout& layout, int32_t net, std::vector<NodeRef> nodes, int32_t flags = 0) {
    layout.nets[net] = {flags, std::move(nodes)};
}

// Components of a few dozen on a 2 inch board: two locked (one turned, one on side B), resistors and
// eight-pin parts tied by two-pin and three-pin nets, one side B resistor, one loose resistor and two holes
// without pins.
struct EndToEnd {
    FakeLayout layout;
    Placer placer;
    std::vector<int32_t> locked{1, 2};
    Rect board{0, 0, 20 * kStep, 20 * kStep};

    EndToEnd() {
        layout.parts[1] = resistor();
        layout.parts[2] = eightPin();
        layout.parts[3] = hole();
        layout.components[1] = {"L1", 32, 2, {1270000, 1270000}, 1};
        layout.components[2] = {"L2", 32 | 2, 1, {3810000, 3810000}, 0};
        const int32_t firstU = 3, firstR = 9;
        for (int i = 0; i < 6; ++i)
            layout.components[firstU + i] = {"U" + std::to_string(i + 1), 0, 2, {}, 0};
        for (int i = 0; i < 22; ++i)
            layout.components[firstR + i] = {"R" + std::to_string(i + 1), 0, 1, {}, 0};
        layout.components[27].flags = 2;  // R19 lies on side B
        layout.components[31] = {"H1", 0, 3, {}, 0};
        layout.components[32] = {"H2", 0, 3, {}, 0};
        // Eight-pin parts' pins in the order U1.1, U2.1 ... U6.1, U1.2 ...
        auto uPin = [&](int k) { return NodeRef{firstU + k % 6, k / 6 + 1}; };
        int32_t net = 1;
        for (int r = 0; r < 18; ++r) {
            connect(layout, net++, {{firstR + r, 1}, uPin(2 * r)});
            connect(layout, net++, {{firstR + r, 2}, uPin(2 * r + 1)});
        }
        for (int p = 1; p <= 8; ++p) connect(layout, net++, {{1, p}, uPin(36 + p - 1)});
        layout.nets[1].second.push_back({2, 1});        // locked L2 joins R1's first net
        layout.nets[4].second.push_back({2, 2});        // and R2's second
        layout.nets[5].second.push_back({27, 1});       // side B R19 joins R3's first net
        connect(layout, net++, {{28, 1}, {29, 2}});     // R20 and R21 only connect to each other
        connect(layout, net++, {{29, 1}, {28, 2}}, 2);  // a power net
        // R22 (id 30) and the holes are loose.
        gridEverywhere(layout, 0, 19 * kStep, kStep);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
        // GCC 12 falsely reports the string copies it inlines here (a known false positive).
    }
#pragma GCC diagnostic pop
};

bool onGrid(int32_t v) {
    return v % kStep == 0;
}

// The box the placer works with: the footprint's outline snapped outward, turned and moved as placed.
Rect snappedBox(const Placer& placer, const FakeLayout& layout, int32_t id) {
    const auto& c = layout.components.at(id);
    const Rect o = placer.footprint(c.symbol).outline;
    return moved(turned(o, c.rotation, layout.sideB(id)), c.position.x, c.position.y);
}

}  // namespace

TEST(PlacerPlacement, LayoutPlacedEndToEnd) {
    EndToEnd t;
    FakeLayout& layout = t.layout;
    ASSERT_TRUE(layout.start(t.placer, defaultParameters(), t.board));
    const auto before = layout.components;

    ASSERT_TRUE(t.placer.placeLocked(layout, 77));
    EXPECT_TRUE(t.placer.placeFirst(layout, 77));
    EXPECT_TRUE(layout.moves.empty());  // a locked component stands in for the first one
    ASSERT_TRUE(t.placer.placeNext(layout, 77)) << t.placer.errorCode() << "," << t.placer.errorFunction();
    EXPECT_EQ(t.placer.errorCode(), kErrNothingLeft);
    EXPECT_EQ(t.placer.errorFunction(), kFnNext);

    // Locked components stand where they stood; every other one was moved exactly once; all are drawn once.
    for (int32_t id : t.locked) {
        EXPECT_EQ(std::count(layout.moves.begin(), layout.moves.end(), id), 0);
        EXPECT_EQ(layout.components[id].position, before.at(id).position);
        EXPECT_EQ(layout.components[id].rotation, before.at(id).rotation);
    }
    for (const auto& [id, c] : layout.components) {
        EXPECT_TRUE(t.placer.componentStatus(id) & kStPlaced) << c.name;
        EXPECT_EQ(std::count(layout.draws.begin(), layout.draws.end(), id), 1) << c.name;
        if (std::find(t.locked.begin(), t.locked.end(), id) != t.locked.end()) continue;
        EXPECT_EQ(std::count(layout.moves.begin(), layout.moves.end(), id), 1) << c.name;
        const Rect box = snappedBox(t.placer, layout, id);
        EXPECT_TRUE(onGrid(box.x1) && onGrid(box.y1)) << c.name << " at " << box.x1 << "," << box.y1;
    }
    // No two bodies of one side overlap, and no through-hole pad lands on a body of the other side.
    for (const auto& [a, ca] : layout.components)
        for (const auto& [b, cb] : layout.components) {
            if (a >= b) continue;
            const Rect ra = layout.placedOutline(a), rb = layout.placedOutline(b);
            if (layout.sideB(a) == layout.sideB(b)) {
                EXPECT_FALSE(overlaps(ra, rb)) << ca.name << " / " << cb.name;
                continue;
            }
            LockedShape pa, pb;
            layout.lockedShape(a, pa);
            layout.lockedShape(b, pb);
            for (const Rect& pad : pa.pads)
                EXPECT_FALSE(overlaps(pad, rb)) << ca.name << " pad on " << cb.name;
            for (const Rect& pad : pb.pads)
                EXPECT_FALSE(overlaps(pad, ra)) << cb.name << " pad on " << ca.name;
        }
    // Components placed next to their neighbours lie within the board.
    for (int32_t id = 3; id <= 27; ++id) {
        const Rect box = layout.placedOutline(id);
        EXPECT_TRUE(box.x1 >= t.board.x1 && box.x2 <= t.board.x2 && box.y1 >= t.board.y1 &&
                    box.y2 <= t.board.y2)
            << layout.components[id].name;
    }
    // Pins of placed components hold their board positions; nets reached by a placed pin say so.
    Point p;
    ASSERT_TRUE(layout.placedPin(9, 1, p));
    const auto rec = t.placer.pinRecord(9, 1);
    EXPECT_EQ((Point{rec[0], rec[1]}), p);
    EXPECT_TRUE(t.placer.netStatus(1) & kStNetReached);
    EXPECT_TRUE(t.placer.netStatus(46) & kStNetPower);

    // Calling again finds nothing left and moves nothing.
    const std::size_t moves = layout.moves.size();
    EXPECT_TRUE(t.placer.placeNext(layout, 77));
    EXPECT_EQ(t.placer.errorCode(), kErrNothingLeft);
    EXPECT_EQ(layout.moves.size(), moves);
}

TEST(PlacerPlacement, FirstComponentGoesToTheBoardCentre) {
    EndToEnd t;
    for (int32_t id : t.locked) {
        t.layout.components.erase(id);
    }
    ASSERT_TRUE(t.layout.start(t.placer, defaultParameters(), t.board));
    ASSERT_TRUE(t.placer.placeLocked(t.layout, 0));
    ASSERT_TRUE(t.placer.placeFirst(t.layout, 0));
    // U1 has the most connected pins (7); tall, type 0: turned by 270 degrees, its box's lower-left corner on
    // the grid point at the centre.
    ASSERT_EQ(t.layout.moves, std::vector<int32_t>{3});
    EXPECT_EQ(t.layout.components[3].rotation, 3);
    EXPECT_EQ(t.layout.placedOutline(3).x1, 10 * kStep);
    EXPECT_EQ(t.layout.placedOutline(3).y1, 10 * kStep);
    ASSERT_TRUE(t.placer.placeNext(t.layout, 0));
    for (const auto& [id, c] : t.layout.components)
        EXPECT_TRUE(t.placer.componentStatus(id) & kStPlaced) << c.name;
}

namespace {

// A small square part with one pin at its middle.
FakePart dot() {
    FakePart part;
    part.pins = {{0, 0}};
    part.outline = {-20000, -20000, 20000, 20000};
    return part;
}

Parameters plainParameters() {
    Parameters p;
    p.v[14] = 1;
    return p;
}

}  // namespace

TEST(PlacerPlacement, EqualCostKeepsTheFirstCandidate) {
    FakeLayout layout;
    layout.parts[1] = dot();
    layout.components[1] = {"A", 0, 1, {}, 0};
    layout.components[2] = {"B", 0, 1, {}, 0};
    connect(layout, 1, {{1, 1}, {2, 1}});
    gridEverywhere(layout, -1016000, 1016000, 50800);
    Placer placer;
    ASSERT_TRUE(layout.start(placer, plainParameters(), {-1016000, -1016000, 1016000, 1016000}));
    ASSERT_TRUE(placer.placeFirst(layout, 0));
    EXPECT_EQ(layout.placedOutline(1), (Rect{0, 0, 40000, 40000}));
    ASSERT_TRUE(placer.placeNext(layout, 0));
    // Four grid points lie 50800 from A's corner; the one met first (smallest x, then y) wins.
    EXPECT_EQ(layout.placedOutline(2), (Rect{-50800, 0, -10800, 40000}));
}

TEST(PlacerPlacement, TieBetweenComponentsGoesToTheHigherId) {
    FakeLayout layout;
    layout.parts[1] = resistor();
    layout.components[1] = {"C1", 0, 1, {}, 0};
    layout.components[2] = {"C2", 0, 1, {}, 0};
    layout.components[3] = {"C3", 0, 1, {}, 0};
    connect(layout, 1, {{1, 1}, {2, 1}});
    connect(layout, 2, {{1, 2}, {3, 1}});
    gridEverywhere(layout, 0, 19 * kStep, kStep);
    Placer placer;
    ASSERT_TRUE(layout.start(placer, defaultParameters(), {0, 0, 20 * kStep, 20 * kStep}));
    ASSERT_TRUE(placer.placeFirst(layout, 0));
    ASSERT_TRUE(placer.placeNext(layout, 0));
    EXPECT_EQ(layout.moves, (std::vector<int32_t>{1, 3, 2}));
}

// A mounting hole (a footprint without pins) is placed too, after every component with pins: left out, the
// holes stayed wherever they were loaded, over the placed parts.
TEST(PlacerPlacement, AMountingHoleWithoutPinsIsPlacedAfterThePartsWithPins) {
    FakeLayout layout;
    layout.parts[1] = resistor();
    layout.parts[2] = hole();
    layout.components[1] = {"H1", 0, 2, {}, 0};
    layout.components[2] = {"R1", 0, 1, {}, 0};
    layout.components[3] = {"R2", 0, 1, {}, 0};
    layout.components[4] = {"R3", 0, 1, {}, 0};
    connect(layout, 1, {{2, 1}, {3, 1}});
    gridEverywhere(layout, 0, 19 * kStep, kStep);
    Placer placer;
    ASSERT_TRUE(layout.start(placer, defaultParameters(), {0, 0, 20 * kStep, 20 * kStep}));
    ASSERT_TRUE(placer.placeFirst(layout, 0));
    ASSERT_TRUE(placer.placeNext(layout, 0));
    EXPECT_EQ(layout.moves, (std::vector<int32_t>{2, 3, 4, 1}));
    EXPECT_TRUE(placer.componentStatus(1) & kStPlaced);
    EXPECT_EQ(placer.errorCode(), kErrNothingLeft);
}

TEST(PlacerPlacement, TurnedHalfWayOnlyWhenStrictlyCheaper) {
    struct Case {
        const char* typePattern;  // type class 4 holds "P*"; other names stay type 0
        const char* name;
        int expectedRotation;
    };
    const Case cases[] = {{"P*", "P1", 2}, {"P*", "Q1", 0}};
    for (const Case& c : cases) {
        FakeLayout layout;
        layout.parts[1] = dot();
        FakePart side;
        side.pins = {{101600, 0}};
        side.outline = {-152400, -50800, 152400, 50800};
        layout.parts[2] = side;
        layout.components[1] = {"A", 0, 1, {}, 0};
        layout.components[2] = {c.name, 0, 2, {}, 0};
        connect(layout, 1, {{1, 1}, {2, 1}});
        layout.patterns[8 + 4] = {c.typePattern};
        // No grid to the left of the centre: B must lie to the right of A.
        gridEverywhere(layout, 0, 1016000, 50800);
        Placer placer;
        ASSERT_TRUE(layout.start(placer, plainParameters(), {-1016000, -1016000, 1016000, 1016000}));
        ASSERT_TRUE(placer.placeFirst(layout, 0));
        ASSERT_TRUE(placer.placeNext(layout, 0));
        EXPECT_EQ(layout.components[2].rotation, c.expectedRotation) << c.name;
    }
}

TEST(PlacerPlacement, SmallBoardsEndWithTheirOwnCodes) {
    struct Case {
        bool connected;
        int32_t code;
    };
    for (const Case c : {Case{true, kErrNoCandidate}, Case{false, kErrNoFreePlace}}) {
        FakeLayout layout;
        layout.parts[1] = dot();
        layout.components[1] = {"A", 0, 1, {}, 0};
        layout.components[2] = {"B", 0, 1, {}, 0};
        if (c.connected) connect(layout, 1, {{1, 1}, {2, 1}});
        gridEverywhere(layout, 0, 200000, 25400);
        Placer placer;
        ASSERT_TRUE(layout.start(placer, plainParameters(), {0, 0, 200000, 200000}));
        ASSERT_TRUE(placer.placeFirst(layout, 0));
        EXPECT_FALSE(placer.placeNext(layout, 0));
        EXPECT_EQ(placer.errorCode(), c.code);
        EXPECT_EQ(placer.errorFunction(), kFnNext);
        EXPECT_FALSE(placer.componentStatus(2) & kStPlaced);
    }
}

TEST(PlacerPlacement, NoRoomForTheFirstComponent) {
    FakeLayout layout;
    layout.parts[1] = dot();
    layout.components[1] = {"A", 0, 1, {}, 0};
    gridEverywhere(layout, 0, 2540000, kStep);
    layout.keepOuts.push_back({false, {-5000000, -5000000, 5000000, 5000000}});
    Placer placer;
    ASSERT_TRUE(layout.start(placer, plainParameters(), {0, 0, 2540000, 2540000}));
    EXPECT_FALSE(placer.placeFirst(layout, 0));
    EXPECT_EQ(placer.errorCode(), kErrNoFirstPlace);
    EXPECT_EQ(placer.errorFunction(), kFnFirst);
}

TEST(PlacerPlacement, NetAndComponentOfOneIdKeepTheirBitsApart) {
    FakeLayout layout;
    layout.parts[1] = resistor();
    for (int32_t id = 1; id <= 3; ++id) layout.components[id] = {"R" + std::to_string(id), 0, 1, {}, 0};
    connect(layout, 3, {{1, 1}, {2, 1}}, 2);
    connect(layout, 2, {{3, 2}});  // one pin: dropped
    gridEverywhere(layout, 0, 19 * kStep, kStep);
    Placer placer;
    ASSERT_TRUE(layout.start(placer, defaultParameters(), {0, 0, 20 * kStep, 20 * kStep}));
    EXPECT_EQ(placer.netStatus(3), kStNetKept | kStNetPower);
    EXPECT_EQ(placer.componentStatus(3), kStLoaded);
    EXPECT_EQ(placer.status(3), kStLoaded | kStNetKept | kStNetPower);
    EXPECT_EQ(placer.netStatus(2), 0);
    EXPECT_EQ(placer.pinRecord(3, 2)[0], 0);
    EXPECT_EQ(placer.pinRecord(1, 1)[0], 3);
    ASSERT_TRUE(placer.placeFirst(layout, 0));
    ASSERT_TRUE(placer.placeNext(layout, 0));
    for (int32_t id = 1; id <= 3; ++id) {
        EXPECT_EQ(placer.componentStatus(id) & kNetBits, 0);
        EXPECT_EQ(placer.netStatus(id) & kComponentBits, 0);
    }
    EXPECT_EQ(placer.status(3), kStLoaded | kStPlaced | kStNetKept | kStNetPower | kStNetReached);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
    // GCC 12 falsely reports the string copies it inlines here (a known false positive).
}
#pragma GCC diagnostic pop

TEST(PlacerPlacement, GroupAndTypeBitsFromTheNamePatterns) {
    FakeLayout layout;
    layout.parts[1] = resistor();
    layout.components[1] = {"R12", 2, 1, {}, 0};
    layout.components[2] = {"C1", 0, 1, {}, 0};
    layout.patterns[1] = {"R*"};
    layout.patterns[2] = {"R1*"};
    layout.patterns[4 + 3] = {"R*"};
    layout.patterns[8 + 5] = {"R12"};
    Placer placer;
    ASSERT_TRUE(layout.start(placer, defaultParameters(), {0, 0, 20 * kStep, 20 * kStep}));
    EXPECT_EQ(placer.componentStatus(1),
              kStLoaded | kStSideB | (2 << kSideAGroupShift) | (3 << kSideBGroupShift) | (5 << kTypeShift));
    EXPECT_EQ(placer.componentStatus(2), kStLoaded);
}

TEST(PlacerPlacement, PadsBlockTheOtherSide) {
    FakeLayout layout;
    layout.parts[1] = resistor();
    layout.components[1] = {"L1", 32, 1, {1016000, 1016000}, 1};
    layout.components[2] = {"R1", 0, 1, {}, 0};
    gridEverywhere(layout, 0, 19 * kStep, kStep);
    const Parameters params = defaultParameters();
    Placer placer;
    ASSERT_TRUE(layout.start(placer, params, {0, 0, 20 * kStep, 20 * kStep}));
    const std::size_t stripsA = placer.obstacles(false).rects().size();
    const std::size_t stripsB = placer.obstacles(true).rects().size();
    ASSERT_TRUE(placer.placeLocked(layout, 0));
    LockedShape locked;
    layout.lockedShape(1, locked);
    // The locked body, widened by the clearances, on its own side; its pads exactly as framed on the other.
    EXPECT_EQ(placer.obstacles(false).rects().back(), widened(locked.outline, params.v[0], params.v[1]));
    const auto& sideB = placer.obstacles(true).rects();
    ASSERT_EQ(sideB.size(), stripsB + 2);
    EXPECT_EQ(sideB[stripsB], locked.pads[0]);
    EXPECT_EQ(sideB[stripsB + 1], locked.pads[1]);
    ASSERT_TRUE(placer.placeNext(layout, 0));
    // A placed component's pads: with the pad clearance from its footprint and the clearances around them.
    const Rect body = layout.placedOutline(2);
    const Point at = layout.components[2].position;
    const Rect pad =
        moved(turned(widened(padAt({-101600, 0}, 30000), 10000, 10000), layout.components[2].rotation, false),
              at.x, at.y);
    const auto& after = placer.obstacles(true).rects();
    EXPECT_NE(std::find(after.begin(), after.end(), widened(pad, params.v[0], params.v[1])), after.end());
    EXPECT_EQ(placer.obstacles(false).rects().size(), stripsA + 2);
    EXPECT_EQ(placer.obstacles(false).rects().back(), widened(body, params.v[0], params.v[1]));
}

TEST(PlacerParameters, SetTwiceFailsAndSnapZeroIsOne) {
    Placer placer;
    Parameters p;
    p.v[14] = 0;
    ASSERT_TRUE(placer.setParameters(p, {0, 0, 100, 300}));
    EXPECT_EQ(placer.parameters().snap(), 1);
    EXPECT_EQ(placer.parameters().v[14], 1);
    EXPECT_EQ(placer.boardCentre(), (Point{50, 150}));
    EXPECT_EQ(placer.boardSize(), 300);
    EXPECT_FALSE(placer.setParameters(p, {0, 0, 100, 100}));
    EXPECT_EQ(placer.errorCode(), kErrParametersTwice);
    EXPECT_EQ(placer.errorFunction(), kFnParameters);
    placer.close();
    EXPECT_EQ(placer.errorCode(), 0);
    EXPECT_TRUE(placer.setParameters(p, {0, 0, 100, 100}));
}

TEST(PlacerFootprint, OutlineSnapsOutwardAndPadsAreCutToIt) {
    const std::vector<Rect> pads = {
        {-95, -5, -75, 5}, {-80, -5, -60, 5}, {70, -5, 120, 5}, {300, 300, 310, 310}};
    const Footprint fp = makeFootprint({-93, -15, 95, 20}, {{-85, 0}, {90, 0}}, pads, 10, 2);
    EXPECT_EQ(fp.outline, (Rect{-100, -20, 100, 20}));  // -93 -> -100, -15 -> -20, 95 -> 100, 20 stays
    EXPECT_EQ(fp.pins.size(), 2u);
    // The first two pads overlap once widened: their union holds the same area as non-overlapping parts.
    int64_t sum = 0;
    for (std::size_t i = 0; i < fp.pads.size(); ++i) {
        sum += area(fp.pads[i]);
        for (std::size_t j = i + 1; j < fp.pads.size(); ++j) EXPECT_FALSE(overlaps(fp.pads[i], fp.pads[j]));
        EXPECT_TRUE(fp.pads[i].x1 >= -100 && fp.pads[i].x2 <= 100);
    }
    EXPECT_EQ(sum, int64_t(-58 - -97) * 14 + int64_t(100 - 68) * 14);
    const Footprint coarse = makeFootprint({15, 15, 25, 25}, {}, {}, 10, 0);
    EXPECT_EQ(coarse.outline, (Rect{0, 0, 30, 30}));
}

// A generated layout of a few hundred components: everything is placed, bodies of one side never overlap and
// locked components never move.
TEST(PlacerPlacement, GeneratedLayoutHasNoOverlaps) {
    Rect board;
    FakeLayout layout = oxl::placer::testing::generatedLayout(300, board);
    const auto before = layout.components;
    Placer placer;
    ASSERT_TRUE(layout.start(placer, defaultParameters(), board));
    ASSERT_TRUE(placer.placeLocked(layout, 0));
    ASSERT_TRUE(placer.placeFirst(layout, 0));
    ASSERT_TRUE(placer.placeNext(layout, 0)) << placer.errorCode();
    std::vector<int32_t> ids;
    for (const auto& [id, c] : layout.components) {
        ids.push_back(id);
        EXPECT_TRUE(placer.componentStatus(id) & kStPlaced) << c.name;
        if (c.flags & 32) {
            EXPECT_EQ(c.position, before.at(id).position) << c.name;
        }
    }
    for (std::size_t i = 0; i < ids.size(); ++i)
        for (std::size_t j = i + 1; j < ids.size(); ++j) {
            const auto& a = layout.components[ids[i]];
            const auto& b = layout.components[ids[j]];
            if ((a.flags & 32) && (b.flags & 32))
                continue;  // the generator may lock two on top of each other
            EXPECT_FALSE(overlaps(layout.placedOutline(ids[i]), layout.placedOutline(ids[j])))
                << a.name << " / " << b.name;
        }
}

// A group's grid may be used with x and y exchanged for a component that lies across it: only when the group
// allows it and the component's orientation differs from the direction in which the grid is finer.
TEST(PlacerPlacement, GridExchangedForComponentsAcrossIt) {
    struct Case {
        int32_t exchangeAllowed;
        Point corner;
    };
    // Coarse x values at 127000 + k * 254000, fine y values at k * 50800; the window that first holds a grid
    // point spans 2283460 to 2796540 around the centre.
    const Case cases[] = {{0, {2413000, 2286000}}, {1, {2286000, 2413000}}};
    for (const Case& c : cases) {
        FakeLayout layout;
        FakePart tall;
        tall.pins = {{0, 0}};
        tall.outline = {-50800, -101600, 50800, 101600};
        layout.parts[1] = tall;
        layout.components[1] = {"A", 0, 1, {}, 0};
        layout.grids[0] = gridValues(127000, 5080000, 254000);
        layout.grids[4] = gridValues(0, 5080000, 50800);
        Parameters p = plainParameters();
        p.v[6] = c.exchangeAllowed;
        Placer placer;
        ASSERT_TRUE(layout.start(placer, p, {0, 0, 5080000, 5080000}));
        EXPECT_EQ(placer.gridFlag(8), 0);  // x values lie farther apart than y values
        ASSERT_TRUE(placer.placeFirst(layout, 0));
        const Rect box = layout.placedOutline(1);
        EXPECT_EQ((Point{box.x1, box.y1}), c.corner) << c.exchangeAllowed;
    }
}

// Type 6 tries its preferred rotation and then the rotations across it: a wide part that fits only upright
// into a corridor next to its neighbour is turned; a type 0 part of the same shape finds no place.
TEST(PlacerPlacement, TypeSixTriesAcross) {
    struct Case {
        const char* name;
        bool placed;
        int rotation;
    };
    for (const Case& c : {Case{"J1", true, 3}, Case{"Q1", false, 0}}) {
        FakeLayout layout;
        layout.parts[1] = dot();
        FakePart wide;
        wide.pins = {{101600, 0}};
        wide.outline = {-152400, -50800, 152400, 50800};
        layout.parts[2] = wide;
        layout.components[1] = {"A", 0, 1, {}, 0};
        layout.components[2] = {c.name, 0, 2, {}, 0};
        connect(layout, 1, {{1, 1}, {2, 1}});
        layout.patterns[8 + 6] = {"J*"};
        gridEverywhere(layout, -1016000, 1016000, 50800);
        // Free: A's square at the origin and an upright corridor x 101600 .. 203200, y 0 .. 304800.
        const int32_t far = 2540000;
        for (const Rect& k :
             {Rect{-far, -far, 0, far}, Rect{0, -far, far, 0}, Rect{203200, 0, far, far},
              Rect{0, 304800, 203200, far}, Rect{40000, 0, 101600, 304800}, Rect{0, 40000, 40000, 304800}})
            layout.keepOuts.push_back({false, k});
        Placer placer;
        ASSERT_TRUE(layout.start(placer, plainParameters(), {-far, -far, far, far}));
        ASSERT_TRUE(placer.placeFirst(layout, 0));
        EXPECT_EQ(placer.placeNext(layout, 0), c.placed) << c.name;
        if (c.placed) {
            EXPECT_EQ(layout.components[2].rotation, c.rotation);
            EXPECT_EQ(layout.placedOutline(2), (Rect{101600, 0, 203200, 304800}));
        } else {
            EXPECT_EQ(placer.errorCode(), kErrNoCandidate);
            EXPECT_EQ(placer.errorFunction(), kFnNext);
        }
    }
}

// The benchmark's generated layouts land exactly where they always did: a checksum of every position,
// rotation and side, recorded from the placer before its search and its choice of the next component were
// sped up.
TEST(PlacerPlacement, GeneratedLayoutsPlaceAsRecorded) {
    using oxl::placer::testing::generatedLayout;
    const struct {
        int components;
        uint64_t checksum;
    } cases[] = {
        {250, 0xf89d88dc1677661dull},
        {500, 0x16d97b4b460ce6edull},
        {1000, 0x3d6330865a90f583ull},
        {2000, 0x8bc94669d4cc9aaaull},
    };
    for (const auto& c : cases) {
        Rect board;
        FakeLayout layout = generatedLayout(c.components, board);
        Placer placer;
        ASSERT_TRUE(layout.start(placer, oxl::placer::testing::generatedLayoutParameters(), board));
        ASSERT_TRUE(placer.placeLocked(layout, 0));
        ASSERT_TRUE(placer.placeFirst(layout, 0));
        ASSERT_TRUE(placer.placeNext(layout, 0)) << c.components;
        EXPECT_EQ(placer.errorCode(), kErrNothingLeft) << c.components;
        EXPECT_EQ(oxl::placer::testing::placementChecksum(layout), c.checksum)
            << c.components << " components";
    }
}
