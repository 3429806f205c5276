/*
 * Tests two services against a scripted platform: the choice of the user-interface font, and the
 * numbering and showing of context help. The font tests feed in language, charset and installed
 * faces and read back the module context or a control's font. The help tests route the kernel's
 * help call through a handler into the platform's recorded calls, and check which topics and
 * macros were asked for and in what order. The kernel's handler and automatic-help flag outlive a
 * single test, so HelpTest sets them before and clears them after each one.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QPushButton>
#include <QTest>

#include "oxlkrn/draw.h"
#include "oxlkrn/kernel.h"
#include "shared/services/fonts.h"
#include "shared/services/help.h"
#include "shared/services/tests/services_testing.h"

namespace oxl::shared {
namespace {

using testing::RecordingMainWindow;
using testing::ServicesTest;

// Builds a face name from UTF-16 units, so the expected names don't depend on the encoding the
// source is read in.
QString codePoints(std::initializer_list<char16_t> points) {
    QString s;
    for (char16_t c : points) s += QChar(c);
    return s;
}

using FontTest = ServicesTest;

// The identifier splits at bit 10: 0x0C04 & 0x3FF is 4 and 0x0C04 >> 10 is 3, while 0x0412 gives
// 0x12 = 18 and 1.
TEST_F(FontTest, LanguageIdParts) {
    EXPECT_EQ(LowTenBits(0x0404), 4);
    EXPECT_EQ(HighBits(0x0404), 1);
    EXPECT_EQ(LowTenBits(0x0C04), 4);
    EXPECT_EQ(HighBits(0x0C04), 3);
    EXPECT_EQ(LowTenBits(0x0412), 18);
    EXPECT_EQ(HighBits(0x0412), 1);
    EXPECT_EQ(HighBits(0x0407), 1);
}

TEST_F(FontTest, UiFontFollowsTheSystemLocale) {
    const QString taiwan = codePoints({0x65B0, 0x7D30, 0x660E, 0x9AD4});
    const QString prc = codePoints({0x5B8B, 0x4F53});
    const QString gothic = codePoints({0xFF2D, 0xFF33, 0x0020, 0xFF30, 0x30B4, 0x30B7, 0x30C3, 0x30AF});
    const QString gulim = codePoints({0xAD74, 0xB9BC});
    const QStringList western{QStringLiteral("MS Sans Serif"), QStringLiteral("Arial"),
                              QStringLiteral("DejaVu Sans")};
    // Size and charset follow the language, not the face found: the last case falls back to Arial,
    // yet still expects 9 points and charset 136, where German and English expect 8 points and
    // charset 0.
    struct Case {
        const char* name;
        int language, charset;
        QStringList fonts;
        // Keyed by the low ten bits of the language: 0x0411 gives 17, 0x0C04 gives 4.
        std::map<int, QString> scriptFaces;
        QString face;
        int size, expectedCharset;
    } cases[] = {
        {"traditional Chinese", 0x0404, 136, western + QStringList{taiwan}, {}, taiwan, 9, 136},
        {"simplified Chinese", 0x0804, 134, western + QStringList{prc}, {}, prc, 9, 134},
        {"Japanese: full-width face with one half-width blank",
         0x0411,
         128,
         QStringList{gothic},
         {},
         gothic,
         9,
         128},
        {"Korean", 0x0412, 129, QStringList{gulim}, {}, gulim, 9, 129},
        {"Japanese without its face: the script's face",
         0x0411,
         128,
         western,
         {{17, QStringLiteral("Noto Sans CJK JP")}},
         QStringLiteral("Noto Sans CJK JP"),
         9,
         128},
        {"Hong Kong Chinese",
         0x0C04,
         136,
         western,
         {{4, QStringLiteral("Noto Sans CJK TC")}},
         QStringLiteral("Noto Sans CJK TC"),
         9,
         136},
        {"German with MS Sans Serif", 0x0407, 0, western, {}, QStringLiteral("MS Sans Serif"), 8, 0},
        {"English without it: Arial as the database spells it",
         0x0409,
         0,
         QStringList{QStringLiteral("ARIAL")},
         {},
         QStringLiteral("ARIAL"),
         8,
         0},
        {"Russian with none of the three",
         0x0419,
         204,
         QStringList{QStringLiteral("DejaVu Sans")},
         {},
         QStringLiteral("DejaVu Sans"),
         8,
         204},
        {"Chinese with no face at all",
         0x0404,
         136,
         QStringList{QStringLiteral("Arial")},
         {},
         QStringLiteral("Arial"),
         9,
         136},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The platform's inputs are all set anew in each pass, so no case inherits a face or
        // charset from the one before.
        platform.language = c.language;
        platform.charset = c.charset;
        platform.fonts = c.fonts;
        platform.languageFonts = c.scriptFaces;
        platform.systemFont = QStringLiteral("DejaVu Sans");
        QWidget window;
        SelectUiFont(spiced, window);
        EXPECT_EQ(spiced.selectedFont.face, c.face);
        EXPECT_EQ(spiced.selectedFont.size, c.size);
        EXPECT_EQ(spiced.selectedFont.charset, c.expectedCharset);
    }
    EXPECT_EQ(sim.selectedFont.face, QString()) << "each deliverable chooses its own";
}

TEST_F(FontTest, FontExistsGivesTheDatabaseSpelling) {
    QString face = QStringLiteral("ms sans serif");
    EXPECT_TRUE(FontExists(spiced, face));
    EXPECT_EQ(face, QStringLiteral("MS Sans Serif"));
    face = QStringLiteral("Wingdings");
    EXPECT_FALSE(FontExists(spiced, face));
    platform.charset = 238;
    EXPECT_EQ(UserLocaleCharset(spiced), 238);
}

TEST_F(FontTest, SelectedFontReachesEveryControlNotBold) {
    platform.language = 0x0407;
    QWidget window;
    auto* button = new QPushButton(QStringLiteral("Accept"), &window);
    // The button gets a bold font of its own first; otherwise the last check could pass without
    // LocaliseFormFonts having changed the weight.
    QFont bold = button->font();
    bold.setBold(true);
    button->setFont(bold);
    SelectUiFont(spiced, window);
    LocaliseFormFonts(spiced, window);
    EXPECT_EQ(button->font().family(), QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(button->font().pointSize(), 8);
    EXPECT_FALSE(button->font().bold());
}

class HelpTest : public ServicesTest {
protected:
    void SetUp() override {
        // The program's help handler: the kernel's help call shows through the platform's help service.
        K_SetHelpHandler([this](QWidget* owner, const char* file, int32_t context) -> int32_t {
            return platform.help().showTopic(owner, QFile::decodeName(file), context) ? 1 : 0;
        });
        setAutoHelp(0);
        spiced.mainWindow = &main;
        spiced.helpFile = QStringLiteral("/opt/oxlen/O2KSPCED.HLP");
        // The owner on the screen, as a module's window is while its user works in it.
        main.window().show();
        // ShowContextHelp holds a topic back while its owner is not on the screen, so the tests
        // that expect it at once need this window exposed first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&main.window()));
    }
    void TearDown() override {
        // The handler captures this fixture and must not outlive it.
        K_SetHelpHandler(nullptr);
        setAutoHelp(0);
        ServicesTest::TearDown();
    }
    // Writes the kernel's automatic-help flag directly, four bytes in its system table;
    // AutoHelpFlag reads it back.
    static void setAutoHelp(int32_t on) { E_MemCopy(E_SysTable(12) + 2044, &on, 4); }
    std::vector<testkit::RecordingHelpService::Call>& calls() { return platform.helpRecord().calls; }
    RecordingMainWindow main{QStringLiteral("SPICE")};
};

// A tool takes 12 numbers (itself and 11 sub-tools), a sub-menu 1 + 11 * 12 = 133 and a menu 1 +
// 100 * 133 = 13301. So 4,2,0,0 is 3 * 13301 + 1 + 133 + 1 = 40038. A number given below a level
// left at 0 names no entry and yields 0.
TEST_F(HelpTest, ContextNumbersFormOneBlockPerMenuEntry) {
    struct Case {
        int m, s, t, u;
        int32_t number;
    } cases[] = {
        {1, 0, 0, 0, 1},
        {1, 1, 0, 0, 2},
        {1, 1, 1, 0, 3},
        {1, 1, 1, 1, 4},
        {2, 0, 0, 0, 13302},
        {4, 2, 0, 0, 40038},
        {0, 1, 0, 0, 0},
        {1, 0, 1, 0, 0},
        {1, 1, 0, 2, 0},
        {0, 0, 0, 0, 0},
        {1, 1, 11, 11, 134},
        {1, 2, 0, 0, 135},  // the sub-tools of sub-menu 1 end before sub-menu 2
        {11, 100, 11, 11, 10 * 13301 + 99 * 133 + 10 * 12 + 14},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HelpContextNumber(c.m, c.s, c.t, c.u), c.number)
            << c.m << "," << c.s << "," << c.t << "," << c.u;
    // 199999 * 13301 + 1 = 2660186700 lies above the signed 32-bit maximum of 2147483647, and 0 is
    // expected rather than a wrapped number.
    EXPECT_EQ(HelpContextNumber(200000, 0, 0, 0), 0) << "beyond 32 bits";
}

TEST_F(HelpTest, NumbersBeyondTheirLimitsAreReportedAndChangeNothing) {
    struct Case {
        int m, s, t, u;
        // Each faulty level adds its part to one message; the parts of the lower levels keep their
        // leading blank even when the menu number is fine.
        const char* text;
    } cases[] = {
        {12, 0, 0, 0, "Menu No: exceeds 11"},
        {12, 101, 0, 0, "Menu No: exceeds 11 SubMenu No. exceeds 100"},
        {1, 101, 0, 0, " SubMenu No. exceeds 100"},
        {1, 1, 12, 12, " Tool No: exceeds 11 SubTool No: exceeds 11"},
    };
    // A marker that none of the calls below would set, so the check after the loop shows that a
    // refused number leaves the last topic alone.
    spiced.helpContext = 77;
    for (const Case& c : cases) {
        script.onMessageBox(ui::titled(QStringLiteral("O2Kspced"))).answer(ui::Answer::OK);
        ShowContextHelp(spiced, c.m, c.s, c.t, c.u, true);
        const ui::Shown& box = platform.interaction().record().back();
        EXPECT_EQ(box.text, QString::fromLatin1(c.text));
        EXPECT_EQ(box.style, ui::mb::OKOnly);
    }
    EXPECT_EQ(spiced.helpContext, 77);
    EXPECT_TRUE(calls().empty());
    // The limits themselves are still valid.
    EXPECT_TRUE(CheckHelpNumbers(spiced, 11, 100, 11, 11));
}

TEST_F(HelpTest, AutomaticHelpShowsAtOnceOtherwiseCtrlF1ShowsTheLastTopic) {
    ShowContextHelp(spiced, 4, 2, 0, 0);
    EXPECT_EQ(spiced.helpContext, 40038);
    EXPECT_TRUE(calls().empty()) << "automatic help is off";

    ShowHelpTopic(spiced);
    ASSERT_EQ(calls().size(), 2u);
    EXPECT_EQ(calls()[0].what, QStringLiteral("topic"));
    EXPECT_EQ(calls()[0].helpFile, spiced.helpFile);
    EXPECT_EQ(calls()[0].context, 40038);
    EXPECT_EQ(calls()[1].what, QStringLiteral("macro"));
    EXPECT_EQ(calls()[1].macro, QStringLiteral("PositionWindow(600, 150, 400, 800, 1, \"main\")"));

    calls().clear();
    setAutoHelp(1);
    EXPECT_EQ(AutoHelpFlag(), 1);
    ShowContextHelp(spiced, 2, 0, 0, 0);
    ASSERT_EQ(calls().size(), 2u);
    EXPECT_EQ(calls()[0].context, 13302);

    // Forced: the reference manual's topic 0 with automatic help off.
    calls().clear();
    setAutoHelp(0);
    ShowContextHelp(spiced, 0, 0, 0, 0, true);
    ASSERT_FALSE(calls().empty());
    EXPECT_EQ(calls()[0].context, 0);

    CloseHelp(spiced, &main.window(), spiced.helpFile);
    EXPECT_EQ(calls().back().what, QStringLiteral("quit"));
    EXPECT_EQ(calls().back().helpFile, spiced.helpFile);
}

// The automatic help at a window's start-up: the window is shown but not yet taken in by the window system
// (or not even shown, as the library browser's start asks before its host shows it). The topic comes once
// the owner is on the screen, so that the help stands above it; asked for once, it is shown once.
TEST_F(HelpTest, AutomaticHelpAtStartUpWaitsUntilItsOwnerIsOnTheScreen) {
    for (const bool shownFirst : {true, false}) {
        SCOPED_TRACE(shownFirst ? "shown, not yet mapped" : "not shown yet");
        calls().clear();
        // Each pass needs a window of its own that is not on the screen yet; main has been exposed
        // since SetUp.
        RecordingMainWindow module{QStringLiteral("Thermal")};
        spiced.mainWindow = &module;
        setAutoHelp(1);
        if (shownFirst) module.window().show();
        ShowContextHelp(spiced, 0, 0, 0, 0);
        // Replaces the topic waiting from the call above, so context 1 is expected below, not 0.
        ShowContextHelp(spiced, 1, 0, 0, 0);  // a second topic before the window is on the screen
        EXPECT_TRUE(calls().empty()) << "shown before its owner was mapped";
        if (!shownFirst) module.window().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&module.window()));
        // Delivers what is still queued after the exposure, so that a topic shown late or twice is
        // counted.
        QCoreApplication::processEvents();
        ASSERT_EQ(calls().size(), 2u) << "one topic, once, then its place";
        EXPECT_EQ(calls()[0].what, QStringLiteral("topic"));
        EXPECT_EQ(calls()[0].context, 1);
        EXPECT_EQ(calls()[1].what, QStringLiteral("macro"));

        // Once it is on the screen, the next topic is shown at once.
        calls().clear();
        ShowContextHelp(spiced, 2, 0, 0, 0);
        ASSERT_EQ(calls().size(), 2u);
        EXPECT_EQ(calls()[0].context, 13302);
        // module is destroyed at the end of this pass, so the context must stop pointing to it.
        spiced.mainWindow = &main;
    }
}

}  // namespace
}  // namespace oxl::shared
