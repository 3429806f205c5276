/*
 * Pins down how the text functions of oxl::compat behave at their edges: trimming, case changes,
 * searching, wildcard matching, list order and the date text. Where a function has many cases, a
 * table holds inputs with expected results and a loop runs them through it. The loops use EXPECT,
 * so a failing row is reported and the rows after it still run. The tests share no state and can
 * run in any order.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QStringList>
#include <algorithm>

#include "platform/compat/strings.h"

using namespace oxl::compat;

TEST(Strings, TrimRemovesBlanksOnly) {
    struct Case {
        const char16_t* text;
        const char16_t* trim;
        const char16_t* ltrim;
        const char16_t* rtrim;
    };
    // Only the space counts as a blank. A tab stays and shields what lies behind it: in the third
    // row the outer spaces go and the tab is left in front of the a.
    const Case cases[] = {
        {u"  a b  ", u"a b", u"a b  ", u"  a b"},
        {u"\ta\t", u"\ta\t", u"\ta\t", u"\ta\t"},
        {u" \ta ", u"\ta", u"\ta ", u" \ta"},
        {u"   ", u"", u"", u""},
        {u"", u"", u"", u""},
    };
    for (const auto& c : cases) {
        const QString t = QString::fromUtf16(c.text);
        EXPECT_EQ(Trim(t), QString::fromUtf16(c.trim)) << t.toStdString();
        EXPECT_EQ(LTrim(t), QString::fromUtf16(c.ltrim)) << t.toStdString();
        EXPECT_EQ(RTrim(t), QString::fromUtf16(c.rtrim)) << t.toStdString();
    }
}

TEST(Strings, CaseChangesKeepTheLength) {
    // ß and µ stay as they are: full Unicode upper-casing would turn ß into two letters and µ into
    // a Greek capital outside the code page.
    EXPECT_EQ(UCase(u"abc \u00e4\u00df\u00b5"), QString::fromUtf16(u"ABC \u00c4\u00df\u00b5"));
    EXPECT_EQ(LCase(u"ABC \u00c4\u20ac"), QString::fromUtf16(u"abc \u00e4\u20ac"));
    // Upper-casing stays inside the 8-bit code page, so "10\u00b5F" is still written as it was read.
    EXPECT_EQ(UCase(u"\u00ff\u0161"), QString::fromUtf16(u"\u0178\u0160"));
    // U+FB01 is the fi ligature, whose full upper case is the two letters FI. Two characters go in
    // and two must come out, so positions in the text still hold.
    const QString ligature = QString::fromUtf16(u"\ufb01x");
    EXPECT_EQ(UCase(ligature).size(), ligature.size());
}

TEST(Strings, InStrIsOneBased) {
    struct Case {
        int start;
        const char16_t* text;
        const char16_t* find;
        bool ignoreCase;
        int expected;
    };
    // Positions count from the start of the text, not from the start argument: looking for c in
    // abcabc from 4 gives 6. 0 means not found, and an empty search text is found at the start
    // position itself.
    const Case cases[] = {
        {1, u"abcabc", u"c", false, 3}, {4, u"abcabc", u"c", false, 6}, {7, u"abcabc", u"c", false, 0},
        {1, u"abc", u"", false, 1},     {2, u"abc", u"", false, 2},     {1, u"", u"a", false, 0},
        {1, u"ABC", u"b", true, 2},     {1, u"ABC", u"b", false, 0},    {0, u"abc", u"a", false, 1},
        {1, u"abc", u"abcd", false, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InStr(c.start, QString::fromUtf16(c.text), QString::fromUtf16(c.find), c.ignoreCase),
                  c.expected)
            << c.start << " " << QString::fromUtf16(c.text).toStdString();
}

TEST(Strings, LikeMatchesPatterns) {
    struct Case {
        const char16_t* text;
        const char16_t* pattern;
        bool ignoreCase;
        bool expected;
    };
    // A hyphen at the edge of a bracket list stands for itself, empty brackets match the empty
    // text, and a ] without a [ is plain text. For abcbd and *b? the star has to pass over the
    // first b, which has three characters after it, and settle on the second, which has one.
    const Case cases[] = {
        {u"abc", u"a*", false, true},
        {u"abc", u"a?c", false, true},
        {u"abc", u"a?", false, false},
        {u"a1c", u"a#c", false, true},
        {u"abc", u"a#c", false, false},
        {u"abc", u"[a-c]bc", false, true},
        {u"dbc", u"[a-c]bc", false, false},
        {u"dbc", u"[!a-c]bc", false, true},
        {u"ABC", u"abc", true, true},
        {u"ABC", u"abc", false, false},
        {u"B", u"[a-c]", true, true},
        {u"B", u"[a-c]", false, false},
        {u"a-c", u"a[-]c", false, true},
        {u"a-c", u"a[b-]c", false, true},
        {u"a*c", u"a[*]c", false, true},
        {u"abc", u"a[*]c", false, false},
        {u"a?c", u"a[?]c", false, true},
        {u"a#c", u"a[#]c", false, true},
        {u"", u"*", false, true},
        {u"", u"", false, true},
        {u"a", u"", false, false},
        {u"abc", u"*b*", false, true},
        {u"abcbd", u"*b?", false, true},
        {u"abcbd", u"*b", false, false},
        {u"abc", u"a[]bc", false, true},
        {u"R12", u"R#*", false, true},
        {u"RX1", u"R#*", false, false},
        {u"a]", u"a]", false, true},
        {u"mississippi", u"*ss*ss*", false, true},
        {u"CAP*", u"cap[*]", true, true},
    };
    for (const auto& c : cases) {
        // Starts as true, so the check below proves that Like clears it for a well-formed pattern.
        bool error = true;
        EXPECT_EQ(Like(QString::fromUtf16(c.text), QString::fromUtf16(c.pattern), c.ignoreCase, &error),
                  c.expected)
            << QString::fromUtf16(c.text).toStdString() << " Like "
            << QString::fromUtf16(c.pattern).toStdString();
        EXPECT_FALSE(error);
    }
}

// Malformed means a [ that is not closed or a range that runs downwards, such as c-a. Here the
// flag starts as false, so Like has to set it.
TEST(Strings, LikeReportsMalformedPatterns) {
    struct Case {
        const char16_t* text;
        const char16_t* pattern;
    };
    // The error does not depend on how far the match gets before the bad part.
    const Case cases[] = {
        {u"abc", u"a[bc"}, {u"b", u"[c-a]"}, {u"x", u"y["}, {u"abc", u"*[z-a]*"}, {u"", u"["}};
    for (const auto& c : cases) {
        bool error = false;
        EXPECT_FALSE(Like(QString::fromUtf16(c.text), QString::fromUtf16(c.pattern), false, &error));
        EXPECT_TRUE(error) << QString::fromUtf16(c.pattern).toStdString();
        EXPECT_FALSE(Like(QString::fromUtf16(c.text), QString::fromUtf16(c.pattern), true));
    }
}

TEST(Strings, ListTextSortsCaseInsensitivelyThenOrdinal) {
    QStringList names = {QStringLiteral("beta"), QStringLiteral("Alpha"), QStringLiteral("alpha"),
                         QStringLiteral("Beta"), QStringLiteral("gamma")};
    // std::sort does not keep equal elements in their order, so the ordinal tie-break is what
    // makes the result definite: A (0x41) goes before a (0x61). Comparing by code alone would put
    // Beta before alpha.
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return compareListText(a, b) < 0; });
    EXPECT_EQ(names, (QStringList{QStringLiteral("Alpha"), QStringLiteral("alpha"), QStringLiteral("Beta"),
                                  QStringLiteral("beta"), QStringLiteral("gamma")}));
    EXPECT_EQ(compareListText(u"x", u"x"), 0);
}

TEST(Strings, SystemDateTimeText) {
    // The month, the day and the parts of the time have one digit, so a missing leading zero would
    // show.
    const QDateTime when(QDate(2024, 3, 7), QTime(9, 5, 3));
    EXPECT_EQ(SystemDateTimeText(when), QStringLiteral("2024/03/07 09:05:03"));
}
