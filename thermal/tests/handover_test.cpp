// Board hand-over and the analysis run, end to end on a board of sample parts.
#include <gtest/gtest.h>

#include <QImage>
#include <QtEndian>
#include <cstring>

#include "oxlkrn/draw.h"
#include "oxlkrn/kernel.h"
#include "platform/forms/registry.h"
#include "shared/helpers/files.h"
#include "shared/services/info_box.h"
#include "thermal/engine/handover.h"
#include "thermal/tests/thermal_fixture.h"

namespace oxl::thermal::testing {
namespace {

using ui::containing;

// Builds small boards, loads them with LoadBoardIntoEngine, runs RunThermalAnalysis and checks the
// stored records, temperatures, drawings and messages. The helpers in front of the tests encode
// records in the older and the current form, so a test can plant input and compare the result byte
// for byte. The outline, the components and any older object have to exist before the load, and a
// run follows a successful load. The outcome is read from st, which holds the error code and
// display mode, and from host, which lists the calls a run made.
std::vector<uint8_t> olderRecord(int32_t component, const thm::ComponentThermalParams& p, bool extended) {
    // The short form ends after the four-byte duty at 40, hence 44 bytes. The extended form adds
    // three doubles from 44 to 67 and three flag bytes at 68 to 70; byte 71 stays zero.
    std::vector<uint8_t> b(extended ? 72 : 44, 0);
    auto d = [&](int at, double v) {
        // The value goes through an integer of the same size to get a fixed byte order. Offsets
        // such as 44 and 52 are not multiples of 8, so the bytes are written singly and not
        // through a double pointer.
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        qToLittleEndian(bits, &b[size_t(at)]);
    };
    qToLittleEndian(component, &b[0]);
    qToLittleEndian(p.packageCode, &b[4]);
    d(8, p.minPower), d(16, p.maxPower), d(24, p.rjc), d(32, p.rca);
    // The cast fixes the width: qToLittleEndian writes as many bytes as its argument's type has,
    // and four bytes from 40 fill the short form exactly.
    qToLittleEndian(int32_t(p.duty), &b[40]);
    if (extended) {
        d(44, p.fanSpeed), d(52, p.rHeatSink), d(60, p.rInterface);
        b[68] = p.fan, b[69] = p.heatSink, b[70] = p.interface;
    }
    return b;
}

// The record expected for a component without data of its own, derived from its part's record. The
// bytes have to decode, since the result is dereferenced without a test.
thm::ComponentRecordLC fromPart(int32_t partId, const std::vector<uint8_t>& bytes) {
    thm::ComponentRecordLC rec;
    InitComponentThermalRecord(*DecodePartThermalRecord(bytes), rec);
    return rec;
}

// Copies the encoded record into a vector so that it compares directly with what componentRecord
// returns.
std::vector<uint8_t> bytesOf(const thm::ComponentRecordLC& rec) {
    const auto b = thm::EncodeComponentRecord(rec);
    return {b.begin(), b.end()};
}

// Gives an empty string both when no info box exists and when its text is empty, so an empty
// result means that nothing was reported.
QString infoText(shared::ModuleContext& ctx) {
    shared::InfoBox* box = ctx.forms().find<shared::InfoBox>();
    return box ? box->F_TxtBuffer->toPlainText() : QString();
}

class HandOver : public ThermalTest {};

TEST_F(HandOver, SampleBoardEndToEnd) {
    sampleBoard();
    // Q1 has older data (kind B) with power, duty and a heat sink; U1 gets power through the dialog's path.
    thm::ComponentThermalParams older{1, 0.1, 0.6, 83, 200, 100, 0, 12, 0, 0, 1, 0};
    olderObject("THERMO_B", 88, 72, 1, {olderRecord(components["Q1"], older, true)});

    ASSERT_TRUE(LoadBoardIntoEngine(ctx, st));
    EXPECT_EQ(infoText(ctx), QString());  // nothing to report
    for (const auto& [name, id] : components) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> bytes = componentRecord(id);
        ASSERT_EQ(bytes.size(), 76u);
        KLayoutCompRecord lc{};
        ASSERT_NE(L_ReadComponent(id, lc), 0);
        // The older object's values take precedence for Q1; every other component gets the values
        // of its part.
        if (name == "Q1") {
            EXPECT_EQ(bytes, bytesOf({3, id, older}));
        } else {
            EXPECT_EQ(bytes, bytesOf(fromPart(lc.partId, partRecord(lc.partId))));
        }
    }
    EXPECT_GT(OM_FindName(DB_FileMap(), "THERMO_B"), 0);  // read in full: kept

