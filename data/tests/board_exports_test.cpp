// The three netlist exports of the shipped board sample, run from their tasks, and the wire list read back
// by the wire-list import into a new project: every component and net of the board in each file, the same
// nets after the round trip.
#include <QFile>
#include <QTest>

#include "data/tests/board_sample_fixture.h"
#include "main/exchange/ascii_windows.h"
#include "main/host/module_host.h"
#include "wireimport/window/WIMPMAIN.h"
#include "wireimport/window/clsOxlwrimp.h"

namespace oxl::data::testing {
namespace {

using ui::Answer;
using ui::containing;

class BoardExportsTest : public BoardSampleTest {
protected:
    // Runs the export task with the file the file dialog is answered with; returns the window's status.
    QString exportTo(const QString& task, const QString& title, const QString& file) {
        QString result;
        script.onFileDialog(containing(title)).answer(file);
        script.onModalForm(QStringLiteral("OXLSASC"), [&](QWidget& w) {
            auto& window = dynamic_cast<main::OXLSASC&>(w);
            QTest::mouseClick(window.F_Continue, Qt::LeftButton);
            result = window.statusText();
            QTest::mouseClick(window.F_Return, Qt::LeftButton);
        });
        clickTask(task);
        return result;
    }
    static QByteArray readAll(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static QList<QByteArray> lines(const QByteArray& text) { return text.split('\n'); }
};

TEST_F(BoardExportsTest, EveryExportListsEveryComponentAndNetAndTheWireListImportsBackToTheSameNets) {
    start();
    openSample();
    const std::set<std::string> components = boardComponents();
    const std::map<std::string, std::set<std::string>> nets = boardNets();
    ASSERT_GE(components.size(), 10u);
    ASSERT_LE(components.size(), 20u);
    ASSERT_GE(nets.size(), 8u);
    clickExplorerNode(QStringLiteral("OX2"));  // the tools group lists the exports

    const QString wrl = dataFolder() + QStringLiteral("/JOB/BOARDEMO.wrl");
    EXPECT_EQ(exportTo(QStringLiteral("TSK,20"), QStringLiteral("Wirelist File Name:"), wrl),
              u"Wirelist(Oxlen 2000/Tarvex3 format) saved O.K");
    const QString orcad = dataFolder() + QStringLiteral("/JOB/BOARDEMO.net");
    EXPECT_EQ(exportTo(QStringLiteral("TSK,22"), QStringLiteral("OrCad PCB II Wirelist File Name:"), orcad),
              u"Wirelist (OrCad PCB II format) saved O.K");
    const QString sci = dataFolder() + QStringLiteral("/JOB/BOARDEMO.sci");
    EXPECT_EQ(exportTo(QStringLiteral("TSK,21"), QStringLiteral("Scicards Netlist File Name:"), sci),
              u"Netlist (Scicards format) saved O.K");

    // Wire list: a component line with its part, and each net with its pins, one per line.
    const QByteArray wireList = readAll(wrl);
    for (const std::string& c : components)
        EXPECT_TRUE(wireList.contains("\r\n" + QByteArray::fromStdString(c) + ",")) << c;
    for (const auto& [net, pins] : nets) {
        const QByteArray heading = "\r\n(" + QByteArray::fromStdString(net) + "\r\n";
        const qsizetype at = wireList.indexOf(heading);
        ASSERT_GE(at, 0) << net;
        const QByteArray body =
            wireList.mid(at + heading.size(), wireList.indexOf("\r\n)", at) - at - heading.size());
        std::set<std::string> listed;
        for (const QByteArray& l : lines(body))
            if (!l.trimmed().isEmpty()) listed.insert(l.trimmed().toStdString());
        EXPECT_EQ(listed, pins) << net;
    }
    // OrCad PCB II: a component block per part with one pin line per pad, naming the pad's net.
    const QByteArray orcadText = readAll(orcad);
    for (const std::string& c : components)
        EXPECT_TRUE(orcadText.contains(" " + QByteArray::fromStdString(c) + " ")) << c;
    for (const auto& [net, pins] : nets)
        EXPECT_EQ(orcadText.count(" " + QByteArray::fromStdString(net) + " )\r\n"), qsizetype(pins.size()))
            << net;
    EXPECT_FALSE(orcadText.contains(" ?")) << "a pad without a net";
    // Scicards: the components (the bench sources too) in the parts list, every net with its pins.
    const QByteArray scicards = readAll(sci);
    const qsizetype netsAt = scicards.indexOf("NETS LIST");
    ASSERT_GT(netsAt, 0);
    for (const std::string& c : components) {
        EXPECT_TRUE(scicards.left(netsAt).contains(QByteArray::fromStdString(c).leftJustified(16, ' '))) << c;
        EXPECT_TRUE(scicards.mid(netsAt).contains(" " + QByteArray::fromStdString(c) + " ")) << c;
    }
    EXPECT_EQ(scicards.count("NODE"), qsizetype(nets.size()));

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
