// The field forms of the ASCII project file and the line splitter of its reader.
#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "main/exchange/ascii_project.h"
#include "oxlkrn/kernel.h"

namespace oxl::main {

void SetSignedNumber(QByteArray& out, int32_t value) {
    char digits[12];
    char* const end = digits + sizeof digits;
    char* p = end;
    uint32_t u = value < 0 ? 0u - uint32_t(value) : uint32_t(value);
    do {
        *--p = char('0' + u % 10);
        u /= 10;
    } while (u != 0);
    *--p = value < 0 ? '-' : ' ';
    out.resize(end - p);
    std::memcpy(out.data(), p, size_t(end - p));
}

QByteArray SignedNumber(int32_t value) {
    QByteArray text;
    SetSignedNumber(text, value);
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

namespace {

// The commas and double quotes among the 16 bytes from p (bit k for byte k); bytes from n on do not count.
struct Marks {
    uint32_t commas, quotes;
};

// room: the bytes readable from p (at least n).
Marks MarksOf(const char* p, size_t n, size_t room) {
#ifdef __SSE2__
    if (room >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const uint32_t within = n >= 16 ? 0xFFFFu : (1u << n) - 1;
        return {uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(',')))) & within,
                uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')))) & within};
    }
#endif
    Marks m{0, 0};
    for (size_t k = 0; k < std::min<size_t>(n, 16); ++k) {
        m.commas |= uint32_t(p[k] == ',') << k;
        m.quotes |= uint32_t(p[k] == '"') << k;
    }
    return m;
}

}  // namespace

size_t SplitAsciiFieldsInPlace(char* line, size_t size, QByteArrayView* fields, size_t readable) {
    // Sixteen bytes are searched for commas and quotes at a time. A quoted text is taken in place when its
    // quotes enclose the whole field and it holds no doubled quote (as the writer writes every text); any
    // other quote leaves the line to the copying splitter. The fields go out through a pointer of its own:
    // the NUL written over each comma would otherwise make the compiler read a vector's ends again.
    QByteArrayView* out = fields;
    size_t start = 0;  // the field being read starts here
    size_t i = 0;      // the bytes before i are read
    while (i < size) {
        const Marks m = MarksOf(line + i, size - i, std::max(readable, size) - i);
        uint32_t commas = m.commas, quotes = m.quotes;  // those not taken yet
        size_t next = i + 16;
        while (true) {
            // The commas before the first quote (all of them when there is none): (q & -q) - 1 keeps the
            // bits below the lowest of q, and is all bits for q = 0.
            for (uint32_t c = commas & ((quotes & (0u - quotes)) - 1); c; c &= c - 1) {
                const size_t at = i + size_t(std::countr_zero(c));
                *out++ = QByteArrayView(line + start, qsizetype(at - start));
                line[at] = '\0';
                start = at + 1;
            }
            if (!quotes) break;
            const uint32_t firstQuote = uint32_t(std::countr_zero(quotes));
            const size_t open = i + firstQuote;
            // The closing quote is mostly among the same sixteen bytes.
            size_t close = size;
            if (open == start) {
                const uint32_t after = quotes & ~((2u << firstQuote) - 1);
                if (after)
                    close = i + size_t(std::countr_zero(after));
                else if (const void* q = std::memchr(line + open + 1, '"', size - open - 1))
                    close = size_t(static_cast<const char*>(q) - line);
            }
            if (close == size || (close + 1 < size && line[close + 1] != ',')) {
                // Every field read so far had its comma or quote taken.
                *out++ = QByteArrayView(line + start, 0);
                UnsplitAsciiFieldsInPlace(line, fields, size_t(out - fields));
                return 0;
            }
            *out++ = QByteArrayView(line + open + 1, qsizetype(close - open - 1));
            line[close] = '\0';
            if (close + 1 == size) return size_t(out - fields);
            start = close + 2;
            if (start - i >= 16) {
                next = start;
                break;
            }
            // The next field starts among the same sixteen bytes: their marks from there on are read on.
            const uint32_t from = ~((1u << (start - i)) - 1);
            commas &= from;
            quotes &= from;
        }
        i = next;
    }
    *out++ = QByteArrayView(line + start, qsizetype(size - start));
    line[size] = '\0';
    return size_t(out - fields);
}

void UnsplitAsciiFieldsInPlace(char* line, const QByteArrayView* fields, size_t count) {
    // A quoted field is the one after its opening quote: its closing quote comes back; a comma after any
    // other field but the last.
    for (size_t k = 0; k < count; ++k) {
        const char* f = fields[k].data();
        char* end = line + (f + fields[k].size() - line);
        if (f > line && f[-1] == '"')
            *end = '"';
        else if (k + 1 < count)
            *end = ',';
    }
}

bool ParseWholeNumber(QByteArrayView field, int32_t& value) {
    if (ParseShortNumber(field, value)) return true;
    // Blanks skipped in place, at most ten digits.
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

int32_t AttachedFiles::create(int32_t id, const char* name) const {
    return owner ? FO_CreateFile(owner, id, name) : F_CreateFile(id, name);
}

int32_t AttachedFiles::seek(int32_t file, int32_t offset, int32_t origin) const {
    return owner ? FO_Seek(owner, file, offset, origin) : F_Seek(file, offset, origin);
}

int32_t AttachedFiles::read(int32_t file, void* buffer, int32_t count) const {
    return owner ? FO_Read(owner, file, buffer, count) : F_Read(file, buffer, count);
}

int32_t AttachedFiles::write(int32_t file, const void* buffer, int32_t count) const {
    return owner ? FO_Write(owner, file, buffer, count) : F_Write(file, buffer, count);
}

int32_t AttachedFiles::length(int32_t file) const {
    return owner ? FO_GetLength(owner, file) : F_GetLength(file);
}

AttachedFiles AttachedFilesOf(int32_t kind, int32_t id) {
    if (kind == kAttachedToDatabase) return {0, DB_FileMap()};
    int32_t handle = 0;
    switch (kind) {
        case kAttachedToCircuit:
            handle = OM_Object(DB_HierarchyMap(), id);
            break;
        case kAttachedToSymbol:
            handle = S_Symbol(id);
            break;
        case kAttachedToPart:
            handle = D_Device(id);
            break;
        case kAttachedToNet:
            handle = N_Net(id);
            break;
        case kAttachedToSchComponent:
            handle = C_Component(id);
            break;
        case kAttachedToLayComponent:
            handle = L_Component(id);
            break;
        default:
            break;
    }
    const int32_t map = handle ? O_GetFileMap(handle) : 0;
    return map ? AttachedFiles{handle, map} : AttachedFiles{};
}

bool IsLabelFile(QByteArrayView name) {
    // The label's scratch copy is left behind by a label write that failed halfway.
    return name == "DBLABEL" || name == "DBLABEL.NEW";
}

void AsciiRun::yieldNow() {
    if (InYield || !Yield) return;
    InYield = true;
    Yield();
    InYield = false;
}

}  // namespace oxl::main
