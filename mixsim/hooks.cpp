/*
 * Passes one hook table through the circuit, analysis and browser installers.
 */
#include "mixsim/hooks.h"

namespace oxl::mixsim {

// Kept out of line, so implementers link to one definition.
SimWindowApi::~SimWindowApi() = default;

void InstallSimHooks(SimHooks& hooks) {
    InstallCircuitHooks(hooks);
    InstallAnalysisHooks(hooks);
    InstallBrowserHooks(hooks);
}

}  // namespace oxl::mixsim
