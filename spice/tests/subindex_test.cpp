// The subcircuit index: the shipped index equals its rebuild, quoting, damaged lines, unusable folders.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "spice/data/subindex.h"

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
