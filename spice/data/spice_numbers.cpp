/*
 * Small, stateless text helpers that carry SPICE numbers between what a user types and what the
 * engine reads and prints. FormatSpiceValue is the only one that calls the kernel, and it takes
 * its digit setting from SpicePrecisionClass.
 */
#include "spice/data/spice_numbers.h"

#include <cmath>
#include <string>

#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"

namespace oxl::spice {

QString NormalizeSpiceValue(const QString& text) {
    QString r;
    r.reserve(text.size());
    for (QChar c : text) {
        if (c == u' ') {
            // Only runs are shortened: "10   µF" gives "10 UF", and one leading or trailing blank
            // stays.
            if (!r.endsWith(u' ')) r += c;
        } else if (c == QChar(0x00B5)) {
            r += u'U';
        } else {
            r += c;
        }
    }
    return r;
}

QString CommaToPoint(const QString& text) {
    const qsizetype p = text.indexOf(u',');
    if (p < 0) return text;
    QString r = text;
    r[p] = u'.';
    return r;
}

int SpicePrecisionClass(double value) {
    // The class follows the value's magnitude: small values keep more digits.
    const double v = std::abs(value);
    // Bounds are inclusive and tested from the smallest up: 0 gives -5, 1e-10 gives -4, 2e-9 gives
    // -3 and 4700 gives -1.
    if (v <= 1e-13) return -5;
    if (v <= 1e-10) return -4;
    if (v <= 1e-7) return -3;
    if (v <= 1e-4) return -2;
    return -1;
}

QString FormatSpiceValue(double value, const QString& text, int a, int b, const QString& microText) {
    char buffer[1024] = {};
    std::string unit = compat::toAnsi(text).toStdString();
    const int32_t n = E_FormatFloatValue(buffer, value, unit, a, SpicePrecisionClass(value), b);
    QString r = n > 0 ? compat::fromAnsi(QByteArray(buffer, std::min<int32_t>(n, 1023))) : QString();
    const qsizetype micro = r.indexOf(QChar(0x00B5));
    if (micro >= 0) r.replace(micro, 1, microText);
    // SPICE reads a bare "M" as milli, so mega has to be spelled out.
    if (r.endsWith(u'M')) r += QStringLiteral("eg");
    return r;
}

QString StripTextExtension(const QString& fileName, const QString& defaultExtension) {
    if (fileName.trimmed().isEmpty()) return fileName;
    const qsizetype p = fileName.lastIndexOf(u'.');
    if (p < 0) return QString();
    return fileName.left(p + 1) + defaultExtension;
}

}  // namespace oxl::spice
