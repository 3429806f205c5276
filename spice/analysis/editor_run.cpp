/*
 * Connects analysis runs to the schematic editor: it supplies the callbacks through which a run
 * shows its console, locks the windows, names signals and hands curves to the waveform viewer.
 * InstallAnalysisLookups sets up the shared lookups that translate nets and elements into the
 * engine's names. For a run, ShowSpiceConsole prepares the console first and EditorRunServices
 * then bundles it with the editor's callbacks. Locking goes through SetEditorEnabledForRun,
 * whether an analysis or a line typed into the console starts the work. The callbacks keep plain
 * pointers, so the editor, context, module and console must outlive them.
 */
#include "spice/analysis/editor_run.h"
#include "shared/spicedata/statements.h"

#include <QApplication>

#include "oxlkrn/component_reads.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/forms/registry.h"
#include "platform/shr/waveform.h"
#include "platform/ui/interaction.h"
#include "shared/modwin/scope_guards.h"
#include "shared/services/help.h"
#include "shared/services/module_state.h"
#include "shared/spicedata/netlist.h"
#include "shared/spicedata/spice_tag.h"
#include "spice/analysis/SPICTEMP.h"
#include "spice/data/hier_stack.h"
#include "spice/data/kernel_errors.h"
#include "spice/tools/subckt_nodes.h"
#include "spice/window/SPICMAIN.h"

