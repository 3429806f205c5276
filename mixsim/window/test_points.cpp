#include "mixsim/window/test_points.h"

#include <cstdlib>

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <tuple>

#include "mixsim/window/SIMMAIN.h"
#include "mixsim/window/sim_errors.h"
#include "oxlkrn/draw.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/compat/numbers.h"
#include "platform/engines/mixsim/oxlsim.h"
#include "platform/forms/registry.h"
#include "platform/ui/interaction.h"
#include "shared/designinfo/SPICHIER.h"
#include "shared/family/design_context.h"
#include "shared/family/hier_stack.h"
#include "shared/family/text_drag.h"
#include "shared/modal.h"
#include "shared/module_context.h"
#include "shared/modwin/modwin.h"
#include "shared/modwin/ref_point.h"
#include "shared/modwin/scope_guards.h"
#include "shared/modwin/screen_clamp.h"
#include "shared/modwin/view.h"
#include "shared/services/module_state.h"
#include "shared/spicedata/hierarchy.h"

namespace oxl::mixsim {

using shared::KernelText;

namespace {

// Operation codes of the pointer operations.
enum Op : int32_t {
    OpTestPoint = 20,
    OpWaveform = 21,
    OpMove = 23,
    OpReference = 24,
    OpPreset = 26,
    OpRefPoint = 31,
    OpBlockDelete = 50,
    OpNet = 90,
    OpPin = 91,
    OpBlockZoom = 99,
};

constexpr int32_t kRefPointKind = 0x10;

void markModified() {
    const int32_t changed = 1;
    if (uint8_t* t = E_SysTable(18)) E_MemCopy(t, &changed, 4);
}

bool optionPressed(SIMMAIN& w, int option) {
    forms::Tool* t = w.menus.optionTools[size_t(option)];
    return t && t->checked();
}

// The kind of a placing tool from its pressed options (the last pressed in order wins); 0 when none of the
// tested options is pressed.
int32_t placingKind(SIMMAIN& w, int tool, bool& anyPressed) {
    static const int32_t testPoint[] = {0x4080, 0x4120, 0x4240};
    static const int32_t waveform[] = {0x480, 0x520, 0x640};
    static const int32_t reference[] = {0x800, 0x802, 0x801, 0x803, 0x804, 0x825, 0x805, 0x826, 0x806, 0x827};
    static const int32_t preset[] = {0x104F, 0x104C, 0x1048, 0x1046, 0x1045, 0x1041, 0x104D};
    anyPressed = false;
    int32_t kind = 0;
    auto scan = [&](const int32_t* kinds, int count, int tested) {
        for (int o = 0; o < tested; ++o)
            if (optionPressed(w, o)) {
                anyPressed = true;
                if (o < count) kind = kinds[o];
            }
    };
    switch (tool) {
        case 2:
            scan(testPoint, 3, 3);
            break;
        case 3:
            scan(waveform, 3, 4);
            break;
        case 4:
            scan(reference, 10, 10);
            break;
        case 5:
            scan(preset, 7, 7);
            break;
        case 9:
            anyPressed = true;
            kind = kRefPointKind;
            break;
        default:
            break;
    }
    return kind;
}

int32_t operationOfTool(int tool) {
    switch (tool) {
        case 2:
            return OpTestPoint;
        case 3:
            return OpWaveform;
        case 4:
            return OpReference;
        case 5:
            return OpPreset;
        default:
            return OpRefPoint;
    }
}

int toolOfOperation(int32_t op) {
    switch (op) {
        case OpTestPoint:
            return 2;
        case OpWaveform:
            return 3;
        case OpReference:
            return 4;
        case OpPreset:
            return 5;
        default:
            return 9;
    }
}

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

// The scratch label of a placement: upright and of the default size at the picked point of this page.
void prepareTestPointLabel(SIMMAIN& w, int32_t x, int32_t y) {
    TestPoint& sc = w.tps.scratch;
    sc.x = x;
    sc.y = y;
    sc.angle = 0;
    std::tie(sc.textWidth, sc.textHeight) = DefaultLabelSize(w.module());
    sc.page = DB_CurPage();
    SetTestPointLabelBox(sc);
}

// The pressed states of a tool's option tools into the tool table, where the next choice of the tool reads
// them.
void keepOptionStates(SIMMAIN& w, int tool) {
    if (tool < 0 || tool > 10) return;
    auto& options = w.menus.sets[size_t(w.CurrentMenuGroup)].Tools[size_t(tool)].Options;
    for (size_t o = 0; o < options.size(); ++o)
        if (forms::Tool* t = w.menus.optionTools[o]) options[o].Pressed = t->checked() ? -1 : 0;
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

// The component under a design point and its hit entry; 0 when none.
int32_t coverComponent(SIMMAIN& w, int32_t x, int32_t y, int32_t& entry) {
    entry = 0;
    const int32_t distance = std::max(w.view.PickDistance, w.view.ViewZoom * 4);
    return C_CoverComponent(x, y, distance, entry, 0, 0, 0);
}

}  // namespace

// ---- kinds ----------------------------------------------------------------------------------------------

int32_t TestPointKindClass(int32_t kind) {
    static const int32_t patterns[] = {0x104F, 0x104C, 0x1048, 0x1046, 0x1041, 0x10,  0x800,
                                       0x4080, 0x4120, 0x4240, 0x480,  0x520,  0x640, 8};
    for (int32_t p : patterns)
        if ((kind & p) == p) return p;
    return 0;
}

namespace {
enum class KindClass { TestPoint, Waveform, Reference, Preset, Other };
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
    label = frame + 128;
}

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
    s.list.assign(1, TestPoint{});
}

std::pair<int32_t, int32_t> DefaultLabelSize(const SimModule& m) {
    return {m.tables.TextSizeTable[3], m.tables.TextSizeTable[4]};
}

void SetTestPointLabelBox(TestPoint& tp) {
    int32_t extent[2] = {0, 0};
    G_GetTextSize(tp.textWidth, tp.textHeight, int32_t(tp.label.size()), extent);
    tp.boxWidth = extent[0] + 81280;
    tp.boxHeight = extent[1] + 81280;
    tp.boxX = tp.x - 40640;
    tp.boxY = tp.y - 25400;
}

KPoint TurnedLabelPoint(const TestPoint& tp, double dx, double dy) {
    if (tp.angle == 0) return {int32_t(std::nearbyint(tp.x + dx)), int32_t(std::nearbyint(tp.y + dy))};
    const double a = tp.angle / 1000.0 * std::numbers::pi / 180.0;
    const double c = std::cos(a), sn = std::sin(a);
    return {int32_t(std::nearbyint(tp.x + dx * c - dy * sn)),
            int32_t(std::nearbyint(tp.y + dx * sn + dy * c))};
}

void ReloadTestPoints(SIMMAIN& w) {
    ReloadTestPoints(w.tps, w.module());
}

void DrawTestPoint(SIMMAIN& w, int32_t dc, int32_t index, const TestPoint& tp, bool mark) {
    DrawTestPoint(w.tps, w.module(), dc, index, tp, mark);
}

void DrawTestPoints(SIMMAIN& w, int32_t dc, int32_t mask) {
    DrawTestPoints(w.tps, w.module(), dc, mask);
}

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
        tp.index = i;
        tp.flags = r.flags | 1;
        tp.kind = r.kind;
        tp.x = r.x;
        tp.y = r.y;
        tp.page = r.page;
        tp.angle = r.angle;
        // A label never sized keeps the table's default, so a changed table shows at the next reload.
        tp.textWidth = r.textWidth > 0 ? r.textWidth : defaultWidth;
        tp.textHeight = r.textHeight > 0 ? r.textHeight : defaultHeight;
        SetTestPointLabelBox(tp);
    }
}

