#pragma once
// Items made in bulk: a reader that builds a whole design adds each item in one call.
#include <cstdint>

#include "oxlkrn/records.h"
#include "oxlkrn_export.h"

// An item of kind 1 to 8 made and added at the end of the items or texts of an owner given by its id: owner
// 0 the items of symbol ownerId, 1 the texts of schematic component ownerId, 2 the texts of layout component
// ownerId, 3 the layout texts of the current circuit (ownerId unused), 4 the texts of branch ownerId
// (components and branches of the current circuit). It keeps rec as given (text for kinds 6 and 8, fontName
// for kind 8) with the status given; no handle is made for it or its array. The item's index, 0 when there is
// no such owner or the kind is unknown.
OXLKRN_EXPORT int32_t IA_AppendOwnedItem(int32_t owner, int32_t ownerId, const KItemRecord& rec,
                                         int32_t status);
