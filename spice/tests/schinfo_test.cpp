// The design browser on the sample design: each tab's entries, counts and captions, both sort orders, the
// remembered entry, the find box, the layout limits and the saved placement.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QWindow>

#include "oxlkrn/kernel.h"
#include "oxlkrn/records.h"
#include "platform/forms/geometry.h"
#include "platform/forms/registry.h"
#include "platform/os/keys.h"
#include "platform/testkit/testkit.h"
#include "shared/spicedata/demo_design.h"
#include "spice/browser/SchInfo.h"
#include "spice/tests/fixtures/spice_demo.h"

namespace oxl::spice {
namespace {

class InfoHost : public DesignInfoHost {
public:
    explicit InfoHost(shared::ModuleContext& ctx) : ctx_(ctx) {}
    shared::ModuleContext& context() override { return ctx_; }
    void ReadHierStack() override {}
    QString StackTopName() override { return QStringLiteral("MAINHIER"); }
    QString HierarchyPathPrefix(int flag) override { return prefix; }
    void ShowKernelError(int code, const QString& text) override {
        errors << QString::number(code) + u' ' + text;
    }
    void ZoomOnComponent(const QString& name) override { zoomed << name; }
    QString prefix;
    QStringList errors, zoomed;

private:
    shared::ModuleContext& ctx_;
};

class SchInfoTest : public testkit::PlatformTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(spicedata::BuildSpiceDemoForTest());
        host = std::make_shared<InfoHost>(ctx);
    }
    void TearDown() override {
        ctx.forms().unloadAll();
        DB_DiscardDataBase();
        PlatformTest::TearDown();
    }
    static QStringList entries(SchInfo& f) {
        QStringList out;
        for (int i = 0; i < f.F_List->ListCount(); ++i) out << f.F_List->List(i);
        return out;
    }
    static void tab(SchInfo& f, int n) {
        f.tabInfo->setSelectedItem(n);
        f.tabInfo_Click();
        ASSERT_EQ(f.CurTab, n);
    }
    static int32_t comp(const char* name) { return OM_FindName(DB_SchCompMap(), name); }
    static QString pageOf(const char* name) {
        KComponentRecord rec;
        C_ReadComponent(comp(name), rec);
        const char* page = O_GetName(DB_Page(rec.pageId));
        return page ? QString::fromLatin1(page) : QString();
    }
    // Selects the entry with the text, as a click does.
    static void select(SchInfo& f, const QString& startsWith) {
        for (int i = 0; i < f.F_List->ListCount(); ++i)
            if (f.F_List->List(i).startsWith(startsWith)) {
                f.F_List->setListIndex(i);
                return;
            }
        ADD_FAILURE() << "no entry " << startsWith.toStdString();
    }
    shared::ModuleContext ctx{QStringLiteral("O2KSPCED"), QStringLiteral("O2Kspced"), platform};
    std::shared_ptr<InfoHost> host;
};

