// Picture boxes drawn through the kernel's drawing contexts, and the break key of long redraws.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QThread>
#include <QUrl>

#include "oxlkrn/draw.h"
#include "oxlkrn/kernel.h"
#include "platform/forms/controls/break_key.h"
#include "platform/forms/controls/picture_box.h"
#include "platform/forms/controls/tests/control_input.h"

namespace oxl::forms {
namespace {

// 100 design units per pixel, design (0, 0) in the middle of a 120 x 80 box.
KViewRecord viewOf(const PictureBox& box, int32_t flags = 0) {
    return KViewRecord{100, box.width(), box.height(), 0, 0, flags};
}
int32_t dx(const PictureBox& box, int px) {
    return (px - box.width() / 2) * 100;
}
int32_t dy(const PictureBox& box, int py) {
    return (box.height() / 2 - py) * 100;
}

class PictureBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        box.resize(120, 80);
        dc = G_GetDC(box.hDC());
        ASSERT_GT(dc, 0);
    }
    void TearDown() override { G_DeleteDC(dc); }
    // A full repaint on the schematic background with one red line across.
    void drawScene() {
        G_OpenDC(dc, viewOf(box), 1);
        G_ChangeBackgroundColor(dc, 15);
        G_CreateShadowBitmap(dc);
        G_SetDrawMode(dc, 0);
        G_SetColor(dc, 12);
        G_Line(dc, dx(box, 10), dy(box, 60), dx(box, 110), dy(box, 60));
        G_CloseDC(dc, 1);
    }
    PictureBox box;
    int32_t dc = 0;
};

TEST_F(PictureBoxTest, RefreshRaisesPaintAtOnceAndInvalidateQueuesOnePaint) {
    int paints = 0;
    QObject::connect(&box, &PictureBox::Paint, [&] {
        ++paints;
        drawScene();
    });
    QApplication::processEvents();  // whatever the construction queued
    paints = 0;
    box.Refresh();
    EXPECT_EQ(paints, 1);
    EXPECT_EQ(box.Point(50, 60), 0xFF0000u);  // drawn before Refresh returned
    box.invalidate();
    box.invalidate();
    EXPECT_EQ(paints, 1);
    QApplication::processEvents();
    EXPECT_EQ(paints, 2);  // coalesced
    // A Refresh after an invalidate serves both.
    box.invalidate();
    box.Refresh();
    QApplication::processEvents();
    EXPECT_EQ(paints, 3);
}

TEST_F(PictureBoxTest, ARedrawAskedForWhileThePaintRunsComesAfterIt) {
    int paints = 0;
    QObject::connect(&box, &PictureBox::Paint, [&] {
        if (++paints == 1) box.Refresh();  // a handler that asks again does not recurse
    });
    QApplication::processEvents();
    paints = 0;
    box.Refresh();
    EXPECT_EQ(paints, 1);
    QApplication::processEvents();
    EXPECT_EQ(paints, 2);
    QApplication::processEvents();
    EXPECT_EQ(paints, 2);
}

TEST_F(PictureBoxTest, ExclusiveDrawingLeavesTheBackgroundExactly) {
    drawScene();
    const QImage scene = box.composed();
    G_OpenDC(dc, viewOf(box), 1);
    G_SetColor(dc, 9);
    G_SetStyle(dc, 16);
    // A filled square drawn normally, then the same square exclusively: the background shows again.
    G_SetDrawMode(dc, 0);
    G_Square(dc, dx(box, 30), dy(box, 30), 1000);
    EXPECT_NE(box.composed(), scene);
    EXPECT_EQ(box.Point(30, 30), 0x0000FFu);
    G_SetDrawMode(dc, 2);
    G_Square(dc, dx(box, 30), dy(box, 30), 1000);
    G_CloseDC(dc, 1);
    EXPECT_EQ(box.composed(), scene);
    // An exclusive figure over the red line, drawn twice, restores the line's pixels too.
    G_OpenDC(dc, viewOf(box), 1);
    G_SetDrawMode(dc, 16);
    G_SetStyle(dc, 0);
    G_Circle(dc, dx(box, 60), dy(box, 60), 1500);
    EXPECT_NE(box.composed(), scene);
    G_Circle(dc, dx(box, 60), dy(box, 60), 1500);
    G_CloseDC(dc, 1);
    EXPECT_EQ(box.composed(), scene);
}

