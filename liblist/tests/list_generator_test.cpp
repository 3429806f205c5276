// The list generation over real library files: the list layouts (golden files), the check of packages and
// symbols, the parts that use each object, damaged libraries, cancel and empty libraries.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <random>

#include "liblist/engine/list_generator.h"
#include "liblist/tests/liblist_fixture.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/compat/paths.h"
#include "platform/testkit/planted.h"

namespace oxl::liblist::test {
namespace {

class GeneratorTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string circuit = "MAINHIER", page = "MAINPAGE";
        ASSERT_NE(DB_CreateDataBase("Untitled", circuit, page), 0);
        ASSERT_TRUE(dir.isValid());
        folder = dir.path();
    }
    void TearDown() override { DB_DiscardDataBase(); }

    // Two part libraries and two symbol libraries: SYMX is used by P2 and P3 of B.PART and by P1 of A.PART
    // (read first); SYMY by nobody; SYMZ by P4 in all four of its groups.
    void writeCrossReferenceLibraries() {
        ASSERT_TRUE(
            WritePartLibrary(folder + "/A.PART",
                             {{"P1", "SO8 " + Fields({"Gate", "", "", "Generic"}), {"SYMX"}},
                              {"P4", "DIP14 " + Fields({"Quad gate"}), {"SYMZ", "SYMZ", "SYMZ", "SYMZ"}}}));
        ASSERT_TRUE(WritePartLibrary(folder + "/B.PART", {{"P2", "SO8 Two", {"SYMX"}},
                                                          {"P3", "SO8 Three", {"SYMX", "SYMY2", "SYMX"}}}));
        ASSERT_TRUE(WriteSymbolLibrary(folder + "/S.SYMBOL",
                                       {{"SYMX", Fields({"NAND gate", "Logic", "31", "X", "NAND2", "TTL"})},
                                        {"SYMY", Fields({"Spare", " "})},
                                        {"SYMZ", Fields({"Buffer", "Logic", "-3"})}}));
        ASSERT_TRUE(
            WriteSymbolLibrary(folder + "/T.SYMBOL", {{"SYMX", Fields({"Other NAND", "Logic", "12"})}}));
        ASSERT_TRUE(WriteSymbolLibrary(folder + "/S.PACKAGE",
                                       {{"SO8", Fields({"Small outline 8", "SMD", "MS-012"})},
                                        {"DIP14", Fields({"Dual in line 14", "THT", "MS-001"})},
                                        {"TO220", Fields({"Power", "THT"})}}));
    }

    QByteArray run(const ListRequest& request, int expectedStatus = 0) {
        bool cancel = false;
        const QString list = folder + "/list.txt";
        EXPECT_EQ(RunList(host, request, list, cancel), expectedStatus);
        return ReadBytes(list);
    }

    QTemporaryDir dir;
    QString folder;
    EnglishHost host;
};

TEST_F(GeneratorTest, SymbolListWithTheParts) {
    writeCrossReferenceLibraries();
    const QByteArray list = run(RequestFor(1, folder));
    ExpectGolden(list, folder, "symbols_used_in_part.txt");
    // Later libraries' parts first among equal references; a symbol used by none reads "not used".
    const qsizetype p2 = list.indexOf("P2 "), p3 = list.indexOf("P3 "), p1 = list.indexOf("P1 ");
    EXPECT_TRUE(p2 > 0 && p2 < p3 && p3 < p1);
    EXPECT_TRUE(list.contains("not used"));
    EXPECT_TRUE(host.captions.contains(QStringLiteral("Sorting  4 symbols/packages...")));
}

TEST_F(GeneratorTest, PackageListWithLibraryNames) {
    writeCrossReferenceLibraries();
    const QByteArray list = run(RequestFor(2, folder));
    ExpectGolden(list, folder, "packages_library_names.txt");
}

