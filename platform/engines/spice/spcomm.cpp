#include "platform/engines/spice/spcomm.h"

#include <fcntl.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/compat/paths.h"
#include "platform/compat/safefile.h"
#include "platform/engines/ngspice/netlist.h"
#include "platform/engines/ngspice/session.h"
#include "platform/engines/spice/commands.h"
#include "platform/engines/spice/rawfile.h"
#include "platform/shr/handover_pulse.h"

namespace oxl::oxspice {

namespace {

namespace fs = std::filesystem;

// What the layer keeps between the console's lines; one engine, so one state.
struct State {
    bool busy = false;
    bool runActive = false;  // a valid "path=" started the run: result files are written
    bool runStopped = false;
    fs::path workFolder, codeModelFolder, udnFolder;
    fs::path consoleFolder;  // where typed lines find relative names while no run named its folder
    LineOrigin origin = LineOrigin::Run;            // of the line being handled
    std::unique_ptr<compat::AppendFileWriter> out;  // OXSPICE.OUT of the run
    bool rawStarted = false;
    bool noRawfile = false;
    std::vector<std::string> temperatures;

    bool circuitLoaded = false;
    bool loadedByLayer = false;
    // The session's change count after the layer's last line: another user of the session (the simulator)
    // changed the engine since when they differ.
    std::uint64_t changesSeen = 0;
    std::string title;
    std::vector<std::string> eventNodes;  // engine names
    std::vector<std::string> outputStatements;
    bool saveActive = false;
    std::vector<std::string> requestedEvents;  // engine names
    std::string lastTransientPlot;
    // What the layer knows of the engine's variables; the engine keeps them past a shutdown of the layer.
    struct Variables {
        // Every value a typed line gave a variable: a loop or a branch typed line by line runs later, so a
        // "$name" of a line typed meanwhile may stand for any of them.
        std::map<std::string, std::vector<std::vector<std::string>>> typed;
        // Loops and branches typed but not yet ended: the engine keeps every line for later, its listing
        // of the variables too, so the last listing taken outside them stands in.
        int openBlocks = 0;
        std::map<std::string, std::vector<std::vector<std::string>>> listed;
    } variables;

    // The folder a relative file name of a line lies in.
    const fs::path& nameFolder() const { return workFolder.empty() ? consoleFolder : workFolder; }

    void endRun() {
        if (out) out->close();
        out.reset();
        runActive = false;
    }
};

State& state() {
    static State s;
    return s;
}

fs::path toPath(const QString& p) {
    return fs::path(QFile::encodeName(p).toStdString());
}

QString fromPath(const fs::path& p) {
    return QFile::decodeName(p.c_str());
}

// "~" and "~/..." name the home folder, as they do in the engine's own file words; a quoted "~" is a name
// like any other, as it is to the engine.
std::string withHome(std::string_view text) {
    if (text.empty() || text.front() != '~' || (text.size() > 1 && text[1] != '/')) return std::string(text);
    const QByteArray home = qgetenv("HOME");
    if (home.isEmpty()) return std::string(text);
    return home.toStdString() + std::string(text.substr(1));
}

std::string unquoted(std::string_view text) {
    std::string t = withHome(text);
    if (t.size() >= 2 && (t.front() == '"' || t.front() == '\'') && t.back() == t.front())
        t = t.substr(1, t.size() - 2);
    return t;
}

// A path of a command line: the console's lines are UTF-8, and a path in them is the file system's own bytes.
QString resolve(std::string_view text) {
    return compat::paths::resolvePathNoCase(QFile::decodeName(QByteArray::fromStdString(unquoted(text))));
}

// A file a line names: a relative name lies in the run's work folder, not in the folder the program was
// started from.
QString resolveFile(const State& s, std::string_view text) {
    const QString named = resolve(text);
    if (named.isEmpty() || !QDir::isRelativePath(named) || s.nameFolder().empty()) return named;
    return resolve(s.nameFolder().string() + "/" + unquoted(text));
}

// The engine opens a relative file name in the folder the process stands in: for the time of a line, that
// is the folder the line's names lie in.
class InFolder {
public:
    explicit InFolder(const fs::path& folder) {
        if (folder.empty()) return;
        kept_ = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (kept_ >= 0 && ::chdir(folder.c_str()) != 0) {
            ::close(kept_);
            kept_ = -1;
        }
    }
    ~InFolder() {
        if (kept_ < 0) return;
        // Held open, the folder the program stood in is still there to go back to.
        [[maybe_unused]] const int back = ::fchdir(kept_);
        ::close(kept_);
    }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

private:
    int kept_ = -1;
};

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string engineDate() {
    std::time_t now = std::time(nullptr);
    char buffer[64];
    std::tm tm{};
    localtime_r(&now, &tm);
    std::strftime(buffer, sizeof buffer, "%a %b %d %H:%M:%S  %Y", &tm);
    return buffer;
}

void writeLine(compat::AppendFileWriter& out, std::string_view line) {
    out.write(QByteArrayView(line.data(), qsizetype(line.size())));
    out.write("\n");
}

// Routes the engine's output of one call: messages to the message list and the run's "OXSPICE.OUT", status
// texts to the status list, one progress line per analysis.
class RunListener : public ngs::Listener {
public:
    RunListener(State& s, LineSink& status, LineSink& messages)
        : s_(s), status_(status), messages_(messages) {}

