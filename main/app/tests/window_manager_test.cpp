// The program's windows under a window manager: the real program through its own start-up on a virtual X
// server managed by openbox, each window's state (WM_STATE, _NET_WM_STATE), frame, client area and place in
// the stacking order read back from the X server. Windows shown minimised stay minimised, windows restored
// come back, windows placed stand where they were put or where the user left them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <functional>

#include "browser/window/frmO32_LibBrowser.h"
#include "main/app/tests/program_fixture.h"
#include "main/app/tests/x_session.h"
#include "main/host/module_host.h"
#include "main/window/OXLPRJMAIN.h"
#include "main/window/firststart.h"
#include "mixsim/window/SIMMAIN.h"
#include "platform/forms/controls/command_bar.h"
#include "platform/forms/geometry.h"
#include "platform/os/platform.h"
#include "platform/shr/settings.h"
#include "platform/ui/widget_interaction.h"
#include "shared/preview/oxl_preview.h"
#include "shared/services/info_box.h"
#include "shared/services/module_state.h"
#include "spice/analysis/SPICEXES.h"
#include "spice/browser/SchInfo.h"
#include "spice/browser/frmHierStructure.h"
#include "spice/tests/fixtures/spice_window_fixture.h"
#include "spice/window/SPICMAIN.h"
#include "wireimport/window/WIMPMAIN.h"
#include "wireimport/window/clsOxlwrimp.h"

namespace oxl::main::testing {
namespace {

using ui::Answer;
using ui::containing;

XSession& x() {
    return XSession::current();
}

// Lets the program and the window manager work until the condition holds (or the window manager has had
// far longer than it ever needs); the condition's last answer.
bool waitUntil(const std::function<bool()>& condition, int ms = 10000) {
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > ms) return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
    return true;
}

// The window has been taken in by the window manager: a state and a frame.
bool managed(const QWidget& w) {
    return !x().wmState(w).isEmpty() && x().frame(w) != x().clientArea(w);
}

int stackIndex(const QWidget& w) {
    return int(x().stacking().indexOf(xWindowOf(w)));
}

template <class F>
F* topLevel() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<F*>(w)) return f;
    return nullptr;
}

QWidget* topLevelNamed(const char* name) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(name)) return w;
    return nullptr;
}

// A module's window, found by the caption its module publishes.
QWidget* moduleWindow(const char* key) {
    shared::AppState state;
    shared::ParseModuleStateText(shared::KernelString(QString::fromLatin1(key)), state);
    return state.caption.isEmpty() ? nullptr : os::findTopLevelWidgetByTitle(state.caption);
}

// Drags the window by its title bar through the window manager, as the user does.
void dragByTitleBar(const QWidget& w, const QPoint& by) {
    const QRect frame = x().frame(w), client = x().clientArea(w);
    const QPoint grab(frame.left() + frame.width() / 2, frame.top() + (client.top() - frame.top()) / 2);
    const QPoint to = grab + by;
    x().run(QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QString::number(grab.x()), QString::number(grab.y()),
             QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("sleep"), QStringLiteral("0.2"),
             QStringLiteral("mousemove"), QString::number(grab.x() + by.x() / 2),
             QString::number(grab.y() + by.y() / 2), QStringLiteral("sleep"), QStringLiteral("0.2"),
             QStringLiteral("mousemove"), QString::number(to.x()), QString::number(to.y()),
             QStringLiteral("sleep"), QStringLiteral("0.2"), QStringLiteral("mouseup"), QStringLiteral("1")});
}

