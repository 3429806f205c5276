#include "spice/tools/dialog_launcher.h"

#include <QHash>

namespace oxl::spice {
namespace {
QHash<QString, SpiceDialogMaker>& makers() {
    static QHash<QString, SpiceDialogMaker> m;
    return m;
}
}  // namespace

void RegisterSpiceDialog(const QString& formName, SpiceDialogMaker maker) {
    makers().insert(formName.toUpper(), std::move(maker));
}
void UnregisterSpiceDialog(const QString& formName) {
    makers().remove(formName.toUpper());
}
SpiceDialogMaker SpiceDialog(const QString& formName) {
    return makers().value(formName.toUpper());
}

}  // namespace oxl::spice
