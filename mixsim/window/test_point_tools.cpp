#include "mixsim/window/test_points.h"

#include <QApplication>
#include <QScreen>
#include <algorithm>
#include <span>
#include <tuple>

#include "mixsim/window/SIMMAIN.h"
#include "mixsim/window/sim_errors.h"
#include "mixsim/window/test_point_internal.h"
#include "oxlkrn/draw.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/engines/mixsim/oxlsim.h"
#include "platform/forms/registry.h"
#include "platform/ui/interaction.h"
#include "shared/designinfo/SPICHIER.h"
#include "shared/family/design_context.h"
#include "shared/family/hier_stack.h"
#include "shared/modal.h"
#include "shared/module_context.h"
#include "shared/modwin/modwin.h"
#include "shared/modwin/scope_guards.h"
#include "shared/modwin/screen_clamp.h"
#include "shared/services/help.h"
#include "shared/services/module_state.h"
#include "shared/spicedata/hierarchy.h"

namespace oxl::mixsim {

using shared::KernelText;

namespace {

// The kind of a placing tool from its pressed options (the last pressed in order wins); 0 when none of the
// tested options is pressed.
int32_t placingKind(SIMMAIN& w, int tool, bool& anyPressed) {
    static const int32_t testPoint[] = {0x4080, 0x4120, 0x4240};
    static const int32_t waveform[] = {0x480, 0x520, 0x640};
    static const int32_t reference[] = {0x800, 0x802, 0x801, 0x803, 0x804, 0x825, 0x805, 0x826, 0x806, 0x827};
    static const int32_t preset[] = {0x104F, 0x104C, 0x1048, 0x1046, 0x1045, 0x1041, 0x104D};
    // A tool's kinds by option, and how many options are tested (the waveform tool's fourth has no kind).
    struct Placing {
        int tool;
        std::span<const int32_t> kinds;
        int tested;
    };
    static const Placing placings[] = {
        {2, testPoint, 3}, {3, waveform, 4}, {4, reference, 10}, {5, preset, 7}};
    if (tool == 9) {
        anyPressed = true;
        return kRefPointKind;
    }
    anyPressed = false;
    int32_t kind = 0;
    for (const Placing& p : placings) {
        if (p.tool != tool) continue;
        for (int o = 0; o < p.tested; ++o)
            if (optionPressed(w, o)) {
                anyPressed = true;
                if (size_t(o) < p.kinds.size()) kind = p.kinds[size_t(o)];
            }
    }
    return kind;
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

// The component under a design point and its hit entry; 0 when none.
int32_t coverComponent(SIMMAIN& w, int32_t x, int32_t y, int32_t& entry) {
    entry = 0;
    const int32_t distance = std::max(w.view.PickDistance, w.view.ViewZoom * 4);
    return C_CoverComponent(x, y, distance, entry, 0, 0, 0);
}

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
    // Entry 0 is the current circuit; entry 1 the descent into it. At the top there is nowhere to go.
    if (m.HierStack.size() < 2) {
        w.context().ui().beep();
        return false;
    }
    const shared::HierStackEntry top = m.HierStack[1];
    // The parent by the family's stack rule: its exact name, else the 15-character prefix decided by the
    // component the record holds.
    const int32_t parent = shared::FindStackHierarchy(top);
    if (parent <= 0) return false;
    shared::PopHierStack(m, status);
    if (status != 0) {
        w.context().ui().beep();
        return false;
    }
    DB_ChangePageDispl(m.CurPageId, w.view.ViewOriginX, w.view.ViewOriginY, 1, w.view.ViewZoom);
    if (DB_SetCurHier(parent) == 0) return false;
    // What could be undone belongs to the circuit left.
    MakeHeap(1, 0);
    MakeHeap(2, 0);
    MakeHeap(3, 0);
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
    // The analysis set-up open and no pick of its own waiting: the tools rest until it closes.
    if (m.AnalysisWindowOpen) {
        ctx.ui().beep();
        return;
    }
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
            StartPointerOperation(w, operationOfTool(tool));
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
            StartPointerOperation(w, OpMove);
            return;
        }
        case 8: {
            if (optionPressed(w, 0)) {
                w.view.BoxAnchorX = x;
                w.view.BoxAnchorY = y;
                StartPointerOperation(w, OpBlockDelete);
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
            StartPointerOperation(w, op);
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
    shared::ShowContextHelp(w.context(), 11, w.CurrentMenuGroup, tool + 1, 0);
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
    if (t->checked()) shared::ShowContextHelp(ctx, 11, w.CurrentMenuGroup, tool + 1, option + 1);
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
    // Up to the parent circuit and deleting every test point are commands: never while another module is
    // busy (the check names it), and only among the circuit tools.
    const bool command =
        t->checked() && w.CurrentMenuGroup == 1 && ((tool == 8 && option == 1) || (tool == 1 && option == 0));
    if (command) {
        int busy = 0;
        QString busyCaption;
        shared::CheckAppsBusy(ctx, busy, busyCaption);
        if (busy != 0) {
            t->setChecked(false);
            w.menus.sets[size_t(w.CurrentMenuGroup)].Tools[size_t(tool)].Options[size_t(option)].Pressed = 0;
            return;
        }
    }
    if (command && tool == 8) {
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
    if (command && tool == 1) {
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

}  // namespace oxl::mixsim
