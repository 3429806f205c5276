// The thermal analyser on the shipped board sample: started from the circuit's task, run from its function
// tool; the map has its hot spot at the power part, is above ambient everywhere on the board and is mirror-
// symmetric like the board's layout.
#include <QApplication>
#include <QDir>
#include <QTest>
#include <algorithm>
#include <cmath>

#include "data/tests/board_sample_fixture.h"
#include "main/host/module_host.h"
#include "platform/engines/thermal/oxlthm2k.h"
#include "shared/modwin/modwin.h"
#include "shared/modwin/view.h"
#include "shared/preview/oxl_preview.h"
#include "thermal/dialogs/frmCmpThmParams.h"
#include "thermal/window/THMMAIN.h"
#include "thermal/window/clsOxltherm.h"

namespace oxl::data::testing {
namespace {

constexpr int32_t kStep = 254000;                             // the board's grid
constexpr int32_t kWidth = 24 * kStep, kHeight = 16 * kStep;  // the board outline from the origin

class BoardThermalTest : public BoardSampleTest {
protected:
    thermal::THMMAIN* openThermal() {
        clickExplorerNode(QStringLiteral("OX7_1"));
        EXPECT_TRUE(taskIds().contains(QStringLiteral("TSK,37")));
        clickTask(QStringLiteral("TSK,37"));
        settle();
        auto module = window().moduleHost().moduleOf(QStringLiteral("O2KTHERM"));
        auto* cls = dynamic_cast<thermal::clsOxltherm*>(module.get());
        return cls ? cls->mainWindow() : nullptr;
    }
    static std::string componentAt(int32_t x, int32_t y, double& t) {
        int32_t comp = 0;
        double tj = 0;
        t = 0;
        if (thm::THM_A_TemperatureGet(x, y, comp, t, tj) == 0) return "-";
        KLayoutCompRecord rec;
        return comp != 0 && L_ReadComponent(comp, rec) != 0 ? std::string(rec.name) : std::string();
    }
    QRgb pixelAt(thermal::THMMAIN& w, int32_t x, int32_t y) {
        double px = 0, py = 0;
        w.DesignToPixel(x, y, px, py);
        return w.ViewPicture->Point(int(px), int(py)) & 0xFFFFFF;
    }
    // Whether the colour is drawn within `reach` pixels of the design point.
    bool drawnNear(thermal::THMMAIN& w, int32_t x, int32_t y, QRgb colour, int reach) {
        double px = 0, py = 0;
        w.DesignToPixel(x, y, px, py);
        for (int dy = -reach; dy <= reach; ++dy)
            for (int dx = -reach; dx <= reach; ++dx)
                if ((w.ViewPicture->Point(int(px) + dx, int(py) + dy) & 0xFFFFFF) == colour) return true;
        return false;
    }
    // The colour the design gives a layer (its layer and colour tables).
    static QRgb layerColour(int layer) {
        const uint8_t* colours = E_SysTable(0);
        const int i = E_SysTable(2)[layer] & 31;
        return qRgb(colours[4 * i], colours[4 * i + 1], colours[4 * i + 2]);
    }
};

// As designed, before any run: every placed part drawn where it stands (its pads in a copper side's colour),
// the tail's traces on the bottom side and the vias where they change sides, each in its layer's colour.
TEST_F(BoardThermalTest, AsDesignedShowsThePartsAndTheTracesOfBothCopperSides) {
    start();
    openSample();
    thermal::THMMAIN* w = openThermal();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->atvTherm->findTool(QStringLiteral("M_DDesigned"))->checked());
    settle();
    w->ViewPicture->composed().save(QDir::tempPath() + QStringLiteral("/board_sample_designed.png"));
    const QRgb background = w->ViewPicture->BackColor() & 0xFFFFFF;
    const QRgb top = layerColour(0) & 0xFFFFFF, bottom = layerColour(31) & 0xFFFFFF;
    ASSERT_NE(top, background);
    ASSERT_NE(bottom, background);
    ASSERT_NE(top, bottom);

