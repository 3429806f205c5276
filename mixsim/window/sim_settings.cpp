#include "mixsim/window/sim_settings.h"

#include <QDir>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cstdlib>

#include "mixsim/window/sim_module.h"
#include "platform/compat/paths.h"
#include "platform/compat/strings.h"
#include "platform/shr/settings.h"
#include "platform/ui/interaction.h"
#include "shared/module_context.h"
#include "shared/modwin/modwin.h"
#include "shared/modwin/screen_clamp.h"

namespace oxl::mixsim {

QString SimCaption(shared::ModuleContext& ctx, const QString& circuitName) {
    return shared::Msg(ctx, "Oxlen 2000 - Mixed Mode Simulator (CIRCUIT: ", "17105") + circuitName + u')';
}

SimFolders ReadSimFolders(shared::ModuleContext& ctx) {
    shr::SettingsService& s = ctx.settings();
    const QString section = QStringLiteral("Oxlen2K");
    // Stored folders may carry the other platform's separators or a case the file system does not share.
    auto folder = [&](const char* key, const char* deflt) {
        const QString stored = s.ReadSetting(section, QString::fromLatin1(key), QString::fromLatin1(deflt));
        return compat::paths::resolvePathNoCase(compat::paths::fromStored(stored.trimmed()));
    };
    SimFolders f;
    f.job = folder("JobDir", "\\Oxlen 2000\\JOB");
    f.lib = folder("LibDir", "\\Oxlen 2000\\LIB");
    f.models = folder("OXSmod", "\\Oxlen 2000\\OXS_MOD");
    return f;
}

std::vector<mm::SimFunctionInfo> ScanSimFunctions(const QString& folder) {
    if (folder.trimmed().isEmpty() || !QDir(folder).exists()) return {mm::SimFunctionInfo{}};
    return mm::scanSimFunctionLibraries(QDir(folder).filesystemAbsolutePath());
}

int32_t CheckDirectory(shared::ModuleContext& ctx, const SimModule& m, const QString& folder) {
    if (!folder.trimmed().isEmpty() && compat::paths::isUsableFolder(folder)) return 0;
    ctx.ui().msgBox(shared::Msg(ctx, "Path: ", "991019") + compat::UCase(folder) +
                        shared::Msg(ctx, " not available", "99961"),
                    ui::mb::Exclamation | ui::mb::SystemModal,
                    QStringLiteral("Oxlen 2000 - ") + m.ModuleTitle);
    return 1;
}

void CenterFormLowered(QWidget& form, const QWidget& parent) {
    // Sizes only: centred within the parent's extent counted from the screen's top-left corner (not from the
    // parent's place), 700 twips lower; the absolute values keep a form larger than its parent on the screen.
    // The simulator opens right of the main window, so the form leaves the middle of its view in sight.
    const QSize p = parent.window()->frameGeometry().size();
    const QSize size = form.frameGeometry().size();
    QPoint origin;
    if (const QScreen* screen = parent.screen()) origin = screen->geometry().topLeft();
    form.move(origin.x() + std::abs(p.width() - size.width()) / 2,
              origin.y() + std::abs(size.height() - p.height()) / 2 + 700 / 15);
    shared::ClampToAvailableScreen(form);
}

}  // namespace oxl::mixsim
