// frmSimAnalysis on a fake simulator window: tree, pages, pick flags, value checks, buttons and runs.
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>
#include <cmath>
#include <cstring>
#include <functional>

#include "mixsim/analysis/frmSimAnalysis.h"
#include "mixsim/tests/analysis_fixture.h"
#include "platform/forms/controls/tests/control_input.h"
#include "platform/forms/registry.h"
#include "platform/shr/waveform.h"
#include "platform/testkit/input.h"
#include "shared/helpers/design_helpers.h"
#include "shared/services/help.h"

using namespace oxl;
using namespace oxl::mixsim;
using namespace oxl::mixsim::testing;

namespace {

class AnalysisWindow : public AnalysisTest {
protected:
    void SetUp() override {
        AnalysisTest::SetUp();
        build(dividerCircuit());
        hooks.ShowAnalysisWindow = nullptr;
        InstallSimHooks(hooks);
    }
    void TearDown() override {
        if (frmSimAnalysis* f = FindAnalysisWindow(window)) ctx.forms().unload(*f);
        AnalysisTest::TearDown();
    }
    frmSimAnalysis& open() {
        hooks.ShowAnalysisWindow(window);
        frmSimAnalysis* f = FindAnalysisWindow(window);
        EXPECT_NE(f, nullptr);
        return *f;
    }
    // Types a value into a cell as the user does, then leaves the cell.
    static void type(frmSimAnalysis& f, int row, const QString& text) {
        f.ogrdAnalysis->setTextMatrix(row, 1, text);
        emit f.ogrdAnalysis->EditEnd(1, row);
    }
    // A box ticked or unticked as a click does it: one already so is left as it is.
    static void tick(frmSimAnalysis& f, int row, bool on) {
        if (f.ogrdAnalysis->CellChecked(1, row) == on) return;
        f.ogrdAnalysis->setCellChecked(1, row, on);
        emit f.ogrdAnalysis->CheckToggled(1, row, on);
    }
    QString flags() const {
        return shared::KernelString(QStringLiteral("DCSWEEP")) +
               shared::KernelString(QStringLiteral("MONTECARLO")) +
               shared::KernelString(QStringLiteral("PARAMSWEEP"));
    }
    // Clicks component i of the fixture's design with the function tool (the builder's placement).
    void pick(AnalysisPick which, int index) {
        mm::ProbeRecord p;
        p.kind = 0x4120;
        p.x = 254000 * (index + 1);
        p.y = 254000;
        p.pickDistance = 5000;
        window.module_.ProbeRecord = p;
        hooks.AnalysisPicked(window, which);
    }
    SimHooks hooks;
};

}  // namespace

TEST_F(AnalysisWindow, OpensCentredOverTheSimulatorWindow) {
    // A form's width() is in twips; centring with it once put the window thousands of pixels off the screen.
    window.widget()->setGeometry(300, 0, 980, 984);
    frmSimAnalysis& f = open();
    const QRect form = f.widget().frameGeometry();
    EXPECT_GE(form.left(), 0);
    EXPECT_GE(form.top(), 0);
    EXPECT_NEAR(form.center().x(), window.widget()->frameGeometry().center().x(), 2);
    EXPECT_NEAR(form.center().y(), window.widget()->frameGeometry().center().y(), 2);
}

TEST_F(AnalysisWindow, OpensOnTheSelectionPageWithTheTree) {
    frmSimAnalysis& f = open();
    EXPECT_TRUE(window.module_.AnalysisWindowOpen);
    EXPECT_EQ(f.caption(), QStringLiteral("Setup Simulation Parameters"));
    QTreeWidget& tree = *f.tvwAnlys;
    ASSERT_EQ(tree.topLevelItemCount(), 7);
    QTreeWidgetItem* root = tree.topLevelItem(0);
    EXPECT_EQ(root->text(0), QStringLiteral("ANALYSIS"));
    EXPECT_TRUE(root->font(0).bold());
    EXPECT_EQ(tree.currentItem(), root);
    QTreeWidgetItem* transient = tree.topLevelItem(2);
    ASSERT_EQ(transient->childCount(), 2);
    EXPECT_EQ(transient->child(0)->text(0), QStringLiteral("Parameter Analysis"));
    EXPECT_EQ(transient->child(1)->text(0), QStringLiteral("Fourier Analysis"));
    EXPECT_EQ(f.CurrentPage, 7);
    EXPECT_EQ(f.ogrdAnalysis->Rows(), 8);
    EXPECT_EQ(f.ogrdAnalysis->TextMatrix(3, 0), QStringLiteral("Fourier Analysis"));
    EXPECT_FALSE(f.cmdStart->isHidden());
    EXPECT_FALSE(f.cmdCont->isHidden());
    EXPECT_TRUE(f.cmdAccept->isHidden());
    // The toolbar's Fourier tool selects the child node.
    f.atvAnlBar_ToolClick(QStringLiteral("ATB_Fourir"));
    EXPECT_EQ(f.CurrentPage, 8);
    EXPECT_EQ(tree.currentItem(), transient->child(1));
    EXPECT_FALSE(f.cmdAccept->isHidden());
    EXPECT_TRUE(f.cmdStart->isHidden());
}

// Whichever way a node is chosen, its page is built and its help topic remembered: a left click, a right
// click, the arrow keys. A right click on the root offers the band and leaves the page.
TEST_F(AnalysisWindow, EveryWayToANodeBuildsItsPage) {
    frmSimAnalysis& f = open();
    f.widget().show();
    QTreeWidget& tree = *f.tvwAnlys;
    auto pointOf = [&](QTreeWidgetItem* item) { return tree.visualItemRect(item).center(); };
    auto nodeOf = [&](const char* key) {
        for (QTreeWidgetItem* item :
             tree.findItems(QStringLiteral("*"), Qt::MatchWildcard | Qt::MatchRecursive))
            if (item->data(0, Qt::UserRole).toString() == QLatin1String(key)) return item;
        return static_cast<QTreeWidgetItem*>(nullptr);
    };
    ASSERT_NE(nodeOf("GENRAL"), nullptr);
    struct Step {
        const char* what;
        std::function<void()> act;
        int page;
        bool accept;
    };
    const Step steps[] = {
        {"right click General Settings",
         [&] { QTest::mouseClick(tree.viewport(), Qt::RightButton, {}, pointOf(nodeOf("GENRAL"))); }, 0,
         true},
        {"Down arrow", [&] { QTest::keyClick(&tree, Qt::Key_Down); }, 1, true},
        {"left click AC Sweep",
         [&] { QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, pointOf(nodeOf("ACSWEP"))); }, 4, true},
        {"right click ANALYSIS",
         [&] {
             script.onPopup().cancel();
             const QPoint at = pointOf(tree.topLevelItem(0));
             QTest::mouseClick(tree.viewport(), Qt::RightButton, {}, at);
             // The menu request the window system sends with a right click.
             QContextMenuEvent menu(QContextMenuEvent::Mouse, at, tree.viewport()->mapToGlobal(at));
             QApplication::sendEvent(tree.viewport(), &menu);
         },
         4, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        ctx.helpContext = -1;
        s.act();
        EXPECT_EQ(f.CurrentPage, s.page);
        EXPECT_EQ(f.cmdAccept->isHidden(), !s.accept);
        if (QByteArray(s.what).startsWith("right click ANALYSIS"))
            EXPECT_EQ(ctx.helpContext, -1);
        else
            EXPECT_EQ(ctx.helpContext, shared::HelpContextNumber(3, 2, s.page, 0));
    }
}

