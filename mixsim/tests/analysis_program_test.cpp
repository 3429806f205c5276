// The analysis window as its user meets it: the main program started through its own start-up, the
// simulator opened from its task, "Simulation" clicked, the results in the waveform and text viewer
// stand-ins.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "mixsim/analysis/frmSimAnalysis.h"
#include "mixsim/tests/sim_program_fixture.h"
#include "mixsim/window/SIMMAIN.h"
#include "mixsim/window/clsOxlsim.h"
#include "oxlkrn/kernel.h"
#include "platform/engines/mixsim/oxlsim.h"
#include "platform/engines/mixsim/testing.h"
#include "platform/forms/controls/command_bar.h"
#include "platform/forms/controls/tests/control_input.h"
#include "platform/outside/text_viewer.h"
#include "platform/outside/waveform_viewer.h"
#include "platform/shr/settings.h"
#include "platform/testkit/input.h"
#include "shared/services/module_state.h"

namespace oxl::mixsim::testing {
namespace {

std::vector<mm::testing::Part> rcCircuit() {
    return {{"V1", -10, {{"VDC", "1"}, {"VAC", "1"}}, {{"P", "IN"}, {"N", "SPL0"}}},
            {"R1", -1, {{"R", "1k"}}, {{"A", "IN"}, {"B", "OUT"}}},
            {"C1", -2, {{"C", "1u"}}, {{"A", "OUT"}, {"B", "SPL0"}}},
            {"V2", -11, {{"VA", "1"}, {"FREQ", "1k"}}, {{"P", "S"}, {"N", "SPL0"}}},
            {"R2", -1, {{"R", "1k"}}, {{"A", "S"}, {"B", "SPL0"}}}};
}

class AnalysisProgramTest : public SimProgramTest {
protected:
    void TearDown() override {
        mm::setJobFolder({});
        ProgramTest::TearDown();
    }
    // The simulator opened on the RC circuit with its flat circuit built; null when a step failed.
    SIMMAIN* openPreprocessed() {
        start();
        design(rcCircuit());
        SIMMAIN* w = open();
        if (w == nullptr) return nullptr;
        installFlatBuild(*cls());
        return w->runPreprocess() ? w : nullptr;
    }
    // A transient of 10 us steps up to `end`, a Fourier analysis at 1 kHz; back on the list of analyses.
    void timesAndFrequency(frmSimAnalysis& f, const QString& end) {
        f.SelectNode(QStringLiteral("TRNSNT"));
        type(f, 0, QStringLiteral("10u"));
        type(f, 1, end);
        f.SelectNode(QStringLiteral("FOURIR"));
        type(f, 0, QStringLiteral("1k"));
        f.SelectNode(QStringLiteral("ANLYIS"));
    }
    void type(frmSimAnalysis& f, int row, const QString& text) {
        f.ogrdAnalysis->setTextMatrix(row, 1, text);
        emit f.ogrdAnalysis->EditEnd(1, row);
    }
    // The set-up window opened from Simulation, Analysis... on the simulator of the RC circuit.
    frmSimAnalysis* openSetUp(SIMMAIN& w) {
        testkit::toolClick(*w.atvSchema, QStringLiteral("M_Sim"));
        settle(10);
        return FindAnalysisWindow(w);
    }

