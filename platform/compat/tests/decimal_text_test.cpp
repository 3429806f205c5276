#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/compat/decimal_text.h"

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
        EXPECT_EQ(text.toDouble(), c.value) << text.toStdString();
    }
    const double smallest = std::numeric_limits<double>::denorm_min();
    EXPECT_EQ(ExactDecimal(smallest).toDouble(), smallest);
}

}  // namespace
}  // namespace oxl::compat
