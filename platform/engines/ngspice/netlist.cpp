#include "platform/engines/ngspice/netlist.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cctype>
#include <optional>
#include <system_error>

#include "platform/compat/codec.h"
#include "platform/compat/paths.h"
#include "platform/compat/safefile.h"
#include "platform/compat/text_encoding.h"
#include "platform/engines/ngspice/session.h"
#include "platform/engines/ngspice/text.h"

namespace oxl::ngs {

namespace {

namespace fs = std::filesystem;

constexpr int kMaxIncludeDepth = 16;
// The depth alone does not bound a deck: a file that includes itself a few times per level grows as a
// power of the depth. The whole expansion is bounded too.
constexpr int kMaxIncludedFiles = 1000;
constexpr std::size_t kMaxIncludedBytes = std::size_t(64) << 20;

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return std::string(s.substr(b, e - b));
}

std::vector<std::string> words(std::string_view s) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
        if (i >= s.size()) break;
        std::size_t j = i;
        if (s[i] == '"' || s[i] == '\'') {
            const char q = s[i];
            j = s.find(q, i + 1);
            if (j == std::string_view::npos) j = s.size();
            out.emplace_back(s.substr(i + 1, j - i - 1));
            i = j + 1;
            continue;
        }
        while (j < s.size() && !std::isspace(static_cast<unsigned char>(s[j]))) ++j;
        out.emplace_back(s.substr(i, j - i));
        i = j;
    }
    return out;
}

// The first of words(line), lower-cased, without splitting the rest of the line.
std::string firstWord(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    if (i >= s.size()) return {};
    if (s[i] == '"' || s[i] == '\'') {
        const std::size_t j = s.find(s[i], i + 1);
        return lower(s.substr(i + 1, (j == std::string_view::npos ? s.size() : j) - i - 1));
    }
    std::size_t j = i;
    while (j < s.size() && !std::isspace(static_cast<unsigned char>(s[j]))) ++j;
    return lower(s.substr(i, j - i));
}

// Whether a line can start with a dot command (".include", ".control", ".model" ...): its first word starts
// with a dot or a quote. Most lines of a deck are elements and comments, which need no first word.
bool mayBeCommand(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    return i < s.size() && (s[i] == '.' || s[i] == '"' || s[i] == '\'');
}

// The line without its leading white space starts with `prefix`.
bool startsTrimmed(std::string_view s, std::string_view prefix) {
    std::size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    return s.substr(i).substr(0, prefix.size()) == prefix;
}

QString fromPath(const fs::path& p) {
    return QFile::decodeName(p.c_str());
}

fs::path toPath(const QString& p) {
    return fs::path(QFile::encodeName(p).toStdString());
}

// Whether a file's lines are UTF-8 (valid, holding a byte beyond ASCII) rather than Windows-1252. Most decks
// are plain ASCII, which is found by a look at each byte without the scan's work per line.
bool utf8Lines(const std::vector<std::string>& lines) {
    unsigned char any = 0;
    for (const auto& line : lines)
        for (const char c : line) any |= static_cast<unsigned char>(c);
    if (any < 0x80) return false;
    compat::Utf8Scan scan;
    for (const auto& line : lines) {
        scan.feed(QByteArrayView(line.data(), qsizetype(line.size())));
        scan.feed("\n");
    }
    return scan.utf8BeyondAscii();
}

// A path from a deck, in the deck's own text (UTF-8 or Windows-1252): backslashes, drive letters and any
// letter case still find the file.
fs::path resolveFile(const std::string& text, const fs::path& base, bool utf8) {
    const QByteArrayView bytes(text.data(), qsizetype(text.size()));
    const QString stored =
        compat::paths::fromStored(utf8 ? QString::fromUtf8(bytes) : compat::fromAnsi(bytes));
    QString resolved;
    if (QFileInfo(stored).isAbsolute())
        resolved = compat::paths::resolvePathNoCase(stored);
    else
        resolved = compat::paths::resolveNoCase(fromPath(base), stored);
    return toPath(resolved);
}

bool readBytes(const fs::path& file, std::string& bytes, std::string* why = nullptr) {
    // Decks and libraries are text far below the bound; a FIFO or device is no deck, a line without end no
    // line of one.
    QByteArray data;
    int longLine = 0;
    QString error;
    if (!compat::ReadTextFileBounded(fromPath(file), qint64(256) << 20, data, longLine, &error)) {
        if (why) *why = compat::TextReadError(error, longLine).toStdString();
        return false;
    }
    bytes.assign(data.constData(), static_cast<std::size_t>(data.size()));
    return true;
}

