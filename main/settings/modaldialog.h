#pragma once
// The main program's modal show of its dialogs: centred, with the backup timer stopped around it (the main
// window's modal hooks), the main program published busy, and for the settings dialogs the scope in the
// caption.
#include "main/settings/settingsstore.h"
#include "oxlen_main_export.h"

namespace oxl::shared {
class ModuleContext;
}
namespace oxl::forms {
class FormBase;
}

namespace oxl::main {

// addSuffix: the caption, cut before its first " (", gets " (Current)" for the kernel's settings or
// " (Default)" for the settings file's.
OXLEN_MAIN_EXPORT void ShowModalDialog(shared::ModuleContext& ctx, forms::FormBase& form, bool addSuffix,
                                       KernelMode mode);
// Centres a form on the screen: |screen - form| / 2 on each axis, so a form larger than the screen still
// gets a position that is not negative.
OXLEN_MAIN_EXPORT void PlaceFormOnScreen(forms::FormBase& form);

}  // namespace oxl::main
