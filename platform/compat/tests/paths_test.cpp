/*
 * Pins how stored DOS-style paths become native ones and how names are split, joined, cleaned,
 * looked up and checked before use. Many tests walk a table of inputs and expected results in one
 * loop, so a new rule usually needs just a new row. The tests of pure text rules touch no disk,
 * while lookup, containment, listing and usability build a small tree in a temporary folder first.
 * Drive letters are resolved through OXLEN_DRIVE_ environment variables, so tests that depend on
 * one set or unset it before calling in.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/compat/paths.h"
#include "platform/testkit/env_guard.h"

using namespace oxl::compat;

namespace {

using oxl::testkit::EnvGuard;

// ASSERT_TRUE leaves only the function it stands in, which must return void: after a failed open
// the calling test still runs on. The file is closed when f goes out of scope, so its bytes are
// written by the time the caller looks.
void touch(const QString& path, const QByteArray& content = "x") {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(content);
}

}  // namespace

TEST(Paths, FromStoredMapsSeparatorsAndDrives) {
    EnvGuard env;
    env.set("OXLEN_DRIVE_C", "/srv/cdrive/");
    env.set("OXLEN_DRIVE_D", "/mnt/d");
    // Drive E must have no root here, or a setting of the machine running the test would decide
    // the "E:\\x" case instead of the fallback to the home folder.
    env.unset("OXLEN_DRIVE_E");
    const QString home = QDir::homePath();
    struct Case {
        QString stored;
        QString native;
    };
    // The drive letter's case does not matter, and one leading backslash means drive C, while two
    // are kept as a network name. C's root ends in a slash and D's does not, yet both give a
    // single separator: "/srv/cdrive/" with "\\Oxlen 2000\\JOB" becomes "/srv/cdrive/Oxlen
    // 2000/JOB". A trailing separator survives, so "D:" and "D:\\" differ.
    const Case cases[] = {
        {"C:\\Oxlen 2000\\JOB", "/srv/cdrive/Oxlen 2000/JOB"},
        {"\\Oxlen 2000\\JOB", "/srv/cdrive/Oxlen 2000/JOB"},
        {"c:\\Oxlen 2000\\JOB\\", "/srv/cdrive/Oxlen 2000/JOB/"},
        {"d:\\Lib\\Parts.LIB", "/mnt/d/Lib/Parts.LIB"},
        {"D:", "/mnt/d"},
        {"D:\\", "/mnt/d/"},
        {"E:\\x", home + "/x"},
        {"/usr/share/oxlen", "/usr/share/oxlen"},
        {"JOB\\Sub\\File.TXT", "JOB/Sub/File.TXT"},
        {"\\\\server\\share", "//server/share"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(paths::fromStored(c.stored), c.native) << c.stored.toStdString();
}

TEST(Paths, DriveRootDefaultsToHome) {
    EnvGuard env;
    env.unset("OXLEN_DRIVE_C");
    EXPECT_EQ(paths::driveRoot(u'C'), paths::withoutTrailingSeparator(QDir::homePath()));
    EXPECT_EQ(paths::fromStored("\\Oxlen 2000\\JOB"), paths::join(QDir::homePath(), "Oxlen 2000/JOB"));
    // A root that is itself a lone slash must not be doubled: "C:\\CADJOB" becomes "/CADJOB", not
    // "//CADJOB".
    env.set("OXLEN_DRIVE_C", "/");
    EXPECT_EQ(paths::fromStored("C:\\CADJOB"), QStringLiteral("/CADJOB"));
}

TEST(Paths, NameParts) {
    struct Case {
        QString path, file, folder, base, ext;
    };
    // The last dot starts the extension, so "arch.tar.gz" gives "arch.tar" and ".gz", but a dot
    // that opens the name belongs to the base. Backslashes separate too, and the folder part keeps
    // them unconverted. A path ending in a separator has an empty file name and is all folder.
    const Case cases[] = {
        {"/a/b/Name.OPB", "Name.OPB", "/a/b", "Name", ".OPB"},
        {"/a/b/arch.tar.gz", "arch.tar.gz", "/a/b", "arch.tar", ".gz"},
        {"Name", "Name", "", "Name", ""},
        {"/Name.x", "Name.x", "/", "Name", ".x"},
        {"/a/.hidden", ".hidden", "/a", ".hidden", ""},
        {"C:\\JOB\\X.opb", "X.opb", "C:\\JOB", "X", ".opb"},
        {"/a/b/", "", "/a/b", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(paths::fileName(c.path), c.file) << c.path.toStdString();
        EXPECT_EQ(paths::folderOf(c.path), c.folder) << c.path.toStdString();
        EXPECT_EQ(paths::baseName(c.path), c.base) << c.path.toStdString();
        EXPECT_EQ(paths::extension(c.path), c.ext) << c.path.toStdString();
    }
    // The extension may be given with or without its dot and in either case, but it must match
    // whole, and a dot in a folder name does not count.
    EXPECT_TRUE(paths::hasExtension("/x/P.opb", u".OPB"));
    EXPECT_TRUE(paths::hasExtension("/x/P.OPB", u"opb"));
    EXPECT_FALSE(paths::hasExtension("/x/P.opbx", u".opb"));
    EXPECT_FALSE(paths::hasExtension("/x.opb/P", u".opb"));
    EXPECT_TRUE(paths::sameName("MAINPAGE.sbc", "mainpage.SBC"));
    EXPECT_FALSE(paths::sameName("a", "b"));
}

TEST(Paths, JoinPutsExactlyOneSeparator) {
    struct Case {
        QString folder, name, joined;
    };
    // Separators on both sides of the seam collapse into one, as "/a//" with "/b" gives "/a/b". An
    // empty folder adds none, since "/b" would turn a relative name into an absolute one. A
    // separator at the end of the name is kept.
    const Case cases[] = {
        {"/a", "b", "/a/b"}, {"/a/", "b", "/a/b"}, {"/a//", "/b", "/a/b"},
        {"/", "b", "/b"},    {"", "b", "b"},       {"/a", "b/c/", "/a/b/c/"},
    };
    for (const auto& c : cases) EXPECT_EQ(paths::join(c.folder, c.name), c.joined);
    EXPECT_EQ(paths::withoutTrailingSeparator("/a/b//"), QStringLiteral("/a/b"));
    // Stripping stops at the root, because an empty string would no longer name it.
    EXPECT_EQ(paths::withoutTrailingSeparator("/"), QStringLiteral("/"));
}

// However a path was typed, it has one spelling: "." and ".." and doubled separators gone, letters kept.
TEST(Paths, CleanedGivesOneSpellingOfAPath) {
    // The test creates none of these paths. Going up from the root stays at the root, whereas a
    // relative path keeps the steps that lead above its start: "a/../../b.OPB" uses one ".." to
    // cancel "a" and keeps the other.
    const struct {
        const char16_t* typed;
        const char16_t* clean;
    } cases[] = {
        {u"/h\u00f6m\u00e9/JOB/../Projekte/./a.OPB", u"/h\u00f6m\u00e9/Projekte/a.OPB"},
        {u"/a//b///c.OPB", u"/a/b/c.OPB"},
        {u"/a/b/", u"/a/b"},
        {u"/../a.OPB", u"/a.OPB"},
        {u"a/../../b.OPB", u"../b.OPB"},
        {u"/\u0441\u0445\u0435\u043c\u0430/x/..//\u56de\u8def.OPB",
         u"/\u0441\u0445\u0435\u043c\u0430/\u56de\u8def.OPB"},
        {u"", u""},
        {u"/", u"/"},
    };
    for (const auto& c : cases) {
        const QString typed = QString::fromUtf16(c.typed);
        EXPECT_EQ(paths::cleaned(typed), QString::fromUtf16(c.clean)) << typed.toStdString();
    }
}

TEST(Paths, FindNoCasePrefersTheExactSpelling) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // These two names differ only in case, so the test needs a file system that holds them as
    // separate files.
    touch(dir.filePath("Parts.LIB"));
    touch(dir.filePath("parts.lib"));
    touch(dir.filePath("Only.Txt"));
    ASSERT_TRUE(QDir(dir.path()).mkpath("Sub/Deep"));
    touch(dir.filePath("Sub/Deep/File.txt"));

    EXPECT_EQ(paths::findNoCase(dir.path(), "parts.lib"), dir.filePath("parts.lib"));
    EXPECT_EQ(paths::findNoCase(dir.path(), "Parts.LIB"), dir.filePath("Parts.LIB"));
    // Neither file is spelled this way, so both match equally well and the test leaves the choice
    // open.
    const QString either = paths::findNoCase(dir.path(), "PARTS.LIB");
    EXPECT_TRUE(either == dir.filePath("Parts.LIB") || either == dir.filePath("parts.lib"));
    EXPECT_EQ(paths::findNoCase(dir.path(), "ONLY.TXT"), dir.filePath("Only.Txt"));
    EXPECT_EQ(paths::findNoCase(dir.path(), "missing.txt"), QString());
    EXPECT_EQ(paths::findNoCase(dir.path(), ""), QString());

    EXPECT_EQ(paths::resolveNoCase(dir.path(), "SUB/deep/FILE.TXT"), dir.filePath("Sub/Deep/File.txt"));
    // Parts that exist take their spelling on disk, and from the first missing one on the typed
    // spelling stays. Here "sub" and "DEEP" become "Sub/Deep" and "new.txt" is kept, so the result
    // can name a file yet to be created.
    EXPECT_EQ(paths::resolveNoCase(dir.path(), "sub\\DEEP\\new.txt"), dir.filePath("Sub/Deep/new.txt"));
    EXPECT_EQ(paths::resolveNoCase(dir.path(), "SUB/Other/x.txt"), dir.filePath("Sub/Other/x.txt"));
    // An absolute path is resolved on its own and the base folder plays no part, which is why a
    // base that does not exist does no harm.
    EXPECT_EQ(paths::resolveNoCase("/nowhere", dir.filePath("SUB")), dir.filePath("Sub"));

    EnvGuard env;
    env.set("OXLEN_DRIVE_X", dir.path().toLocal8Bit());
    EXPECT_EQ(paths::resolvePathNoCase("x:\\SUB\\DEEP\\file.TXT"), dir.filePath("Sub/Deep/File.txt"));
    EXPECT_EQ(paths::resolvePathNoCase("X:\\Sub\\Deep\\File.txt"), dir.filePath("Sub/Deep/File.txt"));
}

TEST(Paths, UsableFolders) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    touch(dir.filePath("file"));
    QString reason;
    EXPECT_TRUE(paths::isUsableFolder(dir.path(), &reason));
    EXPECT_TRUE(reason.isEmpty());
    // A regular file is refused with the same reason as a missing path.
    EXPECT_FALSE(paths::isUsableFolder(dir.filePath("file"), &reason));
    EXPECT_EQ(reason, QStringLiteral("Path not found"));
    EXPECT_FALSE(paths::isUsableFolder(dir.filePath("missing"), &reason));
    EXPECT_EQ(reason, QStringLiteral("Path not found"));
    EXPECT_FALSE(paths::isUsableFolder(QString(), &reason));
    // 300 characters exceed the 255 bytes that common Linux file systems allow for one name, so
    // the system reports the length rather than a missing path.
    const QString tooLong = dir.filePath(QString(300, u'f'));
    EXPECT_TRUE(paths::isNameTooLong(tooLong));
    EXPECT_FALSE(paths::isNameTooLong(dir.filePath("missing")));
    EXPECT_FALSE(paths::isUsableFolder(tooLong, &reason));
    EXPECT_EQ(reason, QStringLiteral("File name too long"));
    // Root passes permission checks regardless of the mode bits, so this refusal can only be
    // provoked as another user.
    if (::geteuid() != 0) {
        ASSERT_TRUE(QDir(dir.path()).mkdir("closed"));
        // Without the execute bit a folder can be listed but not entered, so read and write
        // permission alone do not make it usable.
        QFile::setPermissions(dir.filePath("closed"), QFile::ReadOwner | QFile::WriteOwner);
        EXPECT_FALSE(paths::isUsableFolder(dir.filePath("closed"), &reason));
        EXPECT_EQ(reason, QStringLiteral("Permission denied"));
        QFile::setPermissions(dir.filePath("closed"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

TEST(Paths, SafeComponents) {
    struct Case {
        QString name;
        bool safe;
    };
    // Only the whole names "." and ".." are refused for their dots, so "..x" passes. The last row
    // is built from pieces because a plain literal would end at the null character.
    const Case cases[] = {
        {"LM741", true},
        {"my part.sbc", true},
        {"..x", true},
        {"", false},
        {".", false},
        {"..", false},
        {"a/b", false},
        {"a\\b", false},
        {"/", false},
        {"..\\..\\x", false},
        {QString("a") + QChar(0) + "b", false},
    };
    for (const auto& c : cases) EXPECT_EQ(paths::isSafeComponent(c.name), c.safe) << c.name.toStdString();
}

// A name from a file or typed by the user stays a name: what would make it a path, or break a line of a
// file or a message, is refused with its reason; letters of any script are names.
TEST(Paths, PlainNamesHoldNoPathAndNoControlCharacter) {
    struct Case {
        QString name;
        const char* refusal;  // a word of the reason, nullptr: plain
    };
    // An empty name is not refused here, although isSafeComponent rejects it. A colon counts as a
    // drive only after a single letter, even behind a space: " d:" is refused and "AB:CD" is
    // plain. Two dots in a row are refused anywhere in the name, and line ends get their own
    // reason rather than the general one for control characters.
    const Case cases[] = {
        {"Schaltung-\u00fc", nullptr},
        {"my test l\u00e9", nullptr},
        {"\u00f8st\u00e9", nullptr},
        {QString::fromUtf8("\u041f\u0440\u043e\u0435\u043a\u0442"), nullptr},
        {"", nullptr},
        {"AB:CD", nullptr},
        {"x.y", nullptr},
        {"../../../../../../escape/ESC", "separator"},
        {"../ZZ", "separator"},
        {"..\\x", "separator"},
        {"a/b", "separator"},
        {"..", "\"..\""},
        {"a..b", "\"..\""},
        {"C:x", "drive"},
        {" d:", "drive"},
        {"Line\nBreak", "line break"},
        {"Line\r", "line break"},
        {"Tab\tHere", "control"},
        {QString("Nul") + QChar(0), "control"},
        {QString("Del") + QChar(0x7f), "control"},
        {QString("Next") + QChar(0x85), "control"},
    };
    for (const auto& c : cases) {
        const QString why = paths::plainNameRefusal(c.name);
        if (!c.refusal)
            EXPECT_TRUE(why.isEmpty()) << c.name.toStdString() << ": " << why.toStdString();
        else
            EXPECT_TRUE(why.contains(QLatin1String(c.refusal)))
                << c.name.toStdString() << ": " << why.toStdString();
    }
}

TEST(Paths, IsInsideCannotBeFooled) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString lib = dir.filePath("lib");
    ASSERT_TRUE(QDir(dir.path()).mkpath("lib/sub"));
    // "library" begins with the same letters as "lib", which catches a comparison of bare text
    // prefixes.
    ASSERT_TRUE(QDir(dir.path()).mkpath("library"));
    ASSERT_TRUE(QDir(dir.path()).mkpath("outside"));
    // This link lies within lib but leads out of it, so the answer has to follow links and not
    // just the spelling.
    ASSERT_TRUE(QFile::link(dir.filePath("outside"), dir.filePath("lib/escape")));
    struct Case {
        QString path;
        bool inside;
    };
    // The files named here are never created, so the check must also work for paths that do not
    // exist yet. Relative paths are taken from lib: "a.sbc" is inside and "../outside/a" is not.
    // The folder counts as inside itself, but an empty path does not.
    const Case cases[] = {
        {lib + "/a.sbc", true},
        {lib + "/sub/a.sbc", true},
        {lib + "/./sub/../a.sbc", true},
        {lib, true},
        {lib + "/", true},
        {"sub/a.sbc", true},
        {"a.sbc", true},
        {lib + "/../library/a.sbc", false},
        {lib + "rary/a.sbc", false},
        {dir.filePath("library"), false},
        {lib + "/sub/../../outside/a", false},
        {"../outside/a", false},
        {lib + "/escape/a", false},
        {lib + "/escape", false},
        {"/etc/passwd", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(paths::isInside(lib, c.path), c.inside) << c.path.toStdString();
    EXPECT_TRUE(paths::isInside(lib + "/", lib + "/a"));
    // The root already ends in a separator, so appending another before comparing would make this
    // fail.
    EXPECT_TRUE(paths::isInside("/", "/etc/passwd"));
}

TEST(Paths, ListFilesMatchesPatternsCaseInsensitively) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* name : {"b.sbc", "A.SBC", "c.SbC", "d.txt", "e.sbcx"}) touch(dir.filePath(name));
    // A folder whose name fits the pattern must stay out of the file list and appear only among
    // the folders.
    ASSERT_TRUE(QDir(dir.path()).mkdir("F.SBC"));
    ASSERT_TRUE(QDir(dir.path()).mkdir("beta"));
    struct Case {
        QString patterns;
        QStringList names;
    };
    // Patterns are split at semicolons, with spaces around them ignored, and a file matching two
    // of them is listed once. No pattern at all means every file. A pattern covers the whole name,
    // so "*.sbc" leaves out "e.sbcx".
    const Case cases[] = {
        {"*.SBC;*.sbc", {"A.SBC", "b.sbc", "c.SbC"}},
        {"*.sbc", {"A.SBC", "b.sbc", "c.SbC"}},
        {"*.TXT", {"d.txt"}},
        {"*.sbc; *.txt", {"A.SBC", "b.sbc", "c.SbC", "d.txt"}},
        {"?.sbc", {"A.SBC", "b.sbc", "c.SbC"}},
        {"", {"A.SBC", "b.sbc", "c.SbC", "d.txt", "e.sbcx"}},
        {"*.none", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(paths::listFiles(dir.path(), c.patterns), c.names) << c.patterns.toStdString();
    // Sorting ignores case: by character code "F.SBC" would come before "beta".
    EXPECT_EQ(paths::listFolders(dir.path()), (QStringList{"beta", "F.SBC"}));
    EXPECT_TRUE(paths::listFiles(dir.filePath("missing"), "*").isEmpty());
}
