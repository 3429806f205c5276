// Every dialog of the simulator as its user opens it on the shipped sample (the menu, a press with the
// function tool, a button of the dialog it opens from), at its designed size: each caption, label and note
// shows its whole text, and each editable control entered and left without a change changes nothing once
// Accept (or the window's Close) is pressed - the database, every file of the home folder and the engine's
// analysis records byte for byte as before. No dialog of the simulator shows a length, so none is walked
// in a second unit.
#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>

#include "main/app/tests/dialog_walk.h"
#include "mixsim/analysis/analysis_records.h"
#include "mixsim/circuit/SIMVSED.h"
#include "mixsim/tests/sim_program_fixture.h"
#include "mixsim/window/SIMMAIN.h"
#include "mixsim/window/test_points.h"
#include "platform/forms/controls/tests/control_input.h"
#include "platform/testkit/input.h"

namespace oxl::mixsim::testing {
namespace {

using main::testing::acceptWindow;
using main::testing::cancelWindow;
using main::testing::changedFiles;
using main::testing::cutTextsOfEveryPage;
using main::testing::enterAndLeaveEveryControl;
using main::testing::enterAndLeaveOnEveryPage;

// The engine's analysis records as the analysis window loads them, every number by its bytes.
QByteArray engineRecords() {
    AnalysisRecords r;
    r.loadFromEngine();
    QByteArray out;
    const auto bytes = [&out](const char* name, const void* p, size_t n) {
        out += name;
        out += '=';
        out += QByteArray(static_cast<const char*>(p), qsizetype(n)).toHex();
        out += '\n';
    };
#define OXL_FIELD(rec, f) bytes(#rec "." #f, &r.rec.f, sizeof r.rec.f)
    OXL_FIELD(SimOption, ambientTemp), OXL_FIELD(SimOption, maxIterError), OXL_FIELD(SimOption, iterLimit);
    OXL_FIELD(SimOption, floatPrecision), OXL_FIELD(SimOption, minVoltUnit),
        OXL_FIELD(SimOption, minCurrUnit);
    OXL_FIELD(SimOption, showIterErrors), OXL_FIELD(SimOption, showTpValues),
        OXL_FIELD(SimOption, analysisMask);
    OXL_FIELD(TDSim, stepTime), OXL_FIELD(TDSim, timeLimit), OXL_FIELD(TDSim, initLC);
    OXL_FIELD(TDSim, showWaveform);
    OXL_FIELD(Fourier, fundFreq), OXL_FIELD(Fourier, harmonics), OXL_FIELD(Fourier, polyDegree);
    OXL_FIELD(ACSim, startFreq), OXL_FIELD(ACSim, endFreq), OXL_FIELD(ACSim, pointsPerDecade);
    OXL_FIELD(ACSim, phaseRange), OXL_FIELD(ACSim, inSource), OXL_FIELD(ACSim, outSource);
    OXL_FIELD(ACSim, outputMask), OXL_FIELD(ACSim, showWaveform);
    OXL_FIELD(DCSim, sweepVar1), OXL_FIELD(DCSim, sweepMode1), OXL_FIELD(DCSim, sweepMode2);
    OXL_FIELD(DCSim, useComp2), OXL_FIELD(DCSim, pickedComp), OXL_FIELD(DCSim, comp1),
        OXL_FIELD(DCSim, comp2);
    OXL_FIELD(DCSim, param1), OXL_FIELD(DCSim, param2), OXL_FIELD(DCSim, paramIndex1);
    OXL_FIELD(DCSim, paramIndex2), OXL_FIELD(DCSim, pointsPerDecade1), OXL_FIELD(DCSim, pointsPerDecade2);
    OXL_FIELD(DCSim, showWaveform), OXL_FIELD(DCSim, start1), OXL_FIELD(DCSim, end1),
        OXL_FIELD(DCSim, start2);
    OXL_FIELD(DCSim, end2), OXL_FIELD(DCSim, step1), OXL_FIELD(DCSim, step2);
    OXL_FIELD(ParamAnalysis, sweepVar), OXL_FIELD(ParamAnalysis, sweepMode);
    OXL_FIELD(ParamAnalysis, analysisType), OXL_FIELD(ParamAnalysis, comp),
        OXL_FIELD(ParamAnalysis, paramIndex);
    OXL_FIELD(ParamAnalysis, pointsPerDecade), OXL_FIELD(ParamAnalysis, showWaveform);
    OXL_FIELD(ParamAnalysis, stepCount), OXL_FIELD(ParamAnalysis, start), OXL_FIELD(ParamAnalysis, end);
    OXL_FIELD(ParamAnalysis, step);
    OXL_FIELD(MonteCarlo, deviation), OXL_FIELD(MonteCarlo, pickedComp), OXL_FIELD(MonteCarlo, comp1);
    OXL_FIELD(MonteCarlo, comp2), OXL_FIELD(MonteCarlo, useComp2), OXL_FIELD(MonteCarlo, paramIndex1);
    OXL_FIELD(MonteCarlo, paramIndex2), OXL_FIELD(MonteCarlo, tolerance1), OXL_FIELD(MonteCarlo, tolerance2);
    OXL_FIELD(MonteCarlo, outputMeasure), OXL_FIELD(MonteCarlo, samples1), OXL_FIELD(MonteCarlo, samples2);
    OXL_FIELD(MonteCarlo, time), OXL_FIELD(MonteCarlo, voltage), OXL_FIELD(MonteCarlo, current);
    OXL_FIELD(SenSty, changePercent);
#undef OXL_FIELD
    for (const std::string* text :
         {&r.DCSim.unitText1, &r.DCSim.unitText2, &r.DCSim.paramName1, &r.DCSim.paramName2,
          &r.ParamAnalysis.unitText, &r.ParamAnalysis.paramName, &r.MonteCarlo.paramName1,
          &r.MonteCarlo.paramName2, &r.DCParamListText, &r.MCCompParamText, &r.ParamSweepCompParamText})
        out += QByteArray::fromStdString(*text) + '\n';
    bytes("steps", r.StepValues.data(), r.StepValues.size() * sizeof(float));
    return out;
}

class SimDialogWalk : public SimProgramWithFunctionsTest {
public:
    ui::ScriptedInteraction& steps() { return script; }
    // Accepts the window, what it asks taking its default answer.
    void acceptLeniently(QAbstractButton* accept) {
        const bool lenient = script.lenient();
        script.setLenient(true);
        testkit::click(accept);
        script.setLenient(lenient);
    }

