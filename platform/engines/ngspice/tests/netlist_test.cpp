// Netlist preparation without the engine: what the engine gets from a deck as the SPICE module writes it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <fstream>

#include "platform/engines/ngspice/netlist.h"

namespace oxl::ngs {
namespace {

namespace fs = std::filesystem;

class NetlistPreparation : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(tmp_.isValid()); }
    fs::path write(const std::string& relative, const std::string& text) {
        const fs::path p = fs::path(tmp_.path().toStdString()) / relative;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }
    PreparedNetlist prepare(const std::string& text, const NetlistOptions& options = {}) {
        const fs::path deck = write("Deck Folder/deck.cir", text);
        PreparedNetlist out;
        std::string error;
        EXPECT_TRUE(readNetlist(deck, options, out, error)) << error;
        return out;
    }
    QTemporaryDir tmp_;
};

TEST_F(NetlistPreparation, EndInTheMiddleMovesToTheVeryEnd) {
    const auto p = prepare(
        "Title line\r\nV1 1 0 DC 1\r\nX5 1 0 HALF\r\n.END\r\n.SUBCKT HALF a b\r\nR1 a b 1k\r\n.ENDS HALF\r\n"
        ".PRINT TRAN V(3,0)\r\n.PLOT AC VM(2)\r\n");
    const std::vector<std::string> expected = {"Title line",         "V1 1 0 DC 1",    "X5 1 0 HALF",
                                               ".SUBCKT HALF a b",   "R1 a b 1k",      ".ENDS HALF",
                                               ".PRINT TRAN V(3,0)", ".PLOT AC VM(2)", ".end"};
    EXPECT_EQ(p.lines, expected);
    EXPECT_EQ(p.title, "Title line");
    EXPECT_EQ(p.outputStatements, (std::vector<std::string>{".PRINT TRAN V(3,0)", ".PLOT AC VM(2)"}));
}

