// The simulator as its user meets it: the main program started through its own start-up, a small circuit of
// the engine's fixture in the open design with a page outline, the "Mixed-mode simulator" task clicked.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTextBrowser>
#include <QToolBar>
#include <cmath>
#include <map>
#include <numbers>

#include "mixsim/tests/sim_program_fixture.h"
#include "mixsim/window/SIMMAIN.h"
#include "mixsim/window/clsOxlsim.h"
#include "mixsim/window/sim_errors.h"
#include "mixsim/window/sim_settings.h"
#include "mixsim/window/test_points.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/numbers.h"
#include "platform/compat/paths.h"
#include "platform/engines/mixsim/multimeter.h"
#include "platform/engines/mixsim/oxlsim.h"
#include "platform/engines/mixsim/testing.h"
#include "platform/os/help.h"
#include "platform/os/keys.h"
#include "platform/os/platform.h"
#include "platform/shr/localisation.h"
#include "platform/shr/settings.h"
#include "platform/testkit/input.h"
#include "platform/testkit/planted.h"
#include "shared/family/hier_stack.h"
#include "shared/modwin/modwin.h"
#include "shared/modwin/tool_menus.h"
#include "shared/preview/oxl_preview.h"
#include "shared/services/help.h"
#include "shared/services/module_state.h"
#include "shared/services/query_dialog.h"

namespace oxl::mixsim::testing {
namespace {

std::vector<mm::testing::Part> divider() {
    return {{"V1", -10, {{"VDC", "10"}, {"VAC", "1"}}, {{"P", "IN"}, {"N", "SPL0"}}},
            {"R1", -1, {{"R", "1k"}}, {{"A", "IN"}, {"B", "OUT"}}},
            {"R2", -1, {{"R", "3k"}}, {{"A", "OUT"}, {"B", "SPL0"}}}};
}

class SimWindowTest : public SimProgramTest {
protected:
    void design(const std::vector<mm::testing::Part>& parts = divider(), bool withOutline = true) {
        SimProgramTest::design(parts, withOutline);
    }
    // The simulator opened over the design at a shown window's size (the layout gives the view its size) and
    // preprocessed through the fixture's flat build; nothing when either fails.
    SIMMAIN* openPreprocessed() {
        SIMMAIN* w = open();
        if (!w) return nullptr;
        w->resize(1000, 700);
        settle(50);
        installFlatBuild(*cls());
        return w->runPreprocess() ? w : nullptr;
    }
    // The program started on the divider design with the simulator preprocessed and shown.
    SIMMAIN* startShown() {
        start();
        design();
        SIMMAIN* w = openPreprocessed();
        if (!w) return nullptr;
        w->show();
        settle(20);
        return w;
    }
    // Ctrl+Home in the view, as the user shows the whole page.
    void showWholePage(SIMMAIN& w) {
        w.ViewPicture->setFocus();
        QTest::keyClick(w.ViewPicture, Qt::Key_Home, Qt::ControlModifier);
        settle(20);
    }
    void route(const QString& command) {
        window().moduleHost().RouteCommand(QStringLiteral("O2KSIM"), command);
    }
    QString settingOf(const char* section, const char* key) {
        shr::SettingsService s;
        s.SetFileName(settingsFile());
        return s.ReadSetting(QString::fromLatin1(key), QString::fromLatin1(section), QStringLiteral("?"));
    }
    QString status(SIMMAIN& w) { return w.statusText().trimmed(); }
    // A pin of a fixture component (entry e from 1): the component at (k x pitch, pitch), entries 0.254 mm
    // apart.
    std::pair<int32_t, int32_t> pin(const char* component, int entry) {
        KComponentRecord rec{};
        EXPECT_GT(C_ReadComponent(mm::testing::componentId(component), rec), 0);
        return {rec.x + (entry - 1) * 25400, rec.y};
    }
    void click(SIMMAIN& w, std::pair<int32_t, int32_t> at, std::pair<int32_t, int32_t> release) {
        w.ExecFunctionTool(at.first, at.second);
        if (w.PointerOperation != 0) FinishPointerOperation(w, release.first, release.second);
    }
    void chooseTool(SIMMAIN& w, int tool, std::initializer_list<int> options) {
        w.SelectFunctionTool(tool);
        for (forms::Tool* t : w.menus.optionTools)
            if (t) t->setChecked(false);
        for (int o : options) w.menus.optionTools[size_t(o)]->setChecked(true);
    }
    void close() {
        route(QStringLiteral("O2KSIM,EX"));
        settle(20);
    }
};

TEST_F(SimWindowTest, TheTaskOpensThePagePublishesTheStateAndExitShutsDownOnce) {
    start();
    design();
    SIMMAIN* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->caption(), QStringLiteral("Oxlen 2000 - Mixed Mode Simulator (CIRCUIT: MAIN)"));
    EXPECT_FALSE(shared::KernelString(QStringLiteral("O2KSIM")).isEmpty());
    for (const char* band : {"B_Standard", "B_Pages", "B_Position", "B_View", "B_Progress", "FunctionTools",
                             "OptionTools", "SB_Redraw", "SB_Grids", "SB_Units", "SB_Coordinates",
                             "SB_Properties", "SB_FunctionToolsProp", "SB_OptionToolsProp"})
        EXPECT_NE(w->atvSchema->band(QString::fromLatin1(band)), nullptr) << band;
    forms::Band* fn = w->atvSchema->band(QStringLiteral("FunctionTools"));
    EXPECT_EQ(fn->toolCount(), 11);
    // The group name from the profile, " TOOLS" once.
    EXPECT_EQ(fn->caption(), QStringLiteral("MIXED-MODE SIMULATION TOOLS"));
    EXPECT_EQ(fn->toolAt(0)->name(), QStringLiteral("3000"));
    EXPECT_TRUE(w->atvSchema->findTool(QStringLiteral("ATB_Snap"))->checked());
    EXPECT_EQ(shared::KernelString(QStringLiteral("DCSWEEP")), QStringLiteral("0"));
    EXPECT_TRUE(w->atvSchema->findTool(QStringLiteral("ATB_XPos"))->caption().isEmpty());
    // The start-up preprocess of the circuit part ran on the fixture's divider.
    EXPECT_GT(w->paintCount, 0);
    EXPECT_EQ(status(*w), QStringLiteral("Preprocess completed"));

    QSignalSpy shutdown(w, &SIMMAIN::NotifyClass);
    close();
    EXPECT_EQ(module(), nullptr);
    EXPECT_TRUE(shared::KernelString(QStringLiteral("O2KSIM")).isEmpty());
    int shutdowns = 0;
    for (const auto& args : shutdown)
        if (args.at(1).toString() == u"SHUTDOWN") ++shutdowns;
    EXPECT_EQ(shutdowns, 1);
}

TEST_F(SimWindowTest, NoDesignAndNoOutlineEndTheStartAndLeaveTheSettings) {
    start();
    window().context().settings().WriteSetting(QStringLiteral("VIEW"), QStringLiteral("MIXSIM"),
                                               QStringLiteral("1,1,1,0,0,0,0,-1,0"));
    window().context().settings().WriteSetting(QStringLiteral("ZOOM"), QStringLiteral("MIXSIM"),
                                               QStringLiteral("4"));
    const QString view = settingOf("MIXSIM", "VIEW"), zoom = settingOf("MIXSIM", "ZOOM");
    ASSERT_EQ(zoom, QStringLiteral("4"));
    // A page without an outline: 99701, nothing written.
    design(divider(), false);
    script.onMessageBox(ui::containing("Format Outline undefined")).answer(ui::Answer::OK);
    SIMMAIN* w = open();
    settle(20);
    EXPECT_TRUE(w == nullptr || w->isUnloaded());
    EXPECT_EQ(module(), nullptr);
    EXPECT_EQ(settingOf("MIXSIM", "VIEW"), view);
    EXPECT_EQ(settingOf("MIXSIM", "ZOOM"), zoom);
    // No open design: 991254, nothing written.
    DB_DiscardDataBase();
    script.onMessageBox(ui::containing("Start Main Oxlen 2000 Application")).answer(ui::Answer::OK);
    clickTask(QStringLiteral("TSK,23"));
    settle(20);
    EXPECT_EQ(module(), nullptr);
    EXPECT_EQ(settingOf("MIXSIM", "VIEW"), view);
    EXPECT_EQ(settingOf("MIXSIM", "ZOOM"), zoom);
    EXPECT_TRUE(shared::KernelString(QStringLiteral("O2KSIM")).isEmpty());
}

TEST_F(SimWindowTest, TheStartUpClosesAnOpenPageOutlineAndLeavesAnIntactOneAlone) {
    start();
    design();
    const int32_t outline = -100 - DB_CurPage();
    auto records = [&] {
        std::vector<KBranchPointRecord> out;
        KBranchRecord b{};
        if (!B_ReadBranch(outline, b)) return out;
        for (int32_t i = 1; i <= b.recordCount; ++i) {
            KBranchPointRecord r{};
            B_ReadRecord(outline, i, r);
            out.push_back(r);
        }
        return out;
    };
    const auto intact = records();
    ASSERT_EQ(intact.size(), 5u);
    SIMMAIN* w = open();
    ASSERT_NE(w, nullptr);
    const auto after = records();
    ASSERT_EQ(after.size(), 5u);
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(after[i].ref, intact[i].ref) << i;
    close();
    // The closing corner missing: the outline is built again, closed, with its status word.
    ASSERT_NE(B_DeleteRecord(outline, 5), 0);
    ASSERT_NE(O_Mask(B_Branch(outline), 0x40, 0x40), 0);
    KBranchRecord before{};
    ASSERT_NE(B_ReadBranch(outline, before), 0);
    w = open();
    ASSERT_NE(w, nullptr);
    const auto repaired = records();
    ASSERT_EQ(repaired.size(), 5u);
    EXPECT_EQ(repaired.front().ref, repaired.back().ref);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(repaired[i].x, intact[i].x) << i;
        EXPECT_EQ(repaired[i].y, intact[i].y) << i;
    }
    KBranchRecord now{};
    ASSERT_NE(B_ReadBranch(outline, now), 0);
    EXPECT_EQ(now.status, before.status);
    // The old corner junctions went with the old outline.
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(J_Junction(intact[i].ref), 0) << i;
    close();
}

TEST_F(SimWindowTest, TheCommandTable) {
    start();
    design();
    SIMMAIN* w = open();
    ASSERT_NE(w, nullptr);
    const int painted = w->paintCount;
    route(QStringLiteral("O2KSIM,RD"));
    EXPECT_GT(w->paintCount, painted);
    // Targets and verbs are compared exactly: wrong case is ignored.
    const int before = w->paintCount;
    route(QStringLiteral("o2ksim,RD"));
    route(QStringLiteral("ALL,RD"));
    route(QStringLiteral("O2KSIM,rd"));
    EXPECT_EQ(w->paintCount, before);
    route(QStringLiteral("All,RD"));
    EXPECT_GT(w->paintCount, before);
    route(QStringLiteral("O2KSIM,MX"));
    EXPECT_EQ(w->windowState(), forms::WindowState::Maximised);
    route(QStringLiteral("O2KSIM,MN"));
    EXPECT_EQ(w->windowState(), forms::WindowState::Minimised);
    route(QStringLiteral("O2KSIM,DF"));
    EXPECT_EQ(w->windowState(), forms::WindowState::Normal);
    // FS centres on the point of the current circuit and page; another circuit is ignored.
    route(QStringLiteral("O2KSIM,FS,1000,2000,1,%1").arg(DB_CurPage()));
    EXPECT_EQ(w->view.ViewOriginX, 1000);
    EXPECT_EQ(w->view.ViewOriginY, -2000);
    route(QStringLiteral("O2KSIM,FS,5000,6000,7,%1").arg(DB_CurPage()));
    EXPECT_EQ(w->view.ViewOriginX, 1000);
    // BS zooms on the block and keeps the window's own box.
    w->view.BoxWidth = 11;
    const int32_t zoom = w->view.ViewZoom;
    route(QStringLiteral("O2KSIM,BS,%1,%2,0,0,%1,%2,1,%3").arg(10 * kStep).arg(5 * kStep).arg(DB_CurPage()));
    EXPECT_NE(w->view.ViewZoom, zoom);
    EXPECT_EQ(w->view.BoxWidth, 11);
    // Fields 3 and 4 are the block's extent, 5 and 6 its end corner, 7 and 8 its start corner: the view
    // centres on the middle of the block, the size taken from the two corners.
    const int32_t anchor = w->view.BoxAnchorX;
    route(QStringLiteral("O2KSIM,BS,0,0,%1,%2,%3,%4,1,%5")
              .arg(2 * kStep)
              .arg(kStep)
              .arg(12 * kStep)
              .arg(7 * kStep)
              .arg(DB_CurPage()));
    EXPECT_EQ(w->view.ViewOriginX, 7 * kStep);
    EXPECT_EQ(w->view.ViewOriginY, -4 * kStep);
    EXPECT_EQ(w->view.BoxWidth, 11);
    EXPECT_EQ(w->view.BoxAnchorX, anchor);
    // UP and UP,UNDO restart the engine and redraw; UNDO does not read the design again.
    const int paintsBeforeUp = w->paintCount;
    route(QStringLiteral("O2KSIM,UP"));
    route(QStringLiteral("O2KSIM,UP,UNDO"));
    EXPECT_GT(w->paintCount, paintsBeforeUp);
    EXPECT_FALSE(w->isUnloaded());
    // LZ into a language folder without the menu profile closes the window.
    const QString language = shared::KernelPath(QStringLiteral("LANGUAGEPATH"));
    QDir(home()).mkpath(QStringLiteral("nolang"));
    shared::SetKernelPath(QStringLiteral("LANGUAGEPATH"), QDir(home()).filePath(QStringLiteral("nolang")));
    script.onMessageBox(ui::containing("Can't read file")).answer(ui::Answer::OK);
    script.onMessageBox(ui::containing("Cant Read Menu Profile")).answer(ui::Answer::OK);
    route(QStringLiteral("O2KSIM,LZ"));
    settle(20);
    EXPECT_EQ(module(), nullptr);
    shared::SetKernelPath(QStringLiteral("LANGUAGEPATH"), language);
}

// A language change (the main program's "LZ" to every module) relabels the tools and bands from the new
// localisation table without rebuilding them; texts the table lacks stay English, and the two run-time bands
// read their generic names until the function tools are next built.
TEST_F(SimWindowTest, ALanguageReloadRelabelsTheToolsAndBands) {
    start();
    design();
    SIMMAIN* w = open();
    ASSERT_NE(w, nullptr);
    const auto german = switchLanguage(
        QStringLiteral("SIMFSI.MEN"),
        "O2KLOCAL 1\n48155\tGenauigkeit\n13224\tGenauigkeit w\xc3\xa4hlen\n13237\tLinienraster\n"
        "13238\tLinienraster w\xc3\xa4hlen\n2732\tZoll\n13289\tTooltip zeigen\n991252\tStandardleiste\n"
        "13512\tSchaltplanansicht\n1051\tPosition (de)\n13247\tSeiten\n13539\tFunktionswerkzeuge\n"
        "13511\tOptionswerkzeuge\n");
    ASSERT_NE(german, nullptr);
    forms::Tool* zoom = w->atvSchema->findTool(QStringLiteral("ATB_ZoomValue"));
    ASSERT_NE(zoom, nullptr);
    EXPECT_EQ(zoom->toolTip(), QStringLiteral("Precision"));
    window().moduleHost().NotifyAll(QStringLiteral("LZ"));
    settle(20);
    ASSERT_NE(module(), nullptr);
    ASSERT_FALSE(w->isUnloaded());
    struct ToolCase {
        const char* tool;
        const char* caption;  // null: not looked at
        const char* tip;
        const char* description;
    } tools[] = {
        {"ATB_ZoomValue", nullptr, "Genauigkeit", "Genauigkeit w\u00e4hlen"},
        {"ATB_Grid1", "Linienraster", nullptr, "Linienraster w\u00e4hlen"},
        {"ATB_Inches", "Zoll", nullptr, "View units in inches"},
        {"ATB_ToolTip", "Display Tool Tip", "ToolTip", "Tooltip zeigen"},
        {"ATB_PagesValue", nullptr, "Seiten", "Select/Display current page"},
        {"ATB_ZoomUp", nullptr, "Zoom up", "Increase current precision"},
    };
    for (const ToolCase& c : tools) {
        forms::Tool* t = w->atvSchema->findTool(QString::fromLatin1(c.tool));
        ASSERT_NE(t, nullptr) << c.tool;
        if (c.caption) {
            EXPECT_EQ(t->caption(), QString::fromUtf8(c.caption)) << c.tool;
        }
        if (c.tip) {
            EXPECT_EQ(t->toolTip(), QString::fromUtf8(c.tip)) << c.tool;
        }
        EXPECT_EQ(t->description(), QString::fromUtf8(c.description)) << c.tool;
    }
    const std::pair<const char*, const char*> bands[] = {
        {"B_Standard", "Standardleiste"},        {"B_View", "Schaltplanansicht"},
        {"B_Position", "Position (de)"},         {"B_Pages", "Seiten"},
        {"FunctionTools", "Funktionswerkzeuge"}, {"OptionTools", "Optionswerkzeuge"},
    };
    for (const auto& [band, caption] : bands)
        EXPECT_EQ(w->atvSchema->band(QString::fromLatin1(band))->caption(), QString::fromUtf8(caption))
            << band;
    // The function tools were built again from the new folder's profile.
    EXPECT_EQ(w->atvSchema->band(QStringLiteral("FunctionTools"))->toolCount(), 11);
    close();
}

// View, Calibrate Ruler, Custom...: the step is asked for with the current step and a list of steps; 1 to 10
// is taken, as the prompt says; anything else (0.5, 12, 0, no number) says "Out of Range" and keeps the step.
TEST_F(SimWindowTest, TheCustomRulerStepTakesOneToTenAsItsPromptSays) {
    start();
    design();
    SIMMAIN* w = open();
    ASSERT_NE(w, nullptr);
    struct Case {
        const char* answer;
        double step;
        bool refused;
    };
    const Case cases[] = {{"4", 4, false},    {"12", 4, true},     {"0.5", 4, true},    {"", 4, false},
                          {"ten", 4, true},   {"0", 4, true},      {"-3", 4, true},     {"10", 10, false},
                          {"10.1", 10, true}, {"2,5", 2.5, false}, {"0.99", 2.5, true}, {"1", 1, false},
                          {"1k", 1, true},    {"5 2", 1, true}};
    for (const Case& c : cases) {
        const double before = w->module().view.CustomRulerCalibration;
        script.onModalForm(QStringLiteral("Oxlquery"), [&c, before](QWidget& d) {
            auto& q = dynamic_cast<shared::Oxlquery&>(d);
            EXPECT_EQ(q.lblPrompt->text(), QStringLiteral("Set ruler calibration : (Range = 1 to 10)"));
            EXPECT_EQ(q.cboCombo->currentText(), compat::CStr(before));
            QStringList list;
            for (int i = 0; i < q.cboCombo->count(); ++i) list << q.cboCombo->itemText(i);
            for (const char* choice : {"1", "1.5", "2", "2.5", "5"})
                EXPECT_TRUE(list.contains(QLatin1String(choice))) << choice;
            testkit::typeInto(q.cboCombo, QString::fromLatin1(c.answer));
            q.cmdAccept_Click();
        });
        if (c.refused)
            script.onMessageBox(ui::containing("Out of Range(Range = 1 to 10)  ")).answer(ui::Answer::OK);
        w->MenuClick(QStringLiteral("mnuCalRulerType3"));
        EXPECT_EQ(w->module().view.RulerType, 3) << c.answer;
        EXPECT_DOUBLE_EQ(w->module().view.CustomRulerCalibration, c.step) << c.answer;
        EXPECT_TRUE(script.pending().isEmpty())
            << c.answer << ": " << script.pending().join(u';').toStdString();
    }
    EXPECT_TRUE(w->atvSchema->findTool(QStringLiteral("mnuCalRulerType3"))->checked());
    // Another type asks nothing and leaves the step as it is.
    w->MenuClick(QStringLiteral("mnuCalRulerType1"));
    EXPECT_EQ(w->module().view.RulerType, 1);
    EXPECT_DOUBLE_EQ(w->module().view.CustomRulerCalibration, 1);
    EXPECT_TRUE(w->atvSchema->findTool(QStringLiteral("mnuCalRulerType1"))->checked());
    EXPECT_FALSE(w->atvSchema->findTool(QStringLiteral("mnuCalRulerType3"))->checked());
    EXPECT_TRUE(script.pending().isEmpty()) << script.pending().join(u';').toStdString();
    // With the rulers shown, a new style takes the old rulers off and draws its own without a repaint; the
    // item names its help topic.
    ASSERT_TRUE(w->module().view.RulerOn);
    w->RedrawView();
    const int paints = w->paintCount;
    w->MenuClick(QStringLiteral("mnuCalRulerType0"));
    EXPECT_EQ(w->module().view.RulerType, 0);
    EXPECT_EQ(w->paintCount, paints);
    EXPECT_EQ(w->context().helpContext, shared::HelpContextNumber(2, 2, 1, 0));
    close();
}

