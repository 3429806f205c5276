// The mixed-mode simulator opened on the shipped board sample: its start-up flattens the board's circuit
// and the engine takes it, every component and net of the drawn schematic.
#include <QFile>

#include "mixsim/circuit/SIMPREPROCES.h"
#include "mixsim/tests/sim_program_fixture.h"
#include "mixsim/window/SIMMAIN.h"
#include "platform/forms/registry.h"

namespace oxl::data::testing {
namespace {

using BoardSimulatorTest = mixsim::testing::SimProgramWithFunctionsTest;

TEST_F(BoardSimulatorTest, TheSimulatorPreprocessesTheBoardsCircuit) {
    start();
    const QString sample = dataFolder() + QStringLiteral("/JOB/BOARDEMO.OPB");
    ASSERT_TRUE(QFile::exists(sample));
    script.onFileDialog().answer(sample);
    clickExplorerNode(QStringLiteral("OX3"));
    clickTask(QStringLiteral("TSK,6"));
    settle();
    ASSERT_TRUE(window().caption().contains(QLatin1String("BOARDEMO"))) << window().caption().toStdString();
    mixsim::SIMMAIN* w = open();
    ASSERT_NE(w, nullptr);
    settle(20);
    EXPECT_EQ(w->module().CurHierName, QStringLiteral("MAINHIER"));
    auto* pre = w->context().forms().find<mixsim::SIMPREPROCES>();
    ASSERT_NE(pre, nullptr);
    EXPECT_TRUE(pre->accepted()) << w->PreprocessMessage;
    EXPECT_TRUE(w->module().PreprocessDone) << w->PreprocessMessage;
    // The fifteen parts on the board and the two bench sources.
    EXPECT_EQ(pre->lblNoComponents->text(), QStringLiteral("17"));
    QStringList analog;
    for (int i = 0; i < pre->cboAnalog->count(); ++i) analog << pre->cboAnalog->itemText(i);
    analog.sort();
    EXPECT_EQ(analog,
              QStringList({"B2", "B3", "BIAS", "EMIT", "IN", "OUT1", "OUT2", "REF", "SPL0", "TAIL", "VCC"}));
    EXPECT_TRUE(w->runPreprocess()) << w->PreprocessMessage;
}

}  // namespace
}  // namespace oxl::data::testing
