/*
 * Checks the project explorer from its node model, through the tree control built from it, to the
 * events that come back. CreateHiers fills the model from the database and BuildTree then shows it
 * in the tree, so tests that look at tree nodes call them in that order. Node keys tie the sides
 * together: OX and a family number, then the circuit's position, then for pages the page's
 * position. Clicking a node sends its key back to the model, which changes the current names or
 * asks its host for a new task list.
 */
#include <QMimeData>
#include <QUrl>

#include "main/project/tests/project_fixture.h"
#include "platform/forms/controls/data_object.h"

namespace oxl::main::testing {
namespace {

using ExplorerTest = ProjectTest;

TEST_F(ExplorerTest, ANewProjectShowsSevenNodesInOrder) {
    model->CreateHiers();
    model->BuildTree();
    // The order is not that of the numbers: the layout node OX7_1 comes before the page OX6_1_1.
    EXPECT_EQ(treeKeys(), (QStringList{"OX1", "OX2", "OX3", "OX4_1", "OX5_1", "OX7_1", "OX6_1_1"}));
    EXPECT_EQ(nodeText(QStringLiteral("OX3")), QStringLiteral("Project [ Untitled ]"));
    EXPECT_EQ(nodeText(QStringLiteral("OX4_1")), QStringLiteral("Circuit [ MAINHIER ]"));
    EXPECT_EQ(nodeText(QStringLiteral("OX6_1_1")), QStringLiteral("Page [ MAINPAGE ]"));
    EXPECT_TRUE(tree.Nodes(QStringLiteral("OX5_1"))->Expanded());
}

TEST_F(ExplorerTest, TheSimulatorsFlatCircuitIsNotListed) {
    // This circuit has the fixed id -100 and is a real entry of the hierarchy map, so the explorer
    // has to leave it out itself. CTRL then takes position 2 with no gap.
    ASSERT_EQ(DB_CreateHierarchy(-100, "$$MM_FLAT_CIRCUIT$$"), -100);
    addCircuit("CTRL", {});
    model->CreateHiers();
    model->BuildTree();
    EXPECT_EQ(model->explorer().circuitCount(), 2);
    EXPECT_EQ(model->explorer().circuitName(1), QStringLiteral("MAINHIER"));
    EXPECT_EQ(model->explorer().circuitName(2), QStringLiteral("CTRL"));
    EXPECT_EQ(DB_CurHier(), 1);
}

TEST_F(ExplorerTest, TheSelectionSurvivesARebuildByKey) {
    addPage("P2");
    addPage("P3");
    model->CreateHiers();
    model->BuildTree();
    selectNode(QStringLiteral("OX6_1_2"));
    // The arguments are circuit and page, counted from 1. Removing MAINPAGE moves P2 to OX6_1_1
    // and P3 to OX6_1_2. The selection follows the key, so it now rests on P3 although P2 was
    // selected.
    model->explorer().RecreatePagestruct(1, 1);
    model->BuildTree();
    ASSERT_NE(tree.SelectedItem(), nullptr);
    EXPECT_EQ(tree.SelectedItem()->Key(), QStringLiteral("OX6_1_2"));
    EXPECT_EQ(tree.SelectedItem()->Text(), QStringLiteral("Page [ P3 ]"));
    model->explorer().RecreatePagestruct(1, 1);
    model->BuildTree();
    // The second removal leaves P3 alone as OX6_1_1. The remembered key OX6_1_2 no longer exists,
    // so nothing is selected.
    EXPECT_EQ(tree.SelectedItem(), nullptr);
}

TEST_F(ExplorerTest, RecreatePagestructMovesLaterPagesUpAndRenumbersThem) {
    addCircuit("TWO", {"B", "C", "D"});
    model->CreateHiers();
    ExplorerModel& m = model->explorer();
    // Circuit TWO has the pages MAINPAGE, B, C and D, and page 2 is B. C and D each move up one
    // place and get the key of that place, so C changes from OX6_2_3 to OX6_2_2.
    m.RecreatePagestruct(2, 2);
    // This is a reference into the model, so the size check after the next removal sees the change
    // without fetching the list again.
    const auto& pages = m.Tree.front().Circuits[1].Schematic.Pages;
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0].Key, QStringLiteral("OX6_2_1"));
    EXPECT_EQ(pages[1].Key, QStringLiteral("OX6_2_2"));
    EXPECT_EQ(pages[1].ObjectName, QStringLiteral("C"));
    EXPECT_EQ(pages[2].Key, QStringLiteral("OX6_2_3"));
    EXPECT_EQ(pages[2].ObjectName, QStringLiteral("D"));
    m.RecreatePagestruct(2, 3);  // the last page: nothing moves
    EXPECT_EQ(pages.size(), 2u);
    EXPECT_EQ(m.Tree.front().Circuits[0].Schematic.Pages.size(), 1u);
}

