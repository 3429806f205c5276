// The console's lines and the names they carry, without the engine.
#include <gtest/gtest.h>

#include <map>
#include <tuple>

#include "platform/engines/spice/commands.h"

namespace oxl::oxspice {
namespace {

struct LineCase {
    const char* line;
    LineKind kind;
    const char* word;
    const char* argument;
};

TEST(SpiceCommands, ClassifiesEveryLineKind) {
    const LineCase cases[] = {
        {"", LineKind::Empty, "", ""},
        {"   ", LineKind::Empty, "", ""},
        {"path=/home/u/my work/oxs_wrk", LineKind::Path, "path", "/home/u/my work/oxs_wrk"},
        {"cmdllp=c:\\oxlen\\oxs_cml", LineKind::CodeModelPath, "cmdllp", "c:\\oxlen\\oxs_cml"},
        {"udndllp=/x/oxs_udn", LineKind::UdnPath, "udndllp", "/x/oxs_udn"},
        {"source /x/my deck.cir", LineKind::Source, "source", "/x/my deck.cir"},
        {"no_rawfile", LineKind::NoRawfile, "no_rawfile", ""},
        {"save v(5:3) v7#branch", LineKind::Save, "save", "v(5:3) v7#branch"},
        {"temp 27-10", LineKind::Temp, "temp", "27-10"},
        {"op", LineKind::Analysis, "op", ""},
        {"tran 1u 1m", LineKind::Analysis, "tran", "1u 1m"},
        {"ac dec 10 1 1meg", LineKind::Analysis, "ac", "dec 10 1 1meg"},
        {"dc v:5:2:12 0 5 0.1", LineKind::Analysis, "dc", "v:5:2:12 0 5 0.1"},
        {"noise v(3) v1 dec 10 1 1meg", LineKind::Analysis, "noise", "v(3) v1 dec 10 1 1meg"},
        {"tf v(3) v1", LineKind::Analysis, "tf", "v(3) v1"},
        {"fourier 1k v(3)", LineKind::Fourier, "fourier", "1k v(3)"},
        {"quit", LineKind::Refused, "quit", ""},
        {"exit", LineKind::Refused, "exit", ""},
        {"shell rm -rf /", LineKind::Refused, "shell", "rm -rf /"},
        {"cd /tmp", LineKind::Refused, "cd", "/tmp"},
        {"bg_run", LineKind::Refused, "bg_run", ""},
        {"bg_tran 1u 1m", LineKind::Refused, "bg_tran", "1u 1m"},
        {"osdi /tmp/x.osdi", LineKind::Refused, "osdi", "/tmp/x.osdi"},
        {"gnuplot x v(1)", LineKind::Refused, "gnuplot", "x v(1)"},
        // The ways round the refusals: each is refused as a whole line.
        {"print `rm -rf ~`", LineKind::Refused, "print", "`rm -rf ~`"},
        {"save v(1); shell ls", LineKind::Refused, "save", "v(1); shell ls"},
        {"alias sh shell", LineKind::Refused, "alias", "sh shell"},
        {"set unixcom", LineKind::Refused, "set", "unixcom"},
        {"\\shell ls", LineKind::Refused, "\\shell", "ls"},
        {"$x ls", LineKind::Refused, "$x", "ls"},
        // Spelt so that only the engine's own unquoting makes the refused name of it.
        {"sh\\ell ls", LineKind::Refused, "sh\\ell", "ls"},
        {"shel\\l ls", LineKind::Refused, "shel\\l", "ls"},
        {"\"shell\" ls", LineKind::Refused, "\"shell\"", "ls"},
        {"'shell' ls", LineKind::Refused, "'shell'", "ls"},
        {"s\"hel\"l ls", LineKind::Refused, "s\"hel\"l", "ls"},
        {"\"bg_run\"", LineKind::Refused, "\"bg_run\"", ""},
        {"set unix\\com", LineKind::Refused, "set", "unix\\com"},
        {"set 'unixcom'", LineKind::Refused, "set", "'unixcom'"},
        // A control block built line by line runs when the circuit is complete; so do "*#" lines, a script
        // title and whatever an included file brings.
        {"circbyline .control", LineKind::Refused, "circbyline", ".control"},
        {"circbyline   .CONTROL", LineKind::Refused, "circbyline", ".CONTROL"},
        {"circbyline '.control'", LineKind::Refused, "circbyline", "'.control'"},
        {"circbyline .endc", LineKind::Refused, "circbyline", ".endc"},
        {"circbyline *# shell ls", LineKind::Refused, "circbyline", "*# shell ls"},
        {"circbyline *ng_script", LineKind::Refused, "circbyline", "*ng_script"},
        {"circbyline .include /tmp/x.cir", LineKind::Refused, "circbyline", ".include /tmp/x.cir"},
        {"circbyline r1 1 0 1k", LineKind::Engine, "circbyline", "r1 1 0 1k"},
        {"circbyline .tran 1u 1m", LineKind::Engine, "circbyline", ".tran 1u 1m"},
        {"echo \"shell\"", LineKind::Engine, "echo", "\"shell\""},
        {"set x = 5", LineKind::Engine, "set", "x = 5"},
        {"print v(1)", LineKind::Engine, "print", "v(1)"},
        {"codemodel /tmp/x.cm", LineKind::Engine, "codemodel", "/tmp/x.cm"},
    };
    for (const auto& c : cases) {
        const CommandLine parsed = classifyLine(c.line);
        EXPECT_EQ(parsed.kind, c.kind) << c.line;
        EXPECT_EQ(parsed.word, c.word) << c.line;
        EXPECT_EQ(parsed.argument, c.argument) << c.line;
    }
}

// A line is read once: the engine is given it in lower case, as the console always sent it, save the file
// names of its file commands, redirections and "rawfile" assignments, which stay exactly as typed (they were
// lower-cased with the rest, so "wrdata Ergebnisse/out.txt" wrote nowhere).
TEST(SpiceCommands, TheEngineGetsTheLineInLowerCaseButItsFileNamesAsTyped) {
    const std::pair<const char*, const char*> cases[] = {
        {"WRDATA Ergebnisse-\u00fc/Out-C.txt V(OUT)", "wrdata Ergebnisse-\u00fc/Out-C.txt v(out)"},
        {"write /Abs/\u00c4rger/RC.Raw V(2)", "write /Abs/\u00c4rger/RC.Raw v(2)"},
        {"write 'Mit Leer/Out C.raw' V(2)", "write 'Mit Leer/Out C.raw' v(2)"},
        {"Load A.raw B/C.RAW", "load A.raw B/C.RAW"},
        {"lo{a}d Ergebnisse/X.raw", "lo{a}d Ergebnisse/X.raw"},
        {"snload Deck.CIR Snap.SNAP", "snload Deck.CIR Snap.SNAP"},
        {"snsave Snap.SNAP", "snsave Snap.SNAP"},
        {"Print V(2) > Out/Printed.TXT", "print v(2) > Out/Printed.TXT"},
        {"print V(2) >> Out/P.TXT", "print v(2) >> Out/P.TXT"},
        {"Echo X >& Log/E.TXT", "echo x >& Log/E.TXT"},
        {"Echo X < In/E.TXT", "echo x < In/E.TXT"},
        {"set RawFile=Ergebnisse/RF.raw", "set rawfile=Ergebnisse/RF.raw"},
        {"set rawfile = Ergebnisse/RF.raw", "set rawfile = Ergebnisse/RF.raw"},
        {"set rawfile =Ergebnisse/RF.raw", "set rawfile =Ergebnisse/RF.raw"},
        {"OPTION RAWFILE= Ergebnisse/RF.raw", "option rawfile= Ergebnisse/RF.raw"},
        {"setcs rawfile=Ergebnisse/RF.raw", "setcs rawfile=Ergebnisse/RF.raw"},
        // "setcs" is the engine's own way to keep a value's case.
        {"setcs Name = Ergebnisse/X", "setcs Name = Ergebnisse/X"},
        // Everything else in lower case, as the engine compares it: the micro sign is "u", one blank.
        {"SET Folder = Ergebnisse", "set folder = ergebnisse"},
        {"Echo Pr\u00dcfung", "echo pr\u00fcfung"},
        {"TRAN  1\u00b5 10\u03bc", "tran 1u 10u"},
    };
    for (const auto& [typed, engine] : cases) {
        const CommandLine c = classifyLine(typed);
        EXPECT_EQ(c.engineLine, engine) << typed;
    }
    // The files the layer looks at before the engine opens them are the ones the engine will open.
    const CommandLine c = classifyLine("WRDATA Ergebnisse/Out.TXT V(1) > Log/Said.TXT");
    std::vector<std::tuple<std::string, bool, std::string>> files;
    for (const FileTarget& f : c.files) files.emplace_back(f.path, f.writes, f.command);
    EXPECT_EQ(files, (std::vector<std::tuple<std::string, bool, std::string>>{
                         {"Log/Said.TXT", true, "wrdata"}, {"Ergebnisse/Out.TXT", true, "wrdata"}}));
    // The layer's own file commands take the rest of the line as typed.
    EXPECT_EQ(classifyLine("SOURCE Decks-\u00dc/My RC.Cir").argument, "Decks-\u00dc/My RC.Cir");
    EXPECT_EQ(classifyLine("Source x.cir").kind, LineKind::Source);
    // A bare "write" opens whatever the engine's "rawfile" holds, as the engine keeps it.
    const CommandLine bare = classifyLine("write", [](const std::string& name) {
        return name == "rawfile" ? std::vector<std::vector<std::string>>{{"Ergebnisse/RF.raw"}}
                                 : std::vector<std::vector<std::string>>{};
    });
    files.clear();
    for (const FileTarget& f : bare.files) files.emplace_back(f.path, f.writes, f.command);
    EXPECT_EQ(files, (std::vector<std::tuple<std::string, bool, std::string>>{
                         {"rawspice.raw", true, "write"}, {"Ergebnisse/RF.raw", true, "write"}}));
}

// The engine's variables as the layer would know them; every other name is unset.
VariableValues variables(std::map<std::string, std::vector<std::vector<std::string>>> known) {
    return [known = std::move(known)](const std::string& name) {
        const auto it = known.find(name);
        return it == known.end() ? std::vector<std::vector<std::string>>{} : it->second;
    };
}

// Lines the engine, fed them as typed (ngspice 39, "ngspice -n -i" and the library alike), turns into a
// shell command or a code load after its own unquoting, variable and brace expansion, and their harmless
// look-alikes. The variables: y = "ell", z = "com", "(y)" = "ell", v = ( she ll ), t = a text with a
// backquote, p = "print".
TEST(SpiceCommands, RefusalsCompareTheLineAsTheEngineExpandsIt) {
    const VariableValues known = variables({{"y", {{"ell"}}},
                                            {"z", {{"com"}}},
                                            {"(y)", {{"ell"}}},
                                            {"v", {{"she", "ll"}}},
                                            {"t", {{"x`touch y`"}}},
                                            {"p", {{"print"}}}});
    const std::pair<const char*, LineKind> cases[] = {
        {"sh$y touch x", LineKind::Refused},
        {"s{h}ell touch x", LineKind::Refused},
        {"set unix$z", LineKind::Refused},
        {"set unix{com}", LineKind::Refused},
        {"sh$(y) touch x", LineKind::Refused},
        {"sh$y[1] touch x", LineKind::Refused},
        {"sh\\$y touch x", LineKind::Refused},
        {"sh'$'y touch x", LineKind::Refused},
        {"s{h}e{l}l touch x", LineKind::Refused},
        {"s{{h}}ell touch x", LineKind::Refused},
        {"s{}hell touch x", LineKind::Refused},
        {"shell$nosuch touch x", LineKind::Refused},  // an unset name leaves the rest of the word
        {"setcs unix{c}om", LineKind::Refused},
        {"option unix$z", LineKind::Refused},
        {"foreach unixcom 1", LineKind::Refused},
        {"strcmp unixcom a b", LineKind::Refused},
        {"so{u}rce /tmp/deck.cir", LineKind::Refused},  // past the layer's own reading of the netlist
        {"'source' /tmp/deck.cir", LineKind::Refused},
        {"code{model} /tmp/x.cm", LineKind::Refused},  // past the code-model folder check
        {"circbyline .con{t}rol", LineKind::Refused},
        {"circbyline .inc{lude} /tmp/x.cir", LineKind::Refused},
        {"echo $t", LineKind::Refused},  // a backquote arriving with a value
        {"echo $<", LineKind::Refused},  // reads the program's own input
        {"bug", LineKind::Refused},      // mails its report through the shell
        {"print $y", LineKind::Engine},
        {"echo sh$y", LineKind::Engine},
        {"sh$nosuch$y touch x", LineKind::Engine},  // "$" belongs to a name: "nosuch$y", unset, leaves "sh"
        {"set y=ell", LineKind::Engine},
        {"set y = ( sh ell )", LineKind::Engine},
        {"set shellfish=1", LineKind::Engine},
        {"unset y", LineKind::Engine},
        {"s{h}e touch x", LineKind::Engine},
        {"echo s{h}ell", LineKind::Engine},
        {"pr{i}nt v(1)", LineKind::Engine},
        {"let a = v($y)", LineKind::Engine},
        {"echo $$ $?y $#v", LineKind::Engine},
        {"print $&v1", LineKind::Engine},
        {"let x = 1 ; echo", LineKind::Refused},
        {"set x = $p", LineKind::Engine},
    };
    for (const auto& [line, kind] : cases) EXPECT_EQ(classifyLine(line, known).kind, kind) << line;
    // With no variable known, a name stands for nothing: "s$y{h}ell" is still "shell".
    EXPECT_EQ(classifyLine("s$y{h}ell touch x").kind, LineKind::Refused);
    EXPECT_EQ(classifyLine("sh$y touch x").kind, LineKind::Engine);
}

TEST(SpiceCommands, TheEnginesWordsOfALine) {
    const VariableValues known = variables({{"y", {{"ell"}}}, {"v", {{"she", "ll"}}}});
    using Spellings = std::vector<std::vector<std::string>>;
    const std::pair<const char*, Spellings> cases[] = {
        {"sh$y ls", {{"shell", "ls"}, {"sh", "ls"}}},
        {"$v x", {{"she", "ll", "x"}, {"ll", "x"}, {"x"}}},  // a list, what "shift" leaves of it, nothing
        {"a\\ b 'c d' \"e f\"", {{"a", "b", "c d", "\"e f\""}}},
        {"echo hi>/tmp/f", {{"echo", "hi", ">", "/tmp/f"}}},
        {"let a = b >= c", {{"let", "a", "=", "b", ">=", "c"}}},
        {"print v(1,2) x,y", {{"print", "v(1,2)", "x", "y"}}},
        {"s{h}ell s{a,b}", {{"shell", "s{a", "b}"}}},  // the comma parts the word before braces count
        {"s{h ls", {{"s{h", "ls"}}},
    };
    for (const auto& [line, expected] : cases) {
        const auto got = expandLine(line, known);
        ASSERT_TRUE(got.has_value()) << line;
        EXPECT_EQ(*got, expected) << line;
    }
    EXPECT_FALSE(expandLine("echo $<", known).has_value());
}

TEST(SpiceCommands, FilesACommandOpens) {
    struct Case {
        std::vector<std::string> words;
        std::vector<std::pair<std::string, bool>> files;  // path, written
    };
    const Case cases[] = {
        {{"load", "a.raw", "b.raw"}, {{"a.raw", false}, {"b.raw", false}}},
        {{"write", "out.raw", "v(1)"}, {{"out.raw", true}}},
        {{"wrdata", "out.txt", "v(1)"}, {{"out.txt", true}}},
        {{"snload", "c.cir", "s.snap"}, {{"c.cir", false}, {"s.snap", false}}},
        {{"run", "r.raw"}, {{"r.raw", true}}},
        {{"print", "v(1)", ">", "p.txt"}, {{"p.txt", true}}},
        {{"echo", "x", ">", ">", "&", "p.txt"}, {{"p.txt", true}}},
        {{"echo", "<", "in.txt"}, {{"in.txt", false}}},
        {{"write", ">", "x.txt"}, {{"x.txt", true}}},
        {{"print", "v(1)"}, {}},
        {{"let", "a", "=", "b", ">=", "c"}, {}},
    };
    for (const auto& c : cases) {
        std::vector<std::pair<std::string, bool>> got;
        for (const auto& t : fileTargets(c.words)) got.emplace_back(t.path, t.writes);
        EXPECT_EQ(got, c.files) << c.words.front();
    }
}

TEST(SpiceCommands, VariablesALineGivesValues) {
    using Assigned = std::vector<std::pair<std::string, std::vector<std::string>>>;
    EXPECT_EQ(assignedVariables({"set", "y=ell", "flag", "w", "=", "\"x\"", "l", "=", "(", "a", "b", ")"}),
              (Assigned{{"y", {"ell"}}, {"flag", {"TRUE"}}, {"w", {"x"}}, {"l", {"a", "b"}}}));
    EXPECT_EQ(assignedVariables({"foreach", "i", "ell", "x"}), (Assigned{{"i", {"ell"}}, {"i", {"x"}}}));
    EXPECT_TRUE(assignedVariables({"print", "y=1"}).empty());
}

TEST(SpiceCommands, TranslatesCommandTextsToEngineNames) {
    const std::pair<const char*, const char*> cases[] = {
        {"save v(5:3)", "save v(x5.3)"},
        {"save v(12)", "save v(12)"},
        {"save v(5:2:12) v:5:2:7#branch v7#branch", "save v(x5.x2.12) v.x5.x2.v7#branch v7#branch"},
        {"save @q:5:12[ic] @r3[i]", "save @q.x5.q12[ic] @r3[i]"},
        {"dc v:5:2:12 0 5 0.1", "dc v.x5.x2.v12 0 5 0.1"},
        {"dc v1 0 5 0.1 v:5:7 0 1 0.5", "dc v1 0 5 0.1 v.x5.v7 0 1 0.5"},
        {"noise v(5:3,0) v:5:7 dec 10 1 1meg", "noise v(x5.3,0) v.x5.v7 dec 10 1 1meg"},
        {"tf v(5:3,2) v1", "tf v(x5.3,2) v1"},
        {"sens i(v:5:7)", "sens i(v.x5.v7)"},
        {"pz 1 0 5:3 0 vol pz", "pz 1 0 x5.3 0 vol pz"},
        {"tran 1u 1m 0 10n", "tran 1u 1m 0 10n"},
        {"save v(5:xamp:3)", "save v(x5.xamp.3)"},
    };
    for (const auto& [suite, engine] : cases) EXPECT_EQ(engineText(suite), engine) << suite;
}

TEST(SpiceCommands, TranslatesEngineNamesBackToTheModulesForms) {
    const std::pair<const char*, const char*> cases[] = {
        {"12", "12"},
        {"x5.x2.12", "5:2:12"},
        {"v.x5.x2.v7", "v:5:2:7"},
        {"v.x5.v7#branch", "v:5:7#branch"},
        {"v7#branch", "v7#branch"},
        {"@q.x5.q12[ic]", "@q:5:12[ic]"},
        {"r.x5.rload", "r:5:load"},
        {"x5.12", "5:12"},
        {"x5.xamp.3", "5:xamp:3"},
        {"r.x5.xamp.rin", "r:5:xamp:in"},
    };
    for (const auto& [engine, suite] : cases) {
        EXPECT_EQ(suiteName(engine), suite) << engine;
        // Both ways: the module's name reaches the same engine object.
        const std::string back = std::string(suite).find('#') != std::string::npos || suite[0] == '@' ||
                                         (std::string(suite).size() > 1 && suite[1] == ':')
                                     ? engineText(suite)
                                     : engineNode(suite);
        EXPECT_EQ(back, engine) << suite;
    }
}

TEST(SpiceCommands, PrintItemsBecomeEngineExpressions) {
    bool degrees = false;
    const auto items =
        printItems("v(3,0) v(3,5) v(0,5) v(5:3) vm(2) vdb(2,1) vr(2) vi(2) i(v:5:7) (0,5)", &degrees);
    const std::vector<std::string> expected = {"v(3)",       "v(3)-v(5)",  "-v(5)",
                                               "v(x5.3)",    "mag(v(2))",  "db(v(2)-v(1))",
                                               "real(v(2))", "imag(v(2))", "i(v.x5.v7)"};
    EXPECT_EQ(items, expected);
    EXPECT_FALSE(degrees);
    EXPECT_EQ(printItems("vp(5:3)", &degrees), std::vector<std::string>{"ph(v(x5.3))"});
    EXPECT_TRUE(degrees);
}

TEST(SpiceCommands, TemperatureLists) {
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"27", {"27"}},
        {"27 -10", {"27", "-10"}},
        {"27-10", {"27", "-10"}},
        {"-40-10 85", {"-40", "-10", "85"}},
        {"27,50", {"27", "50"}},
        {"1.5e1", {"1.5e1"}},
        {"", {}},
    };
    for (const auto& [text, values] : cases) {
        const auto parsed = parseTemperatures(text);
        ASSERT_TRUE(parsed.has_value()) << text;
        EXPECT_EQ(*parsed, values) << text;
    }
    EXPECT_FALSE(parseTemperatures("27 hot").has_value());
}

TEST(SpiceCommands, PlotNamesByPrefix) {
    EXPECT_EQ(plotKind("tran12"), "tran");
    EXPECT_EQ(plotNameForId("tf3"), "Transfer Function");
    EXPECT_EQ(plotNameForId("sens1"), "Sensitivity Analysis");
    EXPECT_EQ(plotNameForId("pz2"), "Pole-Zero Analysis");
}

}  // namespace
}  // namespace oxl::oxspice
