#include "platform/compat/decimal_text.h"

#include <QLocale>
#include <cmath>

namespace oxl::compat {

QString ExactDecimal(double value) {
    if (!std::isfinite(value)) return QString::number(value);
    if (value == 0) return QStringLiteral("0");
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

}  // namespace oxl::compat
