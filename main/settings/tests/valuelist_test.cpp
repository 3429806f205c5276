#include <gtest/gtest.h>

#include <QStringList>

#include "main/settings/valuelist.h"

using oxl::main::ParseValueList;

namespace {

struct SplitCase {
    const char16_t* text;
    QStringList items;
    std::vector<float> values;
};

TEST(ParseValueList, SplitsItemsAndNumbers) {
    const SplitCase cases[] = {
        {u"A,B", {"A", "B"}, {0, 0}},
        {u"A,,B", {"A", "", "B"}, {0, 0, 0}},
        {u"A,B,", {"A", "B", ""}, {0, 0, 0}},
        {u"", {""}, {0}},
        {u"English,English,65535", {"English", "English", "65535"}, {0, 0, 65535}},
        // a quoted item keeps its commas; its first comma is the decimal point of its number
        {u"\"1,5\",x", {"1,5", "x"}, {1.5f, 0}},
        // a quoted item followed by a trailing comma adds no empty item
        {u"\"a,b\",", {"a,b"}, {0}},
        // a quote inside a plain item is ordinary text
        {u"ab\"c,d", {"ab\"c", "d"}, {0, 0}},
        // leading numbers: blanks skipped, trailing text ignored, items never trimmed
        {u"2, 508000,8.5)", {"2", " 508000", "8.5)"}, {2, 508000, 8.5f}},
        {u"A(landscape),11,8.5)", {"A(landscape)", "11", "8.5)"}, {0, 11, 8.5f}},
        // the OxSpice GND category keeps its quotes: only a quote at an item's start opens a quoted item
        {u"OxSpice \"GND\" Marker,5,", {"OxSpice \"GND\" Marker", "5", ""}, {0, 5, 0}},
        // characters between the closing quote and the comma stay, all but the last one
        {u"\"ab\"xy,z", {"ab\"x", "z"}, {0, 0}},
        // an opening quote without a closing one is ordinary text, and the parser ends
        {u"\"abc,d", {"\"abc", "d"}, {0, 0}},
        // a quote as the very last character is a plain item
        {u"a,\"", {"a", "\""}, {0, 0}},
    };
    for (const SplitCase& c : cases) {
        const auto list = ParseValueList(QString::fromUtf16(c.text));
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        ASSERT_EQ(list.count(), c.items.size());
        EXPECT_EQ(list.ListValue[0], float(c.items.size()));
        for (int i = 1; i <= list.count(); ++i) {
            EXPECT_EQ(list.text(i), c.items[i - 1]) << "item " << i;
            EXPECT_FLOAT_EQ(list.value(i), c.values[size_t(i - 1)]) << "item " << i;
        }
        EXPECT_EQ(list.text(list.count() + 1), QString());
        EXPECT_EQ(list.value(list.count() + 1), 0.0f);
    }
}

TEST(ParseValueList, HoldsNumbersInSinglePrecision) {
    // 16777217 has no single-precision form: it loses its lowest bit
    const auto list = ParseValueList(u"16777217");
    EXPECT_EQ(list.value(1), 16777216.0f);
}

}  // namespace
