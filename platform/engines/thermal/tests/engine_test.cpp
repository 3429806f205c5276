// The engine on kernel boards: loading, the board shape and its errors, component records, parameters,
// the colour scale, the maps and isotherms drawn into an image, and the read-out.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <cmath>
#include <cstring>

#include "oxlkrn/draw.h"
#include "oxlkrn/kernel.h"
#include "platform/engines/thermal/oxlthm2k.h"
#include "platform/engines/thermal/testing.h"

using namespace oxl::thm;

namespace {

// Builds small boards in the kernel's database, runs the engine on them and checks what it
// returns, stores and draws. Most tests place components with thermal records, then load, set the
// shape and analyse, in that order. Where exact numbers are needed, the solved board field is
// replaced by one that rises 1 °C per millimetre in x, so that expected temperatures, bands and
// lines can be worked out by hand; case temperatures stay as solved. Engine and kernel state
// outlive a test, so the fixture sets them up and clears them around each one. Lengths are in
// design units, 100000 to the millimetre.
constexpr int32_t kMm = 100000;

// Attaches the record directly through the kernel, past THM_A_ComponentSet, so that the engine
// must find it by reading the board. A failed ASSERT ends this helper, not the test that called
// it.
void writeRecord(int32_t compId, const ComponentThermalParams& p) {
    const int32_t h = L_Component(compId);
    const int32_t file = FO_CreateFile(h, 0, "$PART_THERMO_LC");
    ASSERT_GT(file, 0);
    const auto bytes = EncodeComponentRecord({3, 0, p});
    ASSERT_EQ(FO_Write(h, file, bytes.data(), kComponentRecordSize), kComponentRecordSize);
}

// An empty vector stands for a component without a record, so that a comparison fails plainly
// instead of reading from a bad file number.
std::vector<uint8_t> readRecord(int32_t compId) {
    const int32_t h = L_Component(compId);
    const int32_t file = OM_FindName(O_GetFileMap(h), "$PART_THERMO_LC");
    if (file <= 0) return {};
    std::vector<uint8_t> bytes(size_t(FO_GetLength(h, file)));
    FO_Seek(h, file, 0, 0);
    FO_Read(h, file, bytes.data(), int32_t(bytes.size()));
    return bytes;
}

class ThermalEngine : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ini = dir.filePath("OXLEN2K.INI").toStdString();
        std::string circuit = "MAIN", page = "PAGE";
        ASSERT_NE(DB_CreateDataBase("THERMAL", circuit, page), 0);
        // A package of 10 x 6 mm about its origin.
        package = S_CreateSymbol(0, "PKG10");
        O_Mask(S_Symbol(package), 2, 2);
        KItemRecord r;
        r.kind = 3;
        r.attribute = 1;
        // Corner and extents together span -5 to 5 mm by -3 to 3 mm, which puts the component's
        // position in the middle of its footprint.
        r.x = -5 * kMm;
        r.y = -3 * kMm;
        r.k1 = 10 * kMm;
        r.k2 = 6 * kMm;
        OA_Add(S_SymbolItemArray(package), I_MakeItem(r));
        BoardThermalParams b;
        CoolingParams c;
        TemperatureParams t;
        // Cells of 1 mm make the 40 mm board 40 x 40 cells with centres at 0.5, 1.5 ... 39.5 mm.
        // Many expected values below rest on this.
        t.rasterSize = kMm;
        // The parameters are set even where they equal the defaults, so that no test depends on
        // what an earlier one left in the engine.
        ASSERT_EQ(THM_A_SetBoardParameters(b), 1);
        ASSERT_EQ(THM_A_SetCoolingParameters(c), 1);
        ASSERT_EQ(THM_A_SetTemperatureParameters(t), 1);
        ASSERT_EQ(THM_A_SetITDensity(250), 1);
        // Band i takes palette number i; the seventeenth entry stays 0.
        std::array<int32_t, 17> table{};
        for (int i = 0; i < 16; ++i) table[size_t(i)] = i;
        THM_A_SetColorTable(table);
    }
    void TearDown() override {
        // The engine lets go of its data first, while the kernel database it was read from still
        // exists.
        THM_A_DeleteDataBase();
        DB_DiscardDataBase();
    }

    // The caller closes the polygon by repeating the first point, as square does; nothing is added
    // here.
    void outline(const std::vector<KPoint>& points) {
        ASSERT_EQ(T_CreateTrace(-1, 2, 0), -1);
        for (const KPoint& p : points)
            ASSERT_NE(T_InsertRecord(-1, -1, 5, T_CreateBendPoint(0, 0, p.x, p.y), 0, 0), 0);
    }
    void square(int32_t side) { outline({{0, 0}, {side, 0}, {side, side}, {0, side}, {0, 0}}); }

    // The angle is in thousandths of a degree, so 90000 is a quarter turn. Without p the component
    // gets no thermal record. It uses EXPECT because ASSERT cannot be used in a function that
    // returns a value.
    int32_t place(const char* name, int32_t x, int32_t y, int32_t angle,
                  std::optional<ComponentThermalParams> p) {
        const int32_t id = L_CreateComponent(0, name, 1, 0, package, 1, x, y, angle);
        EXPECT_GT(id, 0);
        if (p) writeRecord(id, *p);
        return id;
    }

    // 40 mm board, three components: C1 turned by 90 degrees, C2 overlapping C1, C3 without a record.
    void typicalBoard() {
        square(40 * kMm);
        ComponentThermalParams p;
        // Equal minimum and maximum fix the dissipated power at 0.5 W. With rjc 20 the junction
        // then lies 10 °C above the case.
        p.minPower = 0.5;
        p.maxPower = 0.5;
        p.rjc = 20;
        c1 = place("C1", 30 * kMm, 30 * kMm, 90000, p);
        // C1, turned, covers 27..33 by 25..35 mm and C2 covers 25..35 by 33..39 mm. They share
        // 27..33 by 33..35, where C2, placed later, lies on top.
        c2 = place("C2", 30 * kMm, 36 * kMm, 0, p);
        c3 = place("C3", 10 * kMm, 10 * kMm, 0, std::nullopt);
    }

    // Each step needs the one before it. The chain stops at the first failure, so
    // THM_A_ErrorMessage still speaks of that step.
    bool run() { return THM_A_Oxlen_LoadDataBase(ini) && THM_A_BoardShapeSet() && THM_A_AnalyseBoard(); }

    QTemporaryDir dir;
    std::string ini;
    int32_t package = 0, c1 = 0, c2 = 0, c3 = 0;
};

