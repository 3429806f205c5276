/*
 * Checks how OPTNSMB scales the lengths and angles of design objects and how it adds new ones to
 * their owners. A test sets a factor set, and in some cases the multiplier, lets a call change
 * records in the open kernel database and reads them back through the kernel. Factor set A is used
 * for pads and padstacks, set B for components, junctions, pins and branch texts. The calls report
 * through their first argument: 0 for done, 1 for refused.
 */
#include "main/project/OPTNSMB.h"
#include "main/project/tests/project_fixture.h"
#include "platform/shr/settings.h"

namespace oxl::main::testing {
namespace {

class OptnsmbTest : public ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        // The expected numbers rest on 100000 units to the millimetre, which makes one inch
        // 2540000.
        ctx.settings().SetUnitScale(100000);
    }
    // Built together with the fixture, so before SetUp sets the unit scale.
    OPTNSMB smb{ctx};

    // Indexes count from 1. A function that returns a value cannot use ASSERT, so a failed read is
    // reported and the record comes back as it was.
    static KItemRecord readItem(int32_t array, int32_t index) {
        KItemRecord rec;
        EXPECT_NE(I_ReadItem(OA_Object(array, index), rec), 0);
        return rec;
    }
};

TEST_F(OptnsmbTest, PairsAreScaledOnceInDoubleAndRefusedOutsideTheLimits) {
    // A result is value × factor × multiplier ÷ divisor. With {1000, 25.4} and 100000 one step is
    // 2540 units: 86614 gives 219999560 and passes, 86615 would give 220002100 and is refused, so
    // the drawing limit lies between the two. With {2, 1.0} and 1, the values 1 and 3 give 0.5 and
    // 1.5, which round to 0 and 2.
    const struct {
        FactorSet set;
        int32_t multiplier, x, y, limit;
        int32_t status, xOut, yOut;
    } table[] = {
        {{1000, 25.4}, 100000, 1000, -3, kDrawingLimit, 0, 2540000, -7620},  // one inch; a negative length
        {{500, 25.4}, 100000, 250, 0, kDrawingLimit, 0, 1270000, 0},
        {{100, 1.0}, 100000, 150, -150, kDrawingLimit, 0, 150000, -150000},  // hundredths of a millimetre
        {{2, 1.0}, 1, 1, 3, kDrawingLimit, 0, 0, 2},                         // halves go to the even number
        {{2, 1.0}, 1, -1, -3, kDrawingLimit, 0, 0, -2},
        {{1000, 25.4}, 100000, 86614, 0, kDrawingLimit, 0, 219999560, 0},  // just inside the drawing area
        {{1000, 25.4}, 100000, 86615, 5, kDrawingLimit, 1, 86615, 5},      // over it: both stay
        {{1000, 25.4}, 100000, 5, -86615, kDrawingLimit, 1, 5, -86615},    // the second one over it
        {{0, 25.4}, 100000, 1, 1, kDrawingLimit, 1, 1, 1},                 // a zero divisor
        {{1, 1.0}, 100000, 2000000, 0, INT32_MAX, 1, 2000000, 0},          // beyond 32 bits
    };
    for (const auto& t : table) {
        smb.FactorSetA = t.set;
        smb.RescaleMultiplier = t.multiplier;
        // Status starts at -1, which neither outcome gives, so a call that forgets to set it
        // fails.
        int32_t status = -1, x = t.x, y = t.y;
        smb.ScalePairA(status, x, y, t.limit);
        EXPECT_EQ(status, t.status) << t.x << "," << t.y;
        // Both values are compared in the refused rows too. A pair changes as a whole or not at
        // all: in the row 5, -86615 the 5 would fit by itself but stays 5.
        EXPECT_EQ(x, t.xOut) << t.x;
        EXPECT_EQ(y, t.yOut) << t.y;
    }
}

TEST_F(OptnsmbTest, AnglesBecomeThousandthsOfADegree) {
    // The input is in hundredths of a degree. The result is brought into one positive turn and
    // rounded to whole degrees, halves to the even one: -90 becomes 270, 45.5 becomes 46, 44.5
    // becomes 44, and -360 becomes 0.
    const struct {
        int32_t in, out;
    } table[] = {{-9000, 270000}, {4500, 45000}, {0, 0}, {4550, 46000}, {4450, 44000}, {-36000, 0}};
    for (const auto& t : table) {
        int32_t a = t.in;
        EXPECT_TRUE(ConvertAngle(a));
        EXPECT_EQ(a, t.out) << t.in;
    }
}