TEST_F(GeneratorTest, PlainSymbolListWithoutOptions) {
    writeCrossReferenceLibraries();
    ListRequest r = RequestFor(1, folder);
    r.OptionFlags = {0, 0, 0, 0};
    r.ShowSimCode = r.UsedInPartList = false;
    const QByteArray list = run(r);
    ExpectGolden(list, folder, "symbols_plain.txt");
}

TEST_F(GeneratorTest, SamplePartListWithTheCheck) {
    for (const char* name : {"SAMPLE.PART", "SAMPLE.SYMBOL", "SAMPLE.PACKAGE"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(OXL_TEMPLATE_DIR "/LIB/") + name, folder + '/' + name));
    // One more part library whose part names a package that no library holds.
    ASSERT_TRUE(WritePartLibrary(folder + "/EXTRA.PART",
                                 {{"LM317", "TO220 " + Fields({"Regulator"}), {"VREG", "VREG"}}}));
    const QByteArray list = run(RequestFor(0, folder));
    ExpectGolden(list, folder, "sample_parts_checked.txt");
    EXPECT_TRUE(list.contains("not found in any library"));
    EXPECT_TRUE(list.contains("*** PARTS WITH MISSING PACKAGES ***"));
    EXPECT_TRUE(list.contains("*** PARTS WITH MISSING SYMBOLS ***"));
}

TEST_F(GeneratorTest, SelectedFilesOnlyVersusAllFiles) {
    writeCrossReferenceLibraries();
    const QByteArray all = run(RequestFor(0, folder));
    EXPECT_TRUE(all.contains("/A.PART") && all.contains("/B.PART"));
    const QByteArray selected = run(RequestFor(0, folder, {"B.PART"}));
    EXPECT_FALSE(selected.contains("/A.PART"));
    EXPECT_TRUE(selected.contains("/B.PART"));
    // The check still searches every symbol library, whatever is selected.
    EXPECT_TRUE(selected.contains("(S.SYMBOL)") && selected.contains("(T.SYMBOL)"));
}

TEST_F(GeneratorTest, PartsAreReferencedOncePerSymbol) {
    writeCrossReferenceLibraries();
    bool cancel = false;
    ListFile file;
    ListGenerator g(host, file, RequestFor(1, folder), cancel);
    ASSERT_EQ(g.CollectReferences(1), 0);
    QList<QByteArray> refs;
    for (const ReferenceRecord& r : g.references()) refs << r.key + '/' + TrimBlanks(r.Part);
    EXPECT_EQ(refs, (QList<QByteArray>{"SYMX/P2", "SYMX/P3", "SYMX/P1", "SYMY2/P3", "SYMZ/P4"}));
}

