#include "main/host/suite_modules.h"

#include "platform/com/module.h"
#include "thermal/window/clsOxltherm.h"

namespace oxl::main {

void registerSuiteModules(com::ModuleFactory& factory) {
    // One line per module library, in the order of the task tree.
    (void)factory;
    thermal::RegisterThermalModule(factory);
}

}  // namespace oxl::main