    // A left click on the tree node of that key, as the user chooses a page.
    void clickNode(frmSimAnalysis& f, const char* key) {
        QTreeWidget& tree = *f.tvwAnlys;
        for (QTreeWidgetItem* item :
             tree.findItems(QStringLiteral("*"), Qt::MatchWildcard | Qt::MatchRecursive))
            if (item->data(0, Qt::UserRole).toString() == QLatin1String(key)) {
                tree.scrollToItem(item);
                QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(item).center());
                return;
            }
        ADD_FAILURE() << "no node " << key;
    }
    // A box ticked or unticked as a click does it: one already so is left as it is.
    void tick(frmSimAnalysis& f, int row, bool on) {
        if (f.ogrdAnalysis->CellChecked(1, row) == on) return;
        f.ogrdAnalysis->setCellChecked(1, row, on);
        emit f.ogrdAnalysis->CheckToggled(1, row, on);
    }
};

TEST_F(AnalysisProgramTest, StartFromTheSimulatorReachesBothViewers) {
    start();
    // A job folder whose path holds a comma.
    const QString job = QDir(home()).filePath(QStringLiteral("jobs,one"));
    QDir().mkpath(job);
    window().context().settings().WriteSetting(QStringLiteral("Oxlen2K"), QStringLiteral("JobDir"), job);
    design(rcCircuit());
    clsOxlsim* c = nullptr;
    SIMMAIN* w = open();
    ASSERT_NE(w, nullptr);
    c = cls();
    installFlatBuild(*c);
    ASSERT_TRUE(w->runPreprocess());
    for (const char* net : {"OUT", "S"}) {
        mm::ProbeRecord p;
        p.kind = 0x480;
        p.net = mm::testing::netId(net);
        ASSERT_EQ(mm::MM_AddTp(p), 1);
    }
    w->M_Sim_Click();
    frmSimAnalysis* f = FindAnalysisWindow(*w);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->isVisible());
    timesAndFrequency(*f, QStringLiteral("3m"));
    for (int row = 0; row < 8; ++row) tick(*f, row, row <= 1 || row == 3);
    ASSERT_TRUE(f->cmdStart->isEnabled());
    f->cmdStart->click();
    settle(50);
    EXPECT_EQ(FindAnalysisWindow(*w), nullptr);
    EXPECT_FALSE(w->module().AnalysesRunning);
    // The waveform stand-in holds the set from the simulator.
    auto* viewer = dynamic_cast<outside::WaveformViewerStandIn*>(
        window().moduleHost().moduleOf(QStringLiteral("O2KDIAGR")).get());
    ASSERT_NE(viewer, nullptr);
    ASSERT_FALSE(viewer->diagrams().empty());
    const outside::DiagramSet& set = viewer->diagrams().back();
    EXPECT_TRUE(set.name.startsWith(QStringLiteral("MMS_TD Simulation "))) << set.name.toStdString();
    EXPECT_EQ(set.dataKind, 1);
    EXPECT_EQ(set.analysisType, 6);
    // The text stand-in shows "MixMode.out" of the job folder.
    auto* text = dynamic_cast<outside::TextViewerStandIn*>(
        window().moduleHost().moduleOf(QStringLiteral("O2KSPCVR")).get());
    ASSERT_NE(text, nullptr);
    ASSERT_GT(text->tabCount(), 0);
    EXPECT_TRUE(text->tabPath(text->currentTab()).endsWith(QStringLiteral("jobs,one/MixMode.out")))
        << text->tabPath(text->currentTab()).toStdString();
    EXPECT_TRUE(text->tabText(text->currentTab()).contains(QStringLiteral("Fourier analysis")));
    // The pick flags are all "0" once the window has closed.
    for (const char* flag : {"DCSWEEP", "MONTECARLO", "PARAMSWEEP"})
        EXPECT_EQ(shared::KernelString(QString::fromLatin1(flag)), QStringLiteral("0")) << flag;
    window().moduleHost().RouteCommand(QStringLiteral("O2KSIM"), QStringLiteral("O2KSIM,EX"));
    settle(20);
}

// Opening the set-up takes File, Preprocess and the page selector away; whichever way it goes again, they
// come back with Analysis.
TEST_F(AnalysisProgramTest, TheMenusComeBackWhenTheSetUpGoes) {
    SIMMAIN* w = openPreprocessed();
    ASSERT_NE(w, nullptr);
    auto tool = [&](const char* name) { return w->atvSchema->findTool(QString::fromLatin1(name)); };
    const char* const taken[] = {"M_Preprocess", "M_File", "ATB_PagesValue"};
    struct Way {
        const char* name;
        std::function<void(frmSimAnalysis&)> end;
    } ways[] = {
        {"Cancel", [](frmSimAnalysis& f) { f.cmdCancel->click(); }},
        {"a run",
         [&](frmSimAnalysis& f) {
             for (int row = 0; row < 8; ++row) tick(f, row, row == 0);
             ASSERT_TRUE(f.cmdStart->isEnabled());
             f.cmdStart->click();
         }},
        {"the close box", [&](frmSimAnalysis& f) { f.close(); }},
    };
    for (const Way& way : ways) {
        forms::Tool* sim = tool("M_Sim");
        ASSERT_NE(sim, nullptr);
        w->atvSchema->clickTool(*sim);
        settle(10);
        frmSimAnalysis* f = FindAnalysisWindow(*w);
        ASSERT_NE(f, nullptr) << way.name;
        for (const char* name : taken) {
            ASSERT_NE(tool(name), nullptr) << name;
            EXPECT_FALSE(tool(name)->enabled()) << name << " while the set-up is open";
        }
        way.end(*f);
        settle(50);
        EXPECT_EQ(FindAnalysisWindow(*w), nullptr) << way.name;
        EXPECT_FALSE(w->module().AnalysisWindowOpen) << way.name;
        for (const char* name : taken) EXPECT_TRUE(tool(name)->enabled()) << name << " after " << way.name;
        EXPECT_TRUE(sim->enabled()) << way.name;
    }
    EXPECT_TRUE(w->module().BiasPointDone);
    window().moduleHost().RouteCommand(QStringLiteral("O2KSIM"), QStringLiteral("O2KSIM,EX"));
    settle(20);
}

