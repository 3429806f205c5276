#include "main/host/suite_modules.h"

#include "browser/clsOxlbrwsr.h"
#include "liblist/window/clsOxllibdc.h"
#include "platform/com/module.h"
#include "thermal/window/clsOxltherm.h"

namespace oxl::main {

void registerSuiteModules(com::ModuleFactory& factory) {
    // One line per module library, in the order of the task tree.
    factory.registerClass(QStringLiteral("O2KBRWSR"), browser::CreateBrowserModule);
    liblist::registerO2Klibdc(factory);
    thermal::RegisterThermalModule(factory);
}

}  // namespace oxl::main
