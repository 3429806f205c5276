// The font list: Qt's font database (fontconfig) in place of the window system's font enumeration.
#include "main/options/fontlist.h"

#include <QFontDatabase>
#include <algorithm>

#include "main/options/optionpages.h"

namespace oxl::main::options {

void ListTrueTypeFonts(QStringList& names, bool withVectorFont) {
    QStringList fonts;
    for (const QString& family : QFontDatabase::families()) {
        // Outline fonts only, as the label texts are drawn at any size; the private families Qt keeps for
        // itself are not offered.
        if (QFontDatabase::isPrivateFamily(family) || !QFontDatabase::isSmoothlyScalable(family)) continue;
        if (family == kVectorFont || fonts.contains(family)) continue;
        fonts << family;
    }
    std::sort(fonts.begin(), fonts.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    names.clear();
    if (withVectorFont) names << kVectorFont;
    names << fonts;
}

}  // namespace oxl::main::options