// At the window's own size no page scrolls sideways: choosing a value cell keeps the labels in sight.
TEST_F(AnalysisWindow, EveryPageKeepsItsLabelsInSight) {
    frmSimAnalysis& f = open();
    f.widget().show();
    QApplication::processEvents();
    for (const char* node :
         {"ANLYIS", "GENRAL", "TRNSNT", "PARAMS", "FOURIR", "DCSWEP", "ACSWEP", "MNTCLO", "SENSTY"}) {
        f.SelectNode(QString::fromLatin1(node));
        QApplication::processEvents();
        forms::O2kGrid& g = *f.ogrdAnalysis;
        for (int row = 0; row < g.Rows(); ++row) {
            if (g.rowHeight(row) == 0) continue;
            g.setCurrentIndex(g.model()->index(row, 1));
            g.scrollTo(g.model()->index(row, 1));
            QApplication::processEvents();
            EXPECT_EQ(g.horizontalScrollBar()->value(), 0) << node << " row " << row;
        }
        EXPECT_EQ(g.horizontalScrollBar()->maximum(), 0) << node;
        EXPECT_GE(g.columnWidth(0), g.fontMetrics().horizontalAdvance(g.TextMatrix(1, 0))) << node;
    }
}

TEST_F(AnalysisWindow, PickFlagsFollowThePageAndAreClearedAtClose) {
    frmSimAnalysis& f = open();
    const std::pair<const char*, const char*> cases[] = {
        {"DCSWEP", "100"}, {"MNTCLO", "010"}, {"PARAMS", "001"}, {"GENRAL", "000"}, {"DCSWEP", "100"}};
    for (const auto& [node, expected] : cases) {
        f.SelectNode(QString::fromLatin1(node));
        EXPECT_EQ(flags(), QString::fromLatin1(expected)) << node;
    }
    hooks.CloseAnalysisWindow(window);
    EXPECT_EQ(flags(), QStringLiteral("000"));
    EXPECT_FALSE(window.module_.AnalysisWindowOpen);
}

TEST_F(AnalysisWindow, ValueChecksCorrectSilentlyAndKeepIntegersExact) {
    frmSimAnalysis& f = open();
    struct Case {
        const char* node;
        int row;
        const char* typed;
        std::function<double(AnalysisRecords&)> field;
        double expected;
        const char* shown;  // "" when only the field is checked
    };
    const std::vector<Case> cases = {
        {"GENRAL", 1, "-300", [](AnalysisRecords& r) { return r.SimOption.ambientTemp; }, -273, ""},
        {"GENRAL", 1, "1500", [](AnalysisRecords& r) { return r.SimOption.ambientTemp; }, 1000, ""},
        {"GENRAL", 3, "12345", [](AnalysisRecords& r) { return r.SimOption.iterLimit; }, 12345, "12345"},
        {"GENRAL", 3, "abc", [](AnalysisRecords& r) { return r.SimOption.iterLimit; }, 12345, "12345"},
        // A second number after the first is no value: the cell keeps the one stored, never 12 or 3.
        {"GENRAL", 3, "12 3", [](AnalysisRecords& r) { return r.SimOption.iterLimit; }, 12345, "12345"},
        {"TRNSNT", 0, "0", [](AnalysisRecords& r) { return r.TDSim.stepTime; }, 1e-18, ""},
        {"TRNSNT", 1, "2m", [](AnalysisRecords& r) { return r.TDSim.timeLimit; }, 2e-3, ""},
        {"TRNSNT", 1, "abc", [](AnalysisRecords& r) { return r.TDSim.timeLimit; }, 2e-3, ""},
        {"TRNSNT", 1, "4.7 10", [](AnalysisRecords& r) { return r.TDSim.timeLimit; }, 2e-3, ""},
        {"TRNSNT", 1, "3ms", [](AnalysisRecords& r) { return r.TDSim.timeLimit; }, 3e-3, ""},
        {"FOURIR", 1, "0", [](AnalysisRecords& r) { return r.Fourier.harmonics; }, 9, "9"},
        {"FOURIR", 2, "-5", [](AnalysisRecords& r) { return r.Fourier.polyDegree; }, 1, "1"},
        {"ACSWEP", 3, "3E9", [](AnalysisRecords& r) { return r.ACSim.pointsPerDecade; }, 2147483647,
         "2147483647"},
        {"ACSWEP", 3, "0", [](AnalysisRecords& r) { return r.ACSim.pointsPerDecade; }, 1, "1"},
        {"MNTCLO", 5, "0", [](AnalysisRecords& r) { return r.MonteCarlo.samples1; }, 1, "1"},
        {"MNTCLO", 5, "3E10", [](AnalysisRecords& r) { return r.MonteCarlo.samples1; }, 2147483647, ""},
        {"SENSTY", 0, "2.5", [](AnalysisRecords& r) { return r.SenSty.changePercent; }, 2.5, ""},
    };
    // Pages are rebuilt only when the page changes: the general page reloads its record from the engine.
    QString shown;
    for (const Case& c : cases) {
        if (shown != QLatin1String(c.node)) f.SelectNode(QString::fromLatin1(c.node));
        shown = QString::fromLatin1(c.node);
        type(f, c.row, QString::fromLatin1(c.typed));
        const double got = c.field(f.records);
        EXPECT_NEAR(got, c.expected, std::abs(c.expected) * 1e-6) << c.node << " " << c.typed;
        if (*c.shown) {
            EXPECT_EQ(f.ogrdAnalysis->TextMatrix(c.row, 1), QString::fromLatin1(c.shown)) << c.typed;
        }
    }
    // The Fourier page is built from the engine's record: an edit not handed over is gone when the page
    // comes back; the frequency is shown with its unit prefix apart from the number.
    f.SelectNode(QStringLiteral("FOURIR"));
    EXPECT_EQ(f.ogrdAnalysis->TextMatrix(0, 1), QStringLiteral("1 kHz"));
    type(f, 0, QStringLiteral("2k"));
    EXPECT_EQ(f.records.Fourier.fundFreq, 2000);
    f.SelectNode(QStringLiteral("SENSTY"));
    f.SelectNode(QStringLiteral("FOURIR"));
    EXPECT_EQ(f.records.Fourier.fundFreq, 1000);
    EXPECT_EQ(f.ogrdAnalysis->TextMatrix(0, 1), QStringLiteral("1 kHz"));
    // A temperature is shown with its unit.
    f.SelectNode(QStringLiteral("GENRAL"));
    type(f, 1, QStringLiteral("-300"));
    EXPECT_TRUE(f.ogrdAnalysis->TextMatrix(1, 1).contains(QStringLiteral("\u00B0C")))
        << f.ogrdAnalysis->TextMatrix(1, 1).toStdString();
}