// The window comes back where and as large as it was closed: reopened five times, and after a restart of
// the program.
TEST_F(SimWindowTest, TheWindowReopensWhereItWasClosed) {
    start();
    design();
    SIMMAIN* w = open();
    ASSERT_NE(w, nullptr);
    // Across the work area, lower and shorter than where it opens at first. The screen of the tests is
    // narrower than the window's tools: the first reopen holds the window on it, and from then on every
    // reopen, and a restart, gives that same frame.
    const QRect area = session->platform().workAreaPixels();
    w->setGeometry(area.left() + 2, area.top() + area.height() / 6, area.width() - 4, area.height() * 3 / 5);
    settle(10);
    close();
    w = open();
    ASSERT_NE(w, nullptr);
    settle(10);
    EXPECT_TRUE(area.contains(w->frameGeometry()));
    const QRect placed = w->frameGeometry();
    struct Cycle {
        const char* what;
        bool restart;
    } cycles[] = {{"reopened", false},   {"reopened twice", false}, {"reopened three times", false},
                  {"four times", false}, {"five times", false},     {"after a restart", true}};
    for (const Cycle& c : cycles) {
        SCOPED_TRACE(c.what);
        close();
        if (c.restart) {
            script.onMessageBox(ui::containing("Exit Oxlen 2000")).answer(ui::Answer::Yes);
            ASSERT_TRUE(exitProgram());
            start();
            design();
        }
        w = open();
        ASSERT_NE(w, nullptr);
        settle(10);
        EXPECT_EQ(w->frameGeometry(), placed);
    }
    close();
}

// The status bar's "Esc" ends a running pointer operation as the Esc key does; the busy panel rests on its
// normal picture.
TEST_F(SimWindowTest, TheStatusBarEscPanelCancelsAPointerOperation) {
    start();
    design();
    SIMMAIN* w = open();
    ASSERT_NE(w, nullptr);
    w->resize(1000, 700);
    settle(20);
    const QImage normal(QCoreApplication::applicationDirPath() + QStringLiteral("/pictures/ST_NORMAL.png"));
    ASSERT_FALSE(normal.isNull());
    EXPECT_EQ(
        w->staMessage->panel(QStringLiteral("BUSY"))->Picture().toImage().convertToFormat(normal.format()),
        normal);
    forms::StatusBar::Panel* esc = w->staMessage->panel(QStringLiteral("ESC"));
    ASSERT_NE(esc, nullptr);
    EXPECT_EQ(esc->Text(), QStringLiteral("Esc"));
    w->MenuClick(QStringLiteral("ATB_BlockZoom"));
    QTest::mouseClick(w->ViewPicture, Qt::LeftButton, {}, QPoint(120, 100));
    ASSERT_EQ(w->PointerOperation, 99);
    QTest::mouseClick(esc->label(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(w->PointerOperation, 0);
    EXPECT_EQ(esc->label()->frameShadow(), QFrame::Sunken);
    QTest::mouseClick(w->staMessage->panel(QStringLiteral("MSG"))->label(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(esc->label()->frameShadow(), QFrame::Raised);
    close();
}

TEST_F(SimWindowTest, SettingsAndPlacementSurviveACloseAndReopen) {
    start();
    design();
    SIMMAIN* w = open();
    ASSERT_NE(w, nullptr);
    w->MenuClick(QStringLiteral("M_Mm"));
    w->MenuClick(QStringLiteral("M_Nodes"));
    w->MenuClick(QStringLiteral("M_PageO"));
    w->MenuClick(QStringLiteral("mnuCalRulerType2"));
    w->view.ZoomFactor = 3;
    w->move(40, 30);
    w->resize(1100, 760);
    const QRect placed = w->geometry();
    close();
    EXPECT_EQ(settingOf("MIXSIM", "UNIT"), QStringLiteral("1"));
    EXPECT_EQ(settingOf("MIXSIM", "VIEW"), QStringLiteral("1,1,0,0,0,0,0,0,0"));
    EXPECT_EQ(settingOf("MIXSIM", "ZOOM"), QStringLiteral("3"));
    EXPECT_EQ(settingOf("MIXSIM", "RULER_TYPE"), QStringLiteral("2"));
    w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->view.DisplayUnit, 1);
    EXPECT_EQ(w->module().view.NodesOn, 1);
    EXPECT_EQ(w->module().view.PageOutlineOn, 0);
    EXPECT_EQ(w->module().view.RulerType, 2);
    EXPECT_DOUBLE_EQ(w->view.ZoomFactor, 3);
    EXPECT_TRUE(w->atvSchema->findTool(QStringLiteral("M_Mm"))->checked());
    EXPECT_TRUE(w->atvSchema->findTool(QStringLiteral("mnuCalRulerType2"))->checked());
    // The kept placement comes back held inside the work area; the frame's height includes the title bar,
    // which the offscreen platform does not draw.
    const QRect expected = shared::ClampFrameToWorkArea(placed, os::Platform::current().workAreaPixels());
    EXPECT_NEAR(w->geometry().width(), expected.width(), 8);
    EXPECT_NEAR(w->geometry().height(), expected.height(), 38);
    close();
}

// Keeps out the system unit of the options dialog being written back as the simulator's own unit: switched
// off again, the simulator opened in the system's unit instead of the one its user chose.
TEST_F(SimWindowTest, TheSystemUnitNeverOverwritesTheSimulatorsOwnUnit) {
    start();
    design();
    const auto write = [this](const char* section, const char* key, const char* value) {
        shr::SettingsService s;
        s.SetFileName(settingsFile());
        s.WriteSetting(QString::fromLatin1(section), QString::fromLatin1(key), QString::fromLatin1(value));
    };
    const struct {
        const char *system, *own;
        int shown;         // the unit the simulator opens in
        const char* pick;  // a unit chosen in the window, or none
        const char* kept;  // the simulator's own unit after it closed
    } cases[] = {
        {"1,1", "0", 1, nullptr, "0"}, {"1,0", "1", 0, nullptr, "1"}, {"0,1", "0", 0, nullptr, "0"},
        {"0,0", "1", 1, nullptr, "1"}, {"1,0", "0", 0, "M_Mm", "1"},  {"1,1", "1", 1, "M_Inches", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.system) + " / " + c.own + " / " + (c.pick ? c.pick : "-"));
        write("UNIT", "SYSTEM", c.system);
        write("UNIT", "MIXSIM", c.own);
        SIMMAIN* w = open();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->view.DisplayUnit, c.shown);
        EXPECT_EQ(w->atvSchema->findTool(QStringLiteral("M_Mm"))->checked(), c.shown == 1);
        if (c.pick) w->MenuClick(QString::fromLatin1(c.pick));
        close();
        EXPECT_EQ(settingOf("MIXSIM", "UNIT"), QString::fromLatin1(c.kept));
        EXPECT_EQ(settingOf("SYSTEM", "UNIT"), QString::fromLatin1(c.system));
    }
}

TEST_F(SimWindowTest, TheFunctionScanListsTheLibrariesByNumber) {
    const auto functions = ScanSimFunctions(kLib);
    ASSERT_GT(functions.size(), 10u);
    EXPECT_EQ(functions[0].Number, 0);  // the placeholder
    EXPECT_TRUE(functions[0].Text.empty());
    for (size_t i = 2; i < functions.size(); ++i) EXPECT_LE(functions[i - 1].Number, functions[i].Number);
    EXPECT_EQ(functions[1].LibraryFile, "STANDARD.SFL");
    QTemporaryDir empty;
    EXPECT_EQ(ScanSimFunctions(empty.path()).size(), 1u);
    EXPECT_EQ(ScanSimFunctions(QDir(empty.path()).filePath(QStringLiteral("missing"))).size(), 1u);
    EXPECT_EQ(ScanSimFunctions(QString()).size(), 1u);
}

TEST_F(SimWindowTest, TheMenuProfileShowsEveryToolTheExecutorActsOn) {
    const QString file = QStringLiteral(OXL_SOURCE_DIR "/data/program/COUNTRY/English/SIMFSI.MEN");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QStringList lines;
    for (const QByteArray& l : f.readAll().split('\n')) lines << QString::fromLatin1(l).trimmed();
    shared::FunctionSetTable sets;
    QString error;
    ASSERT_TRUE(shared::ParseMenuProfile(lines, sets, error)) << error.toStdString();
    // Tools 0 to 10 of group 1 and the options the executor reads.
    for (int t = 0; t <= 10; ++t) EXPECT_NE(sets[1].Tools[size_t(t)].Shown, 0) << t;
    const std::vector<std::pair<int, int>> options = {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}, {2, 2},
                                                      {2, 3}, {3, 0}, {3, 1}, {3, 2}, {4, 0}, {4, 9}, {5, 0},
                                                      {5, 6}, {7, 0}, {7, 1}, {7, 3}, {7, 4}, {8, 0}, {8, 1}};
    for (const auto& [t, o] : options)
        EXPECT_NE(sets[1].Tools[size_t(t)].Options[size_t(o)].Shown, 0) << t << "," << o;
}

// The function and option tools show pictures of their own (drawn into the program's pictures folder),
// not only captions: each shown tool has one, the sign keeps its transparent margin, and the tools of one
// band differ from one another.
TEST_F(SimWindowTest, EveryShownToolAndOptionHasAPictureOfItsOwn) {
    start();
    design();
    SIMMAIN* w = open();
    ASSERT_NE(w, nullptr);
    ASSERT_FALSE(w->menus.functionStrip.isNull());
    ASSERT_FALSE(w->menus.optionStrips[1].isNull());
    const QRgb transparent = qRgb(192, 192, 192);
    // A 16 x 16 picture with a sign inside its one-pixel transparent margin.
    auto signed_ = [&](const QImage& p) {
        if (p.isNull() || p.size() != QSize(16, 16)) return false;
        bool sign = false;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const bool margin = x == 0 || y == 0 || x == 15 || y == 15;
                const bool clear = (p.pixel(x, y) | 0xFF000000) == transparent;
                if (margin && !clear) return false;
                sign = sign || !clear;
            }
        return sign;
    };
    const shared::FunctionSetRec& set = w->menus.sets[1];
    std::vector<QImage> functions;
    for (int t = 0; t <= 10; ++t) {
        forms::Tool* tool = w->menus.functionTools[size_t(t)];
        ASSERT_NE(tool, nullptr);
        if (!tool->visible()) continue;
        EXPECT_FALSE(tool->action()->icon().isNull()) << "tool " << t;
        const QImage p = shared::ToolMenus::ToolPicture(w->menus.functionStrip, set.FirstPicture + t);
        EXPECT_TRUE(signed_(p)) << "tool " << t;
        for (const QImage& other : functions) EXPECT_NE(p, other) << "tool " << t;
        functions.push_back(p);
    }
    EXPECT_GE(functions.size(), 10u);
    for (int t = 0; t <= 10; ++t) {
        w->SelectFunctionTool(t);
        std::vector<QImage> options;
        for (int o = 0; o < 10; ++o) {
            forms::Tool* option = w->menus.optionTools[size_t(o)];
            if (!option || !option->visible()) continue;
            EXPECT_FALSE(option->action()->icon().isNull()) << t << "," << o;
            const QImage p = shared::ToolMenus::ToolPicture(w->menus.optionStrips[1],
                                                            set.Tools[size_t(t)].FirstOptionPicture + o);
            EXPECT_TRUE(signed_(p)) << t << "," << o;
            for (const QImage& other : options) EXPECT_NE(p, other) << t << "," << o;
            options.push_back(p);
        }
    }
    close();
}

TEST_F(SimWindowTest, TestPointsAndMarkersArePlacedMovedDeletedAndRead) {
    start();
    design();
    clickExplorerNode(QStringLiteral("OX4_1"));
    clickTask(QStringLiteral("TSK,23"));
    settle();
    ASSERT_NE(cls(), nullptr);
    SIMMAIN* w = cls()->mainWindow();
    ASSERT_NE(w, nullptr);
    installFlatBuild(*cls());
    ASSERT_TRUE(w->runPreprocess()) << status(*w).toStdString();
    EXPECT_EQ(status(*w), QStringLiteral("Preprocess completed"));
    EXPECT_EQ(DB_CurHier(), 1);

    // A test point on the divider's middle net (R2's pin A), a waveform marker on R1's pin B, a reference
    // marker, a preset marker and the reference point.
    chooseTool(*w, 2, {0});
    click(*w, pin("R2", 1), {pin("R2", 1).first + kStep / 2, pin("R2", 1).second + kStep / 2});
    ASSERT_EQ(mm::MM_TpCount(), 1);
    chooseTool(*w, 3, {0});
    click(*w, pin("R1", 2), {pin("R1", 2).first, pin("R1", 2).second + kStep});
    chooseTool(*w, 4, {1});
    click(*w, pin("V1", 1), {pin("V1", 1).first, pin("V1", 1).second + kStep});
    chooseTool(*w, 5, {3});
    click(*w, pin("R1", 1), {pin("R1", 1).first, pin("R1", 1).second - kStep});
    chooseTool(*w, 9, {});
    click(*w, pin("R2", 2), {5 * kStep, 5 * kStep});
    ASSERT_EQ(mm::MM_TpCount(), 5);
    ReloadTestPoints(*w);
    EXPECT_EQ(w->tps.list[0].kind, 0x4080);
    EXPECT_EQ(w->tps.list[1].kind, 0x480);
    EXPECT_EQ(w->tps.list[2].kind, 0x802);
    EXPECT_EQ(w->tps.list[3].kind, 0x1046);
    EXPECT_EQ(w->tps.list[4].kind, 0x10);
    EXPECT_EQ(ReferencePoint(w->tps, DB_CurPage()).x, 5 * kStep);

    // Move the waveform marker by a click inside its frame.
    const TestPoint marker = w->tps.list[1];
    chooseTool(*w, 7, {});
    click(*w, {marker.x, marker.y}, {pin("R1", 2).first + 2 * kStep / 10, pin("R1", 2).second});
    ReloadTestPoints(*w);
    EXPECT_EQ(w->tps.list[1].x, pin("R1", 2).first + 2 * kStep / 10);

    // Delete the preset marker (the question answered), a block around the reference point, then all.
    chooseTool(*w, 8, {});
    const TestPoint preset = w->tps.list[3];
    script.onMessageBox(ui::containing("Preset marker")).answer(ui::Answer::Yes);
    w->ExecFunctionTool(preset.x, preset.y);
    EXPECT_EQ(mm::MM_TpCount(), 4);
    chooseTool(*w, 8, {0});
    script.onMessageBox(ui::containing("Delete Block")).answer(ui::Answer::Yes);
    click(*w, {4 * kStep, 4 * kStep}, {7 * kStep, 7 * kStep});
    EXPECT_EQ(mm::MM_TpCount(), 3);

    // A bias point: the test point's label shows the divider's voltage (10 V x 3k / 4k), the value tool
    // writes it to the status line, and the recorded values round-trip through a ".TPS" file.
    ASSERT_EQ(mm::MM_BPSimulation(), 1);
    w->TestPointValuesRecorded = true;
    const TestPoint tp = w->tps.list[0];
    chooseTool(*w, 6, {});
    w->ExecFunctionTool(tp.x, tp.y);
    EXPECT_TRUE(status(*w).startsWith(QStringLiteral("7.5"))) << status(*w).toStdString();
    chooseTool(*w, 2, {0});
    mm::ProbeRecord probe;
    probe.x = pin("R2", 1).first;
    probe.y = pin("R2", 1).second;
    probe.kind = 0x4080;
    probe.pickDistance = 25400;
    ASSERT_EQ(mm::MM_CheckTp(probe), 1);
    EXPECT_NE(probe.label.find("= 7.5"), std::string::npos) << probe.label;
    const QString tps = QDir(home()).filePath(QStringLiteral("values.TPS"));
    script.onFileDialog().answer(tps);
    w->MenuClick(QStringLiteral("M_FileViews"));
    QFile saved(tps);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray text = saved.readAll();
    EXPECT_TRUE(text.startsWith("OXTPS 1")) << text.toStdString();
    EXPECT_TRUE(text.contains("7.5")) << text.toStdString();
    saved.close();
    script.onFileDialog().answer(tps);
    w->MenuClick(QStringLiteral("M_Fview"));
    w->ExecFunctionTool(tp.x, tp.y);
    chooseTool(*w, 6, {});
    w->ExecFunctionTool(tp.x, tp.y);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_GT(saved.readAll().count("7.5"), text.count("7.5"));
    saved.close();

    script.onMessageBox(ui::containing("Delete All Testpoints")).answer(ui::Answer::Yes);
    chooseTool(*w, 8, {});
    w->menus.optionTools[1]->setChecked(true);
    OptionToolChosen(*w, 1);
    EXPECT_EQ(mm::MM_TpCount(), 0);
    close();
}

TEST_F(SimWindowTest, ASubCircuitIsEnteredAndLeftThroughTheHierarchyStack) {
    start();
    design();
    const int32_t sub = DB_CreateHierarchy(0, "SUBCKT");
    ASSERT_GT(sub, 1);
    DB_SetCurHier(sub);
    ASSERT_GT(DB_CreatePage(0, "SUBPAGE"), 0);
    DB_SetCurHier(1);
    DB_SetCurPage(1);
    const int32_t r1 = mm::testing::componentId("R1");
    const int32_t tag = I_MakeText(0, 0, 0, 0, 0, "X,SUBCKT,hierarchy", 32, 32, 0);
    ASSERT_NE(OA_Insert(C_CompTextArray(r1), tag, 1), 0);
    SIMMAIN* w = open();
    ASSERT_NE(w, nullptr);
    QSignalSpy sent(w, &SIMMAIN::NotifyClass);
    chooseTool(*w, 1, {});
    w->ExecFunctionTool(pin("R1", 1).first, pin("R1", 1).second);
    settle(20);
    EXPECT_EQ(DB_CurHier(), sub);
    EXPECT_TRUE(w->caption().endsWith(QStringLiteral("(CIRCUIT: SUBCKT)"))) << w->caption().toStdString();
    shared::ReadHierStack(w->module());
    ASSERT_EQ(w->module().HierStack.size(), 2u);  // the current circuit, then the descent
    EXPECT_EQ(w->module().HierStack[1].CompId, r1);
    EXPECT_EQ(w->module().HierStack[1].HierName.trimmed(), QStringLiteral("MAIN"));
    bool allUp = false;
    for (const auto& args : sent) allUp |= args.at(1).toString() == u"All,UP";
    EXPECT_TRUE(allUp);
    // The hierarchy tree window is the window's Info entry.
    w->MenuClick(QStringLiteral("M_HierStack"));
    EXPECT_NE(window().context().forms().count(), 0);
    // "Parent circuit" goes back up: the record is popped.
    w->menus.optionTools[0]->setChecked(true);
    OptionToolChosen(*w, 0);
    settle(20);
    EXPECT_EQ(DB_CurHier(), 1);
    shared::ReadHierStack(w->module());
    EXPECT_EQ(w->module().HierStack.size(), 1u);
    close();
}

