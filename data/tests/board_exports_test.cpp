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

class BoardExportsTest : public BoardSampleTest {
protected:
    // Starts the wire-list import from whichever explorer node lists its task.
    wireimport::WIMPMAIN* startImport() {
        bool found = false;
        for (const char* key : {"OX1", "OX2", "OX3", "OX4_1", "OX5"}) {
            clickExplorerNode(QString::fromLatin1(key));
            if ((found = taskIds().contains(QStringLiteral("TSK,18")))) break;
        }
        EXPECT_TRUE(found) << "no explorer node lists TSK,18";
        if (!found) return nullptr;
        script.onMessageBox(containing(QStringLiteral("Save Project"))).answer(Answer::No);
        clickTask(QStringLiteral("TSK,18"));
        settle();
        auto* module = dynamic_cast<wireimport::clsOxlwrimp*>(
            window().moduleHost().moduleOf(QStringLiteral("O2KWRIMP")).get());
        return module ? module->window() : nullptr;
    }
    // Imports the wire list into a new project, the clear question answered Yes.
    void importWireList(wireimport::WIMPMAIN& w, const QString& wrl) {
        script.onFileDialog().answer(wrl);
        QTest::mouseClick(w.F_InpFile[0], Qt::LeftButton);
        script.onMessageBox(containing(QStringLiteral("will be cleared"))).answer(Answer::Yes);
        QTest::mouseClick(w.F_Continue, Qt::LeftButton);
        settle();
    }
    void saveProject() {
        clickExplorerNode(QStringLiteral("OX3"));
        clickTask(QStringLiteral("TSK,7"));
        settle();
    }
};

TEST_F(BoardExportsTest, EveryExportListsEveryComponentAndNetAndTheWireListImportsBackToTheSameNets) {
    start();
    openSample();
    const std::set<std::string> components = boardComponents();
    const std::map<std::string, std::set<std::string>> nets = boardNets();
    ASSERT_GE(components.size(), 10u);
    ASSERT_LE(components.size(), 20u);
    ASSERT_GE(nets.size(), 8u);
    const QString wrl = expectExportsList(QStringLiteral("BOARDEMO"), components, nets);
    // Scicards: the board's nets have names of their own, and go by them.
    const QByteArray sci = readAll(dataFolder() + QStringLiteral("/JOB/BOARDEMO.sci"));
    for (const char* net : {"IN", "OUT1", "VCC", "SPL0"})
        EXPECT_TRUE(sci.contains("\r\nNODENAME " + QByteArray(net).leftJustified(16, ' ') + "$\r\n")) << net;

    // The wire list into a new project through the import module: the same nets on the same pads.
    wireimport::WIMPMAIN* w = startImport();
    ASSERT_NE(w, nullptr);
    importWireList(*w, wrl);
    ASSERT_EQ(w->LastResult.status, wireimport::RunDone) << w->LastResult.error.describe().toStdString();
    EXPECT_TRUE(w->staMessage->panel(QStringLiteral("MSG"))->Text().contains(QStringLiteral("imported O.K")));
    EXPECT_EQ(boardComponents(), components);
    EXPECT_EQ(boardNets(), nets);
    w->AP_ExeCmd(QStringLiteral("O2KWRIMP,EX"));
    settle();
}

