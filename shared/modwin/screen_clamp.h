#pragma once
// Keeps a top-level window where its user can reach it: its title bar on the available area of its screen.
#include <QWidget>

#include "oxlshared_export.h"

namespace oxl::shared {

// Moves the window, when needed, so that its title bar lies on the available area of its screen: the frame's
// top edge not above the area nor below its bottom, its left edge not left of the area, and enough of the bar
// inside to take hold of it. A window not yet shown is given the title bar the style draws.
OXLSHARED_EXPORT void ClampToAvailableScreen(QWidget& window);

}  // namespace oxl::shared