TEST_F(SimWindowTest, TheSimulationFunctionToolHandsThePickedComponentToItsParts) {
    start();
    design();
    SIMMAIN* w = open();
    ASSERT_NE(w, nullptr);
    installFlatBuild(*cls());
    ASSERT_TRUE(w->runPreprocess());
    int setups = 0, editors = 0;
    cls()->hooks().ShowParameterSetup = [&](SimWindowApi& api) {
        ++setups;
        EXPECT_EQ(api.module().SimSymbolName, QStringLiteral("SYM_R1"));
        EXPECT_EQ(api.module().SimFunctionNumber, -1);
        EXPECT_GT(api.module().SimParamCount, 0);
    };
    cls()->hooks().ShowFunctionEditor = [&](SimWindowApi& api) {
        ++editors;
        // The editor makes its own backup copy: the window hands it the symbol and none.
        EXPECT_EQ(api.module().SimSymbolName, QStringLiteral("SYM_R1"));
        EXPECT_EQ(OM_FindName(DB_SymbMap(), "@COPY@"), 0);
    };
    // "*F" is the tool's shortcut in the view.
    w->SelectFunctionTool(5);
    w->TypeShortcut(u'*');
    w->TypeShortcut(u'f');
    EXPECT_EQ(w->menus.sets[1].ActiveTool, 5);  // two characters make a shortcut
    w->TypeShortcut(u' ');
    EXPECT_EQ(w->menus.sets[1].ActiveTool, 0);
    EXPECT_TRUE(w->menus.functionTools[0]->checked());
    for (forms::Tool* t : w->menus.optionTools)
        if (t) t->setChecked(false);
    w->menus.optionTools[0]->setChecked(true);
    w->ExecFunctionTool(pin("R1", 1).first, pin("R1", 1).second);
    EXPECT_EQ(setups, 1);
    EXPECT_EQ(w->module().cpDCid, mm::testing::componentId("R1"));
    chooseTool(*w, 0, {1});
    w->ExecFunctionTool(pin("R1", 1).first, pin("R1", 1).second);
    EXPECT_EQ(editors, 1);
    // F2 presses the second visible option of the tool.
    int key = os::vk::F2, shift = 0;
    w->menus.optionTools[1]->setChecked(false);
    w->ViewKeyDown(key, shift);
    settle(20);
    EXPECT_TRUE(w->menus.optionTools[1]->checked());
    // Tab swaps the view with the previous one.
    const int32_t zoom = w->view.ViewZoom;
    w->view.ZoomInOut(0);
    key = os::vk::Tab;
    w->ViewKeyDown(key, shift);
    settle(20);
    EXPECT_EQ(key, 0);
    QTest::keyClick(w->ViewPicture, Qt::Key_Tab);
    settle(20);
    EXPECT_NE(w->view.ViewZoom, zoom);
    // Nothing under the pointer: a beep, no window.
    chooseTool(*w, 0, {0});
    w->ExecFunctionTool(25 * kStep, 18 * kStep);
    EXPECT_EQ(setups, 1);
    close();
}

TEST_F(SimWindowTest, AFailedPreprocessGivesTheUsersCircuitBack) {
    start();
    design();
    SIMMAIN* w = open();
    ASSERT_NE(w, nullptr);
    installFlatBuild(*cls(), 17392);
    EXPECT_FALSE(w->runPreprocess());
    EXPECT_EQ(status(*w), QStringLiteral("Error in Circuit, Preprocess failed ..."));
    EXPECT_EQ(DB_CurHier(), 1);
    // A page change whose preprocess fails: the page changed, the user's circuit is current again.
    ASSERT_GT(DB_CreatePage(2, "PAGE2"), 0);
    DB_SetCurPage(1);
    w->FillPageSelector();
    EXPECT_TRUE(w->ChangePage(QStringLiteral("PAGE2")));
    EXPECT_EQ(status(*w), QStringLiteral("Error in Circuit, Preprocess failed ..."));
    EXPECT_EQ(DB_CurHier(), 1);
    EXPECT_EQ(DB_CurPage(), 2);
    // A page that does not exist: "Missing page: " and nothing changes.
    script.onMessageBox(ui::containing("Missing page: NOPAGE")).answer(ui::Answer::OK);
    EXPECT_FALSE(w->ChangePage(QStringLiteral("NOPAGE")));
    EXPECT_EQ(DB_CurPage(), 2);
    close();
}

// The folders come from the settings file that the program's first start wrote: Temp Save and Temp Load use
// the user's job folder, and the simulation functions are read from the user's library folder, in a home
// folder named with letters beyond ASCII.
TEST_F(SimWindowTest, TempSaveAndLoadRoundTripAndADamagedBackupKeepsTheProject) {
    ASSERT_TRUE(useHomeNamed(QStringLiteral("h\u00f6m\u00e9")));
    start();
    design();
    SIMMAIN* w = open();
    ASSERT_NE(w, nullptr);
    const QString job = QDir(dataFolder()).filePath(QStringLiteral("JOB"));
    ASSERT_TRUE(QFileInfo(job).isDir());
    EXPECT_EQ(QDir(w->JobDir).canonicalPath(), QDir(job).canonicalPath()) << w->JobDir.toStdString();
    EXPECT_EQ(QDir(w->LibDir).canonicalPath(),
              QDir(QDir(dataFolder()).filePath(QStringLiteral("LIB"))).canonicalPath());
    EXPECT_EQ(QDir(w->ModDir).canonicalPath(),
              QDir(QDir(dataFolder()).filePath(QStringLiteral("OXS_MOD"))).canonicalPath());
    EXPECT_GT(w->module().SimFunctionInfo.size(), 1u) << "no functions read from " << w->LibDir.toStdString();
    auto menu = [&](const char* name) {
        forms::Tool* t = w->atvSchema->findTool(QString::fromLatin1(name));
        ASSERT_NE(t, nullptr) << name;
        w->atvSchema->clickTool(*t);
        settle(10);
    };
    menu("M_Tsave");
    const QString file = QDir(job).filePath(QStringLiteral("Oxlen2K.TMP"));
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_EQ(status(*w), QStringLiteral("Temporary Backup saved O.K"));
    const int32_t components = OM_GetCount(DB_SchCompMap());
    ASSERT_GT(C_CreateComponent(0, "R77", 1, 0, 0, 1, kStep, kStep, 0), 0);
    script.onMessageBox(ui::containing("Load Temporary Backup")).answer(ui::Answer::Yes);
    menu("M_TLoad");
    settle(20);
    EXPECT_EQ(OM_GetCount(DB_SchCompMap()), components);
    w = cls() ? cls()->mainWindow() : nullptr;
    ASSERT_NE(w, nullptr);
    ASSERT_GT(C_CreateComponent(0, "R78", 1, 0, 0, 1, kStep, kStep, 0), 0);
    QFile tmp(file);
    ASSERT_TRUE(tmp.resize(tmp.size() / 3));
    script.onMessageBox(ui::containing("Load Temporary Backup")).answer(ui::Answer::Yes);
    script.onMessageBox(ui::containing("Cant't load Temporary Backup")).answer(ui::Answer::OK);
    w->M_TLoad_Click();
    EXPECT_EQ(OM_GetCount(DB_SchCompMap()), components + 1);
    EXPECT_EQ(status(*w), QStringLiteral("Temporary Backup Load Failed"));
    close();
}

// The simulator's Temp Save writes the same fixed name: a name planted there is refused with a box naming
// the file and the reason, and left as it was; the design stays open.
TEST_F(SimWindowTest, TempSaveRefusesANamePlantedInTheJobFolder) {
    start();
    design();
    const QString job = home() + QStringLiteral("/job"), scratch = home() + QStringLiteral("/scratch");
    ASSERT_TRUE(QDir().mkpath(job));
    ASSERT_TRUE(QDir().mkpath(scratch));
    SIMMAIN* w = open();
    ASSERT_NE(w, nullptr);
    w->JobDir = job;
    const QString backup = job + QStringLiteral("/Oxlen2K.TMP");
    const int32_t database = DB_DataBase();
    const int32_t components = OM_GetCount(DB_SchCompMap());
    for (const testkit::PlantedTarget& t : testkit::PlantedTargets(scratch)) {
        SCOPED_TRACE(t.label);
        if (!t.plant(backup)) continue;
        const testkit::FileIdentity before = testkit::IdentityOf(backup);
        script.clearRecord();
        // The refusal is told while the hourglass of the save still shows; the default pointer comes back.
        bool hourglass = false;
        const ui::Matcher refusal = ui::containing(QStringLiteral("Can't save Temporary Backup: "));
        script
            .onMessageBox({[&hourglass, refusal](const ui::Shown& shown) {
                               const QCursor* c = QApplication::overrideCursor();
                               hourglass = c && c->shape() == Qt::WaitCursor;
                               return refusal.test(shown);
                           },
                           refusal.description})
            .answer(ui::Answer::OK);
        w->MenuClick(QStringLiteral("M_Tsave"));
        EXPECT_TRUE(hourglass);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        ASSERT_FALSE(script.record().empty());
        const QString shown = script.record().back().text;
        EXPECT_TRUE(shown.contains(backup)) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QLatin1String(t.kind).mid(2))) << shown.toStdString();
        EXPECT_EQ(testkit::IdentityOf(backup), before);
        EXPECT_FALSE(QFileInfo::exists(backup + QStringLiteral(".tmp~")));
        EXPECT_EQ(DB_DataBase(), database);
        EXPECT_EQ(OM_GetCount(DB_SchCompMap()), components);
        testkit::RemovePlanted(backup);
    }
    EXPECT_EQ(testkit::PrivateFileBytes(scratch), QByteArray("precious data"));
    w->MenuClick(QStringLiteral("M_Tsave"));
    EXPECT_TRUE(QFileInfo(backup).isFile());
    EXPECT_EQ(status(*w), QStringLiteral("Temporary Backup saved O.K"));
    close();
}

TEST_F(SimWindowTest, TheKernelErrorBoxes) {
    start();
    shared::ModuleContext& ctx = window().context();
    struct Case {
        int code;
        const char* text;
        int icon;
    } cases[] = {
        {61, "Missing page: P9", 48},
        {120, "Element Template File Invalid.\r\nP9", 48},
        {170, "P9 is 'GND' net", 48},
        {501, "(Sub)circuit: P9 already assigned to other type of component", 48},
        {502, "Can't assign CircuitP9 as Subcircuit", 48},
        {0, "Unknown Error", 16},
        {503, "Unknown Error", 16},
        {37, "Unknown Error", 16},
        {33, "Next Text Edit - Pin Not Found: P9", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SimKernelErrorText(ctx, c.code, QStringLiteral("P9")), QString::fromUtf8(c.text)) << c.code;
        EXPECT_EQ(SimKernelErrorRow(c.code).icon, c.icon) << c.code;
    }
    EXPECT_STREQ(SimKernelErrorRow(59).number, "99272 ");
    SimModule m;
    m.ModuleTitle = QStringLiteral("Mixed-Mode Simulator");
    // No function set chosen yet: the brackets stay, empty.
    EXPECT_EQ(SimKernelErrorCaption(m), QStringLiteral("Oxlen 2000 - Mixed-Mode Simulator ()"));
    m.FunctionSetCaption = QStringLiteral("Test Points");
    EXPECT_EQ(SimKernelErrorCaption(m), QStringLiteral("Oxlen 2000 - Mixed-Mode Simulator (Test Points)"));
}

// The first view is centred on the origin at the precision; a new size draws the view again and keeps it.
TEST_F(SimWindowTest, TheFirstViewIsCentredOnTheOriginAndANewSizeRedrawsIt) {
    start();
    design();
    SIMMAIN* w = open();
    ASSERT_NE(w, nullptr);
    ASSERT_GT(w->module().tables.Precision, 0);
    EXPECT_EQ(w->view.ViewZoom, w->module().tables.Precision);
    double cx = 0, cy = 0;
    w->view.DesignToPixel(0, 0, cx, cy);
    EXPECT_NEAR(cx, w->view.pictureWidth() / 2.0, w->view.pictureWidth() / 8.0);
    EXPECT_NEAR(cy, w->view.pictureHeight() / 2.0, w->view.pictureHeight() / 8.0);
    const int paints = w->paintCount;
    w->resize(900, 650);
    settle(50);
    EXPECT_GT(w->paintCount, paints);
    EXPECT_EQ(w->view.ViewZoom, w->module().tables.Precision);
    // A view the user chose stays through a new size too.
    w->MenuClick(QStringLiteral("ATB_ZoomDn"));
    const int32_t zoomed = w->view.ViewZoom;
    EXPECT_NE(zoomed, w->module().tables.Precision);
    w->resize(1000, 700);
    settle(50);
    EXPECT_EQ(w->view.ViewZoom, zoomed);
    close();
}

TEST_F(SimWindowTest, TheRepaintDrawsThePageAndTheFramesAndF10Cancels) {
    start();
    design();
    SIMMAIN* w = openPreprocessed();
    ASSERT_NE(w, nullptr);
    chooseTool(*w, 2, {0});
    click(*w, pin("R2", 1), {8 * kStep, 8 * kStep});
    const int paints = w->paintCount;
    w->RedrawView();
    EXPECT_GT(w->paintCount, paints);
    const QImage page = w->ViewPicture->composed();
    page.save(QDir::tempPath() + QStringLiteral("/simwin_page.png"));
    w->grab().save(QDir::tempPath() + QStringLiteral("/simwin_window.png"));
    // The page is drawn, and the test point's frame and label with it: without the test point the view
    // differs.
    const QRgb back = w->ViewPicture->BackColor() & 0xFFFFFF;
    int drawn = 0;
    for (int y = 0; y < page.height(); y += 2)
        for (int x = 0; x < page.width(); x += 2) drawn += (page.pixel(x, y) & 0xFFFFFF) != back;
    EXPECT_GT(drawn, 100);
    mm::MM_DeleteAllTp();
    w->RedrawView();
    EXPECT_NE(w->ViewPicture->composed(), page);
    // A placement's label frame follows the pointer; Esc takes it away and places nothing.
    chooseTool(*w, 2, {0});
    w->ExecFunctionTool(pin("R2", 1).first, pin("R2", 1).second);
    ASSERT_EQ(w->PointerOperation, 20);
    // The label readied at the pick: the text's extent and a small margin, its corner 0.1016 mm below and
    // left of the pick; while it follows the pointer its frame takes the placed labels' wider margin.
    {
        const TestPoint& sc = w->tps.scratch;
        int32_t extent[2] = {0, 0};
        G_GetTextSize(sc.textWidth, sc.textHeight, int32_t(sc.label.size()), extent);
        EXPECT_EQ(sc.boxWidth, extent[0] + 20320);
        EXPECT_EQ(sc.boxHeight, extent[1] + 12700);
        EXPECT_EQ(sc.boxX, pin("R2", 1).first - 10160);
        EXPECT_EQ(sc.boxY, pin("R2", 1).second - 10160);
    }
    const QImage before = w->ViewPicture->composed();
    TrackPointerOperation(*w, 20 * kStep, 15 * kStep);
    EXPECT_NE(w->ViewPicture->composed(), before);
    {
        const TestPoint& sc = w->tps.scratch;
        int32_t extent[2] = {0, 0};
        G_GetTextSize(sc.textWidth, sc.textHeight, int32_t(sc.label.size()), extent);
        EXPECT_EQ(sc.boxWidth, extent[0] + 81280);
        EXPECT_EQ(sc.boxHeight, extent[1] + 81280);
    }
    TrackPointerOperation(*w, 22 * kStep, 12 * kStep);
    CancelPointerOperation(*w);
    EXPECT_EQ(w->PointerOperation, 0);
    EXPECT_EQ(w->ViewPicture->composed(), before);
    EXPECT_EQ(mm::MM_TpCount(), 0);
    // The print preview shows the page; the screen copy puts the view on the clipboard.
    bool previewed = false;
    script.onModalForm(QStringLiteral("OxlPreview"), [&](QWidget& d) {
        auto& preview = dynamic_cast<shared::OxlPreview&>(d);
        settle(20);
        for (int i = 1; i < 8 && !previewed; ++i) {
            forms::PictureBox* v = preview.ViewPicture[i];
            if (!v || !v->isVisible()) continue;
            const QImage img = v->composed();
            const QRgb first = img.pixel(0, 0);
            // Every pixel: the page's thin lines fall anywhere at the preview's size.
            for (int y = 0; y < img.height() && !previewed; ++y)
                for (int x = 0; x < img.width() && !previewed; ++x) previewed = img.pixel(x, y) != first;
        }
        preview.atvPrev->clickTool(
            *preview.atvPrev->band(QStringLiteral("Preview"))->tool(QStringLiteral("ATB_Close")));
    });
    w->MenuClick(QStringLiteral("M_Print"));
    EXPECT_TRUE(previewed);
    EXPECT_EQ(w->PrintDrawMode, 0);
    QApplication::clipboard()->clear();
    w->MenuClick(QStringLiteral("M_Scopy"));
    EXPECT_EQ(QApplication::clipboard()->image().size(), w->ViewPicture->composed().size());
    // The analysis runs' progress band: shown with the position and view bands hidden, a bar that grows.
    w->showProgressBand(true);
    EXPECT_TRUE(w->atvSchema->band(QStringLiteral("B_Progress"))->visible());
    EXPECT_FALSE(w->atvSchema->band(QStringLiteral("B_Position"))->visible());
    w->drawProgressBar(QStringLiteral("Transient"), 50);
    EXPECT_EQ(w->atvSchema->findTool(QStringLiteral("ATB_Name"))->caption(), QStringLiteral("Transient"));
    EXPECT_NE(w->picProgress.pixel(w->picProgress.width() / 4, 2), qRgb(255, 255, 255));
    EXPECT_EQ(w->picProgress.pixel(w->picProgress.width() * 3 / 4, 2), qRgb(255, 255, 255));
    w->drawProgressBar(QString(), -1);
    EXPECT_EQ(w->picProgress.pixel(w->picProgress.width() / 4, 2), qRgb(255, 255, 255));
    w->showProgressBand(false);
    EXPECT_FALSE(w->atvSchema->band(QStringLiteral("B_Progress"))->visible());
    EXPECT_TRUE(w->atvSchema->band(QStringLiteral("B_Position"))->visible());
    settle(20);  // the bands' new layout repaints the view first
    // F10 held down cancels the drawing.
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : w->ViewPicture;
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, Qt::Key_F10, Qt::NoModifier));
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, Qt::Key_F10, Qt::NoModifier));
    QApplication::processEvents();
    w->RedrawView();
    EXPECT_EQ(status(*w), QStringLiteral("Redraw Cancelled <F10>"));
    close();
}

TEST_F(SimWindowTest, TheSampleProjectOpensInTheSimulatorOnItsMainCircuit) {
    start();
    SIMMAIN* w = openSample();
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->isUnloaded());
    EXPECT_EQ(w->module().CurHierName, QStringLiteral("MAINHIER"));
    EXPECT_TRUE(w->module().FormatFrameValid);
    EXPECT_GT(w->module().FormatWidth, w->module().FormatHeight);
    for (const ui::Shown& shown : script.record())
        EXPECT_FALSE(shown.text.contains(QLatin1String("Format Outline undefined")))
            << shown.text.toStdString();
    // The status bar's picture and "Esc" panels have room for what they show.
    forms::StatusBar::Panel* esc = w->staMessage->panel(QStringLiteral("ESC"));
    ASSERT_NE(esc, nullptr);
    EXPECT_GE(esc->Width() / 15, esc->label()->fontMetrics().horizontalAdvance(esc->Text()));
    EXPECT_GE(w->staMessage->panel(QStringLiteral("BUSY"))->Width() / 15, 16);
    close();
}

mm::MultimeterWindow* meterWindow() {
    for (QWidget* x : QApplication::allWidgets())
        if (auto* m = dynamic_cast<mm::MultimeterWindow*>(x)) return m;
    return nullptr;
}

