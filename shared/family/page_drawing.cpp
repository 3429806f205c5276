/*
 * Draws the current page in layers and measures the frame of the same content. DrawSchematicPage
 * polls F10 between layers and before each ratsnest net; a stop leaves what is already drawn and
 * skips the rest, the outline included. The frame follows the same view switches for outline and
 * notes, so a change to what is drawn usually belongs in both.
 */
#include "shared/family/page_drawing.h"

#include <cmath>

#include "oxlkrn/draw.h"
#include "oxlkrn/kernel.h"
#include "shared/family/symbol_items.h"
#include "shared/helpers/design_helpers.h"
#include "shared/services/window_helpers.h"

namespace oxl::shared {

void DrawPageOutline(const FamilyModule& m, int32_t dc, int32_t drawMode, bool previewOpen) {
    const EditorViewSettings& v = m.view;
    G_SetStyle(dc, 0);
    G_SetColor(dc, v.MonochromeMode != 0 ? 0 : 61);
    G_SetDrawMode(dc, drawMode);
    B_DrawAllRecords(dc, m.PageOutlineBranch, 1);
    G_SetWidth(dc, 1);
    if (previewOpen) return;
    KBranchRecord branch{};
    KBranchPointRecord first{};
    // A square of side 162560 centred on the outline's first point, left out when status bit 256
    // is set.
    if (B_ReadBranch(m.PageOutlineBranch, branch) && (branch.status & 256) == 0 &&
        B_ReadRecord(m.PageOutlineBranch, 1, first))
        G_Rectangle(dc, first.x - 81280, first.y - 81280, 162560, 162560, 0);
    KRect frame{};
    // Half the diagonal of the square, 81280 * sqrt(2) or about 114947, is taken off y so that the
    // marker turned by 45 degrees is centred on the frame's corner.
    if (B_FrameBranchLines(m.PageOutlineBranch, -1, frame))
        G_Rectangle(dc, frame.x1, frame.y1 - int32_t(std::lround(81280 * std::sqrt(2.0))), 162560, 162560,
                    45000);
}

void DrawSchematicPage(FamilyModule& m, int32_t dc, PageDrawing& p) {
    auto cancelled = [&p] {
        // The flag is set here and not cleared at the start, so the caller passes it in as false.
        if (!IsF10Down()) return false;
        p.cancelled = true;
        return true;
    };
    const EditorViewSettings& v = m.view;
    if (cancelled()) return;
    if (!p.previewOpen) {
        G_SetStyle(dc, 2);
        G_SetColor(dc, 191);
        G_Rectangle(dc, -220000000, -220000000, 440000000, 440000000, 0);
    }
    if (cancelled()) return;
    // The mode is a union of bits: hidden entries (512) and monochrome (8) give 520, plus the
    // preview's bits.
    G_SetDrawMode(dc, v.EntriesMode | v.MonochromeMode | p.extraDrawMode);
    if (v.MonochromeMode != 0) G_SetColor(dc, 0);
    if (v.PageNotesOn && m.PageNotesSymbol != 0) DrawSymbolAt(dc, m.PageNotesSymbol, 0, 0, 0, 0, 1, 1);
    if (cancelled()) return;
    if (v.DesignNotesOn && m.DesignNotesSymbol != 0) DrawSymbolAt(dc, m.DesignNotesSymbol, 0, 0, 0, 0, 1, 1);
    if (cancelled()) return;
    C_DrawAllComponents(dc, 1);
    if (cancelled()) return;
    B_DrawAllBranchMask(dc, 1, 1, 1);
    if (cancelled()) return;
    J_DrawAllJunctions(dc, 1);
    if (cancelled()) return;
    if (v.NodesOn != 0) N_DrawAllNodes(dc, 1);
    if (v.RatsnestOn != 0) {
        if (v.MonochromeMode == 0) G_SetColor(dc, 42);
        const int32_t map = DB_NetMap();
        int32_t pos = OM_GetFirst(map);
        for (int32_t net; (net = OM_SearchMask(map, pos, 1, 1)) > 0;) {
            if (cancelled()) return;
            N_DrawNetRatsnest(dc, net, 0, 1);
        }
    }
    if (p.beforeOutline) p.beforeOutline(dc);
    if (v.PageOutlineOn != 0) DrawPageOutline(m, dc, v.EntriesMode | p.extraDrawMode | 8, p.previewOpen);
}

void PageContentsFrame(const FamilyModule& m, KRect& rect) {
    rect = {220000000, 220000000, -220000000, -220000000};
    auto combine = [&](const KRect& r) { CombineRect(rect, rect, r); };
    const int32_t page = DB_CurPage();
    const int32_t branches = DB_BranchMap();
    int32_t pos = OM_GetFirst(branches);
    while (int32_t b = OM_SearchOnPage(branches, pos, page)) {
        // The outline is a branch too; without this skip it would count even while it is hidden.
        if (b == m.PageOutlineBranch) continue;
        KRect r{};
        if (B_FrameBranchLines(b, -1, r)) combine(r);
        if (B_FrameBranchTexts(b, r)) combine(r);
    }
    KRect r{};
    if (m.view.PageOutlineOn != 0 && B_FrameBranchLines(m.PageOutlineBranch, -1, r)) combine(r);
    const int32_t comps = DB_SchCompMap();
    pos = OM_GetFirst(comps);
    while (int32_t c = OM_SearchOnPage(comps, pos, page)) {
        if (C_FrameCompEntries(c, r)) combine(r);
        if (C_FrameCompItems(c, r)) combine(r);
        if (C_FrameCompTexts(c, r)) combine(r);
    }
    // The notes are drawn at the origin without rotation, so they are measured there too; a
    // location left by an earlier symbol would shift the frame.
    S_SetCompLocation(0, 0, 0, 0);
    if (m.view.PageNotesOn && S_FrameSymbolItems(m.PageNotesSymbol, 1, r)) combine(r);
    if (m.view.DesignNotesOn && S_FrameSymbolItems(m.DesignNotesSymbol, 1, r)) combine(r);
}

}  // namespace oxl::shared