TEST_F(SchInfoTest, EveryTabListsAndCountsItsEntries) {
    SchInfo& f = ShowSchInfo(host, nullptr);
    ASSERT_EQ(f.CurTab, 1);
    EXPECT_EQ(f.caption(), "OxSpice : Circuit elements");
    const QString c1 = QString::number(comp("C1")), r1 = QString::number(comp("R1")),
                  v1 = QString::number(comp("V1"));
    EXPECT_EQ(entries(f), (QStringList{"C1 [C" + c1 + "]", "R1 [R" + r1 + "]", "V1 [V" + v1 + "]"}));
    EXPECT_EQ(f.staStatus->panel(1)->Text(), "Item(s):  3   ");
    // Nothing remembered: the first entry is selected and remembered.
    EXPECT_EQ(f.F_List->ListIndex(), 0);
    EXPECT_EQ(f.LastElementLine, "C1 [C" + c1 + "]");
    ASSERT_EQ(f.SelectedIds.size(), 1u);
    EXPECT_EQ(f.SelectedIds[0], comp("C1"));
    EXPECT_TRUE(f.cmdSort->isVisibleTo(&f));

    // The SPICE text first, with the hierarchy path of a descent in it.
    f.cmdSort_Click();
    EXPECT_EQ(f.SortMode, 1);
    EXPECT_TRUE(entries(f).contains("[R" + r1 + "] R1"));
    EXPECT_TRUE(f.LastElementLine.startsWith(u'['));
    host->prefix = QStringLiteral(":7:");
    f.cmdSort_Click();
    EXPECT_TRUE(entries(f).contains("R1 [R:7:" + r1 + "]"));

    tab(f, 4);
    EXPECT_EQ(f.caption(), "OxSpice : Net map");
    const QStringList nets = entries(f);
    EXPECT_TRUE(nets.contains("SPL0 [0]"));
    EXPECT_TRUE(nets.contains("IN [" + QString::number(OM_FindName(DB_NetMap(), "IN")) + "]"));
    EXPECT_EQ(f.staStatus->panel(1)->Text(), "Nets :  " + QString::number(nets.size()) + "   ");
    EXPECT_EQ(f.SortMode, 0);  // a tab change sorts by name again

    // Schematic symbols only (status 1), the bullets left out in any letter case.
    const int32_t smap = DB_SymbMap();
    // The sample's symbols are all schematic ones: only SPICE_R keeps that status here.
    int32_t pos = OM_GetFirst(smap);
    while (const int32_t s = OM_SearchMask(smap, pos, 0, 0)) O_Mask(OM_Object(smap, s), 0, 3);
    O_Mask(OM_Object(smap, OM_FindName(smap, "SPICE_R")), 1, 3);
    for (const char* name : {"#bullet1", "BULLET"}) O_Mask(OM_Object(smap, S_CreateSymbol(0, name)), 1, 3);
    tab(f, 3);
    EXPECT_EQ(entries(f), (QStringList{"BULLET", "SPICE_R"}));
    EXPECT_EQ(f.staStatus->panel(1)->Text(), "Symbols :  2   ");
    EXPECT_FALSE(f.cmdSort->isVisibleTo(&f));
    EXPECT_EQ(f.cboFind->count(), f.F_List->ListCount());

    tab(f, 5);
    EXPECT_EQ(f.staStatus->panel(1)->Text(), "Buses :  0   ");
    EXPECT_EQ(f.F_List->ListIndex(), -1);

    tab(f, 6);
    EXPECT_EQ(f.caption(), "OxSpice : Current hierarchy stack informations");
    EXPECT_EQ(f.staStatus->panel(1)->Text(), "");
    EXPECT_TRUE(f.tvwHierStructure->isVisibleTo(&f));
    EXPECT_FALSE(f.F_List->isVisibleTo(&f));
    ASSERT_GT(f.tvwHierStructure->NodeCount(), 0);
    EXPECT_EQ(f.tvwHierStructure->NodeAt(1)->Text(), "MAINHIER ( Current hierarchy stack )");

    // Back on tab 1 the element shown last is selected again.
    tab(f, 1);
    f.F_List->setListIndex(1);
    tab(f, 2);
    tab(f, 1);
    EXPECT_EQ(f.F_List->ListIndex(), 1);
}

// The node of the tree whose text begins with `text`, below the root whose text begins with `root`.
forms::TreeView::Node* treeNode(forms::TreeView& tree, const QString& root, const QString& text) {
    for (int i = 1; i <= tree.NodeCount(); ++i) {
        forms::TreeView::Node* r = tree.NodeAt(i);
        if (r->Parent() || !r->Text().startsWith(root)) continue;
        if (text.isEmpty()) return r;
        for (forms::TreeView::Node* n = r->Child(); n; n = n->Next())
            if (n->Text().startsWith(text)) return n;
    }
    return nullptr;
}

