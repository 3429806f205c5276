// The thermal analyser on the shipped board sample: started from the circuit's task, run from its function
// tool; the map has its hot spot at the power part, is above ambient everywhere on the board and is mirror-
// symmetric like the board's layout.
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
};

TEST_F(BoardThermalTest, TheMapHasItsHotSpotAtThePowerPartAndFollowsTheBoardsSymmetry) {
    start();
    openSample();
    thermal::THMMAIN* w = openThermal();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->isVisible());
    w->atvTherm->clickTool(*w->atvTherm->findTool(QStringLiteral("M_Celsius")));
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
    w->atvTherm->clickTool(*w->atvTherm->findTool(QStringLiteral("M_ColBoard")));
    w->ViewPicture->composed().save(QDir::tempPath() + QStringLiteral("/board_sample_thermal.png"));
    EXPECT_NE(pixelAt(*w, 12 * kStep, 7 * kStep), pixelAt(*w, kStep / 4, kStep / 4));
    double px = 0, py = 0;
    w->DesignToPixel(12 * kStep, 7 * kStep, px, py);
    QTest::mouseMove(w->ViewPicture, QPoint(int(px), int(py)));
    EXPECT_TRUE(w->TemperatureReadOut(px, py).contains(QStringLiteral("Q1")))
        << w->TemperatureReadOut(px, py).toStdString();
}

}  // namespace
}  // namespace oxl::data::testing
