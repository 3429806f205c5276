/*
 * Checks the desktop services the program runs on: locale numbers, registered names, key codes,
 * stored settings, help windows, window activation, the instance lock, folders and plug-in
 * loading. Pure mappings are tested with tables of expected values, while services with state are
 * driven through a sequence of calls in which later checks depend on earlier ones. Files are
 * written to temporary folders that go away with the test. Tests that redirect the XDG variables
 * save the old values and set them again at the end, because the environment is shared by the
 * whole process. The widget tests need a QApplication to exist before they run.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QStyle>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QWidget>

#include "platform/os/help.h"
#include "platform/os/keys.h"
#include "platform/os/platform.h"
#include "platform/os/qt_platform.h"
#include "platform/os/shared_library.h"
#include "platform/os/user_settings.h"
#include "platform/testkit/fake_platform.h"

namespace oxl::os {
namespace {

// The ids follow the Windows layout, with the primary language in the low 10 bits and the
// sub-language above them. The last row is the fallback: sw_KE gets the id of en_US, 0x0409, and
// charset 0.
TEST(LocaleTables, LanguageIdAndCharsetFollowTheLocale) {
    struct Case {
        const char* locale;
        int id, charset;
    } cases[] = {
        {"zh_TW", 0x0404, 136}, {"zh_CN", 0x0804, 134}, {"zh_HK", 0x0C04, 136}, {"ja_JP", 0x0411, 128},
        {"ko_KR", 0x0412, 129}, {"en_US", 0x0409, 0},   {"en_GB", 0x0809, 0},   {"de_DE", 0x0407, 0},
        {"de_CH", 0x0807, 0},   {"ru_RU", 0x0419, 204}, {"el_GR", 0x0408, 161}, {"pl_PL", 0x0415, 238},
        {"tr_TR", 0x041F, 162}, {"he_IL", 0x040D, 177}, {"th_TH", 0x041E, 222}, {"sw_KE", 0x0409, 0},
    };
    for (const auto& c : cases) {
        const QLocale locale(QString::fromLatin1(c.locale));
        EXPECT_EQ(languageIdOf(locale), c.id) << c.locale;
        EXPECT_EQ(charsetOf(locale), c.charset) << c.locale;
    }
    // The primary language and sub-language the font choice reads from the id.
    EXPECT_EQ(languageIdOf(QLocale(QStringLiteral("zh_TW"))) & 1023, 4);
    // 0x0404 >> 10 is 1 and 0x0804 >> 10 is 2. Both ids have 4 in the low 10 bits, so only the
    // sub-language tells zh_TW from zh_CN.
    EXPECT_EQ(languageIdOf(QLocale(QStringLiteral("zh_TW"))) >> 10, 1);
    EXPECT_EQ(languageIdOf(QLocale(QStringLiteral("zh_CN"))) >> 10, 2);
}

// Numbers are given out in the order of first registration, so the exact values below hold only
// for a fresh registry.
TEST(NameRegistry, StableNumbersPerNameFrom0xC000) {
    NameRegistry r;
    const int a = r.registerName(QStringLiteral("OLEPARTLIBFORMAT"));
    const int b = r.registerName(QStringLiteral("OLESYMLIBFORMAT"));
    EXPECT_EQ(a, 0xC000);
    EXPECT_EQ(b, 0xC001);
    EXPECT_EQ(r.registerName(QStringLiteral("olepartlibformat")), a);  // names are case-insensitive
    // The signed 16-bit form published in kernel strings finds the same format.
    EXPECT_EQ(r.nameOf(static_cast<int16_t>(b)), QStringLiteral("OLESYMLIBFORMAT"));
    // Only the low 16 bits may count in the lookup: 0xC001 as a signed 16-bit number is -16383,
    // and with 0x10000 added it is 0x1C001, yet both must lead to the second name.
    EXPECT_EQ(r.nameOf(b + 0x10000), QStringLiteral("OLESYMLIBFORMAT"));
    // The next number not yet given out yields an empty name rather than an error.
    EXPECT_EQ(r.nameOf(0xC002), QString());
    EXPECT_EQ(clipboardMimeType(QStringLiteral("OLEPARTLIBFORMAT")),
              QStringLiteral("application/x-oxlen-olepartlibformat"));
}

// Runs each key both ways, from the Qt event to the runtime code and back, so a code added to one
// direction alone fails here.
TEST(Keys, QtKeysBecomeTheRuntimeCodes) {
    struct Case {
        int qt;
        Qt::KeyboardModifiers mods;
        // The shift value is a sum: 1 for Shift, 2 for Ctrl and 4 for Alt, so Alt with Ctrl gives
        // 6. The keypad modifier adds nothing to it; it only changes which code a key gets.
        int vk, shift;
    } cases[] = {
        {Qt::Key_F1, Qt::ControlModifier, vk::F1, 2},
        {Qt::Key_F10, Qt::NoModifier, vk::F10, 0},
        {Qt::Key_A, Qt::ShiftModifier, 65, 1},
        {Qt::Key_Z, Qt::AltModifier | Qt::ControlModifier, 90, 6},
        {Qt::Key_Home, Qt::NoModifier, 36, 0},
        {Qt::Key_End, Qt::NoModifier, 35, 0},
        {Qt::Key_Left, Qt::NoModifier, 37, 0},
        {Qt::Key_Down, Qt::NoModifier, 40, 0},
        {Qt::Key_Delete, Qt::NoModifier, 46, 0},
        {Qt::Key_Return, Qt::NoModifier, 13, 0},
        {Qt::Key_Enter, Qt::KeypadModifier, 13, 0},
        {Qt::Key_Escape, Qt::NoModifier, 27, 0},
        {Qt::Key_Plus, Qt::KeypadModifier, vk::Add, 0},
        {Qt::Key_Minus, Qt::KeypadModifier, vk::Subtract, 0},
        {Qt::Key_5, Qt::KeypadModifier, vk::Numpad0 + 5, 0},
        {Qt::Key_5, Qt::NoModifier, '5', 0},
        // The punctuation keys by either of their characters; on the keypad their own codes.
        {Qt::Key_Slash, Qt::NoModifier, 191, 0},
        {Qt::Key_Question, Qt::ShiftModifier, 191, 1},
        {Qt::Key_Slash, Qt::KeypadModifier, vk::Divide, 0},
        {Qt::Key_Asterisk, Qt::KeypadModifier, vk::Multiply, 0},
        {Qt::Key_BracketLeft, Qt::NoModifier, 219, 0},
        {Qt::Key_BraceRight, Qt::ShiftModifier, 221, 1},
        {Qt::Key_Underscore, Qt::ShiftModifier, vk::OemMinus, 1},
    };
    for (const auto& c : cases) {
        QKeyEvent e(QEvent::KeyPress, c.qt, c.mods);
        EXPECT_EQ(toVirtualKey(e), c.vk) << c.qt;
        EXPECT_EQ(shiftState(e.modifiers()), c.shift) << c.qt;
        // Synthesised input maps back to the same code.
        Qt::KeyboardModifiers extra;
        // The round trip compares codes and not Qt keys, because two Qt keys can share a code:
        // Key_Slash and Key_Question both give 191. The extra modifiers are needed for the keypad,
        // where Key_5 without KeypadModifier would come back as '5' instead of Numpad0 + 5.
        const int back = toQtKey(c.vk, &extra);
        EXPECT_EQ(toVirtualKey(back, extra), c.vk) << c.qt;
    }
    // The shift value has to be exactly 2. Ctrl with Shift, 2 + 1 = 3, is a different key
    // combination.
    EXPECT_TRUE(isCtrlF1(112, 2));
    EXPECT_FALSE(isCtrlF1(112, 3));
}

TEST(Keys, KeyAsciiIsTheWindows1252Byte) {
    // With the key left at 0 the text alone decides the result, which the character cases below
    // rely on.
    auto ascii = [](const QString& text, int key = 0) {
        return toKeyAscii(QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
    };
    EXPECT_EQ(ascii(QStringLiteral("a"), Qt::Key_A), 97);
    EXPECT_EQ(ascii(QString(QChar(0xE9))), 0xE9);
    EXPECT_EQ(ascii(QString(QChar(0x20AC))), 0x80);  // the euro sign is byte 128
    EXPECT_EQ(ascii(QString(QChar(0x4E2D))), 0);     // no byte for it
    // Return yields 13 even when the event carries no text, while a function key without text
    // yields 0.
    EXPECT_EQ(ascii(QString(), Qt::Key_Return), 13);
    EXPECT_EQ(ascii(QString(), Qt::Key_F5), 0);
}

// Follows values through saving, reading, deleting one key and deleting a section. The steps build
// on each other, so their order matters.
TEST(UserSettings, ValuesLiveUnderAppBackslashSection) {
    QTemporaryDir dir;
    UserSettings s(dir.path() + QStringLiteral("/sub/user-settings.ini"));  // the folder is created
    // Nothing has been saved yet, so the caller's default comes back.
    EXPECT_EQ(s.GetSetting(QStringLiteral("Oxlen2000"), QStringLiteral("O2KSPCED"),
                           QStringLiteral("SPICMAIN_TOP"), QStringLiteral("-1")),
              QStringLiteral("-1"));
    ASSERT_TRUE(s.SaveSetting(QStringLiteral("Oxlen2000"), QStringLiteral("O2KSPCED"),
                              QStringLiteral("SPICMAIN_TOP"), QStringLiteral("1200")));
    // Qt's own ini format takes unquoted commas as list separators, so a value like this one shows
    // whether the text survives as a single string.
    ASSERT_TRUE(s.SaveSetting(QStringLiteral("Oxlen2000"), QStringLiteral("O2KSPCED"),
                              QStringLiteral("ATV-atvOXLSpice-File"), QStringLiteral("-1,1,0,0,5,6,7,8")));
    // Application, section and key are all written in another case than when they were saved, and
    // the value is still found.
    EXPECT_EQ(
        s.GetSetting(QStringLiteral("oxlen2000"), QStringLiteral("o2kspced"), QStringLiteral("spicmain_top")),
        QStringLiteral("1200"));
    // Commas are kept as written.
    EXPECT_EQ(s.GetSetting(QStringLiteral("Oxlen2000"), QStringLiteral("O2KSPCED"),
                           QStringLiteral("ATV-atvOXLSpice-File")),
              QStringLiteral("-1,1,0,0,5,6,7,8"));
    QFile f(s.file());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Looks at the raw bytes, since the section header is part of the file's format. The doubled
    // backslash in the source is a single one in the file.
    EXPECT_TRUE(f.readAll().contains("[Oxlen2000\\O2KSPCED]"));
    f.close();

    ASSERT_TRUE(s.DeleteSetting(QStringLiteral("Oxlen2000"), QStringLiteral("O2KSPCED"),
                                QStringLiteral("SPICMAIN_TOP")));
    // The default "d" differs from the stored "1200", so getting it back proves that the key is
    // gone.
    EXPECT_EQ(s.GetSetting(QStringLiteral("Oxlen2000"), QStringLiteral("O2KSPCED"),
                           QStringLiteral("SPICMAIN_TOP"), QStringLiteral("d")),
              QStringLiteral("d"));
    // Without a key the whole section is deleted, including the comma value that the deletion
    // before left in place.
    ASSERT_TRUE(s.DeleteSetting(QStringLiteral("Oxlen2000"), QStringLiteral("O2KSPCED")));
    EXPECT_EQ(s.GetSetting(QStringLiteral("Oxlen2000"), QStringLiteral("O2KSPCED"),
                           QStringLiteral("ATV-atvOXLSpice-File"), QStringLiteral("d")),
              QStringLiteral("d"));

    // Another file is another store.
    s.setFile(dir.path() + QStringLiteral("/other.ini"));
    s.SaveSetting(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("1"));
    // The first object is still alive here, so the value must have reached the file during
    // SaveSetting and not wait for the destructor.
    UserSettings again(dir.path() + QStringLiteral("/other.ini"));
    EXPECT_EQ(again.GetSetting(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")),
              QStringLiteral("1"));
}

// A help folder with a contents page and one numbered topic. The .HLP file itself is never
// created: its path only serves to find the folder beside it, whose name is in lower case although
// the path is in upper case. The service is declared last, so it is destroyed before the work area
// its callback reads and before the temporary folder.
class HelpTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder has to exist before the pages are written, because QFile::open creates files
        // but no folders.
        QDir(dir.path()).mkpath(QStringLiteral("o2kspced.help"));
        write(QStringLiteral("o2kspced.help/index.html"),
              "<html><title>Contents</title><body>contents</body></html>");
        write(QStringLiteral("o2kspced.help/40038.html"),
              "<html><title>Run</title><body>topic 40038</body></html>");
        helpFile = dir.path() + QStringLiteral("/O2KSPCED.HLP");
    }
    void write(const QString& name, const char* text) {
        QFile f(dir.path() + '/' + name);
        // A failure here leaves only this helper, but as a fatal failure during SetUp it also
        // keeps the test body from running.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QTemporaryDir dir;
    QString helpFile;
    QRect workArea{0, 0, 1024, 768};
    // The callback reads workArea when it is called, so a test may change the member and the
    // service sees the new value.
    HtmlHelpService help{[this] { return workArea; }};
};

TEST_F(HelpTest, TopicByContextNumberElseTheContents) {
    EXPECT_EQ(QFileInfo(helpFolderOf(helpFile)).fileName(), QStringLiteral("o2kspced.help"));
    // The context number picks the page by file name, here 40038.html, and the window takes its
    // title from that page's title element.
    ASSERT_TRUE(help.showTopic(nullptr, helpFile, 40038));
    ASSERT_NE(help.window(), nullptr);
    EXPECT_TRUE(help.window()->isVisible());
    EXPECT_TRUE(help.window()->toPlainText().contains(QStringLiteral("topic 40038")));
    EXPECT_EQ(help.window()->windowTitle(), QStringLiteral("Run"));

    ASSERT_TRUE(help.showTopic(nullptr, helpFile, 12));  // no such topic: the contents
    EXPECT_TRUE(help.window()->toPlainText().contains(QStringLiteral("contents")));
    // Command 3 asks for the contents, so the context 0 passed with it selects no topic.
    ASSERT_TRUE(CallWinHelp(help, nullptr, helpFile, 3, 0));
    EXPECT_TRUE(help.window()->toPlainText().contains(QStringLiteral("contents")));
}

TEST_F(HelpTest, MissingFolderShowsNothing) {
    HtmlHelpService other{[] { return QRect(0, 0, 800, 600); }};
    EXPECT_FALSE(other.showTopic(nullptr, dir.path() + QStringLiteral("/NOHELP.HLP"), 1));
    // A failed request must not leave an empty window behind, so none exists after it.
    EXPECT_EQ(other.window(), nullptr);
    EXPECT_FALSE(other.showContents(nullptr, QString()));
}

// Macro coordinates lie on a grid of 1024 by 1024 laid over the work area, which is 1024 by 768
// here. Horizontal values therefore stay as they are and vertical ones shrink to three quarters.
TEST_F(HelpTest, PositionMacroPlacesTheWindowAndQuitClosesOnlyItsFile) {
    const QString macro = QStringLiteral("PositionWindow(600, 150, 400, 800, 1, \"main\")");
    help.runMacro(nullptr, helpFile, macro);  // applies when the window is shown next
    ASSERT_TRUE(help.showTopic(nullptr, helpFile, 40038));
    // The macro gives the outer frame; no window manager reports a frame here, so the style's title bar
    // takes its room off the top.
    const int title = help.window()->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, help.window());
    ASSERT_GT(title, 0);
    // The top is 150 * 768 / 1024 = 112.5, cut to 112, and the height is 800 * 768 / 1024 = 600.
    // The title bar's height moves the top down and comes off the height, so the frame's lower
    // edge stays at 712.
    EXPECT_EQ(help.window()->geometry(), QRect(600, 112 + title, 400, 600 - title));
    // A frame at the top of the screen keeps its title bar on it, shown or placed again while shown.
    help.runMacro(nullptr, helpFile, QStringLiteral("PositionWindow(0, 0, 512, 512, 1, \"main\")"));
    // The window is already shown, so the macro takes effect at once. Its height is 512 * 768 /
    // 1024 = 384, less the title bar.
    EXPECT_EQ(help.window()->geometry(), QRect(0, title, 512, 384 - title));
    ASSERT_TRUE(help.showTopic(nullptr, helpFile, 40038));
    EXPECT_EQ(help.window()->geometry().top(), title);

    // Quitting names a help file, and a file other than the shown one leaves the window open.
    help.quit(nullptr, dir.path() + QStringLiteral("/OTHER.HLP"));
    EXPECT_TRUE(help.window()->isVisible());
    // Command 2 is quit. The path differs from helpFile in case only and must still count as the
    // shown file.
    ASSERT_TRUE(CallWinHelp(help, nullptr, dir.path() + QStringLiteral("/o2kspced.hlp"), 2, 0));
    EXPECT_FALSE(help.window()->isVisible());
    EXPECT_EQ(help.shownFile(), QString());
}

TEST(HelpMacro, GridPositionsScaleToTheWorkArea) {
    // An origin away from 0,0 shows that the area's offset is added after scaling. One grid step
    // is 2 pixels across and 1 pixel down.
    const QRect area(10, 20, 2048, 1024);
    EXPECT_EQ(parsePositionMacro(QStringLiteral("PositionWindow(0,0,1024,512,1,\"main\")"), area),
              QRect(10, 20, 2046, 512));  // 1024 counts as 1023
    // The macro's name matches in any case and blanks around the arguments are skipped. The width
    // 5000 is limited to 1023, which gives 1023 * 2 = 2046, while x is 10 + 512 * 2 = 1034.
    EXPECT_EQ(
        parsePositionMacro(QStringLiteral("  positionwindow( 512 , 256 , 5000 , 0 , 1 , \"x\" ) "), area),
        QRect(10 + 1024, 20 + 256, 2046, 0));
    // Another macro, or this one with too few arguments, yields no rectangle at all.
    EXPECT_FALSE(parsePositionMacro(QStringLiteral("JumpId(\"a\")"), area));
    EXPECT_FALSE(parsePositionMacro(QStringLiteral("PositionWindow(1,2,3)"), area));
}

// A recording service stands in for the real one, so only the translation from command numbers to
// calls is tested.
TEST(HelpCalls, CommandsMapToTheService) {
    testkit::RecordingHelpService rec;
    EXPECT_TRUE(CallWinHelp(rec, nullptr, QStringLiteral("A.HLP"), 1, 77));
    // A keyword search, 0x101, ends up at the contents page, as the second recorded call shows.
    CallWinHelp(rec, nullptr, QStringLiteral("A.HLP"), 0x101, 0, QStringLiteral("keyword"));
    CallWinHelp(rec, nullptr, QStringLiteral("A.HLP"), 0x102, 0,
                QStringLiteral("PositionWindow(1,1,1,1,1,\"main\")"));
    CallWinHelp(rec, nullptr, QStringLiteral("A.HLP"), 2, 0);
    EXPECT_FALSE(CallWinHelp(rec, nullptr, QStringLiteral("A.HLP"), 9, 0));
    // Five commands were sent but four recorded, because the unknown command 9 returns false
    // without reaching the service. The fatal check also guards the indexing below.
    ASSERT_EQ(rec.calls.size(), 4u);
    EXPECT_EQ(rec.calls[0].what, QStringLiteral("topic"));
    EXPECT_EQ(rec.calls[0].context, 77);
    EXPECT_EQ(rec.calls[1].what, QStringLiteral("contents"));
    EXPECT_EQ(rec.calls[2].what, QStringLiteral("macro"));
    EXPECT_EQ(rec.calls[3].what, QStringLiteral("quit"));
}

TEST(Windows, ActivationByTitleRestoresAMinimisedWindow) {
    QWidget w;
    w.setWindowTitle(QStringLiteral("SPICE Editor - Untitled"));
    w.setGeometry(100, 100, 300, 200);
    w.show();
    w.showMinimized();
    // Makes sure the window really is minimised, since the restoring checked below would otherwise
    // prove nothing.
    ASSERT_TRUE(w.isMinimized());
    EXPECT_EQ(findTopLevelWidgetByTitle(QStringLiteral("SPICE Editor - Untitled")), &w);
    EXPECT_TRUE(activateTopLevelByTitle(QStringLiteral("SPICE Editor - Untitled")));
    EXPECT_FALSE(w.isMinimized());
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(activateTopLevelByTitle(QStringLiteral("SPICE Editor")));  // exact title only
}

// Qt hides a visible widget when its window flags change, so applyTopmost has to show it again
// with its old geometry. The hidden widget covers the opposite case: it must not appear just
// because its flags changed.
TEST(Windows, TopmostKeepsGeometryAndVisibility) {
    QWidget shown, hidden;
    shown.setGeometry(50, 60, 200, 100);
    shown.show();
    hidden.setGeometry(10, 10, 100, 100);
    applyTopmost(shown, true);
    applyTopmost(hidden, true);
    EXPECT_TRUE(shown.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(shown.isVisible());
    EXPECT_EQ(shown.geometry(), QRect(50, 60, 200, 100));
    EXPECT_FALSE(hidden.isVisible());
    applyTopmost(shown, false);
    EXPECT_FALSE(shown.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(shown.isVisible());
}

// The lock is taken by the first question and not by the constructor, so first has to ask before
// second does. Both objects live in one process, which shows that the lock belongs to the object
// holding it. The folder is declared before them and so outlives both locks.
TEST(SingleInstance, ASecondHolderSeesTheFirst) {
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/oxlen2000.lock");
    SingleInstanceLock first(file);
    EXPECT_FALSE(first.anotherInstanceRunning());
    EXPECT_FALSE(first.anotherInstanceRunning());  // asking again keeps the lock
    SingleInstanceLock second(file);
    EXPECT_TRUE(second.anotherInstanceRunning());
}

// The inner block ends the fake's life before the last check, which shows that its destructor
// withdraws it as the current platform. The first check also requires that no earlier test left a
// platform behind.
TEST(PlatformCurrent, TheFakeIsCurrentWhileItLives) {
    EXPECT_FALSE(Platform::hasCurrent());
    {
        testkit::FakePlatform fake;
        ASSERT_TRUE(Platform::hasCurrent());
        EXPECT_EQ(&Platform::current(), &fake);
        EXPECT_EQ(fake.registerClipboardFormat(QStringLiteral("OLEPADLIBFORMAT")), 0xC000);
        EXPECT_EQ(fake.mimeTypeOfFormat(0xC000), QStringLiteral("application/x-oxlen-olepadlibformat"));
        EXPECT_TRUE(fake.tempFolder().endsWith('/'));
        // The face is passed by reference, and a match in another case replaces it with the
        // family's proper spelling.
        QString face = QStringLiteral("arial");
        EXPECT_TRUE(fake.fontExists(face));
        EXPECT_EQ(face, QStringLiteral("Arial"));
    }
    EXPECT_FALSE(Platform::hasCurrent());
}

// The variables are changed between calls, so the folders must be worked out anew on every call
// and not remembered from the first.
TEST(Locations, ConfigAndDataFollowXdg) {
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME"), oldData = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_CONFIG_HOME", "/x/config");
    qputenv("XDG_DATA_HOME", "/x/data");
    EXPECT_EQ(defaultConfigFolder(), QStringLiteral("/x/config/oxlen2000"));
    EXPECT_EQ(defaultDataFolder(), QStringLiteral("/x/data/oxlen2000"));
    qputenv("XDG_CONFIG_HOME", "relative");  // not absolute: ignored, as the XDG rules say
    EXPECT_EQ(defaultConfigFolder(), QDir::homePath() + QStringLiteral("/.config/oxlen2000"));
    qputenv("XDG_CONFIG_HOME", oldConfig);
    qputenv("XDG_DATA_HOME", oldData);
}

}  // namespace
}  // namespace oxl::os

namespace oxl::os {
namespace {

TEST(Locations, SettingsFileFromTheCommandLineFolderElseTheConfigFolder) {
    QTemporaryDir dir;
    const QString config = dir.path() + QStringLiteral("/config");
    QDir(dir.path()).mkpath(QStringLiteral("job"));
    QDir(dir.path()).mkpath(QStringLiteral("other"));
    QFile existing(dir.path() + QStringLiteral("/other/oxlen2k.ini"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    // The job folder holds no settings file yet. That the folder exists is enough for it to be
    // chosen, and the default upper-case name is returned for a file still to be created.
    EXPECT_EQ(settingsFileFor(dir.path() + QStringLiteral("/job"), config),
              dir.path() + QStringLiteral("/job/OXLEN2K.INI"));
    EXPECT_EQ(settingsFileFor(dir.path() + QStringLiteral("/other/"), config),
              dir.path() + QStringLiteral("/other/oxlen2k.ini"));  // found whatever its case
    // A folder that does not exist is passed over for the config folder, just as an empty one is
    // below. The config folder itself is never created here, so only the path is worked out.
    EXPECT_EQ(settingsFileFor(dir.path() + QStringLiteral("/missing"), config),
              config + QStringLiteral("/OXLEN2K.INI"));
    EXPECT_EQ(settingsFileFor(QString(), config), config + QStringLiteral("/OXLEN2K.INI"));
    EXPECT_EQ(pluginFolderOf(QStringLiteral("/opt/oxlen2000")), QStringLiteral("/opt/oxlen2000/plugins"));
}

}  // namespace
}  // namespace oxl::os

namespace oxl::os {
namespace {

// The real platform, with its per-user files in a temporary folder.
TEST(QtPlatformTest, AnswersFromTheRealSession) {
    QTemporaryDir dir;
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    // Set before the platform is built, so that its settings file lies in the temporary folder and
    // not in the user's own configuration.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path()));
    // Declared outside the inner block because the platform keeps a reference to its interaction
    // service, which therefore has to live longer.
    testkit::FakePlatform fake;  // only for its script
    {
        QtPlatform platform(fake.interaction());
        EXPECT_EQ(&platform.interaction(), &fake.interaction());
        EXPECT_EQ(platform.userSettings().file(),
                  dir.path() + QStringLiteral("/oxlen2000/user-settings.ini"));
        EXPECT_FALSE(platform.workAreaPixels().isEmpty());
        EXPECT_EQ(platform.languageId(), languageIdOf(QLocale::system()));
        EXPECT_TRUE(platform.tempFolder().endsWith('/'));
        EXPECT_EQ(platform.registerWindowMessage(QStringLiteral("Oxlen2000")), 0xC000);
        // Window messages and clipboard formats are numbered by separate registries, so both first
        // names get 0xC000. The number alone does not tell which kind it is.
        EXPECT_EQ(platform.registerClipboardFormat(QStringLiteral("OLEPARTLIBFORMAT")), 0xC000);
        EXPECT_EQ(platform.mimeTypeOfFormat(0xC000), QStringLiteral("application/x-oxlen-olepartlibformat"));
        EXPECT_EQ(platform.mimeTypeOfFormat(0xC001), QString());

        // The offered families are real, outline and public ones: each is found again by name.
        const QStringList families = platform.scalableFontFamilies();
        // Each name is copied, since fontExists takes a modifiable string and may change its
        // spelling.
        for (QString face : families) {
            EXPECT_TRUE(platform.fontExists(face)) << face.toStdString();
            EXPECT_FALSE(QFontDatabase::isPrivateFamily(face)) << face.toStdString();
        }
    }
    qputenv("XDG_CONFIG_HOME", oldConfig);
}

}  // namespace
}  // namespace oxl::os

namespace oxl::os {
namespace {

TEST(SharedLibraryTest, OnlyPlainNamesInsideThePluginFolder) {
    // The folder of the C library stands in for a plug-in folder here.
    const QString folder = QFileInfo(QStringLiteral("/lib/x86_64-linux-gnu/libm.so.6")).absolutePath();
    if (!QFile::exists(folder + QStringLiteral("/libm.so.6")))
        GTEST_SKIP() << "no libm.so.6 in " << folder.toStdString();
    SharedLibrary lib(folder);
    // The file on disk is libm.so.6, so this succeeds only through the search that ignores case.
    ASSERT_TRUE(lib.load(QStringLiteral("LIBM.SO.6"))) << lib.errorString().toStdString();  // any case
    using Cos = double (*)(double);
    // resolve() returns an untyped function pointer. The cast has to match the function's real
    // signature, as a call through any other type is undefined.
    auto cosine = reinterpret_cast<Cos>(lib.resolve("cos"));
    ASSERT_NE(cosine, nullptr);
    EXPECT_DOUBLE_EQ(cosine(0), 1.0);
    EXPECT_EQ(lib.resolve("no_such_export"), nullptr);

    // The path leads back to the very library that just loaded, so it is refused for its folder
    // part and not because the file is missing.
    EXPECT_FALSE(lib.load(QStringLiteral("../x86_64-linux-gnu/libm.so.6")));
    // load() unloads the earlier library before it checks the new name, so even a refused name
    // leaves nothing loaded.
    EXPECT_FALSE(lib.isLoaded());
    EXPECT_FALSE(lib.load(QStringLiteral("/lib/x86_64-linux-gnu/libm.so.6")));
    // A plain name passes the name check and fails only in the folder search, which is why the
    // message is the one for a missing file.
    EXPECT_FALSE(lib.load(QStringLiteral("libnothere.so")));
    EXPECT_EQ(lib.errorString(), QStringLiteral("File not found: libnothere.so"));
    EXPECT_EQ(lib.resolve("cos"), nullptr);
}

}  // namespace
}  // namespace oxl::os
