/*
 * Checks how a text is cut into fields and how the start of a field is read as a number. Tables of
 * inputs and expected results run through a single tokenizer, so each case also depends on Parse
 * dropping what the case before it left. Results are read back by 1-based index, with index 0 and
 * the index past the end probed as edge cases.
 */
#include <gtest/gtest.h>

#include "platform/shr/tokenizer.h"

using oxl::shr::CommandTokenizer;

TEST(CommandTokenizer, SplitsAtEverySeparator) {
    struct Case {
        QString text;
        QString separators;
        QStringList fields;
    };
    const Case cases[] = {
        {"A,B,C,", ",", {"A", "B", "C", ""}},
        {",A", ",", {"", "A"}},
        {",,", ",", {"", "", ""}},
        {"", ",", {""}},
        {"abc", "", {"abc"}},
        {"line 1\r\nline 2\r\nline 3", "\r\n", {"line 1", "line 2", "line 3"}},
        {"a\r\n\r\nb", "\r\n", {"a", "", "b"}},
        {"a\rb\nc\n\rd", "\r\n", {"a", "b", "c", "", "d"}},
        {"a\r\nb", "\r", {"a", "b"}},
        {"a\r\nb", "\n", {"a\r", "b"}},
        {"\"a,b\",c", ",", {"\"a", "b\"", "c"}},
        {" a , b ", ",", {" a ", " b "}},
        {"a b;c", " ;", {"a", "b", "c"}},
        {"O2KSPCED,UP,", ",", {"O2KSPCED", "UP", ""}},
    };
    CommandTokenizer t;
    for (const auto& c : cases) {
        t.Parse(c.text, c.separators);
        QStringList fields;
        for (int i = 1; i <= t.Count(); ++i) fields << t.Token(i);
        EXPECT_EQ(fields, c.fields) << c.text.toStdString();
        // Index 0 is the field count here, while Token(0) below is an empty string; even the empty
        // text counts as one field.
        EXPECT_EQ(t.TokenValue(0), c.fields.size());
        EXPECT_EQ(t.Token(t.Count() + 1), QString());
        EXPECT_EQ(t.Token(0), QString());
        EXPECT_EQ(t.TokenValue(t.Count() + 1), 0.0);
    }
}

TEST(CommandTokenizer, TokenValueReadsTheLeadingNumber) {
    struct Case {
        QString field;
        double value;
    };
    const Case cases[] = {
        {"12", 12},    {"  12.5V", 12.5}, {"-3", -3},     {"+4", 4},     {"1E3", 1000}, {"2D2", 200},
        {"1.5e", 1.5}, {"1e-2x", 0.01},   {".5", 0.5},    {"-.5", -0.5}, {"abc", 0},    {"", 0},
        {"1 2", 1},    {"- 1", 0},        {"1.2.3", 1.2}, {"\"5\"", 0},
    };
    CommandTokenizer t;
    for (const auto& c : cases) {
        t.Parse(c.field, u";");
        EXPECT_DOUBLE_EQ(t.TokenValue(1), c.value) << c.field.toStdString();
    }
    // Unlike the table, this line has several fields: "10k" stops at the k and gives 10, and the
    // empty third field gives 0.
    t.Parse(u"R1,10k,,2.2", u",");
    EXPECT_DOUBLE_EQ(t.TokenValue(2), 10);
    EXPECT_DOUBLE_EQ(t.TokenValue(3), 0);
    EXPECT_DOUBLE_EQ(t.TokenValue(4), 2.2);
}

TEST(CommandTokenizer, NewParseReplacesTheFields) {
    CommandTokenizer t;
    // Before the first Parse the object already holds one empty field, as if "" had been parsed.
    EXPECT_EQ(t.Count(), 1);
    t.Parse(u"a,b,c", u",");
    t.Parse(u"x", u",");
    EXPECT_EQ(t.Count(), 1);
    EXPECT_EQ(t.Token(1), QStringLiteral("x"));
    EXPECT_EQ(t.Token(2), QString());
}
