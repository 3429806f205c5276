// The suite's own modules (SPICE editor, simulator, thermal analyser, library browser, wire-list import,
// library list generator): each module library registers its class factory under its module key here.
#pragma once

#include "oxlen_main_export.h"

namespace oxl::com {
class ModuleFactory;
}

namespace oxl::main {

// Registers every module class the program links; the outside modules' stand-ins are registered apart.
OXLEN_MAIN_EXPORT void registerSuiteModules(com::ModuleFactory& factory);

}  // namespace oxl::main