// The lines of `.lib <section>` ... `.endl` in a library file.
std::vector<std::string> librarySection(const std::vector<std::string>& lines, const std::string& section) {
    std::vector<std::string> out;
    bool inside = false;
    for (const auto& line : lines) {
        auto w = words(line);
        const std::string first = w.empty() ? std::string() : lower(w.front());
        if (!inside) {
            if (first == ".lib" && w.size() == 2 && lower(w[1]) == lower(section)) inside = true;
            continue;
        }
        if (first == ".endl") break;
        out.push_back(line);
    }
    return out;
}

// Why an include was not taken: nested past the depth limit (a file that includes itself ends there), no
// regular file (a FIFO would hold the reader, a device never end), too large, or not there.
std::string includeRefusal(const std::string& name, const fs::path& target, bool deepEnough) {
    if (deepEnough)
        return "Include file past the depth limit of " + std::to_string(kMaxIncludeDepth) +
               " levels: " + name;
    std::error_code ec;
    if (!fs::exists(target, ec)) return "Include file not found: " + name;
    const QString kind = compat::ReadRefusalReason(fromPath(target), {});
    if (!kind.isEmpty()) return "Include file is " + kind.toStdString() + ", not a regular file: " + name;
    return "Include file could not be read: " + name;
}

struct Preparer {
    const NetlistOptions& options;
    PreparedNetlist& out;
    int stagedFiles = 0;
    int includedFiles = 0;
    std::size_t includedBytes = 0;
    bool overflowed = false;  // the bound was met: no further file is read

    // Control blocks go first, per file, so the note names the file that held them. The lines are moved,
    // not copied: a deck's lines are copied once, into the prepared netlist.
    void removeControlBlocks(std::vector<std::string>& lines, const fs::path& file, std::size_t from) {
        std::size_t kept = std::min(from, lines.size());
        bool inside = false;
        for (std::size_t i = kept; i < lines.size(); ++i) {
            std::string& line = lines[i];
            // The engine runs a "*#" comment as a command, in a deck as in a ".control" block.
            if (!inside && startsTrimmed(line, "*#")) {
                out.messages.push_back("Control line in " + file.filename().string() + " ignored");
                lines[kept++] = "* " + trim(line).substr(2);
                continue;
            }
            const std::string first = mayBeCommand(line) ? firstWord(line) : std::string();
            if (!inside && first == ".control") {
                inside = true;
                out.messages.push_back("Control block in " + file.filename().string() + " ignored");
                continue;
            }
            if (inside) {
                if (first == ".endc") inside = false;
                continue;
            }
            if (kept != i) lines[kept] = std::move(line);
            ++kept;
        }
        lines.resize(kept);
    }

    // `utf8`: utf8Lines(lines), when the caller has it already.
    void expand(std::vector<std::string> lines, const fs::path& file, std::size_t from, int depth,
                std::vector<std::string>& result, std::optional<bool> utf8Known = std::nullopt) {
        const bool utf8 = utf8Known ? *utf8Known : utf8Lines(lines);
        removeControlBlocks(lines, file, from);
        const fs::path base = file.parent_path();
        for (std::size_t i = 0; i < lines.size(); ++i) {
            std::string& line = lines[i];
            if (i < from || !mayBeCommand(line)) {
                result.push_back(std::move(line));
                continue;
            }
            const std::string first = firstWord(line);
            const bool include = first == ".include" || first == ".inc";
            if (!include && first != ".lib") {
                result.push_back(std::move(line));
                continue;
            }
            auto w = words(line);
            const bool lib = first == ".lib" && (w.size() == 2 || w.size() == 3);
            if ((include && w.size() >= 2) || lib) {
                const fs::path target = resolveFile(w[1], base, utf8);
                std::error_code ec;
                std::string bytes;
                if (!overflowed &&
                    (includedFiles >= kMaxIncludedFiles || includedBytes > kMaxIncludedBytes)) {
                    overflowed = true;
                    out.messages.push_back("Includes stopped at " + w[1] + ": more than " +
                                           std::to_string(kMaxIncludedFiles) + " files or " +
                                           std::to_string(kMaxIncludedBytes >> 20) + " MB included");
                }
                if (overflowed) {
                    out.missingFiles.push_back(w[1]);
                    result.push_back("* " + line);
                    continue;
                }
                // A library call names a file; a bare ".lib name" inside a library file is a section header.
                const bool deepEnough = depth >= kMaxIncludeDepth;
                if (!deepEnough && fs::is_regular_file(target, ec) && readBytes(target, bytes)) {
                    ++includedFiles;
                    includedBytes += bytes.size();
                    auto inner = splitLines(bytes);
                    if (lib && w.size() == 3) inner = librarySection(inner, w[2]);
                    expand(std::move(inner), target, 0, depth + 1, result);
                    continue;
                }
                // The engine would read a file this layer did not see (and whose control blocks it did not
                // remove), so an include that is not taken stays out of the deck; the message says why.
                out.missingFiles.push_back(w[1]);
                out.messages.push_back(includeRefusal(w[1], target, deepEnough));
                result.push_back("* " + line);
                continue;
            }
            result.push_back(std::move(line));
        }
    }

