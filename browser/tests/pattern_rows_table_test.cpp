// Further rows for the browser's pattern test and its list comparators.
#include <gtest/gtest.h>

#include "browser/data/matching.h"

namespace oxl::browser {
namespace {

// Brackets turn a wildcard into a plain character: "A[*]B" takes "A*B" but not "AXB". "?" stands
// for exactly one character, the dot in "10.4" included, and blanks count, so " 74" fails "74*".
// Letter case counts inside sets as well.
TEST(PatternRows, EachPatternCharacter) {
    const struct {
        const char* text;
        const char* pattern;
        bool match;
    } cases[] = {
        {"", "*", true},         {"", "?", false},       {"", "", true},         {"A", "", false},
        {"a", "A", false},       {"b", "[A-C]", false},  {"B", "[a-c]", false},  {"7", "#", true},
        {"X", "#", false},       {"74", "##", true},     {"7A", "##", false},    {"A-", "A[-]", true},
        {"[", "[", true},        {"A[B", "A[B", true},   {"AC", "A[!B]", true},  {"AB", "A[!B]", false},
        {"A", "A*", true},       {"ABC", "*B*", true},   {"ABC", "*D*", false},  {"A*B", "A[*]B", true},
        {"AXB", "A[*]B", false}, {"A?B", "A[?]B", true}, {"A#B", "A[#]B", true}, {"ABB", "A?B", true},
        {"AB", "A?B", false},    {"10.4", "10?4", true}, {" 74", "74*", false},  {"74 ", "74", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PatternMatch(QString::fromLatin1(c.text), QString::fromLatin1(c.pattern)), c.match)
            << "'" << c.text << "' against '" << c.pattern << "'";
}

// A row passes when the matching pairs number at least as many as the patterns. "AND" against
// "AND,AND" has one element but two pairs, and "*AND" meets both AND and NAND, which makes up for
// the unmet OR. An empty type is one empty element, which TTL does not fit.
TEST(MultiTypeRows, PairsAgainstElements) {
    const struct {
        const char* type;
        const char* lookUp;
        bool pass;
    } cases[] = {
        {"DIGITAL,TTL", "", true},
        {"", "", true},
        {"", "TTL", false},
        {" DIGITAL , TTL ", "TTL", true},
        {"DIGITAL,TTL", " TTL ", true},
        {"AND,NAND", "*AND", true},
        {"AND,NAND", "*AND,OR", true},
        {"AND", "AND,AND", true},
        {"AND,AND", "AND,OR", true},
        {"TTL", "ttl", false},
    };
    for (const auto& c : cases) {
        bool s0 = false;
        EXPECT_EQ(CompareMultiType(s0, QString::fromLatin1(c.type), QString::fromLatin1(c.lookUp)), c.pass)
            << "'" << c.type << "' / '" << c.lookUp << "'";
        // The result is also left in the flag, and a failed compare must keep it false.
        EXPECT_EQ(s0, c.pass);
    }
}

}  // namespace
}  // namespace oxl::browser
