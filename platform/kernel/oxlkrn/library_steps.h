#pragma once
// A library's object information read in steps: E_GetPartInfo and E_GetSymbolInfo from entry `start` on
// (0 first), so that a caller reading a large library lets its window breathe between the steps. The file is
// read and checked once while it stays unchanged. The count filled; 0 past the last entry or on failure.
#include <cstdint>

#include "oxlkrn/records.h"
#include "oxlkrn_export.h"

OXLKRN_EXPORT int32_t E_GetPartInfoFrom(const char* path, int32_t start, int32_t count,
                                        KLibObjectInfo* first);
OXLKRN_EXPORT int32_t E_GetSymbolInfoFrom(const char* path, int32_t start, int32_t count,
                                          KLibObjectInfo* first);
