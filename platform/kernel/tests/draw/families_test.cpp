// The family draw calls on small designs: a schematic page with a component, a wire with a junction and
// texts; ratsnest; a board with a trace, a pad and a layout text; and the cover calls on the same page.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "oxlkrn/draw.h"
#include "oxlkrn/kernel.h"

namespace {

QRgb rgbOf(QRgb p) {
    return p | 0xFF000000u;
}

constexpr QRgb kWhite = 0xFFFFFFFFu;
constexpr QRgb kRed = 0xFFFF0000u;      // colour 12
constexpr QRgb kBlue = 0xFF0000FFu;     // colour 9
constexpr QRgb kGreen = 0xFF00FF00u;    // colour 10
constexpr QRgb kYellow = 0xFFFFFF00u;   // colour 14
constexpr QRgb kCyan = 0xFF00FFFFu;     // colour 11
constexpr QRgb kMagenta = 0xFFFF00FFu;  // colour 13

KItemRecord rectangle(int32_t x, int32_t y, int32_t w, int32_t h, uint8_t style1) {
    KItemRecord r;
    r.kind = 3;
    r.attribute = 1;
    r.x = x;
    r.y = y;
    r.k1 = w;
    r.k2 = h;
    r.style1 = style1;
    return r;
}

// 300 x 200 pixels at 100 design units per pixel; design (15000, 0) at pixel (150, 100).
class FamilyDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string circuit = "MAINHIER", page = "MAINPAGE";
        ASSERT_NE(DB_CreateDataBase("Untitled", circuit, page), 0);
        std::memcpy(saved1, E_SysTable(1), sizeof saved1);
        std::memcpy(saved2, E_SysTable(2), sizeof saved2);
        std::memcpy(saved11, E_SysTable(11), sizeof saved11);
        std::memcpy(saved14, E_SysTable(14), sizeof saved14);
        uint8_t* categories = E_SysTable(1);
        categories[0] = 12;   // component outline: red
        categories[1] = 9;    // component name: blue
        categories[10] = 10;  // wire: green
        categories[11] = 14;  // junction: yellow
        categories[13] = 11;  // node marker: cyan
        categories[31] = 15;  // background: white
        categories[63] = 15;
        E_SysTable(2)[0] = 12;  // layer 1: red
        E_SysTable(2)[1] = 9;   // layer 2: blue
        std::memset(E_SysTable(14), 0, 4);
        E_SysTable(11)[0] = 3;  // layers 1 and 2 enabled
        img = QImage(300, 200, QImage::Format_RGB32);
        surface = K_ImageSurface(img);
        dc = G_GetDC(surface.get());
        ASSERT_GT(dc, 0);
    }
    void TearDown() override {
        G_DeleteDC(dc);
        surface.reset();
        std::memcpy(E_SysTable(1), saved1, sizeof saved1);
        std::memcpy(E_SysTable(2), saved2, sizeof saved2);
        std::memcpy(E_SysTable(11), saved11, sizeof saved11);
        std::memcpy(E_SysTable(14), saved14, sizeof saved14);
        DB_DiscardDataBase();
        N_SetNodeView(0);
        S_SetCompLocation(0, 0, 0, 0);
    }

    void openPage(int32_t flags = 0) {
        ASSERT_EQ(G_OpenDC(dc, KViewRecord{100, 300, 200, 15000, 0, flags}, 1), 1);
        G_ChangeBackgroundColor(dc, 63);
    }
    QRgb at(int px, int py) const { return rgbOf(img.pixel(px, py)); }
    int count(const QRect& area, QRgb colour) const {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) n += at(x, y) == colour;
        }
        return n;
    }

    // A resistor-like symbol: a rectangle 3000 x 1000 around its origin, pins at (-2000, 0) and (2000, 0).
    int32_t makeSymbol() {
        const int32_t s = S_CreateSymbol(0, "RES");
        O_Mask(S_Symbol(s), 1, -1);
        OA_Add(S_SymbolItemArray(s), I_MakeItem(rectangle(-1500, -500, 3000, 1000, 32)));
        KItemRecord lead;
        lead.kind = 1;
        lead.x = -2000;
        lead.k1 = 500;
        lead.style1 = 32;
        OA_Add(S_SymbolItemArray(s), I_MakeItem(lead));
        S_InsertEntry(s, 1, -2000, 0);
        S_InsertEntry(s, 2, 2000, 0);
        return s;
    }

    uint8_t saved1[64], saved2[32], saved11[4], saved14[4];
    QImage img;
    std::unique_ptr<KDrawSurface> surface;
    int32_t dc = 0;
};