    void engineText(std::string_view line, bool) override { message(line); }
    void engineStatus(std::string_view line) override {
        if (line == "--ready--") {
            if (lastStatus_ != "ready") appendStatus("ready");
            return;
        }
        const std::size_t colon = line.find(": ");
        if (colon != std::string_view::npos && !line.empty() && line.back() == '%') {
            const std::string prefix(line.substr(0, colon + 1));
            if (lastStatus_.rfind(prefix, 0) == 0 && lastWasProgress_) {
                status_.replaceLastLine(line);
                lastStatus_ = std::string(line);
                return;
            }
            appendStatus(line);
            lastWasProgress_ = true;
            return;
        }
        appendStatus(line);
    }
    void appendStatus(std::string_view line) {
        status_.appendLine(line);
        lastStatus_ = std::string(line);
        lastWasProgress_ = false;
    }
    void message(std::string_view line) {
        messages_.appendLine(line);
        if (s_.out) writeLine(*s_.out, line);
    }

private:
    State& s_;
    LineSink& status_;
    LineSink& messages_;
    std::string lastStatus_;
    bool lastWasProgress_ = false;
};

std::vector<std::string> engineItems(const std::string& text) {
    std::vector<std::string> out;
    for (const auto& item : splitItems(text)) out.push_back(engineText(item));
    return out;
}

// The node of "v(<node>)" in engine form, if the item is one.
std::string voltageNode(const std::string& item) {
    const std::string l = lower(item);
    if (l.size() > 3 && l.rfind("v(", 0) == 0 && l.back() == ')' && l.find(',') == std::string::npos)
        return l.substr(2, l.size() - 3);
    return {};
}

bool isScaleName(const std::string& name) {
    for (const char* s : {"time", "frequency", "v-sweep", "i-sweep", "temp-sweep", "res-sweep"})
        if (name == s) return true;
    return false;
}

// The raw-file name of an engine vector: node voltages of the classic analyses as v(<node>), everything else
// in the modules' hierarchical form.
std::string rawName(const std::string& engineName, int type, const std::string& kind, bool isScale) {
    if (isScale) return engineName;
    const bool nodeKind = kind == "op" || kind == "tran" || kind == "ac" || kind == "dc" || kind == "disto";
    std::string inner = engineName;
    const bool wrapped =
        inner.size() > 3 && (inner[0] == 'V' || inner[0] == 'v') && inner[1] == '(' && inner.back() == ')';
    if (wrapped) inner = inner.substr(2, inner.size() - 3);
    if (nodeKind && type == 3 && inner.find('#') == std::string::npos && inner.find('@') == std::string::npos)
        return "v(" + suiteName(lower(inner)) + ")";
    if (wrapped) return "v(" + suiteName(inner) + ")";
    // Other results keep the engine's name in lower case ("transfer_function"); a node inside it, as in
    // "output_impedance_at_v(x5.3)", gets the modules' form.
    const std::string name = lower(engineName);
    const std::size_t open = name.find('(');
    if (open != std::string::npos && name.back() == ')')
        return name.substr(0, open + 1) + suiteName(name.substr(open + 1, name.size() - open - 2)) + ")";
    return suiteName(name);
}

RawPlot rawPlotFromEngine(ngs::Session& session, const std::string& plotId, const std::string& title,
                          const std::string& suffix) {
    RawPlot plot;
    const auto info = session.plotInfo(plotId);
    plot.title = title;
    plot.date = info && !info->date.empty() ? info->date : engineDate();
    plot.name = (info && !info->name.empty() ? info->name : plotNameForId(plotId)) + suffix;
    const std::string kind = plotKind(plotId);
    auto names = session.vectors(plotId);
    std::sort(names.begin(), names.end());
    std::vector<ngs::VectorData> vectors;
    for (const auto& n : names)
        if (auto v = session.vector(plotId + "." + n)) vectors.push_back(std::move(*v));
    // Single-point results have no scale; the others put theirs first.
    const bool singlePoint = kind == "op" || kind == "tf" || kind == "pz";
    int scale = -1;
    if (!singlePoint) {
        for (std::size_t i = 0; i < vectors.size(); ++i)
            if ((info && vectors[i].name == info->scale && isScaleName(info->scale)) ||
                (scale < 0 && isScaleName(vectors[i].name)))
                scale = static_cast<int>(i);
    }
    plot.points = scale >= 0 ? vectors[scale].size() : 1;
    if (scale >= 0 && vectors[scale].size() <= 1 && kind == "noise") plot.points = 1;
    std::vector<int> order;
    if (scale >= 0) order.push_back(scale);
    for (std::size_t i = 0; i < vectors.size(); ++i)
        if (static_cast<int>(i) != scale) order.push_back(static_cast<int>(i));
    bool complex = false;
    for (int i : order) {
        const auto& v = vectors[i];
        // Multidimensional results and vectors of another length have no place in a plot of this scale.
        if (v.size() != plot.points) continue;
        RawVariable r;
        r.name = rawName(v.name, v.type, kind, i == scale);
        r.type = std::string(ngs::vectorTypeName(v.type));
        if (v.isComplex) {
            complex = true;
            r.complex = std::move(vectors[i].complex);
        } else {
            r.real = std::move(vectors[i].real);
        }
        plot.variables.push_back(std::move(r));
    }
    plot.flags = complex ? RawPlot::Flags::Complex : RawPlot::Flags::Real;
    return plot;
}

void appendRaw(State& s, const RawPlot& plot, RunListener& listener) {
    if (!s.runActive) return;
    const fs::path file = s.workFolder / std::string(kRawFileName);
    // Results go only into a regular file of the work folder, never through a link planted there.
    compat::AppendFileWriter raw(fromPath(file));
    if (!raw.open(s.rawStarted ? compat::AppendFileWriter::Start::Append
                               : compat::AppendFileWriter::Start::Empty)) {
        listener.message("Cannot write " + file.string());
        return;
    }
    s.rawStarted = true;
    shr::HandOverPulse pulse;
    writeRawPlot(plot, [&](std::string_view chunk) {
        raw.write(QByteArrayView(chunk.data(), qsizetype(chunk.size())));
        pulse.now();
    });
    if (!raw.close()) listener.message("Cannot write " + file.string());
}

void deleteResultFile(const fs::path& folder, std::string_view name) {
    std::error_code ec;
    fs::remove(folder / std::string(name), ec);
    const QString other =
        compat::paths::findNoCase(fromPath(folder), QString::fromLatin1(name.data(), name.size()));
    if (!other.isEmpty()) QFile::remove(other);
}

int notAvailable(LineSink& messages) {
    messages.appendLine(kNotAvailable);
    State& s = state();
    if (s.out) writeLine(*s.out, kNotAvailable);
    return 1;
}

int startRun(State& s, const CommandLine& c, RunListener& listener) {
    s.endRun();
    s.runStopped = false;
    s.noRawfile = false;
    s.rawStarted = false;
    const QString folder = resolve(c.argument);
    if (c.argument.empty() || !QFileInfo(folder).isDir()) {
        listener.message("Work folder not found: " + c.argument);
        return 1;
    }
    s.workFolder = toPath(folder);
    ngs::Session::instance().setStartFolder(s.workFolder);
    deleteResultFile(s.workFolder, kRawFileName);
    deleteResultFile(s.workFolder, kOutFileName);
    s.out = std::make_unique<compat::AppendFileWriter>(fromPath(s.workFolder / std::string(kOutFileName)));
    if (!s.out->open(compat::AppendFileWriter::Start::Empty)) {
        s.out.reset();
        listener.message("Cannot write " + (s.workFolder / std::string(kOutFileName)).string());
        return 1;
    }
    s.runActive = true;
    return 0;
}

int setFolder(fs::path& target, const CommandLine& c, RunListener& listener) {
    const QString folder = resolve(c.argument);
    if (c.argument.empty() || !QFileInfo(folder).isDir()) {
        target.clear();
        listener.message("Folder not found: " + c.argument);
        return 1;
    }
    target = toPath(folder);
    return 0;
}

int loadNetlist(State& s, ngs::Session& session, const CommandLine& c, RunListener& listener) {
    ngs::NetlistOptions options{s.codeModelFolder, s.udnFolder, {}};
    if (s.runActive) options.stageFolder = s.workFolder / ".cmfiles";
    ngs::PreparedNetlist netlist;
    std::string error;
    const fs::path file = toPath(resolveFile(s, c.argument));
    if (!ngs::readNetlist(file, options, netlist, error)) {
        // The engine never saw the deck: the circuit it holds, its save list and plots stay, as with
        // ngspice alone.
        // A deck that is there but cannot be read says why; a FIFO or device says what it is; a missing one
        // is named as it was typed.
        const QString kind = compat::ReadRefusalReason(fromPath(file), {});
        std::error_code ec;
        if (!kind.isEmpty())
            listener.message("source: " + c.argument + " is " + kind.toStdString() + ", not a regular file");
        else
            listener.message(fs::is_regular_file(file, ec) ? error : "Netlist not found: " + c.argument);
        return 1;
    }
    s.saveActive = false;
    s.requestedEvents.clear();
    s.lastTransientPlot.clear();
    const std::size_t notes = netlist.messages.size();
    for (const auto& m : netlist.messages) listener.message(m);
    const int rc = ngs::loadPrepared(session, netlist, options, s.loadedByLayer);
    for (std::size_t i = notes; i < netlist.messages.size(); ++i) listener.message(netlist.messages[i]);
    s.loadedByLayer = true;
    s.circuitLoaded = rc == 0;
    if (rc != 0) {
        listener.message("Netlist not loaded: " + c.argument);
        return 1;
    }
    s.title = netlist.title;
    s.outputStatements = netlist.outputStatements;
    s.eventNodes = session.eventNodes();
    return netlist.messages.size() > notes || !netlist.missingFiles.empty() ? 1 : 0;
}

int save(State& s, ngs::Session& session, const CommandLine& c) {
    std::vector<std::string> analog;
    for (const auto& item : engineItems(c.engineArgument)) {
        const std::string node = voltageNode(item);
        if (!node.empty() && std::find(s.eventNodes.begin(), s.eventNodes.end(), node) != s.eventNodes.end())
            s.requestedEvents.push_back(node);
        else
            analog.push_back(item);
    }
    s.saveActive = true;
    if (analog.empty()) return 0;
    std::string line = "save";
    for (const auto& a : analog) line += " " + a;
    return session.command(line);
}

void runOutputStatements(State& s, ngs::Session& session, const std::string& kind) {
    for (const auto& statement : s.outputStatements) {
        const auto words = splitItems(statement);
        if (words.size() < 2 || lower(words[1]) != kind) continue;
        const bool plot = lower(words[0]) == ".plot";
        const std::size_t at = statement.find(words[1]) + words[1].size();
        bool degrees = false;
        const auto items = printItems(statement.substr(at), &degrees);
        if (items.empty()) continue;
        std::string line = plot ? "asciiplot" : "print";
        for (const auto& i : items) line += " " + i;
        if (degrees) session.command("set units=degrees");
        session.command(line);
        if (degrees) session.command("unset units");
    }
}

void writeEventPlot(State& s, ngs::Session& session, const std::string& kind, const std::string& suffix,
                    RunListener& listener) {
    if (s.eventNodes.empty() || (s.saveActive && s.requestedEvents.empty())) return;
    const auto& names = s.saveActive ? s.requestedEvents : s.eventNodes;
    std::vector<EventNode> nodes;
    for (const auto& name : names) {
        EventNode node{suiteName(name), {}};
        for (const auto& e : session.eventData(name)) node.samples.push_back({e.dcop, e.time, e.value});
        nodes.push_back(std::move(node));
    }
    const bool transient = kind == "tran";
    appendRaw(s,
              eventPlot(s.title, engineDate(),
                        (transient ? "Transient Analysis" : "Operating Point") + suffix, nodes, transient),
              listener);
}

// A stopped run's plots and circuit go as soon as their results are in the run's files: the engine
// would otherwise keep every stopped run's vectors until the next circuit is sourced.
void freeStoppedRun(State& s, ngs::Session& session) {
    session.command("destroy all");
    if (s.loadedByLayer) {
        session.command("remcirc");
        session.letGoOfRemovedCircuits();
    }
    s.loadedByLayer = s.circuitLoaded = false;
    s.lastTransientPlot.clear();
}

int analysis(State& s, ngs::Session& session, const CommandLine& c, RunListener& listener) {
    // A typed analysis runs once, as typed, and its plots stay in the engine as ngspice keeps them.
    const bool typed = s.origin == LineOrigin::Typed;
    if (s.runStopped && !typed) {
        listener.message("Run stopped");
        return 1;
    }
    if (!s.circuitLoaded) {
        listener.message("No circuit loaded");
        listener.appendStatus(c.word + " failed");
        return 1;
    }
    const std::string line = engineText(c.engineLine);
    std::vector<std::string> temps = typed ? std::vector<std::string>() : s.temperatures;
    if (temps.empty()) temps.push_back({});
    int result = 0;
    for (const auto& t : temps) {
        if (!t.empty() && session.command("option temp=" + t) != 0) {
            result = 1;
            break;
        }
        const auto before = session.plots();
        const ngs::RunEnd end = session.runInBackground(line);
        std::vector<std::string> added;
        for (const auto& p : session.plots())
            if (std::find(before.begin(), before.end(), p) == before.end()) added.push_back(p);
        // The engine lists its newest plot first; the file keeps the order of the analysis.
        std::reverse(added.begin(), added.end());
        if (end == ngs::RunEnd::Failed || end == ngs::RunEnd::Busy || end == ngs::RunEnd::Unavailable ||
            (added.empty() && end == ngs::RunEnd::Done)) {
            // A failed analysis adds no plot.
            result = 1;
            break;
        }
        const std::string suffix = temps.size() > 1 ? " (TEMP = " + t + ")" : std::string();
        const std::string previousTransient = s.lastTransientPlot;
        for (const auto& p : added) {
            if (plotKind(p) == "tran") s.lastTransientPlot = p;
            if (!s.noRawfile) appendRaw(s, rawPlotFromEngine(session, p, s.title, suffix), listener);
        }
        if (!s.noRawfile && (c.word == "op" || c.word == "tran"))
            writeEventPlot(s, session, c.word, suffix, listener);
        if (end == ngs::RunEnd::Stopped) {
            if (!typed) {
                s.runStopped = true;
                freeStoppedRun(s, session);
            }
            listener.appendStatus(c.word + " stopped");
            return 1;
        }
        if (typed) continue;
        runOutputStatements(s, session, c.word);
        // The plots are in the run's files now; only the last transient stays, for a Fourier line.
        for (const auto& p : added)
            if (p != s.lastTransientPlot) session.command("destroy " + p);
        if (!previousTransient.empty() && previousTransient != s.lastTransientPlot)
            session.command("destroy " + previousTransient);
    }
    listener.appendStatus(c.word + (result == 0 ? " done" : " failed"));
    return result;
}

int fourier(State& s, ngs::Session& session, const CommandLine& c, RunListener& listener) {
    if (s.runStopped && s.origin == LineOrigin::Run) {
        listener.message("Run stopped");
        return 1;
    }
    if (s.lastTransientPlot.empty()) {
        listener.message("Fourier analysis needs a transient analysis first");
        return 1;
    }
    // The items are rewritten as the engine names vectors; a redirection stays as the line gives it to the
    // engine (its file name as typed, the one the layer checked before).
    const std::string_view argument = c.engineArgument;
    const std::size_t redirect = argument.find_first_of("<>");
    std::string line = "fourier";
    for (const auto& item : printItems(argument.substr(0, redirect))) {
        line += ' ';
        line += item;
    }
    if (redirect != std::string_view::npos) {
        line += ' ';
        line += argument.substr(redirect);
    }
    if (session.command("setplot " + s.lastTransientPlot) != 0) return 1;
    return session.command(line);
}

// The engine's variables as its "set" lists them ("name<tab>value", "* name<tab>value" for the plot's and
// the circuit's, a flag alone): each value as the words it expands to.
std::map<std::string, std::vector<std::vector<std::string>>> engineVariables(ngs::Session& session) {
    struct Capture : ngs::Listener {
        std::vector<std::string> lines;
        void engineText(std::string_view line, bool isError) override {
            if (!isError) lines.emplace_back(line);
        }
        void engineStatus(std::string_view) override {}
    } capture;
    {
        ngs::Session::ListenerScope scope(capture);
        session.command("set");
    }
    std::map<std::string, std::vector<std::vector<std::string>>> out;
    for (std::string line : capture.lines) {
        while (!line.empty() && (line.front() == ' ' || line.front() == '*' || line.front() == '+'))
            line.erase(0, 1);
        const std::size_t tab = line.find('\t');
        const std::string name = line.substr(0, tab);
        if (name.empty()) continue;
        auto& values = out[name];
        if (tab == std::string::npos) {
            values.push_back({"TRUE"});
            continue;
        }
        const std::string value = line.substr(tab + 1);
        values.push_back({value});
        // A list is listed "( a b )": its words, as well as the text as one word.
        if (value.size() >= 4 && value.rfind("( ", 0) == 0 && value.compare(value.size() - 2, 2, " )") == 0)
            values.push_back(splitItems(value.substr(2, value.size() - 4)));
    }
    return out;
}

// The paths the engine may open for a file word: as written, without the quotes the engine takes off, and
// with "~" as the home folder.
std::vector<std::string> pathSpellings(const std::string& word) {
    std::vector<std::string> out{word};
    std::string bare = word;
    if (!bare.empty() && bare.front() == '"') bare.erase(0, 1);
    if (!bare.empty() && bare.back() == '"') bare.pop_back();
    if (bare != word) out.push_back(bare);
    if (!bare.empty() && bare.front() == '~') {
        const QByteArray home = qgetenv("HOME");
        if (bare.size() == 1 || bare[1] == '/') out.push_back(home.toStdString() + bare.substr(1));
    }
    return out;
}

// Why a file of an engine command is refused before the engine opens it: a FIFO would hold the engine,
// and the window with it, until another program opens its other end, and a device may never end. Empty
// when every file is a regular one (or not there yet).
std::string refusedFile(const State& s, const CommandLine& c) {
    for (const FileTarget& target : c.files) {
        for (const std::string& path : pathSpellings(target.path)) {
            if (path.find(kUnknownValue) != std::string::npos)
                return "Command not available in this program: " + target.command;
            QString file = QFile::decodeName(QByteArray::fromStdString(path));
            if (QDir::isRelativePath(file) && !s.nameFolder().empty())
                file = compat::paths::join(QFile::decodeName(s.nameFolder().c_str()), file);
            // The engine writes through a final link as through any other name: a link is refused too.
            const QString kind =
                target.writes ? compat::NonRegularKind(file) : compat::ReadRefusalReason(file, {});
            if (!kind.isEmpty())
                return target.command + ": " + path + " is " + kind.toStdString() + ", not a regular file";
        }
    }
    return {};
}

// Remembers the values a line sent to the engine gives its variables, and the blocks it opens and ends.
void rememberAssignments(State& s, const CommandLine& c) {
    for (const auto& [name, value] : c.assigned) {
        auto& kept = s.variables.typed[name];
        if (std::find(kept.begin(), kept.end(), value) == kept.end()) kept.push_back(value);
    }
    if (c.blockChange > 0)
        ++s.variables.openBlocks;
    else if (c.blockChange < 0 && s.variables.openBlocks > 0)
        --s.variables.openBlocks;
}

int engineLine(State& s, ngs::Session& session, const CommandLine& c, RunListener& listener) {
    if (c.word == "codemodel") {
        // Code is loaded only from the run's code-model folders.
        const QString file = resolveFile(s, c.argument);
        if (const QString kind = compat::ReadRefusalReason(file, {}); !kind.isEmpty()) {
            listener.message("codemodel: " + c.argument + " is " + kind.toStdString() +
                             ", not a regular file");
            return 1;
        }
        const QString path = QFileInfo(file).absoluteFilePath();
        auto inside = [&](const fs::path& folder) {
            return !folder.empty() && compat::paths::isInside(fromPath(folder), path);
        };
        if (!QFileInfo(file).isFile() || !(inside(s.codeModelFolder) || inside(s.udnFolder))) {
            listener.message("Command not available in this program: codemodel");
            return 1;
        }
        return session.loadCodeModel(toPath(path)) ? 0 : 1;
    }
    rememberAssignments(s, c);
    session.setBlockOpen(s.variables.openBlocks > 0);
    return session.command(c.engineLine);
}

}  // namespace

int SPcomm(std::string_view line, LineSink& statusList, LineSink& messageList, LineOrigin origin) {
    State& s = state();
    if (s.busy) {
        messageList.appendLine("SPICE engine busy: a simulation is running");
        return 1;
    }
    s.origin = origin;
    // What a "$name" of the line may stand for: the engine's variables now (listed only when the line
    // names one), every value a typed line gave it since, and the environment variable of that name.
    bool listed = false;
    const VariableValues values = [&](const std::string& name) {
        State::Variables& v = s.variables;
        if (!listed && v.openBlocks == 0 && ngs::Session::instance().available())
            v.listed = engineVariables(ngs::Session::instance());
        listed = true;
        std::vector<std::vector<std::string>> out;
        if (auto it = v.listed.find(name); it != v.listed.end()) out = it->second;
        if (auto it = v.typed.find(name); it != v.typed.end())
            out.insert(out.end(), it->second.begin(), it->second.end());
        if (const char* env = std::getenv(name.c_str())) out.push_back({env});
        return out;
    };
    const CommandLine c = classifyLine(line, values);
    if (c.kind == LineKind::Empty) return 0;
    s.busy = true;
    struct Release {
        State& s;
        ~Release() {
            s.busy = false;
            if (s.out) s.out->flush();
            s.changesSeen = ngs::Session::instance().changeCount();
        }
    } release{s};

    RunListener listener(s, statusList, messageList);
    ngs::Session& session = ngs::Session::instance();
    ngs::Session::ListenerScope scope(listener);
    if (c.kind == LineKind::Path) {
        const int rc = startRun(s, c, listener);
        if (!session.available()) return notAvailable(messageList);
        return rc;
    }
    if (!session.available()) return notAvailable(messageList);

    // Files the engine itself would open are looked at first, where the engine will open them.
    if (c.kind == LineKind::Engine || c.kind == LineKind::Analysis || c.kind == LineKind::Save ||
        c.kind == LineKind::Fourier) {
        if (const std::string refusal = refusedFile(s, c); !refusal.empty()) {
            listener.message(refusal);
            return 1;
        }
    }
    const InFolder inFolder(s.nameFolder());
    switch (c.kind) {
        case LineKind::CodeModelPath:
            return setFolder(s.codeModelFolder, c, listener);
        case LineKind::UdnPath:
            return setFolder(s.udnFolder, c, listener);
        case LineKind::Source:
            return loadNetlist(s, session, c, listener);
        case LineKind::NoRawfile:
            s.noRawfile = true;
            return 0;
        case LineKind::Save:
            return save(s, session, c);
        case LineKind::Temp: {
            auto temps = parseTemperatures(c.argument);
            if (!temps) {
                listener.message("Invalid temperature list: " + c.argument);
                return 1;
            }
            s.temperatures = *temps;
            return 0;
        }
        case LineKind::Analysis:
            return analysis(s, session, c, listener);
        case LineKind::Fourier:
            return fourier(s, session, c, listener);
        case LineKind::Refused:
            listener.message("Command not available in this program: " + c.word);
            return 1;
        case LineKind::Engine:
            return engineLine(s, session, c, listener);
        case LineKind::Empty:
        case LineKind::Path:
            break;
    }
    return 0;
}

void SetConsoleFolder(std::string_view folder) {
    const QString found = resolve(folder);
    state().consoleFolder = !folder.empty() && QFileInfo(found).isDir() ? toPath(found) : fs::path();
}

void ShutdownEngine() {
    State& s = state();
    if (s.busy) return;
    ngs::Session& session = ngs::Session::instance();
    // The current circuit and plots are the layer's only while nobody else used the engine since its last
    // line; otherwise they are the other user's and stay.
    if (s.loadedByLayer && session.available() && session.changeCount() == s.changesSeen) {
        session.command("remcirc");
        session.command("destroy all");
        session.letGoOfRemovedCircuits();
    }
    s.endRun();
    // The engine keeps its variables: so does what the layer knows of them.
    State::Variables variables = std::move(s.variables);
    s = State{};
    s.variables = std::move(variables);
}

}  // namespace oxl::oxspice
