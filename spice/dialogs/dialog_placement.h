#pragma once
// Where the SPICE editor's dialogs open: their lower-right corner 75 twips (5 pixels) inside the editor's
// right edge and 375 twips (25 pixels) above its bottom edge, held on the work area.
#include <QRect>

#include "o2kspced_export.h"

class QWidget;

namespace oxl::shared {
class ModuleContext;
}

namespace oxl::spice {

// The dialog's frame for an editor frame on a work area (all in pixels).
O2KSPCED_EXPORT QRect DialogFrameAtMain(const QRect& editor, const QSize& dialog, const QRect& workArea);
// Moves the dialog there, its outer frame (the window manager's title bar and borders counted) on the work
// area.
O2KSPCED_EXPORT void PlaceDialogAtMain(shared::ModuleContext& ctx, QWidget& dialog, const QWidget& editor);

}  // namespace oxl::spice
