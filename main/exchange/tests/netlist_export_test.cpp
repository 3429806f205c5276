// The netlist exports on a design imported from the sample libraries: golden files of the three formats,
// the OrCad PCB II grammar, round trips through the wire-list import, and the exports that write no file.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <map>

#include "main/exchange/netlist_export.h"
#include "main/exchange/tests/orcad_grammar.h"
#include "main/project/compaction.h"
#include "main/project/project_helpers.h"
#include "oxlkrn/kernel.h"
#include "shared/helpers/lookups.h"
#include "wireimport/engine/importer.h"

namespace oxl::main {
namespace {

QString data(const char* name) {
    return QStringLiteral(OXL_NETLIST_DATA "/") + QString::fromLatin1(name);
}

// A file that cannot be opened reads as empty, so a missing golden file shows up as a difference
// in the comparison.
QByteArray readAll(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

using testing::CheckOrcadGrammar;

// A dictionary file's "name,mapped name" lines.
void ReadDictionaryForTest(const QString& file, NameDictionary& dictionary) {
    // Entry 0 stays blank and the names follow from index 1, the same shape the dictionary test
    // writes out by hand with its leading {}.
    dictionary = NameDictionary(1);
    for (const QByteArray& line : readAll(file).split('\n')) {
        const QList<QByteArray> f = line.trimmed().split(',');
        // Skips lines without a comma, among them the empty piece after the last line end; fields
        // past the second are ignored.
        if (f.size() >= 2)
            dictionary.push_back({QString::fromLatin1(f[0].trimmed()), QString::fromLatin1(f[1].trimmed())});
    }
}

// Runs a wire list through the importer into the kernel's database, exports that database to a
// file in a temporary folder and hands the bytes to the test. The database belongs to the kernel
// and not to the fixture, so importer, exporter and the checks all work on the same one, and a
// test's renames stay in force until it undoes them.
class NetlistExportTest : public ::testing::Test {
protected:
    NetlistExportTest() {
        options.libraries.libDir = QStringLiteral(OXL_TEMPLATE_LIB);
        // Index 0 of each library list is blank and the sample library sits at index 1.
        options.libraries.parts = {QString(), QStringLiteral("SAMPLE.PART")};
        options.libraries.symbols = {QString(), QStringLiteral("SAMPLE.SYMBOL")};
        options.libraries.packages = {QString(), QStringLiteral("SAMPLE.PACKAGE")};
        options.snapshotFolder = dir.path();
        // Lets the importer open libraries through the project's own search. The lists arrive in
        // the importer's type and are copied field by field into a LibrarySearch on each call.
        options.openLibrary = [](int32_t kind, const QString& name,
                                 const wireimport::LibrarySearchLists& lists, int32_t& library,
                                 int32_t& entry) {
            LibrarySearch search;
            search.LibDir = lists.libDir;
            search.Parts = lists.parts;
            search.Symbols = lists.symbols;
            search.Packages = lists.packages;
            // Status starts as a failure; only a 0 from OpenLibraryOfKind counts as opened.
            // Library and entry are filled either way, so the returned bool decides whether they
            // mean anything.
            int32_t status = 1, index = 0;
            QString path;
            OpenLibrary open;
            OpenLibraryOfKind(status, kind, name, search, path, index, open);
            library = open.Library;
            entry = open.Entry;
            return status == 0;
        };
    }
    // Without this the design would still be in the kernel when the next test starts.
    ~NetlistExportTest() override { DB_DiscardDataBase(); }

    void importWireList(const QString& file) {
        // A failed ASSERT leaves just this helper, not the test that called it, so the test goes
        // on with whatever the database then holds.
        const wireimport::ImportResult r = wireimport::Importer(options).importWireList(file, {{}}, {{}});
        ASSERT_EQ(r.status, wireimport::RunDone) << r.error.describe().toStdString();
    }
    void importText(const QByteArray& text) {
        const QString file = dir.filePath(QStringLiteral("in.wrl"));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        // The file is closed first so that the buffered text is on disk when the importer opens
        // it.
        f.close();
        importWireList(file);
    }

    // Writes one format (2 wire list, 3 Scicards, 4 OrCad PCB II); the file's bytes, empty when none.
    QByteArray exportTo(int mode, const QString& name, int32_t& status, NetlistExporter* with = nullptr) {
        // Without an exporter from the caller a fresh one is used and dropped, and its warnings
        // and numbering go with it. Pass one in to set dictionaries, to read Warnings or Refused
        // afterwards, or to carry the numbering into a second export.
        NetlistExporter own(run);
        NetlistExporter& e = with ? *with : own;
        // A name set by the test is kept. A blank one is filled from the database and then stays
        // with the exporter, also when it is used again.
        if (e.ProjectName.isEmpty()) e.ProjectName = QString::fromLatin1(O_GetName(DB_DataBase()));
        e.CircuitName = QStringLiteral("MAINHIER");
        const QString file = dir.filePath(name);
        // Stays -1 when the mode is none of the three, so such a call cannot pass for a good
        // export.
        status = -1;
        if (mode == 2) e.WriteWireList(status, file);
        if (mode == 3) e.WriteScicardsNetlist(status, file);
        if (mode == 4) e.WriteOrcadNetlist(status, file);
        // No file and an empty file look alike here; a test that must tell them apart asks for the
        // file itself.
        return QFile::exists(file) ? readAll(file) : QByteArray();
    }

    // With OXL_UPDATE_GOLDEN set the golden file is written instead of compared.
    static void expectGolden(const char* golden, const QByteArray& written) {
        const QString file = data(golden);
        // This branch returns before the comparison, so a run with the variable set says nothing
        // about the output: compare the rewritten files with the previous ones before keeping
        // them.
        if (qEnvironmentVariableIsSet("OXL_UPDATE_GOLDEN")) {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(written);
            return;
        }
        // Compared as std::string because gtest then prints the text and shows the lines that
        // differ.
        EXPECT_EQ(written.toStdString(), readAll(file).toStdString()) << golden;
    }

    // Every pin of every layout component with a part, and the net it lies in (layout view).
    static std::map<QString, QString> pinNets(bool withPackageOnly) {
        // Two kinds of key share the map: "R1" gives the part's name and "R1:2" the net at entry
        // 2. Two designs with equal maps therefore agree in components, parts and connections.
        std::map<QString, QString> pins;
        // N_SetNodeView hands back the view it replaces. View 1 is needed while N_FindCompEntry is
        // asked with layout component ids, and the old view is put back at the end so that the
        // caller sees no change.
        const int32_t previous = N_SetNodeView(1);
        int32_t pos = OM_GetFirst(DB_LayCompMap());
        while (const int32_t id = OM_SearchMask(DB_LayCompMap(), pos, 0, 0)) {
            KLayoutCompRecord rec;
            KSymbolRecord package;
            // A component whose record or package cannot be read is left out with all its pins.
            if (L_ReadComponent(id, rec) == 0 || S_ReadSymbol(rec.packageId, package) == 0) continue;
            if (rec.partId == 0 && !withPackageOnly) continue;
            const QString ref = QString::fromLatin1(rec.name);
            pins[ref] =
                rec.partId ? QString::fromLatin1(O_GetName(D_Device(rec.partId))) : QStringLiteral("*");
            for (int32_t e = 1; e <= package.entryCount; ++e) {
                int32_t net = 0;
                // Entries count from 1. A pin on no net gets no key, so a connection lost on the
                // way shows up as a missing entry.
                if (N_FindCompEntry(id, e, net) != 0 && net != 0)
                    pins[ref + u':' + QString::number(e)] = QString::fromLatin1(O_GetName(N_Net(net)));
            }
        }
        N_SetNodeView(previous);
        return pins;
    }

    QTemporaryDir dir;
    wireimport::ImportOptions options;
    AsciiRun run;
};

TEST_F(NetlistExportTest, GoldenFilesOfTheThreeFormats) {
    importWireList(data("export_demo.wrl"));
    // Puts the view in a known state, so that the same call after the export, which returns the
    // view it finds, tells whether the writer left it at 0.
    N_SetNodeView(0);
    int32_t status = -1;
    expectGolden("golden_plain.wrl", exportTo(2, QStringLiteral("a.wrl"), status));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(N_SetNodeView(0), 0) << "the writer restores the node view";

    NetlistExporter dict(run);
    ReadDictionaryForTest(data("parts.oxd"), dict.PartNameDictionary);
    ReadDictionaryForTest(data("packages.oxs"), dict.PackageNameDictionary);
    dict.TabularView = true;
    expectGolden("golden_dictionaries.wrl", exportTo(2, QStringLiteral("b.wrl"), status, &dict));
    EXPECT_EQ(status, 0);

    expectGolden("golden_scicards.net", exportTo(3, QStringLiteral("c.net"), status));
    EXPECT_EQ(status, 0);

    NetlistExporter orcad(run);
    ReadDictionaryForTest(data("parts.oxd"), orcad.PartNameDictionary);
    const QByteArray net = exportTo(4, QStringLiteral("d.net"), status, &orcad);
    EXPECT_EQ(status, 0);
    expectGolden("golden_orcad.net", net);
    EXPECT_EQ(CheckOrcadGrammar(net), QString());
    // A component line is "( time stamp package reference part", the part mapped through the dictionary.
    EXPECT_TRUE(net.contains("\r\n( 00000001 0805 R1 RES-1K\r\n")) << net.toStdString();
    EXPECT_TRUE(net.contains("\r\n( 00000003 DIP14 U1 SN7400N\r\n")) << net.toStdString();
    // The pins the export writes are package entry numbers.
    static const QRegularExpression pin(QStringLiteral("^ \\( (\\d+) \\S+ \\)\r$"));
    // Splitting at the line feed leaves the carriage return on each line, which is why the pattern
    // ends in one. Component lines start with the bracket itself and pass by the test for a
    // leading blank.
    int pins = 0;
    for (const QByteArray& l : net.split('\n'))
        if (l.startsWith(" (")) {
            EXPECT_TRUE(pin.match(QString::fromLatin1(l)).hasMatch()) << l.toStdString();
            ++pins;
        }
    // The loop alone would also pass on a file without any pin line; the count rules that out.
    EXPECT_EQ(pins, 20);
    // The "?" numbers go on through one opening of the window and start again with the next.
    const int32_t unconnected = orcad.UnconnectedCount;
    // Guards the next check: with no unconnected pin in the first file there would be no numbering
    // to continue. If the first file ended at ?4, the second must hold ?5.
    EXPECT_GT(unconnected, 0);
    const QByteArray again = exportTo(4, QStringLiteral("e.net"), status, &orcad);
    EXPECT_TRUE(again.contains(" ?" + QByteArray::number(unconnected + 1) + " )"));
    // A fresh opening repeats the file exactly (the time stamps are the components' ids).
    EXPECT_EQ(exportTo(4, QStringLiteral("f.net"), status), exportTo(4, QStringLiteral("g.net"), status));
    for (const QByteArray& file : {net, again}) {
        // Every line ends with CR LF.
        EXPECT_EQ(file.count("\r\n"), file.count('\n'));
    }
}

// The checker answers with an empty string for a good file and with a description of the fault
// otherwise. It has to accept files from elsewhere as well as our own, or the golden check would
// merely show that writer and checker agree.
TEST_F(NetlistExportTest, TheGrammarCheckerTakesTheFormOtherToolsWrite) {
    EXPECT_EQ(CheckOrcadGrammar(readAll(QStringLiteral(OXL_WRIMP_DATA "/demo.net"))), QString());
    EXPECT_EQ(CheckOrcadGrammar("( { a comment\r\n  over lines\r\n}\r\n( 1A2B3C4D DIP14 U1 7400\r\n"
                                "  ( 1 ?1 )\r\n)\r\n)\r\n"),
              QString());
    // A table of faults it must find.
    const struct {
        const char* text;
        // A piece of the checker's message, enough to show that it stopped for the intended
        // reason. In the third row, for instance, the time stamp is gone and three words remain
        // where four are due.
        const char* fault;
    } bad[] = {
        {"(\r\n( 00000001 DIP14 U1 7400\r\n ( 1 A )\r\n)\r\n", "unclosed"},
        {"(\r\n( 00000001 DIP14 U1 7400\r\n ( 1 A )\r\n)\r\n)\r\nmore\r\n", "the last line"},
        {"(\r\n( DIP14 U1 7400\r\n ( 1 A )\r\n)\r\n)\r\n", "four words"},
        {"(\r\n( 00000001 DIP{14 U1 7400\r\n ( 1 A )\r\n)\r\n)\r\n", "blank or bracket"},
        {"({ comment\r\n(not allowed\r\n}\r\n)\r\n", "comment line"},
        {"(\r\n( 00000001 DIP14 U1 7400\r\n ( 1 A B )\r\n)\r\n)\r\n", "pin line"},
    };
    for (const auto& c : bad)
        EXPECT_TRUE(CheckOrcadGrammar(c.text).contains(QLatin1String(c.fault))) << c.text;
}

TEST_F(NetlistExportTest, ExportedFilesImportBackPinByPin) {
    importWireList(data("export_demo.wrl"));
    // Both maps are taken before the first import back, as the imports work on the same kernel
    // database.
    const std::map<QString, QString> all = pinNets(true), withParts = pinNets(false);
    int32_t status = -1;
    exportTo(2, QStringLiteral("trip.wrl"), status);
    ASSERT_EQ(status, 0);
    // No dictionary is set, so the part names go out unchanged and can be compared after the
    // import.
    NetlistExporter orcad(run);
    exportTo(4, QStringLiteral("trip.net"), status, &orcad);
    ASSERT_EQ(status, 0);

    importWireList(dir.filePath(QStringLiteral("trip.wrl")));
    EXPECT_EQ(pinNets(true), all);
    // 0 is the answer for a bus that was found, so the variable starts at 1 and cannot pass by
    // itself.
    int32_t found = 1, bus = 0;
    shared::FindBusByName(found, bus, QStringLiteral("DATA"));
    EXPECT_EQ(found, 0) << "the bus member net comes back with its bus";

    const wireimport::ImportResult r =
        wireimport::Importer(options).importOrcadNet(dir.filePath(QStringLiteral("trip.net")), {{}});
    ASSERT_EQ(r.status, wireimport::RunDone) << r.error.describe().toStdString();
    // The map of the result includes components without a part, yet it must equal the one taken
    // without them: the OrCad file is expected to drop those components.
    EXPECT_EQ(pinNets(true), withParts);
}

TEST_F(NetlistExportTest, TabularViewWritesRowsOfTen) {
    QByteArray text = "(PATH,TAB()\r\n(COMPONENTS\r\n";
    for (int i = 1; i <= 12; ++i) text += "R" + QByteArray::number(i) + ",R1K\r\n";
    text += ")\r\n(NODES\r\n(BIG\r\n";
    // Gives 23 pins: n = 0 is R1,1, n = 1 is R1,2, n = 2 is R2,1, and n = 22 ends at R12,1.
    for (int n = 0; n < 23; ++n)
        text += "R" + QByteArray::number(n / 2 + 1) + ',' + QByteArray::number(n % 2 + 1) + "\r\n";
    text += ")\r\n(EMPTY\r\n)\r\n)\r\n),TAB\r\n";
    importText(text);
    NetlistExporter e(run);
    e.TabularView = true;
    int32_t status = -1;
    const QList<QByteArray> lines = exportTo(2, QStringLiteral("tab.wrl"), status, &e).split('\n');
    ASSERT_EQ(status, 0);
    const int big = int(lines.indexOf("(BIG\r"));
    // indexOf gives -1 for a missing line, and the checks below would then look at the wrong
    // lines, so the test stops here.
    ASSERT_GT(big, 0);
    // Tabs stand between pins, so a full row of ten has nine. The 23 pins fill rows of ten, ten
    // and three, the last with two tabs.
    EXPECT_EQ(lines[big + 1].count('\t'), 9);
    EXPECT_EQ(lines[big + 2].count('\t'), 9);
    EXPECT_EQ(lines[big + 3].count('\t'), 2);
    EXPECT_EQ(lines[big + 4], ")\r");
    EXPECT_TRUE(lines[big + 1].startsWith("R1,1\tR1,2\tR2,1"));
}

TEST_F(NetlistExportTest, EmptyDesignWritesTheFramesOfEachFormat) {
    std::string circuit = "MAINHIER", page = "MAINPAGE";
    ASSERT_NE(DB_CreateDataBase("EMPTY", circuit, page), 0);
    // No import has run in this test, so it picks the current circuit itself. The name EMPTY in
    // the expected wire list is the database's, taken over by exportTo.
    DB_SetCurHier(OM_FindName(DB_HierarchyMap(), "MAINHIER"));
    int32_t status = -1;
    EXPECT_EQ(exportTo(2, QStringLiteral("e.wrl"), status),
              "(PATH,EMPTY()\r\n(COMPONENTS\r\n)\r\n(VALUES\r\n)\r\n(NODES\r\n)\r\n),EMPTY\r\n");
    EXPECT_EQ(exportTo(3, QStringLiteral("e.net"), status),
              "PARTS LIST\r\n \r\nEOS\r\n \r\nNETS LIST\r\n \r\nEOS\r\n \r\n");
    EXPECT_EQ(exportTo(4, QStringLiteral("o.net"), status),
              "({ Export from Oxlen 2000 to ORCAD/PCB II\r\n}\r\n)\r\n");
}

// Names the format cannot carry, Cancel and a folder that cannot hold the file: no file, the reason listed.
TEST_F(NetlistExportTest, ExportsThatWriteNoFile) {
    importWireList(data("export_demo.wrl"));
    int32_t status = -1;
    int32_t pos = OM_GetFirst(DB_LayCompMap());
    const int32_t first = OM_SearchMask(DB_LayCompMap(), pos, 0, 0);
    // Copies the name before the first rename, so that it can be put back later.
    const QByteArray kept = O_GetName(L_Component(first));

    struct Case {
        const char* name;
        int mode;
        // 0 for a file written, perhaps with warnings, and 1 for a refusal; the cancel runs below
        // add 2.
        int32_t status;
        bool file;
        const char* listed;  // in Refused (no file) or Warnings (file)
    };
    // The same name can pass in one format and fail in another. A blank draws just a warning in
    // the wire list but stops the OrCad export, where blanks separate the words of a component
    // line. RESISTOR_NUMBER_1 has 17 characters, two over the limit.
    const Case cases[] = {
        {"R,1", 2, 1, false, "holds \",\""},
        {"R 1", 2, 0, true, "holds blanks"},
        {"RESISTOR_NUMBER_1", 2, 0, true, "longer than 15"},
        {"R(1", 4, 1, false, "parenthesis"},
        {"R 1", 4, 1, false, "blank"},
        {"R{1}", 4, 1, false, "brace"},
    };
    for (const Case& c : cases) {
        O_Rename(L_Component(first), c.name);
        NetlistExporter e(run);
        const QString file = QStringLiteral("case.out");
        // The cases share one file name, so a file left by the case before would look like the
        // output of this one.
        QFile::remove(dir.filePath(file));
        exportTo(c.mode, file, status, &e);
        EXPECT_EQ(status, c.status) << c.name;
        EXPECT_EQ(QFile::exists(dir.filePath(file)), c.file) << c.name;
        const QStringList& listed = c.file ? e.Warnings : e.Refused;
        EXPECT_TRUE(listed.join(u'\n').contains(QLatin1String(c.listed)))
            << c.name << listed.join(u'\n').toStdString();
        EXPECT_TRUE(listed.join(u'\n').contains(QLatin1String(c.name))) << c.name;
    }
    // The last case leaves a name that OrCad refuses with status 1; it has to go before the cancel
    // runs, which expect 2.
    O_Rename(L_Component(first), kept.constData());

    // Cancel: the writer stops before its next line and deletes what it wrote.
    for (int mode : {2, 3, 4}) {
        // The flag sits in the run that the exporters share, so it is cleared again at the end of
        // each pass; otherwise the exports further down would be cancelled too.
        run.Cancel = true;
        exportTo(mode, QStringLiteral("cancel.out"), status);
        EXPECT_EQ(status, 2);
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("cancel.out"))));
        run.Cancel = false;
    }
    // A folder that cannot be made: the failure is reported and no file appears.
    QFile blocker(dir.filePath(QStringLiteral("notafolder")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    // A plain file now has the name the folder would need, so the folder cannot be made.
    blocker.close();
    NetlistExporter e(run);
    exportTo(2, QStringLiteral("notafolder/x.wrl"), status, &e);
    EXPECT_EQ(status, 1);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("notafolder/x.wrl"))));
    EXPECT_TRUE(e.Refused.join(u'\n').contains(QLatin1String("Can't create/write to file: ")));
}