TEST_F(ThermalEngine, ComponentRecordIsByteExact) {
    // The numeric values differ from one another, so two fields exchanged in the encoder would
    // show.
    ComponentThermalParams p{23, 0.25, 1.5, 12.5, 80, 40, 2.5, 3.25, 0.75, 1, 1, 0};
    const auto b = EncodeComponentRecord({3, 17, p});
    auto le32 = [&](int at) {
        int32_t v;
        std::memcpy(&v, &b[size_t(at)], 4);
        return v;
    };
    // Copied with memcpy because the doubles start at offsets such as 12, which are not multiples
    // of 8 and must not be read through a double pointer.
    auto le64 = [&](int at) {
        double v;
        std::memcpy(&v, &b[size_t(at)], 8);
        return v;
    };
    EXPECT_EQ(le32(0), 3);
    EXPECT_EQ(le32(4), 17);
    EXPECT_EQ(le32(8), 23);
    EXPECT_EQ(le64(12), 0.25);
    EXPECT_EQ(le64(20), 1.5);
    EXPECT_EQ(le64(28), 12.5);
    EXPECT_EQ(le64(36), 80);
    // The duty is a 32-bit integer with its low byte first, so 40 is followed by three zero bytes
    // up to the double at 48.
    EXPECT_EQ(b[44], 40);
    EXPECT_EQ(b[45], 0);
    EXPECT_EQ(b[46], 0);
    EXPECT_EQ(b[47], 0);
    EXPECT_EQ(le64(48), 2.5);
    EXPECT_EQ(le64(56), 3.25);
    EXPECT_EQ(le64(64), 0.75);
    EXPECT_EQ(b[72], 1);
    EXPECT_EQ(b[73], 1);
    EXPECT_EQ(b[74], 0);
    // The three flags end at byte 74; a zero byte fills the record up to 76.
    EXPECT_EQ(b[75], 0);
    const auto back = DecodeComponentRecord(b);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->componentId, 17);
    EXPECT_EQ(back->params, p);
    EXPECT_EQ(EncodeComponentRecord(*back), b);
    // One byte short of a whole record must give nothing, not a partly filled one.
    EXPECT_FALSE(DecodeComponentRecord(std::span<const uint8_t>(b.data(), 75)));
}

