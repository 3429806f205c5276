#pragma once
// The SPICE editor's dialog launcher: the dialogs of the element, model, subcircuit and analysis work
// register a maker under their form name; the editor's tools open them by that name through ShowDialogAtMain
// or ShowToolWindow. A name nobody registered opens nothing and the editor says so.
#include <QHash>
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

// The makers of one editor window, by form name (any letter case).
class O2KSPCED_EXPORT SpiceDialogRegistry {
public:
    void add(const QString& formName, SpiceDialogMaker maker);
    void remove(const QString& formName);
    // The maker of the form, empty when none is registered.
    SpiceDialogMaker find(const QString& formName) const;

private:
    QHash<QString, SpiceDialogMaker> makers_;
};

}  // namespace oxl::spice
