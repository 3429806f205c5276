/*
 * Walks the kernel's picture array and draws the items whose record passes the circuit, view and
 * page tests.
 */
#include "shared/services/page_bitmaps.h"

#include "oxlkrn/draw.h"
#include "oxlkrn/kernel.h"

namespace oxl::shared {

bool IsBitmapOnView(int32_t item) {
    KItemRecord rec{};
    I_ReadItem(item, rec);
    // Words 10, 11 and 12 of a picture's record: view, page id, circuit id.
    const int32_t view = rec.k2, page = rec.k3, circuit = rec.k4;
    // Tested apart from the page, since page 0 matches on any page and would let other circuits'
    // pictures through.
    if (circuit != DB_CurHier()) return false;
    if (view != 0) return false;
    return page == DB_CurPage() || page == 0;
}

void DrawPageBitmaps(int32_t dc) {
    const int32_t n = OA_GetCount(DB_BitMapArray());
    if (n < 1) return;
    for (int32_t i = n; i >= 1; --i) {
        const int32_t item = OA_Object(DB_BitMapArray(), i);
        if (IsBitmapOnView(item)) I_DrawItem(dc, item);
    }
}

}  // namespace oxl::shared
