// Imports into the design database with the sample libraries: new projects from a wire list and from an
// OrCad PCB II netlist, appending, and the open project kept whole when an import fails.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <functional>

#include "main/project/compaction.h"
#include "oxlkrn/kernel.h"
#include "shared/helpers/lookups.h"
#include "wireimport/engine/importer.h"

namespace oxl::wireimport {
namespace {

QString data(const char* name) {
    return QStringLiteral(OXL_WRIMP_DATA "/") + QString::fromLatin1(name);
}

class ImporterTest : public ::testing::Test {
protected:
    ImporterTest() {
        options.libraries.libDir = QStringLiteral(OXL_TEMPLATE_LIB);
        options.libraries.parts = {QString(), QStringLiteral("SAMPLE.PART")};
        options.libraries.symbols = {QString(), QStringLiteral("SAMPLE.SYMBOL")};
        options.libraries.packages = {QString(), QStringLiteral("SAMPLE.PACKAGE")};
        options.snapshotFolder = dir.path();
        options.openLibrary = [](int32_t kind, const QString& name, const LibrarySearchLists& lists,
                                 int32_t& library, int32_t& entry) {
            main::LibrarySearch search;
            search.LibDir = lists.libDir;
            search.Parts = lists.parts;
            search.Symbols = lists.symbols;
            search.Packages = lists.packages;
            int32_t status = 1, index = 0;
            QString path;
            main::OpenLibrary open;
            main::OpenLibraryOfKind(status, kind, name, search, path, index, open);
            library = open.Library;
            entry = open.Entry;
            return status == 0;
        };
    }
    ~ImporterTest() override { DB_DiscardDataBase(); }

    static int32_t layout(const char* name) {
        int32_t status = 1, id = 0;
        shared::FindComponentByName(status, 1, id, QString::fromLatin1(name));
        return status == 0 ? id : 0;
    }
    static int32_t schematic(const char* name) {
        int32_t status = 1, id = 0;
        shared::FindComponentByName(status, 0, id, QString::fromLatin1(name));
        return status == 0 ? id : 0;
    }
    static int32_t net(const char* name) {
        int32_t status = 1, id = 0;
        shared::FindNetByName(status, id, QString::fromLatin1(name));
        return status == 0 ? id : 0;
    }
    // The net holding the entry in a view (0 schematic, 1 layout).
    static QString netOf(int32_t view, int32_t component, int32_t entry) {
        N_SetNodeView(view);
        int32_t n = 0;
        const int32_t node = N_FindCompEntry(component, entry, n);
        N_SetNodeView(0);
        return node ? QString::fromLatin1(O_GetName(N_Net(n))) : QString();
    }
    static QString name(int32_t object) {
        return object ? QString::fromLatin1(O_GetName(object)) : QString();
    }