namespace oxl::spice {

spicedata::ViewerPort EditorViewerPort(shared::ModuleContext& ctx) {
    spicedata::ViewerPort port;
    shared::ModuleContext* c = &ctx;
    // The viewer is started only when it is not loaded yet. The result is true in both cases, so
    // it does not tell whether the start worked.
    port.ensureWaveformViewer = [c] {
        if (!shared::IsModuleLoaded(*c, QStringLiteral("O2KDIAGR")))
            shared::ActivateOrStartApp(*c, QStringLiteral("O2KDIAGR"), 0);
        return true;
    };
    port.publishResults = [](const shr::WaveformResult& r) {
        shr::WaveformData data;
        data.setSource(r.source);
        data.setAnalysisType(r.analysisType);
        data.setDataSetName(r.dataSetName);
        data.setCurves(r.curves);
        data.publish();
    };
    port.sendCommand = [c](const QString& target, const QString& command) {
        if (c->mainWindow) c->mainWindow->AP_SendCmd(target, command);
    };
    // A viewer that is already loaded gets the path in a command, while one that is not is started
    // with the path as its argument. False means there is no main window to carry out either.
    port.showTextFile = [c](const QString& path) {
        if (!c->mainWindow) return false;
        if (shared::IsModuleLoaded(*c, QStringLiteral("O2KSPCVR")))
            c->mainWindow->AP_SendCmd(QStringLiteral("O2KSPCVR"), QStringLiteral("O2KSPCVR,NF,") + path);
        else
            c->mainWindow->AP_Shell(QStringLiteral("O2KSPCVR"), 0, path);
        return true;
    };
    return port;
}

// Finds the name the engine uses for a net of the current circuit. Stack entry 0 is the current
// circuit and the last entry the top one. While the net is a port, the climb replaces it with the
// net on the parent's matching pin. Any step that fails ends the climb, leaving the number and
// level reached so far.
void ResolveNetBelowStack(const SpiceModule& m, int32_t net, QString& path, int32_t& number) {
    number = net;
    const size_t levels = m.HierStack.size();
    const shared::NodeViewGuard schematicNodes(0);  // the nets as the netlist writer reads them
    // The climb switches the kernel's current circuit and may change the ground net, so both are
    // kept here and put back after the loop. Exits inside the loop must stay breaks: a return
    // would skip the restore.
    const int32_t keep = DB_CurHier(), keepGround = spicedata::GroundNet();
    size_t level = 0;  // the stack entry whose circuit holds `number`
    // A port of a subcircuit is no node of the instance: the engine knows it by the parent's net.
    while (level + 1 < levels && number != 0) {
        // At level 0 the circuit already open is used; only the levels above it are looked up from
        // their stack entries.
        const int32_t circuit = level == 0 ? keep : shared::FindStackHierarchy(m.HierStack[level]);
        if (circuit <= 0 || DB_SetCurHier(circuit) == 0) break;
        if (number == spicedata::FindGroundNet()) {
            number = 0;  // a subcircuit's ground is the engine's node 0
            break;
        }
        int32_t status = 1;
        std::vector<spicedata::SubcircuitNode> ports;
        spicedata::ReadSubcircuitNodes(status, ports);
        // Ports count from 1, and 0 means the net is not a port. A failed read is treated the same
        // way, so the net is then taken as internal to this circuit.
        const int32_t port = status == 0 ? FindSubcircuitNode(ports, number) : 0;
        if (port == 0) break;
        const shared::HierStackEntry& parent = m.HierStack[level + 1];
        const int32_t parentCircuit = shared::FindStackHierarchy(parent);
        if (parentCircuit <= 0 || DB_SetCurHier(parentCircuit) == 0) break;
        spicedata::SpiceDefinition def;
        std::vector<spicedata::NodeDefinition> nodes;
        if (spicedata::ReadComponentSpiceDef(parent.CompId, def, nodes) != 0 || size_t(port) >= nodes.size())
            break;
        int32_t entry = nodes[size_t(port)].Entry, outer = 0;
        // Reads which net the instance's pin is wired to in the parent. This works on the current
        // circuit, so the switch to the parent above has to come first.
        if (entry == 0 || N_ReadCompNets(parent.CompId, 1, &entry, &outer) == 0 || outer == 0) break;
        number = outer;
        ++level;
        // The parent's ground is node 0 too.
        if (level + 1 == levels && number == spicedata::FindGroundNet()) number = 0;
    }
    DB_SetCurHier(keep);
    spicedata::GroundNet() = keepGround;
    path.clear();
    // Names the instances from the top circuit down to the one holding the net. With component
    // numbers {0, 7, 3} in entries 0 to 2, a net that stays at level 0 gets "3:7:", one that
    // climbed a level gets "3:", and one that reached the top gets an empty path.
    for (size_t i = levels; i-- > level + 1;) path += QString::number(m.HierStack[i].CompId) + u':';
}

void InstallAnalysisLookups(SpiceModule& m) {
    SpiceModule* mod = &m;
    // Below the stack only while it holds (the preprocessing report found its top circuit).
    spicedata::HierarchyPrefixProvider() = [mod](bool lead) {
        return mod->NominalHier > 0 ? shared::HierarchyPathPrefix(*mod, lead ? 1 : 0) : QString();
    };
    spicedata::NominalCircuitProvider() = [mod] { return mod->NominalHier; };
    spicedata::StackNetProvider() = [mod](int32_t net, QString& path, int32_t& number) {
        // Without a nominal circuit the caller's path and number are left exactly as they came in.
        if (mod->NominalHier > 0) ResolveNetBelowStack(*mod, net, path, number);
    };
    // The record readers keep a source or an instance parameter of an output list only when the design
    // still has it.
    spicedata::DesignLookups lookups;
    lookups.elementLetter = [](int32_t component) {
        KComponentRecord rec;
        if (C_Component(component) == 0 || C_ReadComponent(component, rec) <= 0) return QString();
        int32_t status = 1;
        SpiceTagRec tag;
        ReadSymbolSpiceTag(status, rec.symbolId, tag);
        return status == 0 ? tag.Kind.trimmed() : QString();
    };
    // A parameter may be listed by its engine keyword or by its display name, so either one
    // matches, without regard to case. Here k counts from 0, so FirstParam itself is the first row
    // tried.
    lookups.hasInstanceParam = [](int32_t component, const QString& name) {
        spicedata::SpiceDefinition def;
        std::vector<spicedata::NodeDefinition> nodes;
        if (spicedata::ReadComponentSpiceDef(component, def, nodes) != 0) return false;
        const auto& t = spicedata::ProfileTables();
        for (int32_t k = 0; k < def.ParamCount; ++k) {
            const auto* p = spicemodels::row(t.ElementParamDefs, def.FirstParam + k);
            if (p && (p->Text5.trimmed().compare(name, Qt::CaseInsensitive) == 0 ||
                      p->Name.trimmed().compare(name, Qt::CaseInsensitive) == 0))
                return true;
        }
        return false;
    };
    spicedata::SetDesignLookups(std::move(lookups));
}

void SetEditorEnabledForRun(SPICMAIN& editor, shared::ModuleContext& ctx, SpiceModule& m, SPICEXES& console,
                            bool on) {
    // While the engine runs and its results are handed over (the windows' events served on the way), a
    // close of the editor or the console is refused with the reason, another run is refused, and the
    // published busy value lets the main window and the other modules see the run.
    editor.RunBusy = !on;
    m.Busy = !on;
    console.holdForRun(!on);
    shared::PublishModuleState(ctx, -1, on ? 0 : -1);
    editor.setEnabled(on);
    if (on)
        QApplication::restoreOverrideCursor();
    else
        QApplication::setOverrideCursor(Qt::WaitCursor);
    // RunEnded comes last, when the busy flags, the console hold and the cursor have all been
    // released, so whatever it starts finds the editor free.
    if (on) editor.RunEnded();
}

SPICEXES& ShowSpiceConsole(SPICMAIN& editor, shared::ModuleContext& ctx, SpiceModule& m) {
    SPICEXES& console = ctx.forms().load<SPICEXES>(ctx);
    {
        SPICMAIN* e = &editor;
        shared::ModuleContext* c = &ctx;
        SpiceModule* mod = &m;
        SPICEXES* con = &console;
        // Lines typed into the console run in the editor's engine and module as its own analyses do: a
        // close of the editor meanwhile would take the running console with it.
        console.holdEditor = [e, c, mod, con](bool hold) {
            SetEditorEnabledForRun(*e, *c, *mod, *con, !hold);
        };
    }
    console.runState = &RunState(m);
    console.viewer = EditorViewerPort(ctx);
    shared::ModuleContext* c = &ctx;
    // The result is passed back so that the caller learns whether the claim succeeded.
    console.setDiagramBusy = [c](bool claim) { return shared::SetDiagramBusy(*c, claim ? 1 : 0); };
    console.workFolder = spicedata::Folders().Work;
    // A minimised console comes back as it was before (a maximised one maximised).
    QWidget& window = console;
    if (window.windowState() & Qt::WindowMinimized)
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    console.show();
    console.raise();
    return console;
}

AnalysisRunServices EditorRunServices(SPICMAIN& editor, shared::ModuleContext& ctx, SpiceModule& m,
                                      SPICEXES& console) {
    AnalysisRunServices s;
    shared::ModuleContext* c = &ctx;
    SpiceModule* mod = &m;
    SPICMAIN* e = &editor;
    SPICEXES* con = &console;
    // The design name, and LogicWaveform further down, are copied as they are now, while most of
    // the other members are callbacks evaluated later. Build a new set for each run so that these
    // copies are current.
    s.DesignName = m.DesignName;
    s.console = &console;
    s.kernelError = [c, mod](int32_t code, const QString& text) { ShowKernelError(*c, *mod, code, text); };
    s.statusText = [e](const QString& t) { e->ShowStatusMessage(t); };
    s.message = [c](const char* english, const char* number) { return shared::Msg(*c, english, number); };
    s.messageBox = [c](const QString& t) {
        c->ui().msgBox(t, ui::mb::Exclamation | ui::mb::SystemModal, QStringLiteral("Oxlen 2000"));
    };
    s.setEditorEnabled = [e, mod, c, con](bool on) { SetEditorEnabledForRun(*e, *c, *mod, *con, on); };
    s.beep = [] { QApplication::beep(); };
    s.setDiagramBusy = [c](bool claim) { return shared::SetDiagramBusy(*c, claim ? 1 : 0); };
    s.viewer = EditorViewerPort(ctx);
    // Object 0 and an object without a name both give an empty string. The helper is copied into
    // the two lookups below, so it may go out of scope here.
    auto name = [](int32_t object) {
        const char* n = object ? O_GetName(object) : nullptr;
        return n ? compat::fromAnsi(QByteArray(n)) : QString();
    };
    s.signalOptions.netName = [name](int32_t net) { return name(N_Net(net)); };
    s.signalOptions.componentName = [name](int32_t comp) { return name(C_Component(comp)); };
    s.redrawMarks = [e] { e->RequestRedraw(); };
    s.LogicWaveform = RunState(m).EventDataAsLogic != 0;
    return s;
}

QString SchematicPickName(int32_t mode, int32_t x, int32_t y, int32_t distance) {
    auto name = [](int32_t object) {
        const char* n = object ? O_GetName(object) : nullptr;
        return n ? compat::fromAnsi(QByteArray(n)) : QString();
    };
    // Modes 2 to 4 try an element first, and mode 3 accepts only one with letter V. An element
    // named VIN with number 12 and letter V gives "VIN [V12]". When no element fits, these modes
    // go on to the net under the point, which is the only thing mode 1 looks for.
    if (mode == 2 || mode == 3 || mode == 4) {
        int32_t entry = 0;
        const int32_t comp = C_CoverComponent(x, y, distance, entry, 0, 0, 0);
        const QString letter = comp ? spicedata::SourceLetter(comp) : QString();
        if (!letter.isEmpty() && (mode != 3 || letter == u"V"))
            return name(C_Component(comp)).trimmed() + QStringLiteral(" [") + letter + QString::number(comp) +
                   u']';
    }
    if (mode < 1 || mode > 4) return QString();
    const int32_t branch = B_CoverBranch(x, y, distance, 0, 0, 0, 0);
    KBranchRecord rec;
    if (branch == 0 || B_ReadBranch(branch, rec) <= 0 || rec.netOrBus == 0) return QString();
    return name(N_Net(rec.netOrBus));
}

void ShowTemperatureDialog(SPICMAIN& editor, shared::ModuleContext& ctx, SpiceModule& m) {
    shared::ShowContextHelp(ctx, 6, 3, 0, 0);
    // Unloading an old dialog makes the new one run its Form_Load, so the list shown is read from
    // the design again.
    if (SPICTEMP* old = ctx.forms().find<SPICTEMP>()) ctx.forms().unload(*old);
    SPICTEMP& dialog = ctx.forms().load<SPICTEMP>(ctx, m);
    editor.ShowDialogAtMain(dialog);
}

}  // namespace oxl::spice