namespace {

// The colour the kernel paints for a colour code: the code's entry of the colour table (codes 32 to 95
// through the category table), inverted when bit 128 is set.
QRgb KernelColour(int32_t code) {
    const uint8_t* colours = E_SysTable(0);
    const uint8_t* categories = E_SysTable(1);
    if (!colours || !categories) return qRgb(0, 0, 0);
    const int32_t c = code & 127;
    const int32_t index = c >= 96 ? (c & 31) : c >= 32 ? (categories[c - 32] & 31) : c;
    QRgb rgb = qRgb(colours[4 * index], colours[4 * index + 1], colours[4 * index + 2]);
    if (code & 128) rgb = qRgb(255 - qRed(rgb), 255 - qGreen(rgb), 255 - qBlue(rgb));
    return rgb;
}

}  // namespace

void DrawTestPoint(TestPointState& s, const SimModule& m, int32_t dc, int32_t index, const TestPoint& tp,
                   bool mark) {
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
        const TestPoint tp = s.list[i];
        if (tp.index == s.movingIndex && s.movingIndex >= 0) continue;
        if ((tp.flags & mask) != 0 && tp.page == page) DrawTestPoint(s, m, dc, tp.index, tp, true);
    }
}

void DrawTestPointFrames(SIMMAIN& w, int32_t& dc) {
    w.OpenDC(dc, 1);
    const int32_t page = DB_CurPage();
    for (const TestPoint& tp : w.tps.list) {
        if (tp.page != page || tp.page == 0) continue;
        G_SetDrawMode(dc, 2);
        G_SetStyle(dc, 16);
        G_Rectangle(dc, tp.x, tp.y, tp.boxWidth, tp.boxHeight, tp.angle);
    }
    DrawTestPoints(w, dc, 1);
    G_CloseDC(dc, 1);
}