// The kind shown for a component follows from its tag: components of one symbol share the symbol's, and a
// tag of the component's own wins over it, whichever of them the list meets first.
TEST_F(SchInfoTest, ElementKindsFollowEachComponentsOwnTagBeforeItsSymbols) {
    spicedata::DemoBuilder b;
    const int32_t res = b.symbol(QStringLiteral("SPICE_R"), QStringLiteral("R,,"), 2);
    const int32_t net = b.net(QStringLiteral("KINDS"));
    const int32_t ra = b.component(QStringLiteral("RA"), res, {net, net});
    const int32_t rb = b.component(QStringLiteral("RB"), res, {net, net});
    const int32_t rc = b.component(QStringLiteral("RC"), res, {net, net});
    // RA and RC stand for a library subcircuit (its kind is known from the tag whether or not its file is
    // there); RB keeps the symbol's tag.
    for (int32_t own : {ra, rc})
        ASSERT_NE(OA_Add(C_CompTextArray(own),
                         I_MakeText(0, 0, 0, 127000, 127000, "X,NOSUCH,library,NOFAMILY", 32, 32, 0)),
                  0);
    SchInfo& f = ShowSchInfo(host, nullptr);
    const QStringList rows = entries(f);
    EXPECT_TRUE(rows.contains("RA [X" + QString::number(ra) + "]")) << rows.join(u'\n').toStdString();
    EXPECT_TRUE(rows.contains("RB [R" + QString::number(rb) + "]")) << rows.join(u'\n').toStdString();
    EXPECT_TRUE(rows.contains("RC [X" + QString::number(rc) + "]")) << rows.join(u'\n').toStdString();
    EXPECT_TRUE(rows.contains("R1 [R" + QString::number(comp("R1")) + "]"));
    f.cmdSort_Click();
    EXPECT_TRUE(entries(f).contains("[X" + QString::number(ra) + "] RA"));
    EXPECT_TRUE(entries(f).contains("[R" + QString::number(rb) + "] RB"));
}

TEST_F(SchInfoTest, TreeClickShowsAComponentOfAnyCircuitAndRestoresCircuitAndNodeView) {
    SchInfo& f = ShowSchInfo(host, nullptr);
    tab(f, 6);
    const int32_t current = DB_CurHier();
    N_SetNodeView(1);  // the user's layout view
    forms::TreeView& tree = *f.tvwHierStructure;

    forms::TreeView::Node* d1 = treeNode(tree, "RECTIFIER", "D1");
    ASSERT_NE(d1, nullptr);
    f.tvwHierStructure_NodeClick(d1);
    EXPECT_EQ(f.staStatus->panel(1)->Text(), "Schematic Component   ");
    EXPECT_EQ(f.staStatus->panel(3)->Text(), "Symbol: SPICE_D   ");
    EXPECT_EQ(f.staStatus->panel(2)->Text(), "Part: none   ");
    EXPECT_EQ(f.staStatus->panel(5)->Text(), "   Unpacked   ");
    ASSERT_EQ(f.lvwHierInfo->ItemCount(), 2);
    EXPECT_EQ(f.lvwHierInfo->ItemAt(1)->SubItems(1), "AC");
    EXPECT_EQ(f.lvwHierInfo->ItemAt(1)->Text(), "1");  // the sample symbols' pins carry no name
    EXPECT_EQ(f.lvwHierInfo->ItemAt(2)->SubItems(1), "DC");
    // Both pins are wired on the sample's page: connected on the schematic side.
    EXPECT_EQ(f.lvwHierInfo->ItemAt(1)->SubItems(2), "Connected");
    EXPECT_EQ(f.lvwHierInfo->ItemAt(2)->SubItems(2), "Connected");
    EXPECT_EQ(DB_CurHier(), current);
    EXPECT_EQ(N_SetNodeView(1), 1);
    EXPECT_TRUE(host->errors.isEmpty());

    forms::TreeView::Node* x1 = treeNode(tree, "SUBTEST", "X1");
    ASSERT_NE(x1, nullptr);
    f.tvwHierStructure_NodeClick(x1);
    EXPECT_EQ(f.staStatus->panel(1)->Text(), "Schematic component with Subcircuit   ");
    EXPECT_EQ(f.staStatus->panel(3)->Text(), "Symbol: SPICE_DIVIDER   ");
    EXPECT_EQ(DB_CurHier(), current);

    f.tvwHierStructure_NodeClick(treeNode(tree, "MAINHIER", QString()));
    EXPECT_EQ(f.staStatus->panel(1)->Text(), "Current hierarchy   ");
    EXPECT_EQ(f.lvwHierInfo->ItemCount(), 0);
    EXPECT_EQ(f.staStatus->panel(3)->Text(), "");

    // A component gone since the tree was built is reported as not found; a bad tag shows nothing.
    d1->setText(QStringLiteral("GONE"));
    f.tvwHierStructure_NodeClick(d1);
    EXPECT_EQ(host->errors, QStringList{"23 GONE"});
    d1->Tag = QStringLiteral("SCOMP**@##-100");
    f.staStatus->panel(1)->setText(QStringLiteral("kept"));
    f.tvwHierStructure_NodeClick(d1);
    EXPECT_EQ(f.staStatus->panel(1)->Text(), "kept");
    EXPECT_EQ(DB_CurHier(), current);
}