// Typed key by key into the focused cell editor: every count reads "1k" as 1000 through the one value reader,
// and a value shows every digit its single precision number holds, so a cell edited again keeps it.
TEST_F(AnalysisWindow, CountsReadSuffixesAndValuesShowEveryDigitTheyHold) {
    frmSimAnalysis& f = open();
    f.show();
    f.activateWindow();
    QApplication::processEvents();
    auto typeKeys = [&](int row, const QString& keys, bool replace) {
        testkit::clickCell(*f.ogrdAnalysis, row, 1);
        QWidget* editor = QApplication::focusWidget();
        ASSERT_NE(editor, nullptr);
        ASSERT_EQ(editor, f.ogrdAnalysis->cellEditor());
        if (!replace) QTest::keyClick(editor, Qt::Key_End);
        QTest::keyClicks(editor, keys);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    };
    const struct {
        const char* node;
        int row;
        std::function<double(AnalysisRecords&)> field;
    } counts[] = {
        {"GENRAL", 3, [](AnalysisRecords& r) { return r.SimOption.iterLimit; }},
        {"ACSWEP", 3, [](AnalysisRecords& r) { return r.ACSim.pointsPerDecade; }},
        {"MNTCLO", 5, [](AnalysisRecords& r) { return r.MonteCarlo.samples1; }},
        {"FOURIR", 1, [](AnalysisRecords& r) { return r.Fourier.harmonics; }},
        {"FOURIR", 2, [](AnalysisRecords& r) { return r.Fourier.polyDegree; }},
    };
    for (const auto& c : counts) {
        SCOPED_TRACE(std::string(c.node) + " row " + std::to_string(c.row));
        f.SelectNode(QString::fromLatin1(c.node));
        typeKeys(c.row, QStringLiteral("1k"), true);
        EXPECT_EQ(c.field(f.records), 1000);
        EXPECT_EQ(f.ogrdAnalysis->TextMatrix(c.row, 1).trimmed(), QStringLiteral("1000"));
    }
    const struct {
        const char* node;
        int row;
        const char* typed;
        std::function<float(AnalysisRecords&)> field;
    } values[] = {
        {"TRNSNT", 1, "1.2345678m", [](AnalysisRecords& r) { return r.TDSim.timeLimit; }},
        {"TRNSNT", 0, "12.345678u", [](AnalysisRecords& r) { return r.TDSim.stepTime; }},
        {"GENRAL", 1, "26.85", [](AnalysisRecords& r) { return r.SimOption.ambientTemp; }},
        {"ACSWEP", 1, "1234567", [](AnalysisRecords& r) { return r.ACSim.startFreq; }},
    };
    for (const auto& v : values) {
        SCOPED_TRACE(v.typed);
        f.SelectNode(QString::fromLatin1(v.node));
        typeKeys(v.row, QString::fromLatin1(v.typed), true);
        const float held = v.field(f.records);
        EXPECT_FLOAT_EQ(held,
                        static_cast<float>(shared::ReadValueText(QString::fromLatin1(v.typed), true).value));
        const QString shown = f.ogrdAnalysis->TextMatrix(v.row, 1);
        // The cell edited again: its last character typed anew.
        typeKeys(v.row, QStringLiteral("\b") + shown.trimmed().right(1), false);
        EXPECT_EQ(v.field(f.records), held)
            << shown.toStdString() << " -> " << f.ogrdAnalysis->TextMatrix(v.row, 1).toStdString();
    }
}

// A value typed with seven digits into a set-up page and started is the value the engine runs: a transient
// ends at the time limit typed and an AC sweep starts at the start frequency typed, not at their first six
// digits (1.23457m, 1.23457k).
TEST_F(AnalysisWindow, ValuesTypedWithSevenDigitsAreTheValuesTheRunTakes) {
    probe(0x4080, "OUT");
    const struct {
        const char* node;
        int row;
        const char* typed;
        int32_t mask;
        bool last;  // the x axis's last point, else its first
        double expected;
    } cases[] = {
        {"TRNSNT", 1, "1.2345678m", BitBiasPoint | BitTransient, true, 1.2345678e-3},
        {"ACSWEP", 1, "1.2345678k", BitACSweep, false, 1234.5678},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        mm::TDSim td;
        td.stepTime = 10e-6f;
        td.timeLimit = 1e-3f;
        mm::MM_TDSim_SetValue(td);
        mm::ACSim ac;
        ac.startFreq = 10;
        ac.endFreq = 1e4f;
        ac.outputMask = 4;
        mm::MM_ACSim_SetValue(ac);
        frmSimAnalysis& f = open();
        f.show();
        f.activateWindow();
        QApplication::processEvents();
        f.SelectNode(QString::fromLatin1(c.node));
        testkit::clickCell(*f.ogrdAnalysis, c.row, 1);
        ASSERT_EQ(QApplication::focusWidget(), f.ogrdAnalysis->cellEditor());
        QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(c.typed));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        f.SelectNode(QStringLiteral("ANLYIS"));
        // The rows of the list: bias point, transient, parameter, Fourier, DC sweep, AC sweep, ...
        const int32_t rowBits[8] = {BitBiasPoint, BitTransient, BitParameter,  BitFourier,
                                    BitDCSweep,   BitACSweep,   BitMonteCarlo, BitSensitivity};
        for (int row = 0; row < 8; ++row) tick(f, row, (c.mask & rowBits[row]) != 0);
        ASSERT_EQ(f.records.SimOption.analysisMask, c.mask);
        testkit::click(f.cmdStart);
        EXPECT_EQ(FindAnalysisWindow(window), nullptr);
        auto set = shr::WaveformData::lastPublished();
        ASSERT_TRUE(set && !set->curves.empty() && !set->curves[0].samples.empty());
        const std::vector<float>& x = set->curves[0].samples;
        EXPECT_FLOAT_EQ(c.last ? x.back() : x.front(), float(c.expected));
    }
}

TEST_F(AnalysisWindow, CancelDiscardsAcceptHandsOverAndStepsSurvive) {
    mm::TDSim before;
    mm::MM_TDSim_GetValue(before);
    {
        frmSimAnalysis& f = open();
        f.SelectNode(QStringLiteral("TRNSNT"));
        type(f, 0, QStringLiteral("7u"));
        f.cmdCancel->click();
    }
    EXPECT_EQ(FindAnalysisWindow(window), nullptr);
    frmSimAnalysis& f = open();
    EXPECT_FLOAT_EQ(f.records.TDSim.stepTime, before.stepTime);

    f.SelectNode(QStringLiteral("TRNSNT"));
    type(f, 0, QStringLiteral("7u"));
    f.records.setStepValues({1, 2, 3, 4, 5});
    f.cmdAccept->click();
    EXPECT_EQ(f.CurrentPage, 7);
    EXPECT_NE(FindAnalysisWindow(window), nullptr);
    mm::TDSim after;
    mm::MM_TDSim_GetValue(after);
    EXPECT_FLOAT_EQ(after.stepTime, 7e-6f);
    hooks.CloseAnalysisWindow(window);
    // The five step values come back whole at the next opening.
    frmSimAnalysis& again = open();
    EXPECT_EQ(again.records.ParamAnalysis.stepCount, 5);
    EXPECT_EQ(again.records.StepValues, (std::vector<float>{0, 1, 2, 3, 4, 5}));
}

