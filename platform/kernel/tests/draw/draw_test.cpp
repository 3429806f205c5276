// Drawing contexts, passes, exclusive drawing, the preview group, colours, mapping, grids, the vector
// font, printing, help and cursors.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <climits>
#include <cstring>
#include <vector>

#include "oxlkrn/draw.h"
#include "oxlkrn/kernel.h"

namespace {

// The colour constants carry a full alpha byte, so they can be compared directly with what rgbOf
// and GroupSurface::composed return.
constexpr QRgb kBlack = 0xFF000000u;
constexpr QRgb kWhite = 0xFFFFFFFFu;
constexpr QRgb kRed = 0xFFFF0000u;   // colour 12 of the factory table
constexpr QRgb kBlue = 0xFF0000FFu;  // colour 9

// Forces the alpha byte to 0xFF so that comparisons depend on the three colour bytes alone.
QRgb rgbOf(QRgb p) {
    return p | 0xFF000000u;
}

// A surface with a base image and a preview group shown XOR-ed over it, as a view's picture box has.
class GroupSurface final : public KDrawSurface {
public:
    // The base starts opaque black and the group at 0, which is neutral under XOR: until something
    // is drawn into the group, composed returns the base as it is.
    GroupSurface(int w, int h) : base(w, h, QImage::Format_RGB32), group(w, h, QImage::Format_RGB32) {
        base.fill(kBlack);
        group.fill(0);
    }
    // A painter has to end before the image it paints on is destroyed. The images are also
    // declared ahead of the painters, so destruction in reverse order keeps to the same rule; keep
    // that order when adding members.
    ~GroupSurface() override {
        if (bp.isActive()) bp.end();
        if (gp.isActive()) gp.end();
    }
    QSize pixelSize() const override { return base.size(); }
    double dotsPerInch() const override { return 96; }
    // The painter is begun on first use and then stays active, so pen, composition mode and other
    // state set by one caller last until the next call. Functions here that change that state
    // therefore wrap it in save and restore.
    QPainter& basePainter() override {
        if (!bp.isActive()) bp.begin(&base);
        return bp;
    }
    QPainter* groupPainter() override {
        if (!gp.isActive()) gp.begin(&group);
        return &gp;
    }
    // Source mode overwrites the pixels whatever composition mode the painter was left in; under
    // an XOR mode a black fill would change nothing. Black has colour bits of 0, so an emptied
    // group leaves the base visible unchanged.
    void clearGroup() override {
        QPainter* p = groupPainter();
        p->save();
        p->setCompositionMode(QPainter::CompositionMode_Source);
        p->fillRect(group.rect(), QColor::fromRgb(0xFF000000u));
        p->restore();
    }
    // Repaints the base and empties the group as well, since an old preview would otherwise be
    // XOR-ed over the new background.
    void clear(QRgb background) override {
        QPainter& p = basePainter();
        p.save();
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(base.rect(), QColor::fromRgb(background));
        p.restore();
        clearGroup();
    }
    void present() override { ++presents; }
    // Joins both layers as the screen would show them. For a blue preview pixel on a white base
    // the group has to hold 0xFFFF00, because 0xFFFFFF ^ 0xFFFF00 = 0x0000FF. The alpha bytes are
    // masked out before the result is made opaque.
    QRgb composed(int x, int y) const {
        return 0xFF000000u | ((base.pixel(x, y) ^ group.pixel(x, y)) & 0xFFFFFFu);
    }

