#include "mixsim/hooks.h"

namespace oxl::mixsim {

// Filled in as the analysis part is built.
void InstallAnalysisHooks(SimHooks& hooks) {
    (void)hooks;
}

}  // namespace oxl::mixsim
