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

void SplitAsciiFields(QByteArrayView line, std::vector<char>& bytes, std::vector<QByteArrayView>& fields) {
    // One buffer for the whole line: each field's bytes and a NUL, so a load allocates only when a line is
    // longer than any before it.
    if (bytes.size() < size_t(line.size()) * 2 + 2) bytes.resize(size_t(line.size()) * 2 + 2);
    char* out = bytes.data();
    fields.clear();
    size_t start = 0, w = 0;
    bool quoted = false;
    const char* p = line.data();
    const qsizetype size = line.size();
    auto close = [&] {
        fields.emplace_back(out + start, qsizetype(w - start));
        out[w++] = '\0';
        start = w;
    };
    for (qsizetype i = 0; i < size; ++i) {
        const char c = p[i];
        if (quoted) {
            if (c == '"') {
                if (i + 1 < size && p[i + 1] == '"') {
                    out[w++] = '"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                out[w++] = c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            close();
        } else {
            out[w++] = c;
        }
    }
    close();
}

bool ParseWholeNumber(QByteArrayView field, int32_t& value) {
    // Every number field of every loaded record comes here: blanks skipped in place, at most ten digits.
    auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    const char* p = field.data();
    const char* e = p + field.size();
    while (p < e && blank(*p)) ++p;
    while (e > p && blank(e[-1])) --e;
    bool negative = false;
    if (p < e && (*p == '-' || *p == '+')) negative = *p++ == '-';
    if (p >= e) return false;
    while (e - p > 1 && *p == '0') ++p;  // leading zeros change nothing
    if (e - p > 10) return false;        // beyond 32 bits
    int64_t v = 0;
    for (; p < e; ++p) {
        const unsigned digit = unsigned(*p) - '0';
        if (digit > 9) return false;
        v = v * 10 + digit;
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
