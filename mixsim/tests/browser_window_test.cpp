// The simulator's design browser as its user meets it: the main program started through its own start-up, the
// engine's fixture circuit with a second page, the simulator opened from its task and the browser from its
// Info menu.
#include <QApplication>
#include <QScreen>
#include <QStyle>
#include <QTest>

#include "mixsim/browser/SchInfo.h"
#include "mixsim/tests/sim_program_fixture.h"
#include "mixsim/window/SIMMAIN.h"
#include "mixsim/window/clsOxlsim.h"
#include "oxlkrn/kernel.h"
#include "platform/engines/mixsim/oxlsim.h"
#include "platform/engines/mixsim/testing.h"
#include "platform/forms/geometry.h"
#include "shared/designinfo/frmHierStructure.h"

namespace oxl::mixsim::testing {
namespace {

class SimBrowserWindowTest : public SimProgramTest {
protected:
    // The fixture's divider on page 1 (with its outline) and R3 on a second page, far from the origin.
    void design() {
        SimProgramTest::design({{"V1", -10, {{"VDC", "10"}}, {{"P", "IN"}, {"N", "SPL0"}}},
                                {"R1", -1, {{"R", "1k"}}, {{"A", "IN"}, {"B", "OUT"}}},
                                {"R2", -1, {{"R", "3k"}}, {{"A", "OUT"}, {"B", "SPL0"}}}});
        page1 = DB_CurPage();
        KComponentRecord r1{};
        ASSERT_GT(C_ReadComponent(mm::testing::componentId("R1"), r1), 0);
        page2 = DB_CreatePage(0, "SECOND");
        ASSERT_GT(page2, 0);
        ASSERT_NE(DB_SetCurPage(page2), 0);
        addOutline(page2);
        r3 = C_CreateComponent(0, "R3", 1, 0, r1.symbolId, 1, 20 * kStep, 15 * kStep, 0);
        ASSERT_NE(r3, 0);
        ASSERT_NE(DB_SetCurPage(page1), 0);
    }
    // Info > General, as the user opens the browser.
    SchInfo* showBrowser(SIMMAIN& w) {
        w.MenuClick(QStringLiteral("M_General"));
        settle();
        return shown();
    }
    static SchInfo* shown() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<SchInfo*>(w); f && f->isVisible()) return f;
        return nullptr;
    }
    int32_t page1 = 0, page2 = 0, r3 = 0;
};

TEST_F(SimBrowserWindowTest, InfoMenuShowsTheBrowserWhoseZoomBringsTheComponentsPage) {
    start();
    design();
    SIMMAIN* w = open();
    ASSERT_NE(w, nullptr);
    SchInfo* info = showBrowser(*w);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->CurrentTab, 1);
    info->tabInfo->setSelectedItem(2);
    ASSERT_EQ(info->CurrentTab, 2);
    QStringList items;
    for (int i = 0; i < info->F_List->ListCount(); ++i) items << info->F_List->List(i);
    EXPECT_EQ(items, (QStringList{"R1", "R2", "R3", "V1"}));
    EXPECT_EQ(info->staStatus->panel(1)->Text(), "Schematic Components :  4   ");
    // Shown again from the menu: the same window, its list not rebuilt.
    info->F_List->setList(0, QStringLiteral("kept"));
    w->MenuClick(QStringLiteral("M_General"));
    settle();
    EXPECT_EQ(shown(), info);
    EXPECT_EQ(info->F_List->List(0), "kept");

    // A double-click on R3, which lies on the second page: that page becomes the window's.
    info->F_List->setCurrentRow(2, QItemSelectionModel::ClearAndSelect);
    info->F_List_DblClick();
    settle();
    EXPECT_EQ(DB_CurPage(), page2);
    EXPECT_EQ(info->staStatus->panel(4)->Text(), "Page: SECOND   ");

    // A name the circuit does not hold: the window's message 23.
    script.onMessageBox(ui::containing("not found")).answer(ui::Answer::OK);
    w->designInfoHost().ZoomOnComponent(QStringLiteral("NOSUCH"));
    settle();

    // Closing the simulator closes the browser with it.
    window().moduleHost().RouteCommand(QStringLiteral("O2KSIM"), QStringLiteral("O2KSIM,EX"));
    settle(20);
    EXPECT_EQ(shown(), nullptr);
}

