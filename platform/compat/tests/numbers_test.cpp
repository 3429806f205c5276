/*
 * Pins down, mostly by tables of input and expected result, how numbers are read from text,
 * converted to narrower types, rounded and written back as text. The rounding rules differ on
 * purpose: the whole-number conversions and Round take halves to the even neighbour, while MulDiv
 * and Format take them away from zero. Failures differ as well: the text readers give 0, the
 * conversions throw Overflow and MulDiv gives -1. The last test repeats a sample under German
 * locales, where a comma would otherwise slip in.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>

#include "platform/compat/numbers.h"
#include "platform/testkit/numeric_locale.h"

using namespace oxl::compat;

namespace {

struct TextNumber {
    const char16_t* text;
    double expected;
};

// Takes the reader as a function pointer, so one table can be run through several readers; the
// name is there to tell them apart in a failure message.
void expectNumbers(double (*reader)(QStringView), std::initializer_list<TextNumber> cases, const char* name) {
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_DOUBLE_EQ(reader(text), c.expected) << name << "(\"" << text.toStdString() << "\")";
    }
}

}  // namespace

TEST(Numbers, ValReadsTheLeadingNumber) {
    // Blanks, tabs and line feeds are skipped even inside a number, so "12 34 ,5" gives 1234 and
    // stops at the comma. D works as an exponent letter like E: "1.5d-2" is 0.015. An exponent
    // without digits is dropped, leaving 2 for "2E+". A number too large for a double gives 0, not
    // infinity or an exception.
    expectNumbers(Val,
                  {
                      {u"", 0},           {u"abc", 0},         {u"  12", 12},    {u"1 2", 12},
                      {u"1\t2\n3", 123},  {u"12 34 ,5", 1234}, {u"-5", -5},      {u"+5", 5},
                      {u"- 5", -5},       {u"--5", 0},         {u".5", 0.5},     {u"-.5", -0.5},
                      {u".", 0},          {u"1.2.3", 1.2},     {u"10k", 10},     {u"1,5", 1},
                      {u"1E3", 1000},     {u"1e3", 1000},      {u"1 E 3", 1000}, {u"1D3", 1000},
                      {u"1.5d-2", 0.015}, {u"2E", 2},          {u"2E+", 2},      {u"2Ex", 2},
                      {u"1E400", 0},      {u"1E-400", 0},      {u"\u00B512", 0},
                  },
                  "Val");
}

TEST(Numbers, ValReadsHexAndOctalAsIntegerOrLong) {
    // A value that fits 16 bits is taken as a signed 16-bit number: &H8000 is 32768 - 65536 =
    // -32768, and &O177777, which is 65535, becomes -1. &H10000 needs more and is read with 32
    // bits, where &HFFFFFFFF is -1. The first digit outside the base ends the number, so &O18
    // gives 1.
    expectNumbers(Val,
                  {
                      {u"&H10", 16},
                      {u"&hff", 255},
                      {u"& H 1F", 31},
                      {u"&H7FFF", 32767},
                      {u"&H8000", -32768},
                      {u"&HFFFF", -1},
                      {u"&H10000", 65536},
                      {u"&HFFFFFFFF", -1},
                      {u"&H1FG", 31},
                      {u"&H", 0},
                      {u"&HG", 0},
                      {u"&O17", 15},
                      {u"&o777", 511},
                      {u"&O18", 1},
                      {u"&O177777", -1},
                      {u"&X1", 0},
                  },
                  "Val");
}

TEST(Numbers, StrToNumberAndValLocaleTakeTheFirstCommaAsPoint) {
    // Just the first comma turns into a point, and the number ends at the next separator:
    // "1,234.5" becomes "1.234.5" and reads as 1.234, so a comma for thousands is not understood.
    const std::initializer_list<TextNumber> cases = {
        {u"1,5", 1.5},  {u"2.5", 2.5},  {u"1,234.5", 1.234}, {u"1,234,5", 1.234}, {u"10k", 10},
        {u"-,5", -0.5}, {u"1 2", 12},   {u"1E3", 1000},      {u"abc", 0},         {u"", 0},
        {u",", 0},      {u" 12mm", 12}, {u"75%", 75},        {u"1E999", 0},       {u" 1 ", 1},
    };
    expectNumbers(StrToNumber, cases, "StrToNumber");
    expectNumbers(ValLocale, cases, "ValLocale");
}

TEST(Numbers, CStrFollowsTheRuntime) {
    struct Case {
        double value;
        const char* text;
    };
    // Text carries at most 15 significant digits, which hides the binary error of 0.1 + 0.2, and
    // has no zero before the point. 999999999999999.9 rounds up to a whole part of 16 digits and
    // so changes to 1E+15, while 123456789012345 still fits. On the small side .0001 is plain and
    // 0.00001 has an exponent.
    const Case cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {1, "1"},
        {-1, "-1"},
        {0.5, ".5"},
        {-0.5, "-.5"},
        {1.5, "1.5"},
        {100, "100"},
        {1234.5, "1234.5"},
        {0.1 + 0.2, ".3"},
        {1.0 / 3, ".333333333333333"},
        {2.0 / 3, ".666666666666667"},
        {0.0001, ".0001"},
        {0.00001, "1E-05"},
        {-0.00001, "-1E-05"},
        {0.000012345, "1.2345E-05"},
        {123456789012345.0, "123456789012345"},
        {999999999999999.9, "1E+15"},
        {1e15, "1E+15"},
        {2.5e15, "2.5E+15"},
        {1e100, "1E+100"},
        {1.25e-100, "1.25E-100"},
    };
    for (const auto& c : cases) EXPECT_EQ(CStr(c.value).toStdString(), c.text) << c.value;
}

TEST(Numbers, CStrOfSingleUsesSevenDigits) {
    struct Case {
        float value;
        const char* text;
    };
    // The float overload must do its own rounding: 0.1f widened to double would show as
    // .100000001490116. Eight digits are too many, so 12345678 is rounded to 1.234568E+07.
    const Case cases[] = {
        {1234567.0f, "1234567"},
        {12345678.0f, "1.234568E+07"},
        {0.1f, ".1"},
        {1.0f / 3, ".3333333"},
        {1e-5f, "1E-05"},
        {0.0001f, ".0001"},
        {-2.5f, "-2.5"},
        {9999999.0f, "9999999"},
    };
    for (const auto& c : cases) EXPECT_EQ(CStr(c.value).toStdString(), c.text) << c.value;
}

TEST(Numbers, StrHasALeadingBlankWhenNotNegative) {
    // The blank stands where a minus would, so zero and positive numbers get it and negative ones
    // do not.
    EXPECT_EQ(Str(0.5), QStringLiteral(" .5"));
    EXPECT_EQ(Str(-0.5), QStringLiteral("-.5"));
    EXPECT_EQ(Str(0.0), QStringLiteral(" 0"));
    EXPECT_EQ(Str(3.0), QStringLiteral(" 3"));
    EXPECT_EQ(Str(1e-5), QStringLiteral(" 1E-05"));
    EXPECT_EQ(Str(0.5f), QStringLiteral(" .5"));
    EXPECT_EQ(Str(-12345678.0f), QStringLiteral("-1.234568E+07"));
}

TEST(Numbers, WholeNumberConversionsRoundHalvesToEven) {
    struct Case {
        double value;
        int expected;
    };
    // 2.5 goes down to 2 and 3.5 up to 4, each to the even neighbour, and just beside the half the
    // nearer number wins. 32767.4 shows that a value above the 16-bit limit is accepted when it
    // rounds back into range.
    const Case cases[] = {{2.5, 2}, {3.5, 4},    {-2.5, -2},  {-3.5, -4}, {0.5, 0},
                          {1.5, 2}, {2.4999, 2}, {2.5001, 3}, {-0.5, 0},  {32767.4, 32767}};
    for (const auto& c : cases) {
        EXPECT_EQ(CInt(c.value), c.expected) << c.value;
        EXPECT_EQ(CLng(c.value), c.expected) << c.value;
        EXPECT_EQ(Nearest(c.value), c.expected) << c.value;
        EXPECT_DOUBLE_EQ(Round(c.value), c.expected) << c.value;
    }
    // 0.125 is exact in binary and thus a real tie: 12.5 hundredths go to the even 12.
    EXPECT_DOUBLE_EQ(Round(0.125, 2), 0.12);
    EXPECT_DOUBLE_EQ(Round(0.135, 2), 0.14);
    EXPECT_DOUBLE_EQ(Round(-0.125, 2), -0.12);
    EXPECT_DOUBLE_EQ(Round(1.23456, 3), 1.235);
    // Int goes down to the next lower whole number and Fix cuts towards zero, so they part only
    // below zero.
    EXPECT_DOUBLE_EQ(Int(-2.5), -3);
    EXPECT_DOUBLE_EQ(Int(2.5), 2);
    EXPECT_DOUBLE_EQ(Fix(-2.5), -2);
    EXPECT_DOUBLE_EQ(Fix(2.5), 2);
}

TEST(Numbers, ConversionsOutOfRangeThrowOverflow) {
    // The range is judged after rounding: -32768.5 goes to the even -32768 and fits, while 32767.5
    // goes to 32768 and does not.
    EXPECT_EQ(CInt(-32768.5), -32768);
    EXPECT_THROW(CInt(32767.5), Overflow);
    EXPECT_THROW(CInt(-32769), Overflow);
    // NaN compares false with everything, so a check for "too small or too large" alone would let
    // it pass.
    EXPECT_THROW(CInt(std::nan("")), Overflow);
    EXPECT_EQ(CLng(-2147483648.5), std::numeric_limits<int32_t>::min());
    EXPECT_THROW(CLng(2147483647.5), Overflow);
    EXPECT_THROW(CLng(1e300), Overflow);
    EXPECT_THROW(Nearest(3e9), Overflow);
    EXPECT_THROW(CSng(1e39), Overflow);
    EXPECT_THROW(CSng(std::numeric_limits<double>::infinity()), Overflow);
    EXPECT_FLOAT_EQ(CSng(0.1), 0.1f);
}

TEST(Numbers, MulDivRoundsHalvesAwayFromZero) {
    struct Case {
        int32_t a, b, c, expected;
    };
    // 10 * 3 / 4 = 7.5 gives 8, and a minus on any one argument gives -8. 5 / 2 = 2.5 gives 3,
    // where rounding to even would give 2. A zero divisor, or a result beyond 32 bits such as 2^30
    // * 4, gives -1. In 2147483647 * 2 / 2 the product alone exceeds 32 bits, so it must be formed
    // in a wider type.
    const Case cases[] = {
        {10, 3, 4, 8},
        {-10, 3, 4, -8},
        {10, -3, 4, -8},
        {10, 3, -4, -8},
        {5, 1, 2, 3},
        {5, 1, -2, -3},
        {7, 1, 3, 2},
        {1, 1, 0, -1},
        {1 << 30, 4, 1, -1},
        {2147483647, 2, 2, 2147483647},
        {-2147483647 - 1, 1, 1, -2147483647 - 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
}

TEST(Numbers, FormatMasksRoundHalvesAwayFromZero) {
    struct Case {
        double value;
        const char16_t* mask;
        const char16_t* text;
    };
    // Rounding follows the decimal digits, not the stored binary value: 2.675 is held slightly
    // below itself and still gives 2.68. A "0" forces a digit and a "#" shows one only if needed,
    // but the point stays, hence "1." and ".". A minus goes when just zeros remain, as for -0.001.
    // Rounding comes before grouping and exponent: 999.5 gives 1,000 and 9.999 gives 1.00E+01. "%"
    // multiplies by 100 first. With sections, the second formats negative values without adding a
    // minus, and the third is for zero.
    const Case cases[] = {
        {2.5, u"0", u"3"},
        {3.5, u"0", u"4"},
        {-2.5, u"0", u"-3"},
        {0.125, u"0.00", u"0.13"},
        // unit format for inches
        {1, u"#0.0000#", u"1.0000"},
        {0.5, u"#0.0000#", u"0.5000"},
        {1.234567, u"#0.0000#", u"1.23457"},
        {1.23456, u"#0.0000#", u"1.23456"},
        {0.000005, u"#0.0000#", u"0.00001"},
        {-0.5, u"#0.0000#", u"-0.5000"},
        // unit format for millimetres
        {1234.5, u"###0.000", u"1234.500"},
        {0, u"###0.000", u"0.000"},
        {12345.6789, u"###0.000", u"12345.679"},
        {0.0005, u"###0.000", u"0.001"},
        // angles
        {1.5, u"##0.0#", u"1.5"},
        {1.25, u"##0.0#", u"1.25"},
        {1.255, u"##0.0#", u"1.26"},
        {90, u"##0.0#", u"90.0"},
        {0, u"##0.0#", u"0.0"},
        {45.125, u"##0.0#", u"45.13"},
        {0.5, u"#.00", u".50"},
        {1.5, u"#.00", u"1.50"},
        {0, u"#.00", u".00"},
        {12.345, u"#.00", u"12.35"},
        {0.5, u"0.00", u"0.50"},
        {2.675, u"0.00", u"2.68"},
        {-1.5, u"0.00", u"-1.50"},
        {-0.001, u"0.00", u"0.00"},
        {1234.5, u"0.00", u"1234.50"},
        {1.5, u"00.00", u"01.50"},
        {123.456, u"00.00", u"123.46"},
        {0.0005, u"#0.000", u"0.001"},
        {12.3456, u"#0.000", u"12.346"},
        {1.5, u"###.###", u"1.5"},
        {1, u"###.###", u"1."},
        {0, u"###.###", u"."},
        {0.12345, u"###.###", u".123"},
        {0.0005, u"###.###", u".001"},
        {5, u"0000", u"0005"},
        {2.5, u"0000", u"0003"},
        {12345, u"0000", u"12345"},
        {-7, u"0000", u"-0007"},
        {0, u"###", u""},
        {12.5, u"###", u"13"},
        {12.5, u"##.00", u"12.50"},
        // percent
        {0.5, u"%", u"50%"},
        {0.125, u"%", u"13%"},
        {0, u"%", u"0%"},
        {0.25, u"0%", u"25%"},
        {0.1234, u"0.0%", u"12.3%"},
        // grouping, exponent, literals, sections
        {1234567, u"#,##0", u"1,234,567"},
        {1234.5, u"#,##0.00", u"1,234.50"},
        {999.5, u"#,##0", u"1,000"},
        {12345, u"0.00E+00", u"1.23E+04"},
        {0.00012, u"0.00E+00", u"1.20E-04"},
        {9.999, u"0.00E+00", u"1.00E+01"},
        {1.5, u"0.00\"mm\"", u"1.50mm"},
        {1.5, u"0.0\\%", u"1.5%"},
        {-1.5, u"0.00;(0.00)", u"(1.50)"},
        {0, u"0.00;(0.00);\"zero\"", u"zero"},
        {1.5, u"", u"1.5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Format(c.value, QString::fromUtf16(c.mask)), QString::fromUtf16(c.text))
            << c.value << " mask " << QString::fromUtf16(c.mask).toStdString();
}

TEST(Numbers, NumbersUseThePointWhateverTheLocale) {
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QTemporaryDir scratch;
    // Copied into a string at once, because the next setlocale call may overwrite the text the
    // pointer refers to.
    const std::string oldNumeric = std::setlocale(LC_NUMERIC, nullptr);
    const bool german = oxl::testkit::SetGermanNumericLocale(scratch);
    if (german) {
        // The C library itself now writes a comma, so the checks below do test something.
        char buf[16];
        std::snprintf(buf, sizeof buf, "%.1f", 1.5);
        EXPECT_STREQ(buf, "1,5");
    }
    EXPECT_EQ(CStr(1.5), QStringLiteral("1.5"));
    EXPECT_EQ(CStr(1.5f), QStringLiteral("1.5"));
    EXPECT_EQ(Str(1234.25), QStringLiteral(" 1234.25"));
    EXPECT_EQ(CStr(2.5e15), QStringLiteral("2.5E+15"));
    // In a mask the comma means grouping and the point decimals, whatever the locale uses for
    // them.
    EXPECT_EQ(Format(1234.5, u"#,##0.00"), QStringLiteral("1,234.50"));
    EXPECT_EQ(Format(0.5, u"#0.0000#"), QStringLiteral("0.5000"));
    EXPECT_DOUBLE_EQ(Val(u"1.5"), 1.5);
    EXPECT_DOUBLE_EQ(Val(u"1,5"), 1.0);
    EXPECT_DOUBLE_EQ(StrToNumber(u"1,5"), 1.5);
    // Both locales are settings of the whole process, so they are put back before the test can
    // leave through the skip below; tests run after it would otherwise inherit them.
    std::setlocale(LC_NUMERIC, oldNumeric.c_str());
    QLocale::setDefault(previous);
    // Skipping returns from the test, so it comes last, once the checks under the German QLocale
    // have run.
    if (!german) GTEST_SKIP() << "no German C locale could be made; checked under the German QLocale only";
}
