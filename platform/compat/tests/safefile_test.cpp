#include "platform/compat/safefile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>

#include "platform/compat/inifile.h"
#include "platform/compat/tests/file_bytes.h"
#include "platform/compat/textfile.h"
#include "platform/testkit/planted.h"

using namespace oxl::compat;
using namespace oxl::compat::test;

namespace {

class SafeFileTest : public ::testing::Test {
public:
    void SetUp() override { ASSERT_TRUE(dir.isValid() && outside.isValid()); }
    QString in(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    mode_t modeOf(const QString& path) const {
        struct stat st {};
        ::lstat(QFile::encodeName(path).constData(), &st);
        return st.st_mode;
    }
    QTemporaryDir dir, outside;
};

// What a planted target is; every one of them is refused and left as it was.
struct Hostile {
    const char* name;
    std::function<void(SafeFileTest&, const QString& target, const QString& privateFile)> plant;
};

}  // namespace

TEST_F(SafeFileTest, EveryWriterRefusesLinksAndFilesThatAreNotRegular) {
    const Hostile cases[] = {
        {"link to a file out of the folder",
         [](SafeFileTest&, const QString& t, const QString& p) { QFile::link(p, t); }},
        {"link to a missing file", [](SafeFileTest& f, const QString& t,
                                      const QString&) { QFile::link(f.outside.filePath("missing"), t); }},
        {"FIFO", [](SafeFileTest&, const QString& t,
                    const QString&) { ASSERT_EQ(::mkfifo(QFile::encodeName(t).constData(), 0600), 0); }},
        {"link to a FIFO",
         [](SafeFileTest& f, const QString& t, const QString&) {
             const QString fifo = f.outside.filePath("fifo");
             ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
             QFile::link(fifo, t);
         }},
        {"folder", [](SafeFileTest&, const QString& t, const QString&) { QDir().mkpath(t); }},
    };
    int n = 0;
    for (const Hostile& c : cases) {
        SCOPED_TRACE(c.name);
        const QString target = in("target") + QString::number(++n);
        const QString privateFile = outside.filePath("mine") + QString::number(n);
        writeBytes(privateFile, "the user's own");
        c.plant(*this, target, privateFile);
        const mode_t before = modeOf(target);
        // Each writer returns its failure text, empty when it wrote.
        const std::pair<const char*, std::function<QString(const QString&)>> writers[] = {
            {"safe write",
             [](const QString& t) {
                 QString error;
                 return WriteFileSafely(t, "index", &error) ? QString() : error;
             }},
            {"text output",
             [](const QString& t) {
                 TextFile f;
                 return f.open(t, TextFile::Mode::Output) ? QString() : f.errorDescription();
             }},
            {"text append",
             [](const QString& t) {
                 TextFile f;
                 return f.open(t, TextFile::Mode::Append) ? QString() : f.errorDescription();
             }},
            {"log started empty",
             [](const QString& t) {
                 AppendFileWriter f(t);
                 return f.open(AppendFileWriter::Start::Empty) && f.write("log") && f.close() ? QString()
                                                                                              : f.error();
             }},
        };
        for (const auto& [writer, write] : writers) {
            SCOPED_TRACE(writer);
            const QString error = write(target);
            EXPECT_EQ(error, QStringLiteral("Path/File access error"));
            EXPECT_EQ(modeOf(target), before);
            EXPECT_EQ(readBytes(privateFile), QByteArray("the user's own"));
            EXPECT_FALSE(QFile::exists(target + ".tmp~"));
            EXPECT_FALSE(QFile::exists(outside.filePath("missing")));
        }
    }
}

TEST_F(SafeFileTest, LogsGrowInPlaceOrStartEmptyAndKeepTheirPermissions) {
    const QString log = in("OXSPICE.OUT");
    {
        AppendFileWriter first(log);  // a missing file is created
        ASSERT_TRUE(first.open(AppendFileWriter::Start::Append));
        EXPECT_TRUE(first.write("one\n"));
    }  // the rest reaches the file when the writer goes
    EXPECT_EQ(readBytes(log), QByteArray("one\n"));
    ASSERT_EQ(::chmod(QFile::encodeName(log).constData(), 0640), 0);
    AppendFileWriter more(log);
    ASSERT_TRUE(more.open());
    EXPECT_TRUE(more.write(QByteArray(100000, 'x')));  // past the buffer: written at once
    EXPECT_EQ(readBytes(log).size(), 4 + 100000);
    EXPECT_TRUE(more.write("two\n") && more.close());
    EXPECT_TRUE(readBytes(log).endsWith("xtwo\n"));
    AppendFileWriter fresh(log);
    ASSERT_TRUE(fresh.open(AppendFileWriter::Start::Empty));
    EXPECT_TRUE(fresh.write("new\n") && fresh.close());
    EXPECT_EQ(readBytes(log), QByteArray("new\n"));
    EXPECT_EQ(modeOf(log) & 0777, 0640u);
    // A folder that is not there, and a write after the file was closed.
    AppendFileWriter nowhere(in("no/such/folder/log"));
    EXPECT_FALSE(nowhere.open());
    EXPECT_EQ(nowhere.error(), QStringLiteral("Path not found"));
    EXPECT_FALSE(fresh.write("late"));
    EXPECT_EQ(readBytes(log), QByteArray("new\n"));
}

TEST_F(SafeFileTest, ReplacesWholeKeepsPermissionsAndFollowsLinksOnlyWhenAsked) {
    const QString target = in("SUBCIR.IDX");
    writeBytes(target, "old");
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0640), 0);
    writeBytes(target + ".tmp~", "left by a killed writer");
    ASSERT_TRUE(WriteFileSafely(target, "new"));
    EXPECT_EQ(readBytes(target), QByteArray("new"));
    EXPECT_EQ(modeOf(target) & 07777, mode_t(0640));
    EXPECT_FALSE(QFile::exists(target + ".tmp~"));

    // A writer that fails or is dropped half-way leaves the old file whole and no temporary file.
    {
        SafeFileWriter w(target);
        ASSERT_TRUE(w.open());
        ASSERT_TRUE(w.write("half"));
    }
    EXPECT_EQ(readBytes(target), QByteArray("new"));
    EXPECT_FALSE(QFile::exists(target + ".tmp~"));

    // A read-only file is not replaced.
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0440), 0);
    QString error;
    EXPECT_FALSE(WriteFileSafely(target, "again", &error));
    EXPECT_EQ(error, QStringLiteral("Permission denied"));
    EXPECT_EQ(readBytes(target), QByteArray("new"));

    // Followed links end at the regular file they name, which is replaced with its permissions.
    const QString real = outside.filePath("project.OPB");
    writeBytes(real, "v1");
    ASSERT_EQ(::chmod(QFile::encodeName(real).constData(), 0600), 0);
    const QString link = in("project.OPB");
    ASSERT_TRUE(QFile::link(real, link));
    ASSERT_TRUE(WriteFileSafely(link, "v2", nullptr, FinalLink::Follow));
    EXPECT_EQ(readBytes(real), QByteArray("v2"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(modeOf(real) & 07777, mode_t(0600));

    EXPECT_FALSE(WriteFileSafely(in("no folder/x"), "x", &error));
    EXPECT_EQ(error, QStringLiteral("Path not found"));
}

TEST_F(SafeFileTest, ReadersTakeOnlyRegularFilesWithinTheirBound) {
    const QString fifo = in("fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zero = in("zero");
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    const QString big = in("big");
    writeBytes(big, QByteArray(1001, 'x'));
    const QString file = outside.filePath("fine");
    writeBytes(file, "fine");
    const QString linked = in("linked");
    ASSERT_TRUE(QFile::link(file, linked));
    struct {
        QString path;
        const char* error;
    } const cases[] = {{fifo, "Path/File access error"},       {zero, "Path/File access error"},
                       {dir.path(), "Path/File access error"}, {big, "File too large"},
                       {in("missing"), "File not found"},      {in("no/missing"), "Path not found"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        QByteArray bytes = "stale";
        QString error;
        EXPECT_FALSE(ReadFileBounded(c.path, 1000, bytes, &error));
        EXPECT_EQ(error, QString::fromLatin1(c.error));
        EXPECT_TRUE(bytes.isEmpty());
        BoundedFileReader piecewise(c.path, 1000);
        EXPECT_FALSE(piecewise.open());
        EXPECT_EQ(piecewise.errorString(), QString::fromLatin1(c.error));
        EXPECT_FALSE(piecewise.isOpen());
        TextFile f;
        if (c.path != big) {
            EXPECT_FALSE(f.open(c.path, TextFile::Mode::Input));
            EXPECT_EQ(f.errorDescription(), QString::fromLatin1(c.error));
        }
    }
    QByteArray bytes;
    ASSERT_TRUE(ReadFileBounded(linked, 4, bytes));
    EXPECT_EQ(bytes, QByteArray("fine"));
}

// A file read in pieces ends where it ends when it is read: one that shrank ends early, one that grew is
// read on, but never past the bound, which fails the read instead of cutting the file.
TEST_F(SafeFileTest, APiecewiseReadNeverGoesPastItsBoundWhateverTheFileDoesMeanwhile) {
    const QString path = in("growing");
    const QByteArray start(600, 'a');
    writeBytes(path, start);
    auto readAll = [](BoundedFileReader& f, QByteArray& got) {
        char piece[256];
        while (true) {
            const qint64 n = f.read(piece, sizeof piece);
            if (n <= 0) return n;
            got.append(piece, n);
        }
    };
    enum class Meanwhile { Nothing, Shrinks, GrowsWithin, GrowsPast };
    const struct {
        Meanwhile meanwhile;
        qint64 ends;                  // what the last read gives: 0 at the end, -1 for a failure
        int taken;                    // the bytes read before it
        const char* error = nullptr;  // why it failed
    } cases[] = {
        {Meanwhile::Nothing, 0, 600},
        {Meanwhile::Shrinks, 0, 256},
        {Meanwhile::GrowsWithin, 0, 1000},
        {Meanwhile::GrowsPast, -1, 1000, "File too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.meanwhile));
        writeBytes(path, start);
        BoundedFileReader f(path, 1000);
        ASSERT_TRUE(f.open());
        EXPECT_TRUE(f.isSequential());
        EXPECT_FALSE(f.atEnd());
        QByteArray got(256, '\0');
        ASSERT_EQ(f.read(got.data(), 256), 256);
        {
            QFile other(path);
            ASSERT_TRUE(other.open(QIODevice::ReadWrite));
            if (c.meanwhile == Meanwhile::Shrinks) ASSERT_TRUE(other.resize(100));
            if (c.meanwhile == Meanwhile::GrowsWithin) ASSERT_TRUE(other.resize(1000));
            if (c.meanwhile == Meanwhile::GrowsPast) ASSERT_TRUE(other.resize(5000));
        }
        EXPECT_EQ(readAll(f, got), c.ends);
        EXPECT_EQ(got.size(), c.taken);
        if (c.ends < 0) {
            EXPECT_EQ(f.errorString(), QString::fromLatin1(c.error));
        }
        EXPECT_EQ(f.atEnd(), c.ends == 0);
        // A failed read stays failed; an ended one stays ended.
        char more[16];
        EXPECT_EQ(f.read(more, sizeof more), c.ends);
    }
    // Only for reading.
    BoundedFileReader writer(path, 1000);
    EXPECT_FALSE(writer.open(QIODevice::ReadWrite));
    EXPECT_FALSE(writer.isOpen());
}

TEST_F(SafeFileTest, TextLinesLongerThanAnyFormatEndTheInputWithTheirLineNumber) {
    const QString path = in("long.txt");
    writeBytes(path, "first\r\nsecond\r\n" + QByteArray((1 << 20) + 1, 'x') + "\r\nafter\r\n");
    TextFile f;
    ASSERT_TRUE(f.open(path, TextFile::Mode::Input));
    QString line;
    ASSERT_TRUE(f.readLine(line));
    ASSERT_TRUE(f.readLine(line));
    EXPECT_EQ(line, QStringLiteral("second"));
    EXPECT_FALSE(f.readLine(line));
    EXPECT_EQ(f.errorDescription(), QStringLiteral("Line too long"));
    EXPECT_EQ(f.lineNumber(), 3);
    EXPECT_TRUE(f.atEnd());
    EXPECT_EQ(QuotedExcerpt(QString(1 << 20, u'y')).size(), 203);
    EXPECT_EQ(QuotedExcerpt(QStringLiteral("short")), QStringLiteral("short"));
}

// Every planted kind is named as what it is, a regular file or nothing at all is not; a settings file
// planted so is named with the reason it cannot keep settings, and never written.
TEST_F(SafeFileTest, PlantedNamesAreNamedAsWhatTheyAre) {
    const QString scratch = outside.path();
    int n = 0;
    for (const oxl::testkit::PlantedTarget& t : oxl::testkit::PlantedTargets(scratch)) {
        SCOPED_TRACE(t.label);
        const QString target = in("planted") + QString::number(++n);
        if (!t.plant(target)) continue;
        EXPECT_EQ(NonRegularKind(target), QString::fromLatin1(t.kind));
        const QString problem = IniFile::open(target)->problem();
        EXPECT_TRUE(problem.contains(QString::fromLatin1(t.kind))) << problem.toStdString();
        EXPECT_FALSE(
            IniFile::open(target)->write(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("v")));
        EXPECT_EQ(oxl::testkit::PrivateFileBytes(scratch), QByteArray("precious data"));
    }
    const QString plain = in("plain.ini");
    EXPECT_EQ(NonRegularKind(plain), QString());
    EXPECT_EQ(IniFile::open(plain)->problem(), QString());
    writeBytes(plain, "[S]\nK=1\n");
    EXPECT_EQ(NonRegularKind(plain), QString());
    EXPECT_EQ(IniFile::open(plain)->problem(), QString());
    ASSERT_TRUE(QFile::resize(plain, (qint64(64) << 20) + 1));
    EXPECT_TRUE(IniFile::open(plain)->problem().contains(QStringLiteral("larger than")));
}