TEST_F(AnalysisProgramTest, ARefusedCircuitRunsNothingAndTheSimulatorClosesNormally) {
    start();
    design(rcCircuit());
    SIMMAIN* w = open();
    ASSERT_NE(w, nullptr);
    installFlatBuild(*cls(), 17392);
    w->runPreprocess();
    w->M_Sim_Click();
    frmSimAnalysis* f = FindAnalysisWindow(*w);
    ASSERT_NE(f, nullptr);
    for (int row = 0; row < 8; ++row) tick(*f, row, row == 0);
    f->cmdStart->setEnabled(true);
    f->cmdStart->click();
    settle(20);
    EXPECT_FALSE(w->module().BiasPointDone);
    EXPECT_EQ(w->statusText().trimmed(), QStringLiteral("Error in Circuit, Simulation Aborted ..."));
    EXPECT_FALSE(w->module().AnalysesRunning);
    EXPECT_EQ(DB_CurHier(), 1);
    window().moduleHost().RouteCommand(QStringLiteral("O2KSIM"), QStringLiteral("O2KSIM,EX"));
    settle(20);
    EXPECT_EQ(window().moduleHost().moduleOf(QStringLiteral("O2KSIM")), nullptr);
}

// The run's outcome stays on the simulator's status line once the progress band has gone and the view has
// repainted: a completed run and one the engine stopped (Fourier without a test point) read differently.
TEST_F(AnalysisProgramTest, TheRunsOutcomeOutlastsTheRepaintAfterTheProgressBand) {
    SIMMAIN* w = openPreprocessed();
    ASSERT_NE(w, nullptr);
    const struct {
        std::vector<int> rows;
        const char* want;
    } cases[] = {
        {{1}, "Analysis completed ..."},
        {{1, 3}, "Fourier Analysis aborted ..."},
    };
    for (const auto& c : cases) {
        w->M_Sim_Click();
        frmSimAnalysis* f = FindAnalysisWindow(*w);
        ASSERT_NE(f, nullptr);
        timesAndFrequency(*f, QStringLiteral("1m"));
        for (int row = 0; row < 8; ++row)
            tick(*f, row, std::find(c.rows.begin(), c.rows.end(), row) != c.rows.end());
        ASSERT_TRUE(f->cmdStart->isEnabled());
        const int paints = w->paintCount;
        f->cmdStart->click();
        settle(50);
        EXPECT_FALSE(w->module().AnalysesRunning);
        EXPECT_GT(w->paintCount, paints) << c.want;
        EXPECT_TRUE(w->statusText().trimmed().startsWith(QString::fromLatin1(c.want)))
            << c.want << " | got: [" << w->statusText().toStdString() << "]";
    }
    window().moduleHost().RouteCommand(QStringLiteral("O2KSIM"), QStringLiteral("O2KSIM,EX"));
    settle(20);
}