TEST_F(SchInfoTest, FindBoxSelectsTheEntryItNamesExactly) {
    SchInfo& f = ShowSchInfo(host, nullptr);
    const QString r1 = "R1 [R" + QString::number(comp("R1")) + "]",
                  v1 = "V1 [V" + QString::number(comp("V1")) + "]";
    // The whole entry text, letter case counting, blanks around it ignored; anything else blanks the box and
    // keeps the selection.
    struct Case {
        QString typed;
        int index;
        QString left;  // the box's text afterwards
    } cases[] = {{v1, 2, v1},           {"  " + r1 + " ", 1, "  " + r1 + " "},
                 {r1.toLower(), 1, ""}, {"R", 1, ""},
                 {"zz", 1, ""},         {"   ", 1, ""}};
    for (const Case& c : cases) {
        f.cboFind->setEditText(c.typed);
        int key = os::vk::Return, shift = 0;
        f.cboFind_KeyDown(key, shift);
        EXPECT_EQ(f.F_List->ListIndex(), c.index) << c.typed.toStdString();
        EXPECT_EQ(f.cboFind->currentText(), c.left) << c.typed.toStdString();
    }
    EXPECT_EQ(f.LastElementLine, r1);
    EXPECT_EQ(f.cboFind->lineEdit()->selectedText(), "");
    // Enter typed into the box finds through the same path and highlights the whole text.
    f.cboFind->setEditText(v1);
    f.cboFind->lineEdit()->setFocus();
    QTest::keyClick(f.cboFind->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(f.F_List->ListIndex(), 2);
    EXPECT_EQ(f.cboFind->lineEdit()->selectedText(), v1);

    // Typing completes to the first entry that begins with the text, in its case, the rest highlighted.
    QLineEdit* edit = f.cboFind->lineEdit();
    edit->clear();
    QTest::keyClicks(edit, "r");
    EXPECT_EQ(edit->text(), "R1 [R" + QString::number(comp("R1")) + "]");
    EXPECT_EQ(edit->selectedText(), edit->text().mid(1));
    QTest::keyClick(edit, Qt::Key_Backspace);  // removes the highlighted rest, not completed again
    EXPECT_EQ(edit->text(), "R");
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), "");
    QTest::keyClicks(edit, "q");
    EXPECT_EQ(edit->text(), "q");  // no entry begins with it

    // A double click zooms the editor onto the component by its name alone, in either order.
    f.F_List->setListIndex(2);
    f.F_List_DblClick();
    f.F_List_DblClick();  // the same entry again: no second zoom
    f.cmdSort_Click();
    EXPECT_EQ(f.cmdSort->text(), "Sort by Oxlen 2000 Name");
    f.F_List->setListIndex(0);
    f.F_List_DblClick();
    EXPECT_EQ(host->zoomed, (QStringList{"V1", "C1"}));

    // Ctrl+A leaves the last entry selected and shown.
    int key = 'A', shift = 2;
    f.Form_KeyDown(key, shift);
    EXPECT_EQ(f.F_List->ListIndex(), f.F_List->ListCount() - 1);
    EXPECT_FALSE(f.SelectedIds.empty());
}