class WindowManagerTest : public ProgramTest {
protected:
    void SetUp() override {
        if (!x().available())
            GTEST_SKIP() << "no window manager to test under: " << x().reason().toStdString();
        ProgramTest::SetUp();
    }
    // The first start's settings, with the modules the start-up pre-starts and their window states.
    void settings(const char* apps, const char* appsWin) {
        const FirstStartResult seeded =
            SeedUserFolders(QStringLiteral(OXL_PROGRAM_DIR), dataFolder(), settingsFile());
        ASSERT_TRUE(seeded.problems.isEmpty()) << seeded.problems.join(u' ').toStdString();
        shr::SettingsService svc;
        svc.SetFileName(settingsFile());
        svc.WriteSetting(QStringLiteral("Oxlen2K"), QStringLiteral("Apps"), QString::fromLatin1(apps));
        svc.WriteSetting(QStringLiteral("Oxlen2K"), QStringLiteral("AppsWin"), QString::fromLatin1(appsWin));
    }
    // The shipped board sample opened through the Open task, as its user opens it (the thermal analyser
    // starts only on a design with a board).
    void openBoardSample() {
        const QString sample = dataFolder() + QStringLiteral("/JOB/BOARDEMO.OPB");
        ASSERT_TRUE(QFile::exists(sample)) << "no shipped sample at " << sample.toStdString();
        script.onFileDialog().answer(sample);
        clickExplorerNode(QStringLiteral("OX3"));
        clickTask(QStringLiteral("TSK,6"));
        settle();
        ASSERT_TRUE(window().caption().contains(QStringLiteral("BOARDEMO")))
            << window().caption().toStdString();
    }
    // The wire-list import started from its task.
    wireimport::WIMPMAIN* startImport() {
        for (const char* key : {"OX1", "OX2", "OX3", "OX4_1", "OX5"}) {
            clickExplorerNode(QString::fromLatin1(key));
            if (taskIds().contains(QStringLiteral("TSK,18"))) break;
        }
        script.onMessageBox(containing(QStringLiteral("Save Project"))).answer(Answer::No);
        clickTask(QStringLiteral("TSK,18"));
        settle();
        auto* module = dynamic_cast<wireimport::clsOxlwrimp*>(
            window().moduleHost().moduleOf(QStringLiteral("O2KWRIMP")).get());
        return module ? module->window() : nullptr;
    }
};

// The modules the start-up pre-starts take the window states their AppsWin elements give them, as the
// window manager keeps them: a minimised one is iconic (hidden, on no screen place) and stays so, the
// library browser too, whose start activates it.
TEST_F(WindowManagerTest, PreStartedModulesKeepTheirWindowStates) {
    settings("1,1,1,1", "1,0,1,0");
    start();
    struct Row {
        const char* key;
        QWidget* window;
        bool minimised;
    } rows[] = {{"O2KSCHED", topLevelNamed("O2KSCHED"), true},
                {"O2KLAYED", topLevelNamed("O2KLAYED"), false},
                {"O2KBRWSR", topLevel<browser::frmO32_LibBrowser>(), true},
                {"O2KEXPLR", topLevelNamed("O2KEXPLR"), false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.key);
        ASSERT_NE(r.window, nullptr);
        const QString wanted = r.minimised ? QStringLiteral("Iconic") : QStringLiteral("Normal");
        EXPECT_TRUE(waitUntil([&] { return x().wmState(*r.window) == wanted; }))
            << x().wmState(*r.window).toStdString();
    }
    // Once the start-up's events and the window manager's answers have all been dealt with, nothing
    // brings a minimised one back.
    settle(1500);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.key);
        EXPECT_EQ(x().wmState(*r.window), r.minimised ? QStringLiteral("Iconic") : QStringLiteral("Normal"));
        EXPECT_EQ(x().netWmState(*r.window).contains(QStringLiteral("_NET_WM_STATE_HIDDEN")), r.minimised);
        EXPECT_EQ(r.window->isMinimized(), r.minimised);
    }
}

// The setting of the report alone: the library browser pre-started minimised, nothing else.
TEST_F(WindowManagerTest, TheLibraryBrowserPreStartedMinimisedStaysIconic) {
    settings("0,0,1,0", "0,0,1,0");
    start();
    auto* browser = topLevel<browser::frmO32_LibBrowser>();
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !x().wmState(*browser).isEmpty(); }));
    settle(1500);
    EXPECT_EQ(x().wmState(*browser), QStringLiteral("Iconic"));
    EXPECT_TRUE(x().netWmState(*browser).contains(QStringLiteral("_NET_WM_STATE_HIDDEN")));
    // The main window is the one the user works in: it has the focus and stands above the browser.
    EXPECT_GT(stackIndex(window()), stackIndex(*browser));
}

