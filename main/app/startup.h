#pragma once
// The whole start-up of Oxlen2000 in one place: the interaction service, the platform made current, the
// first start's per-user folders, the module factory's registrations and the main window's load. main()
// runs it through runOxlen2000; the end-to-end tests create a ProgramSession and drive its window.
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "main/window/OXLPRJMAIN.h"
#include "oxlen_main_export.h"

namespace oxl::os {
class Platform;
}
namespace oxl::ui {
class Interaction;
}
namespace oxl::shared {
class ModuleContext;
}

namespace oxl::main {

// One step a script asks for once the start-up is done.
struct StartupStep {
    enum class Kind {
        Click,   // --click <tool name>: a menu or task tool of the main window, as a click runs it
        Select,  // --select <node key>: the explorer node ("OX3", "OX6_1_1") clicked, its tasks listed
    };
    Kind kind = Kind::Click;
    QString name;
};

struct StartupOptions {
    QString settingsFolder;          // the program's argument: the folder of the settings file (may be empty)
    std::vector<StartupStep> steps;  // run in order once the start-up is done
    bool unattended = false;         // --unattended: every message box takes its default button
    // --screenshots <folder>: a PNG of the screen at start and after every step ("00-start.png",
    // "01-click-mnuAbout.png" ...); a dialog a step opened is shot and then closed. After the last one
    // the program ends without its exit questions.
    QString screenshotFolder;
    // The interaction service (not owned). Null: the program's own - message boxes for a person, or the
    // lenient scripted one when unattended. Tests pass their ScriptedInteraction.
    ui::Interaction* interaction = nullptr;
    // Called once the platform, the module context and the main window's object are made, before the
    // window builds its controls and loads: the program waits there for the start-up work it began beside
    // the main thread.
    std::function<void()> beforeMainWindow;
};

// The command line "Oxlen2000 [settings folder] [--click <tool name> | --select <node key>]...
// [--unattended] [--screenshots <folder>]"; false with the reason for an argument it does not know.
OXLEN_MAIN_EXPORT bool ParseCommandLine(const QStringList& args, StartupOptions& options, QString& error);

// One run of the program in this process. Needs a QApplication. The destructor unloads the main window
// if it is still loaded and gives the platform back.
class OXLEN_MAIN_EXPORT ProgramSession {
public:
    enum class Result { Running, SecondInstance, Failed };

    explicit ProgramSession(StartupOptions options);
    ~ProgramSession();
    ProgramSession(const ProgramSession&) = delete;
    ProgramSession& operator=(const ProgramSession&) = delete;

    // Platform current, first start, factory registration, main window load. Call once.
    Result start();
    // Why the start-up failed ("" when it did not).
    QString failure() const { return failure_; }
    // Every problem the first start's seeding met (the program goes on without them).
    QStringList firstStartProblems() const { return firstStartProblems_; }

    OXLPRJMAIN* window() const { return window_.data(); }  // null before start() or after a failed one
    os::Platform& platform();
    ui::Interaction& interaction();
    shared::ModuleContext& context();

    // Runs the menu or task tool of that name as a click would; false when the window has no such tool.
    bool clickTool(const QString& name);
    // Clicks the explorer node of that key (selects it, lists its tasks); false when there is none.
    bool selectNode(const QString& key);
    // One step of the options; false (and a line on stderr) when it names nothing of the window.
    bool runStep(const StartupStep& step);
    // Runs the options' steps in order, stopping when the window goes away.
    void runSteps();

private:
    StartupOptions options_;
    std::unique_ptr<ui::Interaction> ownInteraction_;
    std::unique_ptr<os::Platform> platform_;
    os::Platform* previousPlatform_ = nullptr;
    std::unique_ptr<shared::ModuleContext> ctx_;
    QPointer<OXLPRJMAIN> window_;
    QString failure_;
    QStringList firstStartProblems_;
};

// main(): the application object, the command line, the start-up, the --click tools, the event loop.
// Returns the process's exit code (0 also for a second instance that leaves quietly).
OXLEN_MAIN_EXPORT int runOxlen2000(int argc, char** argv);

}  // namespace oxl::main

// runOxlen2000 by a name main() finds once it has loaded this library.
extern "C" OXLEN_MAIN_EXPORT int oxl_runOxlen2000(int argc, char** argv);
