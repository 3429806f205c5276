#include "platform/engines/mixsim/run.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <numbers>
#include <optional>
#include <unordered_map>

#include "platform/engines/ngspice/netlist.h"
#include "platform/engines/ngspice/session.h"

namespace oxl::mm {

namespace {

std::vector<std::string> g_messages;
std::vector<std::string> g_deck;
bool g_loadedByLayer = false;
// The lines of the layer's last load and the session's change count right after it: while the count holds,
// that circuit is loaded and has not run.
KeptLines g_freshSource;
std::optional<std::uint64_t> g_freshAt;
// The session's change count after the layer's own last call: while it holds, the layer's last circuit is
// the engine's current one and nothing else was loaded or removed since.
std::optional<std::uint64_t> g_ownAt;
// The layer's circuit before that one is still loaded, right behind it: a new load keeps the old circuit
// until the run's results are read, and removes it when the program is idle again (removing a circuit with
// its event nodes takes about as long as translating it).
bool g_oldBehind = false;
// The plots the engine held when the layer loaded its current circuit, while the layer still owns them: no
// reader looks at them any more (each reads the newest plot, or the records taken from it). They go when
// the program is idle again, off the way of the next run, or at the next load at the latest.
std::vector<std::string> g_stalePlots;

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

class Collector final : public ngs::Listener {
public:
    explicit Collector(const StatusCallback& status) : status_(status) {}
    void engineText(std::string_view line, bool isError) override {
        if (isError || line.find("rror") != std::string_view::npos) g_messages.emplace_back(line);
    }
    void engineStatus(std::string_view line) override {
        if (status_) status_(std::string(line));
    }

private:
    StatusCallback status_;  // a copy: callers pass temporaries
};

std::vector<float> toFloats(const std::vector<double>& v) {
    return std::vector<float>(v.begin(), v.end());
}

}  // namespace

std::string pointName(const ProbeSpec& probe) {
    // A label placed after a bias point carries its value then ("TP1 = 3.2"): the name is what stands before.
    return probe.label.substr(0, probe.label.find(" = "));
}

namespace {

std::string traceName(const ProbeSpec& probe, const Translation& t) {
    std::string where;
    if (probe.component)
        where = (t.componentNames.count(probe.component) ? t.componentNames.at(probe.component) : "") + "." +
                probe.pin;
    else
        where = "N" + std::to_string(probe.net);
    const std::string name = probe.label.empty() ? where : pointName(probe);
    return name.substr(0, shr::WaveCurve::NameSize);
}

shr::WaveCurve analogCurve(int32_t kind, std::vector<float> samples, std::string name, std::string label) {
    shr::WaveCurve c;
    c.kind = kind;
    c.samples = std::move(samples);
    c.name = std::move(name);
    c.label = std::move(label);
    return shr::normalisedCurve(std::move(c));
}

// The vector of a net's voltage: "0" has none (always 0 V).
std::string netVector(const Translation& t, int32_t net) {
    auto it = t.nets.find(net);
    if (it == t.nets.end() || it->second.analog.empty()) return {};
    return it->second.analog;
}

}  // namespace

KeptLines::KeptLines(const std::vector<std::string>& lines) {
    size_t size = 0;
    for (const std::string& line : lines) size += line.size();
    text_.reserve(size);
    ends_.reserve(lines.size());
    for (const std::string& line : lines) {
        text_ += line;
        ends_.push_back(text_.size());
    }
}

bool KeptLines::operator==(const std::vector<std::string>& lines) const {
    if (lines.size() != ends_.size()) return false;
    size_t start = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (ends_[i] - start != lines[i].size() || text_.compare(start, lines[i].size(), lines[i]) != 0)
            return false;
        start = ends_[i];
    }
    return true;
}

const std::vector<std::string>& engineMessages() {
    return g_messages;
}
const std::vector<std::string>& lastDeck() {
    return g_deck;
}