TEST_F(SimWindowTest, TheMultimeterReadsThePressedNetOnceAnAnalysisHasRun) {
    start();
    design();
    SIMMAIN* w = open();
    ASSERT_NE(w, nullptr);
    w->resize(1000, 700);
    settle(50);
    // The circuit part's own flat build: the values come from the design's flat net of each pin.
    ASSERT_TRUE(w->runPreprocess());
    auto press = [&](std::pair<int32_t, int32_t> at) {
        double px = 0, py = 0;
        w->view.DesignToPixel(at.first, at.second, px, py);
        const QPoint p(int(std::lround(px)), int(std::lround(py)));
        QTest::mousePress(w->ViewPicture, Qt::LeftButton, Qt::NoModifier, p);
        QTest::mouseRelease(w->ViewPicture, Qt::LeftButton, Qt::NoModifier, p);
    };
    // The test-point tool with its multimeter option, before any analysis: no meter, a click does nothing.
    w->SelectFunctionTool(2);
    w->menus.optionTools[3]->setChecked(true);
    w->MenuClick(QStringLiteral("4003"));
    EXPECT_TRUE(meterWindow() == nullptr || !meterWindow()->isVisible());
    press(pin("R2", 1));
    EXPECT_EQ(mm::MM_TpCount(), 0);
    EXPECT_EQ(w->PointerOperation, 0);

    // After a bias point the tool's next choice shows the meter (the option stays pressed with the tool).
    ASSERT_EQ(mm::MM_BPSimulation(), 1);
    w->module().BiasPointDone = true;
    w->SelectFunctionTool(6);
    w->SelectFunctionTool(2);
    EXPECT_TRUE(w->menus.optionTools[3]->checked());
    ASSERT_NE(meterWindow(), nullptr);
    EXPECT_TRUE(meterWindow()->isVisible());
    // The meter opens beside the simulator, level with the view: the menu bar and tool bars above the view
    // stay in sight.
    {
        const QRect frame = w->frameGeometry();
        const int viewTop = w->ViewPicture->mapToGlobal(QPoint(0, 0)).y();
        const QRect bars(frame.left(), frame.top(), frame.width(), viewTop - frame.top());
        const QRect meter = meterWindow()->frameGeometry();
        EXPECT_FALSE(meter.intersects(bars)) << meter.x() << "," << meter.y() << " bars " << bars.y();
        EXPECT_GE(meter.top(), viewTop);
    }
    // A press on R2's first pin reads OUT (10 V x 3k / 4k); with the multimeter option alone the click
    // takes that reading as zero.
    press(pin("R2", 1));
    mm::MultimeterWindow* m = meterWindow();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->parentWidget(), w);
    EXPECT_EQ(m->placeText(), QStringLiteral("Net OUT"));
    EXPECT_EQ(m->valueText(), QStringLiteral("7.500 V"));
    EXPECT_EQ(m->relativeText(), QStringLiteral("Rel: 0 V"));
    // With the test-point option too, a press on IN reads 10 V, 2.5 V above the zero, and places a test
    // point instead of nulling.
    w->menus.optionTools[0]->setChecked(true);
    press(pin("R1", 1));
    EXPECT_EQ(m->placeText(), QStringLiteral("Net IN"));
    EXPECT_EQ(m->valueText(), QStringLiteral("10.000 V"));
    EXPECT_EQ(m->relativeText(), QStringLiteral("Rel: 2.500 V"));
    EXPECT_EQ(w->PointerOperation, 20);
    press(pin("R1", 1));
    EXPECT_EQ(w->PointerOperation, 0);
    EXPECT_EQ(mm::MM_TpCount(), 1);
    // While the analysis window is open the press reads nothing.
    w->module().AnalysisWindowOpen = true;
    w->menus.optionTools[0]->setChecked(false);
    press(pin("R2", 1));
    EXPECT_EQ(m->valueText(), QStringLiteral("10.000 V"));
    w->module().AnalysisWindowOpen = false;
    // Another tool hides the meter.
    w->SelectFunctionTool(6);
    EXPECT_FALSE(m->isVisible());
    close();
    EXPECT_EQ(meterWindow(), nullptr);
}

// Help > Help Topics shows the simulator's own help; View > Toolbar > Tools shows and hides the function and
// option tools together, its check mark following the two entries of its own.
TEST_F(SimWindowTest, HelpTopicsAndTheToolsEntryOfTheMenus) {
    SIMMAIN* w = startShown();
    ASSERT_NE(w, nullptr);
    auto click = [&](const char* name) {
        forms::Tool* t = w->atvSchema->findTool(QString::fromLatin1(name));
        ASSERT_NE(t, nullptr) << name;
        w->atvSchema->clickTool(*t);
        settle(10);
    };
    click("mnuHelpTopic");
    auto& help = dynamic_cast<os::HtmlHelpService&>(session->platform().help());
    ASSERT_NE(help.window(), nullptr);
    EXPECT_TRUE(help.window()->isVisible());
    EXPECT_TRUE(help.shownFile().endsWith(QLatin1String("O2Ksim.HLP"), Qt::CaseInsensitive))
        << help.shownFile().toStdString();
    EXPECT_TRUE(help.window()->toPlainText().contains(QLatin1String("Mixed-mode simulator")));
    help.quit(w, help.shownFile());

    forms::Band* functions = w->atvSchema->band(QStringLiteral("FunctionTools"));
    forms::Band* options = w->atvSchema->band(QStringLiteral("OptionTools"));
    forms::Tool* tools = w->atvSchema->findTool(QStringLiteral("M_Tools"));
    ASSERT_TRUE(functions && options && tools);
    ASSERT_TRUE(functions->visible() && options->visible());
    EXPECT_TRUE(tools->checked());
    click("M_Tools");
    EXPECT_FALSE(functions->visible());
    EXPECT_FALSE(options->visible());
    EXPECT_FALSE(tools->checked());
    EXPECT_FALSE(w->atvSchema->findTool(QStringLiteral("M_Functions"))->checked());
    click("M_Tools");
    EXPECT_TRUE(functions->visible());
    EXPECT_TRUE(options->visible());
    EXPECT_TRUE(tools->checked());
    // One band hidden by its own entry: Tools is no longer checked, and shows both again.
    click("M_Options");
    EXPECT_FALSE(options->visible());
    EXPECT_FALSE(tools->checked());
    click("M_Tools");
    EXPECT_TRUE(functions->visible());
    EXPECT_TRUE(options->visible());
    EXPECT_TRUE(tools->checked());
    close();
}

// A close by the window system while an analysis runs leaves the window open and says why in the busy box
// the main window gives for a busy module, and on the status line, which keeps saying it whatever the view
// repaints meanwhile (its "Redraw in progress...." never shows).
TEST_F(SimWindowTest, ClosingDuringARunSaysTheRunIsBusy) {
    SIMMAIN* w = startShown();
    ASSERT_NE(w, nullptr);
    w->module().AnalysesRunning = true;
    const QString busy = QStringLiteral("Finish current operation for: ") + w->caption();
    script.onMessageBox(ui::containing(busy)).answer(ui::Answer::OK);
    const size_t shownBefore = script.record().size();
    EXPECT_FALSE(testkit::closeBox(w));
    settle(10);
    EXPECT_TRUE(script.pending().isEmpty()) << script.pending().join(u' ').toStdString();
    int boxes = 0;
    for (size_t i = shownBefore; i < script.record().size(); ++i)
        if (const ui::Shown& s = script.record()[i]; s.kind == ui::Shown::Kind::MessageBox) {
            ++boxes;
            EXPECT_EQ(s.text, busy);
            EXPECT_EQ(s.title, QStringLiteral("Oxlen 2000"));
        }
    EXPECT_EQ(boxes, 1);
    EXPECT_FALSE(w->isUnloaded());
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(status(*w), busy);
    // Every paint of the status line while the view repaints shows the reason.
    struct Watch : QObject {
        std::function<void()> seen;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) seen();
            return false;
        }
    } watch;
    QStringList painted;
    watch.seen = [&] { painted << status(*w); };
    w->staMessage->installEventFilter(&watch);
    const int paints = w->paintCount;
    w->RedrawView();
    w->staMessage->repaint();
    settle(50);
    w->staMessage->removeEventFilter(&watch);
    ASSERT_GT(w->paintCount, paints);
    ASSERT_FALSE(painted.isEmpty());
    for (const QString& p : painted) EXPECT_EQ(p, busy);
    EXPECT_EQ(status(*w), busy);
    EXPECT_NE(shared::ReadAppState(w->context(), QStringLiteral("O2KSIM")).busy, 0);
    // Once the run has ended, a repaint is an ordinary one again.
    w->module().AnalysesRunning = false;
    w->RedrawView();
    settle(50);
    EXPECT_NE(status(*w), busy);
    EXPECT_EQ(shared::ReadAppState(w->context(), QStringLiteral("O2KSIM")).busy, 0);
    close();
    EXPECT_EQ(cls(), nullptr);
}

TEST_F(SimWindowTest, ShiftLettersSetTheReferencePointLongCursorAndSnap) {
    start();
    design();
    SIMMAIN* w = open();
    ASSERT_NE(w, nullptr);
    w->resize(1000, 700);
    settle(50);
    // Real key presses on the view, so the codes are those the view hands on, not Qt's.
    auto key = [&](int code, int shift) {
        QTest::keyClick(w->ViewPicture, Qt::Key(code), shift ? Qt::ShiftModifier : Qt::NoModifier);
    };
    // Shift+Z: the long cursor and its menu check.
    EXPECT_FALSE(w->LongCursor);
    key(Qt::Key_Z, 1);
    EXPECT_TRUE(w->LongCursor);
    EXPECT_TRUE(w->atvSchema->findTool(QStringLiteral("M_LCursor"))->checked());
    w->MenuClick(QStringLiteral("M_LCursor"));
    EXPECT_FALSE(w->LongCursor);
    // Shift+O: snapping off, the snap tool released; again: on.
    key(Qt::Key_O, 1);
    EXPECT_TRUE(w->SnapOff);
    EXPECT_FALSE(w->atvSchema->findTool(QStringLiteral("ATB_Snap"))->checked());
    key(Qt::Key_O, 1);
    EXPECT_FALSE(w->SnapOff);
    EXPECT_TRUE(w->atvSchema->findTool(QStringLiteral("ATB_Snap"))->checked());

    // Shift+P at the pointer, drawn at once without a repaint; it becomes the datum of Home; a second key of
    // any kind removes it.
    w->RedrawView();
    const QImage unmarked = w->ViewPicture->composed();
    const int paints = w->paintCount;
    w->view.LastPointX = 1234567;
    w->view.LastPointY = -765432;
    key(Qt::Key_P, 1);
    ASSERT_TRUE(w->RefMarkShown);
    EXPECT_EQ(w->paintCount, paints);
    EXPECT_NE(w->ViewPicture->composed(), unmarked);
    EXPECT_EQ(w->ReferenceDatum().x, 1234567);
    EXPECT_EQ(w->ReferenceDatum().y, -765432);
    key(Qt::Key_Home, 0);
    EXPECT_EQ(w->view.ViewOriginX, 1234567);
    EXPECT_EQ(w->view.ViewOriginY, 765432);
    // Space: no zoom, the view re-centres at the pointer.
    const int32_t zoom = w->view.ViewZoom;
    w->view.LastPointX = 2540000;
    w->view.LastPointY = -1270000;
    key(Qt::Key_Space, 0);
    EXPECT_EQ(w->view.ViewOriginX, 2540000);
    EXPECT_EQ(w->view.ViewOriginY, 1270000);
    EXPECT_EQ(w->view.ViewZoom, zoom);
    w->view.LastPointX = 1234567;
    w->view.LastPointY = -765432;
    key(Qt::Key_R, 1);
    EXPECT_FALSE(w->RefMarkShown);
    EXPECT_EQ(w->ReferenceDatum().x, 0);
    // Shift+G: at the pointer rounded half away from zero to the snap step.
    const int32_t step = w->module().tables.SnapSpacing;
    ASSERT_GT(step, 1);
    w->view.LastPointX = step + step / 2;
    w->view.LastPointY = -(step / 2 + 1);
    key(Qt::Key_G, 1);
    EXPECT_EQ(w->ReferenceDatum().x, 2 * step);
    EXPECT_EQ(w->ReferenceDatum().y, -step);
    key(Qt::Key_G, 1);
    // Shift+R: typed coordinates in the display unit (millimetres); one field only beeps and sets nothing.
    w->view.DisplayUnit = 1;
    auto typed = [&](const QString& answer) {
        script.onModalForm(QStringLiteral("Oxlquery"), [answer](QWidget& d) {
            auto& q = dynamic_cast<shared::Oxlquery&>(d);
            q.txtText->setText(answer);
            q.cmdAccept_Click();
        });
        key(Qt::Key_R, 1);
    };
    typed(QStringLiteral("10,20"));
    ASSERT_TRUE(w->RefMarkShown);
    EXPECT_EQ(w->ReferenceDatum().x, 1000000);
    EXPECT_EQ(w->ReferenceDatum().y, 2000000);
    key(Qt::Key_R, 1);
    typed(QStringLiteral("10"));
    EXPECT_FALSE(w->RefMarkShown);
    w->view.DisplayUnit = 0;
    typed(QStringLiteral("1,1"));
    EXPECT_EQ(w->ReferenceDatum().x, 2540000);
    EXPECT_EQ(w->ReferenceDatum().y, 2540000);
    // A field that is no number counts as 0, with or without the page datum.
    key(Qt::Key_R, 1);
    w->view.DisplayUnit = 1;
    typed(QStringLiteral("abc, 20"));
    ASSERT_TRUE(w->RefMarkShown);
    EXPECT_EQ(w->ReferenceDatum().x, 0);
    EXPECT_EQ(w->ReferenceDatum().y, 2000000);
    key(Qt::Key_R, 1);
    typed(QStringLiteral("1,x,D"));
    ASSERT_TRUE(w->RefMarkShown);
    EXPECT_EQ(w->ReferenceDatum().x, w->module().FormatFrame.x1 + 100000);
    EXPECT_EQ(w->ReferenceDatum().y, w->module().FormatFrame.y1);
    close();
}

