#include "main/app/startup.h"

#include <dlfcn.h>
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <thread>

#include "main/host/suite_modules.h"
#include "main/window/firststart.h"
#include "platform/com/module.h"
#include "platform/forms/controls/command_bar.h"
#include "platform/forms/registry.h"
#include "platform/os/memory.h"
#include "platform/os/numbers_locale.h"
#include "platform/os/platform.h"
#include "platform/os/qt_platform.h"
#include "platform/outside/page_print.h"
#include "platform/outside/standins.h"
#include "platform/ui/scripted_interaction.h"
#include "platform/ui/widget_interaction.h"
#include "shared/module_context.h"
#include "shared/preview/page_preview.h"

namespace oxl::main {

bool ParseCommandLine(const QStringList& args, StartupOptions& options, QString& error) {
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == u"--click" && i + 1 < args.size()) {
            options.steps.push_back({StartupStep::Kind::Click, args[++i]});
        } else if (args[i] == u"--select" && i + 1 < args.size()) {
            options.steps.push_back({StartupStep::Kind::Select, args[++i]});
        } else if (args[i] == u"--screenshots" && i + 1 < args.size()) {
            options.screenshotFolder = args[++i];
        } else if (args[i] == u"--unattended") {
            options.unattended = true;
        } else if (options.settingsFolder.isEmpty() && !args[i].startsWith(QLatin1String("--"))) {
            options.settingsFolder = args[i];
        } else {
            error = QStringLiteral("unexpected argument \"%1\"").arg(args[i]);
            return false;
        }
    }
    return true;
}

ProgramSession::ProgramSession(StartupOptions options) : options_(std::move(options)) {}

