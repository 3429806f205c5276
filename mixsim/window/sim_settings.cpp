#include "mixsim/window/sim_settings.h"

#include <QDir>
#include <QWidget>
#include <cstdlib>

#include "platform/shr/settings.h"
#include "shared/module_context.h"
#include "shared/modwin/modwin.h"

namespace oxl::mixsim {

QString SimCaption(shared::ModuleContext& ctx, const QString& circuitName) {
    return shared::Msg(ctx, "Oxlen 2000 - Mixed Mode Simulator (CIRCUIT: ", "17105") + circuitName + u')';
}

SimFolders ReadSimFolders(shared::ModuleContext& ctx) {
    shr::SettingsService& s = ctx.settings();
    const QString section = QStringLiteral("Oxlen2K");
    SimFolders f;
    f.job = s.ReadSetting(QStringLiteral("JobDir"), section, QStringLiteral("\\Oxlen 2000\\JOB"));
    f.lib = s.ReadSetting(QStringLiteral("LibDir"), section, QStringLiteral("\\Oxlen 2000\\LIB"));
    f.models = s.ReadSetting(QStringLiteral("OXSmod"), section, QStringLiteral("\\Oxlen 2000\\OXS_MOD"));
    return f;
}

std::vector<mm::SimFunctionInfo> ScanSimFunctions(const QString& folder) {
    if (folder.trimmed().isEmpty() || !QDir(folder).exists()) return {mm::SimFunctionInfo{}};
    return mm::scanSimFunctionLibraries(QDir(folder).filesystemAbsolutePath());
}

void CenterFormLowered(QWidget& form, const QWidget& parent) {
    // By sizes only, as the family places its windows; 700 twips are 46 pixels at 15 twips a pixel.
    const int top = std::abs(form.height() - parent.height()) / 2 + 700 / 15;
    const int left = std::abs(parent.width() - form.width()) / 2;
    form.move(left, top);
}

}  // namespace oxl::mixsim
