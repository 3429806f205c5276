// The simulator as its user starts it: the main program through its own start-up, a circuit of the engine's
// fixture in the open design with a page outline, the simulator opened from the circuit node's task, and the
// flat build of the tests (the fixture's flat circuit handed to the engine again).
#pragma once

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "main/app/tests/program_fixture.h"
#include "main/host/module_host.h"
#include "main/window/OXLPRJMAIN.h"
#include "mixsim/window/SIMMAIN.h"
#include "mixsim/window/clsOxlsim.h"
#include "oxlkrn/kernel.h"
#include "platform/engines/mixsim/oxlsim.h"
#include "platform/engines/mixsim/testing.h"

namespace oxl::mixsim::testing {

inline constexpr int32_t kStep = 254000;  // the fixture's component pitch
inline const QString kLib = QStringLiteral(OXL_SOURCE_DIR "/data/template/LIB");

class SimProgramTest : public main::testing::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        mm::setFunctionFolder(kLib.toStdString());
    }
    // The outline of page: a rectangle of 30 x 20 pitches from the origin.
    static void addOutline(int32_t page) {
        const int32_t id = -100 - page;
        ASSERT_EQ(B_CreateBranch(id, 4, 0), id);
        const std::pair<int32_t, int32_t> corners[] = {
            {0, 0}, {30 * kStep, 0}, {30 * kStep, 20 * kStep}, {0, 20 * kStep}};
        int32_t first = 0;
        for (int i = 0; i <= 4; ++i) {
            const int32_t j = i == 4 ? first : J_CreateJunction(0, 3, corners[i].first, corners[i].second);
            if (i == 0) first = j;
            ASSERT_NE(B_InsertRecord(id, -1, 5, j), 0);
        }
    }
    // The fixture's design (circuit 1, page 1 and the flat circuit -100) with an outline on page 1; the
    // names of its components and nets kept for the flat build.
    void design(const std::vector<mm::testing::Part>& parts, bool withOutline = true) {
        ASSERT_TRUE(mm::testing::buildDesign(parts));
        names.clear();
        nets.clear();
        for (const auto& p : parts) {
            names.push_back(p.name);
            for (const auto& pin : p.pins)
                if (!pin.second.empty() && std::find(nets.begin(), nets.end(), pin.second) == nets.end())
                    nets.push_back(pin.second);
        }
        if (withOutline) addOutline(DB_CurPage());
    }
    // The flat build of the tests (counted in flatBuilds); a result other than 0 refuses the circuit.
    void installFlatBuild(clsOxlsim& cls, int32_t result = 0) {
        cls.hooks().BuildFlatCircuit = [this, result](SimWindowApi& w) -> int32_t {
            ++flatBuilds;
            if (result != 0) {
                DB_SetCurHier(-100);  // a failed build may leave the flat circuit current
                return result;
            }
            int32_t maxComp = 0, maxNet = 0;
            for (const auto& n : names) maxComp = std::max(maxComp, mm::testing::componentId(n));
            for (const auto& n : nets) maxNet = std::max(maxNet, mm::testing::netId(n));
            mm::MM_PutFlatCompNetNumber(maxComp + 1, maxNet + 1);
            for (const auto& n : names) {
                const int32_t id = mm::testing::componentId(n);
                mm::MM_PutFlatCompInfo({id, 1, id}, id);
            }
            for (const auto& n : nets) {
                const int32_t id = mm::testing::netId(n);
                mm::MM_PutFlatNetInfo({id, 1, id, 0, 0}, id);
            }
            w.module().FlatHierId = -100;
            return 0;
        };
    }
    std::shared_ptr<com::ModuleClass> module() {
        return window().moduleHost().moduleOf(QStringLiteral("O2KSIM"));
    }
    clsOxlsim* cls() { return dynamic_cast<clsOxlsim*>(module().get()); }
    // Task 23 of the circuit node, as the user starts the simulator.
    SIMMAIN* open() {
        clickExplorerNode(QStringLiteral("OX4_1"));
        EXPECT_TRUE(taskIds().contains(QStringLiteral("TSK,23")));
        clickTask(QStringLiteral("TSK,23"));
        settle();
        clsOxlsim* c = cls();
        return c ? c->mainWindow() : nullptr;
    }
    // The shipped sample, as the first start copied it, opened as the user opens a project; then the
    // simulator.
    SIMMAIN* openSample() { return openProject(dataFolder() + QStringLiteral("/JOB/SPICEDEMO.OPB")); }
    // A project file opened as the user opens one (its caption carries the file's base name); then the
    // simulator on its first circuit.
    SIMMAIN* openProject(const QString& path) {
        if (!QFile::exists(path)) {
            ADD_FAILURE() << "no project at " << path.toStdString();
            return nullptr;
        }
        script.onFileDialog().answer(path);
        clickExplorerNode(QStringLiteral("OX3"));
        clickTask(QStringLiteral("TSK,6"));
        settle();
        const QString base = QFileInfo(path).completeBaseName();
        if (!window().caption().contains(base, Qt::CaseInsensitive)) {
            ADD_FAILURE() << base.toStdString() << " not opened: " << window().caption().toStdString();
            return nullptr;
        }
        SIMMAIN* w = open();
        settle(20);
        return w;
    }

    std::vector<std::string> names, nets;
    int flatBuilds = 0;
};

// The simulation functions are those of the user's library folder, which the first start filled from the
// shipped library; the window reads them at every refresh.
using SimProgramWithFunctionsTest = SimProgramTest;

}  // namespace oxl::mixsim::testing
