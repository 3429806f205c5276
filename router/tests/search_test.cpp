// The pair path search on small pages with obstacles, and routing through the route exports.
#include <cstring>

#include "router/tests/fixture.h"

namespace oxl::router::test {
namespace {

// An obstacle of a search case: w by h is the size of its block symbol, x and y the point where
// the component is placed.
struct Block {
    int32_t x, y, w, h;
};

// One row of the search table: two parts to join, what stands in the way, and whether a path must
// be found. A case that expects no path still expects the search call itself to succeed.
struct SearchCase {
    const char* name;
    Pt a, b;  // component origins of the two parts (pin 2 of part a joins pin 1 of part b)
    int32_t angleB;
    std::vector<Block> blocks;
    bool routed;
};

// Strict interior of a box met by a segment.
bool CrossesInterior(Pt p, Pt q, const Box& b) {
    Box s = NormBox(p, q);
    // Strict comparisons let a leg run along an edge: at y = 10 on a box that ends at y2 = 10,
    // s.y1 < b.y2 is false. The test compares the segment's bounding box, so it is exact for
    // horizontal and vertical legs only.
    return s.x2 > b.x1 && s.x1 < b.x2 && s.y2 > b.y1 && s.y1 < b.y2;
}

// Checks that a path starts and ends exactly on the pins, has only horizontal and vertical legs
// and stays out of the given components. It returns void because the fatal ASSERT macros need
// that.
void CheckPath(const std::vector<PathNode>& path, Pt pinA, Pt pinB, const std::vector<int32_t>& obstacles) {
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front().p, pinA);
    EXPECT_EQ(path.back().p, pinB);
    for (size_t i = 0; i + 1 < path.size(); ++i) {
        Pt p = path[i].p, q = path[i + 1].p;
        EXPECT_TRUE(p.x == q.x || p.y == q.y) << "slanted leg " << i;
        for (int32_t c : obstacles)
            EXPECT_FALSE(CrossesInterior(p, q, R().comps[c].box))
                << "leg " << i << " (" << p.x << "," << p.y << ")-(" << q.x << "," << q.y
                << ") enters component " << c;
    }
}

TEST(PairPathSearch, CasesOnSmallPages) {
    const int32_t L = 8 * kStep;
    // Distances are easiest to follow in steps, 50 to the inch. In the first block case the pins
    // lie at x = 58 and 200 on y = 150, and a 20-step block is placed at (104, 150), right on the
    // straight line between them.
    const std::vector<SearchCase> cases = {
        {"free space, in line", {kInch, 2 * kInch}, {3 * kInch, 2 * kInch}, 0, {}, true},
        {"free space, offset", {kInch, 2 * kInch}, {3 * kInch, 4 * kInch}, 0, {}, true},
        {"block between the pins",
         {kInch, 3 * kInch},
         {4 * kInch, 3 * kInch},
         0,
         {{2 * kInch + L / 2, 3 * kInch, 20 * kStep, 20 * kStep}},
         true},
        {"wall with the pins behind it",
         {kInch, 3 * kInch},
         {5 * kInch, 3 * kInch},
         0,
         {{3 * kInch, 3 * kInch, 10 * kStep, 50 * kStep}},
         true},
        {"two blocks, staggered",
         {kInch, 3 * kInch},
         {5 * kInch, 5 * kInch},
         0,
         {{2 * kInch + L, 3 * kInch, 10 * kStep, 20 * kStep}, {4 * kInch, 5 * kInch, 10 * kStep, 20 * kStep}},
         true},
        {"second part turned by 90 degrees", {kInch, 2 * kInch}, {4 * kInch, 4 * kInch}, 90, {}, true},
        // A wall several runs of empty fields away from the pins.
        {"wall far along the row",
         {kInch / 2, 3 * kInch},
         {8 * kInch, 3 * kInch},
         0,
         {{7 * kInch, 3 * kInch, 10 * kStep, 50 * kStep}},
         true},
        {"pin boxed in on every side",
         {kInch, 3 * kInch},
         {5 * kInch, 3 * kInch},
         0,
         {{5 * kInch - 10 * kStep, 3 * kInch, 4 * kStep, 40 * kStep},
          {5 * kInch, 3 * kInch + 10 * kStep, 40 * kStep, 4 * kStep},
          {5 * kInch, 3 * kInch - 10 * kStep, 40 * kStep, 4 * kStep},
          {5 * kInch + 18 * kStep, 3 * kInch, 4 * kStep, 40 * kStep}},
         false},
    };
    // Each case builds its own page. Parts come first, then the net that refers to them, then
    // Finish; only after that is a pair asked for.
    for (const SearchCase& tc : cases) {
        SCOPED_TRACE(tc.name);
        PageBuilder pb;
        int32_t s = PageBuilder::TwoPinSymbol(L);
        int32_t ca = pb.Comp(s, tc.a.x, tc.a.y);
        int32_t cb = pb.Comp(s, tc.b.x, tc.b.y, tc.angleB);
        std::vector<int32_t> obstacles;
        for (const Block& b : tc.blocks)
            obstacles.push_back(pb.Comp(PageBuilder::BlockSymbol(b.w, b.h), b.x, b.y));
        int32_t net = pb.Net("N1", {{ca, 2}, {cb, 1}});
        pb.Finish();
        int32_t pair = PageBuilder::FirstPair();
        ASSERT_NE(pair, 0);
        // The search is called here without the route exports, so the current net and pair are set
        // by hand.
        R().curNet = net;
        R().curPair = pair;
        PathResult path;
        int32_t routed = -1;
        ASSERT_TRUE(SearchPairPath(pair, path, routed));
        // The return value says that the search ran, routed whether it found a path. The start
        // value -1 differs from both outcomes, so a routed that was not written cannot pass where
        // a path is expected.
        EXPECT_EQ(routed == 1, tc.routed);
        if (routed != 1) continue;
        const ScrNode& A = R().nodes[pair];
        // A pair is named by one of its nodes; partner leads to the other end.
        const ScrNode& B = R().nodes[A.partner];
        std::vector<int32_t> others = obstacles;
        // Only the blocks are passed here, since the first and last legs begin at pins of the two
        // parts.
        CheckPath(path.nodes, {A.x, A.y}, {B.x, B.y}, others);
        // the legs between the pin legs keep clear of the parts themselves too
        if (path.nodes.size() > 3) {
            // Dropping both end nodes drops both pin legs: of four nodes two remain, which is the
            // one leg between the escape points.
            std::vector<PathNode> inner(path.nodes.begin() + 1, path.nodes.end() - 1);
            for (size_t i = 0; i + 1 < inner.size(); ++i)
                for (int32_t c : {ca, cb})
                    EXPECT_FALSE(CrossesInterior(inner[i].p, inner[i + 1].p, R().comps[c].box))
                        << "inner leg " << i;
        }
    }
}

TEST(PairPathSearch, PinsAtOnePointMakeAOneNodePath) {
    PageBuilder pb;
    int32_t s = PageBuilder::TwoPinSymbol();
    int32_t ca = pb.Comp(s, kInch, kInch);
    // Pin 1 sits at a part's origin and pin 2 eight steps to the right, so this origin is exactly
    // pin 2 of the first part.
    int32_t cb = pb.Comp(s, kInch + 8 * kStep, kInch);  // pin 1 of b on pin 2 of a
    pb.Net("N", {{ca, 2}, {cb, 1}});
    pb.Finish();
    int32_t st = -1;
    char msg[200] = "";
    SCR_InitNodeForRoute();
    ASSERT_EQ(SCR_RouteAllWiresInPage(&st, msg, sizeof msg), 1);
    EXPECT_EQ(st, 1);
    // The pair counts as joined although nothing was drawn: both nodes share a group, and
    // firstBranch 0 means that the net's chain is empty.
    EXPECT_EQ(R().nodes[1].group, R().nodes[2].group);
    EXPECT_EQ(R().nets[1].firstBranch, 0) << "no wire for a pair at one point";
}

TEST(PairPathSearch, EscapeLeavesRestrictedPinOnTheGridBeyondItsPart) {
    PageBuilder pb;
    int32_t s = PageBuilder::TwoPinSymbol();
    int32_t ca = pb.Comp(s, kInch, 2 * kInch);
    int32_t cb = pb.Comp(s, 3 * kInch, 4 * kInch);
    pb.Net("N", {{ca, 2}, {cb, 1}});
    pb.Finish();
    int32_t pair = PageBuilder::FirstPair();
    // The pair's first node is pin 1 of cb, the part listed second in the net, as the exits
    // checked below show.
    const ScrNode& A = R().nodes[pair];
    // pin 1 of a two-pin part lies on the left edge: it may leave to -x, +y or -y, never to +x
    EXPECT_EQ(A.flags & EscAll, EscNX | EscPY | EscNY);
    R().curNet = A.net;
    PathResult path;
    int32_t routed = 0;
    ASSERT_TRUE(SearchPairPath(pair, path, routed));
    ASSERT_EQ(routed, 1);
    // Pin, escape point and at least one further node.
    ASSERT_GE(path.nodes.size(), 3u);
    EXPECT_EQ(path.nodes[0].p, (Pt{A.x, A.y}));
    // Code 0 is the +x direction, which leads from pin 1 into its own part.
    EXPECT_NE(DirCode(path.nodes[0].p, path.nodes[1].p), 0) << "the pin leg does not run into the part";
    // the escape point lies on the routing grid, more than half a step clear of the part
    Pt e = path.nodes[1].p;
    const Box& box = R().comps[A.comp].box;
    // A leg is horizontal or vertical. With an unchanged y the pin was left sideways, and the exit
    // flags allow only -x; otherwise it was left upwards or downwards, and either side of the part
    // will do.
    if (e.y == A.y) {
        EXPECT_EQ(e.x % kStep, 0);
        EXPECT_GT(box.x1 - e.x, kStep / 2);
    } else {
        EXPECT_EQ(e.y % kStep, 0);
        EXPECT_TRUE(e.y - box.y2 > kStep / 2 || box.y1 - e.y > kStep / 2);
    }
}

TEST(RouteExports, OnePairRoutesInOneCallAndReportsCompletion) {
    PageBuilder pb;
    int32_t s = PageBuilder::TwoPinSymbol();
    int32_t ca = pb.Comp(s, kInch, 2 * kInch);
    int32_t cb = pb.Comp(s, 3 * kInch, 3 * kInch);
    int32_t net = pb.Net("CLK", {{ca, 2}, {cb, 1}});
    pb.Finish();
    int32_t st = -1;
    char msg[256];
    SCR_InitNodeForRoute();
    ASSERT_EQ(SCR_RouteAllWiresInPage(&st, msg, sizeof msg), 1);
    EXPECT_EQ(st, 1);
    EXPECT_STREQ(msg, " Routing Wires: 100.00 %.  Routing completed...");
    std::vector<int32_t> w = WiresOf(net);
    ASSERT_EQ(w.size(), 1u);
    std::vector<Pt> pts = PointsOf(w[0]);
    Pt n1{R().nodes[1].x, R().nodes[1].y}, n2{R().nodes[2].x, R().nodes[2].y};
    // The wire may have been laid from either pin, so both orders of the ends are accepted.
    EXPECT_TRUE((pts.front() == n1 && pts.back() == n2) || (pts.front() == n2 && pts.back() == n1));
    EXPECT_EQ(R().bpoints[R().branches[w[0]].first].flags, BPPin);
    EXPECT_EQ(R().bpoints[LastBPoint(w[0])].flags, BPPin);
    // every leg on the routing grid (the pins are on it)
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        // A vertical leg has to lie on a grid column and a horizontal one on a grid row; the other
        // coordinate is fixed by the ends.
        if (pts[i].x == pts[i + 1].x)
            EXPECT_EQ(pts[i].x % kStep, 0);
        else
            EXPECT_EQ(pts[i].y % kStep, 0);
    }