TEST_F(AnalysisWindow, ComponentChecksOnTheSelectionPage) {
    frmSimAnalysis& f = open();
    f.records.DCSim.sweepVar1 = 0;  // a component parameter
    f.records.DCSim.comp1 = 0;
    script.onMessageBox(ui::titled(QStringLiteral("DC Simulation Error"))).answer(ui::Answer::OK);
    tick(f, 4, true);  // DC sweep, no component
    EXPECT_EQ(f.CurrentPage, 3);
    EXPECT_EQ(shownTexts(),
              QStringList{QStringLiteral("DC Simulation Error|Components for DC Analysis not selected !")});
    // A mask holding the DC sweep without its component comes up unticked.
    f.records.SimOption.analysisMask = BitBiasPoint | BitDCSweep;
    f.SelectNode(QStringLiteral("ANLYIS"));
    EXPECT_FALSE(f.ogrdAnalysis->CellChecked(1, 4));
    EXPECT_TRUE(f.ogrdAnalysis->CellChecked(1, 0));
    EXPECT_EQ(f.records.SimOption.analysisMask, BitBiasPoint);
    // Ticking Fourier alone enables Start.
    tick(f, 0, false);
    EXPECT_FALSE(f.cmdStart->isEnabled());
    tick(f, 3, true);
    EXPECT_EQ(f.records.SimOption.analysisMask, BitFourier);
    EXPECT_TRUE(f.cmdStart->isEnabled());
}

TEST_F(AnalysisWindow, TheComponentButtonsShowOnlyWhileTwoComponentsAreSwept) {
    frmSimAnalysis& f = open();
    struct Page {
        const char* node;
        int componentTwoRow;
    };
    for (const Page& p : {Page{"DCSWEP", 8}, Page{"MNTCLO", 6}}) {
        f.SelectNode(QString::fromLatin1(p.node));
        ASSERT_FALSE(f.ogrdAnalysis->CellChecked(1, p.componentTwoRow)) << p.node;
        EXPECT_FALSE(f.cmdComp1->isVisibleTo(&f)) << p.node;
        EXPECT_FALSE(f.cmdComp2->isVisibleTo(&f)) << p.node;
        tick(f, p.componentTwoRow, true);
        EXPECT_TRUE(f.cmdComp1->isVisibleTo(&f)) << p.node;
        EXPECT_TRUE(f.cmdComp2->isVisibleTo(&f)) << p.node;
        tick(f, p.componentTwoRow, false);
        EXPECT_FALSE(f.cmdComp1->isVisibleTo(&f)) << p.node;
        EXPECT_FALSE(f.cmdComp2->isVisibleTo(&f)) << p.node;
    }
    // Two components over the temperature: "Fill Comp(1)" is shown but has nothing to fill.
    f.SelectNode(QStringLiteral("DCSWEP"));
    f.ogrdAnalysis->setListIndex(17, 0);
    tick(f, 8, true);
    EXPECT_TRUE(f.cmdComp1->isVisibleTo(&f));
    EXPECT_FALSE(f.cmdComp1->isEnabled());
    // The page built again with two components shows both buttons at once.
    f.SelectNode(QStringLiteral("GENRAL"));
    EXPECT_FALSE(f.cmdComp1->isVisibleTo(&f));
    f.SelectNode(QStringLiteral("DCSWEP"));
    EXPECT_TRUE(f.cmdComp1->isVisibleTo(&f));
    EXPECT_TRUE(f.cmdComp2->isVisibleTo(&f));
}

TEST_F(AnalysisWindow, PicksFillTheShownPage) {
    frmSimAnalysis& f = open();
    f.SelectNode(QStringLiteral("DCSWEP"));
    pick(AnalysisPick::DcSweep, 0);  // V1
    EXPECT_EQ(f.records.DCSim.comp1, mm::testing::componentId("V1"));
    EXPECT_EQ(f.ogrdAnalysis->TextMatrix(2, 1), QStringLiteral("V1"));
    EXPECT_EQ(f.ogrdAnalysis->ListItemText(18, 0), QStringLiteral("VDC"));
    // Nested: ticking component 2 keeps later picks for the buttons.
    tick(f, 8, true);
    pick(AnalysisPick::DcSweep, 2);  // R2
    EXPECT_EQ(f.records.DCSim.comp1, mm::testing::componentId("V1"));
    f.cmdComp2->click();
    EXPECT_EQ(f.records.DCSim.comp2, mm::testing::componentId("R2"));
    EXPECT_EQ(f.ogrdAnalysis->TextMatrix(10, 1), QStringLiteral("R2"));

    f.SelectNode(QStringLiteral("PARAMS"));
    pick(AnalysisPick::ParamSweep, 1);  // R1
    EXPECT_EQ(f.records.ParamAnalysis.comp, mm::testing::componentId("R1"));
    f.SelectNode(QStringLiteral("MNTCLO"));
    pick(AnalysisPick::MonteCarlo, 2);
    EXPECT_EQ(f.records.MonteCarlo.comp1, mm::testing::componentId("R2"));
    EXPECT_EQ(f.ogrdAnalysis->TextMatrix(1, 1), QStringLiteral("R2"));
}

// Component 2 of a nested DC sweep sweeps a parameter in the page's sweep mode.
TEST_F(AnalysisWindow, TheSecondDCComponentTakesThePagesSweepMode) {
    frmSimAnalysis& f = open();
    forms::O2kGrid& g = *f.ogrdAnalysis;
    mm::DCSim& d = f.records.DCSim;
    d.useComp2 = 1;
    d.sweepMode1 = 1;
    d.sweepMode2 = 0;
    d.start1 = 1, d.end1 = 100, d.start2 = 1, d.end2 = 10;
    f.SelectNode(QStringLiteral("DCSWEP"));
    ASSERT_GT(g.RowHeight(9), 0);
    EXPECT_EQ(g.TextMatrix(9, 0), QStringLiteral("Sweep Variable"));
    EXPECT_EQ(g.TextMatrix(9, 1), QStringLiteral("Comp. Parameter"));
    EXPECT_EQ(f.records.DCSim.sweepMode2, 1);
    EXPECT_EQ(g.TextMatrix(15, 0), QStringLiteral("Pts/Dec."));
    g.setListIndex(19, 0);
    EXPECT_EQ(f.records.DCSim.sweepMode2, 0);
    EXPECT_EQ(g.TextMatrix(15, 0), QStringLiteral("Steps"));
    // A range of component 2 that touches 0 makes the whole page linear.
    g.setListIndex(19, 1);
    ASSERT_EQ(d.sweepMode1, 1);
    d.end2 = 0;
    f.SelectNode(QStringLiteral("GENRAL"));
    f.SelectNode(QStringLiteral("DCSWEP"));
    EXPECT_EQ(g.ListIndex(19), 0);
    EXPECT_EQ(d.sweepMode1, 0);
    EXPECT_EQ(d.sweepMode2, 0);
    EXPECT_EQ(g.TextMatrix(16, 1), QStringLiteral("Linear"));
    EXPECT_EQ(g.TextMatrix(7, 0), QStringLiteral("Steps"));
}

