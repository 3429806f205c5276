#pragma once
// Legacy string rules.
#include <QDateTime>
#include <QString>
#include <QStringView>

#include "oxl_compat_export.h"

namespace oxl::compat {

// Blanks only, not tabs.
OXL_COMPAT_EXPORT QString Trim(QStringView text);
OXL_COMPAT_EXPORT QString LTrim(QStringView text);
OXL_COMPAT_EXPORT QString RTrim(QStringView text);
// Character by character, length kept.
OXL_COMPAT_EXPORT QString UCase(QStringView text);
OXL_COMPAT_EXPORT QString LCase(QStringView text);
// 1-based; 0: not found.
OXL_COMPAT_EXPORT int InStr(int start, QStringView text, QStringView find, bool ignoreCase = false);
// Pattern matching with "?", "*", "#", "[list]", "[!list]"; a malformed pattern (an unclosed "[" or a
// reversed range) sets *patternError and returns false.
OXL_COMPAT_EXPORT bool Like(QStringView text, QStringView pattern, bool ignoreCase,
                            bool* patternError = nullptr);
// Sorted list boxes and list views: case-insensitive, then ordinal.
OXL_COMPAT_EXPORT int compareListText(QStringView a, QStringView b);
OXL_COMPAT_EXPORT QString SystemDateTimeText(const QDateTime& when);

}  // namespace oxl::compat
