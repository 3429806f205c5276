#pragma once
// The print preview of one schematic page, as the print manager and the schematic viewer stand-ins show
// it: the shared preview window over the page's drawing, from which the user prints (to a printer or a
// PDF file).
#include <QString>
#include <array>
#include <cstdint>

#include "oxl_outside_export.h"

namespace oxl::outside {

// The page's drawing extents x1, y1, x2, y2 in design units; a page with nothing on it gives a sheet of
// 297 x 210 mm, so that the preview still has a sheet to show.
OXL_OUTSIDE_EXPORT std::array<int32_t, 4> PageExtents(int32_t circuitId, int32_t pageId);

// Opens the preview window modally for the page (the print manager's form keeps the page settings the
// user chose). False when there is no platform or no such page; the current circuit and page are the same
// afterwards.
OXL_OUTSIDE_EXPORT bool ShowPagePreview(const QString& moduleKey, const QString& moduleName,
                                        int32_t circuitId, int32_t pageId, bool printManager);

}  // namespace oxl::outside
