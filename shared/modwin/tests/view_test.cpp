// The shared view of the module windows: zoom texts and steps, the fits, the scroll bars, and the rulers
// drawn into an image.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QScrollBar>

#include "oxlkrn/draw.h"
#include "platform/forms/controls/picture_box.h"
#include "shared/modwin/rulers.h"
#include "shared/modwin/view.h"

using namespace oxl::shared;

TEST(ModuleViewTest, ZoomValueTextAndItsReading) {
    struct Case {
        const char* text;
        int unit;
        int32_t current, zoom;
    };
    const Case cases[] = {
        {"0.5", 1, 25400, 50000},    // millimetres per pixel
        {"0.00001", 1, 25400, 100},  // clamped to a micrometre
        {"9", 0, 25400, 2540000},    // nine inches a pixel: clamped to one inch
        {"", 1, 31234, 31234},       // empty keeps the zoom
        {"abc", 0, 31234, 31234},    // unreadable keeps the zoom
        {"0", 1, 777, 777},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZoomFromText(QString::fromLatin1(c.text), c.current, c.unit), c.zoom) << c.text;
    EXPECT_EQ(ZoomValueText(25400, 1), QStringLiteral("0.254mm"));
    EXPECT_EQ(ZoomValueText(25400, 0), QStringLiteral("0.0100\""));
    EXPECT_EQ(ZoomValueText(50000, 1), QStringLiteral("0.500mm"));
    // The box is edited again: whatever zoom it holds, its text reads back as that zoom, in both units.
    for (const int32_t zoom : {31234, 100, 2540000, 12345, 99999, 777})
        for (const int unit : {0, 1}) {
            QString text = ZoomValueText(zoom, unit);
            text.chop(unit == 1 ? 2 : 1);
            EXPECT_EQ(ZoomFromText(text, 1, unit), zoom) << zoom << " " << unit << " " << text.toStdString();
        }
}

// A grid or snap step typed in the display unit: a schematic takes 0.0001 inch to one inch, both ends
// included; other views go down to one design unit.
TEST(ModuleViewTest, GridAndSnapStepsTypedInTheDisplayUnit) {
    struct Case {
        const char* text;
        int unit;
        int32_t minimum;
        bool taken;
        int32_t step;
    };
    const Case cases[] = {
        {"0,1", 0, kSchematicStepMin, true, 254000},
        {"2", 0, kSchematicStepMin, false, 7},
        {"0.001", 0, kSchematicStepMin, true, 2540},
        {"0.0001", 0, kSchematicStepMin, true, 254},
        {"0.00005", 0, kSchematicStepMin, false, 7},
        {"1", 0, kSchematicStepMin, true, 2540000},
        {"0.5", 1, kSchematicStepMin, true, 50000},
        {"30", 1, kSchematicStepMin, false, 7},
        {"abc", 1, kSchematicStepMin, false, 7},
        {"", 0, kSchematicStepMin, false, 7},
        {"0.00005", 0, 1, true, 127},
        {"0.000001", 1, 1, false, 7},
        {"0.0000125", 1, 1, true, 1},  // 1.25 design units: the nearest whole one
    };
    for (const Case& c : cases) {
        int32_t step = 7;
        EXPECT_EQ(StepFromText(QString::fromLatin1(c.text), c.unit, step, c.minimum), c.taken) << c.text;
        EXPECT_EQ(step, c.step) << c.text;
    }
}

TEST(ModuleViewTest, ZoomStepsStayWithinTheLimits) {
    double f = 2;
    EXPECT_EQ(ZoomStep(150, f, 0), 100);
    EXPECT_EQ(ZoomStep(2000000, f, 1), 2540000);
    EXPECT_EQ(ZoomStep(10000, f, 0), 5000);
    EXPECT_EQ(ZoomStep(10000, f, -1), 10000);
    double bad = 0;
    EXPECT_EQ(ZoomStep(10000, bad, 1), 10000);
    EXPECT_EQ(bad, 1.0);
}

