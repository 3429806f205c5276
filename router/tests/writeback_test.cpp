// Preload and write-back against the kernel, with the router's tables at hand.
#include <cstring>
#include <functional>

#include "router/ops.h"
#include "router/oxlschrt.h"
#include "router/tests/kernel_fixture.h"

namespace oxl::router::ktest {
namespace {

// Runs the path from a kernel design into the router's tables and back, and checks what the design
// holds afterwards. The order is fixed: free old tables, load components and symbols, build the
// field grid, preload the wires, then edit or route, and save last. The tables are shared between
// tests, so each run frees them, while a KernelDesign sets up the kernel side. Session goes
// through these steps for two parts joined by one wire; the free-standing tests do so themselves
// to stop early or to use other designs.
struct Session : ::testing::Test {
    KernelDesign d;
    int32_t r1 = 0, r2 = 0, net = 0, wire = 0;
    void SetUp() override {
        int32_t sym = d.TwoPinSymbol();
        r1 = d.Comp(sym, "R1", kInch, 2 * kInch);
        r2 = d.Comp(sym, "R2", 3 * kInch, 2 * kInch);
        net = d.Net("N", {{r1, 2}, {r2, 1}});
        // the user's wire from pin to pin, as the editor stores it: pin records at both ends
        wire = B_CreateBranch(0, 1, net);
        int32_t n1 = 0, n2 = 0, owner = 0;
        n1 = N_FindCompEntry(r1, 2, owner);
        n2 = N_FindCompEntry(r2, 1, owner);
        B_InsertRecord(wire, -1, 3, n1);
        B_InsertRecord(wire, -1, 5, J_CreateJunction(0, 3, 2 * kInch, 2 * kInch));
        B_InsertRecord(wire, -1, 3, n2);
        SCR_DBaseFree();
        ASSERT_EQ(SCR_LoadComponentsAndSymbols(), 1) << SCR_ErrorCode() << "/" << SCR_ErrorFunc();
        ASSERT_EQ(SCR_LoadFields(), 1);
        ASSERT_EQ(LD_PreLoadBranchesAndBPoints(), 1);
    }
    void TearDown() override { SCR_DBaseFree(); }
};

TEST_F(Session, LoadedWireConnectsItsPinsAndNothingIsLeftToRoute) {
    // Index 0 is not a net: numbering starts at 1, so one net gives a size of 2.
    ASSERT_EQ(R().nets.size(), 2u);
    EXPECT_EQ(R().nodes[1].group, R().nodes[2].group);
    int32_t st = -1;
    char msg[100];
    SCR_InitNodeForRoute();
    ASSERT_EQ(SCR_RouteAllWiresInPage(&st, msg, sizeof msg), 1);
    // A run that still has work reports 0; status 2 on the very first call means that the loaded
    // wire already satisfied the only pair.
    EXPECT_EQ(st, 2);
    ASSERT_EQ(R().loadedKernelBranches, std::vector<int32_t>{wire});
    // one straight wire: the middle junction was a straight-through point
    EXPECT_EQ(CountBPoints(R().nets[1].firstBranch), 2);
}

TEST_F(Session, WriteBackOverItsLimitLeavesTheOldWiringAsItWas) {
    KBranchRecord before{};
    ASSERT_TRUE(B_ReadBranch(wire, before));
    // Counting junctions as well as records catches a save that fails halfway and leaves new
    // junctions behind in the design.
    int32_t junctionsBefore = OM_GetCount(DB_JunctMap());
    // give the wire more split points than one net may share
    int32_t k = R().nets[1].firstBranch;
    int32_t b = R().branches[k].first;
    // The points run outward from R1's pin at 100-unit spacing, the last one 2000 * 100 = 200000
    // units away. They stay in order along the straight wire, so their number is the one unusual
    // thing about it.
    for (int32_t i = 1; i <= 2000; ++i)
        b = InsertBPointAfter(b, BPSplit, {kInch + 8 * kStep + i * 100, 2 * kInch});
    // The save must fail as a whole: the old branch may not be replaced until it is certain that
    // the new wiring fits.
    EXPECT_EQ(LD_SaveShemaToOxlen(), 0);
    EXPECT_EQ(SCR_ErrorCode(), 5);
    EXPECT_EQ(SCR_ErrorFunc(), 5020);
    KBranchRecord after{};
    ASSERT_TRUE(B_ReadBranch(wire, after));
    EXPECT_EQ(after.recordCount, before.recordCount);
    EXPECT_EQ(OM_GetCount(DB_JunctMap()), junctionsBefore);
    EXPECT_EQ(NetBranches().size(), 1u);
}

TEST_F(Session, DeletedWireIsGoneFromTheDesignAfterWriteBack) {
    int32_t st = 0;
    char msg[100];
    ASSERT_EQ(SCR_DeleteOneNetInThePage(&st, msg, sizeof msg, 1), 1);
    EXPECT_STREQ(msg, "Delete All Wires in Net \"N\"");
    ASSERT_EQ(LD_SaveShemaToOxlen(), 1);
    // Deleting in the tables does not reach the kernel by itself; the save has to remove the old
    // branch, which it knows from the list of loaded kernel branches.
    EXPECT_EQ(B_Branch(wire), 0);
    EXPECT_TRUE(NetBranches().empty());
    // the outline's corners stay, the wire's junction goes
    EXPECT_EQ(OM_GetCount(DB_JunctMap()), 4);
    // Bit 2 of the node's status says that a wire reaches the pin, and it must be cleared along
    // with the wire. Here st merely fills the owner argument.
    EXPECT_FALSE(O_GetStatus(N_Node(net, N_FindCompEntry(r1, 2, st))) & 2) << "the pin is no longer reached";
}

TEST(Load, FailuresNameTheirStep) {
    struct Case {
        const char* name;
        std::function<void(KernelDesign&)> build;
        int32_t code, func;
    };
    // Each design gets one stage further than the one before, and the function number tells which
    // stage stopped it: 1100, 1200, 1300, and 1400 for the wire preload checked after the loop.
    const Case cases[] = {
        {"no component on any page", [](KernelDesign&) {}, 3, 1100},
        {"a symbol without pins",
         [](KernelDesign&) {
             int32_t s = S_CreateSymbol(0, "EMPTY");
             C_CreateComponent(0, "X1", 1, 0, s, 1, kInch, kInch, 0);
         },
         2, 1200},
        {"no net", [](KernelDesign& d) { d.Comp(d.TwoPinSymbol(), "R1", kInch, kInch); }, 7, 1300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KernelDesign d;
        c.build(d);
        SCR_DBaseFree();
        EXPECT_EQ(SCR_LoadComponentsAndSymbols(), 0);
        EXPECT_EQ(SCR_ErrorCode(), c.code);
        EXPECT_EQ(SCR_ErrorFunc(), c.func);
        // Freeing must also work after a load that broke off partway, and the next case depends on
        // starting empty.
        EXPECT_EQ(SCR_DBaseFree(), 1);
    }
    // the wire preload needs the field grid
    KernelDesign d;
    int32_t sym = d.TwoPinSymbol();
    d.Net("N", {{d.Comp(sym, "R1", kInch, kInch), 1}, {d.Comp(sym, "R2", 3 * kInch, kInch), 1}});
    SCR_DBaseFree();
    ASSERT_EQ(SCR_LoadComponentsAndSymbols(), 1);
    // SCR_LoadFields() is left out on purpose, so the preload has no grid to enter wires into and
    // must refuse.
    EXPECT_EQ(LD_PreLoadBranchesAndBPoints(), 0);
    EXPECT_EQ(SCR_ErrorFunc(), 1400);
    EXPECT_GT(SCR_nComp(), 0) << "the tables stay until they are freed";
    EXPECT_EQ(SCR_DBaseFree(), 1);
    EXPECT_EQ(SCR_nComp(), 0);
}

TEST(Load, PinPositionsFollowTheKernelsPlacementOfTurnedAndMirroredParts) {
    KernelDesign d;
    int32_t sym = d.TwoPinSymbol();
    std::vector<std::pair<int32_t, int32_t>> pins;
    int32_t i = 0;
    // Four angles times two status values give eight parts, spread over two rows so that they stay
    // apart: part 5 stands at x = (1 + 1) * 2 = 4 and y = (1 + 1) * 3 = 6 inches. Status 3 is the
    // mirrored variant of 1.
    for (int32_t angle : {0, 90, 180, 270})
        for (int32_t status : {1, 3}) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
            // GCC 12 falsely reports the string copies it inlines here (a known false positive).
            int32_t c = d.Comp(sym, ("R" + std::to_string(i)).c_str(), (1 + i % 4) * 2 * kInch,
                               (1 + i / 4) * 3 * kInch, angle, status);
#pragma GCC diagnostic pop
            pins.push_back({c, 2});
            ++i;
        }
    d.Net("N", pins);
    SCR_DBaseFree();
    ASSERT_EQ(SCR_LoadComponentsAndSymbols(), 1);
    // Eight pins plus the unused entry 0.
    ASSERT_EQ(R().nodes.size(), 9u);
    for (size_t n = 1; n < R().nodes.size(); ++n) {
        const ScrNode& nd = R().nodes[n];
        // The router's own turn-and-mirror arithmetic is set against the position stored in the
        // node at load. If the two disagreed, wires would end beside their pins.
        Pt mine = EntryPosition(nd.comp, nd.entry);
        EXPECT_EQ(mine, (Pt{nd.x, nd.y}))
            << "angle " << R().comps[nd.comp].angle << " mirror " << R().comps[nd.comp].mirror;
        // the pin lies on the edge of the part's box
        Box b = ComponentBox(nd.comp);
        EXPECT_TRUE(nd.x == b.x1 || nd.x == b.x2 || nd.y == b.y1 || nd.y == b.y2);
    }
    SCR_DBaseFree();
}

// The junction that two records share, 0 when none.
int32_t SharedJunction(const BranchView& a, const BranchView& b) {
    // Bit 4 of the kind marks a junction record (5 has it, the pin kind 3 does not). Without that
    // test a pin's node number could equal a junction number by chance and pass for a shared
    // junction.
    for (const KBranchPointRecord& x : a.recs)
        for (const KBranchPointRecord& y : b.recs)
            if ((x.kind & 4) && (y.kind & 4) && x.ref == y.ref) return x.ref;
    return 0;
}

TEST(WriteBack, SplitPointsAndBusContactsShareOneJunction) {
    KernelDesign d;
    int32_t sym = d.TwoPinSymbol();
    int32_t r1 = d.Comp(sym, "R1", kInch, 2 * kInch);
    int32_t r2 = d.Comp(sym, "R2", 4 * kInch, 2 * kInch);
    int32_t r3 = d.Comp(sym, "R3", 2 * kInch, 4 * kInch);
    int32_t n = d.Net("N", {{r1, 2}, {r2, 1}, {r3, 1}});
    int32_t m = d.Net("D0", {{r3, 2}});
    int32_t bus = N_CreateBus(0, 1, "D[0]");
    ASSERT_GE(N_SetBusMember(bus, m, 0), 0);
    int32_t owner = 0;
    // Builds a wire that starts on a pin and runs through new junctions. Each call creates its own
    // junctions, so wires that meet at a place do not yet share one.
    auto pinWire = [&](int32_t net, int32_t comp, int32_t entry,
                       std::vector<std::pair<int32_t, int32_t>> rest) {
        int32_t b = B_CreateBranch(0, 1, net);
        B_InsertRecord(b, -1, 3, N_FindCompEntry(comp, entry, owner));
        for (auto [x, y] : rest) B_InsertRecord(b, -1, 5, J_CreateJunction(0, 3, x, y));
        return b;
    };
    // R1 to R2 straight; a wire from R3 up to the middle of it
    int32_t p1x = kInch + 8 * kStep, p3x = 2 * kInch;
    // The straight run is laid as two wires that end at x = 3 inches on separate junctions. The
    // stub from R3 ends at x = 2 inches, in the middle of the first half, where that wire has no
    // record at all.
    pinWire(n, r1, 2, {{3 * kInch, 2 * kInch}});
    int32_t tail = B_CreateBranch(0, 1, n);
    B_InsertRecord(tail, -1, 5, J_CreateJunction(0, 3, 3 * kInch, 2 * kInch));
    B_InsertRecord(tail, -1, 3, N_FindCompEntry(r2, 1, owner));
    pinWire(n, r3, 1, {{p3x, 2 * kInch}});
    // a bus wire at y = 6 inch and the member's wire from R3's second pin up onto it
    int32_t busWire = B_CreateBranch(0, 3, bus);
    B_InsertRecord(busWire, -1, 5, J_CreateJunction(0, 7, kInch, 6 * kInch));
    B_InsertRecord(busWire, -1, 5, J_CreateJunction(0, 7, 5 * kInch, 6 * kInch));
    pinWire(m, r3, 2, {{2 * kInch + 8 * kStep, 6 * kInch}});
    (void)p1x;

    SCR_DBaseFree();
    ASSERT_EQ(SCR_LoadComponentsAndSymbols(), 1) << SCR_ErrorCode() << "/" << SCR_ErrorFunc();
    ASSERT_EQ(SCR_LoadFields(), 1);
    ASSERT_EQ(LD_PreLoadBranchesAndBPoints(), 1) << SCR_ErrorCode() << "/" << SCR_ErrorFunc();
    // Nothing was edited in between, so any shared junction found below comes from the preload's
    // cleaning and the write-back.
    ASSERT_EQ(LD_SaveShemaToOxlen(), 1) << SCR_ErrorCode() << "/" << SCR_ErrorFunc();
    // The tables are freed before the checks, which therefore rest on what the design itself
    // holds.
    SCR_DBaseFree();

    std::vector<BranchView> wires = NetBranches(), ofN, ofM, ofBus;
    for (const BranchView& b : wires) {
        // Bit 2 of the branch status marks a bus wire, matching the status 3 it was created with;
        // ordinary wires were created with 1.
        if (b.status & 2)
            ofBus.push_back(b);
        else if (b.net == n)
            ofN.push_back(b);
        else if (b.net == m)
            ofM.push_back(b);
    }
    ASSERT_EQ(ofN.size(), 2u) << "the two halves joined at the free point; the stub from R3 stays apart";
    int32_t split = SharedJunction(ofN[0], ofN[1]);
    ASSERT_NE(split, 0);
    KJunctionRecord jr{};
    ASSERT_TRUE(J_ReadJunction(split, jr));
    // The junctions were created with status 3, and a shared one carries 8 in addition: 3 + 8 =
    // 11. On the bus the base is 7, so the contact below reads 7 + 8 = 15.
    EXPECT_EQ(jr.status & 15, 11);
    EXPECT_EQ(jr.x, p3x);
    ASSERT_EQ(ofBus.size(), 1u);
    ASSERT_EQ(ofM.size(), 1u);
    int32_t contact = SharedJunction(ofBus[0], ofM[0]);
    ASSERT_NE(contact, 0) << "the bus and its member's wire share the contact junction";
    ASSERT_TRUE(J_ReadJunction(contact, jr));
    EXPECT_EQ(jr.status & 15, 15);
    EXPECT_TRUE(NetConnected(n));
}

}  // namespace
}  // namespace oxl::router::ktest
