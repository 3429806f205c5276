/*
 * Mirrors the engine's test point markers in a list and draws, hits, erases and deletes them from
 * it; it also saves their recorded values to a file and appends them from one. The engine owns the
 * points: ReloadTestPoints rebuilds the list from it, and DrawTestPoints does so on every call, so
 * a change made only in the list is lost at the next redraw. Searches and hit tests read the list
 * as last loaded. Deletions reach the engine through the module's shared ProbeRecord and show in
 * the list only after a reload.
 */
#include "mixsim/window/test_points.h"

#include <cstdlib>

#include <QDir>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include "mixsim/window/SIMMAIN.h"
#include "mixsim/window/test_point_internal.h"
#include "oxlkrn/draw.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/engines/mixsim/oxlsim.h"
#include "platform/ui/interaction.h"
#include "shared/family/design_context.h"
#include "shared/module_context.h"
#include "shared/modwin/ref_point.h"
#include "shared/services/help.h"

namespace oxl::mixsim {

using shared::KernelText;

// ---- kinds ----------------------------------------------------------------------------------------------

int32_t TestPointKindClass(int32_t kind) {
    // The order decides, because a pattern matches when its bits are a subset of the kind's.
    // 0x104F must precede 0x104C, 0x1048, 0x1046 and 0x1041, whose bits it contains, and 8 comes
    // last because 0x1048 contains it too. Kinds without a pattern of their own fall to a smaller
    // one: 0x104D gives 0x104C, 0x1045 gives 0x1041 and 0x825 gives 0x800.
    static const int32_t patterns[] = {0x104F, 0x104C, 0x1048, 0x1046, 0x1041, 0x10,  0x800,
                                       0x4080, 0x4120, 0x4240, 0x480,  0x520,  0x640, 8};
    for (int32_t p : patterns)
        if ((kind & p) == p) return p;
    return 0;
}

namespace {
enum class KindClass { TestPoint, Waveform, Reference, Preset, Other };
// Works on the matched pattern, not the raw kind, so a new pattern in the table above needs a case
// here too. Pattern 8 and the 0 of an unmatched kind both end as Other.
KindClass classOf(int32_t kind) {
    switch (TestPointKindClass(kind)) {
        case 0x4080:
        case 0x4120:
        case 0x4240:
            return KindClass::TestPoint;
        case 0x480:
        case 0x520:
        case 0x640:
            return KindClass::Waveform;
        case 0x10:
        case 0x800:
            return KindClass::Reference;
        case 0x104F:
        case 0x104C:
        case 0x1048:
        case 0x1046:
        case 0x1041:
            return KindClass::Preset;
        default:
            return KindClass::Other;
    }
}
}  // namespace

void TestPointColours(int32_t kind, int32_t& frame, int32_t& label) {
    switch (classOf(kind)) {
        case KindClass::TestPoint:
            frame = 14;
            break;
        case KindClass::Waveform:
        case KindClass::Reference:
            frame = 8;
            break;
        case KindClass::Preset:
            frame = 5;
            break;
        case KindClass::Other:
            frame = 11;
            break;
    }
    // Bit 128 asks KernelColour for the inverse of the frame's colour: frame 14 gives label 142,
    // which is entry 14 inverted.
    label = frame + 128;
}

// The name of the kind's class for messages; empty for Other, so a caller's text then simply lacks
// it.
QString TestPointClassName(SIMMAIN& w, int32_t kind) {
    shared::ModuleContext& ctx = w.context();
    switch (classOf(kind)) {
        case KindClass::TestPoint:
            return shared::Msg(ctx, "Test point marker", "17295");
        case KindClass::Waveform:
            return shared::Msg(ctx, "Waveform marker", "17296");
        case KindClass::Reference:
            return shared::Msg(ctx, "Reference Point marker:", "17294");
        case KindClass::Preset:
            return shared::Msg(ctx, "Preset marker", "17193");
        case KindClass::Other:
            break;
    }
    return {};
}

// ---- the list -------------------------------------------------------------------------------------------

void ClearTestPoints(TestPointState& s) {
    // One default element stays, so the list is never empty after a clear. Its size is therefore
    // no count of the points: with none in the engine it is still 1.
    s.list.assign(1, TestPoint{});
}

std::pair<int32_t, int32_t> DefaultLabelSize(const SimModule& m) {
    return {m.tables.TextSizeTable[3], m.tables.TextSizeTable[4]};
}

namespace {
// The label's text extent grown by the margins, its corner below and left of the label's point.
void FrameLabel(TestPoint& tp, int32_t grow, int32_t growHeight, int32_t left, int32_t below) {
    // The extent is measured from the label and text size, so both must be set before this runs,
    // and the box is stale once either changes. The angle plays no part: the box is kept unturned,
    // and its users apply the turn.
    int32_t extent[2] = {0, 0};
    G_GetTextSize(tp.textWidth, tp.textHeight, int32_t(tp.label.size()), extent);
    tp.boxWidth = extent[0] + grow;
    tp.boxHeight = extent[1] + growHeight;
    tp.boxX = tp.x - left;
    tp.boxY = tp.y - below;
}
}  // namespace

// The box of a label being placed. Half of the 20320 goes to the left, so the side margins are
// equal; of the 12700 in height, 10160 lies below and 2540 above.
void SetTestPointLabelBox(TestPoint& tp) {
    FrameLabel(tp, 20320, 12700, 10160, 10160);
}

// The larger box of the points in the list: 40640 on either side of the text, 25400 below it and
// 55880 above.
void SetLabelFrame(TestPoint& tp) {
    FrameLabel(tp, 81280, 81280, 40640, 25400);
}

// Turns the offset dx, dy about the label's point; angles are thousandths of a degree. At angle
// 90000 the offset (12700, 12700) becomes (-12700, 12700). Rounding rather than truncating keeps
// tiny sine and cosine residues from moving the result by a unit.
KPoint TurnedLabelPoint(const TestPoint& tp, double dx, double dy) {
    if (tp.angle == 0) return {int32_t(std::nearbyint(tp.x + dx)), int32_t(std::nearbyint(tp.y + dy))};
    const double a = tp.angle / 1000.0 * std::numbers::pi / 180.0;
    const double c = std::cos(a), sn = std::sin(a);
    return {int32_t(std::nearbyint(tp.x + dx * c - dy * sn)),
            int32_t(std::nearbyint(tp.y + dx * sn + dy * c))};
}

// The overloads taking the window only pass on its state and module; the others need no window and
// work on whichever TestPointState they are given.
void ReloadTestPoints(SIMMAIN& w) {
    ReloadTestPoints(w.tps, w.module());
}

void DrawTestPoint(SIMMAIN& w, int32_t dc, int32_t index, const TestPoint& tp, bool mark) {
    DrawTestPoint(w.tps, w.module(), dc, index, tp, mark);
}

void DrawTestPoints(SIMMAIN& w, int32_t dc, int32_t mask) {
    DrawTestPoints(w.tps, w.module(), dc, mask);
}

// Discards the list and reads it anew, so references into it and flags set only there do not
// survive the call.
void ReloadTestPoints(TestPointState& s, const SimModule& m) {
    ClearTestPoints(s);
    const int32_t n = mm::MM_TpCount();
    if (n <= 0) return;
    const auto [defaultWidth, defaultHeight] = DefaultLabelSize(m);
    s.list.resize(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        mm::ProbeRecord r;
        mm::MM_GetAllTp(i, r);
        TestPoint& tp = s.list[size_t(i)];
        tp = TestPoint{};
        tp.label = compat::fromAnsi(QByteArray::fromStdString(r.label)).trimmed();
        // The engine's own number for the point, which a later deletion hands back to it; it holds
        // only while the engine's set is unchanged.
        tp.index = i;
        // Bit 1 is what DrawTestPoints selects with mask 1, so every reloaded point qualifies for
        // that drawing.
        tp.flags = r.flags | 1;
        tp.kind = r.kind;
        tp.x = r.x;
        tp.y = r.y;
        tp.page = r.page;
        tp.angle = r.angle;
        // A label never sized keeps the table's default, so a changed table shows at the next reload.
        tp.textWidth = r.textWidth > 0 ? r.textWidth : defaultWidth;
        tp.textHeight = r.textHeight > 0 ? r.textHeight : defaultHeight;
        // Last, because the frame is measured from the label, position and text size set above.
        SetLabelFrame(tp);
    }
}

namespace {

// The colour the kernel paints for a colour code: the code's entry of the colour table (codes 32 to 95
// through the category table), inverted when bit 128 is set.
QRgb KernelColour(int32_t code) {
    const uint8_t* colours = E_SysTable(0);
    const uint8_t* categories = E_SysTable(1);
    // Without tables every colour is black; the contrast test in DrawTestPoint then finds no
    // difference and writes the label in white.
    if (!colours || !categories) return qRgb(0, 0, 0);
    const int32_t c = code & 127;
    // Codes 0 to 31 are used directly, 32 to 95 go through the categories, and 96 to 127 keep
    // their low five bits, so 100 gives entry 4. An entry takes four bytes, of which the first
    // three are read.
    const int32_t index = c >= 96 ? (c & 31) : c >= 32 ? (categories[c - 32] & 31) : c;
    QRgb rgb = qRgb(colours[4 * index], colours[4 * index + 1], colours[4 * index + 2]);
    if (code & 128) rgb = qRgb(255 - qRed(rgb), 255 - qGreen(rgb), 255 - qBlue(rgb));
    return rgb;
}

}  // namespace

void DrawTestPoint(TestPointState& s, const SimModule& m, int32_t dc, int32_t index, const TestPoint& tp,
                   bool mark) {
    // With mark set, a point flagged 0x100, as the Move tool flags its scratch copy, is left out,
    // and a drawn one gets bit 1 in the list. Without mark the point is drawn despite that flag
    // and the list stays untouched.
    if (mark && (tp.flags & 0x100) != 0) return;
    if (tp.page != DB_CurPage() || tp.page == 0) return;
    const shared::EditorViewSettings& v = m.view;
    G_SetDrawMode(dc, v.EntriesMode | v.MonochromeMode);
    int32_t frame = 0, label = 0, style = 16;
    if (v.MonochromeMode != 0) {
        style = 0;
    } else {
        TestPointColours(tp.kind, frame, label);
    }
    G_SetColor(dc, frame);
    G_SetWidth(dc, 1);
    G_SetStyle(dc, style);
    G_Rectangle(dc, tp.x, tp.y, tp.boxWidth, tp.boxHeight, tp.angle);
    // The frame is painted filled; a label colour that is the frame's inverted is unreadable on a mid grey
    // frame, so such a label is written in black or white, whichever stands out.
    const QRgb back = KernelColour(frame), fore = KernelColour(label);
    // A frame of grey 150 has the inverse 105, only 45 apart, so its label turns black; grey 200
    // against 55 differs by 145 and keeps the inverted colour.
    if (v.MonochromeMode == 0 && std::abs(qGray(back) - qGray(fore)) < 96)
        G_SetRgbColor(dc, qGray(back) >= 128 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    else
        G_SetColor(dc, label);
    G_SetTextMode(dc, tp.angle, tp.textWidth, tp.textHeight);
    // The text's place inside the frame turns with the frame.
    const KPoint at = TurnedLabelPoint(tp, 12700, 12700);
    G_Text(dc, at.x, at.y, compat::toAnsi(tp.label).constData());
    if (mark && index >= 0 && size_t(index) < s.list.size()) s.list[size_t(index)].flags |= 1;
}

void DrawTestPoints(TestPointState& s, const SimModule& m, int32_t dc, int32_t mask) {
    ReloadTestPoints(s, m);
    const int32_t page = DB_CurPage();
    for (size_t i = 0; i < s.list.size(); ++i) {
        // A copy, since DrawTestPoint writes to the list's element while it draws.
        const TestPoint tp = s.list[i];
        // The label under the pointer is left to the move operation; a negative movingIndex means
        // that none is moving.
        if (tp.index == s.movingIndex && s.movingIndex >= 0) continue;
        if ((tp.flags & mask) != 0 && tp.page == page) DrawTestPoint(s, m, dc, tp.index, tp, true);
    }
}

void DrawTestPointFrames(SIMMAIN& w, int32_t& dc) {
    w.OpenDC(dc, 1);
    const int32_t page = DB_CurPage();
    // This pass must come before DrawTestPoints, whose reload replaces the list. It inverts the
    // frames of the points as last loaded, even those the engine has since deleted, and so takes
    // them off the screen.
    for (const TestPoint& tp : w.tps.list) {
        if (tp.page != page || tp.page == 0) continue;
        G_SetDrawMode(dc, 2);
        G_SetStyle(dc, 16);
        G_Rectangle(dc, tp.x, tp.y, tp.boxWidth, tp.boxHeight, tp.angle);
    }
    DrawTestPoints(w, dc, 1);
    G_CloseDC(dc, 1);
}

// Returns the first hit in list order, borders included, so of overlapping labels the lower index
// wins. On a miss index is -1 and tp is unchanged.
bool FindTestPointAt(SIMMAIN& w, int32_t x, int32_t y, int32_t& index, TestPoint& tp) {
    index = -1;
    const int32_t page = w.module().CurPageId;
    for (const TestPoint& e : w.tps.list) {
        if (e.page != page || e.page == 0) continue;
        // The point turned back about the label's position, the corner the frame is turned about, so that
        // a turned label is hit where it is drawn.
        int32_t px = x, py = y;
        if (e.angle != 0) {
            // The negative angle undoes the turn: for a label at (0, 0) turned by 90000, a click
            // at (0, 100) is tested as (100, 0).
            const double t = -e.angle / 1000.0 * std::numbers::pi / 180.0;
            const double dx = x - e.x, dy = y - e.y;
            px = int32_t(std::nearbyint(e.x + dx * std::cos(t) - dy * std::sin(t)));
            py = int32_t(std::nearbyint(e.y + dx * std::sin(t) + dy * std::cos(t)));
        }
        if (px >= e.boxX && px <= e.boxX + e.boxWidth && py >= e.boxY && py <= e.boxY + e.boxHeight) {
            index = e.index;
            tp = e;
            return true;
        }
    }
    return false;
}

// Compares the exact kind, not its class: a marker of kind 0x801 is not found when 0x800 is asked
// for.
bool FindTestPointOfKind(SIMMAIN& w, int32_t kind, int32_t& index, TestPoint& tp) {
    index = -1;
    const int32_t page = DB_CurPage();
    for (const TestPoint& e : w.tps.list)
        if (e.page == page && e.page != 0 && e.kind == kind) {
            index = e.index;
            tp = e;
            return true;
        }
    return false;
}

void EraseTestPoint(SIMMAIN& w, int32_t dc, bool remove, int32_t index, const TestPoint& tp) {
    // The frame's own colour: inverting it again takes exactly that frame away.
    int32_t frame = 0, label = 0;
    if (w.module().view.MonochromeMode == 0) TestPointColours(tp.kind, frame, label);
    G_SetColor(dc, frame);
    G_SetDrawMode(dc, 2);
    G_SetStyle(dc, 16);
    G_Rectangle(dc, tp.x, tp.y, tp.boxWidth, tp.boxHeight, tp.angle);
    // The engine loses the point but the list keeps it, so the caller has to redraw or reload
    // before using indexes again. Without remove only the frame is inverted.
    if (remove && index >= 0 && size_t(index) < w.tps.list.size()) {
        mm::ProbeRecord& probe = w.module().ProbeRecord;
        probe.index = index;
        mm::MM_DeleteTp(probe);
    }
}

bool DeleteTestPointsInBlock(SIMMAIN& w, const KRect& block) {
    if (mm::MM_TpCount() <= 0) return false;
    // Fresh indexes are needed, since each is handed to the engine for deletion.
    ReloadTestPoints(w);
    bool deleted = false;
    const int32_t page = DB_CurPage();
    // The block may have been dragged in any direction, so its corners are put in order first.
    const int32_t x1 = std::min(block.x1, block.x2), x2 = std::max(block.x1, block.x2);
    const int32_t y1 = std::min(block.y1, block.y2), y2 = std::max(block.y1, block.y2);
    // Highest index first: with points 2 and 5 in the block, 5 goes first, and index 2 still names
    // the same point even if the engine closes the gap.
    for (auto it = w.tps.list.rbegin(); it != w.tps.list.rend(); ++it) {
        const TestPoint& e = *it;
        if (e.page != page || e.page == 0) continue;
        // The centre of the hit box, turned with the label.
        const KPoint c =
            TurnedLabelPoint(e, e.boxX - e.x + e.boxWidth / 2.0, e.boxY - e.y + e.boxHeight / 2.0);
        // The centre decides: a label that only overlaps the block stays, while one centred
        // exactly on its edge goes.
        if (c.x < x1 || c.x > x2 || c.y < y1 || c.y > y2) continue;
        mm::ProbeRecord& probe = w.module().ProbeRecord;
        probe.index = e.index;
        mm::MM_DeleteTp(probe);
        deleted = true;
    }
    if (deleted) markModified();
    return deleted;
}

// Without a reference marker on the page the origin (0, 0) is returned, which a caller cannot tell
// from a marker placed there.
KPoint ReferencePoint(const TestPointState& s, int32_t page) {
    for (const TestPoint& e : s.list)
        if (e.page == page && e.page != 0 && e.kind == kRefPointKind) return {e.x, e.y};
    return {0, 0};
}

// The reference point's cross, in the highlight colour, so that the measuring origin is visible.
void DrawReferenceMarks(SIMMAIN& w, int32_t dc) {
    // Half the cross's width, growing with ViewZoom: a zoom of 10 gives arms of 60 units.
    const int32_t s = w.view.ViewZoom * 6;
    auto cross = [&](int32_t x, int32_t y) {
        G_SetDrawMode(dc, 0);
        G_SetStyle(dc, 0);
        G_SetColor(dc, w.module().tables.HighlightColour);
        G_Line(dc, x - s, y, x + s, y);
        G_Line(dc, x, y - s, x, y + s);
    };
    int32_t index = -1;
    TestPoint tp;
    if (FindTestPointOfKind(w, kRefPointKind, index, tp)) cross(tp.x, tp.y);
    // The reference point of the keys: a cross with a circle, so that it is told from the marker's.
    if (w.RefMarkShown)
        shared::DrawReferenceMark(dc, {w.RefMarkX, w.RefMarkY}, w.view.ViewZoom, w.module().tables.DragColour,
                                  0);
}

// ---- value files ------------------------------------------------------------------------------------------

namespace {
// The ".TPS" file dialog of request r in the job folder; none when it was cancelled.
std::optional<QString> chooseTestPointFile(SIMMAIN& w, ui::FileDialogRequest r) {
    // Only the fields common to both dialogs are set here; kind, title and flags come from the
    // caller.
    r.defaultExt = QStringLiteral("TPS");
    r.filter = QStringLiteral("Block files(*.TPS)|*.TPS");
    r.initialFolder = w.JobDir;
    auto name = w.context().ui().fileDialog(r);
    if (!name || name->isEmpty()) return std::nullopt;
    return name;
}
}  // namespace

void SaveTestPointFile(SIMMAIN& w) {
    shared::ModuleContext& ctx = w.context();
    // Saving goes ahead if either values were recorded or results are present, the same condition
    // as for the recording tool.
    if (!w.TestPointValuesRecorded && !w.module().ResultsPresent) {
        ctx.ui().beep();
        w.EditMsgLine(shared::Msg(ctx, "No Recorded Test Point values to Save", "17297"));
        shared::ShowContextHelp(ctx, 1, 2, 0, 0);
        return;
    }
    ui::FileDialogRequest r;
    r.kind = ui::FileDialogRequest::Kind::Save;
    r.title = shared::Msg(ctx, "Save Recorded Test Point values", "17249");
    r.fileName = QStringLiteral("Untitled");
    // The file is written here: it need not exist yet.
    r.flags = ui::cdl::OverwritePrompt | ui::cdl::HideReadOnly | ui::cdl::PathMustExist;
    const auto name = chooseTestPointFile(w, r);
    if (!name) return;
    // A return of 0 means failure and is reported; success stays silent.
    if (mm::MM_TestpointSave(QDir::toNativeSeparators(*name).toStdString()) == 0) {
        w.EditMsgLine(shared::Msg(ctx, "Save of ", "991131") + *name + shared::Msg(ctx, " failed", "99680"));
        shared::ShowContextHelp(ctx, 1, 2, 0, 0);
    }
}

void AppendTestPointFile(SIMMAIN& w) {
    shared::ShowContextHelp(w.context(), 1, 1, 0, 0);
    ui::FileDialogRequest r;
    r.kind = ui::FileDialogRequest::Kind::Open;
    r.title = shared::Msg(w.context(), "Open Test Point Values Record File for append", "17248");
    // Unlike the save dialog, this one accepts only a file that already exists, because its
    // contents are read.
    r.flags = ui::cdl::HideReadOnly | ui::cdl::PathMustExist | ui::cdl::FileMustExist;
    const auto name = chooseTestPointFile(w, r);
    if (!name) return;
    mm::MM_TestpointOpen(QDir::toNativeSeparators(*name).toStdString());
}

}  // namespace oxl::mixsim