ProgramSession::~ProgramSession() {
    if (window_ && !window_->isUnloaded() && ctx_) ctx_->forms().unloadAll(forms::UnloadMode::Code);
    // A window still up (its save question was cancelled or the save failed) goes anyway: the session
    // ends here, so the project is dropped rather than left behind a context that is gone.
    if (window_ && !window_->isUnloaded() && ctx_) {
        window_->SetProjectChanged(false);
        ctx_->forms().unloadAll(forms::UnloadMode::Code);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ctx_.reset();
    if (platform_ && os::Platform::hasCurrent() && &os::Platform::current() == platform_.get())
        os::Platform::setCurrent(previousPlatform_);
}

os::Platform& ProgramSession::platform() {
    return *platform_;
}
ui::Interaction& ProgramSession::interaction() {
    return options_.interaction ? *options_.interaction : *ownInteraction_;
}
shared::ModuleContext& ProgramSession::context() {
    return *ctx_;
}

ProgramSession::Result ProgramSession::start() {
    os::UsePointForNumbers();
    if (!options_.interaction) {
        if (options_.unattended) {
            auto scripted = std::make_unique<ui::ScriptedInteraction>();
            scripted->setLenient(true);
            ownInteraction_ = std::move(scripted);
        } else {
            ownInteraction_ = std::make_unique<ui::WidgetInteraction>();
        }
    }
    // Every library of the process reaches the platform through Platform::current(): the module factory
    // creates no class without it.
    platform_ = std::make_unique<os::QtPlatform>(interaction());
    previousPlatform_ = os::Platform::setCurrent(platform_.get());

    // First start: no settings file where the program will look for it.
    const QString settingsFile = os::settingsFileFor(options_.settingsFolder, platform_->configFolder());
    const FirstStartResult seeded =
        SeedUserFolders(platform_->programFolder(), platform_->dataFolder(), settingsFile);
    firstStartProblems_ = seeded.problems;

    com::ModuleFactory& factory = com::ModuleFactory::instance();
    outside::registerOutsideStandIns(factory);
    // The print manager and the page viewers print through the suite's preview window.
    outside::SetPagePreview(&shared::ShowPagePreview);
    registerSuiteModules(factory);

    ctx_ = std::make_unique<shared::ModuleContext>(QStringLiteral("Oxlen2000"), QStringLiteral("Oxlen2000"),
                                                   *platform_);
    // Made, then waited for: what the window makes in its constructor goes on meanwhile.
    window_ = &ctx_->forms().loadWith<OXLPRJMAIN>(
        [this](OXLPRJMAIN&) {
            if (options_.beforeMainWindow) options_.beforeMainWindow();
        },
        *ctx_, options_.settingsFolder);
    if (window_->isUnloaded()) {
        if (window_->SecondInstance) return Result::SecondInstance;
        failure_ = window_->startupFailure();
        return Result::Failed;
    }
    return Result::Running;
}

bool ProgramSession::clickTool(const QString& name) {
    if (!window_ || window_->isUnloaded() || !window_->atbTask) return false;
    forms::Tool* tool = window_->atbTask->findTool(name);
    if (!tool) return false;
    window_->atbTask->clickTool(*tool);
    return true;
}

bool ProgramSession::selectNode(const QString& key) {
    if (!window_ || window_->isUnloaded() || !window_->treeExp) return false;
    forms::TreeView::Node* node = window_->treeExp->Nodes(key);
    if (!node) return false;
    window_->treeExp->setSelectedItem(node);
    node->EnsureVisible();
    emit window_->treeExp->NodeClick(node);
    return true;
}

bool ProgramSession::runStep(const StartupStep& step) {
    const bool done = step.kind == StartupStep::Kind::Click ? clickTool(step.name) : selectNode(step.name);
    if (!done)
        std::fprintf(stderr, "Oxlen2000: no %s \"%s\"\n",
                     step.kind == StartupStep::Kind::Click ? "tool" : "explorer node", qPrintable(step.name));
    return done;
}

void ProgramSession::runSteps() {
    for (const StartupStep& step : options_.steps) {
        if (!window_ || window_->isUnloaded() || window_->unloadRequested()) break;
        runStep(step);
    }
}

namespace {

// Runs the steps one after another with a screenshot after each; a step that opens a dialog is shot
// while the dialog is up, and the dialog is then closed so that the next step can run.
class ScreenshotRun : public QObject {
public:
    ScreenshotRun(ProgramSession& session, std::vector<StartupStep> steps, QString folder)
        : session_(session), steps_(std::move(steps)), folder_(std::move(folder)) {
        QDir().mkpath(folder_);
    }
    void begin() {
        QTimer::singleShot(kSettleMs, this, [this] {
            shoot(QStringLiteral("00-start"));
            next();
        });
    }

private:
    static constexpr int kSettleMs = 800;
    void shoot(const QString& name) {
        QApplication::processEvents();
        QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen) return;
        const QString file = QDir(folder_).filePath(name + QStringLiteral(".png"));
        if (!screen->grabWindow(0).save(file))
            std::fprintf(stderr, "Oxlen2000: cannot write %s\n", qPrintable(file));
        else
            std::printf("%s\n", qPrintable(file));
        std::fflush(stdout);
    }
    void next() {
        if (index_ >= steps_.size() || !session_.window() || session_.window()->isUnloaded()) {
            finish();
            return;
        }
        const StartupStep step = steps_[index_++];
        QString name = QStringLiteral("%1-%2-%3")
                           .arg(index_, 2, 10, QLatin1Char('0'))
                           .arg(step.kind == StartupStep::Kind::Click ? QStringLiteral("click")
                                                                      : QStringLiteral("select"),
                                step.name);
        name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]")), QStringLiteral("_"));
        // Shot while whatever the step opened is up; a modal dialog is closed afterwards.
        const size_t shotFor = index_;
        QTimer::singleShot(kSettleMs, this, [this, name, shotFor] {
            if (shot_ >= shotFor) return;
            shot_ = shotFor;
            shoot(name);
            if (QWidget* modal = QApplication::activeModalWidget()) {
                if (auto* dialog = qobject_cast<QDialog*>(modal))
                    dialog->reject();
                else
                    modal->close();
            }
        });
        session_.runStep(step);
        QTimer::singleShot(kSettleMs + 200, this, [this] { next(); });
    }
    [[noreturn]] void finish() {
        std::fflush(stdout);
        std::fflush(stderr);
        // A screenshot run leaves without the exit questions: its home folder is thrown away.
        std::_Exit(0);
    }

    ProgramSession& session_;
    std::vector<StartupStep> steps_;
    QString folder_;
    size_t index_ = 0, shot_ = 0;
};

