#include "platform/engines/spice/commands.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace oxl::oxspice {

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

std::vector<std::string> split(std::string_view s, char sep) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = s.find(sep, start);
        out.emplace_back(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) break;
        start = at + 1;
    }
    return out;
}

bool allDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(),
                                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// An instance component: the module writes instance 5 as "x5".
std::string engineInstance(const std::string& part) {
    return allDigits(part) ? "x" + part : part;
}
std::string suiteInstance(const std::string& part) {
    if (part.size() > 1 && (part[0] == 'x' || part[0] == 'X') && allDigits(std::string_view(part).substr(1)))
        return part.substr(1);
    return part;
}

std::string join(const std::vector<std::string>& parts, std::string_view sep) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out += sep;
        out += parts[i];
    }
    return out;
}

constexpr std::string_view kAnalyses[] = {"op", "ac", "dc", "disto", "noise", "pz", "sens", "tf", "tran"};
// Commands that start processes, change folders, load code, leave the engine or run it unsupervised.
constexpr std::string_view kRefused[] = {"quit",   "exit",   "shell",   "cd",        "edit",    "help",
                                         "aspice", "jobs",   "rspice",  "rhost",     "gnuplot", "hardcopy",
                                         "osdi",   "bg_run", "bg_halt", "bg_resume", "alias",   "unalias"};

// Ways round the list above that the engine's command line offers: backquotes run a shell command, ";"
// starts a second command, "\shell" or "$x" (after "set x=shell") name a refused command without its word,
// and "set unixcom" makes every unknown word a shell command.
bool bypassesRefusals(std::string_view lowered, std::string_view word) {
    if (lowered.find('`') != std::string_view::npos || lowered.find(';') != std::string_view::npos)
        return true;
    if (!word.empty() && (word.front() == '\\' || word.front() == '$' || word.front() == '&')) return true;
    return (word == "set" || word == "unset" || word == "option" || word == "setcs") &&
           lowered.find("unixcom") != std::string_view::npos;
}

// The line as the engine's command reader sees it after its own unquoting: a backslash takes the next
// character as it is, quotes are dropped around what they hold (sh\ell, 'shell' and s"hel"l are all
// "shell").
std::string unquoted(std::string_view lowered) {
    std::string out;
    out.reserve(lowered.size());
    char quote = 0;
    for (std::size_t i = 0; i < lowered.size(); ++i) {
        const char c = lowered[i];
        if (c == '\\' && quote != '\'' && i + 1 < lowered.size()) {
            out += lowered[++i];
        } else if (quote && c == quote) {
            quote = 0;
        } else if (!quote && (c == '"' || c == '\'')) {
            quote = c;
        } else {
            out += c;
        }
    }
    return out;
}

bool isRefusedWord(std::string_view word) {
    return std::find(std::begin(kRefused), std::end(kRefused), word) != std::end(kRefused) ||
           word.rfind("bg_", 0) == 0;
}

// The first word of a line, up to a blank or "(".
std::string firstWordOf(std::string_view l) {
    std::size_t b = 0;
    while (b < l.size() && std::isspace(static_cast<unsigned char>(l[b]))) ++b;
    std::size_t end = b;
    while (end < l.size() && !std::isspace(static_cast<unsigned char>(l[end])) && l[end] != '(') ++end;
    return std::string(l.substr(b, end - b));
}

// A refused command however it is spelt: its name quoted or escaped, "unixcom" escaped in a "set", or a
// ".control" block built line by line with "circbyline" (the engine runs that block when the circuit is
// complete).
bool refusedAfterUnquoting(std::string_view lowered) {
    const std::string plain = unquoted(lowered);
    const std::string word = firstWordOf(plain);
    if (isRefusedWord(word)) return true;
    if ((word == "set" || word == "unset" || word == "option" || word == "setcs") &&
        plain.find("unixcom") != std::string::npos)
        return true;
    if (word == "circbyline") {
        std::string_view rest = std::string_view(plain).substr(plain.find(word) + word.size());
        const std::string inner = firstWordOf(rest);
        if (inner == ".control" || inner == ".endc") return true;
        // "*#" lines run as commands too, a "*ng_script" title makes every line one, and an included file
        // would bring its own control block past the check.
        if (inner.rfind("*#", 0) == 0 || inner.rfind("*ng_script", 0) == 0) return true;
        if (inner == ".include" || inner == ".inc" || inner == ".lib") return true;
    }
    return false;
}

bool isDelimiter(char c) {
    return std::isspace(static_cast<unsigned char>(c)) || c == '(' || c == ')' || c == ',' || c == '=';
}

