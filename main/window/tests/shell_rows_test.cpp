// Main window rows that need a condition a fresh start never has: a remembered help topic, a window the
// window system minimises and restores, a stored placement, a backup interval between whole numbers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cctype>
#include <string>

#include "main/host/module_host.h"
#include "main/window/OXLPRJMAIN.h"
#include "main/window/backup.h"
#include "main/window/tests/main_window_fixture.h"
#include "platform/os/keys.h"
#include "platform/shr/settings.h"
#include "platform/testkit/input.h"
#include "platform/testkit/testkit.h"

namespace oxl::main {
namespace {

class ShellRowsTest : public testing::MainWindowFixture {
protected:
    OXLPRJMAIN& started() {
        OXLPRJMAIN& w = load();
        EXPECT_FALSE(w.isUnloaded()) << w.startupFailure().toStdString();
        return w;
    }
    void setAutoHelp(OXLPRJMAIN& w, bool on) {
        forms::Tool* t = w.atbTask->findTool(QStringLiteral("mnuAutoHelp"));
        ASSERT_NE(t, nullptr);
        if (t->checked() != on) w.atbTask->clickTool(*t);
        ASSERT_EQ(t->checked(), on);
    }
    // The help calls a key on the window's focused control leaves behind.
    std::vector<testkit::RecordingHelpService::Call> keyOnFocus(OXLPRJMAIN& w, int key, int shift) {
        testkit::click(w.treeExp);
        QWidget* focus = QApplication::focusWidget();
        EXPECT_NE(focus, nullptr);
        platform.helpRecord().calls.clear();
        if (focus) testkit::pressKey(focus, key, shift);
        QCoreApplication::processEvents();
        return platform.helpRecord().calls;
    }
};

// View, TaskLists with automatic help on shows and remembers the topic of menu 11, sub-menu 1; Ctrl+F1 on
// the main window opens that remembered topic again, never the contents. F1 alone opens the main window's
// help (contents); Ctrl+Shift+F1 opens nothing.
TEST_F(ShellRowsTest, CtrlF1OpensTheRememberedTopic) {
    OXLPRJMAIN& w = started();
    setAutoHelp(w, true);
    w.atbTask->clickTool(*w.atbTask->findTool(QStringLiteral("mnuTaskLists")));
    const int32_t taskListsTopic = (11 - 1) * 13301 + (1 - 1) * 133 + 2;  // 133012
    ASSERT_FALSE(platform.helpRecord().calls.empty());

    struct Row {
        const char* name;
        int key, shift;
        const char* opens;  // the first help call, or nullptr for none
    } rows[] = {
        {"Ctrl+F1", os::vk::F1, 2, "topic"},
        {"F1 alone", os::vk::F1, 0, "contents"},
        {"Ctrl+Shift+F1", os::vk::F1, 3, nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const auto calls = keyOnFocus(w, r.key, r.shift);
        if (!r.opens) {
            EXPECT_TRUE(calls.empty());
            continue;
        }
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.front().what, QLatin1String(r.opens));
        if (calls.front().what == u"topic") {
            EXPECT_EQ(calls.front().context, taskListsTopic);
        }
    }
}

// View, TaskLists and View, Task Toolbar change the remembered topic only while automatic help is on: with it
// off, Ctrl+F1 afterwards still opens the start-up topic (0), not the topic of a menu command that showed
// none.
TEST_F(ShellRowsTest, ViewMenuRemembersItsTopicOnlyWithAutomaticHelp) {
    OXLPRJMAIN& w = started();
    struct Row {
        const char* tool;
        bool autoHelp;
        int32_t topic;
    } rows[] = {
        {"mnuTaskLists", false, 0},
        {"mnuTasktools", false, 0},
        {"mnuTasktools", true, (11 - 1) * 13301 + (2 - 1) * 133 + 2},  // 133145
        {"mnuTaskLists", true, (11 - 1) * 13301 + (1 - 1) * 133 + 2},  // 133012
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.tool) + (r.autoHelp ? " with automatic help" : " without automatic help"));
        setAutoHelp(w, r.autoHelp);
        platform.helpRecord().calls.clear();
        forms::Tool* t = w.atbTask->findTool(QLatin1String(r.tool));
        ASSERT_NE(t, nullptr);
        w.atbTask->clickTool(*t);
        w.atbTask->clickTool(*t);  // and back, so the next row starts with the panes as they were
        if (!r.autoHelp) {
            EXPECT_TRUE(platform.helpRecord().calls.empty()) << "help shown without automatic help";
        }
        const auto calls = keyOnFocus(w, os::vk::F1, 2);
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.front().what, QStringLiteral("topic"));
        EXPECT_EQ(calls.front().context, r.topic);
    }
}

