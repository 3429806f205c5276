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
    // Centred over the parent's window in screen pixels, 700 twips (46 pixels at 15 twips a pixel) lower,
    // so that the parent's menus and tool bars stay in sight; kept on the parent's screen.
    const QRect p = parent.window()->frameGeometry();
    const QSize size = form.frameGeometry().size();
    int left = p.left() + (p.width() - size.width()) / 2;
    int top = p.top() + (p.height() - size.height()) / 2 + 700 / 15;
    if (const QScreen* screen = parent.screen()) {
        const QRect a = screen->availableGeometry();
        left = std::clamp(left, a.left(), std::max(a.left(), a.right() + 1 - size.width()));
        top = std::clamp(top, a.top(), std::max(a.top(), a.bottom() + 1 - size.height()));
    }
    form.move(left, top);
    shared::ClampToAvailableScreen(form);
}

}  // namespace oxl::mixsim
