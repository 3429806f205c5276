// The thermal analyser's dialogs on the shipped board sample, as its user opens them (the analyser's menu,
// its component tool on a part): each caption, label and note shows its whole text, and each editable
// control entered and left without a change changes nothing once Accept is pressed - the database, every
// file of the home folder and the analyser's engine records byte for byte as before.
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "data/tests/board_sample_fixture.h"
#include "main/app/tests/dialog_walk.h"
#include "main/host/module_host.h"
#include "mixsim/tests/sim_program_fixture.h"
#include "mixsim/window/SIMMAIN.h"
#include "oxlkrn/kernel.h"
#include "platform/engines/thermal/oxlthm2k.h"
#include "platform/forms/controls/tests/control_input.h"
#include "platform/testkit/input.h"
#include "thermal/window/THMMAIN.h"
#include "thermal/window/clsOxltherm.h"

namespace oxl::data::testing {
namespace {

using main::testing::acceptWindow;
using main::testing::cancelWindow;
using main::testing::changedFiles;
using main::testing::cutTextsOfEveryPage;
using main::testing::enterAndLeaveOnEveryPage;

class BoardDialogWalk : public BoardSampleTest {
protected:
    QTemporaryDir dumps;
    // The database, the home folder's files and the analyser's engine records, every number in full.
    QMap<QString, QByteArray> records() {
        QMap<QString, QByteArray> r = main::testing::recordsNow(home(), dumps.path());
        thm::BoardThermalParams b;
        thm::CoolingParams c;
        thm::TemperatureParams t;
        thm::THM_A_GetBoardParameters(b);
        thm::THM_A_GetCoolingParameters(c);
        thm::THM_A_GetTemperatureParameters(t);
        QByteArray e;
        for (const double v :
             {b.conductivity, b.copperThickness, b.emissivity, b.surfaceCopper, b.orientation, b.thickness,
              double(c.direction), c.airVelocity, double(c.fanDistance), double(t.rasterSize), t.ambient,
              double(t.scalingMode), t.upperLimit, t.lowerLimit, double(t.window), t.windowMax, t.windowMin,
              double(thm::THM_A_GetITDensity())})
            e += QByteArray::number(v, 'g', 17) + ' ';
        // Q1's component record, which the component dialog edits.
        thm::ComponentThermalParams q;
        if (const int32_t q1 = layoutComponent("Q1"); q1 != 0 && thm::THM_A_ComponentGet(q1, q) == 1)
            for (const double v :
                 {double(q.packageCode), q.minPower, q.maxPower, q.rjc, q.rca, double(q.duty), q.fanSpeed,
                  q.rHeatSink, q.rInterface, double(q.fan), double(q.heatSink), double(q.interface)})
                e += QByteArray::number(v, 'g', 17) + ' ';
        r.insert(QStringLiteral("<thermal engine>"), e);
        return r;
    }
    static int32_t layoutComponent(const char* name) {
        KLayoutCompRecord rec;
        int32_t pos = OM_GetFirst(DB_LayCompMap());
        while (const int32_t c = OM_SearchMask(DB_LayCompMap(), pos, 0, 0))
            if (L_ReadComponent(c, rec) != 0 && std::string(rec.name) == name) return c;
        return 0;
    }
    // The component tool pressed on the component where the view draws it.
    static void componentToolOn(thermal::THMMAIN& w, const char* name) {
        KLayoutCompRecord rec;
        const int32_t c = layoutComponent(name);
        ASSERT_NE(c, 0) << name;
        ASSERT_NE(L_ReadComponent(c, rec), 0);
        double px = 0, py = 0;
        w.DesignToPixel(rec.x, rec.y, px, py);
        testkit::toolClick(*w.atvTherm, QStringLiteral("3001"));
        QTest::mouseClick(w.ViewPicture, Qt::LeftButton, {},
                          QPoint(int(std::lround(px)), int(std::lround(py))));
    }
    thermal::THMMAIN* openThermal() {
        clickExplorerNode(QStringLiteral("OX7_1"));
        clickTask(QStringLiteral("TSK,37"));
        settle();
        auto module = window().moduleHost().moduleOf(QStringLiteral("O2KTHERM"));
        auto* cls = dynamic_cast<thermal::clsOxltherm*>(module.get());
        return cls ? cls->mainWindow() : nullptr;
    }
    // Each dialog in inches first, then in millimetres (picked from the analyser's menu): its texts
    // whole, then every control entered and left, Accept, and the records as they were.
    void walkDialogs(thermal::THMMAIN* w) {
        const struct {
            const char* title;
            const char* form;
            std::function<void(thermal::THMMAIN&)> open;
            // Accepted once untouched before the look: the first Accept of Q1's parameters writes the code
            // its shipped package code 1 stands for (39), which the next ones write again.
            bool primed = false;
            bool accepts = true;  // without Accept it is walked and left by its Close
        } dialogs[] = {
            {"Thermal settings", "frmTASettings",
             [](thermal::THMMAIN& t) { testkit::toolClick(*t.atvTherm, QStringLiteral("mnuThmSettings")); }},
            {"Active layers", "THMACTIV",
             [](thermal::THMMAIN& t) { testkit::toolClick(*t.atvTherm, QStringLiteral("M_ActiveLayers")); }},
            {"Component parameters (component tool on Q1)", "frmCmpThmParams",
             [](thermal::THMMAIN& t) { componentToolOn(t, "Q1"); }, true},
            // The print preview with the analyser's legend and display options.
            {"Print preview (File > Print)", "OxlPreview",
             [](thermal::THMMAIN& t) { testkit::toolClick(*t.atvTherm, QStringLiteral("M_Print")); }, false,
             false},
        };
        for (const char* unit : {"M_Inches", "M_Mm"})
            for (const auto& c : dialogs) {
                SCOPED_TRACE(std::string(c.title) + " " + unit);
                testkit::toolClick(*w->atvTherm, QString::fromLatin1(unit));
                settle();
                for (const int pass : {0, 1, 2}) {
                    if (pass == 1 && !c.primed) continue;
                    const bool walk = pass != 0;
                    const auto before = records();
                    bool shown = false;
                    QStringList entered, cuts;
                    script.onModalForm(QString::fromLatin1(c.form), [&](QWidget& d) {
                        shown = true;
                        settle();
                        if (!walk) {
                            cuts = cutTextsOfEveryPage(d);
                            cancelWindow(d);
                            return;
                        }
                        if (pass == 2) entered = enterAndLeaveOnEveryPage(d);
                        script.setLenient(true);
                        if (c.accepts) {
                            EXPECT_TRUE(acceptWindow(d)) << "no Accept in " << c.form;
                        }
                        if (d.isVisible()) cancelWindow(d);
                        script.setLenient(false);
                    });
                    c.open(*w);
                    settle();
                    EXPECT_TRUE(shown) << c.form << " never opened";
                    if (pass == 1) continue;
                    if (!walk) {
                        EXPECT_TRUE(cuts.isEmpty()) << c.form << " cuts:\n" << cuts.join(u'\n').toStdString();
                        std::printf("%s (%s): texts %s\n", c.title, c.form, cuts.isEmpty() ? "whole" : "CUT");
                        continue;
                    }
                    const QStringList changed = changedFiles(before, records());
                    EXPECT_TRUE(changed.isEmpty())
                        << c.form << " changed:\n"
                        << changed.join(u'\n').toStdString() << "\nafter entering:\n"
                        << entered.join(u'\n').toStdString();
                    std::printf("%s (%s) %s: %d entered, records %s\n", c.title, c.form, unit,
                                int(entered.join(u' ').count(u' ')),
                                changed.isEmpty() ? "as before" : "CHANGED");
                }
            }
    }
};

using BoardSimulatorWalk = mixsim::testing::SimProgramWithFunctionsTest;

TEST_F(BoardDialogWalk, ThermalDialogsShowWholeTextsAndKeepWhatTheyHold) {
    start();
    openSample();
    thermal::THMMAIN* w = openThermal();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(changedFiles(records(), records()).isEmpty());
    walkDialogs(w);
}

// The fan distance box shows inches rounded; entered and left, it must not read that text back (11 mm
// came back as 10 mm).
TEST_F(BoardDialogWalk, AFanDistanceTypedInMillimetresIsKeptInInches) {
    start();
    openSample();
    thermal::THMMAIN* w = openThermal();
    ASSERT_NE(w, nullptr);
    // A fan distance a person typed in millimetres that inches show only to a tenth (11 mm is 0.433").
    testkit::toolClick(*w->atvTherm, QStringLiteral("M_Mm"));
    script.onModalForm(QStringLiteral("frmTASettings"), [&](QWidget& d) {
        auto* fan = d.findChild<QLineEdit*>(QStringLiteral("txtFanDistanceValue_CoolingParams"));
        ASSERT_NE(fan, nullptr);
        fan->setFocus();
        fan->selectAll();
        QTest::keyClicks(fan, QStringLiteral("11"));
        // Left: the page is not the one shown, so the box is left by its signal rather than a Tab.
        QMetaObject::invokeMethod(fan, "editingFinished");
        script.setLenient(true);
        EXPECT_TRUE(acceptWindow(d));
        script.setLenient(false);
    });
    testkit::toolClick(*w->atvTherm, QStringLiteral("mnuThmSettings"));
    settle();
    {
        thm::CoolingParams c;
        thm::THM_A_GetCoolingParameters(c);
        ASSERT_EQ(c.fanDistance, 11);
    }
    walkDialogs(w);
}

// The simulator on the board sample: its preprocess window, as it opens with the simulator, and its
// analysis window from the menu, every page picked in its tree, each show their whole texts.
TEST_F(BoardSimulatorWalk, SimulatorWindowsShowWholeTexts) {
    start();
    script.onFileDialog().answer(dataFolder() + QStringLiteral("/JOB/BOARDEMO.OPB"));
    clickExplorerNode(QStringLiteral("OX3"));
    clickTask(QStringLiteral("TSK,6"));
    settle();
    ASSERT_TRUE(window().caption().contains(QLatin1String("BOARDEMO"))) << window().caption().toStdString();
    mixsim::SIMMAIN* w = open();
    ASSERT_NE(w, nullptr);
    settle(20);
    for (const char* form : {"SIMPREPROCES", "frmSimAnalysis"}) {
        SCOPED_TRACE(form);
        if (QLatin1String(form) == QLatin1String("frmSimAnalysis")) {
            testkit::toolClick(*w->atvSchema, QStringLiteral("M_Sim"));
            settle();
        }
        QWidget* d = testkit::shownWindow(QString::fromLatin1(form));
        ASSERT_NE(d, nullptr) << form << " not shown";
        const QStringList cuts = cutTextsOfEveryPage(*d);
        EXPECT_TRUE(cuts.isEmpty()) << form << " cuts:\n" << cuts.join(u'\n').toStdString();
        std::printf("%s: texts %s\n", form, cuts.isEmpty() ? "whole" : "CUT");
        cancelWindow(*d);
        settle();
    }
}

}  // namespace
}  // namespace oxl::data::testing