TEST_F(ExplorerTest, SetDatabaseInfoIgnoresOtherKeysAndIsRepeatable) {
    ExplorerModel& m = model->explorer();
    ExplorerNode stray;
    stray.Key = QStringLiteral("OX8");
    stray.Caption = QStringLiteral("stray");
    // The stray template shifts those after it by one place. The right results below show that
    // templates are found by key, not by position.
    m.ProfileNodes.insert(m.ProfileNodes.begin() + 3, stray);
    m.SetDatabaseInfo();
    // A second call must replace what the first one set; if it added to it, there would be two
    // circuits here.
    m.SetDatabaseInfo();
    EXPECT_EQ(m.RootInfo.Key, QStringLiteral("OX1"));
    EXPECT_EQ(m.TopInfo.Caption, QStringLiteral("Libraries and tools"));
    ASSERT_EQ(m.Tree.front().Circuits.size(), 1u);
    EXPECT_EQ(m.Tree.front().Info.Key, QStringLiteral("OX3"));
    EXPECT_EQ(m.Tree.front().Circuits[0].Layout.Key, QStringLiteral("OX7"));
}

TEST_F(ExplorerTest, CircuitNodesMakeTheirCircuitCurrentOnItsMainPage) {
    addCircuit("CTRL", {"IO"});
    model->CreateHiers();
    model->BuildTree();
    // Building the explorer may already have sent notices, so the list is emptied to count only
    // those of the calls below.
    host.notices.clear();
    model->CalcHierDetails(QStringLiteral("OX5_1"));  // the current circuit: nothing happens
    EXPECT_TRUE(host.notices.isEmpty());
    model->CalcHierDetails(QStringLiteral("OX6_2_1"));  // a page node is no circuit node
    EXPECT_EQ(DB_CurHier(), 1);
    // A layout node stands for its circuit as much as the circuit node does. The switch goes to
    // MAINPAGE even though the circuit also has a page IO.
    model->CalcHierDetails(QStringLiteral("OX7_2"));
    EXPECT_EQ(model->state().CurHierName, QStringLiteral("CTRL"));
    EXPECT_EQ(model->state().CurPageName, QStringLiteral("MAINPAGE"));
    EXPECT_EQ(DB_CurHier(), model->state().CurHierId);
    // One notice in all, so neither of the two earlier calls sent any.
    EXPECT_EQ(host.notices, QStringList{QStringLiteral("All,UP")});
}

TEST_F(ExplorerTest, PageNodesGiveTheirNamesWithoutChangingTheCurrentIds) {
    addPage("P2");
    model->CreateHiers();
    model->SetProjectCaption();
    const int32_t page = model->state().CurPageId;
    EXPECT_TRUE(model->CalcPageDetails(QStringLiteral("OX6_1_2")));
    EXPECT_EQ(model->state().CurPageName, QStringLiteral("P2"));
    // Only the name follows the node. The id still belongs to the page that is really current, so
    // the two may differ after this call.
    EXPECT_EQ(model->state().CurPageId, page);
    EXPECT_FALSE(model->CalcPageDetails(QStringLiteral("OX4_1")));
}

