#pragma once
// The shipped sample projects ("BOARDEMO.OPB", "SPICEDEMO.OPB") as a user meets them: the program started
// through its own start-up (whose first start copied the samples into the job folder), a project opened
// through the Open task.
#include <gtest/gtest.h>

#include <QFile>
#include <QString>
#include <QTest>
#include <map>
#include <set>
#include <string>

#include "main/app/tests/program_fixture.h"
#include "main/exchange/ascii_windows.h"
#include "main/window/OXLPRJMAIN.h"
#include "oxlkrn/kernel.h"

namespace oxl::data::testing {

class BoardSampleTest : public main::testing::ProgramTest {
protected:
    QString samplePath(const QString& name = QStringLiteral("BOARDEMO")) const {
        return dataFolder() + QStringLiteral("/JOB/") + name + QStringLiteral(".OPB");
    }
    // Opens a shipped sample as the user opens a project; fails the test when it does not open.
    void openSample(const QString& name = QStringLiteral("BOARDEMO")) {
        ASSERT_TRUE(QFile::exists(samplePath(name)))
            << "no shipped sample at " << samplePath(name).toStdString();
        script.onFileDialog().answer(samplePath(name));
        clickExplorerNode(QStringLiteral("OX3"));
        clickTask(QStringLiteral("TSK,6"));
        settle();
        ASSERT_TRUE(window().caption().contains(name)) << window().caption().toStdString();
    }
    // Runs an export task with the file the file dialog is answered with; returns the window's status.
    QString exportTo(const QString& task, const QString& title, const QString& file) {
        QString result;
        script.onFileDialog(ui::containing(title)).answer(file);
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
    // The three netlist exports of the current circuit into the job folder as <stem>.wrl, .net and .sci,
    // run from the tools group's tasks: each lists every component and every net with its pins. Returns
    // the wire list's path.
    QString expectExportsList(const QString& stem, const std::set<std::string>& components,
                              const std::map<std::string, std::set<std::string>>& nets) {
        clickExplorerNode(QStringLiteral("OX2"));  // the tools group lists the exports
        const QString base = dataFolder() + QStringLiteral("/JOB/") + stem;
        const QString wrl = base + QStringLiteral(".wrl"), orcad = base + QStringLiteral(".net"),
                      sci = base + QStringLiteral(".sci");
        EXPECT_EQ(exportTo(QStringLiteral("TSK,20"), QStringLiteral("Wirelist File Name:"), wrl),
                  u"Wirelist(Oxlen 2000/Tarvex3 format) saved O.K");
        EXPECT_EQ(
            exportTo(QStringLiteral("TSK,22"), QStringLiteral("OrCad PCB II Wirelist File Name:"), orcad),
            u"Wirelist (OrCad PCB II format) saved O.K");
        EXPECT_EQ(exportTo(QStringLiteral("TSK,21"), QStringLiteral("Scicards Netlist File Name:"), sci),
                  u"Netlist (Scicards format) saved O.K");

        // Wire list: a component line with its part, and each net with its pins, one per line.
        const QByteArray wireList = readAll(wrl);
        for (const std::string& c : components)
            EXPECT_TRUE(wireList.contains("\r\n" + QByteArray::fromStdString(c) + ",")) << c;
        for (const auto& [net, pins] : nets) {
            const QByteArray heading = "\r\n(" + QByteArray::fromStdString(net) + "\r\n";
            const qsizetype at = wireList.indexOf(heading);
            EXPECT_GE(at, 0) << net;
            if (at < 0) continue;
            const QByteArray body =
                wireList.mid(at + heading.size(), wireList.indexOf("\r\n)", at) - at - heading.size());
            std::set<std::string> listed;
            for (const QByteArray& l : body.split('\n'))
                if (!l.trimmed().isEmpty()) listed.insert(l.trimmed().toStdString());
            EXPECT_EQ(listed, pins) << net;
        }
        // OrCad PCB II: a component block per part with one pin line per pad, naming the pad's net.
        const QByteArray orcadText = readAll(orcad);
        for (const std::string& c : components)
            EXPECT_TRUE(orcadText.contains(" " + QByteArray::fromStdString(c) + " ")) << c;
        for (const auto& [net, pins] : nets)
            EXPECT_EQ(orcadText.count(" " + QByteArray::fromStdString(net) + " )\r\n"),
                      qsizetype(pins.size()))
                << net;
        EXPECT_FALSE(orcadText.contains(" ?")) << "a pad without a net";
        // Scicards: the components (the bench sources too) in the parts list, every net with its pins.
        const QByteArray scicards = readAll(sci);
        const qsizetype netsAt = scicards.indexOf("NETS LIST");
        EXPECT_GT(netsAt, 0);
        for (const std::string& c : components) {
            EXPECT_TRUE(scicards.left(netsAt).contains(QByteArray::fromStdString(c).leftJustified(16, ' ')))
                << c;
            EXPECT_TRUE(scicards.mid(netsAt).contains(" " + QByteArray::fromStdString(c) + " ")) << c;
        }
        EXPECT_EQ(scicards.count("NODE"), qsizetype(nets.size()));
        return wrl;
    }
    // The open design's nets on the board: net name -> "component,pad" of each of its placed pins.
    static std::map<std::string, std::set<std::string>> boardNets() {
        std::map<std::string, std::set<std::string>> out;
        const int32_t nets = DB_NetMap();
        int32_t pos = OM_GetFirst(nets);
        while (const int32_t n = OM_SearchMask(nets, pos, 0, 0)) {
            KNetRecord net;
            if (n < 0 || N_ReadNet(n, net) == 0) continue;
            int32_t npos = OM_GetFirst(N_NodeMap(n));
            while (const int32_t node = OM_SearchMask(N_NodeMap(n), npos, 0, 0)) {
                KNodeRecord rec;
                KLayoutCompRecord comp;
                if (N_ReadNode(n, node, rec) == 0 || rec.layComp == 0 ||
                    L_ReadComponent(rec.layComp, comp) == 0)
                    continue;
                out[net.name].insert(std::string(comp.name) + "," + std::to_string(rec.layEntry));
            }
        }
        return out;
    }
    // The names of the open design's layout components.
    static std::set<std::string> boardComponents() {
        std::set<std::string> out;
        int32_t pos = OM_GetFirst(DB_LayCompMap());
        while (const int32_t c = OM_SearchMask(DB_LayCompMap(), pos, 0, 0)) {
            KLayoutCompRecord rec;
            if (c > 0 && L_ReadComponent(c, rec) != 0) out.insert(rec.name);
        }
        return out;
    }
};

}  // namespace oxl::data::testing
