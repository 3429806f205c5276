// Criteria matching: the pattern rules, the list comparators and the four matchers in both modes.
#include <gtest/gtest.h>

#include "browser/data/matching.h"
#include "browser/data/records.h"
#include "platform/compat/codec.h"
#include "platform/compat/strings.h"

namespace oxl::browser::test {
namespace {

// Builds the criteria for one kind of object: 0 part, 1 symbol, 2 package, 3 padstack. Rows count
// from 1, so the loop adds one more entry than CriteriaCount and entry 0 is filler. Rows not given
// stay null, which sets no condition; a row above the count would index past the end.
Criteria criteria(int kind, std::initializer_list<std::pair<int, QString>> rows) {
    Criteria c;
    for (int i = 0; i <= CriteriaCount(kind); ++i) c << QString();
    for (const auto& [row, value] : rows) c[row] = value;
    return c;
}

// Runs 15 patterns against 11 texts and takes compat::Like as the reference, so a shortcut in
// PatternMatch that strays from the full rules fails on the exact pair. None of the patterns holds
// a "[", because an unclosed one is matched literally by PatternMatch, as the next test pins down.
TEST(BrowserMatching, PlainPatternsAndPlainStartsMatchAsTheFullPatternRules) {
    // Patterns of plain characters, alone or ending in stars, are told apart from the others without the
    // pattern rules: every text gets the answer the rules give.
    const QStringList patterns = {"",   "74",  "74*", "74**", "*",  "**",  "7*4",    "74?",
                                  "*4", "#4*", "a*",  "A*",   "ab", "AB*", "\u00e9*"};
    const QStringList texts = {"", "7", "74", "740", "A74", "74*", "a", "ab", "AB", "abc", "\u00e9t\u00e9"};
    for (const QString& pattern : patterns)
        for (const QString& text : texts) {
            bool error = false;
            // A pattern that Like reports as an error counts as no match.
            const bool rules = compat::Like(text, pattern, false, &error) && !error;
            EXPECT_EQ(PatternMatch(text, pattern), rules)
                << text.toStdString() << " " << pattern.toStdString();
        }
}

TEST(BrowserMatching, PatternsNumericNamesAndListComparators) {
    struct Case {
        const char* text;
        const char* pattern;
        bool match;
    };
    // PatternMatch itself heeds case: "a" fails against "A", so ignoring case is left to the
    // matchers. In "7?0#" every character has its place: "7400" fits, while "74A0" has an A where
    // the 0 must be.
    const Case patterns[] = {
        {"74LS00", "74*", true}, {"SN74LS00", "74*", false}, {"7400", "7?0#", true},
        {"74A0", "7?0#", false}, {"B", "[A-C]", true},       {"D", "[!A-C]", true},
        {"74[1", "74[1", true},  {"74[1", "74[*", true},     {"741", "74[1", false},
        {"", "*", true},         {"a", "A", false},
    };
    for (const Case& c : patterns)
        EXPECT_EQ(PatternMatch(QString::fromLatin1(c.text), QString::fromLatin1(c.pattern)), c.match)
            << c.text << " " << c.pattern;

    // Digits and the wildcard "?" are kept in their order and the rest is dropped, the hyphen of
    // "R-10K" included; a name without digits gives an empty text.
    EXPECT_EQ(NumericName(QStringLiteral("74HC?00N")), QStringLiteral("74?00"));
    EXPECT_EQ(NumericName(QStringLiteral("R-10K")), QStringLiteral("10"));
    EXPECT_EQ(NumericName(QStringLiteral("AB")), QString());

    // The flag goes in and out: one that is already true makes CompareMultiType pass whatever the
    // texts are, so it is cleared before every case.
    bool s0 = false;
    EXPECT_TRUE(CompareMultiType(s0, QStringLiteral("DIGITAL,TTL"), QStringLiteral("TTL")));
    s0 = false;
    // One pair matches, TTL with TTL, but two patterns were asked for, so the count falls short.
    EXPECT_FALSE(CompareMultiType(s0, QStringLiteral("DIGITAL,TTL"), QStringLiteral("TTL,CMOS")));
    s0 = false;
    EXPECT_TRUE(CompareMultiType(s0, QStringLiteral("AND,NAND"), QStringLiteral("*AND")));
    s0 = false;
    // Both TTL elements meet the pattern TTL, which makes two pairs for two patterns, although
    // CMOS is never met.
    EXPECT_TRUE(
        CompareMultiType(s0, QStringLiteral("TTL,TTL"), QStringLiteral("TTL,CMOS")));  // pairs, not elements
    // Unlike CompareMultiType, this comparator does not let a flag set beforehand decide: the next
    // line still expects false.
    s0 = true;
    EXPECT_FALSE(CompareOxspiceString(s0, QStringLiteral("R\\RMOD\\1"), QStringLiteral("BC5*"), 2));
    // Entries are separated by commas and their components by backslashes; the last argument picks
    // the component, counted from 1. The first entry offers RMOD, the second BC547, and one
    // fitting entry is enough.
    EXPECT_TRUE(CompareOxspiceString(s0, QStringLiteral("R\\RMOD\\1,Q\\BC547\\"), QStringLiteral("BC5*"), 2));
    // The entry has no third component, and "?" needs at least one character.
    EXPECT_FALSE(CompareOxspiceString(s0, QStringLiteral("Q\\BC547"), QStringLiteral("?*"), 3));
}

TEST(BrowserMatching, AMissingTextIsEmptyAndStarsMatchIt) {
    // Fields a record lacks, the digits of a name without any, and components beyond the last are null texts.
    struct Case {
        QString text;
        const char* pattern;
        bool match;
    };
    const Case cases[] = {
        {QString(), "*", true},
        {QString(), "**", true},
        {QStringLiteral(""), "**", true},
        {QString(), "A*", false},
        {QString(), "?*", false},
        {QStringLiteral("74LS00"), "74*", true},
        {QStringLiteral("SN74LS00"), "74*", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PatternMatch(c.text, QString::fromLatin1(c.pattern)), c.match)
            << (c.text.isNull() ? "null" : c.text.toStdString()) << " " << c.pattern;

    // Numeric Search with a name without digits asks for "**": every part is found, digits or not.
    SearchOptions numeric;
    numeric.NumericSearch = true;
    // NumericName gives an empty text for "ABC", so the two stars meet and the criterion becomes
    // "**".
    const Criteria noDigits = criteria(0, {{1, "*" + NumericName(QStringLiteral("ABC")) + "*"}});
    for (const char* name : {"RES", "LED", "7400"}) {
        PartResult r;
        r.Name = QString::fromLatin1(name);
        EXPECT_TRUE(MatchPartCriteria(r, noDigits, numeric)) << name;
    }
    // A variant entry of two components has a missing third one, which only "*" matches.
    bool s0 = false;
    EXPECT_TRUE(CompareOxspiceString(s0, QStringLiteral("Q\\BC547"), QStringLiteral("*"), 3));
    s0 = false;
    EXPECT_FALSE(CompareOxspiceString(s0, QStringLiteral("Q\\BC547"), QStringLiteral("X"), 3));
}

TEST(BrowserMatching, MultiTypeLookUpPreparedOnceMatchesLikeEachCompare) {
    struct Case {
        const char *type, *lookUp;
        bool match;
    };
    const Case cases[] = {
        {" DIP14 , SO8", "SO8 ", true},  // blanks round tokens and patterns do not count
        {"DIP14,,SO8", "", true},        // no patterns: nothing to miss
        {"", "*", true},                 // an empty field is one empty token
        {"A,", "A,", true},              // a trailing comma adds an empty token, which "" meets
        {"A", "A,", false},
        {"[X,Y", "[X", true},                // a "[" without its "]" stands for itself
        {"7400,7400", "7400,74LS00", true},  // pairs are counted, not patterns met
        {"NAND2,NOR2", "NAND2,INV", false},
    };
    // The comparison is between pairs and patterns. "A" against "A," has one element and two
    // patterns, A and the empty one; only A pairs up, so one pair is too few.
    for (const Case& c : cases) {
        // Each row goes through the prepared matcher and the single compare, so a change made to
        // only one of them shows up here.
        const MultiTypeMatcher m(QString::fromLatin1(c.lookUp));
        EXPECT_EQ(m.matches(QString::fromLatin1(c.type)), c.match) << c.type << " / " << c.lookUp;
        bool s0 = false;
        EXPECT_EQ(CompareMultiType(s0, QString::fromLatin1(c.type), QString::fromLatin1(c.lookUp)), c.match);
        s0 = true;  // a set S0 stays set
        EXPECT_TRUE(CompareMultiType(s0, QString::fromLatin1(c.type), QString::fromLatin1(c.lookUp)));
    }
}

TEST(BrowserMatching, PartMatcherInBothModesWithCaseAndNumericSearch) {
    PartResult r;
    r.Name = QStringLiteral("74ls00");
    r.Package = QStringLiteral("DIP14");
    r.Type = QStringLiteral("Logic,TTL");
    const PartResult before = r;
    SearchOptions all;  // all conditions, case-insensitive
    SearchOptions any;
    any.SearchAllConditions = 0;
    // No criteria at all find nothing, even when all conditions are required and none is unmet.
    EXPECT_FALSE(MatchPartCriteria(r, criteria(0, {}), all));
    EXPECT_FALSE(MatchPartCriteria(r, criteria(0, {}), any));
    EXPECT_TRUE(MatchPartCriteria(r, criteria(0, {{1, "74*"}}), all));
    // Rows 1, 5 and 9 are name, package and type. The type is read as a list here: "TTL" meets the
    // second element of "Logic,TTL".
    EXPECT_TRUE(MatchPartCriteria(r, criteria(0, {{1, "74*"}, {5, "DIP*"}, {9, "TTL"}}), all));
    EXPECT_FALSE(MatchPartCriteria(r, criteria(0, {{1, "74*"}, {5, "SO*"}}), all));
    // The name fails, but in this mode the fitting package is enough.
    EXPECT_TRUE(MatchPartCriteria(r, criteria(0, {{1, "XX*"}, {5, "DIP*"}}), any));
    SearchOptions exact = all;
    exact.CaseSensitive = true;
    EXPECT_FALSE(MatchPartCriteria(r, criteria(0, {{1, "74LS*"}}), exact));
    EXPECT_TRUE(MatchPartCriteria(r, criteria(0, {{1, "74ls*"}}), exact));
    SearchOptions numeric = all;
    numeric.NumericSearch = true;
    // The criterion becomes "*7400*", and the record's name is reduced to its digits too:
    // "SN74HC00N" gives 7400 and is found, "74LS02" gives 7402 and is not.
    const Criteria numericName = criteria(0, {{1, "*" + NumericName(QStringLiteral("74LS00")) + "*"}});
    for (const auto& [name, match] :
         std::vector<std::pair<QString, bool>>{{QStringLiteral("SN74HC00N"), true},
                                               {QStringLiteral("7400"), true},
                                               {QStringLiteral("74LS02"), false}}) {
        r.Name = name;
        EXPECT_EQ(MatchPartCriteria(r, numericName, numeric), match) << name.toStdString();
    }
    // The test changed only the name, so once it is restored any difference would come from the
    // matcher writing into the record.
    r.Name = before.Name;
    EXPECT_EQ(r, before);
}

TEST(BrowserMatching, SymbolTypeIsOneFieldInAnyModeAndAListInAllMode) {
    SymbolResult s;
    s.Name = QStringLiteral("NAND2");
    s.Type = QStringLiteral("DIGITAL,TTL");
    SearchOptions all, any;
    any.SearchAllConditions = 0;
    const Criteria type = criteria(1, {{4, "TTL"}});
    // With any condition enough, the whole text "DIGITAL,TTL" is held against "TTL" and fails;
    // with all required, it is split at the comma and its second element fits.
    EXPECT_FALSE(MatchSymbolCriteria(s, type, any));
    EXPECT_TRUE(MatchSymbolCriteria(s, type, all));

    PackageResult p;
    p.Name = QStringLiteral("DIP14");
    p.JedecOrShape = QStringLiteral("MS-001");
    EXPECT_TRUE(MatchPackageCriteria(p, criteria(2, {{1, "DIP*"}, {5, "MS-*"}}), all));
    EXPECT_FALSE(MatchPackageCriteria(p, criteria(2, {{1, "DIP*"}, {5, "TO-*"}}), all));
    PackageResult pad;
    pad.Name = QStringLiteral("TH150R80");
    pad.Type = QStringLiteral("THROUGH HOLE");
    pad.JedecOrShape = QStringLiteral("ROUND");
    // Padstacks share the record type of packages: row 4 reads JedecOrShape as the shape, where
    // row 5 of a package reads it as the JEDEC name.
    EXPECT_TRUE(MatchPadstackCriteria(pad, criteria(3, {{1, "TH*"}, {4, "ROUND"}}), all));
    EXPECT_FALSE(MatchPadstackCriteria(pad, criteria(3, {{1, "TH*"}, {4, "SQUARE"}}), all));
}

TEST(BrowserRecords, PropertyTextsFillTheirFieldsByPosition) {
    const QChar sep(compat::AnsiChar128);
    PartResult r;
    // Ten fields in fixed order. The first is split at its first blank into package and
    // description, and FirstSymbol is the last field up to its comma.
    SetPartProperties(r, QStringLiteral("DIP14 Quad NAND") + sep + "IX1" + sep + "SREF" + sep + "Generic" +
                             sep + "Logic" + sep + "TTL" + sep + "DIP" + sep + "SF" + sep + "X\\M\\V" + sep +
                             "NAND2,INV");
    EXPECT_EQ(r.Package, QStringLiteral("DIP14"));
    EXPECT_EQ(r.Description, QStringLiteral("Quad NAND"));
    EXPECT_EQ(r.ExternalIndexCode, QStringLiteral("IX1"));
    EXPECT_EQ(r.Manufacturer, QStringLiteral("Generic"));
    EXPECT_EQ(r.PackageType, QStringLiteral("DIP"));
    EXPECT_EQ(r.SpiceRefs, QStringLiteral("X\\M\\V"));
    EXPECT_EQ(r.Symbols, QStringLiteral("NAND2,INV"));
    EXPECT_EQ(r.FirstSymbol, QStringLiteral("NAND2"));

    PartResult bare;
    SetPartProperties(bare, QStringLiteral("NOBLANK") + sep + "second");
    // Without a blank, the package takes the whole text, separator and second field included,
    // while the description takes the first field alone.
    EXPECT_EQ(bare.Package, QStringLiteral("NOBLANK") + sep + "second");
    EXPECT_EQ(bare.Description, QStringLiteral("NOBLANK"));
    EXPECT_EQ(bare.FirstSymbol, QString());

    // Empty fields keep the places of those after them; a lone symbol is the first one.
    PartResult gaps;
    // "Maker" is the fourth field and "OPAMP" the tenth, with the empty ones between them still
    // counted. The blank after "SO8" ends the package and leaves the description empty.
    SetPartProperties(gaps, QStringLiteral("SO8 ") + sep + sep + sep + "Maker" + sep + sep + sep + sep + sep +
                                sep + "OPAMP");
    EXPECT_EQ(gaps.Package, QStringLiteral("SO8"));
    EXPECT_EQ(gaps.Description, QString());
    EXPECT_EQ(gaps.Manufacturer, QStringLiteral("Maker"));
    EXPECT_EQ(gaps.Technology, QString());
    EXPECT_EQ(gaps.Symbols, QStringLiteral("OPAMP"));
    EXPECT_EQ(gaps.FirstSymbol, QStringLiteral("OPAMP"));
    // A part text with fewer fields leaves the missing ones empty.
    PartResult few;
    SetPartProperties(few, QStringLiteral("TO92 Transistor") + sep + "IX9");
    EXPECT_EQ(few.ExternalIndexCode, QStringLiteral("IX9"));
    EXPECT_EQ(few.SpiceRefs, QString());
    EXPECT_EQ(few.FirstSymbol, QString());
}

}  // namespace
}  // namespace oxl::browser::test

namespace oxl::browser::test {
namespace {

// The prefilter may only err towards letting a name through: a wrongly rejected name would be lost
// from the results, while one let through is still decided by the matcher.
TEST(BrowserMatching, NamePrefilterRejectsOnlyNamesTheMatcherRejects) {
    SearchOptions all, any, exact, numeric;
    any.SearchAllConditions = 0;
    exact.CaseSensitive = true;
    numeric.NumericSearch = true;
    const Criteria name = criteria(0, {{1, "74*"}});
    const Criteria nameAndPackage = criteria(0, {{1, "74*"}, {5, "DIP*"}});
    // Rejected without building the record.
    EXPECT_TRUE(NamePrefilter(0, name, all).rejects("SN7400"));
    // A name shorter than the literal start "74" cannot match.
    EXPECT_TRUE(NamePrefilter(0, name, all).rejects("7"));
    // With a single criterion both modes mean the same, so the name may decide here too.
    EXPECT_TRUE(NamePrefilter(0, name, any).rejects("R1K"));
    EXPECT_FALSE(NamePrefilter(0, name, all).rejects("74ls00"));  // names compare upper-cased
    EXPECT_TRUE(NamePrefilter(0, criteria(0, {{1, "74ls*"}}), exact).rejects("74LS00"));
    // Left to the matcher: another criterion may pass the record, a name beyond ASCII, no literal start.
    EXPECT_FALSE(NamePrefilter(0, nameAndPackage, any).active());
    // When all conditions are required, a failing name settles it, whatever the package is.
    EXPECT_TRUE(NamePrefilter(0, nameAndPackage, all).rejects("BC547"));
    // The literal is split because 4 and 0 are hex digits too and would be read as part of the
    // escape.
    EXPECT_FALSE(NamePrefilter(0, name, all)
                     .rejects("\xC4"
                              "400"));
    EXPECT_FALSE(NamePrefilter(0, criteria(0, {{1, "*7400*"}}), all).active());
    // A numeric search compares digits only: "SN7400" counts as 7400 and fits "74*", so testing
    // the start of the full name would lose it.
    EXPECT_FALSE(NamePrefilter(0, name, numeric).active());
    EXPECT_FALSE(NamePrefilter(0, criteria(0, {{1, "[7]4*"}}), all).active());
}

}  // namespace
}  // namespace oxl::browser::test
