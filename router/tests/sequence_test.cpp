// Random sequences of routing, deletion and hit-test exports on random pages: the branch and B-point tables
// stay consistent after every call.
#include <random>

#include "router/tests/fixture.h"

namespace oxl::router::test {
namespace {

// Builds sixty random pages, loads random wires onto each and makes sixty random calls per page,
// walking the branch and B-point tables after each one. The results of the calls are mostly left
// unchecked, because many arguments are out of range or name deleted entries; what counts is that
// the tables survive them. The seed printed on failure selects the page and the sequence to
// repeat.
TEST(ExportSequences, TablesStayConsistent) {
    for (int seed = 0; seed < 60; ++seed) {
        PageBuilder pb(12 * kInch, 9 * kInch);
        int32_t s = PageBuilder::TwoPinSymbol();
        std::mt19937 rng(seed);
        std::vector<int32_t> comps;
        for (int i = 0; i < 40; ++i)
            comps.push_back(pb.Comp(s, kInch + int32_t(rng() % 9) * kInch + int32_t(rng() % 20) * kStep,
                                    kInch + int32_t(rng() % 7) * kInch, int32_t(rng() % 4) * 90,
                                    int32_t(rng() % 2)));
        // One mark per pin at c * 2 + e - 1: pin 2 of the part at index 3 has slot 7. It keeps a
        // pin from joining two nets.
        std::vector<int> used(comps.size() * 2, 0);
        for (int n = 0; n < 25; ++n) {
            std::vector<std::pair<int32_t, int32_t>> pins;
            // The limit is drawn anew on each pass, so a net tries two to four pins. Pins already
            // used are skipped, which can leave fewer than two, and then no net is made.
            for (int k = 0; k < 2 + int(rng() % 3); ++k) {
                int c = rng() % comps.size();
                int e = 1 + rng() % 2;
                if (used[c * 2 + e - 1]) continue;
                used[c * 2 + e - 1] = 1;
                pins.push_back({comps[c], e});
            }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
            // GCC 12 falsely reports the string copies it inlines here (a known false positive).
            if (pins.size() >= 2) pb.Net("N" + std::to_string(n), pins);
#pragma GCC diagnostic pop
        }
        pb.Finish();
        // wires as hand-drawn ones come: from a pin or a free point, in legs that may turn back, end on
        // another pin of the net, or run over each other
        for (size_t n = 1; n < R().nets.size(); ++n) {
            int32_t next = R().nets[n].nNodes + 1;
            // None, one or two wires per net.
            for (int w = int(rng() % 3); w > 0; --w) {
                const ScrNode& start = R().nodes[R().nets[n].firstNode + int32_t(rng() % R().nets[n].nNodes)];
                // Three wires in four start on a pin, the rest at a whole-inch point anywhere.
                Pt p = rng() % 4 ? Pt{start.x, start.y}
                                 : Pt{int32_t(rng() % 10) * kInch, int32_t(rng() % 8) * kInch};
                std::vector<Pt> pts{p};
                // Decided by position and not by the draw above, so a free point that happens to
                // hit the pin is flagged as a pin too.
                std::vector<int32_t> pin{p == Pt{start.x, start.y} ? 1 : 0};
                for (int leg = 1 + int(rng() % 4); leg > 0; --leg) {
                    // From -10 to 10 steps; 0 is possible and gives a leg without length.
                    int32_t len = (int32_t(rng() % 21) - 10) * kStep;
                    // An odd number of points means a horizontal leg comes next, an even number a
                    // vertical one, so the legs alternate.
                    p = (pts.size() % 2) ? Pt{p.x + len, p.y} : Pt{p.x, p.y + len};
                    pts.push_back(p);
                    pin.push_back(0);
                }
                const ScrNode& end = R().nodes[R().nets[n].firstNode + int32_t(rng() % R().nets[n].nNodes)];
                if (rng() % 2) {
                    // An elbow at the end node's x brings the wire to that pin in two orthogonal
                    // legs. The node may be the one it started from.
                    pts.push_back({end.x, pts.back().y});
                    pts.push_back({end.x, end.y});
                    pin.push_back(0);
                    pin.push_back(1);
                }
                // w is 1 or 2 here, so 100 * n + w differs for every wire: the second wire of net
                // 3 gets 301, since w counts down.
                LoadWire(int32_t(n), 1, KindWire, pts, pin, int32_t(100 * n + w), next);
            }
            // Runs once per net, after all of its wires are in.
            CleanNet(int32_t(n), true);
        }
        FinishPreload();
        int32_t st;
        char msg[200];
        for (int step = 0; step < 60; ++step) {
            int op = rng() % 9;
            SCR_Point a{int32_t(rng() % (12 * kInch)), int32_t(rng() % (9 * kInch))},
                b{int32_t(rng() % (12 * kInch)), int32_t(rng() % (9 * kInch))};
            switch (op) {
                case 0:
                    SCR_InitNodeForRoute();
                    for (int g = 0; g < 100; ++g) {
                        SCR_RouteAllWiresInPage(&st, msg, sizeof msg);
                        if (st) break;
                    }
                    break;
                case 1:
                    SCR_InitNodeForRoute();
                    // Gives 1 up to the table size. Entry 0 is not a net, so the highest value is
                    // one past the last net.
                    SCR_RouteSingleNetInPage(&st, msg, sizeof msg, 1 + rng() % R().nets.size());
                    break;
                case 2:
                    SCR_DeleteOneNetInThePage(&st, msg, sizeof msg, rng() % (R().nets.size() + 1));
                    break;
                case 3: {
                    // Covers 0, slots already freed, outlines and one past the end, as well as
                    // live wires.
                    int32_t k = rng() % (R().branches.size() + 1);
                    SCR_DeleteOneBranchInThePage(&st, msg, sizeof msg, k);
                    break;
                }
                case 4: {
                    int32_t bp = rng() % (R().bpoints.size() + 1);
                    SCR_DeleteOneSegmentInThePage(&st, msg, sizeof msg, bp);
                    break;
                }
                case 5:
                    // The order matters: the delete call takes no rectangle and works on what the
                    // block query selected.
                    SCR_QuestBlok(&a, &b, 0, 14);
                    SCR_DeleteBranchesWithBlok(&st, msg, sizeof msg);
                    break;
                case 6:
                    // Queries are part of the mix so that the tables are checked after them as
                    // well.
                    SCR_QuestObstacle(&a, msg, sizeof msg);
                    SCR_QuestCommand(&a, 0, 1 + rng() % 13);
                    break;
                case 7:
                    SCR_InitNodeForRoute();
                    SCR_RouteBlokPairInPage(&st, msg, sizeof msg, &a, &b);
                    break;
                case 8:
                    SCR_DeleteAllWiresInThePage(&st, msg, sizeof msg);
                    break;
            }
            // invariants: every wire is in its net's chain once, and every net's chain holds only its own
            // wires
            size_t chained = 0, wires = 0;
            for (size_t n = 1; n < R().nets.size(); ++n)
                for (int32_t k = R().nets[n].firstBranch; k; k = R().branches[k].next) {
                    // Following a chain must not lead to a freed slot.
                    ASSERT_TRUE(R().branches[k].used) << "seed " << seed << " op " << op;
                    ASSERT_EQ(R().branches[k].net, int32_t(n));
                    ++chained;
                }
            for (size_t k = 1; k < R().branches.size(); ++k)
                wires += R().branches[k].used && R().branches[k].kind != KindOutline;
            // Each chained branch was found to carry its own net's number, so equal totals mean
            // that no wire is missing from its chain.
            ASSERT_EQ(chained, wires) << "seed " << seed << " op " << op;
            for (size_t k = 1; k < R().branches.size(); ++k) {
                if (R().branches[k].used && R().branches[k].kind != KindOutline) {
                    // A deletion that leaves a single point has to remove the whole wire.
                    ASSERT_GE(CountBPoints(int32_t(k)), 2) << "seed " << seed << " op " << op;
                }
            }
            // every used B-point's owner is a used branch whose chain holds it
            for (size_t k = 1; k < R().branches.size(); ++k) {
                // Outlines are not skipped here; their point chains obey the same rules.
                if (!R().branches[k].used) continue;
                int32_t prev = 0;
                for (int32_t p = R().branches[k].first; p; p = R().bpoints[p].next) {
                    ASSERT_TRUE(R().bpoints[p].used);
                    ASSERT_EQ(R().bpoints[p].owner, int32_t(k)) << "seed " << seed << " op " << op;
                    // The first point must have prev 0 and each later one the point before it, so
                    // the back links mirror the forward ones.
                    ASSERT_EQ(R().bpoints[p].prev, prev) << "seed " << seed << " op " << op;
                    prev = p;
                }
            }
        }
    }
    SCR_DBaseFree();
}

}  // namespace
}  // namespace oxl::router::test
