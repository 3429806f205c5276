// SPICE number texts.
#include <gtest/gtest.h>

#include <cmath>

#include "shared/spicedata/spice_numbers.h"

namespace oxl::spice {
namespace {

TEST(SpiceNumbersTest, NormalizeAndCommas) {
    EXPECT_EQ(NormalizeSpiceValue(QStringLiteral("R1   1   2 10k")), QStringLiteral("R1 1 2 10k"));
    EXPECT_EQ(NormalizeSpiceValue(QStringLiteral(" 10\u00B5F ")), QStringLiteral(" 10UF "));
    EXPECT_EQ(NormalizeSpiceValue(QStringLiteral("    ")), QStringLiteral(" "));
    // Lines of a netlist block: line ends stay (and end a run of blanks), other control characters go.
    EXPECT_EQ(NormalizeSpiceValue(QStringLiteral("C1 1 0 1\u03BCF  \r\n  R1\t1 0")),
              QStringLiteral("C1 1 0 1UF \r\n R11 0"));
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

// The netlist's form: the engine's upper-case suffixes, 12 significant digits and every group down to "F"
// (the editor's precision class would write 200e-6 as 0.2m).
TEST(SpiceNumbersTest, NetlistValues) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {std::nan(""), "0"},
        {1e3, "1K"},
        {2.2e6, "2.2MEG"},
        {0.5, "500M"},
        {2e-4, "200U"},
        {4.7e-6, "4.7U"},
        {-1.5e-9, "-1.5N"},
        {1e-12, "1P"},
        {1e-16, "0.1F"},
        {1e12, "1T"},
        {47, "47"},
        {123.456789012345, "123.456789012"},
        {999.9999999999999, "1K"},  // rounding carries into the next group
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatNetlistValue(c.value), QString::fromLatin1(c.text)) << c.value;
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
