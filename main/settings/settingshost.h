#pragma once
// What the settings store needs of the main program around it: the program folder, the module host's
// notices, the main window's command interpreter, the system locale and the interaction service.
#include <QString>
#include <cstdint>

#include "oxlen_main_export.h"

namespace oxl::ui {
class Interaction;
}

namespace oxl::main {

class OXLEN_MAIN_EXPORT SettingsHost {
public:
    virtual ~SettingsHost();
    // The program folder (GetServerPath).
    virtual QString GetServerPath() = 0;
    // The module host: a command to every loaded module, and one to a module when it is loaded.
    virtual void NotifyAll(const QString& command) = 0;
    virtual void SendIfLoaded(const QString& moduleKey, const QString& command) = 0;
    // The main window's AP_ExeCmd, reached by name.
    virtual void MainWindowExeCmd(const QString& command) = 0;
    // GetSystemDefaultLCID.
    virtual int32_t SystemDefaultLCID() = 0;
    // Every message box and dialog goes through it.
    virtual ui::Interaction& ui() = 0;
    // "Oxlen 2000 - " followed by the program title, " (", the current operation's title and ")".
    virtual QString MessageTitle() = 0;
};

}  // namespace oxl::main