// Minimising the main window as the window system does (its window state, no new size) tells every module
// "MN"; restoring it tells them "DF".
TEST_F(ShellRowsTest, MinimisingTheMainWindowTellsTheModules) {
    OXLPRJMAIN& w = started();
    ModuleHost& host = w.moduleHost();
    ASSERT_TRUE(host.StartModuleByKey(QStringLiteral("O2KSCHED"), 0));
    host.F_OUTCMD.clear();

    static_cast<QWidget&>(w).setWindowState(Qt::WindowMinimized);
    QCoreApplication::processEvents();
    EXPECT_EQ(host.F_OUTCMD, QStringLiteral("All,MN"));

    static_cast<QWidget&>(w).setWindowState(Qt::WindowNoState);
    w.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(host.F_OUTCMD, QStringLiteral("All,DF"));
}

// The main window's placement is kept where every window of the suite keeps its own: section "Oxlen2000",
// keys "OXLPRJMAIN_TOP", "_LEFT", "_HEIGHT", "_WIDTH" (twips, frame included). A stored top or left within a
// fortieth of the work area's far edge is no usable placement: the window takes its first-start place, at the
// work area's top left, as high as the work area, at its designed width (4500 twips, 300 pixels).
struct PlacementRow {
    const char* name;
    const char *top, *left, *height, *width;  // nullptr: not stored
    QRect frame;                              // pixels, 15 twips each
};
void PrintTo(const PlacementRow& r, std::ostream* os) {
    *os << r.name;
}

class MainWindowPlacementRows : public ShellRowsTest, public ::testing::WithParamInterface<PlacementRow> {};

TEST_P(MainWindowPlacementRows, StoredPlacementComesBackOrTheFirstStartPlace) {
    const PlacementRow& r = GetParam();
    auto& us = platform.userSettings();
    const QString app = QStringLiteral("Oxlen2000");
    const std::pair<const char*, const char*> keys[] = {{"OXLPRJMAIN_TOP", r.top},
                                                        {"OXLPRJMAIN_LEFT", r.left},
                                                        {"OXLPRJMAIN_HEIGHT", r.height},
                                                        {"OXLPRJMAIN_WIDTH", r.width}};
    for (const auto& [key, value] : keys)
        if (value) us.SaveSetting(app, app, QLatin1String(key), QLatin1String(value));
    OXLPRJMAIN& w = started();
    const QRect frame = static_cast<QWidget&>(w).frameGeometry();
    EXPECT_NEAR(frame.x(), r.frame.x(), 1);
    EXPECT_NEAR(frame.y(), r.frame.y(), 1);
    EXPECT_NEAR(frame.width(), r.frame.width(), 1);
    EXPECT_NEAR(frame.height(), r.frame.height(), 1);
}

// Work area 1024 x 738 pixels: 15360 x 11070 twips, a fortieth of them 384 and 276.75.
INSTANTIATE_TEST_SUITE_P(
    Stored, MainWindowPlacementRows,
    ::testing::Values(
        PlacementRow{"nothing stored", nullptr, nullptr, nullptr, nullptr, {0, 0, 300, 738}},
        PlacementRow{"top left", "0", "0", "4500", "6000", {0, 0, 400, 300}},
        PlacementRow{"inside", "1500", "3000", "4500", "6000", {200, 100, 400, 300}},
        PlacementRow{"top within a fortieth of the bottom", "10800", "0", "4500", "6000", {0, 0, 300, 738}},
        PlacementRow{"left within a fortieth of the right", "0", "14985", "4500", "6000", {0, 0, 300, 738}},
        PlacementRow{"sizes of 0", "0", "0", "0", "0", {0, 0, 300, 738}}),
    [](const ::testing::TestParamInfo<PlacementRow>& info) {
        std::string name;
        for (const char* c = info.param.name; *c; ++c)
            if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
        return name;
    });