TEST_F(ThermalEngine, BoardShapeErrors) {
    ASSERT_EQ(THM_A_BoardShapeSet(), 0);  // nothing loaded
    EXPECT_EQ(THM_A_ErrorCode(), kErrBoardNotLoaded);
    // Loading succeeds on a board without an outline; the missing outline is reported by the shape
    // step that follows.
    ASSERT_NE(THM_A_Oxlen_LoadDataBase(ini), 0);
    EXPECT_EQ(THM_A_BoardShapeSet(), 0);  // no outline
    EXPECT_EQ(THM_A_ErrorCode(), kErrBoardNotLoaded);
    EXPECT_EQ(THM_A_ErrorFunc(), kFnBoardShapeSet);
    EXPECT_EQ(THM_A_AnalyseBoard(), 0);
    int32_t comp = 0;
    double t = 0, tj = 0;
    EXPECT_EQ(THM_A_TemperatureGet(0, 0, comp, t, tj), 0);

    // 101 bending points on a circle, closed by a repeat of the first.
    std::vector<KPoint> points;
    // The remainder makes k = 101 compute the same angle as k = 0, so the closing point has
    // exactly the coordinates of the first: 102 points, 101 of them distinct.
    for (int k = 0; k <= 101; ++k) {
        const double a = 2 * M_PI * (k % 101) / 101;
        points.push_back(
            {int32_t(20 * kMm + 15 * kMm * std::cos(a)), int32_t(20 * kMm + 15 * kMm * std::sin(a))});
    }
    outline(points);
    ASSERT_NE(THM_A_Oxlen_LoadDataBase(ini), 0);
    EXPECT_EQ(THM_A_BoardShapeSet(), 0);
    EXPECT_EQ(THM_A_ErrorCode(), kErrTooComplexShape);
    // Taking one point out leaves 100: accepted.
    T_DeleteRecord(-1, 50);
    // The shape is read from the kernel again at this call, so the deleted point counts without
    // another load.
    EXPECT_EQ(THM_A_BoardShapeSet(), 1) << THM_A_ErrorMessage();
    // A raster of 0.05 mm lays out more than 250,000 cells.
    TemperatureParams tp;
    THM_A_GetTemperatureParameters(tp);
    // The circle is 30 mm across, 600 cells of 0.05 mm. Its area alone holds about 282,000 cells,
    // so the limit is passed even without the corners of the enclosing square.
    tp.rasterSize = 5000;
    ASSERT_EQ(THM_A_SetTemperatureParameters(tp), 1);
    EXPECT_EQ(THM_A_BoardShapeSet(), 0);
    EXPECT_EQ(THM_A_ErrorCode(), kErrTooBigBoard);
}

TEST_F(ThermalEngine, ComponentsWithoutRecordsTakeNoPartAndSetWritesTheRecord) {
    typicalBoard();
    ASSERT_TRUE(run()) << THM_A_ErrorMessage();
    ComponentThermalParams p;
    EXPECT_EQ(THM_A_ComponentGet(c3, p), 0);
    ASSERT_EQ(THM_A_ComponentGet(c1, p), 1);
    EXPECT_EQ(p.maxPower, 0.5);

    int32_t comp = 0;
    double t1 = 0, tj = 0;
    // At y = 26 mm the point lies in C1 alone, as C2 begins at 33 mm.
    ASSERT_EQ(THM_A_TemperatureGet(30 * kMm, 26 * kMm, comp, t1, tj), 1);
    EXPECT_EQ(comp, c1);
    EXPECT_NEAR(tj, t1 + 0.5 * 20, 1e-9);
    EXPECT_GT(t1, 30);

    // Twice the power through the engine: the record is rewritten and the next run is hotter.
    uint8_t* changed = E_SysTable(18);
    // Cleared first, so that the 1 found further down must come from THM_A_ComponentSet.
    std::memset(changed, 0, 4);
    p.maxPower = 1.0;
    p.minPower = 1.0;
    ASSERT_EQ(THM_A_ComponentSet(c1, p), 1);
    const auto bytes = readRecord(c1);
    const auto expected = EncodeComponentRecord({3, 0, p});
    ASSERT_EQ(bytes, std::vector<uint8_t>(expected.begin(), expected.end()));
    int32_t flag = 0;
    std::memcpy(&flag, changed, 4);
    EXPECT_EQ(flag, 1);
    // Shape and analysis run again without a load: the engine has already taken over the new
    // power.
    ASSERT_EQ(THM_A_BoardShapeSet(), 1);
    ASSERT_EQ(THM_A_AnalyseBoard(), 1);
    double t2 = 0;
    ASSERT_EQ(THM_A_TemperatureGet(30 * kMm, 26 * kMm, comp, t2, tj), 1);
    // A margin of 5 °C shows a real effect of the doubled power and not a rounding difference.
    EXPECT_GT(t2, t1 + 5);

    // A component without a record gets one from ComponentSet; negative values are refused.
    ASSERT_EQ(THM_A_ComponentSet(c3, p), 1);
    EXPECT_EQ(readRecord(c3).size(), size_t(kComponentRecordSize));
    // One negative resistance in an otherwise accepted set, so the refusal can come from nothing
    // else.
    p.rca = -1;
    EXPECT_EQ(THM_A_ComponentSet(c3, p), 0);
    EXPECT_EQ(THM_A_ErrorCode(), kErrBadValue);
    EXPECT_FALSE(THM_A_ErrorMessage().empty());
}

