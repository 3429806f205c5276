// Exported functions of the component placer OXLLPLC2K. Every call returns 1 for success and 0 for failure
// unless it is a getter; after a failure PLCDLL_GetErrorCode and PLCDLL_GetErrorFunction tell why.
// PLCDLL_PlaceNextComponent returns 1 when everything that can be placed is placed (the pair then reads 21,
// 14) and 0 when it stops early: 27 a component of type 7, 29 no free grid position near its placed
// neighbours, 30 no free grid position for a component without placed neighbours.
#pragma once

#include <cstdint>

#include "oxllplc2k_export.h"

extern "C" {
// params: 15 Longs (clearances, board strip, parameter and keep-out symbols, pad clearance, grid exchange
// flags, snap grid).
OXLLPLC2K_EXPORT int32_t PLCDLL_SetParameters(const int32_t* params);
OXLLPLC2K_EXPORT int32_t PLCDLL_DBaseOpen();
OXLLPLC2K_EXPORT int32_t PLCDLL_PlaceLocked(int32_t target);
OXLLPLC2K_EXPORT int32_t PLCDLL_PlaceFirstComponent(int32_t target);
OXLLPLC2K_EXPORT int32_t PLCDLL_PlaceNextComponent(int32_t target);
// The component bits (1, 2, 4, 8, 128 ... 8192) of layout component `id` ORed with the net bits (16, 32, 64)
// of net `id`: the two are different kernel objects whose bits never share a value.
OXLLPLC2K_EXPORT int32_t PLCDLL_GetStatus(int32_t id);
OXLLPLC2K_EXPORT int32_t PLCDLL_GetErrorCode();
OXLLPLC2K_EXPORT int32_t PLCDLL_GetErrorFunction();
OXLLPLC2K_EXPORT int32_t PLCDLL_GetIDComp();
OXLLPLC2K_EXPORT int32_t PLCDLL_GetDBase_SymbolEntry(int32_t i, int32_t* out);
OXLLPLC2K_EXPORT int32_t PLCDLL_GetDBase_CompGridNumber(int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1,
                                                        int32_t* x2, int32_t* y2, int32_t* x3, int32_t* y3);
OXLLPLC2K_EXPORT int32_t PLCDLL_GetSizeOfComp();
OXLLPLC2K_EXPORT int32_t PLCDLL_GetSizeOfCompNet();
OXLLPLC2K_EXPORT int32_t PLCDLL_GetSizeOfNet();
OXLLPLC2K_EXPORT int32_t PLCDLL_GetSizeOfNetNode();
OXLLPLC2K_EXPORT int32_t PLCDLL_GetSizeOfSymbol();
OXLLPLC2K_EXPORT int32_t PLCDLL_GetSizeOfSymbEntry();
OXLLPLC2K_EXPORT int32_t PLCDLL_GetSizeOfUsedMemory();
OXLLPLC2K_EXPORT int32_t PLCDLL_DBaseClose();
}
