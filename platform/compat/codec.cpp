#include "platform/compat/codec.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "platform/compat/text_encoding.h"

namespace oxl::compat {
namespace {

// Bytes 0x80-0x9F; the five bytes Windows-1252 leaves undefined keep their C1 code points.
constexpr std::array<char16_t, 32> kHighTable = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

QString fromAnsi(QByteArrayView bytes) {
    if (bytes.isEmpty()) {
        QString out;
        out.resize(0);
        return out;
    }
    // Made at its size at once: growing an empty string goes the long way round through reallocation.
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* dst = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        dst[i] = (b >= 0x80 && b <= 0x9F) ? QChar(kHighTable[b - 0x80]) : QChar(char16_t(b));
    }
    return out;
}

QByteArray toAnsi(QStringView text, bool* lossy) {
    QByteArray out;
    out.resize(text.size());
    bool lost = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        char byte = '?';
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            byte = static_cast<char>(c);
        } else {
            bool found = false;
            for (std::size_t k = 0; k < kHighTable.size(); ++k) {
                if (kHighTable[k] == c) {
                    byte = static_cast<char>(0x80 + k);
                    found = true;
                    break;
                }
            }
            if (!found) lost = true;
        }
        out[i] = byte;
    }
    if (lossy) *lossy = lost;
    return out;
}

void Utf8Scan::feed(QByteArrayView bytes) {
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while (p < end) {
        if (invalid_) return;
        // Between characters, plain ASCII goes by eight bytes at a time: most files hold nothing else.
        if (pending_ == 0) {
            for (uint64_t word; end - p >= 8; p += 8) {
                std::memcpy(&word, p, 8);
                if (word & 0x8080808080808080ull) break;
            }
            if (p == end) return;
        }
        const auto c = static_cast<unsigned char>(*p++);
        if (pending_ > 0) {
            if (c < low_ || c > high_) {
                invalid_ = true;
                return;
            }
            low_ = 0x80, high_ = 0xBF;
            --pending_;
            continue;
        }
        if (c < 0x80) continue;
        beyondAscii_ = true;
        // The lead bytes of the shortest forms only: no overlong form, no surrogate, nothing past U+10FFFF.
        if (c >= 0xC2 && c <= 0xDF) {
            pending_ = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            pending_ = 2;
            if (c == 0xE0) low_ = 0xA0;
            if (c == 0xED) high_ = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            pending_ = 3;
            if (c == 0xF0) low_ = 0x90;
            if (c == 0xF4) high_ = 0x8F;
        } else {
            invalid_ = true;
        }
    }
}

bool isUtf8BeyondAscii(QByteArrayView bytes) {
    Utf8Scan scan;
    scan.feed(bytes);
    return scan.utf8BeyondAscii();
}

QString decodeText(QByteArrayView bytes) {
    return isUtf8BeyondAscii(bytes) ? QString::fromUtf8(bytes) : fromAnsi(bytes);
}

QString charactersWithoutByte(QStringView text) {
    QString out;
    for (qsizetype i = 0; i < text.size();) {
        // A character beyond the 16-bit range is one character of two halves.
        const qsizetype n =
            text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
        const QStringView c = text.mid(i, n);
        bool lost = false;
        toAnsi(c, &lost);
        if (lost && !out.contains(c)) out += c;
        i += n;
    }
    return out;
}

}  // namespace oxl::compat