// The main window minimised by the window manager takes the modules with it; restored, it brings them back
// (the commands MN and DF): the library browser's window and the SPICE editor's, a module window of the
// shared kind.
TEST_F(WindowManagerTest, ModulesFollowTheMainWindowDownAndBack) {
    settings("0,0,1,0", "0,0,0,0");
    start();
    const QPointer<QWidget> browser = topLevel<browser::frmO32_LibBrowser>();
    ASSERT_NE(browser.data(), nullptr);
    script.setLenient(true);  // whatever the editor asks at its start takes the default button
    ASSERT_TRUE(window().moduleHost().InitializeApp(QStringLiteral("O2KSPCED"), 0));
    script.setLenient(false);
    settle();
    const QPointer<QWidget> editor = moduleWindow("O2KSPCED");
    ASSERT_NE(editor.data(), nullptr);
    ASSERT_NE(browser.data(), nullptr) << "the browser went away";
    const std::vector<QPointer<QWidget>> windows{&window(), browser, editor};
    for (const QPointer<QWidget>& w : windows) {
        ASSERT_NE(w.data(), nullptr) << "a window went away";
        SCOPED_TRACE(w->objectName().toStdString());
        ASSERT_TRUE(waitUntil([&] { return w && x().wmState(*w) == QLatin1String("Normal"); }));
    }
    x().run(QStringLiteral("xdotool"),
            {QStringLiteral("windowminimize"), QString::number(xWindowOf(window()))});
    for (const QPointer<QWidget>& w : windows) {
        ASSERT_NE(w.data(), nullptr) << "a window went away";
        SCOPED_TRACE(w->objectName().toStdString());
        EXPECT_TRUE(waitUntil([&] { return w && x().wmState(*w) == QLatin1String("Iconic"); }));
    }
    x().run(QStringLiteral("xdotool"),
            {QStringLiteral("windowactivate"), QString::number(xWindowOf(window()))});
    for (const QPointer<QWidget>& w : windows) {
        ASSERT_NE(w.data(), nullptr) << "a window went away";
        SCOPED_TRACE(w->objectName().toStdString());
        EXPECT_TRUE(waitUntil([&] { return w && x().wmState(*w) == QLatin1String("Normal"); }));
    }
}

// Every module window the main program starts minimised is iconic under the window manager, and stays so
// once the start-up of each has settled.
TEST_F(WindowManagerTest, ModulesStartedMinimisedStayIconic) {
    settings("0,0,0,0", "0,0,0,0");
    start();
    openBoardSample();
    const char* keys[] = {"O2KTHERM", "O2KSIM", "O2KSPCED", "O2KWRIMP", "O2KBRWSR", "O2KLIBDC"};
    std::vector<QPointer<QWidget>> windows;
    script.setLenient(true);  // whatever a module asks at its start takes the default button
    for (const char* key : keys) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(window().moduleHost().InitializeApp(QString::fromLatin1(key), 1));
        settle();
        const QPointer<QWidget> w = moduleWindow(key);
        ASSERT_NE(w.data(), nullptr);
        windows.push_back(w);
        EXPECT_TRUE(waitUntil([&] { return w && x().wmState(*w) == QLatin1String("Iconic"); }))
            << (w ? x().wmState(*w).toStdString() : "the window went away");
    }
    script.setLenient(false);
    settle(1000);
    for (size_t i = 0; i < windows.size(); ++i) {
        SCOPED_TRACE(keys[i]);
        ASSERT_NE(windows[i].data(), nullptr) << "the window went away";
        EXPECT_EQ(x().wmState(*windows[i]).toStdString(), "Iconic");
        EXPECT_TRUE(windows[i]->isMinimized());
    }
}