TEST_F(FamilyDrawTest, SchematicPageDrawsComponentWireJunctionAndTextAtTheirPlaces) {
    const int32_t sym = makeSymbol();
    const int32_t r1 = C_CreateComponent(0, "R1", 1, 0, sym, 1, 10000, 0, 0);
    ASSERT_GT(r1, 0);
    // The name text is held in the component's own coordinates: 3000 above its origin.
    ASSERT_EQ(OA_Add(C_CompTextArray(r1), I_MakeText(0, 3000, 0, 150, 150, "R1", 130, 33, 0)), 1);
    const int32_t net = N_CreateNet(0, 5, "N1");
    const int32_t node = N_CreateNode(net, 0, r1, 2, 0, 0);
    const int32_t split = J_CreateJunction(0, 11, 20000, 0);
    const int32_t corner = J_CreateJunction(0, 3, 20000, 5000);
    const int32_t end = J_CreateJunction(0, 3, 26000, 0);
    const int32_t w1 = B_CreateBranch(0, 1, net);
    B_InsertRecord(w1, -1, 3, node);
    B_InsertRecord(w1, -1, 5, split);
    B_InsertRecord(w1, -1, 5, corner);
    const int32_t w2 = B_CreateBranch(0, 1, net);
    B_InsertRecord(w2, -1, 5, split);
    B_InsertRecord(w2, -1, 5, end);

    // The net name on the wire, in page coordinates, category 12.
    ASSERT_EQ(OA_Add(B_BranchTextArray(w2), I_MakeText(22000, 1000, 0, 100, 100, "N1", 1, 44, 0)), 1);
    E_SysTable(1)[12] = 13;

    openPage();
    const QImage empty = img.copy();
    EXPECT_EQ(C_DrawAllComponents(dc, 1), 1);
    EXPECT_EQ(B_DrawAllBranchMask(dc, 1, 1, 1), 1);
    EXPECT_EQ(J_DrawAllJunctions(dc, 1), 1);
    G_CloseDC(dc, 1);

    // component outline: pixels x 85 ... 115, y 95 ... 105; its lead from pin 1 at pixel 80
    EXPECT_EQ(at(100, 95), kRed);
    EXPECT_EQ(at(85, 100), kRed);
    EXPECT_EQ(at(115, 102), kRed);
    EXPECT_EQ(at(82, 100), kRed);
    EXPECT_EQ(at(100, 100), kWhite);
    // name text: lower left at pixel (100, 70), 9 pixels high, two characters 18 pixels wide
    EXPECT_GT(count(QRect(100, 61, 16, 10), kBlue), 10);
    EXPECT_EQ(count(QRect(0, 0, 300, 200), kBlue), count(QRect(100, 61, 16, 10), kBlue));
    // wires from pin 2 (pixel 120, 100) to the split point (200, 100), up to (200, 50) and on to (260, 100)
    EXPECT_EQ(at(160, 100), kGreen);
    EXPECT_EQ(at(200, 75), kGreen);
    EXPECT_EQ(at(230, 100), kGreen);
    EXPECT_EQ(at(200, 49), kWhite);
    // a dot where three segments meet, none at the corner or the free end
    EXPECT_EQ(at(200, 100), kYellow);
    EXPECT_EQ(at(201, 101), kYellow);
    EXPECT_EQ(at(200, 50), kGreen);
    EXPECT_EQ(at(260, 100), kGreen);
    // the net name: lower left at pixel (220, 90), 6 pixels high
    EXPECT_GT(count(QRect(220, 84, 12, 7), kMagenta), 5);
    EXPECT_EQ(count(QRect(0, 0, 300, 200), kMagenta), count(QRect(220, 84, 12, 7), kMagenta));

    // Drawn again exclusively twice, the page comes back exactly.
    const QImage page = img.copy();
    G_SetDrawMode(dc, 2);
    for (int i = 0; i < 2; ++i) {
        C_DrawAllComponents(dc, 1);
        B_DrawAllBranchMask(dc, 1, 1, 1);
        J_DrawAllJunctions(dc, 1);
    }
    EXPECT_EQ(img, page);
    // A component drawn exclusively over its normal drawing on the background takes it off.
    G_SetDrawMode(dc, 0);
    G_ChangeBackgroundColor(dc, 63);
    C_DrawComponent(dc, r1);
    EXPECT_NE(img, empty);
    G_SetDrawMode(dc, 2);
    C_DrawComponent(dc, r1);
    EXPECT_EQ(img, empty);
    // Single colour: everything in the pen colour.
    G_SetDrawMode(dc, 8);
    G_SetColor(dc, 13);
    B_DrawRecords(dc, w1, 1, 2);
    EXPECT_EQ(at(160, 100), kMagenta);
    EXPECT_EQ(at(200, 75), kWhite);  // only the first segment
}