    thm::ComponentThermalParams u1;
    ASSERT_EQ(thm::THM_A_ComponentGet(components["U1"], u1), 1);
    u1.maxPower = 0.8;
    u1.duty = 100;
    ASSERT_EQ(thm::THM_A_ComponentSet(components["U1"], u1), 1);

    ASSERT_TRUE(RunThermalAnalysis(ctx, st, host));
    EXPECT_EQ(st.DisplayMode, 4);
    EXPECT_TRUE(host.calls.contains("isotherms"));
    int32_t comp = 0;
    double tCase = 0, tJunction = 0;
    // The return value tells what lies at the point: 1 a component, 2 bare board, 0 a place off
    // the board. The three are checked at U1, at (50, 35) mm and at x = 70 mm, beyond the 60 mm
    // wide board.
    ASSERT_EQ(thm::THM_A_TemperatureGet(50 * kMm, 22 * kMm, comp, tCase, tJunction), 1);
    EXPECT_EQ(comp, components["U1"]);
    EXPECT_GT(tCase, 30);
    EXPECT_LT(tCase, 120);
    // At 100 % duty the junction is hotter than the case by power times resistance: with 40 °C/W,
    // 0.8 W gives 32 degrees.
    EXPECT_NEAR(tJunction, tCase + 0.8 * u1.rjc, 1e-9);
    double tQ1 = 0, tjQ1 = 0;
    ASSERT_EQ(thm::THM_A_TemperatureGet(30 * kMm, 20 * kMm, comp, tQ1, tjQ1), 1);
    EXPECT_GT(tjQ1, tQ1);
    double tBoard = 0;
    ASSERT_EQ(thm::THM_A_TemperatureGet(50 * kMm, 35 * kMm, comp, tBoard, tJunction), 2);
    EXPECT_GT(tBoard, 25);
    EXPECT_LT(tBoard, tCase);
    EXPECT_EQ(thm::THM_A_TemperatureGet(70 * kMm, 20 * kMm, comp, tBoard, tJunction), 0);

    // The four displays draw into an image of the board: 0.5 mm per pixel.
    SendColorTable(st);
    for (auto display : {thm::THM_A_DisplayBoard, thm::THM_A_DisplayComponents,
                         thm::THM_A_DisplayBoardComponents, thm::THM_A_DisplayIsotherms}) {
        QImage img(120, 80, QImage::Format_RGB32);
        img.fill(Qt::white);
        auto surface = K_ImageSurface(img);
        const int32_t dc = G_GetDC(surface.get());
        // The view is centred on (30, 20) mm with 50000 units, half a millimetre, per pixel, so
        // 120 x 80 pixels cover the board exactly. The context is closed and deleted before the
        // pixels are read.
        G_OpenDC(dc, KViewRecord{50000, 120, 80, 30 * kMm, 20 * kMm, 4}, 1);
        G_SetStyle(dc, 16);
        G_SetRgbColor(dc, qRgb(255, 0, 255));
        EXPECT_EQ(display(dc), 1);
        G_CloseDC(dc, 1);
        G_DeleteDC(dc);
        // Counts the pixels that are no longer white; the mask leaves out the alpha byte.
        int coloured = 0;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 120; ++x) coloured += (img.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
        EXPECT_GT(coloured, 0);
        if (display == thm::THM_A_DisplayBoard) {
            // The cell about (49.53, 34.29) mm, its centre, shows the band of its own temperature.
            double tCell = 0;
            ASSERT_EQ(thm::THM_A_TemperatureGet(4953000, 3429000, comp, tCell, tJunction), 2);
            // The colour scale counts 50 units per degree, so 40 degrees are 2000 units before the
            // minimum is taken off. Dividing by the band width gives the band, and the clamp keeps
            // temperatures outside the scale in the first or last one.
            const int32_t b = std::clamp(
                int(std::floor((50 * tCell - thm::THM_A_ColorTempMin()) / thm::THM_A_ColorTempGrid())), 0,
                15);
            const uint32_t v = thm::PaletteColour(st.ColorIndexTable[size_t(b)]);
            // Image rows run downwards: 49.53 / 0.5 gives column 99 and (40 - 34.29) / 0.5 gives
            // row 11. The palette colour has red in its lowest byte, so its bytes go to qRgb from
            // the low end up.
            EXPECT_EQ(img.pixel(99, 11) & 0xFFFFFF,
                      qRgb(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF)) & 0xFFFFFF);
        }
    }
}