// The sweep rows are drawn from the record: a logarithmic sweep keeps its start above 0, and a range
// that is not above 0 switches the mode cell off.
TEST_F(AnalysisWindow, SweepRowsFollowTheRecordWhenThePageIsBuilt) {
    frmSimAnalysis& f = open();
    forms::O2kGrid& g = *f.ogrdAnalysis;
    auto modeCellMarked = [&](int row) {
        return g.model()->index(row, 1).data(Qt::BackgroundRole).value<QBrush>().color().rgb() ==
               QColor(255, 255, 239).rgb();
    };
    mm::DCSim& d = f.records.DCSim;
    d.sweepVar1 = 0;
    d.sweepMode1 = 1;
    d.start1 = 0;
    d.end1 = 50;
    f.SelectNode(QStringLiteral("DCSWEP"));
    EXPECT_FLOAT_EQ(d.start1, 1e-18f);
    EXPECT_NE(g.cellKind(16, 1), forms::O2kGrid::CellKind::List);
    EXPECT_TRUE(modeCellMarked(16));
    EXPECT_EQ(g.TextMatrix(16, 1), QStringLiteral("Logarithmic"));
    EXPECT_EQ(g.TextMatrix(7, 0), QStringLiteral("Pts/Dec."));
    // Both ends above 0: the mode list is offered.
    d.start1 = 2;
    f.SelectNode(QStringLiteral("GENRAL"));
    f.SelectNode(QStringLiteral("DCSWEP"));
    EXPECT_EQ(g.cellKind(16, 1), forms::O2kGrid::CellKind::List);
    // Parameter analysis from -1 to 5, linear: the mode cell neither offered anew nor marked; it reads
    // "Linear".
    mm::ParamAnalysis& p = f.records.ParamAnalysis;
    p.analysisType = 0;
    p.sweepMode = 0;
    p.start = -1;
    p.end = 5;
    f.SelectNode(QStringLiteral("PARAMS"));
    EXPECT_FALSE(modeCellMarked(5));
    EXPECT_EQ(g.TextMatrix(5, 1), QStringLiteral("Linear"));
    // From 0: switched off and marked.
    p.start = 0;
    f.SelectNode(QStringLiteral("GENRAL"));
    f.SelectNode(QStringLiteral("PARAMS"));
    EXPECT_NE(g.cellKind(5, 1), forms::O2kGrid::CellKind::List);
    EXPECT_TRUE(modeCellMarked(5));
}

// The parameter page hands its record, step list included, to the engine before it asks for the parameter
// list, and takes the engine's record back.
TEST_F(AnalysisWindow, TheParameterPageExchangesItsRecordWithTheEngine) {
    frmSimAnalysis& f = open();
    forms::O2kGrid& g = *f.ogrdAnalysis;
    f.SelectNode(QStringLiteral("PARAMS"));
    g.setListIndex(15, 1);  // Step
    type(f, 6, QStringLiteral("1, 2, 5"));
    const QString shownSteps = g.TextMatrix(6, 1);
    // Typed while the sweep variable is the temperature: shown with its unit.
    EXPECT_EQ(shownSteps, QString::fromUtf8("1\u00b0C, 2\u00b0C, 5\u00b0C"));
    g.setListIndex(12, 1);  // a component parameter
    mm::ParamAnalysis engine;
    mm::MM_ParamAnalysis_GetValue(engine);
    EXPECT_EQ(engine.sweepVar, 0);
    EXPECT_EQ(engine.analysisType, 1);
    std::vector<float> steps;
    mm::MM_ParamAnalysis_GetSteps(steps);
    EXPECT_EQ(steps, (std::vector<float>{1, 2, 5}));
    EXPECT_EQ(g.TextMatrix(6, 1), shownSteps);
}

// "Temperature" hides the component rows; "Comp. Parameter" shows them again with an empty parameter list
// (a component picked in the view fills it). Each pick hands the record and its whole step list over.
TEST_F(AnalysisWindow, TheSweepVariableHidesOrShowsTheComponentRows) {
    frmSimAnalysis& f = open();
    forms::O2kGrid& g = *f.ogrdAnalysis;
    f.SelectNode(QStringLiteral("PARAMS"));
    g.setListIndex(15, 1);  // Step
    type(f, 6, QStringLiteral("1, 2, 5, 10, 20"));
    g.setListIndex(12, 1);
    pick(AnalysisPick::ParamSweep, 1);  // R1
    ASSERT_GT(g.ListItemCount(13), 0);
    struct Case {
        int index;
        int32_t sweepVar;
        const char* shown;
        bool rowsShown;
    } cases[] = {{0, 1, "Temperature", false}, {1, 0, "Comp. Parameter", true}};
    for (const Case& c : cases) {
        g.setListIndex(12, c.index);
        EXPECT_EQ(g.TextMatrix(0, 1), QString::fromLatin1(c.shown)) << c.index;
        for (int row = 1; row <= 3; ++row)
            EXPECT_EQ(g.RowHeight(row) > 0, c.rowsShown) << c.index << " row " << row;
        EXPECT_EQ(f.records.ParamAnalysis.sweepVar, c.sweepVar) << c.index;
        mm::ParamAnalysis engine;
        mm::MM_ParamAnalysis_GetValue(engine);
        EXPECT_EQ(engine.sweepVar, c.sweepVar) << c.index;
        std::vector<float> steps;
        mm::MM_ParamAnalysis_GetSteps(steps);
        EXPECT_EQ(steps, (std::vector<float>{1, 2, 5, 10, 20})) << c.index;
    }
    EXPECT_EQ(g.TextMatrix(1, 0), QStringLiteral("Comp. Name"));
    EXPECT_EQ(g.TextMatrix(1, 1), QStringLiteral("R1"));
    EXPECT_EQ(g.ListItemCount(13), 0);
    EXPECT_EQ(g.cellKind(3, 1), forms::O2kGrid::CellKind::List);
    EXPECT_TRUE(g.TextMatrix(3, 1).isEmpty());
    // The component picked again lists its parameters.
    pick(AnalysisPick::ParamSweep, 1);
    EXPECT_GT(g.ListItemCount(13), 0);
}

