// Sub-sheet walks on the sample project: the tree, the recursion test with a planned assignment, and the
// symbol that stands for a circuit.
#include <gtest/gtest.h>

#include "oxlkrn/kernel.h"
#include "shared/spicedata/demo_design.h"
#include "shared/spicedata/hierarchy.h"
#include "shared/spicedata/spice_tag.h"
#include "spice/tests/fixtures/spice_demo.h"

using namespace oxl::spicedata;

namespace {

class HierarchyTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(BuildSpiceDemoForTest()); }
    void TearDown() override { DB_DiscardDataBase(); }
    static int32_t circuit(const char* name) { return OM_FindName(DB_HierarchyMap(), name); }
};

TEST_F(HierarchyTest, TreeListsEachUseOfASubSheet) {
    const int32_t keep = DB_CurHier();
    bool recursive = true;
    std::vector<HierTreeRow> rows;
    BuildHierTreeText(false, circuit("SUBTEST"), recursive, rows);
    EXPECT_FALSE(recursive);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].ComponentName, "--->");
    EXPECT_EQ(rows[1].ComponentName, "X1");
    EXPECT_EQ(rows[1].SubHierarchyName, "DIVIDER");
    EXPECT_EQ(rows[2].ComponentName, "X2");
    EXPECT_EQ(DB_CurHier(), keep);
    BuildHierTreeText(true, circuit("SUBTEST"), recursive, rows);
    EXPECT_EQ(rows.size(), 9u);  // the head; V1; X1 with RA, RB below it; X2 with RA, RB; U1
    BuildHierTreeText(true, -100, recursive, rows);
    EXPECT_TRUE(rows.empty());
}

TEST_F(HierarchyTest, PlannedAssignmentThatClosesALoopIsFound) {
    const int32_t subtest = circuit("SUBTEST"), divider = circuit("DIVIDER");
    EXPECT_FALSE(CheckHierarchyRecursion(subtest, 0, 0, 0));
    // Making RA of DIVIDER stand for SUBTEST would put SUBTEST below itself.
    ASSERT_NE(DB_SetCurHier(divider), 0);
    const int32_t ra = OM_FindName(DB_SchCompMap(), "RA");
    ASSERT_NE(ra, 0);
    EXPECT_TRUE(CheckHierarchyRecursion(subtest, divider, ra, subtest));
    EXPECT_FALSE(CheckHierarchyRecursion(subtest, divider, ra, circuit("AMPLIFIER")));
}

TEST_F(HierarchyTest, SymbolStandingForACircuit) {
    const int32_t sym = FindHierarchySymbol(circuit("DIVIDER"));
    KSymbolRecord rec;
    ASSERT_NE(S_ReadSymbol(sym, rec), 0);
    EXPECT_STREQ(rec.name, "SPICE_DIVIDER");
    EXPECT_EQ(FindHierarchySymbol(circuit("AMPLIFIER")), 0);
    int32_t h = -1, from = -1;
    QString name;
    ASSERT_NE(DB_SetCurHier(circuit("SUBTEST")), 0);
    const int32_t x1 = OM_FindName(DB_SchCompMap(), "X1");
    FindSubHierarchy(h, name, from, x1, sym);
    EXPECT_EQ(h, circuit("DIVIDER"));
    EXPECT_EQ(name, "DIVIDER");
    EXPECT_EQ(from, 0);
}

