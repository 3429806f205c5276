#include "spice/window/page_drawing.h"

#include "oxlkrn/kernel.h"
#include "shared/family/page_drawing.h"
#include "spice/data/result_marks.h"

namespace oxl::spice {

void DrawSchematicPage(SpiceModule& m, int32_t dc) {
    shared::PageDrawing p;
    p.extraDrawMode = m.ExtraDrawMode;
    p.previewOpen = m.PrintPreviewOpen;
    shared::DrawSchematicPage(m, dc, p);
    if (p.cancelled) {
        m.RedrawCancelled = true;
        return;
    }
    // The result marks of the page, the values of the last operating point in them.
    const EditorViewSettings& v = m.view;
    spicedata::EnsureResultMarksOf(DB_CurHier());
    spicedata::DrawNodeMarks(spicedata::MarkDrawing{dc, v.EntriesMode | v.MonochromeMode | m.ExtraDrawMode,
                                                    v.MonochromeMode != 0, m.CurPageId},
                             1);
}

}  // namespace oxl::spice