// A press on the splitter bar stretches it over the whole window for the drag; when the focus leaves it (the
// user presses Tab while still holding the button) it is back at its resting top and height at once.
// The browser opens at the simulator's corner. With the simulator at the top of the screen and no title bar
// reported yet (the platform reports a thin border at most), the browser still keeps its bar's room on the
// screen rather than taking the reported border for its frame.
TEST_F(SimBrowserWindowTest, BrowserAtTheTopOfTheScreenKeepsItsTitleBarOnIt) {
    start();
    design();
    SIMMAIN* w = open();
    ASSERT_NE(w, nullptr);
    QWidget& simulator = *w->widget()->window();
    const QRect area = simulator.screen()->availableGeometry();
    simulator.move(area.topLeft());
    settle();
    SchInfo* info = showBrowser(*w);
    ASSERT_NE(info, nullptr);
    const int title = info->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, info);
    ASSERT_GT(title, 2);
    EXPECT_GE(info->geometry().top(), area.top() + title);
    EXPECT_LE(info->geometry().top(), area.top() + 2 * title + 30);
    EXPECT_NEAR(info->frameGeometry().left(), area.left(), 4);
}

TEST_F(SimBrowserWindowTest, SplitterBarLosingTheFocusMidDragReturnsToRest) {
    start();
    design();
    SIMMAIN* w = open();
    ASSERT_NE(w, nullptr);
    SchInfo* info = showBrowser(*w);
    ASSERT_NE(info, nullptr);
    info->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(info));
    const QRect rest = info->picSplitter->geometry();
    ASSERT_GT(rest.height(), 0);
    const QPoint grip(rest.width() / 2, rest.height() / 2);
    QTest::mousePress(info->picSplitter, Qt::LeftButton, Qt::NoModifier, grip);
    settle();
    EXPECT_TRUE(info->picSplitter->hasFocus());
    EXPECT_GT(info->picSplitter->height(), 2 * rest.height());
    QTest::keyClick(info->picSplitter, Qt::Key_Tab);
    settle();
    EXPECT_FALSE(info->picSplitter->hasFocus());
    EXPECT_EQ(info->picSplitter->geometry(), rest);
    QTest::mouseRelease(info->picSplitter, Qt::LeftButton, Qt::NoModifier, grip);
    settle();
    window().moduleHost().RouteCommand(QStringLiteral("O2KSIM"), QStringLiteral("O2KSIM,EX"));
    settle(20);
}

