// The simulator window's drawing: the redraw modes and zoom, the view's paint with the page and its test
// points, and the display switches drawn straight into the view (grid, nodes, ratsnest, notes and the rest).
#include <algorithm>

#include "mixsim/window/SIMMAIN.h"
#include "mixsim/window/sim_errors.h"
#include "mixsim/window/test_points.h"
#include "oxlkrn/draw.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "shared/family/page_drawing.h"
#include "shared/family/view_menus.h"
#include "shared/helpers/design_helpers.h"
#include "shared/modwin/modwin.h"
#include "shared/modwin/scope_guards.h"
#include "shared/services/help.h"
#include "shared/services/module_state.h"
#include "shared/services/page_bitmaps.h"
#include "shared/services/window_helpers.h"

namespace oxl::mixsim {

namespace {

using shared::FlagGuard;
using shared::NodeViewGuard;

}  // namespace

void SIMMAIN::RedrawView() {
    view.RequestRedraw();
}

void SIMMAIN::drawPendingPage() {
    if (!FirstDrawPending) return;
    FirstDrawPending = false;
    RedrawView();
}

void SIMMAIN::redrawButtonClick(int mode, int32_t id, const QString& name) {
    int32_t component = id;
    ATB_RedrawButtonClick(mode, component, name.isEmpty() ? nullptr : &name);
}

void SIMMAIN::ATB_RedrawButtonClick(int mode, int32_t& componentId, const QString* componentName) {
    shared::IsF10Down();
    forms::Tool* zoomText = tool("ATB_ZoomValue");
    view.ViewZoom =
        shared::ZoomFromText(zoomText ? zoomText->text() : QString(), view.ViewZoom, view.DisplayUnit);
    const bool found = PlaceViewForMode(mode, componentId, componentName);
    view.UpdateZoomValueText();
    RedrawView();
    if (found) HighlightComponent(componentId, true);
    if (ViewPicture->isVisible()) ViewPicture->setFocus();
}

bool SIMMAIN::FindZoomComponent(const QString& name, int32_t& id, KComponentRecord& rec) {
    id = OM_FindNameMask(DB_SchCompMap(), compat::toAnsi(name).constData(), 0, 0);
    if (id > 0 && C_ReadComponent(id, rec) != 0) return true;
    ShowSimKernelError(ctx_, m_, 23, name);
    return false;
}

void SIMMAIN::ShowPageOf(const QString& pageName) {
    if (forms::Tool* pages = tool("ATB_PagesValue")) pages->setText(pageName);
    RunPreprocess();
}

void SIMMAIN::ATB_ZoomModeValueClick(int mode) {
    if (mode < 0 || mode > 3) return;
    view.RedrawMode = mode;
    ShowRedrawMode(mode);
    if (ToolbarSetup) return;
    int32_t none = 0;
    ATB_RedrawButtonClick(mode, none);
}

void SIMMAIN::ViewPicture_Paint() {
    if (Painting) return;
    FlagGuard painting(Painting);
    const BusySign busySign(*this);
    shared::PublishModuleState(ctx_, -1, PublishedBusy());
    // A dialog over the view may hold the flat circuit current (the parameter window, an analysis run): the
    // view draws the shown circuit all the same, and the dialog gets its circuit back afterwards.
    struct KeepCurrent {
        int32_t previous = DB_CurHier();
        ~KeepCurrent() {
            if (previous != 0 && DB_CurHier() != previous) DB_SetCurHier(previous);
        }
    } keep;
    int32_t dc = view.ViewKernelDC;
    shared::PaintEnd exit(view, dc);
    if (SkipNextPaint) {
        SkipNextPaint = false;
        return;
    }
    if (view.DrawingBusy || !view.RedrawRequested || dc == 0 || isUnloaded() || SimulationRunning) return;
    FlagGuard busy(view.DrawingBusy);
    if (m_.CurHierId >= 1 && DB_CurHier() != m_.CurHierId) DB_SetCurHier(m_.CurHierId);
    tps.previewShown = false;  // the repaint takes a pointer operation's preview away
    // The flat circuit is no design circuit: nothing of it is drawn.
    const bool designCircuit = DB_CurHier() >= 1 && DB_DataBase() != 0;
    NodeViewGuard nodes(0);
    // The repaint after the progress band came or went is the band's, not the user's, and one while the
    // analyses run is the run's: the run's word on the status line stays. It is read before the paint's
    // opening puts its own word there.
    const bool keepWord = StatusThroughRepaint || m_.AnalysesRunning;
    QString runWord = keepWord ? statusText() : QString();
    if (runWord.startsWith(u' ')) runWord.remove(0, 1);  // the line's own margin, put back by EditMsgLine
    OpenPaintContext(dc, exit);
    RedrawCancelled = false;
    if (designCircuit) {
        if (GridOn) DrawCheckedGrid(dc, 2);
        DrawPage(dc);
        DrawReferenceMarks(*this, dc);
    }
    ReportRedrawEnd(RedrawCancelled);
    if (keepWord && !RedrawCancelled) EditMsgLine(runWord);
    StatusThroughRepaint = false;
    // A refused close during a run stays readable until the run ends, whatever the view repaints.
    if (!m_.AnalysesRunning) RunBusyMessage.clear();
    if (!RunBusyMessage.isEmpty()) EditMsgLine(RunBusyMessage);
    ViewNotReady = false;
    if (designCircuit) {
        DrawProbeHighlight(*this, dc, !RedrawCancelled);
        if (m_.view.BitmapsOn != 0) shared::DrawPageBitmaps(dc);
        if (m_.view.RulerOn) shared::DrawRulerByType(dc, 8, view.ViewZoom, MeasureOrigin, rulerSettings());
        DB_ChangePageDispl(m_.CurPageId, view.ViewOriginX, view.ViewOriginY, 1, view.ViewZoom);
    }
    ++paintCount;
}

void SIMMAIN::DrawPage(int32_t dc) {
    shared::PageDrawing p;
    p.extraDrawMode = PrintDrawMode;
    p.previewOpen = PreviewOpen;
    p.beforeOutline = [this](int32_t d) { DrawTestPoints(*this, d, 1); };
    shared::DrawSchematicPage(m_, dc, p);
    if (p.cancelled) RedrawCancelled = true;
}

void SIMMAIN::DrawGridOverlay() {
    if (ToolbarSetup || view.ViewKernelDC == 0) return;
    int32_t dc = 0;
    OpenDC(dc, 1);
    DrawCheckedGrid(dc, GridOn ? 1 : 0);
    G_CloseDC(dc, 1);
    if (ViewPicture->isVisible()) ViewPicture->setFocus();
}

void SIMMAIN::SelectGridTool(int gridTool) {
    if (view.ViewKernelDC == 0) return;
    // Line grid, dot grid and cross grid are the kernel's modes 2, 1 and 3.
    static constexpr int32_t kModes[] = {0, 2, 1, 3};
    const int32_t mode = kModes[std::clamp(gridTool, 1, 3)];
    const int32_t current = G_GetGridMode(view.ViewKernelDC);
    if (GridOn) {
        // The grid shown in the old mode goes first: the dots by a second overlay, lines and crosses by a
        // repaint without them.
        if (mode != 1 && current == 1) {
            GridOn = false;
            DrawGridOverlay();
        } else if (mode == 1 && (current == 2 || current == 3)) {
            GridOn = false;
            RedrawView();
        }
    }
    static const char* const signs[] = {"", "#", ":", "+"};
    if (forms::Tool* g = tool("ATB_Grid"))
        g->setPicture(shared::LetterIcon(QString::fromLatin1(signs[std::clamp(gridTool, 1, 3)]), 0x800000),
                      qRgb(0xFF, 0xFF, 0x00));
    setCheck("ATB_Grid", true);
    GridOn = true;
    G_SetGridMode(view.ViewKernelDC, mode);
    if (mode == 1)
        DrawGridOverlay();
    else
        RedrawView();
}

void SIMMAIN::ToggleNodesOrRatsnest(bool nodes) {
    // Nothing at all while the kernel's table 17 is set.
    if (shared::GetSysTable17() != 0) return;
    shared::EditorViewSettings& v = m_.view;
    int32_t dc = 0;
    OpenDC(dc, 1);
    NodeViewGuard nodeView(0);
    // Drawn into the view at once; the same drawing in mode 2 takes the layer off again.
    if (nodes) {
        G_SetDrawMode(dc, v.NodesOn != 0 ? 2 : 0);
        v.NodesOn ^= 1;
        N_DrawAllNodes(dc, 1);
    } else {
        if (v.RatsnestOn != 0)
            G_SetDrawMode(dc, 2);
        else if (v.MonochromeMode == 0)
            G_SetColor(dc, 42);
        v.RatsnestOn ^= 1;
        const int32_t map = DB_NetMap();
        int32_t pos = OM_GetFirst(map);
        for (int32_t net; (net = OM_SearchMask(map, pos, 1, 1)) > 0;) N_DrawNetRatsnest(dc, net, 0, 1);
    }
    G_CloseDC(dc, 1);
    SyncViewChecks();
    if (nodes)
        shared::ShowContextHelp(ctx_, 5, 3, 1, 0);
    else
        shared::ShowContextHelp(ctx_, 5, 3, 2, 0);
}

void SIMMAIN::toggleView(const QString& n) {
    shared::EditorViewSettings& v = m_.view;
    if (n == u"M_Pnotes" || n == u"ATB_PageNotes")
        v.PageNotesOn = !v.PageNotesOn;
    else if (n == u"M_Dnotes" || n == u"ATB_DesignNotes")
        v.DesignNotesOn = !v.DesignNotesOn;
    else if (n == u"M_Nodes" || n == u"ATB_Nodes")
        v.NodesOn = v.NodesOn != 0 ? 0 : 1;
    else if (n == u"M_Ratsnest" || n == u"ATB_Ratsnets")
        v.RatsnestOn = v.RatsnestOn != 0 ? 0 : 1;
    else if (n == u"M_Bitmaps" || n == u"ATB_Bitmaps")
        v.BitmapsOn = v.BitmapsOn != 0 ? 0 : -1;
    else if (n == u"M_Entry" || n == u"ATB_Entries")
        v.EntriesMode = v.EntriesMode != 0 ? 0 : 512;
    else if (n == u"M_PageO" || n == u"ATB_PageOutline")
        v.PageOutlineOn = v.PageOutlineOn != 0 ? 0 : -1;
    else if (n == u"M_Mono" || n == u"ATB_Monochrome")
        v.MonochromeMode = v.MonochromeMode != 0 ? 0 : 8;
    else if (n == u"M_Ruler" || n == u"ATB_Ruler")
        v.RulerOn = !v.RulerOn;
    v.DrawFlags = (v.EntriesMode != 0 ? 0x200 : 0) | (v.MonochromeMode != 0 ? 8 : 0);
    SyncViewChecks();
    RedrawView();
}

}  // namespace oxl::mixsim
