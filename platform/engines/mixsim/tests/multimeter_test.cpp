// The engine's multimeter on a divider run in the real engine: the window shows the value under the probe
// and its difference to the reading taken as zero.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include "oxlkrn/kernel.h"
#include "platform/engines/mixsim/multimeter.h"
#include "platform/engines/mixsim/oxlsim.h"
#include "platform/engines/mixsim/testing.h"

using namespace oxl::mm;

namespace {

MultimeterWindow* meter() {
    for (QWidget* w : QApplication::allWidgets())
        if (auto* m = dynamic_cast<MultimeterWindow*>(w)) return m;
    return nullptr;
}

// A probe at entry `entry` of the fixture's component `index` (placed at (254000 (i + 1), 254000)).
ProbeRecord at(int index, int entry) {
    ProbeRecord p;
    p.x = 254000 * (index + 1) + 25400 * (entry - 1);
    p.y = 254000;
    p.pickDistance = 5000;
    return p;
}

class Multimeter : public ::testing::Test {
protected:
    void SetUp() override {
        setFunctionFolder(std::filesystem::path(OXL_SOURCE_DIR) / "data/template/LIB");
        ASSERT_TRUE(oxl::mm::testing::buildDesign(
            {{"V1", -10, {{"VDC", "10"}, {"VAC", "1"}}, {{"P", "IN"}, {"N", "SPL0"}}},
             {"R1", -1, {{"R", "1k"}}, {{"A", "IN"}, {"B", "OUT"}}},
             {"R2", -1, {{"R", "3k"}}, {{"A", "OUT"}, {"B", "SPL0"}}}}));
        MM_Init();
        PreprocessResult r;
        std::string message;
        ASSERT_EQ(MM_Preprocess(r, message, 0), 1) << message;
    }
    void TearDown() override { MM_Exit(); }
};

}  // namespace

TEST_F(Multimeter, ReadsTheNodeVoltageAndZeroAfterNull) {
    QWidget owner;
    ASSERT_EQ(MM_MultimeterActive(), 1);
    MultimeterWindow* m = meter();
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->isVisible());
    EXPECT_EQ(m->valueText(), QStringLiteral("---"));
    ASSERT_EQ(MM_BPSimulation(), 1);

    // R2's first pin lies on OUT: 10 V x 3k / 4k. The window moves to the probing window.
    ProbeRecord out = at(2, 1);
    out.window = &owner;
    ASSERT_EQ(MM_MultimeterPutValue(out), 1);
    EXPECT_EQ(m->parentWidget(), &owner);
    EXPECT_EQ(m->placeText(), QStringLiteral("Net OUT"));
    EXPECT_EQ(m->valueText(), QStringLiteral("7.500 V"));
    EXPECT_EQ(m->relativeText(), QStringLiteral("Rel: 7.500 V"));
    ASSERT_EQ(MM_MultimeterPutNull(), 1);
    EXPECT_EQ(m->relativeText(), QStringLiteral("Rel: 0 V"));

    // IN reads 10 V, 2.5 V above the zero.
    ASSERT_EQ(MM_MultimeterPutValue(at(1, 1)), 1);
    EXPECT_EQ(m->placeText(), QStringLiteral("Net IN"));
    EXPECT_EQ(m->valueText(), QStringLiteral("10.000 V"));
    EXPECT_EQ(m->relativeText(), QStringLiteral("Rel: 2.500 V"));

    // Nothing under the probe: no reading, and nothing to take as zero.
    ProbeRecord nowhere = at(40, 1);
    EXPECT_EQ(MM_MultimeterPutValue(nowhere), 0);
    EXPECT_EQ(m->placeText(), QStringLiteral("No net under the probe"));
    EXPECT_EQ(m->valueText(), QStringLiteral("---"));
    EXPECT_EQ(MM_MultimeterPutNull(), 0);

    EXPECT_EQ(MM_MultiMeterDeactivate(), 1);
    EXPECT_FALSE(m->isVisible());
    // The window goes with the engine.
    MM_Exit();
    EXPECT_EQ(meter(), nullptr);
}

// The meter reads the bias point: a Monte Carlo run after it, which loads circuits of its own, leaves the
// reading as it was; after a Monte Carlo alone the bias point is taken at the first reading.
TEST_F(Multimeter, ReadsTheBiasPointAfterAMonteCarlo) {
    ProbeRecord tp;
    tp.kind = 0x4080;
    tp.net = oxl::mm::testing::netId("OUT");
    ASSERT_EQ(MM_AddTp(tp), 1);
    TDSim td;
    MM_TDSim_GetValue(td);
    td.stepTime = 10e-6f;
    td.timeLimit = 100e-6f;
    MM_TDSim_SetValue(td);
    oxl::mm::testing::setMonteCarlo("R2", 20, 3);
    ASSERT_EQ(MM_MultimeterActive(), 1);
    for (bool biasFirst : {true, false}) {
        PreprocessResult r;
        std::string message;
        ASSERT_EQ(MM_Preprocess(r, message, 0), 1) << message;
        if (biasFirst) {
            ASSERT_EQ(MM_BPSimulation(), 1);
        }
        ASSERT_EQ(MM_MonteCarlo(0, {}), 1);
        ASSERT_EQ(MM_MultimeterPutValue(at(2, 1)), 1) << biasFirst;
        EXPECT_EQ(meter()->placeText(), QStringLiteral("Net OUT"));
        EXPECT_EQ(meter()->valueText(), QStringLiteral("7.500 V")) << biasFirst;
    }
}

TEST_F(Multimeter, BeforeAnyRunThereIsNoReading) {
    ASSERT_EQ(MM_MultimeterActive(), 1);
    EXPECT_EQ(MM_MultimeterPutValue(at(2, 1)), 0);
    ASSERT_NE(meter(), nullptr);
    EXPECT_EQ(meter()->placeText(), QStringLiteral("Net OUT"));
    EXPECT_EQ(MM_MultimeterPutNull(), 0);
}
