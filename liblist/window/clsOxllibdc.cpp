/*
 * Ties the module key O2KLIBDC to a lambda that makes a clsOxllibdc on the platform it is given;
 * the class itself only passes its names on to StandardModuleClass<LDCMAIN>.
 */
#include "liblist/window/clsOxllibdc.h"

namespace oxl::liblist {

clsOxllibdc::clsOxllibdc(os::Platform& platform)
    : shared::StandardModuleClass<LDCMAIN>(platform, QStringLiteral("clsOxllibdc"),
                                           QStringLiteral("O2KLIBDC"), QStringLiteral("O2Klibdc")) {}

clsOxllibdc::~clsOxllibdc() = default;

void registerO2Klibdc(com::ModuleFactory& factory) {
    factory.registerClass(QStringLiteral("O2KLIBDC"),
                          [](os::Platform& platform) { return com::makeModule<clsOxllibdc>(platform); });
}

}  // namespace oxl::liblist