    // A part's pads lie within 1.3 mm of its place.
    const std::set<std::string> parts = boardComponents();
    ASSERT_EQ(parts.size(), 15u);
    int32_t pos = OM_GetFirst(DB_LayCompMap());
    while (const int32_t c = OM_SearchMask(DB_LayCompMap(), pos, 0, 0)) {
        KLayoutCompRecord rec;
        ASSERT_NE(L_ReadComponent(c, rec), 0);
        double px = 0, py = 0, ex = 0, ey = 0;
        w->DesignToPixel(rec.x, rec.y, px, py);
        w->DesignToPixel(rec.x + 130000, rec.y, ex, ey);
        const int reach = int(std::ceil(std::abs(ex - px)));
        EXPECT_TRUE(drawnNear(*w, rec.x, rec.y, top, reach) || drawnNear(*w, rec.x, rec.y, bottom, reach))
            << rec.name << " not drawn";
    }
    // The tail (half grid steps of 1.27 mm): its bottom trace below Q1, the via beside Q2 where it changes
    // sides, and the top trace from the via to Q2's emitter pad.
    const int32_t h = kStep / 2;
    EXPECT_TRUE(drawnNear(*w, 20 * h + h / 2, 10 * h, bottom, 1)) << "no bottom trace";
    EXPECT_FALSE(drawnNear(*w, 20 * h + h / 2, 10 * h, top, 1)) << "the bottom trace drawn as top copper";
    EXPECT_TRUE(drawnNear(*w, 18 * h, 12 * h, bottom, 1)) << "no via";
    EXPECT_TRUE(drawnNear(*w, 17 * h + 47500, 12 * h, top, 1)) << "no top trace from the via";
}

TEST_F(BoardThermalTest, TheMapHasItsHotSpotAtThePowerPartAndFollowsTheBoardsSymmetry) {
    start();
    openSample();
    thermal::THMMAIN* w = openThermal();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->isVisible());
    // The board fills the view, a pixel to each sampled point.
    w->atvTherm->clickTool(*w->atvTherm->findTool(QStringLiteral("M_ZoomAll")));
    w->atvTherm->clickTool(*w->atvTherm->findTool(QStringLiteral("M_Centigrade")));
    w->atvTherm->clickTool(*w->atvTherm->findTool(QStringLiteral("FT_Run")));
    ASSERT_TRUE(w->HasResult());
    thm::TemperatureParams tp;
    ASSERT_NE(thm::THM_A_GetTemperatureParameters(tp), 0);

    // Sampled at the middle of every quarter step of the board.
    const int32_t q = kStep / 4;
    double hottest = -1e9, hottestBoard = -1e9, coolest = 1e9;
    std::string hottestName;
    int32_t hotX = 0, hotY = 0;
    int samples = 0;
    for (int32_t y = q / 2; y < kHeight; y += q)
        for (int32_t x = q / 2; x < kWidth; x += q) {
            double t = 0;
            const std::string name = componentAt(x, y, t);
            ASSERT_NE(name, "-") << "no temperature at " << x << "," << y;
            ++samples;
            coolest = std::min(coolest, t);
            if (t > hottest) hottest = t, hottestName = name;
            if (name.empty() && t > hottestBoard) hottestBoard = t, hotX = x, hotY = y;
        }
    EXPECT_EQ(samples, 96 * 64);
    EXPECT_GT(coolest, tp.ambient) << "a point of the board at or below ambient";
    EXPECT_EQ(hottestName, "Q1");
    EXPECT_GT(hottest - tp.ambient, 2 * (coolest - tp.ambient)) << "no clear hot spot";
    // The warmest bare board lies beside the power part (at 12, 7 steps).
    EXPECT_LT(std::hypot(hotX - 12.0 * kStep, hotY - 7.0 * kStep), 3.0 * kStep) << hotX << "," << hotY;

    // Mirror-symmetric about the centre line, as the parts are placed.
    const double tolerance = 0.02 * (hottest - tp.ambient) + 0.05;
    for (int32_t y = q / 2; y < kHeight; y += q)
        for (int32_t x = q / 2; x < kWidth / 2; x += q) {
            double left = 0, right = 0;
            componentAt(x, y, left);
            componentAt(kWidth - x, y, right);
            ASSERT_NEAR(left, right, tolerance) << "at " << x << "," << y;
        }

