/*
 * Tests what goes and what stays when pages, branches, nets, buses and pictures are deleted from a
 * real kernel database, and what the explorer and the main window learn of it. The page tests
 * build a design, let the model build its tree, select a page node, script the answer to the
 * message box and then run the command. Other tests call the delete functions directly. The
 * kernel's current circuit and page decide where new objects land, so a test switches them before
 * it creates anything.
 */
#include "main/project/page_maintenance.h"
#include "main/project/pictures.h"
#include "main/project/project_helpers.h"
#include "main/project/tests/project_fixture.h"

namespace oxl::main::testing {
namespace {

using ui::Answer;
using ui::containing;

class PagesTest : public ProjectTest {
protected:
    // A picture item of the circuit and page in the project's picture array.
    static void addPicture(int32_t circuit, int32_t page) {
        // The page is kept in k3 and the circuit in k4; pictures() turns them round and gives
        // circuit first, then page.
        GraphicItemRecord r;
        r.kind = 7;
        r.width = 1000;
        r.gap = 1000;
        r.k3 = page;
        r.k4 = circuit;
        const int32_t item = I_MakeItem(r);
        // A failed ASSERT leaves just this helper, and the test that called it goes on.
        ASSERT_NE(item, 0);
        ASSERT_NE(OA_Add(DB_BitMapArray(), item), 0);
    }
    // Pairs come in array order, so the comparisons also check that the remaining pictures keep
    // their order.
    static std::vector<std::pair<int32_t, int32_t>> pictures() {
        std::vector<std::pair<int32_t, int32_t>> out;
        for (int32_t i = 1; i <= OA_GetCount(DB_BitMapArray()); ++i) {
            GraphicItemRecord r;
            I_ReadItem(OA_Object(DB_BitMapArray(), i), r);
            out.emplace_back(r.k4, r.k3);
        }
        return out;
    }