// From the simulator's Simulation menu: the DC sweep page offers "Fill Comp(1)" and "Fill Comp(2)" only
// while it sweeps two components, and starts linear from a start value of 0 with its mode cell switched off.
TEST_F(AnalysisProgramTest, TheDCSweepPageOffersItsComponentButtonsForTwoComponents) {
    start();
    design(rcCircuit());
    SIMMAIN* w = open();
    ASSERT_NE(w, nullptr);
    w->M_Sim_Click();
    frmSimAnalysis* f = FindAnalysisWindow(*w);
    ASSERT_NE(f, nullptr);
    f->SelectNode(QStringLiteral("DCSWEP"));
    EXPECT_FALSE(f->cmdComp1->isVisible());
    EXPECT_FALSE(f->cmdComp2->isVisible());
    ASSERT_LT(f->records.DCSim.start1, 1e-18f);
    EXPECT_NE(f->ogrdAnalysis->cellKind(16, 1), forms::O2kGrid::CellKind::List);
    EXPECT_EQ(f->ogrdAnalysis->TextMatrix(16, 1), QStringLiteral("Linear"));
    // The page opens at its first row.
    EXPECT_EQ(f->ogrdAnalysis->rowAt(0), 0);
    tick(*f, 8, true);
    EXPECT_TRUE(f->cmdComp1->isVisible());
    EXPECT_TRUE(f->cmdComp2->isVisible());
    tick(*f, 8, false);
    EXPECT_FALSE(f->cmdComp1->isVisible());
    EXPECT_FALSE(f->cmdComp2->isVisible());
    f->cmdCancel->click();
    window().moduleHost().RouteCommand(QStringLiteral("O2KSIM"), QStringLiteral("O2KSIM,EX"));
    settle(20);
}

// A pick from an open list of the set-up grid stores the choice and closes the list.
TEST_F(AnalysisProgramTest, APickFromAnOpenListStoresItAndClosesTheList) {
    start();
    design(rcCircuit());
    SIMMAIN* w = open();
    ASSERT_NE(w, nullptr);
    w->M_Sim_Click();
    frmSimAnalysis* f = FindAnalysisWindow(*w);
    ASSERT_NE(f, nullptr);
    f->SelectNode(QStringLiteral("ACSWEP"));
    forms::O2kGrid& g = *f->ogrdAnalysis;
    struct Case {
        int row, index;
        std::function<int32_t()> stored;
        const char* shown;
    } cases[] = {
        {4, 1, [f] { return f->records.ACSim.phaseRange; }, "[0,+360]"},
        {5, 1, [f] { return f->records.ACSim.inSource; }, "Current"},
        {6, 1, [f] { return f->records.ACSim.outSource; }, "Short Current"},
        {4, 2, [f] { return f->records.ACSim.phaseRange; }, "[-360,0]"},
    };
    for (const Case& c : cases) {
        testkit::simulateListPick(g, c.row, 1, c.index);
        EXPECT_EQ(c.stored(), c.index) << c.row;
        EXPECT_EQ(g.TextMatrix(c.row, 1), QString::fromLatin1(c.shown));
        EXPECT_EQ(g.cellEditor(), nullptr) << "the list of row " << c.row << " stayed open";
    }
    // Accept hands the picks to the engine.
    f->cmdAccept->click();
    mm::ACSim engine;
    mm::MM_ACSim_GetValue(engine);
    EXPECT_EQ(engine.phaseRange, 2);
    EXPECT_EQ(engine.outSource, 1);
    f->cmdCancel->click();
    window().moduleHost().RouteCommand(QStringLiteral("O2KSIM"), QStringLiteral("O2KSIM,EX"));
    settle(20);
}

// A start value of 0 typed on the DC sweep page switches the mode cell off: it becomes the current cell,
// comes into sight and shows its pale yellow marking, not the selection colour.
TEST_F(AnalysisProgramTest, AStartOfZeroShowsTheSwitchedOffModeCellMarked) {
    start();
    design(rcCircuit());
    SIMMAIN* w = open();
    ASSERT_NE(w, nullptr);
    w->M_Sim_Click();
    frmSimAnalysis* f = FindAnalysisWindow(*w);
    ASSERT_NE(f, nullptr);
    f->SelectNode(QStringLiteral("DCSWEP"));
    forms::O2kGrid& g = *f->ogrdAnalysis;
    g.setFocus();
    g.setRow(5);  // the start cell, as a click on it leaves it
    type(*f, 5, QStringLiteral("0"));
    settle(2);
    ASSERT_EQ(g.Row(), 16);
    ASSERT_EQ(g.Col(), 1);
    const QRect cell = g.cellRect(16, 1);
    ASSERT_TRUE(g.viewport()->rect().contains(cell)) << "the mode cell is out of sight";
    const QImage shown = g.viewport()->grab(cell).toImage();
    EXPECT_EQ(shown.pixel(shown.width() * 3 / 4, 2) | 0xFF000000u, 0xFFFFFFEFu);
    f->cmdCancel->click();
    window().moduleHost().RouteCommand(QStringLiteral("O2KSIM"), QStringLiteral("O2KSIM,EX"));
    settle(20);
}

