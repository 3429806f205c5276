// The modal show of the SPICE editor's dialogs.
#include "spice/dialogs/dialog_show.h"

#include "shared/modal.h"
#include "shared/services/help.h"

namespace oxl::spice {

void HelpKeyUp(shared::ModuleContext& ctx, int keyCode, int shift) {
    if (keyCode == 112 && shift == 2) shared::ShowHelpTopic(ctx);
}

void ShowOverMainWindow(shared::ModuleContext& ctx, forms::FormBase& form) {
    shared::ModalOptions o;
    o.place = shared::ModalOptions::Place::OverMainWindow;
    shared::ShowModal(ctx, form, o);
}

}  // namespace oxl::spice
