/*
 * Sets up and tears down the simulator's module object: the constructor wires state publishing and
 * fills the hook table, the destructor unloads the window, and the factory gets a function that
 * makes the object.
 */
#include "mixsim/window/clsOxlsim.h"

#include "platform/forms/registry.h"
#include "shared/services/module_state.h"

namespace oxl::mixsim {

clsOxlsim::clsOxlsim(os::Platform& platform)
    : shared::StandardModuleClass<SIMMAIN>(platform, QStringLiteral("clsOxlsim"), QStringLiteral("O2KSIM"),
                                           QStringLiteral("O2Ksim")) {
    context().onPublishState = [](shared::ModuleContext& c, int publish, int busy) {
        shared::PublishModuleState(c, publish, busy);
    };
    InstallSimHooks(hooks_);
}

// The window goes before the state and hooks it works on.
clsOxlsim::~clsOxlsim() {
    if (SIMMAIN* w = window()) {
        // Signals are cut first, so nothing the window emits while unloading reaches this object
        // during its destruction.
        QObject::disconnect(w, nullptr, this, nullptr);
        context().forms().unload(*w);
    }
}

void RegisterSimulatorModule(com::ModuleFactory& factory) {
    factory.registerClass(QStringLiteral("O2KSIM"),
                          [](os::Platform& platform) { return com::makeModule<clsOxlsim>(platform); });
}

}  // namespace oxl::mixsim