std::string translateToken(const std::string& token, const std::string& function) {
    if (token.find(':') == std::string::npos) return token;
    if (token[0] == '@') {
        const std::size_t bracket = token.find('[');
        const std::string body =
            token.substr(1, bracket == std::string::npos ? std::string::npos : bracket - 1);
        std::string out = "@";
        out += engineElement(body);
        if (bracket != std::string::npos) out += token.substr(bracket);
        return out;
    }
    const std::string f = lower(function);
    if (f == "v" || f == "vm" || f == "vp" || f == "vr" || f == "vi" || f == "vdb") return engineNode(token);
    if (!f.empty() && f[0] == 'i') return engineElement(token);
    if (token.size() > 1 && std::isalpha(static_cast<unsigned char>(token[0])) && token[1] == ':')
        return engineElement(token);
    return engineNode(token);
}

}  // namespace

CommandLine classifyLine(std::string_view raw) {
    const std::string_view line = trim(raw);
    CommandLine c;
    if (line.empty()) return c;
    const std::string l = lower(line);
    for (auto [prefix, kind] : {std::pair{std::string_view("path="), LineKind::Path},
                                std::pair{std::string_view("cmdllp="), LineKind::CodeModelPath},
                                std::pair{std::string_view("udndllp="), LineKind::UdnPath}}) {
        if (l.rfind(prefix, 0) == 0) {
            c.kind = kind;
            c.word = std::string(prefix.substr(0, prefix.size() - 1));
            c.argument = std::string(trim(line.substr(prefix.size())));
            return c;
        }
    }
    std::size_t end = 0;
    while (end < l.size() && !std::isspace(static_cast<unsigned char>(l[end])) && l[end] != '(') ++end;
    c.word = l.substr(0, end);
    c.argument = std::string(trim(line.substr(end)));
    if (bypassesRefusals(l, c.word) || refusedAfterUnquoting(l))
        c.kind = LineKind::Refused;
    else if (c.word == "source")
        c.kind = LineKind::Source;
    else if (c.word == "no_rawfile")
        c.kind = LineKind::NoRawfile;
    else if (c.word == "save")
        c.kind = LineKind::Save;
    else if (c.word == "temp")
        c.kind = LineKind::Temp;
    else if (c.word == "fourier")
        c.kind = LineKind::Fourier;
    else if (std::find(std::begin(kAnalyses), std::end(kAnalyses), c.word) != std::end(kAnalyses))
        c.kind = LineKind::Analysis;
    else if (std::find(std::begin(kRefused), std::end(kRefused), c.word) != std::end(kRefused) ||
             c.word.rfind("bg_", 0) == 0)
        c.kind = LineKind::Refused;
    else
        c.kind = LineKind::Engine;
    return c;
}

std::string engineNode(std::string_view node) {
    if (node.find(':') == std::string_view::npos) return std::string(node);
    auto parts = split(node, ':');
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) parts[i] = engineInstance(parts[i]);
    return join(parts, ".");
}

std::string engineElement(std::string_view element) {
    if (element.find(':') == std::string_view::npos) return std::string(element);
    auto parts = split(element, ':');
    const std::string letter = parts.front();
    std::vector<std::string> out{letter};
    for (std::size_t i = 1; i + 1 < parts.size(); ++i) out.push_back(engineInstance(parts[i]));
    if (out.size() == 1) return letter + parts.back();
    out.push_back(letter + parts.back());
    return join(out, ".");
}

std::string engineText(std::string_view text) {
    std::string out;
    std::vector<std::string> functions;
    std::string token, lastToken;
    auto flush = [&] {
        if (token.empty()) return;
        out += translateToken(token, functions.empty() ? std::string() : functions.back());
        lastToken = token;
        token.clear();
    };
    for (char c : text) {
        if (!isDelimiter(c)) {
            token += c;
            continue;
        }
        const bool hadToken = !token.empty();
        flush();
        if (c == '(') functions.push_back(hadToken ? lastToken : std::string());
        if (c == ')' && !functions.empty()) functions.pop_back();
        if (c != '(' && c != ')' && c != ',') lastToken.clear();
        out += c;
    }
    flush();
    return out;
}

std::string suiteName(std::string_view engineName) {
    if (engineName.find('.') == std::string_view::npos) return std::string(engineName);
    std::string prefix, suffix;
    std::string_view s = engineName;
    if (!s.empty() && s[0] == '@') {
        prefix = "@";
        s.remove_prefix(1);
    }
    const std::size_t bracket = s.find('[');
    if (bracket != std::string_view::npos) {
        suffix = std::string(s.substr(bracket));
        s = s.substr(0, bracket);
    }
    auto parts = split(s, '.');
    const bool element =
        parts.front().size() == 1 && std::isalpha(static_cast<unsigned char>(parts.front()[0]));
    if (element) {
        const std::string letter = parts.front();
        std::vector<std::string> out{letter};
        for (std::size_t i = 1; i + 1 < parts.size(); ++i) out.push_back(suiteInstance(parts[i]));
        std::string last = parts.back();
        if (!last.empty() && std::tolower(static_cast<unsigned char>(last[0])) ==
                                 std::tolower(static_cast<unsigned char>(letter[0])))
            last.erase(0, 1);
        out.push_back(last);
        return prefix + join(out, ":") + suffix;
    }
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) parts[i] = suiteInstance(parts[i]);
    return prefix + join(parts, ":") + suffix;
}

