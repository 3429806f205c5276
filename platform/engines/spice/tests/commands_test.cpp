// The console's lines and the names they carry, without the engine.
#include <gtest/gtest.h>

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
