#pragma once
// Captions from message numbers and the deliverable's user-interface font, applied to a window and every
// control and action in it (LocaliseFormFonts).
#include "oxl_forms_export.h"

class QWidget;

namespace oxl::forms {

class FormHost;

// 1. a window with a tag gets the caption Message(caption, tag);
// 2. every control and action gets the host's font, not bold (skipped while the font has no face or size);
//    controls with a setUiFont slot (command bar, grid, status bar) get it through that;
// 3. every control and action with a tag gets Message(current caption, tag). Controls without a caption
//    are skipped silently.
OXL_FORMS_EXPORT void localiseWindow(QWidget& window, FormHost& host);

}  // namespace oxl::forms
