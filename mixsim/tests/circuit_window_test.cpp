// The circuit part as the user meets it in the simulator window started through the main program: the
// start-up preprocess window, the parameter tool (option 0) and the function editor (option 1) on a
// component of the engine's fixture divider.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <cstdlib>

#include "mixsim/circuit/SIMPREPROCES.h"
#include "mixsim/circuit/SIMVSED.h"
#include "mixsim/circuit/frmSimSetup.h"
#include "mixsim/circuit/sim_functions.h"
#include "mixsim/tests/sim_program_fixture.h"
#include "mixsim/window/SIMMAIN.h"
#include "mixsim/window/clsOxlsim.h"
#include "oxlkrn/kernel.h"
#include "platform/engines/mixsim/oxlsim.h"
#include "platform/engines/mixsim/testing.h"
#include "platform/forms/controls/tests/control_input.h"
#include "platform/forms/registry.h"
#include "platform/shr/settings.h"

namespace oxl::mixsim::testing {
namespace {

class CircuitWindowTest : public SimProgramWithFunctionsTest {
protected:
    // The engine fixture's divider with a page outline.
    void design() {
        SimProgramTest::design({{"V1", -10, {{"VDC", "10"}}, {{"P", "IN"}, {"N", "SPL0"}}},
                                {"R1", -1, {{"R", "1k"}}, {{"A", "IN"}, {"B", "OUT"}}},
                                {"R2", -1, {{"R", "3k"}}, {{"A", "OUT"}, {"B", "SPL0"}}}});
    }
    void chooseTool(SIMMAIN& w, int tool, int option) {
        w.SelectFunctionTool(tool);
        for (forms::Tool* t : w.menus.optionTools)
            if (t) t->setChecked(false);
        w.menus.optionTools[size_t(option)]->setChecked(true);
    }
    void clickOn(SIMMAIN& w, const char* component) {
        KComponentRecord rec{};
        ASSERT_GT(C_ReadComponent(mm::testing::componentId(component), rec), 0);
        w.ExecFunctionTool(rec.x, rec.y);
    }
};

TEST_F(CircuitWindowTest, StartUpPreprocessParameterToolAndFunctionEditor) {
    start();
    design();
    SIMMAIN* w = open();
    ASSERT_NE(w, nullptr);
    // The start-up flattened the circuit and showed the preprocess result.
    SIMPREPROCES* pre = w->context().forms().find<SIMPREPROCES>();
    ASSERT_NE(pre, nullptr);
    EXPECT_TRUE(pre->accepted());
    EXPECT_EQ(pre->lblNoComponents->text(), QStringLiteral("3"));
    EXPECT_EQ(w->statusText().trimmed(), QStringLiteral("Preprocess completed"));
    EXPECT_TRUE(w->module().PreprocessDone);
    // The simulator window has the focus, its preprocess result standing on top of it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == w; }));
    EXPECT_TRUE(pre->widget().isVisible());
    // The Preprocess command shows it again, placed by sizes only: centred within the simulator's extent
    // counted from the screen's corner, 700 twips lower, wherever the simulator stands.
    w->setGeometry(40, 30, 640, 560);
    w->M_Preprocess_Click();
    pre = w->context().forms().find<SIMPREPROCES>();
    ASSERT_NE(pre, nullptr);
    EXPECT_TRUE(pre->widget().isVisible());
    const QRect sim = w->frameGeometry(), form = pre->widget().frameGeometry();
    const QPoint corner = w->screen()->geometry().topLeft();
    EXPECT_NEAR(form.left(), corner.x() + std::abs(sim.width() - form.width()) / 2, 4);
    EXPECT_NEAR(form.top(), corner.y() + std::abs(sim.height() - form.height()) / 2 + 700 / 15, 4);
    // A window still open is the one shown again, not loaded afresh: it keeps what it shows, and only after
    // its Close does the command preprocess and fill a new one.
    const SIMPREPROCES* shown = pre;
    pre->lblNoComponents->setText(QStringLiteral("kept"));
    w->M_Preprocess_Click();
    pre = w->context().forms().find<SIMPREPROCES>();
    ASSERT_EQ(pre, shown);
    EXPECT_EQ(pre->lblNoComponents->text(), QStringLiteral("kept"));
    pre->cmdOk->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(w->context().forms().find<SIMPREPROCES>(), nullptr);
    const int paints = w->paintCount;
    w->M_Preprocess_Click();
    pre = w->context().forms().find<SIMPREPROCES>();
    ASSERT_NE(pre, nullptr);
    EXPECT_EQ(pre->lblNoComponents->text(), QStringLiteral("3"));
    // The page drawn once, and the verdict stays on the status line.
    EXPECT_EQ(w->paintCount, paints + 1);
    EXPECT_EQ(w->statusText().trimmed(), QStringLiteral("Preprocess completed"));

    // Tool 0, option 0 on R1: the parameter window; 2.2k accepted.
    chooseTool(*w, 0, 0);
    script.onModalForm(QStringLiteral("frmSimSetup"), [](QWidget& form) {
        auto& f = static_cast<frmSimSetup&>(form);
        EXPECT_EQ(f.opnDesc->Caption(), QStringLiteral("Resistor"));
        f.ogrdPrimlist->setTextMatrix(1, 1, QStringLiteral("2.2k"));
        emit f.ogrdPrimlist->EditEnd(1, 1);
        f.cmdAccept->click();
    });
    clickOn(*w, "R1");
    const int32_t r1 = mm::testing::componentId("R1");
    const int32_t object = OM_Object(DB_SchCompMap(), r1);
    const int32_t file = OM_FindName(O_GetFileMap(object), "MIXSIM_WORK");
    ASSERT_GT(file, 0);
    std::string work(size_t(FO_GetLength(object, file)), '\0');
    FO_Seek(object, file, 0, 0);
    FO_Read(object, file, work.data(), int32_t(work.size()));
    EXPECT_NE(work.find("P.R=2200"), std::string::npos) << work;

    // Tool 0, option 1: the function editor; Cancel leaves no working copy.
    chooseTool(*w, 0, 1);
    script.onModalForm(QStringLiteral("SIMVSED"), [](QWidget& form) {
        auto& f = static_cast<SIMVSED&>(form);
        EXPECT_EQ(f.F_Simcode0->Caption(), QStringLiteral("-1"));
        EXPECT_EQ(f.F_Simlist->count(), 3);  // the empty line, A, B
        f.F_Cancel->click();
    });
    clickOn(*w, "R1");
    EXPECT_EQ(OM_FindName(DB_SymbMap(), "@COPY@"), 0);
}

// A library of functions -1 (A, B) and the given digital ones (pins I, O) as a user writes one.
void writeLibrary(const QString& folder, const QString& description, const std::vector<int>& digital) {
    QString text = QStringLiteral("[Library]\nFormat=OXSFL 1\n[ExportStatus]\n1=SIMFUNCM1\n");
    for (size_t i = 0; i < digital.size(); ++i)
        text += QStringLiteral("%1=SIMFUNC%2\n").arg(i + 2).arg(digital[i]);
    text += QStringLiteral(
                "[SIMFUNCM1]\nDescription=%1\nItems=A,B\nPins=A:analog,B:analog\n"
                "Template=R{N} {A} {B} {R}\nParam1=R|1k|Ohm|Resistance|number|\n")
                .arg(description);
    for (int n : digital)
        text += QStringLiteral(
                    "[SIMFUNC%1]\nDescription=Gate %1\nItems=I,O\nPins=I:in,O:out\n"
                    "Template=a{N} {I} {O} g{N}\n")
                    .arg(n);
    QFile f(QDir(folder).filePath(QStringLiteral("MINE.SFL")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toLatin1());
}

// The editor and its chooser list what the window's last refresh read from the library folder: a missing
// folder is said and lists nothing; a library written later is read at the next "UP".
// The simulator started by a double click on its task: the second click lands in the main window after the
// simulator showed, and the window system gives that window the focus; the simulator still ends in front,
// each time it is started so.
TEST_F(CircuitWindowTest, TheSimulatorStartedByADoubleClickStaysInFront) {
    start();
    design();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        SIMMAIN* w = open();
        ASSERT_NE(w, nullptr);
        // The second click: the main window activated as the window system does on a press in it, then
        // the double click itself.
        QTreeView& tree = *window().treeTasks;
        const QPoint task =
            tree.visualRect(window().treeTasks->Nodes(QStringLiteral("TSK,23"))->index()).center();
        window().activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &window(); }));
        QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, task);
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == w; }))
            << (QApplication::activeWindow() ? QApplication::activeWindow()->windowTitle().toStdString()
                                             : "");
        // A double click later on, with the simulator long shown, leaves the main window where it is.
        settle(QApplication::doubleClickInterval() + 50);
        window().activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &window(); }));
        QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {},
                           tree.viewport()->rect().bottomLeft() + QPoint(5, -5));  // below the tasks
        settle(50);
        EXPECT_EQ(QApplication::activeWindow(), &window());
        window().moduleHost().RouteCommand(QStringLiteral("O2KSIM"), QStringLiteral("O2KSIM,EX"));
        settle(20);
    }
}

