#pragma once
// The SPICE editor's dialog launcher: the dialogs of the element, model, subcircuit and analysis work
// register a maker under their form name; the editor's tools open them by that name through ShowDialogAtMain
// or ShowToolWindow. A name nobody registered opens nothing and the editor says so.
#include <QString>
#include <functional>

#include "o2kspced_export.h"

namespace oxl::forms {
class FormBase;
}

namespace oxl::spice {

class SPICMAIN;

// Loads the form (through the window's form registry) and returns it, or nullptr when it cannot start.
using SpiceDialogMaker = std::function<forms::FormBase*(SPICMAIN& editor)>;

O2KSPCED_EXPORT void RegisterSpiceDialog(const QString& formName, SpiceDialogMaker maker);
O2KSPCED_EXPORT void UnregisterSpiceDialog(const QString& formName);
// The maker of the form, empty when none is registered.
O2KSPCED_EXPORT SpiceDialogMaker SpiceDialog(const QString& formName);

}  // namespace oxl::spice
