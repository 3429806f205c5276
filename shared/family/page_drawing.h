#pragma once
// The drawing of the current schematic page into a kernel drawing context, in the family's fixed order:
// drawing area, page and design notes, components, branches, junctions, nodes, ratsnest, the module's own
// marks, page outline and its start marks. F10 stops it at set points.
#include <cstdint>
#include <functional>

#include "oxlfamily_export.h"
#include "shared/family/family_module.h"

namespace oxl::shared {

struct PageDrawing {
    int32_t extraDrawMode = 0;  // the print preview's draw bits (0x40 while it prints)
    bool previewOpen = false;   // no drawing-area background and no outline start marks
    bool cancelled = false;     // set when F10 stopped the drawing
    // The module's own marks (the simulator's test points), drawn just before the page outline.
    std::function<void(int32_t dc)> beforeOutline;
};

OXLFAMILY_EXPORT void DrawSchematicPage(FamilyModule& m, int32_t dc, PageDrawing& p);
// The page outline alone with its start marks (those only while no preview prints).
OXLFAMILY_EXPORT void DrawPageOutline(const FamilyModule& m, int32_t dc, int32_t drawMode, bool previewOpen);

// The frame of everything the page drawing draws on the current page (branches and their texts, the outline
// when shown, components, shown notes); an inverted frame when there is nothing.
OXLFAMILY_EXPORT void PageContentsFrame(const FamilyModule& m, KRect& rect);

}  // namespace oxl::shared