// The find box is an editable combo box: the focus stays on the box, which hands keys to its inner line edit
// past any filter there. Keys sent where the user's keys go must still stop the completion and find.
TEST_F(SchInfoTest, TheFindBoxAnswersKeysTypedWhereTheFocusIs) {
    SchInfo& f = ShowSchInfo(host, nullptr);
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    QTest::mouseClick(f.cboFind->lineEdit(), Qt::LeftButton, {}, QPoint(5, 5));
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QLineEdit* edit = f.cboFind->lineEdit();
    const QString r1 = "R1 [R" + QString::number(comp("R1")) + "]";

    QTest::keyClicks(focus, "r");
    EXPECT_EQ(edit->text(), r1);
    EXPECT_EQ(edit->selectedText(), r1.mid(1));
    // Backspace takes the highlighted rest away and nothing completes it again.
    QTest::keyClick(focus, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), "R");
    EXPECT_EQ(edit->selectedText(), "");
    // Enter on a text no entry is named by empties the box and keeps the selection.
    const int before = f.F_List->ListIndex();
    QTest::keyClicks(focus, "zq");
    QTest::keyClick(focus, Qt::Key_Return);
    EXPECT_EQ(edit->text(), "");
    EXPECT_EQ(f.F_List->ListIndex(), before);
    // Enter on an entry's whole text selects it and shows its details.
    const QString v1 = "V1 [V" + QString::number(comp("V1")) + "]";
    QTest::keyClicks(focus, v1);
    QTest::keyClick(focus, Qt::Key_Return);
    ASSERT_GE(f.F_List->ListIndex(), 0);
    EXPECT_EQ(f.F_List->List(f.F_List->ListIndex()), v1);
    EXPECT_EQ(f.LastElementLine, v1);
}

