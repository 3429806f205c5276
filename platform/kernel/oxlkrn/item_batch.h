#pragma once
// Items made in bulk: a reader that builds a whole design adds each item in one call.
#include <cstdint>

#include "oxlkrn/records.h"
#include "oxlkrn_export.h"

// An item of kind 1 to 8 made and added at the end of the array: it keeps rec as given (text for kinds 6 and
// 8, fontName for kind 8) with the status given; no handle is made for it. The item's index, 0 when the array
// does not take it (as OA_Add).
OXLKRN_EXPORT int32_t IA_AppendItem(int32_t array, const KItemRecord& rec, int32_t status);
