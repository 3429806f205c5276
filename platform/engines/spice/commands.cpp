#include "platform/engines/spice/commands.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <iterator>

#include <QString>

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
// Commands that start processes, change folders, load code, leave the engine or run it unsupervised ("bug"
// hands its report to a mail program through the shell).
constexpr std::string_view kRefused[] = {
    "quit",    "exit",     "shell", "cd",     "edit",    "help",      "aspice", "jobs",    "rspice", "rhost",
    "gnuplot", "hardcopy", "osdi",  "bg_run", "bg_halt", "bg_resume", "alias",  "unalias", "bug"};
// Commands that give engine variables their values: "unixcom" among them makes every unknown word a shell
// command.
constexpr std::string_view kSetters[] = {"set", "unset", "setcs", "option", "options", "foreach", "strcmp"};

bool isSetter(std::string_view word) {
    return std::find(std::begin(kSetters), std::end(kSetters), word) != std::end(kSetters);
}

// Ways round the list above that the engine's command line offers: backquotes run a shell command, ";"
// starts a second command, "\shell" or "$x" (after "set x=shell") name a refused command without its word,
// and "set unixcom" makes every unknown word a shell command.
bool bypassesRefusals(std::string_view lowered, std::string_view word) {
    if (lowered.find('`') != std::string_view::npos || lowered.find(';') != std::string_view::npos)
        return true;
    if (!word.empty() && (word.front() == '\\' || word.front() == '$' || word.front() == '&')) return true;
    return isSetter(word) && lowered.find("unixcom") != std::string_view::npos;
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

// A line given to "circbyline" that builds a ".control" block (the engine runs it when the circuit is
// complete): the block's own lines, "*#" lines, a "*ng_script" title, and an included file that would bring
// its own block past the check.
bool buildsControlBlock(std::string_view inner) {
    return inner == ".control" || inner == ".endc" || inner.rfind("*#", 0) == 0 ||
           inner.rfind("*ng_script", 0) == 0 || inner == ".include" || inner == ".inc" || inner == ".lib";
}

// A refused command however it is spelt: its name quoted or escaped, "unixcom" escaped in a "set", or a
// control block built line by line with "circbyline".
bool refusedAfterUnquoting(std::string_view lowered) {
    const std::string plain = unquoted(lowered);
    const std::string word = firstWordOf(plain);
    if (isRefusedWord(word)) return true;
    if (isSetter(word) && plain.find("unixcom") != std::string::npos) return true;
    if (word == "circbyline") {
        std::string_view rest = std::string_view(plain).substr(plain.find(word) + word.size());
        if (buildsControlBlock(firstWordOf(rest))) return true;
    }
    return false;
}

// ---- The engine's own reading of a command line -----------------------------------------------------------

// The words of a line as the engine's lexer makes them. Blanks part words; a backslash is dropped and the
// character after it read as any other; text in single quotes joins the word without its quotes, text in
// double quotes or backquotes with them; ";", "<", ">" and "&" stand alone ("$<", "$&", "<=" and ">=" do
// not part), ";" only outside parentheses; a comma outside parentheses ends a word. Each word with the part
// of the line it was made of.
struct LexWord {
    std::string text;
    std::size_t begin = 0, end = 0;
};

std::vector<LexWord> lexWords(std::string_view s) {
    std::vector<LexWord> words;
    std::string w;
    std::size_t begin = 0;
    bool open = false;
    int paren = 0;
    auto part = [&](std::size_t end) {
        if (!w.empty()) words.push_back({w, begin, end});
        w.clear();
        open = false;
    };
    auto start = [&](std::size_t at) {
        if (open) return;
        begin = at;
        open = true;
    };
    for (std::size_t i = 0; i < s.size(); ++i) {
        const std::size_t at = i;
        char c = s[i];
        if (c == '\\') {
            if (i + 1 >= s.size()) break;
            c = s[++i];
        }
        auto plain = [&] {
            const bool alone = c == '<' || c == '>' || c == ';' || c == '&';
            const bool dollarLess = c == '<' && !w.empty() && w.back() == '$';
            if (alone && !dollarLess) part(at);
            start(at);
            w += c;
            if (alone && !dollarLess) part(i + 1);
        };
        if (c == '(' || c == '[') ++paren;
        if (c == ')' || c == ']') --paren;
        switch (c) {
            case ' ':
            case '\t':
                part(at);
                break;
            case '\'':
                start(at);
                while (++i < s.size() && s[i] != '\'') w += s[i];
                break;
            case '"':
            case '`':
                start(at);
                w += c;
                while (++i < s.size() && s[i] != c) {
                    if (s[i] == '\\' && i + 1 < s.size()) ++i;
                    w += s[i];
                }
                if (i < s.size()) w += c;
                break;
            case ',':
                if (paren < 1 && !w.empty()) {
                    part(at);
                } else {
                    start(at);
                    w += c;
                }
                break;
            case ';':
                if (paren > 0) {
                    start(at);
                    w += c;
                } else {
                    plain();
                }
                break;
            case '&':
                if (w == "$")
                    w += c;
                else
                    plain();
                break;
            case '<':
            case '>':
                if (w.empty() && i + 1 < s.size() && s[i + 1] == '=') {
                    start(at);
                    w += c;
                } else {
                    plain();
                }
                break;
            default:
                start(at);
                w += c;
        }
    }
    part(s.size());
    return words;
}

std::vector<std::string> engineWords(std::string_view s) {
    std::vector<std::string> out;
    for (LexWord& w : lexWords(s)) out.push_back(std::move(w.text));
    return out;
}

// The end of a variable reference's name starting at t: letters, digits and "$-_<#?@.()[]&%", a bracket or
// parenthesis ending it where it closes the first one opened.
std::size_t variableNameEnd(const std::string& s, std::size_t t) {
    int parens = 0, brackets = 0;
    while (t < s.size() && (std::isalnum(static_cast<unsigned char>(s[t])) ||
                            std::string_view("$-_<#?@.()[]&%").find(s[t]) != std::string_view::npos)) {
        switch (s[t++]) {
            case '[':
                ++brackets;
                break;
            case '(':
                ++parens;
                break;
            case ']':
                if (brackets <= 0) return t - 1;
                if (--brackets <= 0) return t;
                break;
            case ')':
                if (parens <= 0) return t - 1;
                if (--parens <= 0) return t;
                break;
            default:
                break;
        }
    }
    return t;
}

using Words = std::vector<std::string>;
// More spellings than this are not checked one by one: such a line is refused.
constexpr std::size_t kMaxSpellings = 256;

struct Expander {
    const VariableValues& values;
    bool readsInput = false;
    bool tooMany = false;

    // Every value "$<reference>" may give, as ngspice evaluates it: "$$" the process number, "$<" a line of
    // the program's input, "$?x" and "$#x" numbers, "$.p" and "$%p" circuit parameters, "$&v" and "$@d[p]"
    // vector and device values, else the variable (or the environment variable) of that name; "[range]"
    // picks list elements. An empty list is an unset name.
    std::vector<Words> evaluate(const std::string& reference) {
        std::string name = reference;
        std::string range;
        if (const std::size_t bracket = name.find('['); bracket != std::string::npos) {
            range = name.substr(bracket + 1);
            name.erase(bracket);
        }
        if (name.empty()) return {{"$"}};
        switch (name[0]) {
            case '$':
            case '?':
            case '#':
                return {{"1"}};
            case '<':
                readsInput = true;
                return {{std::string(1, kUnknownValue)}};
            case '%':
            case '.':
            case '&':
            case '@':
                return {{std::string(1, kUnknownValue)}, {}};
            default:
                break;
        }
        std::vector<Words> out;
        if (values) {
            for (const Words& value : values(name)) {
                if (value.empty()) continue;
                // Each tail or element is a spelling of its own: a list longer than the spellings checked
                // one by one is refused before any of them is built.
                if (out.size() + value.size() > kMaxSpellings) {
                    tooMany = true;
                    return {};
                }
                if (range.empty()) {
                    // "shift" drops a list's first elements on the way: every tail of it may be what runs.
                    for (std::size_t from = 0; from < value.size(); ++from)
                        out.emplace_back(value.begin() + std::ptrdiff_t(from), value.end());
                    continue;
                }
                // An element picked by its number (or by another variable): any one of them.
                for (const std::string& element : value) out.push_back({element});
            }
        }
        out.push_back({});
        return out;
    }

    // The words one lexer word becomes after variable substitution, every way the values allow. The
    // scan goes on after an inserted value, so a value's own "$" stays as it is. Each way is built once,
    // word by word: a long line costs in proportion to its length.
    struct Partial {
        Words before;         // the words inserted values have closed
        std::string built;    // the word being built
        std::size_t at = 0;   // where the scan of the lexer word goes on
        bool noWord = false;  // an unset name was the whole word: it makes no word
    };
    void substitute(std::string word, std::vector<Words>& out) {
        if (word.find('$') == std::string::npos) {
            out.push_back({std::move(word)});
            return;
        }
        std::vector<Partial> pending(1);
        while (!pending.empty()) {
            Partial p = std::move(pending.back());
            pending.pop_back();
            for (;;) {
                if (out.size() + pending.size() > kMaxSpellings) {
                    tooMany = true;
                    return;
                }
                if (p.noWord) {
                    out.push_back(std::move(p.before));
                    break;
                }
                const std::size_t dollar = word.find('$', p.at);
                if (dollar == std::string::npos) {
                    p.built.append(word, p.at);
                    p.before.push_back(std::move(p.built));
                    out.push_back(std::move(p.before));
                    break;
                }
                p.built.append(word, p.at, dollar - p.at);
                const std::size_t end = variableNameEnd(word, dollar + 1);
                const std::vector<Words> alternatives = evaluate(word.substr(dollar + 1, end - dollar - 1));
                if (tooMany) return;
                p.at = end;
                // The other alternatives wait, in order, until this one is done.
                for (std::size_t i = alternatives.size(); i-- > 1;) {
                    Partial other = p;
                    insert(other, alternatives[i], word);
                    pending.push_back(std::move(other));
                }
                insert(p, alternatives.front(), word);
            }
        }
    }

    // Puts a value in place of the reference the scan stands after.
    static void insert(Partial& p, const Words& value, const std::string& word) {
        if (value.empty()) {
            // An unset name leaves the rest of the word, or no word at all.
            p.noWord = p.built.empty() && p.at == word.size();
            return;
        }
        if (value.size() == 1) {
            p.built += value[0];
            return;
        }
        p.before.push_back(p.built + value[0]);
        p.before.insert(p.before.end(), value.begin() + 1, value.end() - 1);
        p.built = value.back();
    }

    // "{a}" and "{a,b}" in a word, nested too; a brace not closed leaves the word as it is.
    std::optional<Words> braces(const std::string& s) {
        Words words{std::string()};
        for (std::size_t i = 0; i < s.size(); ++i) {
            if (s[i] != '{') {
                for (std::string& w : words) w += s[i];
                continue;
            }
            Words alternatives;
            int depth = 0;
            std::size_t start = i + 1;
            std::size_t j = i + 1;
            for (;; ++j) {
                if (j >= s.size()) return std::nullopt;
                if (s[j] == '{') ++depth;
                if ((s[j] == ',' || s[j] == '}') && depth == 0) {
                    auto inner = braces(s.substr(start, j - start));
                    if (!inner) return std::nullopt;
                    alternatives.insert(alternatives.end(), inner->begin(), inner->end());
                    start = j + 1;
                    if (s[j] == '}') break;
                    continue;
                }
                if (s[j] == '}') --depth;
            }
            Words joined;
            for (const std::string& w : words)
                for (const std::string& a : alternatives) joined.push_back(w + a);
            if (joined.size() > kMaxSpellings) {
                tooMany = true;
                return std::nullopt;
            }
            words = std::move(joined);
            i = j;
        }
        return words;
    }
};

bool refusedSpelling(const Words& words, std::string_view typedWord) {
    if (words.empty()) return false;
    Words lowered;
    for (const std::string& w : words) {
        // A value holding a backquote or ";" runs a shell command or a second command all the same.
        if (w.find('`') != std::string::npos || w == ";") return true;
        lowered.push_back(lower(w));
    }
    const std::string& word = lowered.front();
    if (word.find(kUnknownValue) != std::string::npos || isRefusedWord(word)) return true;
    // The layer reads a netlist and loads code models itself, with its checks, only under their plain names.
    if ((word == "source" || word == "codemodel") && word != typedWord) return true;
    if (isSetter(word))
        for (const std::string& w : lowered)
            if (w.find("unixcom") != std::string::npos || w.find(kUnknownValue) != std::string::npos)
                return true;
    return word == "circbyline" && lowered.size() > 1 && buildsControlBlock(lowered[1]);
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

// The words of a command that name the files it opens (by their index), and whether it writes each: the
// file arguments of the engine's file commands and the targets of "<" and ">" redirections.
std::vector<std::pair<std::size_t, bool>> fileArguments(const std::vector<std::string>& words) {
    std::vector<std::pair<std::size_t, bool>> out;
    if (words.empty()) return out;
    // How many leading arguments name files (0: all of them), and from which of them on it writes.
    constexpr std::size_t kAll = 0, kReads = std::size_t(-1);
    struct FileCommand {
        std::string_view word;
        std::size_t files;
        std::size_t firstWritten;
    };
    static constexpr FileCommand kCommands[] = {
        {"load", kAll, kReads}, {"osdi", kAll, kReads}, {"snload", 2, kReads}, {"edit", 1, kReads},
        {"rspice", 1, kReads},  {"aspice", 2, 1},       {"write", 1, 0},       {"wrdata", 1, 0},
        {"wrs2p", 1, 0},        {"snsave", 1, 0},       {"mdump", 1, 0},       {"mrdump", 1, 0},
        {"wrnodev", 1, 0},      {"run", 1, 0},          {"hardcopy", 1, 0},    {"gnuplot", 1, 0}};
    // A redirection, anywhere in a command: "> file", ">> file", ">& file", "< file".
    std::vector<std::size_t> arguments;
    for (std::size_t i = 1; i < words.size(); ++i) {
        if (words[i] == ">" || words[i] == "<") {
            const bool writes = words[i] == ">";
            std::size_t j = i + 1;
            while (j < words.size() && (words[j] == ">" || words[j] == "&")) ++j;
            if (j < words.size()) out.push_back({j, writes});
            i = j;
            continue;
        }
        arguments.push_back(i);
    }
    const std::string word = lower(words.front());
    for (const FileCommand& f : kCommands) {
        if (word != f.word) continue;
        const std::size_t n = f.files == kAll ? arguments.size() : std::min(f.files, arguments.size());
        for (std::size_t i = 0; i < n; ++i) out.push_back({arguments[i], i >= f.firstWritten});
    }
    return out;
}

using Span = std::pair<std::size_t, std::size_t>;

// Where a "set", "setcs" or "option" line gives "rawfile" its value ("rawfile=f", "rawfile = f",
// "rawfile= f", "rawfile =f"): the file name's part of the line.
void rawfileValues(const std::vector<LexWord>& words, std::string_view line, std::vector<Span>& kept) {
    if (words.empty()) return;
    const std::string command = lower(words.front().text);
    if (command != "set" && command != "setcs" && command != "option" && command != "options") return;
    // The part of a word's text after its first "=".
    auto afterEquals = [&](const LexWord& w) {
        const std::size_t equals = line.find('=', w.begin);
        if (equals != std::string_view::npos && equals + 1 < w.end) kept.push_back({equals + 1, w.end});
    };
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string name = lower(words[i].text);
        if (name.rfind("rawfile", 0) != 0) continue;
        const std::string rest = name.substr(7);
        const bool next = i + 1 < words.size();
        if (rest.empty() && next && words[i + 1].text == "=") {
            if (i + 2 < words.size()) kept.push_back({words[i + 2].begin, words[i + 2].end});
        } else if (rest.empty() && next && words[i + 1].text.front() == '=') {
            afterEquals(words[i + 1]);
        } else if (rest == "=" && next) {
            kept.push_back({words[i + 1].begin, words[i + 1].end});
        } else if (rest.size() > 1 && rest.front() == '=') {
            afterEquals(words[i]);
        }
    }
}

// A part of a line that holds no file name, as the engine is given it.
std::string engineCase(std::string_view text) {
    QString t = QString::fromUtf8(text.data(), qsizetype(text.size()));
    t.replace(QChar(0xB5), u'u').replace(QChar(0x3BC), u'u');
    const QByteArray lowered = t.toLower().toUtf8();
    std::string out;
    out.reserve(std::size_t(lowered.size()));
    for (const char c : lowered)
        if (c != ' ' || out.empty() || out.back() != ' ') out += c;
    return out;
}

// The line as the engine is given it (see CommandLine::engineLine).
std::string forEngine(std::string_view line) {
    const std::vector<LexWord> words = lexWords(line);
    std::vector<std::string> texts;
    texts.reserve(words.size());
    for (const LexWord& w : words) texts.push_back(w.text);
    std::vector<Span> kept;
    if (!texts.empty()) {
        // "lo{a}d" is "load" to the engine.
        std::string& command = texts.front();
        if (command.find(',') == std::string::npos)
            command.erase(
                std::remove_if(command.begin(), command.end(), [](char c) { return c == '{' || c == '}'; }),
                command.end());
        // "setcs" is the engine's set that keeps the case of what it is given: all of it stays as typed.
        if (lower(command) == "setcs" && words.size() > 1) kept.push_back({words[1].begin, line.size()});
    }
    for (const auto& [index, writes] : fileArguments(texts))
        kept.push_back({words[index].begin, words[index].end});
    rawfileValues(words, line, kept);
    std::sort(kept.begin(), kept.end());
    std::string out;
    std::size_t at = 0;
    for (auto [begin, end] : kept) {
        if (end <= at) continue;  // within a part kept already
        begin = std::max(begin, at);
        out += engineCase(line.substr(at, begin - at));
        out += line.substr(begin, end - begin);
        at = end;
    }
    return out + engineCase(line.substr(at));
}

// Control characters are no part of a command line (a pasted tab or form feed).
std::string withoutControls(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 32 && c != 127) out += c;
    return out;
}