// The position tools measure from the reference point, as X/Y in the unit's format or as a distance with
// three decimals in both units.
TEST_F(SimWindowTest, PositionReadoutFromTheReferencePoint) {
    start();
    design();
    SIMMAIN* w = open();
    ASSERT_NE(w, nullptr);
    w->resize(1000, 700);
    settle(50);
    const float px = 300, py = 200;
    int32_t x = 0, y = 0;
    w->view.PixelToDesign(px, py, x, y);
    w->view.LastPointX = x - 254000;
    w->view.LastPointY = y - 127000;
    int k = Qt::Key_P, shift = 1;
    w->ViewKeyDown(k, shift);
    ASSERT_TRUE(w->RefMarkShown);
    w->MeasureOrigin = 2;
    const struct {
        int unit;
        bool distance;
        const char *x, *y;
    } cases[] = {
        {1, false, "X= 2.540mm", "Y= 1.270mm"},
        {0, false, "X= 0.1000\"", "Y= 0.0500\""},
        {1, true, "D= 2.840mm", ""},
        {0, true, "D= 0.112\"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        w->view.DisplayUnit = c.unit;
        w->DistanceMode = c.distance;
        emit w->ViewPicture->MouseMove(0, 0, px, py);
        EXPECT_EQ(w->atvSchema->findTool(QStringLiteral("ATB_XPos"))->caption(), QString::fromLatin1(c.x));
        EXPECT_EQ(w->atvSchema->findTool(QStringLiteral("ATB_YPos"))->caption(), QString::fromLatin1(c.y));
    }
    // Measured from the design origin, the same point reads as itself.
    w->MeasureOrigin = 0;
    w->DistanceMode = false;
    w->view.DisplayUnit = 1;
    emit w->ViewPicture->MouseMove(0, 0, px, py);
    EXPECT_EQ(w->atvSchema->findTool(QStringLiteral("ATB_XPos"))->caption(),
              QStringLiteral("X= ") + shared::LengthText(x, 1));
    close();
}

// Label and block tracking through the view's own mouse events: the first move of an operation is free,
// later moves snap to the snap step (a move that snaps where the last one did draws nothing), Shift frees a
// move, snapping off frees them all, and the operation ends where the preview last stood.
TEST_F(SimWindowTest, LabelAndBlockMovesSnapToTheSnapStep) {
    start();
    design();
    SIMMAIN* w = openPreprocessed();
    ASSERT_NE(w, nullptr);
    w->module().tables.SnapSpacing = 127000;
    auto pixelOf = [&](std::pair<int32_t, int32_t> at) {
        double px = 0, py = 0;
        w->view.DesignToPixel(at.first, at.second, px, py);
        return QPoint(int(std::lround(px)), int(std::lround(py)));
    };
    auto designOf = [&](QPoint p) {
        KPoint d{};
        w->view.PixelToDesign(p.x(), p.y(), d.x, d.y);
        return d;
    };
    auto mouse = [&](QEvent::Type type, QPoint p, Qt::KeyboardModifiers mods) {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, QPointF(p), w->ViewPicture->mapToGlobal(QPointF(p)), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, mods);
        QApplication::sendEvent(w->ViewPicture, &e);
    };
    auto onStep = [](KPoint p) { return p.x % 127000 == 0 && p.y % 127000 == 0; };
    // A point of the view whose design point lies off the snap grid.
    auto offGrid = [&](QPoint near) {
        for (int dx = 0; dx < 40; ++dx)
            if (!onStep(designOf(near + QPoint(dx, 0)))) return near + QPoint(dx, 0);
        return near;
    };
    const QPoint press = pixelOf(pin("R2", 1));
    const QPoint first = offGrid(pixelOf({12 * kStep + 30000, 9 * kStep + 40000}));
    const QPoint second = offGrid(pixelOf({16 * kStep + 50000, 11 * kStep + 70000}));
    ASSERT_FALSE(onStep(designOf(second)));

    struct Case {
        const char* what;
        bool snapOff;
        Qt::KeyboardModifiers lastMove;
        bool snapped;
    } cases[] = {{"snapping on", false, Qt::NoModifier, true},
                 {"Shift held on the last move", false, Qt::ShiftModifier, false},
                 {"snapping off", true, Qt::NoModifier, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mm::MM_DeleteAllTp();
        w->SnapOff = c.snapOff;
        chooseTool(*w, 2, {0});
        // The press alone does nothing; its release is the click that starts the placement.
        mouse(QEvent::MouseButtonPress, press, Qt::NoModifier);
        ASSERT_EQ(w->PointerOperation, 0);
        mouse(QEvent::MouseButtonRelease, press, Qt::NoModifier);
        ASSERT_EQ(w->PointerOperation, 20);
        // The first move is never snapped.
        mouse(QEvent::MouseMove, first, Qt::NoModifier);
        EXPECT_EQ(w->tps.trackedPointer.x, designOf(first).x);
        EXPECT_EQ(w->tps.trackedPointer.y, designOf(first).y);
        mouse(QEvent::MouseMove, second, c.lastMove);
        const KPoint raw = designOf(second);
        const KPoint expected = c.snapped ? w->SnapPoint(raw.x, raw.y) : raw;
        EXPECT_EQ(w->tps.trackedPointer.x, expected.x);
        EXPECT_EQ(w->tps.trackedPointer.y, expected.y);
        if (c.snapped) {
            // A neighbouring pixel that snaps to the same point draws nothing.
            for (const QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
                const KPoint n = designOf(second + d);
                const KPoint sn = w->SnapPoint(n.x, n.y);
                if (sn.x != expected.x || sn.y != expected.y) continue;
                const QImage before = w->ViewPicture->composed();
                mouse(QEvent::MouseMove, second + d, Qt::NoModifier);
                EXPECT_EQ(w->ViewPicture->composed(), before);
                break;
            }
        }
        // The next click a few pixels on, without a move, places the test point where the preview stood;
        // its press leaves the placement running.
        mouse(QEvent::MouseButtonPress, second + QPoint(3, 3), Qt::NoModifier);
        EXPECT_EQ(w->PointerOperation, 20);
        mouse(QEvent::MouseButtonRelease, second + QPoint(3, 3), Qt::NoModifier);
        EXPECT_EQ(w->PointerOperation, 0);
        ASSERT_EQ(mm::MM_TpCount(), 1);
        ReloadTestPoints(*w);
        ASSERT_GE(w->tps.list.size(), 1u);
        EXPECT_EQ(w->tps.list[0].x, expected.x);
        EXPECT_EQ(w->tps.list[0].y, expected.y);
    }
    w->SnapOff = false;

    // The block zoom's frame snaps too: its corner is the snapped pointer of the last move.
    w->MenuClick(QStringLiteral("ATB_BlockZoom"));
    const int32_t zoomBefore = w->view.ViewZoom;
    mouse(QEvent::MouseButtonPress, first, Qt::NoModifier);
    mouse(QEvent::MouseButtonRelease, first, Qt::NoModifier);
    ASSERT_EQ(w->PointerOperation, 99);
    EXPECT_FALSE(w->atvSchema->findTool(QStringLiteral("ATB_BlockZoom"))->checked());
    mouse(QEvent::MouseMove, second - QPoint(30, 30), Qt::NoModifier);
    mouse(QEvent::MouseMove, second, Qt::NoModifier);
    {
        // The status line gives the block's size as it is drawn, in the display unit.
        const KPoint at = w->SnapPoint(designOf(second).x, designOf(second).y);
        const int unit = w->view.DisplayUnit;
        auto size = [unit](int32_t v) {
            return compat::Format(std::abs(double(v)) / shared::kUnitScale * shared::UnitFactor(unit),
                                  QStringLiteral("#0.000"));
        };
        EXPECT_EQ(status(*w), QStringLiteral("Block: ") + size(at.x - w->view.BoxAnchorX) +
                                  QStringLiteral(" x") + size(at.y - w->view.BoxAnchorY) +
                                  shared::UnitSuffix(unit));
    }
    // The corner where the frame was drawn (the view changes with the zoom).
    const KPoint corner = w->SnapPoint(designOf(second).x, designOf(second).y);
    mouse(QEvent::MouseButtonPress, second + QPoint(2, 2), Qt::NoModifier);
    mouse(QEvent::MouseButtonRelease, second + QPoint(2, 2), Qt::NoModifier);
    EXPECT_EQ(w->PointerOperation, 0);
    EXPECT_EQ(w->view.BoxCornerX, corner.x);
    EXPECT_EQ(w->view.BoxCornerY, corner.y);
    // The view shows the box, its anchor left of its corner: centred on it, closer.
    EXPECT_LT(w->view.ViewZoom, zoomBefore);
    EXPECT_NEAR(w->view.ViewOriginX, (w->view.BoxAnchorX + corner.x) / 2, 1);
    EXPECT_NEAR(-w->view.ViewOriginY, (w->view.BoxAnchorY + corner.y) / 2, 1);
    close();
}

// Preferences > Zoom Factor: an answer out of range keeps the factor and is told in the simulator's own error
// box, under the simulator's title; a decimal comma is read; an empty answer changes nothing, silently.
// Also keeps out a factor outside the prompt's 1.1 to 10 (1.05, 10.05) being taken.
TEST_F(SimWindowTest, TheZoomFactorDialogAndItsRefusal) {
    start();
    design();
    SIMMAIN* w = open();
    ASSERT_NE(w, nullptr);
    forms::Tool* item = w->atvSchema->findTool(QStringLiteral("M_ZoomFactor"));
    ASSERT_NE(item, nullptr);
    // Nothing in the simulator names a function set: its error boxes end with empty brackets.
    const QString title = QStringLiteral("Oxlen 2000 - Mixed-Mode Simulator ()");
    struct Case {
        const char* answer;
        double factor;  // 0: refused
    } cases[] = {{"1,5", 1.5}, {"10.1", 0}, {"1", 0},    {"abc", 0},   {"10.05", 0},
                 {"10", 10},   {"", 10},    {"1.05", 0}, {"1.1", 1.1}, {"2.5", 2.5}};
    for (const Case& c : cases) {
        const double before = w->view.ZoomFactor;
        const QString answer = QString::fromLatin1(c.answer);
        const double shown = w->view.ZoomFactor;
        script.onModalForm(QStringLiteral("Oxlquery"), [answer, shown](QWidget& d) {
            auto& q = dynamic_cast<shared::Oxlquery&>(d);
            // An editable box under the question as caption, no prompt: the current factor, then the
            // usual steps to pick.
            EXPECT_EQ(q.windowTitle(), QStringLiteral("Set Zoom Factor : (Range = 1.1 to 10)"));
            EXPECT_TRUE(q.lblPrompt->text().isEmpty());
            EXPECT_TRUE(q.cboCombo->isVisibleTo(&q));
            EXPECT_FALSE(q.txtText->isVisibleTo(&q));
            EXPECT_TRUE(q.cboCombo->isEditable());
            EXPECT_EQ(q.cboCombo->currentText(), compat::CStr(shown));
            QStringList items;
            for (int i = 0; i < q.cboCombo->count(); ++i) items << q.cboCombo->itemText(i);
            EXPECT_EQ(items, QStringList({"1.5", "2", "2.5", "3", "4"}));
            q.cboCombo->setEditText(answer);
            q.cmdAccept_Click();
        });
        if (c.factor == 0)
            script
                .onMessageBox({[title](const ui::Shown& b) {
                                   return b.title == title &&
                                          b.text.startsWith(QStringLiteral("Out of Range")) &&
                                          b.text.contains(QStringLiteral("(Range = 1.1 to 10)"));
                               },
                               QStringLiteral("Out of Range under the simulator's title")})
                .answer(ui::Answer::OK);
        w->atvSchema->clickTool(*item);
        settle(10);
        EXPECT_TRUE(script.pending().isEmpty())
            << c.answer << ": " << script.pending().join('|').toStdString();
        EXPECT_DOUBLE_EQ(w->view.ZoomFactor, c.factor == 0 ? before : c.factor) << c.answer;
    }
    close();
}

// The view acts on the release of a plain left press; a press with Shift or Ctrl, or the right button's menu,
// leaves its release idle; the middle button and Shift with the right button centre the view at the point.
TEST_F(SimWindowTest, TheViewClicksOnReleaseAndTheRightButtonShowsTheTools) {
    SIMMAIN* w = startShown();
    ASSERT_NE(w, nullptr);
    // The view takes no clicks until it has been painted at its size.
    w->RedrawView();
    settle(20);
    ASSERT_FALSE(w->ViewNotReady);
    const int32_t originX = w->view.ViewOriginX, originY = w->view.ViewOriginY;
    auto band = [](const char* name) {
        const QString n = QString::fromLatin1(name);
        return ui::Matcher{[n](const ui::Shown& s) { return s.formName == n; }, QStringLiteral("band ") + n};
    };
    // Every press and release on R2's first pin, wherever the view stands.
    auto send = [&](QEvent::Type type, Qt::MouseButton button, Qt::KeyboardModifiers mods) {
        double px = 0, py = 0;
        w->view.DesignToPixel(pin("R2", 1).first, pin("R2", 1).second, px, py);
        const QPoint at(int(std::lround(px)), int(std::lround(py)));
        QMouseEvent e(type, QPointF(at), w->ViewPicture->mapToGlobal(QPointF(at)), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : button, mods);
        QApplication::sendEvent(w->ViewPicture, &e);
    };
    struct Case {
        const char* what;
        Qt::MouseButton button;
        Qt::KeyboardModifiers mods;
        const char* popup;  // the context menu the press shows (cancelled), or none
        int32_t operation;  // after the release
        bool centres;
    } cases[] = {{"plain left", Qt::LeftButton, Qt::NoModifier, nullptr, 20, false},
                 {"Shift left", Qt::LeftButton, Qt::ShiftModifier, nullptr, 0, false},
                 {"Ctrl left", Qt::LeftButton, Qt::ControlModifier, nullptr, 0, false},
                 {"right", Qt::RightButton, Qt::NoModifier, "SB_FunctionToolsProp", 0, false},
                 {"Shift right", Qt::RightButton, Qt::ShiftModifier, nullptr, 0, true},
                 {"middle", Qt::MiddleButton, Qt::NoModifier, nullptr, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        chooseTool(*w, 2, {0});
        w->view.ViewOriginX = originX;
        w->view.ViewOriginY = originY;
        if (c.popup) script.onPopup(band(c.popup)).cancel();
        send(QEvent::MouseButtonPress, c.button, c.mods);
        EXPECT_EQ(w->PointerOperation, 0);
        EXPECT_TRUE(script.pending().isEmpty()) << script.pending().join('|').toStdString();
        send(QEvent::MouseButtonRelease, c.button, c.mods);
        settle(5);
        EXPECT_EQ(w->PointerOperation, c.operation);
        EXPECT_EQ(w->view.ViewOriginX != originX, c.centres);
        if (c.centres) {
            EXPECT_NEAR(w->view.ViewOriginX, pin("R2", 1).first, w->view.ViewZoom);
        }
        // While the placement runs the right button offers its options; Escape ends it.
        if (w->PointerOperation != 0) {
            script.onPopup(band("SB_OptionToolsProp")).cancel();
            send(QEvent::MouseButtonPress, Qt::RightButton, Qt::NoModifier);
            EXPECT_TRUE(script.pending().isEmpty());
            send(QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoModifier);
            EXPECT_EQ(w->PointerOperation, 20);
            QTest::keyClick(w->ViewPicture, Qt::Key_Escape);
            ASSERT_EQ(w->PointerOperation, 0);
        }
    }
    // The right button's menu names each tool by its own caption; the shortcut stands in the tip and the
    // description (the entries of the profile "SIMFSI.MEN").
    {
        QStringList captions, tips, descriptions;
        for (int i = 0; i < w->menus.functionPopup->toolCount(); ++i) {
            forms::Tool* entry = w->menus.functionPopup->toolAt(i);
            if (!entry->visible()) continue;
            captions << entry->action()->text().remove(u'&');
            tips << entry->toolTip();
            descriptions << entry->description();
        }
        ASSERT_GE(captions.size(), 3);
        EXPECT_EQ(captions.mid(0, 3),
                  QStringList({"Simulation function", "Enter sub-circuit", "Test point"}));
        EXPECT_EQ(tips.mid(0, 3),
                  QStringList({"Simulation function (Shortcut: *F )", "Enter sub-circuit (Shortcut: *S )",
                               "Test point (Shortcut: *T )"}));
        EXPECT_EQ(descriptions.front(),
                  QStringLiteral(
                      "Assign a simulation function to a symbol or edit its parameters (Shortcut: *F )"));
        for (const QString& c : captions)
            EXPECT_FALSE(c.contains(QLatin1String("Shortcut"))) << c.toStdString();
    }
    // A tool chosen from the right button's menu by its caption is the tool of the next click.
    chooseTool(*w, 2, {0});
    script.onPopup(band("SB_FunctionToolsProp")).choose(QStringLiteral("Enter sub-circuit"));
    send(QEvent::MouseButtonPress, Qt::RightButton, Qt::NoModifier);
    EXPECT_TRUE(w->menus.functionTools[1]->checked());
    EXPECT_FALSE(w->menus.functionTools[2]->checked());
    send(QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoModifier);

    close();
}

// Keys let go of on the view: Ctrl+F1 shows the simulator's help (its key down chooses no option tool), and
// Enter with Shift, Ctrl or Alt clicks where the pointer stands, while Enter alone does nothing.
TEST_F(SimWindowTest, KeyUpGivesHelpAndClicksAtThePointer) {
    SIMMAIN* w = startShown();
    ASSERT_NE(w, nullptr);
    chooseTool(*w, 2, {0});
    const std::vector<bool> options = [&] {
        std::vector<bool> v;
        for (forms::Tool* t : w->menus.optionTools) v.push_back(t && t->checked());
        return v;
    }();
    QTest::keyClick(w->ViewPicture, Qt::Key_F1, Qt::ControlModifier);
    settle(10);
    auto& help = dynamic_cast<os::HtmlHelpService&>(session->platform().help());
    ASSERT_NE(help.window(), nullptr);
    EXPECT_TRUE(help.window()->isVisible());
    EXPECT_TRUE(help.shownFile().endsWith(QLatin1String("O2Ksim.HLP"), Qt::CaseInsensitive));
    help.quit(w, help.shownFile());
    for (size_t i = 0; i < options.size(); ++i) {
        forms::Tool* t = w->menus.optionTools[i];
        EXPECT_EQ(t && t->checked(), options[i]) << "option " << i << " changed by Ctrl+F1";
    }

    // Backspace chooses as F1 does: the first shown option tool, pressed and let go again.
    ASSERT_NE(w->menus.optionTools[0], nullptr);
    for (bool expected : {!options[0], bool(options[0])}) {
        QTest::keyClick(w->ViewPicture, Qt::Key_Backspace);
        EXPECT_EQ(w->menus.optionTools[0]->checked(), expected);
    }

    // The pointer on a pin: a keyed click starts a placement there and the next one places the test point.
    double px = 0, py = 0;
    w->view.DesignToPixel(pin("R2", 1).first, pin("R2", 1).second, px, py);
    const QPoint at(int(std::lround(px)), int(std::lround(py)));
    QCursor::setPos(w->ViewPicture->mapToGlobal(at));
    QMouseEvent move(QEvent::MouseMove, QPointF(at), w->ViewPicture->mapToGlobal(QPointF(at)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w->ViewPicture, &move);
    struct Case {
        Qt::KeyboardModifiers mods;
        bool clicks;
    } cases[] = {{Qt::NoModifier, false},
                 {Qt::ShiftModifier, true},
                 {Qt::ControlModifier, true},
                 {Qt::AltModifier, true}};
    for (const Case& c : cases) {
        const int32_t before = mm::MM_TpCount();
        QTest::keyClick(w->ViewPicture, Qt::Key_Return, c.mods);
        settle(10);
        EXPECT_EQ(w->PointerOperation, c.clicks ? 20 : 0) << c.mods.toInt();
        QTest::keyClick(w->ViewPicture, Qt::Key_Return, c.mods);
        settle(10);
        EXPECT_EQ(w->PointerOperation, 0) << c.mods.toInt();
        EXPECT_EQ(mm::MM_TpCount(), before + (c.clicks ? 1 : 0)) << c.mods.toInt();
    }
    // Off the view, a keyed click does nothing.
    QCursor::setPos(w->ViewPicture->mapToGlobal(QPoint(-40, -40)));
    const int32_t before = mm::MM_TpCount();
    QTest::keyClick(w->ViewPicture, Qt::Key_Return, Qt::ShiftModifier);
    settle(10);
    EXPECT_EQ(mm::MM_TpCount(), before);
    close();
}

// The Grid button's entries are the line, dot and cross grids, the kernel's modes 2, 1 and 3. The dot grid
// is drawn over the finished view and taken off by drawing it again; lines and crosses come with a repaint.
TEST_F(SimWindowTest, TheGridToolsChooseLineDotAndCrossGrids) {
    SIMMAIN* w = startShown();
    ASSERT_NE(w, nullptr);
    const int32_t dc = w->view.ViewKernelDC;
    EXPECT_EQ(G_GetGridMode(dc), 2);
    EXPECT_FALSE(w->GridOn);
    auto clickTool = [&](const char* name) {
        w->atvSchema->clickTool(*w->atvSchema->findTool(QString::fromLatin1(name)));
        settle(5);
    };
    const struct {
        const char* tool;
        int32_t mode;
    } cases[] = {{"ATB_Grid1", 2}, {"ATB_Grid2", 1}, {"ATB_Grid3", 3}, {"ATB_Grid2", 1}, {"ATB_Grid1", 2}};
    for (const auto& c : cases) {
        clickTool(c.tool);
        EXPECT_EQ(G_GetGridMode(dc), c.mode) << c.tool;
        EXPECT_TRUE(w->GridOn) << c.tool;
        EXPECT_TRUE(w->atvSchema->findTool(QStringLiteral("ATB_Grid"))->checked()) << c.tool;
    }
    // Line grid: the Grid button repaints without it.
    int paints = w->paintCount;
    clickTool("ATB_Grid");
    EXPECT_FALSE(w->GridOn);
    EXPECT_GT(w->paintCount, paints);
    const QImage bare = w->ViewPicture->composed();
    // Dot grid: drawn at once over the view without a repaint, and the Grid button takes it off again.
    clickTool("ATB_Grid2");
    paints = w->paintCount;
    const QImage dotted = w->ViewPicture->composed();
    EXPECT_NE(dotted, bare);
    clickTool("ATB_Grid");
    EXPECT_FALSE(w->GridOn);
    EXPECT_EQ(w->paintCount, paints);
    EXPECT_EQ(w->ViewPicture->composed(), bare);
    clickTool("ATB_Grid");
    EXPECT_TRUE(w->GridOn);
    EXPECT_EQ(w->paintCount, paints);
    EXPECT_EQ(w->ViewPicture->composed(), dotted);
    close();
}

// Each view and display command, from its menu entry or from the tool that runs it, names its help topic by
// its menu numbers; the coordinates entry names the mode the position fields show.
TEST_F(SimWindowTest, ViewCommandsNameTheirHelpAndTheCoordinatesEntryItsMode) {
    start();
    design();
    SIMMAIN* w = openPreprocessed();
    ASSERT_NE(w, nullptr);
    const struct {
        const char* name;
        int menu, subMenu, item;
    } cases[] = {{"M_Functions", 5, 1, 1},  {"M_Views", 5, 1, 6},    {"M_Nodes", 5, 3, 1},
                 {"ATB_Ratsnets", 5, 3, 2}, {"M_Pnotes", 5, 3, 3},   {"ATB_Monochrome", 5, 3, 8},
                 {"M_Mm", 5, 2, 2},         {"ATB_Inches", 5, 2, 1}, {"M_Ruler", 5, 6, 0},
                 {"M_Sbars", 5, 4, 0},      {"M_LCursor", 5, 7, 0},  {"M_XYMeasure1", 2, 5, 0},
                 {"M_XYMeasure0", 2, 4, 0}, {"M_Coords", 2, 3, 0},   {"M_BScopy", 1, 7, 0}};
    for (const auto& c : cases) {
        w->context().helpContext = 0;
        w->atvSchema->clickTool(*w->atvSchema->findTool(QString::fromLatin1(c.name)));
        settle(5);
        EXPECT_EQ(w->context().helpContext, shared::HelpContextNumber(c.menu, c.subMenu, c.item, 0))
            << c.name;
    }
    // Over a tool the status line describes it; off it, the line names the tools of the menu group.
    forms::Tool* zoomUp = w->atvSchema->findTool(QStringLiteral("ATB_ZoomUp"));
    emit w->atvSchema->MenuItemEnter(zoomUp);
    EXPECT_EQ(status(*w), zoomUp->description());
    emit w->atvSchema->MenuItemExit(zoomUp);
    EXPECT_EQ(status(*w), w->menus.sets[1].SetTitle);
    EXPECT_FALSE(status(*w).isEmpty());
    forms::Tool* coords = w->atvSchema->findTool(QStringLiteral("M_Coords"));
    EXPECT_TRUE(w->DistanceMode);
    EXPECT_EQ(coords->caption(), QStringLiteral("Distance:"));
    // XY in X/Y mode, Distance in distance mode: each leaves its mode as it is.
    for (const char* name : {"ATB_XY", "ATB_XY", "ATB_Distance", "ATB_Distance"}) {
        w->atvSchema->clickTool(*w->atvSchema->findTool(QString::fromLatin1(name)));
        const bool distance = QLatin1String(name) == QLatin1String("ATB_Distance");
        EXPECT_EQ(w->DistanceMode, distance) << name;
        EXPECT_EQ(coords->caption(), distance ? QStringLiteral("Distance:") : QStringLiteral("X/Y Coords:"));
    }
    // A refresh marks the centre entry again but keeps the ruler datum the user picked.
    w->atvSchema->clickTool(*w->atvSchema->findTool(QStringLiteral("M_XYMeasure2")));
    EXPECT_EQ(w->MeasureOrigin, 2);
    route(QStringLiteral("O2KSIM,UP"));
    EXPECT_EQ(w->MeasureOrigin, 2);
    EXPECT_TRUE(w->atvSchema->findTool(QStringLiteral("M_XYMeasure0"))->checked());
    EXPECT_FALSE(w->atvSchema->findTool(QStringLiteral("M_XYMeasure2"))->checked());
    close();
}

// Nodes and ratsnest are drawn into the view at once, and the same command takes them off again (where they
// lay on the background), without a repaint; the menu entries and the tools follow.
TEST_F(SimWindowTest, NodesAndRatsnestAreDrawnAndTakenOffWithoutARepaint) {
    SIMMAIN* w = startShown();
    ASSERT_NE(w, nullptr);
    const auto differing = [](const QImage& a, const QImage& b) {
        int n = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
        return n;
    };
    for (const auto& [entry, tool] :
         {std::pair{"M_Nodes", "ATB_Nodes"}, std::pair{"ATB_Ratsnets", "M_Ratsnest"}}) {
        const bool nodes = QLatin1String(entry) == QLatin1String("M_Nodes");
        w->RedrawView();
        const QImage before = w->ViewPicture->composed();
        const int paints = w->paintCount;
        w->atvSchema->clickTool(*w->atvSchema->findTool(QString::fromLatin1(entry)));
        const int shown = differing(w->ViewPicture->composed(), before);
        // The fixture's nets are wired: only the nodes show.
        if (nodes) {
            EXPECT_GT(shown, 0);
        }
        EXPECT_TRUE(w->atvSchema->findTool(QString::fromLatin1(entry))->checked()) << entry;
        EXPECT_TRUE(w->atvSchema->findTool(QString::fromLatin1(tool))->checked()) << entry;
        w->atvSchema->clickTool(*w->atvSchema->findTool(QString::fromLatin1(entry)));
        if (nodes) {
            EXPECT_LT(differing(w->ViewPicture->composed(), before), shown);
        }
        EXPECT_FALSE(w->atvSchema->findTool(QString::fromLatin1(tool))->checked()) << entry;
        EXPECT_EQ(w->paintCount, paints) << entry;
    }
    close();
}

// A unit change takes the rulers off and draws them in the new unit, without a repaint of the page; the
// toolbar's value lists follow the unit.
TEST_F(SimWindowTest, AUnitChangeRedrawsOnlyTheRulers) {
    SIMMAIN* w = startShown();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->module().view.RulerOn);
    ASSERT_EQ(w->view.DisplayUnit, 0);
    w->RedrawView();
    const QImage inches = w->ViewPicture->composed();
    const int paints = w->paintCount;
    forms::Tool* grid = w->atvSchema->findTool(QStringLiteral("ATB_GridValue"));
    w->atvSchema->clickTool(*w->atvSchema->findTool(QStringLiteral("M_Mm")));
    EXPECT_EQ(w->view.DisplayUnit, 1);
    EXPECT_TRUE(grid->text().endsWith(QLatin1String("mm"))) << grid->text().toStdString();
    EXPECT_NE(w->ViewPicture->composed(), inches);
    w->atvSchema->clickTool(*w->atvSchema->findTool(QStringLiteral("ATB_Inches")));
    EXPECT_EQ(w->view.DisplayUnit, 0);
    EXPECT_FALSE(grid->text().endsWith(QLatin1String("mm"))) << grid->text().toStdString();
    EXPECT_EQ(w->paintCount, paints);
    close();
}

// A band closed by the user takes its Toolbar menu check with it; the menu entry shows it again.
TEST_F(SimWindowTest, AClosedBandLosesItsMenuCheck) {
    SIMMAIN* w = startShown();
    ASSERT_NE(w, nullptr);
    const struct {
        const char* band;
        const char* entry;
    } cases[] = {{"B_Standard", "M_Standard"},
                 {"B_Position", "M_Position"},
                 {"B_View", "M_Views"},
                 {"B_Pages", "M_Page"},
                 {"FunctionTools", "M_Functions"}};
    for (const auto& c : cases) {
        forms::Band* band = w->atvSchema->band(QString::fromLatin1(c.band));
        ASSERT_NE(band, nullptr);
        ASSERT_NE(band->toolBar(), nullptr) << c.band;
        forms::Tool* entry = w->atvSchema->findTool(QString::fromLatin1(c.entry));
        ASSERT_TRUE(band->visible()) << c.band;
        ASSERT_TRUE(entry->checked()) << c.band;
        band->toolBar()->toggleViewAction()->trigger();
        settle(5);
        EXPECT_FALSE(band->visible()) << c.band;
        EXPECT_FALSE(entry->checked()) << c.band;
        w->atvSchema->clickTool(*entry);
        settle(5);
        EXPECT_TRUE(band->visible()) << c.band;
        EXPECT_TRUE(entry->checked()) << c.band;
    }
    // The option tools closed by the frame of their floating window.
    forms::Band& options = *w->atvSchema->band(QStringLiteral("OptionTools"));
    forms::Tool& entry = *w->atvSchema->findTool(QStringLiteral("M_Options"));
    ASSERT_TRUE(options.visible());
    options.setDockState(forms::Floating);
    settle(5);
    ASSERT_NE(options.floatingWindow(), nullptr);
    options.floatingWindow()->close();
    settle(5);
    EXPECT_FALSE(options.visible());
    EXPECT_FALSE(entry.checked());
    EXPECT_FALSE(w->atvSchema->findTool(QStringLiteral("M_Tools"))->checked());
    w->atvSchema->clickTool(entry);
    settle(5);
    EXPECT_TRUE(options.visible());
    EXPECT_TRUE(entry.checked());
    close();
}

// The menus' Ctrl+letter keys act whichever control of the window has the focus; a disabled entry's key
// does nothing, and the function keys stay the view's choice of option tools.
TEST_F(SimWindowTest, TheMenuKeysActFromTheViewAndTheToolbar) {
    SIMMAIN* w = startShown();
    ASSERT_NE(w, nullptr);
    // The bar builds its tools' widgets anew when its state changes: the toolbar target is looked up at
    // every key.
    const auto target = [&](bool inView) -> QWidget* {
        if (inView) return w->ViewPicture;
        QWidget* combo = nullptr;
        for (QComboBox* c : w->findChildren<QComboBox*>())
            if (c->isVisible() && c->window() == w) combo = c;
        return combo;
    };
    for (bool inView : {true, false}) {
        ASSERT_NE(target(inView), nullptr);
        const bool bars = w->ScrollBarsShown;
        QTest::keyClick(target(inView), Qt::Key_R, Qt::ControlModifier);
        EXPECT_NE(w->ScrollBarsShown, bars) << inView;
        const bool distance = w->DistanceMode;
        QTest::keyClick(target(inView), Qt::Key_M, Qt::ControlModifier);
        EXPECT_NE(w->DistanceMode, distance) << inView;
        // Ctrl+P preprocesses again, which forgets the recorded test-point values.
        w->TestPointValuesRecorded = true;
        QTest::keyClick(target(inView), Qt::Key_P, Qt::ControlModifier);
        settle(10);
        EXPECT_FALSE(w->TestPointValuesRecorded) << inView;
    }
    // A disabled entry: its key does nothing.
    w->atvSchema->findTool(QStringLiteral("M_Preprocess"))->setEnabled(false);
    w->TestPointValuesRecorded = true;
    QTest::keyClick(w->ViewPicture, Qt::Key_P, Qt::ControlModifier);
    EXPECT_TRUE(w->TestPointValuesRecorded);
    w->atvSchema->findTool(QStringLiteral("M_Preprocess"))->setEnabled(true);
    // F1 still chooses the first shown option tool.
    chooseTool(*w, 2, {});
    ASSERT_NE(w->menus.optionTools[0], nullptr);
    QTest::keyClick(w->ViewPicture, Qt::Key_F1);
    EXPECT_TRUE(w->menus.optionTools[0]->checked());
    close();
}

// A label is turned and sized while it is placed or moved: the Move tool's options (offered during the
// placement too) act through their F keys on the view, the turn by the pointer snaps to the angle snap unless
// Shift is held, Esc puts the label back as it was, and the engine keeps the turn and size.
TEST_F(SimWindowTest, LabelsAreTurnedAndSizedByTheMoveToolsOptions) {
    start();
    design();
    SIMMAIN* w = openPreprocessed();
    ASSERT_NE(w, nullptr);
    showWholePage(*w);
    w->module().tables.AngleSnap = 15000;
    auto pixelOf = [&](KPoint at) {
        double px = 0, py = 0;
        w->view.DesignToPixel(at.x, at.y, px, py);
        return QPoint(int(std::lround(px)), int(std::lround(py)));
    };
    auto mouse = [&](QEvent::Type type, QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, QPointF(p), w->ViewPicture->mapToGlobal(QPointF(p)), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, mods);
        QApplication::sendEvent(w->ViewPicture, &e);
    };
    // A click: an operation starts at a click's release and ends at the next one's.
    auto click = [&](QPoint p) {
        mouse(QEvent::MouseButtonPress, p);
        mouse(QEvent::MouseButtonRelease, p);
    };
    auto key = [&](Qt::Key k) { QTest::keyClick(w->ViewPicture, k); };
    auto engineLabel = [](int i) {
        mm::ProbeRecord r;
        EXPECT_EQ(mm::MM_GetAllTp(i, r), 1);
        return r;
    };
    const auto [defaultWidth, defaultHeight] = DefaultLabelSize(w->module());
    // What the view shows near a design point beyond the view without labels: a label's drawn extent.
    QImage empty;
    auto drawnExtent = [&](KPoint at) {
        w->RedrawView();
        const QImage view = w->ViewPicture->composed();
        if (empty.isNull()) empty = view;
        const QPoint c = pixelOf(at);
        QRect box;
        for (int y = std::max(0, c.y() - 150); y < std::min(view.height(), c.y() + 150); ++y)
            for (int x = std::max(0, c.x() - 150); x < std::min(view.width(), c.x() + 150); ++x)
                if (view.pixel(x, y) != empty.pixel(x, y)) box |= QRect(x, y, 1, 1);
        return box;
    };
    const KPoint spot{20 * kStep, 14 * kStep};  // empty page, away from the circuit
    EXPECT_TRUE(drawnExtent(spot).isEmpty());

    // Placing: the test-point tool hands over to the Move tool's options while the label follows the pointer.
    chooseTool(*w, 2, {0});
    click(pixelOf({pin("R2", 1).first, pin("R2", 1).second}));
    ASSERT_EQ(w->PointerOperation, 20);
    EXPECT_EQ(w->menus.sets[1].ActiveTool, 7);
    const char* captions[] = {"Rotate", "Rotate by pointer", nullptr, "Size by pointer", "Standard size"};
    for (int o = 0; o < 5; ++o)
        if (captions[o]) {
            ASSERT_NE(w->menus.optionTools[size_t(o)], nullptr);
            EXPECT_TRUE(w->menus.optionTools[size_t(o)]->visible()) << o;
            EXPECT_EQ(w->menus.optionTools[size_t(o)]->caption(), QString::fromLatin1(captions[o]));
        }
    mouse(QEvent::MouseMove, pixelOf(spot));
    const KPoint placed{w->tps.scratch.x, w->tps.scratch.y};
    // F1, the first option: a right angle at once, and the option lets go again.
    key(Qt::Key_F1);
    EXPECT_EQ(w->tps.scratch.angle, 90000);
    EXPECT_FALSE(w->menus.optionTools[0]->checked());
    EXPECT_TRUE(status(*w).startsWith(QStringLiteral("Text rot:90.0"))) << status(*w).toStdString();
    click(pixelOf(spot) + QPoint(2, 2));
    EXPECT_EQ(w->PointerOperation, 0);
    ASSERT_EQ(mm::MM_TpCount(), 1);
    EXPECT_EQ(engineLabel(0).angle, 90000);
    EXPECT_EQ(engineLabel(0).x, placed.x);
    EXPECT_EQ(engineLabel(0).textHeight, 0);  // the default size
    // The placing tool is back with its option.
    EXPECT_EQ(w->menus.sets[1].ActiveTool, 2);
    EXPECT_TRUE(w->menus.optionTools[0]->checked());
    // Drawn turned: the frame stands taller than wide, and is hit where it is drawn.
    const QRect turned = drawnExtent(placed);
    ASSERT_FALSE(turned.isEmpty());
    EXPECT_GT(turned.height(), turned.width());
    w->grab().save(QDir::tempPath() + QStringLiteral("/simwin_turned_label.png"));
    ReloadTestPoints(*w);
    const TestPoint tp = w->tps.list[0];
    EXPECT_EQ(tp.angle, 90000);
    // A point of the label's box (as fractions of its width and height), turned with the label.
    auto inBox = [](const TestPoint& t, double fx, double fy) {
        return TurnedLabelPoint(t, t.boxX - t.x + fx * t.boxWidth, t.boxY - t.y + fy * t.boxHeight);
    };
    int32_t hit = -1;
    TestPoint found;
    const KPoint alongTurned = inBox(tp, 0.8, 0.5);
    EXPECT_TRUE(FindTestPointAt(*w, alongTurned.x, alongTurned.y, hit, found));
    // Where that point lay before the turn is no longer the label's.
    EXPECT_FALSE(
        FindTestPointAt(*w, tp.boxX + int32_t(tp.boxWidth * 0.8), tp.boxY + tp.boxHeight / 2, hit, found));

    // Moving it: the turn by the pointer (F2) snaps to 15 degrees, Shift frees it, Esc puts all back.
    // The click that picks the label up also carries it to the pointer.
    chooseTool(*w, 7, {});
    click(pixelOf(alongTurned));
    ASSERT_EQ(w->PointerOperation, 23);
    KPoint held{w->tps.scratch.x, w->tps.scratch.y};
    EXPECT_NEAR(held.x, alongTurned.x, w->view.ViewZoom);
    key(Qt::Key_F2);
    EXPECT_TRUE(w->menus.optionTools[1]->checked());
    const double r = 80.0 * w->view.ViewZoom;
    auto towards = [&](double degrees) {
        const double a = degrees * std::numbers::pi / 180.0;
        return KPoint{int32_t(held.x + r * std::cos(a)), int32_t(held.y + r * std::sin(a))};
    };
    mouse(QEvent::MouseMove, pixelOf(towards(40)));
    mouse(QEvent::MouseMove, pixelOf(towards(47)));
    EXPECT_EQ(w->tps.scratch.angle, 45000);
    EXPECT_EQ(w->tps.scratch.x, held.x);  // turned about its place
    mouse(QEvent::MouseMove, pixelOf(towards(52)), Qt::ShiftModifier);
    EXPECT_NEAR(w->tps.scratch.angle, 52000, 1500);
    EXPECT_NE(w->tps.scratch.angle % 15000, 0);
    key(Qt::Key_Escape);
    EXPECT_EQ(w->PointerOperation, 0);
    EXPECT_EQ(engineLabel(0).angle, 90000);
    EXPECT_EQ(drawnExtent(placed), turned);

    // Again, turned to 45 degrees and kept.
    chooseTool(*w, 7, {1});
    click(pixelOf(alongTurned));
    ASSERT_EQ(w->PointerOperation, 23);
    held = {w->tps.scratch.x, w->tps.scratch.y};
    mouse(QEvent::MouseMove, pixelOf(towards(40)));
    mouse(QEvent::MouseMove, pixelOf(towards(46)));
    click(pixelOf(towards(46)));
    EXPECT_EQ(engineLabel(0).angle, 45000);
    EXPECT_EQ(engineLabel(0).x, held.x);
    EXPECT_EQ(mm::MM_TpCount(), 1);
    const QRect diagonal = drawnExtent(placed);

    // Sized by the pointer (F3): across the label the pointer sets the height, along it the width.
    ReloadTestPoints(*w);
    const TestPoint half = w->tps.list[0];
    chooseTool(*w, 7, {});
    const KPoint inside = inBox(half, 0.5, 0.5);
    click(pixelOf(inside));
    ASSERT_EQ(w->PointerOperation, 23);
    const TestPoint picked = w->tps.scratch;
    key(Qt::Key_F3);
    EXPECT_TRUE(w->menus.optionTools[3]->checked());
    const int chars = int(half.label.size());
    const KPoint corner = TurnedLabelPoint(picked, 6.0 * chars * 2 * defaultWidth, 6.0 * 3 * defaultHeight);
    mouse(QEvent::MouseMove, pixelOf(corner) + QPoint(5, 5));
    mouse(QEvent::MouseMove, pixelOf(corner), Qt::ShiftModifier);
    EXPECT_NEAR(w->tps.scratch.textHeight, 3 * defaultHeight, defaultHeight / 4 + w->view.ViewZoom);
    EXPECT_NEAR(w->tps.scratch.textWidth, 2 * defaultWidth, defaultWidth / 4 + w->view.ViewZoom);
    EXPECT_TRUE(status(*w).contains(QStringLiteral(" Height:"))) << status(*w).toStdString();
    const TestPoint sized = w->tps.scratch;
    click(pixelOf(corner));
    EXPECT_EQ(engineLabel(0).textWidth, sized.textWidth);
    EXPECT_EQ(engineLabel(0).textHeight, sized.textHeight);
    EXPECT_EQ(engineLabel(0).angle, 45000);
    const QRect large = drawnExtent(placed);
    EXPECT_GT(large.width(), diagonal.width() * 1.3);
    EXPECT_GT(large.height(), diagonal.height() * 1.3);
    w->grab().save(QDir::tempPath() + QStringLiteral("/simwin_sized_label.png"));

    // The standard size (F4) gives the default back, stored as the default.
    chooseTool(*w, 7, {});
    ReloadTestPoints(*w);
    const KPoint again = inBox(w->tps.list[0], 0.5, 0.5);
    click(pixelOf(again));
    ASSERT_EQ(w->PointerOperation, 23);
    key(Qt::Key_F4);
    EXPECT_EQ(w->tps.scratch.textWidth, defaultWidth);
    EXPECT_EQ(w->tps.scratch.textHeight, defaultHeight);
    EXPECT_FALSE(w->menus.optionTools[4]->checked());
    click(pixelOf(again));
    EXPECT_EQ(engineLabel(0).textWidth, 0);
    EXPECT_EQ(engineLabel(0).textHeight, 0);
    EXPECT_EQ(engineLabel(0).angle, 45000);

    // A plain move carries the turned label to a free spot, leaves nothing at the old one and the test point
    // goes on probing its net.
    const int32_t net = engineLabel(0).net;
    ASSERT_NE(net, 0);
    chooseTool(*w, 7, {});
    ReloadTestPoints(*w);
    const KPoint to{24 * kStep, 6 * kStep};
    click(pixelOf(inBox(w->tps.list[0], 0.5, 0.5)));
    ASSERT_EQ(w->PointerOperation, 23);
    mouse(QEvent::MouseMove, pixelOf(to) + QPoint(7, 7));
    mouse(QEvent::MouseMove, pixelOf(to), Qt::ShiftModifier);
    click(pixelOf(to));
    EXPECT_EQ(w->PointerOperation, 0);
    EXPECT_NEAR(engineLabel(0).x, to.x, w->view.ViewZoom);
    EXPECT_EQ(engineLabel(0).angle, 45000);
    EXPECT_EQ(engineLabel(0).net, net);
    const QImage now = w->ViewPicture->composed();
    const QPoint old = pixelOf(placed);
    int left = 0;
    for (int y = old.y() - 60; y < old.y() + 60; ++y)
        for (int x = old.x() - 60; x < old.x() + 60; ++x) left += now.pixel(x, y) != empty.pixel(x, y);
    EXPECT_EQ(left, 0);
    EXPECT_FALSE(drawnExtent(to).isEmpty());

    // A block delete takes the turned label by the centre of its turned box, not of the upright one.
    ReloadTestPoints(*w);
    const TestPoint last = w->tps.list[0];
    const KPoint centre = inBox(last, 0.5, 0.5);
    const KPoint upright{last.boxX + last.boxWidth / 2, last.boxY + last.boxHeight / 2};
    const int32_t d = 3000;
    ASSERT_GT(std::hypot(double(centre.x - upright.x), double(centre.y - upright.y)), 4.0 * d);
    EXPECT_FALSE(DeleteTestPointsInBlock(*w, {upright.x - d, upright.y - d, upright.x + d, upright.y + d}));
    EXPECT_EQ(mm::MM_TpCount(), 1);
    EXPECT_TRUE(DeleteTestPointsInBlock(*w, {centre.x - d, centre.y - d, centre.x + d, centre.y + d}));
    EXPECT_EQ(mm::MM_TpCount(), 0);
    close();
}

TEST_F(SimWindowTest, TheLongCursorCrossesTheViewAndCursorKeysStayOnIt) {
    start();
    design();
    SIMMAIN* w = openPreprocessed();
    ASSERT_NE(w, nullptr);
    // A placement's pointer cross: small, or across the whole view with the long cursor.
    const std::pair<int32_t, int32_t> at{15 * kStep, 10 * kStep};
    double px = 0, py = 0;
    w->view.DesignToPixel(at.first, at.second, px, py);
    const int row = int(std::lround(py)), edge = 3;
    auto tracked = [&](bool longCursor) {
        w->LongCursor = longCursor;
        chooseTool(*w, 2, {0});
        w->ExecFunctionTool(pin("R2", 1).first, pin("R2", 1).second);
        EXPECT_EQ(w->PointerOperation, 20);
        const QRgb before = w->ViewPicture->Point(edge, row);
        TrackPointerOperation(*w, at.first, at.second);
        const QRgb during = w->ViewPicture->Point(edge, row);
        CancelPointerOperation(*w);
        EXPECT_EQ(w->ViewPicture->Point(edge, row), before);
        return before != during;
    };
    EXPECT_FALSE(tracked(false));
    EXPECT_TRUE(tracked(true));
    EXPECT_EQ(mm::MM_TpCount(), 0);

    // The cursor keys move the pointer by one pixel and stop at the view's right and bottom edges.
    w->ViewPicture->setFocus();
    const QPoint corner =
        w->ViewPicture->mapToGlobal(QPoint(w->ViewPicture->width(), w->ViewPicture->height()));
    QCursor::setPos(corner - QPoint(1, 1));
    if (QCursor::pos() != corner - QPoint(1, 1)) GTEST_SKIP() << "the platform does not move the pointer";
    int k = os::vk::Right, s = 0;
    w->ViewKeyDown(k, s);
    EXPECT_EQ(k, 0);
    EXPECT_EQ(QCursor::pos(), corner - QPoint(0, 1));
    k = os::vk::Right;
    w->ViewKeyDown(k, s);
    EXPECT_EQ(QCursor::pos(), corner - QPoint(0, 1));
    k = os::vk::Down;
    w->ViewKeyDown(k, s);
    k = os::vk::Down;
    w->ViewKeyDown(k, s);
    EXPECT_EQ(QCursor::pos(), corner);
    k = os::vk::Left;
    w->ViewKeyDown(k, s);
    k = os::vk::Up;
    w->ViewKeyDown(k, s);
    EXPECT_EQ(QCursor::pos(), corner - QPoint(1, 1));
    close();
}

// The net-and-pin tool through presses on the view: a test point's net is highlighted (its objects carry the
// highlight bit and its wire is drawn in the highlight colour, through repaints) until the next press, which
// gives every status word back; a marker on a pin shows the pin's square and names; Esc ends it too.
TEST_F(SimWindowTest, TheNetAndPinToolHighlightsUntilTheNextPress) {
    start();
    design();
    // A wire of OUT from R1's pin B to R2's pin A, clear of the parts.
    const int32_t out = mm::testing::netId("OUT");
    ASSERT_GT(out, 0);
    const int32_t wire = B_CreateBranch(0, 1, out);
    ASSERT_GT(wire, 0);
    const auto from = pin("R1", 2), to = pin("R2", 1);
    for (const auto& [x, y] : std::vector<std::pair<int32_t, int32_t>>{
             from, {from.first, from.second + 3 * kStep}, {to.first, to.second + 3 * kStep}, to})
        ASSERT_NE(B_InsertRecord(wire, -1, 5, J_CreateJunction(0, 3, x, y)), 0);
    SIMMAIN* w = openPreprocessed();
    ASSERT_NE(w, nullptr);
    // A test point on OUT and a current waveform marker on V1's pin P.
    chooseTool(*w, 2, {0});
    click(*w, to, {to.first + kStep / 2, to.second + kStep / 2});
    chooseTool(*w, 3, {1});
    click(*w, pin("V1", 1), {pin("V1", 1).first, pin("V1", 1).second + kStep});
    ASSERT_EQ(mm::MM_TpCount(), 2);
    ReloadTestPoints(*w);
    const TestPoint onNet = w->tps.list[0], onPin = w->tps.list[1];

    // The status words of OUT, its nodes and its wire.
    const auto words = [out, wire]() {
        std::vector<int32_t> v{O_GetStatus(N_Net(out)), O_GetStatus(B_Branch(wire))};
        const int32_t nodes = N_NodeMap(out);
        int32_t pos = OM_GetFirst(nodes);
        while (const int32_t node = OM_SearchMask(nodes, pos, 0, 0))
            v.push_back(O_GetStatus(N_Node(out, node)));
        return v;
    };
    const std::vector<int32_t> before = words();
    ASSERT_GE(before.size(), 4u);
    for (int32_t word : before) EXPECT_EQ(word & 128, 0);
    auto pixel = [&](std::pair<int32_t, int32_t> at) {
        double px = 0, py = 0;
        w->view.DesignToPixel(at.first, at.second, px, py);
        return QPoint(int(std::lround(px)), int(std::lround(py)));
    };
    auto press = [&](std::pair<int32_t, int32_t> at) {
        QTest::mousePress(w->ViewPicture, Qt::LeftButton, Qt::NoModifier, pixel(at));
        QTest::mouseRelease(w->ViewPicture, Qt::LeftButton, Qt::NoModifier, pixel(at));
        settle(20);  // the repaint a press asks for
    };
    chooseTool(*w, 10, {});
    press({onNet.x, onNet.y});
    EXPECT_EQ(w->PointerOperation, 90);
    EXPECT_EQ(status(*w), QStringLiteral("Net: OUT"));
    for (int32_t word : words()) EXPECT_EQ(word & 129, 128);
    // A repaint (a page change or a resize) draws it again; the view is laid out with its status text now.
    const int paints = w->paintCount;
    w->RedrawView();
    settle(20);
    EXPECT_GT(w->paintCount, paints);
    EXPECT_EQ(status(*w), QStringLiteral("Net: OUT"));
    const QImage lit = w->ViewPicture->composed();
    // The pixels around the middle of the wire's long leg.
    const QPoint onWire = pixel({(from.first + to.first) / 2, from.second + 3 * kStep});
    const auto wireLook = [&](const QImage& img) {
        std::vector<QRgb> v;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) v.push_back(img.pixel(onWire + QPoint(dx, dy)));
        return v;
    };
    const std::vector<QRgb> background(9, w->ViewPicture->BackColor() | 0xFF000000u);
    EXPECT_NE(wireLook(lit), background);

    // The next press, away from any test point, ends it: every word as before, the wire no longer lit.
    press({25 * kStep, 15 * kStep});
    EXPECT_EQ(w->PointerOperation, 0);
    EXPECT_EQ(words(), before);
    const QImage plain = w->ViewPicture->composed();
    EXPECT_NE(wireLook(plain), wireLook(lit));
    EXPECT_NE(wireLook(plain), background);  // the wire in its own colour
    EXPECT_EQ(status(*w), QString());

    // A press on the pin's marker shows the pin; a press on the test point then ends it and shows the net.
    press({onPin.x, onPin.y});
    EXPECT_EQ(w->PointerOperation, 91);
    EXPECT_TRUE(status(*w).startsWith(QStringLiteral("Component: V1 Entry: "))) << status(*w).toStdString();
    EXPECT_TRUE(status(*w).endsWith(QStringLiteral("Net: IN"))) << status(*w).toStdString();
    EXPECT_NE(w->ViewPicture->composed(), plain);
    EXPECT_EQ(words(), before);
    press({onNet.x, onNet.y});
    EXPECT_EQ(w->PointerOperation, 90);
    EXPECT_EQ(status(*w), QStringLiteral("Net: OUT"));

    // Esc ends it without a click; the window then closes with no highlight bit left.
    QTest::keyClick(w->ViewPicture, Qt::Key_Escape);
    settle(20);
    EXPECT_EQ(w->PointerOperation, 0);
    EXPECT_EQ(words(), before);
    EXPECT_NE(wireLook(w->ViewPicture->composed()), wireLook(lit));
    press({onNet.x, onNet.y});
    EXPECT_EQ(w->PointerOperation, 90);
    close();
    EXPECT_EQ(words(), before);
}

}  // namespace
}  // namespace oxl::mixsim::testing

