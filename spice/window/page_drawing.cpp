#include "spice/window/page_drawing.h"

#include "oxlkrn/kernel.h"
#include "shared/family/page_drawing.h"
#include "shared/spicedata/result_marks.h"

namespace oxl::spice {

void DrawSchematicPage(SpiceModule& m, int32_t dc) {
    shared::PageDrawing p;
    p.extraDrawMode = m.ExtraDrawMode;
    p.previewOpen = m.PrintPreviewOpen;
    shared::DrawSchematicPage(m, dc, p);
    // This drawing's own stop: one of a print preview page before does not carry over.
    m.RedrawCancelled = p.cancelled;
    if (p.cancelled) return;
    // The result marks of the circuit shown, which the window draws over the page with the one being moved.
    spicedata::EnsureResultMarksOf(DB_CurHier());
}

}  // namespace oxl::spice