TEST(ModuleViewTest, PageFitWithAndWithoutRulers) {
    // An empty outline keeps the zoom and centres on the origin, or half an inch off it with rulers.
    FitResult r = FitFrame(KRect{}, 800, 600, false, 4321);
    EXPECT_EQ(r.zoom, 4321);
    EXPECT_EQ(r.originX, 0);
    EXPECT_EQ(r.originY, 0);
    r = FitFrame(KRect{}, 800, 600, true, 4321);
    EXPECT_EQ(r.originX, -1270000);
    EXPECT_EQ(r.originY, 1270000);
    // A page of 8000000 x 6000000 in 800 x 600 pixels.
    const KRect page{0, 0, 8000000, 6000000};
    r = FitFrame(page, 800, 600, false, 1);
    EXPECT_EQ(r.zoom, 10000 + 635);
    EXPECT_EQ(r.originX, 4000000);
    EXPECT_EQ(r.originY, -3000000);
    // With rulers the centre moves a quarter inch left and down.
    r = FitFrame(page, 800, 600, true, 1);
    EXPECT_EQ(r.originX, 4000000 - 635000);
    EXPECT_EQ(r.originY, -(3000000 - 635000));
}

TEST(ModuleViewTest, ScrollBarsFollowTheOriginAndMoveIt) {
    oxl::forms::PictureBox picture;
    picture.resize(400, 300);
    QScrollBar h(Qt::Horizontal), v(Qt::Vertical);
    ModuleView view;
    int redraws = 0;
    view.redraw = [&] { ++redraws; };
    view.attach(&picture, &h, &v);
    EXPECT_EQ(h.minimum(), -32000);
    EXPECT_EQ(h.maximum(), 32000);
    view.CentreOn(6875 * 10 + 100, -6875 * 3);
    EXPECT_EQ(h.value(), 10);
    EXPECT_EQ(v.value(), 3);
    EXPECT_EQ(view.ViewOriginX, 6875 * 10 + 100);  // the origin keeps its exact value
    EXPECT_EQ(redraws, 0);
    h.setValue(12);
    EXPECT_EQ(view.ViewOriginX, 12 * 6875);
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(ScrollValueOf(2000000000), 32000);
}

TEST(ModuleViewTest, BoxZoomCentresTheBoxAndRejectsFlatOrOutsideBoxes) {
    oxl::forms::PictureBox picture;
    picture.resize(400, 300);
    ModuleView view;
    view.attach(&picture, nullptr, nullptr);
    const int32_t w = picture.ScaleWidth(), h = picture.ScaleHeight();
    view.BoxAnchorX = 4000000;
    view.BoxAnchorY = 3000000;
    view.BoxCornerX = 0;
    view.BoxCornerY = 0;
    ASSERT_TRUE(view.ZoomToBox());
    EXPECT_EQ(view.ViewZoom, int32_t(std::lround(std::max(4000000.0 / w, 3000000.0 / h))));
    EXPECT_EQ(view.ViewOriginX, 2000000);
    EXPECT_EQ(view.ViewOriginY, -1500000);
    const int32_t zoom = view.ViewZoom;
    view.BoxCornerY = view.BoxAnchorY;  // flat
    EXPECT_FALSE(view.ZoomToBox());
    view.BoxCornerY = -230000000;  // outside the drawing area
    EXPECT_FALSE(view.ZoomToBox());
    EXPECT_EQ(view.ViewZoom, zoom);
}

TEST(ModuleViewTest, ZoomBeyondTheDrawingAreaIsLimited) {
    oxl::forms::PictureBox picture;
    picture.resize(400, 200);
    ModuleView view;
    view.attach(&picture, nullptr, nullptr);
    view.ViewZoom = 2540000;
    ASSERT_TRUE(view.LimitZoomToDrawingArea());
    EXPECT_EQ(view.ViewZoom,
              int32_t(std::lround(440000000.0 / std::max(picture.ScaleWidth(), picture.ScaleHeight()))));
    EXPECT_FALSE(view.LimitZoomToDrawingArea());
}