std::string firstWordLower(std::string_view l, std::size_t& end) {
    end = 0;
    while (end < l.size() && !std::isspace(static_cast<unsigned char>(l[end])) && l[end] != '(') ++end;
    return lower(l.substr(0, end));
}

}  // namespace

std::optional<std::vector<std::vector<std::string>>> expandLine(std::string_view line,
                                                                const VariableValues& values) {
    Expander x{values};
    std::vector<Words> spellings{Words{}};
    for (std::string& word : engineWords(line)) {
        std::vector<Words> substituted;
        x.substitute(std::move(word), substituted);
        if (x.tooMany || x.readsInput) return std::nullopt;
        std::vector<Words> forms;
        for (Words& form : substituted) {
            Words words;
            for (std::string& w : form) {
                // Each alternative of a brace is a word of its own.
                if (auto expanded = w.find('{') == std::string::npos ? std::nullopt : x.braces(w))
                    words.insert(words.end(), std::make_move_iterator(expanded->begin()),
                                 std::make_move_iterator(expanded->end()));
                else
                    words.push_back(std::move(w));
            }
            forms.push_back(std::move(words));
        }
        if (x.tooMany) return std::nullopt;
        // One way to read the word (the common case): it joins every spelling in place.
        if (forms.size() == 1) {
            if (spellings.size() == 1) {
                spellings.front().insert(spellings.front().end(),
                                         std::make_move_iterator(forms.front().begin()),
                                         std::make_move_iterator(forms.front().end()));
                continue;
            }
            for (Words& spelling : spellings)
                spelling.insert(spelling.end(), forms.front().begin(), forms.front().end());
            continue;
        }
        if (spellings.size() * forms.size() > kMaxSpellings) return std::nullopt;
        std::vector<Words> next;
        for (const Words& spelling : spellings) {
            for (const Words& form : forms) {
                Words joined = spelling;
                joined.insert(joined.end(), form.begin(), form.end());
                next.push_back(std::move(joined));
            }
        }
        spellings = std::move(next);
    }
    if (x.tooMany || x.readsInput) return std::nullopt;
    return spellings;
}

