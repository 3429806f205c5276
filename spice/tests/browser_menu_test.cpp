// The browser windows as the user opens them: the main program started through its own start-up, the SPICE
// editor task clicked, then the editor's Info menu.
#include <QApplication>

#include "oxlkrn/kernel.h"
#include "platform/forms/geometry.h"
#include "platform/os/platform.h"
#include "shared/services/placement.h"
#include "spice/browser/SchInfo.h"
#include "spice/browser/frmHierStructure.h"
#include "spice/tests/fixtures/spice_window_fixture.h"
#include "spice/window/SPICMAIN.h"

namespace oxl::spice::testing {
namespace {

using BrowserMenuTest = SpiceProgramTest;

TEST_F(BrowserMenuTest, InfoMenuOpensTheBrowserAndTheStructureWindow) {
    SPICMAIN* w = openSamplePage();
    ASSERT_NE(w, nullptr);
    const int32_t circuit = DB_CurHier();

    w->MenuClick(QStringLiteral("M_HierStructure"));
    settle();
    frmHierStructure* tree = shown<frmHierStructure>();
    ASSERT_NE(tree, nullptr);
    ASSERT_GT(tree->tvwHierStructure->NodeCount(), 1);
    EXPECT_EQ(tree->tvwHierStructure->NodeAt(1)->Text(), "MAINHIER ( Current hierarchy stack )");

    w->MenuClick(QStringLiteral("M_General"));
    settle();
    SchInfo* info = shown<SchInfo>();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->CurTab, 1);
    const int count = info->F_List->ListCount();
    EXPECT_GT(count, 0);
    EXPECT_EQ(info->staStatus->panel(1)->Text(), "Item(s):  " + QString::number(count) + "   ");
    // The zoom goes to the editor window; the browser keeps its entry.
    info->F_List->setListIndex(0);
    info->F_List_DblClick();
    settle();
    EXPECT_EQ(info->F_List->ListIndex(), 0);
    EXPECT_EQ(DB_CurHier(), circuit);
    int key = 27, shift = 0;
    info->Form_KeyDown(key, shift);
    key = 27;  // the handler consumed it
    tree->Form_KeyDown(key, shift);
    settle();
    EXPECT_EQ(shown<SchInfo>(), nullptr);
    EXPECT_EQ(shown<frmHierStructure>(), nullptr);
}

// The first use with nothing saved opens the browser at its designed client area, 7095 by 6135 twips (the
// window system's frame goes round it), with the split at 2430.
TEST_F(BrowserMenuTest, FirstUseOpensAtTheDesignedClientArea) {
    SPICMAIN* w = openSamplePage();
    ASSERT_NE(w, nullptr);
    w->MenuClick(QStringLiteral("M_General"));
    settle();
    SchInfo* info = shown<SchInfo>();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->geometry().size(), QSize(7095 / 15, 6135 / 15));  // 15 twips a pixel
    EXPECT_DOUBLE_EQ(forms::controlRect(info->picSplitter).left, 2430);
}

// The design browser and the hierarchy window come back where the user left them, held on the screen they
// open on: a place kept on another screen set-up (beside, above or below this one, or larger than it) is
// pulled back to the nearest edge rather than forgotten. The offscreen platform draws no frame, so the
// window's title bar room is inside what the frame is measured by.
TEST_F(BrowserMenuTest, KeptPlacementsComeBackOnTheScreen) {
    SPICMAIN* w = openSamplePage();
    ASSERT_NE(w, nullptr);
    shared::ModuleContext& ctx = w->context();
    const QRect work = os::Platform::current().workAreaPixels();
    ASSERT_GT(work.width(), 300);
    ASSERT_GT(work.height(), 200);
    const int W = work.width(), H = work.height(), L = work.left(), T = work.top();
    struct Case {
        const char* what;
        QRect kept, expected;  // outer frames, pixels
    } cases[] = {
        {"inside stays", {L + 40, T + 30, W / 2, H / 2}, {L + 40, T + 30, W / 2, H / 2}},
        {"on a second screen to the right",
         {L + W + 300, T + 40, W / 2, H / 2},
         {L + W / 2, T + 40, W / 2, H / 2}},
        {"left of the screen", {L - W, T + 40, W / 2, H / 2}, {L, T + 40, W / 2, H / 2}},
        {"title bar above the screen", {L + 20, T - 150, W / 2, H / 2}, {L + 20, T, W / 2, H / 2}},
        {"below the screen", {L + 20, T + H + 80, W / 2, H / 2}, {L + 20, T + H / 2, W / 2, H / 2}},
        {"larger than the screen", {L - 10, T - 10, 2 * W, 2 * H}, {L, T, W, H}},
    };
    auto keep = [&](const QString& name, const QRect& r) {
        auto put = [&](const char* key, int pixels) {
            shared::WriteRegSetting(ctx, QStringLiteral("Oxlen2000"), ctx.moduleKey(),
                                    name + QLatin1String(key), QString::number(pixels * 15));
        };
        put("_LEFT", r.left());
        put("_TOP", r.top());
        put("_WIDTH", r.width());
        put("_HEIGHT", r.height());
    };
    auto check = [&](QWidget& f, const QRect& expected) {
        const QRect frame = f.frameGeometry();
        EXPECT_TRUE(work.contains(frame))
            << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
        EXPECT_NEAR(frame.left(), expected.left(), 8);
        EXPECT_NEAR(frame.width(), expected.width(), 8);
        // The title bar's room comes off the top of the frame kept.
        EXPECT_NEAR(frame.top(), expected.top() + 30, 40);
        EXPECT_NEAR(frame.bottom(), expected.bottom(), 8);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        keep(QStringLiteral("SchInfo"), c.kept);
        w->MenuClick(QStringLiteral("M_General"));
        settle();
        SchInfo* info = shown<SchInfo>();
        ASSERT_NE(info, nullptr);
        check(*info, c.expected);
        ctx.forms().unload(*info);
        settle();

        keep(QStringLiteral("frmHierStructure"), c.kept);
        w->MenuClick(QStringLiteral("M_HierStructure"));
        settle();
        frmHierStructure* tree = shown<frmHierStructure>();
        ASSERT_NE(tree, nullptr);
        check(*tree, c.expected);
        ctx.forms().unload(*tree);
        settle();
    }
}

}  // namespace
}  // namespace oxl::spice::testing