    // "cml=<name>" and "udn=<name>" are requests to this layer, not engine options.
    bool takeCodeModelOptions(std::string& line) {
        auto w = words(line);
        std::vector<std::string> keep;
        bool changed = false;
        for (std::size_t i = 1; i < w.size(); ++i) {
            const std::string l = lower(w[i]);
            if (l.rfind("cml=", 0) == 0 || l.rfind("udn=", 0) == 0) {
                out.codeModels.push_back({w[i].substr(4), l[0] == 'u'});
                changed = true;
            } else {
                keep.push_back(w[i]);
            }
        }
        if (!changed) return true;
        if (keep.empty()) return false;
        std::string rebuilt = w[0];
        for (const auto& k : keep) rebuilt += " " + k;
        line = rebuilt;
        return true;
    }

    static std::string fileParameter(const std::string& modelType) {
        static const std::pair<const char*, const char*> kTable[] = {{"d_source", "input_file"},
                                                                     {"d_state", "state_file"},
                                                                     {"filesource", "file"},
                                                                     {"table2d", "file"},
                                                                     {"table3d", "file"}};
        for (const auto& [type, param] : kTable)
            if (modelType == type) return param;
        return {};
    }

    // The engine lower-cases even quoted parameter texts, so the file is linked under a lower-case name in
    // the stage folder, which becomes the code models' input path.
    void stageFileParameter(std::string& line, const fs::path& base, bool utf8) {
        // Most models name no file: they are not lower-cased whole to find that out.
        if (options.stageFolder.empty() || !containsNoCase(line, "fname=")) return;
        const std::string l = lower(line);
        const std::size_t at = l.find("fname=");
        if (at == std::string::npos) return;
        auto w = words(l);
        if (w.size() < 3) return;
        std::string type = w[2];
        type = type.substr(0, type.find('('));
        const std::string param = fileParameter(type);
        if (param.empty()) return;
        std::size_t start = at + 6, end;
        std::string value;
        if (start < line.size() && (line[start] == '"' || line[start] == '\'')) {
            end = line.find(line[start], start + 1);
            if (end == std::string::npos) return;
            value = line.substr(start + 1, end - start - 1);
            ++end;
        } else {
            end = start;
            while (end < line.size() && !std::isspace(static_cast<unsigned char>(line[end])) &&
                   line[end] != ')')
                ++end;
            value = line.substr(start, end - start);
        }
        const fs::path source = resolveFile(value, base, utf8);
        std::error_code ec;
        if (!fs::is_regular_file(source, ec)) {
            out.messages.push_back("Code-model file not found: " + value);
            return;
        }
        fs::create_directories(options.stageFolder, ec);
        std::string staged = "f";
        staged += std::to_string(++stagedFiles);
        staged += ".dat";
        const fs::path target = options.stageFolder / staged;
        fs::remove(target, ec);
        fs::create_symlink(fs::absolute(source, ec), target, ec);
        if (ec) {
            ec.clear();
            fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec);
        }
        if (ec) {
            out.messages.push_back("Code-model file could not be staged: " + value);
            return;
        }
        line = line.substr(0, at) + param + "=\"" + staged + "\"" + line.substr(end);
    }
};

}  // namespace

std::vector<std::string> splitLines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::string current;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(current);
            current.clear();
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        } else {
            current += c;
        }
    }
    if (!current.empty()) lines.push_back(current);
    return lines;
}

bool isStandardCodeModel(const std::string& name) {
    const std::string l = lower(name);
    for (const char* s : {"analog", "digital", "xtradev", "xtraevt", "table", "spice2poly"})
        if (l == s) return true;
    return false;
}