namespace oxl::mixsim::testing {
namespace {

// Each kind of marker shows its label as text that stands out from its filled frame (the waveform marker's
// grey frame once hid its label in a grey block).
TEST_F(SimWindowTest, EveryMarkersLabelStandsOutFromItsFrame) {
    SIMMAIN* w = startShown();
    ASSERT_NE(w, nullptr);
    const std::pair<int, const char*> placed[] = {{2, "R1"}, {3, "R2"}};  // test point, waveform marker
    for (const auto& [tool, component] : placed) {
        chooseTool(*w, tool, {0});
        double px = 0, py = 0;
        w->view.DesignToPixel(pin(component, 1).first, pin(component, 1).second, px, py);
        const QPoint at{int(std::lround(px)), int(std::lround(py))};
        // The first click starts the placement, the second sets the label down.
        for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonPress,
                          QEvent::MouseButtonRelease}) {
            QMouseEvent e(type, QPointF(at), w->ViewPicture->mapToGlobal(QPointF(at)), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(w->ViewPicture, &e);
            settle(10);
        }
    }
    ASSERT_EQ(mm::MM_TpCount(), 2);
    w->RedrawView();
    settle(50);
    const QImage view = w->ViewPicture->composed();
    ReloadTestPoints(*w);
    for (const TestPoint& tp : w->tps.list) {
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        w->view.DesignToPixel(tp.x, tp.y, x1, y1);
        w->view.DesignToPixel(tp.x + tp.boxWidth, tp.y + tp.boxHeight, x2, y2);
        const QRect box = QRect(QPoint(int(std::min(x1, x2)) + 1, int(std::min(y1, y2)) + 1),
                                QPoint(int(std::max(x1, x2)) - 1, int(std::max(y1, y2)) - 1))
                              .intersected(view.rect());
        ASSERT_FALSE(box.isEmpty()) << tp.label.toStdString();
        std::map<QRgb, int> counts;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x) ++counts[view.pixel(x, y)];
        const QRgb fill = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) {
                              return a.second < b.second;
                          })->first;
        int standing = 0;
        for (const auto& [colour, n] : counts)
            if (std::abs(qGray(colour) - qGray(fill)) >= 96) standing += n;
        EXPECT_GE(standing, 10) << tp.label.toStdString() << " kind " << tp.kind;
    }
    w->grab().save(QDir::tempPath() + QStringLiteral("/simwin_markers.png"));
    close();
}