// The references of one library are ordered by exchanges: P1 and P2 both use SYMX, P3 uses SYMA; moving
// SYMA to the front exchanges it with P1's record, so P2's record comes before P1's, and the list shows the
// parts of SYMX in that order. The caption names each library read in lower case.
TEST_F(GeneratorTest, ReferencesOfOneLibraryFollowTheExchangeOrder) {
    ASSERT_TRUE(WritePartLibrary(
        folder + "/Mixed.PART",
        {{"P1", "SO8 One", {"SYMX"}}, {"P2", "SO8 Two", {"SYMX"}}, {"P3", "SO8 Three", {"SYMA"}}}));
    ASSERT_TRUE(WriteSymbolLibrary(folder + "/S.SYMBOL", {{"SYMA", "a"}, {"SYMX", "x"}}));
    bool cancel = false;
    ListFile file;
    ListGenerator g(host, file, RequestFor(1, folder), cancel);
    ASSERT_EQ(g.CollectReferences(1), 0);
    QList<QByteArray> refs;
    for (const ReferenceRecord& r : g.references()) refs << r.key + '/' + TrimBlanks(r.Part);
    EXPECT_EQ(refs, (QList<QByteArray>{"SYMA/P3", "SYMX/P2", "SYMX/P1"}));
    EXPECT_TRUE(host.captions.contains(QStringLiteral("Collecting references from: ") +
                                       (folder + "/Mixed.PART").toLower()))
        << host.captions.join(u'|').toStdString();

    const QByteArray list = run(RequestFor(1, folder));
    const qsizetype p1 = list.indexOf("P1 "), p2 = list.indexOf("P2 ");
    EXPECT_TRUE(p2 > 0 && p2 < p1) << list.toStdString();

    // The sort on its own: ranges of one record or none change nothing; a range sorts only inside itself.
    auto rec = [](const char* key, const char* part) {
        return ReferenceRecord{Fixed(key), Fixed(part), Fixed("L"), QByteArray(key)};
    };
    std::vector<ReferenceRecord> r = {rec("C", "1"), rec("B", "2"), rec("B", "3"), rec("A", "4")};
    auto parts = [&r] {
        QByteArray out;
        for (const ReferenceRecord& x : r) out += TrimBlanks(x.Part);
        return out;
    };
    SortReferenceRecords(r, 2, 2);
    SortReferenceRecords(r, 3, 1);
    EXPECT_EQ(parts(), "1234");
    SortReferenceRecords(r, 0, 2);
    EXPECT_EQ(parts(), "2314");  // C,B,B: the first B takes C's place, C moves on past the second
    SortReferenceRecords(r, 0, 3);
    EXPECT_EQ(parts(), "4321");  // A takes the first B's place: the B's end the other way round
}

// The sort gives exactly what the plain exchange sort gives, equal references included, over ranges of
// many sizes and few or many distinct references.
TEST(ReferenceSort, EqualsThePlainExchangeSort) {
    std::mt19937 random(2000);
    for (int round = 0; round < 400; ++round) {
        const int n = 1 + static_cast<int>(random() % 60), distinct = 1 + static_cast<int>(random() % 8);
        std::vector<ReferenceRecord> records;
        for (int k = 0; k < n; ++k) {
            const QByteArray key = "S" + QByteArray::number(static_cast<int>(random() % distinct));
            records.push_back({Fixed(key), Fixed("P" + QByteArray::number(k)), Fixed("L"), key});
        }
        const size_t lo = random() % 3 == 0 ? random() % static_cast<size_t>(n) : 0;
        const size_t hi = records.size() - 1 - (random() % 3 == 0 ? random() % (records.size() - lo) : 0);
        std::vector<ReferenceRecord> plain = records;
        for (size_t i = lo; i < hi; ++i)
            for (size_t j = i + 1; j <= hi; ++j)
                if (plain[i].key > plain[j].key) std::swap(plain[i], plain[j]);
        SortReferenceRecords(records, lo, hi);
        QList<QByteArray> got, want;
        for (size_t k = 0; k < records.size(); ++k) {
            got << records[k].key + '/' + TrimBlanks(records[k].Part);
            want << plain[k].key + '/' + TrimBlanks(plain[k].Part);
        }
        ASSERT_EQ(got, want) << "round " << round << " lo " << lo << " hi " << hi;
    }
}

TEST_F(GeneratorTest, LongNamesThatAgreeInTheirFirst45CharactersStayApart) {
    const QByteArray stem(46, 'L');
    ASSERT_TRUE(
        WritePartLibrary(folder + "/A.PART", {{"PB", "SO8 B", {stem + "B"}}, {"PA", "SO8 A", {stem + "A"}}}));
    ASSERT_TRUE(WriteSymbolLibrary(folder + "/S.SYMBOL", {{stem + "A", "a"}, {stem + "B", "b"}}));
    const QByteArray list = run(RequestFor(1, folder));
    EXPECT_FALSE(list.contains("not used"));
    EXPECT_LT(list.indexOf("PA "), list.indexOf("PB "));
}

