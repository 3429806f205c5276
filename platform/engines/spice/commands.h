#pragma once
// The command lines the SPICE console sends, and the names they carry: the modules name hierarchical objects
// by the instance numbers of their sub-circuits ("5:2:12", "v:5:2:7#branch"), the engine by flattened names
// ("x5.x2.12", "v.x5.x2.v7#branch"). Pure text work, testable without the engine.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "oxspice2000_export.h"

namespace oxl::oxspice {

enum class LineKind {
    Empty,
    Path,           // path=<folder>
    CodeModelPath,  // cmdllp=<folder>
    UdnPath,        // udndllp=<folder>
    Source,         // source <netlist>
    NoRawfile,      // no_rawfile
    Save,           // save <items>
    Temp,           // temp <t1> <t2> ...
    Analysis,       // op, ac, dc, disto, noise, pz, sens, tf, tran
    Fourier,        // fourier <f0> <vectors>
    Refused,        // a typed command this program does not offer
    Engine,         // anything else: passed to the engine
};

// A file a command of the engine opens.
struct FileTarget {
    std::string path;
    bool writes = false;
    std::string command;  // the command that opens it, lower case ("write", "print" of "print x > f")
};

// A line read once, for every later step: the words compared, the file names as typed.
struct CommandLine {
    LineKind kind = LineKind::Empty;
    std::string word;      // the first word, lower case ("tran", "path", "shell")
    std::string argument;  // the rest of the line as typed, blanks kept
    // The line as the engine is given it: lower case, with the micro sign as "u", single blanks and no
    // control characters, but the file names of its file commands, redirections and "rawfile"
    // assignments exactly as typed.
    std::string engineLine;
    std::string engineArgument;  // engineLine after the first word
    // The words the engine makes of engineLine after its own unquoting and its variable and brace
    // expansion: one list per spelling the variables may give (only for lines that reach the engine).
    std::vector<std::vector<std::string>> spellings;
    // What the spellings open: the files of their file commands and redirections, and for a "write"
    // without a file the "rawfile" the engine's variables may name ("rawspice.raw" when none).
    std::vector<FileTarget> files;
    // The variables the spellings give values to, with the values.
    std::vector<std::pair<std::string, std::vector<std::string>>> assigned;
    // 1 when the line opens a loop or branch the engine keeps for later, -1 when it ends one.
    int blockChange = 0;
};

// What the engine's variables may hold when a typed line runs: each value as the words it expands to (a
// list variable gives several). None: the engine does not know the name.
using VariableValues = std::function<std::vector<std::vector<std::string>>(const std::string& name)>;

// `values` tells what a "$name" in the line may stand for; without it a variable counts as unset.
OXSPICE2000_EXPORT CommandLine classifyLine(std::string_view line, const VariableValues& values = {});

// The line as the engine reads it: words split as its lexer splits them (quotes and backslashes taken
// away, ";", "<", ">", "&" standing alone), "$x", "$(x)", "$x[n]" replaced by every value `values` allows
// and by nothing (an unset name), then "{...}" expanded. A value the layer cannot know (a parameter, a
// vector) stands as kUnknownValue. Empty when the line reads the program's own input ("$<") or spells too
// many ways to check.
inline constexpr char kUnknownValue = '\x01';
OXSPICE2000_EXPORT std::optional<std::vector<std::vector<std::string>>> expandLine(
    std::string_view line, const VariableValues& values);

// The files a command of the engine opens, in the words of one spelling: the file arguments of its file
// commands ("load", "write", "wrdata", ...) and the targets of "<" and ">" redirections. ("source" and
// "codemodel" are the layer's own: it takes the rest of the line as the file.)
OXSPICE2000_EXPORT std::vector<FileTarget> fileTargets(const std::vector<std::string>& words);

// True when the words are a "write" that names no file: the engine then writes the file its "rawfile"
// variable names ("rawspice.raw" when none is set).
OXSPICE2000_EXPORT bool writesRawfileVariable(const std::vector<std::string>& words);

// The variables a line that the engine ran gave values to ("set", "setcs", "option", "foreach"), with the
// values, from one spelling of it.
OXSPICE2000_EXPORT std::vector<std::pair<std::string, std::vector<std::string>>> assignedVariables(
    const std::vector<std::string>& words);

// Node "5:2:12" → "x5.x2.12"; a top-level node stays as written.
OXSPICE2000_EXPORT std::string engineNode(std::string_view node);
// Element "v:5:2:7" → "v.x5.x2.v7", "v:5:7#branch" → "v.x5.v7#branch", "q:5:12[ic]" → "q.x5.q12[ic]".
OXSPICE2000_EXPORT std::string engineElement(std::string_view element);
// Every name of a command text in the engine's form: v(..), i(..), @..[..] and bare hierarchical words.
OXSPICE2000_EXPORT std::string engineText(std::string_view text);
// Engine name → the modules' name ("x5.x2.12" → "5:2:12", "r.x5.rload" → "r:5:load").
OXSPICE2000_EXPORT std::string suiteName(std::string_view engineName);

// The items of a ".print" / ".plot" line in forms the engine's print and asciiplot take
// ("v(3,5)" → "v(3)-v(5)", "vm(2)" → "mag(v(2))"). `degrees` is set when a phase is asked for.
OXSPICE2000_EXPORT std::vector<std::string> printItems(std::string_view items, bool* degrees = nullptr);

// The items of a line split at blanks outside parentheses.
OXSPICE2000_EXPORT std::vector<std::string> splitItems(std::string_view text);

// "27 -10", "27-10" (a minus directly after a digit starts the next value), "27,50"; nullopt if a value is
// not a number.
OXSPICE2000_EXPORT std::optional<std::vector<std::string>> parseTemperatures(std::string_view text);

// The display name of a plot that arrives without the engine's own ("tf3" → "Transfer Function").
OXSPICE2000_EXPORT std::string plotNameForId(std::string_view plotId);
// "tran12" → "tran".
OXSPICE2000_EXPORT std::string plotKind(std::string_view plotId);

}  // namespace oxl::oxspice