TEST_F(FamilyDrawTest, MirroredAndTurnedComponentsPlaceTheirSymbolAndTexts) {
    const int32_t sym = makeSymbol();
    const int32_t r1 = C_CreateComponent(0, "R1", 3, 0, sym, 1, 15000, 0, 90000);  // mirrored, turned
    OA_Add(C_CompTextArray(r1), I_MakeText(3000, 0, 0, 150, 150, "R", 130, 33, 0));
    openPage();
    C_DrawComponent(dc, r1);
    // Turned by 90 degrees the rectangle stands upright: x 145 ... 155, y 85 ... 115.
    EXPECT_EQ(at(145, 100), kRed);
    EXPECT_EQ(at(155, 90), kRed);
    EXPECT_EQ(at(150, 85), kRed);
    EXPECT_EQ(at(165, 100), kWhite);
    // (3000, 0) turned to (0, 3000), then mirrored: the text point stays above, at pixel (150, 70). The
    // text turns with the component (running upwards) and is mirrored: its glyphs stand to the right.
    EXPECT_GT(count(QRect(149, 62, 12, 10), kBlue), 5);
    EXPECT_EQ(count(QRect(0, 0, 149, 200), kBlue), 0);
    EXPECT_EQ(count(QRect(149, 72, 151, 128), kBlue), 0);
    // Its entries read back at the drawn places.
    KEntryRecord e;
    ASSERT_NE(C_ReadEntry(r1, 1, e), 0);
    EXPECT_EQ(e.x, 15000);
    EXPECT_EQ(e.y, -2000);
    EXPECT_EQ(at(150, 118), kRed);  // the lead from pin 1 runs up from pixel (150, 120)
}