TEST_F(GeneratorTest, DamagedLibrariesAreSkippedWithARow) {
    writeCrossReferenceLibraries();
    const QByteArray part = ReadBytes(folder + "/A.PART"), symbol = ReadBytes(folder + "/S.SYMBOL");
    auto patch = [](QByteArray b, int at, int32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
        return b;
    };
    auto dirOf = [](const QByteArray& b) {
        return static_cast<int>(static_cast<uint8_t>(b[12]) | static_cast<uint8_t>(b[13]) << 8 |
                                static_cast<uint8_t>(b[14]) << 16);
    };
    struct Case {
        const char* what;
        std::function<QByteArray(const QByteArray&)> damage;
        bool row;  // the "damaged library" row
    };
    const std::vector<Case> cases = {
        {"negative count", [&](const QByteArray& b) { return patch(b, 16, -1); }, true},
        {"directory past the end", [&](const QByteArray& b) { return patch(b, 12, b.size() + 7); }, true},
        {"position past the end", [&](const QByteArray& b) { return patch(b, dirOf(b) + 64, b.size() + 9); },
         true},
        {"name without NUL",
         [&](const QByteArray& b) { return QByteArray(b).replace(dirOf(b), 64, QByteArray(64, 'N')); }, true},
        {"zero entries", [&](const QByteArray& b) { return patch(b, 16, 0); }, false},
    };
    for (const Case& c : cases) {
        for (int kind : {0, 1}) {
            const QString damaged = folder + (kind == 0 ? "/Z.PART" : "/Z.SYMBOL");
            WriteBytes(damaged, c.damage(kind == 0 ? part : symbol));
            const QByteArray list = run(RequestFor(kind, folder));
            EXPECT_EQ(list.contains("damaged library: " + oxl::compat::toAnsi(damaged)), c.row)
                << c.what << kind;
            // The other libraries are listed, and the list is complete.
            EXPECT_TRUE(list.contains(kind == 0 ? "P2 " : "SYMX ")) << c.what << kind;
            EXPECT_TRUE(list.endsWith(ListGenerator::Rule() + "\r\n")) << c.what << kind;
            QFile::remove(damaged);
        }
    }
}

TEST_F(GeneratorTest, LibrariesWithoutEntriesGiveHeadingsAndTheRule) {
    QByteArray empty(20, '\0');
    empty.replace(0, 10, "OxlenDLL20");
    empty[12] = 20;
    WriteBytes(folder + "/EMPTY.PART", empty);
    empty.replace(0, 10, "OxlenSLL20");
    WriteBytes(folder + "/EMPTY.SYMBOL", empty);
    EXPECT_EQ(run(RequestFor(0, folder)),
              "*** PART DESCRIPTIONS IN Oxlen 2000 LIBRARIES ***\r\n\r\n" + ListGenerator::Rule() + "\r\n");
    const QByteArray symbols = run(RequestFor(1, folder));
    EXPECT_TRUE(symbols.startsWith("*** SYMBOLS IN Oxlen 2000 LIBRARIES ***\r\n\r\nSymbol Name\r\n"));
    // With the parts of each object there is no object and so no end row.
    EXPECT_TRUE(symbols.endsWith(ListGenerator::Rule() + "\r\n\r\n" + ListGenerator::Rule() + "\r\n"));
    ListRequest plain = RequestFor(1, folder);
    plain.UsedInPartList = false;
    EXPECT_TRUE(
        run(plain).endsWith(ListGenerator::Rule() + "\r\n\r\n \r\n" + ListGenerator::Rule() + "\r\n"));
}

TEST_F(GeneratorTest, CancelBeforeReadingLeavesTheTitleOnly) {
    writeCrossReferenceLibraries();
    bool cancel = false;
    host.onYield = [&cancel] { cancel = true; };
    const QString list = folder + "/list.txt";
    EXPECT_EQ(RunList(host, RequestFor(1, folder), list, cancel), 2);
    EXPECT_EQ(ReadBytes(list), "*** SYMBOLS IN Oxlen 2000 LIBRARIES ***\r\n\r\n");
}