namespace {

bool ownsCurrent() {
    return g_ownAt && *g_ownAt == ngs::Session::instance().changeCount();
}

// After a call of the layer that found the layer's circuit current: it still is.
void keepOwnership(bool owned) {
    if (owned) g_ownAt = ngs::Session::instance().changeCount();
}

class TextCollector final : public ngs::Listener {
public:
    std::vector<std::string> lines;
    void engineText(std::string_view line, bool) override { lines.emplace_back(line); }
    void engineStatus(std::string_view) override {}
};

// How many circuits the engine holds, from its listing ("Current<tab>1<tab>title", "<tab>2<tab>title":
// newest first; the tab before a line may be lost on the way).
int circuitCount() {
    TextCollector text;
    ngs::Session::ListenerScope scope(text);
    ngs::Session::instance().command("setcirc");
    int count = 0;
    for (std::string_view l : text.lines) {
        const bool current = l.rfind("Current", 0) == 0;
        if (current) l.remove_prefix(7);
        while (!l.empty() && (l.front() == '\t' || l.front() == ' ')) l.remove_prefix(1);
        const size_t digits = l.find_first_not_of("0123456789");
        if (digits == 0 || digits == std::string_view::npos || (l[digits] != '\t' && l[digits] != ' '))
            continue;
        ++count;
    }
    return count;
}

// Removes the layer's previous circuit from behind its current one; the current circuit, its plots and
// whether it has run stay as they were.
void removeOldCircuit() {
    ngs::Session& session = ngs::Session::instance();
    if (!g_oldBehind || session.running() || !ownsCurrent()) return;
    const bool fresh = g_freshAt && *g_freshAt == session.changeCount();
    // Nothing reached the engine since the layer loaded its circuit in front of the old one: that one is
    // second. No listing first: the engine keeps a little of every command it is given, for good.
    {
        TextCollector quiet;
        ngs::Session::ListenerScope scope(quiet);
        if (session.command("setcirc 2") == 0) session.command("remcirc");
    }
    g_oldBehind = false;
    keepOwnership(true);
    if (fresh) g_freshAt = session.changeCount();
}

// Destroys the stale plots; the current circuit, the newer plots and whether the circuit has run stay as
// they were. After another caller's call the plots are no longer the layer's: that caller's load destroyed
// them, or the layer's next load does.
void destroyStalePlots() {
    ngs::Session& session = ngs::Session::instance();
    if (g_stalePlots.empty() || session.running()) return;
    if (!ownsCurrent()) {
        g_stalePlots.clear();
        return;
    }
    const bool fresh = g_freshAt && *g_freshAt == session.changeCount();
    const std::vector<std::string> held = session.plots();
    std::string line = "destroy";
    for (const std::string& plot : g_stalePlots)
        if (std::find(held.begin(), held.end(), plot) != held.end()) line += " " + plot;
    g_stalePlots.clear();
    if (line.size() > 7) {
        TextCollector quiet;
        ngs::Session::ListenerScope scope(quiet);
        session.command(line);
    }
    keepOwnership(true);
    if (fresh) g_freshAt = session.changeCount();
}

// The previous circuit and the stale plots go once the program is back in its event loop (a run in
// progress puts them off until the run has ended).
void tidyLater() {
    if (!g_oldBehind && g_stalePlots.empty()) return;
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app,
            [] {
                // A load going on (its caller drawing meanwhile) tidies itself again at its end.
                if (ngs::Session::instance().loading()) return;
                removeOldCircuit();
                destroyStalePlots();
                mergeFreedBlocks();
            },
            Qt::QueuedConnection);
}

}  // namespace

void mergeFreedBlocks() {
#ifdef __GLIBC__
    // glibc keeps small freed blocks aside and merges them all when a large block is asked for next: one
    // large request here does that now. The pointer is kept in a volatile so that the pair is not dropped.
    void* volatile block = std::malloc(4096);
    std::free(block);
#endif
}