// A page drawn by one call is the page drawn figure by figure (each figure a call of its own, the painter
// saved and given back for each): the call shares one painter state among its figures, and no figure's pen,
// brush, fill, dash, width, font or placing may reach the next one. Every kind of symbol item, texts turned,
// mirrored and in a TrueType font, components turned and mirrored, in several categories.
TEST_F(FamilyDrawTest, OneCallDrawsThePageAsFigureByFigure) {
    E_SysTable(1)[3] = 13;  // category 3: magenta
    E_SysTable(1)[4] = 14;  // category 4: yellow
    const int32_t sym = makeSymbol();
    const int32_t items = S_SymbolItemArray(sym);
    // In the order drawn: a filled circle and an arc in the outline's colour, a dashed line and a TrueType
    // text in category 3, a turned text, a wide line in category 4 and then a thin text in the same colour
    // (so that the looks that differ in fill, dash or width alone follow each other).
    KItemRecord disc;
    disc.kind = 4;
    disc.attribute = 1;
    disc.x = 0;
    disc.y = 1500;
    disc.k1 = 400;
    disc.style1 = 32;
    disc.style2 = 16;
    OA_Add(items, I_MakeItem(disc));
    KItemRecord arc;
    arc.kind = 5;
    arc.attribute = 1;
    arc.x = 1500;
    arc.k1 = 600;
    arc.k2 = 30000;
    arc.k3 = 250000;
    arc.style1 = 32;
    OA_Add(items, I_MakeItem(arc));
    KItemRecord dashed;
    dashed.kind = 1;
    dashed.attribute = 1;
    dashed.x = -1500;
    dashed.y = -1200;
    dashed.k1 = 3000;
    dashed.k2 = -300;
    dashed.style1 = 35;
    dashed.style2 = 2;
    OA_Add(items, I_MakeItem(dashed));
    KItemRecord ttf;
    ttf.kind = 8;
    ttf.attribute = 1;
    ttf.x = -1000;
    ttf.y = -2500;
    ttf.angle = 30000;
    ttf.k2 = 150;
    ttf.style1 = 35;
    OA_Add(items, I_MakeTTFText(ttf, "Tt", "DejaVu Sans"));
    OA_Add(items, I_MakeText(-1500, 600, 45000, 80, 120, "AB", 130, 33, 0));
    KItemRecord wide = dashed;
    wide.y = 1000;
    wide.k2 = 700;
    wide.style1 = 36;
    wide.style2 = 0;
    wide.width = 300;
    OA_Add(items, I_MakeItem(wide));
    const struct {
        int32_t x, y, status, angle;
        const char* name;
    } placed[] = {{6000, 4000, 1, 0, "R1"},         {14000, 3000, 3, 90000, "R22"},
                  {22000, 4500, 1, 180000, "R333"}, {7000, -4000, 3, 270000, "R4"},
                  {15000, -3500, 1, 30000, "R55"},  {23000, -4000, 3, 135000, "R6"},
                  {15000, 500, 1, 0, "R7"}};
    std::vector<int32_t> comps;
    for (const auto& p : placed) {
        const int32_t c = C_CreateComponent(0, p.name, p.status, 0, sym, 1, p.x, p.y, p.angle);
        ASSERT_GT(c, 0);
        OA_Add(C_CompTextArray(c), I_MakeText(-1000, -2000, 90000, 60, 90, "1k", 8, 36, 0));
        OA_Add(C_CompTextArray(c), I_MakeText(0, 2000, 0, 100, 150, p.name, 130, 33, 0));
        comps.push_back(c);
    }

    // Entries are points drawn by the symbol call only: both pictures leave them out (draw mode 512).
    openPage(512);
    ASSERT_EQ(C_DrawAllComponents(dc, 1), 1);
    G_CloseDC(dc, 1);
    const QImage oneCall = img.copy();
    EXPECT_GT(count(QRect(0, 0, 300, 200), kRed), 100);
    EXPECT_GT(count(QRect(0, 0, 300, 200), kBlue), 50);
    EXPECT_GT(count(QRect(0, 0, 300, 200), kMagenta), 20);
    EXPECT_GT(count(QRect(0, 0, 300, 200), kYellow), 50);

    openPage(512);
    EXPECT_NE(img, oneCall);
    for (size_t i = 0; i < comps.size(); ++i) {
        S_SetCompLocation(placed[i].x, placed[i].y, placed[i].angle, placed[i].status & 2 ? 1 : 0);
        for (int32_t k = 1; k <= OA_GetCount(items); ++k) ASSERT_EQ(S_DrawItem(dc, sym, k), 1);
        for (int32_t k = 1; k <= OA_GetCount(C_CompTextArray(comps[i])); ++k)
            ASSERT_EQ(C_DrawCompText(dc, comps[i], k), 1);
    }
    G_CloseDC(dc, 1);
    EXPECT_EQ(img, oneCall);

    // After the call the painter is as it was: a line drawn by itself is the same on both pictures.
    openPage(512);
    C_DrawAllComponents(dc, 1);
    G_SetColor(dc, 9);
    G_SetStyle(dc, 0);
    G_SetWidth(dc, 1);
    G_Line(dc, 0, -9000, 29000, -9500);
    G_CloseDC(dc, 1);
    const QImage withLine = img.copy();
    openPage(512);
    G_Line(dc, 0, -9000, 29000, -9500);
    C_DrawAllComponents(dc, 1);
    G_CloseDC(dc, 1);
    // The line lies below every component (pixel rows 190 to 195): drawn after the call or before it, the
    // same pixels.
    EXPECT_GT(count(QRect(0, 185, 300, 15), kBlue), 250);
    EXPECT_EQ(withLine.copy(0, 185, 300, 15), img.copy(0, 185, 300, 15));
}