// Showing the general page hands its record to the engine as it is shown and marks the project changed;
// only when the page changed the record, an edit made there before the page came up was never marked.
TEST_F(AnalysisProgramTest, TheGeneralPageHandsItsRecordBackAndMarksTheProjectChanged) {
    start();
    design(rcCircuit());
    SIMMAIN* w = open();
    ASSERT_NE(w, nullptr);
    frmSimAnalysis* f = openSetUp(*w);
    ASSERT_NE(f, nullptr);
    mm::SimOption engine;
    mm::MM_SimOption_GetValue(engine);
    engine.iterLimit = 321;
    mm::MM_SimOption_SetValue(engine);
    std::memset(E_SysTable(18), 0, 4);
    clickNode(*f, "GENRAL");
    settle(2);
    ASSERT_EQ(f->CurrentPage, 0);
    EXPECT_EQ(f->ogrdAnalysis->TextMatrix(3, 1), QStringLiteral("321"));
    int32_t table = 0;
    std::memcpy(&table, E_SysTable(18), 4);
    EXPECT_EQ(table, 1);
    mm::SimOption back;
    mm::MM_SimOption_GetValue(back);
    EXPECT_EQ(back.iterLimit, 321);
    f->cmdCancel->click();
    window().moduleHost().RouteCommand(QStringLiteral("O2KSIM"), QStringLiteral("O2KSIM,EX"));
    settle(20);
}

// The set-up as typed stays through Accept, Save As, a restart and an open: a time of seven digits, a start
// frequency between whole numbers and the largest iteration limit come back as typed, not as their first six
// digits (1.23457m, 1.23457e+06, 2147480000).
TEST_F(AnalysisProgramTest, TheSetUpKeepsEveryDigitTypedThroughSaveAndReopen) {
    start();
    design(rcCircuit());
    SIMMAIN* w = open();
    ASSERT_NE(w, nullptr);
    frmSimAnalysis* f = openSetUp(*w);
    ASSERT_NE(f, nullptr);
    f->activateWindow();
    settle(2);
    const struct {
        const char* node;
        int row;
        const char* typed;
        std::function<double(const AnalysisRecords&)> field;
        double expected;
    } cells[] = {
        {"TRNSNT", 1, "1.2345678m", [](const AnalysisRecords& r) { return r.TDSim.timeLimit; },
         double(1.2345678e-3f)},
        {"ACSWEP", 1, "1234567.8", [](const AnalysisRecords& r) { return r.ACSim.startFreq; },
         double(1234567.8f)},
        {"GENRAL", 3, "2147483647", [](const AnalysisRecords& r) { return r.SimOption.iterLimit; },
         2147483647.0},
    };
    for (const auto& c : cells) {
        clickNode(*f, c.node);
        settle(2);
        testkit::clickCell(*f->ogrdAnalysis, c.row, 1);
        ASSERT_EQ(QApplication::focusWidget(), f->ogrdAnalysis->cellEditor()) << c.node;
        QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(c.typed));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(c.field(f->records), c.expected) << c.typed;
    }
    QTest::mouseClick(f->cmdAccept, Qt::LeftButton);
    settle(5);
    window().moduleHost().RouteCommand(QStringLiteral("O2KSIM"), QStringLiteral("O2KSIM,EX"));
    settle(20);

    const QString file = dataFolder() + QStringLiteral("/JOB/Einstellung-\u00FC.OPB");
    script.onFileDialog().answer(file);
    clickExplorerNode(QStringLiteral("OX3"));
    clickTask(QStringLiteral("TSK,8"));
    ASSERT_EQ(window().project().state().ProjectPath, file);
    script.onMessageBox(ui::containing(QStringLiteral("Exit"))).answer(ui::Answer::Yes);
    ASSERT_TRUE(exitProgram());
    start();
    script.onFileDialog().answer(file);
    clickTool(QStringLiteral("mnuOpendb"));
    ASSERT_EQ(window().project().state().ProjectPath, file);
    w = open();
    ASSERT_NE(w, nullptr);
    f = openSetUp(*w);
    ASSERT_NE(f, nullptr);
    for (const auto& c : cells) {
        clickNode(*f, c.node);
        settle(2);
        EXPECT_EQ(c.field(f->records), c.expected)
            << c.typed << " shown as " << f->ogrdAnalysis->TextMatrix(c.row, 1).toStdString();
    }
    f->cmdCancel->click();
    window().moduleHost().RouteCommand(QStringLiteral("O2KSIM"), QStringLiteral("O2KSIM,EX"));
    settle(20);
}

