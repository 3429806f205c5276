#include "platform/compat/safefile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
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
    // A name the system refuses as too long is not a permission refused.
    EXPECT_FALSE(WriteFileSafely(dir.filePath(QString(300, u'n')), "x", &error));
    EXPECT_EQ(error, QStringLiteral("File name too long"));
}

// The file a save replaces is let go after the save (its blocks freed off the saver's way): no reference to
// it stays, however many saves there were, and each save leaves exactly the new file.
TEST_F(SafeFileTest, AReplacedFileIsLetGoOnceTheSaveIsDone) {
    const auto openFiles = [] { return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files).size(); };
    const QString target = in("BIG.OPB");
    writeBytes(target, QByteArray(1 << 20, 'o'));
    const qsizetype before = openFiles();
    for (int i = 0; i < 100; ++i) {
        const QByteArray content = QByteArray(4096, char('a' + i % 26)) + QByteArray::number(i);
        ASSERT_TRUE(WriteFileSafely(target, content));
        ASSERT_EQ(readBytes(target), content);
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("BIG.OPB")});
    QElapsedTimer waited;
    waited.start();
    while (openFiles() > before && waited.elapsed() < 5000) QThread::msleep(5);
    EXPECT_EQ(openFiles(), before);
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
    } const cases[] = {{fifo, "Path/File access error"},
                       {zero, "Path/File access error"},
                       {dir.path(), "Path/File access error"},
                       {big, "File too large"},
                       {in("missing"), "File not found"},
                       {in("no/missing"), "Path not found"},
                       {dir.filePath(QString(300, u'n')), "File name too long"}};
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
            if (c.meanwhile == Meanwhile::Shrinks) {
                ASSERT_TRUE(other.resize(100));
            }
            if (c.meanwhile == Meanwhile::GrowsWithin) {
                ASSERT_TRUE(other.resize(1000));
            }
            if (c.meanwhile == Meanwhile::GrowsPast) {
                ASSERT_TRUE(other.resize(5000));
            }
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
// A text file is read until a line grows past the bound: the lines before it are kept, the long one is
// named by its number (CR LF one line end, a lone CR or LF one each), and a file of one endless line is
// refused after its first piece, however large it is.
TEST_F(SafeFileTest, TextReadsStopAtTheFirstLineLongerThanTheBound) {
    const QByteArray atBound(kMaxLineBytes, 'x'), past(kMaxLineBytes + 1, 'x');
    struct Case {
        const char* what;
        QByteArray bytes;
        int longLine;
        QByteArray kept;  // what the read gives
    } const cases[] = {
        {"every line end", "a\r\nb\nc\rd", 0, "a\r\nb\nc\rd"},
        {"a line of exactly the bound", atBound + "\r\n" + atBound, 0, atBound + "\r\n" + atBound},
        {"one byte past it, no line end", past, 1, ""},
        {"after CR LF and LF", "a\r\nb\n" + past + "\r\nafter\r\n", 3, "a\r\nb\n"},
        {"after lone CRs and an empty line", "a\r\rb\r" + past, 4, "a\r\rb\r"},
        {"far into a large file", QByteArray(3 << 20, '\n') + past, (3 << 20) + 1, QByteArray(3 << 20, '\n')},
    };
    const QString path = in("text.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(path, c.bytes);
        QByteArray bytes = "stale";
        int longLine = -1;
        QString error;
        EXPECT_EQ(ReadTextFileBounded(path, qint64(64) << 20, bytes, longLine, &error), c.longLine == 0);
        EXPECT_EQ(longLine, c.longLine);
        EXPECT_EQ(bytes, c.kept);
        if (c.longLine) {
            EXPECT_EQ(error, QStringLiteral("Line too long"));
            EXPECT_EQ(TextReadError(error, longLine),
                      QStringLiteral("Line too long (line %1)").arg(c.longLine));
        }
        // Line Input gives the lines before the long one, then refuses it with its number.
        if (c.longLine == 0 || c.longLine > 10) continue;
        TextFile f;
        ASSERT_TRUE(f.open(path, TextFile::Mode::Input));
        QString line;
        int read = 0;
        while (f.readLine(line)) ++read;
        EXPECT_EQ(read, c.longLine - 1);
        EXPECT_EQ(f.errorDescription(), QStringLiteral("Line too long"));
        EXPECT_EQ(f.lineNumber(), c.longLine);
    }
    // Sparse: two gigabytes of one line take no disk and are refused unread.
    QFile huge(in("huge.txt"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly) && huge.resize(qint64(2) << 30));
    huge.close();
    QByteArray bytes;
    int longLine = 0;
    EXPECT_FALSE(ReadTextFileBounded(huge.fileName(), qint64(4) << 30, bytes, longLine));
    EXPECT_EQ(longLine, 1);
    EXPECT_TRUE(bytes.isEmpty());
    // Line Input takes files of up to 256 MiB: one of 200 MB without a line end is refused at its first line.
    ASSERT_TRUE(huge.resize(qint64(200) << 20));
    TextFile f;
    ASSERT_TRUE(f.open(huge.fileName(), TextFile::Mode::Input)) << f.errorDescription().toStdString();
    EXPECT_FALSE(f.atEnd());
    QString line;
    EXPECT_FALSE(f.readLine(line));
    EXPECT_EQ(f.errorDescription(), QStringLiteral("Line too long"));
    EXPECT_EQ(f.lineNumber(), 1);
    EXPECT_TRUE(f.atEnd());
}