std::string text(const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

// Lets the program and the window manager work for a while.
void letEventsRun(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}

// A window whose place and size the program keeps (under its name in its deliverable's section), shown
// through its user's own way to it and closed as its user closes it; what it does while shown is the
// caller's.
struct KeptWindow {
    const char* name;
    const char* section;
    std::function<void(const std::function<void(QWidget&)>& whileShown)> show;
};

// Shown until the window manager has framed it and the frame has settled: the frame as X reports it.
QRect framedFrame(QWidget& w) {
    EXPECT_TRUE(waitUntil([&] { return managed(w); }));
    letEventsRun(300);
    return x().frame(w);
}

// Each kept window comes back at the frame it had the first time after closings at once (before the window
// manager has framed it, or while the frame it drew is still being put right): on its first use (nothing
// kept, its kept place forgotten), then twice from its kept place. Neither the client area stored as the
// frame nor a frame of the wrong size moves or shrinks it.
void expectTheSameFrameAfterClosingsAtOnce(const std::vector<KeptWindow>& windows) {
    const auto atOnce = [](QWidget&) {};
    for (const KeptWindow& k : windows) {
        SCOPED_TRACE(k.name);
        QRect first, again, afterFirstUse;
        k.show([&](QWidget& w) { first = framedFrame(w); });
        ASSERT_FALSE(first.isEmpty());
        os::UserSettings& kept = os::Platform::current().userSettings();
        for (const char* key : {"_TOP", "_LEFT", "_HEIGHT", "_WIDTH"})
            kept.DeleteSetting(QStringLiteral("Oxlen2000"), QString::fromLatin1(k.section),
                               QString::fromLatin1(k.name) + QLatin1String(key));
        k.show(atOnce);
        k.show([&](QWidget& w) { afterFirstUse = framedFrame(w); });
        EXPECT_EQ(text(afterFirstUse), text(first)) << "closed at once on its first use";
        for (int i = 0; i < 2; ++i) k.show(atOnce);
        k.show([&](QWidget& w) { again = framedFrame(w); });
        EXPECT_EQ(text(again), text(first)) << "closed at once from its kept place";
    }
}

// Every module window opens whole on the work area the window manager keeps, its frame included, whatever
// its designed or least size: the room right of the main window is narrower than some of them.
TEST_F(WindowManagerTest, EveryModuleWindowOpensWithinTheWorkArea) {
    settings("0,0,0,0", "0,0,0,0");
    start();
    openBoardSample();
    const QRect work = x().workArea();
    ASSERT_FALSE(work.isEmpty());
    const char* keys[] = {"O2KSPCED", "O2KSIM",   "O2KTHERM", "O2KWRIMP", "O2KBRWSR",
                          "O2KLIBDC", "O2KSCHED", "O2KLAYED", "O2KEXPLR"};
    script.setLenient(true);  // whatever a module asks at its start takes the default button
    for (const char* key : keys) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(window().moduleHost().InitializeApp(QString::fromLatin1(key), 0));
        settle();
        QPointer<QWidget> w = moduleWindow(key);
        if (!w) w = topLevelNamed(key);
        ASSERT_NE(w.data(), nullptr);
        ASSERT_TRUE(waitUntil([&] { return w && managed(*w); }));
        waitUntil([&] { return w && work.contains(x().frame(*w)); }, 3000);
        settle(300);
        ASSERT_NE(w.data(), nullptr) << "the window went away";
        const QRect frame = x().frame(*w);
        EXPECT_TRUE(work.contains(frame)) << "frame " << text(frame) << " on the work area " << text(work);
    }
    script.setLenient(false);
}

// A module window minimised by its user comes back, on top, when a module asks the main program to start or
// activate it (the command "ST", which activates a running module by its caption).
TEST_F(WindowManagerTest, AModuleActivatedWhileMinimisedComesBackOnTop) {
    settings("0,0,0,0", "0,0,0,0");
    start();
    script.setLenient(true);  // whatever the editor asks at its start takes the default button
    ASSERT_TRUE(window().moduleHost().InitializeApp(QStringLiteral("O2KSPCED"), 0));
    script.setLenient(false);
    settle();
    const QPointer<QWidget> editor = moduleWindow("O2KSPCED");
    ASSERT_NE(editor.data(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return managed(*editor); }));
    x().run(QStringLiteral("xdotool"),
            {QStringLiteral("windowminimize"), QString::number(xWindowOf(*editor))});
    ASSERT_TRUE(waitUntil([&] { return x().wmState(*editor) == QLatin1String("Iconic"); }));
    EXPECT_FALSE(window().isMinimized()) << "the main window stays";
    window().moduleHost().ActivateOrStartTask(QStringLiteral("O2KSPCED"));
    ASSERT_NE(editor.data(), nullptr);
    EXPECT_TRUE(waitUntil([&] { return x().wmState(*editor) == QLatin1String("Normal"); }));
    EXPECT_TRUE(waitUntil([&] { return stackIndex(*editor) > stackIndex(window()); }))
        << "the module stands above the main window";
}

// The simulator's own windows its Info menu shows (the design browser, the hierarchy stack) come back at
// their frames when they were closed at once.
TEST_F(WindowManagerTest, TheSimulatorsBrowsersComeBackAtTheirFramesWhenClosedAtOnce) {
    settings("0,0,0,0", "0,0,0,0");
    start();
    openBoardSample();
    script.setLenient(true);  // whatever the simulator asks at its start takes the default button
    ASSERT_TRUE(window().moduleHost().InitializeApp(QStringLiteral("O2KSIM"), 0));
    script.setLenient(false);
    settle();
    auto* sim = dynamic_cast<mixsim::SIMMAIN*>(moduleWindow("O2KSIM"));
    ASSERT_NE(sim, nullptr);
    auto shownNamed = [](const char* name) -> QWidget* {
        QWidget* w = topLevelNamed(name);
        return w && w->isVisible() ? w : nullptr;
    };
    auto fromMenu = [&](const char* name, const char* menu) {
        return KeptWindow{name, "O2KSIM", [=](const std::function<void(QWidget&)>& whileShown) {
                              sim->MenuClick(QString::fromLatin1(menu));
                              QWidget* f = shownNamed(name);
                              ASSERT_NE(f, nullptr);
                              whileShown(*f);
                              f->close();
                              settle();
                              ASSERT_EQ(shownNamed(name), nullptr) << "still shown";
                          }};
    };
    expectTheSameFrameAfterClosingsAtOnce(
        {fromMenu("SchInfo", "M_General"), fromMenu("frmHierStructure", "M_HierStack")});
}

