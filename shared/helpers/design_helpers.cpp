/*
 * Answers questions about design data by joining kernel reads with text and number conversion.
 * EntryPinName builds on ReadGridLabels and GetEntryPitch to turn an entry's position into a row
 * label and column, and falls back to the plain entry number when a step yields nothing usable.
 * EditableFloatText and ReadValueText also belong together: the formatter tries its own output on
 * the parser and adds digits until the number survives. A change to what the parser accepts
 * therefore changes what the formatter shows.
 */
#include "shared/helpers/design_helpers.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/compat/numbers.h"
#include "platform/compat/strings.h"
#include "platform/shr/tokenizer.h"
#include "shared/module_context.h"

namespace oxl::shared {
namespace {

// Nearest whole number, or nothing when the value does not fit (a damaged label text or grid).
bool nearestInt(double value, int32_t& out) {
    // A NaN would pass both range comparisons, since each of them is false for it, so it needs the
    // isfinite test.
    if (!std::isfinite(value) || value > std::numeric_limits<int32_t>::max() ||
        value < std::numeric_limits<int32_t>::min())
        return false;
    out = compat::Nearest(value);
    return true;
}

}  // namespace

QString EntryPinName(int32_t kind, int32_t id, int32_t entry) {
    const QString number = QString::number(entry);
    int32_t symbol = id;
    if (kind == 1) {
        KLayoutCompRecord comp;
        symbol = L_ReadComponent(id, comp) ? comp.packageId : 0;
    }
    S_SetCompLocation(0, 0, 0, 0);  // entry coordinates as the symbol's own

    int32_t columns = 0;
    QStringList labels;
    if (!ReadGridLabels(symbol, columns, labels)) return number;

    KRect frame{};
    if (!S_FrameSymbolEntries(symbol, -1, frame)) frame = KRect{};
    KPoint pitch{};
    GetEntryPitch(symbol, frame, pitch);
    KEntryRecord rec;
    if (!S_ReadEntry(symbol, entry, rec)) return number;

    int32_t column = 1, row = 1;
    // Columns count from the left edge and rows from the top edge, both from 1. With x1 = 0, y2 =
    // 300 and a pitch of 100, an entry at (200, 100) is in column 3 and row 3, so the labels A, B,
    // C give "C3". A pitch of 0, as with a frame of no width, leaves the index at 1 and avoids the
    // division.
    if (pitch.x != 0 && !nearestInt(double(rec.x - frame.x1) / pitch.x + 1, column)) return number;
    if (pitch.y != 0 && !nearestInt(double(frame.y2 - rec.y) / pitch.y + 1, row)) return number;
    if (row < 1 || column < 1 || row > labels.size() || column > columns) return number;
    return compat::Trim(labels.at(row - 1)) + QString::number(column);
}

bool ReadGridLabels(int32_t symbol, int32_t& columns, QStringList& labels) {
    labels.clear();
    columns = 0;
    const int32_t items = S_SymbolItemArray(symbol);
    const int32_t index = OA_SearchMask(items, 1, 4);
    if (index == 0) return false;
    KItemRecord item;
    const int32_t kind = I_ReadItem(OA_Object(items, index), item);
    if (kind != 6 && kind != 8) return false;

    shr::CommandTokenizer tokens;
    tokens.Parse(compat::fromAnsi(item.text ? item.text : ""), u",");
    // The least useful text has an x, a column count and one row label: "x,4,A,B" gives 4 columns
    // and the rows A and B. The outputs are filled only after the count has been read, so a
    // refused text leaves them at 0 and empty.
    if (tokens.Count() < 3) return false;
    int32_t cols = 0;
    if (!nearestInt(compat::Val(tokens.Token(2)), cols)) return false;
    columns = cols;
    for (int i = 3; i <= tokens.Count(); ++i) labels.append(tokens.Token(i));
    return true;
}

void GetEntryPitch(int32_t symbol, const KRect& frame, KPoint& pitch) {
    // The full frame size is both the fallback and the upper limit for the search below, which
    // only ever lowers it.
    pitch.x = frame.x2 - frame.x1;
    pitch.y = frame.y2 - frame.y1;
    const int32_t count = OA_GetCount(S_SymbolEntryArray(symbol));
    for (int32_t e = 1; e <= count; ++e) {
        KEntryRecord rec;
        if (!S_ReadEntry(symbol, e, rec)) continue;
        // Taken in 64 bits so that far apart coordinates cannot overflow; the casts below are
        // sound because the distance is then no larger than the pitch. Distances are measured from
        // the edge, not between neighbours: entries at 0, 100 and 200 from the left edge give 100.
        const int64_t dx = std::llabs(int64_t(rec.x) - frame.x1);
        const int64_t dy = std::llabs(int64_t(frame.y2) - rec.y);
        if (dx != 0 && dx <= pitch.x) pitch.x = static_cast<int32_t>(dx);
        if (dy != 0 && dy <= pitch.y) pitch.y = static_cast<int32_t>(dy);
    }
}

// An all-zero rectangle is not treated as empty: combining with it draws the origin into the
// result.
void CombineRect(KRect& result, const KRect& a, const KRect& b) {
    KRect r = b;  // a or b may be the result itself
    if (a.x1 < r.x1) r.x1 = a.x1;
    if (a.y1 < r.y1) r.y1 = a.y1;
    if (a.x2 > r.x2) r.x2 = a.x2;
    if (a.y2 > r.y2) r.y2 = a.y2;
    result = r;
}

double TextToFloat(const QString& text) {
    QString t = compat::Trim(text);
    if (t.isEmpty()) t = QStringLiteral("0");
    return E_GetFloatValue(compat::toAnsi(t).constData());
}

ValueReading ReadValueText(const QString& typed, bool needed) {
    QString text = typed.trimmed();
    if (text.isEmpty()) return {0, needed ? QStringLiteral("a value is needed") : QString()};
    // A decimal comma is read as the point, once.
    if (const qsizetype comma = text.indexOf(u','); comma >= 0) text[comma] = u'.';
    // Every part is optional, so the pattern matches any text, if need be with length 0, and the
    // digits decide whether there was a number. Only the first comma was turned into a point, so
    // "1,234.5" has become "1.234.5": "1.234" matches and the rest ".5" is refused below. In "4e"
    // the exponent lacks its digits, so the "e" counts as a unit letter.
    static const QRegularExpression number(QStringLiteral("^[+-]?([0-9]*)(\\.([0-9]*))?([eE][+-]?[0-9]+)?"));
    const QRegularExpressionMatch m = number.match(text);
    const QString digits = m.captured(1) + m.captured(3);
    if (digits.isEmpty()) return {0, QStringLiteral("not a number")};
    // What follows is a scale with unit letters or nothing: the engine ignores letters after a value, but
    // another number or sign would be a second value the netlist line takes apart.
    const QString rest = text.mid(m.capturedLength()).trimmed();
    // An empty rest passes too, which is how a plain number gets through.
    const bool unit = std::all_of(rest.begin(), rest.end(),
                                  [](QChar c) { return c.isLetter() || c == u'\u00B0' || c == u'%'; });
    if (!unit) return {0, u'"' + rest + QStringLiteral("\" after the number is no unit or scale")};
    const double v = E_GetFloatValue(compat::toAnsi(text).constData());
    if (!std::isfinite(v)) return {0, QStringLiteral("too large")};
    // A number written with other digits than 0 that reads as 0 lies below the smallest a double holds.
    if (v == 0 && std::any_of(digits.begin(), digits.end(), [](QChar c) { return c != u'0'; }))
        return {0, QStringLiteral("too small")};
    return {v, {}};
}

QString EditableFloatText(double value, const QString& unit, int style, const QString& microText) {
    const std::string u = compat::toAnsi(unit).toStdString();
    auto format = [&](int digits) {
        char buffer[1024] = {};
        std::string unitText = u;
        const int32_t n = E_FormatFloatValue(buffer, value, unitText, digits, -10, style);
        // The clamp keeps the view inside the buffer whatever length the kernel reports.
        QString text = compat::fromAnsi(QByteArrayView(buffer, std::clamp(n, 0, 1023)));
        const qsizetype micro = text.indexOf(QChar(0xB5));
        if (micro >= 0) text.replace(micro, 1, microText);
        return text;
    };
    auto readsBack = [value](const QString& text) {
        // Compared in single precision, because digits beyond that would never make a difference
        // to the number shown.
        const ValueReading r = ReadValueText(text, true);
        return r.refusal.isEmpty() && static_cast<float>(r.value) == static_cast<float>(value);
    };
    // Digits 0 are the kernel's four, trimmed; -n are n, trimmed.
    QString text = format(0);
    // Nine significant digits are enough to tell any two single precision numbers apart, so the
    // search stops there. 1.2345 loses its last digit with four and reads back with five. When no
    // attempt reads back, the nine-digit text is returned all the same.
    for (int digits = 5; digits <= 9 && !readsBack(text); ++digits) text = format(-digits);
    return text;
}

QString CopyName(const QString& text) {
    return text;
}

QString CopyText(const QString& text) {
    return text;
}

void InitNumberFormats(ModuleContext& ctx) {
    ctx.numberFormats.UnitFormat[0] = QStringLiteral("#0.0000#");
    ctx.numberFormats.UnitFormat[1] = QStringLiteral("###0.000");
    ctx.numberFormats.AngleFormat = QStringLiteral("##0.0#");
}

int32_t GetSysTable17() {
    const uint8_t* table = E_SysTable(17);
    // A missing table gives 0, which callers cannot tell from a table whose first value is 0.
    if (!table) return 0;
    int32_t value = 0;
    E_MemCopy(&value, table, 4);
    return value;
}

}  // namespace oxl::shared
