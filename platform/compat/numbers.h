#pragma once
// The legacy number rules that command strings, state strings, settings and netlist texts depend on.
#include <QString>
#include <QStringView>
#include <cstdint>
#include <stdexcept>

#include "oxl_compat_export.h"

namespace oxl::compat {

// Raised by the whole-number conversions when the value does not fit; never crosses a library boundary
// of a caller (callers check ranges or catch it where they convert outside input).
class OXL_COMPAT_EXPORT Overflow : public std::range_error {
public:
    Overflow() : std::range_error("Overflow") {}
};

// reading
// Blanks, tabs and line feeds skipped anywhere; sign; digits; one "."; exponent E or D; "&H"/"&O" prefixes;
// stops at the first other character; no number: 0. A number beyond the range of a double (or an "&H" number
// beyond 32 bits) also gives 0 instead of the runtime's overflow error, so no reader can fail.
OXL_COMPAT_EXPORT double Val(QStringView text);
// Empty: 0; the first "," becomes "."; then Val; overflow: 0.
OXL_COMPAT_EXPORT double StrToNumber(QStringView text);
// The same rule as StrToNumber.
OXL_COMPAT_EXPORT double ValLocale(QStringView text);

// converting (halves to the even neighbour; out of range: throws Overflow)
OXL_COMPAT_EXPORT int16_t CInt(double value);
OXL_COMPAT_EXPORT int32_t CLng(double value);
OXL_COMPAT_EXPORT float CSng(double value);
OXL_COMPAT_EXPORT double Int(double value);  // towards minus infinity
OXL_COMPAT_EXPORT double Fix(double value);  // towards zero
OXL_COMPAT_EXPORT double Round(double value, int digits = 0);
// Nearest whole number, halves to the even one.
OXL_COMPAT_EXPORT int32_t Nearest(double value);
// a * b / c in 64 bits, rounded half away from zero; c == 0: -1.
OXL_COMPAT_EXPORT int32_t MulDiv(int32_t a, int32_t b, int32_t c);

// writing
// At most 15 significant digits, no trailing zeros, no "0" before ".", exponent form "1E-05", "2.5E+15" when
// the exponent is below -4 or 15 or more.
OXL_COMPAT_EXPORT QString CStr(double value);
// The same with 7 significant digits, exponent form from exponent 7.
OXL_COMPAT_EXPORT QString CStr(float value);
// CStr with one leading blank when not negative.
OXL_COMPAT_EXPORT QString Str(double value);
OXL_COMPAT_EXPORT QString Str(float value);
// Numeric masks "0", "#", ".", "%", literals; halves away from zero; never locale characters.
OXL_COMPAT_EXPORT QString Format(double value, QStringView mask);

}  // namespace oxl::compat