void unloadDeck() {
    ngs::Session& session = ngs::Session::instance();
    if (session.running()) return;
    if (g_loadedByLayer && ownsCurrent()) {
        removeOldCircuit();
        TextCollector quiet;
        ngs::Session::ListenerScope scope(quiet);
        session.command("remcirc");
        session.command("destroy all");
        session.letGoOfRemovedCircuits();
    }
    g_loadedByLayer = false;
    g_oldBehind = false;
    g_stalePlots = {};
    g_ownAt.reset();
    g_freshAt.reset();
    g_freshSource = {};
    // With their room: a line each of the last deck.
    std::vector<std::string>().swap(g_deck);
    std::vector<std::string>().swap(g_messages);
}

bool loadedUnrun(const std::vector<std::string>& lines) {
    return g_freshAt && *g_freshAt == ngs::Session::instance().changeCount() && g_freshSource == lines;
}

int loadDeck(const std::vector<std::string>& lines, std::string& message, bool reuseUnrun,
             const std::function<void()>& meanwhile) {
    // Loading the same lines again would only rebuild the circuit the engine holds unrun (a run right after
    // the preprocess): keep it and the messages of its load.
    if (reuseUnrun && loadedUnrun(lines)) return 0;
    ngs::Session& session = ngs::Session::instance();
    g_freshAt.reset();
    g_messages.clear();
    if (!session.available()) {
        message = "SPICE engine not available: " + session.unavailableReason();
        g_messages.push_back(message);
        return 1;
    }
    ngs::NetlistOptions options;
    ngs::PreparedNetlist prepared = ngs::prepareNetlist(lines, {}, options);
    Collector collector({});
    ngs::Session::ListenerScope scope(collector);
    const bool usesCodeModels = std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return !l.empty() && (l[0] == 'A' || l[0] == 'a');
    });
    if (usesCodeModels && !session.codeModelLoaded("digital")) {
        message = "Code models are not installed (package ngspice)";
        g_messages.push_back(message);
        return 1;
    }
    removeOldCircuit();
    destroyStalePlots();
    // The current circuit stays loaded behind the new one while that loads and runs; the engine's own
    // numbering finds it there later. A circuit of another caller in between is removed as before.
    const bool owned = ownsCurrent();
    const bool keepPrevious = g_loadedByLayer && owned;
    const int held = keepPrevious ? circuitCount() : 0;
    // The plots of the layer's earlier runs stay until the program is idle again (destroying them takes a
    // few milliseconds); plots of another caller in between are destroyed now, as they always were.
    const bool keepPlots = owned;
    if (keepPlots)
        for (const std::string& plot : session.plots())
            if (plot != "const") g_stalePlots.push_back(plot);
    const int rc =
        ngs::loadPrepared(session, prepared, options, g_loadedByLayer && !keepPrevious, keepPlots, meanwhile);
    g_loadedByLayer = true;
    g_deck = std::move(prepared.lines);
    for (const std::string& m : prepared.messages) g_messages.push_back(m);
    g_oldBehind = keepPrevious;
    g_ownAt = session.changeCount();
    if (rc != 0) {
        // A refused deck may have become a circuit or not, and the engine may have no current circuit
        // after it: the previous one goes now, found by its place (first, or behind the refused one).
        if (keepPrevious) {
            const bool refusedIsCircuit = circuitCount() > held;
            TextCollector quiet;
            ngs::Session::ListenerScope scope(quiet);
            if (session.command(refusedIsCircuit ? "setcirc 2" : "setcirc 1") == 0) {
                session.command("remcirc");
                session.letGoOfRemovedCircuits();
            }
            // Without a circuit of the refused deck the layer has none left to remove at its next load.
            g_loadedByLayer = refusedIsCircuit;
        }
        g_oldBehind = false;
        g_ownAt.reset();
        // No plot of an earlier run outlives a refused load.
        if (!g_stalePlots.empty()) {
            TextCollector quiet;
            ngs::Session::ListenerScope scope(quiet);
            session.command("destroy all");
            g_stalePlots.clear();
        }
        message = g_messages.empty() ? std::string("the engine rejected the netlist") : g_messages.front();
        return rc;
    }
    g_freshSource = KeptLines(lines);
    g_freshAt = session.changeCount();
    tidyLater();
    return 0;
}