TEST_F(HandOver, RecordsOfTheOlderObjectsAndExistingRecords) {
    sampleBoard();
    // Both A and C: only C counts; R1 keeps a record it already has.
    thm::ComponentThermalParams a{50, 1, 2, 3, 4, 10, 0, 0, 0, 0, 0, 0};
    thm::ComponentThermalParams c{23, 0.2, 0.3, 5, 60, 80, 1.5, 0, 0, 1, 0, 0};
    olderObject("THERMO_A", 88, 44, 1, {olderRecord(components["R3"], a, false)});
    olderObject("THERMO_C", 92, 72, 1, {olderRecord(components["R4"], c, true)});
    // The id in this record is 0 and not R1's, so the later comparison also shows that an existing
    // record is not even given a new id.
    const thm::ComponentRecordLC kept{3, 0, a};
    const auto keptBytes = thm::EncodeComponentRecord(kept);
    const int32_t h = L_Component(components["R1"]);
    const int32_t file = FO_CreateFile(h, 0, "$PART_THERMO_LC");
    ASSERT_EQ(FO_Write(h, file, keptBytes.data(), 76), 76);

    ASSERT_TRUE(LoadBoardIntoEngine(ctx, st));
    EXPECT_EQ(componentRecord(components["R1"]), std::vector<uint8_t>(keptBytes.begin(), keptBytes.end()));
    EXPECT_EQ(componentRecord(components["R4"]), bytesOf({3, components["R4"], c}));
    const int32_t partId = parts["R10K"];
    // R3 appears only in the ignored object A, so it gets the values of its part and none of those
    // in a.
    EXPECT_EQ(componentRecord(components["R3"]), bytesOf(fromPart(partId, partRecord(partId))));
    // Creating records at start-up does not mark the project changed.
    int32_t changed = -1;
    std::memcpy(&changed, E_SysTable(18), 4);
    EXPECT_EQ(changed, 0);
}

TEST_F(HandOver, TruncatedOlderObjectIsKeptUnreadAndReported) {
    sampleBoard();
    thm::ComponentThermalParams b{1, 0.1, 0.6, 83, 200, 100, 0, 0, 0, 0, 0, 0};
    olderObject("THERMO_B", 88, 72, 3, {olderRecord(components["Q1"], b, true)});  // 3 announced, 1 there
    ASSERT_TRUE(LoadBoardIntoEngine(ctx, st));
    EXPECT_GT(OM_FindName(DB_FileMap(), "THERMO_B"), 0);
    EXPECT_TRUE(infoText(ctx).contains("THERMO_B")) << infoText(ctx).toStdString();
    const int32_t partId = parts["BC547"];
    // The one complete record in the object is not used either: Q1 falls back to its part.
    EXPECT_EQ(componentRecord(components["Q1"]), bytesOf(fromPart(partId, partRecord(partId))));
}

TEST_F(HandOver, NoOutlineLoadsNothing) {
    place("R1", "R1K", 8 * kMm, 8 * kMm);
    script.onMessageBox(containing("Board is not loaded")).answer(ui::Answer::OK);
    EXPECT_FALSE(LoadBoardIntoEngine(ctx, st));
    // The load stops before it creates records, so the refused board is left without any.
    EXPECT_TRUE(componentRecord(components["R1"]).empty());
    EXPECT_EQ(platform.script().record().back().style, 4096);  // no icon
}