TEST_F(CircuitWindowTest, TheEditorListsTheFunctionsOfTheLastRefresh) {
    start();
    design();
    QTemporaryDir home;
    const QString lib = QDir(home.path()).filePath(QStringLiteral("SimLib"));
    window().context().settings().WriteSetting(QStringLiteral("Oxlen2K"), QStringLiteral("LibDir"), lib);
    script
        .onMessageBox(
            ui::containing(QStringLiteral("Path: ") + lib.toUpper() + QStringLiteral(" not available")))
        .answer(ui::Answer::OK);
    SIMMAIN* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->module().SimFunctionInfo.size(), 1u);
    chooseTool(*w, 0, 1);
    script.onModalForm(QStringLiteral("SIMVSED"), [](QWidget& form) {
        auto& f = static_cast<SIMVSED&>(form);
        EXPECT_EQ(f.F_Simcode0->Caption(), QStringLiteral("-1"));
        EXPECT_EQ(f.F_Simlist->count(), 0);  // no library knows function -1
        f.F_Cancel->click();
    });
    clickOn(*w, "R1");

    ASSERT_TRUE(QDir().mkpath(lib));
    writeLibrary(lib, QStringLiteral("My resistor"), {12, 3});
    window().moduleHost().RouteCommand(QStringLiteral("O2KSIM"), QStringLiteral("O2KSIM,UP"));
    settle(20);
    ASSERT_EQ(w->module().SimFunctionInfo.size(), 4u);
    EXPECT_EQ(w->module().SimFunctionInfo[1].Number, -1);
    EXPECT_EQ(w->module().SimFunctionInfo[2].Number, 3);
    EXPECT_EQ(w->module().SimFunctionInfo[3].Number, 12);
    chooseTool(*w, 0, 1);  // the refresh built the tool menus again

    // The chooser: both kinds ticked, the header sorts and sorts back, the row under the pointer names its
    // function, and the place the user gave it comes back at the next opening.
    QRect placed;
    script.onModalForm(QStringLiteral("SIMVSED"), [&placed, this](QWidget& form) {
        auto& f = static_cast<SIMVSED&>(form);
        EXPECT_EQ(f.F_Simcode1->Caption(), QStringLiteral("My resistor"));
        EXPECT_EQ(f.F_Simlist->count(), 3);
        script.onModalForm(QStringLiteral("frmSimulation"), [&placed](QWidget& w2) {
            auto& c = static_cast<frmSimulation&>(w2);
            c.chkDigital->setChecked(true);
            ASSERT_EQ(c.lvwSimulation->topLevelItemCount(), 3);
            auto codes = [&c] {
                QStringList l;
                for (int i = 0; i < c.lvwSimulation->topLevelItemCount(); ++i)
                    l << c.lvwSimulation->topLevelItem(i)->text(0).remove(u' ');
                return l;
            };
            EXPECT_EQ(codes(), (QStringList{"+3", "+12", "-1"}));
            QHeaderView* header = c.lvwSimulation->header();
            const QPoint column1(header->sectionViewportPosition(0) + 10, header->height() / 2);
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, column1);
            EXPECT_EQ(codes(), (QStringList{"-1", "+12", "+3"}));
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, column1);
            EXPECT_EQ(codes(), (QStringList{"+3", "+12", "-1"}));
            const QRect row = c.lvwSimulation->visualItemRect(c.lvwSimulation->topLevelItem(1));
            c.lvwSimulation_MouseMove(float(row.center().x()), float(row.center().y()));
            EXPECT_EQ(c.lvwSimulation->toolTip(), QStringLiteral("Gate 12"));
            c.lvwSimulation_MouseMove(2.0f, float(c.lvwSimulation->viewport()->height() - 2));
            EXPECT_EQ(c.lvwSimulation->toolTip(), QString());
            c.lvwSimulation->setCurrentItem(c.lvwSimulation->topLevelItem(1));
            c.lvwSimulation_Click();
            EXPECT_EQ(c.ChosenCode, 12);
            const QPoint first = c.frameGeometry().topLeft();
            c.moveForm(600, 900);
            placed = c.frameGeometry();
            EXPECT_NE(placed.topLeft(), first);
            c.cmdCancel->click();
        });
        f.F_Asimc->click();
        script.onModalForm(QStringLiteral("frmSimulation"), [&placed](QWidget& w2) {
            EXPECT_EQ(w2.frameGeometry().topLeft(), placed.topLeft());
            static_cast<frmSimulation&>(w2).cmdCancel->click();
        });
        f.F_Asimc->click();
        f.F_Cancel->click();
    });
    clickOn(*w, "R1");
}

