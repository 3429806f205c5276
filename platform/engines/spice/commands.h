#pragma once
// The command lines the SPICE console sends, and the names they carry: the modules name hierarchical objects
// by the instance numbers of their sub-circuits ("5:2:12", "v:5:2:7#branch"), the engine by flattened names
// ("x5.x2.12", "v.x5.x2.v7#branch"). Pure text work, testable without the engine.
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

struct CommandLine {
    LineKind kind = LineKind::Empty;
    std::string word;      // the first word, lower case ("tran", "path", "shell")
    std::string argument;  // the rest of the line, blanks kept
};

OXSPICE2000_EXPORT CommandLine classifyLine(std::string_view line);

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
