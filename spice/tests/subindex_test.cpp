// The subcircuit index: the shipped index equals its rebuild, quoting, damaged lines, unusable folders.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "shared/spicedata/subindex.h"

using namespace oxl::spicedata;

namespace {

QByteArray readAll(const QString& p) {
    QFile f(p);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
void copyTree(const QString& from, const QString& to) {
    QDir().mkpath(to);
    for (const QFileInfo& i : QDir(from).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        if (i.isDir())
            copyTree(i.filePath(), to + u'/' + i.fileName());
        else
            QFile::copy(i.filePath(), to + u'/' + i.fileName());
    }
}

TEST(SubcircuitIndex, ShippedIndexEqualsItsRebuild) {
    QTemporaryDir dir;
    copyTree(QStringLiteral(OXL_SOURCE_DIR "/data/template/OXS_SBK"), dir.path());
    const QByteArray shipped = readAll(dir.filePath("SUBCIR.IDX"));
    ASSERT_FALSE(shipped.isEmpty());
    std::vector<SubcircuitIndexRec> index;
    int32_t status = 1;
    bool wrote = false;
    BuildSubcircuitIndex(status, dir.path(), true, index, &wrote);
    ASSERT_EQ(status, 0);
    EXPECT_TRUE(wrote);
    EXPECT_EQ(readAll(dir.filePath("SUBCIR.IDX")), shipped);
    ASSERT_EQ(index.size(), 2u);
    EXPECT_EQ(index[0].Code, "OPAMP1");
    EXPECT_EQ(index[0].Variant, "OPAMPS");
    EXPECT_EQ(index[0].NodeCount, 3);
}

TEST(SubcircuitIndex, LoadSkipsShortLinesAndAMissingIndexIsRebuiltQuietly) {
    QTemporaryDir dir;
    QFile f(dir.filePath("SUBCIR.IDX"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(
        "X|A|library|first|FAM| 2\r\n\r\nX|B|library|five fields|FAM\r\n\r\nX|C|library|\"with | bar\"|FAM| "
        "4\r\n");
    f.close();
    std::vector<SubcircuitIndexRec> index;
    int32_t status = 1;
    BuildSubcircuitIndex(status, dir.path(), false, index);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(index.size(), 2u);
    EXPECT_EQ(index[1].Description, "with | bar");
    EXPECT_EQ(index[1].NodeCount, 4);

    // No index: rebuilt from the files (none here), written, no message.
    QTemporaryDir empty;
    QDir(empty.path()).mkpath("FAM/DEEP");
    QFile sbc(empty.filePath("FAM/DEEP/X.SBC"));  // second-level folders are not indexed
    ASSERT_TRUE(sbc.open(QIODevice::WriteOnly));
    sbc.write(".SUBCKT X 1\r\n*x, 1\r\n*Node 1,a\r\n.ENDS X\r\n");
    sbc.close();
    bool wrote = false;
    BuildSubcircuitIndex(status, empty.path(), false, index, &wrote);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(wrote);
    EXPECT_TRUE(index.empty());
    EXPECT_TRUE(QFile::exists(empty.filePath("SUBCIR.IDX")));

    BuildSubcircuitIndex(status, dir.filePath("nowhere"), false, index);
    EXPECT_EQ(status, 1);
}

// Hostile index and header files: each makes its entry or file damaged, named with its line, never an
// exception; a planted link or FIFO as the index is neither read nor written through, and named once with
// what it is.
TEST(SubcircuitIndex, HostileIndexFilesAreNamedAndNeverWrittenThrough) {
    QTemporaryDir outside;
    const QString mine = outside.filePath("mine.txt");
    struct Case {
        const char* name;
        QByteArray index;     // written as SUBCIR.IDX unless plant is set
        const char* plant;    // "link" (to a private file out of the folder), "fifo", "zero"
        const char* damaged;  // in the first damaged entry
        size_t entries;       // in the index afterwards
    } const cases[] = {
        {"count beyond 32 bits", "X|A|library|a|F| 2\r\n\r\nX|B|library|b|F| 99999999999\r\n", nullptr,
         "SUBCIR.IDX, line 3: X|B|library|b|F| 99999999999", 1},
        {"count not a number at all", "X|A|library|a|F| 1e308\r\n", nullptr, "SUBCIR.IDX, line 1", 0},
        {"a line of 2 MiB", "X|A|library|a|F| 2\r\n" + QByteArray(2 << 20, 'x'), nullptr,
         "SUBCIR.IDX, line 2: Line too long", 1},
        {"link out of the folder", {}, "link", "SUBCIR.IDX: a symbolic link, not a regular file", 1},
        {"FIFO", {}, "fifo", "SUBCIR.IDX: a FIFO, not a regular file", 1},
        {"link to a device", {}, "zero", "SUBCIR.IDX: a symbolic link, not a regular file", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        QFile sbc(dir.filePath("GOOD.SBC"));
        ASSERT_TRUE(sbc.open(QIODevice::WriteOnly));
        sbc.write(".SUBCKT GOOD 1 2\r\n*good one, 2\r\n*Node 1,a\r\n*Node 2,b\r\n.ENDS GOOD\r\n");
        sbc.close();
        const QString idx = dir.filePath("SUBCIR.IDX");
        QFile::remove(mine);
        QFile m(mine);
        ASSERT_TRUE(m.open(QIODevice::WriteOnly));
        m.write("the user's own");
        m.close();
        const QByteArray plant = c.plant ? QByteArray(c.plant) : QByteArray();
        if (plant == "link") {
            ASSERT_TRUE(QFile::link(mine, idx));
        } else if (plant == "fifo") {
            ASSERT_EQ(::mkfifo(QFile::encodeName(idx).constData(), 0600), 0);
        } else if (plant == "zero") {
            ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), idx));
        } else {
            QFile f(idx);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.index);
        }
        // Loaded as the editor loads it, and rebuilt on request as the save and the import do.
        for (const bool rebuild : {false, true}) {
            if (!plant.isEmpty() || !rebuild) {
                std::vector<SubcircuitIndexRec> index;
                QStringList damaged;
                int32_t status = 1;
                bool wrote = true;
                BuildSubcircuitIndex(status, dir.path(), rebuild, index, &wrote, &damaged);
                EXPECT_EQ(status, 0);
                ASSERT_FALSE(damaged.isEmpty());
                EXPECT_TRUE(damaged[0].startsWith(dir.path())) << damaged[0].toStdString();
                EXPECT_TRUE(damaged[0].contains(QString::fromLatin1(c.damaged))) << damaged[0].toStdString();
                EXPECT_LT(damaged.join(u'\n').size(), 2000);
                if (!plant.isEmpty()) {
                    EXPECT_EQ(damaged.size(), 1) << damaged.join(u'\n').toStdString();
                    EXPECT_FALSE(wrote);
                }
                EXPECT_EQ(index.size(), c.entries);
                EXPECT_EQ(readAll(mine), QByteArray("the user's own"));
            }
        }
        if (plant == "link" || plant == "zero") {
            EXPECT_TRUE(QFileInfo(idx).isSymLink());
        }
        if (plant == "fifo") {
            EXPECT_FALSE(QFileInfo(idx).isFile());
        }
    }

    // A header whose node count is beyond 32 bits: that file is skipped and named with its line.
    QTemporaryDir dir;
    QFile bad(dir.filePath("BAD.SBC"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write(".SUBCKT BAD 1\r\n*Bad header, 99999999999\r\n*Node 1,a\r\n.ENDS BAD\r\n");
    bad.close();
    std::vector<SubcircuitIndexRec> index;
    QStringList damaged;
    int32_t status = 1;
    BuildSubcircuitIndex(status, dir.path(), true, index, nullptr, &damaged);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(index.empty());
    ASSERT_EQ(damaged.size(), 1);
    EXPECT_EQ(damaged[0], dir.filePath("BAD.SBC") + QStringLiteral(", line 2: *Bad header, 99999999999"));
}

TEST(SubcircuitIndex, BarFieldsAndLinesRoundTrip) {
    struct Case {
        QString text;
        QStringList fields;
    } cases[] = {{"", {""}},
                 {"a|b|", {"a", "b", ""}},
                 {"\"x|y\"|z", {"x|y", "z"}},
                 {"a|\"q|r\"", {"a", "q|r"}},
                 {"a|\"unclosed|rest", {"a", "unclosed|rest"}}};
    for (const Case& c : cases) EXPECT_EQ(SplitBarFields(c.text), c.fields) << c.text.toStdString();
    SubcircuitIndexRec r;
    r.Code = "AMP";
    r.Description = "gain|buffer";
    r.Variant = "FAM";
    r.NodeCount = 4;
    const QString line = IndexLine(r);
    EXPECT_EQ(line, "X|AMP|library|\"gain|buffer\"|FAM| 4");
    const QStringList back = SplitBarFields(line);
    ASSERT_EQ(back.size(), 6);
    EXPECT_EQ(back[3], "gain|buffer");
}

}  // namespace
