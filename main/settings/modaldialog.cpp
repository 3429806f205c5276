#include "main/settings/modaldialog.h"

#include "platform/forms/form.h"
#include "shared/modal.h"

namespace oxl::main {

void ShowModalDialog(shared::ModuleContext& ctx, forms::FormBase& form, bool addSuffix, KernelMode mode) {
    shared::ModalOptions options;
    options.place = shared::ModalOptions::Place::ScreenCentre;
    if (addSuffix)
        options.captionSuffix =
            mode == KernelMode::Kernel ? QStringLiteral(" (Current)") : QStringLiteral(" (Default)");
    // The main program publishes itself idle-but-in-a-dialog: its dialog count tells the modules it is busy.
    options.busyWhileShown = 0;
    shared::ShowModal(ctx, form, options);
}

void PlaceFormOnScreen(forms::FormBase& form) {
    form.centreOnScreen();
}

}  // namespace oxl::main
