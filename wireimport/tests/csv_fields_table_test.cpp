// Further rows for the importer's comma splitter and its name dictionaries.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "wireimport/engine/formats.h"

namespace oxl::wireimport {
namespace {

// In `a,"b"c,d` the c right after the closing quote is taken as the separator and lost, so the
// comma behind it ends an empty field: a, b, empty, d.
TEST(CommaSplitterRows, QuotesAndEmptyFields) {
    const struct {
        const char* line;
        std::vector<QString> fields;
    } cases[] = {
        {"", {""}},
        {"a,b,", {"a", "b", ""}},
        {"\"x,y\",b", {"x,y", "b"}},
        {"a,\"x,y\"", {"a", "x,y"}},
        {"\"", {"\""}},
        {"\"abc,d", {"\"abc,d"}},
        {"\"a\",", {"a"}},
        {"a,\"b\"c,d", {"a", "b", "", "d"}},
        {"x\"y,z", {"x\"y", "z"}},
        {"\"\"", {""}},
        {" a , b", {" a ", " b"}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitCsvLine(QString::fromLatin1(c.line)), c.fields) << c.line;
}

TEST(NameDictionaryRows, LineLengthAndFields) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("names.OXD"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Two characters plus 97 make a line of 99, which is kept; the next one, at 100, is dropped.
    const QByteArray n99 = "A," + QByteArray(97, 'b');
    const QByteArray n100 = "C," + QByteArray(98, 'd');
    f.write(n99 + "\r\n" + n100 + "\r\nONLY\r\n\r\n  E  ,  F  ,G\r\n\"H,I\",J\r\n");
    // Closing flushes the buffered rows to disk before the reader opens the path.
    f.close();
    NameDictionary d;
    ASSERT_TRUE(ReadNameDictionary(path, d));
    ASSERT_EQ(d.size(), 4u);
    EXPECT_EQ(d[1].first, QStringLiteral("A"));
    EXPECT_EQ(d[2], (std::pair<QString, QString>{QStringLiteral("E"), QStringLiteral("F")}));
    EXPECT_EQ(d[3].first, QStringLiteral("H,I"));
    EXPECT_EQ(LookupImportName(d, QStringLiteral("J")), QStringLiteral("H,I"));
    // A name missing from the second column comes back unchanged.
    EXPECT_EQ(LookupImportName(d, QStringLiteral("Z")), QStringLiteral("Z"));
}

}  // namespace
}  // namespace oxl::wireimport