// A size that no reader takes is named: an empty file says so, one too large gives its size.
TEST(SizeRefusal, EmptyAndTooLargeFilesAreNamedWithTheirSize) {
    EXPECT_EQ(SizeRefusalReason(0, 100), QStringLiteral("the file is empty"));
    EXPECT_EQ(SizeRefusalReason(qint64(2) << 30, qint64(1) << 30),
              QStringLiteral("the file is too large (2147483648 bytes)"));
    EXPECT_EQ(SizeRefusalReason(100, 100), QString());
}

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

// A finished file takes its final name only when it is a regular file and nothing but a regular file stands
// at that name; a kept name is never replaced, and whatever was planted is left as it was.
TEST_F(SafeFileTest, AMoveTakesOnlyARegularFileAndNeverReplacesAPlantedName) {
    const QString scratch = outside.path();
    int n = 0;
    for (const oxl::testkit::PlantedTarget& t : oxl::testkit::PlantedTargets(scratch)) {
        SCOPED_TRACE(t.label);
        const QString from = in("from") + QString::number(++n), to = in("to") + QString::number(n);
        writeBytes(from, "results");
        // Planted at the final name: refused for either wish, the planted name and the file as they were.
        if (!t.plant(to)) continue;
        const oxl::testkit::FileIdentity planted = oxl::testkit::IdentityOf(to);
        for (ExistingTarget existing : {ExistingTarget::Replace, ExistingTarget::Keep}) {
            QString error;
            EXPECT_FALSE(MoveFileSafely(from, to, existing, &error));
            EXPECT_EQ(error, QStringLiteral("Path/File access error"));
            EXPECT_EQ(oxl::testkit::IdentityOf(to), planted);
            EXPECT_EQ(readBytes(from), QByteArray("results"));
        }
        // Planted as the file to move: refused, nothing appears at the final name.
        const QString source = in("source") + QString::number(n), free = in("free") + QString::number(n);
        ASSERT_TRUE(t.plant(source));
        QString error;
        EXPECT_FALSE(MoveFileSafely(source, free, ExistingTarget::Replace, &error));
        EXPECT_EQ(error, QStringLiteral("Path/File access error"));
        EXPECT_EQ(NonRegularKind(free), QString());
        EXPECT_FALSE(QFileInfo::exists(free));
        EXPECT_EQ(oxl::testkit::PrivateFileBytes(scratch), QByteArray("precious data"));
    }
    const QString from = in("plain"), to = in("plain.RAW");
    writeBytes(from, "one");
    EXPECT_TRUE(MoveFileSafely(from, to, ExistingTarget::Keep));
    EXPECT_EQ(readBytes(to), QByteArray("one"));
    EXPECT_FALSE(QFileInfo::exists(from));
    writeBytes(from, "two");
    QString error;
    EXPECT_FALSE(MoveFileSafely(from, to, ExistingTarget::Keep, &error));
    EXPECT_EQ(error, QStringLiteral("File already exists"));
    EXPECT_EQ(readBytes(to), QByteArray("one"));
    EXPECT_TRUE(MoveFileSafely(from, to, ExistingTarget::Replace));
    EXPECT_EQ(readBytes(to), QByteArray("two"));
    EXPECT_FALSE(MoveFileSafely(in("missing"), to, ExistingTarget::Replace, &error));
    EXPECT_EQ(error, QStringLiteral("File not found"));
}

