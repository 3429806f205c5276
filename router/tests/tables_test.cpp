// Tables, escape directions, wire clean-up, deletion, hit tests and the message buffers of the exports.
#include <algorithm>
#include <cstring>
#include <functional>
#include <random>

#include "router/tests/fixture.h"

namespace oxl::router::test {
namespace {

// Exercises the router's tables and exports with small pages built by hand, then reads the results
// both through the exports and directly from R(). A test normally places parts and a net with a
// PageBuilder and calls Finish() before it reads node positions, pairs or the field grid. Wires
// then come in by a load followed by CleanNet, by routing, or as branches put together in the
// test. The tables behind R() are shared and outlive the builder, so node and net numbers such as
// 1 and 2 hold only because each page is built afresh. Deletions and hit tests are judged by
// status, message text, node groups and the branches that remain.
TEST(Settings, StepScaleAndAnErrorPairThatIsEachCallsOwn) {
    SCR_SetStepIndex(3);
    EXPECT_EQ(SCR_GetStepIndex(), 3);
    EXPECT_EQ(R().step, 127000);
    // Index 6 is out of range and must be ignored rather than clamped, so the step of index 3
    // (127000) has to survive the call.
    SCR_SetStepIndex(6);
    EXPECT_EQ(R().step, 127000) << "an index past the last keeps the step";
    SCR_SetStepIndex(1);
    // The factor is not constant: 2540 gives 2540 * 1000, while 1000 gives 1000 * 100. A plain
    // multiplication would pass one of these lines and fail the other.
    EXPECT_EQ(SCR_SetScale(2540), 2540000);
    EXPECT_EQ(SCR_SetScale(1000), 100000);
    // The scale is global, so the test ends on 2540 instead of leaving 1000 behind for whatever
    // runs next.
    SCR_SetScale(2540);
    // A failing export leaves its pair for the editor to read; the next export starts clean, so a
    // successful call after a failure reads as a success (a kept pair made every later call look failed
    // and held back the redraws that test it).
    SCR_DBaseFree();
    // With the tables just freed there is nothing to build a grid for, which makes this a
    // dependable way to provoke an error pair.
    EXPECT_EQ(SCR_LoadFields(), 0);
    EXPECT_NE(SCR_ErrorFunc(), 0);
    // Any export that succeeds would do here; what counts is that it clears the pair left by the
    // failure before it.
    SCR_SetPreloadBits(5);
    EXPECT_EQ(SCR_ErrorCode(), 0);
    EXPECT_EQ(SCR_ErrorFunc(), 0);
    EXPECT_EQ(SCR_LoadFields(), 0);
    EXPECT_NE(SCR_ErrorFunc(), 0);
    EXPECT_EQ(SCR_DBaseFree(), 1);
    EXPECT_EQ(SCR_ErrorCode(), 0);
    EXPECT_EQ(SCR_ErrorFunc(), 0);
}

TEST(Settings, RouteBuffersCountOnceInTheMemoryCounter) {
    PageBuilder pb;
    int32_t s = PageBuilder::TwoPinSymbol();
    int32_t c1 = pb.Comp(s, kInch, 2 * kInch);
    int32_t c2 = pb.Comp(s, 3 * kInch, 3 * kInch);
    int32_t c3 = pb.Comp(s, 5 * kInch, 2 * kInch);
    pb.Net("N", {{c1, 2}, {c2, 1}, {c3, 1}});
    pb.Finish();
    // The baseline is taken after Finish(), so the page's own tables are already in it and a later
    // rise comes from routing.
    int32_t idle = SCR_Memory();
    MR_FreeAllProjectBuffers();
    MR_FreeAllProjectBuffers();
    EXPECT_EQ(SCR_Memory(), idle) << "freeing buffers that are not held changes nothing";
    int32_t st = 0;
    char msg[100];
    SCR_InitNodeForRoute();
    // Routing runs in slices: each call returns 1 while it works, and st stays 0 until the run has
    // ended. The first slice must leave st at 0, otherwise there would be no moment at which the
    // buffers can be seen held.
    ASSERT_EQ(SCR_RouteAllWiresInPage(&st, msg, sizeof msg), 1);
    ASSERT_EQ(st, 0);
    EXPECT_GT(SCR_Memory(), idle) << "a run holds its buffers";
    while (st == 0) ASSERT_EQ(SCR_RouteAllWiresInPage(&st, msg, sizeof msg), 1);
    // The count is compared with the one right after the run and not with idle, because the tables
    // may have grown by the routed wires. If the last slice had kept its buffers, the free below
    // would lower the counter.
    int32_t after = SCR_Memory();
    MR_FreeAllProjectBuffers();
    EXPECT_EQ(SCR_Memory(), after) << "the completed run gave its buffers back";
    SCR_DBaseFree();
    EXPECT_EQ(SCR_Memory(), 0);
}

TEST(EscapeDirections, MiddleThirdAndTurnedParts) {
    PageBuilder pb;
    // a square symbol with a pin in its middle third and pins on its left and top edges
    int32_t s = AddSymbol();
    // Entries are numbered from 1 in the order they are added: 1 is the centre pin, 2 the left
    // edge and 3 the top edge. The entry column of the cases relies on this order.
    AddSymbolEntry(s, 0, 0);
    AddSymbolEntry(s, -6 * kStep, 0);
    AddSymbolEntry(s, 0, 6 * kStep);
    ScrItem body;
    body.kind = 4;
    body.v[0] = -6 * kStep, body.v[1] = -6 * kStep, body.v[2] = 6 * kStep, body.v[3] = 6 * kStep;
    AddSymbolItem(s, body);
    struct Case {
        int32_t angle, mirror, entry, expect;
    };
    // Turning is counter-clockwise, so entry 2 at (-6, 0) steps lands on (0, -6) at 90 degrees and
    // escapes through -y, and on (6, 0) at 180 degrees and escapes through +x. At 45 degrees it
    // lies between the 0 and 90 results, hence EscNX | EscNY.
    const Case cases[] = {
        {0, 0, 1, EscAll | NodeInside},
        {90, 0, 1, EscAll},  // the inside bit only where the set is not turned
        {0, 0, 2, EscNX},    // left edge: along the edge is closed by the body's edge
        {90, 0, 2, EscNY},
        {180, 0, 2, EscPX},
        {0, 1, 2, EscPX},           // mirrored: -x becomes +x
        {45, 0, 2, EscNX | EscNY},  // between two sectors: the union of both turns
        {0, 0, 3, EscPY},
    };
    for (const Case& c : cases) {
        // Each case gets its own part, net and node, so no turn or mirror carries over from the
        // case before.
        int32_t comp = pb.Comp(s, 3 * kInch, 3 * kInch, c.angle, c.mirror);
        int32_t net = AddNet("N", 0, 1);
        int32_t node = AddNode(net, comp, c.entry, 0);
        EXPECT_EQ(EscapeDirections(node), c.expect)
            << "angle " << c.angle << " mirror " << c.mirror << " entry " << c.entry;
    }
}

TEST(FieldGrid, LargePageGetsItsGridAndAWireInOneFieldStaysThere) {
    PageBuilder pb(60 * kInch, 60 * kInch);  // 121 by 121 fields
    int32_t s = PageBuilder::TwoPinSymbol();
    int32_t c1 = pb.Comp(s, 50 * kInch, 50 * kInch);
    int32_t net = pb.Net("N", {{c1, 1}});
    pb.Finish();
    EXPECT_EQ(R().grid.cols, 121);
    EXPECT_EQ(R().grid.rows, 121);
    // The branch is put together by hand: net and page are set before it is linked into the net,
    // and its points differ by 990 units in x only, which keeps it inside one field.
    int32_t k = NewBranch();
    R().branches[k].net = net;
    R().branches[k].page = 1;
    AppendBPoint(k, BPPlain, {kInch + 10, kInch + 10});
    AppendBPoint(k, BPPlain, {kInch + 1000, kInch + 10});
    InsertBranchIntoNet(k);
    // Entering the same branch twice must succeed both times without listing it twice; the
    // per-cell count below catches a duplicate.
    ASSERT_TRUE(EnterBranch(k));
    ASSERT_TRUE(EnterBranch(k));
    int fields = 0;
    for (const FieldCell& cell : R().grid.cells) {
        const FieldList& l = cell.branches;
        fields += int(std::count(l.begin(), l.end(), k));
        EXPECT_LE(std::count(l.begin(), l.end(), k), 1) << "one cell per field";
    }
    EXPECT_EQ(fields, 1);
    // Removal has to clear the branch from the whole grid. A number left behind in a cell would
    // let later searches reach a branch that is gone.
    RemoveBranchFromGrid(k);
    fields = 0;
    for (const FieldCell& cell : R().grid.cells)
        fields += int(std::count(cell.branches.begin(), cell.branches.end(), k));
    EXPECT_EQ(fields, 0);
}

// A field's list against a plain vector through entries added and taken out across the few it holds in
// itself, copied and moved on the way: the same entries in the same order at every step.
TEST(FieldGrid, FieldListKeepsItsEntriesInOrderAsItGrowsAndShrinks) {
    // The fixed seed gives the same sequence on each run, so a failing round can be reproduced.
    std::mt19937 rng(11);
    FieldList list;
    std::vector<int32_t> model;
    // Order matters as well as content, so the entries are compared position by position. A failed
    // size check leaves only this lambda, and the rounds carry on.
    const auto same = [&](const FieldList& l, const char* step) {
        ASSERT_EQ(l.size(), model.size()) << step;
        EXPECT_TRUE(std::equal(l.begin(), l.end(), model.begin(), model.end())) << step;
    };
    // Each cycle of 400 rounds adds with a chance of 3 in 4 for the first 250 and 1 in 4 for the
    // other 150, so the list passes the limit of its in-place storage in both directions several
    // times.
    for (int round = 0; round < 2000; ++round) {
        // grows to a few dozen entries, then mostly shrinks back under the few held in place
        const bool add = round % 400 < 250 ? rng() % 4 != 0 : rng() % 4 == 0;
        // An empty model forces an addition, since picking a victim takes a remainder by its size.
        if (add || model.empty()) {
            // Values run from 1 to 40, few enough that duplicates turn up often.
            const int32_t v = int32_t(rng() % 40) + 1;
            list.push_back(v);
            model.push_back(v);
            same(list, "added");
        } else {
            const int32_t v = model[rng() % model.size()];
            // Erasing is by value and takes out each equal entry, as the model does with remove
            // and erase. With 7, 3, 7 and v = 7 only 3 may remain.
            list.erase(v);
            model.erase(std::remove(model.begin(), model.end(), v), model.end());
            same(list, "taken out");
        }
        // 97 does not divide the cycle of 400, so the copies and moves fall at different lengths,
        // some while the list is growing and some while it is shrinking.
        if (round % 97 == 0) {
            FieldList copy(list);
            same(copy, "copied");
            FieldList moved(std::move(copy));
            same(moved, "moved");
            // FieldList promises more than the standard asks of a moved-from object: the source
            // must be empty, so no entry or storage is shared with the new owner.
            EXPECT_TRUE(copy.empty());
            // The working list goes on from the assigned contents, so later rounds also test that
            // an assigned list can still grow and shrink.
            list = moved;
            same(list, "assigned");
        }
    }
}

TEST(Pairs, SpanningTreePerPageInLengthOrder) {
    PageBuilder pb;
    int32_t s = PageBuilder::TwoPinSymbol();
    int32_t c1 = pb.Comp(s, kInch, kInch);
    int32_t c2 = pb.Comp(s, 2 * kInch, kInch);
    int32_t c3 = pb.Comp(s, 6 * kInch, kInch);
    int32_t n = pb.Net("N", {{c1, 2}, {c2, 1}, {c3, 1}});
    (void)n;
    pb.Finish();
    // Three pins need two pairs. The second and third parts use the same pin and stand 4 inches
    // apart, so the tree reaches the third part from the second instead of by the longer way from
    // the first.
    ASSERT_EQ(R().pages[1].pairCount, 2);
    int32_t first = PageBuilder::FirstPair();
    int32_t second = R().nodes[first].nextPair;
    // A pair is held in one node: partner names the other end and nextPair the next pair on the
    // page, with 0 ending the chain.
    auto len = [](int32_t node) {
        const ScrNode& a = R().nodes[node];
        const ScrNode& b = R().nodes[a.partner];
        return Manhattan({a.x, a.y}, {b.x, b.y});
    };
    EXPECT_LE(len(first), len(second));
    EXPECT_EQ(R().nodes[second].nextPair, 0);
}

// Loads wires of net n as the preload does and cleans the net.
void Load(int32_t net, const std::vector<std::vector<Pt>>& wires,
          const std::vector<std::vector<int32_t>>& pins) {
    int32_t next = R().nets[net].nNodes + 1;
    // Wire i is loaded under kernel number i + 1, which is how a test can tell afterwards which
    // wires were kept. The rows of pins must match those of wires, point for point; a 1 marks a
    // point lying on a pin and is not a node number.
    for (size_t i = 0; i < wires.size(); ++i)
        LoadWire(net, 1, KindWire, wires[i], pins[i], int32_t(i + 1), next);
    CleanNet(net, true);
    FinishPreload();
}

// Provides one net with two pins, three inches apart by their parts. The net is the first on the
// page, so its nodes are 1 and 2, and p1 and p2 are their positions as Finish() left them.
struct CleanFixture : ::testing::Test {
    PageBuilder pb;
    int32_t c1 = 0, c2 = 0, net = 0;
    Pt p1, p2;
    void SetUp() override {
        int32_t s = PageBuilder::TwoPinSymbol();
        c1 = pb.Comp(s, kInch, 2 * kInch);
        c2 = pb.Comp(s, 4 * kInch, 2 * kInch);
        net = pb.Net("N", {{c1, 2}, {c2, 1}});
        pb.Finish();
        p1 = {R().nodes[1].x, R().nodes[1].y};
        p2 = {R().nodes[2].x, R().nodes[2].y};
    }
};

TEST_F(CleanFixture, WiresMeetingAtAFreePointBecomeOneBranch) {
    // Both wires climb one inch and meet at mid from opposite sides. Three points each, with mid
    // shared, makes five; mid lies on a straight run and drops out, which leaves the four expected
    // below.
    Pt mid{p1.x + kInch, p1.y + kInch};
    Load(net, {{p1, {p1.x, mid.y}, mid}, {p2, {p2.x, mid.y}, mid}}, {{1, 0, 0}, {1, 0, 0}});
    std::vector<int32_t> w = WiresOf(net);
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(R().nodes[1].group, R().nodes[2].group);
    std::vector<Pt> pts = PointsOf(w[0]);
    EXPECT_EQ(pts.size(), 4u) << "the meeting point of two straight legs is a straight-through point";
}

TEST_F(CleanFixture, WiresLeavingOnePinApartStayTwoBranches) {
    // Sharing a pin does not join wires. These leave p1 at a right angle with no common stretch,
    // so they must remain separate branches.
    Load(net, {{p1, {p1.x, p1.y + kInch}}, {p1, {p1.x + kInch, p1.y}}}, {{1, 0}, {1, 0}});
    EXPECT_EQ(WiresOf(net).size(), 2u);
}

TEST_F(CleanFixture, WiresLeavingOnePinAlongEachOtherBecomeOne) {
    // The one-inch wire lies wholly on the two-inch one, so cleaning must keep that stretch once
    // and end up with just the longer wire.
    Load(net, {{p1, {p1.x, p1.y + kInch}}, {p1, {p1.x, p1.y + 2 * kInch}}}, {{1, 0}, {1, 0}});
    std::vector<int32_t> w = WiresOf(net);
    ASSERT_EQ(w.size(), 1u);
    std::vector<Pt> pts = PointsOf(w[0]);
    ASSERT_EQ(pts.size(), 2u);
    // Cleaning may store a branch from either end, so both directions are accepted.
    EXPECT_TRUE((pts.front() == p1 && pts.back() == Pt{p1.x, p1.y + 2 * kInch}) ||
                (pts.back() == p1 && pts.front() == Pt{p1.x, p1.y + 2 * kInch}));
}

TEST_F(CleanFixture, WireTouchingAnotherMidSegmentGetsSplitPoints) {
    Pt corner{p1.x, p1.y + kInch};
    Pt end{p2.x, p1.y + kInch};
    Pt t{(p1.x + p2.x) / 2, corner.y};
    // a wire from pin 1 up and across to above pin 2, then down to pin 2; a stub from the middle of it
    Load(net, {{p1, corner, end, p2}, {t, {t.x, t.y + kInch}, {t.x + kInch, t.y + kInch}}},
         {{1, 0, 0, 1}, {0, 0, 0}});
    SCOPED_TRACE("split");
    std::vector<int32_t> w = WiresOf(net);
    ASSERT_EQ(w.size(), 2u);
    // The long wire is not cut where the stub meets it. It takes a split point at t, and the
    // stub's own end there takes another: 1 + 1 = 2. The two branches connect through these
    // points, which is why their groups must agree.
    int splits = 0;
    for (int32_t k : w)
        for (int32_t b : BPointsOf(k))
            if ((R().bpoints[b].flags & BPSplit) && R().bpoints[b].x == t.x && R().bpoints[b].y == t.y)
                ++splits;
    EXPECT_EQ(splits, 2);
    EXPECT_EQ(R().branches[w[0]].group, R().branches[w[1]].group);
}

TEST_F(CleanFixture, PreloadBitsDropWiresThatConnectNothing) {
    Pt a{2 * kInch, 5 * kInch}, b{3 * kInch, 5 * kInch};
    Load(net, {{a, b}, {p1, {p1.x, p1.y + kInch}}}, {{0, 0}, {1, 0}});
    std::vector<int32_t> w = WiresOf(net);
    ASSERT_EQ(w.size(), 1u) << "the free wire goes, the wire from a pin stays";
    EXPECT_EQ(PointsOf(w[0]).front(), p1);
    EXPECT_EQ(R().loadedKernelBranches, std::vector<int32_t>{2})
        << "only the kept wire is replaced at write-back";
}

TEST_F(CleanFixture, WireRunningOutAndBackKeepsTheDoubledPartOnce) {
    Pt out{p1.x + kInch, p1.y};
    Load(net, {{p1, out, {p1.x + kInch / 2, p1.y}, {p1.x + kInch / 2, p1.y + kInch}}}, {{1, 0, 0, 0}});
    // As loaded the wire is 1 + 0.5 + 1 = 2.5 inches long. The half inch back lies on the way out,
    // so 2 inches must remain however the result is divided into branches.
    int64_t total = 0;
    for (int32_t k : WiresOf(net)) {
        std::vector<Pt> pts = PointsOf(k);
        for (size_t i = 0; i + 1 < pts.size(); ++i) {
            total += Manhattan(pts[i], pts[i + 1]);
            if (i + 2 < pts.size()) {
                EXPECT_NE(DirCode(pts[i], pts[i + 1]), Opposite(DirCode(pts[i + 1], pts[i + 2])))
                    << "no branch runs back along itself";
            }
        }
    }
    EXPECT_EQ(total, kInch + kInch) << "out and the stub up; the way back is not kept twice";
}

TEST_F(CleanFixture, DeletingTheOnlyWireSplitsTheGroupsAndMiddleSegmentGivesTwoBranches) {
    Pt a{p1.x + 2 * kStep, p1.y}, b{a.x, p1.y + kInch}, c{p2.x - 2 * kStep, b.y}, d{c.x, p2.y};
    Load(net, {{p1, a, b, c, d, p2}}, {{1, 0, 0, 0, 0, 1}});
    std::vector<int32_t> w = WiresOf(net);
    ASSERT_EQ(w.size(), 1u);
    ASSERT_EQ(R().nodes[1].group, R().nodes[2].group);
    // delete the segment b-c in the middle
    int32_t bc = BPointsOf(w[0])[2];
    int32_t st = 0;
    char msg[200];
    ASSERT_EQ(SCR_DeleteOneSegmentInThePage(&st, msg, sizeof msg, bc), 1);
    EXPECT_EQ(st, 1);
    EXPECT_STREQ(msg, "Delete selected Wire segment from Net: \"N\". Deleting completed.");
    EXPECT_EQ(WiresOf(net).size(), 2u);
    EXPECT_NE(R().nodes[1].group, R().nodes[2].group);
    // the field grid knows both halves and nothing of the deleted segment
    SCR_Point q1{b.x + kStep, b.y}, q2{c.x - kStep, c.y};
    int32_t marked = SCR_QuestBlok(&q1, &q2, 0, 14);
    EXPECT_EQ(marked, 0);
    // Deleting the first half must leave the number of the second one valid, as the loop goes on
    // to use it.
    for (int32_t k : WiresOf(net)) {
        ASSERT_EQ(SCR_DeleteOneBranchInThePage(&st, msg, sizeof msg, k), 1);
        EXPECT_EQ(st, 1);
    }
    EXPECT_TRUE(WiresOf(net).empty());
}

TEST_F(CleanFixture, BlockHoldingTwoSegmentsOfOneBranchDeletesItOnce) {
    Pt a{p1.x, p1.y + kInch}, b{p2.x, a.y};
    Load(net, {{p1, a, b, p2}}, {{1, 0, 0, 1}});
    SCR_Point q1{p1.x - kStep, p1.y - kStep}, q2{p2.x + kStep, a.y + kStep};
    // The block covers p1-a, a-b and b-p2, three segments of a single branch. The message counts
    // these segments, yet the branch behind them may be deleted only once.
    EXPECT_EQ(SCR_QuestBlok(&q1, &q2, 0, 14), 3);
    int32_t st = 0;
    char msg[200];
    ASSERT_EQ(SCR_DeleteBranchesWithBlok(&st, msg, sizeof msg), 1);
    EXPECT_EQ(st, 1);
    EXPECT_STREQ(msg, "Delete 3 Wire segment(s) from Page. Deleting completed.");
    EXPECT_TRUE(WiresOf(net).empty());
    EXPECT_NE(R().nodes[1].group, R().nodes[2].group);
    // the list is kept, but its branches are gone: a repeat deletes nothing else
    ASSERT_EQ(SCR_DeleteBranchesWithBlok(&st, msg, sizeof msg), 1);
}

TEST_F(CleanFixture, HitTestsFindPinsWiresAndNets) {
    Pt a{p1.x, p1.y + kInch}, b{p2.x, a.y};
    Load(net, {{p1, a, b, p2}}, {{1, 0, 0, 1}});
    // The point lies 20000 units off the wire, so the hit depends on the search tolerance and not
    // on an exact match.
    SCR_Point onWire{(a.x + b.x) / 2, a.y + 20000};
    EXPECT_EQ(SCR_QuestCommand(&onWire, 0, 1), net);
    // The last argument selects what is looked for: 1 answers with a net, 2 with a component and
    // 13 with a segment, given as the number of its first point. That point is a or b depending on
    // the direction of the branch, and both have the height checked below.
    int32_t seg = SCR_QuestCommand(&onWire, 0, 13);
    ASSERT_NE(seg, 0);
    EXPECT_EQ(R().bpoints[seg].y, a.y);
    SCR_Point nearPin{p1.x + 10000, p1.y + 10000};
    EXPECT_EQ(SCR_QuestCommand(&nearPin, 0, 2), c1);
    char msg[200];
    ASSERT_EQ(SCR_QuestObstacle(&nearPin, msg, sizeof msg), 1);
    EXPECT_STREQ(msg, " Node: x=1.1600,y=2.0000. Net: \" N \". ");
    SCR_Point outside{-kInch, 0};
    ASSERT_EQ(SCR_QuestObstacle(&outside, msg, sizeof msg), 1);
    EXPECT_STREQ(msg, " Outside of format boundaries.");
}

TEST(Geometry, RotatePointTurnsCounterClockwiseThenMirrors) {
    int32_t x = 100, y = 20;
    // A quarter turn takes (x, y) to (-y, x), so (100, 20) becomes (-20, 100). With the mirror
    // flag x is negated afterwards, giving (20, 100); mirroring first would give (-20, -100).
    RotatePoint(x, y, 90, 0);
    EXPECT_EQ(x, -20);
    EXPECT_EQ(y, 100);
    x = 100, y = 20;
    RotatePoint(x, y, 90, 1);
    EXPECT_EQ(x, 20);
    EXPECT_EQ(y, 100);
    Pt out[2];
    // The result is the number of contact points: 1 for a crossing, 2 for an overlap such as 5 to
    // 10 below, and 0 when two segments in line merely share an end point.
    EXPECT_EQ(ContactTest({0, 0}, {10, 0}, {5, -5}, {5, 5}, out), 1);
    EXPECT_EQ(out[0], (Pt{5, 0}));
    EXPECT_EQ(ContactTest({0, 0}, {10, 0}, {5, 0}, {15, 0}, out), 2);
    EXPECT_EQ(ContactTest({0, 0}, {10, 0}, {10, 0}, {20, 0}, out), 0);
}

// Every export that writes a message stays inside the caller's buffer and terminates it.
TEST(MessageBuffers, NoExportWritesPastTheGivenSize) {
    struct Export {
        const char* name;
        std::function<void(char*, int32_t)> call;
    };
    // Each call gets a fresh page, because routing and deleting change the tables. The
    // 300-character names make messages long enough to be cut, and the builder can go before
    // routing since the page lives in the shared tables.
    auto page = [] {
        static_cast<void>(0);
        PageBuilder* pb = new PageBuilder;
        int32_t s = PageBuilder::TwoPinSymbol();
        int32_t c1 = pb->Comp(s, kInch, 2 * kInch, 0, 0, std::string(300, 'C'));
        int32_t c2 = pb->Comp(s, 3 * kInch, 3 * kInch);
        pb->Net(std::string(300, 'N'), {{c1, 2}, {c2, 1}});
        pb->Finish();
        delete pb;
        SCR_InitNodeForRoute();
    };
    const Export exports[] = {
        {"SCR_RouteAllWiresInPage",
         [](char* m, int32_t n) {
             int32_t st;
             SCR_RouteAllWiresInPage(&st, m, n);
         }},
        {"SCR_RouteSingleNetInPage",
         [](char* m, int32_t n) {
             int32_t st;
             SCR_RouteSingleNetInPage(&st, m, n, 1);
         }},
        {"SCR_RouteOneComponentPairInPage",
         [](char* m, int32_t n) {
             int32_t st;
             SCR_RouteOneComponentPairInPage(&st, m, n, 1);
         }},
        {"SCR_RouteOnePairInPage",
         [](char* m, int32_t n) {
             int32_t st;
             SCR_RouteOnePairInPage(&st, m, n, PageBuilder::FirstPair());
         }},
        {"SCR_RouteBlokPairInPage",
         [](char* m, int32_t n) {
             int32_t st;
             SCR_Point a{0, 0}, b{9 * kInch, 7 * kInch};
             SCR_RouteBlokPairInPage(&st, m, n, &a, &b);
         }},
        {"SCR_DeleteAllWiresInThePage",
         [](char* m, int32_t n) {
             int32_t st;
             char tmp[300];
             // A wire must exist before it can be deleted. Its routing message goes to a separate
             // buffer, so what is found in m comes from the deletion under test.
             SCR_RouteOnePairInPage(&st, tmp, sizeof tmp, PageBuilder::FirstPair());
             SCR_DeleteAllWiresInThePage(&st, m, n);
         }},
        {"SCR_DeleteOneNetInThePage",
         [](char* m, int32_t n) {
             int32_t st;
             SCR_DeleteOneNetInThePage(&st, m, n, 1);
         }},
        {"SCR_DeleteOneBranchInThePage",
         [](char* m, int32_t n) {
             int32_t st;
             char tmp[300];
             SCR_RouteOnePairInPage(&st, tmp, sizeof tmp, PageBuilder::FirstPair());
             SCR_DeleteOneBranchInThePage(&st, m, n, R().nets[1].firstBranch);
         }},
        {"SCR_DeleteOneSegmentInThePage",
         [](char* m, int32_t n) {
             int32_t st;
             char tmp[300];
             SCR_RouteOnePairInPage(&st, tmp, sizeof tmp, PageBuilder::FirstPair());
             SCR_DeleteOneSegmentInThePage(&st, m, n, R().branches[R().nets[1].firstBranch].first);
         }},
        {"SCR_DeleteBranchesWithBlok",
         [](char* m, int32_t n) {
             int32_t st;
             char tmp[300];
             SCR_RouteOnePairInPage(&st, tmp, sizeof tmp, PageBuilder::FirstPair());
             SCR_Point a{0, 0}, b{9 * kInch, 7 * kInch};
             SCR_QuestBlok(&a, &b, 0, 14);
             SCR_DeleteBranchesWithBlok(&st, m, n);
         }},
        {"SCR_QuestObstacle",
         [](char* m, int32_t n) {
             SCR_Point p{-kInch, 2 * kInch};
             SCR_QuestObstacle(&p, m, n);
         }},
    };
    for (const Export& e : exports) {
        // Size 0 allows no byte at all, 1 has room for the terminator alone, and 5 and 24 must cut
        // the text. The shortest message here has 30 characters, so even 24 is filled to 23
        // characters plus the terminator.
        for (int32_t size : {0, 1, 5, 24}) {
            SCOPED_TRACE(std::string(e.name) + " size " + std::to_string(size));
            page();
            char buf[64];
            // The marker fill shows stray writes: at size 24, bytes 24 to 63 must still hold '#'.
            memset(buf, '#', sizeof buf);
            e.call(buf, size);
            for (int32_t i = size; i < int32_t(sizeof buf); ++i) ASSERT_EQ(buf[i], '#') << "byte " << i;
            if (size > 0) {
                EXPECT_NE(memchr(buf, 0, size_t(size)), nullptr) << "terminated inside the buffer";
            }
            if (size > 1) {
                EXPECT_EQ(strlen(buf), size_t(size - 1)) << "the text is cut to the buffer";
            }
        }
        // a null buffer is harmless
        page();
        e.call(nullptr, 100);
    }
    SCR_DBaseFree();
}

}  // namespace
}  // namespace oxl::router::test
