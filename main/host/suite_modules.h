// The suite's own modules (SPICE editor, simulator, thermal analyser, library browser, wire-list import,
// library list generator): each module key is registered here with a stand-in that loads the module
// libraries when the first class is created; their own factories then take the keys over.
#pragma once

#include "oxlen_main_export.h"

namespace oxl::com {
class ModuleFactory;
}

namespace oxl::main {

// Registers every suite module class; the outside modules' stand-ins are registered apart.
OXLEN_MAIN_EXPORT void registerSuiteModules(com::ModuleFactory& factory);

// An entry of the module libraries by its name (the engines they bring are reached through these), the
// libraries loaded first when they are not yet; null when they cannot be loaded.
using SuiteModuleEntry = void (*)();
OXLEN_MAIN_EXPORT SuiteModuleEntry suiteModuleEntry(const char* name);

}  // namespace oxl::main