    // all pairs connected now: the next run writes 100 and has nothing to do
    SCR_InitNodeForRoute();
    ASSERT_EQ(SCR_RouteAllWiresInPage(&st, msg, sizeof msg), 1);
    // The finished run and the idle one can be told apart by status, 1 against 2, and by text,
    // "100.00 %" against "100 %".
    EXPECT_EQ(st, 2);
    EXPECT_STREQ(msg, " Routing Wires: 100 %. ");
}

TEST(RouteExports, FiltersSelectPairsAndReportNothingToDo) {
    PageBuilder pb;
    int32_t s = PageBuilder::TwoPinSymbol();
    int32_t c1 = pb.Comp(s, kInch, 2 * kInch, 0, 0, "R1");
    int32_t c2 = pb.Comp(s, 3 * kInch, 2 * kInch, 0, 0, "R2");
    int32_t c3 = pb.Comp(s, kInch, 5 * kInch, 0, 0, "R3");
    int32_t c4 = pb.Comp(s, 3 * kInch, 5 * kInch, 0, 0, "R4");
    int32_t n1 = pb.Net("A", {{c1, 2}, {c2, 1}});
    int32_t n2 = pb.Net("B", {{c3, 2}, {c4, 1}});
    pb.Finish();
    int32_t st = -1;
    // Filled in beforehand to show that a run with nothing to do leaves the caller's buffer alone.
    char msg[256] = "untouched";
    SCR_InitNodeForRoute();
    // Nets are numbered from 1, so net 0 selects no pair.
    EXPECT_EQ(SCR_RouteSingleNetInPage(&st, msg, sizeof msg, 0), 1);
    EXPECT_EQ(st, 2);
    EXPECT_STREQ(msg, "untouched");

    SCR_InitNodeForRoute();
    int guard = 0;
    do {
        // c3 is R3, which only net B touches, so net A must still be without a wire afterwards.
        ASSERT_EQ(SCR_RouteOneComponentPairInPage(&st, msg, sizeof msg, c3), 1);
    } while (st == 0 && ++guard < 10);
    EXPECT_EQ(st, 1);
    EXPECT_STREQ(msg, " Routing Component Connections \"R3\": 100.00 %.   Routing completed...");
    EXPECT_TRUE(WiresOf(n1).empty());
    EXPECT_EQ(WiresOf(n2).size(), 1u);

    // a block given with b left of and below a selects the first net's pair
    SCR_Point a{4 * kInch, 3 * kInch}, b{0, kInch};
    SCR_InitNodeForRoute();
    guard = 0;
    do {
        ASSERT_EQ(SCR_RouteBlokPairInPage(&st, msg, sizeof msg, &a, &b), 1);
    } while (st == 0 && ++guard < 10);
    EXPECT_EQ(st, 1);
    EXPECT_EQ(WiresOf(n1).size(), 1u);
}

