#pragma once
// Module state and messaging: every application publishes what it is doing in a kernel shared string
// named by its module key, and sends commands to the others through its main window's public senders.
//
// State string: caption, window state, working marker, busy value and dialog count joined by ","; the
// numbers carry a leading blank when not negative (" 0", "-1"). A caption may itself hold "," or "%":
// it is published with "%" written as "%25" and "," as "%2C", so that it never adds a field, and readers
// turn both back. Readers also take the numbers from the last four fields, so a string written by a
// stand-in that does not escape its caption still parses.
#include <QString>
#include <cstdint>

#include "oxlshared_export.h"
#include "shared/module_context.h"

namespace oxl::shared {

// The main program's module key: it publishes its own state but has no loaded flag.
inline QString MainProgramKey() {
    return QStringLiteral("Oxlen2000");
}

struct AppState {
    QString caption;
    int windowState = 0;  // 0 normal, 1 minimised, 2 maximised
    int working = 0;      // field 3
    int busy = 0;         // field 4: -1 busy, 0 idle
    int dialogs = 0;      // field 5
    bool anyBusy() const { return working != 0 || busy != 0 || dialogs != 0; }
};

OXLSHARED_EXPORT QString EncodeStateCaption(const QString& caption);
OXLSHARED_EXPORT QString DecodeStateCaption(const QString& text);
// The five fields as published.
OXLSHARED_EXPORT QString ModuleStateText(const AppState& state);
// A published text read back; false (and an empty state) for the empty text.
OXLSHARED_EXPORT bool ParseModuleStateText(const QString& text, AppState& state);

// The kernel shared string of that name; nullopt-like "" with *exists false when it was never set.
OXLSHARED_EXPORT QString KernelString(const QString& name, bool* exists = nullptr);
OXLSHARED_EXPORT void SetKernelString(const QString& name, const QString& value);
// A shared string that holds a path ("IniFile", "LANGUAGEPATH"): the file system's own bytes, so that a
// folder named with any letter reaches every module as it is.
OXLSHARED_EXPORT QString KernelPath(const QString& name);
OXLSHARED_EXPORT void SetKernelPath(const QString& name, const QString& path);

// Writes the own state slot: empty when publish is 0, else the main window's caption and window state,
// the working marker, busy and the dialog count.
OXLSHARED_EXPORT void PublishModuleState(ModuleContext& ctx, int publish, int busy);
// Another application's state; a slot of a module whose loaded flag is not "1" is emptied (stale state
// of a module that has gone) and reads as not running.
OXLSHARED_EXPORT void ReadAppState(ModuleContext& ctx, const QString& name, QString& caption,
                                   int& windowState, int& working, int& busy, int& dialogs);
OXLSHARED_EXPORT AppState ReadAppState(ModuleContext& ctx, const QString& name);
// The loaded flag "MW_<NAME>" reads "1".
OXLSHARED_EXPORT bool IsModuleLoaded(ModuleContext& ctx, const QString& name);
// flag in: non-zero suppresses the message box; out: 1 when another application is busy (caption names
// it), 0 otherwise.
OXLSHARED_EXPORT void CheckAppsBusy(ModuleContext& ctx, int& flag, QString& caption);
// The box a close or an exit gets while a module's operation holds it, from the main window and from the
// module's own windows alike: "Finish current operation for: " (the text in the user's language) and the
// busy module's caption.
OXLSHARED_EXPORT void ShowModuleBusy(ui::Interaction& ui, const QString& finishOperationFor,
                                     const QString& caption);
// Brings a running application to the front by its published caption, or asks the main program to start
// it through the main window's AP_Shell.
OXLSHARED_EXPORT void ActivateOrStartApp(ModuleContext& ctx, const QString& name, int16_t windowState);
// "<target>,<command>" through AP_SendCmd, only to a running application other than this one.
OXLSHARED_EXPORT void SendAppCommand(ModuleContext& ctx, const QString& target, const QString& command);
// "All,<command>" through AP_SendCmdAll.
OXLSHARED_EXPORT void SendAppCommandAll(ModuleContext& ctx, const QString& command);
// Takes (on != 0; false when it is taken already) or releases (on == 0) the waveform viewer's busy flag.
OXLSHARED_EXPORT bool SetDiagramBusy(ModuleContext& ctx, int16_t on);
OXLSHARED_EXPORT bool IsDiagramBusy(ModuleContext& ctx);
// Registers the window message "Oxlen2000", reads the application list from "AllAps" and makes
// PublishModuleState the context's state writer (modal dialogs and long operations publish through it).
OXLSHARED_EXPORT void InitAppMessaging(ModuleContext& ctx);

// Holds the waveform viewer's busy flag for one replacement of its data: taken when free, given back on
// every way out of the scope, a failing run included.
class OXLSHARED_EXPORT DiagramBusyGuard {
public:
    explicit DiagramBusyGuard(ModuleContext& ctx);
    ~DiagramBusyGuard();
    DiagramBusyGuard(const DiagramBusyGuard&) = delete;
    DiagramBusyGuard& operator=(const DiagramBusyGuard&) = delete;
    bool taken() const { return taken_; }  // false: the viewer was busy already; nothing was changed
    void release();

private:
    ModuleContext& ctx_;
    bool taken_ = false;
};

}  // namespace oxl::shared
