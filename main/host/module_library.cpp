// The suite's module libraries behind one entry: the main program loads this library when it creates its
// first module class, not at start-up, and the entry registers every module's class factory.
#include "browser/clsOxlbrwsr.h"
#include "liblist/window/clsOxllibdc.h"
#include "mixsim/window/clsOxlsim.h"
#include "oxlen_modules_export.h"
#include "platform/com/module.h"
#include "platform/engines/mixsim/oxlsim.h"
#include "platform/engines/thermal/oxlthm2k.h"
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

// The engines load with the modules: the main program reaches them through these entries.

// The mixed-mode engine's work goes into the project; 0 when it has none.
extern "C" OXLEN_MODULES_EXPORT int oxlenSaveMixedModeWork() {
    return oxl::mm::MM_SaveWork();
}

// One thermal library file searched for the part: 1 found (the package code and the minimum power,
// maximum power, Rjc and Rca filled), anything else not found.
extern "C" OXLEN_MODULES_EXPORT int oxlenThermalDeviceSearch(const char* path, const char* partName,
                                                             unsigned char* packageCode, double* values) {
    if (oxl::thm::THM_L_LibrarySelect(path) != 0) return 0;
    oxl::thm::ThermalDeviceRecord rec;
    const int32_t found = oxl::thm::THM_L_DeviceSearch(partName, rec);
    oxl::thm::THM_L_LibraryFree();
    if (found != 1) return 0;
    *packageCode = rec.packageCode;
    values[0] = rec.minPower;
    values[1] = rec.maxPower;
    values[2] = rec.rjc;
    values[3] = rec.rca;
    return 1;
}