TEST(RouteExports, UnroutablePairStaysOpenAndRunCompletes) {
    PageBuilder pb;
    int32_t s = PageBuilder::TwoPinSymbol();
    int32_t ca = pb.Comp(s, kInch, 3 * kInch);
    int32_t cb = pb.Comp(s, 5 * kInch, 3 * kInch);
    // cb's pin 1 at (5 inch, 3 inch) fenced in
    pb.Comp(PageBuilder::BlockSymbol(4 * kStep, 40 * kStep), 5 * kInch - 10 * kStep, 3 * kInch);
    pb.Comp(PageBuilder::BlockSymbol(40 * kStep, 4 * kStep), 5 * kInch, 3 * kInch + 10 * kStep);
    pb.Comp(PageBuilder::BlockSymbol(40 * kStep, 4 * kStep), 5 * kInch, 3 * kInch - 10 * kStep);
    pb.Comp(PageBuilder::BlockSymbol(4 * kStep, 40 * kStep), 5 * kInch + 18 * kStep, 3 * kInch);
    int32_t net = pb.Net("N", {{ca, 2}, {cb, 1}});
    pb.Finish();
    int32_t st = -1;
    char msg[256];
    int32_t pair = PageBuilder::FirstPair();
    // The pair is passed directly, and no SCR_InitNodeForRoute goes before this call.
    ASSERT_EQ(SCR_RouteOnePairInPage(&st, msg, sizeof msg, pair), 1);
    // Status 1 means that the run is over, not that the pair was joined. Whether it was shows in
    // the groups and the net's wires.
    EXPECT_EQ(st, 1);
    EXPECT_STREQ(msg, " Routing Pair: Net \"N\"   Routing completed...");
    EXPECT_TRUE(WiresOf(net).empty());
    EXPECT_NE(R().nodes[pair].group, R().nodes[R().nodes[pair].partner].group);
}

