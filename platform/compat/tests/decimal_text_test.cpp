/*
 * Turns doubles into decimal text and reads the text back, so that the number is checked and not
 * only its look. One test wants plain digits without an exponent, the other a display mask that
 * gains decimals where it would lose part of the value.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/compat/decimal_text.h"
#include "platform/compat/numbers.h"

namespace oxl::compat {
namespace {

TEST(ExactDecimalTest, PlainTextsThatReadBackAsTheSameNumber) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {1234567, "1234567"},
        {0.1234567, "0.1234567"},
        {-2.5, "-2.5"},
        {0, "0"},
        {-0.0, "0"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1e-7, "0.0000001"},
        {2e21, "2000000000000000000000"},
        {1.0 / 3, "0.3333333333333333"},
        {12345678.9, "12345678.9"},
    };
    for (const auto& c : cases) {
        const QString text = ExactDecimal(c.value);
        EXPECT_EQ(text, QString::fromLatin1(c.text)) << c.value;
        EXPECT_FALSE(text.contains(u'e') || text.contains(u'E')) << text.toStdString();
        // -0.0 passes with the text "0", because +0 and -0 compare equal.
        EXPECT_EQ(text.toDouble(), c.value) << text.toStdString();
    }
    const double smallest = std::numeric_limits<double>::denorm_min();
    EXPECT_EQ(ExactDecimal(smallest).toDouble(), smallest);
}

TEST(FormatHeldTest, TheMaskWhileItHoldsEveryDigitElseAsManyDecimalsAsTheValueNeeds) {
    EXPECT_EQ(FormatHeld(25, u"0.0#", 25), "25.0");
    EXPECT_EQ(FormatHeld(25.12, u"0.0#", 25.12), "25.12");
    // Two decimals would give "25.12", which reads back as another number, so a third is shown.
    EXPECT_EQ(FormatHeld(25.123, u"0.0#", 25.123), "25.123");
    EXPECT_EQ(FormatHeld(0.1234567, u"0.0#####", 0.1234567), "0.1234567");
    // Shown in another unit: read back through the conversion the box's reader uses.
    const auto fromF = [](double f) { return (f - 32) * 5.0 / 9.0; };
    const double c = fromF(77.777);
    // What must survive is c, not the shown number: "77.777" is enough because fromF turns it into
    // c to the last bit.
    EXPECT_EQ(fromF(StrToNumber(FormatHeld(c / (5.0 / 9.0) + 32, u"0.0#", c, fromF))), c);
    EXPECT_EQ(FormatHeld(c / (5.0 / 9.0) + 32, u"0.0#", c, fromF), "77.777");
}

}  // namespace
}  // namespace oxl::compat