// The thermal analyser's active-layers dialog, shown modally from its View menu and placed as designed on
// its first use (three quarters of the work area high, its frame's corner put before it is framed), comes
// back at its frame when it was closed at once.
TEST_F(WindowManagerTest, TheActiveLayersDialogComesBackAtItsFrameWhenClosedAtOnce) {
    settings("0,0,0,0", "0,0,0,0");
    start();
    openBoardSample();
    script.setLenient(true);  // whatever the analyser asks at its start takes the default button
    ASSERT_TRUE(window().moduleHost().InitializeApp(QStringLiteral("O2KTHERM"), 0));
    script.setLenient(false);
    settle();
    QWidget* thermal = moduleWindow("O2KTHERM");
    ASSERT_NE(thermal, nullptr);
    forms::CommandBar* bar = nullptr;
    forms::Tool* menu = nullptr;
    for (forms::CommandBar* b : thermal->findChildren<forms::CommandBar*>())
        if ((menu = b->findTool(QStringLiteral("M_ActiveLayers")))) {
            bar = b;
            break;
        }
    ASSERT_NE(menu, nullptr);
    KeptWindow layers{"THMACTIV", "O2KTHERM", [&](const std::function<void(QWidget&)>& whileShown) {
                          bool seen = false;
                          script.onModalForm(QStringLiteral("THMACTIV"), [&](QWidget& d) {
                              seen = true;
                              whileShown(d);
                              d.close();
                          });
                          bar->clickTool(*menu);
                          settle();
                          ASSERT_TRUE(seen);
                      }};
    expectTheSameFrameAfterClosingsAtOnce({layers});
}

// The simulator's preprocess result, placed by sizes from the screen's corner, stands above the simulator
// and off the middle of its view, where the page is drawn, with the simulator moved in whole onto the work
// area.
TEST_F(WindowManagerTest, TheSimulatorsPreprocessResultLeavesTheMiddleOfItsViewInSight) {
    settings("0,0,0,0", "0,0,0,0");
    start();
    openBoardSample();
    script.setLenient(true);  // whatever the simulator asks at its start takes the default button
    ASSERT_TRUE(window().moduleHost().InitializeApp(QStringLiteral("O2KSIM"), 0));
    script.setLenient(false);
    settle();
    const QPointer<QWidget> sim = moduleWindow("O2KSIM"), result = topLevelNamed("SIMPREPROCES");
    ASSERT_NE(sim.data(), nullptr);
    ASSERT_NE(result.data(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return sim && result && managed(*sim) && managed(*result); }));
    settle(300);
    ASSERT_TRUE(sim && result) << "a window went away";
    auto* view = sim->findChild<QWidget*>(QStringLiteral("ViewPicture"));
    ASSERT_NE(view, nullptr);
    const QPoint middle = x().clientArea(*sim).topLeft() + view->mapTo(sim.data(), view->rect().center());
    EXPECT_FALSE(x().frame(*result).contains(middle))
        << "result " << text(x().frame(*result)) << " middle " << middle.x() << "," << middle.y();
    EXPECT_GT(stackIndex(*result), stackIndex(*sim));
}

// The main window with no stored placement stands at the work area's top left corner, the work area's
// height tall (frame included); a module window (the SPICE editor's) opens right of it, as tall, moved in
// as far as it must to stand whole on the work area (its least width is more than the room left).
TEST_F(WindowManagerTest, MainAndModuleWindowsStandWhereTheirPlacementPutsThem) {
    settings("0,0,0,0", "0,0,0,0");
    start();
    ASSERT_TRUE(waitUntil([&] { return managed(window()); }));
    const QRect work(0, 0, 1280, 1024);  // Xvfb's screen, openbox keeps no panel
    settle(300);
    const QRect main = x().frame(window());
    EXPECT_EQ(main.topLeft(), work.topLeft());
    EXPECT_EQ(main.height(), work.height());
    script.setLenient(true);  // whatever the editor asks at its start takes the default button
    ASSERT_TRUE(window().moduleHost().InitializeApp(QStringLiteral("O2KSPCED"), 0));
    script.setLenient(false);
    settle();
    QWidget* editor = moduleWindow("O2KSPCED");
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(waitUntil([&] { return managed(*editor); }));
    settle(300);
    const QRect module = x().frame(*editor);
    // Right of the main window's width as the main window publishes it (twips), unless the frame would
    // then cross the work area's right edge.
    const int mainWidth = forms::twipsToPixels(shared::KernelString(QStringLiteral("MAINWIDTH")).toDouble());
    EXPECT_NEAR(module.left(), std::min(work.left() + mainWidth, work.right() + 1 - module.width()), 1);
    EXPECT_LE(module.right(), work.right());
    EXPECT_EQ(module.top(), work.top());
    EXPECT_EQ(module.height(), work.height());
}