RunOutcome runAnalysis(const std::string& line, const StatusCallback& status) {
    ngs::Session& session = ngs::Session::instance();
    Collector collector(status);
    ngs::Session::ListenerScope scope(collector);
    const bool owned = ownsCurrent();
    const auto before = session.plots();
    // The background command keeps its case while the loaded deck is lower-cased.
    const ngs::RunEnd end = session.runInBackground(lower(line));
    keepOwnership(owned);
    tidyLater();
    const auto after = session.plots();
    bool added = after.size() > before.size() ||
                 (!after.empty() && std::find(before.begin(), before.end(), after.front()) == before.end());
    if (end == ngs::RunEnd::Stopped) return added ? RunOutcome::Stopped : RunOutcome::Failed;
    if (end != ngs::RunEnd::Done || !added) return RunOutcome::Failed;
    return RunOutcome::Done;
}

bool commandText(const std::string& line, std::vector<std::string>& text) {
    TextCollector collector;
    ngs::Session::ListenerScope scope(collector);
    const bool owned = ownsCurrent();
    const int rc = ngs::Session::instance().command(line);
    keepOwnership(owned);
    text = std::move(collector.lines);
    return rc == 0;
}

std::string newestPlot() {
    auto plots = ngs::Session::instance().plots();
    for (const std::string& p : plots)
        if (p != "const") return p;
    return {};
}

std::string probeVector(const Translation& t, const ProbeSpec& probe) {
    if (!probe.component) return netVector(t, probe.net);
    auto element = t.elements.find(probe.component);
    auto pins = t.pinNames.find(probe.component);
    if (element == t.elements.end() || pins == t.pinNames.end()) return {};
    size_t index = 0;
    while (index < pins->second.size() && lower(pins->second[index]) != lower(probe.pin)) ++index;
    if (index >= pins->second.size()) return {};
    const std::string e = lower(element->second);
    switch (e[0]) {
        case 'v':
            return index == 0 ? e + "#branch" : "-" + e + "#branch";
        case 'r':
        case 'c':
        case 'l':
        case 'i':
            return index == 0 ? "@" + e + "[i]" : "-@" + e + "[i]";
        case 'd':
            return index == 0 ? "@" + e + "[id]" : "-@" + e + "[id]";
        case 'q':
            return "@" + e + (index == 0 ? "[ic]" : index == 1 ? "[ib]" : "[ie]");
        default:
            return {};
    }
}

namespace {

// The samples of a vector of a plot, with a leading "-" negating it; ground gives zeros.
std::vector<double> readReal(const std::string& plot, const std::string& vec, size_t points) {
    if (vec.empty() || vec == "0") return std::vector<double>(points, 0.0);
    bool negate = vec[0] == '-';
    std::string name = negate ? vec.substr(1) : vec;
    auto data = ngs::Session::instance().vector(plot + "." + name);
    if (!data) return {};
    std::vector<double> v = data->isComplex ? std::vector<double>() : data->real;
    if (data->isComplex)
        for (auto c : data->complex) v.push_back(c.real());
    if (negate)
        for (double& x : v) x = -x;
    return v;
}

std::vector<std::complex<double>> readComplex(const std::string& plot, const std::string& vec,
                                              size_t points) {
    if (vec.empty() || vec == "0") return std::vector<std::complex<double>>(points, 0.0);
    bool negate = vec[0] == '-';
    std::string name = negate ? vec.substr(1) : vec;
    auto data = ngs::Session::instance().vector(plot + "." + name);
    if (!data) return {};
    std::vector<std::complex<double>> v;
    if (data->isComplex)
        v = data->complex;
    else
        for (double x : data->real) v.emplace_back(x, 0.0);
    if (negate)
        for (auto& x : v) x = -x;
    return v;
}

}  // namespace