TEST_F(GeneratorTest, CancelDuringAPartListStopsBeforeTheNextLibrary) {
    writeCrossReferenceLibraries();
    bool cancel = false;
    // The first yield comes before the reading, then one before each library.
    host.onYield = [this, &cancel] { cancel = host.yields == 3; };
    const QString list = folder + "/list.txt";
    EXPECT_EQ(RunList(host, RequestFor(0, folder), list, cancel), 2);
    const QByteArray text = ReadBytes(list);
    EXPECT_TRUE(text.contains("/A.PART"));
    EXPECT_FALSE(text.contains("/B.PART"));
}

TEST_F(GeneratorTest, AFailedWriteClosesAndDeletesTheList) {
    // A file size limit makes the disk refuse the row, as a full disk would.
    const QString path = folder + "/full.txt";
    ListFile file;
    ASSERT_TRUE(file.open(path));
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const int status = file.WriteLines({QByteArray(1 << 16, 'x')});
    // A row that fits the buffer fails when the buffer is written.
    ListFile buffered;
    const QString second = folder + "/buffered.txt";
    const bool opened = buffered.open(second);
    const int rowStatus = buffered.WriteLines({QByteArray(10000, 'y')});
    const int flushStatus = buffered.flush();
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(status, 1);
    EXPECT_FALSE(file.isOpen());
    EXPECT_FALSE(QFile::exists(path));
    ASSERT_TRUE(opened);
    EXPECT_EQ(rowStatus, 0);
    EXPECT_EQ(flushStatus, 1);
    EXPECT_FALSE(QFile::exists(second));
}

TEST_F(GeneratorTest, CountOfPartsOverTheCoveredLibraries) {
    writeCrossReferenceLibraries();
    bool cancel = false;
    ListFile none;
    EXPECT_EQ(ListGenerator(host, none, RequestFor(0, folder), cancel).CountLibraryParts(), 4);
    EXPECT_EQ(ListGenerator(host, none, RequestFor(0, folder, {"B.PART"}), cancel).CountLibraryParts(), 2);
}

// Names planted among the libraries (links to a private file or a device node, a FIFO, a device node, a
// folder) are not listed, and one planted after the list was made is refused without blocking: the count
// and the list take what is regular only.
TEST_F(GeneratorTest, PlantedLibraryNamesAreNeitherListedNorWaitedFor) {
    writeCrossReferenceLibraries();
    const QString scratch = folder + QStringLiteral("/../scratch");
    ASSERT_TRUE(QDir().mkpath(scratch));
    const ListRequest clean = RequestFor(0, folder);
    ListRequest late = clean;
    int n = 0;
    QStringList planted;
    for (const testkit::PlantedTarget& t : testkit::PlantedTargets(scratch)) {
        const QString name = QStringLiteral("P%1.PART").arg(++n);
        if (!t.plant(folder + u'/' + name)) continue;
        // A link to the private file is a regular file to a reader: listed and found damaged.
        if (QFileInfo(folder + u'/' + name).isFile()) continue;
        planted << name;
        late.files.push_back({name, false});
    }
    ASSERT_GE(planted.size(), 3);
    for (const QString& f : compat::paths::listFiles(folder, QStringLiteral("*.PART")))
        EXPECT_FALSE(planted.contains(compat::paths::fileName(f))) << f.toStdString();
    bool cancel = false;
    ListFile none;
    EXPECT_EQ(ListGenerator(host, none, late, cancel).CountLibraryParts(), 4);
    for (const QString& name : planted) {
        SCOPED_TRACE(name.toStdString());
        const LibraryDirectory dir = ReadLibraryDirectory(folder + u'/' + name);
        EXPECT_EQ(dir.status, LibraryDirectory::Unreadable);
    }
    EXPECT_EQ(testkit::PrivateFileBytes(scratch), QByteArray("precious data"));
}

}  // namespace
}  // namespace oxl::liblist::test
