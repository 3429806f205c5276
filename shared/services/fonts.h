#pragma once
// The user-interface font of a deliverable, chosen from the system's locale: faces that show the
// Chinese, Japanese and Korean scripts on those systems, a plain sans-serif face with the user locale's
// character set everywhere else. LocaliseFormFonts (module_context.h) applies it to windows.
#include <QString>

#include "oxlshared_export.h"
#include "shared/module_context.h"

class QWidget;
namespace oxl::os {
class Platform;
}

namespace oxl::shared {

// value AND 1023: the primary language of a language id.
OXLSHARED_EXPORT int LowTenBits(int value);
// value / 1024 rounded to the nearest whole number: the sub-language.
OXLSHARED_EXPORT int HighBits(int value);

// The character set of the user's default locale (0 when it cannot be found).
OXLSHARED_EXPORT int UserLocaleCharset(ModuleContext& ctx);
// Whether the font database knows the face (any case); face becomes the database's spelling.
OXLSHARED_EXPORT bool FontExists(ModuleContext& ctx, QString& face);

// The font for the system's language: the face of the language's table row when the system has it, else
// the first face that shows the language's script, else "MS Sans Serif", "Arial", "System", else the
// system's user-interface face.
OXLSHARED_EXPORT UiFont ChooseUiFont(ModuleContext& ctx);
// Chooses the font and keeps it in the context (selectedFont) for LocaliseFormFonts.
OXLSHARED_EXPORT void SelectUiFont(ModuleContext& ctx, QWidget& window);

}  // namespace oxl::shared