TEST_F(OptnsmbTest, AComponentMovesAndItsSymbolLocalTextsAreScaled) {
    // With 0 as the id the kernel picks a free one and returns it.
    const int32_t sym = S_CreateSymbol(0, "RES");
    O_Mask(S_Symbol(sym), 1, -1);
    const int32_t comp = C_CreateComponent(0, "R1", 1, 0, sym, 1, 1000, 1000, -9000);
    ASSERT_GT(comp, 0);
    const int32_t texts = C_CompTextArray(comp);
    // Position 100, sizes 12 and 30 and stroke width 2 are all lengths and grow by 2540; the angle
    // goes from 4500 to 45000 by its own rule.
    ASSERT_NE(OA_Add(texts, I_MakeText(100, 0, 4500, 12, 30, "R1", 2, 33, 2)), 0);
    KItemRecord circle;
    circle.kind = 4;
    circle.x = 10;
    circle.y = 20;
    circle.k1 = 50;
    circle.k2 = 777;  // a circle keeps what lies behind its radius
    ASSERT_NE(OA_Add(texts, I_MakeItem(circle)), 0);

    smb.FactorSetB = {1000, 25.4};
    smb.RescaleMultiplier = 100000;
    int32_t status = -1;
    // One call scales the component and the texts it owns. The texts are placed relative to the
    // component, so 100 becomes 254000 without the component's own position added.
    smb.RescaleSchComponents(status, DB_CurPage());
    ASSERT_EQ(status, 0);
    KComponentRecord rec;
    ASSERT_NE(C_ReadComponent(comp, rec), 0);
    EXPECT_EQ(rec.x, 2540000);
    EXPECT_EQ(rec.y, 2540000);
    EXPECT_EQ(rec.angle, 270000);
    const KItemRecord text = readItem(texts, 1);
    EXPECT_EQ(text.x, 254000);
    EXPECT_EQ(text.y, 0);
    EXPECT_EQ(text.angle, 45000);
    EXPECT_EQ(text.k1, 30480);  // text sizes: 12 × 2540
    EXPECT_EQ(text.k2, 76200);
    EXPECT_EQ(text.width, 5080);
    const KItemRecord c = readItem(texts, 2);
    EXPECT_EQ(c.x, 25400);
    EXPECT_EQ(c.k1, 127000);
    EXPECT_EQ(c.k2, 777);
}

TEST_F(OptnsmbTest, AResultOverTheLimitStopsTheWalkWithStatusOne) {
    // 250 steps of 1/500 inch are half an inch, 1270000 units.
    const int32_t j1 = J_CreateJunction(0, 3, 250, 0);
    ASSERT_GT(j1, 0);
    smb.FactorSetB = {500, 25.4};
    int32_t status = -1;
    smb.RescaleJunctions(status, DB_CurPage());
    EXPECT_EQ(status, 0);
    KJunctionRecord rec;
    ASSERT_NE(J_ReadJunction(j1, rec), 0);
    EXPECT_EQ(rec.x, 1270000);

    const int32_t sym = S_CreateSymbol(0, "IC");
    const int32_t far = C_CreateComponent(0, "U9", 1, 0, sym, 1, 50000, 0, 0);  // 50000 / 500 inch: too far
    ASSERT_GT(far, 0);
    // Status is 0 from the junctions, so the 1 checked next comes from this call.
    smb.RescaleSchComponents(status, DB_CurPage());
    EXPECT_EQ(status, 1);
    KComponentRecord comp;
    ASSERT_NE(C_ReadComponent(far, comp), 0);
    EXPECT_EQ(comp.x, 50000);  // left as it was
}

