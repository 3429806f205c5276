// The exported functions: each runs one step on the library's one placer and lets no exception out.
#include <limits>
#include <new>

#include "placer/kernel_layout.h"
#include "placer/placer_core.h"
#include "placer/plcdll.h"

using oxl::placer::KernelPlacementHost;
using oxl::placer::Placer;

namespace {

// The library's one process-wide state: an outside editor calls the exports without any handle, so the tables
// live here from PLCDLL_DBaseOpen to PLCDLL_DBaseClose (and are freed when the library is unloaded).
Placer& placer() {
    // Constructed by whichever export calls first and shared by every later call, so a step sees
    // what earlier steps left behind.
    static Placer instance;
    return instance;
}

// Runs a step; an allocation failure becomes code 1 of the step that was running.
template <typename Step>
int32_t guarded(Step step) {
    try {
        return step();
    } catch (const std::bad_alloc&) {
        // The failure is filed under the step the placer reports as current, so the error getters
        // can tell the caller where it stopped.
        placer().fail(oxl::placer::kErrAllocate, placer().step());
    } catch (...) {
        // Any other exception gets the same code as an allocation failure, so the code alone does
        // not tell the two apart.
        placer().fail(oxl::placer::kErrAllocate, placer().step());
    }
    // Reached only from the two handlers; 0 is also what the placement steps return when they
    // fail.
    return 0;
}

}  // namespace

extern "C" {

// The array must hold at least kParameterCount values: null is rejected, but a shorter array
// cannot be detected.
int32_t PLCDLL_SetParameters(const int32_t* params) {
    return guarded([&]() -> int32_t {
        Placer& p = placer();
        if (params == nullptr) return p.fail(oxl::placer::kErrBadArgument, oxl::placer::kFnParameters);
        // Checked before the board is read, so a repeated call leaves the accepted parameters as
        // they are.
        if (p.hasParameters()) return p.fail(oxl::placer::kErrParametersTwice, oxl::placer::kFnParameters);
        oxl::placer::Rect board;
        if (!oxl::placer::frameBoardOutline(board))
            return p.fail(oxl::placer::kErrBoardOutline, oxl::placer::kFnParameters);
        oxl::placer::Parameters parameters;
        // The values are copied, so the caller may reuse its array after the call.
        for (int i = 0; i < oxl::placer::kParameterCount; ++i) parameters.v[std::size_t(i)] = params[i];
        return p.setParameters(parameters, board) ? 1 : 0;
    });
}

int32_t PLCDLL_DBaseOpen() {
    return guarded([]() -> int32_t {
        Placer& p = placer();
        // Cleared before the check below, so that a failure recorded there is not wiped.
        p.clearError();
        // Parameters must come first; the failure is filed under the parameter function, not under
        // the open.
        if (!p.hasParameters()) return p.fail(oxl::placer::kErrNotReady, oxl::placer::kFnParameters);
        return oxl::placer::loadLayout(p) ? 1 : 0;
    });
}

int32_t PLCDLL_PlaceLocked(int32_t target) {
    return guarded([&]() -> int32_t {
        KernelPlacementHost host;
        return placer().placeLocked(host, target) ? 1 : 0;
    });
}

int32_t PLCDLL_PlaceFirstComponent(int32_t target) {
    return guarded([&]() -> int32_t {
        KernelPlacementHost host;
        return placer().placeFirst(host, target) ? 1 : 0;
    });
}

int32_t PLCDLL_PlaceNextComponent(int32_t target) {
    return guarded([&]() -> int32_t {
        KernelPlacementHost host;
        return placer().placeNext(host, target) ? 1 : 0;
    });
}

int32_t PLCDLL_GetStatus(int32_t id) {
    return placer().status(id);
}

int32_t PLCDLL_GetErrorCode() {
    return placer().errorCode();
}

int32_t PLCDLL_GetErrorFunction() {
    return placer().errorFunction();
}

int32_t PLCDLL_GetIDComp() {
    return placer().lastComponent();
}

int32_t PLCDLL_GetDBase_SymbolEntry(int32_t i, int32_t* out) {
    // The record is fetched into a local first, so out stays untouched on failure. It needs room
    // for four values, the last of which is also the result.
    std::array<int32_t, 4> rec{};
    if (out == nullptr || !placer().symbolEntry(i, rec)) return 0;
    for (std::size_t k = 0; k < 4; ++k) out[k] = rec[k];
    return rec[3];
}

int32_t PLCDLL_GetDBase_CompGridNumber(int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1, int32_t* x2,
                                       int32_t* y2, int32_t* x3, int32_t* y3) {
    int32_t* xs[4] = {x0, x1, x2, x3};
    int32_t* ys[4] = {y0, y1, y2, y3};
    // Lists 0 to 3 give the x counts and 4 to 7 the y counts: at g = 2, x2 gets the size of list 2
    // and y2 that of list 6. Null pointers are skipped.
    for (int g = 0; g < 4; ++g) {
        if (xs[g]) *xs[g] = int32_t(placer().gridList(g).size());
        if (ys[g]) *ys[g] = int32_t(placer().gridList(4 + g).size());
    }
    return 1;
}

int32_t PLCDLL_GetSizeOfComp() {
    return placer().sizeOfComp();
}
int32_t PLCDLL_GetSizeOfCompNet() {
    return placer().sizeOfCompNet();
}
int32_t PLCDLL_GetSizeOfNet() {
    return placer().sizeOfNet();
}
int32_t PLCDLL_GetSizeOfNetNode() {
    return placer().sizeOfNetNode();
}
int32_t PLCDLL_GetSizeOfSymbol() {
    return placer().sizeOfSymbol();
}
int32_t PLCDLL_GetSizeOfSymbEntry() {
    return placer().sizeOfSymbEntry();
}

int32_t PLCDLL_GetSizeOfUsedMemory() {
    const int64_t size = placer().sizeOfUsedMemory();
    // Capped because the export returns 32 bits: 3000000000 bytes is reported as 2147483647
    // instead of wrapping to a negative number.
    return size > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max() : int32_t(size);
}

int32_t PLCDLL_DBaseClose() {
    placer().close();
    return 1;
}

}  // extern "C"
