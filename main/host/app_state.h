#pragma once
// The kernel's shared strings as the module host reads and writes them: module state slots, loaded flags
// and the waveform viewer's busy flag. The state string's form is the shared module-state service's; the
// host has no module context, so the flags are read here by name.
#include <QString>
#include <cstdint>

#include "oxlen_main_export.h"
#include "shared/services/module_state.h"

namespace oxl::main {

using shared::AppState;
using shared::KernelPath;
using shared::KernelString;
using shared::SetKernelPath;
using shared::SetKernelString;

// Caption, window state, working marker, busy value and dialog count joined by ","; numbers with a leading
// blank when not negative.
inline QString StateText(const AppState& state) {
    return shared::ModuleStateText(state);
}
// False for "".
inline bool ParseStateText(const QString& text, AppState& state) {
    return shared::ParseModuleStateText(text, state);
}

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