TEST(RouteExports, PathCutAtTheFreeEndOfAnOwnWireContinuesThatWire) {
    PageBuilder pb;
    int32_t s = PageBuilder::TwoPinSymbol();
    int32_t c1 = pb.Comp(s, kInch, 2 * kInch);
    int32_t c2 = pb.Comp(s, 5 * kInch, 2 * kInch);
    int32_t net = pb.Net("N", {{c1, 2}, {c2, 1}});
    pb.Finish();
    // a wire already drawn from the second part's pin half-way towards the first part
    int32_t pair = PageBuilder::FirstPair();
    const ScrNode& first = R().nodes[pair];
    const ScrNode& second = R().nodes[first.partner];
    Pt from{first.x, first.y}, to{second.x, second.y};
    // The pair's first node is pin 1 of c2 at x = 5 inch, so the loaded wire covers 5 to 3 inch
    // and leaves the rest, down to 1.16 inch, to the router.
    Pt freeEnd{3 * kInch, from.y};
    int32_t next = 3;
    // The lists run in parallel: the flag 1 marks the first point as lying on a pin, 0 the second
    // as free. next starts at one more than the net's two nodes, as in the sequence test.
    LoadWire(net, 1, KindWire, {from, freeEnd}, {1, 0}, 0, next);
    // Loading a wire by hand takes three steps in this order: LoadWire for each wire, CleanNet for
    // its net, then FinishPreload once for the page.
    CleanNet(net, true);
    FinishPreload();
    ASSERT_EQ(WiresOf(net).size(), 1u);
    int32_t st = 0;
    char msg[200];
    ASSERT_EQ(SCR_RouteOnePairInPage(&st, msg, sizeof msg, pair), 1);
    EXPECT_EQ(R().nodes[pair].group, R().nodes[first.partner].group);
    std::vector<int32_t> w = WiresOf(net);
    ASSERT_EQ(w.size(), 1u) << "the new wire continues the old one";
    std::vector<Pt> pts = PointsOf(w[0]);
    // The joined wire keeps the direction of the loaded one: it starts at that wire's pin and ends
    // at the pin newly reached.
    EXPECT_EQ(pts.front(), from);
    EXPECT_EQ(pts.back(), to);
    for (int32_t b : BPointsOf(w[0])) {
        // The old free end may be gone, as it lies on a straight line. If it is still there, it
        // has to be an ordinary point in the middle of the wire.
        if (R().bpoints[b].x == freeEnd.x && R().bpoints[b].y == freeEnd.y) {
            EXPECT_EQ(R().bpoints[b].flags, BPPlain);
        }
    }
}