    // On the current page: two components joined by a wire of one net through a junction, and a third
    // component whose net also runs on another page (given by its branch there).
    struct Design {
        int32_t c1 = 0, c2 = 0, net = 0, branch = 0, junction = 0;
    };
    // Places the parts on the current page: two components 100000 apart, a junction halfway
    // between them and one branch that runs from node to junction to node. Calling it after
    // DB_SetCurPage decides which page owns the result.
    static Design wiredPair(int32_t x, const char* netName) {
        Design d;
        d.c1 = C_CreateComponent(0, "R1", 1, 0, 0, 0, x, 0, 0);
        d.c2 = C_CreateComponent(0, "R2", 1, 0, 0, 0, x + 100000, 0, 0);
        EXPECT_NE(d.c1, 0);
        EXPECT_NE(d.c2, 0);
        d.net = N_CreateNet(0, 5, netName);
        const int32_t n1 = N_CreateNode(d.net, 0, d.c1, 1, 0, 0);
        const int32_t n2 = N_CreateNode(d.net, 0, d.c2, 1, 0, 0);
        d.junction = J_CreateJunction(0, 3, x + 50000, 0);
        d.branch = B_CreateBranch(0, 1, d.net);
        EXPECT_NE(d.branch, 0);
        // Record kind 3 points to a node and kind 5 to a junction. These three records are the
        // recordCount of 3 checked after a deletion.
        B_InsertRecord(d.branch, -1, 3, n1);
        B_InsertRecord(d.branch, -1, 5, d.junction);
        B_InsertRecord(d.branch, -1, 3, n2);
        O_Mask(N_Node(d.net, n1), 2, 2);
        O_Mask(N_Node(d.net, n2), 2, 2);
        return d;
    }
};

TEST_F(PagesTest, DeletingAPageRemovesItsDesignAndKeepsTheRestConsistent) {
    addPage("SECOND");
    ASSERT_EQ(DB_SetCurPage(2), 2);
    const Design doomed = wiredPair(0, "GONE");
    // The id is built from circuit and page: (1 + 9) × 100 + 2 = 1002, made negative. It ties this
    // symbol to page 2 of circuit 1, and it must go with that page.
    ASSERT_NE(S_CreateSymbol(-((1 + 9) * 100 + 2), "@PGENOTES"), 0);
    ASSERT_EQ(DB_SetCurPage(1), 1);
    const Design kept = wiredPair(500000, "KEPT");
    // The other circuit also has a page 2 called SECOND, so a deletion that looked at the page
    // alone would hit it too.
    const int32_t other = addCircuit("CTRL", {"SECOND"});
    // Two pictures of the doomed page stand at the two ends of the array, with one of another page
    // and one of another circuit between them.
    addPicture(1, 2);
    addPicture(1, 1);
    addPicture(other, 2);
    addPicture(1, 2);

    // The explorer nodes are made from the database, so this comes after the design is complete.
    model->CreateHiers();
    model->BuildTree();
    selectNode(QStringLiteral("OX6_1_2"));
    host.schematicViewerRuns = true;
    // Drops what was sent while building, so the list below holds just the notices of the
    // deletion.
    host.notices.clear();
    // The box is answered while Act_Delpage runs, so the answer has to be waiting before the call.
    script.onMessageBox(containing("Delete Page: SECOND")).answer(Answer::Yes);
    model->Act_Delpage();

    EXPECT_EQ(OM_FindName(DB_PageMap(), "SECOND"), 0);
    EXPECT_EQ(OM_Object(DB_SchCompMap(), doomed.c1), 0);
    EXPECT_EQ(OM_Object(DB_SchCompMap(), doomed.c2), 0);
    EXPECT_EQ(OM_Object(DB_BranchMap(), doomed.branch), 0);
    EXPECT_EQ(OM_Object(DB_JunctMap(), doomed.junction), 0);
    EXPECT_EQ(OM_Object(DB_SymbMap(), -1002), 0);
    // The other page's design stays whole; the deleted page's net is gone (ids restart, so check by name).
    EXPECT_NE(OM_Object(DB_SchCompMap(), kept.c1), 0);
    EXPECT_NE(OM_Object(DB_BranchMap(), kept.branch), 0);
    // One net is left in the current circuit, the one of the kept design.
    EXPECT_EQ(OM_GetCount(DB_NetMap()), 1);
    KBranchRecord br;
    ASSERT_NE(B_ReadBranch(kept.branch, br), 0);
    EXPECT_EQ(br.recordCount, 3);
    // Only that circuit's pictures of that page went.
    EXPECT_EQ(pictures(), (std::vector<std::pair<int32_t, int32_t>>{{1, 1}, {other, 2}}));
    // MAINPAGE of the current circuit is current again; the explorer lost the page.
    EXPECT_EQ(model->state().CurPageName, QStringLiteral("MAINPAGE"));
    EXPECT_EQ(DB_CurPage(), 1);
    EXPECT_EQ(host.notices, (QStringList{QStringLiteral("route O2KSCHVIEWER,DP,MAINHIER,SECOND"),
                                         QStringLiteral("All,UP")}));
    // Circuit 1 has lost OX6_1_2, while circuit 2 keeps both of its page nodes. Within a circuit
    // the schematic and layout nodes come before the pages.
    EXPECT_EQ(treeKeys(), (QStringList{"OX1", "OX2", "OX3", "OX4_1", "OX5_1", "OX7_1", "OX6_1_1", "OX4_2",
                                       "OX5_2", "OX7_2", "OX6_2_1", "OX6_2_2"}));
}

TEST_F(PagesTest, MainPageIsNeverDeleted) {
    model->CreateHiers();
    model->BuildTree();
    selectNode(QStringLiteral("OX6_1_1"));
    // The box says why.
    script
        .onMessageBox(
            containing("Can't delete Page: MAINPAGE\r\nThe first page of a circuit is never deleted."))
        .answer(Answer::OK);
    model->Act_Delpage();
    EXPECT_NE(OM_FindName(DB_PageMap(), "MAINPAGE"), 0);
    // A refused deletion still tells the windows to refresh, once.
    EXPECT_EQ(host.notices, QStringList{QStringLiteral("All,UP")});
}

// Whatever the pages are called, a circuit's last page stays; another page goes, and the circuit's
// first page is current afterwards.
TEST_F(PagesTest, ACircuitsLastPageIsNeverDeletedWhateverItsName) {
    const struct {
        const char* first;   // the circuit's first page, renamed
        const char* second;  // nullptr: the circuit has one page
        const char* selected;
        bool deleted;
        const char* currentAfter;
    } cases[] = {{"FIRST", nullptr, "FIRST", false, "FIRST"},
                 {"FIRST", "SECOND", "SECOND", true, "FIRST"},
                 {"MAINPAGE", "SECOND", "SECOND", true, "MAINPAGE"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selected);
        // Each case needs its own project: the database of SetUp, or of the case before, is
        // dropped and the same model then works on the new one.
        DB_DiscardDataBase();
        std::string hier = "MAINHIER", page = "MAINPAGE";
        ASSERT_NE(DB_CreateDataBase("Untitled", hier, page), 0);
        ASSERT_NE(DB_SetCurHier(1), 0);
        ASSERT_NE(DB_SetCurPage(1), 0);
        // Renamed before the model reads the pages, so that the name MAINPAGE cannot be what
        // protects the page.
        O_Rename(DB_Page(1), c.first);
        if (c.second) addPage(c.second);
        model->CreateHiers();
        model->BuildTree();
        selectNode(c.second ? QStringLiteral("OX6_1_2") : QStringLiteral("OX6_1_1"));
        host.notices.clear();
        if (c.deleted)
            script.onMessageBox(containing(QStringLiteral("Delete Page: ") + QLatin1String(c.selected)))
                .answer(Answer::Yes);
        else
            script
                .onMessageBox(containing(QStringLiteral("Can't delete Page: ") + QLatin1String(c.selected) +
                                         QStringLiteral("\r\nA circuit keeps at least one page.")))
                .answer(Answer::OK);
        model->Act_Delpage();
        // One comparison covers both outcomes: the name must be gone exactly when the case expects
        // a deletion.
        EXPECT_EQ(OM_FindName(DB_PageMap(), c.selected) == 0, c.deleted);
        EXPECT_GE(OM_GetCount(DB_PageMap()), 1);
        EXPECT_EQ(model->state().CurPageName, QLatin1String(c.currentAfter));
        EXPECT_EQ(ObjectName(DB_Page(DB_CurPage())), QLatin1String(c.currentAfter));
        // Refused or done, the command sends exactly one refresh.
        EXPECT_EQ(host.notices.count(QStringLiteral("All,UP")), 1);
    }
}

TEST_F(PagesTest, ClearingAPageKeepsThePageAndOtherPagesDesign) {
    addPage("SECOND");
    ASSERT_EQ(DB_SetCurPage(2), 2);
    const Design cleared = wiredPair(0, "GONE");
    // Page 1 is current while page 2 gets cleared, which shows that the command returns to the
    // page it found.
    ASSERT_EQ(DB_SetCurPage(1), 1);
    const Design kept = wiredPair(500000, "KEPT");
    model->CreateHiers();
    model->BuildTree();
    selectNode(QStringLiteral("OX6_1_2"));
    script.onMessageBox(containing("Clean Page: SECOND")).answer(Answer::Yes);
    model->Act_ClearPage();
    // Unlike a deletion, clearing leaves the page itself in the map and takes just its design.
    EXPECT_NE(OM_FindName(DB_PageMap(), "SECOND"), 0);
    EXPECT_EQ(OM_Object(DB_SchCompMap(), cleared.c1), 0);
    EXPECT_EQ(OM_Object(DB_BranchMap(), cleared.branch), 0);
    EXPECT_EQ(OM_Object(DB_JunctMap(), cleared.junction), 0);
    EXPECT_NE(OM_Object(DB_SchCompMap(), kept.c2), 0);
    EXPECT_NE(OM_Object(DB_JunctMap(), kept.junction), 0);
    EXPECT_EQ(DB_CurPage(), 1);  // the page that was current before
}

TEST_F(PagesTest, AJunctionSharedByTwoBranchesStaysUntilTheLastGoes) {
    const int32_t net = N_CreateNet(0, 5, "N");
    const int32_t j = J_CreateJunction(0, 3, 0, 0);
    const int32_t a = J_CreateJunction(0, 3, 1000, 0);
    const int32_t b1 = B_CreateBranch(0, 1, net), b2 = B_CreateBranch(0, 1, net);
    // Both branches end at the same two junctions, so removing b1 must leave j for b2.
    B_InsertRecord(b1, -1, 5, j);
    B_InsertRecord(b1, -1, 5, a);
    B_InsertRecord(b2, -1, 5, j);
    B_InsertRecord(b2, -1, 5, a);
    DeleteBranch(b1);
    EXPECT_NE(OM_Object(DB_JunctMap(), j), 0);
    DeleteBranch(b2);
    EXPECT_EQ(OM_Object(DB_JunctMap(), j), 0);
    EXPECT_EQ(OM_Object(DB_BranchMap(), b2), 0);
}

TEST_F(PagesTest, AnUnusedBusMemberLeavesItsBusAndTheMemberTextsAreRewritten) {
    const int32_t bus = N_CreateBus(0, 0, "D");
    const int32_t gone = N_CreateNet(0, 13, "D0"), kept = N_CreateNet(0, 13, "D1");
    // D0 takes slot 0 of the bus and D1 slot 1.
    ASSERT_GE(N_SetBusMember(bus, gone, 0), 0);
    ASSERT_GE(N_SetBusMember(bus, kept, 1), 0);
    const int32_t branch = B_CreateBranch(0, 1, kept);
    B_InsertRecord(branch, -1, 5, J_CreateJunction(0, 3, 0, 0));
    B_InsertRecord(branch, -1, 5, J_CreateJunction(0, 3, 1000, 0));
    // The label shows an outdated 7. The rewrite must replace its text, link and attribute but
    // keep its place and style.
    const int32_t stale = I_MakeText(10, 20, 0, 60, 60, "7", 8, 35, 1);
    ASSERT_NE(OA_Add(B_BranchTextArray(branch), stale), 0);

    // D0 has no node and no branch, so it may go. D1 keeps slot 1 afterwards instead of moving up,
    // which is why its label reads 1 and not 0.
    EXPECT_TRUE(DeleteNetIfUnused(gone));
    int32_t slot = -1;
    EXPECT_EQ(N_FindBusMember(gone, slot), 0);
    EXPECT_EQ(N_FindBusMember(kept, slot), bus);
    const int32_t texts = B_BranchTextArray(branch);
    ASSERT_EQ(OA_GetCount(texts), 1);
    GraphicItemRecord r;
    ASSERT_EQ(I_ReadItem(OA_Object(texts, 1), r), 6);
    EXPECT_EQ(QByteArray(r.text), QByteArray("1"));  // member 2 shows 1
    EXPECT_EQ(r.link, 2);
    EXPECT_EQ(r.attribute, 9);
    EXPECT_EQ(r.x, 10);
    EXPECT_EQ(r.style1, 35);

    // A bus without members stays while a bus branch of it exists.
    const int32_t empty = N_CreateBus(0, 0, "E");
    const int32_t busBranch = B_CreateBranch(0, 3, empty);
    B_InsertRecord(busBranch, -1, 5, J_CreateJunction(0, 7, 0, 5000));
    EXPECT_FALSE(DeleteBusIfUnused(empty));
    // Takes the branch out of its map directly, without DeleteBranch, so that the bus is still
    // there for the next check.
    OM_Delete(DB_BranchMap(), busBranch);
    EXPECT_TRUE(DeleteBusIfUnused(empty));
}

TEST_F(PagesTest, ANetStaysWhileSomethingUsesIt) {
    const int32_t withNode = N_CreateNet(0, 5, "A");
    // A node counts as a use even though it belongs to no component.
    N_CreateNode(withNode, 0, 0, 0, 0, 0);
    const int32_t withTrace = N_CreateNet(0, 5, "B");
    ASSERT_NE(T_CreateTrace(0, 1, withTrace), 0);
    const int32_t unused = N_CreateNet(0, 5, "C");
    EXPECT_FALSE(DeleteNetIfUnused(withNode));
    EXPECT_FALSE(DeleteNetIfUnused(withTrace));
    EXPECT_TRUE(DeleteNetIfUnused(unused));
    EXPECT_EQ(OM_Object(DB_NetMap(), unused), 0);
}

TEST_F(PagesTest, PagePicturesAreMatchedByCircuitAndPage) {
    // Two matches next to each other catch a walk that steps past the item following a removed
    // one.
    addPicture(1, 5);
    addPicture(1, 5);
    addPicture(1, 6);
    addPicture(2, 5);
    addPicture(1, 5);
    DeletePagePictures(1, 5);
    EXPECT_EQ(pictures(), (std::vector<std::pair<int32_t, int32_t>>{{1, 6}, {2, 5}}));
    // A circuit without pictures leaves the array as it is.
    DeleteCircuitPictures(3);
    EXPECT_EQ(pictures().size(), 2u);
    DeleteCircuitPictures(1);
    EXPECT_EQ(pictures(), (std::vector<std::pair<int32_t, int32_t>>{{2, 5}}));
}

TEST_F(PagesTest, NextFreeNameAndUnknownPageErrors) {
    int32_t status = 1;
    QString name;
    ASSERT_NE(C_CreateComponent(0, "Unpck1", 1, 0, 0, 0, 0, 0, 0), 0);
    // Unpck1 is taken, so the count goes on to Unpck2. Status starts at 1 to show that the call
    // sets it.
    NextFreeName(status, DB_SchCompMap(), QStringLiteral("Unpck"), name);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(name, QStringLiteral("Unpck2"));
    script.onMessageBox(containing("Unknown Error")).answer(Answer::OK);
    // A code without a message of its own gives the general text, and the name passed along does
    // not appear in it.
    ShowPageError(ctx, 99, QStringLiteral("ignored"), QString());
    const ui::Shown& shown = script.record().back();
    EXPECT_EQ(shown.text, QStringLiteral("Unknown Error"));
    EXPECT_TRUE(shown.style & ui::mb::Critical);
}

}  // namespace
}  // namespace oxl::main::testing
