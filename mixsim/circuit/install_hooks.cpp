#include "mixsim/hooks.h"

namespace oxl::mixsim {

// Filled in as the circuit part is built.
void InstallCircuitHooks(SimHooks& hooks) {
    (void)hooks;
}

}  // namespace oxl::mixsim
