// Where the editor's dialogs open.
#include <gtest/gtest.h>

#include "spice/dialogs/dialog_placement.h"

namespace oxl::spice {
namespace {

TEST(DialogPlacementTest, LowerRightOfTheEditorAndAlwaysOnTheWorkArea) {
    const QRect work(0, 0, 1280, 1000);
    struct Case {
        QRect editor;
        QSize dialog;
        QPoint topLeft;
    };
    const Case cases[] = {
        {QRect(300, 0, 900, 960), QSize(400, 300), QPoint(300 + 900 - 400 - 5, 960 - 300 - 25)},
        // Larger than the editor: held at the work area's top-left instead of going off it.
        {QRect(300, 100, 200, 150), QSize(600, 400), QPoint(0, 0)},
        // An editor partly off the right edge: the dialog stays inside.
        {QRect(1000, 0, 900, 960), QSize(400, 300), QPoint(1280 - 400, 960 - 300 - 25)},
    };
    for (const Case& c : cases) EXPECT_EQ(DialogFrameAtMain(c.editor, c.dialog, work).topLeft(), c.topLeft);
}

}  // namespace
}  // namespace oxl::spice