    QImage base, group;
    QPainter bp, gp;
    int presents = 0;
};

// 100 x 100 pixels, 100 design units per pixel, design (0, 0) at pixel (50, 50).
KViewRecord view100(int32_t flags = 0) {
    // The fields are scale, width and height in pixels, the design point shown at the centre, and
    // the flags; bit 1 of the flags mirrors x.
    return KViewRecord{100, 100, 100, 0, 0, flags};
}

// The design point of pixel (x, y) of view100.
int32_t dx(int px) {
    // Inverse of the view100 mapping for unmirrored views: dx(20) = (20 - 50) * 100 = -3000. In a
    // mirrored view the same value lands at pixel 100 - px instead.
    return (px - 50) * 100;
}
// Design y grows upwards while pixel rows grow downwards, hence the swapped operands: dy(30) = (50
// - 30) * 100 = 2000.
int32_t dy(int py) {
    return (50 - py) * 100;
}

// Declared ahead because the pixel text case uses it before its definition further down.
QRect inkBox(const QImage& img, QRgb background);

// Saves the colour tables and puts them back, so that cases that change them leave no trace.
class DrawTest : public ::testing::Test {
protected:
    // Table 0 is kept as 128 bytes, which is 32 colours of 4 bytes each; table 1 as 64 bytes, one
    // colour index per category. The sizes come from the two arrays, so they must match the
    // tables.
    void SetUp() override {
        std::memcpy(saved0, E_SysTable(0), sizeof saved0);
        std::memcpy(saved1, E_SysTable(1), sizeof saved1);
    }
    // Runs even when an ASSERT has left the test body early, so changed tables and contexts taken
    // through dcOn do not leak into the next case.
    void TearDown() override {
        std::memcpy(E_SysTable(0), saved0, sizeof saved0);
        std::memcpy(E_SysTable(1), saved1, sizeof saved1);
        for (int32_t dc : dcs) G_DeleteDC(dc);
    }
    // Takes a context and notes it for TearDown. Cases that delete the context themselves, or that
    // release everything through EX_ExitClean, call G_GetDC directly instead.
    int32_t dcOn(KDrawSurface* s) {
        const int32_t dc = G_GetDC(s);
        dcs.push_back(dc);
        return dc;
    }
    uint8_t saved0[128];
    uint8_t saved1[64];
    std::vector<int32_t> dcs;
};

TEST_F(DrawTest, ScreenPassDrawsAtMappedPixelsWithThePen) {
    QImage img(100, 100, QImage::Format_RGB32);
    auto s = K_ImageSurface(img);
    const int32_t dc = dcOn(s.get());
    ASSERT_GT(dc, 0);
    // The last argument selects the kind of pass. In these tests 1 draws the picture, 0 draws into
    // the preview group, 2 sets up the mapping without drawing, and 3 prints.
    ASSERT_EQ(G_OpenDC(dc, view100(), 1), 1);
    EXPECT_EQ(G_ChangeBackgroundColor(dc, 15), 1);
    // Nothing has been drawn yet, so a white corner shows that changing the background fills the
    // surface at once. The image has no defined content before that.
    EXPECT_EQ(rgbOf(img.pixel(3, 97)), kWhite);
    G_SetColor(dc, 12);
    G_Line(dc, dx(20), dy(30), dx(80), dy(30));
    G_SetColor(dc, 9);
    G_SetStyle(dc, 16);
    // The square is centred on its point and filled by style 16: pixel (47, 67), three up and left
    // of the centre, must be blue, while (50, 80), ten rows below it, stays white.
    G_Square(dc, dx(50), dy(70), 1000);  // 10 pixels
    G_SetStyle(dc, 0);
    EXPECT_EQ(G_CloseDC(dc, 1), 1);

    EXPECT_EQ(rgbOf(img.pixel(20, 30)), kRed);
    EXPECT_EQ(rgbOf(img.pixel(50, 30)), kRed);
    EXPECT_EQ(rgbOf(img.pixel(80, 30)), kRed);
    EXPECT_EQ(rgbOf(img.pixel(50, 29)), kWhite);
    EXPECT_EQ(rgbOf(img.pixel(85, 30)), kWhite);
    EXPECT_EQ(rgbOf(img.pixel(50, 70)), kBlue);
    EXPECT_EQ(rgbOf(img.pixel(47, 67)), kBlue);
    EXPECT_EQ(rgbOf(img.pixel(50, 80)), kWhite);

    // A mirrored view draws the same line on the other side.
    G_OpenDC(dc, view100(1), 1);
    G_ChangeBackgroundColor(dc, 15);
    G_SetColor(dc, 12);
    // The design line runs from x = 1000 to 4000. Mirrored, these ends fall on pixels 50 - 10 = 40
    // and 50 - 40 = 10, so column 25 is hit and column 75 is not.
    G_Line(dc, dx(60), dy(10), dx(90), dy(10));
    EXPECT_EQ(rgbOf(img.pixel(25, 10)), kRed);
    EXPECT_EQ(rgbOf(img.pixel(75, 10)), kWhite);
}

TEST_F(DrawTest, MeasuringPassesAndUnopenedContextsDrawNothing) {
    QImage img(100, 100, QImage::Format_RGB32);
    img.fill(kBlack);
    auto s = K_ImageSurface(img);
    const int32_t dc = dcOn(s.get());
    G_SetColor(dc, 12);
    G_Line(dc, dx(0), dy(50), dx(99), dy(50));  // before the first pass
    KPoint p{10, 20};
    // Without a mapping the conversion reports 0 and must leave the point as the caller passed it.
    EXPECT_EQ(G_DPtoLP(dc, p), 0);
    EXPECT_EQ(p.x, 10);
    EXPECT_EQ(p.y, 20);
    G_OpenDC(dc, view100(), 2);
    G_Line(dc, dx(0), dy(50), dx(99), dy(50));
    // Covers both lines so far: the one drawn before there was a mapping and the one drawn in the
    // measuring pass.
    EXPECT_EQ(rgbOf(img.pixel(50, 50)), kBlack);
    // After the pass is closed, drawing goes on in the last mapping as in a screen pass.
    G_CloseDC(dc, 0);
    G_Line(dc, dx(0), dy(50), dx(99), dy(50));
    EXPECT_EQ(rgbOf(img.pixel(50, 50)), kRed);
}

TEST_F(DrawTest, ExclusiveDrawingTakesOffAndRestores) {
    QImage img(100, 100, QImage::Format_RGB32);
    auto s = K_ImageSurface(img);
    const int32_t dc = dcOn(s.get());
    G_OpenDC(dc, view100(), 1);
    // This fill gives the uninitialised image its content, so it has to come before the reference
    // copy that later comparisons rely on.
    G_ChangeBackgroundColor(dc, 63);  // schematic background: category 31
    const QImage empty = img.copy();
    const QRgb bg = rgbOf(img.pixel(0, 0));

    struct Figure {
        const char* name;
        int32_t width, style;
        void (*draw)(int32_t dc);
    };
    // The figures cover thin, wide, dashed, turned and filled shapes as well as text. Their
    // strokes may meet or cross, and a pixel covered by two strokes must not be toggled twice, or
    // the restore checks below would fail.
    const Figure figures[] = {
        {"line", 1, 0, [](int32_t dc) { G_Line(dc, dx(10), dy(10), dx(90), dy(60)); }},
        {"wide line", 500, 0, [](int32_t dc) { G_Line(dc, dx(10), dy(80), dx(90), dy(20)); }},
        {"dashed rectangle", 1, 2, [](int32_t dc) { G_Rectangle(dc, dx(20), dy(80), 4000, 3000, 0); }},
        {"turned rectangle", 1, 0, [](int32_t dc) { G_Rectangle(dc, dx(50), dy(50), 2000, 2000, 45000); }},
        {"filled circle", 1, 16, [](int32_t dc) { G_Circle(dc, dx(40), dy(40), 1500); }},
        {"triangle", 1, 0,
         [](int32_t dc) { G_Triangle(dc, dx(10), dy(90), dx(50), dy(10), dx(90), dy(90)); }},
        {"text", 30, 0,
         [](int32_t dc) {
             G_SetTextMode(dc, 0, 200, 300);
             G_Text(dc, dx(5), dy(60), "Rg5");
         }},
    };
    for (const Figure& f : figures) {
        SCOPED_TRACE(f.name);
        G_SetColor(dc, 12);
        G_SetWidth(dc, f.width);
        G_SetStyle(dc, f.style);
        // Normal, then exclusive: the background shows again.
        G_SetDrawMode(dc, 0);
        f.draw(dc);
        // Makes sure that the figure is visible at all; otherwise the comparison with the empty
        // picture after the exclusive drawing would prove nothing.
        EXPECT_NE(img, empty);
        // Both exclusive checks hold if the figure is XOR-ed in with pen ^ background: over its
        // own colour, pen ^ (pen ^ background) gives the background, and over the background it
        // gives the pen colour.
        G_SetDrawMode(dc, 2);
        f.draw(dc);
        EXPECT_EQ(img, empty);
        // Exclusive twice (tracking bit too): the first shows the figure in its own colour, the second
        // restores.
        G_SetDrawMode(dc, 24);
        f.draw(dc);
        bool ownColour = false;
        // One red pixel anywhere is enough, because dashes and glyph strokes have no fixed pixel
        // that could be tested for all figures alike.
        for (int y = 0; y < 100 && !ownColour; ++y) {
            for (int x = 0; x < 100; ++x) {
                if (rgbOf(img.pixel(x, y)) == kRed) ownColour = true;
            }
        }
        EXPECT_TRUE(ownColour);
        f.draw(dc);
        EXPECT_EQ(img, empty);
    }
    EXPECT_EQ(rgbOf(img.pixel(0, 0)), bg);

    // A plain drawing covers an exclusive one; exclusive over other figures restores them when repeated.
    G_SetWidth(dc, 1);
    G_SetStyle(dc, 0);
    G_SetDrawMode(dc, 0);
    G_SetColor(dc, 9);
    G_Line(dc, dx(0), dy(50), dx(99), dy(50));
    const QImage withLine = img.copy();
    G_SetDrawMode(dc, 2);
    G_SetColor(dc, 10);
    // Crosses the blue line at pixel (50, 50), so the pair has to bring back a figure's colour
    // there and the background elsewhere.
    G_Line(dc, dx(50), dy(0), dx(50), dy(99));
    G_Line(dc, dx(50), dy(0), dx(50), dy(99));
    EXPECT_EQ(img, withLine);
}

TEST_F(DrawTest, PreviewGroupShowsOnlyTheNewestPreview) {
    GroupSurface s(100, 100);
    const int32_t dc = dcOn(&s);
    G_OpenDC(dc, view100(), 1);
    G_ChangeBackgroundColor(dc, 15);
    G_SetColor(dc, 12);
    G_Line(dc, dx(0), dy(90), dx(99), dy(90));  // part of the picture
    G_CloseDC(dc, 1);
    // Reference for the checks below that preview passes leave the base image untouched, pixel for
    // pixel.
    const QImage base = s.base.copy();

    G_OpenDC(dc, view100(), 0);
    G_SetColor(dc, 9);
    G_Line(dc, dx(10), dy(20), dx(90), dy(20));
    // Counted after the drawing, so that the expected increase by one belongs to G_CloseDC alone.
    const int presents = s.presents;
    G_CloseDC(dc, 0);
    EXPECT_EQ(s.presents, presents + 1);
    EXPECT_EQ(s.composed(50, 20), kBlue);
    EXPECT_EQ(s.composed(50, 40), kWhite);

    // The next preview replaces it, whatever the draw mode.
    G_OpenDC(dc, view100(2), 0);
    // The pen colour is not set again: the line comes out blue because the pen from the previous
    // pass still holds.
    G_Line(dc, dx(10), dy(40), dx(90), dy(40));
    G_CloseDC(dc, 0);
    EXPECT_EQ(s.composed(50, 40), kBlue);
    EXPECT_EQ(s.composed(50, 20), kWhite);
    EXPECT_EQ(s.base, base);

    // Closing with 1 takes the preview off; the picture stays.
    G_CloseDC(dc, 1);
    EXPECT_EQ(s.composed(50, 40), kWhite);
    EXPECT_EQ(s.composed(50, 90), kRed);
    EXPECT_EQ(s.base, base);

    // Image surfaces have no preview group: overlay passes draw nothing there.
    QImage img(100, 100, QImage::Format_RGB32);
    img.fill(kWhite);
    auto is = K_ImageSurface(img);
    const int32_t idc = dcOn(is.get());
    G_OpenDC(idc, view100(), 0);
    G_Line(idc, dx(10), dy(40), dx(90), dy(40));
    G_CloseDC(idc, 0);
    EXPECT_EQ(rgbOf(img.pixel(50, 40)), kWhite);
}

TEST_F(DrawTest, ClipboardGetsTheComposedPicture) {
    GroupSurface s(60, 40);
    const int32_t dc = dcOn(&s);
    // At 100 units per pixel and 60 by 40 pixels, x from -3000 to 3000 spans the full width, and y
    // = 1000 lies at row 20 - 10 = 10.
    G_OpenDC(dc, KViewRecord{100, 60, 40, 0, 0, 0}, 1);
    G_ChangeBackgroundColor(dc, 15);
    G_SetColor(dc, 12);
    G_Line(dc, -3000, 1000, 3000, 1000);  // row 10 of the picture
    // The preview pass is opened straight after the picture pass, with no close in between; the
    // red line of the picture must survive this.
    G_OpenDC(dc, KViewRecord{100, 60, 40, 0, 0, 0}, 0);
    G_SetColor(dc, 9);
    G_Line(dc, -3000, -1000, 3000, -1000);  // row 30 of the preview
    G_CloseDC(dc, 0);
    ASSERT_EQ(G_CopyToClipBoard(dc), 1);
    const QImage clip = QGuiApplication::clipboard()->image();
    ASSERT_EQ(clip.size(), QSize(60, 40));
    // Row 10 exists in the base alone and row 30 in the preview group alone, so the clipboard must
    // hold both layers combined. Row 20 checks that the background between them comes out white
    // and not as the raw group value.
    EXPECT_EQ(rgbOf(clip.pixel(30, 10)), kRed);
    EXPECT_EQ(rgbOf(clip.pixel(30, 30)), kBlue);
    EXPECT_EQ(rgbOf(clip.pixel(30, 20)), kWhite);
}

TEST_F(DrawTest, PixelTextShowsAtItsPointAndTakesItselfOff) {
    QImage img(100, 40, QImage::Format_RGB32);
    auto s = K_ImageSurface(img);
    const int32_t dc = dcOn(s.get());
    G_OpenDC(dc, KViewRecord{100, 100, 40, 0, 0, 0}, 1);
    G_ChangeBackgroundColor(dc, 15);
    const QImage empty = img.copy();
    G_SetColor(dc, 0);
    G_SetDrawMode(dc, 2);
    G_PixelText(dc, -4000, -500, " 0.25");  // baseline at pixel row 25, from column 10
    const QRect box = inkBox(img, kWhite);
    EXPECT_FALSE(box.isEmpty());
    // The bounds are loose on purpose as to glyph shape: ink starts no further left than the text
    // point, reaches at most two rows below baseline row 25, and at most 13 rows above it.
    EXPECT_GE(box.left(), 10);
    EXPECT_LE(box.bottom(), 27);
    EXPECT_GE(box.top(), 12);
    G_PixelText(dc, -4000, -500, " 0.25");
    EXPECT_EQ(img, empty);
}

TEST_F(DrawTest, ColourCodesResolveThroughTablesZeroAndOne) {
    uint8_t* t0 = E_SysTable(0);
    uint8_t* t1 = E_SysTable(1);
    // Writes the first three bytes of a 4-byte entry, red first, and leaves the fourth byte as it
    // was.
    auto setEntry = [&](int i, uint8_t r, uint8_t g, uint8_t b) {
        t0[4 * i] = r;
        t0[4 * i + 1] = g;
        t0[4 * i + 2] = b;
    };
    setEntry(5, 0x12, 0x34, 0x56);
    setEntry(20, 0xA0, 0xB0, 0xC0);
    t1[10] = 5;   // schematic category 10 (code 42)
    t1[34] = 20;  // layout category 2 (code 66)
    t1[31] = 15;  // schematic background (code 63)

    struct Case {
        int32_t code;
        QRgb expected;
    };
    // Codes below 32 index table 0 directly. From 32 on, table 1 at code - 32 gives the index: 42
    // reads t1[10] = 5, and 66 reads t1[34] = 20. Adding 128 inverts the colour: 133 is 5 + 128,
    // and the inverse of 0x123456 is 0xEDCBA9; 191 is 63 + 128, white turned black.
    const Case cases[] = {
        {5, qRgb(0x12, 0x34, 0x56)},
        {20, qRgb(0xA0, 0xB0, 0xC0)},
        {42, qRgb(0x12, 0x34, 0x56)},
        {66, qRgb(0xA0, 0xB0, 0xC0)},
        {63, kWhite},
        {133, qRgb(0xED, 0xCB, 0xA9)},
        {170, qRgb(0xED, 0xCB, 0xA9)},
        {191, kBlack},
        {12, kRed},
    };
    QImage img(100, 100, QImage::Format_RGB32);
    auto s = K_ImageSurface(img);
    const int32_t dc = dcOn(s.get());
    G_OpenDC(dc, view100(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Goes back to black because the previous case leaves its own colour as background. Codes
        // 133 and 170 follow each other with the same result, so without this the second line
        // check would pass even if no line were drawn.
        G_ChangeBackgroundColor(dc, 0);
        G_SetColor(dc, c.code);
        G_Line(dc, dx(0), dy(50), dx(99), dy(50));
        EXPECT_EQ(rgbOf(img.pixel(50, 50)), c.expected);
        G_ChangeBackgroundColor(dc, c.code);
        EXPECT_EQ(rgbOf(img.pixel(0, 0)), c.expected);
    }
    // Sets the pen to a colour value directly, without going through the tables.
    G_SetRgbColor(dc, qRgb(1, 2, 3));
    G_Line(dc, dx(0), dy(10), dx(99), dy(10));
    EXPECT_EQ(rgbOf(img.pixel(50, 10)), qRgb(1, 2, 3));
}

TEST_F(DrawTest, MappingRoundTripsAndHoldsAtTheLongRange) {
    QImage img(300, 200, QImage::Format_RGB32);
    auto s = K_ImageSurface(img);
    const int32_t dc = dcOn(s.get());
    struct View {
        KViewRecord v;
    };
    // Fine and coarse scales, odd sizes, centres close to the limits of the drawing area, and
    // mirrored views, since flags 1 and 5 both contain bit 1.
    const KViewRecord views[] = {
        {2540, 300, 200, 0, 0, 0},
        {100, 301, 199, 123456, -98765, 0},
        {7, 640, 480, -2000000, 3000000, 1},
        {25400, 300, 200, 219000000, -219000000, 5},
    };
    // Includes a point off the surface, (-40, 1000), because conversion is not limited to visible
    // pixels.
    const KPoint pixels[] = {{0, 0}, {150, 100}, {299, 199}, {-40, 1000}, {17, 3}};
    for (const KViewRecord& v : views) {
        SCOPED_TRACE(v.scale);
        // A measuring pass is enough for the mapping, so the view size may differ from that of the
        // image, as 640 by 480 does here.
        ASSERT_EQ(G_OpenDC(dc, v, 2), 1);
        for (const KPoint& px : pixels) {
            KPoint p = px;
            ASSERT_EQ(G_DPtoLP(dc, p), 1);
            KPoint back = p;
            ASSERT_EQ(G_LPtoDP(dc, back), 1);
            // The round trip has to be exact, not merely close: the design point found for a pixel
            // must lead back to that same pixel, mirrored or not.
            EXPECT_EQ(back.x, px.x);
            EXPECT_EQ(back.y, px.y);
        }
    }
    // Known points: the centre is at the middle, y grows upwards, bit 1 mirrors x.
    G_OpenDC(dc, KViewRecord{1000, 200, 100, 5000, 7000, 0}, 2);
    KPoint p{100, 50};
    G_DPtoLP(dc, p);
    EXPECT_EQ(p.x, 5000);
    EXPECT_EQ(p.y, 7000);
    p = {0, 0};
    G_DPtoLP(dc, p);
    EXPECT_EQ(p.x, 5000 - 100000);
    EXPECT_EQ(p.y, 7000 + 50000);
    G_OpenDC(dc, KViewRecord{1000, 200, 100, 5000, 7000, 1}, 2);
    p = {0, 0};
    G_DPtoLP(dc, p);
    EXPECT_EQ(p.x, 5000 + 100000);
    // A view reaching beyond the drawing area converts beyond it; only the long range holds.
    G_OpenDC(dc, KViewRecord{10000000, 200, 100, 0, 0, 0}, 2);
    p = {0, 0};
    G_DPtoLP(dc, p);
    // (0 - 100) * 10000000 is still within 32 bits, so the value is exact.
    EXPECT_EQ(p.x, -1000000000);
    p = {-1000, 1000};
    G_DPtoLP(dc, p);
    // Here x would be (-1000 - 100) * 10000000 = -11000000000 and y (50 - 1000) * 10000000 =
    // -9500000000. Both stop at the lowest 32-bit value instead of wrapping round.
    EXPECT_EQ(p.x, INT32_MIN);
    EXPECT_EQ(p.y, INT32_MIN);
    G_OpenDC(dc, KViewRecord{1, 2000, 2000, -1000, 1000, 0}, 2);
    p = {2147483000, -2147483000};
    G_LPtoDP(dc, p);
    // At one unit per pixel x would be 2147483000 + 1000 + 1000 = 2147485000, just past the
    // largest 32-bit value, and y comes to the same number, so both are held at the limit.
    EXPECT_EQ(p.x, INT32_MAX);
    EXPECT_EQ(p.y, INT32_MAX);
}

TEST_F(DrawTest, GridCoarsensUntilPointsAreEightPixelsApart) {
    QImage img(200, 200, QImage::Format_RGB32);
    auto s = K_ImageSurface(img);
    const int32_t dc = dcOn(s.get());
    struct Case {
        int32_t scale, spacing, expected;
    };
    // A spacing under 8 pixels is multiplied by the first of 1, 2, 5, 10, 20, 50, 100 that reaches
    // 8. At 10000 units per pixel the limit is 80000: 30000 * 2 = 60000 is too small, so 30000 * 5
    // = 150000 is used; 1700 needs 50 and gives 85000.
    const Case cases[] = {
        {100, 254000, 254000},  // 2540 pixels apart
        {10000, 80000, 80000},  // exactly 8 pixels
        {10000, 50000, 100000}, {10000, 30000, 150000}, {10000, 10000, 100000},
        {10000, 1000, 100000},  {10000, 1700, 85000},   {1, 1, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.scale << " " << c.spacing);
        G_OpenDC(dc, KViewRecord{c.scale, 200, 200, 0, 0, 0}, 2);
        // G_DrawGrid returns the spacing it really used, so the rule can be checked in a measuring
        // pass without looking at pixels.
        EXPECT_EQ(G_DrawGrid(dc, KRect{0, 0, 199, 199}, c.spacing, 1), c.expected);
    }
}

TEST_F(DrawTest, DotAndCrossGridsSwitchOffWithoutRepaint) {
    QImage img(200, 200, QImage::Format_RGB32);
    auto s = K_ImageSurface(img);
    const int32_t dc = dcOn(s.get());
    const KViewRecord v{1000, 200, 200, 0, 0, 0};
    G_OpenDC(dc, v, 1);
    G_ChangeBackgroundColor(dc, 63);
    G_SetColor(dc, 12);
    // The line lies on row 100, which is also a row of grid points, so switching the grid off has
    // to restore figure pixels as well as background.
    G_Line(dc, -100000, 0, 100000, 0);  // a figure under the grid
    const QImage picture = img.copy();
    EXPECT_EQ(G_GetGridMode(dc), 2);

    // Setting a mode returns the one it replaces; the line above shows that a new context starts
    // with mode 2, the line grid.
    EXPECT_EQ(G_SetGridMode(dc, 1), 2);
    // 10000 units are 10 pixels here, above the 8-pixel limit, so the spacing is kept and the dots
    // fall on columns and rows that are multiples of 10.
    EXPECT_EQ(G_DrawGrid(dc, KRect{0, 0, 199, 199}, 10000, 1), 10000);
    EXPECT_NE(img, picture);
    EXPECT_EQ(rgbOf(img.pixel(110, 110)), kRed);  // design (10000, -10000): a dot in the pen colour
    EXPECT_EQ(rgbOf(img.pixel(105, 110)), rgbOf(picture.pixel(105, 110)));
    EXPECT_EQ(G_DrawGrid(dc, KRect{0, 0, 199, 199}, 10000, 0), 10000);
    EXPECT_EQ(img, picture);

    G_SetGridMode(dc, 3);
    G_DrawGrid(dc, KRect{0, 0, 199, 199}, 20000, 1);
    EXPECT_EQ(rgbOf(img.pixel(120, 120)), kRed);
    // The crosses have arms at least two pixels long along both axes; the diagonal neighbour (121,
    // 121) must stay as in the picture.
    EXPECT_EQ(rgbOf(img.pixel(122, 120)), kRed);
    EXPECT_EQ(rgbOf(img.pixel(120, 118)), kRed);
    EXPECT_EQ(rgbOf(img.pixel(121, 121)), rgbOf(picture.pixel(121, 121)));
    G_DrawGrid(dc, KRect{0, 0, 199, 199}, 20000, 0);
    EXPECT_EQ(img, picture);

    // Line grids draw only when shown and go with the next repaint.
    G_SetGridMode(dc, 2);
    G_DrawGrid(dc, KRect{0, 0, 199, 199}, 20000, 0);
    EXPECT_EQ(img, picture);
    G_DrawGrid(dc, KRect{0, 0, 199, 199}, 20000, 1);
    // Row and column 57 lie between grid lines, which are 20 pixels apart, so these pixels prove
    // continuous lines and not just marks at the crossings.
    EXPECT_EQ(rgbOf(img.pixel(120, 57)), kRed);
    EXPECT_EQ(rgbOf(img.pixel(57, 120)), kRed);
}

// The bounding box of the pixels that differ from the background.
QRect inkBox(const QImage& img, QRgb background) {
    // Starts as a null rectangle, which uniting with a pixel simply replaces. It stays equal to
    // QRect() when nothing differs, and the edges of the result are inclusive pixel numbers.
    QRect box;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            if (rgbOf(img.pixel(x, y)) != rgbOf(background)) box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

TEST_F(DrawTest, VectorTextFillsItsSixthsFrame) {
    int32_t extent[2] = {0, 0};
    // Text sizes are given in sixths: 7 characters * 50 * 6 = 2100 wide and 80 * 6 = 480 high. The
    // width is also the return value.
    EXPECT_EQ(G_GetTextSize(50, 80, 7, extent), 2100);
    EXPECT_EQ(extent[0], 2100);
    EXPECT_EQ(extent[1], 480);

    QImage img(200, 100, QImage::Format_RGB32);
    auto s = K_ImageSurface(img);
    const int32_t dc = dcOn(s.get());
    const KViewRecord v{10, 200, 100, 1000, 500, 0};  // design (0, 0) at pixel (0, 100)
    G_OpenDC(dc, v, 1);
    G_ChangeBackgroundColor(dc, 0);
    G_SetColor(dc, 15);
    G_SetTextMode(dc, 0, 50, 100);  // each character 30 pixels wide, capitals 60 pixels high
    G_Text(dc, 200, 200, "HELLO");  // lower left at pixel (20, 80)
    QRect box = inkBox(img, kBlack);
    EXPECT_EQ(box.left(), 20);
    EXPECT_EQ(box.bottom(), 80);
    EXPECT_EQ(box.top(), 20);
    // The fifth character's cell runs from column 140 to 170. Its ink may end anywhere inside, as
    // part of the cell is the gap to a next character.
    EXPECT_LE(box.right(), 20 + 150);
    EXPECT_GE(box.right(), 20 + 120);

    // Turned by 90 degrees the text runs upwards; mirrored it runs to the left of its point.
    G_ChangeBackgroundColor(dc, 0);
    G_SetTextMode(dc, 90000, 20, 20);
    // The point falls on pixel (100, 90). A character is 20 * 6 / 10 = 12 pixels wide and high;
    // two of them take 24 pixels, of which the last 4 stay empty, so the ink rises about 20 rows
    // and reaches 12 columns to the left.
    G_Text(dc, 1000, 100, "AB");
    box = inkBox(img, kBlack);
    // (diagonal strokes may fall one pixel aside of their end points)
    EXPECT_NEAR(box.bottom(), 90, 1);
    EXPECT_NEAR(box.top(), 90 - 20, 1);
    EXPECT_NEAR(box.right(), 100, 1);
    EXPECT_NEAR(box.left(), 100 - 12, 1);
    G_ChangeBackgroundColor(dc, 0);
    G_SetTextMode(dc, 0, 20, 20);
    G_SetTextMirror(dc, 1);
    G_Text(dc, 1000, 100, "AB");
    box = inkBox(img, kBlack);
    EXPECT_NEAR(box.right(), 100, 1);
    EXPECT_NEAR(box.left(), 100 - 20, 1);
    // Every pass starts with the mirror off.
    G_OpenDC(dc, v, 1);
    G_ChangeBackgroundColor(dc, 0);
    // Angle and size still hold from the earlier pass; only the mirror is reset. With the mirror
    // still on, the left edge would be near column 80.
    G_Text(dc, 1000, 100, "AB");
    EXPECT_NEAR(inkBox(img, kBlack).left(), 100, 1);
}

// A whole page of components shows their texts far below a pixel: each leaves what its strokes, every
// one of them falling on the same pixel, leave there (the built-in font's strokes are all lines, which at no
// length leave nothing), in every direction, with a wide pen and in exclusive drawing; a text beyond the
// surface leaves it as it was, one across its edge shows its part.
TEST_F(DrawTest, TextsBelowAPixelOrBeyondTheSurfaceShowWhatTheirStrokesCover) {
    QImage img(100, 100, QImage::Format_RGB32);
    auto s = K_ImageSurface(img);
    const int32_t dc = dcOn(s.get());
    G_OpenDC(dc, view100(), 1);
    G_ChangeBackgroundColor(dc, 0);
    const QImage empty = img.copy();
    G_SetColor(dc, 12);
    struct Case {
        const char* name;
        int32_t angle;
        bool mirror;
        int32_t width;
    };
    // Each character 6 units wide, 8 high: the text takes some 0.2 of a pixel from (30.2, 39.9).
    const Case cases[] = {
        {"plain", 0, false, 1},   {"turned", 45000, false, 1}, {"upright", 90000, false, 1},
        {"mirrored", 0, true, 1}, {"wide pen", 0, false, 300},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        G_SetWidth(dc, k.width);
        G_SetTextMode(dc, k.angle, 1, 1);
        G_SetTextMirror(dc, k.mirror ? 1 : 0);
        // Plain and exclusive drawing are both tried, since each must leave the image identical to
        // the empty one.
        for (const int32_t mode : {0, 2}) {
            G_SetDrawMode(dc, mode);
            G_Text(dc, dx(30) + 20, dy(40) - 10, "R1.5");
            EXPECT_EQ(img, empty);
        }
        // A pixel wider it shows.
        G_SetDrawMode(dc, 0);
        // A character now takes 20 * 6 / 100 = 1.2 pixels. With angle, mirror and pen unchanged,
        // visible ink shows that the empty result above comes from the size and not from a wrong
        // setting.
        G_SetTextMode(dc, k.angle, 20, 20);
        G_Text(dc, dx(30) + 20, dy(40) - 10, "R1.5");
        EXPECT_FALSE(inkBox(img, kBlack).isEmpty());
        // Wipes the visible text, as the next case compares against the empty picture again.
        G_ChangeBackgroundColor(dc, 0);
    }
    G_SetTextMirror(dc, 0);
    G_SetWidth(dc, 1);
    G_SetTextMode(dc, 0, 50, 50);  // 3 pixels a character
    // Three characters of 3 pixels from column -40 end well left of column 0, and the next text
    // starts at row 140, below the last row 99.
    G_Text(dc, dx(-40), dy(40), "FAR");
    G_Text(dc, dx(40), dy(140), "FAR");
    EXPECT_EQ(img, empty);
    // The text would need 4 * 3 = 12 pixels from column 95, but the surface ends at 99, so the
    // rest is cut off.
    G_Text(dc, dx(95), dy(60), "EDGE");
    const QRect box = inkBox(img, kBlack);
    EXPECT_EQ(box.left(), 95);
    EXPECT_EQ(box.right(), 99);
}

TEST_F(DrawTest, FontFileLoadsAndADamagedOneKeepsTheBuiltInFont) {
    QTemporaryDir dir;
    const QByteArray good = QFile::encodeName(dir.path() + "/OXL32VFONT.OXF");
    // Writes out a valid font file, which serves both as the good file and as the source of the
    // damaged ones.
    ASSERT_EQ(K_VectorFontWrite(good.constData()), 1);

    QImage img(120, 60, QImage::Format_RGB32);
    auto s = K_ImageSurface(img);
    const int32_t dc = dcOn(s.get());
    // Repaints the whole picture on each call, so two results differ only if the glyphs do.
    auto render = [&] {
        G_OpenDC(dc, KViewRecord{10, 120, 60, 600, 300, 0}, 1);
        G_ChangeBackgroundColor(dc, 0);
        G_SetColor(dc, 15);
        G_SetTextMode(dc, 0, 30, 40);
        G_Text(dc, 100, 100, "Ab3%");
        return img.copy();
    };
    const QImage builtIn = render();
    EXPECT_EQ(G_VectorFontLoad(good.constData()), 1);
    EXPECT_EQ(render(), builtIn);

    // Missing: nothing is wrong, the built-in font serves.
    EXPECT_EQ(G_VectorFontLoad(QFile::encodeName(dir.path() + "/NONE.OXF").constData()), 1);

    QFile f(QFile::decodeName(good));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    f.close();
    struct Damage {
        const char* name;
        QByteArray bytes;
    };
    QByteArray badCoordinate = bytes;
    // Changes a single byte and keeps length and magic, so this file can be refused only by
    // checking the value itself.
    badCoordinate[16] = static_cast<char>(100);
    const Damage damages[] = {
        {"truncated", bytes.left(bytes.size() - 3)},
        {"trailing bytes", bytes + QByteArray("xx")},
        {"wrong magic", QByteArray("NOTAFONT") + bytes.mid(8)},
        {"empty", QByteArray()},
        {"coordinate out of range", badCoordinate},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        const QString path = dir.path() + "/bad.oxf";
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(d.bytes);
        out.close();
        EXPECT_EQ(G_VectorFontLoad(QFile::encodeName(path).constData()), 0);
        // A refused file must leave no partly loaded glyphs behind, hence the comparison after
        // each failure.
        EXPECT_EQ(render(), builtIn);
    }
}

// Counts page objects by searching the raw bytes, which works as long as they are stored
// uncompressed. The entry of the page tree, "/Type /Pages", begins with the same text and is left
// out by looking at one more character. A file that cannot be opened gives -1, which no page count
// can match.
int countPdfPages(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray pdf = f.readAll();
    int pages = 0;
    for (qsizetype at = pdf.indexOf("/Type /Page"); at >= 0; at = pdf.indexOf("/Type /Page", at + 1)) {
        if (pdf.mid(at, 12) != "/Type /Pages") ++pages;
    }
    return pages;
}

TEST_F(DrawTest, PrinterSurfacePrintsSheetsToAPdfFile) {
    QTemporaryDir dir;
    const QString file = dir.path() + "/sheets.pdf";
    {
        // Declared before the surface so that it outlives it: the surface goes first and ends the
        // document, then the printer. The block closes both before the pages are counted.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        auto surface = K_PrinterSurface(printer);
        // The context is taken before the document starts.
        const int32_t dc = G_GetDC(surface.get());
        ASSERT_GT(dc, 0);
        EXPECT_GT(surface->pixelSize().width(), 1000);
        EXPECT_EQ(surface->dotsPerInch(), printer.resolution());
        EXPECT_EQ(surface->groupPainter(), nullptr);
        for (int sheet = 0; sheet < 3; ++sheet) {
            // The first sheet uses the page the document begins with, so three sheets need two new
            // pages.
            if (sheet > 0) printer.newPage();
            const QSize px = surface->pixelSize();
            // Each sheet opens a new printing pass on the same context without closing the last
            // one; the document goes on, and one close follows after the final sheet.
            ASSERT_EQ(G_OpenDC(dc, KViewRecord{2540, px.width(), px.height(), 0, 0, 64}, 3), 1);
            G_ChangeBackgroundColor(dc, 63);  // printing never fills
            G_SetColor(dc, 0);
            G_SetDrawMode(dc, 64);
            G_Rectangle(dc, -2540000, -2540000, 5080000, 5080000, 0);
            G_SetTextMode(dc, 0, 20000, 30000);
            G_Text(dc, -2000000, 0, "SHEET");
            G_SetDrawMode(dc, 66);  // exclusive: left out on paper
            G_Line(dc, 0, 0, 1000000, 1000000);
        }
        G_CloseDC(dc, 1);
        EXPECT_EQ(G_DeleteDC(dc), 1);
    }  // the surface ends the document
    EXPECT_EQ(countPdfPages(file), 3);
}

TEST_F(DrawTest, HelpGoesThroughTheInstalledHandler) {
    K_SetHelpHandler(nullptr);
    EXPECT_EQ(H_DispTopic(nullptr, "OXLEN2K.HLP", 12), 0);
    std::string file;
    int32_t topic = -1;
    // The handler refers to local variables of this test, so it has to be removed before the test
    // returns, which the last line does.
    K_SetHelpHandler([&](QWidget*, const char* f, int32_t t) -> int32_t {
        file = f;
        topic = t;
        return t == 404 ? 0 : 1;
    });
    EXPECT_EQ(H_DispTopic(nullptr, "C:\\OXLEN\\OXLEN2K.HLP", 12), 1);
    EXPECT_EQ(file, "C:\\OXLEN\\OXLEN2K.HLP");
    EXPECT_EQ(topic, 12);
    // The handler answers 0 for topic 404, and H_DispTopic must pass that answer on rather than
    // report success for having called it.
    EXPECT_EQ(H_DispTopic(nullptr, "OXLEN2K.HLP", 404), 0);
    K_SetHelpHandler(nullptr);
}

TEST_F(DrawTest, CursorsKeepTheirHandleUntilReleased) {
    const int32_t cross = G_SelectCur(1);
    ASSERT_GT(cross, 0);
    EXPECT_EQ(G_SelectCur(1), cross);
    EXPECT_EQ(G_Cursor(cross).shape(), Qt::CrossCursor);
    EXPECT_EQ(G_Cursor(G_SelectCur(8)).shape(), Qt::WaitCursor);
    EXPECT_EQ(G_Cursor(G_SelectCur(2)).shape(), Qt::BitmapCursor);
    EXPECT_NE(G_SelectCur(9), cross);
    // Cursor numbers run from 1 to 9; the neighbours on both sides give 0, which is not a valid
    // handle.
    EXPECT_EQ(G_SelectCur(0), 0);
    EXPECT_EQ(G_SelectCur(10), 0);
    EXPECT_EQ(G_DelCur(cross), 0);
    const int32_t again = G_SelectCur(1);
    EXPECT_GT(again, 0);
    EXPECT_NE(again, cross);  // handles are never reused
    G_DelCur(again);
}

TEST_F(DrawTest, InvalidContextsFail) {
    KPoint p;
    KRect r{0, 0, 10, 10};
    EXPECT_EQ(G_GetDC(nullptr), 0);
    // Handles of 0, negative ones and ones never given out must all be answered with 0 and not
    // with a crash.
    EXPECT_EQ(G_OpenDC(0, view100(), 1), 0);
    EXPECT_EQ(G_CloseDC(0, 1), 0);
    EXPECT_EQ(G_DeleteDC(123456789), 0);
    EXPECT_EQ(G_SetColor(-3, 12), 0);
    EXPECT_EQ(G_Line(0, 0, 0, 1, 1), 0);
    EXPECT_EQ(G_DPtoLP(0, p), 0);
    EXPECT_EQ(G_DrawGrid(0, r, 100, 1), 0);

    QImage img(10, 10, QImage::Format_RGB32);
    auto s = K_ImageSurface(img);
    const int32_t dc = G_GetDC(s.get());
    EXPECT_EQ(G_DeleteDC(dc), 1);
    // A deleted handle stays invalid even though its surface still exists.
    EXPECT_EQ(G_OpenDC(dc, view100(), 1), 0);
}

TEST_F(DrawTest, FarFiguresAreClippedAndKeepTheirShape) {
    QImage img(100, 100, QImage::Format_RGB32);
    auto s = K_ImageSurface(img);
    const int32_t dc = dcOn(s.get());
    G_OpenDC(dc, view100(), 1);
    G_ChangeBackgroundColor(dc, 15);
    G_SetColor(dc, 12);
    // The whole drawing area's frame, dashed, lies far outside the view: nothing shows.
    G_SetStyle(dc, 2);
    // Each side is 440000000 / 100 = 4.4 million pixels long, and the nearest edge is about 2.2
    // million pixels from the view.
    G_Rectangle(dc, -220000000, -220000000, 440000000, 440000000, 0);
    EXPECT_EQ(inkBox(img, kWhite), QRect());
    // A line from far away keeps its slope: through (0, 0) and (1000, 1000) it passes pixel (60, 40).
    G_SetStyle(dc, 0);
    // The start lies two million pixels away. Limiting its x and y separately could change the
    // slope, so two points are tested: pixel (60, 40) is design (1000, 1000) and (20, 80) is
    // (-3000, -3000), both on the diagonal.
    G_Line(dc, -200000000, -200000000, 1000, 1000);
    EXPECT_EQ(rgbOf(img.pixel(60, 40)), kRed);
    EXPECT_EQ(rgbOf(img.pixel(20, 80)), kRed);
    // A filled triangle reaching far out still covers what it covers.
    G_ChangeBackgroundColor(dc, 15);
    G_SetStyle(dc, 16);
    // The lower edge, y = -1000, lies at row 60. The pixels at rows 50 and 5 are above it and
    // inside, while row 70 is below and stays white.
    G_Triangle(dc, -200000000, -1000, 200000000, -1000, 0, 200000000);
    EXPECT_EQ(rgbOf(img.pixel(50, 50)), kRed);
    EXPECT_EQ(rgbOf(img.pixel(5, 5)), kRed);
    EXPECT_EQ(rgbOf(img.pixel(50, 70)), kWhite);
}

TEST_F(DrawTest, ExitCleanReleasesContextsCursorsAndFont) {
    QImage img(10, 10, QImage::Format_RGB32);
    auto s = K_ImageSurface(img);
    const int32_t dc = G_GetDC(s.get());
    const int32_t cursor = G_SelectCur(3);
    K_SetHelpHandler([](QWidget*, const char*, int32_t) -> int32_t { return 1; });
    EXPECT_EQ(EX_ExitClean(), 1);
    EXPECT_EQ(G_OpenDC(dc, view100(), 1), 0);
    // A released cursor handle yields the plain arrow. Cursors can be selected again after the
    // clean-up, but under a new handle, so an old one cannot come to mean another cursor.
    EXPECT_EQ(G_Cursor(cursor).shape(), Qt::ArrowCursor);
    EXPECT_NE(G_SelectCur(3), cursor);
    EXPECT_EQ(H_DispTopic(nullptr, "OXLEN2K.HLP", 1), 0);
}

// G_AngleAdj works in thousandths of a degree and brings angles into 0 to 359999: 725000 - 2 *
// 360000 = 5000. G_PtoR takes whole degrees, returns x and stores y in the second element: at 60
// degrees, 1000 * 0.5 = 500 and 1000 * 0.866 = 866.
TEST(DrawAngles, AngleAdjAndPolarToRectangular) {
    EXPECT_EQ(G_AngleAdj(-90000), 270000);
    EXPECT_EQ(G_AngleAdj(360000), 0);
    EXPECT_EQ(G_AngleAdj(725000), 5000);
    int32_t xy[2];
    EXPECT_EQ(G_PtoR(1000, 90, xy), 0);
    EXPECT_EQ(xy[1], 1000);
    EXPECT_EQ(G_PtoR(1000, 60, xy), 500);
    EXPECT_EQ(xy[1], 866);
}

}  // namespace