// The tutorial's steps: the sample opened, its wire list exported and imported (a new project of the
// sample's name in the job folder), then Save. The sample's file is replaced only when the user agrees;
// until the import is saved, Open and Exit ask to save it.
TEST_F(BoardExportsTest, SaveAfterImportingTheSamplesWireListReplacesTheSampleOnlyWhenTheUserAgrees) {
    start();
    openSample();
    const QString sample = samplePath();
    const QByteArray sampleBytes = readAll(sample);
    ASSERT_FALSE(sampleBytes.isEmpty());
    const QString wrl = dataFolder() + QStringLiteral("/JOB/BOARDEMO.wrl");
    clickExplorerNode(QStringLiteral("OX2"));
    ASSERT_EQ(exportTo(QStringLiteral("TSK,20"), QStringLiteral("Wirelist File Name:"), wrl),
              u"Wirelist(Oxlen 2000/Tarvex3 format) saved O.K");
    wireimport::WIMPMAIN* w = startImport();
    ASSERT_NE(w, nullptr);
    importWireList(*w, wrl);
    ASSERT_EQ(w->LastResult.status, wireimport::RunDone) << w->LastResult.error.describe().toStdString();
    ASSERT_STREQ(O_GetName(DB_DataBase()), "BOARDEMO");
    EXPECT_TRUE(window().IsProjectChanged()) << "an imported, never saved project counts as unchanged";

    // Open asks to save the import; Cancel keeps it open.
    script.onMessageBox(containing(QStringLiteral("has changed"))).answer(Answer::Cancel);
    clickExplorerNode(QStringLiteral("OX3"));
    clickTask(QStringLiteral("TSK,6"));
    EXPECT_STREQ(O_GetName(DB_DataBase()), "BOARDEMO");
    EXPECT_TRUE(window().IsProjectChanged());

    // Save: the sample's file is named, and only Yes replaces it. No offers the file dialog (cancelled
    // here); Cancel ends the save.
    const struct {
        const char* step;
        Answer answer;
        bool replaced;
    } saves[] = {{"No, then the file dialog cancelled", Answer::No, false},
                 {"Cancel", Answer::Cancel, false},
                 {"Yes", Answer::Yes, true}};
    for (const auto& c : saves) {
        SCOPED_TRACE(c.step);
        const qsizetype shown = script.record().size();
        script.onMessageBox(containing(QStringLiteral("already exists"))).answer(c.answer);
        if (c.answer == Answer::No)
            script.onFileDialog(containing(QStringLiteral("Project File Name"))).cancel();
        saveProject();
        ASSERT_GT(script.record().size(), shown) << "Save asked nothing";
        EXPECT_TRUE(script.record().at(shown).text.contains(sample))
            << script.record().at(shown).text.toStdString();
        if (!c.replaced) {
            EXPECT_EQ(readAll(sample), sampleBytes) << "the sample was written over";
            EXPECT_TRUE(window().IsProjectChanged());
        } else {
            EXPECT_NE(readAll(sample), sampleBytes);
            EXPECT_FALSE(window().IsProjectChanged());
        }
    }
    // Saved, the project is that file's: a second Save asks nothing.
    const qsizetype shown = script.record().size();
    saveProject();
    EXPECT_EQ(script.record().size(), shown);
    w->AP_ExeCmd(QStringLiteral("O2KWRIMP,EX"));
    settle();
}

// Exit after the import asks to save it, and No leaves the sample as it was.
TEST_F(BoardExportsTest, ExitAfterAnImportAsksToSaveIt) {
    start();
    openSample();
    const QByteArray sampleBytes = readAll(samplePath());
    const QString wrl = dataFolder() + QStringLiteral("/JOB/BOARDEMO.wrl");
    clickExplorerNode(QStringLiteral("OX2"));
    ASSERT_EQ(exportTo(QStringLiteral("TSK,20"), QStringLiteral("Wirelist File Name:"), wrl),
              u"Wirelist(Oxlen 2000/Tarvex3 format) saved O.K");
    wireimport::WIMPMAIN* w = startImport();
    ASSERT_NE(w, nullptr);
    importWireList(*w, wrl);
    ASSERT_EQ(w->LastResult.status, wireimport::RunDone);
    script.onMessageBox(containing(QStringLiteral("has changed"))).answer(Answer::No);
    ASSERT_TRUE(exitProgram());
    EXPECT_EQ(readAll(samplePath()), sampleBytes);
}

}  // namespace
}  // namespace oxl::data::testing