// A file handed to another reader is looked at the way the bounded reader would read it, without waiting
// on a FIFO; the reason of a refusal says what stands there.
TEST_F(SafeFileTest, AFileHandedOnIsCheckedAsTheBoundedReaderWouldReadIt) {
    const QString scratch = outside.path();
    int n = 0;
    for (const oxl::testkit::PlantedTarget& t : oxl::testkit::PlantedTargets(scratch)) {
        SCOPED_TRACE(t.label);
        const QString target = in("handed") + QString::number(++n);
        if (!t.plant(target)) continue;
        QString error;
        const bool readable = CanReadFileBounded(target, 1 << 20, &error);
        EXPECT_EQ(readable, QString::fromLatin1(t.label) == u"link to a private file");
        if (readable) continue;
        const QString reason = ReadRefusalReason(target, error);
        if (QString::fromLatin1(t.label) == u"dangling link")
            EXPECT_EQ(reason, QStringLiteral("File not found"));
        else
            EXPECT_TRUE(reason == u"a FIFO" || reason == u"a device" || reason == u"a folder")
                << reason.toStdString();
    }
    const QString big = in("big");
    writeBytes(big, QByteArray(100, 'x'));
    QString error;
    EXPECT_TRUE(CanReadFileBounded(big, 100, &error));
    EXPECT_FALSE(CanReadFileBounded(big, 99, &error));
    EXPECT_EQ(ReadRefusalReason(big, error), QStringLiteral("File too large"));
}

// A settings write refused after the file was named well at first is reported once for each new reason,
// until a write succeeds again; a reason already given by problem() is not repeated.
TEST_F(SafeFileTest, ARefusedSettingsWriteIsReportedOnceForEachNewReason) {
    QStringList reported;
    const IniFile::RefusalHandler before = IniFile::setRefusalHandler(
        [&](const QString& path, const QString& why) { reported << path + u'|' + why; });
    const QString ini = in("settings.ini");
    writeBytes(ini, "[S]\nK=1\n");
    std::shared_ptr<IniFile> f = IniFile::open(ini);
    EXPECT_TRUE(f->write(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("2")));
    ASSERT_TRUE(QFile::remove(ini));
    ASSERT_EQ(::mkfifo(QFile::encodeName(ini).constData(), 0600), 0);
    EXPECT_FALSE(f->write(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("3")));
    EXPECT_FALSE(f->write(QStringLiteral("S"), QStringLiteral("L"), QStringLiteral("4")));
    EXPECT_FALSE(f->deleteKey(QStringLiteral("S"), QStringLiteral("K")));
    EXPECT_EQ(reported, QStringList{ini + QStringLiteral("|it is a FIFO, not a regular file")});
    ASSERT_TRUE(QFile::remove(ini));
    ASSERT_TRUE(QDir().mkpath(ini));
    EXPECT_FALSE(f->write(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("5")));
    EXPECT_EQ(reported.size(), 2);
    EXPECT_EQ(reported.value(1), ini + QStringLiteral("|it is a folder, not a regular file"));
    ASSERT_TRUE(QDir().rmdir(ini));
    EXPECT_TRUE(f->write(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("6")));
    ASSERT_TRUE(QFile::remove(ini));
    ASSERT_EQ(::mkfifo(QFile::encodeName(ini).constData(), 0600), 0);
    EXPECT_FALSE(f->problem().isEmpty());  // named by its caller
    EXPECT_FALSE(f->write(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("7")));
    EXPECT_EQ(reported.size(), 2);
    ASSERT_TRUE(QFile::remove(ini));
    EXPECT_TRUE(f->write(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("8")));
    QFile::link(outside.filePath("elsewhere"), in("dangling"));
    EXPECT_FALSE(
        IniFile::open(in("dangling"))->write(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("9")));
    EXPECT_EQ(reported.size(), 3);
    EXPECT_FALSE(QFileInfo::exists(outside.filePath("elsewhere")));
    IniFile::setRefusalHandler(before);
}