bool probeValue(const Translation& t, const ProbeSpec& probe, double& value) {
    std::string plot = newestPlot();
    if (plot.empty()) return false;
    std::string vec = probeVector(t, probe);
    if (vec.empty() && !(probe.component == 0 && t.nets.count(probe.net))) return false;
    std::vector<double> v = readReal(plot, vec.empty() ? "0" : vec, 1);
    if (v.empty()) return false;
    value = v.back();
    if (probe.referenceNet) {
        std::vector<double> r = readReal(
            plot, netVector(t, probe.referenceNet).empty() ? "0" : netVector(t, probe.referenceNet), 1);
        if (!r.empty()) value -= r.back();
    }
    return true;
}

ValueSnapshot snapshotValues() {
    ValueSnapshot values;
    const std::string plot = newestPlot();
    if (plot.empty()) return values;
    ngs::Session& session = ngs::Session::instance();
    for (const std::string& name : session.vectors(plot))
        if (auto v = session.lastValue(plot + "." + name)) values[lower(name)] = *v;
    return values;
}

bool snapshotValue(const ValueSnapshot& values, const Translation& t, const ProbeSpec& probe, double& value) {
    auto read = [&](const std::string& vec, double& out) {
        if (vec.empty() || vec == "0") {
            out = 0;  // the ground
            return true;
        }
        const bool negate = vec[0] == '-';
        auto it = values.find(lower(negate ? vec.substr(1) : vec));
        if (it == values.end()) return false;
        out = negate ? -it->second : it->second;
        return true;
    };
    const std::string vec = probeVector(t, probe);
    if (vec.empty() && !(probe.component == 0 && t.nets.count(probe.net))) return false;
    if (values.empty() || !read(vec, value)) return false;
    double reference = 0;
    if (probe.referenceNet && read(netVector(t, probe.referenceNet), reference)) value -= reference;
    return true;
}

int logicStateCode(const std::string& value) {
    if (value.empty()) return 3;
    return value[0] == '0' ? 1 : value[0] == '1' ? 2 : 3;
}

std::string digitalState(const Translation& t, int32_t net) {
    auto it = t.nets.find(net);
    if (it == t.nets.end() || it->second.digital.empty()) return {};
    auto samples = ngs::Session::instance().eventData(it->second.digital);
    if (samples.empty()) return "U";
    int code = logicStateCode(samples.back().value);
    return code == 1 ? "0" : code == 2 ? "1" : "U";
}

