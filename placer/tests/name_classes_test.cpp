/*
 * Runs names through classify() against small pattern families and checks the class index that
 * comes back, then checks what addPattern() keeps when a pattern or the list itself is too long.
 * Both tests work on plain string lists, so no layout or placer is needed.
 */
#include <gtest/gtest.h>

#include "placer/name_classes.h"

using namespace oxl::placer;

namespace {

// The flag decides what an empty string in a class does: with {"", "U*"} as class 1, the name U3
// gives 1 when it is false, but 0 when it is true, because "U*" is no longer reached.
PatternFamily family(std::vector<std::vector<std::string>> classes, bool emptySlotEndsClass) {
    return PatternFamily{std::move(classes), emptySlotEndsClass};
}

}  // namespace

TEST(PlacerNameClasses, TableOfCases) {
    struct Case {
        const char* what;
        std::vector<std::vector<std::string>> classes;
        bool emptyEnds;
        const char* name;
        // 0 means both "class 0 matched" and "nothing matched", so many rows leave class 0 empty
        // to make a real match show up as a nonzero index.
        int expected;
    };
    const Case cases[] = {
        {"nothing matches", {{"C*"}, {"U*"}}, false, "R1", 0},
        {"longer prefix wins", {{}, {"R*"}, {"R1*"}, {}}, false, "R12", 2},
        {"exact name beats prefixes", {{}, {"R*"}, {"R1*"}, {"R12"}}, false, "R12", 3},
        {"exact name decides at once, even before a longer prefix", {{"R12"}, {"R12*"}}, false, "R12", 0},
        {"equal prefix length keeps the earlier class", {{}, {"R1*"}, {"R2*", "R1*"}}, false, "R15", 1},
        {"star alone", {{}, {}, {"*"}}, false, "X9", 2},
        {"a later star replaces an earlier one", {{}, {"*"}, {"*"}}, false, "X9", 2},
        {"a prefix beats a later star", {{}, {"Q*"}, {"*"}}, false, "Q7", 1},
        {"a prefix beats an earlier star", {{"*"}, {"Q*"}}, false, "Q7", 1},
        {"the name must be as long as the prefix", {{}, {"RES*"}}, false, "RE", 0},
        {"prefix equal to the whole name", {{}, {"R1*"}}, false, "R1", 1},
        {"case-sensitive", {{}, {"r*"}, {"r1"}}, false, "R1", 0},
        {"a star inside is no prefix pattern", {{}, {"R*1"}}, false, "R21", 0},
        {"a star inside matches itself exactly", {{}, {"R*1"}}, false, "R*1", 1},
        {"side A passes over an empty slot", {{}, {"", "U*"}}, false, "U3", 1},
        {"side B stops at an empty slot", {{}, {"", "U*"}}, true, "U3", 0},
        {"side B ignores a class's patterns after its gap", {{}, {"U*"}, {"V*", "", "U3"}}, true, "U3", 1},
        {"side A reads on after the gap", {{}, {"U*"}, {"V*", "", "U3"}}, false, "U3", 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(classify(c.name, family(c.classes, c.emptyEnds)), c.expected) << c.what;
}

TEST(PlacerNameClasses, SlotsHoldThirtyTwoPatternsOfEightCharacters) {
    std::vector<std::string> patternSlots;
    // Exactly eight characters, so the closing star survives and this stays a prefix pattern.
    EXPECT_TRUE(addPattern(patternSlots, "ABCDEFG*"));
    // The cut also drops the star, leaving a pattern that matches only the exact name RESISTOR;
    // the call still reports success.
    EXPECT_TRUE(addPattern(patternSlots, "RESISTOR*"));  // cut to its first eight characters
    // An empty pattern is stored and takes up a slot, which keeps gaps in place for classify().
    EXPECT_TRUE(addPattern(patternSlots, ""));
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
    // GCC 12 falsely reports the string copies it inlines here (a known false positive).
    for (int i = 0; i < 40; ++i) addPattern(patternSlots, "X" + std::to_string(i));
#pragma GCC diagnostic pop
    // 3 + 40 patterns were offered; those beyond the limit are dropped and the earlier ones stay
    // untouched.
    EXPECT_EQ(patternSlots.size(), std::size_t(kPatternsPerClass));
    EXPECT_EQ(patternSlots[0], "ABCDEFG*");
    EXPECT_EQ(patternSlots[1], "RESISTOR");
    EXPECT_EQ(patternSlots[2], "");
}