// The wire-list import's information box, dragged elsewhere and closed (by its Close button or by Escape),
// comes back at the next report where the user left it, above the import's window (itself top-most).
TEST_F(WindowManagerTest, TheImportsInformationBoxComesBackWhereTheUserLeftIt) {
    settings("0,0,0,0", "0,0,0,0");
    start();
    wireimport::WIMPMAIN* w = startImport();
    ASSERT_NE(w, nullptr);
    const QString file = dataFolder() + QStringLiteral("/JOB/bad.wrl");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("(PATH,BAD()\r\n(COMPONENTS\r\nU1,NOSUCHPART\r\n)\r\n)\r\n");
    }
    auto import = [&] {
        script.onFileDialog().answer(file);
        QTest::mouseClick(w->F_InpFile[0], Qt::LeftButton);
        script.onMessageBox(containing(QStringLiteral("will be cleared"))).answer(Answer::Yes);
        script.onMessageBox(containing(QStringLiteral("bad.wrl, line 3"))).answer(Answer::OK);
        QTest::mouseClick(w->F_Continue, Qt::LeftButton);
        settle();
    };
    import();
    auto* box = topLevel<shared::InfoBox>();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(waitUntil([&] { return box->isVisible() && managed(*box); }));
    EXPECT_GT(stackIndex(*box), stackIndex(*w)) << "the box stands above the import";
    const char* closings[] = {"Close", "Escape"};
    for (const char* closing : closings) {
        SCOPED_TRACE(closing);
        const QRect first = x().clientArea(*box);
        dragByTitleBar(*box, QPoint(-150, 120));
        ASSERT_TRUE(waitUntil([&] { return x().clientArea(*box).topLeft() != first.topLeft(); }))
            << "the window manager did not move the box";
        settle(200);
        const QRect left = x().clientArea(*box);
        if (QLatin1String(closing) == QLatin1String("Close")) {
            QTest::mouseClick(box->F_Return, Qt::LeftButton);
        } else {
            box->F_TxtBuffer->setFocus();
            QTest::keyClick(box->F_TxtBuffer, Qt::Key_Escape);
        }
        ASSERT_TRUE(
            waitUntil([&] { return !box->isVisible() && x().wmState(*box) != QLatin1String("Normal"); }));
        import();
        ASSERT_TRUE(waitUntil([&] { return box->isVisible() && managed(*box); }))
            << "visible " << box->isVisible() << " state " << x().wmState(*box).toStdString() << " text "
            << box->F_TxtBuffer->toPlainText().left(60).toStdString();
        settle(300);
        EXPECT_EQ(x().clientArea(*box), left);
        EXPECT_GT(stackIndex(*box), stackIndex(*w));
    }
    w->AP_ExeCmd(QStringLiteral("All,EX"));
    settle();
}