CommandLine classifyLine(std::string_view raw, const VariableValues& values) {
    const std::string typed = withoutControls(trim(raw));
    const std::string_view line = trim(typed);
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
    c.word = firstWordLower(line, end);
    c.argument = std::string(trim(line.substr(end)));
    c.engineLine = forEngine(line);
    std::size_t engineEnd = 0;
    firstWordLower(c.engineLine, engineEnd);
    c.engineArgument = std::string(trim(std::string_view(c.engineLine).substr(engineEnd)));
    auto spellings = expandLine(c.engineLine, values);
    bool expandedRefused = !spellings;
    if (spellings) {
        for (const auto& words : *spellings)
            expandedRefused = expandedRefused || refusedSpelling(words, c.word);
        c.spellings = std::move(*spellings);
    }
    if (bypassesRefusals(l, c.word) || refusedAfterUnquoting(l) || expandedRefused)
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
    if (c.kind == LineKind::Refused) return c;

    // What the engine will open and set, read once from the spellings.
    std::optional<std::vector<std::vector<std::string>>> rawfile;
    for (const auto& words : c.spellings) {
        std::vector<FileTarget> files = fileTargets(words);
        c.files.insert(c.files.end(), files.begin(), files.end());
        if (writesRawfileVariable(words)) {
            // Whatever "set", "setcs" or "option" gave "rawfile", or the engine's own default name.
            c.files.push_back({"rawspice.raw", true, "write"});
            if (!rawfile) rawfile = values ? values("rawfile") : std::vector<std::vector<std::string>>{};
            for (const auto& value : *rawfile)
                for (const std::string& word : value) c.files.push_back({word, true, "write"});
        }
        for (auto& assigned : assignedVariables(words)) c.assigned.push_back(std::move(assigned));
    }
    if (!c.spellings.empty() && !c.spellings.front().empty()) {
        const std::string first = lower(c.spellings.front().front());
        if (first == "if" || first == "while" || first == "dowhile" || first == "repeat" ||
            first == "foreach")
            c.blockChange = 1;
        else if (first == "end")
            c.blockChange = -1;
    }
    return c;
}