// A stored entry beyond the component's parameter list falls back to the first entry when the page is built.
TEST_F(AnalysisWindow, AStoredEntryBeyondTheListFallsBackToTheFirst) {
    frmSimAnalysis& f = open();
    forms::O2kGrid& g = *f.ogrdAnalysis;
    f.SelectNode(QStringLiteral("DCSWEP"));
    pick(AnalysisPick::DcSweep, 0);  // V1
    ASSERT_GT(g.ListItemCount(18), 0);
    f.records.DCSim.paramIndex1 = 99;
    f.SelectNode(QStringLiteral("GENRAL"));
    f.SelectNode(QStringLiteral("DCSWEP"));
    EXPECT_EQ(f.records.DCSim.paramIndex1, 0);
    EXPECT_EQ(g.TextMatrix(4, 1), g.ListItemText(18, 0));
    f.SelectNode(QStringLiteral("MNTCLO"));
    pick(AnalysisPick::MonteCarlo, 2);  // R2
    ASSERT_GT(g.ListItemCount(8), 0);
    f.records.MonteCarlo.paramIndex1 = 99;
    f.SelectNode(QStringLiteral("GENRAL"));
    f.SelectNode(QStringLiteral("MNTCLO"));
    EXPECT_EQ(f.records.MonteCarlo.paramIndex1, 0);
    EXPECT_EQ(g.TextMatrix(3, 1), g.ListItemText(8, 0));
}

// The "Parameter Name" row shows the parameter the user picked in the list below it, and keeps it.
TEST_F(AnalysisWindow, TheParameterNameRowKeepsThePickedName) {
    frmSimAnalysis& f = open();
    forms::O2kGrid& g = *f.ogrdAnalysis;
    struct Case {
        const char* node;
        AnalysisPick pick;
        int component, list, nameRow;
    } cases[] = {{"DCSWEP", AnalysisPick::DcSweep, 0, 18, 3}, {"MNTCLO", AnalysisPick::MonteCarlo, 2, 8, 2}};
    for (const Case& c : cases) {
        f.SelectNode(QString::fromLatin1(c.node));
        pick(c.pick, c.component);
        ASSERT_GT(g.ListItemCount(c.list), 0) << c.node;
        for (int i = g.ListItemCount(c.list) - 1; i >= 0; --i) {
            g.setListIndex(c.list, i);
            EXPECT_EQ(g.TextMatrix(c.nameRow, 1).trimmed(), g.ListItemText(c.list, i).trimmed())
                << c.node << " entry " << i;
        }
        // Another page and back: still the picked name.
        const QString picked = g.TextMatrix(c.nameRow, 1);
        f.SelectNode(QStringLiteral("GENRAL"));
        f.SelectNode(QString::fromLatin1(c.node));
        EXPECT_EQ(g.TextMatrix(c.nameRow, 1), picked) << c.node;
    }
}

// A Monte Carlo parameter pick has the engine list the component's parameters before it reads the record.
TEST_F(AnalysisWindow, AMonteCarloParameterPickRefetchesTheParameterList) {
    frmSimAnalysis& f = open();
    forms::O2kGrid& g = *f.ogrdAnalysis;
    f.SelectNode(QStringLiteral("MNTCLO"));
    pick(AnalysisPick::MonteCarlo, 2);
    ASSERT_GT(g.ListItemCount(8), 0);
    f.records.MCCompParamText.assign(f.records.MCCompParamText.size(), ' ');
    g.setListIndex(8, 0);
    EXPECT_EQ(f.records.MonteCarlo.paramIndex1, 0);
    EXPECT_TRUE(QString::fromStdString(f.records.MCCompParamText).startsWith(g.ListItemText(8, 0).trimmed()))
        << f.records.MCCompParamText;
    EXPECT_EQ(f.records.MCCompParamText.size(), size_t(ParamListLength));
}

TEST_F(AnalysisWindow, StartRunsTheTickedAnalysesAndCloses) {
    probe(0x4080, "OUT");
    frmSimAnalysis& f = open();
    f.SelectNode(QStringLiteral("TRNSNT"));
    type(f, 0, QStringLiteral("10u"));
    type(f, 1, QStringLiteral("200u"));
    f.SelectNode(QStringLiteral("ANLYIS"));
    for (int row : {0, 1}) tick(f, row, true);
    for (int row = 2; row < 8; ++row) tick(f, row, false);
    EXPECT_EQ(f.records.SimOption.analysisMask, BitBiasPoint | BitTransient);
    ASSERT_TRUE(f.cmdStart->isEnabled());
    bool runningSeen = false;
    window.events.clear();
    f.cmdStart->click();
    runningSeen = window.events.contains(QStringLiteral("blocked 1"));
    EXPECT_TRUE(runningSeen);
    // The simulator window refuses to close while the engine reports progress.
    EXPECT_GT(window.progressCalls, 0);
    EXPECT_TRUE(window.closeRefusedDuringProgress);
    EXPECT_TRUE(window.module_.TransientDone);
    EXPECT_FALSE(window.module_.AnalysesRunning);
    EXPECT_EQ(FindAnalysisWindow(window), nullptr);
    auto set = shr::WaveformData::lastPublished();
    ASSERT_TRUE(set);
    EXPECT_EQ(set->analysisType, TransientKind);
    EXPECT_NEAR(set->curves[1].samples.back(), 7.5, 1e-3);
}

// The AC sweep page shows the engine's record, not an edit still in memory, and hands it back unchanged.
TEST_F(AnalysisWindow, TheACSweepPageShowsTheEnginesRecordAndHandsItBack) {
    frmSimAnalysis& f = open();
    forms::O2kGrid& g = *f.ogrdAnalysis;
    struct Case {
        int32_t mask, waveform, phase, in, out;
        bool ticks[6];  // rows 8 to 13
        const char *phaseText, *inText, *outText;
    } cases[] = {
        {5 | 32 | 64,
         -1,
         2,
         1,
         0,
         {true, false, true, false, false, true},
         "[-360,0]",
         "Current",
         "Open Voltage"},
        {2 | 8 | 16,
         0,
         1,
         0,
         1,
         {false, true, false, true, true, false},
         "[0,+360]",
         "Voltage",
         "Short Current"},
    };
    for (const Case& c : cases) {
        mm::ACSim engine;
        engine.startFreq = 100;
        engine.pointsPerDecade = 10;
        engine.outputMask = c.mask;
        engine.showWaveform = c.waveform;
        engine.phaseRange = c.phase;
        engine.inSource = c.in;
        engine.outSource = c.out;
        mm::MM_ACSim_SetValue(engine);
        // An edit stored but not handed over, and a kernel that has not been told of a write.
        f.records.ACSim.pointsPerDecade = 77;
        f.records.ACSim.outputMask = 0;
        std::memset(E_SysTable(18), 0, 4);
        f.SelectNode(QStringLiteral("GENRAL"));
        f.SelectNode(QStringLiteral("ACSWEP"));
        EXPECT_EQ(g.TextMatrix(3, 1), QStringLiteral("10"));
        EXPECT_TRUE(g.TextMatrix(1, 1).contains(QStringLiteral("Hz"))) << g.TextMatrix(1, 1).toStdString();
        EXPECT_EQ(g.TextMatrix(4, 1), QString::fromLatin1(c.phaseText));
        EXPECT_EQ(g.TextMatrix(5, 1), QString::fromLatin1(c.inText));
        EXPECT_EQ(g.TextMatrix(6, 1), QString::fromLatin1(c.outText));
        for (int row = 8; row <= 13; ++row) EXPECT_EQ(g.CellChecked(1, row), c.ticks[row - 8]) << row;
        EXPECT_EQ(f.records.ACSim.pointsPerDecade, 10);
        mm::ACSim back;
        mm::MM_ACSim_GetValue(back);
        EXPECT_EQ(back.outputMask, c.mask);
        EXPECT_EQ(back.pointsPerDecade, 10);
        EXPECT_EQ(back.phaseRange, c.phase);
        int32_t table = 0;
        std::memcpy(&table, E_SysTable(18), 4);
        EXPECT_EQ(table, 1);
    }
}