// A modal form of the interaction service with no other window of the program to go to, minimised under the
// window manager, comes back at once and stays the modal window: every other window waits for it. Minimised
// by the window manager (as a minimise button on its title bar does), and through the form's own window (the
// window system then reports the form minimised, and nothing but the modal show brings it back).
TEST(ModalFormUnderAWindowManager, AMinimisedModalFormComesBackAtOnce) {
    if (!x().available()) GTEST_SKIP() << "no window manager to test under: " << x().reason().toStdString();
    // Sees the form minimised, as the window system tells it.
    struct MinimiseSeen : QObject {
        bool seen = false;
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() == QEvent::WindowStateChange && static_cast<QWidget*>(o)->isMinimized())
                seen = true;
            return false;
        }
    };
    {
        // The window manager is up and taking windows in before the forms are shown: a window mapped while it
        // was still starting may never be taken in, and is shown again.
        QWidget first;
        bool taken = false;
        for (int i = 0; i < 10 && !taken; ++i) {
            first.show();
            taken = waitUntil([&] { return managed(first); }, 2000);
            first.hide();
        }
        ASSERT_TRUE(taken);
    }
    ui::WidgetInteraction ui;
    for (bool byWindowManager : {true, false}) {
        for (bool dialog : {true, false}) {
            SCOPED_TRACE(byWindowManager ? "by the window manager" : "through the form's window");
            SCOPED_TRACE(dialog ? "dialog" : "window");
            QDialog asDialog;
            QWidget asWindow;
            QWidget& form = dialog ? static_cast<QWidget&>(asDialog) : asWindow;
            form.resize(300, 200);
            MinimiseSeen seen;
            form.installEventFilter(&seen);
            bool framed = false, minimised = false, back = false, stillModal = false;
            QTimer::singleShot(0, &form, [&] {
                framed = waitUntil([&] { return managed(form); });
                if (framed) {
                    if (byWindowManager)
                        x().run(QStringLiteral("xdotool"),
                                {QStringLiteral("windowminimize"), QString::number(xWindowOf(form))});
                    else
                        form.windowHandle()->setWindowState(Qt::WindowMinimized);
                    // Seen minimised by the program, or iconic on the X server (the program may learn of it
                    // only once it is back).
                    bool iconic = false;
                    minimised = waitUntil([&] {
                        iconic = iconic || x().wmState(form) == QLatin1String("Iconic");
                        return seen.seen || iconic;
                    });
                    back = waitUntil([&] {
                        return x().wmState(form) == QLatin1String("Normal") && form.isVisible() &&
                               !form.isMinimized();
                    });
                    stillModal = QApplication::activeModalWidget() == &form;
                }
                form.hide();
            });
            ui.runModal(form);
            form.removeEventFilter(&seen);
            EXPECT_TRUE(framed);
            EXPECT_TRUE(minimised) << "the form was not minimised";
            EXPECT_TRUE(back) << "the form stayed minimised";
            EXPECT_TRUE(stillModal);
            EXPECT_FALSE(form.isVisible());
        }
    }
    EXPECT_EQ(QGuiApplication::modalWindow(), nullptr);
}

}  // namespace
}  // namespace oxl::main::testing