TEST_F(ExplorerTest, UpdatePrjtreeNameRenewsOnlyTheProjectNode) {
    model->CreateHiers();
    model->BuildTree();
    O_Rename(DB_DataBase(), "Renamed");
    model->UpdatePrjtreeName();
    EXPECT_EQ(nodeText(QStringLiteral("OX3")), QStringLiteral("Project [ Renamed ]"));
    // The count is unchanged, so the node's text was renewed in place and no node was added or
    // lost.
    EXPECT_EQ(tree.NodeCount(), 7);
}

TEST(ExplorerDrop, OnlyOneProjectFileMayBeDropped) {
    // 1 accepts the drop and 0 refuses it. The extension counts in any letter case, and two
    // project files are refused even though each alone would do.
    EXPECT_EQ(ProjectModel::DragEffect({QStringLiteral("/tmp/a.opb")}), 1);
    EXPECT_EQ(ProjectModel::DragEffect({QStringLiteral("/tmp/a.TXT")}), 0);
    EXPECT_EQ(ProjectModel::DragEffect({QStringLiteral("/tmp/a.OPB"), QStringLiteral("/tmp/b.OPB")}), 0);
    EXPECT_EQ(ProjectModel::DragEffect({}), 0);
}

// Counts the task list and popup requests a model makes, and leaves all other host calls to
// RecordingHost.
class CountingHost : public RecordingHost {
public:
    int taskLists = 0, popups = 0;
    void CreateTaskList() override { ++taskLists; }
    void CreateTaskPopup() override { ++popups; }
};

TEST_F(ExplorerTest, NodeEventsRebuildTheTaskListOnlyForAnotherFamily) {
    CountingHost counting;
    ProjectModel m(ctx, counting);
    m.NodeEvent(QStringLiteral("OX6_1_1"));
    // The family is the key up to its first underscore, OX6 for both pages, so moving between them
    // keeps the task list.
    m.NodeEvent(QStringLiteral("OX6_1_2"));
    EXPECT_EQ(counting.taskLists, 1);
    EXPECT_EQ(m.state().SelectedNodeKey, QStringLiteral("OX6"));
    // Button 2 asks for the popup along with the next node event. That event uses the button up,
    // so the repeated OX4_1 below brings no second popup.
    m.setLastMouseButton(2);
    m.NodeEvent(QStringLiteral("OX4_1"));
    EXPECT_EQ(counting.taskLists, 2);
    EXPECT_EQ(counting.popups, 1);
    m.NodeEvent(QStringLiteral("OX4_1"));
    EXPECT_EQ(counting.popups, 1);
}

TEST_F(ExplorerTest, TheTreesEventsReachTheModel) {
    CountingHost counting;
    ProjectModel m(ctx, counting);
    m.setExplorerTree(&tree);
    m.attachExplorerEvents(tree);
    // This model is separate from the fixture's and starts without templates. They must be in
    // place before SetDatabaseInfo, which picks its nodes from them.
    m.explorer().ProfileNodes = ProfileTemplates();
    m.SetDatabaseInfo();
    m.CreateHiers();
    m.BuildTree();
    // The press comes before the click, as in the real control, because the click itself does not
    // say which button was used.
    emit tree.MouseDown(2, 0, 1, 1);
    emit tree.NodeClick(tree.Nodes(QStringLiteral("OX7_1")));
    EXPECT_EQ(m.state().SelectedNodeKey, QStringLiteral("OX7"));
    EXPECT_EQ(counting.popups, 1);

    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/x.txt"))});
    forms::DataObject data(mime);
    // The starting value 5 is neither answer, so a 0 afterwards proves that the handler wrote it.
    int effect = 5;
    emit tree.OLEDragOver(data, effect, 1, 0, 0, 0, 0);
    EXPECT_EQ(effect, 0);
    // The same data object is used again, so it has to read the changed URLs and not the ones it
    // was made with.
    mime.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/x.Opb"))});
    emit tree.OLEDragOver(data, effect, 1, 0, 0, 0, 0);
    EXPECT_EQ(effect, 1);
}

}  // namespace
}  // namespace oxl::main::testing
