#pragma once
// The print preview of one schematic page that the print manager and the schematic viewer stand-ins open:
// the shared preview window over the page's drawing, from which the user prints (to a printer or a PDF file).
#include <QString>
#include <cstdint>

#include "oxlshared_export.h"

namespace oxl::shared {

// Opens the preview window modally for the page (the print manager's form keeps the page settings the
// user chose). False when there is no platform or no such page; the current circuit and page are the same
// afterwards.
OXLSHARED_EXPORT bool ShowPagePreview(const QString& moduleKey, const QString& moduleName, int32_t circuitId,
                                      int32_t pageId, bool printManager);

}  // namespace oxl::shared
