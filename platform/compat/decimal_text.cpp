/*
 * Writes doubles as plain decimal text. FormatHeld prefers the mask, then the fewest decimals that
 * read back to the held value, and falls back to ExactDecimal.
 */
#include "platform/compat/decimal_text.h"

#include <QLocale>
#include <cmath>

#include "platform/compat/numbers.h"

namespace oxl::compat {

QString ExactDecimal(double value) {
    if (!std::isfinite(value)) return QString::number(value);
    // Negative zero compares equal too, so it loses its sign.
    if (value == 0) return QStringLiteral("0");
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

QString FormatHeld(double shown, QStringView mask, double held, const std::function<double(double)>& toHeld) {
    auto readsBack = [&](const QString& text) {
        const double v = StrToNumber(text);
        // The comparison is exact, without a tolerance.
        return (toHeld ? toHeld(v) : v) == held;
    };
    const QString masked = Format(shown, mask);
    if (!std::isfinite(shown) || readsBack(masked)) return masked;
    for (int decimals = 1; decimals <= 17; ++decimals) {
        const QString text = QString::number(shown, 'f', decimals);
        if (readsBack(text)) return text;
    }
    return ExactDecimal(shown);
}

}  // namespace oxl::compat
