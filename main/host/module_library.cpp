// The suite's module libraries behind one entry: the main program loads this library when it creates its
// first module class, not at start-up, and the entry registers every module's class factory.
#include "browser/clsOxlbrwsr.h"
#include "liblist/window/clsOxllibdc.h"
#include "mixsim/window/clsOxlsim.h"
#include "oxlen_modules_export.h"
#include "platform/com/module.h"
#include "spice/window/clsOxlspced.h"
#include "thermal/window/clsOxltherm.h"
#include "wireimport/window/clsOxlwrimp.h"

extern "C" OXLEN_MODULES_EXPORT void oxlenRegisterModuleClasses(
    oxl::com::ModuleFactory* factory, const oxl::wireimport::SuiteServices* services) {
    // One line per module library, in the order of the task tree.
    factory->registerClass(QStringLiteral("O2KBRWSR"), oxl::browser::CreateBrowserModule);
    oxl::liblist::registerO2Klibdc(*factory);
    oxl::thermal::RegisterThermalModule(*factory);
    oxl::spice::RegisterSpiceEditorModule(*factory);
    oxl::mixsim::RegisterSimulatorModule(*factory);
    oxl::wireimport::registerO2Kwrimp(*factory, *services);
}
