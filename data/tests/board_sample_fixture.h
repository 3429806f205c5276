#pragma once
// The sample board project "BOARDEMO.OPB" as a user meets it: the program started through its own start-up
// (whose first start copied the sample into the job folder), the project opened through the Open task.
#include <gtest/gtest.h>

#include <QFile>
#include <QString>
#include <map>
#include <set>
#include <string>

#include "main/app/tests/program_fixture.h"
#include "main/window/OXLPRJMAIN.h"
#include "oxlkrn/kernel.h"

namespace oxl::data::testing {

class BoardSampleTest : public main::testing::ProgramTest {
protected:
    QString samplePath() const { return dataFolder() + QStringLiteral("/JOB/BOARDEMO.OPB"); }
    // Opens the sample as the user opens a project; fails the test when it does not open.
    void openSample() {
        ASSERT_TRUE(QFile::exists(samplePath()))
            << "no shipped board sample at " << samplePath().toStdString();
        script.onFileDialog().answer(samplePath());
        clickExplorerNode(QStringLiteral("OX3"));
        clickTask(QStringLiteral("TSK,6"));
        settle();
        ASSERT_TRUE(window().caption().contains(QLatin1String("BOARDEMO")))
            << window().caption().toStdString();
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
