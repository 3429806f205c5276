// Reading and writing number texts with SPICE scale suffixes.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

#include "oxlkrn/kernel.h"

namespace {

// Checks the two halves of number text handling against each other: E_GetFloatValue turns a text
// with a scale suffix into a double, and E_FormatFloatValue writes a double into a caller's buffer
// with a suffix and unit. Tables of text and value pairs pin down each direction separately, first
// within a tolerance and then to the exact double. Further tests push the formatter to extreme
// arguments, and the last one feeds its output back to the reader. No state is shared between the
// tests, so they can run in any order.
TEST(KernelNumbers, ReadsSpiceTexts) {
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"10k", 1e4},
        {"1.5u", 1.5e-6},
        {"2MEG", 2e6},
        {"2meg", 2e6},
        {"3m", 3e-3},
        {"3M", 3e-3},
        {"4.7nF", 4.7e-9},
        {"1e3", 1e3},
        {"1,5", 1.5},
        {"", 0},
        {"abc", 0},
        {"  \t-2.5p", -2.5e-12},
        {"+7", 7},
        {"1F", 1e-15},
        {"5mil", 25.4e-6 * 5},
        {"1.5\xB5", 1.5e-6},
        {"2.2E-3k", 2.2},
        {"1e", 1},
        {"1eV", 1},
        {".5", 0.5},
        {"-", 0},
        {"1.2.3", 1.2},
        {"2T", 2e12},
        {"3G", 3e9},
        {"100Hz", 100},
        // After blanks: the display form's suffixes, in its case; anything else is a unit.
        {"2 MHz", 2e6},
        {"3 mV", 3e-3},
        {"1 F", 1},
        {"5 V", 5},
        {"25 \xB0"
         "C",
         25},
        {"10 kOhm", 1e4},
        {"10 KOhm", 1e4},
        {"1.5 \xB5V", 1.5e-6},
        {"4 Meg", 4e6},
        {"7 f", 7e-15},
        {"8 u", 8e-6},
        {"9 G", 9e9},
        {"1 g", 1},
        {"2 N", 2},
    };
    for (const auto& c : cases) {
        // The tolerance scales with the expected value, so it also works for 1e-15; where 0 is
        // expected it shrinks to zero and the result must be exact.
        EXPECT_NEAR(E_GetFloatValue(c.text), c.value, std::fabs(c.value) * 1e-12) << c.text;
    }
    EXPECT_EQ(E_GetFloatValue(nullptr), 0.0);
}

// A scale suffix gives the double nearest to the number written, as its exponent form does: "10u" is 1e-5
// itself, not ten times the double of 1e-6.
TEST(KernelNumbers, ASuffixReadsAsTheNearestDouble) {
    const struct {
        const char* text;
        double value;
    } cases[] = {{"10u", 1e-5},       {"10us", 1e-5},
                 {"4.7k", 4.7e3},     {"1.23456789m", 1.23456789e-3},
                 {"3.3 n", 3.3e-9},   {"0.1p", 1e-13},
                 {"2.2Meg", 2.2e6},   {"1.5e3k", 1.5e6},
                 {"-7.1f", -7.1e-15}, {"12.345678 ms", 12.345678e-3},
                 {"1e-400u", 0},      {"2 mil", 2 * 25.4e-6}};
    for (const auto& c : cases) EXPECT_EQ(E_GetFloatValue(c.text), c.value) << c.text;
}

// Digits of 0 gives four significant digits without trailing zeros, a negative count gives that
// many the same way, and a positive count keeps the zeros: 1200 with 3 becomes "1.20k". Style 0
// attaches the suffix, style -1 puts a blank before suffix and unit, and style 1 uses no suffix.
TEST(KernelNumbers, FormatsInEngineeringForm) {
    struct Case {
        double value;
        const char* unit;
        int32_t digits, lowest, style;
        const char* text;
    } cases[] = {
        {10000, "", 0, -10, 0, "10k"},
        {1.5e-6, "", 0, -10, 0, "1.5\xB5"},
        {2e6, "", 0, -10, 0, "2Meg"},
        {2e6, "Hz", 0, -10, -1, "2 MHz"},
        {10000, "Ohm", 0, -10, -1, "10 kOhm"},
        {1.5e-6, "V", 0, -10, -1, "1.5 \xB5V"},
        {5, "V", 0, -10, -1, "5 V"},
        {5, "", 0, -10, -1, "5"},
        {0, "", 0, -10, 0, "0"},
        {0, "V", 0, -10, -1, "0 V"},
        {1234.5678, "", 0, -10, 0, "1.235k"},
        {1234.5678, "", -6, -10, 0, "1.23457k"},
        {1200, "", 3, -10, 0, "1.20k"},
        {1000, "", -6, -10, 0, "1k"},
        {999999, "", 0, -10, 0, "1Meg"},     // rounding carries into the next group
        {1e-9, "", -6, -2, 0, "0.001\xB5"},  // raised to the lowest group
        {3e-18, "", 0, -10, 0, "0.003f"},    // femto is the smallest group
        {5e15, "", 0, -10, 0, "5000T"},
        {-0.0025, "A", 0, -10, -1, "-2.5 mA"},
        {1234.5678, "V", 0, -10, 1, "1235 V"},
        {0.000123, "", -2, -10, 1, "0.00012"},
        {0.5, "%", 0, -10, 1, "0.5 %"},
    };
    char buffer[1024];
    for (const auto& c : cases) {
        std::string unit = c.unit;
        const int32_t n = E_FormatFloatValue(buffer, c.value, unit, c.digits, c.lowest, c.style);
        EXPECT_STREQ(buffer, c.text) << c.value;
        // The returned length leaves out the terminator and counts bytes, so \xB5 is one.
        EXPECT_EQ(n, static_cast<int32_t>(std::string(c.text).size()));
        EXPECT_EQ(unit, c.unit);
    }
}

TEST(KernelNumbers, ExtremeArgumentsStayInTheBuffer) {
    char buffer[1024];
    std::string unit(2000, 'u');
    // The 2000-character unit must be cut to 1023 characters plus the terminator. INT32_MIN has no
    // positive counterpart in int32_t, so simply negating the digit count would overflow.
    EXPECT_EQ(E_FormatFloatValue(buffer, 1.0, unit, INT32_MIN, -10, 0), 1023);
    unit = "";
    EXPECT_GT(E_FormatFloatValue(buffer, 1e-300, unit, INT32_MAX, -10, 1), 0);
    // The comma operator makes the call finish before the buffer is read.
    EXPECT_STREQ((E_FormatFloatValue(buffer, std::nan(""), unit, 0, -10, 0), buffer), "0");
    EXPECT_EQ(E_FormatFloatValue(nullptr, 1.0, unit, 0, -10, 0), 0);
}

TEST(KernelNumbers, FormattedTextsReadBack) {
    const double values[] = {1e-14, 3.3e-12, 4.7e-9, 2.2e-6, 0.015, 1, 47, 4700, 3.3e6, 1.2e9, 5e12, -6.8e-3};
    char buffer[1024];
    for (int32_t style : {0, -1, 1}) {
        for (const char* u : {"", "V", "Hz", "Ohm"}) {
            for (double v : values) {
                std::string unit = u;
                E_FormatFloatValue(buffer, v, unit, -6, -10, style);
                // Six significant digits round by at most 5e-6 of the value, which leaves room
                // within 1e-5.
                EXPECT_NEAR(E_GetFloatValue(buffer), v, std::fabs(v) * 1e-5) << buffer;
            }
        }
    }
}

}  // namespace
