#pragma once
// The SPICE editor's module class: the main program creates it under "O2KSPCED", loads its window and
// hands it commands; the window's requests go back as NotifyServer. It keeps the module-wide values.
#include "o2kspced_export.h"
#include "platform/com/module.h"
#include "shared/standard_module_class.h"
#include "spice/data/module.h"
#include "spice/window/SPICMAIN.h"

namespace oxl::spice {

class O2KSPCED_EXPORT clsOxlspced : public shared::StandardModuleClass<SPICMAIN> {
public:
    explicit clsOxlspced(os::Platform& platform);
    SpiceModule& state() { return state_; }

protected:
    // Released while its editor's run and the hand-over of its results are on the way (the main window
    // exits anyway meanwhile): the module goes once the run has returned, not under it.
    bool event(QEvent* e) override;

private:
    SpiceModule state_;
    spicedata::SpiceDataBinding dataBinding_{state_.Data};  // the data layer works on this module's state
};

// Registers the class with the module factory under "O2KSPCED".
O2KSPCED_EXPORT void RegisterSpiceEditorModule(com::ModuleFactory& factory);

}  // namespace oxl::spice