// A set-up accepted in the simulator stays when the SPICE editor opens on the circuit (its page shown asks
// the simulator to refresh, which restarts the engine from the design), and the editor's Temp Save keeps it
// in the backup as every save of the project does.
TEST_F(AnalysisProgramTest, TheSpiceEditorsRefreshAndTempSaveKeepTheSimulatorsSetUp) {
    start();
    design(rcCircuit());
    SIMMAIN* w = open();
    ASSERT_NE(w, nullptr);
    frmSimAnalysis* f = openSetUp(*w);
    ASSERT_NE(f, nullptr);
    clickNode(*f, "TRNSNT");
    settle(2);
    type(*f, 1, QStringLiteral("1.2345678m"));
    QTest::mouseClick(f->cmdAccept, Qt::LeftButton);
    settle(5);
    QTest::mouseClick(f->cmdCancel, Qt::LeftButton);
    settle(5);

    clickExplorerNode(QStringLiteral("OX4_1"));
    clickTask(QStringLiteral("TSK,24"));
    settle();
    forms::CommandBar* bar = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        for (forms::CommandBar* b : top->findChildren<forms::CommandBar*>())
            if (top->isVisible() && b->findTool(QStringLiteral("M_Tsave"))) bar = b;
    ASSERT_NE(bar, nullptr) << "the SPICE editor did not open";
    mm::TDSim held;
    mm::MM_TDSim_GetValue(held);
    EXPECT_EQ(held.timeLimit, 1.2345678e-3f) << "lost when the SPICE editor opened";
    testkit::toolClick(*bar, QStringLiteral("M_Tsave"));
    settle(5);
    const QString backup = dataFolder() + QStringLiteral("/JOB/Oxlen2K.TMP");
    ASSERT_TRUE(QFile::exists(backup));

    closeQuietly();
    ASSERT_GT(DB_LoadDataBase(QFile::encodeName(backup).constData()), 0);
    const int32_t object = OM_Object(DB_HierarchyMap(), 1);
    const int32_t map = object ? O_GetFileMap(object) : 0;
    const int32_t file = map ? OM_FindName(map, "MIXSIM_HIERMAP") : 0;
    ASSERT_GT(file, 0) << "the backup holds no set-up of the simulator";
    std::string text(size_t(FO_GetLength(object, file)), '\0');
    FO_Seek(object, file, 0, 0);
    ASSERT_EQ(FO_Read(object, file, text.data(), int32_t(text.size())), int32_t(text.size()));
    const size_t at = text.find("\ntimeLimit=");
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_EQ(std::stof(text.substr(at + 11)), 1.2345678e-3f) << text.substr(at, 40);
    DB_DiscardDataBase();
}