// The system's font configuration (fontconfig, under Qt's text on Linux) loads in some 5 ms at the first
// text the main window measures. A second thread loads it while the application object and the start-up
// context are made; the main window waits for it rather than load it a second time, and loads it itself
// when that thread has not begun by then. fontconfig is thread-safe, and it is in the process already when
// Qt uses it: nothing is loaded for it here.
class FontConfigurationWarmUp {
public:
    FontConfigurationWarmUp() {
        using Init = int (*)();
        const auto init = reinterpret_cast<Init>(dlsym(RTLD_DEFAULT, "FcInit"));
        if (!init) return;
        load_ = std::make_shared<Load>(init);
        std::thread([load = load_] { load->run(); }).detach();
    }
    ~FontConfigurationWarmUp() { wait(); }
    FontConfigurationWarmUp(const FontConfigurationWarmUp&) = delete;
    FontConfigurationWarmUp& operator=(const FontConfigurationWarmUp&) = delete;
    // Returns once the configuration is loaded.
    void wait() {
        if (!load_) return;
        load_->run();
        load_->done.wait();
    }

private:
    struct Load {
        explicit Load(int (*f)()) : init(f), done(finished.get_future()) {}
        // The first caller loads; a later one returns at once.
        void run() {
            if (claimed.exchange(true)) return;
            init();
            finished.set_value();
        }
        int (*init)();
        std::atomic<bool> claimed{false};
        std::promise<void> finished;
        std::future<void> done;
    };
    std::shared_ptr<Load> load_;
};

// With OXLEN_EXIT_AT_FIRST_IDLE set, the program leaves the first time its event loop has nothing left to do:
// the moment a user could first work with it. The start-up bench times the whole program to that moment.
void exitAtFirstIdleWhenAsked() {
    if (!qEnvironmentVariableIsSet("OXLEN_EXIT_AT_FIRST_IDLE")) return;
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, [] {
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(0);
    });
}

}  // namespace

int runOxlen2000(int argc, char** argv) {
    os::SetHeapPolicy();
    FontConfigurationWarmUp fonts;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Oxlen2000"));

    StartupOptions options;
    QString error;
    if (!ParseCommandLine(QApplication::arguments(), options, error)) {
        std::fprintf(stderr, "Oxlen2000: %s\n", qPrintable(error));
        return 2;
    }
    options.beforeMainWindow = [&fonts] { fonts.wait(); };
    ProgramSession session(options);
    const ProgramSession::Result result = session.start();
    for (const QString& p : session.firstStartProblems())
        std::fprintf(stderr, "Oxlen2000: first start: %s\n", qPrintable(p));
    if (result == ProgramSession::Result::SecondInstance) return 0;  // leaves quietly
    if (result == ProgramSession::Result::Failed) {
        std::fprintf(stderr, "Oxlen2000: %s\n", qPrintable(session.failure()));
        return 1;
    }
    std::unique_ptr<ScreenshotRun> shots;
    if (!options.screenshotFolder.isEmpty()) {
        shots = std::make_unique<ScreenshotRun>(session, options.steps, options.screenshotFolder);
        shots->begin();
    } else if (!options.steps.empty()) {
        QTimer::singleShot(0, session.window(), [&session] { session.runSteps(); });
    }
    exitAtFirstIdleWhenAsked();
    return QApplication::exec();
}

}  // namespace oxl::main

int oxl_runOxlen2000(int argc, char** argv) {
    return oxl::main::runOxlen2000(argc, argv);
}