// A name as long as the file system takes (255 bytes here, in letters of two bytes and more) is written
// under itself by every writer: the temporary file beside it stays within the limit, and two such names
// that differ only at their end never share one.
TEST_F(SafeFileTest, EveryWriterSavesANameAsLongAsTheSystemTakes) {
    // "é" is two bytes, "€" three: 3 + 84 * 3 = 255.
    const QString stem = QStringLiteral("abc") + QString(84, QChar(0x20AC));
    ASSERT_EQ(QFile::encodeName(stem).size(), 255);
    const QString other = stem.left(stem.size() - 1) + QStringLiteral("\u00e9x");
    ASSERT_EQ(QFile::encodeName(other).size(), 255);
    const std::pair<const char*, std::function<bool(const QString&, const QByteArray&)>> writers[] = {
        {"safe write", [](const QString& t, const QByteArray& b) { return WriteFileSafely(t, b); }},
        {"text output",
         [](const QString& t, const QByteArray& b) {
             TextFile f;
             if (!f.open(t, TextFile::Mode::Output, TextFile::LineEnd::Lf)) return false;
             const bool ok = f.printLine(QString::fromLatin1(b));
             f.close();
             return ok;
         }},
        {"settings file",
         [](const QString& t, const QByteArray& b) {
             return IniFile::open(t)->write(QStringLiteral("S"), QStringLiteral("K"), QString::fromLatin1(b));
         }},
    };
    for (const auto& [writer, write] : writers) {
        SCOPED_TRACE(writer);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString a = folder.filePath(stem), b = folder.filePath(other);
        // Twice each: the first write makes the file, the second replaces it.
        for (const char* content : {"first", "second"}) {
            ASSERT_TRUE(write(a, QByteArray(content) + "A"));
            ASSERT_TRUE(write(b, QByteArray(content) + "B"));
        }
        EXPECT_TRUE(readBytes(a).contains("secondA")) << readBytes(a).constData();
        EXPECT_TRUE(readBytes(b).contains("secondB")) << readBytes(b).constData();
        // Nothing else is left in the folder.
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 2)
            << QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).join(u'|').toStdString();
    }

    // The temporary names: within the limit, cut between letters, apart for the two names, the same on
    // every call (what a killed writer left is replaced by the next one).
    const QString ta = NameBeside(dir.filePath(stem), QString(), QStringLiteral(".tmp~"));
    const QString tb = NameBeside(dir.filePath(other), QString(), QStringLiteral(".tmp~"));
    for (const QString& t : {ta, tb}) {
        const QString name = QFileInfo(t).fileName();
        EXPECT_LE(QFile::encodeName(name).size(), 255);
        EXPECT_TRUE(name.endsWith(QStringLiteral(".tmp~")));
        EXPECT_EQ(QFile::encodeName(QFile::decodeName(QFile::encodeName(name))), QFile::encodeName(name));
        EXPECT_FALSE(name.contains(QChar(0xFFFD))) << "a letter cut in two";
        EXPECT_EQ(QFileInfo(t).absolutePath(), QFileInfo(dir.filePath(stem)).absolutePath());
    }
    EXPECT_NE(ta, tb);
    EXPECT_EQ(NameBeside(dir.filePath(stem), QString(), QStringLiteral(".tmp~")), ta);
    writeBytes(ta, "left by a killed writer");
    ASSERT_TRUE(WriteFileSafely(dir.filePath(stem), "whole"));
    EXPECT_FALSE(QFile::exists(ta));
    EXPECT_EQ(readBytes(dir.filePath(stem)), QByteArray("whole"));
    // A short name keeps the plain form.
    EXPECT_EQ(NameBeside(dir.filePath("OXLEN2K.INI"), QString(), QStringLiteral(".tmp~")),
              dir.filePath("OXLEN2K.INI.tmp~"));
}
