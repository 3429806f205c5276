// Module windows and their boxes keep their title bars on the screen: a frame is held on the work area of
// whatever screen set-up the program finds, a placement saved on another set-up comes back to it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <QWidget>

#include "shared/modwin/modwin.h"
#include "shared/modwin/screen_clamp.h"
#include "shared/services/placement.h"
#include "shared/services/tests/services_testing.h"

using namespace oxl::shared;

TEST(PlacementClampTest, FramesAreHeldOnTheWorkArea) {
    struct Case {
        const char* what;
        QRect work, frame, expected;
    } cases[] = {
        {"inside stays", {0, 0, 1280, 1024}, {100, 50, 800, 600}, {100, 50, 800, 600}},
        {"title bar above the screen", {0, 0, 1280, 1024}, {100, -20, 800, 600}, {100, 0, 800, 600}},
        {"below the task bar", {0, 0, 1280, 984}, {100, 900, 800, 600}, {100, 384, 800, 600}},
        {"saved on a second screen to the right",
         {0, 0, 1280, 1024},
         {2000, 100, 800, 600},
         {480, 100, 800, 600}},
        {"saved left of the screen", {0, 0, 1280, 1024}, {-900, 100, 800, 600}, {0, 100, 800, 600}},
        {"larger than a small screen", {0, 0, 800, 600}, {-10, -10, 1600, 1200}, {0, 0, 800, 600}},
        {"work area below a top panel", {0, 28, 1024, 740}, {50, 0, 600, 400}, {50, 28, 600, 400}},
        {"work area on a screen to the right", {1280, 0, 1920, 1080}, {0, 0, 800, 600}, {1280, 0, 800, 600}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QRect r = ClampFrameToWorkArea(c.frame, c.work);
        EXPECT_EQ(r, c.expected);
        EXPECT_TRUE(c.work.contains(r)) << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
    }
}

// A shown window whose title bar the window manager has not reported (the offscreen platform reports a thin
// border at most) is held by the title bar the style draws: at the top of the screen its own area moves down
// by that room; lower down it stays.
TEST(PlacementClampTest, AShownWindowWithoutAKnownTitleBarKeepsRoomForIt) {
    QWidget w;
    w.resize(300, 200);
    w.show();
    const QRect area = w.screen()->availableGeometry();
    const int title = TitleBarRoom(w);
    ASSERT_EQ(title, w.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &w));
    ASSERT_GT(title, 0);
    w.move(area.topLeft());
    ClampToAvailableScreen(w);
    EXPECT_EQ(w.geometry().top(), area.top() + title);
    EXPECT_EQ(w.frameGeometry().left(), area.left());
    const QPoint lower = area.topLeft() + QPoint(50, 3 * title);
    w.move(lower);
    ClampToAvailableScreen(w);
    EXPECT_EQ(w.frameGeometry().topLeft(), lower);
}

// A window placed before the window manager frames it is framed as the windows before it were: a saved frame
// comes back where it was saved, so a window closed and opened again does not creep down the screen. A border
// alone (no title bar seen yet) does not count as the frame.
class FrameMarginsTest : public oxl::shared::testing::ServicesTest {};