// A view at the edge of the drawing area (a scroll bar at its end) keeps its precision and is moved back
// inside; only a view larger than the area is zoomed out, and then kept inside the area as well.
TEST(ModuleViewTest, ViewAtTheAreaEdgeIsMovedInsideNotZoomedOut) {
    oxl::forms::PictureBox picture;
    picture.resize(1000, 800);
    ModuleView view;
    view.attach(&picture, nullptr, nullptr);
    ASSERT_EQ(view.pictureWidth(), 1000);
    ASSERT_EQ(view.pictureHeight(), 800);
    struct Case {
        int32_t zoom, originX, originY, wantZoom, wantX, wantY;
    };
    const Case cases[] = {
        {25400, 0, 0, 25400, 0, 0},
        {25400, 220000000, 0, 25400, 207300000, 0},
        {25400, -220000000, 0, 25400, -207300000, 0},
        {25400, 0, -220000000, 25400, 0, -209840000},
        {25400, 0, 220000000, 25400, 0, 209840000},
        {600000, 0, 0, 440000, 0, 0},
        {600000, 100000000, 0, 440000, 0, 0},         // spans the whole area across: its centre moves to 0
        {600000, 0, 100000000, 440000, 0, 44000000},  // not along its height: kept inside
    };
    for (const Case& c : cases) {
        view.ViewZoom = c.zoom;
        view.ViewOriginX = c.originX;
        view.ViewOriginY = c.originY;
        view.LimitZoomToDrawingArea();
        EXPECT_EQ(view.ViewZoom, c.wantZoom) << c.zoom << " " << c.originX << " " << c.originY;
        EXPECT_EQ(view.ViewOriginX, c.wantX) << c.zoom << " " << c.originX << " " << c.originY;
        EXPECT_EQ(view.ViewOriginY, c.wantY) << c.zoom << " " << c.originX << " " << c.originY;
    }
}

TEST(RulersTest, TickStepsOfTheAutomaticRulers) {
    RulerSettings s;
    s.displayUnit = 1;
    EXPECT_EQ(RulerTickStep(35000, s), 20000);
    EXPECT_EQ(RulerTickStep(100000, s), 100000);
    s.displayUnit = 0;
    EXPECT_EQ(RulerTickStep(25400, s), 15875);
    EXPECT_EQ(RulerTickStep(62992, s), 31750);
    // Grid type without a grid: the target itself.
    s.rulerType = 2;
    s.gridSpacing = 0;
    EXPECT_EQ(RulerTickStep(62992, s), 62992);
    // A grid of exactly one display unit becomes 10.
    s.displayUnit = 1;
    s.gridSpacing = 100000;
    EXPECT_EQ(RulerTickStep(35000, s), 100000);
    // Custom calibration.
    s.rulerType = 3;
    s.customStep = 5;
    EXPECT_EQ(RulerTickStep(35000, s), 50000);
}

TEST(RulersTest, LabelTexts) {
    EXPECT_EQ(RulerLabelText(0), QStringLiteral(" 0"));
    EXPECT_EQ(RulerLabelText(0.25), QStringLiteral(" .25"));
    EXPECT_EQ(RulerLabelText(10), QStringLiteral(" 10"));
    EXPECT_EQ(RulerLabelText(0.0001), QStringLiteral(" 0"));
}