// Thin strokes on an image the painter writes to plainly are set from the raster engine's pixels for their
// shape; on an image of another format the engine draws each one itself. A crowded page of components with
// texts of many sizes and angles, some cut by the picture's edges, is the same on both at every scale, and
// drawn exclusively over itself it leaves the bare background.
TEST_F(FamilyDrawTest, StampedStrokesAreThePaintersOwnPixels) {
    E_SysTable(1)[3] = 13;
    E_SysTable(1)[4] = 14;
    const int32_t sym = makeSymbol();
    const int32_t items = S_SymbolItemArray(sym);
    KItemRecord zigzag;
    zigzag.kind = 2;
    zigzag.attribute = 1;
    zigzag.x = -1400;
    zigzag.y = -300;
    zigzag.k1 = 700;
    zigzag.k2 = 600;
    zigzag.k3 = 1400;
    zigzag.k4 = -300;
    zigzag.style1 = 35;
    OA_Add(items, I_MakeItem(zigzag));
    OA_Add(items, I_MakeText(-1500, 600, 0, 80, 120, "+-", 130, 36, 0));
    std::vector<int32_t> comps;
    for (int k = 0; k < 160; ++k) {
        // A scattered grid reaching past every edge of the picture (-2000 ... 32000 by -12000 ... 12000).
        const int32_t x = -2000 + (k * 7919) % 34000, y = -12000 + (k * 104729) % 24000;
        const int32_t angle = (k % 4) * 90000 + (k % 3 == 0 ? 17000 : 0);
        char name[16];
        std::snprintf(name, sizeof name, "R%d", k + 1);
        const int32_t c = C_CreateComponent(0, name, (k % 5 == 0) ? 3 : 1, 0, sym, 1, x, y, angle);
        ASSERT_GT(c, 0);
        const int32_t size = 30 + (k * 37) % 170;
        OA_Add(C_CompTextArray(c), I_MakeText(-1000, 1200, 0, size, size * 3 / 2, name, 130, 33, 0));
        OA_Add(C_CompTextArray(c),
               I_MakeText(0, -2000, (k % 7) * 30000, size / 2 + 10, size, "1k@Qy~", 8, 36, 0));
        comps.push_back(c);
    }
    QImage plain(300, 200, QImage::Format_RGB888);
    auto plainSurface = K_ImageSurface(plain);
    const int32_t plainDc = G_GetDC(plainSurface.get());
    for (const int32_t scale : {17, 100, 400}) {
        SCOPED_TRACE(scale);
        const KViewRecord view{scale, 300, 200, 15000, 0, 0};
        for (const int32_t d : {dc, plainDc}) {
            ASSERT_EQ(G_OpenDC(d, view, 1), 1);
            G_ChangeBackgroundColor(d, 63);
            ASSERT_EQ(C_DrawAllComponents(d, 1), 1);
            G_CloseDC(d, 1);
        }
        EXPECT_GT(count(QRect(0, 0, 300, 200), kBlue), 300);
        EXPECT_GT(count(QRect(0, 0, 300, 200), kYellow), 300);
        EXPECT_GT(count(QRect(0, 0, 300, 200), kMagenta), 100);
        EXPECT_EQ(img, plain.convertToFormat(QImage::Format_RGB32));

        // Exclusively over itself: each pixel is XOR-ed with the colour of the last figure on it.
        ASSERT_EQ(G_OpenDC(dc, view, 1), 1);
        G_SetDrawMode(dc, 2);
        ASSERT_EQ(C_DrawAllComponents(dc, 1), 1);
        G_CloseDC(dc, 1);
        EXPECT_EQ(count(QRect(0, 0, 300, 200), kWhite), 300 * 200);
    }
    G_DeleteDC(plainDc);
}

