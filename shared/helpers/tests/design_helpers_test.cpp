#include <gtest/gtest.h>

#include <cstring>

#include "platform/compat/numbers.h"
#include "platform/testkit/testkit.h"
#include "shared/helpers/design_helpers.h"
#include "shared/helpers/tests/kernel_design.h"
#include "shared/module_context.h"

namespace oxl::shared {
namespace {

class PinNameTest : public test_support::KernelDesignTest {
protected:
    // A 3 x 4 grid (rows A, B, C from the top, 4 columns), entries at pitch 100 from the frame's
    // top-left corner (0, 200); entry number = (row - 1) * 4 + column.
    int32_t makeGrid(const char* labels = "BGA,4,A,B,C") {
        const int32_t sym = makeSymbol(0, "BGA12", 2);
        addText(sym, "BGA12", 2);  // a name text first: the labels are found by their mask bit
        addText(sym, labels, 4);
        for (int row = 1; row <= 3; ++row)
            for (int col = 1; col <= 4; ++col) addEntry(sym, (col - 1) * 100, 200 - (row - 1) * 100);
        return sym;
    }
};

TEST_F(PinNameTest, GridEntriesAreNamedByRowLabelAndColumn) {
    const int32_t sym = makeGrid();
    const struct {
        int32_t entry;
        const char* name;
    } table[] = {
        {1, "A1"}, {4, "A4"},               // three pitches right of the left edge on the top row
        {5, "B1"},                          // at the left edge, one pitch below the top
        {7, "B3"}, {12, "C4"}, {13, "13"},  // 13: no such entry keeps its number
    };
    for (const auto& t : table)
        EXPECT_EQ(EntryPinName(0, sym, t.entry), QString::fromLatin1(t.name)) << t.entry;

    // Through a layout component placed turned and elsewhere: the package's own coordinates count.
    const int32_t lc = L_CreateComponent(0, "U1", 1, 0, sym, 1, 500000, 300000, 90000);
    ASSERT_NE(lc, 0);
    S_SetCompLocation(500000, 300000, 90000, 1);
    EXPECT_EQ(EntryPinName(1, lc, 5), QStringLiteral("B1"));
    EXPECT_EQ(EntryPinName(1, lc, 12), QStringLiteral("C4"));
    EXPECT_EQ(EntryPinName(1, 999, 5), QStringLiteral("5"));  // no such component: the number
}

TEST_F(PinNameTest, SymbolsWithoutUsableLabelsKeepEntryNumbers) {
    const int32_t plain = makeSymbol(0, "DIP14", 1);
    addText(plain, "DIP14", 2);
    for (int i = 0; i < 17; ++i) addEntry(plain, (i % 2) * 300, -i * 100);
    EXPECT_EQ(EntryPinName(0, plain, 17), QStringLiteral("17"));

    // Too few fields: no labels.
    const int32_t few = makeSymbol(0, "FEW", 2);
    addText(few, "x,4", 4);
    addEntry(few, 0, 0);
    int32_t columns = -1;
    QStringList labels{"stale"};
    EXPECT_FALSE(ReadGridLabels(few, columns, labels));
    EXPECT_EQ(columns, 0);
    EXPECT_TRUE(labels.isEmpty());
    EXPECT_EQ(EntryPinName(0, few, 1), QStringLiteral("1"));

    // A grid with fewer labelled columns than entries: the unlabelled column keeps the number.
    const int32_t narrow = makeGrid("BGA,3, A ,B,C");
    EXPECT_EQ(EntryPinName(0, narrow, 3), QStringLiteral("A3"));  // blanks around a label removed
    EXPECT_EQ(EntryPinName(0, narrow, 4), QStringLiteral("4"));
    // Only two labelled rows: the third row keeps its numbers.
    const int32_t shortRows = makeGrid("BGA,4,A,B");
    EXPECT_EQ(EntryPinName(0, shortRows, 8), QStringLiteral("B4"));
    EXPECT_EQ(EntryPinName(0, shortRows, 9), QStringLiteral("9"));
}

TEST_F(PinNameTest, SingleColumnHasNoWidthAndEveryEntryIsColumnOne) {
    const int32_t sym = makeSymbol(0, "SIL3", 2);
    addText(sym, "SIL,1,X,Y,Z", 4);
    for (int row = 0; row < 3; ++row) addEntry(sym, 50, 1000 - row * 250);
    KRect frame{};
    ASSERT_NE(S_FrameSymbolEntries(sym, -1, frame), 0);
    KPoint pitch{};
    GetEntryPitch(sym, frame, pitch);
    EXPECT_EQ(pitch.x, 0);
    EXPECT_EQ(pitch.y, 250);
    EXPECT_EQ(EntryPinName(0, sym, 1), QStringLiteral("X1"));
    EXPECT_EQ(EntryPinName(0, sym, 3), QStringLiteral("Z1"));

    int32_t columns = 0;
    QStringList labels;
    ASSERT_TRUE(ReadGridLabels(sym, columns, labels));
    EXPECT_EQ(columns, 1);
    EXPECT_EQ(labels, (QStringList{"X", "Y", "Z"}));
}

TEST(CombineRectTest, BoundingRectangle) {
    const KRect a{0, 0, 100, 50}, b{-20, 10, 80, 200};
    const struct {
        KRect a, b, want;
    } table[] = {
        {a, a, a},                                       // with itself
        {a, b, {-20, 0, 100, 200}},                      //
        {b, a, {-20, 0, 100, 200}},                      // either order
        {{5, 5, 6, 6}, {0, 0, 10, 10}, {0, 0, 10, 10}},  // inside
    };
    for (const auto& t : table) {
        KRect r{};
        CombineRect(r, t.a, t.b);
        EXPECT_EQ(r.x1, t.want.x1);
        EXPECT_EQ(r.y1, t.want.y1);
        EXPECT_EQ(r.x2, t.want.x2);
        EXPECT_EQ(r.y2, t.want.y2);
    }
    KRect r = b;  // the result may be one of the arguments
    CombineRect(r, a, r);
    EXPECT_EQ(r.x1, -20);
    EXPECT_EQ(r.y2, 200);
}

TEST(TextHelpersTest, KernelNumbersAndFixedTexts) {
    const struct {
        const char* text;
        double value;
    } numbers[] = {{"", 0},       {"   ", 0},   {" 10k ", 10000}, {"1.5u", 1.5e-6},
                   {"2MEG", 2e6}, {"1,5", 1.5}, {"abc", 0}};
    for (const auto& n : numbers)
        EXPECT_DOUBLE_EQ(TextToFloat(QString::fromLatin1(n.text)), n.value) << n.text;

    EXPECT_EQ(CopyName(QStringLiteral(" a ")), QStringLiteral(" a "));
    EXPECT_EQ(CopyText(QStringLiteral("x,y")), QStringLiteral("x,y"));
}

TEST(NumberFormatsTest, LengthsAndAnglesAsTheWindowsShowThem) {
    testkit::FakePlatform platform;
    ModuleContext ctx{QStringLiteral("O2KSPCED"), QStringLiteral("O2Kspced"), platform};
    InitNumberFormats(ctx);
    EXPECT_EQ(ctx.numberFormats.UnitFormat[0], QStringLiteral("#0.0000#"));
    EXPECT_EQ(ctx.numberFormats.UnitFormat[1], QStringLiteral("###0.000"));
    EXPECT_EQ(ctx.numberFormats.AngleFormat, QStringLiteral("##0.0#"));

    const struct {
        int unit;  // 0 inches, 1 millimetres, 2 angle
        double value;
        const char* shown;
    } table[] = {
        {0, 0.01, "0.0100"}, {0, 1.234567, "1.23457"},   {0, 12.5, "12.5000"}, {0, 0, "0.0000"},
        {1, 0.254, "0.254"}, {1, 1234.5678, "1234.568"}, {1, 0.0005, "0.001"}, {1, -2.5, "-2.500"},
        {2, 90, "90.0"},     {2, 12.345, "12.35"},       {2, 0.125, "0.13"},   {2, 359.999, "360.0"},
    };
    for (const auto& t : table) {
        const QString mask =
            t.unit < 2 ? ctx.numberFormats.UnitFormat[t.unit] : ctx.numberFormats.AngleFormat;
        EXPECT_EQ(compat::Format(t.value, mask), QString::fromLatin1(t.shown)) << t.value << " " << t.unit;
    }
}

TEST_F(PinNameTest, SystemTable17GatesTheNodeCommands) {
    uint8_t* table = E_SysTable(17);
    ASSERT_NE(table, nullptr);
    int32_t saved = 0;
    std::memcpy(&saved, table, 4);
    const int32_t value = 0x01020304;
    E_MemCopy(table, &value, 4);
    EXPECT_EQ(GetSysTable17(), value);
    const int32_t zero = 0;
    E_MemCopy(table, &zero, 4);
    EXPECT_EQ(GetSysTable17(), 0);
    E_MemCopy(table, &saved, 4);
}

}  // namespace
}  // namespace oxl::shared
