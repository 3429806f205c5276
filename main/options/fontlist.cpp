// The font list: the platform's outline font families in place of the window system's font enumeration.
#include "main/options/fontlist.h"

#include "main/options/optionpages.h"
#include "platform/os/platform.h"

namespace oxl::main::options {

void ListTrueTypeFonts(QStringList& names, bool withVectorFont) {
    // Outline fonts only, as the label texts are drawn at any size; in the platform's order (the font
    // database reports them sorted by name).
    names.clear();
    if (withVectorFont) names << kVectorFont;
    names << os::Platform::current().scalableFontFamilies();
    // The list is never empty: with nothing to offer it holds one empty name.
    if (names.isEmpty()) names << QString();
}

}  // namespace oxl::main::options