// During the drag the user sees where the bar lands: between the press and the release an outline of the bar
// stands at the pointer over the details list, drawn in the window; released there, the bar lands at that
// place and the outline goes.
TEST_F(SimBrowserWindowTest, TheDraggedSplitterBarShowsWhereItLands) {
    start();
    design();
    SIMMAIN* w = open();
    ASSERT_NE(w, nullptr);
    SchInfo* info = showBrowser(*w);
    ASSERT_NE(info, nullptr);
    info->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(info));
    const QRect rest = info->picSplitter->geometry();
    const QPoint grip(rest.width() / 2, rest.height() / 2);
    QTest::mousePress(info->picSplitter, Qt::LeftButton, Qt::NoModifier, grip);
    settle();
    // The pointer moved right, over the details list, the button held.
    const QPoint target(info->lvwInfo->geometry().left() + info->lvwInfo->width() / 3, rest.center().y());
    const QPoint onBar = info->picSplitter->mapFromParent(target);
    QTest::mouseMove(info->picSplitter, onBar);
    settle();
    auto* outline = info->findChild<QWidget*>(QStringLiteral("picSplitterOutline"));
    ASSERT_NE(outline, nullptr);
    EXPECT_TRUE(outline->isVisible());
    EXPECT_EQ(outline->geometry().left(), target.x());
    EXPECT_EQ(outline->geometry().top(), rest.top());
    EXPECT_EQ(outline->geometry().height(), rest.height());
    // Drawn on top of the list: the window as it shows shows dark pixels there, the list's own not.
    const QImage shot = info->grab().toImage();
    int dark = 0;
    for (int dy = -4; dy < 4; ++dy)
        for (int dx = 0; dx < outline->width(); ++dx)
            if (qGray(shot.pixel(target.x() + dx, target.y() + dy)) < 64) ++dark;
    EXPECT_GT(dark, 4) << "the outline is drawn where the pointer is";
    EXPECT_EQ(info->picSplitter->geometry().left(), rest.left()) << "the bar itself waits for the drop";
    QTest::mouseRelease(info->picSplitter, Qt::LeftButton, Qt::NoModifier, onBar);
    settle();
    EXPECT_FALSE(outline->isVisible());
    EXPECT_NEAR(info->picSplitter->geometry().left(), target.x(), 1);
    window().moduleHost().RouteCommand(QStringLiteral("O2KSIM"), QStringLiteral("O2KSIM,EX"));
    settle(20);
}

// The window manager is told the least sizes: the browser 6000 x 3000 twips and the hierarchy structure
// window 3000 x 3000, frames included, so a border drag stops there. (Both only sprang back after the resize,
// so under a window manager they stayed smaller, the find box and the status bar cut off.)
TEST_F(SimBrowserWindowTest, TheWindowManagerCannotShrinkTheBrowserOrTheStructureWindow) {
    start();
    design();
    SIMMAIN* w = open();
    ASSERT_NE(w, nullptr);
    SchInfo* info = showBrowser(*w);
    ASSERT_NE(info, nullptr);
    w->atvSchema->clickTool(*w->atvSchema->findTool(QStringLiteral("M_HierStack")));
    settle();
    auto* tree = w->context().forms().find<designinfo::frmHierStructure>();
    ASSERT_NE(tree, nullptr);
    struct Row {
        QWidget* window;
        double width, height;  // twips, outer
    };
    for (const Row& r : {Row{info, 6000, 3000}, Row{tree, 3000, 3000}}) {
        SCOPED_TRACE(r.window->objectName().toStdString());
        ASSERT_NE(r.window->windowHandle(), nullptr);
        const QSize border = r.window->frameGeometry().size() - r.window->geometry().size();
        const QSize least(forms::twipsToPixels(r.width), forms::twipsToPixels(r.height));
        EXPECT_EQ(r.window->windowHandle()->minimumSize(), least - border) << "the window system is not told";
        // A resize asked of the window system, as a border drag does.
        r.window->windowHandle()->resize(60, 40);
        settle(20);
        EXPECT_GE(r.window->frameGeometry().width(), least.width());
        EXPECT_GE(r.window->frameGeometry().height(), least.height());
    }
    window().moduleHost().RouteCommand(QStringLiteral("O2KSIM"), QStringLiteral("O2KSIM,EX"));
    settle(20);
}

