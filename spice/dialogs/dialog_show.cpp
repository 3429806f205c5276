// The modal show of the SPICE editor's dialogs.
#include "spice/dialogs/dialog_show.h"

#include "platform/com/module.h"
#include "shared/modal.h"
#include "shared/services/help.h"
#include "spice/dialogs/dialog_placement.h"

namespace oxl::spice {

void HelpKeyUp(shared::ModuleContext& ctx, int keyCode, int shift) {
    if (keyCode == 112 && shift == 2) shared::ShowHelpTopic(ctx);
}

void ShowDialogAtEditor(shared::ModuleContext& ctx, forms::FormBase& form) {
    shared::ModalOptions o;
    if (ctx.mainWindow) {
        PlaceDialogAtMain(ctx, form.widget(), ctx.mainWindow->window());
        o.place = shared::ModalOptions::Place::AsDesigned;
    } else {
        o.place = shared::ModalOptions::Place::ScreenCentre;
    }
    // Counted in the published state while it is up, nested ones too; unloaded once it hides.
    o.busyWhileShown = -1;
    shared::ShowModal(ctx, form, o);
}

}  // namespace oxl::spice
