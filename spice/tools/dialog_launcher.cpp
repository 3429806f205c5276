/*
 * Upper-cases the form name before each hash access, so letter case never matters; adding a name
 * again replaces its earlier maker.
 */
#include "spice/tools/dialog_launcher.h"

namespace oxl::spice {

void SpiceDialogRegistry::add(const QString& formName, SpiceDialogMaker maker) {
    makers_.insert(formName.toUpper(), std::move(maker));
}

void SpiceDialogRegistry::remove(const QString& formName) {
    makers_.remove(formName.toUpper());
}

SpiceDialogMaker SpiceDialogRegistry::find(const QString& formName) const {
    return makers_.value(formName.toUpper());
}

}  // namespace oxl::spice
