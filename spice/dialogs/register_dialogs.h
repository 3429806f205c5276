#pragma once
// The element and set-up dialogs in the editor's dialog launcher: the editor's tools and menus open them by
// form name. The element dialogs work on the component the tool picked: the tool names it with
// SetSpiceDialogComponent before ShowDialogAtMain.
#include <cstdint>

#include "o2kspced_export.h"
#include "spice/data/module.h"
#include "spice/dialogs/assign_data.h"
#include "spice/dialogs/element_data.h"

namespace oxl::spice {

class SPICMAIN;

// Registers SPICIPED (instance parameters of the picked component, records written on its Accept),
// SPICELEDT (the SPICE element of the picked component's symbol; the tag written on its Accept),
// SPICDBRG (default bridges) and SPICDIRS (SPICE folders; the subcircuit index is rebuilt when its folder
// changes) with the editor's launcher.
O2KSPCED_EXPORT void RegisterSpiceDialogs(SPICMAIN& editor, SpiceModule& m);

// The component the next element dialog opens on.
O2KSPCED_EXPORT void SetSpiceDialogComponent(SPICMAIN& editor, int32_t component);
// The element the last element dialog worked on (its Accept results: ElementValueSet, ElementValue ...);
// nullptr before RegisterSpiceDialogs.
O2KSPCED_EXPORT const ElementEdit* LastSpiceDialogElement(SPICMAIN& editor);
// The assignment the last SPICELEDT worked on (Changed: the editor refreshes); nullptr before registering.
O2KSPCED_EXPORT const AssignEdit* LastSpiceDialogAssignment(SPICMAIN& editor);

}  // namespace oxl::spice