TEST_F(SchInfoTest, EachTabShowsTheDetailsOfItsEntry) {
    SchInfo& f = ShowSchInfo(host, nullptr);
    const int32_t ground = OM_FindName(DB_NetMap(), "SPL0");
    ASSERT_NE(ground, 0);
    auto rows = [&] {
        QStringList out;
        for (int r = 1; r <= f.lvwInfo->ItemCount(); ++r) {
            QStringList cells{f.lvwInfo->ItemAt(r)->Text()};
            for (int c = 1; c < f.lvwInfo->columnCount(); ++c) cells << f.lvwInfo->ItemAt(r)->SubItems(c);
            out << cells.join(u'|');
        }
        return out;
    };
    // Circuit elements: one row per SPICE node with its net and node number, ground as 0.
    select(f, "C1");
    EXPECT_TRUE(f.staStatus->panel(2)->Text().startsWith("Parts/Symbols : None/SPICE_C - "))
        << f.staStatus->panel(2)->Text().toStdString();
    EXPECT_TRUE(f.staStatus->panel(2)->Text().endsWith("   "));
    const QStringList c1 = rows();
    ASSERT_EQ(c1.size(), 2) << c1.join(u'\n').toStdString();
    EXPECT_TRUE(c1.join(u'\n').contains("SPL0 [0] ")) << c1.join(u'\n').toStdString();
    // The zoom takes the name alone; the same entry twice zooms once.
    f.F_List_DblClick();
    f.F_List_DblClick();
    EXPECT_EQ(host->zoomed, QStringList{"C1"});

    // Symbols: the SPICE tag's fields, and each component with its SPICE identifier.
    const int32_t smap = DB_SymbMap();
    // The sample's symbols are all schematic ones: only SPICE_R keeps that status here.
    int32_t pos = OM_GetFirst(smap);
    while (const int32_t s = OM_SearchMask(smap, pos, 0, 0)) O_Mask(OM_Object(smap, s), 0, 3);
    O_Mask(OM_Object(smap, OM_FindName(smap, "SPICE_R")), 1, 3);  // a schematic symbol
    tab(f, 3);
    select(f, "SPICE_R");
    EXPECT_TRUE(f.staStatus->panel(2)->Text().startsWith("R")) << f.staStatus->panel(2)->Text().toStdString();
    EXPECT_TRUE(rows().contains("R1 [R" + QString::number(comp("R1")) + "]|None|" + pageOf("R1")))
        << rows().join(u'\n').toStdString();

    // Nets: every node with its component, element and SPICE node.
    tab(f, 4);
    select(f, "SPL0 [0]");
    EXPECT_TRUE(f.staStatus->panel(2)->Text().startsWith("Net Status: "))
        << f.staStatus->panel(2)->Text().toStdString();
    const QStringList gnd = rows();
    EXPECT_FALSE(gnd.isEmpty());
    for (const QString& r : gnd) EXPECT_TRUE(r.contains(" [ ") && r.contains("] |")) << r.toStdString();
    // A details row zooms on its component by the text before the first blank.
    f.lvwInfo->setCurrentItem(f.lvwInfo->ItemAt(1));
    f.F_List_DblClick();
    EXPECT_EQ(host->zoomed.last(), f.lvwInfo->ItemAt(1)->Text().section(u' ', 0, 0));

    // The live update: plain names, the same net selected again by its id after a rename.
    const int32_t in = OM_FindName(DB_NetMap(), "IN");
    ASSERT_NE(in, 0);
    select(f, "IN [" + QString::number(in) + "]");
    f.UpdateSchComponents("update_net");
    EXPECT_TRUE(entries(f).contains("IN [" + QString::number(in) + "]"));
    O_Rename(N_Net(in), "INPUT");
    f.UpdateSchComponents("UPDATE_NET");
    EXPECT_EQ(f.caption(), "OxSpice : Nets informations");
    EXPECT_TRUE(entries(f).contains("INPUT"));
    ASSERT_EQ(f.SelectedIds.size(), 1u);
    EXPECT_EQ(f.SelectedIds[0], in);
    EXPECT_EQ(f.F_List->List(f.F_List->ListIndex()), "INPUT");
    EXPECT_EQ(f.LastNetLine, "INPUT");
    EXPECT_TRUE(host->errors.isEmpty()) << host->errors.join(u',').toStdString();
}

TEST_F(SchInfoTest, SplitStaysWithinItsLimitsAndThePlacementSurvivesAReopen) {
    SchInfo& f = ShowSchInfo(host, nullptr);
    f.moveForm(300, 300, 8000, 6500);
    f.SizeControls(100);
    EXPECT_NEAR(forms::controlRect(f.picSplitter).left, 2000, 15);
    f.SizeControls(100000);
    EXPECT_NEAR(forms::controlRect(f.picSplitter).left, f.scaleWidth() - 2400, 15);
    // The right pane starts at the bar's right edge.
    EXPECT_NEAR(forms::controlRect(f.lvwInfo).left,
                forms::controlRect(f.picSplitter).left + forms::controlRect(f.picSplitter).width, 15);
    // Tab 1: the sort button 60 below the list, the find frame right below the button.
    const forms::TwipRect list = forms::controlRect(f.F_List), sort = forms::controlRect(f.cmdSort),
                          find = forms::controlRect(f.fraFrame);
    EXPECT_NEAR(sort.top, list.top + list.height + 60, 15);
    EXPECT_NEAR(find.top, sort.top + sort.height, 15);
    f.SizeControls(3000);
    f.moveForm(300, 300, 1000, 1000);  // springs back to the least size
    EXPECT_GE(f.width(), 6000 - 15);
    EXPECT_GE(f.height(), 3000 - 15);
    f.moveForm(450, 600, 9000, 7000);
    f.SizeControls(3300);
    const double width = f.width();
    int key = os::vk::Escape, shift = 0;
    f.Form_KeyDown(key, shift);
    EXPECT_EQ(ctx.forms().find<SchInfo>(), nullptr);
    SchInfo& again = ShowSchInfo(host, nullptr);
    EXPECT_NEAR(again.width(), width, 30);
    EXPECT_NEAR(forms::controlRect(again.picSplitter).left, 3300, 30);
    EXPECT_EQ(again.CurTab, 1);
}

