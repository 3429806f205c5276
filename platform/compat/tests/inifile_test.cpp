/*
 * Runs the settings-file class against real files in a temporary folder and compares both the
 * values it returns and the exact bytes it leaves behind. Each test starts from a newly written
 * copy of one fixture, opens it by path, then reads, writes or deletes entries, often changing the
 * file from outside in between. The expectations fix three things: how names and values are
 * matched and trimmed, that a write touches nothing but its own line, and that a write which
 * cannot be done properly returns false and leaves the file as it was.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <ctime>

#include "platform/compat/codec.h"
#include "platform/compat/inifile.h"
#include "platform/compat/tests/file_bytes.h"
#include "platform/testkit/cpu_time.h"

using namespace oxl::compat;
using namespace oxl::compat::test;

namespace {

using oxl::testkit::cpuMs;
using oxl::testkit::kSlower;

// A settings file as users and installers leave them: CR LF, comments, blanks, duplicates, byte 0x80.
const QByteArray kFixture =
    "; settings\r\n"
    "[Oxlen2K]\r\n"
    "JobDir=C:\\Oxlen 2000\\JOB\r\n"
    " Apps = 1,1,0,1 \r\n"
    "Empty=\r\n"
    "Quoted=\"  padded  \"\r\n"
    "Single='x'\r\n"
    "Mixed=\"x'\r\n"
    "Inner=a\"b\"c\r\n"
    "Semi=a;b ; c\r\n"
    "Dup=first\r\n"
    "dup=second\r\n"
    ";Hidden=no\r\n"
    "\r\n"
    "[oxlen2k]\r\n"
    "Later=ignored\r\n"
    "[ LAYERS ]\r\n"
    " 1=Top,1,2\r\n"
    "Euro=\x80x\r\n";

// Gives each test its own folder with a fresh fixture file, so nothing one test writes is seen by
// the next. The folder and all in it are removed when dir is destroyed.
class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here keeps GoogleTest from running the test body, which would otherwise
        // work on a path that does not exist.
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("OXLEN2K.INI");
        writeBytes(path, kFixture);
    }
    QTemporaryDir dir;
    QString path;
};

}  // namespace

TEST_F(IniFileTest, ReadsProfileStrings) {
    auto ini = IniFile::open(path);
    struct Case {
        QString section, key, expected;
    };
    // The blanks at both ends show that a default comes back untouched, while a value from the
    // file is trimmed.
    const QString dflt = " default ";
    // Section and key match without case and without outer blanks. A value loses its outer blanks
    // first, then one pair of matching quotes, so "  padded  " keeps its inner blanks while "x'
    // with unlike quotes stays whole. Of two equal keys the first counts, and of two equal
    // sections too: Later stands under the second [oxlen2k] and is not found. A line starting with
    // ";" is no entry, with or without the ";" in the name asked for.
    const Case cases[] = {
        {"OXLEN2K", "jobdir", "C:\\Oxlen 2000\\JOB"},
        {"Oxlen2K", "Apps", "1,1,0,1"},
        {" Oxlen2K ", "  APPS ", "1,1,0,1"},
        {"Oxlen2K", "Empty", ""},
        {"Oxlen2K", "Missing", dflt},
        {"NoSection", "JobDir", dflt},
        {"Oxlen2K", "Quoted", "  padded  "},
        {"Oxlen2K", "Single", "x"},
        {"Oxlen2K", "Mixed", "\"x'"},
        {"Oxlen2K", "Inner", "a\"b\"c"},
        {"Oxlen2K", "Semi", "a;b ; c"},
        {"Oxlen2K", "Dup", "first"},
        {"Oxlen2K", "Later", dflt},
        {"Oxlen2K", ";Hidden", dflt},
        {"Oxlen2K", "Hidden", dflt},
        {"LAYERS", " 1", "Top,1,2"},
        {"layers", "1", "Top,1,2"},
        {"LAYERS", "Euro", QString(QChar(AnsiChar128)) + "x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ini->read(c.section, c.key, dflt), c.expected)
            << c.section.toStdString() << "/" << c.key.toStdString();
    // Names come in file order, trimmed, in the spelling of their first appearance; the second
    // [oxlen2k] adds nothing.
    EXPECT_EQ(ini->sections(), (QStringList{"Oxlen2K", "LAYERS"}));
    // Dup is listed once though the file has it twice, and Later from the repeated section is left
    // out.
    EXPECT_EQ(ini->keys("oxlen2k"),
              (QStringList{"JobDir", "Apps", "Empty", "Quoted", "Single", "Mixed", "Inner", "Semi", "Dup"}));
    EXPECT_EQ(readBytes(path), kFixture) << "reading never writes";
}

TEST_F(IniFileTest, WritingKeepsEveryOtherLine) {
    auto ini = IniFile::open(path);
    // The key is found without case and the line keeps the file's spelling, JobDir, not the JOBDIR
    // given here.
    ASSERT_TRUE(ini->write("oxlen2k", "JOBDIR", "D:\\J"));
    ASSERT_TRUE(ini->write("Oxlen2K", " New ", "a, b ,c"));
    ASSERT_TRUE(ini->write(" LAYERS ", " 2 ", "Bottom"));
    ASSERT_TRUE(ini->write("Fresh", "K", QString::fromUtf16(u"\u00e4 1")));
    // The expected file is the fixture with just these edits, so a change to any other byte fails
    // the comparison.
    QByteArray expected = kFixture;
    expected.replace("JobDir=C:\\Oxlen 2000\\JOB", "JobDir=D:\\J");
    // A new key goes after the section's last line that is not blank, here a comment, so the blank
    // line before the next section stays where it was. The blanks around " New " are dropped.
    expected.replace(";Hidden=no\r\n", ";Hidden=no\r\nNew=a, b ,c\r\n");
    // LAYERS is the last section, so its new key lands at the end of the file, and the unknown
    // section Fresh follows it with no blank line between. Both take the file's CR LF.
    expected.replace("Euro=\x80x\r\n", "Euro=\x80x\r\n2=Bottom\r\n[Fresh]\r\nK=\xe4 1\r\n");
    EXPECT_EQ(readBytes(path), expected);
    EXPECT_EQ(ini->read("Oxlen2K", "new", "-"), QStringLiteral("a, b ,c"));
    EXPECT_EQ(ini->read("LAYERS", "2", "-"), QStringLiteral("Bottom"));
    EXPECT_EQ(ini->read("Oxlen2K", "JobDir", "-"), QStringLiteral("D:\\J"));
}

TEST_F(IniFileTest, ByteEightyAndOtherAnsiCharactersSurvive) {
    auto ini = IniFile::open(path);
    const QString text = QString(QChar(AnsiChar128)) + QString::fromUtf16(u"R1\u00b5F\u00e6\u00ff");
    ASSERT_TRUE(ini->write("Parts", "Text", text));
    // The literal is split after \xb5 because a hex escape runs on over every hex digit, and the F
    // of the text would be taken into it.
    EXPECT_TRUE(
        readBytes(path).contains(QByteArray("Text=\x80R1\xb5"
                                            "F\xe6\xff\r\n")));
    EXPECT_EQ(ini->read("Parts", "Text", "-"), text);
    EXPECT_EQ(ini->read("LAYERS", "Euro", "-"), QString(QChar(AnsiChar128)) + "x");
}

// A value with letters Windows-1252 lacks (a recent project in a folder named in another script) is kept
// exactly: the file becomes UTF-8 as a whole, its other letters kept, and reads back so when read afresh.
// A file of Windows-1252 letters only stays as it was written.
TEST_F(IniFileTest, LettersWithoutAnAnsiByteMakeTheFileUtf8AndSurvive) {
    auto ini = IniFile::open(path);
    const QString recent =
        QString::fromUtf16(u"/home/\u0434\u043e\u043c/\u041f\u0440\u043e\u0435\u043a\u0442.OPB");
    ASSERT_TRUE(ini->write("RecentFiles", "1", recent));
    const QByteArray bytes = readBytes(path);
    // The name has no Windows-1252 bytes, so a "?" in its place would point to another file.
    EXPECT_TRUE(bytes.contains("1=" + recent.toUtf8() + "\r\n"));
    EXPECT_TRUE(bytes.contains("Euro=\xe2\x82\xacx\r\n")) << "the other letters are UTF-8 too";
    ASSERT_TRUE(ini->write("Fresh", "K", QString::fromUtf16(u"\u00e4 1")));
    // This letter has a Windows-1252 byte, E4, yet it must be written as C3 A4: one E4 byte would
    // make the whole file invalid as UTF-8, and the next reader would take it for Windows-1252.
    EXPECT_TRUE(readBytes(path).contains("K=\xc3\xa4 1"));
    // Read afresh, as another module or the next start reads it.
    writeBytes(path, readBytes(path) + "; touched\r\n");
    // The appended line makes the file differ from what was last written, so these values come
    // from decoding its bytes again.
    EXPECT_EQ(ini->read("RecentFiles", "1", "-"), recent);
    EXPECT_EQ(ini->read("LAYERS", "Euro", "-"), QString(QChar(AnsiChar128)) + "x");
    EXPECT_EQ(ini->read("Fresh", "K", "-"), QString::fromUtf16(u"\u00e4 1"));

    const QString plain = dir.filePath("plain.ini");
    auto latin = IniFile::open(plain);
    ASSERT_TRUE(
        latin->write("RecentFiles", "1", QString::fromUtf16(u"/home/h\u00f6m\u00e9/Projekte-\u00fc/x.OPB")));
    // Each of the three accented letters stays a single byte, F6, E9 and FC.
    EXPECT_EQ(readBytes(plain), QByteArray("[RecentFiles]\n1=/home/h\xf6m\xe9/Projekte-\xfc/x.OPB\n"));
}

TEST_F(IniFileTest, MissingKeyAndEmptyValueDiffer) {
    auto ini = IniFile::open(path);
    EXPECT_EQ(ini->read("S", "K", "dflt"), QStringLiteral("dflt"));
    ASSERT_TRUE(ini->write("S", "K", ""));
    // A key with nothing after the "=" counts as present, so the default is not used.
    EXPECT_EQ(ini->read("S", "K", "dflt"), QString());
    ASSERT_TRUE(ini->deleteKey("s", "k"));
    EXPECT_EQ(ini->read("S", "K", "dflt"), QStringLiteral("dflt"));
    EXPECT_TRUE(ini->deleteKey("S", "K")) << "deleting what is not there succeeds";
    // The fixture holds Dup=first and dup=second. Removing just the first would bring "second"
    // into view on the next read.
    ASSERT_TRUE(ini->deleteKey("Oxlen2K", "DUP"));
    EXPECT_EQ(ini->read("Oxlen2K", "Dup", "dflt"), QStringLiteral("dflt")) << "every copy goes";
    // Both the [Oxlen2K] and the [oxlen2k] block must go; if the second stayed, Later would
    // suddenly become readable.
    ASSERT_TRUE(ini->deleteSection("OXLEN2K"));
    EXPECT_EQ(ini->read("Oxlen2K", "Apps", "dflt"), QStringLiteral("dflt"));
    EXPECT_EQ(ini->read("Oxlen2K", "Later", "dflt"), QStringLiteral("dflt"));
    // S is still listed although its one key was deleted: deleting keys does not remove the
    // section.
    EXPECT_EQ(ini->sections(), (QStringList{"LAYERS", "S"}));
    EXPECT_TRUE(readBytes(path).startsWith("; settings\r\n[ LAYERS ]\r\n"));
}

TEST_F(IniFileTest, OutsideEditIsSeenOnTheNextRead) {
    auto ini = IniFile::open(path);
    EXPECT_EQ(ini->read("Oxlen2K", "Dup", "-"), QStringLiteral("first"));
    // Same size, changed in place.
    QByteArray edited = kFixture;
    // "frost" is as long as "first", so a comparison of file sizes would not notice the edit.
    edited.replace("Dup=first", "Dup=frost");
    writeBytes(path, edited);
    EXPECT_EQ(ini->read("Oxlen2K", "Dup", "-"), QStringLiteral("frost"));
    // Replaced by another file, as editors save.
    const QString other = dir.filePath("other.ini");
    writeBytes(other, "[Oxlen2K]\nDup=replaced\n");
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::rename(other, path));
    EXPECT_EQ(ini->read("Oxlen2K", "Dup", "-"), QStringLiteral("replaced"));
    // A write after an outside edit keeps the edit.
    writeBytes(path, "[Oxlen2K]\nDup=edited\n");
    // The values last read were those of the replaced file. Writing from them would bring back
    // Dup=replaced, so the file has to be read again before the new line is put in.
    ASSERT_TRUE(ini->write("Oxlen2K", "Other", "1"));
    EXPECT_EQ(readBytes(path), QByteArray("[Oxlen2K]\nDup=edited\nOther=1\n"));
    // Removed from outside.
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_EQ(ini->read("Oxlen2K", "Dup", "-"), QStringLiteral("-"));
}

TEST_F(IniFileTest, OneSharedInstancePerAbsolutePath) {
    auto a = IniFile::open(path);
    // The folder sub is not created here, so the two paths can be matched only by resolving "."
    // and ".." in the text of the path.
    auto b = IniFile::open(dir.path() + "/./sub/../OXLEN2K.INI");
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(a->path(), QFileInfo(path).absoluteFilePath());
    auto c = IniFile::open(dir.filePath("other.ini"));
    EXPECT_NE(a.get(), c.get());
    // Written through one pointer and read through the other, as two modules holding the same
    // settings file would do.
    ASSERT_TRUE(b->write("Oxlen2K", "Apps", "0"));
    EXPECT_EQ(a->read("Oxlen2K", "Apps", "-"), QStringLiteral("0"));
}

TEST_F(IniFileTest, NewFileGetsLineFeedsAndMissingFileReadsDefaults) {
    const QString fresh = dir.filePath("fresh.ini");
    auto ini = IniFile::open(fresh);
    EXPECT_EQ(ini->read("A", "B", "d"), QStringLiteral("d"));
    EXPECT_TRUE(ini->sections().isEmpty());
    EXPECT_FALSE(QFile::exists(fresh)) << "reading never creates the file";
    ASSERT_TRUE(ini->write("A", "B", "1"));
    ASSERT_TRUE(ini->write("A", "C", "2"));
    // With no existing line to follow, a new file gets plain line feeds.
    EXPECT_EQ(readBytes(fresh), QByteArray("[A]\nB=1\nC=2\n"));
    // A last line without its end gets one before anything follows it.
    writeBytes(fresh, "[A]\r\nB=1");
    // The single CR LF in the file decides the style, both for the end added to "B=1" and for the
    // new line.
    ASSERT_TRUE(ini->write("A", "C", "2"));
    EXPECT_EQ(readBytes(fresh), QByteArray("[A]\r\nB=1\r\nC=2\r\n"));
}

TEST_F(IniFileTest, WritesThatWouldForgeOtherEntriesAreRefused) {
    auto ini = IniFile::open(path);
    struct Case {
        QString section, key, value;
    };
    // A line end in any of the three parts would start a line of its own. "K=X" with "v" would be
    // written as K=X=v and read back as key K with value "X=v", and a "]" would end the section
    // name early. An empty section, or a key that is empty once trimmed, has no name to be found
    // by.
    const Case cases[] = {
        {"S", "K", "a\nEvil=1"}, {"S", "K", "a\r\n[Other]"}, {"S\n[T]", "K", "v"}, {"S", "K\nX", "v"},
        {"S", "K=X", "v"},       {"S]", "K", "v"},           {"", "K", "v"},       {"S", " ", "v"},
    };
    for (const auto& c : cases) EXPECT_FALSE(ini->write(c.section, c.key, c.value)) << c.value.toStdString();
    EXPECT_EQ(readBytes(path), kFixture);
}

// Settings files of tens of thousands of entries are read through an index, not by walking every line.
TEST_F(IniFileTest, FiftyThousandEntriesLoadAndReadInWellUnderASecond) {
    QByteArray big;
    for (int s = 0; s < 500; ++s) {
        big += "[Section" + QByteArray::number(s) + "]\n";
        for (int k = 0; k < 100; ++k)
            big += "Key" + QByteArray::number(k) + "=" + QByteArray::number(s * 100 + k) + "\n";
    }
    const QString bigPath = dir.filePath("BIG.INI");
    writeBytes(bigPath, big);
    // Started before open, so that loading and indexing count towards the limit as well as the
    // reads.
    const int64_t started = cpuMs();
    auto ini = IniFile::open(bigPath);
    EXPECT_EQ(ini->sections().size(), 500);
    int found = 0;
    // Entry i lies in section i / 100 under key i % 100 and has i as its value. Steps of 7 reach
    // every section without reading all entries.
    for (int i = 0; i < 50000; i += 7) {
        const QString section = QStringLiteral("SECTION%1").arg(i / 100);  // names compare without case
        found += ini->read(section, QStringLiteral("key%1").arg(i % 100), "-") == QString::number(i);
    }
    // The number of steps from 0 to below 50000, rounded up: 50006 / 7 = 7143.
    EXPECT_EQ(found, (50000 + 6) / 7);
    EXPECT_EQ(ini->keys("Section499").size(), 100);
    EXPECT_EQ(ini->keys("Section499").back(), QStringLiteral("Key99"));
    EXPECT_LT(cpuMs() - started, 500 * kSlower);
    // A write keeps the index right for what follows it.
    ASSERT_TRUE(ini->write("Section3", "New", "n"));
    ASSERT_TRUE(ini->write("Fresh", "A", "1"));
    EXPECT_EQ(ini->read("section3", "new", "-"), QStringLiteral("n"));
    // The new line was put in right behind Key99 and moved all later sections down by one. An
    // index still holding the old positions would miss Section4's Key0 below.
    EXPECT_EQ(ini->read("Section3", "Key99", "-"), QStringLiteral("399"));
    EXPECT_EQ(ini->read("Section4", "Key0", "-"), QStringLiteral("400"));
    EXPECT_EQ(ini->read("FRESH", "a", "-"), QStringLiteral("1"));
    ASSERT_TRUE(ini->deleteKey("Section3", "Key0"));
    EXPECT_EQ(ini->read("Section3", "Key0", "-"), QStringLiteral("-"));
    // Deleting Key0 moves the lines up again, so Key1 shows whether the positions followed: 3 *
    // 100 + 1 = 301.
    EXPECT_EQ(ini->read("Section3", "Key1", "-"), QStringLiteral("301"));
}

// A FIFO or a device named as the settings file gives defaults at once and is never written.
TEST_F(IniFileTest, FifoAndDeviceReadAsDefaultsAndAreNotWritten) {
    const QString fifo = dir.filePath("FIFO.INI");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Each would trouble a plain read in its own way: opening a FIFO waits for a writer, /dev/zero
    // has no end, and /dev/null is merely empty.
    for (const QString& p : {fifo, QStringLiteral("/dev/zero"), QStringLiteral("/dev/null")}) {
        auto ini = IniFile::open(p);
        EXPECT_EQ(ini->read("S", "K", "dflt"), QStringLiteral("dflt")) << p.toStdString();
        EXPECT_TRUE(ini->sections().isEmpty());
        // /dev/null accepts and drops whatever is written, so a reported success would mean a lost
        // setting.
        EXPECT_FALSE(ini->write("S", "K", "v")) << p.toStdString();
    }
}

// When the folder takes no temporary file, the write is refused and the file stays whole: it is never cut
// and rewritten in place.
TEST_F(IniFileTest, WriteInAFolderWithoutRoomForATemporaryFileIsRefusedAndKeepsTheFile) {
    const QString folder = dir.filePath("locked");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/OXLEN2K.INI");
    writeBytes(file, kFixture);
    // Root is not held back by permission bits, so for root the folder is made immutable instead.
    const bool root = ::geteuid() == 0;
    if (root) {
        if (QProcess::execute("chattr", {"+i", folder}) != 0) GTEST_SKIP() << "chattr is not available here";
    } else {
        // Without write permission no new name can be made in the folder, but the file in it can
        // still be opened for writing. A fallback that rewrote it in place would therefore succeed
        // and be caught below.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    }
    auto ini = IniFile::open(file);
    const bool written = ini->write("Oxlen2K", "JobDir", "elsewhere");
    // The folder is unlocked before anything is checked, so that it can be removed whatever the
    // outcome.
    if (root)
        QProcess::execute("chattr", {"-i", folder});
    else
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_FALSE(written);
    EXPECT_EQ(readBytes(file), kFixture);
    // The refused value must not linger in memory either: reads go on giving what the file holds.
    EXPECT_EQ(ini->read("Oxlen2K", "JobDir", "-"), QStringLiteral("C:\\Oxlen 2000\\JOB"));
}