TEST_F(FamilyDrawTest, NodesAndRatsnestJoinOnlyWhatWiresDoNotJoin) {
    const int32_t sym = makeSymbol();
    const int32_t r1 = C_CreateComponent(0, "R1", 1, 0, sym, 1, 10000, 0, 0);
    const int32_t r2 = C_CreateComponent(0, "R2", 1, 0, sym, 1, 10000, -6000, 0);
    const int32_t r3 = C_CreateComponent(0, "R3", 1, 0, sym, 1, 20000, -6000, 0);
    const int32_t net = N_CreateNet(0, 5, "N1");
    const int32_t n1 = N_CreateNode(net, 0, r1, 1, 0, 0);  // (8000, 0): pixel (80, 100)
    const int32_t n2 = N_CreateNode(net, 0, r2, 1, 0, 0);  // (8000, -6000): pixel (80, 160)
    N_CreateNode(net, 0, r3, 1, 0, 0);                     // (18000, -6000): pixel (180, 160)

    openPage();
    EXPECT_EQ(N_DrawNetRatsnest(dc, net, 0, 0), 1);  // flag 0: not shown
    EXPECT_EQ(count(QRect(0, 0, 300, 200), kGreen), 0);
    N_DrawNetRatsnest(dc, net, 0, 1);
    EXPECT_EQ(at(80, 130), kGreen);   // n1 - n2
    EXPECT_EQ(at(130, 160), kGreen);  // n2 - n3
    EXPECT_EQ(at(130, 130), kWhite);  // n1 - n3 is not in the tree

    // A wire joins n1 and n2: only n2 - n3 (or n1 - n3) remains, and the joined pair has no line.
    const int32_t w = B_CreateBranch(0, 1, net);
    B_InsertRecord(w, -1, 3, n1);
    B_InsertRecord(w, -1, 3, n2);
    G_ChangeBackgroundColor(dc, 63);
    N_DrawNetRatsnest(dc, net, 0, 1);
    EXPECT_EQ(at(80, 130), kWhite);
    EXPECT_EQ(at(130, 160), kGreen);
    // Option 1 draws in the pen colour.
    G_ChangeBackgroundColor(dc, 63);
    G_SetColor(dc, 12);
    N_DrawNetRatsnest(dc, net, 1, 1);
    EXPECT_EQ(at(130, 160), kRed);

    // Node markers of the page, and only the selected ones.
    G_ChangeBackgroundColor(dc, 63);
    O_Mask(N_Node(net, n2), 128, 128);
    N_DrawAllNodes(dc, 128);
    EXPECT_GT(count(QRect(74, 154, 13, 13), kCyan), 0);
    EXPECT_EQ(count(QRect(74, 94, 13, 13), kCyan), 0);
    N_DrawNetNodes(dc, net, 1);
    EXPECT_GT(count(QRect(74, 94, 13, 13), kCyan), 0);
}

