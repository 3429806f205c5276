// Menu profiles and the tool bands built from them.
#include <gtest/gtest.h>

#include "platform/forms/controls/command_bar.h"
#include "platform/forms/controls/tests/test_host.h"
#include "shared/modwin/tool_menus.h"

using namespace oxl::shared;

namespace {

// The number after the keyword picks the set, the next the tool, and in OSTKEY the third picks the
// option. The blank line and the "; comment" record must not fail the parse, and the well-formed
// FSI record after ENDMENU shows whether reading stops there.
const QStringList kProfile{
    QStringLiteral("; comment lines are records of an unknown keyword"),
    QStringLiteral("FSI,1,0,0,Circuit Elements,Circuit element tools"),
    QStringLiteral("FSIKEY,1,0,0,-1,-1,0,0,Element,Assign an element,E ,1,1"),
    QStringLiteral("OSTKEY,1,0,0,1,-1,-1,SPICE element,Assign a SPICE element"),
    QStringLiteral("OSTKEY,1,0,1,2,-1,0,Library subcircuit,Assign a library subcircuit"),
    QStringLiteral("FSIKEY,1,1,0,0,0,33,0,Unused,Not used"),
    QStringLiteral(""),
    QStringLiteral("FSIKEY,1,2,0,-1,0,33,0,Enter,Enter a sub-circuit,SUB,1,1"),
    QStringLiteral("ENDMENU"),
    QStringLiteral("FSI,2,0,0,Never,Read"),
};

TEST(ToolMenusTest, ProfileRecords) {
    FunctionSetTable sets;
    QString error;
    ASSERT_TRUE(ParseMenuProfile(kProfile, sets, error)) << error.toStdString();
    EXPECT_EQ(sets[1].SetTitle, QStringLiteral("Circuit element tools"));
    // The trailing blank survives, so fields are not trimmed.
    EXPECT_EQ(sets[1].Tools[0].KeyText, QStringLiteral("E "));
    EXPECT_EQ(sets[1].Tools[0].KeyMode, 1);
    EXPECT_EQ(sets[1].Tools[1].KeyText, QStringLiteral("  "));  // ten fields: no key
    // "SUB" is cut to the two characters a key text holds.
    EXPECT_EQ(sets[1].Tools[2].KeyText, QStringLiteral("SU"));
    EXPECT_EQ(sets[1].Tools[0].Options[1].Group, 2);
    EXPECT_TRUE(sets[2].SetName.isEmpty());  // after ENDMENU
}

TEST(ToolMenusTest, MalformedProfiles) {
    // In order: a set number out of range, an option index of 11 where a tool has options 0 to 10,
    // a FSIKEY of nine fields where ten are accepted, and a FSI without its sixth field.
    const char* const bad[] = {"FSI,12,0,0,A,B", "OSTKEY,1,0,11,1,-1,0,N,D", "FSIKEY,1,0,0,-1,-1,0,0,Short",
                               "FSI,1,0,0,A"};
    for (const char* line : bad) {
        FunctionSetTable sets;
        QString error;
        // ENDMENU follows each bad line, so the refusal comes from the line itself and not from a
        // missing end.
        EXPECT_FALSE(ParseMenuProfile({QString::fromLatin1(line), QStringLiteral("ENDMENU")}, sets, error))
            << line;
        EXPECT_EQ(error, QString::fromLatin1(line));
    }
    FunctionSetTable sets;
    QString error;
    EXPECT_FALSE(ParseMenuProfile({kProfile[1]}, sets, error));  // no ENDMENU
}

// The option band breaks into sections where an option's group differs from the last group that was set: an
// option of no group (0) between two of one group must not make the second start a section of its own.
TEST(ToolMenusTest, OptionSectionsBreakOnlyWhereTheSetGroupChanges) {
    oxl::testkit::FakePlatform platform;
    oxl::forms::test::TestHost host(platform);
    oxl::forms::test::EmptyMainForm form(host);
    oxl::forms::CommandBar bar(form, QStringLiteral("atvTest"));
    ToolMenus menus;
    menus.AddLeftBands(bar);
    struct Case {
        std::vector<int32_t> groups;
        QString breaks;  // "x" where a section begins
    } cases[] = {
        {{1, 1, 2, 0, 2}, "x.xx."},
        {{0, 0, 1}, "..x"},
        {{1, 0, 1, 0, 3}, "xx.xx"},
        {{2, 2, 2}, "x.."},
    };
    // The last set group starts at 0 and a 0 never replaces it. Groups 1,1,2,0,2 give "x.xx.": 1
    // differs from 0, 1 repeats, 2 differs from 1, 0 differs from 2, and the final 2 still equals
    // the last set group.
    for (const Case& c : cases) {
        FunctionToolRec& t = menus.sets[1].Tools[0];
        // The cases share one tool record, so options left by a longer case are cleared first.
        for (size_t o = 0; o < 11; ++o) t.Options[o] = OptionToolRec{};
        for (size_t o = 0; o < c.groups.size(); ++o) {
            t.Options[o].Group = c.groups[o];
            t.Options[o].Shown = -1;
        }
        menus.BuildOptionToolMenu(1, 0);
        QString got, popup;
        for (size_t o = 0; o < c.groups.size(); ++o) {
            got += menus.optionTools[o]->beginGroup() ? u'x' : u'.';
            // The popup is read by option index, which works because the shown options run from 0
            // without a gap.
            popup += menus.optionPopup->toolAt(int(o))->beginGroup() ? u'x' : u'.';
        }
        EXPECT_EQ(got, c.breaks) << c.breaks.toStdString();
        EXPECT_EQ(popup, c.breaks) << c.breaks.toStdString();
    }
}

}  // namespace
