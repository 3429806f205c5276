// The three netlist exports of the shipped board sample, run from their tasks, and the wire list read back
// by the wire-list import into a new project: every component and net of the board in each file, the same
// nets after the round trip.
#include <QTest>

#include "data/tests/board_sample_fixture.h"
#include "main/host/module_host.h"
#include "wireimport/window/WIMPMAIN.h"
#include "wireimport/window/clsOxlwrimp.h"

namespace oxl::data::testing {
namespace {

using ui::Answer;
using ui::containing;

using BoardExportsTest = BoardSampleTest;

TEST_F(BoardExportsTest, EveryExportListsEveryComponentAndNetAndTheWireListImportsBackToTheSameNets) {
    start();
    openSample();
    const std::set<std::string> components = boardComponents();
    const std::map<std::string, std::set<std::string>> nets = boardNets();
    ASSERT_GE(components.size(), 10u);
    ASSERT_LE(components.size(), 20u);
    ASSERT_GE(nets.size(), 8u);
    const QString wrl = expectExportsList(QStringLiteral("BOARDEMO"), components, nets);

    // The wire list into a new project through the import module: the same nets on the same pads.
    const std::string before = O_GetName(DB_DataBase());
    bool found = false;
    for (const char* key : {"OX1", "OX2", "OX3", "OX4_1", "OX5"}) {
        clickExplorerNode(QString::fromLatin1(key));
        if ((found = taskIds().contains(QStringLiteral("TSK,18")))) break;
    }
    ASSERT_TRUE(found) << "no explorer node lists TSK,18";
    script.onMessageBox(containing(QStringLiteral("Save Project"))).answer(Answer::No);
    clickTask(QStringLiteral("TSK,18"));
    settle();
    auto* module = dynamic_cast<wireimport::clsOxlwrimp*>(
        window().moduleHost().moduleOf(QStringLiteral("O2KWRIMP")).get());
    ASSERT_NE(module, nullptr);
    wireimport::WIMPMAIN* w = module->window();
    ASSERT_NE(w, nullptr);
    script.onFileDialog().answer(wrl);
    QTest::mouseClick(w->F_InpFile[0], Qt::LeftButton);
    script.onMessageBox(containing(QStringLiteral("will be cleared"))).answer(Answer::Yes);
    QTest::mouseClick(w->F_Continue, Qt::LeftButton);
    settle();
    ASSERT_EQ(w->LastResult.status, wireimport::RunDone) << w->LastResult.error.describe().toStdString();
    EXPECT_TRUE(w->F_Status->text().contains(QStringLiteral("imported O.K")));
    EXPECT_EQ(boardComponents(), components);
    EXPECT_EQ(boardNets(), nets);
    w->AP_ExeCmd(QStringLiteral("O2KWRIMP,EX"));
    settle();
}

}  // namespace
}  // namespace oxl::data::testing