// The general page shows what the engine holds (an edit not handed over gives way) and hands it back as
// shown: the project takes it as changed.
TEST_F(AnalysisWindow, TheGeneralPageShowsTheEnginesRecordAndHandsItBack) {
    frmSimAnalysis& f = open();
    forms::O2kGrid& g = *f.ogrdAnalysis;
    mm::SimOption engine;
    engine.iterLimit = 500;
    engine.floatPrecision = 0;
    engine.minVoltUnit = -2;
    engine.minCurrUnit = -6;
    engine.showIterErrors = 1;
    engine.showTpValues = 0;
    mm::MM_SimOption_SetValue(engine);
    f.records.SimOption.iterLimit = 77;
    std::memset(E_SysTable(18), 0, 4);
    f.SelectNode(QStringLiteral("ACSWEP"));
    std::memset(E_SysTable(18), 0, 4);
    f.SelectNode(QStringLiteral("GENRAL"));
    EXPECT_EQ(g.TextMatrix(3, 1), QStringLiteral("500"));
    EXPECT_EQ(g.TextMatrix(4, 1), QStringLiteral("F"));
    EXPECT_EQ(g.TextMatrix(6, 1), QStringLiteral("\u00B5V"));
    EXPECT_EQ(g.TextMatrix(7, 1), QStringLiteral("All"));
    EXPECT_TRUE(g.CellChecked(1, 8));
    EXPECT_FALSE(g.CellChecked(1, 9));
    EXPECT_EQ(f.records.SimOption.iterLimit, 500);
    mm::SimOption back;
    mm::MM_SimOption_GetValue(back);
    EXPECT_EQ(back.iterLimit, 500);
    int32_t table = -1;
    std::memcpy(&table, E_SysTable(18), 4);
    EXPECT_EQ(table, 1);
}

TEST_F(AnalysisWindow, ListsAndBoxesStoreIntoTheRecords) {
    frmSimAnalysis& f = open();
    f.SelectNode(QStringLiteral("ACSWEP"));
    for (int row = 8; row <= 12; ++row) tick(f, row, row == 8 || row == 12);
    EXPECT_EQ(f.records.ACSim.outputMask, 17);
    // Any toggle writes both fields whole from the six boxes, not only the bit of the box toggled: with
    // Magnitude and Phase ticked and the rest not, the outputs are 12, whatever the record held before.
    for (int row = 8; row <= 12; ++row) tick(f, row, row == 10 || row == 11);
    f.records.ACSim.outputMask = 31 | 64;
    f.records.ACSim.showWaveform = 0;
    ASSERT_TRUE(f.ogrdAnalysis->CellChecked(1, 13));
    tick(f, 10, false);
    tick(f, 10, true);
    EXPECT_EQ(f.records.ACSim.outputMask, 12);
    EXPECT_EQ(f.records.ACSim.showWaveform, 1);
    // The general page reads both of its switches at every toggle.
    f.SelectNode(QStringLiteral("GENRAL"));
    tick(f, 8, false);
    f.records.SimOption.showTpValues = 5;
    tick(f, 8, true);
    EXPECT_EQ(f.records.SimOption.showTpValues, f.ogrdAnalysis->CellChecked(1, 9) ? -1 : 0);
    f.SelectNode(QStringLiteral("ACSWEP"));
    for (int row = 8; row <= 12; ++row) tick(f, row, row == 8 || row == 12);
    EXPECT_EQ(f.records.ACSim.outputMask, 17);
    // The general and transient switches store -1 when ticked, the waveform switch of the parameter
    // analysis 1.
    f.SelectNode(QStringLiteral("GENRAL"));
    tick(f, 8, true);
    EXPECT_EQ(f.records.SimOption.showIterErrors, -1);
    tick(f, 9, false);
    EXPECT_EQ(f.records.SimOption.showTpValues, 0);
    tick(f, 9, true);
    EXPECT_EQ(f.records.SimOption.showTpValues, -1);
    f.SelectNode(QStringLiteral("TRNSNT"));
    tick(f, 3, false);
    EXPECT_EQ(f.records.TDSim.showWaveform, 0);
    tick(f, 3, true);
    EXPECT_EQ(f.records.TDSim.showWaveform, -1);
    f.SelectNode(QStringLiteral("PARAMS"));
    tick(f, 9, true);
    EXPECT_EQ(f.records.ParamAnalysis.showWaveform, 1);
    f.SelectNode(QStringLiteral("GENRAL"));
    EXPECT_EQ(f.ogrdAnalysis->ListItemCount(2), 7);
    EXPECT_EQ(f.ogrdAnalysis->ListItemText(2, 4), QStringLiteral("\u00B5V"));
    f.ogrdAnalysis->setListIndex(2, 4);
    EXPECT_EQ(f.records.SimOption.minVoltUnit, -2);
    f.ogrdAnalysis->setListIndex(3, 0);
    EXPECT_EQ(f.records.SimOption.minCurrUnit, -6);
    // DC sweep over the temperature: no component rows, no "Fill Comp(1)".
    f.SelectNode(QStringLiteral("DCSWEP"));
    f.ogrdAnalysis->setListIndex(17, 0);
    EXPECT_EQ(f.records.DCSim.sweepVar1, 1);
    EXPECT_EQ(f.ogrdAnalysis->RowHeight(2), 0);
    EXPECT_FALSE(f.cmdComp1->isEnabled());
    f.ogrdAnalysis->setListIndex(17, 1);
    EXPECT_EQ(f.records.DCSim.sweepVar1, 0);
    EXPECT_GT(f.ogrdAnalysis->RowHeight(2), 0);
    EXPECT_TRUE(f.cmdComp1->isEnabled());
    f.SelectNode(QStringLiteral("PARAMS"));
    f.ogrdAnalysis->setListIndex(12, 0);
    EXPECT_EQ(f.records.ParamAnalysis.sweepVar, 1);
    // Step analysis: the typed list becomes the step values.
    f.ogrdAnalysis->setListIndex(15, 1);
    EXPECT_EQ(f.ogrdAnalysis->TextMatrix(6, 0), QStringLiteral("Step Value"));
    type(f, 6, QStringLiteral("1, 2, 5"));
    EXPECT_EQ(f.records.StepValues, (std::vector<float>{0, 1, 2, 5}));
    // A list holding two numbers without a comma between them keeps the list stored.
    type(f, 6, QStringLiteral("1, 2 5"));
    EXPECT_EQ(f.records.StepValues, (std::vector<float>{0, 1, 2, 5}));
    EXPECT_EQ(f.records.ParamAnalysis.stepCount, 3);
    // Selection page: bias point, transient and Fourier give 131.
    f.SelectNode(QStringLiteral("ANLYIS"));
    for (int row = 0; row < 8; ++row) tick(f, row, row <= 1 || row == 3);
    EXPECT_EQ(f.records.SimOption.analysisMask, 131);
}