// The chooser keeps its size from one opening to the next: its saved placement is the outer frame, and
// it used to come back as the inner size, growing by the window manager's frame at every opening.
TEST_F(CircuitWindowTest, TheChooserKeepsItsSizeOverOpeningsClosedByTheCloseBox) {
    start();
    design();
    SIMMAIN* w = open();
    ASSERT_NE(w, nullptr);
    chooseTool(*w, 0, 1);
    std::vector<QSize> inner, outer;
    script.onModalForm(QStringLiteral("SIMVSED"), [&](QWidget& form) {
        auto& f = static_cast<SIMVSED&>(form);
        for (int i = 0; i < 4; ++i) {
            script.onModalForm(QStringLiteral("frmSimulation"), [&](QWidget& w2) {
                QCoreApplication::processEvents();
                inner.push_back(w2.geometry().size());
                outer.push_back(w2.frameGeometry().size());
                w2.close();  // the close box
            });
            f.F_Asimc->click();
        }
        f.F_Cancel->click();
    });
    clickOn(*w, "R1");
    ASSERT_EQ(inner.size(), 4u);
    // The designed size at the first opening, the same at every one after it.
    EXPECT_EQ(inner[0], QSize(forms::twipsToPixels(7200), forms::twipsToPixels(5400)));
    for (size_t i = 1; i < inner.size(); ++i) {
        EXPECT_EQ(inner[i], inner[0]) << "opening " << i + 1;
        EXPECT_EQ(outer[i], outer[0]) << "opening " << i + 1;
    }
}

// The preprocess window lists every net the engine lists for the shown circuit, and the engine lists each
// net of it once: a net is not named once per pin.
TEST_F(CircuitWindowTest, ThePreprocessWindowListsEachNetOnce) {
    start();
    design();
    SIMMAIN* w = open();
    ASSERT_NE(w, nullptr);
    testkit::toolClick(*w->atvSchema, QStringLiteral("M_Preprocess"));
    settle(5);
    SIMPREPROCES* pre = w->context().forms().find<SIMPREPROCES>();
    ASSERT_NE(pre, nullptr);
    ASSERT_TRUE(pre->accepted());
    QStringList analog;
    for (int i = 0; i < pre->cboAnalog->count(); ++i) analog << pre->cboAnalog->itemText(i);
    EXPECT_EQ(analog.size(), mm::MM_GetAngNetSize());
    analog.sort();
    EXPECT_EQ(analog, QStringList({"IN", "OUT", "SPL0"}));
}

}  // namespace
}  // namespace oxl::mixsim::testing
