// Reading library files, the token rules of part data blocks and the comma splitter.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "liblist/engine/comma_list.h"
#include "liblist/engine/library_file.h"
#include "liblist/tests/liblist_fixture.h"
#include "oxlkrn/kernel.h"

namespace oxl::liblist::test {
namespace {

// Ends each token with a NUL but adds the tail without one: block({"P"}, "AS") is P, NUL, A, S.
// This lets a case place marker letters where no finished token stands.
QByteArray block(std::initializer_list<const char*> tokens, const char* tail = "") {
    QByteArray b;
    for (const char* t : tokens) b += QByteArray(t) + '\0';
    return b + tail;
}

// Each case gives the expected items and the number read from each: text counts as 0, and the
// quoted item 2,5 counts as 2 because reading stops at the comma. Quotes group only at the start
// of an item, so a"b,c still splits at its comma.
TEST(CommaList, SplitsAsTheModuleReadsItsCommands) {
    struct Case {
        QString text;
        QStringList items;
        std::vector<int32_t> values;
    };
    const std::vector<Case> cases = {
        {"", {""}, {0}},
        {"O2KLIBDC,EX", {"O2KLIBDC", "EX"}, {0, 0}},
        {"A,B,", {"A", "B", ""}, {0, 0, 0}},
        {"\"a,b\",c", {"a,b", "c"}, {0, 0}},
        {"x,\"a,b\"", {"x", "a,b"}, {0, 0}},
        {"12,\"2,5\",Q", {"12", "2,5", "Q"}, {12, 2, 0}},
        {"a\"b,c", {"a\"b", "c"}, {0, 0}},
        // An opening quote without a closing one: the rest without the quote, and the list ends.
        {"A,\"rest, of it", {"A", "rest, of it"}, {0, 0}},
        {"\"", {"\""}, {0}},
    };
    for (const Case& c : cases) {
        const CommaList list = ParseCommaList(c.text);
        ASSERT_EQ(list.count(), c.items.size()) << c.text.toStdString();
        // Slot 0 of items and values is not part of the result: items are numbered from 1, and
        // count() leaves that slot out.
        EXPECT_EQ(list.items.mid(1), c.items) << c.text.toStdString();
        EXPECT_EQ(std::vector<int32_t>(list.values.begin() + 1, list.values.end()), c.values)
            << c.text.toStdString();
    }
}

// A token starting with AS makes the token before it the package, and one starting with AP makes
// the token before it a symbol. In P, AS, A, AP the package is P and the symbol A. A symbol counts
// only once a package has been found, so SYM, AP, SO8, AS yields SO8 and no symbols.
TEST(PartBlock, PackageAndSymbolsFollowTheMarkers) {
    struct Case {
        const char* what;
        QByteArray block;
        bool hasPackage;
        QByteArray package;
        QList<QByteArray> symbols;
        int fields;
    };
    // The package name ends at the first blank; the fields follow it. The closing 0x80 opens one
    // more, empty field, which makes three: Quad NAND, TTL and an empty one.
    const QByteArray pkg = "DIP14 Quad NAND\x80TTL\x80";
    const std::vector<Case> cases = {
        {"package, fields, one symbol",
         block({"+OXLPART 1", pkg.constData(), "AS", "NAND2", "AP"}),
         true,
         "DIP14",
         {"NAND2"},
         3},
        {"symbol before the package", block({"SYM", "AP", "SO8", "AS"}), true, "SO8", {}, 0},
        {"six characters are no marker", block({"SO8", "ASXXXX", "SYM", "AP"}), false, "", {}, 0},
        {"five characters are", block({"SO8", "ASXXX", "SYM", "APYYY"}), true, "SO8", {"SYM"}, 0},
        {"'-' and '+' tokens are skipped",
         block({"SO8", "+Q 0", "AS", "A", "-x", "AP"}),
         true,
         "SO8",
         {"A"},
         0},
        {"no NUL at all", QByteArray("SO8 AS SYM AP"), false, "", {}, 0},
        {"marker first: empty package", block({"AS", "X", "AP"}), true, "", {"X"}, 0},
        {"repeated symbols stay",
         block({"P", "AS", "A", "AP", "A", "AP", "B", "AP"}),
         true,
         "P",
         {"A", "A", "B"},
         0},
        {"markers are case-sensitive", block({"P", "as", "A", "ap"}), false, "", {}, 0},
        {"the tail is never a marker", block({"P"}, "AS"), false, "", {}, 0},
    };
    for (const Case& c : cases) {
        const PartReferences r = ExtractPartReferences(c.block);
        EXPECT_EQ(r.hasPackage, c.hasPackage) << c.what;
        if (c.hasPackage) {
            EXPECT_EQ(r.packageName, Fixed(c.package)) << c.what;
            // A package token without a blank, such as SO8, has no description and must give 0
            // fields, not one empty field.
            EXPECT_EQ(static_cast<int>(SplitDescriptionFields(r.packageToken).size()), c.fields) << c.what;
        }
        QList<QByteArray> symbols;
        // Trimmed so that the cases can state symbol names without their padding.
        for (const QByteArray& s : r.symbols) symbols << TrimBlanks(s);
        EXPECT_EQ(symbols, c.symbols) << c.what;
    }
    const std::vector<QByteArray> fields = SplitDescriptionFields(pkg);
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(fields[0], "Quad NAND");
    EXPECT_EQ(fields[1], "TTL");
    EXPECT_EQ(fields[2], "");
}

// The default width is 64: three letters get 61 blanks, and 70 letters lose their last 6.
TEST(FixedFields, CutAndPadOnTheStoredBytes) {
    EXPECT_EQ(Fixed("abc"), QByteArray("abc") + QByteArray(61, ' '));
    EXPECT_EQ(Fixed(QByteArray(70, 'x')), QByteArray(64, 'x'));
    EXPECT_EQ(Fixed("\xe4\xf6", 3), QByteArray("\xe4\xf6 "));  // one byte per character
}

// Gives each test a fresh database and a valid two-part library, with its bytes kept in good as
// the base for damaged copies.
class LibraryFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string circuit = "MAINHIER", page = "MAINPAGE";
        ASSERT_NE(DB_CreateDataBase("Untitled", circuit, page), 0);
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("GOOD.PART");
        // Needs the database created above. R1 is written before C1 on purpose, so that a test can
        // tell directory order from writing order.
        ASSERT_TRUE(
            WritePartLibrary(path, {{"R1", "RES Resistor", {"RSYM"}}, {"C1", "CAP Capacitor", {"CSYM"}}}));
        good = ReadBytes(path);
    }
    void TearDown() override { DB_DiscardDataBase(); }
    QTemporaryDir dir;
    QString path;
    QByteArray good;
};