// The tag's kind and source are read without blanks in any case, the circuit's name trimmed of white space;
// anything else stands for no circuit.
TEST_F(HierarchyTest, SubSheetTagsAsTheyAreRead) {
    const struct {
        const char16_t* tag;
        bool divider;
    } cases[] = {
        {u"X,DIVIDER,hierarchy", true},
        {u" x , DIVIDER ,Hier Archy", true},
        {u"X,\tDIVIDER\u00A0,HIERARCHY,more,fields", true},
        {u"X,DIVIDER", false},
        {u"X,DIVIDER,", false},
        {u",DIVIDER,hierarchy", false},
        {u"XX,DIVIDER,hierarchy", false},
        {u"Y,DIVIDER,hierarchy", false},
        {u"X,DIVIDER,hierarchys", false},
        {u"X,DIVIDER,hierarch", false},
        {u"X,DIVIDER,hierarchy\u00A0", false},  // only blanks are taken out there
        {u"\u00D7,DIVIDER,hierarchy", false},
        {u"X,NOSUCH,hierarchy", false},
        {u"X,DIVI DER,hierarchy", false},
        {u"R,,", false},
        {u"", false},
    };
    ASSERT_NE(DB_SetCurHier(circuit("SUBTEST")), 0);
    DemoBuilder b;
    const int32_t a = b.net(QStringLiteral("TAGA")), c = b.net(QStringLiteral("TAGB"));
    int n = 0;
    for (const auto& k : cases) {
        const QString tag = QString::fromUtf16(k.tag);
        SCOPED_TRACE(tag.toStdString());
        ++n;
        const int32_t sym = b.symbol(QStringLiteral("TAGSYM%1").arg(n), tag, 2);
        const int32_t comp = b.component(QStringLiteral("XT%1").arg(n), sym, {a, c});
        ASSERT_NE(comp, 0);
        int32_t h = -1, from = -1;
        QString name = QStringLiteral("stale");
        FindSubHierarchy(h, name, from, comp, sym);
        EXPECT_EQ(h, k.divider ? circuit("DIVIDER") : 0);
        EXPECT_EQ(name, k.divider ? QStringLiteral("DIVIDER") : QString());
        EXPECT_EQ(from, 0);
    }
}

TEST_F(HierarchyTest, AssignmentsKeptOnSymbolsMoveOntoTheirComponents) {
    // An older design: the symbol named as its circuit carries the sub-sheet tag and the node numbers.
    const int32_t subtest = circuit("SUBTEST"), divider = circuit("DIVIDER");
    ASSERT_NE(DB_SetCurHier(subtest), 0);
    DemoBuilder b;
    const int32_t old = b.symbol(QStringLiteral("DIVIDER"), QStringLiteral("X,,hierarchy"), 2);
    const int32_t orphan = b.symbol(QStringLiteral("NOSUCH"), QStringLiteral("X,,hierarchy"), 2);
    const int32_t a = b.net(QStringLiteral("OLDA")), c = b.net(QStringLiteral("OLDB"));
    const int32_t x9 = b.component(QStringLiteral("X9"), old, {a, c});
    const int32_t x8 = b.component(QStringLiteral("X8"), orphan, {a, c});
    ASSERT_NE(DB_SetCurHier(circuit("MAINHIER")), 0);
    const int32_t keep = DB_CurHier();
    std::vector<std::pair<int32_t, int32_t>> cleared;
    CheckHierarchySymbols([&](int32_t comp, int32_t circ) { cleared.push_back({comp, circ}); }, 32);
    EXPECT_EQ(DB_CurHier(), keep);
    EXPECT_EQ(cleared, (std::vector<std::pair<int32_t, int32_t>>{{x9, subtest}}));
    ASSERT_NE(DB_SetCurHier(subtest), 0);
    EXPECT_TRUE(oxl::spice::ComponentSubcircuitTag(x9).startsWith(QStringLiteral("X,DIVIDER,hierarchy")))
        << oxl::spice::ComponentSubcircuitTag(x9).toStdString();
    EXPECT_TRUE(oxl::spice::ItemListSpiceTag(S_SymbolItemArray(old)).isEmpty());
    EXPECT_EQ(OA_SearchMask(S_SymbolItemArray(old), 1, 32), 0);  // node numbers gone too
    // The component resolves as the sub-sheet, its pins in node order.
    SpiceDefinition def;
    std::vector<NodeDefinition> nodes;
    ASSERT_EQ(ReadComponentSpiceDef(x9, def, nodes), 0);
    EXPECT_EQ(def.Source, "hierarchy");
    EXPECT_EQ(def.ParamCount, divider);
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(nodes[1].Entry, 1);
    EXPECT_EQ(nodes[2].Entry, 2);
    // No circuit of that name: the symbol keeps its tag and its component gets none.
    EXPECT_FALSE(oxl::spice::ItemListSpiceTag(S_SymbolItemArray(orphan)).isEmpty());
    EXPECT_TRUE(oxl::spice::ComponentSubcircuitTag(x8).isEmpty());
}

}  // namespace
