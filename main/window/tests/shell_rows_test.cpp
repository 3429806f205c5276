// Main window rows that need a condition a fresh start never has: a remembered help topic, a window the
// window system minimises and restores, a backup interval between whole numbers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include "main/host/module_host.h"
#include "main/window/OXLPRJMAIN.h"
#include "main/window/backup.h"
#include "main/window/tests/main_window_fixture.h"
#include "platform/os/keys.h"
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
// the main window opens that remembered topic again. F1 alone and Ctrl+Shift+F1 open nothing.
TEST_F(ShellRowsTest, CtrlF1OpensTheRememberedTopic) {
    OXLPRJMAIN& w = started();
    setAutoHelp(w, true);
    w.atbTask->clickTool(*w.atbTask->findTool(QStringLiteral("mnuTaskLists")));
    const int32_t taskListsTopic = (11 - 1) * 13301 + (1 - 1) * 133 + 2;  // 133012
    ASSERT_FALSE(platform.helpRecord().calls.empty());

    struct Row {
        const char* name;
        int key, shift;
        bool opens;
    } rows[] = {
        {"Ctrl+F1", os::vk::F1, 2, true},
        {"F1 alone", os::vk::F1, 0, false},
        {"Ctrl+Shift+F1", os::vk::F1, 3, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const auto calls = keyOnFocus(w, r.key, r.shift);
        if (!r.opens) {
            EXPECT_TRUE(calls.empty());
            continue;
        }
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.front().what, QStringLiteral("topic"));
        EXPECT_EQ(calls.front().context, taskListsTopic);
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
        ProjectBackup backup{ProjectBackup::Hooks{
            [] { return false; }, [](bool) {}, {}, [] {},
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