std::vector<FileTarget> fileTargets(const std::vector<std::string>& words) {
    std::vector<FileTarget> out;
    if (words.empty()) return out;
    const std::string command = lower(words.front());
    for (const auto& [index, writes] : fileArguments(words)) out.push_back({words[index], writes, command});
    return out;
}

bool writesRawfileVariable(const std::vector<std::string>& words) {
    if (words.empty() || lower(words.front()) != "write") return false;
    for (std::size_t i = 1; i < words.size(); ++i) {
        if (words[i] != ">" && words[i] != "<") return false;
        // A redirection's target is no argument of the command.
        ++i;
        while (i < words.size() && (words[i] == ">" || words[i] == "&")) ++i;
    }
    return true;
}

std::vector<std::pair<std::string, std::vector<std::string>>> assignedVariables(
    const std::vector<std::string>& words) {
    std::vector<std::pair<std::string, std::vector<std::string>>> out;
    if (words.empty()) return out;
    const std::string word = lower(words.front());
    if (word == "foreach") {
        // The loop variable takes each value in turn.
        for (std::size_t i = 2; i < words.size(); ++i) out.push_back({words[1], {words[i]}});
        return out;
    }
    if (word != "set" && word != "setcs" && word != "option" && word != "options") return out;
    // "name", "name=value", "name = value", "name = ( a b )": the words joined and read again.
    std::string text;
    for (std::size_t i = 1; i < words.size(); ++i) text += words[i] + " ";
    auto unquote = [](std::string v) {
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
        return v;
    };
    std::size_t i = 0;
    auto skipBlanks = [&] {
        while (i < text.size() && text[i] == ' ') ++i;
    };
    while (skipBlanks(), i < text.size()) {
        std::size_t end = i;
        while (end < text.size() && text[end] != ' ' && text[end] != '=') ++end;
        const std::string name = text.substr(i, end - i);
        i = end;
        skipBlanks();
        if (i >= text.size() || text[i] != '=') {
            if (!name.empty()) out.push_back({name, {"TRUE"}});  // a flag
            continue;
        }
        ++i;
        skipBlanks();
        std::vector<std::string> value;
        if (i < text.size() && text[i] == '(') {
            const std::size_t close = text.find(')', i);
            for (const std::string& v : splitItems(
                     text.substr(i + 1, close == std::string::npos ? std::string::npos : close - i - 1)))
                value.push_back(unquote(v));
            i = close == std::string::npos ? text.size() : close + 1;
        } else {
            end = text.find(' ', i);
            value.push_back(unquote(text.substr(i, end - i)));
            i = end == std::string::npos ? text.size() : end;
        }
        if (!name.empty()) out.push_back({name, value});
    }
    return out;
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
