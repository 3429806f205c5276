// Settings, counts, error pair, memory and freeing exports.
#include <cstring>

#include "router/ops.h"
#include "router/oxlschrt.h"

using namespace oxl::router;

namespace {
// Lets C callers set and read the router state that R() returns, build the field grid, free the
// tables and read their sizes. The settings calls, the grid build and the freeing call run
// ClearError first; the count, error and memory readers leave the error pair alone, so it can
// still be read after them. SCR_LoadFields needs a design that is already loaded.
constexpr int32_t kSteps[6] = {25400, 50800, 101600, 127000, 203200, 254000};

// Slot 0 of a table stands for no entry, so 5 slots count as 4; an empty table gives 0, not -1.
int32_t Count(size_t n) {
    return n ? int32_t(n) - 1 : 0;
}
}  // namespace

extern "C" {

int32_t SCR_SetScale(int32_t unit) {
    ClearError();
    // The hit-test messages divide by this: x = 2540000 prints as 1.0000 for unit 2540 and as
    // 25.4000 otherwise.
    R().scale = unit == 2540 ? 2540000 : 100000;
    return R().scale;
}

int32_t SCR_SetStepIndex(int32_t index) {
    ClearError();
    if (index >= 0 && index <= 5) R().step = kSteps[index];
    return index;
}

int32_t SCR_GetStepIndex() {
    ClearError();
    for (int32_t i = 0; i < 6; ++i)
        if (R().step == kSteps[i]) return i;
    // A step outside the table reads as index 0, just like 25400.
    return 0;
}

int32_t SCR_SetPreloadBits(int32_t bits) {
    ClearError();
    R().preloadBits = bits;
    return bits;
}

int32_t SCR_GetPreloadBits(int32_t* out) {
    ClearError();
    if (out) *out = R().preloadBits;
    return R().preloadBits;
}

int32_t SCR_LoadViewStatus(int32_t status) {
    ClearError();
    R().viewStatus = status;
    return status;
}

int32_t SCR_SetCatColors(const int32_t* colours) {
    ClearError();
    if (!colours) return 0;
    memcpy(R().catColors, colours, sizeof R().catColors);
    return 1;
}

int32_t SCR_GetCatColors(int32_t* out) {
    ClearError();
    if (!out) return 0;
    memcpy(out, R().catColors, sizeof R().catColors);
    return 1;
}

int32_t SCR_ChangePage(int32_t page) {
    ClearError();
    R().curPage = page;
    return page;
}

int32_t SCR_LoadFields() {
    ClearError();
    try {
        if (!R().loaded) {
            SetError(1, 2400);
            return 0;
        }
        return BuildFieldGrid() ? 1 : 0;
    } catch (...) {
        SetError(1, 2400);
        return 0;
    }
}

int32_t SCR_DBaseFree() {
    ClearError();
    MR_FreeAllProjectBuffers();
    FreeAll();
    return 1;
}

int32_t SCR_nComp() {
    return Count(R().comps.size());
}
int32_t SCR_nEntry() {
    return Count(R().entries.size());
}
int32_t SCR_nItem() {
    return Count(R().items.size());
}
int32_t SCR_nNet() {
    return Count(R().nets.size());
}
int32_t SCR_nNode() {
    return Count(R().nodes.size());
}
int32_t SCR_nSymb() {
    return Count(R().symbols.size());
}
int32_t SCR_ErrorCode() {
    return R().errCode;
}
int32_t SCR_ErrorFunc() {
    return R().errFunc;
}
int32_t SCR_Memory() {
    // Capping before the cast keeps a total above INT32_MAX from coming out negative.
    return int32_t(std::min<int64_t>(R().memory, INT32_MAX));
}

}  // extern "C"
