// The module's kernel error messages.
#include <gtest/gtest.h>

#include "spice/data/kernel_errors.h"
#include "spice/tests/fixtures/spice_fixture.h"

namespace oxl::spice::testing {
namespace {

// Checks what the user gets to see for a kernel error code. KernelErrorText merges the table's
// text with the caller's, KernelErrorRowOf gives the icon, and ShowKernelError opens a box whose
// caption and style are read back from the script's record.
class KernelErrorsTest : public SpiceTest {};

TEST_F(KernelErrorsTest, FormsOfTheTable) {
    struct Case {
        int code;
        const char* text;
        const char* shown;
    };
    // The caller's text lands in different places: inside the sentence (23), nowhere (8), at the
    // end (61), on a new line (120) or in front (170).
    const Case cases[] = {
        {23, "R9", "Component: R9 not found"},
        {8, "x", "Cant Read Menu Profile"},
        {100, "", "Start Main Oxlen 2000 Application"},
        {113, "(Range = 1.1 to 10)  ", "Out of Range(Range = 1.1 to 10)  "},
        {61, "P2", "Missing page: P2"},
        {120, "LINE", "Element Template File Invalid.\r\nLINE"},
        {170, "N5", "N5 is 'GND' net"},
        {501, "AMP", "(Sub)circuit: AMP already assigned to other type of component"},
        // A failed model delete and a failed bridge write name themselves, not "Unknown Error".
        {220, "D#GENERIC", "Can't delete Model: D#GENERIC"},
        {313, "!SINSERTBRG", "Can't save default bridges: !SINSERTBRG"},
        {0, "x", "Unknown Error"},
        {999, "x", "Unknown Error"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KernelErrorText(ctx, c.code, QString::fromLatin1(c.text)), QString::fromLatin1(c.shown))
            << c.code;
    EXPECT_EQ(KernelErrorRowOf(0).icon, 16);
    EXPECT_EQ(KernelErrorRowOf(167).icon, 0);
}

TEST_F(KernelErrorsTest, BoxCaptionAndStyle) {
    m.ModuleTitle = QStringLiteral("OxSpice Simulator");
    // The answer must be scripted before the box opens.
    script.onMessageBox(ui::containing("not found")).answer(ui::Answer::OK);
    ShowKernelError(ctx, m, 23, QStringLiteral("R1"));
    const auto& shown = script.record().back();
    // Without a function caption the brackets stay in the title, empty.
    EXPECT_EQ(shown.title, QStringLiteral("Oxlen 2000 - OxSpice Simulator ()"));
    EXPECT_EQ(shown.style, 48 + 4096);
    m.FunctionSetCaption = QStringLiteral("Circuit Elements...");
    script.onMessageBox(ui::containing("Unknown Error")).answer(ui::Answer::OK);
    ShowKernelError(ctx, m, 999, QString());
    EXPECT_EQ(script.record().back().title,
              QStringLiteral("Oxlen 2000 - OxSpice Simulator (Circuit Elements...)"));
    // The style is the icon plus 4096. Code 999 gets 16, the same icon as code 0.
    EXPECT_EQ(script.record().back().style, 16 + 4096);
}

}  // namespace
}  // namespace oxl::spice::testing