    // The coloured board shows it: the power part in another colour than a far corner; the read-out under
    // the pointer names the part.
    w->atvTherm->clickTool(*w->atvTherm->findTool(QStringLiteral("M_DBoard")));
    w->ViewPicture->composed().save(QDir::tempPath() + QStringLiteral("/board_sample_thermal.png"));
    EXPECT_NE(pixelAt(*w, 12 * kStep, 7 * kStep), pixelAt(*w, kStep / 4, kStep / 4));
    double px = 0, py = 0;
    w->DesignToPixel(12 * kStep, 7 * kStep, px, py);
    QTest::mouseMove(w->ViewPicture, QPoint(int(px), int(py)));
    EXPECT_TRUE(w->TemperatureReadOutAt(12 * kStep, 7 * kStep).contains(QStringLiteral("Q1")))
        << w->TemperatureReadOutAt(12 * kStep, 7 * kStep).toStdString();
}

// Q1's record holds the shipped package code 1 of its part (BC547 in STANDARD.TAL). The component dialog
// shows it as "In-line Package (DIL) Plastic" and its Accept writes that code, 39: an Accept without a change
// leaves Q1's temperature as the run before it read it, because the analysis computes code 1 as 39.
TEST_F(BoardThermalTest, AnUnchangedAcceptOfQ1sParametersKeepsItsTemperature) {
    start();
    openSample();
    thermal::THMMAIN* w = openThermal();
    ASSERT_NE(w, nullptr);
    forms::CommandBar& bar = *w->atvTherm;
    bar.clickTool(*bar.findTool(QStringLiteral("M_Fahrenheit")));
    int32_t q1 = 0;
    KLayoutCompRecord rec;
    int32_t pos = OM_GetFirst(DB_LayCompMap());
    while (const int32_t c = OM_SearchMask(DB_LayCompMap(), pos, 0, 0))
        if (L_ReadComponent(c, rec) != 0 && std::string(rec.name) == "Q1") {
            q1 = c;
            break;
        }
    ASSERT_GT(q1, 0);
    thm::ComponentThermalParams p;
    ASSERT_EQ(thm::THM_A_ComponentGet(q1, p), 1);
    ASSERT_EQ(p.packageCode, 1) << "the sample no longer holds an older code";
    double px = 0, py = 0;
    w->DesignToPixel(rec.x, rec.y, px, py);
    const QPoint at(int(std::lround(px)), int(std::lround(py)));
    const auto readOut = [&] {
        bar.clickTool(*bar.findTool(QStringLiteral("FT_Run")));
        EXPECT_TRUE(w->HasResult());
        w->activateWindow();
        QApplication::setActiveWindow(w);
        w->ViewPicture->setFocus();
        QTest::mouseMove(w->ViewPicture, at + QPoint(1, 0));
        QTest::mouseMove(w->ViewPicture, at);
        return w->staMessage->panel(QStringLiteral("MSG"))->Text();
    };
    const QString before = readOut();
    ASSERT_TRUE(before.startsWith(QStringLiteral(" Comp. Q1: "))) << before.toStdString();
    ASSERT_TRUE(before.contains(QStringLiteral("\u00B0F"))) << before.toStdString();

    QString package;
    script.onModalForm(QStringLiteral("frmCmpThmParams"), [&](QWidget& d) {
        auto& f = dynamic_cast<thermal::frmCmpThmParams&>(d);
        QApplication::processEvents();
        package = f.ogrdCmpThmParams->TextMatrix(1, 1);
        QTest::mouseClick(f.cmdOK, Qt::LeftButton);
    });
    bar.clickTool(*bar.findTool(QStringLiteral("3001")));
    QTest::mouseClick(w->ViewPicture, Qt::LeftButton, {}, at);
    ASSERT_TRUE(script.pending().isEmpty());
    EXPECT_EQ(package, QStringLiteral("In-line Package (DIL) Plastic"));
    ASSERT_EQ(thm::THM_A_ComponentGet(q1, p), 1);
    EXPECT_EQ(p.packageCode, 39);
    EXPECT_EQ(readOut(), before);
}

}  // namespace
}  // namespace oxl::data::testing
