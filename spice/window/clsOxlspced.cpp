/*
 * Registers the SPICE editor's module class with the factory and holds back its deletion while a
 * simulation run is busy.
 */
#include "spice/window/clsOxlspced.h"

#include <QEvent>

namespace oxl::spice {

clsOxlspced::clsOxlspced(os::Platform& platform)
    : shared::StandardModuleClass<SPICMAIN>(platform, QStringLiteral("clsOxlspced"),
                                            QStringLiteral("O2KSPCED"), QStringLiteral("O2Kspced")) {}

bool clsOxlspced::event(QEvent* e) {
    if (e->type() == QEvent::DeferredDelete) {
        if (SPICMAIN* w = window(); w && w->RunBusy) {
            // Qt deletes the object only in the base handler, so returning here drops this request
            // for good; the flag is its only trace.
            w->ReleasedDuringRun = true;
            return true;
        }
    }
    return StandardModuleClass::event(e);
}

void RegisterSpiceEditorModule(com::ModuleFactory& factory) {
    factory.registerClass(QStringLiteral("O2KSPCED"),
                          [](os::Platform& platform) { return com::makeModule<clsOxlspced>(platform); });
}

}  // namespace oxl::spice
