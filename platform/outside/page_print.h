#pragma once
// The print preview of one schematic page, as the print manager and the schematic viewer stand-ins show
// it. The preview window is the suite's shared one, which sits a layer above the stand-ins: the program
// hands it over at start-up (SetPagePreview) and the stand-ins reach it through ShowPagePreview.
#include <QString>
#include <array>
#include <cstdint>
#include <functional>

#include "oxl_outside_export.h"

namespace oxl::outside {

// The page's drawing extents x1, y1, x2, y2 in design units; a page with nothing on it gives a sheet of
// 297 x 210 mm, so that the preview still has a sheet to show.
OXL_OUTSIDE_EXPORT std::array<int32_t, 4> PageExtents(int32_t circuitId, int32_t pageId);

// Makes a circuit and page current for the length of a drawing and puts the former ones back.
class OXL_OUTSIDE_EXPORT KeepCurrentPage {
public:
    KeepCurrentPage();
    ~KeepCurrentPage();
    KeepCurrentPage(const KeepCurrentPage&) = delete;
    KeepCurrentPage& operator=(const KeepCurrentPage&) = delete;

private:
    int32_t circuit_, page_;
};

// Opens the preview window of a page modally: (module key, module name, circuit, page, print manager).
using PagePreviewFn = std::function<bool(const QString&, const QString&, int32_t, int32_t, bool)>;
// The program's preview window; an empty function takes it away again.
OXL_OUTSIDE_EXPORT void SetPagePreview(PagePreviewFn preview);

// Opens the preview window modally for the page (the print manager's form keeps the page settings the
// user chose). False when there is no preview window, no platform or no such page; the current circuit and
// page are the same afterwards.
OXL_OUTSIDE_EXPORT bool ShowPagePreview(const QString& moduleKey, const QString& moduleName,
                                        int32_t circuitId, int32_t pageId, bool printManager);

}  // namespace oxl::outside
