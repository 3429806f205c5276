#pragma once
// clsOxllibdc: the library list generator's module class, created by the main program under "O2KLIBDC".
#include <memory>

#include "liblist/window/LDCMAIN.h"
#include "o2klibdc_export.h"
#include "shared/standard_module_class.h"

namespace oxl::com {
class ModuleFactory;
}

namespace oxl::liblist {

class O2KLIBDC_EXPORT clsOxllibdc : public shared::StandardModuleClass<LDCMAIN> {
public:
    explicit clsOxllibdc(os::Platform& platform);
    ~clsOxllibdc() override;
};

// Registers the class under its module key.
O2KLIBDC_EXPORT void registerO2Klibdc(com::ModuleFactory& factory);

}  // namespace oxl::liblist