// A placement an earlier version stored under its own keys is taken over once, so the user's window comes
// back where it was; an exit keeps it under the shared keys.
TEST_F(ShellRowsTest, AnEarlierStoredPlacementIsTakenOverAndAnExitKeepsIt) {
    auto& us = platform.userSettings();
    const QString app = QStringLiteral("Oxlen2000"), old = QStringLiteral("OXLPRJMAIN");
    us.SaveSetting(app, old, QStringLiteral("Left"), QStringLiteral("3000"));
    us.SaveSetting(app, old, QStringLiteral("Top"), QStringLiteral("1500"));
    us.SaveSetting(app, old, QStringLiteral("Width"), QStringLiteral("6000"));
    us.SaveSetting(app, old, QStringLiteral("Height"), QStringLiteral("4500"));
    OXLPRJMAIN& w = started();
    const QRect frame = static_cast<QWidget&>(w).frameGeometry();
    EXPECT_NEAR(frame.x(), 200, 1);
    EXPECT_NEAR(frame.y(), 100, 1);
    EXPECT_NEAR(frame.width(), 400, 1);
    EXPECT_NEAR(frame.height(), 300, 1);
    for (const char* key : {"Left", "Top", "Width", "Height"})
        EXPECT_EQ(us.GetSetting(app, old, QLatin1String(key), QStringLiteral("gone")), QStringLiteral("gone"))
            << key << " is read once";

    script.onMessageBox(ui::containing(QStringLiteral("Exit Oxlen 2000"))).answer(ui::Answer::Yes);
    w.atbTask->clickTool(*w.atbTask->findTool(QStringLiteral("mnuExit")));
    ASSERT_TRUE(w.isUnloaded());
    const std::pair<const char*, int> kept[] = {{"OXLPRJMAIN_TOP", 1500},
                                                {"OXLPRJMAIN_LEFT", 3000},
                                                {"OXLPRJMAIN_HEIGHT", 4500},
                                                {"OXLPRJMAIN_WIDTH", 6000}};
    for (const auto& [key, twips] : kept)
        EXPECT_NEAR(us.GetSetting(app, app, QLatin1String(key), QStringLiteral("-1")).toDouble(), twips, 15)
            << key;
}

// The modules pre-started at start-up keep the window states their AppsWin elements give them once the
// start-up has settled: the main window's own framing after the pre-start restores none of them.
TEST_F(ShellRowsTest, PreStartedModulesKeepTheirWindowStates) {
    {
        shr::SettingsService svc;
        svc.SetFileName(iniFile);
        svc.WriteSetting(QStringLiteral("Oxlen2K"), QStringLiteral("Apps"), QStringLiteral("1,1,0,1"));
        svc.WriteSetting(QStringLiteral("Oxlen2K"), QStringLiteral("AppsWin"), QStringLiteral("0,1,0,0"));
    }
    started();
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 800) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    auto moduleWindow = [](const char* key) -> QWidget* {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == QLatin1String(key)) return top;
        return nullptr;
    };
    const std::pair<const char*, bool> rows[] = {
        {"O2KSCHED", false}, {"O2KLAYED", true}, {"O2KEXPLR", false}};
    for (const auto& [key, minimised] : rows) {
        SCOPED_TRACE(key);
        QWidget* module = moduleWindow(key);
        ASSERT_NE(module, nullptr);
        EXPECT_EQ(module->isMinimized(), minimised);
    }
}

// A backup interval between whole numbers: the first backup comes on the first tick at which the counted
// minutes reach or pass the interval.
TEST(ProjectBackupRows, IntervalBetweenWholeNumbersWaitsUntilReached) {
    struct Row {
        float interval;
        int firstTick;
    } rows[] = {{1.0f, 1}, {2.4f, 3}, {2.5f, 3}, {2.6f, 3}, {5.0f, 5}, {7.6f, 8}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.interval);
        QTemporaryDir dir;
        ProjectBackup backup{
            ProjectBackup::Hooks{[] { return false; },
                                 [](bool) {},
                                 {},
                                 [] {},
                                 [&] { return BackupFileName(dir.path(), QStringLiteral("Untitled"), {}); },
                                 [](const QString& path, QString&) {
                                     QFile f(path);
                                     return f.open(QIODevice::WriteOnly) && f.write("p") == 1;
                                 },
                                 [](const QString&, const QString&) {}}};
        backup.setInterval(r.interval);
        int first = 0;
        for (int tick = 1; tick <= 10 && first == 0; ++tick)
            if (backup.tick()) first = tick;
        EXPECT_EQ(first, r.firstTick);
    }
}

}  // namespace
}  // namespace oxl::main
