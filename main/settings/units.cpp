// Unit tables of the options dialog's size pages, the folder picker and the yes/no/cancel question.
#include "main/settings/sections.h"
#include "main/settings/settingshost.h"
#include "platform/shr/settings.h"
#include "platform/ui/interaction.h"
#include "shared/helpers/design_helpers.h"

namespace oxl::main {

// Index 0 of the paired tables is inches and index 1 millimetres, so their entries must keep the
// same order.
void InitUnitTables(SettingsStore& s, SettingsService& svc) {
    UnitTables& u = s.units;
    u.UnitNumberFormat = {QStringLiteral("#0.0000#"), QStringLiteral("###0.000")};
    u.AngleNumberFormat = QStringLiteral("##0.0#");
    // Units per millimetre: 25.4 mm times 1/25.4 gives 1 inch, while millimetres stay as they are.
    u.UnitFactor = {1.0 / 25.4, 1.0};
    u.UnitSuffix = {QStringLiteral("\""), QStringLiteral("mm")};
    u.UnitName = {svc.Message(QStringLiteral("inches"), QStringLiteral("99771")),
                  svc.Message(QStringLiteral("millimeters"), QStringLiteral("99883"))};
    svc.SetUnitScale(100000);
}

// A picker that returns no folder gives an empty string.
QString BrowseForFolder(SettingsHost& host, const QString& title, const QString& start) {
    return host.ui().browseForFolder(title, start).value_or(QString());
}

// The answer comes back through the reference as a plain number; Form_QueryUnload takes 6 as yes
// and 2 as cancel.
void AskYesNoCancel(SettingsHost& host, int32_t& answer, const QString& prompt, const QString& title) {
    answer = int32_t(host.ui().msgBox(shared::CopyText(prompt),
                                      ui::mb::YesNoCancel + ui::mb::Question + ui::mb::SystemModal, title));
}

}  // namespace oxl::main
