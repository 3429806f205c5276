// The thermal module's message table.
#include <gtest/gtest.h>

#include "thermal/engine/messages.h"
#include "thermal/tests/thermal_fixture.h"

namespace oxl::thermal::testing {
namespace {

// Checks how the thermal module turns an error code into a message box. One test builds the title
// from the state, one looks up text and icon by code without showing anything, and the last sends
// codes through the whole path and reads title, text and style back from the script's record of
// shown boxes.
class Messages : public ThermalTest {};

// The title names the current function set in brackets, the empty brackets too while none is chosen.
TEST_F(Messages, TitleNamesTheCurrentFunctionSetInBrackets) {
    st.ModuleTitle = QStringLiteral("Thermal Analyzer");
    const struct {
        const char *function, *title;
    } cases[] = {{"", "Oxlen 2000 - Thermal Analyzer ()"},
                 {"Run", "Oxlen 2000 - Thermal Analyzer (Run)"},
                 {"Components", "Oxlen 2000 - Thermal Analyzer (Components)"}};
    for (const auto& c : cases) {
        st.CurrentFunctionName = QString::fromLatin1(c.function);
        EXPECT_EQ(ThermalErrorTitle(ctx, st), QString::fromLatin1(c.title)) << c.function;
    }
}

// The caller's text lands where each message needs it: after the prefix (4), at the front (53), or
// nowhere (8). With an empty text the prefix keeps its trailing separator, as for code 2.
TEST_F(Messages, TextsAndIconsOfTheTable) {
    struct Case {
        int32_t code;
        const char* text;
        const char* expected;
        int icon;
    };
    // An unknown code is printed with a place for its sign, so 10014 follows two spaces and -3
    // only one. For 113 the caller's text brings its own colon.
    const Case cases[] = {
        {10005, "", "Board is not loaded", 0},
        {10006, "", "Too complex board shape (More than 100 bending points)", 0},
        {10014, "", "Unknown Error:  10014", 16},
        {10021, "", "Unknown Error:  10021", 16},
        {10000, "", "Unknown Error:  10000", 16},  // engine code 0: not a blank box
        {-3, "", "Unknown Error: -3", 16},
        {59, "X1", "Bus: X1not found", 48},
        {23, "R7", "Component: R7 not found", 48},
        {24, "N1", "Net/Bus: N1 not found", 48},
        {4, "R12", "Component: R12 already exists", 48},
        {33, "P", "Next Text Edit - Pin Not Found: P", 0},
        {53, "L3", "L3 is Not Trace Layer!", 48},
        {8, "ignored", "Cant Read Menu Profile", 16},
        {2, "", "Can't read Part: ", 48},
        {4001, "", "Fan speed should be a non-zero value", 48},
        {113, ": 7", "Out of Range: 7", 48},
    };
    for (const Case& c : cases) {
        // Names the code in a failure, since neither check below prints it.
        SCOPED_TRACE(c.code);
        const ThermalMessage m = ThermalErrorMessage(ctx, c.code, QString::fromLatin1(c.text));
        EXPECT_EQ(m.text, QString::fromLatin1(c.expected));
        EXPECT_EQ(m.icon, c.icon);
    }
}

TEST_F(Messages, BoxIsSystemModalAndTitledWithTheModuleAndFunction) {
    st.CurrentFunctionName = QStringLiteral("Settings");
    // The answer must be queued before the box is shown.
    script.onMessageBox(ui::containing("Too big board")).answer(ui::Answer::OK);
    ShowThermalError(ctx, st, 10003, QString());
    const ui::Shown& shown = script.record().back();
    EXPECT_EQ(shown.title, QStringLiteral("Oxlen 2000 - Thermal Analyzer (Settings)"));
    EXPECT_EQ(shown.style, 4096);
    script.onMessageBox(ui::containing("Can't find Part")).answer(ui::Answer::OK);
    ShowThermalError(ctx, st, 1, QStringLiteral("BC547"));
    EXPECT_EQ(script.record().back().text, QStringLiteral("Can't find Part: BC547"));
    // The style is 4096 plus the message's icon: 4096 + 0 for code 10003 above, 4096 + 48 = 4144
    // here.
    EXPECT_EQ(script.record().back().style, 4096 + 48);
}

}  // namespace
}  // namespace oxl::thermal::testing