    // The function tool (0 parameters and functions, 1 sub-circuits) with one option, pressed on the
    // component of the shown circuit, as the user does.
    void functionToolOn(SIMMAIN& w, int option, const char* component, int tool = 0) {
        w.SelectFunctionTool(tool);
        for (forms::Tool* t : w.menus.optionTools)
            if (t) t->setChecked(false);
        w.menus.optionTools[size_t(option)]->setChecked(true);
        OptionToolChosen(w, option);
        KComponentRecord rec{};
        ASSERT_GT(C_ReadComponent(OM_FindName(DB_SchCompMap(), component), rec), 0) << component;
        double px = 0, py = 0;
        w.view.DesignToPixel(rec.x, rec.y, px, py);
        const QPoint p(int(std::lround(px)), int(std::lround(py)));
        ASSERT_TRUE(w.ViewPicture->rect().contains(p)) << component << " not in sight";
        QTest::mousePress(w.ViewPicture, Qt::LeftButton, Qt::NoModifier, p);
        QTest::mouseRelease(w.ViewPicture, Qt::LeftButton, Qt::NoModifier, p);
        settle(10);
    }

protected:
    QTemporaryDir dumps;
    QMap<QString, QByteArray> records() {
        QMap<QString, QByteArray> r = main::testing::recordsNow(home(), dumps.path());
        r.insert(QStringLiteral("<simulator engine>"), engineRecords());
        // What the window keeps of the view's settings the user sets in its prompts.
        if (SIMMAIN* w = cls() ? cls()->mainWindow() : nullptr) {
            const double zoom[2] = {w->view.ZoomFactor, w->module().view.ZoomFactor};
            r.insert(QStringLiteral("<simulator view>"),
                     QByteArray(reinterpret_cast<const char*>(zoom), sizeof zoom).toHex());
        }
        return r;
    }
    void walk(const char* circuit);
    // The simulator on a circuit of the sample (from that circuit's task), preprocessed, its preprocess
    // result closed.
    SIMMAIN* openOnSample(const char* circuit) {
        start();
        if (!openSample()) return nullptr;
        window().moduleHost().RouteCommand(QStringLiteral("O2KSIM"), QStringLiteral("O2KSIM,EX"));
        settle(20);
        const int32_t h = OM_FindName(DB_HierarchyMap(), circuit);
        EXPECT_GT(h, 0) << circuit;
        clickExplorerNode(QStringLiteral("OX4_%1").arg(h));
        clickTask(QStringLiteral("TSK,23"));
        settle(20);
        SIMMAIN* w = cls() ? cls()->mainWindow() : nullptr;
        if (!w) return nullptr;
        EXPECT_EQ(w->module().CurHierName, QString::fromLatin1(circuit));
        w->resize(1000, 700);
        settle(50);
        EXPECT_TRUE(w->module().PreprocessDone) << w->PreprocessMessage;
        if (QWidget* pre = testkit::shownWindow(QStringLiteral("SIMPREPROCES"))) {
            cancelWindow(*pre);
            settle();
        }
        return w;
    }
};

struct SimDialog {
    const char* circuit;  // of the sample, the simulator shows it
    const char* title;
    const char* form;
    bool modal;
    // Opens it as the user does.
    std::function<void(SimDialogWalk&, SIMMAIN&)> open;
    // The dialog it opens from, scripted before it (accepted, so that what the inner one took is kept).
    std::function<void(SimDialogWalk&)> enclosing = {};
    bool acceptsEachPage = false;      // its Accept keeps the window open on its first page
    bool walkedThenCancelled = false;  // its Accept does more than keep what it holds
};

const SimDialog kSimDialogs[] = {
    {"MAINHIER", "Preprocess result (Simulation > Preprocess)", "SIMPREPROCES", false,
     [](SimDialogWalk&, SIMMAIN& w) { testkit::toolClick(*w.atvSchema, QStringLiteral("M_Preprocess")); }},
    {"MAINHIER",
     "Analysis set-up (Simulation > Analysis)",
     "frmSimAnalysis",
     false,
     [](SimDialogWalk&, SIMMAIN& w) { testkit::toolClick(*w.atvSchema, QStringLiteral("M_Sim")); },
     {},
     true},
    {"MAINHIER", "Component parameters (function tool, option 0, on R1)", "frmSimSetup", true,
     [](SimDialogWalk& t, SIMMAIN& w) { t.functionToolOn(w, 0, "R1"); }},
    {"MAINHIER", "Simulation function (function tool, option 1, on R1)", "SIMVSED", true,
     [](SimDialogWalk& t, SIMMAIN& w) { t.functionToolOn(w, 1, "R1"); }},
    {"MAINHIER", "Function chooser (from the simulation function's Assign)", "frmSimulation", true,
     [](SimDialogWalk& t, SIMMAIN& w) { t.functionToolOn(w, 1, "R1"); },
     [](SimDialogWalk& t) {
         t.steps().onModalForm(QStringLiteral("SIMVSED"), [&t](QWidget& d) {
             auto& f = dynamic_cast<SIMVSED&>(d);
             QApplication::processEvents();
             testkit::click(f.F_Asimc);
             t.acceptLeniently(f.F_Accept);
         });
     }},
    {"MAINHIER", "Design information (Info > General)", "SchInfo", false,
     [](SimDialogWalk&, SIMMAIN& w) { testkit::toolClick(*w.atvSchema, QStringLiteral("M_General")); }},
    {"MAINHIER", "Hierarchy stack (Info > Hierarchy Stack)", "frmHierStructure", false,
     [](SimDialogWalk&, SIMMAIN& w) { testkit::toolClick(*w.atvSchema, QStringLiteral("M_HierStack")); }},
    // The query box every module asks its values with.
    {"MAINHIER", "Zoom factor (Preferences > Zoom Factor)", "Oxlquery", true,
     [](SimDialogWalk&, SIMMAIN& w) { testkit::toolClick(*w.atvSchema, QStringLiteral("M_ZoomFactor")); }},
    {"MAINHIER", "Print preview (File > Print Page)", "OxlPreview", true,
     [](SimDialogWalk&, SIMMAIN& w) { testkit::toolClick(*w.atvSchema, QStringLiteral("M_Print")); }},
    // Its Apply descends into the circuit chosen: walked, then cancelled.
    {"SUBTEST",
     "Circuit below a block (sub-circuit tool, option 1, on X1)",
     "SCHAHIER",
     true,
     [](SimDialogWalk& t, SIMMAIN& w) { t.functionToolOn(w, 1, "X1", 1); },
     {},
     false,
     true},
};

void SimDialogWalk::walk(const char* circuit) {
    SIMMAIN* w = openOnSample(circuit);
    ASSERT_NE(w, nullptr);
    // Numbers with more digits than the analysis pages show: a page that read its shown text back would
    // change them.
    if (QLatin1String(circuit) == QLatin1String("MAINHIER")) {
        mm::SimOption o;
        mm::MM_SimOption_GetValue(o);
        o.ambientTemp = 27.123456f;
        o.maxIterError = 1.234567e-6f;
        mm::MM_SimOption_SetValue(o);
        mm::TDSim t;
        mm::MM_TDSim_GetValue(t);
        t.stepTime = 1.23456789e-6f;
        t.timeLimit = 1.23456789e-3f;
        mm::MM_TDSim_SetValue(t);
        mm::ACSim a;
        mm::MM_ACSim_GetValue(a);
        a.startFreq = 12.3456789f;
        a.endFreq = 1234567.8f;
        mm::MM_ACSim_SetValue(a);
        mm::DCSim d;
        mm::MM_DCSim_GetValue(d);
        d.start1 = 0.123456789f;
        d.end1 = 98.7654321f;
        d.step1 = 1.23456789f;
        mm::MM_DCSim_SetValue(d);
        mm::Fourier f;
        mm::MM_Fourier_GetValue(f);
        f.fundFreq = 1234.56789f;
        mm::MM_Fourier_SetValue(f);
        mm::MM_SenSty_SetValue(mm::SenSty{1.23456789f});
        mm::MonteCarlo m;
        mm::MM_MonteCarlo_GetValue(m);
        m.time = 1.23456789e-3f;
        m.voltage = 1.23456789f;
        m.current = 1.23456789e-3f;
        mm::MM_MonteCarlo_SetValue(m);
    }
    ASSERT_TRUE(changedFiles(records(), records()).isEmpty());
    for (const SimDialog& c : kSimDialogs) {
        if (QLatin1String(c.circuit) != QLatin1String(circuit)) continue;
        SCOPED_TRACE(c.title);
        // Texts; then once accepted untouched (what a first Accept writes, such as the mark that the
        // records went to the engine, is written before the look); then the walk.
        for (const int pass : {0, 1, 2}) {
            if (pass == 1 && c.walkedThenCancelled) continue;
            // What the window holds once it shows: a window opened modeless is looked at after its opening,
            // which may do work of its own (a preprocess).
            auto before = records();
            bool shown = false;
            QStringList entered;
            auto drive = [&](QWidget& d) {
                shown = true;
                settle();
                if (pass == 0) {
                    const QStringList cuts = cutTextsOfEveryPage(d);
                    EXPECT_TRUE(cuts.isEmpty()) << c.form << " cuts:\n" << cuts.join(u'\n').toStdString();
                    std::printf("%s (%s): texts %s\n", c.title, c.form, cuts.isEmpty() ? "whole" : "CUT");
                    cancelWindow(d);
                    return;
                }
                script.setLenient(true);
                if (c.acceptsEachPage) {
                    main::testing::eachPage(d, [&](const QString& page) {
                        if (pass == 2)
                            entered << page + QStringLiteral(": ") + enterAndLeaveEveryControl(d).join(u' ');
                        acceptWindow(d);
                    });
                    cancelWindow(d);
                } else {
                    if (pass == 2) entered = enterAndLeaveOnEveryPage(d);
                    // A window without Accept is left by its Close, as is one its Accept keeps open.
                    if (!c.walkedThenCancelled) acceptWindow(d);
                    if (d.isVisible()) cancelWindow(d);
                }
                script.setLenient(false);
            };
            if (c.enclosing) c.enclosing(*this);
            if (c.modal) script.onModalForm(QString::fromLatin1(c.form), drive);
            c.open(*this, *w);
            settle();
            if (!c.modal) {
                QWidget* d = testkit::shownWindow(QString::fromLatin1(c.form));
                ASSERT_NE(d, nullptr) << c.form << " not shown";
                if (pass == 2) before = records();
                drive(*d);
            }
            EXPECT_TRUE(shown) << c.form << " never opened";
            settle();
            EXPECT_EQ(testkit::shownWindow(QString::fromLatin1(c.form)), nullptr) << c.form << " still shown";
            // The untouched Accept may mark what it handed over, never change a number it holds.
            if (pass == 1) {
                const auto engine = QStringLiteral("<simulator engine>");
                EXPECT_EQ(before.value(engine), records().value(engine)) << c.form << ": an untouched Accept";
            }
            if (pass != 2) continue;
            const QStringList changed = changedFiles(before, records());
            EXPECT_TRUE(changed.isEmpty()) << c.form << " changed:\n"
                                           << changed.join(u'\n').toStdString() << "\nafter entering:\n"
                                           << entered.join(u'\n').toStdString();
            std::printf("%s (%s): %d entered, records %s\n", c.title, c.form,
                        int(entered.join(u' ').count(u' ')), changed.isEmpty() ? "as before" : "CHANGED");
        }
    }
}

TEST_F(SimDialogWalk, EveryTextShowsWholeAndAControlLeftUnchangedChangesNothing) {
    walk("MAINHIER");
}

// The dialogs of sub-circuit blocks.
TEST_F(SimDialogWalk, TheSubCircuitDialogsShowWholeTextsAndKeepWhatTheyHold) {
    walk("SUBTEST");
}

}  // namespace
}  // namespace oxl::mixsim::testing
