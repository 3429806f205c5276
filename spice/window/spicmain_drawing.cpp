// The SPICE editor's drawing: redraw modes and zoom, the pages, the print preview and the paint of the
// view (grid, page, result marks, highlights, the drag cursor).
#include "spice/window/SPICMAIN.h"

#include <algorithm>

#include "oxlkrn/draw.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/compat/numbers.h"
#include "shared/family/design_context.h"
#include "shared/family/page_drawing.h"
#include "shared/helpers/design_helpers.h"
#include "shared/helpers/lookups.h"
#include "shared/modwin/modwin.h"
#include "shared/modwin/ref_point.h"
#include "shared/modwin/scope_guards.h"
#include "shared/preview/oxl_preview.h"
#include "shared/services/help.h"
#include "shared/services/module_state.h"
#include "shared/services/page_bitmaps.h"
#include "shared/services/window_helpers.h"
#include "shared/spicedata/records.h"
#include "spice/data/design_context.h"
#include "spice/data/kernel_errors.h"
#include "spice/window/page_drawing.h"
#include "spice/window/spicmain_internal.h"

namespace oxl::spice {

void SPICMAIN::RequestRedraw() {
    view.RequestRedraw();
}

void SPICMAIN::ATB_RedrawButtonClick(int mode, int32_t& componentId, const QString* componentName) {
    if (skipNextRedraw_) {
        skipNextRedraw_ = false;
        return;
    }
    shared::IsF10Down();
    {
        FlagGuard busy(view.DrawingBusy);
        forms::Tool* zoomText = atvOXLSpice->findTool(QStringLiteral("ATB_ZoomValue"));
        // A zoom value the user typed is taken; the text of the zoom shown stands for that zoom, whose
        // precision its rounding would lose (a restored page view would come back slightly changed).
        const QString typed = zoomText ? zoomText->text() : QString();
        if (typed != shared::ZoomValueText(view.ViewZoom, view.DisplayUnit))
            view.ViewZoom = shared::ZoomFromText(typed, view.ViewZoom, view.DisplayUnit);
        const bool found = PlaceViewForMode(mode, componentId, componentName);
        view.UpdateZoomValueText();
        view.DrawingBusy = false;
        RequestRedraw();
        if (found) HighlightComponent(componentId, false);
    }
    if (ViewPicture->isVisible()) ViewPicture->setFocus();
    ViewMouseMove(1, 1, float(view.LastPixelX), float(view.LastPixelY));
}

bool SPICMAIN::FindZoomComponent(const QString& name, int32_t& id, KComponentRecord& rec) {
    int32_t status = 1;
    shared::FindComponentByName(status, 0, id, name);
    if (status != 0 || id == 0) {
        ShowKernelError(ctx_, m_, 23, name);
        return false;
    }
    return C_ReadComponent(id, rec) != 0;
}

void SPICMAIN::ShowPageOf(const QString& pageName) {
    // The page change redraws; the redraw that asked for it draws the new page itself.
    skipNextRedraw_ = true;
    ChangePage(pageName);
    skipNextRedraw_ = false;
}

void SPICMAIN::ATB_ZoomModeValueClick(int mode) {
    if (mode < 0) return;
    view.RedrawMode = mode;
    if (!ToolbarUpdating) {
        ShowRedrawMode(mode);
        if (!KeepRedrawQuiet) {
            int32_t none = 0;
            ATB_RedrawButtonClick(view.RedrawMode, none);
        }
    }
    ToolbarUpdating = false;
}

void SPICMAIN::ATB_ZoomValueClick() {
    if (!ToolbarUpdating) ATB_ZoomModeValueClick(0);
    ToolbarUpdating = false;
}

void SPICMAIN::ZoomInOut(int direction) {
    view.ZoomInOut(direction);
    ViewMouseMove(1, 1, float(view.LastPixelX), float(view.LastPixelY));
}

void SPICMAIN::M_ZoomFactor_Click() {
    // A refused factor is told in the editor's own error box.
    const auto refused = [this](const QString& item) { ShowKernelError(ctx_, m_, 113, item); };
    if (shared::AskZoomFactor(ctx_, view.ZoomFactor, refused, 3)) m_.view.ZoomFactor = view.ZoomFactor;
}

bool SPICMAIN::ChangePage(const QString& pageName) {
    const int32_t id = OM_FindNameMask(DB_PageMap(), compat::toAnsi(pageName).constData(), 0, 0);
    if (id <= 0 || DB_SetCurPage(id) == 0 || !LoadPageDesign()) return false;
    GetBranchFrame(m_);
    FillPagesCombo();
    // The page's stored display, else the whole page.
    KPageRecord page{};
    int32_t none = 0;
    if (DB_ReadPage(id, page) != 0 && page.displayFlag != 0 && page.scale > 0) {
        view.ViewZoom = std::clamp(page.scale, shared::kViewMinZoom, shared::kViewMaxZoom);
        view.ViewOriginX = page.centreX;
        view.ViewOriginY = page.centreY;
        view.SetScrollPositions(view.ViewOriginX, view.ViewOriginY);
        view.UpdateZoomValueText();
        ATB_RedrawButtonClick(0, none);
    } else {
        ATB_RedrawButtonClick(2, none);
    }
    // A simulator window open on the circuit follows the page change.
    shared::SendAppCommand(ctx_, QStringLiteral("O2KSPCED"), QStringLiteral("UP"));
    shared::SendAppCommand(ctx_, QStringLiteral("O2KSIM"), QStringLiteral("UP"));
    if (ViewPicture->isVisible()) ViewPicture->setFocus();
    return true;
}

bool SPICMAIN::LoadPageDesign() {
    int32_t db = 0;
    if (!LoadDesignContext(m_, db)) return false;
    setCaption(HierarchyCaption(ctx_, m_.CurHierName));
    return true;
}

void SPICMAIN::FillPagesCombo() {
    FillPageList(true);
}

void SPICMAIN::PreviewPrintPage() {
    KRect r{};
    GetPageExtents(r);
    if ((r.x1 == 0 && r.x2 == 0) || (r.y1 == 0 && r.y2 == 0) || r.x1 > r.x2) {
        ShowKernelError(ctx_, m_, 111, QString());
        return;
    }
    std::array<int32_t, 4> extents{r.x1 - 25400, r.y1 - 25400, r.x2 + 25400, r.y2 + 25400};
    shared::OxlPreview::ShowPreview(ctx_, *this, extents, windowTitle(), 0, 0, 0, 0);
}

// ---- page drawing ---------------------------------------------------------------------------------------

shared::RulerSettings SPICMAIN::rulerSettings() const {
    shared::RulerSettings s = FamilyWindow::rulerSettings();
    s.printPreviewOpen = m_.PrintPreviewOpen;
    return s;
}

int32_t SPICMAIN::DrawGridAndReport() {
    const int32_t drawn = DrawCheckedGrid(view.ViewDC, m_.GridMode);
    const double g = drawn / shared::kUnitScale * shared::UnitFactor(view.DisplayUnit);
    if (forms::StatusBar::Panel* p = staMessage->panel(QStringLiteral("GRID")))
        p->setText(compat::Format(g, shared::UnitFormat(view.DisplayUnit)) +
                   shared::UnitSuffix(view.DisplayUnit));
    return drawn;
}

void SPICMAIN::ViewPicture_Paint() {
    shared::PublishModuleState(ctx_, -1, m_.PickState);
    int32_t dc = view.ViewKernelDC;
    // The request and the context always end with the paint, whatever happens while drawing.
    shared::PaintEnd exit(view, dc);
    // The picture is laid out anew and painted (or about to be, at the end of the resize): the pointer
    // counts again.
    ResizePending = false;
    if (ResizeInProgress) {
        ResizeInProgress = false;
        return;
    }
    if (view.DrawingBusy || !view.RedrawRequested || dc == 0 || isUnloaded()) return;
    FlagGuard busy(view.DrawingBusy);
    // The simulator's flat circuit is no design circuit: nothing of it is drawn here.
    const bool designCircuit = DB_CurHier() >= 1 && DB_DataBase() != 0;
    m_.ExtraDrawMode = 0;
    NodeViewGuard nodes(0);
    OpenPaintContext(dc, exit);
    if (designCircuit) {
        if (m_.GridMode != 0) DrawGridAndReport();
        DrawPage(dc);
        if (m_.RefPointShown[3])
            shared::DrawReferenceMark(dc, m_.RefPoints[3], view.ViewZoom, m_.tables.DragColour, 0);
        if (m_.view.BitmapsOn != 0) shared::DrawPageBitmaps(dc);
        if (m_.view.RulerOn) shared::DrawRulerByType(dc, 0, view.ViewZoom, m_.MeasureOrigin, rulerSettings());
        // The net a pick state works on stays lit over all of it, also over a page that F10 stopped.
        if (Highlight.active()) {
            const int32_t colour = m_.view.MonochromeMode != 0 ? 0 : m_.tables.HighlightColour;
            G_SetDrawMode(dc, m_.ExtraDrawMode);
            Highlight.draw(dc, colour);
            // Its ratsnest too, in the same colour: the page's ratsnest passes over a lit net.
            G_SetColor(dc, colour);
            N_DrawNetRatsnest(dc, Highlight.net(), 1, m_.view.RatsnestOn != 0 ? 1 : 0);
        }
        BranchLit.draw(dc);
        // The component whose text or mark is dragged stands out while it is.
        const int state = m_.PickState;
        if ((state == 5 || state == 10 || state == 21 || state == 23) && PickedComponent > 0) {
            G_SetStyle(dc, 0);
            G_SetColor(dc, m_.tables.HighlightColour);
            G_SetDrawMode(dc, 8);
            C_DrawComponent(dc, PickedComponent);
            G_SetDrawMode(dc, 0);
        }
        if (PickDragActive) DrawDragCursor(dc);
    }
    ReportRedrawEnd(m_.RedrawCancelled);
    // The net information keeps its net and node in the status line over every redraw.
    if (m_.PickState == 90 && SelectedNet != 0)
        EditMessageline(NetStatusText(SelectedNet, SelectedNode, infoOptions()));
    // A dragged text is drawn anew on each move: what it shows of it stays in the status line.
    if (PickDragActive && !m_.RedrawCancelled && !dragStatus_.isEmpty()) EditMessageline(dragStatus_);
    m_.RedrawCancelled = false;
    ++paintCount;
    if (designCircuit) DB_ChangePageDispl(m_.CurPageId, view.ViewOriginX, view.ViewOriginY, 1, view.ViewZoom);
}

void SPICMAIN::DrawPage(int32_t dc) {
    DrawSchematicPage(m_, dc);
    // F10 leaves the rest of the page undrawn, the result marks included.
    if (DB_CurHier() < 1 || m_.RedrawCancelled) return;
    // A new ground is being placed: the old ground's tags are gone from the picture until it is cancelled.
    if (m_.PickState == 6)
        EraseOldGndTags(dc, gndPlacement, 63,
                        m_.view.EntriesMode | m_.view.MonochromeMode);  // 63: the background
    // The result marks of the page, and the one being placed or moved, framed.
    const auto drawMark = [&](const spicedata::ResultMark& mark) {
        if (mark.Page != m_.CurPageId) return;
        G_SetDrawMode(dc, m_.ExtraDrawMode);
        G_SetStyle(dc, 0);
        G_SetWidth(dc, 1);
        G_SetColor(dc, m_.view.MonochromeMode != 0 ? 0 : 12);
        G_SetTextMode(dc, mark.Angle, mark.TextMode1, mark.TextMode2);
        G_Text(dc, mark.TextX, mark.TextY, compat::toAnsi(mark.Text).constData());
        G_Rectangle(dc, mark.FrameX, mark.FrameY, mark.FrameWidth, mark.FrameHeight, mark.Angle);
    };
    for (size_t i = 0; i < Marks().size(); ++i)
        if (!((m_.PickState == 22 || m_.PickState == 23) && int32_t(i) == PickedMark)) drawMark(Marks()[i]);
    if (m_.PickState >= 20 && m_.PickState <= 23) drawMark(WorkingMark);
}

void SPICMAIN::GetPageExtents(KRect& rect) {
    shared::PageContentsFrame(m_, rect);
    // The pictures of the page print with it: the frame holds them too.
    if (m_.view.BitmapsOn == 0) return;
    const int32_t pictures = DB_BitMapArray();
    for (int32_t i = 1, n = OA_GetCount(pictures); i <= n; ++i) {
        const int32_t item = OA_Object(pictures, i);
        KItemRecord rec{};
        KRect r{};
        if (item && I_ReadItem(item, rec) && shared::IsBitmapOnView(item) && I_FrameItem(item, r))
            shared::CombineRect(rect, rect, r);
    }
}

void SPICMAIN::DrawDragCursor(int32_t dc) {
    const int32_t x = view.LastPointX, y = view.LastPointY;
    G_SetDrawMode(dc, 0);
    G_SetStyle(dc, 0);
    G_SetWidth(dc, 1);
    if (LongCursor) {
        G_SetColor(dc, m_.tables.HighlightColour);
        G_Line(dc, -shared::kDrawingArea, y, shared::kDrawingArea, y);
        G_Line(dc, x, -shared::kDrawingArea, x, shared::kDrawingArea);
        return;
    }
    // A small cross in the mark colour.
    const int32_t d = 5 * view.ViewZoom;
    G_SetColor(dc, m_.tables.DragColour);
    G_Line(dc, x - d, y, x + d, y);
    G_Line(dc, x, y - d, x, y + d);
}

}  // namespace oxl::spice