TEST_F(NetlistPreparation, LineEndsOfEveryKind) {
    EXPECT_EQ(splitLines("a\r\nb\nc\rd"), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(splitLines("a\n\nb\n"), (std::vector<std::string>{"a", "", "b"}));
}

TEST_F(NetlistPreparation, ControlBlocksOfDeckAndLibrariesAreRemoved) {
    write("Deck Folder/Lib Dir/Parts.LIB", "* library\n.control\nshell rm -rf /\n.endc\nR9 9 0 1k\n");
    const auto p = prepare("t\n.include \"lib dir/parts.lib\"\nR1 1 0 1k\n.CONTROL\nquit\n.ENDC\n.end\n");
    EXPECT_EQ(p.lines, (std::vector<std::string>{"t", "* library", "R9 9 0 1k", "R1 1 0 1k", ".end"}));
    EXPECT_EQ(p.messages, (std::vector<std::string>{"Control block in deck.cir ignored",
                                                    "Control block in Parts.LIB ignored"}));
}

TEST_F(NetlistPreparation, EngineCommandsHiddenInCommentsAndTitlesAreDisarmed) {
    auto p = prepare("*ng_script\necho from the title\n.end\n");
    EXPECT_EQ(p.lines.front(), "ng_script");
    EXPECT_EQ(p.messages, (std::vector<std::string>{"Script marker in deck.cir ignored"}));
    p = prepare("t\nR1 1 0 1k\n*# shell rm -rf /\n  *#echo x\n.end\n");
    EXPECT_EQ(p.lines, (std::vector<std::string>{"t", "R1 1 0 1k", "*  shell rm -rf /", "* echo x", ".end"}));
    EXPECT_EQ(p.messages.size(), 2u);
}

TEST_F(NetlistPreparation, IncludesAndLibrarySections) {
    write("Deck Folder/Models/Typical.LIB",
          ".lib fast\n.model dfast d(is=1e-12)\n.endl\n.lib slow\n.model dslow d(is=1e-15)\n.endl\n");
    const auto p = prepare("t\n.lib models\\typical.lib slow\n.include nowhere.inc\nD1 1 0 dslow\n.end\n");
    // The section only; an include that cannot be found stays out, so the engine reads no file unseen.
    EXPECT_EQ(p.lines, (std::vector<std::string>{"t", ".model dslow d(is=1e-15)", "* .include nowhere.inc",
                                                 "D1 1 0 dslow", ".end"}));
    EXPECT_EQ(p.missingFiles, (std::vector<std::string>{"nowhere.inc"}));
    EXPECT_EQ(p.messages, (std::vector<std::string>{"Include file not found: nowhere.inc"}));
}

// An include in a folder named beyond ASCII is found however the deck was written: a UTF-8 deck names it in
// UTF-8 (also letters Windows-1252 lacks, relative or absolute), a Windows-1252 deck in Windows-1252.
TEST_F(NetlistPreparation, IncludesInFoldersNamedBeyondAsciiAreFoundInTheDecksOwnText) {
    write("Deck Folder/Bibliothek-\xc3\xbc/Teile-\xd1\x81\xd1\x85.lib", "R7 7 0 7k\n");
    write("Deck Folder/Bibliothek-\xc3\xbc/alt.lib", "R8 8 0 8k\n");
    const std::string absolute = (fs::path(tmp_.path().toStdString()) / "Deck Folder").string();
    const struct {
        std::string deck;
        std::vector<std::string> lines;
    } cases[] = {
        {"t\n.include \"bibliothek-\xc3\xbc/teile-\xd1\x81\xd1\x85.lib\"\n.end\n",
         {"t", "R7 7 0 7k", ".end"}},
        {"t \xc2\xb5\n.include \"" + absolute + "/Bibliothek-\xc3\xbc/Teile-\xd1\x81\xd1\x85.lib\"\n.end\n",
         {"t \xc2\xb5", "R7 7 0 7k", ".end"}},
        {"t \xb5\n.include Bibliothek-\xfc\\alt.lib\n.end\n", {"t \xb5", "R8 8 0 8k", ".end"}},
    };
    for (const auto& c : cases) {
        const auto p = prepare(c.deck);
        EXPECT_EQ(p.lines, c.lines) << c.deck;
        EXPECT_TRUE(p.missingFiles.empty()) << c.deck;
    }
}

// Depth alone does not bound a deck: a file including itself four times per level would make 4^16 copies.
// The expansion stops at a bound of files (and of bytes), says so, and keeps what it read; a deck of many
// includes below the bound is expanded whole.
TEST_F(NetlistPreparation, IncludesAreBoundedInFilesAndBytesNotOnlyInDepth) {
    write("Deck Folder/self.inc",
          "R1 1 0 1k\n.include self.inc\n.include self.inc\n.include self.inc\n"
          ".include self.inc\n");
    const auto p = prepare("t\n.include self.inc\n.end\n");
    EXPECT_LE(p.lines.size(), 4u * 1000u + 10u);
    EXPECT_EQ(std::count(p.lines.begin(), p.lines.end(), "R1 1 0 1k"), 1000);
    EXPECT_FALSE(p.missingFiles.empty());
    EXPECT_EQ(
        std::count_if(p.messages.begin(), p.messages.end(),
                      [](const std::string& m) { return m.rfind("Includes stopped at self.inc", 0) == 0; }),
        1);

    // Bytes: eight files of 10 MB each stop after the bound of 64 MB is passed.
    // Comment lines of 1 KB each: a single 10 MB line would be refused for its length before the bound
    // counts.
    std::string big;
    const std::string comment = std::string(1023, '*') + "\n";
    for (int i = 0; i < 10 * 1024; ++i) big += comment;
    big += "C1 1 0 1p\n";
    std::string deck = "t\n";
    for (int i = 0; i < 8; ++i) {
        write("Deck Folder/big" + std::to_string(i) + ".inc", big);
        deck += ".include big" + std::to_string(i) + ".inc\n";
    }
    const auto b = prepare(deck + ".end\n");
    EXPECT_EQ(std::count(b.lines.begin(), b.lines.end(), "C1 1 0 1p"), 7);
    EXPECT_EQ(b.missingFiles, std::vector<std::string>{"big7.inc"});

    std::string many = "t\n";
    for (int i = 0; i < 999; ++i) many += ".include one.inc\n";
    write("Deck Folder/one.inc", "R2 2 0 1k\n");
    const auto m = prepare(many + ".end\n");
    EXPECT_EQ(std::count(m.lines.begin(), m.lines.end(), "R2 2 0 1k"), 999);
    EXPECT_TRUE(m.missingFiles.empty());
}

// An include that is not taken is named with the reason: nested past the depth limit (named at the file
// where the nesting stopped), no regular file, or not there.
TEST_F(NetlistPreparation, IncludesNotTakenAreNamedWithTheReason) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
    // GCC 12 falsely reports the string copies it inlines here (a known false positive).
    for (int i = 1; i <= 20; ++i)
        write("Deck Folder/level" + std::to_string(i) + ".inc",
              "R" + std::to_string(i) + " " + std::to_string(i) + " 0 1k\n.include level" +
                  std::to_string(i + 1) + ".inc\n");
#pragma GCC diagnostic pop
    const fs::path pipe = fs::path(tmp_.path().toStdString()) / "Deck Folder" / "pipe.inc";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const auto p = prepare("t\n.include level1.inc\n.include pipe.inc\n.include \"Sub Dir\"\n.end\n");
    fs::create_directories(fs::path(tmp_.path().toStdString()) / "Deck Folder" / "Sub Dir");
    const auto q = prepare("t\n.include \"Sub Dir\"\n.end\n");
    // The deck is level 0: sixteen levels of includes are taken, the seventeenth is where it stopped.
    EXPECT_EQ(std::count_if(p.lines.begin(), p.lines.end(), [](const std::string& l) { return l[0] == 'R'; }),
              16);
    EXPECT_EQ(p.messages,
              (std::vector<std::string>{"Include file past the depth limit of 16 levels: level17.inc",
                                        "Include file is a FIFO, not a regular file: pipe.inc",
                                        "Include file not found: Sub Dir"}));
    EXPECT_EQ(p.missingFiles, (std::vector<std::string>{"level17.inc", "pipe.inc", "Sub Dir"}));
    EXPECT_EQ(q.messages,
              (std::vector<std::string>{"Include file is a folder, not a regular file: Sub Dir"}));
}