// A right press on the item list never changes its selection: with one entry selected the pop-up menu offers
// that entry; with two selected there is no menu and both stay selected. (The press selected the pressed
// entry first, replaced the details and offered it.)
TEST_F(SimBrowserWindowTest, ARightPressKeepsTheSelectionAndOffersOnlyASingleEntry) {
    start();
    design();
    SIMMAIN* w = open();
    ASSERT_NE(w, nullptr);
    SchInfo* info = showBrowser(*w);
    ASSERT_NE(info, nullptr);
    info->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(info));
    info->tabInfo->setSelectedItem(2);
    ASSERT_EQ(info->CurrentTab, 2);
    forms::ListBox& list = *info->F_List;
    const auto rowOf = [&](const QString& name) {
        for (int i = 0; i < list.ListCount(); ++i)
            if (list.List(i).trimmed() == name) return i;
        return -1;
    };
    const auto at = [&](const QString& name) {
        return list.visualRect(list.model()->index(rowOf(name), 0)).center();
    };
    const auto selected = [&] {
        QStringList names;
        for (const int i : list.SelectedRows()) names << list.List(i).trimmed();
        return names;
    };
    struct Row {
        QStringList before;
        QString pressed;
        bool menu;
        QString caption;
    };
    const Row rows[] = {
        {{"R1", "R2"}, QStringLiteral("V1"), false, QString()},
        {{"R1"}, QStringLiteral("V1"), true, QStringLiteral("Redraw : R1")},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.before.join(u',').toStdString());
        // The entries chosen as the user chooses them: a click, then Ctrl+clicks.
        for (int k = 0; k < r.before.size(); ++k)
            QTest::mouseClick(list.viewport(), Qt::LeftButton, k == 0 ? Qt::NoModifier : Qt::ControlModifier,
                              at(r.before[k]));
        settle();
        ASSERT_EQ(selected(), r.before);
        const QStringList details = [&] {
            QStringList out;
            for (int i = 1; i <= info->lvwInfo->ItemCount(); ++i) out << info->lvwInfo->ItemAt(i)->Text();
            return out;
        }();
        QTest::mousePress(list.viewport(), Qt::RightButton, Qt::NoModifier, at(r.pressed));
        settle();
        EXPECT_EQ(selected(), r.before);
        EXPECT_EQ(info->mnuPopMenus->isVisible(), r.menu);
        if (r.menu) {
            EXPECT_EQ(info->mnuZoom->text(), r.caption);
        }
        info->mnuPopMenus->hide();
        QTest::mouseRelease(list.viewport(), Qt::RightButton, Qt::NoModifier, at(r.pressed));
        settle();
        EXPECT_EQ(selected(), r.before);
        QStringList after;
        for (int i = 1; i <= info->lvwInfo->ItemCount(); ++i) after << info->lvwInfo->ItemAt(i)->Text();
        EXPECT_EQ(after, details) << "the details changed";
    }
    window().moduleHost().RouteCommand(QStringLiteral("O2KSIM"), QStringLiteral("O2KSIM,EX"));
    settle(20);
}

// Ctrl+A on the hierarchy tab selects every entry the item list kept from the last list tab and runs the
// list's reaction, which with several entries empties the tree's details.
TEST_F(SimBrowserWindowTest, CtrlAOnTheHierarchyTabSelectsTheKeptEntries) {
    start();
    design();
    SIMMAIN* w = open();
    ASSERT_NE(w, nullptr);
    SchInfo* info = showBrowser(*w);
    ASSERT_NE(info, nullptr);
    info->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(info));
    info->tabInfo->setSelectedItem(2);
    ASSERT_EQ(info->F_List->ListCount(), 4);
    info->tabInfo->setSelectedItem(8);
    ASSERT_EQ(info->CurrentTab, 8);
    ASSERT_TRUE(info->F_List->isHidden());
    info->lvwHierInfo->Add(QString(), QStringLiteral("stale"));
    QTest::mouseClick(info->tvwHierStructure->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    settle();
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, Qt::Key_A, Qt::ControlModifier);
    settle();
    EXPECT_EQ(info->F_List->SelectedRows().size(), 4u);
    EXPECT_EQ(info->SelectedIds.size(), 4u);
    EXPECT_EQ(info->lvwHierInfo->ItemCount(), 0);
    window().moduleHost().RouteCommand(QStringLiteral("O2KSIM"), QStringLiteral("O2KSIM,EX"));
    settle(20);
}

}  // namespace
}  // namespace oxl::mixsim::testing