bool FindTestPointAt(SIMMAIN& w, int32_t x, int32_t y, int32_t& index, TestPoint& tp) {
    index = -1;
    const int32_t page = w.module().CurPageId;
    for (const TestPoint& e : w.tps.list) {
        if (e.page != page || e.page == 0) continue;
        // The point turned back about the label's position, the corner the frame is turned about, so that
        // a turned label is hit where it is drawn.
        int32_t px = x, py = y;
        if (e.angle != 0) {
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
    if (remove && index >= 0 && size_t(index) < w.tps.list.size()) {
        mm::ProbeRecord& probe = w.module().ProbeRecord;
        probe.index = index;
        mm::MM_DeleteTp(probe);
    }
}

bool DeleteTestPointsInBlock(SIMMAIN& w, const KRect& block) {
    if (mm::MM_TpCount() <= 0) return false;
    ReloadTestPoints(w);
    bool deleted = false;
    const int32_t page = DB_CurPage();
    const int32_t x1 = std::min(block.x1, block.x2), x2 = std::max(block.x1, block.x2);
    const int32_t y1 = std::min(block.y1, block.y2), y2 = std::max(block.y1, block.y2);
    for (auto it = w.tps.list.rbegin(); it != w.tps.list.rend(); ++it) {
        const TestPoint& e = *it;
        if (e.page != page || e.page == 0) continue;
        // The centre of the hit box, turned with the label.
        const KPoint c =
            TurnedLabelPoint(e, e.boxX - e.x + e.boxWidth / 2.0, e.boxY - e.y + e.boxHeight / 2.0);
        if (c.x < x1 || c.x > x2 || c.y < y1 || c.y > y2) continue;
        mm::ProbeRecord& probe = w.module().ProbeRecord;
        probe.index = e.index;
        mm::MM_DeleteTp(probe);
        deleted = true;
    }
    if (deleted) markModified();
    return deleted;
}

KPoint ReferencePoint(const TestPointState& s, int32_t page) {
    for (const TestPoint& e : s.list)
        if (e.page == page && e.page != 0 && e.kind == kRefPointKind) return {e.x, e.y};
    return {0, 0};
}

// The reference point's cross, in the highlight colour, so that the measuring origin is visible.
void DrawReferenceMarks(SIMMAIN& w, int32_t dc) {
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

// ---- the function tools -----------------------------------------------------------------------------------

namespace {

bool sweepPick(SIMMAIN& w, int32_t component) {
    struct Pick {
        const char* flag;
        AnalysisPick pick;
    };
    static const Pick picks[] = {{"DCSWEEP", AnalysisPick::DcSweep},
                                 {"MONTECARLO", AnalysisPick::MonteCarlo},
                                 {"PARAMSWEEP", AnalysisPick::ParamSweep}};
    for (const Pick& p : picks) {
        if (shared::KernelString(QString::fromLatin1(p.flag)).trimmed() != u"1") continue;
        if (component == 0) return true;
        if (w.hooks().AnalysisPicked) w.hooks().AnalysisPicked(w, p.pick);
        return true;
    }
    return false;
}

// The simulator as the host of the shared sub-circuit assignment dialog.
class SimHierAssignHost : public designinfo::HierAssignHost {
public:
    explicit SimHierAssignHost(SIMMAIN& w) : w_(w) {}
    shared::ModuleContext& context() override { return w_.context(); }
    shared::FamilyModule& familyModule() override { return w_.module(); }
    void ShowKernelError(int code, const QString& text) override { w_.ShowKernelError(code, text); }

private:
    SIMMAIN& w_;
};

// SCHAHIER, modal over the window, for one component in assign or reassign mode: the circuit it hands back
// (0 when cancelled or "(none)" was chosen). A design it changed is marked modified.
int32_t showAssignDialog(SIMMAIN& w, int32_t component, bool reassign) {
    shared::ModuleContext& ctx = w.context();
    SimHierAssignHost host(w);
    designinfo::HierAssignRequest request{component, reassign, 0};
    if (auto* old = ctx.forms().find<designinfo::SPICHIER>()) ctx.forms().unload(*old);
    auto& f = ctx.forms().load<designinfo::SPICHIER>(host, request, QStringLiteral("SCHAHIER"));
    bool changed = false;
    f.resultChanged = [&changed](int32_t, bool c) { changed = changed || c; };
    shared::ShowModal(ctx, f, shared::ModalOptions::overMainWindow());
    if (changed) markModified();
    return request.HierDialogResult;
}

void enterSubCircuit(SIMMAIN& w, int32_t component) {
    SimModule& m = w.module();
    if (optionPressed(w, 0)) {
        LeaveSubCircuit(w);
        return;
    }
    if (component == 0) return;
    KComponentRecord rec{};
    C_ReadComponent(component, rec);
    int32_t hierarchy = 0, fromComponent = 0;
    QString name;
    spicedata::FindSubHierarchy(hierarchy, name, fromComponent, component, rec.symbolId);
    if (optionPressed(w, 1)) {
        // Another circuit (or none) below a component that already has one.
        if (hierarchy <= 0) return;
        hierarchy = showAssignDialog(w, component, true);
        if (hierarchy == 0) return;
        w.menus.SetOSTValue(1, false);
        w.SelectFunctionTool(w.menus.sets[size_t(w.CurrentMenuGroup)].ActiveTool);
    } else if (hierarchy <= 0) {
        hierarchy = showAssignDialog(w, component, false);
        if (hierarchy == 0) return;
    }
    DB_ChangePageDispl(m.CurPageId, w.view.ViewOriginX, w.view.ViewOriginY, 1, w.view.ViewZoom);
    int32_t status = 1;
    shared::PushHierStack(m, status, component);
    if (status != 0) return;
    if (DB_SetCurHier(hierarchy) == 0) {
        shared::PopHierStack(m, status);
        return;
    }
    MakeHeap(1, 0);
    MakeHeap(2, 0);
    MakeHeap(3, 0);
    // Every module, this window included, refreshes from the other circuit.
    shared::SendAppCommandAll(w.context(), QStringLiteral("UP"));
}

}  // namespace

bool LeaveSubCircuit(SIMMAIN& w) {
    SimModule& m = w.module();
    int32_t status = 1;
    shared::ReadHierStack(m);
    // Entry 0 is the current circuit; entry 1 the descent into it.
    if (m.HierStack.size() < 2) return false;
    const shared::HierStackEntry top = m.HierStack[1];
    // The parent by the family's stack rule: its exact name, else the 15-character prefix decided by the
    // component the record holds.
    const int32_t parent = shared::FindStackHierarchy(top);
    if (parent <= 0) return false;
    shared::PopHierStack(m, status);
    if (status != 0) return false;
    DB_ChangePageDispl(m.CurPageId, w.view.ViewOriginX, w.view.ViewOriginY, 1, w.view.ViewZoom);
    if (DB_SetCurHier(parent) == 0) return false;
    // Every module, this window included, refreshes from the other circuit.
    shared::SendAppCommandAll(w.context(), QStringLiteral("UP"));
    return true;
}

void ExecuteFunctionTool(SIMMAIN& w, int32_t x, int32_t y) {
    SimModule& m = w.module();
    shared::ModuleContext& ctx = w.context();
    TestPointState& s = w.tps;
    int32_t entry = 0;
    const int32_t component = coverComponent(w, x, y, entry);
    m.cpDCid = component;
    m.ProbeRecord.x = x;
    m.ProbeRecord.y = y;
    m.ProbeRecord.page = m.CurPageId;
    m.ProbeRecord.pickDistance = std::max(w.view.PickDistance, w.view.ViewZoom * 4);
    m.ProbeRecord.window = &w;
    if (component != 0) {
        KComponentRecord rec{};
        C_ReadComponent(component, rec);
        KSymbolRecord sym{};
        m.PickedSymbolName =
            S_ReadSymbol(rec.symbolId, sym) ? KernelText(sym.name).trimmed().left(15) : QString();
        m.ProbeRecord.component = component;
        m.ProbeRecord.entry = entry;
    }
    if (m.AnalysisWindowOpen && sweepPick(w, component)) return;
    const int tool = w.menus.sets[size_t(w.CurrentMenuGroup)].ActiveTool;
    switch (tool) {
        case 0: {
            if (component == 0) {
                ctx.ui().beep();
                return;
            }
            KComponentRecord rec{};
            C_ReadComponent(component, rec);
            const QString componentName = KernelText(rec.name).trimmed();
            KSymbolRecord sym{};
            const bool hasSymbol = rec.symbolId != 0 && S_ReadSymbol(rec.symbolId, sym) != 0;
            m.SimSymbolName = hasSymbol ? KernelText(sym.name).left(15).trimmed() : QStringLiteral("none");
            m.SimSymbolId = rec.symbolId;
            if (optionPressed(w, 0)) {
                m.SimFunctionNumber = hasSymbol ? sym.simCode : 0;
                if (m.SimFunctionNumber == 0) {
                    w.EditMsgLine(shared::Msg(ctx, "No Simulation function attached to component ", "17305") +
                                  u' ' + m.SimSymbolName);
                    ctx.ui().beep();
                    return;
                }
                const QString named = componentName + u' ' + m.SimSymbolName;
                w.EditMsgLine(named);
                std::string text;
                m.SimParamCount = mm::MM_GetSimParamCount(m.ProbeRecord, text);
                if (m.SimParamCount == -1) {
                    ctx.ui().beep();
                    w.EditMsgLine(named + QStringLiteral(" .dll") + shared::Msg(ctx, " not found", "99963") +
                                  shared::Msg(ctx, " in ", "99762") + w.LibDir);
                    return;
                }
                if (m.SimParamCount == 0) {
                    ctx.ui().beep();
                    w.EditMsgLine(
                        named + shared::Msg(ctx, " is not properly added. Preprocess the circuit", "17299"));
                    return;
                }
                if (w.hooks().ShowParameterSetup) {
                    w.hooks().ShowParameterSetup(w);
                    markModified();
                } else {
                    w.EditMsgLine(shared::Msg(ctx, "Assign Parameters ", "17298 ").trimmed() +
                                  QStringLiteral(": not yet available"));
                }
            } else if (optionPressed(w, 1)) {
                mm::MM_SaveWork();
                w.EditMsgLine(m.SimSymbolName);
                if (!w.hooks().ShowFunctionEditor) {
                    w.EditMsgLine(shared::Msg(ctx, "Edit Simulation Function", "17297") +
                                  QStringLiteral(": not yet available"));
                    return;
                }
                // The editor makes its backup "@COPY@" itself and deletes it on every way out.
                w.hooks().ShowFunctionEditor(w);
                markModified();
            } else {
                ctx.ui().beep();
            }
            return;
        }
        case 1:
            enterSubCircuit(w, component);
            return;
        case 2:
        case 3:
        case 4:
        case 5:
        case 9: {
            bool any = false;
            const int32_t kind = placingKind(w, tool, any);
            if (!any || kind == 0) {
                // The test-point tool with only its multimeter option: the click takes the reading as zero.
                if (tool == 2 && optionPressed(w, 3) && AnalysisResultsPresent(m)) mm::MM_MultimeterPutNull();
                return;
            }
            m.ProbeRecord.kind = kind;
            m.ProbeRecord.index = -1;
            m.ProbeRecord.flags = component != 0 && entry > 0 ? 8 : 0;
            m.ProbeRecord.label.clear();
            s.scratch = TestPoint{};
            s.scratch.kind = kind;
            s.scratch.flags = 1;
            if (mm::MM_CheckTp(m.ProbeRecord) == 0) {
                if (tool == 5) {
                    int32_t dc = 0;
                    w.OpenDC(dc, 1);
                    DrawTestPoints(w, dc, 1);
                    G_CloseDC(dc, 1);
                }
                return;
            }
            s.scratch.label = compat::fromAnsi(QByteArray::fromStdString(m.ProbeRecord.label)).trimmed();
            if (tool == 4 || tool == 9) {
                // One marker of a kind per page: the old one's frame goes before the new one is placed.
                int32_t hit = -1;
                TestPoint old;
                int32_t dc = 0;
                if (FindTestPointOfKind(w, kind, hit, old)) {
                    w.OpenDC(dc, 1);
                    EraseTestPoint(w, dc, false, hit, old);
                    G_CloseDC(dc, 1);
                }
                DrawTestPointFrames(w, dc);
            }
            prepareTestPointLabel(w, x, y);
            // While the label is placed the Move tool's options turn and size it; the release selects the
            // placing tool again with its options as they were.
            keepOptionStates(w, tool);
            w.SelectFunctionTool(7);
            startPointerOperation(w, operationOfTool(tool));
            return;
        }
        case 6: {
            if (!w.TestPointValuesRecorded && !w.module().ResultsPresent) {
                ctx.ui().beep();
                return;
            }
            int32_t hit = -1;
            TestPoint tp;
            if (FindTestPointAt(w, x, y, hit, tp)) m.ProbeRecord.index = hit;
            if (const auto text = mm::MM_SaveTp(m.ProbeRecord)) {
                s.recordedText = QString::fromStdString(*text).trimmed();
                w.EditMsgLine(s.recordedText);
            }
            return;
        }
        case 7: {
            int32_t hit = -1;
            TestPoint tp;
            if (!FindTestPointAt(w, x, y, hit, tp)) return;
            s.hitIndex = hit;
            s.scratch = tp;
            s.scratch.flags |= 0x100;
            s.movingIndex = hit;
            // The view without the label (the repaint skips the one being moved): inverting its frame would
            // leave its text behind.
            w.RedrawView();
            startPointerOperation(w, OpMove);
            return;
        }
        case 8: {
            if (optionPressed(w, 0)) {
                w.view.BoxAnchorX = x;
                w.view.BoxAnchorY = y;
                startPointerOperation(w, OpBlockDelete);
                return;
            }
            int32_t hit = -1;
            TestPoint tp;
            if (!FindTestPointAt(w, x, y, hit, tp)) return;
            const QString question = shared::Msg(ctx, "Delete ", "99521") + TestPointClassName(w, tp.kind) +
                                     QStringLiteral(" ") + tp.label + QStringLiteral(" ?");
            if (ctx.ui().msgBox(question, 4 + 32, SimKernelErrorCaption(m)) != ui::Answer::Yes) return;
            int32_t dc = 0;
            w.OpenDC(dc, 1);
            EraseTestPoint(w, dc, true, hit, tp);
            G_CloseDC(dc, 1);
            markModified();
            w.RedrawView();
            return;
        }
        case 10: {
            int32_t hit = -1;
            TestPoint tp;
            if (!FindTestPointAt(w, x, y, hit, tp)) return;
            m.ProbeRecord.index = tp.index;
            if (!mm::MM_TpNetEntryInfo(m.ProbeRecord)) return;
            s.highlightNet = 0;
            s.highlightNode = 0;
            int32_t op = 0;
            if (m.ProbeRecord.component != 0) {
                // A marker on a pin shows that pin, found in the schematic's node view.
                const shared::NodeViewGuard nodes(0);
                int32_t net = 0;
                const int32_t node = N_FindCompEntry(m.ProbeRecord.component, m.ProbeRecord.entry, net);
                if (node == 0 || net == 0) return;
                s.highlightNet = net;
                s.highlightNode = node;
                op = OpPin;
            } else if (m.ProbeRecord.net != 0) {
                if (!s.netHighlight.begin(m.ProbeRecord.net)) return;
                s.highlightNet = m.ProbeRecord.net;
                op = OpNet;
            } else {
                return;
            }
            startPointerOperation(w, op);
            int32_t dc = 0;
            w.OpenDC(dc, 1);
            DrawProbeHighlight(w, dc, true);
            G_CloseDC(dc, 1);
            return;
        }
        default:
            return;
    }
}

namespace {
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

bool isLabelOperation(int32_t op) {
    return op == OpTestPoint || op == OpWaveform || op == OpReference || op == OpPreset || op == OpRefPoint ||
           op == OpMove;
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
    SetTestPointLabelBox(sc);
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

namespace {
// The multimeter follows the tool choice, except while the analysis window picks a sweep or Monte Carlo
// component (its kernel string is then "1").
void followToolChoice(SIMMAIN& w, bool multimeter) {
    for (const char* key : {"DCSWEEP", "MONTECARLO", "PARAMSWEEP"})
        if (shared::KernelString(QString::fromLatin1(key)).trimmed() != u"1") {
            mm::MM_MultiMeterDeactivate();
            SwitchMultimeter(w, multimeter);
        }
}
}  // namespace

bool AnalysisResultsPresent(const SimModule& m) {
    return m.BiasPointDone || m.TransientDone || m.SweepDone || m.ACSweepDone || m.MonteCarloDone ||
           m.SensitivityDone || m.FourierDone;
}

namespace {
QWidget* multimeterWindow() {
    for (QWidget* t : QApplication::topLevelWidgets())
        if (t->objectName() == u"Multimeter") return t;
    return nullptr;
}

// The multimeter beside the simulator window, where it hides neither the menus nor the view; it stays
// where the user moves it while it is shown.
void ShowMultimeter(SIMMAIN& w) {
    const QWidget* before = multimeterWindow();
    const bool shown = before && before->isVisible();
    mm::MM_MultimeterActive();
    QWidget* meter = multimeterWindow();
    if (!meter || shown) return;
    const QScreen* screen = w.screen() ? w.screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1 << 15, 1 << 15);
    const QRect work(w.ViewPicture->mapToGlobal(QPoint(0, 0)), w.ViewPicture->size());
    // Its outer frame goes there, title bar included, also while the window manager has not framed it yet.
    const bool framed = meter->frameGeometry() != meter->geometry();
    const QSize size = framed ? meter->frameGeometry().size()
                              : meter->size().grownBy(w.context().frameMargins.value_or(QMargins()));
    shared::SetWindowFrame(w.context(), *meter,
                           QRect(shared::BesideOwner(w.frameGeometry(), work, size, area), size));
}
}  // namespace

void SwitchMultimeter(SIMMAIN& w, bool on) {
    const SimModule& m = w.module();
    if (!AnalysisResultsPresent(m)) return;
    if (!on)
        mm::MM_MultiMeterDeactivate();
    else if (!m.AnalysisWindowOpen)
        ShowMultimeter(w);
}

void ProbeMultimeter(SIMMAIN& w, int32_t x, int32_t y) {
    SimModule& m = w.module();
    if (m.AnalysisWindowOpen || !AnalysisResultsPresent(m)) return;
    forms::Tool* tool = w.menus.functionTools[2];
    if (w.CurrentMenuGroup != 1 || !tool || !tool->checked() || !optionPressed(w, 3)) return;
    m.ProbeRecord.x = x;
    m.ProbeRecord.y = y;
    m.ProbeRecord.page = m.CurPageId;
    m.ProbeRecord.pickDistance = std::max(w.view.PickDistance, w.view.ViewZoom * 4);
    m.ProbeRecord.window = &w;
    mm::MM_MultimeterPutValue(m.ProbeRecord);
}

void FunctionToolChosen(SIMMAIN& w, int tool) {
    followToolChoice(w, tool == 2 && optionPressed(w, 3));
}

void OptionToolChosen(SIMMAIN& w, int option) {
    shared::ModuleContext& ctx = w.context();
    forms::Tool* t = option >= 0 && option <= 10 ? w.menus.optionTools[size_t(option)] : nullptr;
    if (!t) return;
    const int tool = w.menus.sets[size_t(w.CurrentMenuGroup)].ActiveTool;
    if (option == 10) {
        // The end of a placement selects the placing tool again, which makes new option tools.
        CancelPointerOperation(w);
        if (forms::Tool* cancel = w.menus.optionTools[10]) cancel->setChecked(false);
        return;
    }
    // A label being placed or moved turns or takes the default size at once; a turn or size by the pointer
    // follows the next moves.
    if (t->checked() && isLabelOperation(w.PointerOperation))
        TrackPointerOperation(w, w.view.LastPointX, w.view.LastPointY, false);
    if (t->checked()) followToolChoice(w, tool == 2 && option == 3);
    // Options of one group press one another out.
    const int group = t->groupNumber();
    if (group != 0 && t->checked())
        for (size_t o = 0; o < w.menus.optionTools.size(); ++o)
            if (int(o) != option && w.menus.optionTools[o] &&
                w.menus.optionTools[o]->groupNumber() == group) {
                w.menus.optionTools[o]->setChecked(false);
                if (tool >= 0 && tool <= 10)
                    w.menus.sets[size_t(w.CurrentMenuGroup)].Tools[size_t(tool)].Options[o].Pressed = 0;
            }
    if (tool == 8 && option == 1 && t->checked()) {
        t->setChecked(false);
        if (ctx.ui().msgBox(shared::Msg(ctx, "Delete All Testpoints", "1792") + QStringLiteral(" ?"), 4 + 32,
                            w.module().FunctionSetCaption) != ui::Answer::Yes)
            return;
        mm::MM_DeleteAllTp();
        markModified();
        int32_t dc = 0;
        DrawTestPointFrames(w, dc);
        w.RedrawView();
    }
    if (tool == 1 && option == 0 && t->checked()) {
        t->setChecked(false);
        w.menus.sets[size_t(w.CurrentMenuGroup)].Tools[1].Options[0].Pressed = 0;
        // Going up refreshes the window, which makes its option tools anew: `t` is gone afterwards.
        LeaveSubCircuit(w);
        return;
    }
    // The tool table keeps the option's state for the next choice of the tool.
    if (tool >= 0 && tool <= 10)
        w.menus.sets[size_t(w.CurrentMenuGroup)].Tools[size_t(tool)].Options[size_t(option)].Pressed =
            t->checked() ? -1 : 0;
}

// ---- value files ------------------------------------------------------------------------------------------

void SaveTestPointFile(SIMMAIN& w) {
    shared::ModuleContext& ctx = w.context();
    if (!w.TestPointValuesRecorded && !w.module().ResultsPresent) {
        ctx.ui().beep();
        w.EditMsgLine(shared::Msg(ctx, "No Recorded Test Point values to Save", "17297"));
        return;
    }
    ui::FileDialogRequest r;
    r.kind = ui::FileDialogRequest::Kind::Save;
    r.defaultExt = QStringLiteral("TPS");
    r.filter = QStringLiteral("Block files(*.TPS)|*.TPS");
    r.title = shared::Msg(ctx, "Save Recorded Test Point values", "17249");
    r.initialFolder = w.JobDir;
    r.fileName = QStringLiteral("Untitled");
    // The file is written here: it need not exist yet.
    r.flags = ui::cdl::OverwritePrompt | ui::cdl::HideReadOnly | ui::cdl::PathMustExist;
    const auto name = ctx.ui().fileDialog(r);
    if (!name || name->isEmpty()) return;
    if (mm::MM_TestpointSave(QDir::toNativeSeparators(*name).toStdString()) == 0)
        w.EditMsgLine(shared::Msg(ctx, "Save of ", "991131") + *name + shared::Msg(ctx, " failed", "99680"));
}

void AppendTestPointFile(SIMMAIN& w) {
    shared::ModuleContext& ctx = w.context();
    ui::FileDialogRequest r;
    r.kind = ui::FileDialogRequest::Kind::Open;
    r.defaultExt = QStringLiteral("TPS");
    r.filter = QStringLiteral("Block files(*.TPS)|*.TPS");
    r.title = shared::Msg(ctx, "Open Test Point Values Record File for append", "17248");
    r.initialFolder = w.JobDir;
    r.flags = ui::cdl::HideReadOnly | ui::cdl::PathMustExist | ui::cdl::FileMustExist;
    const auto name = ctx.ui().fileDialog(r);
    if (!name || name->isEmpty()) return;
    mm::MM_TestpointOpen(QDir::toNativeSeparators(*name).toStdString());
}

}  // namespace oxl::mixsim