// ---- the start-up's help, the value boxes, the update, the tool commands and the analysis set-up

// With automatic help on (the main program's Auto Help), the simulator shows its own help topic as it opens,
// the topic Ctrl+F1 shows too.
TEST_F(SimWindowTest, TheStartUpShowsTheWindowsOwnHelpTopic) {
    start();
    design();
    auto& help = dynamic_cast<os::HtmlHelpService&>(session->platform().help());
    const int32_t own = shared::HelpContextNumber(0, 0, 0, 0);
    clickTool(QStringLiteral("mnuAutoHelp"));
    if (help.window()) help.window()->close();
    SIMMAIN* w = open();
    ASSERT_NE(w, nullptr);
    ASSERT_NE(help.window(), nullptr);
    EXPECT_TRUE(help.window()->isVisible());
    EXPECT_TRUE(help.shownFile().endsWith(QLatin1String("O2Ksim.HLP"), Qt::CaseInsensitive))
        << help.shownFile().toStdString();
    EXPECT_EQ(w->context().helpContext, own);
    help.quit(w, help.shownFile());
    close();
}

// The edit tools of the properties pop-up do nothing on the read-only view: no "not yet available", no
// change of the status line or of the design.
TEST_F(SimWindowTest, ThePropertiesPopupsEditToolsDoNothing) {
    SIMMAIN* w = startShown();
    ASSERT_NE(w, nullptr);
    w->EditMsgLine(QStringLiteral("before"));
    for (const char* name :
         {"ATB_Cut", "ATB_Copy", "ATB_Paste", "ATB_Delete", "ATB_SelectAll", "ATB_Properties"}) {
        SCOPED_TRACE(name);
        forms::Tool* t = w->atvSchema->findTool(QString::fromLatin1(name));
        ASSERT_NE(t, nullptr);
        w->atvSchema->clickTool(*t);
        settle();
        EXPECT_EQ(status(*w), QStringLiteral("before"));
        EXPECT_EQ(w->PointerOperation, 0);
    }
    EXPECT_TRUE(script.pending().isEmpty());
    close();
}

// A test point's placement started by a press on the view publishes the simulator busy at once (before the
// pointer moves), and keeps it so through moves and repaints: the main program's New Project waits with
// "Finish current operation for:" naming the simulator. Esc ends it and the simulator is idle again.
TEST_F(SimWindowTest, APlacementPublishesTheSimulatorBusyFromItsStart) {
    SIMMAIN* w = startShown();
    ASSERT_NE(w, nullptr);
    const auto busy = [&] { return shared::ReadAppState(w->context(), QStringLiteral("O2KSIM")).busy; };
    ASSERT_EQ(busy(), 0);
    chooseTool(*w, 2, {0});
    double px = 0, py = 0;
    w->view.DesignToPixel(pin("R2", 1).first, pin("R2", 1).second, px, py);
    const QPoint at(int(std::lround(px)), int(std::lround(py)));
    QTest::mousePress(w->ViewPicture, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(w->ViewPicture, Qt::LeftButton, Qt::NoModifier, at);
    ASSERT_EQ(w->PointerOperation, 20);
    EXPECT_EQ(busy(), 20);
    QTest::mouseMove(w->ViewPicture, at + QPoint(30, 20));
    w->RedrawView();
    settle(20);
    EXPECT_EQ(w->PointerOperation, 20);
    EXPECT_EQ(busy(), 20);
    script.onMessageBox(ui::containing(QStringLiteral("Finish current operation for: ") + w->caption()))
        .answer(ui::Answer::OK);
    clickTool(QStringLiteral("mnuNewdb"));
    settle();
    EXPECT_TRUE(script.pending().isEmpty()) << script.pending().join(u';').toStdString();
    EXPECT_EQ(w->PointerOperation, 20);
    w->ViewPicture->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(w->PointerOperation, 0);
    EXPECT_EQ(busy(), 0);
    EXPECT_EQ(mm::MM_TpCount(), 0);
    close();
}

// Each of the five boxes of the bar (zoom, grid, snap, angular snap, pages): a value typed after a click into
// it and not entered is taken when the box is left, by a click on the view or by Tab, as Enter takes it; a
// page that does not exist is named on leaving too. Keys go to whatever has the focus (the box itself).
TEST_F(SimWindowTest, EachOfTheFiveBoxesTakesATypedValueWhenItIsLeft) {
    start();
    design();
    ASSERT_GT(DB_CreatePage(2, "PAGE2"), 0);
    DB_SetCurPage(1);
    SIMMAIN* w = openPreprocessed();
    ASSERT_NE(w, nullptr);
    w->show();
    settle(20);
    ASSERT_EQ(w->view.DisplayUnit, 0);  // inches
    SimModule& m = w->module();
    const auto box = [&](const char* name) {
        forms::Tool* t = w->atvSchema->findTool(QString::fromLatin1(name));
        return t ? t->combo() : nullptr;
    };
    enum class Leave { ToView, Tab };
    struct Row {
        const char* box;
        QString typed;
        Leave leave;
        std::function<bool()> taken;
        const char* refusal;  // the message box leaving the box brings, if any
    };
    // Values none of the lists holds: a typed text matching an entry is taken as that entry's choice.
    const Row rows[] = {
        {"ATB_ZoomValue", QStringLiteral("0.07"), Leave::ToView, [&] { return w->view.ViewZoom == 177800; },
         nullptr},
        {"ATB_ZoomValue", QStringLiteral("0.03"), Leave::Tab, [&] { return w->view.ViewZoom == 76200; },
         nullptr},
        {"ATB_GridValue", QStringLiteral("0.03"), Leave::Tab, [&] { return m.tables.GridSpacing == 76200; },
         nullptr},
        {"ATB_SnapValue", QStringLiteral("0.03"), Leave::ToView,
         [&] { return m.tables.SnapSpacing == 76200; }, nullptr},
        {"ATB_AngularSnapValue", QStringLiteral("22.5"), Leave::Tab,
         [&] { return m.tables.AngleSnap == 22500; }, nullptr},
        {"ATB_PagesValue", QStringLiteral("PAGE2"), Leave::ToView, [&] { return DB_CurPage() == 2; },
         nullptr},
        {"ATB_PagesValue", QStringLiteral("NOPAGE"), Leave::Tab,
         [&] { return DB_CurPage() == 2 && box("ATB_PagesValue")->currentText() == u"PAGE2"; },
         "Missing page: NOPAGE"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.box) + " " + r.typed.toStdString());
        QComboBox* c = box(r.box);
        ASSERT_NE(c, nullptr);
        ASSERT_TRUE(c->isEnabled());
        QTest::mouseClick(c, Qt::LeftButton, Qt::NoModifier, QPoint(8, c->height() / 2));
        settle();
        ASSERT_EQ(QApplication::focusWidget(), c);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End, Qt::ShiftModifier);
        QTest::keyClicks(QApplication::focusWidget(), r.typed);
        settle();
        EXPECT_FALSE(r.taken()) << "taken before the box was left";
        if (r.refusal) script.onMessageBox(ui::containing(r.refusal)).answer(ui::Answer::OK);
        if (r.leave == Leave::Tab) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        } else {
            // The focus a click on the view gives it (the click itself would start the function tool).
            w->ViewPicture->setFocus(Qt::MouseFocusReason);
        }
        settle(20);
        EXPECT_NE(QApplication::focusWidget(), c);
        EXPECT_TRUE(r.taken());
        EXPECT_TRUE(script.pending().isEmpty()) << script.pending().join(u';').toStdString();
    }
    // Left once more without typing: nothing is taken again (the refused page is not named twice).
    QComboBox* pages = box("ATB_PagesValue");
    QTest::mouseClick(pages, Qt::LeftButton, Qt::NoModifier, QPoint(8, pages->height() / 2));
    settle();
    w->ViewPicture->setFocus();
    settle();
    EXPECT_EQ(DB_CurPage(), 2);
    close();
}

