#pragma once
// Number rules shared by the section readers and writers (internal to the settings store).
#include <QString>
#include <cmath>
#include <cstdint>

#include "platform/compat/numbers.h"

namespace oxl::main::detail {

// The nearest whole number (halves to the even neighbour) when it fits 32 bits.
inline bool TryLong(double value, int32_t& out) {
    if (!std::isfinite(value)) return false;
    try {
        out = compat::CLng(value);
        return true;
    } catch (const compat::Overflow&) {
        return false;
    }
}

// Assigns the rounded value; an assignment that does not fit leaves the field as it was.
inline void SetLong(int32_t& field, double value) {
    int32_t v = 0;
    if (TryLong(value, v)) field = v;
}

// The written form of settings numbers: decimal, "." as the decimal point, one leading blank when not
// negative.
inline QString StrNum(double value) {
    return compat::Str(value);
}
inline QString StrNum(int32_t value) {
    return compat::Str(double(value));
}
inline QString StrNum(int64_t value) {
    return compat::Str(double(value));
}
// The plain form without the leading blank.
inline QString PlainNum(int32_t value) {
    return compat::CStr(double(value));
}

// A text item of a written comma list: quoted when it holds a comma, so that it reads back as one item.
inline QString ListItem(const QString& text) {
    return text.contains(u',') ? QStringLiteral("\"") + text + QStringLiteral("\"") : text;
}

}  // namespace oxl::main::detail
