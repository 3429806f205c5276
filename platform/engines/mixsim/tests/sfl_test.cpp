/*
 * Checks how function libraries in SFL text become lists of simulation functions, starting with a
 * single name and ending with a whole folder. Most tests compose a small library in memory and
 * parse it; the folder scan gets real files in a temporary directory, and the last two tests read
 * data from the source tree under OXL_SOURCE_DIR. A parse hands back the functions it kept
 * together with its errors, so the tests look at both: a faulty section costs itself and one
 * error, while its neighbours survive. The menu profile test stands apart, with a small comma
 * splitter of its own.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <QTemporaryDir>

#include "platform/engines/mixsim/sfl.h"

using namespace oxl::mm;

namespace {

const std::filesystem::path kStandard =
    std::filesystem::path(OXL_SOURCE_DIR) / "data/template/LIB/STANDARD.SFL";

// Binary mode keeps the line ends as written on each platform. The stream closes on return, so the
// text is on disk before a scan opens the file.
void writeFile(const std::filesystem::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary);
    out << text;
}

// The fixed header ends by opening [ExportStatus], so `exports` must be bare key=name lines that
// end in a newline, and `sections` must start with a bracketed heading of its own. Otherwise the
// first section would run on from the export list.
std::string library(const std::string& exports, const std::string& sections) {
    return "[Library]\nFormat=OXSFL 1\nDescription=Test\n[ExportStatus]\n" + exports + sections;
}

}  // namespace

// A result of 0 stands for a name without a usable number, which the export list later skips.
TEST(SflNameRule, NumberFromTheEighthCharacter) {
    struct Case {
        const char* name;
        int32_t number;
    };
    // The first seven characters are passed over whatever they are, so ABCDEFG1e3 gives 1000. An
    // upper-case M negates, a lower-case m gives 0. Halves go to the even neighbour: 2.5 becomes 2
    // and 3.5 becomes 4. A blank inside is dropped, so "1 2" reads as 12, and text after the
    // digits is ignored. Eight nines give 0, while seven nines after M are kept.
    const Case cases[] = {
        {"SIMFUNCM12", -12},    {"SIMFUNC12", 12},
        {"SIMFUNC 7", 7},       {"SIMFUNCm12", 0},
        {"SIMFUNC", 0},         {"SIMFUNCX3", 0},
        {"SIMFUNC2.5", 2},      {"SIMFUNC3.5", 4},
        {"SIMFUNCM2.5", -2},    {"SIMFUNC1 2", 12},
        {"SIMFUNC4abc", 4},     {"SIMFUNC", 0},
        {"SIMFUNC99999999", 0}, {"SIMFUNCM9999999", -9999999},
        {"ABCDEFG1e3", 1000},   {"SHORT", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(functionNumberFromName(c.name), c.number) << c.name;
}

TEST(SflParse, FunctionsWithPinsParametersTemplatesAndPresets) {
    SflFile lib =
        parseSfl(library("1=SIMFUNCM1\n2=SIMFUNC3\n",
                         "[SIMFUNCM1]\nDescription=Resistor\nItems=A,B\nPins=A:analog,B:analog\n"
                         "Template=R{N} {A} {B} {R}\nParam1=R|1k|Ohm|Resistance|number|sens\n"
                         "[SIMFUNC3]\nDescription=2-input AND gate\nItems=A,B,Y\nPins=A:in,B:in,Y:out\n"
                         "Template=A{N} [{A} {B}] {Y} A{N}M\n"
                         "Template=.model A{N}M d_and(rise_delay={TPLH})\n"
                         "Param1=FAMILY|TTL||Logic family|choice:TTL,CMOS5,CMOS3V3|\n"
                         "Param2=TPLH|10n|s|Delay low to high|number|\n"
                         "Preset.FAMILY.CMOS5=TPLH=20n\n"),
                 "T.SFL");
    // A parameter line is split at the bars into name, value, unit, description, kind and flags.
    // The flags may be empty, but their bar stays, as in the lines of SIMFUNC3.
    EXPECT_TRUE(lib.errors.empty());
    EXPECT_EQ(lib.description, "Test");
    ASSERT_EQ(lib.functions.size(), 2u);
    const SimFunction& r = lib.functions[0];
    EXPECT_EQ(r.number, -1);
    EXPECT_EQ(r.libraryFile, "T.SFL");
    ASSERT_EQ(r.params.size(), 1u);
    EXPECT_TRUE(r.params[0].sensitivity);
    EXPECT_EQ(r.params[0].unit, "Ohm");
    const SimFunction& g = lib.functions[1];
    // A repeated Template key adds a line instead of replacing the one before.
    EXPECT_EQ(g.templateLines.size(), 2u);
    // Pins and parameters are found whatever the case of the name: y finds Y here, and family
    // finds FAMILY below.
    EXPECT_EQ(g.pin("y")->kind, SfPinKind::Output);
    EXPECT_EQ(g.pin("A")->kind, SfPinKind::Input);
    const SfParam* family = g.param("family");
    // The lookup returns a pointer, so the test has to stop here on null before the lines below
    // follow it.
    ASSERT_TRUE(family);
    EXPECT_EQ(family->kind, SfParamKind::Choice);
    EXPECT_EQ(family->choices, (std::vector<std::string>{"TTL", "CMOS5", "CMOS3V3"}));
    ASSERT_EQ(family->presets.size(), 1u);
    EXPECT_EQ(family->presets[0].choice, "CMOS5");
    // The text after the first equals sign of a preset line is itself a name=value pair:
    // Preset.FAMILY.CMOS5=TPLH=20n yields choice CMOS5 with the pair TPLH, 20n.
    EXPECT_EQ(family->presets[0].values[0], (std::pair<std::string, std::string>{"TPLH", "20n"}));
    SimFunctionInfo info = toInfo(g);
    // The summary joins the items with commas again and takes its text from the description.
    EXPECT_EQ(info.Items, "A,B,Y");
    EXPECT_EQ(info.ItemCount, 3);
    EXPECT_EQ(info.Text, "2-input AND gate");
}

TEST(SflParse, BadSectionsAreNamedAndGoodOnesKept) {
    struct Case {
        const char* section;
        const char* what;
    };
    // Each row has a single fault and a word its error must contain. Names clash without regard to
    // case (P and p), a parameter line with too few fields is refused, a pin must name a listed
    // item, and a preset must name both an existing choice and an existing parameter.
    const Case bad[] = {
        {"Description=X\nItems=A\nParam1=P|1||d|number|\nParam2=p|2||d|number|\n", "doubled"},
        {"Description=X\nItems=A\nParam1=P|1||d|weird|\n", "kind"},
        {"Description=X\nItems=A\nParam1=P|1\n", "Param1"},
        {"Description=X\nItems=A,A\n", "doubled"},
        {"Description=X\nItems=A\nPins=B:in\n", "no item"},
        {"Description=X\nItems=A\nPins=A:sideways\n", "unknown"},
        {"Description=X\nItems=A\nParam1=F|a||d|choice:a,b|\nPreset.F.c=F=a\n", "no choice"},
        {"Description=X\nItems=A\nParam1=F|a||d|choice:a,b|\nPreset.F.a=G=1\n", "no parameter"},
    };
    for (const Case& c : bad) {
        SflFile lib =
            parseSfl(library("1=SIMFUNC1\n2=SIMFUNC2\n", std::string("[SIMFUNC1]\n") + c.section +
                                                             "[SIMFUNC2]\nDescription=Good\nItems=A\n"),
                     "B.SFL");
        // Exactly one function left shows that the faulty section was dropped whole, and it guards
        // the index below. The error has to name the section as well as the cause.
        ASSERT_EQ(lib.functions.size(), 1u) << c.section;
        EXPECT_EQ(lib.functions[0].number, 2);
        ASSERT_EQ(lib.errors.size(), 1u) << c.section;
        EXPECT_NE(lib.errors[0].find("[SIMFUNC1]"), std::string::npos) << lib.errors[0];
        EXPECT_NE(lib.errors[0].find(c.what), std::string::npos) << lib.errors[0];
    }
}

TEST(SflParse, SkippedNamesAndExportOrder) {
    // Keys in numeric order, names without number or section or description skipped silently.
    SflFile lib = parseSfl(library("10=SIMFUNC5\n2=SIMFUNC3\n3=SIMFUNCm4\n4=SIMFUNC6\n5=SIMFUNC7\n",
                                   "[SIMFUNC5]\nDescription=Five\n[SIMFUNC3]\nDescription=Three\nItems=A,B\n"
                                   "[SIMFUNCm4]\nDescription=Lower m\n[SIMFUNC7]\nItems=A\n"),
                           "S.SFL");
    // Key 2 comes before key 10, so SIMFUNC3 leads; sorted as text, 10 would come first. Of the
    // rest, SIMFUNCm4 has number 0, SIMFUNC6 has no section and SIMFUNC7 has no description, and
    // none of them counts as an error.
    ASSERT_EQ(lib.functions.size(), 2u);
    EXPECT_EQ(lib.functions[0].number, 3);
    EXPECT_EQ(lib.functions[1].number, 5);
    // Items may be left out: SIMFUNC5 is kept with an empty list.
    EXPECT_TRUE(lib.functions[1].items.empty());
    EXPECT_EQ(toInfo(lib.functions[1]).Items, "");
    EXPECT_TRUE(lib.errors.empty());
    // Unlike a skipped name, a library without an export list is reported, as one error.
    EXPECT_EQ(parseSfl("[Library]\n", "N.SFL").errors.size(), 1u);
}

// No time is measured. With 20000 entries, comparing each with every other means some 400 million
// steps, so a slower lookup would show as a long run and not as a failed check.
TEST(SflParse, ManyListingsParametersAndPresetsReadInLinearTime) {
    // One section listed many times, in two cases of its name: read once, not copied per listing.
    const int n = 20000;
    std::string exports;
    // Odd keys use upper case and even keys lower case, so the listings must be matched without
    // regard to case to end up as one function.
    for (int i = 1; i <= n; ++i) exports += std::to_string(i) + (i % 2 ? "=SIMFUNC1\n" : "=simfunc1\n");
    const SflFile listed = parseSfl(library(exports, "[SIMFUNC1]\nDescription=Once\nItems=A\n"), "L.SFL");
    EXPECT_TRUE(listed.errors.empty());
    ASSERT_EQ(listed.functions.size(), 1u);
    EXPECT_EQ(listed.functions[0].description, "Once");

    // Many parameters, choices and presets: each looked up by name, not compared with every other.
    std::string section = "[SIMFUNC1]\nDescription=Big\nItems=A\nParam1=MODE|c1||d|choice:";
    for (int i = 1; i <= n; ++i) section += (i > 1 ? ",c" : "c") + std::to_string(i);
    section += "|\n";
    // Numbering starts at 2 because MODE is Param1, which makes n parameters in all.
    for (int i = 2; i <= n; ++i)
        section += "Param" + std::to_string(i) + "=P" + std::to_string(i) + "|0||d|number|\n";
    // The target index i % (n - 1) + 2 stays between 2 and n, so each preset names an existing
    // parameter: i = 1 gives p3, i = 19999 gives p2 and i = 20000 gives p3 again. The spellings
    // mode, C1 and p3 differ in case from the definitions on purpose.
    for (int i = 1; i <= n; ++i)
        section += "Preset.mode.C" + std::to_string(i) + "=p" + std::to_string(i % (n - 1) + 2) + "=" +
                   std::to_string(i) + "\n";
    const SflFile lib = parseSfl(library("1=SIMFUNC1\n", section), "P.SFL");
    EXPECT_TRUE(lib.errors.empty()) << lib.errors.front();
    ASSERT_EQ(lib.functions.size(), 1u);
    const SimFunction& f = lib.functions[0];
    ASSERT_EQ(f.params.size(), size_t(n));
    ASSERT_EQ(f.params[0].presets.size(), size_t(n));
    // The choice keeps the spelling of the preset line, C1, although the list of choices has c1.
    EXPECT_EQ(f.params[0].presets[0].choice, "C1");
    // Values keep the name as the parameter spells it, whatever case the preset used.
    ASSERT_EQ(f.params[0].presets[0].values.size(), 1u);
    EXPECT_EQ(f.params[0].presets[0].values[0].first, "P3");

    // A second parameter of a name already taken is still refused, in any case.
    const SflFile doubled =
        parseSfl(library("1=SIMFUNC1\n",
                         "[SIMFUNC1]\nDescription=X\nParam1=Rate|1||d|number|\nParam2=RATE|2||d|number|\n"),
                 "D.SFL");
    // The error quotes the second spelling, RATE, the one that was refused.
    ASSERT_EQ(doubled.errors.size(), 1u);
    EXPECT_NE(doubled.errors[0].find("RATE doubled"), std::string::npos) << doubled.errors[0];
}

TEST(SflScan, FolderSortedByNumberStableAcrossFiles) {
    QTemporaryDir dir;
    std::filesystem::path folder = dir.path().toStdString();
    writeFile(folder / "A.SFL", library("1=SIMFUNC5\n2=SIMFUNC4\n",
                                        "[SIMFUNC5]\nDescription=A5\n"
                                        "[SIMFUNC4]\nDescription=A4\n"));
    writeFile(folder / "b.sfl", library("1=SIMFUNC3\n2=SIMFUNC4\n",
                                        "[SIMFUNC3]\nDescription=B3\n"
                                        "[SIMFUNC4]\nDescription=B4\n"));
    writeFile(folder / "C.TXT", library("1=SIMFUNC1\n", "[SIMFUNC1]\nDescription=Not a library\n"));
    std::vector<SimFunctionInfo> list = scanSimFunctionLibraries(folder);
    // One blank entry with number 0 leads the list, followed by two functions from each library.
    // C.TXT adds none, since its extension is not SFL, whereas the lower-case b.sfl counts.
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[0].Number, 0);
    EXPECT_EQ(list[0].Text, "");
    std::vector<std::string> texts;
    for (size_t i = 1; i < list.size(); ++i) texts.push_back(list[i].Text);
    // Number 4 occurs in both files, and A4 stays ahead of B4 because equal numbers keep the order
    // of the files.
    EXPECT_EQ(texts, (std::vector<std::string>{"B3", "A4", "B4", "A5"}));
    EXPECT_EQ(list[1].LibraryFile, "b.sfl");

    QTemporaryDir empty;
    // An empty folder and a missing one both give the blank entry alone, without an exception.
    EXPECT_EQ(scanSimFunctionLibraries(empty.path().toStdString()).size(), 1u);
    EXPECT_EQ(scanSimFunctionLibraries(folder / "missing").size(), 1u);
}

TEST(SflStandard, ShippedLibraryIsCompleteAndConsistent) {
    SflFile lib = readSflFile(kStandard);
    EXPECT_TRUE(lib.errors.empty()) << (lib.errors.empty() ? "" : lib.errors[0]);
    std::vector<int32_t> numbers;
    for (const SimFunction& f : lib.functions) {
        numbers.push_back(f.number);
        EXPECT_FALSE(f.templateLines.empty()) << f.number;
        // Every placeholder of a template names {N}, a pin or a parameter.
        for (const std::string& line : f.templateLines) {
            // The name lies between the brace at p and the next closing one: in "R{N}" p is 1 and
            // the closing brace is at 3, so the length is 3 - 1 - 1 = 1.
            for (size_t p = line.find('{'); p != std::string::npos; p = line.find('{', p + 1)) {
                std::string name = line.substr(p + 1, line.find('}', p) - p - 1);
                // A leading dot is not part of the name, so {.X} is looked up as X.
                if (name.size() > 1 && name[0] == '.') name = name.substr(1);
                EXPECT_TRUE(name == "N" || f.pin(name) || f.param(name)) << f.number << " {" << name << "}";
            }
        }
        if (f.number > 0) {  // digital
            for (const char* p : {"FAMILY", "VIL", "VIH", "VOL", "VOH"})
                EXPECT_TRUE(f.param(p)) << f.number << " " << p;
            EXPECT_EQ(f.param("FAMILY")->presets.size(), 3u) << f.number;
        }
    }
    // These numbers must be present; further functions in the library are no failure.
    for (int32_t n :
         {-1, -2, -3, -10, -11, -12, -20, -21, -22, -30, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 15, 20, 21, 22})
        EXPECT_NE(std::find(numbers.begin(), numbers.end(), n), numbers.end()) << n;
}

TEST(SimulatorMenuProfile, EveryToolShownWithItsOptions) {
    std::ifstream in(std::filesystem::path(OXL_SOURCE_DIR) / "data/program/COUNTRY/English/SIMFSI.MEN");
    ASSERT_TRUE(in);
    // A line ending in a comma gives no empty last field: "a,b," yields two. The size checks below
    // therefore count up to the last field that has text after its comma or a comma of its own.
    auto fields = [](const std::string& line) {
        std::vector<std::string> f;
        std::string field;
        std::istringstream s(line);
        while (std::getline(s, field, ',')) f.push_back(field);
        return f;
    };
    bool ended = false, set1 = false;
    bool tools[11] = {};
    std::set<std::pair<int, int>> options;
    std::set<std::string> keys;
    for (std::string line; std::getline(in, line);) {
        // Blank lines must be skipped before f[0] is read, because splitting an empty line yields
        // no fields.
        if (line.empty() || line[0] == ';') continue;
        auto f = fields(line);
        // Reading ends here, so lines after ENDMENU are not checked.
        if (f[0] == "ENDMENU") {
            ended = true;
            break;
        }
        if (f[0] == "FSI") {
            ASSERT_GE(f.size(), 6u) << line;
            set1 = set1 || f[1] == "1";
        } else if (f[0] == "FSIKEY") {
            ASSERT_GE(f.size(), 13u) << line;
            const int tool = std::stoi(f[2]);
            // The range has to be checked first, because the tool number indexes an array of 11
            // further down.
            ASSERT_TRUE(f[1] == "1" && tool >= 0 && tool <= 10) << line;
            EXPECT_EQ(f[4], "-1") << line;  // shown
            EXPECT_EQ(f[10].size(), 2u) << line;
            // The insertion fails for a key already seen, so two tools cannot share the same two
            // characters.
            EXPECT_TRUE(keys.insert(f[10]).second) << line;
            EXPECT_EQ(f[11], "1");
            EXPECT_EQ(f[12], "1");
            tools[tool] = true;
        } else if (f[0] == "OSTKEY") {
            ASSERT_GE(f.size(), 9u) << line;
            const int tool = std::stoi(f[2]), option = std::stoi(f[3]);
            ASSERT_TRUE(tool >= 0 && tool <= 10 && option >= 0 && option <= 10) << line;
            options.insert({tool, option});
        } else {
            // An unknown record type ends the test at once, so a new one in the profile needs a
            // branch here.
            FAIL() << line;
        }
    }
    EXPECT_TRUE(ended);
    EXPECT_TRUE(set1);
    for (int t = 0; t <= 10; ++t) EXPECT_TRUE(tools[t]) << t;
    // The options the window acts on.
    for (auto [tool, option] : std::vector<std::pair<int, int>>{{0, 0},
                                                                {0, 1},
                                                                {1, 0},
                                                                {1, 1},
                                                                {2, 3},
                                                                {3, 3},
                                                                {4, 9},
                                                                {5, 6},
                                                                {8, 0},
                                                                {8, 1},
                                                                {0, 10},
                                                                {2, 10},
                                                                {7, 10}})
        EXPECT_TRUE(options.count({tool, option})) << tool << "," << option;
}