TEST_F(NetlistExportTest, RefusalsAndWarningsAreInTheUsersLanguage) {
    importWireList(data("export_demo.wrl"));
    int32_t pos = OM_GetFirst(DB_LayCompMap());
    const int32_t first = OM_SearchMask(DB_LayCompMap(), pos, 0, 0);
    const QByteArray kept = O_GetName(L_Component(first));
    // Every text by its message number, so the test sees which one was asked for.
    const auto numbers = [](const char*, const char* number) {
        return u'[' + QString::fromLatin1(number).trimmed() + u']';
    };
    const struct {
        const char* name;
        int mode;
        bool refused;
        // The whole line as listed: the number of the leading text, the name in quotes, then the
        // number of the reason. "[991528] \"R,1\"[991522]" puts reason 991522 after the name R,1.
        const char* listed;
    } cases[] = {
        {"R,1", 2, true, "[991528] \"R,1\"[991522]"},
        {"R 1", 2, false, "[991528] \"R 1\"[991523]"},
        {"RESISTOR_NUMBER_1", 2, false, "[991528] \"RESISTOR_NUMBER_1\"[991524]"},
        {"R(1", 4, true, "[991528] \"R(1\"[991526]"},
    };
    int32_t status = -1;
    for (const auto& c : cases) {
        O_Rename(L_Component(first), c.name);
        NetlistExporter e(run);
        e.Message = numbers;
        exportTo(c.mode, QStringLiteral("lang.out"), status, &e);
        const QStringList& listed = c.refused ? e.Refused : e.Warnings;
        // Here contains is asked of the list, so one entry must match in full, not just in part.
        EXPECT_TRUE(listed.contains(QString::fromLatin1(c.listed)))
            << c.name << listed.join(u'|').toStdString();
    }
    O_Rename(L_Component(first), kept.constData());
    NetlistExporter e(run);
    e.Message = numbers;
    // Has to be set before the export, since exportTo fills the name from the database only when
    // it is blank. The project name has its own leading text, 10116.
    e.ProjectName = QStringLiteral("LONGPROJECT");
    exportTo(2, QStringLiteral("long.wrl"), status, &e);
    EXPECT_TRUE(e.Warnings.contains(QStringLiteral("[10116] \"LONGPROJECT\"[991525]")))
        << e.Warnings.join(u'|').toStdString();
}

TEST_F(NetlistExportTest, ThePartDictionaryMapsByItsFirstEntryAndKeepsUnknownNames) {
    importWireList(data("export_demo.wrl"));
    int32_t status = -1;
    NetlistExporter e(run);
    // A name with blanks around it still matches; the first of two entries of one name wins; "7400" has none.
    e.PartNameDictionary = {
        {}, {"  R1K ", "WRONG"}, {"R1K", "RES-1K"}, {"R1K", "SECOND"}, {"C100N", "CAP-100N"}};
    const QString file = QString::fromLatin1(exportTo(2, QStringLiteral("m.wrl"), status, &e));
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(file.contains(QStringLiteral("R1,RES-1K"))) << file.toStdString();
    EXPECT_TRUE(file.contains(QStringLiteral("C1,CAP-100N"))) << file.toStdString();
    // A part without an entry is written under its own name.
    EXPECT_TRUE(file.contains(QStringLiteral("U1,7400"))) << file.toStdString();
    EXPECT_FALSE(file.contains(QStringLiteral("SECOND")));
    EXPECT_FALSE(file.contains(QStringLiteral("WRONG")));
}

}  // namespace
}  // namespace oxl::main
