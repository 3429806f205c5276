#include "shared/services/fonts.h"

#include <QWidget>
#include <initializer_list>

#include "platform/compat/numbers.h"
#include "platform/os/platform.h"

namespace oxl::shared {

namespace {

QString fromCodePoints(std::initializer_list<char16_t> points) {
    QString s;
    for (char16_t c : points) s += QChar(c);
    return s;
}

// The row of the language table; an empty face leaves the choice to the script's faces.
struct LanguageRow {
    QString face;
    int size = 8;
    int charset = 0;
    bool eastAsian = false;
};

LanguageRow rowOf(ModuleContext& ctx, int languageId) {
    const int primary = LowTenBits(languageId);
    const int sub = HighBits(languageId);
    switch (primary) {
        case 4:  // Chinese
            if (sub == 1) return {fromCodePoints({0x65B0, 0x7D30, 0x660E, 0x9AD4}), 9, 136, true};
            if (sub == 2) return {fromCodePoints({0x5B8B, 0x4F53}), 9, 134, true};
            // Other Chinese locales (Hong Kong, Singapore ...): no face of their own; the script's face,
            // with the locale's character set.
            return {QString(), 9, UserLocaleCharset(ctx), true};
        case 17:  // Japanese
            return {fromCodePoints({0xFF2D, 0xFF33, 0x0020, 0xFF30, 0x30B4, 0x30B7, 0x30C3, 0x30AF}), 9, 128,
                    true};
        case 18:  // Korean
            if (sub == 1 || sub == 2) return {fromCodePoints({0xAD74, 0xB9BC}), 9, 129, true};
            return {QString(), 9, 129, true};
        default:
            return {QString(), 8, UserLocaleCharset(ctx), false};
    }
}

}  // namespace

int LowTenBits(int value) {
    return value & 1023;
}

int HighBits(int value) {
    return compat::Nearest(value / 1024.0);
}

int UserLocaleCharset(ModuleContext& ctx) {
    return ctx.platform().userLocaleCharset();
}

bool FontExists(ModuleContext& ctx, QString& face) {
    return ctx.platform().fontExists(face);
}

UiFont ChooseUiFont(ModuleContext& ctx) {
    const int language = ctx.platform().languageId();
    const LanguageRow row = rowOf(ctx, language);
    UiFont font{QString(), row.size, row.charset};
    if (row.eastAsian) {
        QString face = row.face;
        if (!face.isEmpty() && FontExists(ctx, face))
            font.face = face;
        else
            font.face = ctx.platform().familyForLanguage(language);
    }
    if (font.face.isEmpty()) {
        for (const char* candidate : {"MS Sans Serif", "Arial", "System"}) {
            QString face = QString::fromLatin1(candidate);
            if (FontExists(ctx, face)) {
                font.face = face;
                break;
            }
        }
    }
    if (font.face.isEmpty()) {
        // The system's own user-interface face, cut at a NUL as the window system handed it over.
        QString face = ctx.platform().systemUiFontFamily();
        const qsizetype nul = face.indexOf(QChar(0));
        font.face = nul >= 0 ? face.left(nul) : face;
    }
    return font;
}

void SelectUiFont(ModuleContext& ctx, QWidget&) {
    ctx.selectedFont = ChooseUiFont(ctx);
}

}  // namespace oxl::shared
