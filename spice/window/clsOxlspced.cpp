#include "spice/window/clsOxlspced.h"

namespace oxl::spice {

clsOxlspced::clsOxlspced(os::Platform& platform)
    : shared::StandardModuleClass<SPICMAIN>(platform, QStringLiteral("clsOxlspced"),
                                            QStringLiteral("O2KSPCED"), QStringLiteral("O2Kspced")) {}

void RegisterSpiceEditorModule(com::ModuleFactory& factory) {
    factory.registerClass(QStringLiteral("O2KSPCED"),
                          [](os::Platform& platform) { return com::makeModule<clsOxlspced>(platform); });
}

}  // namespace oxl::spice
