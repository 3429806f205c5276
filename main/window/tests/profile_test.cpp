// The explorer profile: the shipped file, the field conversions and the lines that stop a load.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QTemporaryDir>
#include <ctime>

#include "main/window/profile.h"
#include "platform/testkit/cpu_time.h"

namespace oxl::main {
namespace {

using oxl::testkit::cpuMs;
using oxl::testkit::kSlower;

// Loads explorer profiles with ReadExplorerProfile and checks the records, the field conversions,
// the place and reason given for a bad line, and the time a very large group takes. The first test
// reads the profile from the source data folder set at build time; the ProfileLines tests write
// their own text into a temporary folder and load that. A load either fills an ExplorerProfile or
// returns false with file, line and reason in a ProfileError, leaving the profile empty when a
// line is bad.
QString shippedProfile() {
    return QStringLiteral(OXL_DATA_SOURCE_DIR "/program/COUNTRY/English/TASKEXP.MEN");
}

TEST(ExplorerProfile, ShippedProfileHasSevenKindsTheirGroupsAndAllTasks) {
    ExplorerProfile p;
    ProfileError e;
    ASSERT_TRUE(ReadExplorerProfile(shippedProfile(), p, e)) << e.text().toStdString();
    ASSERT_EQ(p.kinds.size(), 7u);
    ASSERT_EQ(p.groups.size(), 7u);
    ASSERT_EQ(p.tasks.size(), 49u);
    for (int i = 0; i < 7; ++i) {
        // Kinds, groups and pictures are numbered from 1 in file order while the vectors start at
        // 0, hence i + 1 throughout.
        EXPECT_EQ(p.kinds[size_t(i)].nodeKind, QStringLiteral("OX%1").arg(i + 1));
        EXPECT_EQ(p.kinds[size_t(i)].group.toInt(), i + 1);
        EXPECT_EQ(p.kinds[size_t(i)].picture, i + 1);
    }
    for (int i = 0; i < 49; ++i) {
        EXPECT_EQ(p.tasks[size_t(i)].number, i + 1);
        EXPECT_EQ(p.tasks[size_t(i)].taskId, QStringLiteral("TSK,%1").arg(i + 1));
        // Tasks 34 and 48 are in the file but marked as not listed, so they have a record and must
        // not be offered.
        EXPECT_EQ(p.tasks[size_t(i)].listed, i + 1 != 34 && i + 1 != 48) << i + 1;
    }
    // Texts a name follows keep their closing blank.
    EXPECT_EQ(p.kinds[2].text, QStringLiteral("Project "));
    // The project group in its order, the last member being task 1.
    QStringList ids;
    for (const TaskRecord* t : p.listedTasksOf(QStringLiteral("OX3"))) ids << t->taskId;
    EXPECT_EQ(ids.size(), 12);
    EXPECT_EQ(ids.first(), QStringLiteral("TSK,5"));
    EXPECT_EQ(ids.last(), QStringLiteral("TSK,1"));
    EXPECT_TRUE(p.listedTasksOf(QStringLiteral("ox3")).empty()) << "letter case counts";
    // A kind without a group of listed tasks gives an empty result, not an error.
    EXPECT_TRUE(p.listedTasksOf(QStringLiteral("ED1")).empty());
}

TEST(ExplorerProfile, FieldConversions) {
    struct Case {
        const char* text;
        bool ok;
        int value;
    };
    // "2.6" is rounded to 3, not cut to 2. 32767 is the largest 16-bit value, and 32768 is refused
    // instead of wrapping round to a negative number.
    for (const Case& c :
         {Case{"12", true, 12}, Case{" -3 ", true, -3}, Case{"2.6", true, 3}, Case{"32767", true, 32767},
          Case{"32768", false, 0}, Case{"", false, 0}, Case{"x", false, 0}}) {
        int16_t v = 0;
        EXPECT_EQ(ProfileInt16(QString::fromLatin1(c.text), v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    struct TCase {
        const char* text;
        bool ok;
        bool value;
    };
    // The words are taken in any letter case and numbers by whether they are zero, so "-1" is
    // true. An empty field and other words are refused, not read as false.
    for (const TCase& c : {TCase{"True", true, true}, TCase{"false", true, false}, TCase{"TRUE", true, true},
                           TCase{"0", true, false}, TCase{"-1", true, true}, TCase{"", false, false},
                           TCase{"yes", false, false}}) {
        bool v = false;
        EXPECT_EQ(ProfileTruth(QString::fromLatin1(c.text), v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

class ProfileLines : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Each call overwrites the same file, so a text has to be loaded before the next one is
    // written. f is closed on return, which puts the bytes in the file before the reader opens it.
    QString write(const QByteArray& text) {
        const QString path = dir.filePath(QStringLiteral("TASKEXP.MEN"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        return path;
    }
};

TEST_F(ProfileLines, ABadLineStopsTheLoadNamingFileLineAndReason) {
    struct Case {
        QByteArray text;
        int line;
        const char* reason;
    };
    // Three sound lines without END: the last case uses them as they are, and the check after the
    // loop completes them.
    const QByteArray good = "EXP,OX1,Root,0,0,1,,1,True,True\r\nTG,G,1,1\r\nTSK,1,One,0,,1,True,True\r\n";
    const Case cases[] = {
        {"EXP,OX1,Root,0,0,1,,1,,True\nTG,G,1,1\nTSK,1,One,0,,1,True,True\nEND\n", 1, "field 9"},
        {"EXP,OX1,Root,0,0,1,,1,True,True\nTG,G,3,1\nTSK,1,One,0,,1,True,True\nEND\n", 2,
         "3 members announced"},
        {"EXP,OX1,Root,0,0,1,,1,True,True\nTG,G,1,1\n\nTSK,x,One,0,,1,True,True\nEND\n", 4, "field 2"},
        {"EXP,OX1,Root,0,0,2,,1,True,True\nTG,G,1,1\nTSK,1,One,0,,1,True,True\nEND\n", 1, "task group"},
        {"EXP,OX1,Root,0,0,1,,1,True,True\nTG,G,2,1,1\nTSK,1,One,0,,1,True,True\nEND\n", 2, "listed twice"},
        {"EXP,OX1,Root,0,0,1,,1,True,True\nTG,G,1,2\nTSK,1,One,0,,1,True,True\nEND\n", 2, "names no task"},
        {"EXP,OX1,Root,0,0,1,,1,True,True\nTG,G,1,1\nTSK,1,One,0,,122,True,True\nEND\n", 3, "picture"},
        {good, 0, "END line is missing"},
    };
    for (const Case& c : cases) {
        ExplorerProfile p;
        ProfileError e;
        const QString path = write(c.text);
        EXPECT_FALSE(ReadExplorerProfile(path, p, e)) << c.text.constData();
        EXPECT_EQ(e.file, path);
        EXPECT_EQ(e.line, c.line) << c.text.constData();
        EXPECT_TRUE(e.reason.contains(QLatin1String(c.reason))) << e.reason.toStdString();
        // In the last case all three records were read before the load failed, so they have to be
        // dropped again.
        EXPECT_TRUE(p.kinds.empty() && p.groups.empty() && p.tasks.empty()) << "nothing half-read stays";
    }
    // CR LF lines, comment and unknown lines, and anything after END are fine.
    ExplorerProfile p;
    ProfileError e;
    // The EXP line after END is malformed, yet the load succeeds because reading stops at END; the
    // unknown XYZ line before it is skipped.
    EXPECT_TRUE(ReadExplorerProfile(
        write("; comment, with commas\r\n" + good + "XYZ,1\r\nEND\r\nEXP,broken\r\n"), p, e))
        << e.text().toStdString();
    EXPECT_EQ(p.tasks.size(), 1u);
    EXPECT_FALSE(ReadExplorerProfile(dir.filePath(QStringLiteral("missing.MEN")), p, e));
    EXPECT_EQ(e.line, 0);
    EXPECT_TRUE(e.text().contains(QLatin1String("missing.MEN")));
    // A FIFO or a device is refused at once instead of blocking or reading without end.
    const QString fifo = dir.filePath(QStringLiteral("fifo.MEN"));
    // Opening a FIFO for reading normally waits for a writer, and none ever comes here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString& path : {fifo, QStringLiteral("/dev/zero")}) {
        EXPECT_FALSE(ReadExplorerProfile(path, p, e));
        EXPECT_TRUE(e.reason.contains(QLatin1String("not a file"))) << e.reason.toStdString();
    }
}

// The duplicate check of a group is linear: a group of 12,000 members (a line just under the readers' 64 KB
// bound) reads at once.
TEST_F(ProfileLines, LargeGroupsAreCheckedInLinearTime) {
    const int n = 12000;
    QByteArray text = "EXP,OX1,Root,0,0,1,,1,True,True\nTG,G," + QByteArray::number(n);
    // The numbers 1 to 12000 take 48,894 digits and 12,000 commas, about 60,900 bytes with the
    // line's start, which stays under 65,536.
    for (int i = 1; i <= n; ++i) text += "," + QByteArray::number(i);
    text += "\n";
    // Each member needs a task line of its own, since a member that names no task would stop the
    // load.
    for (int i = 1; i <= n; ++i) text += "TSK," + QByteArray::number(i) + ",T,0,,1,True,True\n";
    text += "END\n";
    ExplorerProfile p;
    ProfileError e;
    const int64_t started = cpuMs();
    ASSERT_TRUE(ReadExplorerProfile(write(text), p, e)) << e.text().toStdString();
    // Comparing members pair by pair would take about 72 million steps for 12,000 of them. The
    // measured span includes writing the file.
    EXPECT_LT(cpuMs() - started, 1000 * kSlower);
    EXPECT_EQ(p.groups.at(0).members.size(), size_t(n));
}

}  // namespace
}  // namespace oxl::main
