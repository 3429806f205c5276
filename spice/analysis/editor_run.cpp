#include "spice/analysis/editor_run.h"
#include "spice/data/statements.h"

#include <QApplication>

#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/forms/registry.h"
#include "platform/shr/waveform.h"
#include "platform/ui/interaction.h"
#include "shared/services/help.h"
#include "shared/services/module_state.h"
#include "spice/analysis/SPICTEMP.h"
#include "spice/data/kernel_errors.h"
#include "spice/data/netlist.h"
#include "spice/data/spice_tag.h"
#include "spice/window/SPICMAIN.h"

namespace oxl::spice {

spicedata::ViewerPort EditorViewerPort(shared::ModuleContext& ctx) {
    spicedata::ViewerPort port;
    shared::ModuleContext* c = &ctx;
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

void InstallAnalysisLookups(SpiceModule& m) {
    SpiceModule* mod = &m;
    spicedata::HierarchyPrefixProvider() = [mod](bool lead) {
        QString out;
        for (size_t i = mod->HierStack.size(); i-- > 1;)
            out += QString::number(mod->HierStack[i].CompId) + u':';
        if (!out.isEmpty() && lead) out.prepend(u':');
        return out;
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

SPICEXES& ShowSpiceConsole(shared::ModuleContext& ctx, SpiceModule& m) {
    SPICEXES& console = ctx.forms().load<SPICEXES>(ctx);
    console.runState = &RunState(m);
    console.viewer = EditorViewerPort(ctx);
    shared::ModuleContext* c = &ctx;
    console.setDiagramBusy = [c](bool claim) { return shared::SetDiagramBusy(*c, claim ? 1 : 0); };
    console.workFolder = spicedata::Folders().Work;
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
    s.DesignName = m.DesignName;
    s.console = &console;
    s.kernelError = [c, mod](int32_t code, const QString& text) { ShowKernelError(*c, *mod, code, text); };
    s.statusText = [e](const QString& t) { e->ShowStatusMessage(t); };
    s.messageBox = [c](const QString& t) {
        c->ui().msgBox(t, ui::mb::Exclamation | ui::mb::SystemModal, QStringLiteral("Oxlen 2000"));
    };
    s.setEditorEnabled = [e](bool on) {
        e->setEnabled(on);
        if (on)
            QApplication::restoreOverrideCursor();
        else
            QApplication::setOverrideCursor(Qt::WaitCursor);
    };
    s.beep = [] { QApplication::beep(); };
    s.setDiagramBusy = [c](bool claim) { return shared::SetDiagramBusy(*c, claim ? 1 : 0); };
    s.viewer = EditorViewerPort(ctx);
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
    if (SPICTEMP* old = ctx.forms().find<SPICTEMP>()) ctx.forms().unload(*old);
    SPICTEMP& dialog = ctx.forms().load<SPICTEMP>(ctx, m);
    editor.ShowDialogAtMain(dialog);
}

}  // namespace oxl::spice