RecordSets collectRealPlot(const Translation& t, const std::vector<ProbeSpec>& probes,
                           const std::string& xName, const std::string& xUnit, bool withEvents) {
    RecordSets sets;
    std::string plot = newestPlot();
    if (plot.empty()) return sets;
    ngs::Session& session = ngs::Session::instance();
    std::string scale;
    if (auto info = session.plotInfo(plot)) scale = info->scale;
    std::optional<ngs::VectorData> x;
    if (!scale.empty()) x = session.vector(plot + "." + scale);
    if (!x) {
        auto names = session.vectors(plot);
        for (const std::string& candidate :
             {std::string("time"), std::string("v-sweep"), std::string("i-sweep"), std::string("res-sweep"),
              std::string("temp-sweep")})
            if (std::find(names.begin(), names.end(), candidate) != names.end()) {
                x = session.vector(plot + "." + candidate);
                break;
            }
    }
    if (!x) return sets;
    const size_t points = x->size();
    sets.analog.push_back(analogCurve(shr::WaveCurve::XAxis, toFloats(x->real), xName, xUnit));
    std::vector<const ProbeSpec*> logicProbes;
    for (const ProbeSpec& p : probes) {
        bool digitalOnly = !p.component && t.nets.count(p.net) && t.nets.at(p.net).analog.empty() &&
                           !t.nets.at(p.net).digital.empty();
        if (digitalOnly) {
            logicProbes.push_back(&p);
            continue;
        }
        std::vector<double> v = readReal(plot, probeVector(t, p), points);
        if (v.size() != points) v.assign(points, 0.0);
        if (p.referenceNet) {
            std::vector<double> r = readReal(plot, netVector(t, p.referenceNet), points);
            if (r.size() == points)
                for (size_t i = 0; i < points; ++i) v[i] -= r[i];
        }
        sets.analog.push_back(
            analogCurve(shr::WaveCurve::Analog, toFloats(v), traceName(p, t), p.component ? "A" : "V"));
    }
    if (!withEvents || logicProbes.empty()) return sets;
    // One time axis for all logic records: the union of their event times.
    std::vector<std::vector<ngs::EventSample>> events;
    std::vector<double> times;
    for (const ProbeSpec* p : logicProbes) {
        events.push_back(session.eventData(t.nets.at(p->net).digital));
        for (const auto& e : events.back())
            if (!e.dcop) times.push_back(e.time);
    }
    times.push_back(0.0);
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    sets.digital.push_back(analogCurve(shr::WaveCurve::LogicXAxis, toFloats(times), "Time", "s"));
    for (size_t k = 0; k < logicProbes.size(); ++k) {
        std::vector<int> states;
        states.reserve(times.size());
        size_t e = 0;
        int state = 3;
        const auto& list = events[k];
        for (double time : times) {
            while (e < list.size() && (list[e].dcop || list[e].time <= time)) {
                state = logicStateCode(list[e].value);
                ++e;
            }
            states.push_back(state);
        }
        shr::WaveCurve c;
        c.kind = shr::WaveCurve::Logic;
        c.logic = shr::packLogicStates(states);
        c.name = traceName(*logicProbes[k], t);
        c.label = "";
        sets.digital.push_back(shr::normalisedCurve(std::move(c)));
    }
    return sets;
}

RecordSets collectAcPlot(const Translation& t, const std::vector<ProbeSpec>& probes, int32_t outputMask,
                         double phaseLower) {
    RecordSets sets;
    std::string plot = newestPlot();
    if (plot.empty()) return sets;
    auto freq = ngs::Session::instance().vector(plot + ".frequency");
    if (!freq) return sets;
    std::vector<double> f;
    for (auto c : freq->complex) f.push_back(c.real());
    if (!freq->isComplex) f = freq->real;
    const size_t points = f.size();
    sets.analog.push_back(analogCurve(shr::WaveCurve::XAxis, toFloats(f), "Frequency", "Hz"));
    for (const ProbeSpec& p : probes) {
        std::vector<std::complex<double>> v = readComplex(plot, probeVector(t, p), points);
        if (v.size() != points) v.assign(points, 0.0);
        if (p.referenceNet) {
            auto r = readComplex(plot, netVector(t, p.referenceNet), points);
            if (r.size() == points)
                for (size_t i = 0; i < points; ++i) v[i] -= r[i];
        }
        std::vector<double> phase(points);
        for (size_t i = 0; i < points; ++i) {
            double deg = std::arg(v[i]) * 180.0 / std::numbers::pi;
            while (deg < phaseLower) deg += 360;
            while (deg >= phaseLower + 360) deg -= 360;
            phase[i] = deg;
        }
        const std::string unit = p.component ? "A" : "V";
        const std::string base = traceName(p, t);
        auto add = [&](int bit, const char* suffix, const std::string& label, auto value) {
            if (!(outputMask & bit)) return;
            std::vector<float> samples(points);
            for (size_t i = 0; i < points; ++i) samples[i] = float(value(i));
            sets.analog.push_back(
                analogCurve(shr::WaveCurve::Analog, std::move(samples), base + suffix, label));
        };
        add(1, " re", unit, [&](size_t i) { return v[i].real(); });
        add(2, " im", unit, [&](size_t i) { return v[i].imag(); });
        add(4, " mag", unit, [&](size_t i) { return std::abs(v[i]); });
        add(8, " ph", "deg", [&](size_t i) { return phase[i]; });
        add(16, " gd", "s", [&](size_t i) {
            // -dphi/domega by central differences on the unwrapped phase.
            if (points < 2) return 0.0;
            size_t a = i == 0 ? 0 : i - 1, b = i + 1 < points ? i + 1 : i;
            double dphi = std::arg(v[b] / v[a]);
            double domega = 2 * std::numbers::pi * (f[b] - f[a]);
            return domega == 0 ? 0.0 : -dphi / domega;
        });
    }
    return sets;
}