TEST_F(FamilyDrawTest, BoardDrawsTracesPadsViasAndTextsOnEnabledLayers) {
    // A package with one round pad on layer 1 and an outline on layer 2.
    const int32_t pkg = S_CreateSymbol(0, "PKG");
    O_Mask(S_Symbol(pkg), 2, -1);
    const int32_t ps = S_MakePadStack();
    KItemRecord disc;
    disc.kind = 4;
    disc.k1 = 400;
    disc.style1 = 0;
    disc.style2 = 16;
    OA_Add(S_PadStackItemArray(ps), I_MakeItem(disc));
    ASSERT_EQ(OM_Add(S_SymbolPadStackMap(pkg), ps, 1), 1);
    S_InsertEntry(pkg, 1, 2000, 0);
    S_ChangePadPadStack(pkg, 1, 1);
    OA_Add(S_SymbolItemArray(pkg), I_MakeItem(rectangle(-1000, -1000, 2000, 2000, 1)));
    const int32_t u1 = L_CreateComponent(0, "U1", 1, 0, pkg, 1, 10000, 0, 0);
    ASSERT_GT(u1, 0);

    const int32_t net = N_CreateNet(0, 5, "N1");
    const int32_t node = N_CreateNode(net, 0, 0, 0, u1, 1);  // the pad at (12000, 0): pixel (120, 100)
    const int32_t bend = T_CreateBendPoint(0, 0, 20000, 0);
    const int32_t t = T_CreateTrace(0, 1, net);
    T_InsertRecord(t, -1, 3, node, 0, 300);
    T_InsertRecord(t, -1, 5, bend, 0, 300);

    KItemRecord label;
    const int32_t text = I_MakeText(20000, -6000, 0, 150, 150, "X", 1, 1, 0);  // layer 2
    ASSERT_EQ(OA_Add(DB_LayoutTextArray(), text), 1);
    (void)label;

    N_SetNodeView(1);
    openPage(4);
    L_DrawAllComponents(dc, 1);
    T_DrawAllTraceMask(dc, 1, 1);
    T_DrawLayoutAllTexts(dc, 1);
    EXPECT_EQ(at(160, 100), kRed);  // trace on layer 1, 3 pixels wide
    EXPECT_EQ(at(160, 101), kRed);
    EXPECT_EQ(at(160, 103), kWhite);
    EXPECT_EQ(at(120, 97), kRed);  // the pad disc, 4 pixels in radius
    EXPECT_EQ(at(117, 100), kRed);
    EXPECT_EQ(at(90, 100), kBlue);  // the package outline on layer 2 (x 90 ... 110)
    EXPECT_GT(count(QRect(198, 150, 10, 12), kBlue), 3);

    // Layer 2 switched off: its drawings disappear; layer 1 stays.
    E_SysTable(11)[0] = 1;
    G_ChangeBackgroundColor(dc, 63);
    L_DrawAllComponents(dc, 1);
    T_DrawAllTraceMask(dc, 1, 1);
    T_DrawLayoutAllTexts(dc, 1);
    EXPECT_EQ(count(QRect(0, 0, 300, 200), kBlue), 0);
    EXPECT_EQ(at(160, 100), kRed);

    // Scaled view: the trace as a thin line.
    G_ChangeBackgroundColor(dc, 63);
    G_SetDrawMode(dc, 4 | 32);
    T_DrawAllRecords(dc, t, 1);
    EXPECT_EQ(at(160, 100), kRed);
    EXPECT_EQ(at(160, 101), kWhite);
}