TEST_F(OptnsmbTest, BuildersAddToTheirOwners) {
    const int32_t sym = S_CreateSymbol(0, "IC");
    O_Mask(S_Symbol(sym), 1, -1);
    KEntryRecord pin;
    pin.x = 100;
    pin.y = 200;
    pin.status = 8;
    int32_t status = -1;
    // Pins are added one at a time, each under the index that follows the last one.
    for (int32_t i = 1; i <= 11; ++i) {
        smb.AddSymbolEntry(status, sym, pin, QStringLiteral("P"), QString(), i);
        ASSERT_EQ(status, 0);
    }
    // Without a pin name the index itself becomes the shown text, here "12"; the simulation name
    // is kept apart from it.
    smb.AddSymbolEntry(status, sym, pin, QString(), QStringLiteral("IN"), 12);
    EXPECT_EQ(status, 0);
    KEntryRecord e;
    ASSERT_NE(S_ReadEntry(sym, 12, e), 0);
    EXPECT_STREQ(e.attrText, "12");
    EXPECT_STREQ(e.simName, "IN");
    smb.AddSymbolEntry(status, sym, pin, QString(), QString(), 20);  // not the next index
    EXPECT_EQ(status, 1);

    KItemRecord text;
    text.kind = 6;
    text.k1 = text.k2 = 10;
    int32_t handle = 0;
    // The number after status picks the owner: 3 is the layout's text array, 4 in a later test a
    // branch's texts, and 7 has no owner and is refused.
    smb.AddTextItem(status, 3, 0, text, "BOARD", handle);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(handle, OA_GetCount(DB_LayoutTextArray()));
    // The test does not set this bit in the record; the stored text carries it after the call.
    EXPECT_EQ(readItem(DB_LayoutTextArray(), handle).attribute & 65536, 65536);
    smb.AddTextItem(status, 7, 0, text, "X", handle);
    EXPECT_EQ(status, 1);

    int32_t padStack = 0;
    // The new padstack's id comes back in padStack, and the calls below use it to reach the
    // padstack's items.
    smb.AddPadStack(status, 0, padStack, 5, 1000, 0);
    EXPECT_EQ(status, 0);
    // A text is passed over, not refused: status stays 0 and the item array stays empty.
    smb.AddPadStackItem(status, padStack, text, handle);  // padstacks hold no texts
    EXPECT_EQ(status, 0);
    EXPECT_EQ(OA_GetCount(S_PadStackItemArray(padStack)), 0);
    smb.AddPadStack(status, 0, padStack, 5, 1000, 0);  // the id is taken
    EXPECT_EQ(status, 1);
}

TEST_F(OptnsmbTest, FramingGivesASymbolTheTextsItLacksOnce) {
    const int32_t sym = S_CreateSymbol(0, "BOX");
    O_Mask(S_Symbol(sym), 1, -1);
    KItemRecord box;
    // The box runs from -500000 to 500000 across and from -300000 to 300000 upwards. The
    // description text starts at its left edge and 101600 below its lower one: -300000 - 101600 =
    // -401600.
    box.kind = 3;
    box.x = -500000;
    box.y = -300000;
    box.k1 = 1000000;
    box.k2 = 600000;
    ASSERT_NE(OA_Add(S_SymbolItemArray(sym), I_MakeItem(box)), 0);
    int32_t status = -1;
    smb.FrameSymbolAndPlace(status, sym);
    EXPECT_EQ(status, 0);
    const int32_t items = S_SymbolItemArray(sym);
    ASSERT_EQ(OA_GetCount(items), 3);
    const KItemRecord name = readItem(items, 2), desc = readItem(items, 3);
    EXPECT_STREQ(name.text, "COMPNAME");
    EXPECT_EQ(name.x, 254000);
    EXPECT_EQ(name.y, 254000);
    EXPECT_STREQ(desc.text, "COMPDESC");
    EXPECT_EQ(desc.x, -500000);
    EXPECT_EQ(desc.y, -401600);
    // The second run finds both texts in place, so the count stays at 3.
    smb.FrameSymbolAndPlace(status, sym);
    EXPECT_EQ(OA_GetCount(items), 3);
}

TEST_F(OptnsmbTest, SymbolsByNamePassOverTemporaryCopies) {
    // A negative id marks the temporary copy. Its name matches, yet the search must report nothing
    // found until a symbol with a positive id has the name.
    ASSERT_EQ(S_CreateSymbol(-2000, "SO8"), -2000);
    int32_t status = -1, id = 0;
    OPTNSMB::FindSymbolHandleByName(status, id, QStringLiteral("SO8"));
    EXPECT_EQ(status, 1);
    EXPECT_EQ(id, 0);
    const int32_t real = S_CreateSymbol(0, "SO8");
    OPTNSMB::FindSymbolHandleByName(status, id, QStringLiteral("SO8"));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(id, real);
}

