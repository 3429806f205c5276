// SPICE number texts.
#include <gtest/gtest.h>

#include "spice/data/spice_numbers.h"

namespace oxl::spice {
namespace {

TEST(SpiceNumbersTest, NormalizeAndCommas) {
    EXPECT_EQ(NormalizeSpiceValue(QStringLiteral("R1   1   2 10k")), QStringLiteral("R1 1 2 10k"));
    EXPECT_EQ(NormalizeSpiceValue(QStringLiteral(" 10\u00B5F ")), QStringLiteral(" 10UF "));
    EXPECT_EQ(NormalizeSpiceValue(QStringLiteral("    ")), QStringLiteral(" "));
    EXPECT_EQ(CommaToPoint(QStringLiteral("1,5")), QStringLiteral("1.5"));
    EXPECT_EQ(CommaToPoint(QStringLiteral("1,5,6")), QStringLiteral("1.5,6"));
    EXPECT_EQ(CommaToPoint(QStringLiteral("15")), QStringLiteral("15"));
}

TEST(SpiceNumbersTest, PrecisionClassFollowsTheMagnitude) {
    EXPECT_EQ(SpicePrecisionClass(1e-4), -2);
    EXPECT_EQ(SpicePrecisionClass(1.0001e-4), -1);
    EXPECT_EQ(SpicePrecisionClass(0), -5);
    EXPECT_EQ(SpicePrecisionClass(1e-12), -4);
    EXPECT_EQ(SpicePrecisionClass(-1e-12), -4);  // by magnitude, not by sign
    EXPECT_EQ(SpicePrecisionClass(-1000), -1);
}

TEST(SpiceNumbersTest, FormattedValues) {
    EXPECT_EQ(FormatSpiceValue(1e6, QString(), -6, 0), QStringLiteral("1Meg"));
    const QString micro = FormatSpiceValue(4.7e-6, QString(), -6, 0, QStringLiteral("u"));
    EXPECT_EQ(micro, QStringLiteral("4.7u"));
    EXPECT_FALSE(FormatSpiceValue(1e-3, QString(), -6, 0).endsWith(QStringLiteral("Meg")));
}

TEST(SpiceNumbersTest, SavedFileExtension) {
    const QString sp = QStringLiteral("SPARAM");
    EXPECT_EQ(StripTextExtension(QStringLiteral("/lib/models.TXT"), sp),
              QStringLiteral("/lib/models.SPARAM"));
    EXPECT_EQ(StripTextExtension(QStringLiteral("/lib/a.b.TXT"), sp), QStringLiteral("/lib/a.b.SPARAM"));
    EXPECT_EQ(StripTextExtension(QStringLiteral("models"), sp), QString());
    EXPECT_EQ(StripTextExtension(QStringLiteral("   "), sp), QStringLiteral("   "));
}

}  // namespace
}  // namespace oxl::spice
