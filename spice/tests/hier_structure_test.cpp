// The hierarchy structure tree and its window on designs built through the kernel: shared and recursive
// sub-sheets, circuits not reached from the stack's top, a long name cut to the stack's 15 characters.
#include <gtest/gtest.h>

#include "oxlkrn/kernel.h"
#include "platform/forms/registry.h"
#include "platform/os/keys.h"
#include "platform/testkit/testkit.h"
#include "shared/designinfo/testing/tree_lines.h"
#include "shared/spicedata/demo_design.h"
#include "spice/browser/frmHierStructure.h"

namespace oxl::spice {
namespace {

using forms::TreeView;

class TestHost : public HierTreeHost {
public:
    explicit TestHost(shared::ModuleContext& ctx) : ctx_(ctx) {}
    shared::ModuleContext& context() override { return ctx_; }
    void ReadHierStack() override { ++reads; }
    QString StackTopName() override { return top; }
    QString top;
    int reads = 0;

private:
    shared::ModuleContext& ctx_;
};

class HierStructureTest : public testkit::PlatformTest {
protected:
    void SetUp() override {
        std::string circuitName = "TOP", page = "PAGE1";
        ASSERT_NE(DB_CreateDataBase("HIERTEST", circuitName, page), 0);
        top = DB_CurHier();
        spicedata::DemoBuilder b;
        const int32_t res = b.symbol(QStringLiteral("SPICE_R"), QStringLiteral("R,,"), 2);
        const int32_t subA = b.symbol(QStringLiteral("SPICE_A"), QStringLiteral("X,A,hierarchy"), 2);
        const int32_t subLone = b.symbol(QStringLiteral("SPICE_LONE"), QStringLiteral("X,LONE,hierarchy"), 2);
        const int32_t g = b.ground(), in = b.net(QStringLiteral("IN"));
        ASSERT_NE(b.component(QStringLiteral("XA1"), subA, {in, g}), 0);
        ASSERT_NE(b.component(QStringLiteral("R1"), res, {in, g}), 0);
        a = b.subSheet(QStringLiteral("A"), QStringLiteral("shared"),
                       {QStringLiteral("P1"), QStringLiteral("P2")});
        ASSERT_NE(a, 0);
        ASSERT_NE(b.component(QStringLiteral("RA"), res, {1, 2}), 0);
        // LONE is reached from nowhere; it uses A too and holds itself.
        lone = b.subSheet(QStringLiteral("LONE"), QString(), {QStringLiteral("Q1"), QStringLiteral("Q2")});
        ASSERT_NE(lone, 0);
        ASSERT_NE(b.component(QStringLiteral("XA2"), subA, {1, 2}), 0);
        ASSERT_NE(b.component(QStringLiteral("XL"), subLone, {1, 2}), 0);
        ASSERT_NE(DB_SetCurHier(top), 0);
        host = std::make_shared<TestHost>(ctx);
        host->top = QStringLiteral("TOP            ");  // as the stack stores it
    }
    void TearDown() override {
        ctx.forms().unloadAll();
        DB_DiscardDataBase();
        PlatformTest::TearDown();
    }
    static QStringList lines(TreeView& tree) { return designinfo::testing::TreeLines(tree); }
    shared::ModuleContext ctx{QStringLiteral("O2KSPCED"), QStringLiteral("O2Kspced"), platform};
    std::shared_ptr<TestHost> host;
    int32_t top = 0, a = 0, lone = 0;
};

TEST_F(HierStructureTest, SharedAndRecursiveCircuitsAndTheUnreachedOnes) {
    frmHierStructure& f = ShowHierStructure(host, nullptr);
    EXPECT_EQ(host->reads, 1);
    EXPECT_EQ(f.caption(), "Hierarchy Structure");
    const QStringList expected = {
        "TOP ( Current hierarchy stack )|CURHIER",
        "  XA1 ( A )|SUBHIER",
        "    RA|SCOMP",
        "  R1|SCOMP",
        "LONE ( Other hierarchy )|HIER",
        "  XA2 ( A )|SUBHIER",
        "    RA|SCOMP",
        "  XL ( LONE )  ( Recursive hierarchy! )|SUBHIER",
    };
    EXPECT_EQ(lines(*f.tvwHierStructure), expected);
    // Tags carry the circuit that holds the node's component; colours mark the current root and sub-sheets.
    TreeView::Node* root = f.tvwHierStructure->NodeAt(1);
    QString kind;
    int32_t id = 0;
    ASSERT_TRUE(SplitHierTag(root->Tag, kind, id));
    EXPECT_EQ(id, top);
    EXPECT_EQ(root->ForeColor(), 0xFF0000u);
    EXPECT_EQ(root->Image().toString(), "ST_CURCIR");
    TreeView::Node* ra = root->Child()->Child();
    ASSERT_TRUE(SplitHierTag(ra->Tag, kind, id));
    EXPECT_EQ(id, a);
    EXPECT_EQ(root->Child()->ForeColor(), 0x0000FFu);
    EXPECT_EQ(root->Child()->Image().toString(), "ST_SUB");
    EXPECT_EQ(DB_CurHier(), top);  // the walk leaves the user's circuit current
    // No visit mark is left behind.
    EXPECT_EQ(OM_FindMask(DB_HierarchyMap(), 512, 512), 0);

    // Showing it again keeps the tree: no new read of the stack.
    ShowHierStructure(host, nullptr);
    EXPECT_EQ(host->reads, 1);
}

TEST_F(HierStructureTest, StackTopDecidesTheCurrentRoot) {
    forms::ImageList images;
    FillHierImages(images);
    TreeView tree;
    DisplayCurHierStructure(ctx, tree, images, QStringLiteral("LONE"));
    const QStringList got = lines(tree);
    ASSERT_FALSE(got.isEmpty());
    EXPECT_EQ(got.first(), "LONE ( Current hierarchy stack )|CURHIER");
    // TOP is not reached from LONE; A is, so it has no root of its own.
    EXPECT_TRUE(got.contains("TOP ( Other hierarchy )|HIER"));
    EXPECT_FALSE(got.contains("A ( Other hierarchy )|HIER"));
    // An unknown top: every circuit not reached from another is a root of its own, none is current.
    DisplayCurHierStructure(ctx, tree, images, QStringLiteral("NOSUCH"));
    EXPECT_EQ(lines(tree).first(), "TOP ( Other hierarchy )|HIER");
    EXPECT_EQ(images.Count(), 4);
}

TEST_F(HierStructureTest, LongNameOnTheStackFindsItsOneCircuit) {
    const int32_t hmap = DB_HierarchyMap();
    ASSERT_NE(O_Rename(OM_Object(hmap, lone), "LONGCIRCUITNAME1"), 0);  // 16 characters
    EXPECT_EQ(FindStackTopCircuit(QStringLiteral("LONGCIRCUITNAME")), lone);
    EXPECT_EQ(FindStackTopCircuit(QStringLiteral("LONGCIRCUITNAME1")), lone);
    EXPECT_EQ(FindStackTopCircuit(QStringLiteral("LONGCIRC")), 0);  // a short name is matched exactly only
    // Two circuits that begin alike: the stack name decides nothing.
    ASSERT_NE(O_Rename(OM_Object(hmap, a), "LONGCIRCUITNAME2"), 0);
    EXPECT_EQ(FindStackTopCircuit(QStringLiteral("LONGCIRCUITNAME")), 0);
    EXPECT_EQ(FindStackTopCircuit(QString()), 0);
}

TEST_F(HierStructureTest, WindowSnapsToItsMinimumClosesOnEscapeAndKeepsItsPlace) {
    frmHierStructure& f = ShowHierStructure(host, nullptr);
    f.moveForm(600, 600, 1200, 8000);
    EXPECT_GE(f.width(), 3000 - 15);
    EXPECT_GE(f.height(), 7900);
    f.moveForm(900, 750, 5000, 4500);
    const double left = f.left(), width = f.width();
    int key = os::vk::Escape, shift = 0;
    f.Form_KeyDown(key, shift);
    EXPECT_EQ(ctx.forms().find<frmHierStructure>(), nullptr);
    frmHierStructure& again = ShowHierStructure(host, nullptr);
    EXPECT_NEAR(again.left(), left, 30);
    EXPECT_NEAR(again.width(), width, 30);
    EXPECT_EQ(host->reads, 2);
}

TEST(HierTagTest, SplitsKindAndCircuit) {
    QString kind;
    int32_t id = 0;
    EXPECT_TRUE(SplitHierTag(QStringLiteral("SUBHIER**@##42"), kind, id));
    EXPECT_EQ(kind, "SUBHIER");
    EXPECT_EQ(id, 42);
    EXPECT_FALSE(SplitHierTag(QStringLiteral("SUBHIER42"), kind, id));
    EXPECT_FALSE(SplitHierTag(QStringLiteral("OTHER**@##4"), kind, id));
    EXPECT_FALSE(SplitHierTag(QStringLiteral("HIER**@##x"), kind, id));
}

}  // namespace
}  // namespace oxl::spice