// The grid, snap and angular snap boxes take the value chosen from their list or typed and entered: the grid
// is drawn at the new spacing, the pointer operations snap to the new step. A refused value beeps once and
// the box shows the value kept; leaving the box after Enter takes nothing again, leaving it after typing
// without Enter takes the typed value.
TEST_F(SimWindowTest, TheGridSnapAndAngleBoxesTakeTheirValue) {
    SIMMAIN* w = startShown();
    ASSERT_NE(w, nullptr);
    // At the page's scale the grid steps below are drawn as typed.
    showWholePage(*w);
    ASSERT_EQ(w->view.DisplayUnit, 0);  // inches
    const auto box = [&](const char* name) {
        forms::Tool* t = w->atvSchema->findTool(QString::fromLatin1(name));
        return t ? t->combo() : nullptr;
    };
    const auto beeps = [&] {
        int n = 0;
        for (const auto& shown : script.record()) n += shown.kind == ui::Shown::Kind::Beep;
        return n;
    };
    // A click into the box, its text replaced by typing, the keys to whatever has the focus.
    const auto type = [&](const char* name, const QString& text, bool enter) {
        QComboBox* c = box(name);
        ASSERT_NE(c, nullptr) << name;
        QTest::mouseClick(c, Qt::LeftButton, Qt::NoModifier, QPoint(8, c->height() / 2));
        settle();
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, Qt::Key_Home);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End, Qt::ShiftModifier);
        QTest::keyClicks(QApplication::focusWidget(), text);
        if (enter) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        settle();
    };
    // The grid shown as lines: a new spacing draws the view again.
    w->atvSchema->clickTool(*w->atvSchema->findTool(QStringLiteral("ATB_Grid")));
    settle(20);
    ASSERT_TRUE(w->GridOn);
    struct Row {
        const char* box;
        QString typed;
        int32_t expected;  // design units; the angle in thousandths of a degree
    };
    SimModule& m = w->module();
    const Row rows[] = {
        {"ATB_GridValue", QStringLiteral("0.04"), 101600},
        {"ATB_SnapValue", QStringLiteral("0.02"), 50800},
        {"ATB_AngularSnapValue", QStringLiteral("45"), 45000},
    };
    const auto valueOf = [&](const char* name) {
        const QString n = QString::fromLatin1(name);
        return n == u"ATB_GridValue"   ? m.tables.GridSpacing
               : n == u"ATB_SnapValue" ? m.tables.SnapSpacing
                                       : m.tables.AngleSnap;
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.box);
        const int paints = w->paintCount;
        const int before = beeps();
        type(r.box, r.typed, true);
        EXPECT_EQ(valueOf(r.box), r.expected);
        EXPECT_EQ(beeps(), before);
        if (QLatin1String(r.box) == QLatin1String("ATB_GridValue")) {
            settle(50);
            EXPECT_GT(w->paintCount, paints) << "the grid is not drawn at its new spacing";
        }
    }
    EXPECT_EQ(box("ATB_AngularSnapValue")->currentText(), QStringLiteral("45.0") + QChar(0xB0));
    // The snap step taken steers the snapping of the pointer operations.
    bool unchanged = false;
    int32_t x = 50800 * 3 + 20000, y = 50800 * 2 - 20000;
    w->FirstMove = false;
    w->SnapToGrid(unchanged, x, y);
    EXPECT_EQ(x, 50800 * 3);
    EXPECT_EQ(y, 50800 * 2);

    // A refused value (99 inches, beyond the largest step): one beep, the box back at the value kept;
    // leaving the box then takes nothing again.
    {
        const int before = beeps();
        type("ATB_GridValue", QStringLiteral("99"), true);
        EXPECT_EQ(beeps(), before + 1);
        EXPECT_EQ(m.tables.GridSpacing, 101600);
        EXPECT_EQ(box("ATB_GridValue")->currentText(), shared::LengthText(101600, 0));
        w->ViewPicture->setFocus();
        settle();
        EXPECT_EQ(beeps(), before + 1) << "the value was taken again when the box was left";
    }
    // Typed without Enter: leaving the box for the view takes it.
    type("ATB_SnapValue", QStringLiteral("0.05"), false);
    EXPECT_EQ(m.tables.SnapSpacing, 50800);
    w->ViewPicture->setFocus();
    settle();
    EXPECT_EQ(m.tables.SnapSpacing, 127000);
    // Chosen from the box's list.
    {
        QComboBox* c = box("ATB_GridValue");
        ASSERT_GT(c->count(), 1);
        const int index = c->count() - 1;
        const QString item = c->itemText(index);
        QString number = item;
        number.remove(QLatin1Char('"'));
        const int32_t expected = int32_t(std::lround(number.toDouble() * 2540000));
        ASSERT_NE(expected, m.tables.GridSpacing);
        c->showPopup();
        settle();
        QAbstractItemView* list = c->view();
        const QRect at = list->visualRect(list->model()->index(index, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at.center());
        settle();
        EXPECT_EQ(m.tables.GridSpacing, expected) << item.toStdString();
    }
    close();
}

// An update from another module ("UP") leaves snapping and the analysis set-up's picks as they were: the
// snap button shows whether snapping is on, and one click on it always changes that.
TEST_F(SimWindowTest, AnUpdateLeavesTheSnapButtonAndTheSetUpsPicks) {
    SIMMAIN* w = startShown();
    ASSERT_NE(w, nullptr);
    forms::Tool* snap = w->atvSchema->findTool(QStringLiteral("ATB_Snap"));
    ASSERT_NE(snap, nullptr);
    ASSERT_TRUE(snap->checked());
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on);
        if (snap->checked() != on) w->atvSchema->clickTool(*snap);
        ASSERT_EQ(w->SnapOff, !on);
        shared::SetKernelString(QStringLiteral("DCSWEEP"), QStringLiteral("1"));
        route(QStringLiteral("O2KSIM,UP"));
        settle(20);
        EXPECT_EQ(snap->checked(), on);
        EXPECT_EQ(w->SnapOff, !on);
        EXPECT_EQ(shared::KernelString(QStringLiteral("DCSWEEP")), QStringLiteral("1"));
        // One click turns it over.
        w->atvSchema->clickTool(*snap);
        EXPECT_EQ(w->SnapOff, on);
        w->atvSchema->clickTool(*snap);
        shared::SetKernelString(QStringLiteral("DCSWEEP"), QStringLiteral("0"));
    }
    close();
}

// "Up to the parent circuit" and "delete all test points" are commands: while another module is busy they
// do nothing but name it, and the view's circuit and test points stay. At the top circuit "up" beeps.
TEST_F(SimWindowTest, TheToolCommandsWaitForABusyModuleAndUpBeepsAtTheTop) {
    start();
    design();
    const int32_t sub = DB_CreateHierarchy(0, "SUBCKT");
    ASSERT_GT(sub, 1);
    DB_SetCurHier(sub);
    ASSERT_GT(DB_CreatePage(0, "SUBPAGE"), 0);
    DB_SetCurHier(1);
    DB_SetCurPage(1);
    const int32_t tag = I_MakeText(0, 0, 0, 0, 0, "X,SUBCKT,hierarchy", 32, 32, 0);
    ASSERT_NE(OA_Insert(C_CompTextArray(mm::testing::componentId("R1")), tag, 1), 0);
    SIMMAIN* w = openPreprocessed();
    ASSERT_NE(w, nullptr);
    const auto beeps = [&] {
        int n = 0;
        for (const auto& shown : script.record()) n += shown.kind == ui::Shown::Kind::Beep;
        return n;
    };
    const auto option = [&](int k) {
        forms::Tool* t = w->menus.optionTools[size_t(k)];
        EXPECT_NE(t, nullptr) << k;
        if (t) w->atvSchema->clickTool(*t);
        settle(20);
    };
    // At the top circuit: "up" beeps and nothing else happens.
    w->SelectFunctionTool(1);
    {
        QSignalSpy sent(w, &SIMMAIN::NotifyClass);
        const int before = beeps();
        option(0);
        EXPECT_EQ(beeps(), before + 1);
        EXPECT_EQ(DB_CurHier(), 1);
        EXPECT_TRUE(sent.isEmpty());
    }
    // Into the sub-circuit, through the view.
    w->ExecFunctionTool(pin("R1", 1).first, pin("R1", 1).second);
    settle(20);
    ASSERT_EQ(DB_CurHier(), sub);
    // Another module busy: the main program, as it publishes itself.
    const QString idle = shared::KernelString(QStringLiteral("Oxlen2000"));
    ASSERT_FALSE(idle.isEmpty());
    const QString busy = QStringLiteral("Oxlen 2000 - BUSY, 0, 0, 0, 1");
    shared::SetKernelString(QStringLiteral("Oxlen2000"), busy);
    script.onMessageBox(ui::containing(QStringLiteral("Finish current operation for: Oxlen 2000 - BUSY")))
        .answer(ui::Answer::OK)
        .times(2);
    w->SelectFunctionTool(1);
    {
        QSignalSpy sent(w, &SIMMAIN::NotifyClass);
        option(0);
        EXPECT_EQ(DB_CurHier(), sub);
        EXPECT_TRUE(sent.isEmpty()) << "an update was sent while another module was busy";
        EXPECT_FALSE(w->menus.optionTools[0]->checked());
    }
    // Back up and a test point placed: deleting them all while busy asks nothing and keeps it.
    shared::SetKernelString(QStringLiteral("Oxlen2000"), idle);
    option(0);
    ASSERT_EQ(DB_CurHier(), 1);
    chooseTool(*w, 2, {0});
    click(*w, pin("R2", 1), pin("R2", 1));
    ASSERT_EQ(mm::MM_TpCount(), 1);
    shared::SetKernelString(QStringLiteral("Oxlen2000"), busy);
    w->SelectFunctionTool(8);
    option(1);
    EXPECT_EQ(mm::MM_TpCount(), 1);
    shared::SetKernelString(QStringLiteral("Oxlen2000"), idle);
    // Not busy: the question, and on Yes they go.
    script.onMessageBox(ui::containing(QStringLiteral("Delete All Testpoints ?"))).answer(ui::Answer::Yes);
    option(1);
    EXPECT_EQ(mm::MM_TpCount(), 0);
    close();
}

// Choosing a function tool, pressing one of its options and the File menu's two value-file entries each
// name their help topic (shown at once with automatic help on; Ctrl+F1 shows it otherwise).
TEST_F(SimWindowTest, ToolsOptionsAndValueFilesNameTheirHelpTopics) {
    SIMMAIN* w = startShown();
    ASSERT_NE(w, nullptr);
    int32_t& topic = w->context().helpContext;
    const auto number = [](int a, int b, int c, int d) { return shared::HelpContextNumber(a, b, c, d); };
    // Function tool 2 (the test points) from its button, then its option 3.
    topic = 0;
    w->atvSchema->clickTool(*w->menus.functionTools[2]);
    settle();
    EXPECT_EQ(topic, number(11, 1, 3, 0));
    topic = 0;
    w->atvSchema->clickTool(*w->menus.optionTools[3]);
    settle();
    EXPECT_EQ(topic, number(11, 1, 3, 4));
    w->atvSchema->clickTool(*w->menus.optionTools[3]);
    // File > Open Test point values record file (cancelled).
    topic = 0;
    script.onFileDialog().cancel();
    w->atvSchema->clickTool(*w->atvSchema->findTool(QStringLiteral("M_Fview")));
    EXPECT_EQ(topic, number(1, 1, 0, 0));
    // File > Save Recorded Test Point Values with nothing recorded: a beep, the message and the topic.
    topic = 0;
    w->TestPointValuesRecorded = false;
    w->module().ResultsPresent = false;
    w->atvSchema->clickTool(*w->atvSchema->findTool(QStringLiteral("M_FileViews")));
    EXPECT_EQ(topic, number(1, 2, 0, 0));
    EXPECT_EQ(script.record().back().kind, ui::Shown::Kind::Beep);
    EXPECT_EQ(status(*w), QStringLiteral("No Recorded Test Point values to Save"));
    close();
}

// While the analysis set-up is open and no pick of its own waits, a click in the view only beeps: no test
// point is placed, nothing moves or goes, no circuit is entered.
TEST_F(SimWindowTest, WithTheAnalysisSetUpOpenTheViewsClickOnlyBeeps) {
    SIMMAIN* w = startShown();
    ASSERT_NE(w, nullptr);
    // One test point to move and to delete.
    chooseTool(*w, 2, {0});
    click(*w, pin("R2", 1), pin("R2", 1));
    ASSERT_EQ(mm::MM_TpCount(), 1);
    w->atvSchema->clickTool(*w->atvSchema->findTool(QStringLiteral("M_Sim")));
    settle(20);
    ASSERT_TRUE(w->module().AnalysisWindowOpen);
    for (const char* pick : {"DCSWEEP", "MONTECARLO", "PARAMSWEEP"})
        ASSERT_EQ(shared::KernelString(QString::fromLatin1(pick)).trimmed(), QStringLiteral("0")) << pick;
    const auto press = [&](std::pair<int32_t, int32_t> at) {
        double px = 0, py = 0;
        w->view.DesignToPixel(at.first, at.second, px, py);
        const QPoint p(int(std::lround(px)), int(std::lround(py)));
        QTest::mousePress(w->ViewPicture, Qt::LeftButton, Qt::NoModifier, p);
        QTest::mouseRelease(w->ViewPicture, Qt::LeftButton, Qt::NoModifier, p);
        settle();
    };
    struct Row {
        int tool;
        std::initializer_list<int> options;
        std::pair<int32_t, int32_t> at;
    };
    const Row rows[] = {
        {2, {0}, pin("R1", 1)}, {8, {0}, pin("R2", 1)}, {7, {}, pin("R2", 1)}, {1, {}, pin("R1", 1)}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.tool);
        chooseTool(*w, r.tool, r.options);
        script.clearRecord();
        press(r.at);
        ASSERT_FALSE(script.record().empty());
        EXPECT_EQ(script.record().back().kind, ui::Shown::Kind::Beep);
        EXPECT_EQ(mm::MM_TpCount(), 1);
        EXPECT_EQ(w->PointerOperation, 0);
        EXPECT_EQ(DB_CurHier(), 1);
    }
    close();
}

// The explorer's "Add page" while the simulator is open: the new page comes with the sheet of the page it was
// added from and every module is told, so the simulator shows the new page under its own name in its page
// list, and the simulator's next start opens on it. (The new page had no outline and only the main program
// was told: the simulator drew the empty page under the old page's name, and its next start ended with
// "Format Outline undefined".)
TEST_F(SimWindowTest, AddPageFromTheExplorerIsShownByTheOpenSimulatorAndItsNextStart) {
    SIMMAIN* w = startShown();
    ASSERT_NE(w, nullptr);
    const int32_t firstPage = DB_CurPage();
    ASSERT_EQ(w->module().CurPageId, firstPage);
    clickExplorerNode(QStringLiteral("OX4_1"));
    clickTask(QStringLiteral("TSK,27"));
    settle(50);
    const int32_t added = DB_CurPage();
    ASSERT_NE(added, firstPage) << "no page was added";
    const QString name = QString::fromLatin1(O_GetName(DB_Page(added)));
    EXPECT_EQ(w->module().CurPageId, added);
    EXPECT_EQ(w->module().CurPageName, name);
    EXPECT_TRUE(w->module().FormatFrameValid);
    forms::Tool* pages = w->atvSchema->findTool(QStringLiteral("ATB_PagesValue"));
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages->text(), name);
    QStringList listed;
    for (int i = 0; i < pages->listCount(); ++i) listed << pages->listItem(i);
    EXPECT_TRUE(listed.contains(name)) << listed.join(u',').toStdString();
    // The sheet is the one of the page it was added from.
    KBranchRecord from{}, to{};
    ASSERT_NE(B_ReadBranch(-100 - firstPage, from), 0);
    ASSERT_NE(B_ReadBranch(-100 - added, to), 0);
    EXPECT_EQ(to.recordCount, from.recordCount);
    close();
    // Started again on the new page: no "Format Outline undefined".
    w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->module().CurPageId, added);
    for (const auto& shown : script.record())
        EXPECT_FALSE(shown.text.contains(QStringLiteral("Format Outline"))) << shown.text.toStdString();
    close();
}

// Esc belongs to the simulator's window: a box zoom being spanned ends whichever control has the focus, a
// tool bar box clicked into included (the key went to the box only); the view's other keys stay the view's.
TEST_F(SimWindowTest, EscFromAToolBarBoxCancelsAPointerOperation) {
    start();
    design();
    SIMMAIN* w = open();
    ASSERT_NE(w, nullptr);
    w->resize(1000, 700);
    settle(20);
    forms::Tool* grid = w->atvSchema->findTool(QStringLiteral("ATB_GridValue"));
    ASSERT_TRUE(grid && grid->combo() && grid->combo()->lineEdit());
    const QString gridText = grid->text();
    auto focused = [&] {
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        return QApplication::focusWidget();
    };
    const struct {
        bool inBox;  // the grid box clicked into after the box zoom started
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        bool pending;  // a box zoom is spanned
        bool zoomsIn;  // the key zooms the view
    } rows[] = {
        {false, Qt::Key_Escape, Qt::NoModifier, true, false},
        {true, Qt::Key_Escape, Qt::NoModifier, true, false},
        {true, Qt::Key_U, Qt::ShiftModifier, false, false},
        {false, Qt::Key_U, Qt::ShiftModifier, false, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.inBox) + " " + std::to_string(r.key));
        if (r.pending) {
            w->MenuClick(QStringLiteral("ATB_BlockZoom"));
            QTest::mouseClick(w->ViewPicture, Qt::LeftButton, {}, QPoint(120, 100));
            ASSERT_EQ(w->PointerOperation, 99);
        } else {
            QTest::mouseClick(w->ViewPicture, Qt::MiddleButton, {}, QPoint(200, 150));
        }
        if (r.inBox) QTest::mouseClick(grid->combo()->lineEdit(), Qt::LeftButton);
        QWidget* focus = focused();
        ASSERT_NE(focus, nullptr);
        EXPECT_EQ(focus == w->ViewPicture, !r.inBox);
        const int32_t zoom = w->view.ViewZoom;
        QTest::keyClick(focus, r.key, r.mods);
        EXPECT_EQ(w->PointerOperation, 0);
        EXPECT_EQ(w->view.ViewZoom < zoom, r.zoomsIn);
        grid->setText(gridText);
    }
    close();
}

// The multimeter on a net the kernel names "AUS–Ä€" in its 8-bit letters: the meter names the net in those
// letters. (It showed the control characters U+0096 and U+0080.)
TEST_F(SimWindowTest, TheMultimeterNamesANetInItsOwnLetters) {
    start();
    const std::string aus = "AUS\x96\xC4\x80";
    design({{"V1", -10, {{"VDC", "10"}, {"VAC", "1"}}, {{"P", "IN"}, {"N", "SPL0"}}},
            {"R1", -1, {{"R", "1k"}}, {{"A", "IN"}, {"B", aus}}},
            {"R2", -1, {{"R", "3k"}}, {{"A", aus}, {"B", "SPL0"}}}});
    SIMMAIN* w = openPreprocessed();
    ASSERT_NE(w, nullptr);
    w->SelectFunctionTool(2);
    w->menus.optionTools[3]->setChecked(true);
    w->MenuClick(QStringLiteral("4003"));
    ASSERT_EQ(mm::MM_BPSimulation(), 1);
    w->module().BiasPointDone = true;
    w->SelectFunctionTool(6);
    w->SelectFunctionTool(2);
    ASSERT_NE(meterWindow(), nullptr);
    const std::pair<int32_t, int32_t> at = pin("R2", 1);
    double px = 0, py = 0;
    w->view.DesignToPixel(at.first, at.second, px, py);
    const QPoint p(int(std::lround(px)), int(std::lround(py)));
    QTest::mousePress(w->ViewPicture, Qt::LeftButton, Qt::NoModifier, p);
    QTest::mouseRelease(w->ViewPicture, Qt::LeftButton, Qt::NoModifier, p);
    EXPECT_EQ(meterWindow()->placeText(), QStringLiteral("Net AUS\u2013\u00C4\u20AC"));
    EXPECT_EQ(meterWindow()->valueText(), QStringLiteral("7.500 V"));
    close();
}

// Shortcut letters of the code page's 0x80 ... 0x9F bytes typed on the view ("€", then "š"): the message
// line shows them as typed ("š" as "Š") and a tool whose shortcut they are is selected. (They came as the
// control characters U+0080 and U+009A.)
TEST_F(SimWindowTest, ShortcutLettersOfTheCodePageAreReadAsTyped) {
    SIMMAIN* w = startShown();
    ASSERT_NE(w, nullptr);
    w->ViewPicture->setFocus();
    testkit::typeKeys(w->ViewPicture, QStringLiteral("*\u20AC"));
    EXPECT_EQ(status(*w), QStringLiteral("Shortcut: \u20AC"));
    testkit::typeKeys(w->ViewPicture, QStringLiteral("\u0161"));
    EXPECT_EQ(status(*w), QStringLiteral("Shortcut: \u20AC\u0160"));
    EXPECT_NE(w->menus.sets[size_t(w->CurrentMenuGroup)].ActiveTool, 2);
    shared::FunctionToolRec& tool = w->menus.sets[size_t(w->CurrentMenuGroup)].Tools[2];
    ASSERT_NE(tool.Shown, 0);
    tool.KeyText = QStringLiteral("\u20AC\u0160");
    testkit::typeKeys(w->ViewPicture, QStringLiteral("*\u20AC\u0161"));
    EXPECT_EQ(w->menus.sets[size_t(w->CurrentMenuGroup)].ActiveTool, 2);
    close();
}

}  // namespace
}  // namespace oxl::mixsim::testing
