#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/compat/codec.h"
#include "platform/compat/inifile.h"
#include "platform/compat/tests/file_bytes.h"

using namespace oxl::compat;
using namespace oxl::compat::test;

namespace {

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

class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override {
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
    const QString dflt = " default ";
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
    EXPECT_EQ(ini->sections(), (QStringList{"Oxlen2K", "LAYERS"}));
    EXPECT_EQ(ini->keys("oxlen2k"),
              (QStringList{"JobDir", "Apps", "Empty", "Quoted", "Single", "Mixed", "Inner", "Semi", "Dup"}));
    EXPECT_EQ(readBytes(path), kFixture) << "reading never writes";
}

TEST_F(IniFileTest, WritingKeepsEveryOtherLine) {
    auto ini = IniFile::open(path);
    ASSERT_TRUE(ini->write("oxlen2k", "JOBDIR", "D:\\J"));
    ASSERT_TRUE(ini->write("Oxlen2K", " New ", "a, b ,c"));
    ASSERT_TRUE(ini->write(" LAYERS ", " 2 ", "Bottom"));
    ASSERT_TRUE(ini->write("Fresh", "K", QString::fromUtf16(u"\u00e4 1")));
    QByteArray expected = kFixture;
    expected.replace("JobDir=C:\\Oxlen 2000\\JOB", "JobDir=D:\\J");
    expected.replace(";Hidden=no\r\n", ";Hidden=no\r\nNew=a, b ,c\r\n");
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
    EXPECT_TRUE(
        readBytes(path).contains(QByteArray("Text=\x80R1\xb5"
                                            "F\xe6\xff\r\n")));
    EXPECT_EQ(ini->read("Parts", "Text", "-"), text);
    EXPECT_EQ(ini->read("LAYERS", "Euro", "-"), QString(QChar(AnsiChar128)) + "x");
}

TEST_F(IniFileTest, MissingKeyAndEmptyValueDiffer) {
    auto ini = IniFile::open(path);
    EXPECT_EQ(ini->read("S", "K", "dflt"), QStringLiteral("dflt"));
    ASSERT_TRUE(ini->write("S", "K", ""));
    EXPECT_EQ(ini->read("S", "K", "dflt"), QString());
    ASSERT_TRUE(ini->deleteKey("s", "k"));
    EXPECT_EQ(ini->read("S", "K", "dflt"), QStringLiteral("dflt"));
    EXPECT_TRUE(ini->deleteKey("S", "K")) << "deleting what is not there succeeds";
    ASSERT_TRUE(ini->deleteKey("Oxlen2K", "DUP"));
    EXPECT_EQ(ini->read("Oxlen2K", "Dup", "dflt"), QStringLiteral("dflt")) << "every copy goes";
    ASSERT_TRUE(ini->deleteSection("OXLEN2K"));
    EXPECT_EQ(ini->read("Oxlen2K", "Apps", "dflt"), QStringLiteral("dflt"));
    EXPECT_EQ(ini->read("Oxlen2K", "Later", "dflt"), QStringLiteral("dflt"));
    EXPECT_EQ(ini->sections(), (QStringList{"LAYERS", "S"}));
    EXPECT_TRUE(readBytes(path).startsWith("; settings\r\n[ LAYERS ]\r\n"));
}

TEST_F(IniFileTest, OutsideEditIsSeenOnTheNextRead) {
    auto ini = IniFile::open(path);
    EXPECT_EQ(ini->read("Oxlen2K", "Dup", "-"), QStringLiteral("first"));
    // Same size, changed in place.
    QByteArray edited = kFixture;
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
    ASSERT_TRUE(ini->write("Oxlen2K", "Other", "1"));
    EXPECT_EQ(readBytes(path), QByteArray("[Oxlen2K]\nDup=edited\nOther=1\n"));
    // Removed from outside.
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_EQ(ini->read("Oxlen2K", "Dup", "-"), QStringLiteral("-"));
}

TEST_F(IniFileTest, OneSharedInstancePerAbsolutePath) {
    auto a = IniFile::open(path);
    auto b = IniFile::open(dir.path() + "/./sub/../OXLEN2K.INI");
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(a->path(), QFileInfo(path).absoluteFilePath());
    auto c = IniFile::open(dir.filePath("other.ini"));
    EXPECT_NE(a.get(), c.get());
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
    EXPECT_EQ(readBytes(fresh), QByteArray("[A]\nB=1\nC=2\n"));
    // A last line without its end gets one before anything follows it.
    writeBytes(fresh, "[A]\r\nB=1");
    ASSERT_TRUE(ini->write("A", "C", "2"));
    EXPECT_EQ(readBytes(fresh), QByteArray("[A]\r\nB=1\r\nC=2\r\n"));
}

TEST_F(IniFileTest, WritesThatWouldForgeOtherEntriesAreRefused) {
    auto ini = IniFile::open(path);
    struct Case {
        QString section, key, value;
    };
    const Case cases[] = {
        {"S", "K", "a\nEvil=1"}, {"S", "K", "a\r\n[Other]"}, {"S\n[T]", "K", "v"}, {"S", "K\nX", "v"},
        {"S", "K=X", "v"},       {"S]", "K", "v"},           {"", "K", "v"},       {"S", " ", "v"},
    };
    for (const auto& c : cases) EXPECT_FALSE(ini->write(c.section, c.key, c.value)) << c.value.toStdString();
    EXPECT_EQ(readBytes(path), kFixture);
}
