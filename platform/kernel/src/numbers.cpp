// Number texts as SPICE writes them: reading with scale suffixes and engineering formatting.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "oxlkrn/kernel.h"
#include "platform/kernel/src/state.h"

namespace oxlkrn {
namespace {

constexpr unsigned char kMicro = 181;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
char up(char c) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

bool startsWithNoCase(const char* p, const char* word) {
    for (; *word; ++p, ++word) {
        if (up(*p) != *word) return false;
    }
    return true;
}

// The suffix right after the number: letters in any case, longest first.
double tightSuffix(const char* p) {
    if (startsWithNoCase(p, "MEG")) return 1e6;
    if (startsWithNoCase(p, "MIL")) return 25.4e-6;
    switch (static_cast<unsigned char>(up(*p))) {
        case 'T':
            return 1e12;
        case 'G':
            return 1e9;
        case 'K':
            return 1e3;
        case 'M':
            return 1e-3;
        case 'U':
        case kMicro:
            return 1e-6;
        case 'N':
            return 1e-9;
        case 'P':
            return 1e-12;
        case 'F':
            return 1e-15;
        default:
            return 1;
    }
}

// The suffix after blanks, as the display form writes it: single letters only in that case.
double spacedSuffix(const char* p) {
    if (startsWithNoCase(p, "MEG")) return 1e6;
    if (startsWithNoCase(p, "MIL")) return 25.4e-6;
    switch (static_cast<unsigned char>(*p)) {
        case 'f':
            return 1e-15;
        case 'p':
            return 1e-12;
        case 'n':
            return 1e-9;
        case 'u':
        case kMicro:
            return 1e-6;
        case 'm':
            return 1e-3;
        case 'k':
        case 'K':
            return 1e3;
        case 'M':
            return 1e6;
        case 'G':
            return 1e9;
        case 'T':
            return 1e12;
        default:
            return 1;
    }
}

// value with the given significant digits; trailing zeros (and point) removed when trim.
std::string significant(double value, int digits, bool trim) {
    if (value == 0) return "0";
    const int magnitude = static_cast<int>(std::floor(std::log10(std::fabs(value))));
    int decimals = std::max(0, digits - 1 - magnitude);
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    std::string s(buf);
    if (trim && s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
    }
    if (s == "-0") s = "0";
    return s;
}

}  // namespace
}  // namespace oxlkrn

using namespace oxlkrn;

double E_GetFloatValue(const char* text) {
    if (!text) return 0.0;
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    std::string number;
    if (*p == '+' || *p == '-') number += *p++;
    bool digits = false, point = false;
    for (;; ++p) {
        if (isDigit(*p)) {
            number += *p;
            digits = true;
        } else if ((*p == '.' || *p == ',') && !point) {
            number += '.';
            point = true;
        } else {
            break;
        }
    }
    if (!digits) return 0.0;
    long exponent = 0;
    if (*p == 'E' || *p == 'e') {
        const char* q = p + 1;
        std::string written;
        if (*q == '+' || *q == '-') written += *q++;
        if (isDigit(*q)) {
            while (isDigit(*q)) written += *q++;
            // Far beyond any double either way: the sum below cannot overflow.
            exponent = std::clamp(std::strtol(written.c_str(), nullptr, 10), -100000L, 100000L);
            p = q;
        }
    }
    double scale = 1;
    if (*p == ' ') {
        while (*p == ' ') ++p;
        scale = spacedSuffix(p);
    } else {
        scale = tightSuffix(p);
    }
    // A scale of a power of ten moves the exponent, so that the number is the double nearest to what was
    // written ("10u" is 1e-5, as "10e-6" is); multiplying would be off in the last bit.
    if (scale == 25.4e-6)
        return std::strtod((number + "e" + std::to_string(exponent)).c_str(), nullptr) * scale;
    exponent += std::lround(std::log10(scale));
    return std::strtod((number + "e" + std::to_string(exponent)).c_str(), nullptr);
}

int32_t E_FormatFloatValue(char* buffer, double value, std::string& unit, int32_t digits, int32_t lowestGroup,
                           int32_t style) {
    if (!buffer) return 0;
    const bool trim = digits <= 0;
    const int sig = digits < 0 ? static_cast<int>(std::min<int64_t>(-int64_t{digits}, 30))
                               : (digits == 0 ? 4 : std::min(digits, 30));
    std::string number, suffix;
    if (!std::isfinite(value) || value == 0) {
        number = "0";
    } else if (style == 1) {
        number = significant(value, sig, trim);
    } else {
        int group = static_cast<int>(std::floor(std::log10(std::fabs(value)) / 3.0));
        group = std::clamp(group, -5, 4);
        if (lowestGroup > -10 && group < lowestGroup) group = std::min(lowestGroup, 4);
        double mantissa = value / std::pow(1000.0, group);
        number = significant(mantissa, sig, trim);
        // Rounding may carry into the next group (999.96 -> 1000).
        if (std::fabs(std::strtod(number.c_str(), nullptr)) >= 1000 && group < 4) {
            ++group;
            mantissa = value / std::pow(1000.0, group);
            number = significant(mantissa, sig, trim);
        }
        static constexpr const char* spice[] = {"f", "p", "n", "\xB5", "m", "", "k", "Meg", "G", "T"};
        static constexpr const char* display[] = {"f", "p", "n", "\xB5", "m", "", "k", "M", "G", "T"};
        suffix = (style == 0 ? spice : display)[group + 5];
    }
    std::string out = number;
    if (style == 0) {
        out += suffix + unit;
    } else if (!suffix.empty() || !unit.empty()) {
        out += " " + suffix + unit;
    }
    if (out.size() > 1023) out.resize(1023);
    std::memcpy(buffer, out.c_str(), out.size() + 1);
    return static_cast<int32_t>(out.size());
}