namespace {

// A title that marks the deck as an engine script would make every line a command: the marker is taken off.
void disarmScriptTitle(std::string& title, const fs::path& file, PreparedNetlist& out) {
    if (lower(trim(title)).rfind("*ng_script", 0) != 0) return;
    out.messages.push_back("Script marker in " + file.filename().string() + " ignored");
    title = trim(title).substr(1);
}

// Most decks (every one the mixed-mode layer writes) hold no include, control block, engine command in a
// comment or file to stage: their lines go to the prepared netlist in one pass over the deck, each copied
// once, instead of a copy of the whole deck and a pass per step over it. Nothing when the deck needs more
// (nothing staged or read by then): the caller takes the full way.
std::optional<PreparedNetlist> preparedInOnePass(const std::vector<std::string>& lines, const fs::path& file,
                                                 const NetlistOptions& options) {
    std::optional<PreparedNetlist> prepared;
    if (lines.empty()) return prepared;
    PreparedNetlist& out = prepared.emplace();
    Preparer p{options, out};
    out.lines.reserve(lines.size() + 1);
    // The first line is the title, whatever it says.
    std::string title = lines.front();
    disarmScriptTitle(title, file, out);
    out.title = trim(title);
    out.lines.push_back(std::move(title));
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (startsTrimmed(line, "*#")) return std::nullopt;
        if (!mayBeCommand(line)) {
            out.lines.push_back(line);
            continue;
        }
        const std::string first = firstWord(line);
        if (first == ".control" || first == ".include" || first == ".inc" || first == ".lib")
            return std::nullopt;
        // The engine's line loader stops at the first ".end"; the deck's sub-circuits and output lines follow
        // it.
        if (first == ".end") continue;
        if (first == ".options" || first == ".option" || first == ".opt") {
            std::string kept = line;
            if (p.takeCodeModelOptions(kept)) out.lines.push_back(std::move(kept));
            continue;
        }
        if (first == ".model" && !options.stageFolder.empty() && containsNoCase(line, "fname="))
            return std::nullopt;
        if (first == ".print" || first == ".plot") out.outputStatements.push_back(trim(line));
        out.lines.push_back(line);
    }
    out.lines.push_back(".end");
    return prepared;
}

}  // namespace

PreparedNetlist prepareNetlist(const std::vector<std::string>& lines, const fs::path& file,
                               const NetlistOptions& options) {
    if (std::optional<PreparedNetlist> prepared = preparedInOnePass(lines, file, options))
        return std::move(*prepared);
    PreparedNetlist out;
    Preparer p{options, out};
    std::vector<std::string> expanded;
    expanded.reserve(lines.size() + 1);
    std::vector<std::string> deck = lines;
    if (!deck.empty()) disarmScriptTitle(deck.front(), file, out);
    // The first line is the title, whatever it says.
    const std::size_t from = deck.empty() ? 0 : 1;
    const bool utf8 = utf8Lines(deck);
    p.expand(std::move(deck), file, from, 0, expanded, utf8);
    out.title = expanded.empty() ? std::string() : trim(expanded.front());
    const fs::path base = file.parent_path();
    out.lines.reserve(expanded.size() + 2);
    for (std::size_t i = 0; i < expanded.size(); ++i) {
        std::string& line = expanded[i];
        if (i == 0 || !mayBeCommand(line)) {
            out.lines.push_back(std::move(line));
            continue;
        }
        const std::string first = firstWord(line);
        // The engine's line loader stops at the first ".end"; the deck's sub-circuits and output lines follow
        // it.
        if (first == ".end") continue;
        if (first == ".options" || first == ".option" || first == ".opt") {
            if (!p.takeCodeModelOptions(line)) continue;
        } else if (first == ".model") {
            p.stageFileParameter(line, base, utf8);
        } else if (first == ".print" || first == ".plot") {
            out.outputStatements.push_back(trim(line));
        }
        out.lines.push_back(std::move(line));
    }
    if (out.lines.empty()) out.lines.push_back("");
    out.lines.push_back(".end");
    return out;
}

bool readNetlist(const fs::path& file, const NetlistOptions& options, PreparedNetlist& out,
                 std::string& error) {
    std::string bytes, why;
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) {
        error = "Netlist not found: " + file.string();
        return false;
    }
    if (!readBytes(file, bytes, &why)) {
        error = "Netlist not read: " + file.string() + " (" + why + ")";
        return false;
    }
    out = prepareNetlist(splitLines(bytes), file, options);
    return true;
}

int loadPrepared(Session& session, PreparedNetlist& netlist, const NetlistOptions& options,
                 bool removePrevious, bool keepPlots, const std::function<void()>& meanwhile) {
    // The previous circuit goes before any library loads: the engine takes none while it holds one.
    if (removePrevious) session.command("remcirc");
    for (const auto& request : netlist.codeModels) {
        if (isStandardCodeModel(request.name) && session.codeModelLoaded(lower(request.name))) continue;
        const fs::path folder = request.userDefinedNode ? options.udnFolder : options.codeModelFolder;
        // A library name never reaches outside its folder.
        const bool safe = compat::paths::isSafeComponent(compat::decodeText(request.name));
        const QString found =
            folder.empty() || !safe
                ? QString()
                : compat::paths::findNoCase(fromPath(folder), compat::decodeText(request.name + ".cm"));
        if (found.isEmpty()) {
            netlist.messages.push_back("Code-model library not found: " + request.name);
            continue;
        }
        if (!session.loadCodeModel(toPath(found)))
            netlist.messages.push_back("Code-model library could not be loaded: " + request.name);
    }
    if (!keepPlots) session.command("destroy all");
    const int rc = session.loadCircuit(netlist.lines, meanwhile);
    if (!options.stageFolder.empty()) session.setCodeModelInputPath(options.stageFolder);
    return rc;
}

}  // namespace oxl::ngs