TEST_F(PictureBoxTest, PreviewGroupShowsOnlyTheNewestPreview) {
    drawScene();
    const QImage scene = box.composed();
    auto rubberBox = [&](int left) {
        G_OpenDC(dc, viewOf(box), 0);
        G_SetColor(dc, 0);  // black on white
        G_SetStyle(dc, 16);
        G_Square(dc, dx(box, left), dy(box, 20), 600);
        G_CloseDC(dc, 0);
    };
    rubberBox(20);
    EXPECT_EQ(box.Point(20, 20), 0x000000u);
    rubberBox(80);
    EXPECT_EQ(box.Point(80, 20), 0x000000u);
    EXPECT_EQ(box.Point(20, 20), 0xFFFFFFu);  // the older preview is gone
    EXPECT_EQ(box.Point(50, 60), 0xFF0000u);  // the base picture is untouched under the group
    EXPECT_EQ(box.baseImage().pixel(80, 20) | 0xFF000000u, 0xFFFFFFFFu);
    // Closing with 1 empties the group; so does a full repaint.
    G_CloseDC(dc, 1);
    EXPECT_TRUE(box.previewGroup().isEmpty());
    EXPECT_EQ(box.composed(), scene);
    rubberBox(50);
    EXPECT_NE(box.composed(), scene);
    drawScene();
    EXPECT_EQ(box.composed(), scene);
}

TEST_F(PictureBoxTest, ResizingMakesANewBaseImageAndQueuesAPaint) {
    box.show();
    QApplication::processEvents();
    drawScene();
    box.setBackColor(0x00FF00);
    int paints = 0;
    QObject::connect(&box, &PictureBox::Paint, [&] { ++paints; });
    box.resize(200, 100);
    EXPECT_EQ(box.pixelSize(), QSize(200, 100));
    EXPECT_EQ(box.composed().size(), QSize(200, 100));
    EXPECT_EQ(box.Point(150, 90), 0x00FF00u);
    QApplication::processEvents();
    EXPECT_EQ(paints, 1);
    EXPECT_EQ(box.Point(500, 10), 0xFFFFFFFFu);  // outside the picture
}

TEST_F(PictureBoxTest, F10DuringALongPaintStopsItAndLaterInputIsDelivered) {
    QLineEdit edit;
    edit.show();
    box.show();
    QApplication::processEvents();
    int steps = 0;
    bool stopped = false;
    QObject::connect(&box, &PictureBox::Paint, [&] {
        for (int i = 0; i < 1000; ++i) {
            ++steps;
            QThread::msleep(1);  // a drawing step
            if (i == 3) {
                testkit::pressBreakKey();
                QCoreApplication::postEvent(&edit,
                                            new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"));
            }
            if (os::BreakKey::IsF10Down()) {
                stopped = true;
                return;
            }
        }
    });
    QApplication::processEvents();
    steps = 0;
    box.Refresh();
    EXPECT_TRUE(stopped);
    EXPECT_LT(steps, 1000);
    EXPECT_EQ(edit.text(), QString());  // held back while the redraw ran
    QApplication::processEvents();
    EXPECT_EQ(edit.text(), QStringLiteral("a"));
    EXPECT_FALSE(os::BreakKey::IsF10Down());  // the latch was cleared by the query
}

TEST_F(PictureBoxTest, FileDropReachesTheHandlerAsFormat15) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile("/tmp/a.OPB")});
    DataObject d(data);
    EXPECT_TRUE(d.GetFormat(FormatFiles));
    EXPECT_EQ(d.Files(), QStringList{"/tmp/a.OPB"});
    QMimeData text;
    text.setText("x");
    EXPECT_FALSE(DataObject(text).GetFormat(FormatFiles));
    EXPECT_TRUE(DataObject(text).GetFormat(1));
}

}  // namespace
}  // namespace oxl::forms
