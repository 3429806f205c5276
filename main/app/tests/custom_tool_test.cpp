// The user's own applications (settings section "UserAps") appear as tools of the task bar; a click
// starts the application's command line.
#include <QDeadlineTimer>
#include <QFile>
#include <QTextStream>

#include "main/app/tests/program_fixture.h"
#include "main/window/OXLPRJMAIN.h"
#include "platform/forms/controls/command_bar.h"

namespace oxl::main::testing {
namespace {

using ui::Answer;
using ui::containing;

class CustomToolTest : public ProgramTest {
protected:
    // The program writes its settings file at the first start; the user's application is added after it.
    void startWithUserApplication(const QString& entry) {
        start();
        script.onMessageBox(containing(QStringLiteral("Exit"))).answer(Answer::Yes);
        ASSERT_TRUE(exitProgram());
        QFile ini(settingsFile());
        ASSERT_TRUE(ini.open(QIODevice::Append | QIODevice::Text));
        QTextStream(&ini) << "\n[UserAps]\n1=" << entry << "\n";
        ini.close();
        start();
        clickExplorerNode(QStringLiteral("OX3"));
    }
    static bool waitForFile(const QString& path) {
        QDeadlineTimer deadline(60000);
        while (!QFile::exists(path) && !deadline.hasExpired()) settle(50);
        return QFile::exists(path);
    }
};

TEST_F(CustomToolTest, ItsToolStartsTheCommandLineWithItsArguments) {
    const QString first = home() + QStringLiteral("/started-1"),
                  second = home() + QStringLiteral("/started-2");
    startWithUserApplication(QStringLiteral("Touch,/usr/bin/touch ") + first + QLatin1Char(' ') + second);
    forms::Tool* tool = window().atbTask->findTool(QStringLiteral("Custom 1"));
    ASSERT_NE(tool, nullptr) << "the user application has no tool on the task bar";
    // The tool shows the program's name; the whole line is its tip.
    EXPECT_EQ(tool->caption(), QStringLiteral("touch"));
    EXPECT_EQ(tool->toolTip(), QStringLiteral("/usr/bin/touch ") + first + QLatin1Char(' ') + second);
    clickTool(QStringLiteral("Custom 1"));
    // Both arguments reached the program: the line was split, not taken as a module's key.
    EXPECT_TRUE(waitForFile(first));
    EXPECT_TRUE(waitForFile(second));
    closeQuietly();
}

TEST_F(CustomToolTest, ALongCommandLineLeavesTheExplorerItsWidth) {
    start();
    const int explorerBefore = window().treeExp->width();
    ASSERT_GT(explorerBefore, 0);
    script.onMessageBox(containing(QStringLiteral("Exit"))).answer(Answer::Yes);
    ASSERT_TRUE(exitProgram());
    const QString longLine =
        QStringLiteral("/usr/bin/true ") + QString(QStringLiteral("--an-option-of-the-tool ")).repeated(12);
    startWithUserApplication(QStringLiteral("Long,") + longLine.trimmed());
    forms::Tool* tool = window().atbTask->findTool(QStringLiteral("Custom 1"));
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->caption(), QStringLiteral("true"));
    settle(50);
    // The band beside the explorer grew by no more than a short caption: the explorer keeps most of its
    // width.
    EXPECT_GT(window().treeExp->width(), explorerBefore * 3 / 4)
        << "explorer " << window().treeExp->width() << " of " << explorerBefore;
    closeQuietly();
}

TEST_F(CustomToolTest, AProgramThatCannotStartIsNamedInAMessage) {
    const QString missing = home() + QStringLiteral("/no-such-program");
    startWithUserApplication(QStringLiteral("Missing,") + missing + QStringLiteral(" --flag"));
    script.onMessageBox(containing(missing)).answer(Answer::OK);  // "Can't start: " and the line
    clickTool(QStringLiteral("Custom 1"));
    closeQuietly();
}

}  // namespace
}  // namespace oxl::main::testing
