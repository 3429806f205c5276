#pragma once
// Texts the user types that the design, its records or its files keep in 8-bit letters (Windows-1252): a
// letter without a byte there is refused by name before anything is stored, never kept as "?".
#include <QString>
#include <QStringView>

#include "oxlshared_export.h"
#include "shared/module_context.h"

namespace oxl::shared {

// "" when every letter of text has an 8-bit byte; else the line that names the others, each once:
// "<keeper> cannot keep these letters: <letters>".
OXLSHARED_EXPORT QString LettersNotKept(QStringView text, const QString& keeper);

// True when text holds letters the 8-bit field cannot keep: the user is told in a box with the heading and
// the line of LettersNotKept, and nothing should be stored.
OXLSHARED_EXPORT bool RefuseLettersNotKept(ModuleContext& ctx, QStringView text, const QString& heading,
                                           const QString& keeper, const QString& title);

}  // namespace oxl::shared
