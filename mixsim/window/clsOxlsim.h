#pragma once
// The simulator's module class: the main program creates it under "O2KSIM", loads its window and hands it
// commands; the window's requests go back as NotifyServer. It keeps the module state and the hook table the
// simulator's parts fill.
#include "mixsim/hooks.h"
#include "mixsim/window/SIMMAIN.h"
#include "mixsim/window/sim_module.h"
#include "o2ksim_export.h"
#include "platform/com/module.h"
#include "shared/standard_module_class.h"

namespace oxl::mixsim {

class O2KSIM_EXPORT clsOxlsim : public shared::StandardModuleClass<SIMMAIN> {
public:
    explicit clsOxlsim(os::Platform& platform);
    ~clsOxlsim() override;
    SimModule& state() { return state_; }
    SimHooks& hooks() { return hooks_; }
    SIMMAIN* mainWindow() const { return window(); }

private:
    SimModule state_;
    SimHooks hooks_;
};

// Registers the class with the module factory under "O2KSIM"; the engine starts with the library.
O2KSIM_EXPORT void RegisterSimulatorModule(com::ModuleFactory& factory);

}  // namespace oxl::mixsim