// Stores v at four bytes from at, lowest byte first; those bytes must already exist. The unsigned
// cast keeps the shifts well defined for negative values: -5 becomes FB FF FF FF.
void putLe(QByteArray& b, int at, int32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
}
// Inverse of putLe, taking the highest byte first. The uint8_t cast matters where char is signed:
// a byte such as 0x80 would otherwise spread ones over the higher bytes.
int32_t le(const QByteArray& b, int at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[at + i]);
    return static_cast<int32_t>(v);
}

TEST_F(LibraryFileTest, ASoundLibraryGivesItsEntriesInFileOrder) {
    const LibraryDirectory d = ReadLibraryDirectory(path);
    ASSERT_EQ(d.status, LibraryDirectory::Data);
    ASSERT_EQ(d.count, 2);
    // Two parts give four slots; the parts sit in slots 1 and 2, so entry and block numbers start
    // at 1.
    ASSERT_EQ(d.entries.size(), 4u);
    EXPECT_EQ(d.entries[1].name(), "C1");  // the kernel keeps its directory sorted
    EXPECT_EQ(d.entries[2].name(), "R1");
    // Name keeps the full 64-byte field, while name() returns it without the filling.
    EXPECT_EQ(d.entries[1].Name.size(), 64);
    EXPECT_TRUE(ExtractPartReferences(d.block(2)).hasPackage);
    EXPECT_EQ(ReadLibraryDirectory(dir.filePath("MISSING.PART")).status, LibraryDirectory::Unreadable);
}