TEST(PathCleanUp, LegsSnapToTheNearerGridLine) {
    PageBuilder pb;
    int32_t sym = PageBuilder::TwoPinSymbol();
    // This part is far from the legs of the first cases and right in the way of the last one.
    pb.Comp(sym, 8 * kInch, 6 * kInch);
    pb.Finish();
    struct Case {
        int32_t off, expectY;
    };
    // Offsets of 12700 and 25400 fall back to the line at 2 inches, while 38100 goes up to the
    // next one.
    const Case cases[] = {{0, 2 * kInch}, {12700, 2 * kInch}, {25400, 2 * kInch}, {38100, 2 * kInch + kStep}};
    for (const Case& c : cases) {
        int32_t y = 2 * kInch + c.off;
        // Moving the horizontal leg has to move both of its ends, so node 1 is checked too; it is
        // also the upper end of no other horizontal leg, and its x must stay.
        std::vector<PathNode> p{{2, {kInch, y}}, {1, {3 * kInch, y}}, {2, {3 * kInch, y + kInch}}};
        SnapState st;
        ASSERT_TRUE(SnapPathLegs(p, st));
        EXPECT_EQ(p[0].p.y, c.expectY) << "off " << c.off;
        EXPECT_EQ(p[1].p.y, c.expectY) << "off " << c.off;
        EXPECT_EQ(p[1].p.x, 3 * kInch) << "the vertical leg was on the grid already";
        EXPECT_FALSE(st.detoured);
    }
    // a leg through a part, nearer its lower edge, is bent around it and comes back to its line
    R().margin = -1;
    const int32_t y = 6 * kInch + 12700;
    // The leg runs from x = 6 to 10 inches at about y = 6 inches, straight through the part placed
    // at (8, 6) inch.
    std::vector<PathNode> p{{2, {6 * kInch, y}}, {1, {10 * kInch, y}}, {2, {10 * kInch, 7 * kInch}}};
    SnapState st;
    ASSERT_TRUE(SnapPathLegs(p, st));
    EXPECT_TRUE(st.detoured);
    const Box& box = R().comps[1].box;
    for (size_t i = 0; i + 1 < p.size(); ++i) {
        Box seg = NormBox(p[i].p, p[i + 1].p);
        // The same strict comparison as in CrossesInterior, so a detour may touch the part's edge.
        EXPECT_FALSE(seg.x2 > box.x1 && seg.x1 < box.x2 && seg.y2 > box.y1 && seg.y1 < box.y2) << "leg " << i;
    }
    // The detour must not move the end of the path.
    EXPECT_EQ(p.back().p, (Pt{10 * kInch, 7 * kInch}));
}

