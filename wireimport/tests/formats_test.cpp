// The readers of wire lists and OrCad PCB II netlists: what they take from a file and where they stop.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "wireimport/engine/formats.h"

namespace oxl::wireimport {
namespace {

QByteArray fixture(const char* name) {
    QFile f(QStringLiteral(OXL_WRIMP_DATA "/") + QString::fromLatin1(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

// Every text the user reads comes from the message table by its number; the English text is the default.
TEST(ImportErrorText, EachCodeIsLocalisedByItsMessageNumber) {
    const LocaliseFn numbered = [](const QString&, const char* number) {
        return QStringLiteral("<%1>").arg(QString::fromLatin1(number));
    };
    const struct {
        int32_t code;
        const char* text;
    } cases[] = {{ErrRead, "<3019>"},
                 {ErrInvalidRecord, "<99782>"},
                 {ErrPartLoad, "<99345>"},
                 {ErrPinInOtherNet, "<3032>"},
                 {ErrPageCorners, "<3034>"},
                 {ErrUnresolved, "<3039>\r\n<3027>"},
                 {MsgSymbolPackage, "<99350>"},
                 {MsgCreateComponent, "<99300>"},
                 {MsgReadGroup, "<99366>"},
                 {MsgCreateGate, "<99303>"},
                 {MsgReadPin, "<99371>"},
                 {MsgFindEntry, "<99346>"},
                 {MsgUnassignedPin, "<991156>"},
                 {MsgCreateNode, "<99313>"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const ImportError e{c.code, QStringLiteral("ARG"), QStringLiteral("/x/a.wrl"), 4};
        EXPECT_EQ(e.describe(numbered),
                  QString::fromLatin1(c.text) + QStringLiteral("\r\nARG\r\nFile: a.wrl, line 4"));
        EXPECT_EQ(IsImportMessage(c.code), c.code > 100);
    }
    // Without a translation the English text stands.
    EXPECT_EQ((ImportError{MsgCreateNode, QStringLiteral("U1,3"), {}, 0}.describe()),
              QStringLiteral("Can't create node: \r\nU1,3"));
}

TEST(WireListReader, ReadsEverySectionOfTheFixture) {
    WireList list;
    ImportError error;
    NameDictionary parts{{}, {QStringLiteral("R1K"), QStringLiteral("RES_1K")}};
    ASSERT_EQ(ParseWireList(fixture("demo.wrl"), QStringLiteral("demo.wrl"), {{}}, {{}}, list, error),
              RunDone)
        << error.describe().toStdString();
    EXPECT_EQ(list.project, QStringLiteral("DEMOBOARD1"));  // longer than eight characters
    ASSERT_EQ(list.sections.size(), 7u);
    const WrlSection& comps = list.sections[0];
    ASSERT_EQ(comps.components.size(), 4u);
    EXPECT_EQ(comps.components[3].name, QStringLiteral("SOT23"));
    EXPECT_TRUE(comps.components[3].packageOnly);
    EXPECT_EQ(comps.components[0].line, 3);
    const WrlSection& board = list.sections[2];
    EXPECT_EQ(board.outline.corners.size(), 4u);
    EXPECT_DOUBLE_EQ(board.outline.width, 0.01);
    EXPECT_TRUE(list.sections[3].outline.metric);
    const WrlPosition& r2 = list.sections[5].positions[0];
    EXPECT_TRUE(r2.relative);
    EXPECT_TRUE(r2.metric);
    EXPECT_DOUBLE_EQ(r2.x, 1.5);
    EXPECT_TRUE(list.sections[4].positions[0].relative);  // "B" in the header
    const WrlSection& nodes = list.sections[6];
    ASSERT_EQ(nodes.nets.size(), 5u);
    EXPECT_TRUE(nodes.nets[1].busMember);
    EXPECT_EQ(nodes.nets[1].name, QStringLiteral("OUT"));
    EXPECT_EQ(nodes.nets[1].busName, QStringLiteral("DATA"));
    EXPECT_EQ(nodes.nets[2].busIndex, 1);
    // A Tabular View line gives each of its nodes.
    ASSERT_EQ(nodes.nets[4].nodes.size(), 2u);
    EXPECT_EQ(nodes.nets[4].nodes[1].reference, QStringLiteral("R2"));
    EXPECT_EQ(nodes.nets[4].nodes[1].pin, QStringLiteral("1"));

    // Dictionaries map from the other system's name (second column) to the suite's.
    WireList mapped;
    ASSERT_EQ(ParseWireList("(PATH,X()\n(COMPONENTS\nR 1,RES_1K\n)\n)\n", {}, parts, {{}}, mapped, error),
              RunDone);
    EXPECT_EQ(mapped.sections[0].components[0].name, QStringLiteral("R1K"));
    EXPECT_EQ(mapped.sections[0].components[0].reference, QStringLiteral("R1"));  // blanks go
}

TEST(WireListReader, MalformedFilesNameTheirLine) {
    const struct {
        const char* text;
        int32_t code;
        int line;
    } cases[] = {
        {"", ErrRead, 0},
        {"(PATCH,X()\n)\n", ErrInvalidRecord, 1},
        {"(PATH,X\n)\n", ErrInvalidRecord, 1},
        {"(PATH,X()\n(PARTS\n)\n)\n", ErrSequence, 2},
        {"(PATH,X()\n(components\n)\n)\n", ErrSequence, 2},
        {"(PATH,X()\n(COMPONENTS\nU1\n)\n)\n", ErrInvalidRecord, 3},
        {"(PATH,X()\n\n(NODES\n(N1\nU1\n)\n)\n)\n", ErrInvalidRecord, 5},
        {"(PATH,X()\n(NODES\nU1,1\n)\n)\n", ErrSequence, 3},
        {"(PATH,X()\n(NODES\n(N.1\nU1,1\n)\n)\n)\n", ErrInvalidRecord, 3},
        {"(PATH,X()\n(BOARD,1\n)\n)\n", ErrInvalidRecord, 2},
        {"(PATH,X()\n(POSITIONS\nU1,1,2\n)\n)\n", ErrInvalidRecord, 3},
        {"(PATH,X()\n(COMPONENTS\nU1,7400\n)\n", ErrRead, 4},
    };
    for (const auto& c : cases) {
        WireList list;
        ImportError error;
        EXPECT_EQ(ParseWireList(c.text, QStringLiteral("/job/bad.wrl"), {{}}, {{}}, list, error), RunFailed)
            << c.text;
        EXPECT_EQ(error.code, c.code) << c.text;
        EXPECT_EQ(error.line, c.line) << c.text;
        EXPECT_TRUE(error.describe().contains(QStringLiteral("bad.wrl"))) << c.text;
    }
}

// The header's project name is read whole, at any length, so every list the suite's own export writes imports
// (a 9-letter "SPICEDEMO" was refused as an invalid record); it becomes the project's file in the job folder,
// so a path, a drive or a control character in its place makes the header invalid, never a cut name.
TEST(WireListReader, AProjectNameOfAnyLengthIsReadAndOneThatIsAPathIsRefused) {
    const struct {
        const char* header;
        const char* project;  // nullptr: refused as an invalid record, naming the reason
        const char* reason;
    } cases[] = {
        {"(PATH,ABCDEFGH()", "ABCDEFGH", nullptr},
        {"(PATH,()", "", nullptr},
        {"(PATH,A.B()", "A.B", nullptr},
        {"(PATH,ABCDEFGHI()", "ABCDEFGHI", nullptr},
        {"(PATH,SPICEDEMO()", "SPICEDEMO", nullptr},
        {"(PATH,A_PROJECT_NAME_LONGER_THAN_EIGHT()", "A_PROJECT_NAME_LONGER_THAN_EIGHT", nullptr},
        {"(PATH,../ZZ()", nullptr, "separator"},
        {"(PATH,../../../../../../escape/ESC()", nullptr, "separator"},
        {"(PATH,a\\b()", nullptr, "separator"},
        {"(PATH,..\\ZZ()", nullptr, "separator"},
        {"(PATH,..()", nullptr, "\"..\""},
        {"(PATH,C:ZZ()", nullptr, "drive"},
        {"(PATH,A\tB()", nullptr, "control"},
    };
    for (const auto& c : cases) {
        const QByteArray text = QByteArray(c.header) + "\n(COMPONENTS\nR1,RES\n)\n)\n";
        WireList list;
        ImportError error;
        const RunStatus status = ParseWireList(text, QStringLiteral("/job/h.wrl"), {{}}, {{}}, list, error);
        if (c.project) {
            EXPECT_EQ(status, RunDone) << c.header << ": " << error.describe().toStdString();
            EXPECT_EQ(list.project, QString::fromLatin1(c.project)) << c.header;
        } else {
            EXPECT_EQ(status, RunFailed) << c.header;
            EXPECT_EQ(error.code, ErrInvalidRecord) << c.header;
            EXPECT_EQ(error.line, 1) << c.header;
            EXPECT_TRUE(error.argument.contains(QLatin1String(c.reason))) << error.argument.toStdString();
        }
    }
}

// A damaged line of megabytes is quoted by its first 200 characters only: the box stays small and shows
// at once.
TEST(WireListReader, AnOffendingLineIsQuotedByItsFirst200Characters) {
    const QByteArray huge(10 << 20, 'U');
    const struct {
        const char* name;
        QByteArray text;
        bool orcad;
    } cases[] = {
        {"component line", "(PATH,X()\n(COMPONENTS\n" + huge + "\n)\n)\n", false},
        {"node line", "(PATH,X()\n(NODES\n" + huge + ",1\n)\n)\n", false},
        {"netlist word", "(\n( " + huge + "\n)\n)\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ImportError error;
        if (c.orcad) {
            OrcadNetlist net;
            ASSERT_EQ(ParseOrcadNet(c.text, QStringLiteral("bad.net"), {{}}, net, error), RunFailed);
        } else {
            WireList list;
            ASSERT_EQ(ParseWireList(c.text, QStringLiteral("/job/bad.wrl"), {{}}, {{}}, list, error),
                      RunFailed);
        }
        const QString text = error.describe();
        EXPECT_LT(text.size(), 400) << text.left(400).toStdString();
        EXPECT_TRUE(text.contains(QString(200, u'U') + QStringLiteral("...")))
            << text.left(400).toStdString();
        EXPECT_FALSE(text.contains(QString(201, u'U')));
    }
}

// A file that is no wire list, a binary one above all, is refused by its name, never by its bytes.
TEST(WireListReader, AFileThatIsNoWireListIsRefusedByItsName) {
    static const char raw[] =
        "\x7f"
        "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0>\0\x01\0\0\0\xa0\x10\nPATH\xff\xfe";
    const QByteArray binary(raw, sizeof raw - 1);
    for (const QByteArray& data : {binary, QByteArray("Dear reader,\nthis is a letter.\n")}) {
        WireList list;
        ImportError error;
        ASSERT_EQ(ParseWireList(data, QStringLiteral("/job/image.wrl"), {{}}, {{}}, list, error), RunFailed);
        const QString text = error.describe();
        EXPECT_TRUE(text.contains(QStringLiteral("image.wrl"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("not a wire list"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("ELF"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("Dear"))) << text.toStdString();
        for (const QChar c : text) EXPECT_TRUE(c.isPrint() || c == u'\r' || c == u'\n') << int(c.unicode());
    }
}

TEST(WireListReader, CancelStopsAtTheNextLineAndSmallFilesShowNoPercentage) {
    WireList list;
    ImportError error;
    std::vector<int> percents;
    QStringList texts;
    int calls = 0;
    EXPECT_EQ(ParseWireList("(PATH,X()\n(COMPONENTS\nU1, 7400\n)\n)\n", {}, {{}}, {{}}, list, error,
                            [&](int, int percent, const QString& text) {
                                percents.push_back(percent);
                                texts << text;
                                return ++calls < 3;
                            }),
              RunCancelled);
    EXPECT_EQ(calls, 3);
    // Each line is shown as read, its blanks gone.
    EXPECT_EQ(texts, (QStringList{"(PATH,X()", "(COMPONENTS", "U1,7400"}));
    for (int p : percents) EXPECT_EQ(p, -1);  // 40 bytes: no scale
    QByteArray big = "(PATH,X()\n(VALUES\n";
    for (int i = 0; i < 100; ++i) big += "R" + QByteArray::number(i) + ",1k\n";
    big += ")\n)\n";
    percents.clear();
    EXPECT_EQ(ParseWireList(big, {}, {{}}, {{}}, list, error,
                            [&](int, int p, const QString&) {
                                percents.push_back(p);
                                return true;
                            }),
              RunDone);
    EXPECT_GE(percents.back(), 95);
    EXPECT_LE(percents.back(), 100);
}

// The comma splitter, case by case: a double quote opens a quoted field only at the start of a field and
// only when a closing one follows; the character after the closing quote is the separator.
TEST(CommaSplitter, QuotesCountOnlyAtTheStartOfAField) {
    const struct {
        const char* line;
        std::vector<const char*> fields;
    } cases[] = {
        {"", {""}},
        {"a,b,", {"a", "b", ""}},     // a trailing separator: an empty last field
        {"\"x,y\",z", {"x,y", "z"}},  // a quoted field holds commas
        {"a,\"x,y\"", {"a", "x,y"}},  // quoted and last: no empty field added
        {"\"a\",", {"a"}},            // the separator after the quote ends the line
        {"\"", {"\""}},               // a line of one quote
        {"\"abc", {"\"abc"}},         // no closing quote: the rest, quote included
        {"a,\"b", {"a", "\"b"}},
        {"a,\"", {"a", "\""}},
        {"J1,JACK1/4\"", {"J1", "JACK1/4\""}},  // an inch mark inside a name
        {"JACK1/4\",X", {"JACK1/4\"", "X"}},
        {"a\"b\"c,d", {"a\"b\"c", "d"}},  // quotes inside a field are text
        {"\"\",x", {"", "x"}},
        {"\"a\"b,c", {"a", "", "c"}},  // the character after the closing quote is skipped
        {"R1,1A", {"R1", "1A"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<QString> want;
        for (const char* f : c.fields) want.push_back(QString::fromLatin1(f));
        EXPECT_EQ(SplitCsvLine(QString::fromLatin1(c.line)), want);
    }
}

TEST(NameDictionaryTest, ReadsPairsAndSkipsLinesItCannotUse) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("PARTS.OXD"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(" 7400 , SN7400N ,extra\r\nLONELY\r\n\r\n\"R,1K\",RES1K\r\n" + QByteArray(100, 'x') + ",y\r\n");
    f.close();
    NameDictionary dict{{}, {QStringLiteral("old"), QStringLiteral("OLD")}};
    ASSERT_TRUE(ReadNameDictionary(path, dict));
    ASSERT_EQ(dict.size(), 3u);  // element 0 and two pairs
    EXPECT_EQ(dict[1], std::make_pair(QStringLiteral("7400"), QStringLiteral("SN7400N")));
    EXPECT_EQ(dict[2].first, QStringLiteral("R,1K"));
    EXPECT_EQ(LookupImportName(dict, QStringLiteral("SN7400N")), QStringLiteral("7400"));
    EXPECT_EQ(LookupImportName(dict, QStringLiteral("7400")), QStringLiteral("7400"));  // not in column 2
    // A file that cannot be read leaves the dictionary as it was.
    EXPECT_FALSE(ReadNameDictionary(dir.filePath(QStringLiteral("MISSING.OXD")), dict));
    EXPECT_EQ(dict.size(), 3u);
}

TEST(OrcadReader, ReadsThePublishedFourWordForm) {
    OrcadNetlist net;
    ImportError error;
    ASSERT_EQ(ParseOrcadNet(fixture("demo.net"), QStringLiteral("demo.net"), {{}}, net, error), RunDone)
        << error.describe().toStdString();
    ASSERT_EQ(net.components.size(), 2u);
    EXPECT_EQ(net.components[0].reference, QStringLiteral("U1"));
    EXPECT_EQ(net.components[0].part, QStringLiteral("7400"));
    ASSERT_EQ(net.components[0].pins.size(), 4u);
    EXPECT_EQ(net.components[0].pins[1].net, QStringLiteral("?1"));
    EXPECT_EQ(net.components[1].pins[1].pin, QStringLiteral("A1"));
    EXPECT_EQ(net.components[1].pins[1].line, 11);

    // The suite's own export: three head words, the part twice, and words split at any run of blanks.
    ASSERT_EQ(ParseOrcadNet(
                  "({ Export from Oxlen 2000 to ORCAD/PCB II\n}\n( 7400 U2 7400\n ( 1   N1 )(2 N2)\n)\n)\n",
                  {}, {{}}, net, error),
              RunDone);
    ASSERT_EQ(net.components.size(), 1u);
    EXPECT_EQ(net.components[0].reference, QStringLiteral("U2"));
    ASSERT_EQ(net.components[0].pins.size(), 2u);
    EXPECT_EQ(net.components[0].pins[0].net, QStringLiteral("N1"));
    EXPECT_EQ(net.components[0].pins[1].pin, QStringLiteral("2"));
}

TEST(OrcadReader, MalformedNetlistsNameTheirLine) {
    const struct {
        const char* text;
        int line;
    } cases[] = {
        {"(\n( 1 DIP14 U1 7400\n ( 1 N1 )\n", 2},           // unclosed record
        {"({ comment\n( X U1 7400 )\n", 1},                 // unclosed comment
        {"(\n( 1 DIP14 U1 7400\n ( 1 N1 N2 )\n)\n)\n", 3},  // three words in a pin pair
        {"(\n( U1\n)\n)\n", 2},                             // one head word
    };
    for (const auto& c : cases) {
        OrcadNetlist net;
        ImportError error;
        EXPECT_EQ(ParseOrcadNet(c.text, QStringLiteral("bad.net"), {{}}, net, error), RunFailed) << c.text;
        EXPECT_EQ(error.line, c.line) << c.text;
        EXPECT_TRUE(error.describe().contains(QStringLiteral("bad.net, line"))) << c.text;
    }
}

}  // namespace
}  // namespace oxl::wireimport
