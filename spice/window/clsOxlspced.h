#pragma once
// The SPICE editor's module class: the main program creates it under "O2KSPCED", loads its window and
// hands it commands; the window's requests go back as NotifyServer.
#include "o2kspced_export.h"
#include "platform/com/module.h"
#include "shared/modwin/module_class.h"
#include "spice/data/module.h"
#include "spice/window/SPICMAIN.h"

namespace oxl::spice {

class O2KSPCED_EXPORT clsOxlspced : public shared::StandardModuleClass<SPICMAIN, SpiceModule> {
public:
    explicit clsOxlspced(os::Platform& platform, QObject* parent = nullptr);
};

// Registers the class with the module factory under "O2KSPCED".
O2KSPCED_EXPORT void RegisterSpiceEditorModule(com::ModuleFactory& factory);

}  // namespace oxl::spice
