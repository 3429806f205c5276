// The design context: caption, special symbols, page outline frame and the kernel tables.
#include <gtest/gtest.h>

#include <cstring>

#include "oxlkrn/kernel.h"
#include "spice/data/design_context.h"
#include "spice/tests/fixtures/spice_fixture.h"

namespace oxl::spice::testing {
namespace {

// Checks what loading the design context derives from the kernel database and leaves in the shared
// model m. Each test first prepares kernel state through the fixture's builder or by writing
// system tables directly, then calls a loader and compares m with it. The loaders take a snapshot,
// so a later kernel change shows in m only after another call.
class DesignContextTest : public SpiceTest {};

TEST_F(DesignContextTest, ContextCaptionAndSpecialSymbols) {
    build.page("SECOND");
    int32_t db = 0;
    ASSERT_TRUE(LoadDesignContext(m, db));
    EXPECT_EQ(db, DB_DataBase());
    EXPECT_EQ(m.CurHierName, QStringLiteral("MAINHIER"));
    EXPECT_EQ(m.CurPageName, QStringLiteral("SECOND"));
    EXPECT_EQ(m.PageOutlineBranch, -100 - m.CurPageId);
    const int32_t h = m.CurHierId, p = m.CurPageId;
    // The ids are negative and derived from the circuit and page ids: with h = 1 and p = 2 this
    // one is -401 and the page notes symbol is -1002.
    EXPECT_EQ(m.CopParSymbol, -400 - h);
    EXPECT_EQ(m.DesignNotesSymbol, -100 - h);
    EXPECT_EQ(m.PageNotesSymbol, -((h + 9) * 100 + p));
    EXPECT_EQ(m.AgapMskSymbol, -800 - h);
    KSymbolRecord rec{};
    ASSERT_NE(S_ReadSymbol(m.CopParSymbol, rec), 0);
    EXPECT_STREQ(rec.name, "@COPPAR");
    EXPECT_NE(O_GetStatus(S_Symbol(m.CopParSymbol)) & 2, 0);
    EXPECT_NE(O_GetStatus(S_Symbol(m.AgapMskSymbol)) & 2, 0);
    // A second load makes nothing new and masks again.
    const int32_t count = OM_GetCount(DB_SymbMap());
    // Clears the bit the first load set; otherwise the check after the second load would pass on
    // the old state.
    O_Mask(S_Symbol(m.CopParSymbol), 0, 2);
    ASSERT_TRUE(LoadDesignContext(m, db));
    EXPECT_EQ(OM_GetCount(DB_SymbMap()), count);
    EXPECT_NE(O_GetStatus(S_Symbol(m.CopParSymbol)) & 2, 0);
    EXPECT_EQ(HierarchyCaption(ctx, m.CurHierName),
              QStringLiteral("Oxlen 2000 - OxSpice Simulator (hier: MAINHIER)"));
}

TEST_F(DesignContextTest, NoDesignAndTheFlatCircuit) {
    DB_DiscardDataBase();
    // Starts nonzero so that the 0 expected below proves the failed load wrote it.
    int32_t db = 7;
    m.CurHierName = QStringLiteral("KEEP");
    EXPECT_FALSE(LoadDesignContext(m, db));
    EXPECT_EQ(db, 0);
    EXPECT_EQ(m.CurHierName, QStringLiteral("KEEP"));
    // Without a design circuit no special symbol is made (and none with id 0).
    std::string circuit = "MAINHIER", page = "MAINPAGE";
    ASSERT_NE(DB_CreateDataBase("SPICE", circuit, page), 0);
    const int32_t before = OM_GetCount(DB_SymbMap());
    // The id formula would give -400 for circuit 0, so the zeros expected below show that no id is
    // derived at all.
    m.CurHierId = 0;
    CreateSpecialSymbols(m);
    EXPECT_EQ(m.CopParSymbol, 0);
    EXPECT_EQ(m.PageNotesSymbol, 0);
    EXPECT_EQ(OM_GetCount(DB_SymbMap()), before);
    EXPECT_EQ(S_Symbol(0), 0);
}

TEST_F(DesignContextTest, PageOutlineFrame) {
    int32_t db = 0;
    ASSERT_TRUE(LoadDesignContext(m, db));
    GetBranchFrame(m);
    EXPECT_FALSE(m.FormatFrameValid);
    EXPECT_EQ(m.FormatWidth, 0);
    // The arguments are two corners, not a corner and a size: 210 - 10 gives the width 200, 170 -
    // 20 the height 150.
    build.outline(10 * kMm, 20 * kMm, 210 * kMm, 170 * kMm);
    GetBranchFrame(m);
    EXPECT_TRUE(m.FormatFrameValid);
    EXPECT_EQ(m.FormatFrame.x1, 10 * kMm);
    EXPECT_EQ(m.FormatFrame.y1, 20 * kMm);
    EXPECT_EQ(m.FormatWidth, 200 * kMm);
    EXPECT_EQ(m.FormatHeight, 150 * kMm);
}

TEST_F(DesignContextTest, KernelTablesWithBadIndexesStayInside) {
    // Entry 0 is the index of the current entry, counted from 1 in this same array: 3 picks 300.
    int32_t grid[14] = {3, 100, 200, 300, 400, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    std::memcpy(E_SysTable(3), grid, sizeof grid);
    int32_t precision[32] = {};
    // Selects entry 2, which is 0, and the load is expected to replace that with 25400.
    precision[0] = 2;
    std::memcpy(E_SysTable(20), precision, sizeof precision);
    LoadKernelTables(m);
    EXPECT_EQ(m.tables.GridSpacing, 300);
    EXPECT_EQ(m.tables.GridTable[14], 3);
    EXPECT_EQ(m.tables.Precision, 25400);  // current entry 0
    EXPECT_EQ(m.tables.TextSizeTable[0], 15240);
    EXPECT_EQ(m.tables.DragColour, 191);
    // An index beyond the table does not read outside it.
    grid[0] = 99;
    std::memcpy(E_SysTable(3), grid, sizeof grid);
    // A negative index falls back to entry 1 as well, hence 45000.
    int32_t angle[7] = {-5, 45000, 90000, 0, 0, 0, 0};
    std::memcpy(E_SysTable(7), angle, sizeof angle);
    LoadKernelTables(m);
    EXPECT_EQ(m.tables.GridSpacing, 100);
    EXPECT_EQ(m.tables.AngleSnap, 45000);
}

TEST_F(DesignContextTest, ServerPathLosesOnlyBlanks) {
    // The tab shields nothing but itself: the blank after it goes, while the tab and the inner
    // blank stay, which a general whitespace trim would not give.
    m.ServerPath = QStringLiteral("  /opt/ox len\t ");
    InitServerPath(m);
    EXPECT_EQ(m.ProgramFolder, QStringLiteral("/opt/ox len\t"));
}

}  // namespace
}  // namespace oxl::spice::testing