TEST_F(FamilyDrawTest, BoardRatsnestLeavesOutWhatTracesJoin) {
    const int32_t pkg = S_CreateSymbol(0, "PKG");
    O_Mask(S_Symbol(pkg), 2, -1);
    S_InsertEntry(pkg, 1, 0, 0);
    const int32_t u1 = L_CreateComponent(0, "U1", 1, 0, pkg, 1, 10000, 0, 0);      // pixel (100, 100)
    const int32_t u2 = L_CreateComponent(0, "U2", 1, 0, pkg, 1, 20000, 0, 0);      // pixel (200, 100)
    const int32_t u3 = L_CreateComponent(0, "U3", 1, 0, pkg, 1, 20000, -5000, 0);  // pixel (200, 150)
    const int32_t net = N_CreateNet(0, 5, "N1");
    const int32_t n1 = N_CreateNode(net, 0, 0, 0, u1, 1);
    const int32_t n2 = N_CreateNode(net, 0, 0, 0, u2, 1);
    N_CreateNode(net, 0, 0, 0, u3, 1);
    E_SysTable(1)[34] = 12;  // board node marker and ratsnest: red

    N_SetNodeView(1);
    openPage(4);
    N_DrawNetRatsnest(dc, net, 0, 1);
    EXPECT_EQ(at(150, 100), kRed);
    EXPECT_EQ(at(200, 125), kRed);
    // A trace through a via joins n1 and n2: only the line to U3 is left.
    const int32_t via = V_CreateVia(0, 2, 15000, 3000, 0, 0);
    const int32_t t1 = T_CreateTrace(0, 1, net);
    T_InsertRecord(t1, -1, 3, n1, 0, 100);
    T_InsertRecord(t1, -1, 9, via, 0, 100);
    const int32_t t2 = T_CreateTrace(0, 1, net);
    T_InsertRecord(t2, -1, 9, via, 0, 100);
    T_InsertRecord(t2, -1, 3, n2, 0, 100);
    G_ChangeBackgroundColor(dc, 95);
    N_DrawNetRatsnest(dc, net, 0, 1);
    EXPECT_EQ(at(150, 100), kWhite);
    EXPECT_EQ(at(200, 125), kRed);
}

TEST_F(FamilyDrawTest, CoverCallsFindTheNearestObjectOfTheDrawnPage) {
    const int32_t sym = makeSymbol();
    const int32_t r1 = C_CreateComponent(0, "R1", 1, 0, sym, 1, 10000, 0, 0);
    const int32_t r2 = C_CreateComponent(0, "R2", 1, 0, sym, 1, 10000, -6000, 0);
    const int32_t net = N_CreateNet(0, 5, "N1");
    const int32_t node = N_CreateNode(net, 0, r1, 2, 0, 0);  // (12000, 0)
    const int32_t j1 = J_CreateJunction(0, 3, 20000, 0);
    const int32_t j2 = J_CreateJunction(0, 3, 20000, 600);
    const int32_t j3 = J_CreateJunction(0, 3, 26000, 600);
    const int32_t far = B_CreateBranch(0, 1, net);
    B_InsertRecord(far, -1, 3, node);
    B_InsertRecord(far, -1, 5, j1);
    const int32_t near = B_CreateBranch(0, 1, net);
    B_InsertRecord(near, -1, 5, j2);
    B_InsertRecord(near, -1, 5, j3);

    // A pick at pixel (230, 97): between the two wires, nearer the upper one.
    openPage();
    KPoint pick{230, 97};
    ASSERT_EQ(G_DPtoLP(dc, pick), 1);
    EXPECT_EQ(pick.x, 23000);
    EXPECT_EQ(pick.y, 300);
    // The lower wire ends at 20000: only the upper one is within reach.
    EXPECT_EQ(B_CoverBranch(pick.x, pick.y, 400, 0, 0, 0, 0), near);
    EXPECT_EQ(DB_GetCoverDistance(), 300);
    EXPECT_EQ(B_CoverNextBranch(), 0);
    EXPECT_EQ(B_CoverBranch(19000, 200, 1200, 0, 0, 0, 0), far);
    EXPECT_EQ(DB_GetCoverDistance(), 200);
    EXPECT_EQ(B_CoverNextBranch(), near);

    int32_t entry = -1;
    EXPECT_EQ(C_CoverComponent(10500, -5800, 300, entry, 0, 0, 0), r2);
    EXPECT_EQ(entry, 0);
    EXPECT_EQ(C_CoverComponent(12000, 100, 200, entry, 0, 0, 0), r1);
    EXPECT_EQ(entry, 2);
    int32_t netOut = 0;
    EXPECT_EQ(N_CoverNode(12100, 0, 200, netOut, 0, 0, 0), node);
    EXPECT_EQ(netOut, net);
    EXPECT_EQ(DB_GetCoverDistance(), 100);
    EXPECT_EQ(C_CoverComponent(40000, 40000, 300, entry, 0, 0, 0), 0);
}

}  // namespace