// An older package code is computed as the code the component dialog shows and stores for it, so that the
// dialog's Accept without a change gives the same temperatures; codes of other families differ.
TEST_F(ThermalEngine, AnOlderPackageCodeIsComputedAsTheCodeItIsShownAs) {
    square(40 * kMm);
    ComponentThermalParams p;
    p.minPower = p.maxPower = 0.5;
    const int32_t c = place("Q1", 20 * kMm, 20 * kMm, 0, p);
    ASSERT_TRUE(run()) << THM_A_ErrorMessage();
    // Stores the code and repeats shape and analysis, so each returned case temperature belongs to
    // the code just given. Everything else in p stays the same between calls.
    auto caseTemperature = [&](int32_t code) {
        p.packageCode = code;
        EXPECT_EQ(THM_A_ComponentSet(c, p), 1);
        EXPECT_TRUE(THM_A_BoardShapeSet() && THM_A_AnalyseBoard()) << THM_A_ErrorMessage();
        int32_t comp = 0;
        double t = 0, tj = 0;
        EXPECT_EQ(THM_A_TemperatureGet(20 * kMm, 20 * kMm, comp, t, tj), 1);
        return t;
    };
    // The dialog's table: 1 DIL plastic, 2 SIL plastic, 3 flatpack plastic, 4 PGA plastic, 5 long form
    // plastic, 6 cylindrical plastic; 0, 7, 60 special shape plastic.
    const std::pair<int32_t, int32_t> shownAs[] = {{1, 39}, {2, 36}, {3, 30}, {4, 33},  {5, 42},
                                                   {6, 15}, {0, 54}, {7, 54}, {60, 54}, {-3, 54}};
    for (const auto& [old, shown] : shownAs) {
        SCOPED_TRACE(old);
        EXPECT_EQ(MapPackageCode(old), shown);
        // Compared exactly, without a tolerance: both codes must lead to the same mounting family
        // and so through the same arithmetic.
        EXPECT_EQ(caseTemperature(old), caseTemperature(shown));
    }
    // Mounting by family: in-line (300) runs hotter than flatpack (1500) and special shape (500).
    EXPECT_GT(caseTemperature(1), caseTemperature(54));
    EXPECT_GT(caseTemperature(54), caseTemperature(3));
}