TEST(WireShaping, ZBetweenEqualPartsPutsItsMiddleLegHalfWayOnTheGrid) {
    PageBuilder pb;
    int32_t s = PageBuilder::TwoPinSymbol();
    int32_t c1 = pb.Comp(s, kInch, 2 * kInch);
    int32_t c2 = pb.Comp(s, 4 * kInch, 3 * kInch);
    int32_t net = pb.Net("N", {{c1, 2}, {c2, 1}});
    pb.Finish();
    R().curNet = net;
    int32_t k = NewBranch();
    R().branches[k].net = net;
    R().branches[k].page = 1;
    // from pin 2 of c1 (58 steps, 100 steps) across to 75 steps, up, and on to pin 1 of c2 (200 steps, 150
    // steps)
    AppendBPoint(k, BPPin, {58 * kStep, 100 * kStep});
    AppendBPoint(k, BPPlain, {75 * kStep, 100 * kStep});
    AppendBPoint(k, BPPlain, {75 * kStep, 150 * kStep});
    AppendBPoint(k, BPPin, {200 * kStep, 150 * kStep});
    // The wire is complete and in its net's chain before it is shaped.
    InsertBranchIntoNet(k);
    ShapeRoutedWire(k, PageBuilder::FirstPair());
    std::vector<Pt> pts = PointsOf(k);
    ASSERT_EQ(pts.size(), 4u);
    // the two outer legs add up to 142 steps: the middle leg goes 71 steps from the first pin
    EXPECT_EQ(pts[1].x, (58 + 71) * kStep);
    EXPECT_EQ(pts[2].x, (58 + 71) * kStep);
    // a two-point wire is never shaped
    int32_t straight = NewBranch();
    R().branches[straight].net = net;
    AppendBPoint(straight, BPPin, {58 * kStep, 300 * kStep});
    AppendBPoint(straight, BPPin, {90 * kStep, 300 * kStep});
    // Two points make a single leg, so there is no middle leg to move.
    ShapeRoutedWire(straight, PageBuilder::FirstPair());
    EXPECT_EQ(PointsOf(straight).size(), 2u);
}

