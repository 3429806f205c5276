#pragma once
// The browsers' kept outer frames: read as saved, whatever screen set-up they were saved on, so that the
// window can be pulled back onto the screen it opens on instead of losing the size the user left it at.
#include <QRect>
#include <optional>

#include "oxldesigninfo_export.h"
#include "shared/module_context.h"

class QWidget;

namespace oxl::designinfo {

// The frame (pixels) kept under the window's name; none when nothing was kept. A kept width or height
// below 1 becomes the window's current one.
OXLDESIGNINFO_EXPORT std::optional<QRect> SavedFrame(shared::ModuleContext& ctx, const QWidget& window);

}  // namespace oxl::designinfo
