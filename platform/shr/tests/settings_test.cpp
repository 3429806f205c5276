/*
 * Checks the settings service against real files in a temporary folder, together with the kernel
 * string and the localisation table it draws on. The fixture points the configuration folder and
 * drive Q into that folder, so default paths and stored paths both end up there. The kernel string
 * and the table live outside the service object, so what a test sets there must be cleared again:
 * the table in TearDown, the string at the end of the test that uses it.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/shr/localisation.h"
#include "platform/shr/settings.h"
#include "platform/testkit/env_guard.h"

using oxl::shr::SettingsService;

namespace {

using oxl::testkit::EnvGuard;

// A failed ASSERT leaves only this helper, not the calling test, which goes on with the failure
// recorded. The file is closed when f goes out of scope, so the bytes are on hand for the next
// reader.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

// A file that cannot be opened reads as empty, so a comparison with expected content fails rather
// than stops.
QByteArray readBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QByteArray();
    return f.readAll();
}

class SettingsServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test works without its
        // folder.
        ASSERT_TRUE(dir.isValid());
        // The config folder is named but not created, which leaves it to the first write to make
        // it.
        env.set("XDG_CONFIG_HOME", dir.filePath("config").toLocal8Bit());
        // Stored paths on drive Q now lead into the temporary folder: Q:\CFG\OXLEN2K.INI is looked
        // for as CFG/OXLEN2K.INI below it.
        env.set("OXLEN_DRIVE_Q", dir.path().toLocal8Bit());
        defaultFile = dir.filePath("config/oxlen2000/OXLEN2K.INI");
    }
    // The table belongs to the process, so one left loaded would change the messages of later
    // tests.
    void TearDown() override { oxl::shr::L32_Object_Delete(); }
    QTemporaryDir dir;
    EnvGuard env;
    QString defaultFile;
};

}  // namespace

TEST_F(SettingsServiceTest, FileInUse) {
    ASSERT_TRUE(QDir(dir.path()).mkpath("Cfg"));
    writeBytes(dir.filePath("Cfg/Oxlen2k.ini"), "[Oxlen2K]\r\nJobDir=Q:\\JOB\r\n");
    SettingsService s;
    EXPECT_EQ(s.GetFileName(), defaultFile);
    struct Case {
        QString given;
        QString inUse;
    };
    // Blank and bare names give the default file, even a bare name other than OXLEN2K.INI. The two
    // paths to the existing file differ from it in letter case and must come back as spelled on
    // disk, while New.ini does not exist and keeps the spelling given. The relative path lands
    // beside the default file.
    const Case cases[] = {
        {"OXLEN2K.INI", defaultFile},
        {"", defaultFile},
        {"  ", defaultFile},
        {"O2KBRWSR.ini", defaultFile},
        {"Q:\\CFG\\OXLEN2K.INI", dir.filePath("Cfg/Oxlen2k.ini")},
        {dir.filePath("cfg/oxlen2k.INI"), dir.filePath("Cfg/Oxlen2k.ini")},
        {dir.filePath("Cfg/New.ini"), dir.filePath("Cfg/New.ini")},
        {"sub/x.ini", dir.filePath("config/oxlen2000/sub/x.ini")},
    };
    // One object runs through all cases, so each call must replace the file named before.
    for (const auto& c : cases) {
        s.SetFileName(c.given);
        EXPECT_EQ(s.GetFileName(), c.inUse) << c.given.toStdString();
    }
    // The loop ended on sub/x.ini, so the file is named again. Section and key are asked for in
    // another letter case, and the value comes back as stored, with its drive letter unmapped and
    // without the CR of the line end.
    s.SetFileName("Q:\\CFG\\OXLEN2K.INI");
    EXPECT_EQ(s.ReadSetting("OXLEN2K", "jobdir", "-"), QStringLiteral("Q:\\JOB"));
}

TEST_F(SettingsServiceTest, KernelStringIniFileNamesTheFileUntilOneIsSet) {
    ASSERT_TRUE(QDir(dir.path()).mkpath("Main"));
    writeBytes(dir.filePath("Main/OXLEN2K.INI"), "[Oxlen2K]\nBackupInt=7\n");
    SettingsService s;
    // The service object already exists here, so the string must be looked up at the time of the
    // call, not in the constructor.
    ASSERT_EQ(E_SetString("IniFile", "Q:\\main\\oxlen2k.ini"), 1);
    EXPECT_EQ(s.GetFileName(), dir.filePath("Main/OXLEN2K.INI"));
    EXPECT_EQ(s.ReadSetting("Oxlen2K", "BackupInt", "5"), QStringLiteral("7"));
    // A published bare name follows the same rule as one given to SetFileName.
    E_SetString("IniFile", "OXLEN2K.INI");
    EXPECT_EQ(s.GetFileName(), defaultFile);
    // An empty string counts as nothing published.
    E_SetString("IniFile", "");
    EXPECT_EQ(s.GetFileName(), defaultFile);
    // With both present, the file named on the object wins over the published one, even though
    // Other.ini does not exist.
    E_SetString("IniFile", "Q:\\main\\oxlen2k.ini");
    s.SetFileName(dir.filePath("Other.ini"));
    EXPECT_EQ(s.GetFileName(), dir.filePath("Other.ini"));
    // The string outlives this object; left set, it would move the file in use for tests that
    // expect the default.
    E_SetString("IniFile", "");
}

TEST_F(SettingsServiceTest, DefaultEmptyAndMissingDiffer) {
    SettingsService s;
    EXPECT_EQ(s.ReadSetting("Oxlen2K", "Apps", "1,1,0,1"), QStringLiteral("1,1,0,1"));
    EXPECT_FALSE(QFile::exists(defaultFile)) << "reading never writes";
    EXPECT_EQ(s.WriteSetting("Oxlen2K", "Apps", "0,1,0,0"), 0);
    EXPECT_EQ(s.WriteSetting("Oxlen2K", "Empty", ""), 0);
    EXPECT_EQ(s.WriteSetting("LAYERS", " 1 ", "Top,1,2"), 0);
    // The exact bytes show that sections and keys keep the order of writing, that a new file gets
    // LF line ends, that the key " 1 " is stored trimmed, and that an empty value still has its
    // line.
    EXPECT_EQ(readBytes(defaultFile), QByteArray("[Oxlen2K]\nApps=0,1,0,0\nEmpty=\n[LAYERS]\n1=Top,1,2\n"));
    EXPECT_EQ(s.ReadSetting("oxlen2k", "APPS", "1,1,0,1"), QStringLiteral("0,1,0,0"));
    // Qt compares a null and an empty string as equal, so this tells an empty value from the
    // default "dflt", not null from empty.
    EXPECT_EQ(s.ReadSetting("Oxlen2K", "Empty", "dflt"), QString());
    EXPECT_EQ(s.ReadSetting("Oxlen2K", "Missing", "dflt"), QStringLiteral("dflt"));
    EXPECT_EQ(s.ReadSetting("LAYERS", " 1", "-"), QStringLiteral("Top,1,2"));

    // A second service object on the same file sees the writes of the first.
    SettingsService other;
    EXPECT_EQ(other.ReadSetting("Oxlen2K", "Apps", "-"), QStringLiteral("0,1,0,0"));
    EXPECT_EQ(other.DeleteSetting("Oxlen2K", "Apps"), 0);
    // The first object has already read this file, yet must notice the deletion made through the
    // other one.
    EXPECT_EQ(s.ReadSetting("Oxlen2K", "Apps", "dflt"), QStringLiteral("dflt"));
    // Deleting a key that is already gone counts as success.
    EXPECT_EQ(s.DeleteSetting("Oxlen2K", "Apps"), 0);

    // Only the default settings folder is made on a write; a missing folder elsewhere makes the
    // write fail and stays missing.
    s.SetFileName(dir.filePath("nofolder/x.ini"));
    EXPECT_NE(s.WriteSetting("A", "B", "C"), 0);
    EXPECT_NE(s.WriteSetting("A", "B", "C\nD=E"), 0);
    EXPECT_FALSE(QFile::exists(dir.filePath("nofolder")));
}

TEST_F(SettingsServiceTest, MessageFallsBackToEnglish) {
    ASSERT_TRUE(QDir(dir.path()).mkpath("COUNTRY/Deutsch"));
    // The table mixes CR-LF and LF line ends, gives 99365 twice so that the later line must win,
    // and holds the escapes for line feed, tab and backslash. The comment, the line without a
    // number and the one without a tab must be passed over without spoiling the rest.
    writeBytes(dir.filePath("COUNTRY/Deutsch/O2KLOCAL.TXT"),
               "O2KLOCAL 1\r\n"
               "# comment\r\n"
               "99447\tDatei kann nicht gelesen werden: \r\n"
               "99365\tfirst\n"
               "99365\tZeile 1\\nZeile 2\\tTab \\\\ Ende\n"
               "#99335\tcommented out\n"
               "abc\tnot a number\n"
               "12 no tab\n"
               "48183\t\xc3\x84nderung \xe2\x82\xac\n");
    SettingsService s;
    EXPECT_EQ(s.Message("Can't read file: ", "99447 "), QStringLiteral("Can't read file: "))
        << "no table loaded yet";
    // The path differs from the folders and file on disk in letter case and must still be found.
    EXPECT_EQ(oxl::shr::L32_Object_Create(dir.filePath("country/deutsch/O2klocal.txt").toStdString()), 0);
    struct Case {
        QString english, number, text;
    };
    // Blanks around the number are ignored, but the blank ending the text of 99447 is kept. The
    // remaining numbers fall back to English because the table has no usable line for them or
    // because they are not whole numbers.
    const Case cases[] = {
        {"Can't read file: ", "99447 ", "Datei kann nicht gelesen werden: "},
        {"Can't read file: ", " 99447", "Datei kann nicht gelesen werden: "},
        {"x", "99365", "Zeile 1\nZeile 2\tTab \\ Ende"},
        {"Can't create/write to file: ", "99335", "Can't create/write to file: "},
        {"Path not found.", "48183", QString::fromUtf16(u"\u00c4nderung \u20ac")},
        {"English", "12", "English"},
        {"English", "abc", "English"},
        {"English", "", "English"},
        {"English", "99447x", "English"},
    };
    for (const auto& c : cases) EXPECT_EQ(s.Message(c.english, c.number), c.text) << c.number.toStdString();

    EXPECT_EQ(oxl::shr::L32_Object_Delete(), 0);
    EXPECT_EQ(s.Message("English", "99447"), QStringLiteral("English"));

    EXPECT_EQ(oxl::shr::L32_Object_Create(dir.filePath("missing/O2KLOCAL.TXT").toStdString()), 1);
    EXPECT_EQ(s.Message("English", "99447"), QStringLiteral("English"));

    // A file without the header line is no table: everything stays English.
    writeBytes(dir.filePath("bad.txt"), "99447\tschlecht\n");
    oxl::shr::L32_Object_Create(dir.filePath("bad.txt").toStdString());
    EXPECT_EQ(s.Message("English", "99447"), QStringLiteral("English"));
    // Loading another table replaces the first one.
    oxl::shr::L32_Object_Create(dir.filePath("COUNTRY/Deutsch/O2KLOCAL.TXT").toStdString());
    // This table is loaded over the first without a release in between. Message 99447 is only in
    // the first, so getting English for it shows that the two are not merged.
    writeBytes(dir.filePath("two.txt"), "O2KLOCAL 1\n1\tone\n");
    oxl::shr::L32_Object_Create(dir.filePath("two.txt").toStdString());
    EXPECT_EQ(s.Message("English", "99447"), QStringLiteral("English"));
    EXPECT_EQ(s.Message("English", "1"), QStringLiteral("one"));
}

TEST_F(SettingsServiceTest, SmallOperations) {
    SettingsService s;
    EXPECT_EQ(s.GetUnitScale(), 100000.0);
    s.SetUnitScale(2540000.0);
    EXPECT_EQ(s.GetUnitScale(), 2540000.0);
    EXPECT_EQ(SettingsService().GetUnitScale(), 100000.0) << "one scale per object";

    EXPECT_EQ(s.KernelStringText(nullptr), QString());
    // The literal is split because a hex escape takes in every hex digit that follows: unsplit,
    // "\x80" would swallow the "10" of "10k".
    const char part[] =
        "R1\x80"
        "10k\xb5";
    const QString text = s.KernelStringText(part);
    EXPECT_EQ(text,
              QStringLiteral("R1") + QChar(oxl::compat::AnsiChar128) + QStringLiteral("10k") + QChar(0xB5));
    // Converting back must give the same bytes, so nothing is lost for 0x80 or 0xB5.
    EXPECT_EQ(oxl::compat::toAnsi(text), QByteArray(part));

    struct PathCase {
        QString path, last;
    };
    // Either separator counts and the last one decides, so "a\b/c" gives "c"; a path that ends in
    // a separator has an empty last part.
    const PathCase paths[] = {{"C:\\JOB\\x.opb", "x.opb"},
                              {"/a/b/c", "c"},
                              {"a\\b/c", "c"},
                              {"name", "name"},
                              {"dir\\", ""},
                              {"", ""}};
    for (const auto& c : paths) EXPECT_EQ(s.PathLastPart(c.path), c.last) << c.path.toStdString();

    struct AngleCase {
        double dx, dy, degrees;
    };
    // Angles grow from the positive x axis towards positive y, and the cases with negative dy
    // check the shift into the upper half of the circle.
    const AngleCase angles[] = {{1, 0, 0},    {0, 1, 90}, {-1, 0, 180}, {0, -1, 270},
                                {1, -1, 315}, {1, 1, 45}, {0, 0, 0},    {-1, 1, 135}};
    for (const auto& c : angles) EXPECT_NEAR(s.DirectionAngle(c.dx, c.dy), c.degrees, 1e-9);
    // The direction lies so little below the x axis that adding 360 rounds up to a full turn,
    // which must come out below 360.
    const double nearlyFull = s.DirectionAngle(1, -1e-300);
    EXPECT_GE(nearlyFull, 0.0);
    EXPECT_LT(nearlyFull, 360.0);

    EXPECT_EQ(s.DefaultNodeNumber(), 0);

    // The variable takes precedence over the folder of the test binary. Its value already ends in
    // "/", and the result must still have just one.
    env.set("OXLEN_HOME", "/opt/oxlen/");
    EXPECT_EQ(s.LanguageFolder(), QStringLiteral("/opt/oxlen/"));
    EXPECT_EQ(s.LanguageFolder("/opt/oxlen"), QStringLiteral("/opt/oxlen/"));
    EXPECT_EQ(s.LanguageFolder("/"), QStringLiteral("/"));
}
