#include "mixsim/window/test_points.h"

#include <cstdlib>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <tuple>

#include "mixsim/window/SIMMAIN.h"
#include "mixsim/window/test_point_internal.h"
#include "oxlkrn/draw.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/numbers.h"
#include "platform/engines/mixsim/oxlsim.h"
#include "platform/ui/interaction.h"
#include "shared/family/design_context.h"
#include "shared/family/text_drag.h"
#include "shared/module_context.h"
#include "shared/modwin/scope_guards.h"
#include "shared/modwin/view.h"
#include "shared/services/module_state.h"

namespace oxl::mixsim {

using shared::KernelText;

namespace {

void startPointerOperation(SIMMAIN& w, int32_t op) {
    w.PointerOperation = op;
    w.tps.cancel = false;
    w.tps.tracked = false;
    w.FirstMove = true;
    shared::PublishModuleState(w.context(), -1, op);
    for (const char* name : {"M_File", "M_Preprocess", "M_Sim", "ATB_PagesValue"})
        if (forms::Tool* t = w.atvSchema->findTool(QString::fromLatin1(name))) t->setEnabled(false);
}

void endPointerOperation(SIMMAIN& w) {
    w.PointerOperation = 0;
    w.RepeatClick = false;
    w.tps.cancel = false;
    w.tps.tracked = false;
    if (!w.module().AnalysisWindowOpen)
        for (const char* name : {"M_File", "M_Preprocess", "ATB_PagesValue"})
            if (forms::Tool* t = w.atvSchema->findTool(QString::fromLatin1(name))) t->setEnabled(true);
    if (forms::Tool* t = w.atvSchema->findTool(QStringLiteral("M_Sim"))) t->setEnabled(true);
    shared::PublishModuleState(w.context(), -1, 0);
    w.EditMsgLine(QString());
}

// The label's turn and size for the engine; a size equal to the default is stored as the default, so that
// the label follows the text-size table.
void storeLabelShape(SIMMAIN& w, mm::ProbeRecord& probe, const TestPoint& tp) {
    const auto [width, height] = DefaultLabelSize(w.module());
    probe.angle = tp.angle;
    const bool standard = tp.textWidth == width && tp.textHeight == height;
    probe.textWidth = standard ? 0 : tp.textWidth;
    probe.textHeight = standard ? 0 : tp.textHeight;
}

// Inverts the preview rectangle (x1, y1 corner, x2, y2 size).
void invertPreview(SIMMAIN& w, const KRect& r, KPoint pointer) {
    int32_t dc = 0;
    w.OpenDC(dc, 1);
    G_SetDrawMode(dc, 2);
    G_SetStyle(dc, 16);
    G_SetColor(dc, w.module().tables.HighlightColour);
    G_Rectangle(dc, r.x1, r.y1, r.x2, r.y2, 0);
    // The pointer cross: across the whole drawing area with the long cursor, else a small one.
    G_SetStyle(dc, 0);
    const int32_t h = w.LongCursor ? shared::kDrawingArea : 16 * w.view.ViewZoom;
    G_Line(dc, w.LongCursor ? -h : pointer.x - h, pointer.y, w.LongCursor ? h : pointer.x + h, pointer.y);
    G_Line(dc, pointer.x, w.LongCursor ? -h : pointer.y - h, pointer.x, w.LongCursor ? h : pointer.y + h);
    G_CloseDC(dc, 1);
}

void erasePreview(SIMMAIN& w) {
    if (w.tps.labelPreviewShown) {
        // Emptying the overlay takes the label preview away.
        G_CloseDC(w.view.ViewKernelDC, 1);
        w.tps.labelPreviewShown = false;
    }
    if (!w.tps.previewShown) return;
    invertPreview(w, w.tps.preview, w.tps.previewPointer);
    w.tps.previewShown = false;
}

// What the Move tool's pressed options do to the label being placed or moved (the options of the first
// pressed one in the order turn step, turn by pointer, size by pointer, default size).
shared::TextDragOption labelOption(SIMMAIN& w) {
    if (w.menus.sets[size_t(w.CurrentMenuGroup)].ActiveTool != 7) return shared::TextDragOption::None;
    return shared::PressedTextDragOption(w.menus);
}

// "Text rot:" with the label's angle, height and width in the display unit.
QString labelStatus(SIMMAIN& w, const TestPoint& tp) {
    shared::ModuleContext& ctx = w.context();
    const int unit = w.view.DisplayUnit;
    const double f = 6.0 * shared::UnitFactor(unit) / shared::kUnitScale;
    const QString suffix = shared::UnitSuffix(unit);
    return shared::Msg(ctx, "Text rot:", "991310") + compat::Format(tp.angle / 1000.0, u"##0.0#") +
           shared::Msg(ctx, "\u00B0", "991511") + shared::Msg(ctx, " Height:", "99745") +
           compat::Format(tp.textHeight * f, u"#0.0##") + suffix + shared::Msg(ctx, " Width:", "991402") +
           compat::Format(tp.textWidth * f, u"#0.0##") + suffix;
}

// The label preview: the label as it would be placed, its frame in the highlight colour, the guide line of
// a turn by the pointer and the pointer cross, drawn into the view's overlay in place of the last preview.
void drawLabelPreview(SIMMAIN& w, KPoint pointer, bool guide) {
    TestPointState& s = w.tps;
    const TestPoint& sc = s.scratch;
    int32_t dc = 0;
    w.OpenDC(dc, 0);
    DrawTestPoint(w, dc, s.hitIndex, sc, false);
    G_SetDrawMode(dc, 24);
    G_SetColor(dc, w.module().tables.HighlightColour);
    G_SetWidth(dc, 1);
    G_SetStyle(dc, 0);
    G_Rectangle(dc, sc.x, sc.y, sc.boxWidth, sc.boxHeight, sc.angle);
    if (guide) G_Line(dc, sc.x, sc.y, pointer.x, pointer.y);
    const int32_t h = w.LongCursor ? shared::kDrawingArea : 16 * w.view.ViewZoom;
    G_Line(dc, w.LongCursor ? -h : pointer.x - h, pointer.y, w.LongCursor ? h : pointer.x + h, pointer.y);
    G_Line(dc, pointer.x, w.LongCursor ? -h : pointer.y - h, pointer.x, w.LongCursor ? h : pointer.y + h);
    G_CloseDC(dc, 0);
    s.labelPreviewShown = true;
}

// One move of a label being placed or moved; false when nothing changed (the pointer snapped to where it
// was).
bool trackLabel(SIMMAIN& w, int32_t x, int32_t y, bool shift) {
    using shared::TextDragOption;
    TestPointState& s = w.tps;
    TestPoint& sc = s.scratch;
    const TextDragOption option = labelOption(w);
    KPoint pointer{x, y};
    bool guide = false;
    bool unchanged = false;
    switch (option) {
        case TextDragOption::RotateStep:
            // One right angle per press of the option.
            sc.angle = G_AngleAdj(sc.angle + 90000);
            w.menus.SetOSTValue(0, false);
            break;
        case TextDragOption::RotateByPointer: {
            // The label turns about its position towards the pointer, by the angle snap unless Shift is held.
            double angle = shared::VectorAngle(double(x) - sc.x, double(y) - sc.y);
            if (!shift) {
                w.SnapAngle(unchanged, angle);
                if (unchanged) return false;
            }
            sc.angle = G_AngleAdj(int32_t(std::nearbyint(angle * 1000.0)));
            const double r = std::hypot(double(x) - sc.x, double(y) - sc.y);
            const double a = angle * std::numbers::pi / 180.0;
            pointer = {int32_t(std::nearbyint(sc.x + r * std::cos(a))),
                       int32_t(std::nearbyint(sc.y + r * std::sin(a)))};
            guide = true;
            break;
        }
        case TextDragOption::SizeByPointer: {
            // Across the label the pointer gives the text's height, along it the text's length.
            if (!shift) {
                w.SnapToGrid(unchanged, x, y);
                if (unchanged) return false;
            }
            pointer = {x, y};
            shared::TextDragState t{sc.x, sc.y, sc.angle, sc.textWidth, sc.textHeight, 0};
            shared::TextDragParams p;
            p.chars = int(std::max<qsizetype>(1, sc.label.size()));
            shared::ApplyTextDrag(t, option, pointer, p);
            sc.textWidth = t.width;
            sc.textHeight = t.height;
            break;
        }
        case TextDragOption::StandardSize:
            std::tie(sc.textWidth, sc.textHeight) = DefaultLabelSize(w.module());
            w.menus.SetOSTValue(3, false);
            w.menus.SetOSTValue(4, false);
            break;
        case TextDragOption::None:
            if (!shift) {
                w.SnapToGrid(unchanged, x, y);
                if (unchanged) return false;
            }
            pointer = {x, y};
            sc.x = x;
            sc.y = y;
            break;
    }
    SetLabelFrame(sc);
    s.tracked = true;
    s.trackedPointer = {sc.x, sc.y};
    drawLabelPreview(w, pointer, guide);
    w.EditMsgLine(labelStatus(w, sc));
    return true;
}
}  // namespace

void ErasePointerPreview(SIMMAIN& w) {
    erasePreview(w);
}

void DrawProbeHighlight(SIMMAIN& w, int32_t dc, bool names) {
    const TestPointState& s = w.tps;
    const int32_t op = w.PointerOperation;
    if ((op != OpNet && op != OpPin) || s.highlightNet == 0) return;
    const SimModule& m = w.module();
    shared::ModuleContext& ctx = w.context();
    const shared::NodeViewGuard nodes(0);
    const int32_t colour = m.view.MonochromeMode != 0 ? 0 : m.tables.HighlightColour;
    G_SetDrawMode(dc, 8);
    G_SetColor(dc, colour);
    G_SetStyle(dc, 0);
    QString text;
    if (op == OpNet) {
        s.netHighlight.draw(dc, colour);
        if (m.view.RatsnestOn != 0) N_DrawNetRatsnest(dc, s.highlightNet, 1, 1);
    } else {
        KNodeRecord node{};
        KComponentRecord comp{};
        const bool pin = N_ReadNode(s.highlightNet, s.highlightNode, node) > 0;
        const bool named = pin && C_ReadComponent(node.schComp, comp) > 0;
        // A square 8 pixels wide at any zoom, only on the pin's own page.
        if (named && comp.pageId == m.CurPageId) {
            const int32_t z = w.view.ViewZoom;
            G_Rectangle(dc, node.x - 4 * z, node.y - 4 * z, 8 * z, 8 * z, 0);
        }
        if (named) {
            text = shared::Msg(ctx, "Component: ", "99472") + KernelText(comp.name).trimmed();
            KEntryRecord entry{};
            if (S_ReadEntry(comp.symbolId, node.schEntry, entry) > 0)
                text += shared::Msg(ctx, " Entry: ", "99656") + KernelText(entry.attrText).trimmed();
        }
        text += u' ';
    }
    if (!names) return;
    text += shared::Msg(ctx, "Net: ", "99931") + KernelText(O_GetName(N_Net(s.highlightNet))).trimmed();
    w.EditMsgLine(text.trimmed());
}

void EndProbeHighlight(SIMMAIN& w) {
    TestPointState& s = w.tps;
    const bool shown = s.highlightNet != 0;
    s.netHighlight.end();
    s.highlightNet = 0;
    s.highlightNode = 0;
    if (shown) w.RedrawView();
}

// The label frame of a placement or move follows the pointer; a block delete shows its block.
void TrackPointerOperation(SIMMAIN& w, int32_t x, int32_t y, bool shift) {
    TestPointState& s = w.tps;
    const int32_t op = w.PointerOperation;
    if (isLabelOperation(op)) {
        trackLabel(w, x, y, shift);
        return;
    }
    if (op != OpBlockDelete && op != OpBlockZoom) return;
    if (!shift) {
        bool unchanged = false;
        w.SnapToGrid(unchanged, x, y);
        if (unchanged) return;
    }
    s.tracked = true;
    s.trackedPointer = {x, y};
    const KRect r{std::min(x, w.view.BoxAnchorX), std::min(y, w.view.BoxAnchorY),
                  std::abs(x - w.view.BoxAnchorX), std::abs(y - w.view.BoxAnchorY)};
    erasePreview(w);
    s.preview = r;
    s.previewPointer = {x, y};
    invertPreview(w, r, s.previewPointer);
    s.previewShown = true;
    // The block's size as it is drawn, in the display unit.
    const int unit = w.view.DisplayUnit;
    auto size = [unit](int32_t v) {
        return compat::Format(std::abs(double(v)) / shared::kUnitScale * shared::UnitFactor(unit),
                              QStringLiteral("#0.000"));
    };
    w.EditMsgLine(shared::Msg(w.context(), "Block: ", "99248") + size(r.x2) + QStringLiteral(" x") +
                  size(r.y2) + shared::UnitSuffix(unit));
}

void StartPointerOperation(SIMMAIN& w, int32_t op) {
    startPointerOperation(w, op);
}

void FinishPointerOperation(SIMMAIN& w, int32_t x, int32_t y) {
    SimModule& m = w.module();
    TestPointState& s = w.tps;
    erasePreview(w);
    const int32_t op = w.PointerOperation;
    const bool cancelled = s.cancel;
    int32_t dc = 0;
    switch (op) {
        case OpTestPoint:
        case OpWaveform:
        case OpReference:
        case OpPreset:
        case OpRefPoint: {
            w.PointerOperation = 0;
            w.SelectFunctionTool(toolOfOperation(op));
            if (!cancelled) {
                // The label stands where its preview last stood, else at the release.
                if (!s.tracked) {
                    s.scratch.x = x;
                    s.scratch.y = y;
                }
                m.ProbeRecord.x = s.scratch.x;
                m.ProbeRecord.y = s.scratch.y;
                storeLabelShape(w, m.ProbeRecord, s.scratch);
                mm::MM_AddTp(m.ProbeRecord);
                ReloadTestPoints(w);
                w.OpenDC(dc, 1);
                const int32_t i = m.ProbeRecord.index;
                if (i >= 0 && size_t(i) < s.list.size()) DrawTestPoint(w, dc, i, s.list[size_t(i)], true);
                G_CloseDC(dc, 1);
                markModified();
            }
            break;
        }
        case OpMove: {
            w.PointerOperation = 0;
            s.scratch.flags &= 0xFEFF;
            s.movingIndex = -1;
            if (!cancelled && s.hitIndex >= 0 && size_t(s.hitIndex) < s.list.size()) {
                if (!s.tracked) {
                    s.scratch.x = x;
                    s.scratch.y = y;
                }
                s.list[size_t(s.hitIndex)] = s.scratch;
                m.ProbeRecord.index = s.scratch.index;
                m.ProbeRecord.x = s.scratch.x;
                m.ProbeRecord.y = s.scratch.y;
                storeLabelShape(w, m.ProbeRecord, s.scratch);
                m.ProbeRecord.kind = s.scratch.kind;
                m.ProbeRecord.page = s.scratch.page;
                mm::MM_UpdateTp(m.ProbeRecord);
                ReloadTestPoints(w);
                markModified();
            }
            w.OpenDC(dc, 1);
            const int32_t i = s.scratch.index;
            if (i >= 0 && size_t(i) < s.list.size()) DrawTestPoint(w, dc, i, s.list[size_t(i)], true);
            G_CloseDC(dc, 1);
            break;
        }
        case OpBlockDelete: {
            if (!cancelled) {
                const KRect block{w.view.BoxAnchorX, w.view.BoxAnchorY, x, y};
                shared::ModuleContext& ctx = w.context();
                if (ctx.ui().msgBox(shared::Msg(ctx, "Delete Block", "99523"), 4 + 32,
                                    m.FunctionSetCaption) == ui::Answer::Yes &&
                    DeleteTestPointsInBlock(w, block))
                    w.RedrawView();
            }
            break;
        }
        case OpNet:
        case OpPin:
            EndProbeHighlight(w);
            break;
        default:
            break;
    }
    endPointerOperation(w);
    // The release that ends a shown net or pin is a click of its own as well.
    if ((op == OpNet || op == OpPin) && !cancelled) w.RepeatClick = true;
}

void CancelPointerOperation(SIMMAIN& w) {
    if (w.PointerOperation == 0) return;
    w.tps.cancel = true;
    FinishPointerOperation(w, w.view.LastPointX, w.view.LastPointY);
}

}  // namespace oxl::mixsim
