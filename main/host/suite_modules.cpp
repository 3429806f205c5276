#include "main/host/suite_modules.h"

#include "platform/com/module.h"

namespace oxl::main {

void registerSuiteModules(com::ModuleFactory& factory) {
    // One line per module library, in the order of the task tree.
    (void)factory;
}

}  // namespace oxl::main