// A dense page routed pair after pair: every wire the run makes is orthogonal, keeps out of every part,
// never runs along another net's wire, and joins exactly the pins its net's groups say are joined.
TEST(RouteExports, DensePageGivesCleanWires) {
    PageBuilder pb(14 * kInch, 10 * kInch);
    int32_t s = PageBuilder::TwoPinSymbol();
    const int cols = 10, rows = 7;
    std::vector<int32_t> comps;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x)
            comps.push_back(pb.Comp(s, kInch + x * kInch, kInch + y * kInch, (x + y) % 3 == 0 ? 90 : 0));
    std::vector<int32_t> nets;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x + 1 < cols; ++x) {
            // Where x + y is odd the net goes to the next row, with the last row held in range by
            // std::min; otherwise it stays in its own row.
            int32_t ny = (x + y) % 2 ? std::min(rows - 1, y + 1) : y;
            int32_t c = comps[size_t(y * cols + x)], d = comps[size_t(ny * cols + x + 1)];
            // Tells whether pin 1 of a part is already in a net. It reads the tables while the
            // page is still being built, so pb.Net must have entered its nodes by the time it
            // returns.
            auto taken = [&](int32_t comp) {
                for (int32_t n : nets)
                    for (int32_t i = 0; i < R().nets[n].nNodes; ++i)
                        if (R().nodes[R().nets[n].firstNode + i].comp == comp &&
                            R().nodes[R().nets[n].firstNode + i].entry == 1)
                            return true;
                return false;
            };
            if (taken(d)) d = comps[size_t(y * cols + x + 1)];
            // Keeps each pin in at most one net. The part at column 1, row 0 takes pin 1 at column
            // 2, row 1; the part at column 1, row 1 wants the same pin and gets no net. In all 36
            // nets are made.
            if (taken(d)) continue;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
            // GCC 12 falsely reports the string copies it inlines here (a known false positive).
            nets.push_back(pb.Net("N" + std::to_string(nets.size()), {{c, 2}, {d, 1}}));
#pragma GCC diagnostic pop
        }
    pb.Finish();
    int32_t st = 0;
    char msg[256];
    SCR_InitNodeForRoute();
    int guard = 0;
    do {
        ASSERT_EQ(SCR_RouteAllWiresInPage(&st, msg, sizeof msg), 1)
            << SCR_ErrorCode() << "/" << SCR_ErrorFunc();
    } while (st == 0 && ++guard < 1000);
    ASSERT_EQ(st, 1);
    int routed = 0;
    struct Seg {
        Pt a, b;
        int32_t net;
    };
    std::vector<Seg> segs;
    for (int32_t n : nets) {
        // Each net was made with exactly two pins, so its nodes are the first one and the one
        // after it.
        const ScrNode& a = R().nodes[R().nets[n].firstNode];
        const ScrNode& b = R().nodes[R().nets[n].firstNode + 1];
        routed += a.group == b.group;
        std::vector<int32_t> w = WiresOf(n);
        // Holds in both directions: a joined pair has a wire, and a pair left open has no remains
        // of one.
        EXPECT_EQ(w.empty(), a.group != b.group) << "net " << n;
        for (int32_t k : w) {
            std::vector<Pt> pts = PointsOf(k);
            for (size_t i = 0; i + 1 < pts.size(); ++i) {
                ASSERT_TRUE(pts[i].x == pts[i + 1].x || pts[i].y == pts[i + 1].y);
                // Component numbers start at 1. The net's own two parts are included, so even the
                // pin legs must stay outside them.
                for (size_t c = 1; c < R().comps.size(); ++c)
                    EXPECT_FALSE(CrossesInterior(pts[i], pts[i + 1], R().comps[c].box))
                        << "net " << n << " enters part " << c;
                segs.push_back({pts[i], pts[i + 1], n});
            }
        }
    }
    // Not every pair has to succeed: 36 * 8 / 10 gives 28 in integer arithmetic.
    EXPECT_GE(routed, int(nets.size()) * 8 / 10);
    for (size_t i = 0; i < segs.size(); ++i)
        for (size_t j = i + 1; j < segs.size(); ++j) {
            // Wires of one net may meet and overlap.
            if (segs[i].net == segs[j].net) continue;
            Pt out[2];
            // True when both segments are vertical on one x or both horizontal on one y. Only then
            // can they run along each other.
            bool collinear =
                (segs[i].a.x == segs[i].b.x && segs[j].a.x == segs[j].b.x && segs[i].a.x == segs[j].a.x) ||
                (segs[i].a.y == segs[i].b.y && segs[j].a.y == segs[j].b.y && segs[i].a.y == segs[j].a.y);
            // Checks a point against the segment's bounding box, ends included, which is exact
            // because the legs were proved orthogonal above.
            auto on = [](Pt p, Pt a, Pt b) {
                Box bx = NormBox(a, b);
                return p.x >= bx.x1 && p.x <= bx.x2 && p.y >= bx.y1 && p.y <= bx.y2;
            };
            // wires of two nets never run along each other nor end on each other; they may only cross
            bool touch = (collinear && ContactTest(segs[i].a, segs[i].b, segs[j].a, segs[j].b, out) != 0) ||
                         on(segs[i].a, segs[j].a, segs[j].b) || on(segs[i].b, segs[j].a, segs[j].b) ||
                         on(segs[j].a, segs[i].a, segs[i].b) || on(segs[j].b, segs[i].a, segs[i].b);
            // Two wires that cross in mid-leg pass, as no end lies on the other. An end resting on
            // a foreign wire fails, because it would look like a connection.
            EXPECT_FALSE(touch) << "nets " << segs[i].net << " and " << segs[j].net << " touch: ("
                                << segs[i].a.x / kStep << "," << segs[i].a.y / kStep << ")-("
                                << segs[i].b.x / kStep << "," << segs[i].b.y / kStep << ") and ("
                                << segs[j].a.x / kStep << "," << segs[j].a.y / kStep << ")-("
                                << segs[j].b.x / kStep << "," << segs[j].b.y / kStep << ")";
        }
}

}  // namespace
}  // namespace oxl::router::test
