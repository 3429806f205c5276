#pragma once
// The modal show of the SPICE editor's dialogs and their help key.
#include <utility>

#include "o2kspced_export.h"
#include "platform/forms/registry.h"
#include "shared/module_context.h"

namespace oxl::spice {

// F1 with Ctrl shows the help topic.
void HelpKeyUp(shared::ModuleContext& ctx, int keyCode, int shift);

// Loads a fresh F (an open one is unloaded first), for a modal show by ShowDialogAtEditor.
template <class F, class... Args>
F& LoadFreshDialog(shared::ModuleContext& ctx, Args&&... args) {
    if (F* old = ctx.forms().find<F>()) ctx.forms().unload(*old);
    return ctx.forms().load<F>(std::forward<Args>(args)...);
}

// Shows the form modally at the editor window's lower-right corner, counted among the module's open dialogs;
// back when it is closed.
O2KSPCED_EXPORT void ShowDialogAtEditor(shared::ModuleContext& ctx, forms::FormBase& form);

// Shows a fresh F modally at the editor's corner; true when the dialog was accepted (its Accept sets
// *acceptedFlag).
template <class F, class... Args>
bool ShowForAccept(shared::ModuleContext& ctx, Args&&... args) {
    F& f = LoadFreshDialog<F>(ctx, std::forward<Args>(args)...);
    bool accepted = false;
    f.acceptedFlag = &accepted;
    ShowDialogAtEditor(ctx, f);
    return accepted;
}

}  // namespace oxl::spice