TEST_F(AnalysisWindow, SweepRangeKeepsTheSweepModeRowConsistent) {
    frmSimAnalysis& f = open();
    f.SelectNode(QStringLiteral("DCSWEP"));
    f.ogrdAnalysis->setListIndex(17, 1);  // a component parameter
    forms::O2kGrid& g = *f.ogrdAnalysis;
    // The page starts from 0: a linear sweep whose mode cell is switched off.
    EXPECT_NE(g.cellKind(16, 1), forms::O2kGrid::CellKind::List);
    // -5 to 10, linear: stored as typed, the mode row as it was.
    type(f, 5, QStringLiteral("-5"));
    type(f, 6, QStringLiteral("10"));
    EXPECT_FLOAT_EQ(f.records.DCSim.start1, -5);
    EXPECT_NE(g.cellKind(16, 1), forms::O2kGrid::CellKind::List);
    // A start of 0 in a linear sweep: "Linear", the list switched off and marked, the cell current.
    type(f, 5, QStringLiteral("0"));
    EXPECT_EQ(g.ListIndex(19), 0);
    EXPECT_NE(g.cellKind(16, 1), forms::O2kGrid::CellKind::List);
    EXPECT_EQ(g.Row(), 16);
    EXPECT_EQ(g.model()->index(16, 1).data(Qt::BackgroundRole).value<QBrush>().color().rgb(),
              QColor(255, 255, 239).rgb());
    // Both ends above 0: the list is offered again; a logarithmic sweep holds its start above 0.
    type(f, 5, QStringLiteral("1"));
    EXPECT_EQ(g.cellKind(16, 1), forms::O2kGrid::CellKind::List);
    f.records.DCSim.sweepMode1 = 1;
    type(f, 5, QStringLiteral("0"));
    EXPECT_FLOAT_EQ(f.records.DCSim.start1, 1e-18f);
    // Enter ends the edit and is swallowed.
    int key = 13;
    emit g.CellKeyPress(key, 1, 5);
    EXPECT_EQ(key, 0);
}

// A function library whose resistor has a second parameter named "T€–" in the code page's bytes, the design
// built again on it.
class EightBitParameterWindow : public AnalysisWindow {
protected:
    void SetUp() override {
        AnalysisWindow::SetUp();
        QFile standard(QStringLiteral(OXL_SOURCE_DIR "/data/template/LIB/STANDARD.SFL"));
        ASSERT_TRUE(standard.open(QIODevice::ReadOnly));
        QByteArray sfl = standard.readAll();
        const QByteArray resistor = "Param1=R|1k|Ohm|Resistance|number|sens";
        ASSERT_TRUE(sfl.contains(resistor));
        sfl.replace(resistor, resistor + "\r\nParam2=T\x80\x96|0||Temperature coefficient|number|");
        QDir(jobs.path()).mkpath(QStringLiteral("lib"));
        QFile custom(jobs.filePath(QStringLiteral("lib/STANDARD.SFL")));
        ASSERT_TRUE(custom.open(QIODevice::WriteOnly));
        custom.write(sfl);
        custom.close();
        mm::setFunctionFolder(jobs.filePath(QStringLiteral("lib")).toStdString());
        build(dividerCircuit());
    }
    const QString name = QStringLiteral("T\u20AC\u2013");
};

// The DC sweep page lists the parameter and names the picked one in its letters, from the list and, once a
// sweep of it has run, as the engine names it. (The page showed the control characters U+0080 and U+0096.)
TEST_F(EightBitParameterWindow, ParameterNamesOfTheLibraryShowInTheirOwnLetters) {
    frmSimAnalysis& f = open();
    forms::O2kGrid& g = *f.ogrdAnalysis;
    f.SelectNode(QStringLiteral("DCSWEP"));
    pick(AnalysisPick::DcSweep, 1);  // R1
    ASSERT_EQ(g.ListItemCount(18), 2);
    EXPECT_EQ(g.ListItemText(18, 1).trimmed(), name);
    g.setListIndex(18, 1);
    EXPECT_EQ(g.TextMatrix(3, 1).trimmed(), name);
    // A DC sweep of it run from the window; opened again, the page names the parameter as the engine does.
    probe(0x4080, "OUT");
    f.SelectNode(QStringLiteral("ANLYIS"));
    for (int row = 0; row < 8; ++row) tick(f, row, row == 4);
    ASSERT_EQ(f.records.SimOption.analysisMask, BitDCSweep);
    f.cmdStart->click();
    ASSERT_EQ(FindAnalysisWindow(window), nullptr);
    frmSimAnalysis& again = open();
    forms::O2kGrid& h = *again.ogrdAnalysis;
    again.SelectNode(QStringLiteral("DCSWEP"));
    EXPECT_EQ(h.TextMatrix(3, 1).trimmed(), name);
}

// The same library: the second DC component, the parameter and the Monte Carlo pages list the parameter in
// its letters too.
TEST_F(EightBitParameterWindow, ParameterNamesOfTheLibraryShowInTheirOwnLettersOnEveryPage) {
    frmSimAnalysis& f = open();
    forms::O2kGrid& g = *f.ogrdAnalysis;
    f.SelectNode(QStringLiteral("DCSWEP"));
    pick(AnalysisPick::DcSweep, 1);  // R1
    tick(f, 8, true);
    pick(AnalysisPick::DcSweep, 2);  // R2 as component 2
    f.cmdComp2->click();
    ASSERT_EQ(g.ListItemCount(21), 2);
    EXPECT_EQ(g.ListItemText(21, 1).trimmed(), name);
    f.SelectNode(QStringLiteral("PARAMS"));
    pick(AnalysisPick::ParamSweep, 1);
    ASSERT_EQ(g.ListItemCount(13), 2);
    EXPECT_EQ(g.ListItemText(13, 1).trimmed(), name);
    f.SelectNode(QStringLiteral("MNTCLO"));
    pick(AnalysisPick::MonteCarlo, 2);
    ASSERT_EQ(g.ListItemCount(8), 2);
    EXPECT_EQ(g.ListItemText(8, 1).trimmed(), name);
    g.setListIndex(8, 1);
    EXPECT_EQ(g.TextMatrix(2, 1).trimmed(), name);
}
