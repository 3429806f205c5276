#pragma once
// Keeps a top-level window where its user can reach it: its title bar on the available area of its screen.
#include <QWidget>

#include "oxlshared_export.h"

namespace oxl::shared {

// The room the window's title bar takes above its own area: the frame's top edge as the window manager
// reports it, or the style's title height while no frame is known (not shown yet, or not reported).
OXLSHARED_EXPORT int TitleBarRoom(const QWidget& window);

// Moves the window, when needed, so that its title bar lies on the available area of its screen: the frame's
// top edge not above the area nor below its bottom, its left edge not left of the area, and enough of the bar
// inside to take hold of it. A window whose frame is not known, shown or not, is given the title bar the
// style draws.
OXLSHARED_EXPORT void ClampToAvailableScreen(QWidget& window);

// Where a small tool window's frame goes beside its owner: right of the owner's frame, level with the top of
// the owner's working area (below its menu bar and tool bars); left of the frame when the right has no room;
// in the working area's top right corner when neither side has. Held on the work area.
OXLSHARED_EXPORT QPoint BesideOwner(const QRect& ownerFrame, const QRect& ownerWork, const QSize& tool,
                                    const QRect& workArea);

// The window system told the least size of a window's frame (pixels), so that a border drag stops there:
// the frame the window manager puts round the window, once known, comes off the client area it keeps.
OXLSHARED_EXPORT void KeepLeastFrameSize(QWidget& window, const QSize& frame);

// Puts a shown top-level window above the others and gives it the focus, once more when the window system has
// put it on the screen (a window manager may stack a window it has just taken in below the focused one), and
// again after the second click of a double click that lands in another window meanwhile (the double click
// that started it).
OXLSHARED_EXPORT void BringToFront(QWidget& window);

}  // namespace oxl::shared
