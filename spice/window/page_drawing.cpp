#include "spice/window/page_drawing.h"

#include "shared/family/page_drawing.h"

namespace oxl::spice {

void DrawSchematicPage(SpiceModule& m, int32_t dc) {
    shared::PageDrawing p;
    p.extraDrawMode = m.ExtraDrawMode;
    p.previewOpen = m.PrintPreviewOpen;
    shared::DrawSchematicPage(m, dc, p);
    if (p.cancelled) m.RedrawCancelled = true;
}

}  // namespace oxl::spice