namespace {

std::string exact(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.12g", v);
    return buf;
}

std::vector<std::string> tokens(const std::string& line) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
        if (j > i) out.push_back(line.substr(i, j - i));
        i = j;
    }
    return out;
}

bool isStore(const std::string& element) {
    const char c = element.empty() ? '\0' : char(std::tolower(static_cast<unsigned char>(element[0])));
    return c == 'c' || c == 'l';
}

}  // namespace

FinalState finalState(const Translation& t) {
    FinalState state;
    const std::string plot = newestPlot();
    if (plot.empty()) return state;
    ngs::Session& session = ngs::Session::instance();
    // Every analog node is asked for once, and a capacitor's nodes again: the answers are kept by the
    // vector's lower-case name, and the engine's name is built in one buffer behind "plot.".
    std::unordered_map<std::string, std::optional<double>> known;
    known.reserve(t.nets.size() + 1);
    std::string qualified = plot + ".";
    const size_t stem = qualified.size();
    auto last = [&](const std::string& vec) -> std::optional<double> {
        auto [it, added] = known.try_emplace(vec);
        if (added) {
            if (vec == "0") {
                it->second = 0.0;
            } else {
                qualified.resize(stem);
                qualified += vec;
                it->second = session.lastValue(qualified);
            }
        }
        return it->second;
    };
    state.nodes.reserve(t.nets.size());
    for (const auto& [net, nodes] : t.nets)
        if (!nodes.analog.empty() && nodes.analog != "0")
            if (auto v = last(lower(nodes.analog))) state.nodes.emplace_back(nodes.analog, *v);
    for (const std::string& line : t.lines) {
        // Only a capacitor's or an inductor's line is split into its words.
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos) continue;
        const char first = char(std::tolower(static_cast<unsigned char>(line[start])));
        if (first != 'c' && first != 'l') continue;
        const std::vector<std::string> f = tokens(line);
        if (f.size() < 4 || !isStore(f[0])) continue;
        const std::string element = lower(f[0]);
        std::optional<double> value;
        if (element[0] == 'c') {
            auto a = last(lower(f[1])), b = last(lower(f[2]));
            if (a && b) value = *a - *b;
        } else {
            value = last(element + "#branch");
        }
        if (value) state.stores[element] = *value;
    }
    return state;
}

std::vector<std::string> continuedDeck(const std::vector<std::string>& deck, const FinalState& state) {
    std::vector<std::string> out;
    out.reserve(deck.size() + state.nodes.size());
    for (const std::string& line : deck) {
        std::vector<std::string> f = tokens(line);
        auto it = f.size() >= 4 && isStore(f[0]) ? state.stores.find(lower(f[0])) : state.stores.end();
        if (it == state.stores.end()) {
            out.push_back(line);
            continue;
        }
        std::string rebuilt;
        bool replaced = false;
        for (const std::string& token : f) {
            std::string word = token;
            if (lower(token).rfind("ic=", 0) == 0) {
                word = "IC=" + exact(it->second);
                replaced = true;
            }
            rebuilt += (rebuilt.empty() ? "" : " ") + word;
        }
        if (!replaced) rebuilt += " IC=" + exact(it->second);
        out.push_back(std::move(rebuilt));
    }
    auto end = std::find_if(out.begin(), out.end(), [](const std::string& l) { return lower(l) == ".end"; });
    std::vector<std::string> ic;
    for (const auto& [node, v] : state.nodes) ic.push_back(".ic v(" + node + ")=" + exact(v));
    out.insert(end, ic.begin(), ic.end());
    return out;
}

}  // namespace oxl::mm
