#pragma once
// Pictures placed on schematic pages live in one project-wide kernel array; a page drawing adds, after
// its own contents, the pictures of the page on view.
#include <cstdint>

#include "oxlshared_export.h"

namespace oxl::shared {

// The picture item belongs to the current circuit, is a schematic picture and shows on the current page
// (its page id is the current page, or 0 for every page of its circuit).
OXLSHARED_EXPORT bool IsBitmapOnView(int32_t item);
// Draws the pictures of the page on view into the kernel drawing context, from the array's last to its
// first, so that the first picture lies on top where pictures overlap.
OXLSHARED_EXPORT void DrawPageBitmaps(int32_t dc);

}  // namespace oxl::shared