namespace oxl::spice::testing {
namespace {

using main::testing::x;

class DesignBrowserUnderAWindowManager : public SpiceProgramTest {
protected:
    void SetUp() override {
        if (!x().available())
            GTEST_SKIP() << "no window manager to test under: " << x().reason().toStdString();
        SpiceProgramTest::SetUp();
    }
};

// The design information browser's first use opens at its designed client area (7095 by 6135 twips), the
// window manager's frame round it, above the editor; closed and opened again, it comes back where it was.
TEST_F(DesignBrowserUnderAWindowManager, FirstUseOpensAtTheDesignedClientAreaAndComesBackWhereItWas) {
    SPICMAIN* w = openSamplePage();
    ASSERT_NE(w, nullptr);
    w->MenuClick(QStringLiteral("M_General"));
    SchInfo* info = shown<SchInfo>();
    ASSERT_NE(info, nullptr);
    ASSERT_TRUE(main::testing::waitUntil([&] { return main::testing::managed(*info); }));
    settle(300);
    const QRect client = x().clientArea(*info);
    EXPECT_EQ(client.size(), QSize(forms::twipsToPixels(7095), forms::twipsToPixels(6135)));
    EXPECT_EQ(client.size(), QSize(473, 409));
    const QRect frame = x().frame(*info);
    EXPECT_TRUE(QRect(0, 0, 1280, 1024).contains(frame)) << "the whole frame on the screen";
    EXPECT_EQ(frame.topLeft(), x().frame(*w).topLeft()) << "at the editor's corner";
    EXPECT_GT(main::testing::stackIndex(*info), main::testing::stackIndex(*w));
    // Moved by its user and closed by Escape: the next use opens it there, at that size.
    main::testing::dragByTitleBar(*info, QPoint(200, 90));
    ASSERT_TRUE(
        main::testing::waitUntil([&] { return x().clientArea(*info).topLeft() != client.topLeft(); }));
    settle(200);
    const QRect left = x().clientArea(*info);
    int key = 27, shift = 0;  // Escape
    info->Form_KeyDown(key, shift);
    settle();
    ASSERT_EQ(shown<SchInfo>(), nullptr);
    w->MenuClick(QStringLiteral("M_General"));
    info = shown<SchInfo>();
    ASSERT_NE(info, nullptr);
    ASSERT_TRUE(main::testing::waitUntil([&] { return main::testing::managed(*info); }));
    settle(300);
    EXPECT_EQ(x().clientArea(*info), left);
}

class EditorWindowsUnderAWindowManager : public SpiceProgramTest {
protected:
    void SetUp() override {
        if (!x().available())
            GTEST_SKIP() << "no window manager to test under: " << x().reason().toStdString();
        SpiceProgramTest::SetUp();
    }
    // A modeless window its menu shows: closed through its own close (the window system's close request).
    template <class F>
    main::testing::KeptWindow modeless(const char* name, SPICMAIN& w, const char* menu) {
        return {name, "O2KSPCED", [this, &w, menu](const std::function<void(QWidget&)>& whileShown) {
                    w.MenuClick(QString::fromLatin1(menu));
                    F* f = shown<F>();
                    ASSERT_NE(f, nullptr);
                    whileShown(*f);
                    f->close();
                    settle();
                    ASSERT_EQ(shown<F>(), nullptr) << "still shown";
                }};
    }
};

TEST_F(EditorWindowsUnderAWindowManager, TheEditorsWindowsComeBackAtTheirFramesWhenClosedAtOnce) {
    SPICMAIN* w = openSamplePage();
    ASSERT_NE(w, nullptr);
    main::testing::KeptWindow preview{
        "OxlPreview", "O2KSPCED", [&](const std::function<void(QWidget&)>& whileShown) {
            bool seen = false;
            script.onModalForm(QStringLiteral("OxlPreview"), [&](QWidget& d) {
                seen = true;
                auto& form = dynamic_cast<shared::OxlPreview&>(d);
                whileShown(form);
                form.atvPrev->clickTool(
                    *form.atvPrev->band(QStringLiteral("Preview"))->tool(QStringLiteral("ATB_Close")));
            });
            w->MenuClick(QStringLiteral("M_Print"));
            settle();
            ASSERT_TRUE(seen);
        }};
    main::testing::expectTheSameFrameAfterClosingsAtOnce(
        {modeless<SPICEXES>("SPICEXES", *w, "M_Sim"), modeless<SchInfo>("SchInfo", *w, "M_General"),
         modeless<frmHierStructure>("frmHierStructure", *w, "M_HierStructure"), preview});
}

// The print preview, a modal form, minimised through the window manager (as its title bar's minimise button
// does) comes back at once and stays the modal window: left minimised, it would hold every other window of
// the program with nothing left to click.
TEST_F(EditorWindowsUnderAWindowManager, AMinimisedModalPreviewComesBackAtOnce) {
    // Sees the form minimised, as the window system tells it.
    struct MinimiseSeen : QObject {
        bool seen = false;
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() == QEvent::WindowStateChange && static_cast<QWidget*>(o)->isMinimized())
                seen = true;
            return false;
        }
    };
    SPICMAIN* w = openSamplePage();
    ASSERT_NE(w, nullptr);
    script.setLiveModalForms(true);  // the program's own modal loop, as it runs for its user
    bool opened = false, minimised = false, back = false, stillModal = false;
    script.onModalForm(QStringLiteral("OxlPreview"), [&](QWidget& d) {
        opened = true;
        auto& form = dynamic_cast<shared::OxlPreview&>(d);
        MinimiseSeen seen;
        form.installEventFilter(&seen);
        if (main::testing::waitUntil([&] { return main::testing::managed(form); })) {
            x().run(QStringLiteral("xdotool"),
                    {QStringLiteral("windowminimize"), QString::number(main::testing::xWindowOf(form))});
            // Seen minimised by the program, or iconic on the X server (Qt may read the window's state only
            // once it is back).
            bool iconic = false;
            minimised = main::testing::waitUntil([&] {
                iconic = iconic || x().wmState(form) == QLatin1String("Iconic");
                return seen.seen || iconic;
            });
            back = main::testing::waitUntil([&] {
                return x().wmState(form) == QLatin1String("Normal") && form.isVisible() &&
                       !form.isMinimized();
            });
            stillModal = QApplication::activeModalWidget() == &form;
        }
        form.removeEventFilter(&seen);
        form.atvPrev->clickTool(
            *form.atvPrev->band(QStringLiteral("Preview"))->tool(QStringLiteral("ATB_Close")));
    });
    w->MenuClick(QStringLiteral("M_Print"));
    settle();
    EXPECT_TRUE(opened);
    EXPECT_TRUE(minimised) << "the window manager did not minimise the preview";
    EXPECT_TRUE(back) << "the preview stayed minimised";
    EXPECT_TRUE(stillModal);
    EXPECT_EQ(shown<shared::OxlPreview>(), nullptr);
}

}  // namespace
}  // namespace oxl::spice::testing
