/*
 * Reads back the outer frame kept for a window, from four values named after its object name, and
 * converts it from twips to pixels.
 */
#include "shared/designinfo/saved_frame.h"

#include <QWidget>

#include "platform/compat/numbers.h"
#include "platform/forms/geometry.h"
#include "shared/services/placement.h"

namespace oxl::designinfo {

std::optional<QRect> SavedFrame(shared::ModuleContext& ctx, const QWidget& window) {
    const QString name = window.objectName();
    double twips[4] = {};
    const char* keys[4] = {"_LEFT", "_TOP", "_WIDTH", "_HEIGHT"};
    for (int i = 0; i < 4; ++i) {
        const QString text = shared::ReadRegSetting(ctx, QStringLiteral("Oxlen2000"), ctx.moduleKey(),
                                                    name + QLatin1String(keys[i]), QString())
                                 .trimmed();
        // One missing or blank value drops the whole frame, so the caller gets either all four
        // sides or none.
        if (text.isEmpty()) return std::nullopt;
        twips[i] = compat::Val(text);
    }
    const QRect now = window.frameGeometry();
    const int width = twips[2] >= 1 ? forms::twipsToPixels(twips[2]) : now.width();
    const int height = twips[3] >= 1 ? forms::twipsToPixels(twips[3]) : now.height();
    // A kept size of 1 twip passes the test above but can convert to 0 pixels, hence the floor of
    // 1.
    return QRect(forms::twipsToPixels(twips[0]), forms::twipsToPixels(twips[1]), std::max(1, width),
                 std::max(1, height));
}

}  // namespace oxl::designinfo
