#pragma once
// The element and set-up dialogs in the editor's dialog launcher: the editor's tools and menus open them by
// form name. The element dialogs work on the component the editor's last pick hit (PickedComponent).
#include <cstdint>

#include "o2kspced_export.h"
#include "spice/data/module.h"
#include "spice/dialogs/assign_data.h"
#include "spice/dialogs/element_data.h"

namespace oxl::spice {

class SPICMAIN;

// Registers SPICIPED (instance parameters of the picked component, records written on its Accept),
// SPICESUB (a library subcircuit for the picked component alone), SPICELEDT (the SPICE element of the
// picked component's symbol, or the nodes of the subcircuit SPICESUB just picked; the tag written on its
// Accept),
// SPICDBRG (default bridges) and SPICDIRS (SPICE folders; the subcircuit index is rebuilt when its folder
// changes) with the editor's launcher.
O2KSPCED_EXPORT void RegisterSpiceDialogs(SPICMAIN& editor, SpiceModule& m);

}  // namespace oxl::spice