TEST_F(ThermalEngine, ReadOutTakesTheTopmostComponentThenTheBoard) {
    typicalBoard();
    ASSERT_TRUE(run());
    ASSERT_TRUE(oxl::thm::testing::OverrideField([](double x, double) { return 25 + x / kMm; }));
    struct Case {
        int32_t x, y;
        int32_t result;
        int32_t component;
        double t;
    };
    // A negative t marks a case temperature, which comes from the solution and is not compared.
    // For the bilinear case, x = 20.25 mm lies three quarters of the way from the centre at 19.5
    // mm (44.5 °C) to that at 20.5 mm (45.5 °C), giving 45.25 °C.
    const Case cases[] = {
        {30 * kMm, 26 * kMm, 1, c1, -1},                // inside the turned footprint (27..33, 25..35)
        {34 * kMm, 30 * kMm, 2, 0, 25 + 34},            // inside the unturned frame only: board
        {30 * kMm, 34 * kMm, 1, c2, -1},                // where C2 (drawn later) covers C1
        {10 * kMm, 10 * kMm, 2, 0, 25 + 10},            // C3 has no record
        {20 * kMm + 25000, 5 * kMm, 2, 0, 25 + 20.25},  // bilinear between centres
        {100, 20 * kMm, 2, 0, 25.5},                    // border: the cell's own value
        {-kMm, 20 * kMm, 0, 0, 0},                      // outside
        {20 * kMm, 41 * kMm, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        // Starts at -1, so that an expected 0 must have been written by the call.
        int32_t comp = -1;
        double t = 0, tj = 0;
        ASSERT_EQ(THM_A_TemperatureGet(c.x, c.y, comp, t, tj), c.result);
        EXPECT_EQ(comp, c.component);
        if (c.t >= 0) {
            EXPECT_NEAR(t, c.t, 1e-9);
        }
    }
}

TEST_F(ThermalEngine, ColourScaleAutomaticManualAndClamped) {
    typicalBoard();
    EXPECT_EQ(THM_A_ColorTempGrid(), 1);  // before a result
    ASSERT_TRUE(run());
    ASSERT_TRUE(oxl::thm::testing::OverrideField([](double x, double) { return 25 + x / kMm; }));
    int32_t comp = 0;
    double tCase = 0, tj = 0;
    THM_A_TemperatureGet(30 * kMm, 26 * kMm, comp, tCase, tj);
    double tCase2 = 0;
    THM_A_TemperatureGet(30 * kMm, 37 * kMm, comp, tCase2, tj);
    ASSERT_EQ(comp, c2);
    // The range covers the cases as well as the board, whose hottest centre, at 39.5 mm, has 64.5
    // °C.
    const double high = std::max({tCase, tCase2, 64.5});
    EXPECT_EQ(THM_A_ColorTempMin(), int32_t(std::floor(50 * 25.5)));
    // Sixteen bands must reach the highest temperature, hence the rounding up. If the board were
    // hottest, 50 * 39 / 16 = 121.875 would give 122.
    EXPECT_EQ(THM_A_ColorTempGrid(), std::max(1, int32_t(std::ceil(50 * (high - 25.5) / 16))));
    TemperatureParams tp;
    THM_A_GetTemperatureParameters(tp);
    tp.scalingMode = 1;
    tp.lowerLimit = 25;
    tp.upperLimit = 65;
    ASSERT_EQ(THM_A_SetTemperatureParameters(tp), 1);
    // The new limits take effect in the setter, with no analysis in between: 50 * 25 = 1250, and
    // 50 * 40 / 16 = 125 for the band width.
    EXPECT_EQ(THM_A_ColorTempMin(), 1250);
    EXPECT_EQ(THM_A_ColorTempGrid(), 125);
    tp.upperLimit = 25.1;  // a band narrower than 1/50 degree is one
    ASSERT_EQ(THM_A_SetTemperatureParameters(tp), 1);
    // 50 * 0.1 / 16 is about 0.31, which has to be raised to 1 to remain a usable divisor.
    EXPECT_EQ(THM_A_ColorTempGrid(), 1);
    tp.upperLimit = 20;
    EXPECT_EQ(THM_A_SetTemperatureParameters(tp), 0);  // upper below lower
    EXPECT_EQ(THM_A_ErrorCode(), kErrBadValue);
}

// Draws into a 200 x 200 image of the 40 mm board: 0.2 mm per pixel.
class ThermalDrawing : public ThermalEngine {
protected:
    static constexpr int kSize = 200;
    static int px(double mm) { return int(std::lround(mm * kMm / 20000.0)); }
    // Image rows count downwards while board y points up: 5 mm is 25 pixels from the bottom, row
    // 175.
    static int py(double mm) { return kSize - px(mm); }
    QImage draw(int32_t (*what)(KernelDc), int32_t mode = 4) {
        QImage img(kSize, kSize, QImage::Format_RGB32);
        // White marks what the engine left undrawn; several tests check for it.
        img.fill(Qt::white);
        auto surface = K_ImageSurface(img);
        const int32_t dc = G_GetDC(surface.get());
        // The scale of 20000 units per pixel and the centre at 20 mm have to agree with px and py,
        // or the tests would look at the wrong pixels.
        G_OpenDC(dc, KViewRecord{20000, kSize, kSize, 20 * kMm, 20 * kMm, 4}, 1);
        G_SetDrawMode(dc, mode);
        G_SetStyle(dc, 16);
        // Isotherms come out in the context's current colour, and red is what the isotherm test
        // searches for.
        G_SetRgbColor(dc, qRgb(255, 0, 0));
        EXPECT_EQ(what(dc), 1);
        G_CloseDC(dc, 1);
        G_DeleteDC(dc);
        return img;
    }
    // PaletteColour holds red in the lowest byte and blue in the third, the reverse of qRgb.
    // 0x00FF8040 becomes red 0x40, green 0x80, blue 0xFF.
    static QRgb bandColour(int b, const std::array<int32_t, 17>& table) {
        const uint32_t v = PaletteColour(table[size_t(b)]);
        return qRgb(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
    }
    void SetUp() override {
        ThermalEngine::SetUp();
        typicalBoard();
        ASSERT_TRUE(run());
        ASSERT_TRUE(oxl::thm::testing::OverrideField([](double x, double) { return 25 + x / kMm; }));
        // As 7 and 16 share no factor, this shuffles 0..15 without repeats (0, 7, 14, 5 ...). A
        // map that ignored the table, or confused two bands, would show other palette numbers.
        for (int i = 0; i < 16; ++i) table[size_t(i)] = (i * 7) % 16;
        THM_A_SetColorTable(table);
        TemperatureParams tp;
        THM_A_GetTemperatureParameters(tp);
        tp.scalingMode = 1;
        tp.lowerLimit = 25;
        tp.upperLimit = 65;  // bands of 2.5 degrees: band b holds x in [2.5 b, 2.5 b + 2.5) mm
        THM_A_SetTemperatureParameters(tp);
    }
    std::array<int32_t, 17> table{};
};

TEST_F(ThermalDrawing, BoardMapShowsTheBandColoursOfTheTable) {
    const QImage img = draw(THM_A_DisplayBoard);
    // These positions fall in bands 0, 2, 5, 8 and 15. The centre of the cell under each lies in
    // the same band, so a map coloured cell by cell matches.
    for (double x : {1.2, 6.2, 13.7, 21.2, 38.7}) {
        const int b = int(std::floor(x / 2.5));
        EXPECT_EQ(img.pixel(px(x), py(5)) & 0xFFFFFF, bandColour(b, table) & 0xFFFFFF) << x;
    }
    // Pixel row 2 is at y = 39.6 mm, in the top row of cells. The field depends on x alone, so it
    // must match the middle of the board.
    EXPECT_EQ(img.pixel(px(20), 2) & 0xFFFFFF, img.pixel(px(20), py(20)) & 0xFFFFFF);  // whole rows drawn
}

TEST_F(ThermalDrawing, ASingleColourContextShowsTheBandsAsGreyLevelsCoolestLightest) {
    const QImage img = draw(THM_A_DisplayBoard, 4 | 8);
    // Above any grey level, so the first sample passes and each later one must be strictly darker.
    int previous = 256;
    for (double x : {1.2, 6.2, 13.7, 21.2, 38.7}) {
        const QRgb c = img.pixel(px(x), py(5));
        EXPECT_TRUE(qRed(c) == qGreen(c) && qGreen(c) == qBlue(c)) << x;
        EXPECT_LT(qRed(c), previous) << x;  // hotter is darker
        // Even the coolest band must stand out from the white background.
        EXPECT_NE(c & 0xFFFFFF, 0xFFFFFFu) << x;
        previous = qRed(c);
    }
}

TEST_F(ThermalDrawing, ComponentMapColoursFootprintsByCaseTemperature) {
    const QImage img = draw(THM_A_DisplayComponents);
    int32_t comp = 0;
    double t = 0, tj = 0;
    THM_A_TemperatureGet(10 * kMm, 30 * kMm, comp, t, tj);  // no component there
    ASSERT_EQ(comp, 0);
    EXPECT_EQ(img.pixel(px(10), py(30)) & 0xFFFFFF, 0xFFFFFFu);
    ASSERT_EQ(THM_A_TemperatureGet(28 * kMm, 26 * kMm, comp, t, tj), 1);
    // The engine's band rule worked out again: 40 °C gives (2000 - 1250) / 125 = 6. The clamp
    // matters because a solved case temperature may lie outside the manual limits.
    const int b = std::clamp(int(std::floor((50 * t - THM_A_ColorTempMin()) / THM_A_ColorTempGrid())), 0, 15);
    EXPECT_EQ(img.pixel(px(28), py(26)) & 0xFFFFFF, bandColour(b, table) & 0xFFFFFF);
    // The turned footprint leaves the corner of the unturned frame empty.
    EXPECT_EQ(img.pixel(px(34.5), py(27)) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(ThermalDrawing, IsothermsOfALinearFieldAreStraightLinesWhereTheyBelong) {
    const QRgb red = qRgb(255, 0, 0) & 0xFFFFFF;
    // Allows one pixel either side, since the line's position is rounded to whole pixels on
    // drawing.
    auto redNear = [&](const QImage& img, int x, int y) {
        for (int dx = -1; dx <= 1; ++dx)
            if ((img.pixel(x + dx, y) & 0xFFFFFF) == red) return true;
        return false;
    };
    QImage img = draw(THM_A_DisplayIsotherms);
    // Levels every 5 degrees: 30 ... 60 at x = 5 ... 35 mm, along the whole height of the cell centres.
    for (double x : {5.0, 10.0, 20.0, 35.0})
        for (double y : {1.0, 20.0, 39.0}) EXPECT_TRUE(redNear(img, px(x), py(y))) << x << "," << y;
    // The first three lie midway between two levels. At 39.6 mm nothing may appear either: the 65
    // °C level would be at 40 mm, beyond the last cell centre at 39.5 mm.
    for (double x : {2.5, 7.5, 12.5, 39.6}) EXPECT_FALSE(redNear(img, px(x), py(20))) << x;

    // Window 32 ... 48 degrees: only the levels 35, 40 and 45 remain.
    TemperatureParams tp;
    THM_A_GetTemperatureParameters(tp);
    tp.window = 1;
    tp.windowMin = 50 * 32;
    tp.windowMax = 50 * 48;
    ASSERT_EQ(THM_A_SetTemperatureParameters(tp), 1);
    img = draw(THM_A_DisplayIsotherms);
    // With 1 °C per millimetre, 5 mm is the 30 °C level and 25 mm the 50 °C level, both outside
    // the window; 10 and 20 mm are 35 and 45 °C, inside it.
    EXPECT_FALSE(redNear(img, px(5), py(20)));
    EXPECT_TRUE(redNear(img, px(10), py(20)));
    EXPECT_TRUE(redNear(img, px(20), py(20)));
    EXPECT_FALSE(redNear(img, px(25), py(20)));
    // The board map under the same window leaves the cells outside it undrawn.
    img = draw(THM_A_DisplayBoard);
    // The cell centred at 5.5 mm has 30.5 °C, below the window; the one at 10.5 mm has 35.5 °C,
    // inside it.
    EXPECT_EQ(img.pixel(px(5.6), py(5)) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_NE(img.pixel(px(10.6), py(5)) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(ThermalEngine, ParametersRoundTripThroughTheSettingsFile) {
    // Hands the engine the path of the settings file that saving and loading use below.
    ASSERT_NE(THM_A_Oxlen_LoadDataBase(ini), 0);
    // Every value here differs from its default, so a key that was not saved or not found again
    // would show after loading.
    const BoardThermalParams b{0.3, 0.07, 0.9, 55, 0, 1.6};
    const CoolingParams c{3, 2.75, 120};
    const TemperatureParams t{127000, 31.5, 1, 80, 30, 1, 4000, 1600};
    ASSERT_EQ(THM_A_SetBoardParameters(b), 1);
    ASSERT_EQ(THM_A_SetCoolingParameters(c), 1);
    ASSERT_EQ(THM_A_SetTemperatureParameters(t), 1);
    ASSERT_EQ(THM_A_SetITDensity(125), 1);
    ASSERT_NE(THM_A_SaveParameters(), 0);
    // Back to the defaults, so that the values read later can only have come from the file.
    THM_A_SetBoardParameters({});
    THM_A_SetCoolingParameters({});
    THM_A_SetTemperatureParameters({});
    THM_A_SetITDensity(250);
    QFile f(QString::fromStdString(ini));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_TRUE(text.contains("[THERMAL_ENGINE]"));
    EXPECT_TRUE(text.contains("AirVelocity=2.75"));
    f.close();
    THM_A_LoadParameters();
    BoardThermalParams b2;
    CoolingParams c2;
    TemperatureParams t2;
    THM_A_GetBoardParameters(b2);
    THM_A_GetCoolingParameters(c2);
    THM_A_GetTemperatureParameters(t2);
    // The struct is six doubles without padding, so comparing bytes compares every member exactly.
    EXPECT_EQ(std::memcmp(&b2, &b, sizeof b), 0);
    EXPECT_EQ(c2.direction, 3);
    EXPECT_EQ(c2.airVelocity, 2.75);
    EXPECT_EQ(c2.fanDistance, 120);
    EXPECT_EQ(t2.rasterSize, 127000);
    EXPECT_EQ(t2.ambient, 31.5);
    EXPECT_EQ(t2.scalingMode, 1);
    EXPECT_EQ(t2.upperLimit, 80);
    EXPECT_EQ(t2.lowerLimit, 30);
    EXPECT_EQ(t2.window, 1);
    EXPECT_EQ(t2.windowMax, 4000);
    EXPECT_EQ(t2.windowMin, 1600);
    EXPECT_EQ(THM_A_GetITDensity(), 125);

    // Values with every digit a double holds come back as the very numbers.
    TemperatureParams full = t;
    full.ambient = (77.7 - 32) * 5.0 / 9.0;
    full.upperLimit = 0.1 + 0.2 + 80;
    full.windowMax = 4501.37;
    BoardThermalParams fullBoard = b;
    // One third has no finite decimal form, so the text must carry enough digits to give back the
    // same double.
    fullBoard.conductivity = 1.0 / 3.0;
    ASSERT_EQ(THM_A_SetTemperatureParameters(full), 1);
    ASSERT_EQ(THM_A_SetBoardParameters(fullBoard), 1);
    ASSERT_NE(THM_A_SaveParameters(), 0);
    THM_A_SetTemperatureParameters({});
    THM_A_SetBoardParameters({});
    THM_A_LoadParameters();
    THM_A_GetTemperatureParameters(t2);
    THM_A_GetBoardParameters(b2);
    // Exact equality is the point here; a tolerance would hide digits lost in the file.
    EXPECT_EQ(t2.ambient, full.ambient);
    EXPECT_EQ(t2.upperLimit, full.upperLimit);
    EXPECT_EQ(t2.windowMax, full.windowMax);
    EXPECT_EQ(b2.conductivity, fullBoard.conductivity);
}

TEST_F(ThermalEngine, SettersRefuseValuesOutsideTheModel) {
    const BoardThermalParams good;
    struct Case {
        const char* what;
        BoardThermalParams b;
    };
    std::vector<Case> cases;
    // Changes one field of a valid set, so that a refusal can be traced to that field.
    auto with = [&](const char* what, auto change) {
        BoardThermalParams b = good;
        change(b);
        cases.push_back({what, b});
    };
    with("conductivity", [](auto& b) { b.conductivity = 0; });
    with("thickness", [](auto& b) { b.thickness = -1; });
    // 2 mm lies above the default board thickness of 1.5 mm, which is the limit for copper.
    with("copper", [](auto& b) { b.copperThickness = 2; });
    with("emissivity", [](auto& b) { b.emissivity = 1.5; });
    with("surface", [](auto& b) { b.surfaceCopper = 101; });
    with("orientation", [](auto& b) { b.orientation = 0.5; });
    with("nan", [](auto& b) { b.emissivity = std::nan(""); });
    for (const Case& c : cases) {
        EXPECT_EQ(THM_A_SetBoardParameters(c.b), 0) << c.what;
        EXPECT_EQ(THM_A_ErrorCode(), kErrBadValue);
    }
    BoardThermalParams now;
    THM_A_GetBoardParameters(now);
    // The fixture stored the defaults, and all the refused sets must have left them untouched.
    EXPECT_EQ(std::memcmp(&now, &good, sizeof now), 0);
    EXPECT_EQ(THM_A_SetCoolingParameters({5, 0, 0}), 0);
    EXPECT_EQ(THM_A_SetCoolingParameters({1, -1, 0}), 0);
    // One above the limit of 406, as the raster sizes below lie one outside 1 and 2540000: these
    // catch a bound shifted by one.
    EXPECT_EQ(THM_A_SetCoolingParameters({1, 1, 407}), 0);
    TemperatureParams t;
    t.rasterSize = 0;
    EXPECT_EQ(THM_A_SetTemperatureParameters(t), 0);
    t.rasterSize = 2540001;
    EXPECT_EQ(THM_A_SetTemperatureParameters(t), 0);
    EXPECT_EQ(THM_A_SetITDensity(0), 0);
}

}  // namespace
