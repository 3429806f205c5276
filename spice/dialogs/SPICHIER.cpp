// The editor's side of the sub-sheet assignment dialog: its host and its entry in the dialog launcher.
#include "spice/dialogs/SPICHIER.h"

#include <QObject>

#include "oxlkrn/kernel.h"
#include "spice/data/kernel_errors.h"
#include "spice/dialogs/dialog_show.h"
#include "spice/window/SPICMAIN.h"

namespace oxl::spice {

namespace {

// The request of the editor's one open SPICHIER and the editor as its host; a child of the editor window.
class HierAssignSession : public QObject, public designinfo::HierAssignHost {
public:
    HierAssignSession(QObject* parent, shared::ModuleContext& ctx, SpiceModule& m)
        : QObject(parent), ctx_(ctx), m_(m) {
        setObjectName(QStringLiteral("HierAssignSession"));
    }
    HierAssignRequest Request;

    shared::ModuleContext& context() override { return ctx_; }
    shared::FamilyModule& familyModule() override { return m_; }
    void ShowKernelError(int code, const QString& text) override {
        spice::ShowKernelError(ctx_, m_, code, text);
    }

private:
    shared::ModuleContext& ctx_;
    SpiceModule& m_;
};

}  // namespace

void RegisterHierarchyDialog(SPICMAIN& editor, SpiceModule& m) {
    auto* session =
        editor.findChild<HierAssignSession*>(QStringLiteral("HierAssignSession"), Qt::FindDirectChildrenOnly);
    if (!session) session = new HierAssignSession(&editor, editor.context(), m);
    editor.Dialogs.add(QStringLiteral("SPICHIER"), [session](SPICMAIN& ed) -> forms::FormBase* {
        ed.ChosenCircuit = 0;
        ed.AssignmentChanged = false;
        if (ed.AssignComponent == 0 || DB_CurHier() < 1) return nullptr;
        session->Request = HierAssignRequest{ed.AssignComponent, ed.ChangeAssignment, 0};
        SPICHIER& f = LoadFreshDialog<SPICHIER>(ed.context(), *session, session->Request);
        SPICMAIN* editorPtr = &ed;
        f.resultChanged = [editorPtr](int32_t result, bool changed) {
            editorPtr->ChosenCircuit = result;
            if (changed) editorPtr->AssignmentChanged = true;
        };
        return &f;
    });
}

}  // namespace oxl::spice
