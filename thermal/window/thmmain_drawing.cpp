// The thermal window's drawing: the board under the result maps, the view's paint, its fit to the board,
// the grid and rulers, the colour legend, the print preview's page and the temperature read-out.
#include <algorithm>
#include <cmath>

#include "oxlkrn/draw.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/compat/paths.h"
#include "platform/engines/thermal/oxlthm2k.h"
#include "platform/forms/registry.h"
#include "platform/ui/interaction.h"
#include "shared/modwin/modwin.h"
#include "shared/modwin/view.h"
#include "shared/preview/oxl_preview.h"
#include "shared/services/module_state.h"
#include "shared/services/window_helpers.h"
#include "thermal/dialogs/THMACTIV.h"
#include "thermal/engine/messages.h"
#include "thermal/window/THMMAIN.h"
#include "thermal/window/thmmain_internal.h"

namespace oxl::thermal {

namespace {

// The board layout: the outline (layer 0 shown for it), then the layout objects of the visible layers.
// False when F10 broke the drawing.
// The layout objects of the layers the kernel shows: copper areas, components, traces, vias, texts. False
// when F10 broke the drawing.
bool drawLayoutObjects(int32_t dc, bool copper) {
    auto broken = [] { return shared::IsF10Down(); };
    if (broken()) return false;
    const int32_t copperAreas = -400 - DB_CurHier();
    if (copper && S_Symbol(copperAreas) != 0) {
        S_SetCompLocation(0, 0, 0, 0);
        S_DrawSymbol(dc, copperAreas, -1, -1);
    }
    if (broken()) return false;
    L_DrawAllComponents(dc, 1);
    if (broken()) return false;
    T_DrawAllTraceMask(dc, 1, 1);
    if (broken()) return false;
    V_DrawAllVias(dc, 1);
    if (broken()) return false;
    S_SetCompLocation(0, 0, 0, 0);
    S_SetPadLocation(0, 0, 0);
    const int32_t texts = DB_LayoutTextArray();
    for (int32_t pos = 0; (pos = OA_SearchMask(texts, pos + 1, 1)) > 0;)
        if ((O_GetStatus(OA_Object(texts, pos)) & 8) == 0) T_DrawLayoutText(dc, pos);
    return true;
}

// The layers in the order the Edit menu asks for: all at once, the current layer (2) on top, or one by one
// (stacked: layer 0 ends on top, layer 31 when mirrored). The current layer on top is drawn even where it is
// switched off. The kernel's visible layers are put back as they were in every order: they are the project's
// layer flags, which a way of drawing must never switch on for the project and its editors.
bool drawLayersInOrder(int32_t dc, int32_t viewBits, const BoardSwitches& sw) {
    const uint32_t saved = readLayerBits();
    const bool onTop = (sw.layerOrder & 1) != 0, stacked = (sw.layerOrder & 2) != 0;
    bool complete = true;
    auto only = [&](int layer) {
        writeLayerBits(1u << layer);
        return drawLayoutObjects(dc, sw.copper);
    };
    if (!stacked) {
        if (onTop) writeLayerBits(saved & ~(1u << 2));
        complete = drawLayoutObjects(dc, sw.copper);
        if (complete && onTop) complete = only(2);
    } else {
        const bool mirror = (viewBits & 1) != 0;
        for (int k = 0; k < 32 && complete; ++k) {
            const int layer = mirror ? k : 31 - k;
            if (onTop && layer == 2) continue;
            if (saved & (1u << layer)) complete = only(layer);
        }
        if (complete && onTop) complete = only(2);
    }
    writeLayerBits(saved);
    return complete;
}

bool drawBoardLayout(int32_t dc, int32_t viewBits, int32_t printBits, const BoardSwitches& sw) {
    const bool mono = (viewBits & 8) != 0;
    if (printBits != 0) {
        G_SetStyle(dc, 2);
        G_SetColor(dc, 221);
        G_Rectangle(dc, -220000000, -220000000, 440000000, 440000000, 0);
    }
    G_SetStyle(dc, 0);
    G_SetColor(dc, mono ? 0 : 93);
    const uint32_t saved = readLayerBits();
    writeLayerBits(saved | 1u);
    G_SetDrawMode(dc, viewBits | printBits | 12);
    T_DrawAllRecords(dc, -1, 1);
    G_SetWidth(dc, 1);
    if (sw.referenceMarks) {
        // A square on the outline's first corner and one turned by 45 degrees on the board frame's lower
        // left corner.
        KTraceRecord outline{};
        KTracePointRecord corner{};
        if (T_ReadTrace(-1, outline) != 0 && (outline.status & 256) == 0 && T_ReadRecord(-1, 1, corner) != 0)
            G_Rectangle(dc, corner.x - 78740, corner.y - 78740, 157480, 157480, 0);
        KRect frame{};
        if (T_FrameTraceLines(-1, -1, frame) != 0)
            G_Rectangle(dc, frame.x1, frame.y1 - 111355, 157480, 157480, 45000);
    }
    writeLayerBits(saved);
    G_SetDrawMode(dc, viewBits | printBits | 4);
    auto broken = [] { return shared::IsF10Down(); };
    if (!drawLayersInOrder(dc, viewBits, sw)) return false;
    // Node look-ups of these passes use the layout view; the view in use before is put back.
    if (sw.nodes) {
        const int32_t previous = N_SetNodeView(1);
        N_DrawAllNodes(dc, 1);
        N_SetNodeView(previous);
    }
    if (sw.ratsnest) {
        if (!mono) G_SetColor(dc, 66);
        const int32_t map = DB_NetMap();
        int32_t pos = OM_GetFirst(map);
        const int32_t previous = N_SetNodeView(1);
        for (int32_t net; (net = OM_SearchMask(map, pos, 1, 1)) > 0;) {
            if (broken()) {
                N_SetNodeView(previous);
                return false;
            }
            N_DrawNetRatsnest(dc, net, 0, 1);
        }
        N_SetNodeView(previous);
    }
    // The board's notes and dimensions over the layout.
    const std::pair<bool, int32_t> symbols[] = {{sw.notes, -200 - DB_CurHier()},
                                                {sw.dimensions, -300 - DB_CurHier()}};
    for (const auto& [on, id] : symbols)
        if (on && S_Symbol(id) != 0) {
            S_SetCompLocation(0, 0, 0, 0);
            S_DrawSymbol(dc, id, -1, -1);
        }
    return true;
}

}  // namespace

bool DrawThermalView(int32_t dc, int mode, int32_t viewBits, int32_t printBits,
                     const BoardSwitches& switches) {
    // The maps are filled areas.
    G_SetStyle(dc, 16);
    G_SetDrawMode(dc, viewBits | printBits | 4);
    switch (mode) {
        case 1:
            thm::THM_A_DisplayBoard(dc);
            break;
        case 2:
            thm::THM_A_DisplayComponents(dc);
            break;
        case 3:
            thm::THM_A_DisplayBoardComponents(dc);
            break;
        default:
            break;
    }
    // The layout over the map, the isotherms and the labels over the layout. F10 stops the layout only: the
    // result is still shown over what was drawn.
    const bool complete = drawBoardLayout(dc, viewBits, printBits, switches);
    if (mode == 4) {
        G_SetDrawMode(dc, viewBits | printBits | 4);
        G_SetColor(dc, (switches.page || (viewBits & 8)) ? 0 : 223);
        thm::THM_A_DisplayIsotherms(dc);
        DrawTempLabels(dc, viewBits | printBits, switches.labelInWork);
        G_SetDrawMode(dc, viewBits | printBits);
        G_SetStyle(dc, 16);
    }
    return complete;
}

// ---- view
// ---------------------------------------------------------------------------------------------------

void THMMAIN::RequestRedraw() {
    FullRepaint = true;
    ViewPicture->Refresh();
}

void THMMAIN::ZoomAll() {
    fitPending_ = true;
    FitBoard();
    view.UpdateZoomValueText();
    RequestRedraw();
}

void THMMAIN::FitBoard() {
    KRect frame{};
    if (T_FrameTraceLines(-1, 63, frame) <= 0) return;
    // The legend is part of what is shown while it is on.
    if (LegendShown && hasResult_ && st_.DisplayMode >= 1 && st_.DisplayMode <= 3) {
        DrawTemperatureLegend(0);  // measures LegendFrame
        frame = {std::min(frame.x1, LegendFrame.x1), std::min(frame.y1, LegendFrame.y1),
                 std::max(frame.x2, LegendFrame.x2), std::max(frame.y2, LegendFrame.y2)};
    }
    if (frame.x2 - frame.x1 <= 0 || frame.y2 - frame.y1 <= 0) return;
    view.FitToFrame(frame, ShowRulers);
}

// A mirrored view (view bit 1) shows the board flipped about the vertical through its centre.
void THMMAIN::PixelToDesign(double px, double py, int32_t& x, int32_t& y) const {
    view.PixelToDesign(px, py, x, y);
    if (viewOptionBits_ & 1) x = int32_t(std::clamp(2.0 * view.ViewOriginX - x, -2147483648.0, 2147483647.0));
}

void THMMAIN::DesignToPixel(int32_t x, int32_t y, double& px, double& py) const {
    view.DesignToPixel(x, y, px, py);
    if (viewOptionBits_ & 1) px = view.pictureWidth() - px;
}

void THMMAIN::ViewPicture_Paint() {
    // While the engine solves, the picture drawn stands (the module stays published busy); the drawing
    // waits for the run's end.
    if (RunBusy) return;
    const BusySign busy(*this);
    shared::PublishModuleState(ctx_, -1, ActiveToolOperation);
    if (!FullRepaint || RedrawBusy || ViewDC == 0) return;
    RedrawBusy = true;
    FullRepaint = false;
    ++paintCount;
    FitViewToDrawingArea();
    ShowStatusMessage(shared::Msg(ctx_, "Redraw in progress....", "991097"));
    ViewPicture->clear(ViewPicture->BackColor());
    G_OpenDC(ViewDC, view.mapping(viewOptionBits_), 1);
    if (G_GetThickPens(ViewDC) > 32) G_FreeThickPen(ViewDC, 0, 0);
    // Exclusive figures (ruler bands, grid) are drawn against the view's own background.
    G_ChangeBackgroundColor(ViewDC, Monochrome() ? 15 : 95);
    G_CreateShadowBitmap(ViewDC);
    const int mode = hasResult_ ? st_.DisplayMode : 0;
    const bool complete = DrawThermalView(ViewDC, mode, viewOptionBits_, 0, boardSwitches());
    if (LegendShown && mode >= 1 && mode <= 3) {
        G_SetDrawMode(ViewDC, viewOptionBits_ | 4);
        DrawTemperatureLegend(ViewDC);
    }
    if (ShowGrid) DrawGridAndReport();
    DrawShownMarks();
    if (!complete) {
        ShowStatusMessage(shared::Msg(ctx_, " Redraw Cancelled <F10>", "991096"));
        ctx_.ui().beep();
    } else if (GridAdjusted) {
        ShowStatusMessage(shared::Msg(
            ctx_, "Selected grid cannot be displayed in current precision. Grid adjusted", "991455"));
    } else {
        ShowStatusMessage(QString());
    }
    // The pointer's positions count again now that the view has been drawn for its size, also when F10
    // broke the drawing.
    IgnorePointer = false;
    RedrawBusy = false;
    if (ShowRulers) DrawRulers();
    G_CloseDC(ViewDC, 1);
}

void THMMAIN::FitViewToDrawingArea() {
    // A view wider than the drawing area is zoomed in to fit it, and its centre pulled back inside.
    view.LimitZoomToDrawingArea();
}

void THMMAIN::DrawGridAndReport() {
    const int32_t drawn =
        shared::DrawViewGrid(ViewDC, view.pictureWidth(), view.pictureHeight(), GridStep(), viewOptionBits_);
    if (!ShowGrid) return;
    GridAdjusted = drawn != GridStep();
    if (GridAdjusted) ctx_.ui().beep();
    // The box shows the grid that is on the screen.
    if (forms::Tool* box = atvTherm->findTool(QStringLiteral("ATB_GridValue")))
        box->setText(shared::LengthText(drawn, st_.LengthUnit));
}

void THMMAIN::DrawRulers() {
    shared::RulerSettings r;
    r.displayUnit = st_.LengthUnit;
    r.rulerType = RulerType;
    r.monochrome = Monochrome() ? 1 : 0;
    r.printPreviewOpen = previewOpen_;
    KRect board{};
    T_FrameTraceLines(-1, 63, board);
    r.formatDatum = {board.x1, board.y1};
    r.referencePoint = {MarkRecords[3].X, MarkRecords[3].Y};
    r.gridSpacing = GridStep();
    r.customStep = CustomRulerStep;
    r.viewWidth = ViewPicture->width();
    r.viewHeight = ViewPicture->height();
    // Counted from the chosen origin: the design origin, the board datum or the reference point.
    shared::DrawRulerByType(ViewDC, viewOptionBits_ | 4, view.ViewZoom, CoordOrigin, r);
}

void THMMAIN::SetRulersShown(bool on) {
    ShowRulers = on;
    QStringList v = viewSetting_.split(u',');
    while (v.size() < 10) v << QStringLiteral("0");
    v[0] = on ? QStringLiteral("1") : QStringLiteral("0");
    viewSetting_ = v.join(u',');
    UpdateChecks();
    RequestRedraw();
}

void THMMAIN::SetGridShown(bool on) {
    ShowGrid = on;
    UpdateChecks();
    RequestRedraw();
}

void THMMAIN::SetRulerType(int type) {
    RulerType = std::clamp(type, 0, 3);
    if (RulerType == 3 && shared::AskRulerStep(ctx_, CustomRulerStep) == shared::RulerStepAnswer::OutOfRange)
        ShowThermalError(ctx_, st_, 113, shared::RulerRangeText(ctx_) + QStringLiteral("  "));
    UpdateChecks();
    if (ShowRulers) RequestRedraw();
}

void THMMAIN::SetMonochrome(bool on) {
    if (on)
        viewOptionBits_ |= 8;
    else
        viewOptionBits_ &= ~8;
    QStringList v = viewSetting_.split(u',');
    while (v.size() < 10) v << QStringLiteral("0");
    v[9] = on ? QStringLiteral("1") : QStringLiteral("0");
    viewSetting_ = v.join(u',');
    QRgb back = categoryColour(63);
    if ((back & 0xFFFFFF) == (categoryColour(61) & 0xFFFFFF)) back = qRgb(255, 255, 255);
    ViewPicture->setBackColor(on ? qRgb(255, 255, 255) : back);
    UpdateChecks();
    RequestRedraw();
}

void THMMAIN::ShowActiveLayers() {
    if (THMACTIV* old = ctx_.forms().find<THMACTIV>()) ctx_.forms().unload(*old);
    THMACTIV& dialog = ctx_.forms().loadNew<THMACTIV>(ctx_);
    // The dialog places itself (its saved place, or high on the work area): centring it would move it.
    ShowFormModal(ctx_, dialog, false);
    // Accept and Cancel both redraw: Accept with the new layers, Cancel to undo any preview.
    RequestRedraw();
}

void THMMAIN::SetLegendShown(bool on) {
    LegendShown = on;
    UpdateChecks();
    if (st_.DisplayMode >= 1 && st_.DisplayMode <= 3) RequestRedraw();
}

void THMMAIN::DrawTemperatureLegend(int32_t dc) {
    const double step = thm::THM_A_ColorTempGrid() / 50.0;
    double t = thm::THM_A_ColorTempMin() / 50.0;
    const bool mono = (viewOptionBits_ & 8) != 0;
    KRect board{};
    if (T_FrameTraceLines(-1, 63, board) == 0) return;
    const int32_t H = std::clamp<int32_t>(board.y2 - board.y1, 5500000, 8200000);
    const int32_t x2 = board.x2, y2 = board.y2;
    LegendFrame = {x2 + 200000, y2 - H, x2 + 2400000, y2};
    // Text size entry 17 of the design; a design without one gets the kernel's unit size.
    int32_t size[2] = {0, 0};
    LabelTextSize(size[0], size[1]);
    auto frameColour = [&] { G_SetColor(dc, mono ? 0 : 93); };
    G_SetStyle(dc, 0);
    G_SetWidth(dc, 1);
    frameColour();
    G_Rectangle(dc, x2 + 200000, y2 - H, 2200000, H, 0);
    const int32_t h = int32_t(std::lround(H / 17.0 - 100000));
    const int32_t x = x2 + 300000, y0 = y2 - H + 100000;
    const bool mirrored = (viewOptionBits_ & 1) != 0;
    // Writes s centred across the cell's width with its baseline at ty. Each character takes six widths of
    // its cell but is drawn in the first four, so the written strokes end two widths before the measured
    // extent. The text mirror writes from the anchor towards smaller x, which the mirrored view turns back
    // into reading order: there the anchor is the right-hand end of the strokes in design units.
    auto text = [&](int32_t ty, const QString& s) {
        int32_t e[2] = {0, 0};
        G_GetTextSize(size[0], size[1], int32_t(s.size()), e);
        const double strokes = s.isEmpty() ? 0.0 : double(e[0]) - 2.0 * size[0];
        const int32_t tx = x + int32_t(std::lround((2000000 + (mirrored ? strokes : -strokes)) / 2.0));
        G_SetStyle(dc, 0);
        G_SetWidth(dc, 12700);
        G_SetTextMode(dc, 0, size[0], size[1]);
        G_SetTextMirror(dc, mirrored);
        G_Text(dc, tx, ty, compat::toAnsi(s).constData());
    };
    // Height of a line of capitals.
    auto height = [&](const QString& s) {
        int32_t e[2] = {0, 0};
        G_GetTextSize(size[0], size[1], int32_t(s.size()), e);
        return e[1];
    };
    LegendLabels.clear();
    for (int i = 0; i < 16; ++i) {
        const int32_t y = i * (h + 100000) + y0;
        const uint32_t bgr = thm::PaletteColour(st_.ColorIndexTable[size_t(i)]);
        const QRgb fill = toQRgb(int32_t(bgr));
        G_SetStyle(dc, 16);
        G_SetRgbColor(dc, fill);
        G_Rectangle(dc, x, y, 2000000, h, 0);
        G_SetStyle(dc, 0);
        frameColour();
        G_Rectangle(dc, x, y, 2000000, h, 0);
        const double value = st_.TemperatureUnit == 1 ? t : t / (5.0 / 9.0) + 32;
        t += step;
        const QString label = bandText(value);
        LegendLabels << label;
        G_SetRgbColor(dc, labelColourOn(fill));
        text(y + int32_t(std::lround((h - height(label)) / 2.0)), label);
    }
    const QString unit = QStringLiteral("Unit: \u00B0") + (st_.TemperatureUnit != 0 ? u'C' : u'F');
    frameColour();
    text(16 * (h + 100000) + y0 + int32_t(std::lround((h - height(unit)) / 2.0 - 50000)), unit);
}

QRgb THMMAIN::screenColour(int index) const {
    Q_UNUSED(index);
    return ViewPicture->BackColor();
}

BoardSwitches THMMAIN::boardSwitches() const {
    // The reference marks stay off the view and the paper while the print preview is open.
    BoardSwitches sw{ShowNodes != 0, ShowRatsnest != 0, ShowDimensions, ShowCopper, ShowNotes, !previewOpen_};
    sw.labelInWork = ActiveToolOperation == 7 ? Label.item : 0;
    sw.layerOrder = LayerOrder;
    return sw;
}

int THMMAIN::DrawPageContents(int32_t dc, int32_t& flags, int32_t& code, int32_t& legend, int32_t& arg3) {
    Q_UNUSED(arg3);
    const int mode = !hasResult_ ? 0 : code == 1 ? 1 : code == 2 ? 2 : code == 4 ? 3 : code == 8 ? 4 : 0;
    // The paper shows the layout with the switches of the view.
    BoardSwitches sw = boardSwitches();
    sw.page = true;
    DrawThermalView(dc, mode, flags & ~64, printDrawBits_, sw);
    if (hasResult_ && legend != 0 && (code == 1 || code == 2 || code == 4)) {
        G_SetDrawMode(dc, flags | 4);
        DrawTemperatureLegend(dc);
    }
    return 0;
}

void THMMAIN::PrintThermalView() {
    KRect board{};
    T_FrameTraceLines(-1, 63, board);
    std::array<int32_t, 4> extent{board.x1, board.y1, board.x2, board.y2};
    auto combine = [&](const KRect& r) {
        extent = {std::min(extent[0], r.x1), std::min(extent[1], r.y1), std::max(extent[2], r.x2),
                  std::max(extent[3], r.y2)};
    };
    // The board's notes, copper areas and dimensions shown in the view are on the page too.
    const std::pair<bool, int32_t> symbols[] = {{ShowNotes, -200 - DB_CurHier()},
                                                {ShowCopper, -400 - DB_CurHier()},
                                                {ShowDimensions, -300 - DB_CurHier()}};
    S_SetCompLocation(0, 0, 0, 0);
    for (const auto& [on, id] : symbols) {
        KRect r{};
        if (on && S_Symbol(id) != 0 && S_FrameSymbolItems(id, 1, r) > 0) combine(r);
    }
    if (hasResult_ && st_.DisplayMode == 4) {
        KRect r{extent[0], extent[1], extent[2], extent[3]};
        if (TempLabelsExtent(r)) extent = {r.x1, r.y1, r.x2, r.y2};
    }
    if (LegendShown && hasResult_) {
        DrawTemperatureLegend(0);  // measures LegendFrame
        combine(LegendFrame);
    }
    extent = {extent[0] - 25400, extent[1] - 25400, extent[2] + 25400, extent[3] + 25400};
    const int mode = hasResult_ ? st_.DisplayMode : 0;
    const int32_t code = mode == 1 ? 1 : mode == 2 ? 2 : mode == 3 ? 4 : mode == 4 ? 8 : 0;
    shared::OxlPreview::ShowPreview(ctx_, *this, extent, caption(), viewOptionBits_ | 4, code,
                                    LegendShown ? -1 : 0, 0);
}

QString THMMAIN::TemperatureReadOutAt(int32_t x, int32_t y) const {
    if (!hasResult_) return {};
    int32_t comp = 0;
    double t = 0, tj = 0;
    const int32_t kind = thm::THM_A_TemperatureGet(x, y, comp, t, tj);
    auto show = [&](double c) {
        return FormatTemperature(c, st_.TemperatureUnit != 0 ? 1 : 0, shared::Msg(ctx_, "\u00B0", "991511"));
    };
    if (kind == 1) {
        KLayoutCompRecord rec{};
        const QString name = L_ReadComponent(comp, rec) && rec.name ? compat::fromAnsi(rec.name) : QString();
        return shared::Msg(ctx_, "Comp. ", "3933 ") + name + QStringLiteral(": ") + show(t) +
               shared::Msg(ctx_, " Junction: ", "3956") + show(tj);
    }
    if (kind == 2) return shared::Msg(ctx_, "Board: ", "3922 ") + show(t);
    return {};
}

void THMMAIN::UpdatePositionPanel(double px, double py) {
    int32_t x = 0, y = 0;
    PixelToDesign(px, py, x, y);
    ShowCoordinates(x, y);
}

}  // namespace oxl::thermal
