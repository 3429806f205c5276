/*
 * Fills the two design info hooks with lambdas that forward the window API unchanged.
 */
#include "mixsim/browser/SchInfo.h"
#include "mixsim/hooks.h"

namespace oxl::mixsim {

void InstallBrowserHooks(SimHooks& hooks) {
    hooks.ShowDesignInfo = [](SimWindowApi& api) { ShowDesignInfo(api); };
    hooks.CloseDesignInfo = [](SimWindowApi& api) { CloseDesignInfo(api); };
}

}  // namespace oxl::mixsim
