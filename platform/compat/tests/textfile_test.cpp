/*
 * Checks TextFile against real files in a temporary folder: encoding, line ends, fields, open
 * modes and what is left on disk after close. Raw bytes go in and out through helpers outside the
 * class, so a mistake shared by its reading and writing would still show. Input is read whole at
 * open and decoded line by line, while Output reaches its final name only at close, so a test has
 * to close the writer before it can find the new contents.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/compat/codec.h"
#include "platform/compat/tests/file_bytes.h"
#include "platform/compat/text_encoding.h"
#include "platform/compat/textfile.h"

using namespace oxl::compat;
using namespace oxl::compat::test;

namespace {

// Stops at the first false from readLine, which stands for a failure as well as for the end; the
// error text tells which.
QStringList allLines(TextFile& f) {
    QStringList lines;
    QString line;
    while (f.readLine(line)) lines << line;
    return lines;
}

class TextFileTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test works in a folder that was
    // not created.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QTemporaryDir dir;
};

}  // namespace

TEST_F(TextFileTest, LinesRoundTripInWindows1252) {
    const QString path = dir.filePath("out.txt");
    // Holds two characters beyond ASCII, written as the single bytes 0x80 and 0xB5. A 0x80 right
    // after R1 is not valid UTF-8, so the file reads back as Windows-1252.
    const QString part = QStringLiteral("R1") + QChar(AnsiChar128) + QStringLiteral("10k") + QChar(0xB5);
    TextFile out;
    ASSERT_TRUE(out.open(path, TextFile::Mode::Output));
    ASSERT_TRUE(out.printLine(part));
    ASSERT_TRUE(out.printLine(QString()));
    ASSERT_TRUE(out.printLine("end"));
    out.close();
    // The literal is split because a hex escape takes in every hex digit that follows: unsplit,
    // the 10 of 10k would become part of the escape.
    EXPECT_EQ(readBytes(path), QByteArray("R1\x80"
                                          "10k\xb5\r\n\r\nend\r\n"));

    TextFile in;
    ASSERT_TRUE(in.open(path, TextFile::Mode::Input));
    EXPECT_EQ(allLines(in), (QStringList{part, "", "end"}));
    EXPECT_TRUE(in.atEnd());
    // Set by the readLine call that ended allLines; reaching the end does not set it by itself.
    EXPECT_EQ(in.errorDescription(), QStringLiteral("Input past end of file"));
}

// A file an editor wrote in UTF-8 reads with its letters, a Windows-1252 one as before: "Prüf" never comes
// back as "PrÃ¼f", whichever line holds the first letter beyond ASCII.
TEST_F(TextFileTest, AUtf8FileReadsAsUtf8AndAnyOtherAsWindows1252) {
    // The encoding is chosen once for the whole file. In the last case the lone 0xFC is invalid as
    // UTF-8, so the pair C3 BC on the line before it reads as two letters instead of ü.
    struct Case {
        QByteArray bytes;
        QStringList lines;
    } cases[] = {
        {"PATH,Plain(\r\nNET,Pr\xc3\xbc"
         "f\r\n",
         {"PATH,Plain(", QStringLiteral("NET,Pr\u00fcf")}},
        {"PATH,Plain(\nNET,Pr\xfc"
         "f\n",
         {"PATH,Plain(", QStringLiteral("NET,Pr\u00fcf")}},
        {"\xd1\x81\xd1\x85\xd0\xb5\xd0\xbc\xd0\xb0\n\xe2\x82\xac",
         {QStringLiteral("\u0441\u0445\u0435\u043c\u0430"), QStringLiteral("\u20ac")}},
        {"\xc3\xbc\n\xfc", {QStringLiteral("\u00c3\u00bc"), QStringLiteral("\u00fc")}},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath("in.txt");
        writeBytes(path, c.bytes);
        TextFile in;
        ASSERT_TRUE(in.open(path, TextFile::Mode::Input));
        EXPECT_EQ(allLines(in), c.lines) << c.bytes.toHex().toStdString();
    }
}

TEST_F(TextFileTest, ReadLineAcceptsEveryLineEnd) {
    struct Case {
        QByteArray bytes;
        QStringList lines;
    };
    // CR LF is one line end but LF CR is two, which puts an empty line between a and b in the
    // third row. A line end closes a line without starting another: a lone CR LF gives one empty
    // line, an empty file gives none.
    const Case cases[] = {
        {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"a\r\n\r\n", {"a", ""}},
        {"a\n\rb", {"a", "", "b"}},
        {"", {}},
        {"\r\n", {""}},
        {"x", {"x"}},
    };
    const QString path = dir.filePath("in.txt");
    for (const auto& c : cases) {
        writeBytes(path, c.bytes);
        TextFile in;
        ASSERT_TRUE(in.open(path, TextFile::Mode::Input));
        EXPECT_EQ(allLines(in), c.lines) << c.bytes.toStdString();
    }
}

TEST_F(TextFileTest, LfLineEndsAndAppend) {
    const QString path = dir.filePath("log.txt");
    TextFile out;
    ASSERT_TRUE(out.open(path, TextFile::Mode::Output, TextFile::LineEnd::Lf));
    ASSERT_TRUE(out.printLine("one"));
    out.close();
    TextFile more;
    // Append keeps the bytes already there and takes its line end from its own open call, not from
    // the file, hence LF after one and CR LF after two.
    ASSERT_TRUE(more.open(path, TextFile::Mode::Append));
    ASSERT_TRUE(more.printLine("two"));
    more.close();
    EXPECT_EQ(readBytes(path), QByteArray("one\ntwo\r\n"));
}

TEST_F(TextFileTest, CloseWithDeleteOnlyDeletesOutput) {
    const QString input = dir.filePath("profile.txt");
    writeBytes(input, "keep me\r\n");
    TextFile in;
    ASSERT_TRUE(in.open(input, TextFile::Mode::Input));
    // The delete request counts only in Output mode; for Input and Append close ignores it.
    in.close(true);
    EXPECT_EQ(readBytes(input), QByteArray("keep me\r\n"));

    const QString appended = dir.filePath("appended.txt");
    writeBytes(appended, "earlier\r\n");
    TextFile app;
    ASSERT_TRUE(app.open(appended, TextFile::Mode::Append));
    app.close(true);
    EXPECT_EQ(readBytes(appended), QByteArray("earlier\r\n"));

    const QString output = dir.filePath("netlist.cir");
    writeBytes(output, "old\r\n");
    TextFile out;
    ASSERT_TRUE(out.open(output, TextFile::Mode::Output));
    ASSERT_TRUE(out.printLine("half"));
    // Drops the temporary file and removes the old netlist.cir as well, so neither the
    // half-written text nor the earlier one remains.
    out.close(true);
    EXPECT_FALSE(QFile::exists(output));
    // The two are profile.txt and appended.txt. Hidden files are counted so that a leftover with a
    // dot name would show.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2) << "no temporary file left";

    // An output that is complete replaces the old file only when it is closed.
    writeBytes(output, "old\r\n");
    ASSERT_TRUE(out.open(output, TextFile::Mode::Output));
    ASSERT_TRUE(out.printLine("new"));
    EXPECT_EQ(readBytes(output), QByteArray("old\r\n"));
    out.close();
    EXPECT_EQ(readBytes(output), QByteArray("new\r\n"));
}

TEST_F(TextFileTest, FailedOpensSayWhy) {
    writeBytes(dir.filePath("exists.txt"), "x");
    struct Case {
        QString path;
        TextFile::Mode mode;
        QString description;
    };
    std::vector<Case> cases = {
        {dir.filePath("missing.txt"), TextFile::Mode::Input, "File not found"},
        {dir.filePath("nofolder/x.txt"), TextFile::Mode::Input, "Path not found"},
        {dir.filePath("nofolder/x.txt"), TextFile::Mode::Output, "Path not found"},
        {dir.filePath("nofolder/x.txt"), TextFile::Mode::Append, "Path not found"},
        {dir.path(), TextFile::Mode::Input, "Path/File access error"},
        {dir.path(), TextFile::Mode::Output, "Path/File access error"},
        // a FIFO or a device would block or never end
        {dir.filePath("fifo"), TextFile::Mode::Input, "Path/File access error"},
        {dir.filePath("fifo"), TextFile::Mode::Append, "Path/File access error"},
        {dir.filePath("fifo"), TextFile::Mode::Output, "Path/File access error"},
        {"/dev/zero", TextFile::Mode::Input, "Path/File access error"},
    };
    // Has to exist before the loop runs, as the table holds only its path. Mode 0600 lets the
    // owner read and write, so the refusal is due to the kind of file and not to permissions.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("fifo")).constData(), 0600), 0);
    // Root passes permission checks, so these two cases hold only for an ordinary user.
    if (::geteuid() != 0) {
        const QString locked = dir.filePath("locked.txt");
        writeBytes(locked, "x");
        QFile::setPermissions(locked, QFile::WriteOwner);
        cases.push_back({locked, TextFile::Mode::Input, "Permission denied"});
        ASSERT_TRUE(QDir(dir.path()).mkdir("ro"));
        // The folder can be listed and entered, but no file can be created in it, which Output
        // needs.
        QFile::setPermissions(dir.filePath("ro"), QFile::ReadOwner | QFile::ExeOwner);
        cases.push_back({dir.filePath("ro/new.txt"), TextFile::Mode::Output, "Permission denied"});
    }
    for (const auto& c : cases) {
        TextFile f;
        EXPECT_FALSE(f.open(c.path, c.mode)) << c.path.toStdString();
        EXPECT_FALSE(f.isOpen());
        EXPECT_EQ(f.errorDescription(), c.description) << c.path.toStdString();
    }
    // The failed Output and Append opens must not have created the missing folder.
    EXPECT_FALSE(QFile::exists(dir.filePath("nofolder")));
    TextFile reader;
    ASSERT_TRUE(reader.open(dir.filePath("exists.txt"), TextFile::Mode::Input));
    // Refused by the mode check before a writer is used; an Input file has none.
    EXPECT_FALSE(reader.printLine("x"));
    EXPECT_EQ(reader.errorDescription(), QStringLiteral("Bad file mode"));
}

TEST_F(TextFileTest, WriteAndInputFields) {
    const QString path = dir.filePath("fields.txt");
    TextFile out;
    ASSERT_TRUE(out.open(path, TextFile::Mode::Output));
    // An invalid QVariant writes nothing between its commas, while a null QString becomes an empty
    // pair of quotes, because writeFields keeps strings out of its #NULL# case. The zero before
    // the point is dropped, so -0.25 becomes -.25.
    ASSERT_TRUE(out.writeFields({QStringLiteral("a,b"), 1.5, 3, -0.25, true, QVariant(), QString()}));
    ASSERT_TRUE(out.writeFields({0.5f, QString::fromUtf16(u"\u20ac")}));
    out.close();
    EXPECT_EQ(readBytes(path), QByteArray("\"a,b\",1.5,3,-.25,#TRUE#,,\"\"\r\n.5,\"\x80\"\r\n"));

    // A comma inside quotes belongs to the item, blanks around 12 are dropped, text after a
    // closing quote is skipped up to the comma, and a quote left open runs to the end of the line.
    writeBytes(path, "\"a,b\", 12 ,\"x\" junk,last\r\n\r\n  lone\r\n\"open");
    TextFile in;
    ASSERT_TRUE(in.open(path, TextFile::Mode::Input));
    QStringList fields;
    ASSERT_TRUE(in.readFields(fields));
    EXPECT_EQ(fields, (QStringList{"a,b", "12", "x", "last"}));
    ASSERT_TRUE(in.readFields(fields));
    // An empty line gives one empty field, not zero: readFields adds an item before it tests for
    // the end of the line.
    EXPECT_EQ(fields, QStringList{""});
    ASSERT_TRUE(in.readFields(fields));
    EXPECT_EQ(fields, QStringList{"lone"});
    ASSERT_TRUE(in.readFields(fields));
    EXPECT_EQ(fields, QStringList{"open"});
    EXPECT_FALSE(in.readFields(fields));
    EXPECT_EQ(in.errorDescription(), QStringLiteral("Input past end of file"));
}
