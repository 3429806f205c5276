// Oxlen2000: the suite's main program. The main window's load runs the whole start-up; main() only sets
// up the process: the platform, the first start's per-user folders, the module factory, and the options
// that let a script drive the program.
//
//   Oxlen2000 [settings folder] [--click <tool name>]... [--unattended]
//
// --click runs a menu or task tool of the main window once the start-up is done (in order), as a click
// would; --unattended answers every message box with its default button instead of waiting for a person.
#include <QApplication>
#include <QDir>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "main/host/suite_modules.h"
#include "main/window/OXLPRJMAIN.h"
#include "main/window/firststart.h"
#include "platform/com/module.h"
#include "platform/forms/controls/command_bar.h"
#include "platform/forms/registry.h"
#include "platform/os/platform.h"
#include "platform/os/qt_platform.h"
#include "platform/outside/standins.h"
#include "platform/ui/scripted_interaction.h"
#include "platform/ui/widget_interaction.h"
#include "shared/module_context.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Oxlen2000"));

    QString folder;
    QStringList clicks;
    bool unattended = false;
    const QStringList args = QApplication::arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == u"--click" && i + 1 < args.size()) {
            clicks << args[++i];
        } else if (args[i] == u"--unattended") {
            unattended = true;
        } else if (folder.isEmpty()) {
            folder = args[i];
        } else {
            std::fprintf(stderr, "Oxlen2000: unexpected argument \"%s\"\n", qPrintable(args[i]));
            return 2;
        }
    }

    std::unique_ptr<oxl::ui::Interaction> interaction;
    if (unattended) {
        auto scripted = std::make_unique<oxl::ui::ScriptedInteraction>();
        scripted->setLenient(true);
        interaction = std::move(scripted);
    } else {
        interaction = std::make_unique<oxl::ui::WidgetInteraction>();
    }
    oxl::os::QtPlatform platform(*interaction);

    // First start: no settings file where the program will look for it.
    const QString settingsFile = oxl::os::settingsFileFor(folder, platform.configFolder());
    const oxl::main::FirstStartResult seeded =
        oxl::main::SeedUserFolders(platform.programFolder(), platform.dataFolder(), settingsFile);
    for (const QString& p : seeded.problems)
        std::fprintf(stderr, "Oxlen2000: first start: %s\n", qPrintable(p));

    oxl::outside::registerOutsideStandIns(oxl::com::ModuleFactory::instance());
    oxl::main::registerSuiteModules(oxl::com::ModuleFactory::instance());

    oxl::shared::ModuleContext ctx(QStringLiteral("Oxlen2000"), QStringLiteral("Oxlen2000"), platform);
    auto& window = ctx.forms().load<oxl::main::OXLPRJMAIN>(ctx, folder);
    if (window.isUnloaded()) {
        // A second instance leaves quietly; a failed start-up has said why.
        if (window.SecondInstance) return 0;
        std::fprintf(stderr, "Oxlen2000: %s\n", qPrintable(window.startupFailure()));
        return 1;
    }
    if (!clicks.isEmpty()) {
        QTimer::singleShot(0, &window, [&window, clicks] {
            for (const QString& name : clicks) {
                oxl::forms::Tool* tool = window.atbTask ? window.atbTask->findTool(name) : nullptr;
                if (!tool) {
                    std::fprintf(stderr, "Oxlen2000: no tool \"%s\"\n", qPrintable(name));
                    continue;
                }
                window.atbTask->clickTool(*tool);
                if (window.isUnloaded() || window.unloadRequested()) break;
            }
        });
    }
    return QApplication::exec();
}
