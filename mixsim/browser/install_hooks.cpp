#include "mixsim/hooks.h"

namespace oxl::mixsim {

// Filled in as the browser part is built.
void InstallBrowserHooks(SimHooks& hooks) {
    (void)hooks;
}

}  // namespace oxl::mixsim
