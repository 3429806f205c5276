/*
 * Works out how much of a schematic page is drawn on, and passes preview requests on to a function
 * registered at run time. PageExtents moves the kernel's current circuit and page, so a
 * KeepCurrentPage holds the former pair and puts it back on return. ShowPagePreview forwards to
 * whatever SetPagePreview stored last and gives false while nothing is stored.
 */
#include "platform/outside/page_print.h"

#include <algorithm>

#include "oxlkrn/kernel.h"

namespace oxl::outside {

namespace {

constexpr int32_t kMm = 100000;  // design units per millimetre

PagePreviewFn& pagePreview() {
    static PagePreviewFn preview;
    return preview;
}

}  // namespace

KeepCurrentPage::KeepCurrentPage() : circuit_(DB_CurHier()), page_(DB_CurPage()) {}

KeepCurrentPage::~KeepCurrentPage() {
    DB_SetCurHier(circuit_);
    DB_SetCurPage(page_);
}

std::array<int32_t, 4> PageExtents(int32_t circuitId, int32_t pageId) {
    KeepCurrentPage keep;
    KRect frame{}, f{};
    bool any = false;
    auto unite = [&](const KRect& r) {
        if (!any) {
            frame = r;
            any = true;
            return;
        }
        frame.x1 = std::min(frame.x1, r.x1);
        frame.y1 = std::min(frame.y1, r.y1);
        frame.x2 = std::max(frame.x2, r.x2);
        frame.y2 = std::max(frame.y2, r.y2);
    };
    if (DB_SetCurHier(circuitId) != 0 && DB_SetCurPage(pageId) != 0) {
        // The page outline is a branch stored under -100 minus the page id, so page 3 has -103;
        // the loops below take positive ids only.
        if (B_FrameBranchLines(-100 - pageId, 63, f)) unite(f);
        int32_t pos = OM_GetFirst(DB_SchCompMap());
        for (int32_t id; (id = OM_SearchOnPage(DB_SchCompMap(), pos, pageId)) != 0;)
            if (id > 0 && C_FrameCompItems(id, f)) unite(f);
        pos = OM_GetFirst(DB_BranchMap());
        for (int32_t id; (id = OM_SearchOnPage(DB_BranchMap(), pos, pageId)) != 0;)
            if (id > 0 && B_FrameBranchLines(id, -1, f)) unite(f);
    }
    // A frame without width or height, such as a single vertical line, also falls back to the
    // sheet.
    if (!any || frame.x2 <= frame.x1 || frame.y2 <= frame.y1) return {0, 0, 297 * kMm, 210 * kMm};
    return {frame.x1, frame.y1, frame.x2, frame.y2};
}

void SetPagePreview(PagePreviewFn preview) {
    pagePreview() = std::move(preview);
}

bool ShowPagePreview(const QString& moduleKey, const QString& moduleName, int32_t circuitId, int32_t pageId,
                     bool printManager) {
    const PagePreviewFn& preview = pagePreview();
    return preview && preview(moduleKey, moduleName, circuitId, pageId, printManager);
}

}  // namespace oxl::outside