// A right press on the item list keeps the selection and its details: the pop-up menu offers the selected
// element, not the pressed one; on a tab without a menu nothing changes either. (The press selected the
// pressed entry first and offered it.)
TEST_F(SchInfoTest, ARightPressOffersTheSelectedEntryAndKeepsIt) {
    SchInfo& f = ShowSchInfo(host, nullptr);
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    forms::ListBox& list = *f.F_List;
    const auto rowOf = [&](const QString& startsWith) {
        for (int i = 0; i < list.ListCount(); ++i)
            if (list.List(i).startsWith(startsWith)) return i;
        return -1;
    };
    const auto at = [&](int row) { return list.visualRect(list.model()->index(row, 0)).center(); };
    const auto details = [&] {
        QStringList out;
        for (int r = 1; r <= f.lvwInfo->ItemCount(); ++r) out << f.lvwInfo->ItemAt(r)->SubItems(1);
        return out;
    };
    struct Row {
        int tab;
        const char *chosen, *pressed;
        bool menu;
    };
    // Tab 3 (symbols) has no pop-up menu: its first and second entries.
    const Row rows[] = {{1, "C1 [", "V1 [", true}, {3, nullptr, nullptr, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.tab);
        tab(f, r.tab);
        const int chosen = r.chosen ? rowOf(QString::fromLatin1(r.chosen)) : 0;
        const int pressed = r.pressed ? rowOf(QString::fromLatin1(r.pressed)) : 1;
        ASSERT_GE(chosen, 0);
        ASSERT_GE(pressed, 0);
        QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, at(chosen));
        ASSERT_EQ(list.ListIndex(), chosen);
        const QStringList shown = details();
        QTest::mousePress(list.viewport(), Qt::RightButton, Qt::NoModifier, at(pressed));
        EXPECT_EQ(list.ListIndex(), chosen);
        EXPECT_EQ(list.SelectedRows(), std::vector<int>{chosen});
        EXPECT_EQ(details(), shown);
        EXPECT_EQ(f.mnuPopMenus->isVisible(), r.menu);
        if (r.menu) {
            EXPECT_EQ(f.mnuZoom->text(), QStringLiteral("Redraw : ") + list.List(chosen).trimmed());
        }
        f.mnuPopMenus->hide();
        QTest::mouseRelease(list.viewport(), Qt::RightButton, Qt::NoModifier, at(pressed));
        EXPECT_EQ(list.ListIndex(), chosen);
    }
}

// The window manager is told the browser's least size, 6000 x 3000 twips with the frame, so that a border
// drag stops there instead of the window springing back only after it.
TEST_F(SchInfoTest, TheWindowSystemKeepsTheLeastSize) {
    SchInfo& f = ShowSchInfo(host, nullptr);
    ASSERT_NE(f.windowHandle(), nullptr);
    const QSize border = f.frameGeometry().size() - f.geometry().size();
    const QSize least(forms::twipsToPixels(6000), forms::twipsToPixels(3000));
    EXPECT_EQ(f.windowHandle()->minimumSize(), least - border);
    f.windowHandle()->resize(50, 50);
    QTest::qWait(20);
    EXPECT_GE(f.frameGeometry().width(), least.width());
    EXPECT_GE(f.frameGeometry().height(), least.height());
}

}  // namespace
}  // namespace oxl::spice