    // A list of the test's own written into the temporary folder under name; its path.
    QString writeList(const QString& name, const QByteArray& text) {
        QFile f(dir.path() + u'/' + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << name.toStdString();
        f.write(text);
        return f.fileName();
    }

    QTemporaryDir dir;
    ImportOptions options;
};

// A list a UTF-8 editor wrote keeps its letters, as a Windows-1252 one does: the project is "Prüf" and its
// net "TÜR", never "PrÃ¼f".
TEST_F(ImporterTest, AUtf8WireListKeepsItsLettersAsAWindows1252OneDoes) {
    const QByteArray body =
        "(COMPONENTS\r\nR9,R100K\r\n)\r\n(NODES\r\n(T\xc3\x9cR\r\nR9,2\r\n)\r\n)\r\n)\r\n";
    const QByteArray utf8 =
        "(PATH,Pr\xc3\xbc"
        "f()\r\n" +
        body;
    const QByteArray ansi = QByteArray(
                                "(PATH,Pr\xfc"
                                "f()\r\n" +
                                body)
                                .replace("T\xc3\x9cR", "T\xdcR");
    for (const QByteArray& text : {utf8, ansi}) {
        const ImportResult r =
            Importer(options).importWireList(writeList(QStringLiteral("list.wrl"), text), {{}}, {{}});
        ASSERT_EQ(r.status, RunDone) << r.error.describe().toStdString();
        EXPECT_EQ(r.project, QStringLiteral("Pr\u00fcf"));
        EXPECT_EQ(QByteArray(O_GetName(DB_DataBase())).trimmed(), QByteArray("Pr\xfc"
                                                                             "f"));
        EXPECT_NE(net("T\xdcR"), 0) << text.toStdString();
    }
}

TEST_F(ImporterTest, WireListBuildsANewProjectFromTheSampleLibraries) {
    Importer importer(options);
    const ImportResult r = importer.importWireList(data("demo.wrl"), {{}}, {{}});
    ASSERT_EQ(r.status, RunDone) << r.error.describe().toStdString();
    EXPECT_EQ(name(DB_DataBase()), QStringLiteral("DEMOBOARD1"));
    EXPECT_EQ(name(OM_Object(DB_HierarchyMap(), DB_CurHier())), QStringLiteral("MAINHIER"));

    // Components with their parts and packages; the 7400 has one gate per group.
    const int32_t u1 = layout("U1"), j1 = layout("J1");
    ASSERT_NE(u1, 0);
    ASSERT_NE(j1, 0);
    KLayoutCompRecord rec;
    ASSERT_NE(L_ReadComponent(u1, rec), 0);
    EXPECT_EQ(name(D_Device(rec.partId)), QStringLiteral("7400"));
    EXPECT_EQ(name(S_Symbol(rec.packageId)), QStringLiteral("DIP14"));
    EXPECT_GT(rec.partId, 0);
    EXPECT_GT(rec.packageId, 0);
    EXPECT_EQ(rec.gateSlots, 4);
    for (const char* gate : {"U1/1", "U1/2", "U1/3", "U1/4"}) EXPECT_NE(schematic(gate), 0) << gate;
    KComponentRecord gate2;
    ASSERT_NE(C_ReadComponent(schematic("U1/2"), gate2), 0);
    EXPECT_EQ(gate2.gate, 2);
    EXPECT_EQ(gate2.layoutCompId, u1);
    // Texts: the gate's name and its description (part name and group), the layout component's name.
    auto textOf = [](int32_t array, int32_t role) {
        const int32_t index = OA_SearchMask(array, 1, role);
        KItemRecord item;
        return index && I_ReadItem(OA_Object(array, index), item) && item.text
                   ? QString::fromLatin1(item.text)
                   : QString();
    };
    EXPECT_EQ(textOf(C_CompTextArray(schematic("U1/2")), 2), QStringLiteral("U1"));
    EXPECT_EQ(textOf(C_CompTextArray(schematic("U1/2")), 4), QStringLiteral("7400,B"));
    EXPECT_EQ(textOf(L_CompTextArray(u1), 2), QStringLiteral("U1"));
    // Pin texts: gate 2 holds pins 4, 5 and 6 of the package, linked to its symbol's entries 1 to 3.
    const int32_t texts = C_CompTextArray(schematic("U1/2"));
    QStringList pins;
    for (int32_t entry = 1; entry <= 3; ++entry) {
        const int32_t index = IA_SearchMaskLink(texts, 1, 16, entry);
        KItemRecord item;
        pins << (index && I_ReadItem(OA_Object(texts, index), item) ? QString::fromLatin1(item.text)
                                                                    : QString());
    }
    EXPECT_EQ(pins, (QStringList{"4", "5", "6"}));
    KLayoutCompRecord jrec;
    L_ReadComponent(j1, jrec);
    EXPECT_EQ(jrec.partId, 0);
    EXPECT_EQ(name(S_Symbol(jrec.packageId)), QStringLiteral("SOT23"));

    // Nets on both views; pin 1 of the 7400 lies in gate 1, pin 6 in gate 2.
    EXPECT_EQ(netOf(1, u1, 1), QStringLiteral("IN1"));
    EXPECT_EQ(netOf(0, schematic("U1/1"), 1), QStringLiteral("IN1"));
    EXPECT_EQ(netOf(1, u1, 6), QStringLiteral("OUT2"));
    EXPECT_NE(netOf(0, schematic("U1/2"), 3), QString());
    EXPECT_EQ(netOf(1, j1, 1), QStringLiteral("OUT"));
    EXPECT_EQ(netOf(1, layout("R2"), 1), QStringLiteral("IN2"));  // the second node of a Tabular View line
    // Supply net, buses.
    KNetRecord vcc;
    ASSERT_NE(N_ReadNet(net("SPLVCC"), vcc), 0);
    EXPECT_EQ(vcc.status & 7, 7);
    int32_t status = 1, bus = 0;
    shared::FindBusByName(status, bus, QStringLiteral("DATA"));
    ASSERT_EQ(status, 0);
    EXPECT_EQ(N_ReadBusMember(bus, 0), net("OUT"));
    EXPECT_EQ(N_ReadBusMember(bus, 1), net("OUT2"));

    // Positions: "B" relative to the board origin (0,0 here), inches; R2 relative, metric, 180 degrees.
    L_ReadComponent(u1, rec);
    EXPECT_EQ(rec.x, 2540000);
    EXPECT_EQ(rec.y, 2540000);
    EXPECT_EQ(rec.angle, 90000);
    KLayoutCompRecord r2;
    L_ReadComponent(layout("R2"), r2);
    EXPECT_EQ(r2.x, 150000);
    EXPECT_EQ(r2.y, 200000);
    EXPECT_EQ(r2.angle, 180000);
    // Board outline: four corners and the closing record; page outline of three junctions.
    KTraceRecord board;
    ASSERT_NE(T_ReadTrace(-1, board), 0);
    EXPECT_EQ(board.recordCount, 5);
    KTracePointRecord corner;
    ASSERT_NE(T_ReadRecord(-1, 1, corner), 0);
    EXPECT_EQ(corner.width, 25400);
    KBranchRecord outline;
    ASSERT_NE(B_ReadBranch(-DB_CurPage() - 100, outline), 0);
    EXPECT_EQ(outline.recordCount, 4);
    EXPECT_TRUE(r.log.empty()) << r.log.front().describe().toStdString();

    // Saved and reopened, the design is the same.
    const QByteArray path = (dir.path() + QStringLiteral("/demo.opb")).toLocal8Bit();
    ASSERT_NE(DB_SaveDataBase(path.constData()), 0);
    DB_DiscardDataBase();
    ASSERT_NE(DB_LoadDataBase(path.constData()), 0);
    EXPECT_EQ(netOf(1, layout("U1"), 14), QStringLiteral("SPLVCC"));
    EXPECT_NE(schematic("U1/4"), 0);
}

TEST_F(ImporterTest, AppendKeepsTheOpenProjectAndAddsTheNewObjects) {
    Importer importer(options);
    ASSERT_EQ(importer.importWireList(data("demo.wrl"), {{}}, {{}}).status, RunDone);
    const int32_t u1 = layout("U1"), in1 = net("IN1");
    const int32_t nets = OM_GetCount(DB_NetMap());
    const QString list = writeList(
        QStringLiteral("more.wrl"),
        "(PATH,OTHER()\r\n(COMPONENTS\r\nU1,7404\r\nR9,R100K\r\n)\r\n(NODES\r\n(IN1\r\nR9,2\r\n)\r\n("
        "NEW\r\nR9,1\r\n)\r\n)\r\n)\r\n");
    ImportOptions appendOptions = options;
    appendOptions.append = true;
    const ImportResult r = Importer(appendOptions).importWireList(list, {{}}, {{}});
    ASSERT_EQ(r.status, RunDone) << r.error.describe().toStdString();
    EXPECT_EQ(name(DB_DataBase()), QStringLiteral("DEMOBOARD1"));
    EXPECT_EQ(layout("U1"), u1);  // not created again
    KLayoutCompRecord rec;
    L_ReadComponent(u1, rec);
    EXPECT_EQ(name(D_Device(rec.partId)), QStringLiteral("7400"));
    EXPECT_EQ(net("IN1"), in1);
    EXPECT_EQ(netOf(1, layout("R9"), 2), QStringLiteral("IN1"));
    EXPECT_EQ(netOf(1, u1, 1), QStringLiteral("IN1"));
    EXPECT_EQ(OM_GetCount(DB_NetMap()), nets + 1);
    EXPECT_TRUE(r.log.empty());  // an existing net is no error when appending
}

TEST_F(ImporterTest, OrcadNetlistImportsWithUnconnectedAndGridNamedPins) {
    const ImportResult r = Importer(options).importOrcadNet(data("demo.net"), {{}});
    ASSERT_EQ(r.status, RunDone) << r.error.describe().toStdString();
    EXPECT_EQ(name(DB_DataBase()), QStringLiteral("demo"));
    const int32_t u1 = layout("U1"), r1 = layout("R1");
    ASSERT_NE(u1, 0);
    ASSERT_NE(r1, 0);
    EXPECT_EQ(netOf(1, u1, 1), QStringLiteral("IN1"));
    EXPECT_EQ(netOf(1, r1, 1), QStringLiteral("IN1"));
    EXPECT_EQ(netOf(1, u1, 2), QString());  // "?1"
    EXPECT_EQ(netOf(1, u1, 14), QStringLiteral("VCC"));
    // "A1" names no entry of a package without grid labels: logged with its line, the import goes on.
    EXPECT_EQ(netOf(1, r1, 2), QString());
    ASSERT_EQ(r.log.size(), 1u);
    EXPECT_EQ(r.log[0].code, ErrUnknownPin);
    EXPECT_EQ(r.log[0].line, 11);
}

// A netlist pin that names no entry of its component's package ("0", "A1" on a package without grid labels,
// a grid label no entry stands at) is logged with the file and its line, and the import goes on to connect
// the rest; a grid pin that is an entry connects. Keeps out a connection dropped while the import says done
// with an empty log.
TEST_F(ImporterTest, ANetlistPinThatNamesNoEntryIsLoggedWithItsLineAndTheImportGoesOn) {
    // A grid-labelled package and a part on it, in libraries of the test's own beside the samples.
    std::string circuit = "MAINHIER", page = "MAINPAGE";
    ASSERT_NE(DB_CreateDataBase("GRIDLIB", circuit, page), 0);
    const int32_t bga = S_CreateSymbol(0, "BGA4");
    ASSERT_NE(bga, 0);
    O_Mask(S_Symbol(bga), 2, -1);
    OA_Add(S_SymbolItemArray(bga), I_MakeText(0, 0, 0, 60, 60, "BGA,2,A,B", 4, 34, 1));
    for (int row = 1; row <= 2; ++row)
        for (int col = 1; col <= 2; ++col)
            ASSERT_NE(
                S_InsertEntry(bga, (row - 1) * 2 + col, (col - 1) * 100000, 100000 - (row - 1) * 100000), 0);
    const int32_t part = D_CreateDevice(0, "BGAPART", "U", "BGA4 grid part");
    ASSERT_NE(part, 0);
    const QString packages = dir.filePath(QStringLiteral("GRID.PACKAGE")),
                  parts = dir.filePath(QStringLiteral("GRID.PART"));
    const auto store = [](const QString& path, const char* signature, int32_t id, const char* name,
                          bool isPart) {
        const int32_t lib = E_OpenLibrary(QFile::encodeName(path).constData(), signature, -1);
        if (lib <= 0) return false;
        const int32_t w = E_OpenLibToWrite(lib, name);
        const bool stored =
            w > 0 && (isPart ? D_SaveDevice(id, w) : S_SaveSymbol(id, w)) != 0 && E_CloseLibWrite(lib) != 0;
        E_CloseLibrary(lib);
        return stored;
    };
    ASSERT_TRUE(store(packages, "OxlenSLL20", bga, "BGA4", false));
    ASSERT_TRUE(store(parts, "OxlenDLL20", part, "BGAPART", true));
    const OpenLibraryFn samples = options.openLibrary;
    options.openLibrary = [&](int32_t kind, const QString& name, const LibrarySearchLists& lists,
                              int32_t& library, int32_t& entry) {
        const QString own = name == u"BGA4" && kind == 2      ? packages
                            : name == u"BGAPART" && kind == 0 ? parts
                                                              : QString();
        if (own.isEmpty()) return samples(kind, name, lists, library, entry);
        library =
            E_OpenLibrary(QFile::encodeName(own).constData(), kind == 0 ? "OxlenDLL20" : "OxlenSLL20", 0);
        entry = library > 0 ? E_OpenLibToRead(library, name.toLatin1().constData()) : 0;
        return library > 0 && entry > 0;
    };
    const QString file = writeList(QStringLiteral("pins.net"),
                                   "({ pins that name no entry\r\n"  // 1
                                   "}\r\n"                           // 2
                                   "( 00000001 0805 R1 R1K\r\n"      // 3
                                   " ( 1 IN1 )\r\n"                  // 4
                                   " ( 0 IN1 )\r\n"                  // 5
                                   " ( A1 VCC )\r\n"                 // 6
                                   " ( 2 VCC )\r\n"                  // 7
                                   ")\r\n"                           // 8
                                   "( 00000002 BGA4 U1 BGAPART\r\n"  // 9
                                   " ( B2 IN1 )\r\n"                 // 10
                                   " ( C1 VCC )\r\n"                 // 11
                                   " ( A1 VCC )\r\n"                 // 12
                                   ")\r\n"
                                   ")\r\n");
    const ImportResult r = Importer(options).importOrcadNet(file, {{}});
    ASSERT_EQ(r.status, RunDone) << r.error.describe().toStdString();
    const int32_t r1 = layout("R1"), u1 = layout("U1");
    ASSERT_NE(r1, 0);
    ASSERT_NE(u1, 0);
    EXPECT_EQ(netOf(1, r1, 1), QStringLiteral("IN1"));
    EXPECT_EQ(netOf(1, r1, 2), QStringLiteral("VCC"));  // the line after the logged ones
    EXPECT_EQ(netOf(1, u1, 4), QStringLiteral("IN1"));  // "B2"
    EXPECT_EQ(netOf(1, u1, 1), QStringLiteral("VCC"));  // "A1" is an entry of the grid package
    const struct {
        int line;
        const char* argument;
    } logged[] = {{5, "R1:0 IN1"}, {6, "R1:A1 VCC"}, {11, "U1:C1 VCC"}};
    ASSERT_EQ(r.log.size(), std::size(logged));
    for (size_t i = 0; i < std::size(logged); ++i) {
        SCOPED_TRACE(logged[i].argument);
        EXPECT_EQ(r.log[i].code, ErrUnknownPin);
        EXPECT_EQ(r.log[i].line, logged[i].line);
        EXPECT_EQ(r.log[i].argument, QString::fromLatin1(logged[i].argument));
        EXPECT_TRUE(
            r.log[i].describe().contains(QStringLiteral("File: pins.net, line %1").arg(logged[i].line)))
            << r.log[i].describe().toStdString();
    }
}

// A netlist's file name names the project and its file in the job folder: a name that is a path ("a\\b",
// a drive, a line break) is refused with why before the open project is touched, never cut to its last
// piece. Keeps out "a\\b.NET" imported as project "b".
TEST_F(ImporterTest, ANetlistFileNamedAsAPathIsRefusedNeverCut) {
    ASSERT_EQ(Importer(options).importWireList(data("demo.wrl"), {{}}, {{}}).status, RunDone);
    const int32_t comps = OM_GetCount(DB_LayCompMap());
    const QByteArray net = [] {
        QFile f(data("demo.net"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    ASSERT_FALSE(net.isEmpty());
    const struct {
        const char* file;
        const char* reason;  // nullptr: imported under the project name
        const char* project;
    } cases[] = {
        {"a\\b.NET", "folder separator", nullptr},
        {"C:ZZ.NET", "drive", nullptr},
        {"line\nbreak.NET", "control character", nullptr},
        {"Board.v2.NET", nullptr, "Board"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString file = writeList(QString::fromLatin1(c.file), net);
        ASSERT_TRUE(QFile::exists(file));
        const ImportResult r = Importer(options).importOrcadNet(file, {{}});
        if (c.project) {
            ASSERT_EQ(r.status, RunDone) << r.error.describe().toStdString();
            EXPECT_EQ(name(DB_DataBase()), QString::fromLatin1(c.project));
            ASSERT_EQ(Importer(options).importWireList(data("demo.wrl"), {{}}, {{}}).status, RunDone);
            continue;
        }
        EXPECT_EQ(r.status, RunFailed);
        EXPECT_EQ(r.error.code, ErrCreateDatabase);
        EXPECT_TRUE(r.error.argument.contains(QLatin1String(c.reason))) << r.error.argument.toStdString();
        EXPECT_EQ(name(DB_DataBase()), QStringLiteral("DEMOBOARD1"));
        EXPECT_EQ(OM_GetCount(DB_LayCompMap()), comps);
    }
}

TEST_F(ImporterTest, FailuresBringTheOpenProjectBackWhole) {
    ASSERT_EQ(Importer(options).importWireList(data("demo.wrl"), {{}}, {{}}).status, RunDone);
    const int32_t comps = OM_GetCount(DB_LayCompMap()), nets = OM_GetCount(DB_NetMap());
    // A failure brings the open project back and leaves the changed counter as it was.
    const int32_t unchanged = 0;
    E_MemCopy(E_SysTable(18), &unchanged, 4);
    auto changed = [] {
        int32_t v = 0;
        E_MemCopy(&v, E_SysTable(18), 4);
        return v != 0;
    };
    const struct {
        const char* text;
        bool append;
        int32_t code;
        int line;
    } cases[] = {
        {"(PATH,X()\n(COMPONENTS\nU7,NOSUCHPART\n)\n)\n", false, ErrUnresolved, 3},
        {"(PATH,X()\n(COMPONENTS\nU7,NOSUCHPART\n)\n)\n", true, ErrUnresolved, 3},
        {"(PATH,X()\n(NODES\n(B1.3.BUSX\n)\n(B2.3.BUSX\n)\n)\n)\n", true, ErrBusMemberExists, 5},
        {"(PATH,X()\n(COMPONENTS\nU7,7400\n)\n", false, ErrRead, 4},
        {"(PATH,X()\n(SECTION\n)\n", false, ErrSequence, 2},
    };
    for (const auto& c : cases) {
        const QString list = writeList(QStringLiteral("bad.wrl"), c.text);
        ImportOptions o = options;
        o.append = c.append;
        const ImportResult r = Importer(o).importWireList(list, {{}}, {{}});
        EXPECT_EQ(r.status, RunFailed) << c.text;
        EXPECT_EQ(r.error.code, c.code) << c.text;
        EXPECT_EQ(r.error.line, c.line) << c.text;
        EXPECT_EQ(name(DB_DataBase()), QStringLiteral("DEMOBOARD1")) << c.text;
        EXPECT_EQ(OM_GetCount(DB_LayCompMap()), comps) << c.text;
        EXPECT_EQ(OM_GetCount(DB_NetMap()), nets) << c.text;
        EXPECT_EQ(netOf(1, layout("U1"), 1), QStringLiteral("IN1")) << c.text;
        EXPECT_FALSE(changed()) << c.text;
    }
    // Cancel during the read: nothing changes either.
    const ImportResult r = Importer(options).importWireList(
        data("demo.wrl"), {{}}, {{}}, [](int line, int, const QString&) { return line < 10; });
    EXPECT_EQ(r.status, RunCancelled);
    EXPECT_EQ(name(DB_DataBase()), QStringLiteral("DEMOBOARD1"));
    // Cancel while the design is built (the build asks without a percentage), append mode included.
    for (bool append : {false, true}) {
        ImportOptions o = options;
        o.append = append;
        const ImportResult b = Importer(o).importWireList(
            data("demo.wrl"), {{}}, {{}}, [](int, int percent, const QString&) { return percent >= 0; });
        EXPECT_EQ(b.status, RunCancelled);
        EXPECT_TRUE(b.restored);
        EXPECT_EQ(name(DB_DataBase()), QStringLiteral("DEMOBOARD1"));
        EXPECT_EQ(OM_GetCount(DB_LayCompMap()), comps);
        EXPECT_EQ(OM_GetCount(DB_NetMap()), nets);
        EXPECT_FALSE(changed());
    }
    // A finished import is a design no file holds yet.
    ASSERT_EQ(Importer(options).importWireList(data("demo.wrl"), {{}}, {{}}).status, RunDone);
    EXPECT_TRUE(changed());
}

// In a netlist a pin past its package or given twice, also within one net, stops the import; the project
// that was open comes back.
TEST_F(ImporterTest, TheBuildTellsItsStepsAndListsUnresolvedReferencesInTheUsersLanguage) {
    // Every text by its message number, so the test sees which one was asked for.
    options.localise = [](const QString&, const char* number) {
        return u'[' + QString::fromLatin1(number).trimmed() + u']';
    };
    QStringList steps;
    const LineProgress record = [&](int line, int, const QString& text) {
        if (line == 0 && !text.isEmpty()) steps << text;
        return true;
    };
    ASSERT_EQ(Importer(options).importWireList(data("demo.wrl"), {{}}, {{}}, record).status, RunDone);
    EXPECT_EQ(steps, (QStringList{"[3015]", "[3017]"}));

    const QString list = writeList(QStringLiteral("unresolved.wrl"),
                                   "(PATH,X()\n(COMPONENTS\nU7,NOSUCHPART\nU8,*DIP99\n)\n)\n");
    steps.clear();
    const ImportResult r = Importer(options).importWireList(list, {{}}, {{}}, record);
    EXPECT_EQ(r.status, RunFailed);
    EXPECT_EQ(steps, QStringList{"[3015]"}) << "nothing is created";
    ASSERT_EQ(r.unresolved.size(), 2);
    EXPECT_TRUE(r.unresolved[0].startsWith(QStringLiteral("U7             \t[3018]NOSUCHPART")))
        << r.unresolved[0].toStdString();
    EXPECT_TRUE(r.unresolved[1].startsWith(QStringLiteral("U8             \t[3038]DIP99")))
        << r.unresolved[1].toStdString();
}

TEST_F(ImporterTest, ANetlistPinPastThePackageOrGivenTwiceStopsTheImport) {
    const struct {
        const char* pins;
        int32_t code;
        const char* argument;
    } cases[] = {
        {" ( 3 OUT )\r\n ( 3 OUT )\r\n", ErrPinInOtherNet, "U1:3 OUT (also in: OUT)"},
        // A Windows-1252 list: the net the kernel holds is named as the list names it.
        {" ( 3 N\x80\x31 )\r\n ( 3 N\x80\x31 )\r\n", ErrPinInOtherNet, "U1:3 N\u20ac1 (also in: N\u20ac1)"},
        {" ( 15 OUT )\r\n", ErrPinPastPackage, "U1:15 OUT"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        std::string circuit = "MAINHIER", page = "MAINPAGE";
        ASSERT_NE(DB_CreateDataBase("KEPT", circuit, page), 0);
        const QString list = writeList(
            QStringLiteral("twice.net"),
            QByteArray("({ test\r\n}\r\n( 00000001 DIP14 U1 7400\r\n ( 1 IN1 )\r\n") + c.pins + ")\r\n)\r\n");
        const ImportResult r = Importer(options).importOrcadNet(list, {{}});
        EXPECT_EQ(r.status, RunFailed);
        EXPECT_EQ(r.error.code, c.code);
        EXPECT_EQ(r.error.argument, QString::fromUtf8(c.argument));
        EXPECT_TRUE(r.log.empty());
        EXPECT_EQ(name(DB_DataBase()), QStringLiteral("KEPT"));
    }
}

// A pin that no group of its part holds and that is no supply pin: the node stays on the layout, and
// the import says so (logged and shown at once) without stopping.
// A gate made for a node line goes into the slot a gate taken off the component left empty, not after it.
TEST_F(ImporterTest, AGateMadeForANodeTakesTheEmptySlotOfItsComponent) {
    ASSERT_EQ(Importer(options).importWireList(data("demo.wrl"), {{}}, {{}}).status, RunDone);
    const int32_t u1 = layout("U1");
    ASSERT_NE(u1, 0);
    ASSERT_EQ(L_GetSchCompId(u1, 2), schematic("U1/2"));
    ASSERT_NE(OM_Delete(DB_SchCompMap(), schematic("U1/2")), 0);
    ASSERT_NE(L_ChangeSchCompId(u1, 2, 0), 0);
    const QString list =
        writeList(QStringLiteral("gate.wrl"),
                  "(PATH,OTHER()\r\n(COMPONENTS\r\n)\r\n(NODES\r\n(N7\r\nU1,4\r\n)\r\n)\r\n)\r\n");
    ImportOptions o = options;
    o.append = true;
    const ImportResult r = Importer(o).importWireList(list, {{}}, {{}});
    ASSERT_EQ(r.status, RunDone) << r.error.describe().toStdString();
    const int32_t gate = schematic("U1/2");
    ASSERT_NE(gate, 0);
    KLayoutCompRecord rec;
    ASSERT_NE(L_ReadComponent(u1, rec), 0);
    EXPECT_EQ(rec.gateSlots, 4);
    EXPECT_EQ(L_GetSchCompId(u1, 2), gate);
    EXPECT_EQ(netOf(0, gate, 1), QStringLiteral("N7"));
}

TEST_F(ImporterTest, APinNoGroupHoldsGivesTheUnassignedPinMessageAndALayoutOnlyNode) {
    ASSERT_EQ(Importer(options).importWireList(data("demo.wrl"), {{}}, {{}}).status, RunDone);
    // A one-gate NAND on the 14-pin package: pins 1 to 3 in its group, 14 a supply pin, the rest free.
    const int32_t part = D_CreateDevice(0, "NANDONE", "U", "DIP14 Single NAND");
    ASSERT_NE(part, 0);
    ASSERT_NE(D_AddPin(D_SupplyPinArray(part), 14, "VCC"), 0);
    const int32_t group = D_AddGroup(part, "A", "NAND2");
    ASSERT_NE(group, 0);
    KLayoutCompRecord u1;
    ASSERT_NE(L_ReadComponent(layout("U1"), u1), 0);  // the 7400: its group A names NAND2's pins
    KPinRecord pin;
    for (int32_t i = 1; D_ReadPin(D_GroupPinArray(u1.partId, 1), i, pin) != 0; ++i)
        ASSERT_NE(D_AddPin(D_GroupPinArray(part, group), pin.number, pin.name), 0);
    ASSERT_EQ(D_SearchPinNo(D_GroupPinArray(part, group), 3), 3);
    const QString list =
        writeList(QStringLiteral("free.wrl"),
                  "(PATH,OTHER()\r\n(COMPONENTS\r\nU9,NANDONE\r\n)\r\n(NODES\r\n(N1\r\nU9,1\r\nU9,5\r\n)\r\n"
                  "(N2\r\nU9,14\r\nU9,9\r\nJ1,2\r\n)\r\n)\r\n)\r\n");
    ImportOptions o = options;
    o.append = true;
    std::vector<ImportError> shown;
    o.showMessage = [&](const ImportError& m) { shown.push_back(m); };
    const ImportResult r = Importer(o).importWireList(list, {{}}, {{}});
    ASSERT_EQ(r.status, RunDone) << r.error.describe().toStdString();
    const int32_t u9 = layout("U9");
    ASSERT_NE(u9, 0);
    const struct {
        int32_t pin;
        const char* net;
        bool message;  // no group holds it, no supply pin
        int line;
        bool gate;  // on the schematic too
    } pins[] = {{1, "N1", false, 7, true},
                {5, "N1", true, 8, false},
                {14, "N2", false, 11, false},
                {9, "N2", true, 12, false}};
    std::vector<ImportError> expected;
    for (const auto& c : pins) {
        SCOPED_TRACE(c.pin);
        EXPECT_EQ(netOf(1, u9, c.pin), QString::fromLatin1(c.net));
        if (c.message)
            expected.push_back(ImportError{MsgUnassignedPin,
                                           QStringLiteral("NANDONE Comp: U9, %1").arg(c.pin), list, c.line});
    }
    EXPECT_NE(schematic("U9/1"), 0) << "the grouped pin has no gate";
    auto same = [](const std::vector<ImportError>& a, const std::vector<ImportError>& b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i].code != b[i].code || a[i].argument != b[i].argument || a[i].line != b[i].line)
                return false;
        return true;
    };
    EXPECT_TRUE(same(r.log, expected)) << r.log.size();
    EXPECT_TRUE(same(shown, expected)) << shown.size();
    for (const ImportError& e : r.log)
        EXPECT_TRUE(
            e.describe().startsWith(QLatin1String("Schematic entry for this Pin is unassigned in Part:")))
            << e.describe().toStdString();
}

// A part pin whose name no entry of its group's symbol bears gets no pin text: the import tells it at once
// with the symbol and the pin, and goes on.
TEST_F(ImporterTest, APartPinTheSymbolHasNoEntryForIsToldAtOnceAndTheGateIsStillMade) {
    ASSERT_EQ(Importer(options).importWireList(data("demo.wrl"), {{}}, {{}}).status, RunDone);
    const int32_t part = D_CreateDevice(0, "NANDODD", "U", "DIP14 Odd NAND");
    ASSERT_NE(part, 0);
    const int32_t group = D_AddGroup(part, "A", "NAND2");
    ASSERT_NE(group, 0);
    KLayoutCompRecord u1;
    ASSERT_NE(L_ReadComponent(layout("U1"), u1), 0);  // the 7400: its group A names NAND2's pins
    KPinRecord pin;
    ASSERT_NE(D_ReadPin(D_GroupPinArray(u1.partId, 1), 1, pin), 0);
    ASSERT_NE(D_AddPin(D_GroupPinArray(part, group), pin.number, pin.name), 0);
    ASSERT_NE(D_AddPin(D_GroupPinArray(part, group), 2, "NOSUCH"), 0);
    const QString list = writeList(
        QStringLiteral("odd.wrl"),
        "(PATH,OTHER()\r\n(COMPONENTS\r\nU8,NANDODD\r\n)\r\n(NODES\r\n(N8\r\nU8,1\r\n)\r\n)\r\n)\r\n");
    ImportOptions o = options;
    o.append = true;
    std::vector<ImportError> shown;
    o.showMessage = [&](const ImportError& m) { shown.push_back(m); };
    const ImportResult r = Importer(o).importWireList(list, {{}}, {{}});
    ASSERT_EQ(r.status, RunDone) << r.error.describe().toStdString();
    EXPECT_NE(schematic("U8/1"), 0);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].code, MsgFindEntry);
    EXPECT_EQ(shown[0].argument, QStringLiteral("NAND2/NOSUCH"));
    EXPECT_TRUE(shown[0].describe().startsWith(QLatin1String("Can't find entry in Symbol: \r\nNAND2/NOSUCH")))
        << shown[0].describe().toStdString();
    EXPECT_TRUE(r.log.empty()) << "an import message goes to no log";
}

// Appending onto a project whose library has a grid-labelled package; problems that let the import go on
// are logged with their lines.
TEST_F(ImporterTest, GridPinsDecodeAndPlacementProblemsAreLoggedWithTheirLines) {
    std::string circuit = "MAINHIER", page = "MAINPAGE";
    ASSERT_NE(DB_CreateDataBase("GRID", circuit, page), 0);
    const int32_t bga = S_CreateSymbol(0, "BGA12");
    ASSERT_NE(bga, 0);
    O_Mask(S_Symbol(bga), 2, -1);
    OA_Add(S_SymbolItemArray(bga), I_MakeText(0, 0, 0, 60, 60, "BGA,4,A,B,C", 4, 34, 1));
    for (int row = 1; row <= 3; ++row)
        for (int col = 1; col <= 4; ++col)
            ASSERT_NE(
                S_InsertEntry(bga, (row - 1) * 4 + col, (col - 1) * 100000, 200000 - (row - 1) * 100000), 0);
    // A pin text is a grid label and column where the package has them and an entry stands there; else the
    // number it begins with.
    const int32_t plain = S_CreateSymbol(0, "PLAIN3");
    ASSERT_NE(plain, 0);
    for (int e = 1; e <= 3; ++e) ASSERT_NE(S_InsertEntry(plain, e, e * 100000, 0), 0);
    const struct {
        int32_t package;
        const char* pin;
        int32_t entry;
    } pins[] = {
        {bga, "B3", 7},   {bga, "C1", 9},   {bga, "3B", 7},    {bga, "D1", 0},     {bga, "12", 12},
        {bga, "12X", 12}, {bga, "B9", 0},   {plain, "1A", 1},  {plain, "12X", 12}, {plain, "2", 2},
        {plain, " 3", 3}, {plain, "X1", 0}, {plain, "2.5", 2}, {plain, "3.5", 4},  {plain, "", 0},
    };
    for (const auto& c : pins) {
        SCOPED_TRACE(c.pin);
        EXPECT_EQ(PinToEntryNumber(c.package, QString::fromLatin1(c.pin)), c.entry);
    }

    const QString list = writeList(QStringLiteral("grid.wrl"),
                                   "(PATH,GRID()\n"
                                   "(COMPONENTS\nJ5,*BGA12\nJ6,*BGA12\n)\n"               // lines 2-5
                                   "(BOARD,0.01,0.02\n0,0\n1,1\n)\n"                      // 6-9: two corners
                                   "(POSITIONS\nJ5,1,1,400\nJ6,100,0,0\nJ7,1,1,0\n)\n"    // 10-14
                                   "(NODES\n(N1\nJ5,B3\nJ6,Z9\nJ6,13\nJ7,1\n)\n)\n)\n");  // 15-22
    ImportOptions o = options;
    o.append = true;
    std::vector<ImportError> shown;
    o.showError = [&](const ImportError& e) { shown.push_back(e); };
    const ImportResult r = Importer(o).importWireList(list, {{}}, {{}});
    ASSERT_EQ(r.status, RunDone) << r.error.describe().toStdString();
    EXPECT_EQ(netOf(1, layout("J5"), 7), QStringLiteral("N1"));
    EXPECT_EQ(T_Trace(-1), 0);  // fewer than three corners: no outline
    // The board and positions sections tell their problems at once, the nets section logs its own.
    const std::vector<std::pair<int32_t, int>> told = {
        {ErrBoardCorners, 6}, {ErrRotation, 11}, {ErrCoordinates, 12}, {ErrNoComponent, 13}};
    const std::vector<std::pair<int32_t, int>> logged = {
        {ErrUnknownPin, 18}, {ErrPinPastPackage, 19}, {ErrNoComponent, 20}};
    auto same = [](const std::vector<ImportError>& got, const std::vector<std::pair<int32_t, int>>& want) {
        if (got.size() != want.size()) return false;
        for (size_t i = 0; i < want.size(); ++i)
            if (got[i].code != want[i].first || got[i].line != want[i].second) return false;
        return true;
    };
    EXPECT_TRUE(same(shown, told)) << shown.size();
    EXPECT_TRUE(same(r.log, logged)) << r.log.size();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown[0].argument, QStringLiteral("Less than 3 corners"));
    KLayoutCompRecord j5;
    L_ReadComponent(layout("J5"), j5);
    EXPECT_EQ(j5.angle, 0);  // the rotated line was skipped
}

// The texts of each gate follow the packaging preferences: on or off, fixed sizes, font texts, the
// description's content, a separate group text and the pin text's content.
TEST_F(ImporterTest, GateTextsFollowThePackagingPreferences) {
    auto textOf = [](int32_t sch, int32_t role, KItemRecord& item) {
        const int32_t array = C_CompTextArray(sch);
        const int32_t index = OA_SearchMask(array, 1, role);
        return index != 0 && I_ReadItem(OA_Object(array, index), item) != 0;
    };
    auto pinTexts = [](int32_t sch) {
        QStringList pins;
        const int32_t array = C_CompTextArray(sch);
        for (int32_t entry = 1; entry <= 3; ++entry) {
            const int32_t index = IA_SearchMaskLink(array, 1, 16, entry);
            KItemRecord item;
            pins << (index && I_ReadItem(OA_Object(array, index), item) ? QString::fromLatin1(item.text)
                                                                        : QString());
        }
        return pins;
    };
    // The user's text size record 3 comes in with the settings, before the texts are made.
    int calls = 0;
    options.putSettings = [&calls] {
        ++calls;
        int32_t record[3] = {50800, 50800, 2540};
        std::memcpy(DB_TextSizeTable() + 3 * 12, record, sizeof record);
    };
    struct Case {
        const char* what;
        std::function<void(PackagingOptions&)> set;
        std::function<void(int32_t gate)> check;
    };
    const Case cases[] = {
        {"name text off", [](PackagingOptions& p) { p.name.on = false; },
         [&](int32_t gate) {
             KItemRecord item;
             EXPECT_FALSE(textOf(gate, 2, item));
         }},
        {"fixed size and a font",
         [](PackagingOptions& p) {
             p.name.fixedSize = true;
             p.name.sizeIndex = 3;
             p.name.font = QStringLiteral("Arial");
             p.name.charset = 2;
         },
         [&](int32_t gate) {
             KItemRecord item;
             ASSERT_TRUE(textOf(gate, 2, item));
             EXPECT_EQ(item.kind, 8);
             EXPECT_STREQ(item.text, "U1");
             EXPECT_STREQ(item.fontName, "Arial");
             EXPECT_EQ(item.style2, 2);
             EXPECT_EQ(item.style1, 33);
             EXPECT_EQ(item.k1, 50800);
             EXPECT_EQ(item.width, 2540);
         }},
        {"description of the group name alone", [](PackagingOptions& p) { p.partName = false; },
         [&](int32_t gate) {
             KItemRecord item;
             ASSERT_TRUE(textOf(gate, 4, item));
             EXPECT_STREQ(item.text, "B");
         }},
        {"description with field 1 and a separate group text",
         [](PackagingOptions& p) {
             p.field1 = true;
             p.groupName = false;
             p.separateGroup = true;
         },
         [&](int32_t gate) {
             KItemRecord description, group;
             ASSERT_TRUE(textOf(gate, 4, description));
             EXPECT_STREQ(description.text, "7400,Quad two-input NAND gate");
             ASSERT_TRUE(textOf(gate, 8, group));
             EXPECT_STREQ(group.text, "B");
             EXPECT_EQ(group.attribute & 136, 136);
         }},
        {"pin texts by the part's pin name", [](PackagingOptions& p) { p.pinContent = 1; },
         [&](int32_t gate) {
             EXPECT_EQ(pinTexts(gate), (QStringList{"A", "B", "Y"}));
         }},
        {"pin texts with both names", [](PackagingOptions& p) { p.pinContent = 2; },
         [&](int32_t gate) {
             EXPECT_EQ(pinTexts(gate), (QStringList{"4 A", "5 B", "6 Y"}));
         }},
        {"pin texts off", [](PackagingOptions& p) { p.pin.on = false; },
         [&](int32_t gate) {
             EXPECT_EQ(pinTexts(gate), (QStringList{"", "", ""}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        options.packaging = PackagingOptions();
        c.set(options.packaging);
        calls = 0;
        const ImportResult r = Importer(options).importWireList(data("demo.wrl"), {{}}, {{}});
        ASSERT_EQ(r.status, RunDone) << r.error.describe().toStdString();
        EXPECT_EQ(calls, 1);
        const int32_t gate = schematic("U1/2");
        ASSERT_NE(gate, 0);
        c.check(gate);
    }
    // A failed import with no project open leaves an empty project with the user's settings.
    DB_DiscardDataBase();
    calls = 0;
    QFile bad(dir.filePath(QStringLiteral("bad.wrl")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("(PATH,BAD()\r\n(COMPONENTS\r\nU1,NOSUCHPART\r\n)\r\n)\r\n");
    bad.close();
    EXPECT_EQ(Importer(options).importWireList(bad.fileName(), {{}}, {{}}).status, RunFailed);
    EXPECT_STREQ(O_GetName(DB_DataBase()), "Untitled");
    EXPECT_GE(calls, 1);
    int32_t record[3] = {0, 0, 0};
    std::memcpy(record, DB_TextSizeTable() + 3 * 12, sizeof record);
    EXPECT_EQ(record[0], 50800);
}

}  // namespace
}  // namespace oxl::wireimport
