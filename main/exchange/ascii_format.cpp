// The field forms of the ASCII project file and the line splitter of its reader.
#include <limits>

#include "main/exchange/ascii_project.h"

namespace oxl::main {

QByteArray SignedNumber(int32_t value) {
    QByteArray text = QByteArray::number(value);
    if (value >= 0) text.prepend(' ');
    return text;
}

QByteArray QuotedText(QByteArrayView text) {
    QByteArray out;
    out.reserve(text.size() + 2);
    out += '"';
    for (const char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

QByteArray PlainText(QByteArrayView text) {
    if (text.contains(',') || text.contains('"')) return QuotedText(text);
    return text.toByteArray();
}

std::vector<QByteArray> SplitAsciiLine(QByteArrayView line) {
    std::vector<QByteArray> fields;
    QByteArray field;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"') {
                if (i + 1 < line.size() && line[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.push_back(field);
            field.clear();
        } else {
            field += c;
        }
    }
    fields.push_back(field);
    return fields;
}

bool ParseWholeNumber(QByteArrayView field, int32_t& value) {
    const QByteArrayView t = field.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) negative = t[i++] == '-';
    if (i >= t.size()) return false;
    int64_t v = 0;
    for (; i < t.size(); ++i) {
        if (t[i] < '0' || t[i] > '9') return false;
        v = v * 10 + (t[i] - '0');
        if (v > int64_t(std::numeric_limits<int32_t>::max()) + 1) return false;
    }
    if (negative) v = -v;
    if (v > std::numeric_limits<int32_t>::max() || v < std::numeric_limits<int32_t>::min()) return false;
    value = int32_t(v);
    return true;
}

void AsciiRun::yieldNow() {
    if (InYield || !Yield) return;
    InYield = true;
    Yield();
    InYield = false;
}

}  // namespace oxl::main