std::vector<std::string> splitItems(std::string_view text) {
    std::vector<std::string> items;
    std::string current;
    int depth = 0;
    for (char c : text) {
        if (c == '(') ++depth;
        if (c == ')' && depth > 0) --depth;
        if (depth == 0 && std::isspace(static_cast<unsigned char>(c))) {
            if (!current.empty()) items.push_back(current);
            current.clear();
            continue;
        }
        current += c;
    }
    if (!current.empty()) items.push_back(current);
    return items;
}

std::vector<std::string> printItems(std::string_view text, bool* degrees) {
    std::vector<std::string> out;
    for (const std::string& raw : splitItems(text)) {
        const std::string item = lower(raw);
        if (item.empty() || item[0] == '(') continue;  // plot limits
        const std::size_t open = item.find('(');
        const std::size_t close = item.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close < open) {
            out.push_back(engineText(item));
            continue;
        }
        const std::string function = item.substr(0, open);
        const auto args = split(std::string_view(item).substr(open + 1, close - open - 1), ',');
        static const std::pair<const char*, const char*> kWrap[] = {
            {"m", "mag"}, {"p", "ph"}, {"r", "real"}, {"i", "imag"}, {"db", "db"}};
        std::string wrap;
        std::string base = function.substr(0, 1);
        if (function.size() > 1 && (base == "v" || base == "i")) {
            const std::string rest = function.substr(1);
            for (const auto& [key, name] : kWrap)
                if (rest == key) wrap = name;
            if (wrap.empty()) {
                out.push_back(engineText(item));
                continue;
            }
            if (wrap == "ph" && degrees) *degrees = true;
        } else if (function != "v" && function != "i") {
            out.push_back(engineText(item));
            continue;
        }
        std::string value;
        if (base == "v") {
            const std::string a = engineNode(std::string(trim(args[0])));
            const std::string b = args.size() > 1 ? engineNode(std::string(trim(args[1]))) : std::string("0");
            if (b == "0")
                value = "v(" + a + ")";
            else if (a == "0")
                value = "-v(" + b + ")";
            else
                value = "v(" + a + ")-v(" + b + ")";
        } else {
            value = "i(" + engineElement(std::string(trim(args[0]))) + ")";
        }
        out.push_back(wrap.empty() ? value : wrap + "(" + value + ")");
    }
    return out;
}

std::optional<std::vector<std::string>> parseTemperatures(std::string_view text) {
    std::vector<std::string> values;
    std::string current;
    auto finish = [&]() -> bool {
        if (current.empty()) return true;
        double v = 0;
        auto [ptr, ec] = std::from_chars(current.data(), current.data() + current.size(), v);
        if (ec != std::errc() || ptr != current.data() + current.size()) return false;
        values.push_back(current);
        current.clear();
        return true;
    };
    for (char c : text) {
        if (std::isspace(static_cast<unsigned char>(c)) || c == ',') {
            if (!finish()) return std::nullopt;
            continue;
        }
        // "27-10" is two temperatures: a minus directly after a digit starts the next value.
        if (c == '-' && !current.empty() &&
            (std::isdigit(static_cast<unsigned char>(current.back())) || current.back() == '.')) {
            if (!finish()) return std::nullopt;
        }
        if (c == '+' && current.empty()) continue;
        current += c;
    }
    if (!finish()) return std::nullopt;
    return values;
}

std::string plotKind(std::string_view plotId) {
    std::size_t end = plotId.size();
    while (end > 0 && std::isdigit(static_cast<unsigned char>(plotId[end - 1]))) --end;
    return lower(plotId.substr(0, end));
}

std::string plotNameForId(std::string_view plotId) {
    static const std::pair<const char*, const char*> kNames[] = {{"op", "Operating Point"},
                                                                 {"tran", "Transient Analysis"},
                                                                 {"ac", "AC Analysis"},
                                                                 {"dc", "DC transfer characteristic"},
                                                                 {"tf", "Transfer Function"},
                                                                 {"sens", "Sensitivity Analysis"},
                                                                 {"pz", "Pole-Zero Analysis"},
                                                                 {"noise", "Noise Spectral Density Curves"},
                                                                 {"disto", "Distortion Analysis"},
                                                                 {"sp", "S-Parameter Analysis"}};
    const std::string kind = plotKind(plotId);
    for (const auto& [id, name] : kNames)
        if (kind == id) return name;
    return std::string(plotId);
}

}  // namespace oxl::oxspice