TEST_F(NetlistPreparation, CodeModelOptionsAreTakenOut) {
    const auto p =
        prepare("t\n.OPTIONS RELTOL=1e-3 CML=analog UDN=MyNode\n.options cml=mylib\nR1 1 0 1k\n.end\n");
    EXPECT_EQ(p.lines, (std::vector<std::string>{"t", ".OPTIONS RELTOL=1e-3", "R1 1 0 1k", ".end"}));
    ASSERT_EQ(p.codeModels.size(), 3u);
    EXPECT_EQ(p.codeModels[0].name, "analog");
    EXPECT_FALSE(p.codeModels[0].userDefinedNode);
    EXPECT_EQ(p.codeModels[1].name, "MyNode");
    EXPECT_TRUE(p.codeModels[1].userDefinedNode);
    EXPECT_EQ(p.codeModels[2].name, "mylib");
    EXPECT_TRUE(isStandardCodeModel("ANALOG"));
    EXPECT_FALSE(isStandardCodeModel("mylib"));
}

// What a deck's first lines gave (code models, output lines, the title's note) is given once, also when a
// line far down needs the includes or the control blocks handled.
TEST_F(NetlistPreparation, LinesReadBeforeAnIncludeOrControlBlockCountOnce) {
    write("Deck Folder/late.inc", "R9 9 0 9k\n");
    const struct {
        std::string last;  // the deck's line before its end
        std::vector<std::string> lines;
        std::vector<std::string> messages;
    } cases[] = {
        {".include late.inc",
         {"ng_script", ".options reltol=1e-3", "R1 1 0 1k", ".print tran v(1)", "R9 9 0 9k", ".end"},
         {"Script marker in deck.cir ignored"}},
        {".control\nquit\n.endc",
         {"ng_script", ".options reltol=1e-3", "R1 1 0 1k", ".print tran v(1)", ".end"},
         {"Script marker in deck.cir ignored", "Control block in deck.cir ignored"}},
        {"*# echo x",
         {"ng_script", ".options reltol=1e-3", "R1 1 0 1k", ".print tran v(1)", "*  echo x", ".end"},
         {"Script marker in deck.cir ignored", "Control line in deck.cir ignored"}},
    };
    for (const auto& c : cases) {
        const auto p = prepare("*ng_script\n.options reltol=1e-3 cml=mylib\nR1 1 0 1k\n.print tran v(1)\n" +
                               c.last + "\n.end\n");
        EXPECT_EQ(p.lines, c.lines) << c.last;
        EXPECT_EQ(p.messages, c.messages) << c.last;
        EXPECT_EQ(p.title, "ng_script");
        ASSERT_EQ(p.codeModels.size(), 1u) << c.last;
        EXPECT_EQ(p.codeModels[0].name, "mylib");
        EXPECT_EQ(p.outputStatements, (std::vector<std::string>{".print tran v(1)"})) << c.last;
    }
}

TEST_F(NetlistPreparation, FileParametersAreStagedUnderLowerCaseNames) {
    write("Deck Folder/Data Files/Clock Pattern.TXT", "0 0s\n1n 1s\n");
    NetlistOptions options;
    options.stageFolder = fs::path(tmp_.path().toStdString()) / "work" / ".cmfiles";
    // As the module writes it after the console lower-cased nothing: a Windows-style relative path with a
    // blank.
    const auto p = prepare(
        "t\nA1 [out] src\n.model src d_source(fname=\"data files\\clock pattern.txt\")\n"
        ".model tab table2d(fname=Data\\missing.tbl)\n.end\n",
        options);
    ASSERT_EQ(p.lines.size(), 5u);
    EXPECT_EQ(p.lines[2], ".model src d_source(input_file=\"f1.dat\")");
    EXPECT_EQ(p.lines[3], ".model tab table2d(fname=Data\\missing.tbl)");
    EXPECT_EQ(p.messages, (std::vector<std::string>{"Code-model file not found: Data\\missing.tbl"}));
    std::ifstream staged(options.stageFolder / "f1.dat");
    std::string first;
    std::getline(staged, first);
    EXPECT_EQ(first, "0 0s");
}

TEST_F(NetlistPreparation, MissingNetlistIsAnError) {
    PreparedNetlist out;
    std::string error;
    EXPECT_FALSE(readNetlist(fs::path(tmp_.path().toStdString()) / "none.cir", {}, out, error));
    EXPECT_NE(error.find("Netlist not found"), std::string::npos);
}

}  // namespace
}  // namespace oxl::ngs
