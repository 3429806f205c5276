#pragma once
// The kernel's shared strings as the module host reads and writes them: module state slots, loaded flags
// and the waveform viewer's busy flag. (Local to the main program until the shared module-state service
// takes them over.)
#include <QString>
#include <cstdint>

#include "oxlen_main_export.h"

namespace oxl::main {

// The kernel shared string of that name; *exists false when it was never set.
OXLEN_MAIN_EXPORT QString KernelString(const QString& name, bool* exists = nullptr);
OXLEN_MAIN_EXPORT void SetKernelString(const QString& name, const QString& value);

struct OXLEN_MAIN_EXPORT AppState {
    QString caption;
    int windowState = 0;  // 0 normal, 1 minimised, 2 maximised
    int working = 0;      // field 3
    int busy = 0;         // field 4: -1 busy, 0 idle
    int dialogs = 0;      // field 5
    bool anyBusy() const { return working != 0 || busy != 0 || dialogs != 0; }
};

// Caption, window state, working marker, busy value and dialog count joined by ","; numbers with a leading
// blank when not negative.
OXLEN_MAIN_EXPORT QString StateText(const AppState& state);
// The numbers are the last four fields, so a caption that holds "," stays whole; false for "".
OXLEN_MAIN_EXPORT bool ParseStateText(const QString& text, AppState& state);

// The loaded flag of a module key: the kernel string "MW_" and the key, upper-cased.
OXLEN_MAIN_EXPORT QString LoadedFlagName(const QString& moduleKey);
OXLEN_MAIN_EXPORT bool IsModuleLoaded(const QString& moduleKey);
OXLEN_MAIN_EXPORT void SetModuleLoaded(const QString& moduleKey, bool loaded);

// The waveform viewer's busy flag "O2KDIAGR_BUSY": on != 0 takes it (false when taken already), 0 frees it.
OXLEN_MAIN_EXPORT bool SetDiagramBusy(int on);
OXLEN_MAIN_EXPORT bool IsDiagramBusy();

// The main program's name in any letter case and with surrounding blanks.
OXLEN_MAIN_EXPORT bool NamesMainProgram(const QString& name);

}  // namespace oxl::main