TEST_F(LibraryFileTest, DamagedHeadersAndEntriesAreRefusedWithoutHarm) {
    // The header holds the directory offset at byte 12 and the entry count at byte 16. Directory
    // entries are 72 bytes apart, each with a 64-byte name, the data position at +64 and the
    // length at +68. So offset + 72 + 68 is the length of the second entry, and offset + 64 the
    // position of the first.
    const int offset = le(good, 12);
    struct Case {
        const char* what;
        std::function<void(QByteArray&)> damage;
        int status;
    };
    // Damaged stands for numbers or names that can't be right; NoData for a readable library with
    // nothing to list, either a zero count or a first entry at position 0.
    const std::vector<Case> cases = {
        {"negative count", [](QByteArray& b) { putLe(b, 16, -5); }, LibraryDirectory::Damaged},
        {"huge count", [](QByteArray& b) { putLe(b, 16, 0x7FFFFFFF); }, LibraryDirectory::Damaged},
        {"directory past the end", [](QByteArray& b) { putLe(b, 12, b.size() + 100); },
         LibraryDirectory::Damaged},
        {"directory in the header", [](QByteArray& b) { putLe(b, 12, 4); }, LibraryDirectory::Damaged},
        {"position past the end", [&](QByteArray& b) { putLe(b, offset + 64, b.size() + 10); },
         LibraryDirectory::Damaged},
        {"length past the end", [&](QByteArray& b) { putLe(b, offset + 72 + 68, 1 << 30); },
         LibraryDirectory::Damaged},
        {"name without NUL", [&](QByteArray& b) { b.replace(offset, 64, QByteArray(64, 'A')); },
         LibraryDirectory::Damaged},
        {"shorter than the header", [](QByteArray& b) { b.truncate(12); }, LibraryDirectory::Damaged},
        {"zero entries", [](QByteArray& b) { putLe(b, 16, 0); }, LibraryDirectory::NoData},
        {"first entry without data", [&](QByteArray& b) { putLe(b, offset + 64, 0); },
         LibraryDirectory::NoData},
    };
    for (const Case& c : cases) {
        // Each case damages its own copy, so no damage carries over to the next.
        QByteArray bytes = good;
        c.damage(bytes);
        WriteBytes(path, bytes);
        const LibraryDirectory d = ReadLibraryDirectory(path);
        EXPECT_EQ(d.status, c.status) << c.what;
        if (d.status == LibraryDirectory::Damaged) {
            // A refused library must also report no entries, so that a loop up to count does
            // nothing.
            EXPECT_EQ(d.count, 0) << c.what;
        }
    }
}

// An empty file says it is empty; one larger than any library names its size and is not read; a large
// file whose header puts the directory beyond it is refused from its header (sparse files: no disk taken).
TEST_F(LibraryFileTest, EmptyAndLargeFilesAreRefusedWithTheirSizeUnread) {
    QByteArray farDirectory = good.left(kHeaderSize);
    // Byte 15 is the highest byte of the offset stored at 12 to 15, so the offset becomes at least
    // 0x7F000000, or 2130706432.
    farDirectory[15] = 0x7F;  // the directory offset near 2 GB
    // The size is 64-bit because 2 << 30 is 2147483648, one more than a 32-bit int can hold.
    struct Case {
        const char* what;
        QByteArray start;  // then zeros up to size
        qint64 size;
        int status;
        const char* reason;
    } const cases[] = {
        {"empty", {}, 0, LibraryDirectory::Damaged, "the file is empty"},
        {"two gigabytes", good.left(kHeaderSize), qint64(2) << 30, LibraryDirectory::Unreadable,
         "the file is too large (2147483648 bytes)"},
        {"a directory beyond the end", farDirectory, kMaxLibraryBytes, LibraryDirectory::Damaged,
         "directory outside the file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString sized = dir.filePath("SIZED.PART");
        WriteBytes(sized, c.start);
        QFile f(sized);
        // Extends the file from its few starting bytes to the full size without writing the rest,
        // which keeps the two-gigabyte case quick.
        ASSERT_TRUE(f.resize(c.size));
        const LibraryDirectory d = ReadLibraryDirectory(sized);
        EXPECT_EQ(d.status, c.status);
        EXPECT_EQ(d.reason, QString::fromLatin1(c.reason));
        // The contents must not be kept in any of the cases, including the one refused only after
        // its header was read.
        EXPECT_TRUE(d.bytes.isEmpty());
        QFile::remove(sized);
    }
}

}  // namespace
}  // namespace oxl::liblist::test