TEST_F(HandOver, RunKeepsLabelsWhenTheShapeIsRefusedAndDeletesThemOtherwise) {
    std::vector<std::pair<int32_t, int32_t>> corners;
    // One corner more than the 100 that are accepted, on an ellipse around (30, 20) mm so that U1
    // lies inside.
    for (int k = 0; k < 101; ++k) {
        const double a = 2 * M_PI * k / 101;
        corners.push_back(
            {int32_t(30 * kMm + 20 * kMm * std::cos(a)), int32_t(20 * kMm + 15 * kMm * std::sin(a))});
    }
    outline(corners);
    place("U1", "7400", 30 * kMm, 20 * kMm);
    const int32_t texts = DB_LayoutTextArray();
    // Only the flag bit tells the two texts apart: the first counts as a temperature label and the
    // second is ordinary text that has to survive every run.
    OA_Add(texts, I_MakeText(kMm, kMm, 0, 10, 10, "45.0", 4 | kTemperatureLabelBit, 0, 0));
    OA_Add(texts, I_MakeText(2 * kMm, kMm, 0, 10, 10, "BOARD TEXT", 4, 0, 0));
    ASSERT_TRUE(LoadBoardIntoEngine(ctx, st));

    script.onMessageBox(containing("Too complex board shape")).answer(ui::Answer::OK);
    EXPECT_FALSE(RunThermalAnalysis(ctx, st, host));
    EXPECT_EQ(st.EngineErrorCode, 6);
    EXPECT_TRUE(host.calls.contains("tool 2"));
    // The refusal comes before anything is deleted, so both texts are still there and the display
    // mode is unchanged.
    EXPECT_EQ(OA_GetCount(texts), 2);
    EXPECT_EQ(st.DisplayMode, 0);

    // Takes one corner away. The board is not loaded again, so the next run has to read the
    // outline afresh to accept it.
    T_DeleteRecord(-1, 50);  // 100 bending points
    host.calls.clear();
    ASSERT_TRUE(RunThermalAnalysis(ctx, st, host));
    ASSERT_EQ(OA_GetCount(texts), 1);
    KItemRecord rec{};
    I_ReadItem(OA_Object(texts, 1), rec);
    EXPECT_STREQ(rec.text, "BOARD TEXT");
    // The whole list is compared, which fixes the order too: busy comes first, and idle only after
    // the redraw and the scale.
    EXPECT_EQ(host.calls,
              (QStringList{"busy", "status Setting Board shape ...", "status Analysis in progress...",
                           "isotherms", "redraw", "scale", "idle"}));
    // A second run ends in the isotherm display again.
    ASSERT_TRUE(RunThermalAnalysis(ctx, st, host));
    EXPECT_EQ(st.DisplayMode, 4);
}

TEST_F(HandOver, TooBigABoardIsReportedAndKeepsThePreviousResult) {
    sampleBoard();
    ASSERT_TRUE(LoadBoardIntoEngine(ctx, st));
    ASSERT_TRUE(RunThermalAnalysis(ctx, st, host));
    thm::TemperatureParams t;
    thm::THM_A_GetTemperatureParameters(t);
    // At this raster 60 x 40 mm make 1200 x 800 = 960000 cells.
    t.rasterSize = 5000;  // 0.05 mm: almost a million cells on 60 x 40 mm
    ASSERT_EQ(thm::THM_A_SetTemperatureParameters(t), 1);
    st.DisplayMode = 4;
    script.onMessageBox(containing("Too big board")).answer(ui::Answer::OK);
    EXPECT_FALSE(RunThermalAnalysis(ctx, st, host));
    EXPECT_EQ(st.EngineErrorCode, 3);
    EXPECT_EQ(script.record().back().style, 4096);
    int32_t comp = 0;
    double tc = 0, tj = 0;
    EXPECT_EQ(thm::THM_A_TemperatureGet(50 * kMm, 22 * kMm, comp, tc, tj), 1);  // the last result stays
}

TEST_F(HandOver, ColourTableGoesToTheEngineAsPaletteNumbers) {
    // The colours go in backwards, so entry 0 must yield palette number 15 and entry 15 number 0;
    // a table that was merely numbered in order would fail.
    for (int i = 0; i < 16; ++i) st.ColorTable[size_t(i)] = int32_t(thm::PaletteColour(15 - i));
    // Entry 3 of the index table starts at 0 and must still be 0 afterwards, where a match would
    // have given 12.
    st.ColorTable[3] = 0x000001;  // no palette number: the entry keeps its value
    SendColorTable(st);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(st.ColorIndexTable[size_t(i)], i == 3 ? 0 : 15 - i) << i;
}

TEST_F(HandOver, StandardThermalLibraryHoldsTheSampleParts) {
    shared::GetIniFileName(ctx);
    sampleBoard();
    ASSERT_TRUE(LoadBoardIntoEngine(ctx, st));
    // The part name is the key into the library. The parts on the board and the library entries of
    // the same name have to agree exactly, value by value.
    for (const char* name : {"BC547", "7400", "R1K"}) {
        thm::ThermalDeviceRecord rec;
        ASSERT_NE(thm::THM_G_GetDeviceParameters(name, rec), 0) << name;
        const auto p = DecodePartThermalRecord(partRecord(part(name)));
        // Stops before the comparisons below dereference a record that did not decode.
        ASSERT_TRUE(p);
        EXPECT_EQ(rec.packageCode, p->packageCode);
        EXPECT_EQ(rec.maxPower, p->maxPower);
        EXPECT_EQ(rec.rjc, p->rjc);
        EXPECT_EQ(rec.rca, p->rca);
    }
}

}  // namespace
}  // namespace oxl::thermal::testing