// The rulers drawn into an image: the bands are filled, ticks of both colours cross them, and drawing
// them twice with mode 2 takes them away again.
TEST(RulersTest, BandsAndTicksInTheImage) {
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(0xFFFFFFFF);
    auto surface = K_ImageSurface(image);
    const int32_t dc = G_GetDC(surface.get());
    ASSERT_NE(dc, 0);
    RulerSettings s;
    s.viewWidth = 400;
    s.viewHeight = 300;
    s.monochrome = 8;  // white bands on the white page
    for (int type : {0, 1}) {
        for (int unit : {0, 1}) {
            s.rulerType = type;
            s.displayUnit = unit;
            G_OpenDC(dc, KViewRecord{10000, 400, 300, 0, 0, 0}, 1);
            G_ChangeBackgroundColor(dc, 15);  // as the monochrome paint does
            const QImage before = image.copy();
            DrawRulerByType(dc, 0, 10000, 0, s);
            G_CloseDC(dc, 1);
            // The bands are filled in the background's colour; their outlines show: the left band's edge
            // near x 40, the bottom band's near y 270. The middle stays as it was.
            auto changedNear = [&](int x0, int y0, bool vertical) {
                for (int d = -2; d <= 2; ++d) {
                    const int x = vertical ? x0 + d : x0, y = vertical ? y0 : y0 + d;
                    if (image.pixel(x, y) != before.pixel(x, y)) return true;
                }
                return false;
            };
            EXPECT_TRUE(changedNear(40, 150, true)) << type << unit;
            EXPECT_TRUE(changedNear(300, 270, false)) << type << unit;
            EXPECT_EQ(image.pixel(250, 100), before.pixel(250, 100)) << type << unit;
            // Red ticks left of the origin, black ticks right of it.
            bool red = false, black = false;
            for (int x = 45; x < 400; ++x) {
                const QRgb p = image.pixel(x, 298) & 0xFFFFFF;
                if (p == 0xFF0000 && x < 200) red = true;
                if (p == 0x000000 && x > 200) black = true;
            }
            EXPECT_TRUE(red) << type << unit;
            EXPECT_TRUE(black) << type << unit;
            // Drawn twice with mode 2 they go away again.
            G_OpenDC(dc, KViewRecord{10000, 400, 300, 0, 0, 0}, 1);
            G_ChangeBackgroundColor(dc, 15);
            const QImage blank = image.copy();
            DrawRulerByType(dc, 2, 10000, 0, s);
            G_CloseDC(dc, 1);
            EXPECT_NE(image, blank) << type << unit;
            G_OpenDC(dc, KViewRecord{10000, 400, 300, 0, 0, 0}, 1);
            DrawRulerByType(dc, 2, 10000, 0, s);
            G_CloseDC(dc, 1);
            EXPECT_EQ(image, blank) << type << unit;
        }
    }
    // While the print preview is open nothing is drawn.
    s.printPreviewOpen = true;
    image.fill(0xFFFFFFFF);
    const QImage blank = image.copy();
    G_OpenDC(dc, KViewRecord{10000, 400, 300, 0, 0, 0}, 1);
    DrawRulerByType(dc, 0, 10000, 0, s);
    G_CloseDC(dc, 1);
    EXPECT_EQ(image, blank);
    G_DeleteDC(dc);
}

TEST(RulersTest, TinyStepDoesNotLoop) {
    QImage image(100, 100, QImage::Format_RGB32);
    auto surface = K_ImageSurface(image);
    const int32_t dc = G_GetDC(surface.get());
    RulerSettings s;
    s.viewWidth = 100;
    s.viewHeight = 100;
    s.rulerType = 3;
    s.customStep = 1e-9;
    EXPECT_EQ(RulerTickStep(int32_t(std::lround(100 * 10.0)), s), 0);
    image.fill(0xFFFFFFFF);
    G_OpenDC(dc, KViewRecord{100, 100, 100, 0, 0, 0}, 1);
    DrawRulerByType(dc, 0, 100, 0, s);  // a step of 0 still ends
    G_CloseDC(dc, 1);
    G_DeleteDC(dc);
    bool drawn = false;
    for (int x = 0; x < 100 && !drawn; ++x) drawn = (image.pixel(x, 99) & 0xFFFFFF) != 0xFFFFFFu;
    EXPECT_TRUE(drawn);
}
