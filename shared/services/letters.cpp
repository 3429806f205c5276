/*
 * Finds typed letters that have no 8-bit byte and words the refusal; RefuseLettersNotKept shows
 * the line that LettersNotKept builds and reports whether the caller must stop.
 */
#include "shared/services/letters.h"

#include "platform/compat/codec.h"
#include "platform/ui/interaction.h"

namespace oxl::shared {

QString LettersNotKept(QStringView text, const QString& keeper) {
    const QString lost = compat::charactersWithoutByte(text);
    return lost.isEmpty() ? QString() : keeper + QStringLiteral(" cannot keep these letters: ") + lost;
}

bool RefuseLettersNotKept(ModuleContext& ctx, QStringView text, const QString& heading, const QString& keeper,
                          const QString& title) {
    const QString why = LettersNotKept(text, keeper);
    if (why.isEmpty()) return false;
    // An empty heading drops its line break too, and an empty title becomes the library name.
    ctx.ui().msgBox(heading.isEmpty() ? why : heading + QStringLiteral("\r\n") + why,
                    ui::mb::OKOnly | ui::mb::Exclamation, title.isEmpty() ? ctx.libraryName() : title);
    return true;
}

}  // namespace oxl::shared