TEST_F(FrameMarginsTest, ASavedFrameComesBackWhereItWasSaved) {
    platform.workArea = QRect(0, 0, 1280, 1024);
    const QRect saved(100, 200, 800, 600);
    QWidget fresh;
    SetWindowFrame(sim, fresh, saved);
    EXPECT_EQ(fresh.geometry(), saved.adjusted(0, 30, 0, 0))
        << "before any frame is seen: a title bar's room";
    struct Case {
        const char* what;
        QMargins seen;      // the frame of a window the window manager had framed
        QMargins expected;  // what a window not yet framed is placed with
    } cases[] = {
        {"a 20 px title bar and a 5 px bottom edge", {0, 20, 0, 5}, {0, 20, 0, 5}},
        {"a title bar and 4 px borders", {4, 24, 4, 4}, {4, 24, 4, 4}},
        {"a thin border alone keeps the frame seen before", {2, 2, 2, 2}, {4, 24, 4, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QRect outer(40, 60, 500, 400);
        NoteFrameMargins(sim, outer, outer.marginsRemoved(c.seen));
        ASSERT_TRUE(sim.frameMargins.has_value());
        EXPECT_EQ(*sim.frameMargins, c.expected);
        QWidget w;
        SetWindowFrame(sim, w, saved);
        EXPECT_EQ(w.geometry(), saved.marginsRemoved(c.expected));
    }
}

// A window placed by a frame assumed before the window manager framed it keeps the corner its placement is
// about once it is framed otherwise, at its own size: a dialog placed by its lower-right corner keeps that
// corner when its real frame is thinner than the one assumed (its bottom came up by the difference).
TEST_F(FrameMarginsTest, AFrameDrawnOtherwiseKeepsTheAnchorCorner) {
    platform.workArea = QRect(0, 0, 1280, 1024);
    const QMargins assumed(1, 20, 1, 9);  // other than the offscreen platform's own border
    const QSize client(300, 200);
    const QRect outer(QPoint(500, 400), client.grownBy(assumed));
    for (const Qt::Corner anchor : {Qt::TopLeftCorner, Qt::BottomRightCorner}) {
        SCOPED_TRACE(anchor);
        QWidget w;
        w.setFixedSize(client);
        PlaceWindowFrame(sim, w, outer, assumed, anchor);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        QTest::qWait(20);
        const QRect frame = w.frameGeometry();
        ASSERT_NE(frame, w.geometry()) << "the platform frames the window";
        ASSERT_NE(frame.size(), outer.size()) << "the frame drawn differs from the one assumed";
        EXPECT_EQ(w.size(), client);
        if (anchor == Qt::TopLeftCorner)
            EXPECT_EQ(frame.topLeft(), outer.topLeft());
        else
            EXPECT_EQ(frame.bottomRight(), outer.bottomRight());
    }
}

// A small tool window (the multimeter) opens beside its owner, level with the owner's working area, so that
// it covers neither the owner's menu bar nor its view; where no side has room it sits in the working area's
// top right corner, below the menus.
TEST(PlacementClampTest, AToolWindowOpensBesideItsOwner) {
    const QRect work(0, 0, 1280, 1024);
    const QSize tool(200, 120);
    struct Case {
        const char* what;
        QRect ownerFrame, ownerWork;
        QPoint expected;
    } cases[] = {
        {"room on the right", {100, 50, 800, 600}, {104, 120, 790, 520}, {900, 120}},
        {"no room right: on the left", {400, 50, 870, 600}, {404, 120, 860, 520}, {200, 120}},
        {"no room either side: inside, below the menus", {10, 0, 1260, 900}, {12, 90, 1250, 800}, {1062, 90}},
        {"working area low on the screen: held on it",
         {100, 900, 800, 300},
         {104, 990, 790, 200},
         {900, 904}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QPoint at = BesideOwner(c.ownerFrame, c.ownerWork, tool, work);
        EXPECT_EQ(at, c.expected);
        // Never over the owner's menu bar: the tool window's top is at or below the working area's top or
        // lies outside the owner's frame.
        const QRect placed(at, tool);
        EXPECT_TRUE(work.contains(placed));
        EXPECT_TRUE(!placed.intersects(c.ownerFrame) || placed.top() >= c.ownerWork.top());
    }
}

// A module window shown while another window of the program has the focus comes up over it with the focus,
// and stays there once the events that were waiting have run.
TEST(PlacementClampTest, BringToFrontTakesTheFocusFromTheWindowThatHadIt) {
    QWidget main, module;
    main.setWindowTitle(QStringLiteral("main"));
    module.setWindowTitle(QStringLiteral("module"));
    main.show();
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    module.show();
    // The main window takes the focus back, as a click in it while the module loads gives it.
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &main; }));
    BringToFront(module);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &module; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), &module);
}
