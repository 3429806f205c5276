#pragma once
// The drawing of the current schematic page into a kernel drawing context, in its fixed order: drawing
// area, page and design notes, components, branches, junctions, nodes, ratsnest, page outline and its
// marks. F10 stops it at set points (RedrawCancelled).
#include <cstdint>

#include "o2kspced_export.h"
#include "spice/data/module.h"

namespace oxl::spice {

O2KSPCED_EXPORT void DrawSchematicPage(SpiceModule& m, int32_t dc);

}  // namespace oxl::spice