TEST_F(OptnsmbTest, PadsPinsPadstacksBranchTextsAndViasFollowTheirSets) {
    smb.FactorSetA = {1000, 25.4};  // thousandths of an inch
    // One step is 2540 units in set A and 5080 in set B, so a call that took the wrong set would
    // be off by a factor of two.
    smb.FactorSetB = {500, 25.4};
    const int32_t pkg = S_CreateSymbol(0, "SO8");
    O_Mask(S_Symbol(pkg), 2, -1);
    KEntryRecord pad;
    pad.x = 100;
    pad.y = -50;
    pad.rotation = -9000;
    pad.padStack = 1;
    int32_t status = -1;
    smb.AddSymbolPad(status, pkg, pad, 1);
    ASSERT_EQ(status, 0);
    int32_t padStack = 0;
    // The first hole value 40 becomes 40 × 2540 = 101600, and the disc's radius 30 below becomes
    // 76200.
    smb.AddPadStack(status, pkg, padStack, 1, 40, 7);
    ASSERT_EQ(status, 0);
    KItemRecord disc;
    disc.kind = 4;
    disc.k1 = 30;
    int32_t handle = 0;
    smb.AddPadStackItem(status, padStack, disc, handle);
    ASSERT_EQ(status, 0);

    smb.RescaleSymbolPads(status, pkg);
    EXPECT_EQ(status, 0);
    KEntryRecord e;
    ASSERT_NE(S_ReadEntry(pkg, 1, e), 0);
    EXPECT_EQ(e.x, 254000);
    EXPECT_EQ(e.y, -127000);
    EXPECT_EQ(e.rotation, 270000);
    // Padstacks are scaled by a call of their own; scaling the pads above does not replace it.
    smb.RescalePadStacks(status, S_SymbolPadStackMap(pkg));
    EXPECT_EQ(status, 0);
    KPadStackRecord ps;
    ASSERT_NE(S_ReadPadStack(padStack, ps), 0);
    EXPECT_EQ(ps.hole1, 101600);
    EXPECT_EQ(ps.hole2, 7);  // the second hole value is not a length
    EXPECT_EQ(readItem(S_PadStackItemArray(padStack), 1).k1, 76200);

    const int32_t sym = S_CreateSymbol(0, "GATE");
    O_Mask(S_Symbol(sym), 1, -1);
    KEntryRecord pin;
    // Pin position and text offset use set B: 50 × 5080 = 254000 and 10 × 5080 = 50800.
    pin.x = 50;
    pin.attrX = 10;
    pin.attrAngle = 9000;
    smb.AddSymbolEntry(status, sym, pin, QStringLiteral("A"), QString(), 1);
    ASSERT_EQ(status, 0);
    smb.RescaleSymbolEntries(status, sym);
    EXPECT_EQ(status, 0);
    ASSERT_NE(S_ReadEntry(sym, 1, e), 0);
    EXPECT_EQ(e.x, 254000);
    EXPECT_EQ(e.attrX, 50800);
    EXPECT_EQ(e.attrAngle, 90000);

    const int32_t net = N_CreateNet(0, 5, "N1");
    const int32_t branch = B_CreateBranch(0, 1, net);
    ASSERT_GT(branch, 0);
    KItemRecord label;
    label.kind = 6;
    label.x = 250;
    label.k1 = label.k2 = 5;
    smb.AddTextItem(status, 4, branch, label, "N1", handle);
    ASSERT_EQ(status, 0);
    smb.RescaleBranches(status, DB_CurPage());
    EXPECT_EQ(status, 0);
    const KItemRecord moved = readItem(B_BranchTextArray(branch), 1);
    EXPECT_EQ(moved.x, 1270000);
    EXPECT_EQ(moved.k1, 25400);

    // The via below passes 2 after its 1.0, and the table holds 3 at index 2, which is the
    // padstack the via must get.
    smb.ViaLayerTable = {0, 0, 3};
    smb.AddVia(status, 4, 1.0, 2, 0, 1000, 2000);
    EXPECT_EQ(status, 0);
    KViaRecord via;
    ASSERT_NE(V_ReadVia(4, via), 0);
    EXPECT_EQ(via.flags, 1 | 4);
    EXPECT_EQ(via.padStack, 3);
    smb.AddVia(status, 4, 1.0, 2, 0, 1000, 2000);  // the id is taken
    EXPECT_EQ(status, 1);
}

}  // namespace
}  // namespace oxl::main::testing
