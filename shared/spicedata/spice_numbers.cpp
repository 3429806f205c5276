/*
 * Turns values into the number texts of SPICE and cleans typed text for the engine. Formatting
 * runs through formatValue, which calls the kernel's formatter and then adjusts the micro sign and
 * a final "M". The editing form adds digits until the kernel's reader gives the same value again,
 * while the netlist form uses a fixed digit setting and upper case.
 */
#include "shared/spicedata/spice_numbers.h"

#include <QLocale>
#include <cmath>
#include <string>

#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"

namespace oxl::spice {

QString NormalizeSpiceValue(const QString& text) {
    // The result never grows, since each character is kept, replaced by one other or dropped, so
    // the input's length is enough.
    QString out(text.size(), Qt::Uninitialized);
    QChar* dst = out.data();
    qsizetype n = 0;
    bool blank = false;
    for (QChar c : text) {
        if (c == u'\r' || c == u'\n') {
            dst[n++] = c;
            blank = false;
            continue;
        }
        // A tab is dropped, not turned into a blank: "a", tab, "b" becomes "ab".
        if (c.unicode() < 32 || c.unicode() == 127) continue;
        if (c == QChar(0xB5) || c == QChar(0x3BC)) c = u'U';
        if (c == u' ') {
            if (blank) continue;
            blank = true;
        } else {
            blank = false;
        }
        dst[n++] = c;
    }
    out.truncate(n);
    return out;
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
    // The limits belong to the smaller class: 1e-7 gives -3, 2e-7 gives -2, and zero gives -5.
    if (v <= 1e-13) return -5;
    if (v <= 1e-10) return -4;
    if (v <= 1e-7) return -3;
    if (v <= 1e-4) return -2;
    return -1;
}

namespace {
// The kernel's formatter: lowestGroup -10 sets no lowest group.
QString formatValue(double value, const QString& text, int digits, int lowestGroup, int style,
                    const QString& microText) {
    char buffer[1024];
    buffer[0] = '\0';
    std::string unit = text.isEmpty() ? std::string() : compat::toAnsi(text).toStdString();
    const int32_t n = E_FormatFloatValue(buffer, value, unit, digits, lowestGroup, style);
    QString r = n > 0 ? compat::fromAnsi(QByteArray(buffer, std::min<int32_t>(n, 1023))) : QString();
    const qsizetype micro = r.indexOf(QChar(0x00B5));
    if (micro >= 0) r.replace(micro, 1, microText);
    // SPICE reads "M" as milli, so a final mega suffix has to be spelled out.
    if (r.endsWith(u'M')) r += QStringLiteral("eg");
    return r;
}
}  // namespace

QString FormatSpiceValue(double value, const QString& text, int a, int b, const QString& microText) {
    return formatValue(value, text, a, SpicePrecisionClass(value), b, microText);
}

QString EditableSpiceValue(double value, const QString& unit) {
    if (!std::isfinite(value)) return FormatSpiceValue(value, unit, -6, 0);
    // Read back as a typed value is read: the kernel's reader of a number, its suffix and unit.
    auto readsBack = [value](const QString& text) {
        return E_GetFloatValue(compat::toAnsi(text).constData()) == value;
    };
    // Seventeen significant digits tell any two doubles apart; 1.23456789e-6 needs nine.
    for (int digits = 6; digits <= 17; ++digits) {
        const QString text = FormatSpiceValue(value, unit, -digits, 0);
        if (readsBack(text)) return text;
    }
    return QString::number(value, 'g', QLocale::FloatingPointShortest) + unit;
}

QString FormatNetlistValue(double value) {
    // Upper case comes last, because formatValue must still tell a final "M" (mega) from "m".
    return formatValue(value, QString(), -12, -10, 0, QStringLiteral("U")).toUpper();
}

QString StripTextExtension(const QString& fileName, const QString& defaultExtension) {
    if (fileName.trimmed().isEmpty()) return fileName;
    const qsizetype p = fileName.lastIndexOf(u'.');
    if (p < 0) return QString();
    // The "." is kept, so the extension comes without one: "a.b.cir" with "txt" gives "a.b.txt".
    return fileName.left(p + 1) + defaultExtension;
}

}  // namespace oxl::spice