// Temp Load brings back the set-up its backup holds: a time limit accepted after the Temp Save is gone
// with the design it belonged to, never kept over the loaded one (and written into it at the next save).
TEST_F(AnalysisProgramTest, TempLoadBringsBackTheSetUpOfItsBackup) {
    start();
    design(rcCircuit());
    SIMMAIN* w = open();
    ASSERT_NE(w, nullptr);
    installFlatBuild(*cls());
    auto accepted = [&](const QString& limit) {
        frmSimAnalysis* f = openSetUp(*w);
        ASSERT_NE(f, nullptr);
        clickNode(*f, "TRNSNT");
        settle(2);
        type(*f, 1, limit);
        QTest::mouseClick(f->cmdAccept, Qt::LeftButton);
        settle(5);
        // Accept keeps the window open on the list of analyses: it is closed, as the user does.
        QTest::mouseClick(f->cmdCancel, Qt::LeftButton);
        settle(5);
        ASSERT_EQ(FindAnalysisWindow(*w), nullptr);
    };
    auto menu = [&](const char* name) {
        forms::Tool* t = w->atvSchema->findTool(QString::fromLatin1(name));
        ASSERT_NE(t, nullptr) << name;
        w->atvSchema->clickTool(*t);
        settle(20);
    };
    ASSERT_NO_FATAL_FAILURE(accepted(QStringLiteral("2m")));
    ASSERT_NO_FATAL_FAILURE(menu("M_Tsave"));
    ASSERT_NO_FATAL_FAILURE(accepted(QStringLiteral("3m")));
    mm::TDSim before;
    mm::MM_TDSim_GetValue(before);
    ASSERT_EQ(before.timeLimit, 3e-3f);
    script.onMessageBox(ui::containing("Load Temporary Backup")).answer(ui::Answer::Yes);
    script.setLenient(true);  // what the new preprocess says is answered by its default
    ASSERT_NO_FATAL_FAILURE(menu("M_TLoad"));
    settle(50);
    script.setLenient(false);
    w = cls() ? cls()->mainWindow() : nullptr;
    ASSERT_NE(w, nullptr);
    frmSimAnalysis* f = openSetUp(*w);
    ASSERT_NE(f, nullptr);
    clickNode(*f, "TRNSNT");
    settle(2);
    EXPECT_EQ(f->records.TDSim.timeLimit, 2e-3f) << f->ogrdAnalysis->TextMatrix(1, 1).toStdString();
    f->cmdCancel->click();
    window().moduleHost().RouteCommand(QStringLiteral("O2KSIM"), QStringLiteral("O2KSIM,EX"));
    settle(20);
}

// On the list of analyses a box whose analysis lacks its components sends the user to that analysis's
// page, unticked as well as ticked: unticking once went by without a word.
TEST_F(AnalysisProgramTest, AnAnalysisWithoutItsComponentsIsSaidWhenItsBoxIsUnticked) {
    start();
    design(rcCircuit());
    SIMMAIN* w = open();
    ASSERT_NE(w, nullptr);
    frmSimAnalysis* f = openSetUp(*w);
    ASSERT_NE(f, nullptr);
    const int32_t r1 = mm::testing::componentId("R1");
    struct Case {
        const char* what;
        int row;
        std::function<void(AnalysisRecords&, int32_t)> choose;  // the component chosen (0: none)
        const char* title;
        const char* text;
        int page;
    };
    const Case cases[] = {
        {"parameter", 2,
         [](AnalysisRecords& r, int32_t id) {
             r.ParamAnalysis.sweepVar = 0;
             r.ParamAnalysis.comp = id;
         },
         "Simulation Error", "Component for Parameter Analysis not selected !", 2},
        {"DC sweep", 4,
         [](AnalysisRecords& r, int32_t id) {
             r.DCSim.sweepVar1 = 0;
             r.DCSim.useComp2 = 0;
             r.DCSim.comp1 = id;
         },
         "DC Simulation Error", "Components for DC Analysis not selected !", 3},
        {"Monte Carlo", 6,
         [](AnalysisRecords& r, int32_t id) {
             r.MonteCarlo.useComp2 = 0;
             r.MonteCarlo.comp1 = id;
         },
         "Monte Carlo Simulation Error", "Component(s) for MonteCarlo Analysis not Selected !", 5},
    };
    forms::O2kGrid& g = *f->ogrdAnalysis;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clickNode(*f, "ANLYIS");
        settle(2);
        ASSERT_EQ(f->CurrentPage, 7);
        // Ticked with its component chosen; the choice then gone while the box stays ticked.
        c.choose(f->records, r1);
        if (!g.CellChecked(1, c.row)) testkit::simulateCheck(g, c.row, 1);
        ASSERT_TRUE(g.CellChecked(1, c.row));
        ASSERT_EQ(f->CurrentPage, 7);
        c.choose(f->records, 0);
        const size_t said = script.record().size();
        script.onMessageBox(ui::titled(QString::fromLatin1(c.title))).answer(ui::Answer::OK);
        testkit::simulateCheck(g, c.row, 1);
        settle(2);
        ASSERT_EQ(script.record().size(), said + 1);
        EXPECT_EQ(script.record().back().text, QString::fromLatin1(c.text));
        EXPECT_EQ(f->CurrentPage, c.page);
    }
    f->cmdCancel->click();
    window().moduleHost().RouteCommand(QStringLiteral("O2KSIM"), QStringLiteral("O2KSIM,EX"));
    settle(20);
}

}  // namespace
}  // namespace oxl::mixsim::testing
