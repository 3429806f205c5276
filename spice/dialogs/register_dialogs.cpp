// The element and set-up dialogs in the editor's dialog launcher.
#include "spice/dialogs/register_dialogs.h"

#include <QObject>

#include "oxlkrn/kernel.h"
#include "shared/spicedata/netlist.h"
#include "shared/spicedata/subindex.h"
#include "spice/data/kernel_errors.h"
#include "spice/dialogs/SPICDBRG.h"
#include "spice/dialogs/SPICDIRS.h"
#include "spice/dialogs/SPICELEDT.h"
#include "spice/dialogs/SPICESUB.h"
#include "spice/dialogs/SPICIPED.h"
#include "spice/dialogs/SPICSNET.h"
#include "spice/dialogs/dialog_show.h"
#include "spice/window/SPICMAIN.h"

namespace oxl::spice {

namespace {

// What the launched dialogs work on; a child of the editor window, so it lives as long as the window.
class SpiceDialogSession : public QObject {
public:
    SpiceDialogSession(QObject* parent, SpiceModule& m) : QObject(parent), m(m) {
        setObjectName(QStringLiteral("SpiceDialogSession"));
    }
    SpiceModule& m;
    ElementEdit Element;
    AssignEdit Assign;
    spicedata::InsertedBridges Bridges;
    SubcircuitNodesEdit SubNodes;
};

SpiceDialogSession* sessionOf(SPICMAIN& editor) {
    return editor.findChild<SpiceDialogSession*>(QStringLiteral("SpiceDialogSession"),
                                                 Qt::FindDirectChildrenOnly);
}

}  // namespace

void RegisterSpiceDialogs(SPICMAIN& editor, SpiceModule& m) {
    if (!sessionOf(editor)) new SpiceDialogSession(&editor, m);
    SpiceDialogRegistry& reg = editor.Dialogs;
    reg.add(QStringLiteral("SPICIPED"), [](SPICMAIN& ed) -> forms::FormBase* {
        SpiceDialogSession* s = sessionOf(ed);
        if (!s) return nullptr;
        shared::ModuleContext& ctx = ed.context();
        s->Element = ElementEdit{};
        if (!ed.PickedComponent) return nullptr;  // no component picked: nothing to edit
        if (!LoadElementData(ed.PickedComponent, s->Element)) {
            // A component without a SPICE element cannot take instance parameters.
            ShowKernelError(ctx, s->m, 131, s->Element.ComponentName);
            return nullptr;
        }
        SPICIPED& f = LoadFreshDialog<SPICIPED>(ctx, ctx, s->m, s->Element);
        ed.InstanceParamsChanged = false;
        f.acceptedFlag = &ed.InstanceParamsChanged;
        return &f;
    });
    // A library subcircuit for the picked component alone; its nodes are checked in SPICELEDT next.
    reg.add(QStringLiteral("SPICESUB"), [](SPICMAIN& ed) -> forms::FormBase* {
        SpiceDialogSession* s = sessionOf(ed);
        if (!s || !ed.PickedComponent) return nullptr;
        shared::ModuleContext& ctx = ed.context();
        s->Assign = AssignEdit{};
        if (!LoadAssignData(ed.PickedComponent, s->Assign)) {
            ShowKernelError(ctx, s->m, 23, s->Assign.ComponentName);
            return nullptr;
        }
        s->Assign.OneComponent = true;
        SPICESUB& f = LoadFreshDialog<SPICESUB>(ctx, ctx, s->m, s->Assign);
        ed.DialogAccepted = false;
        f.acceptedFlag = &ed.DialogAccepted;
        return &f;
    });
    reg.add(QStringLiteral("SPICELEDT"), [](SPICMAIN& ed) -> forms::FormBase* {
        SpiceDialogSession* s = sessionOf(ed);
        if (!s) return nullptr;
        shared::ModuleContext& ctx = ed.context();
        if (!ed.PickedComponent) return nullptr;  // no component picked: nothing to assign
        // After SPICESUB the subcircuit it picked for this component is what the nodes are checked for.
        const bool picked =
            ed.LibrarySubcircuitMode && s->Assign.OneComponent && s->Assign.ComponentId == ed.PickedComponent;
        if (!picked) {
            s->Assign = AssignEdit{};
            if (!LoadAssignData(ed.PickedComponent, s->Assign)) {
                ShowKernelError(ctx, s->m, 23, s->Assign.ComponentName);
                return nullptr;
            }
        }
        SPICELEDT& f = LoadFreshDialog<SPICELEDT>(ctx, ctx, s->m, s->Assign);
        ed.DialogAccepted = false;
        f.acceptedFlag = &ed.DialogAccepted;
        return &f;
    });
    reg.add(QStringLiteral("SPICDBRG"), [](SPICMAIN& ed) -> forms::FormBase* {
        SpiceDialogSession* s = sessionOf(ed);
        if (!s) return nullptr;
        shared::ModuleContext& ctx = ed.context();
        int32_t status = 1;
        s->Bridges = spicedata::InsertedBridges{};
        spicedata::ReadInsertedBridges(status, s->Bridges);
        return &LoadFreshDialog<SPICDBRG>(ctx, ctx, s->m, s->Bridges);
    });
    reg.add(QStringLiteral("SPICDIRS"), [](SPICMAIN& ed) -> forms::FormBase* {
        SpiceDialogSession* s = sessionOf(ed);
        if (!s) return nullptr;
        shared::ModuleContext& ctx = ed.context();
        SPICDIRS& f = LoadFreshDialog<SPICDIRS>(ctx, ctx, s->m);
        f.onSubcircuitFolderChanged = [] {
            int32_t status = 1;
            std::vector<spicedata::SubcircuitIndexRec> index;
            spicedata::BuildSubcircuitIndex(status, spicedata::Folders().Subcircuits, true, index);
        };
        return &f;
    });
    // Modeless beside the editor, which hands it the nets clicked in the drawing while it is loaded.
    reg.add(QStringLiteral("SPICSNET"), [](SPICMAIN& ed) -> forms::FormBase* {
        SpiceDialogSession* s = sessionOf(ed);
        if (!s || DB_CurHier() < 1) return nullptr;
        shared::ModuleContext& ctx = ed.context();
        s->SubNodes = SubcircuitNodesEdit{};
        SPICSNET& f = LoadFreshDialog<SPICSNET>(ctx, ctx, s->m, s->SubNodes);
        SPICMAIN* editor = &ed;
        f.finished = [editor, s](bool accepted) {
            shared::ModuleContext& c = editor->context();
            for (const char* menu : {"M_Edit", "M_File", "M_Preprocess", "M_Sim"})
                if (forms::Tool* t = editor->atvOXLSpice->findTool(QString::fromLatin1(menu)))
                    t->setEnabled(true);
            if (SPICSNET* open = c.forms().find<SPICSNET>()) c.forms().unload(*open);
            if (!accepted) return;
            ApplySubcircuitNodes(c, s->m, s->SubNodes);
            // Renumbered or removed tags show at once.
            editor->RequestRedraw();
        };
        return &f;
    });
}

}  // namespace oxl::spice
