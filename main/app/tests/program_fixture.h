#pragma once
// What an end-to-end test of the suite starts from: the real program through its own start-up
// (ProgramSession), on the real Qt platform (offscreen under CTest), with a fresh home folder per test and
// every question answered by a strict script. Tests drive the real widgets with Qt Test events.
#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "main/app/startup.h"
#include "platform/testkit/env_guard.h"
#include "platform/ui/scripted_interaction.h"

class QWidget;

namespace oxl::main::testing {

class ProgramTest : public ::testing::Test {
protected:
    ProgramTest();
    void SetUp() override;
    void TearDown() override;  // closes the program (leniently) and fails on scripted steps never used

    // Starts the program as main() does; fails the test when it does not come up.
    OXLPRJMAIN& start(const QString& settingsFolder = {});
    // Ends the running session the way the File menu's Exit does (the script answers its questions);
    // true when the program went away.
    bool exitProgram();
    // Ends a session without asking anything (questions take their default button).
    void closeQuietly();

    OXLPRJMAIN& window() { return *session->window(); }
    // A menu or task tool by name, as a click on it would run it; fails the test without such a tool.
    void clickTool(const QString& name);
    // A left click on the explorer node of that key (selected, tasks listed), or a right click (popup).
    void clickExplorerNode(const QString& key, Qt::MouseButton button = Qt::LeftButton);
    // A left click on the task of that id ("TSK,24") in the task list, which runs it.
    void clickTask(const QString& taskId);
    // The task ids the task list shows, in order.
    QStringList taskIds();
    // The top-level window whose title contains the text ("" when none is shown).
    QWidget* topLevelTitled(const QString& part) const;
    // Lets posted events and timers of the program run for a moment.
    static void settle(int ms = 0);

    QString home() const { return homePath_; }
    // Before start(): the home folder becomes a folder of that name (letters of any script) in the fresh
    // one, with the same layout; false when it cannot be made.
    bool useHomeNamed(const QString& name);

    // The program switched to a new language: a folder under the home holding the shipped English copy of
    // the menu profile named (none when empty) and the localisation table given, made the language folder
    // and its table loaded. The guard puts the language before it back. Null (with a failure) when the
    // folder cannot be made.
    struct LanguageGuard {
        QString folder, previous;
        ~LanguageGuard();
    };
    std::unique_ptr<LanguageGuard> switchLanguage(const QString& menuProfile, const QByteArray& table);
    QString dataFolder() const;    // <home>/.local/share/oxlen2000
    QString settingsFile() const;  // <home>/.config/oxlen2000/OXLEN2K.INI

    ui::ScriptedInteraction script;
    std::unique_ptr<ProgramSession> session;

private:
    QTemporaryDir home_;
    QString homePath_;
    testkit::EnvGuard env_;
    void pointEnvironmentAtHome();
};

}  // namespace oxl::main::testing
