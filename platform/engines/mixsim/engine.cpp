#include <QApplication>
#include <QPointer>
#include <QString>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "oxlkrn/component_reads.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/compat/paths.h"
#include "platform/compat/safefile.h"
#include "platform/engines/mixsim/multimeter.h"
#include "platform/engines/mixsim/order.h"
#include "platform/engines/mixsim/oxlsim.h"
#include "platform/engines/mixsim/params.h"
#include "platform/engines/mixsim/run.h"
#include "platform/engines/mixsim/sfl.h"
#include "platform/engines/mixsim/testing.h"
#include "platform/engines/mixsim/text.h"
#include "platform/engines/ngspice/netlist.h"
#include "platform/engines/ngspice/session.h"
#include "platform/shr/settings.h"

namespace oxl::mm {

namespace {

constexpr int32_t kFlatCircuit = -100;

struct TestPoint {
    int32_t kind = 0, page = 0, x = 0, y = 0, net = 0, comp = 0, entry = 0;
    std::string label, path;
    int32_t angle = 0, textWidth = 0, textHeight = 0;  // the label's turn and size (0: the default size)
};

struct State {
    bool initialised = false;
    int32_t hierarchy = 0;  // whose "MIXSIM_HIERMAP" the records came from
    int32_t database = 0;   // the handle of the design they came from: a loaded or new design has another
    SimOption option;
    TDSim td;
    Fourier fourier;
    ACSim ac;
    DCSim dc;
    ParamAnalysis pa;
    std::vector<float> steps;
    MonteCarlo mc;
    SenSty sens;
    std::vector<FlatNetInfo> netInfo;
    std::vector<FlatCompInfo> compInfo;
    int32_t simulate = 0, shown = 0;
    std::optional<Translation> translation;
    std::string outputProblem;  // why "MixMode.out" cannot take the text results, a row of the message
    // What the translation was made from besides the flat circuit: the options, the shown circuit (its
    // title heads the deck) and the count of component parameter writes the layer had made by then.
    std::optional<TranslateOptions> translatedWith;
    int32_t translatedShown = 0;
    std::uint64_t translatedAtWrite = 0, workWrites = 0;
    std::map<int32_t, RecordSets> results;  // analysis kind → records
    std::optional<FinalState> tdFinal;      // where the last transient ended: a continue starts there
    // What the last preprocess of the flat circuit translated; the last transient and its end, kept for a
    // continue when the next preprocess finds the same circuit.
    KeptLines preprocessedLines;
    struct Continuation {
        RecordSets transient;
        FinalState end;
    };
    std::optional<Continuation> continuation;
    std::vector<TestPoint> testPoints;
    std::vector<std::string> recorded;
    std::filesystem::path recordFile;
    int32_t dcFlat1 = 0, dcFlat2 = 0;
    std::vector<int32_t> angNets, digNets;
    std::filesystem::path folder;
    std::vector<SimFunction> catalogue;
    bool catalogueRead = false;
    bool abortRequest = false, breakRequest = false;
    bool haveBias = false;
    // What the last bias point and the end of the last transient read, kept from their own plots: a Monte
    // Carlo or a Fourier run afterwards loads other circuits and leaves other plots newest.
    ValueSnapshot biasValues, transientEnd;
    bool transientLast = false;  // the transient ran after the bias point
    bool analysed = false;       // an analysis has run on this circuit
    // The multimeter: its window, the owner it was given, the last reading and the zero.
    QPointer<MultimeterWindow> meter;
    QPointer<QWidget> meterOwner;
    QString meterPlace;
    std::string meterText;
    std::optional<double> meterValue;
    double meterZero = 0;
};

void forgetValues(State& s) {
    s.haveBias = s.transientLast = s.analysed = false;
    s.biasValues.clear();
    s.transientEnd.clear();
}

// The multimeter goes with the engine's state: a restarted engine has no reading.
void closeMeter(State& s) {
    delete s.meter.data();
    s.meter.clear();
    s.meterValue.reset();
    s.meterText.clear();
    s.meterPlace.clear();
    s.meterZero = 0;
}

State& state() {
    static State s;
    return s;
}

// ---- named files of kernel objects ----

std::string readNamedFile(int32_t object, const char* name) {
    if (!object) return {};
    const int32_t map = O_GetFileMap(object);
    const int32_t file = map ? OM_FindName(map, name) : 0;
    if (file <= 0) return {};
    const int32_t length = FO_GetLength(object, file);
    if (length <= 0) return {};
    std::string bytes(size_t(length), '\0');
    FO_Seek(object, file, 0, 0);
    if (FO_Read(object, file, bytes.data(), length) != length) return {};
    return bytes;
}

bool writeNamedFile(int32_t object, const char* name, const std::string& bytes) {
    if (!object) return false;
    const int32_t map = O_GetFileMap(object);
    if (!map) return false;
    int32_t file = OM_FindName(map, name);
    if (file <= 0) file = FO_CreateFile(object, 0, name);
    if (file <= 0) return false;
    FO_Seek(object, file, 0, 0);
    if (FO_Write(object, file, bytes.data(), int32_t(bytes.size())) != int32_t(bytes.size())) return false;
    FO_SetLength(object, file, int32_t(bytes.size()));
    return true;
}

// Calls `each` with every line of `text` (its line end taken off): read for every net and component of a
// preprocess, so split in place.
template <typename Each>
void forEachLine(std::string_view text, Each each) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        size_t stop = end;
        if (stop > start && text[stop - 1] == '\r') --stop;
        each(text.substr(start, stop - start));
        start = end + 1;
    }
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    forEachLine(text, [&](std::string_view line) { out.emplace_back(line); });
    return out;
}

// As atoi of the text: read for every component of a preprocess, so a plain number is read in place.
int32_t numberOf(std::string_view text) {
    int32_t n = 0;
    const char* end = text.data() + text.size();
    if (const auto [at, ec] = std::from_chars(text.data(), end, n); ec == std::errc() && at == end) return n;
    return std::atoi(std::string(text).c_str());
}

// Stored parameter values of a component's "MIXSIM_WORK"; `function` gets its FUNC line.
std::vector<std::pair<std::string, std::string>> parseWork(std::string_view text,
                                                           int32_t* function = nullptr) {
    std::vector<std::pair<std::string, std::string>> values;
    // Room for every value line at once.
    size_t room = text.starts_with("P.") ? 1 : 0;
    for (size_t at = text.find("\nP."); at != std::string_view::npos; at = text.find("\nP.", at + 1)) ++room;
    values.reserve(room);
    bool first = true, known = false;
    forEachLine(text, [&](std::string_view l) {
        if (first) {
            first = false;
            known = l == "OXMMW 1";
            return;
        }
        if (!known) return;
        const size_t equals = l.find('=');
        if (l.starts_with("FUNC=") && function)
            *function = numberOf(l.substr(5));
        else if (l.starts_with("P.") && equals != l.npos)
            values.emplace_back(l.substr(2, equals - 2), l.substr(equals + 1));
    });
    return values;
}

std::string keyOf(const std::vector<std::string>& ls, const std::string& key) {
    for (const std::string& l : ls)
        if (l.rfind(key + "=", 0) == 0) return l.substr(key.size() + 1);
    return {};
}

// ---- the catalogue ----

const std::vector<SimFunction>& catalogue() {
    State& s = state();
    if (!s.catalogueRead) {
        std::filesystem::path folder = s.folder;
        if (folder.empty()) {
            shr::SettingsService settings;
            const QString lib =
                settings.ReadSetting(QStringLiteral("Oxlen2K"), QStringLiteral("LibDir"), QString());
            if (!lib.trimmed().isEmpty())
                folder = compat::paths::resolvePathNoCase(lib.trimmed()).toStdString();
        }
        s.catalogue = readSimFunctionFolder(folder);
        s.catalogueRead = true;
    }
    return s.catalogue;
}

// ---- records in "MIXSIM_HIERMAP" ----

// Every digit a field holds: a whole number (a count, a code, an id, up to 2147483647) exactly, a single
// with as many digits as it takes to read back the same; six digits would give 1.23457m for the 1.2345678m
// typed, and 2.14748e+09 for the largest iteration limit.
std::string num(double v) {
    if (std::isfinite(v) && v == std::trunc(v) && std::abs(v) < 9007199254740992.0) {
        char buf[32];
        const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
        return std::string(buf, r.ptr);
    }
    return text::singleText(v);
}

double dbl(const std::map<std::string, std::string>& m, const std::string& k, double fallback) {
    auto it = m.find(k);
    if (it == m.end()) return fallback;
    std::istringstream in(it->second);
    in.imbue(std::locale::classic());
    double v;
    return (in >> v) ? v : fallback;
}

// One table per record: key, getter to text, setter from text.
template <typename R>
struct Field {
    const char* key;
    std::function<double(const R&)> get;
    std::function<void(R&, double)> set;
};

#define OXL_F(R, name)                                                                                       \
    Field<R> {                                                                                               \
#name, [](const R& r) { return double(r.name); },                                                    \
                                                       [](R & r, double v) { r.name = decltype(r.name)(v); } \
    }

const std::vector<Field<SimOption>>& optionFields() {
    static const std::vector<Field<SimOption>> f = {
        OXL_F(SimOption, ambientTemp),    OXL_F(SimOption, maxIterError), OXL_F(SimOption, iterLimit),
        OXL_F(SimOption, floatPrecision), OXL_F(SimOption, minVoltUnit),  OXL_F(SimOption, minCurrUnit),
        OXL_F(SimOption, showIterErrors), OXL_F(SimOption, showTpValues), OXL_F(SimOption, analysisMask)};
    return f;
}
const std::vector<Field<TDSim>>& tdFields() {
    static const std::vector<Field<TDSim>> f = {OXL_F(TDSim, stepTime), OXL_F(TDSim, timeLimit),
                                                OXL_F(TDSim, initLC), OXL_F(TDSim, showWaveform)};
    return f;
}
const std::vector<Field<Fourier>>& fourierFields() {
    static const std::vector<Field<Fourier>> f = {OXL_F(Fourier, fundFreq), OXL_F(Fourier, harmonics),
                                                  OXL_F(Fourier, polyDegree)};
    return f;
}
const std::vector<Field<ACSim>>& acFields() {
    static const std::vector<Field<ACSim>> f = {OXL_F(ACSim, startFreq),       OXL_F(ACSim, endFreq),
                                                OXL_F(ACSim, pointsPerDecade), OXL_F(ACSim, phaseRange),
                                                OXL_F(ACSim, inSource),        OXL_F(ACSim, outSource),
                                                OXL_F(ACSim, outputMask),      OXL_F(ACSim, showWaveform)};
    return f;
}
const std::vector<Field<DCSim>>& dcFields() {
    static const std::vector<Field<DCSim>> f = {OXL_F(DCSim, sweepVar1),
                                                OXL_F(DCSim, sweepMode1),
                                                OXL_F(DCSim, sweepMode2),
                                                OXL_F(DCSim, useComp2),
                                                OXL_F(DCSim, comp1),
                                                OXL_F(DCSim, comp2),
                                                OXL_F(DCSim, paramIndex1),
                                                OXL_F(DCSim, paramIndex2),
                                                OXL_F(DCSim, pointsPerDecade1),
                                                OXL_F(DCSim, pointsPerDecade2),
                                                OXL_F(DCSim, showWaveform),
                                                OXL_F(DCSim, start1),
                                                OXL_F(DCSim, end1),
                                                OXL_F(DCSim, start2),
                                                OXL_F(DCSim, end2),
                                                OXL_F(DCSim, step1),
                                                OXL_F(DCSim, step2)};
    return f;
}
const std::vector<Field<ParamAnalysis>>& paFields() {
    static const std::vector<Field<ParamAnalysis>> f = {
        OXL_F(ParamAnalysis, sweepVar),     OXL_F(ParamAnalysis, sweepMode),
        OXL_F(ParamAnalysis, analysisType), OXL_F(ParamAnalysis, comp),
        OXL_F(ParamAnalysis, paramIndex),   OXL_F(ParamAnalysis, pointsPerDecade),
        OXL_F(ParamAnalysis, showWaveform), OXL_F(ParamAnalysis, start),
        OXL_F(ParamAnalysis, end),          OXL_F(ParamAnalysis, step)};
    return f;
}
const std::vector<Field<MonteCarlo>>& mcFields() {
    static const std::vector<Field<MonteCarlo>> f = {
        OXL_F(MonteCarlo, deviation),  OXL_F(MonteCarlo, comp1),       OXL_F(MonteCarlo, comp2),
        OXL_F(MonteCarlo, useComp2),   OXL_F(MonteCarlo, paramIndex1), OXL_F(MonteCarlo, paramIndex2),
        OXL_F(MonteCarlo, tolerance1), OXL_F(MonteCarlo, tolerance2),  OXL_F(MonteCarlo, outputMeasure),
        OXL_F(MonteCarlo, samples1),   OXL_F(MonteCarlo, samples2),    OXL_F(MonteCarlo, time),
        OXL_F(MonteCarlo, voltage),    OXL_F(MonteCarlo, current)};
    return f;
}
const std::vector<Field<SenSty>>& sensFields() {
    static const std::vector<Field<SenSty>> f = {OXL_F(SenSty, changePercent)};
    return f;
}
#undef OXL_F

template <typename R>
void writeSection(std::string& out, const char* name, const R& r, const std::vector<Field<R>>& fields) {
    out += std::string("[") + name + "]\n";
    for (const auto& f : fields) out += std::string(f.key) + "=" + num(f.get(r)) + "\n";
}

template <typename R>
void readSection(const std::map<std::string, std::map<std::string, std::string>>& sections, const char* name,
                 R& r, const std::vector<Field<R>>& fields) {
    auto it = sections.find(name);
    if (it == sections.end()) return;
    for (const auto& f : fields) f.set(r, dbl(it->second, f.key, f.get(r)));
}

// A label's turn within one full turn (thousandths of a degree).
int32_t labelAngle(int32_t angle) {
    return ((angle % 360000) + 360000) % 360000;
}

std::string testPointLine(const TestPoint& t) {
    return "TP=" + std::to_string(t.kind) + "," + std::to_string(t.page) + "," + std::to_string(t.x) + "," +
           std::to_string(t.y) + "," + std::to_string(t.net) + "," + std::to_string(t.comp) + "," +
           std::to_string(t.entry) + "," + t.label + "," + t.path + "," + std::to_string(t.angle) + "," +
           std::to_string(t.textWidth) + "," + std::to_string(t.textHeight);
}

std::string encodeHierMap(const State& s) {
    std::string out = "OXMMH 1\n";
    writeSection(out, "SimOption", s.option, optionFields());
    writeSection(out, "TDSim", s.td, tdFields());
    writeSection(out, "Fourier", s.fourier, fourierFields());
    writeSection(out, "ACSim", s.ac, acFields());
    writeSection(out, "DCSim", s.dc, dcFields());
    writeSection(out, "ParamAnalysis", s.pa, paFields());
    out += "Steps=";
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
    // GCC 12 falsely reports the string copies it inlines here (a known false positive).
    for (size_t i = 0; i < s.steps.size(); ++i) out += (i ? "," : "") + num(s.steps[i]);
#pragma GCC diagnostic pop
    out += "\n";
    writeSection(out, "MonteCarlo", s.mc, mcFields());
    writeSection(out, "SenSty", s.sens, sensFields());
    out += "[TestPoints]\n";
    for (const TestPoint& t : s.testPoints) out += testPointLine(t) + "\n";
    out += "[Recorded]\n";
    for (const std::string& r : s.recorded) out += "R=" + r + "\n";
    return out;
}

void decodeHierMap(State& s, const std::string& text) {
    auto ls = lines(text);
    if (ls.empty() || ls[0] != "OXMMH 1")
        return;  // a foreign or damaged file: defaults, replaced at the next write
    std::map<std::string, std::map<std::string, std::string>> sections;
    std::string current;
    for (size_t i = 1; i < ls.size(); ++i) {
        const std::string& l = ls[i];
        if (l.size() > 1 && l.front() == '[' && l.back() == ']') {
            current = l.substr(1, l.size() - 2);
            continue;
        }
        size_t eq = l.find('=');
        if (eq == std::string::npos) continue;
        std::string key = l.substr(0, eq), value = l.substr(eq + 1);
        if (current == "TestPoints" && key == "TP") {
            TestPoint t;
            std::vector<std::string> f;
            std::string field;
            std::istringstream in(value);
            while (std::getline(in, field, ',')) f.push_back(field);
            if (f.size() >= 8) {
                t.kind = std::atoi(f[0].c_str());
                t.page = std::atoi(f[1].c_str());
                t.x = std::atoi(f[2].c_str());
                t.y = std::atoi(f[3].c_str());
                t.net = std::atoi(f[4].c_str());
                t.comp = std::atoi(f[5].c_str());
                t.entry = std::atoi(f[6].c_str());
                t.label = f[7];
                t.path = f.size() > 8 ? f[8] : "";
                // Files written before labels were turned and sized end here: upright, default size.
                if (f.size() >= 12) {
                    t.angle = labelAngle(std::atoi(f[9].c_str()));
                    t.textWidth = std::max(0, std::atoi(f[10].c_str()));
                    t.textHeight = std::max(0, std::atoi(f[11].c_str()));
                }
                s.testPoints.push_back(t);
            }
        } else if (current == "Recorded" && key == "R") {
            s.recorded.push_back(value);
        } else if (current == "ParamAnalysis" && key == "Steps") {
            std::istringstream in(value);
            in.imbue(std::locale::classic());
            std::string field;
            while (std::getline(in, field, ','))
                if (!field.empty()) s.steps.push_back(std::strtof(field.c_str(), nullptr));
        } else {
            sections[current][key] = value;
        }
    }
    readSection(sections, "SimOption", s.option, optionFields());
    readSection(sections, "TDSim", s.td, tdFields());
    readSection(sections, "Fourier", s.fourier, fourierFields());
    readSection(sections, "ACSim", s.ac, acFields());
    readSection(sections, "DCSim", s.dc, dcFields());
    readSection(sections, "ParamAnalysis", s.pa, paFields());
    readSection(sections, "MonteCarlo", s.mc, mcFields());
    readSection(sections, "SenSty", s.sens, sensFields());
    s.pa.stepCount = int32_t(s.steps.size());
}

int32_t hierarchyObject(int32_t h) {
    return h ? OM_Object(DB_HierarchyMap(), h) : 0;
}

// ---- the flat circuit through the kernel ----

class HierarchyScope {
public:
    explicit HierarchyScope(int32_t h) : previous_(DB_CurHier()) {
        if (h && h != previous_) DB_SetCurHier(h);
    }
    ~HierarchyScope() {
        if (previous_ && DB_CurHier() != previous_) DB_SetCurHier(previous_);
    }

private:
    int32_t previous_;
};

// The design component of each flat component, from the module's table: sorted by flat component, the
// first row of each kept.
std::vector<const FlatCompInfo*> designComponents() {
    std::vector<const FlatCompInfo*> rows;
    rows.reserve(state().compInfo.size());
    for (const FlatCompInfo& c : state().compInfo)
        if (c.flatComponent && c.hierarchy && c.component) rows.push_back(&c);
    auto byFlat = [](const FlatCompInfo* a, const FlatCompInfo* b) {
        return a->flatComponent < b->flatComponent;
    };
    // The flattening hands its rows in flat component order.
    if (!std::is_sorted(rows.begin(), rows.end(), byFlat)) std::stable_sort(rows.begin(), rows.end(), byFlat);
    rows.erase(std::unique(rows.begin(), rows.end(),
                           [](const FlatCompInfo* a, const FlatCompInfo* b) {
                               return a->flatComponent == b->flatComponent;
                           }),
               rows.end());
    return rows;
}

// Finds `key` in a list sorted by key (end when it is not there). The flat circuit is read in rising id
// order, so the search starts at `cursor`, right after the last one found, and mostly finds the key there.
template <typename Row, typename Key, typename KeyOf>
typename std::vector<Row>::const_iterator findSorted(const std::vector<Row>& rows,
                                                     typename std::vector<Row>::const_iterator& cursor,
                                                     Key key, KeyOf keyOf) {
    auto less = [&](const Row& row, Key k) { return keyOf(row) < k; };
    auto from = cursor != rows.begin() && !(keyOf(*(cursor - 1)) < key) ? rows.begin() : cursor;
    if (from != rows.end() && keyOf(*from) < key) from = std::lower_bound(from + 1, rows.end(), key, less);
    if (from == rows.end() || keyOf(*from) != key) {
        cursor = from;
        return rows.end();
    }
    cursor = from + 1;
    return from;
}

// Calls `use` with a component's or a net's work file of the current circuit (empty when it has none): read
// without giving the object a file map (most have none), and a short one without a copy.
template <typename Read, typename Use>
void withWorkFile(int32_t id, Read read, Use use) {
    char buffer[512];
    const int32_t length = read(id, "MIXSIM_WORK", buffer, int32_t(sizeof buffer));
    if (length <= 0) return use(std::string_view());
    if (size_t(length) <= sizeof buffer) return use(std::string_view(buffer, size_t(length)));
    std::string bytes(size_t(length), '\0');
    use(read(id, "MIXSIM_WORK", bytes.data(), length) == length ? std::string_view(bytes)
                                                                : std::string_view());
}

// What a symbol gives each of its components: the simulation function and the named entries, a run of a
// list the symbols share.
struct SymbolPins {
    int32_t function = 0;
    size_t first = 0, count = 0;
};

// The symbols read, by id: one list and one table of slots (open addressing) rather than a node per
// symbol, as a flat circuit may hold as many symbols as components.
class SymbolTable {
public:
    // The symbol's row and whether it was added now (an empty row).
    std::pair<std::optional<SymbolPins>*, bool> find(int32_t id) {
        if (2 * (rows_.size() + 1) > slots_.size()) grow();
        const size_t mask = slots_.size() - 1;
        for (size_t i = slotOf(id) & mask;; i = (i + 1) & mask) {
            auto& [slotId, row] = slots_[i];
            if (row == 0) {
                rows_.emplace_back();
                slotId = id;
                row = uint32_t(rows_.size());
                return {&rows_.back(), true};
            }
            if (slotId == id) return {&rows_[row - 1], false};
        }
    }

private:
    static size_t slotOf(int32_t id) { return size_t(uint32_t(id) * 2654435761u); }
    void grow() {
        std::vector<std::pair<int32_t, uint32_t>> old = std::move(slots_);
        slots_.assign(std::max<size_t>(64, old.size() * 2), {0, 0});
        const size_t mask = slots_.size() - 1;
        for (const auto& [id, row] : old) {
            if (row == 0) continue;
            size_t i = slotOf(id) & mask;
            while (slots_[i].second != 0) i = (i + 1) & mask;
            slots_[i] = {id, row};
        }
    }
    std::deque<std::optional<SymbolPins>> rows_;       // in the order read; rows stay where they are
    std::vector<std::pair<int32_t, uint32_t>> slots_;  // symbol id, its row + 1 (0: an empty slot)
};

FlatCircuit readFlatCircuit(int32_t hierarchy) {
    FlatCircuit c;
    const auto rows = designComponents();
    HierarchyScope scope(hierarchy);
    if (const char* title = O_GetName(hierarchyObject(state().shown ? state().shown : hierarchy)))
        c.title = title;
    // (component, entry) → net of each pin, in the order the nets are read; the last net of a pin wins.
    struct PinNet {
        int32_t component, entry, net;
    };
    std::vector<PinNet> pins;
    const int32_t netMap = DB_NetMap();
    c.nets.reserve(size_t(std::max(OM_GetCount(netMap), 0)));
    pins.reserve(c.nets.capacity() * 2);
    int32_t pos = OM_GetFirst(netMap);
    while (int32_t id = OM_SearchMask(netMap, pos, 0, 0)) {
        if (id < 0) continue;
        KNetRecord rec;
        if (!N_ReadNet(id, rec)) continue;
        FlatNet net{id, rec.name ? rec.name : "", false};
        // The pins on this net, so that each component finds its nets without a search per pin.
        const int32_t nodes = N_NodeMap(id);
        int32_t nodePos = OM_GetFirst(nodes);
        while (int32_t node = OM_SearchMask(nodes, nodePos, 0, 0)) {
            KNodeRecord n;
            if (N_ReadNodePins(id, node, n) && n.schComp) pins.push_back({n.schComp, n.schEntry, id});
        }
        withWorkFile(id, N_ReadNetFile, [&](std::string_view text) {
            if (text.empty()) return;
            auto work = lines(std::string(text));
            if (!work.empty() && work[0] == "OXMMW 1" && keyOf(work, "KIND") == "digital")
                net.forceDigital = true;
        });
        c.nets.push_back(std::move(net));
    }
    // Each component's pins together, in the order they were read.
    order::stableBy(pins, [](const PinNet& p) { return p.component; });
    // Most components share a few symbols: each is read once. Their named entries (entry number, simulation
    // name as the kernel holds it: the design does not change while it is read) lie in one list.
    std::vector<std::pair<int32_t, std::string_view>> entryNames;
    SymbolTable symbols;
    auto symbolPins = [&](int32_t symbolId) -> const SymbolPins* {
        auto [row, added] = symbols.find(symbolId);
        if (added) {
            KSymbolRecord sym;
            if (S_ReadSymbol(symbolId, sym)) {
                SymbolPins& p = row->emplace();
                p.function = sym.simCode;
                p.first = entryNames.size();
                for (int32_t e = 1; e <= sym.entryCount; ++e) {
                    KEntryRecord entry;
                    if (S_ReadEntry(symbolId, e, entry) && entry.simName && *entry.simName)
                        entryNames.emplace_back(e, entry.simName);
                }
                p.count = entryNames.size() - p.first;
            }
        }
        return *row ? &**row : nullptr;
    };
    // Where each component's work file is read: its design component's circuit (0: the flat circuit).
    struct WorkRead {
        int32_t hierarchy, component;
        size_t index;
    };
    std::vector<WorkRead> work;
    const int32_t compMap = DB_SchCompMap();
    c.components.reserve(size_t(std::max(OM_GetCount(compMap), 0)));
    work.reserve(c.components.capacity());
    auto pinCursor = pins.cbegin();
    auto rowCursor = rows.cbegin();
    int32_t lastSymbol = 0;
    const SymbolPins* lastPins = nullptr;
    pos = OM_GetFirst(compMap);
    while (int32_t id = OM_SearchMask(compMap, pos, 0, 0)) {
        if (id < 0) continue;
        KComponentRecord rec;
        if (!C_ReadComponent(id, rec)) continue;
        FlatComponent fc;
        fc.id = id;
        fc.name = rec.name ? rec.name : "";
        if (!lastPins || rec.symbolId != lastSymbol) {
            lastSymbol = rec.symbolId;
            lastPins = symbolPins(rec.symbolId);
        }
        if (lastPins) {
            fc.function = lastPins->function;
            fc.entries.reserve(lastPins->count);
            auto from = findSorted(pins, pinCursor, id, [](const PinNet& p) { return p.component; });
            auto to = from;
            while (to != pins.end() && to->component == id) ++to;
            if (from != pins.end()) pinCursor = to;
            for (size_t k = lastPins->first; k < lastPins->first + lastPins->count; ++k) {
                const auto& [e, simName] = entryNames[k];
                // The last net read for the pin.
                int32_t net = 0;
                for (auto p = to; p != from;)
                    if ((--p)->entry == e) {
                        net = p->net;
                        break;
                    }
                fc.entries.emplace_back(simName, net);
            }
        }
        auto row = findSorted(rows, rowCursor, id, [](const FlatCompInfo* r) { return r->flatComponent; });
        work.push_back(row == rows.end()
                           ? WorkRead{0, id, c.components.size()}
                           : WorkRead{(*row)->hierarchy, (*row)->component, c.components.size()});
        c.components.push_back(std::move(fc));
    }
    // What the components were read with goes while it is still in the cache, before the work files are
    // read: their stored values take its memory again rather than fresh memory.
    symbols = {};
    decltype(entryNames)().swap(entryNames);
    decltype(pins)().swap(pins);
    // The work files by circuit: one switch to each design circuit rather than two per component.
    if (!std::is_sorted(work.begin(), work.end(),
                        [](const WorkRead& a, const WorkRead& b) { return a.hierarchy < b.hierarchy; }))
        std::stable_sort(work.begin(), work.end(),
                         [](const WorkRead& a, const WorkRead& b) { return a.hierarchy < b.hierarchy; });
    for (auto from = work.begin(); from != work.end();) {
        auto to =
            std::find_if(from, work.end(), [&](const WorkRead& w) { return w.hierarchy != from->hierarchy; });
        std::optional<HierarchyScope> circuit;
        if (from->hierarchy) circuit.emplace(from->hierarchy);
        for (; from != to; ++from) {
            FlatComponent& fc = c.components[from->index];
            withWorkFile(from->component, C_ReadCompFile, [&](std::string_view text) {
                int32_t storedFunction = 0;
                auto values = parseWork(text, &storedFunction);
                if (storedFunction == 0 || storedFunction == fc.function) fc.values = std::move(values);
            });
        }
    }
    return c;
}

std::string objectName(int32_t hierarchy, int32_t map(), int32_t id) {
    HierarchyScope scope(hierarchy);
    if (DB_CurHier() != hierarchy) return {};
    const char* name = O_GetName(OM_Object(map(), id));
    return name ? std::string(name) : std::string();
}

// The instance prefix of a circuit in the flat names ("X1:" for a sub-circuit placed as X1, "" for the
// top): the flat name of its first flat component without the component's own name.
std::string flatPrefixOf(int32_t hierarchy) {
    for (const FlatCompInfo& c : state().compInfo) {
        if (c.hierarchy != hierarchy || !c.flatComponent) continue;
        const std::string own = objectName(hierarchy, DB_SchCompMap, c.component);
        const std::string flat = objectName(kFlatCircuit, DB_SchCompMap, c.flatComponent);
        if (own.empty() || flat.size() < own.size() ||
            flat.compare(flat.size() - own.size(), own.size(), own))
            return {};
        return flat.substr(0, flat.size() - own.size());
    }
    return {};
}

// The flat net of a net of a design circuit. A net with pins of its own has rows of its own; a net joined
// to others only through sub-circuit ports has none, and the rows of the nets behind its ports name it as
// their outer net. Further down the rows name the net in between, so a net whose pins all lie two or more
// levels down is found by its flat name, which the outermost net of a merge gives.
int32_t flatNetOf(int32_t hierarchy, int32_t net) {
    if (!net) return 0;
    const auto& rows = state().netInfo;
    for (const FlatNetInfo& n : rows)
        if (n.flatNet && n.hierarchy == hierarchy && n.net == net) return n.flatNet;
    for (const FlatNetInfo& n : rows)
        if (n.flatNet && n.outerHierarchy == hierarchy && n.outerNet == net) return n.flatNet;
    const std::string own = objectName(hierarchy, DB_NetMap, net);
    if (own.empty() || rows.size() < 2) return 0;
    const std::string flatName = flatPrefixOf(hierarchy) + own;
    int32_t flat = 0;
    {
        HierarchyScope scope(kFlatCircuit);
        if (DB_CurHier() == kFlatCircuit) flat = OM_FindName(DB_NetMap(), flatName.c_str());
    }
    if (flat <= 0) return 0;
    // Only a net of the last build counts: the flat circuit may be older than the tables.
    for (const FlatNetInfo& n : rows)
        if (n.flatNet == flat) return flat;
    return 0;
}

int32_t flatCompOf(int32_t hierarchy, int32_t comp) {
    for (const FlatCompInfo& c : state().compInfo)
        if (c.hierarchy == hierarchy && c.component == comp && c.flatComponent) return c.flatComponent;
    return 0;
}

bool isWaveformMarker(int32_t kind) {
    return kind == 0x480 || kind == 0x520 || kind == 0x640;
}
bool isTestPoint(int32_t kind) {
    return kind == 0x4080 || kind == 0x4120 || kind == 0x4240;
}
bool isCurrentKind(int32_t kind) {
    return kind == 0x4120 || kind == 0x520;
}
bool isRelativeKind(int32_t kind) {
    return kind == 0x4240 || kind == 0x640;
}
bool isReferenceMarker(int32_t kind) {
    return (kind & 0xF00) == 0x800 && kind < 0x1000;
}

ProbeSpec toProbe(const TestPoint& t) {
    State& s = state();
    const int32_t h = s.shown ? s.shown : s.hierarchy;
    ProbeSpec p;
    p.label = t.label;
    if (isCurrentKind(t.kind) && t.comp) {
        p.component = flatCompOf(h, t.comp);
        HierarchyScope scope(kFlatCircuit);
        KComponentRecord rec;
        KEntryRecord entry;
        if (p.component && C_ReadComponent(p.component, rec) && S_ReadEntry(rec.symbolId, t.entry, entry) &&
            entry.simName)
            p.pin = entry.simName;
    } else {
        p.net = flatNetOf(h, t.net);
    }
    if (isRelativeKind(t.kind))
        for (auto it = s.testPoints.rbegin(); it != s.testPoints.rend(); ++it)
            if (isReferenceMarker(it->kind)) {
                p.referenceNet = flatNetOf(h, it->net);
                break;
            }
    return p;
}

std::vector<ProbeSpec> probes(bool biasPoint) {
    State& s = state();
    std::vector<ProbeSpec> out;
    bool markers = std::any_of(s.testPoints.begin(), s.testPoints.end(),
                               [](const TestPoint& t) { return isWaveformMarker(t.kind); });
    for (const TestPoint& t : s.testPoints)
        if (markers ? isWaveformMarker(t.kind) : isTestPoint(t.kind)) out.push_back(toProbe(t));
    if (out.empty() && biasPoint && s.translation)
        for (const auto& [net, nodes] : s.translation->nets) out.push_back({"", net, 0, {}, 0});
    return out;
}

TranslateOptions translateOptions() {
    const State& s = state();
    TranslateOptions o;
    o.ambientTemp = s.option.ambientTemp;
    o.maxIterError = s.option.maxIterError;
    o.iterLimit = s.option.iterLimit;
    return o;
}

bool sameOptions(const TranslateOptions& a, const TranslateOptions& b) {
    return a.ambientTemp == b.ambientTemp && a.maxIterError == b.maxIterError && a.iterLimit == b.iterLimit &&
           a.overrides == b.overrides && a.saves == b.saves;
}

// Keeps the translation and what it was made from.
void setTranslation(Translation t, const TranslateOptions& o) {
    State& s = state();
    s.translation = std::move(t);
    s.translatedWith = o;
    s.translatedShown = s.shown;
    s.translatedAtWrite = s.workWrites;
}

// A new preprocess drops the previous translation and run's records: thousands of strings and samples,
// which take a few milliseconds to free. They go once the program is back in its event loop (at once
// without one), as the engine's previous circuit does.
void releaseLater(State& s) {
    struct Dropped {
        std::optional<Translation> translation;
        std::map<int32_t, RecordSets> results;
        std::optional<FinalState> tdFinal;
    };
    auto dropped = std::make_shared<Dropped>(
        Dropped{std::move(s.translation), std::move(s.results), std::move(s.tdFinal)});
    s.translation.reset();
    s.results.clear();
    s.tdFinal.reset();
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app,
            [dropped] {
                *dropped = {};
                mergeFreedBlocks();
            },
            Qt::QueuedConnection);
}

// Adds the element currents the probes need to the deck and loads it; 0 on failure.
int reload(const std::vector<std::tuple<int32_t, std::string, std::string>>& overrides = {},
           std::optional<double> temperature = std::nullopt) {
    State& s = state();
    if (!s.translation) return 0;
    TranslateOptions o = translateOptions();
    if (temperature) o.ambientTemp = *temperature;
    o.overrides = overrides;
    for (const ProbeSpec& p : probes(false)) {
        std::string v = probeVector(*s.translation, p);
        if (!v.empty() && v.find('@') != std::string::npos) o.saves.push_back(v[0] == '-' ? v.substr(1) : v);
    }
    // A run right after the preprocess: the engine still holds that translation's circuit unrun, and the
    // same options on the same design would write the same netlist again.
    if (s.translatedWith && sameOptions(*s.translatedWith, o) && s.translatedShown == s.shown &&
        s.translatedAtWrite == s.workWrites && loadedUnrun(s.translation->lines))
        return 1;
    Translation t = translate(readFlatCircuit(kFlatCircuit), catalogue(), o);
    if (!t.ok) return 0;
    std::string message;
    if (loadDeck(t.lines, message, true) != 0) return 0;
    setTranslation(std::move(t), o);
    return 1;
}

void setRecords(int32_t kind, RecordSets sets, int32_t& count1, int32_t& count0) {
    State& s = state();
    s.analysed = true;
    count1 = int32_t(sets.analog.size());
    count0 = int32_t(sets.digital.size());
    s.results[kind] = std::move(sets);
}

StatusCallback statusTo(const ProgressCallback& progress, const char* name) {
    return [progress, name](const std::string& status) {
        if (!progress) return;
        size_t colon = status.find(':');
        int percent = colon == std::string::npos ? 0 : int(std::atof(status.c_str() + colon + 1));
        progress(name, std::clamp(percent, 0, 100));
    };
}

std::string lowerElement(int32_t flat) {
    const State& s = state();
    auto it = s.translation->elements.find(flat);
    if (it == s.translation->elements.end()) return {};
    std::string e = it->second;
    for (char& c : e) c = char(std::tolower(static_cast<unsigned char>(c)));
    return e;
}

// Name of a swept numeric parameter of a flat component, empty when none.
std::string sweptParam(int32_t flat, int32_t index) {
    const State& s = state();
    if (!s.translation) return {};
    auto it = s.translation->values.find(flat);
    if (it == s.translation->values.end() || index < 0 || size_t(index) >= it->second.size()) return {};
    return it->second[size_t(index)].first;
}

std::vector<double> sweepValues(double start, double end, double step, bool log, int32_t perDecade) {
    std::vector<double> v;
    if (log) {
        if (start <= 0 || end <= 0 || perDecade <= 0) return v;
        const double ratio = std::pow(10.0, 1.0 / perDecade);
        for (double x = start; x <= end * (1 + 1e-9) && v.size() < 100000; x *= ratio) v.push_back(x);
        return v;
    }
    if (step == 0) step = end >= start ? 1 : -1;
    if ((end - start) / step < 0) step = -step;
    const int n = int(std::floor((end - start) / step + 1e-9));
    for (int i = 0; i <= n && v.size() < 100000; ++i) v.push_back(start + i * step);
    return v;
}

// Six significant digits: the texts of the reports.
std::string formatValue(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}

// A value of the set-up (its records hold singles) or one swept from them, as the engine's lines take it:
// every digit the user typed, never the first six alone.
std::string deckValue(double v) {
    return text::singleText(v);
}

}  // namespace

std::filesystem::path mixModeOut();

// ---- shared with the parameter code ----

const std::vector<SimFunction>& functionCatalogue() {
    return catalogue();
}
bool hasTranslation() {
    return state().translation.has_value();
}
std::string readComponentWork(int32_t component) {
    return readNamedFile(OM_Object(DB_SchCompMap(), component), "MIXSIM_WORK");
}
bool writeComponentWork(int32_t component, const std::string& text) {
    ++state().workWrites;
    return writeNamedFile(OM_Object(DB_SchCompMap(), component), "MIXSIM_WORK", text);
}
std::vector<std::pair<std::string, std::string>> parseComponentWork(const std::string& text,
                                                                    int32_t* function) {
    return parseWork(text, function);
}

// ---- life cycle ----

void setFunctionFolder(const std::filesystem::path& folder) {
    state().folder = folder;
    state().catalogueRead = false;
    state().translatedWith.reset();
}

const std::vector<std::string>& lastNetlist() {
    return lastDeck();
}

int MM_Init() {
    State& s = state();
    const int32_t h = DB_CurHier();
    // A design loaded in place of the one the state came from (Temp Load, an ASCII load, a new project)
    // has circuits of the same ids: its own records are read, never the state of the one it replaced
    // written over them at the next save.
    const int32_t database = DB_DataBase();
    if (s.initialised && s.hierarchy == h && s.database == database) return 1;
    const std::filesystem::path folder = s.folder;
    closeMeter(s);
    s = State{};
    s.folder = folder;
    s.initialised = true;
    s.hierarchy = h;
    s.database = database;
    s.shown = h;
    decodeHierMap(s, readNamedFile(hierarchyObject(h), "MIXSIM_HIERMAP"));
    return 1;
}

int MM_SaveWork() {
    State& s = state();
    if (!s.initialised || !s.hierarchy || s.database != DB_DataBase()) return 0;
    return writeNamedFile(hierarchyObject(s.hierarchy), "MIXSIM_HIERMAP", encodeHierMap(s)) ? 1 : 0;
}

int MM_Exit() {
    State& s = state();
    // Dropped with their room (clear() keeps it): a record per net and component of the flat circuit.
    std::vector<FlatNetInfo>().swap(s.netInfo);
    std::vector<FlatCompInfo>().swap(s.compInfo);
    s.translation.reset();
    s.results.clear();
    s.continuation.reset();
    s.preprocessedLines = {};
    s.testPoints.clear();
    s.recorded.clear();
    s.initialised = false;
    forgetValues(s);
    closeMeter(s);
    return 1;
}

int MM_ReleaseEngine() {
    unloadDeck();
    return 1;
}

// ---- flat circuit ----

int MM_PutFlatCompNetNumber(int32_t compCountPlus1, int32_t nodeCountPlus1) {
    State& s = state();
    s.compInfo.assign(size_t(std::max(compCountPlus1, 0)), FlatCompInfo{});
    s.netInfo.assign(size_t(std::max(nodeCountPlus1, 0)), FlatNetInfo{});
    return 1;
}

int MM_PutFlatNetInfo(const FlatNetInfo& info, int32_t i) {
    State& s = state();
    if (i < 0 || size_t(i) >= s.netInfo.size()) return 0;
    s.netInfo[size_t(i)] = info;
    return 1;
}

int MM_PutFlatCompInfo(const FlatCompInfo& info, int32_t i) {
    State& s = state();
    if (i < 0 || size_t(i) >= s.compInfo.size()) return 0;
    s.compInfo[size_t(i)] = info;
    return 1;
}

// ---- preprocess ----

namespace {

// A set of net ids: marks by id over the range the ids lie in when that range is not much wider than the
// ids are many (the nets of a circuit), a hash set otherwise.
class NetSet {
public:
    void cover(int32_t low, int32_t high, size_t many) {
        if (low > high || std::uint64_t(std::int64_t(high) - low) >= 8 * std::uint64_t(many) + 4096) return;
        low_ = low;
        marks_.assign(size_t(std::int64_t(high) - low) + 1, false);
    }
    bool count(int32_t id) const {
        if (marks_.empty()) return other_.count(id) != 0;
        const std::int64_t at = std::int64_t(id) - low_;
        return at >= 0 && at < std::int64_t(marks_.size()) ? bool(marks_[size_t(at)]) : other_.count(id) != 0;
    }
    void insert(int32_t id) {
        const std::int64_t at = std::int64_t(id) - low_;
        if (!marks_.empty() && at >= 0 && at < std::int64_t(marks_.size()))
            marks_[size_t(at)] = true;
        else
            other_.insert(id);
    }

private:
    int32_t low_ = 0;
    std::vector<bool> marks_;
    std::unordered_set<int32_t> other_;  // ids beyond the marks
};

}  // namespace

int MM_SetHierarchy(int32_t simulate, int32_t previous) {
    state().simulate = simulate;
    state().shown = previous;
    return 1;
}

int MM_Preprocess(PreprocessResult& result, std::string& message, int32_t pass,
                  const std::function<void()>& meanwhile) {
    State& s = state();
    result = {};
    if (s.simulate != kFlatCircuit) {
        if (!s.translation) {
            message = "Errors: 1,no flat circuit,";
            return 0;
        }
        result = s.translation->counts;
        message = (s.outputProblem + s.translation->message()).substr(0, 1024);
        return 1;
    }
    // The last transient goes on to the next preprocess: a continue of the same circuit starts from it.
    std::optional<State::Continuation> carry;
    if (s.tdFinal && s.td.status1 && s.results.count(6))
        carry = State::Continuation{std::move(s.results[6]), std::move(*s.tdFinal)};
    else if (s.continuation)
        carry = std::move(s.continuation);
    s.continuation.reset();
    const KeptLines before = std::move(s.preprocessedLines);
    s.preprocessedLines = {};
    releaseLater(s);
    forgetValues(s);
    s.td.status1 = s.td.status3 = 0;
    s.outputProblem.clear();
    if (const std::filesystem::path out = mixModeOut(); !out.empty()) {
        // A name planted where the text results go (a link, FIFO, folder or device) is never written
        // through: the preprocess names it, before a run whose text results it would swallow. The row holds
        // no comma, which would split it.
        const QString file = QString::fromStdString(out.string());
        if (!compat::AppendFileWriter(file).open(compat::AppendFileWriter::Start::Empty))
            if (const QString kind = compat::NonRegularKind(file); !kind.isEmpty())
                s.outputProblem = "MixMode.out in the job folder: the name is " + kind.toStdString() +
                                  "; no text results can be written,";
    }
    bool anyRow =
        std::any_of(s.compInfo.begin(), s.compInfo.end(), [](auto& c) { return c.flatComponent != 0; });
    if (!anyRow) {
        message = "Errors: 1,no flat circuit,";
        return 0;
    }
    const TranslateOptions options = translateOptions();
    Translation t = translate(readFlatCircuit(kFlatCircuit), catalogue(), options);
    if (!t.ok) {
        message = t.message();
        return 0;
    }
    std::string engineMessage;
    if (loadDeck(t.lines, engineMessage, false, meanwhile) != 0) {
        Translation refused;
        refused.errors.push_back(engineMessage.empty() ? std::string("the engine rejected the netlist")
                                                       : engineMessage);
        message = refused.message();
        return 0;
    }
    result = t.counts;
    message = (s.outputProblem + t.message()).substr(0, 1024);
    if (carry && before == t.lines) s.continuation = std::move(carry);
    s.preprocessedLines = KeptLines(t.lines);
    setTranslation(std::move(t), options);
    s.td.status2 = s.ac.status1 = s.dc.status1 = 1;
    (void)pass;
    return 1;
}

int MM_CreateMixSimNetMap() {
    State& s = state();
    s.angNets.clear();
    s.digNets.clear();
    if (!s.translation) return 0;
    const int32_t h = s.shown ? s.shown : s.hierarchy;
    // The flat tables hold a row per node: each net of the shown circuit is listed once.
    NetSet ownNets, listed;
    {
        // The nets of the shown circuit lie in a range of ids: marks by id unless it is far wider than the
        // table is long.
        int32_t low = INT32_MAX, high = INT32_MIN;
        for (const FlatNetInfo& n : s.netInfo) {
            if (!n.flatNet) continue;
            for (const int32_t net :
                 {n.hierarchy == h ? n.net : INT32_MIN, n.outerHierarchy == h ? n.outerNet : INT32_MIN})
                if (net != INT32_MIN) low = std::min(low, net), high = std::max(high, net);
        }
        ownNets.cover(low, high, s.netInfo.size());
        listed.cover(low, high, s.netInfo.size());
    }
    const IdTable<NetNodes>& nets = s.translation->nets;
    auto hint = nets.begin();
    for (const FlatNetInfo& n : s.netInfo)
        if (n.flatNet && n.hierarchy == h) ownNets.insert(n.net);
    for (const FlatNetInfo& n : s.netInfo) {
        if (!n.flatNet) continue;
        const bool own = n.hierarchy == h;
        if (!own && !(n.outerHierarchy == h && n.outerNet)) continue;
        const int32_t net = own ? n.net : n.outerNet;
        // A net of the shown circuit joined only through sub-circuit ports is named by the rows behind them;
        // one with rows of its own is listed by those.
        if ((!own && ownNets.count(net)) || listed.count(net)) continue;
        // The rows mostly come in flat net order: the net found last and the one after it are looked at
        // first.
        auto it = hint != nets.end() && hint->first == n.flatNet ? hint
                  : hint != nets.end() && hint + 1 != nets.end() && (hint + 1)->first == n.flatNet
                      ? hint + 1
                      : nets.find(n.flatNet);
        if (it == nets.end()) continue;
        hint = it;
        if (!it->second.analog.empty())
            s.angNets.push_back(net);
        else if (!it->second.digital.empty())
            s.digNets.push_back(net);
        listed.insert(net);
    }
    return 1;
}

int32_t MM_GetAngNetSize() {
    return int32_t(state().angNets.size());
}
int32_t MM_GetDigNetSize() {
    return int32_t(state().digNets.size());
}
int32_t MM_GetAngNet(int32_t i) {
    auto& v = state().angNets;
    return i >= 0 && size_t(i) < v.size() ? v[size_t(i)] : 0;
}
int32_t MM_GetDigNet(int32_t i) {
    auto& v = state().digNets;
    return i >= 0 && size_t(i) < v.size() ? v[size_t(i)] : 0;
}

// ---- analysis records ----

int MM_SimOption_GetValue(SimOption& r) {
    r = state().option;
    return 1;
}
int MM_SimOption_SetValue(const SimOption& r) {
    SimOption& o = state().option;
    o = r;
    // Smallest units: powers of 1000 from -6 ("All") to 0; flags are 0 or 1.
    o.minVoltUnit = std::clamp(o.minVoltUnit, -6, 0);
    o.minCurrUnit = std::clamp(o.minCurrUnit, -6, 0);
    o.showIterErrors = o.showIterErrors ? 1 : 0;
    o.showTpValues = o.showTpValues ? 1 : 0;
    return 1;
}
int MM_TDSim_GetValue(TDSim& r) {
    r = state().td;
    r.status2 = state().translation ? 1 : 0;
    return 1;
}
int MM_TDSim_SetValue(const TDSim& r) {
    TDSim& t = state().td;
    const int32_t s1 = t.status1, s2 = t.status2, s3 = t.status3;
    t = r;
    t.status1 = s1;
    t.status2 = s2;
    t.status3 = s3;
    return 1;
}
int MM_Fourier_GetValue(Fourier& r) {
    r = state().fourier;
    return 1;
}
int MM_Fourier_SetValue(const Fourier& r) {
    state().fourier = r;
    return 1;
}
int MM_ACSim_GetValue(ACSim& r) {
    r = state().ac;
    r.status1 = state().translation ? 1 : 0;
    r.status2 = r.status3 = 0;
    return 1;
}
int MM_ACSim_SetValue(const ACSim& r) {
    ACSim& a = state().ac;
    const int32_t s1 = a.status1;
    a = r;
    a.status1 = s1;
    a.status2 = a.status3 = 0;
    return 1;
}
int MM_DCSim_GetValue(DCSim& r) {
    State& s = state();
    r = s.dc;
    r.status1 = s.translation ? 1 : 0;
    r.status2 = r.status3 = 0;
    r.paramName1 = sweptParam(s.dcFlat1, s.dc.paramIndex1);
    r.paramName2 = sweptParam(s.dcFlat2, s.dc.paramIndex2);
    return 1;
}
int MM_DCSim_SetValue(const DCSim& r) {
    DCSim& d = state().dc;
    const DCSim old = d;
    d = r;
    d.status1 = old.status1;
    d.pickedComp = old.pickedComp;
    d.param1 = old.param1;
    d.param2 = old.param2;
    d.unitText1 = old.unitText1;
    d.unitText2 = old.unitText2;
    d.paramName1 = old.paramName1;
    d.paramName2 = old.paramName2;
    return 1;
}
int MM_MonteCarlo_GetValue(MonteCarlo& r) {
    r = state().mc;
    return 1;
}
int MM_MonteCarlo_SetValue(const MonteCarlo& r) {
    MonteCarlo& m = state().mc;
    const MonteCarlo old = m;
    m = r;
    m.pickedComp = old.pickedComp;
    m.paramName1 = old.paramName1;
    m.paramName2 = old.paramName2;
    return 1;
}
int MM_SenSty_GetValue(SenSty& r) {
    r = state().sens;
    return 1;
}
int MM_SenSty_SetValue(const SenSty& r) {
    state().sens = r;
    return 1;
}
int MM_ParamAnalysis_GetValue(ParamAnalysis& r) {
    r = state().pa;
    r.stepCount = int32_t(state().steps.size());
    return 1;
}
int MM_ParamAnalysis_SetValue(const ParamAnalysis& r, std::span<const float> steps) {
    ParamAnalysis& p = state().pa;
    const ParamAnalysis old = p;
    p = r;
    p.unitText = old.unitText;
    p.paramName = old.paramName;
    const size_t n = std::min(steps.size(), size_t(std::max(r.stepCount, 0)));
    state().steps.assign(steps.begin(), steps.begin() + std::ptrdiff_t(n));
    p.stepCount = int32_t(n);
    return 1;
}
int MM_ParamAnalysis_GetSteps(std::vector<float>& steps) {
    steps = state().steps;
    return 1;
}

int MM_HierSetDCSweepPar(int32_t flat1, int32_t flat2, int32_t nested) {
    state().dcFlat1 = flat1;
    state().dcFlat2 = nested ? flat2 : 0;
    return 1;
}
int MM_HierSetParameterSweepPar(int32_t) {
    return 1;
}
int MM_HierSetMonteCarloSweepPar(int32_t, int32_t, int32_t) {
    return 1;
}

// ---- runs ----

int MM_BPSimulation() {
    State& s = state();
    if (!s.translation || !reload()) return 0;
    if (runAnalysis("op") != RunOutcome::Done) return 0;
    s.haveBias = true;
    s.biasValues = snapshotValues();
    s.transientLast = false;
    return 1;
}

int MM_TDSimulation(int32_t& count1, int32_t& count0, int32_t mode, ProgressCallback progress) {
    State& s = state();
    count1 = count0 = 0;
    s.abortRequest = s.breakRequest = false;
    if (!s.translation || s.td.stepTime <= 0 || s.td.timeLimit <= 0) return 0;
    RecordSets previous;
    std::optional<FinalState> from;
    if (mode == 1 && s.results.count(6) && s.td.status1 && s.tdFinal) {
        previous = s.results[6];
        from = *s.tdFinal;
    } else if (mode == 1 && s.continuation) {
        // Kept over the preprocess of the same circuit that came before this continue.
        previous = std::move(s.continuation->transient);
        from = std::move(s.continuation->end);
    }
    s.continuation.reset();
    const bool continued = from.has_value();
    if (!reload()) return 0;
    if (continued) {
        // The templates give every capacitor its start value as IC: the continue replaces them with the
        // values the last run ended with, or it would start over from them.
        std::string message;
        if (loadDeck(continuedDeck(s.translation->lines, *from), message) != 0) return 0;
    }
    std::string line = "tran " + deckValue(s.td.stepTime) + " " + deckValue(s.td.timeLimit);
    if (s.td.initLC != 0 || continued) line += " uic";
    RunOutcome end = runAnalysis(line, statusTo(progress, "Transient"));
    s.tdFinal.reset();
    if (end == RunOutcome::Failed || s.abortRequest) return 0;
    s.tdFinal = finalState(*s.translation);
    s.transientEnd = snapshotValues();
    s.transientLast = true;
    RecordSets sets = collectRealPlot(*s.translation, probes(false), "Time", "s", true);
    if (!previous.analog.empty() && previous.analog.size() == sets.analog.size()) {
        // Append with shifted time; the first point repeats the last one.
        const float shift = previous.analog[0].samples.empty() ? 0 : previous.analog[0].samples.back();
        for (size_t r = 0; r < sets.analog.size(); ++r) {
            auto& dst = previous.analog[r].samples;
            const auto& src = sets.analog[r].samples;
            for (size_t i = 1; i < src.size(); ++i) dst.push_back(r == 0 ? src[i] + shift : src[i]);
            previous.analog[r] = shr::normalisedCurve(previous.analog[r]);
        }
        sets.analog = std::move(previous.analog);
    }
    setRecords(6, std::move(sets), count1, count0);
    s.td.status1 = s.td.status3 = end == RunOutcome::Done ? 1 : 0;
    return 1;
}

namespace {

// DC sweep of `flat`'s parameter `index` (or the temperature when flat is 0), natively when the engine can.
bool dcSweep(const std::vector<double>& values, int32_t flat, int32_t index, bool log,
             std::vector<std::tuple<int32_t, std::string, std::string>> fixed, RecordSets& out,
             const ProgressCallback& progress) {
    State& s = state();
    std::string param = flat ? sweptParam(flat, index) : std::string("TEMP");
    if (flat && param.empty()) return false;
    if (!reload(fixed)) return false;
    std::string element = flat ? lowerElement(flat) : std::string();
    const bool nativeElement =
        !element.empty() && (element[0] == 'v' || element[0] == 'i' || element[0] == 'r') && index == 0;
    const bool native = !log && values.size() > 1 && (flat == 0 || nativeElement);
    if (native) {
        const double step = values[1] - values[0];
        std::string line = "dc " + (flat ? element : std::string("temp")) + " " + deckValue(values.front()) +
                           " " + deckValue(values.back()) + " " + deckValue(step);
        if (runAnalysis(line, statusTo(progress, "DC sweep")) != RunOutcome::Done) return false;
        out = collectRealPlot(*s.translation, probes(false), param, flat ? "" : "C", false);
        if (!out.analog.empty()) out.analog[0].samples.assign(values.begin(), values.end());
        return !out.analog.empty();
    }
    // Looped: one bias point per value with the parameter changed in the netlist.
    std::vector<ProbeSpec> ps = probes(false);
    out = {};
    shr::WaveCurve x;
    x.kind = shr::WaveCurve::XAxis;
    x.name = param;
    std::vector<std::vector<float>> columns(ps.size());
    for (size_t k = 0; k < values.size(); ++k) {
        if (s.abortRequest || s.breakRequest) break;
        auto overrides = fixed;
        if (flat) overrides.emplace_back(flat, param, deckValue(values[k]));
        if (!reload(overrides, flat ? std::nullopt : std::optional<double>(values[k]))) return false;
        if (runAnalysis("op") != RunOutcome::Done) return false;
        x.samples.push_back(float(values[k]));
        for (size_t p = 0; p < ps.size(); ++p) {
            double v = 0;
            probeValue(*s.translation, ps[p], v);
            columns[p].push_back(float(v));
        }
        if (progress) progress("DC sweep", int32_t(100 * (k + 1) / values.size()));
    }
    out.analog.push_back(shr::normalisedCurve(x));
    for (size_t p = 0; p < ps.size(); ++p) {
        shr::WaveCurve c;
        c.kind = shr::WaveCurve::Analog;
        c.samples = columns[p];
        c.name = (ps[p].label.empty() ? "" : ps[p].label + " ") + "N" + std::to_string(ps[p].net);
        c.label = ps[p].component ? "A" : "V";
        out.analog.push_back(shr::normalisedCurve(c));
    }
    return true;
}

}  // namespace

int MM_DCSimulation(int32_t& count1, int32_t& count0, int32_t mode, ProgressCallback progress) {
    State& s = state();
    count1 = count0 = 0;
    s.abortRequest = s.breakRequest = false;
    if (!s.translation) return 0;
    const int32_t flat = s.dc.sweepVar1 == 1 ? 0 : s.dcFlat1;  // 1: the temperature
    auto values =
        sweepValues(s.dc.start1, s.dc.end1, s.dc.step1, s.dc.sweepMode1 == 1, s.dc.pointsPerDecade1);
    RecordSets sets;
    if (values.empty() ||
        !dcSweep(values, flat, s.dc.paramIndex1, s.dc.sweepMode1 == 1, {}, sets, progress) || s.abortRequest)
        return 0;
    setRecords(3, std::move(sets), count1, count0);
    (void)mode;
    return 1;
}

int MM_DCNestedSimulation(int32_t& count1, int32_t& count0, int32_t mode, ProgressCallback progress) {
    State& s = state();
    count1 = count0 = 0;
    s.abortRequest = s.breakRequest = false;
    if (!s.translation || !s.dcFlat2) return 0;
    const int32_t flat = s.dc.sweepVar1 == 1 ? 0 : s.dcFlat1;  // 1: the temperature
    auto inner = sweepValues(s.dc.start1, s.dc.end1, s.dc.step1, s.dc.sweepMode1 == 1, s.dc.pointsPerDecade1);
    auto outer = sweepValues(s.dc.start2, s.dc.end2, s.dc.step2, s.dc.sweepMode2 == 1, s.dc.pointsPerDecade2);
    const std::string outerParam = sweptParam(s.dcFlat2, s.dc.paramIndex2);
    if (inner.empty() || outer.empty() || outerParam.empty()) return 0;
    RecordSets all;
    for (double o : outer) {
        if (s.abortRequest) return 0;
        if (s.breakRequest) break;
        RecordSets one;
        if (!dcSweep(inner, flat, s.dc.paramIndex1, s.dc.sweepMode1 == 1,
                     {{s.dcFlat2, outerParam, deckValue(o)}}, one, progress))
            return 0;
        if (all.analog.empty()) all.analog.push_back(one.analog[0]);
        for (size_t r = 1; r < one.analog.size(); ++r) {
            shr::WaveCurve c = one.analog[r];
            c.name = c.name + " " + outerParam + "=" + formatValue(o);
            all.analog.push_back(shr::normalisedCurve(c));
        }
    }
    setRecords(4, std::move(all), count1, count0);
    (void)mode;
    return 1;
}

int MM_ACSimulation(int32_t& count1, int32_t& count0, int32_t mode, ProgressCallback progress) {
    State& s = state();
    count1 = count0 = 0;
    s.abortRequest = s.breakRequest = false;
    if (!s.translation || s.ac.startFreq <= 0 || s.ac.endFreq < s.ac.startFreq || s.ac.pointsPerDecade <= 0)
        return 0;
    if (!reload()) return 0;
    std::string line = "ac dec " + std::to_string(s.ac.pointsPerDecade) + " " + deckValue(s.ac.startFreq) +
                       " " + deckValue(s.ac.endFreq);
    if (runAnalysis(line, statusTo(progress, "AC sweep")) == RunOutcome::Failed || s.abortRequest) return 0;
    const double lower = s.ac.phaseRange == 1 ? 0 : s.ac.phaseRange == 2 ? -360 : -180;
    setRecords(5, collectAcPlot(*s.translation, probes(false), s.ac.outputMask, lower), count1, count0);
    (void)mode;
    return 1;
}

int MM_Abort() {
    state().abortRequest = true;
    ngs::Session::instance().stop();
    return 1;
}

int MM_Break() {
    state().breakRequest = true;
    ngs::Session::instance().stop();
    return 1;
}

// ---- results ----

int MM_GetMcrData(int32_t set, int32_t last, int32_t index, McrData& data, int32_t kind) {
    (void)last;
    State& s = state();
    auto it = s.results.find(kind);
    if (it == s.results.end()) return 0;
    const auto& records = set == 1 ? it->second.analog : it->second.digital;
    if (index < 0 || size_t(index) >= records.size()) return 0;
    const shr::WaveCurve& c = records[size_t(index)];
    data.recordKind = c.kind;
    data.traceName = c.name;
    data.traceLabel = c.label;
    if (c.kind == shr::WaveCurve::Logic) {
        data.data = std::as_bytes(std::span(c.logic));
    } else {
        data.data = std::as_bytes(std::span(c.samples));
    }
    data.byteCount = int32_t(data.data.size());
    return 1;
}

// ---- test points and recorded values ----

namespace {

std::string nextLabel(int32_t kind) {
    const std::string prefix = isTestPoint(kind)         ? "TP"
                               : isWaveformMarker(kind)  ? "WM"
                               : isReferenceMarker(kind) ? "RM"
                               : (kind & 0x1000)         ? "PM"
                                                         : "RP";
    if (prefix == "RP") return prefix;
    int n = 1;
    for (const auto& other : state().testPoints)
        if (other.label.rfind(prefix, 0) == 0) n = std::max(n, std::atoi(other.label.c_str() + 2) + 1);
    return prefix + std::to_string(n);
}

// The label as the view shows it: while test point values are displayed, the name with the value of the
// last bias point ("TP1 = 7.5"); the reference point shows its name alone.
std::string shownLabel(const State& s, const TestPoint& t) {
    if (!s.option.showTpValues || !s.haveBias || !s.translation || t.kind == 0x10) return t.label;
    double v;
    if (!snapshotValue(s.biasValues, *s.translation, toProbe(t), v)) return t.label;
    return t.label + " = " + formatValue(v);
}

}  // namespace

int32_t MM_TpCount() {
    return int32_t(state().testPoints.size());
}

int MM_GetAllTp(int32_t i, ProbeRecord& probe) {
    auto& tps = state().testPoints;
    if (i < 0 || size_t(i) >= tps.size()) return 0;
    const TestPoint& t = tps[size_t(i)];
    probe.index = i;
    probe.kind = t.kind;
    probe.x = t.x;
    probe.y = t.y;
    probe.page = t.page;
    probe.label = shownLabel(state(), t);
    probe.net = t.net;
    probe.component = t.comp;
    probe.entry = t.entry;
    probe.angle = t.angle;
    probe.textWidth = t.textWidth;
    probe.textHeight = t.textHeight;
    return 1;
}

namespace {
void takeLabelShape(TestPoint& t, const ProbeRecord& probe) {
    t.angle = labelAngle(probe.angle);
    t.textWidth = std::max(0, probe.textWidth);
    t.textHeight = std::max(0, probe.textHeight);
}
}  // namespace

int MM_AddTp(ProbeRecord& probe) {
    State& s = state();
    TestPoint t;
    t.kind = probe.kind;
    t.page = probe.page ? probe.page : DB_CurPage();
    t.x = probe.x;
    t.y = probe.y;
    t.net = probe.net;
    t.comp = probe.component;
    t.entry = probe.entry;
    takeLabelShape(t, probe);
    if (probe.label.empty()) probe.label = nextLabel(t.kind);
    // The name alone is kept: the value shown after it is always the one of the newest bias point.
    t.label = probe.label.substr(0, probe.label.find(" = "));
    s.testPoints.push_back(t);
    probe.index = int32_t(s.testPoints.size() - 1);
    return 1;
}

int MM_DeleteTp(ProbeRecord& probe) {
    auto& tps = state().testPoints;
    if (probe.index < 0 || size_t(probe.index) >= tps.size()) return 0;
    tps.erase(tps.begin() + probe.index);
    return 1;
}

int MM_DeleteAllTp() {
    state().testPoints.clear();
    return 1;
}

int MM_TpNetEntryInfo(ProbeRecord& probe) {
    auto& tps = state().testPoints;
    if (probe.index < 0 || size_t(probe.index) >= tps.size()) return 0;
    probe.net = tps[size_t(probe.index)].net;
    probe.component = tps[size_t(probe.index)].comp;
    probe.entry = tps[size_t(probe.index)].entry;
    return 1;
}

namespace {

// A value in engineering form with the precision and the smallest unit of the options.
std::string formatWithUnit(double v, const char* unit, int32_t minUnit, int32_t precision) {
    static const char* prefixes[] = {"a", "f", "p", "n", "u", "m", "", "k", "M", "G", "T"};
    if (v == 0) return std::string("0 ") + unit;
    int exp3 = int(std::floor(std::log10(std::fabs(v)) / 3));
    exp3 = std::clamp(exp3, std::max(minUnit, -6), 4);
    const double scaled = v / std::pow(1000.0, exp3);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f %s%s", std::clamp(precision, 0, 9), scaled, prefixes[exp3 + 6],
                  unit);
    return buf;
}

std::string now() {
    std::time_t t = std::time(nullptr);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", std::localtime(&t));
    return buf;
}

// Records and reports grow in place; never through a planted link, never into a FIFO or device.
bool appendLine(const std::filesystem::path& file, const std::string& line) {
    compat::AppendFileWriter out(QString::fromStdString(file.string()));
    return out.open() && out.write(QByteArray::fromStdString(line + "\n")) && out.close();
}

}  // namespace

namespace {

// A test point's value after the runs: at the end of the transient or at the bias point, whichever of the
// two ran last, each read where its own run left it.
bool lastRunValue(const State& s, const ProbeSpec& p, double& value, std::string& analysis) {
    const bool transient = s.transientLast || !s.haveBias;
    analysis = transient ? "Transient" : "Bias point";
    const ValueSnapshot& values = transient ? s.transientEnd : s.biasValues;
    if (!values.empty()) return snapshotValue(values, *s.translation, p, value);
    return probeValue(*s.translation, p, value);  // another analysis alone: its own newest plot
}

}  // namespace

std::optional<std::string> MM_SaveTp(ProbeRecord& probe) {
    State& s = state();
    if (probe.index < 0 || size_t(probe.index) >= s.testPoints.size() || !s.translation) return std::nullopt;
    const TestPoint& t = s.testPoints[size_t(probe.index)];
    ProbeSpec p = toProbe(t);
    std::string text, analysis;
    double v;
    if (!p.component && s.translation->nets.count(p.net) && s.translation->nets.at(p.net).analog.empty()) {
        text = digitalState(*s.translation, p.net);
        analysis = s.transientLast || !s.haveBias ? "Transient" : "Bias point";
    } else if (lastRunValue(s, p, v, analysis)) {
        text = formatWithUnit(v, p.component ? "A" : "V",
                              p.component ? s.option.minCurrUnit : s.option.minVoltUnit,
                              s.option.floatPrecision);
    } else {
        return std::nullopt;
    }
    const std::string line = t.label + ";" + text + ";" + analysis + ";" + now();
    s.recorded.push_back(line);
    if (!s.recordFile.empty()) appendLine(s.recordFile, line);
    return text;
}

int MM_TestpointSave(const std::filesystem::path& file) {
    // Replaced whole or not at all, never through a planted link.
    QByteArray text = "OXTPS 1\n";
    for (const std::string& r : state().recorded) text += QByteArray::fromStdString(r) + '\n';
    return compat::WriteFileSafely(QString::fromStdString(file.string()), text) ? 1 : 0;
}

int MM_TestpointOpen(const std::filesystem::path& file) {
    // A FIFO or device picked as a value file would block or never end.
    QByteArray bytes;
    int longLine = 0;
    if (!compat::ReadTextFileBounded(QString::fromStdString(file.string()), qint64(64) << 20, bytes,
                                     longLine))
        return 0;
    auto ls = lines(bytes.toStdString());
    if (ls.empty() || ls[0] != "OXTPS 1") return 0;  // not a value file: nothing appended
    std::vector<std::string> good;
    for (size_t i = 1; i < ls.size(); ++i) {
        if (ls[i].empty()) continue;
        if (std::count(ls[i].begin(), ls[i].end(), ';') < 3) return 0;  // damaged: nothing appended
        good.push_back(ls[i]);
    }
    auto& rec = state().recorded;
    rec.insert(rec.end(), good.begin(), good.end());
    state().recordFile = file;
    return 1;
}

namespace {

// What lies at a probe point of the shown page: a pin (component, entry, its net) or a net branch.
struct Hit {
    int32_t component = 0, entry = 0, net = 0;
};

Hit hitAt(const ProbeRecord& probe) {
    Hit h;
    int32_t entry = 0;
    const int32_t component = C_CoverComponent(probe.x, probe.y, probe.pickDistance, entry, 0, 0, 0);
    if (component && entry > 0) {
        h.component = component;
        h.entry = entry;
        N_FindCompEntry(component, entry, h.net);
        return h;
    }
    if (const int32_t branch = B_CoverBranch(probe.x, probe.y, probe.pickDistance, 0, 0, 0, 0)) {
        KBranchRecord rec;
        if (B_ReadBranch(branch, rec)) h.net = rec.netOrBus;
    }
    return h;
}

int32_t componentAt(const ProbeRecord& probe) {
    int32_t entry = 0;
    return C_CoverComponent(probe.x, probe.y, probe.pickDistance, entry, 0, 0, 0);
}

}  // namespace

int16_t MM_CheckTp(ProbeRecord& probe) {
    State& s = state();
    const Hit h = hitAt(probe);
    const bool referencePoint = probe.kind == 0x10;
    if (referencePoint) {
        for (size_t i = 0; i < s.testPoints.size(); ++i)
            if (s.testPoints[i].kind == 0x10 && int32_t(i) != probe.index)
                return 0;  // one reference point only
    } else {
        if (!h.net && !h.component) return 0;
        if (isCurrentKind(probe.kind) && !h.component) return 0;  // a current needs a pin
    }
    probe.net = h.net;
    probe.component = isCurrentKind(probe.kind) ? h.component : 0;
    probe.entry = isCurrentKind(probe.kind) ? h.entry : 0;
    probe.label = probe.index >= 0 && size_t(probe.index) < s.testPoints.size()
                      ? s.testPoints[size_t(probe.index)].label
                      : nextLabel(probe.kind);
    const TestPoint t{probe.kind, 0, 0, 0, probe.net, probe.component, probe.entry, probe.label, {}};
    probe.label = shownLabel(s, t);
    return 1;
}

int MM_UpdateTp(ProbeRecord& probe) {
    auto& tps = state().testPoints;
    if (probe.index < 0 || size_t(probe.index) >= tps.size()) return 0;
    // A move carries the label, turned and sized as the window shows it; the test point probes what it
    // probed (as at its placement, where the label is put down away from the picked net or pin).
    TestPoint& t = tps[size_t(probe.index)];
    t.x = probe.x;
    t.y = probe.y;
    takeLabelShape(t, probe);
    probe.label = t.label;
    probe.net = t.net;
    probe.component = t.comp;
    probe.entry = t.entry;
    return 1;
}

// ---- multimeter ----

namespace {

MultimeterWindow* meterWindow(State& s) {
    if (!s.meter && qobject_cast<QApplication*>(QCoreApplication::instance()))
        s.meter = new MultimeterWindow(s.meterOwner.data());
    return s.meter.data();
}

void showMeter(State& s) {
    if (!s.meter) return;
    QString relative;
    if (s.meterValue)
        relative = QString::fromStdString(
            formatWithUnit(*s.meterValue - s.meterZero, "V", s.option.minVoltUnit, s.option.floatPrecision));
    s.meter->showReading(s.meterPlace.isEmpty() ? QStringLiteral("Click a net or a pin") : s.meterPlace,
                         s.meterText.empty() ? QStringLiteral("---") : QString::fromStdString(s.meterText),
                         relative);
}

QString netName(int32_t net) {
    const char* name = O_GetName(OM_Object(DB_NetMap(), net));
    return name ? compat::fromAnsi(QByteArrayView(name)) : QString::number(net);
}

}  // namespace

int MM_MultimeterActive() {
    State& s = state();
    MultimeterWindow* m = meterWindow(s);
    if (!m) return 0;
    showMeter(s);
    m->show();
    return 1;
}

int MM_MultiMeterDeactivate() {
    State& s = state();
    if (s.meter) s.meter->hide();
    return 1;
}

int MM_MultimeterPutValue(const ProbeRecord& probe) {
    State& s = state();
    // The window follows the simulator window it probes.
    if (probe.window && probe.window != s.meterOwner) {
        s.meterOwner = probe.window;
        if (s.meter) {
            const bool shown = s.meter->isVisible();
            s.meter->setParent(probe.window, Qt::Tool);
            if (shown) s.meter->show();
        }
    }
    s.meterValue.reset();
    s.meterText.clear();
    const Hit h = hitAt(probe);
    int ok = 0;
    if (!h.net) {
        s.meterPlace = QStringLiteral("No net under the probe");
    } else {
        s.meterPlace = QStringLiteral("Net ") + netName(h.net);
        ProbeSpec p;
        p.net = flatNetOf(s.shown ? s.shown : s.hierarchy, h.net);
        double v = 0;
        if (!s.translation || !p.net) {
            s.meterText = "not simulated";
        } else if (!s.haveBias && (!s.analysed || MM_BPSimulation() == 0)) {
            // The meter reads the bias point; after other analyses alone it is taken at the first reading.
            s.meterText = "no result";
        } else if (s.translation->nets.count(p.net) && s.translation->nets.at(p.net).analog.empty()) {
            s.meterText = digitalState(*s.translation, p.net);
            ok = s.meterText.empty() ? 0 : 1;
        } else if (snapshotValue(s.biasValues, *s.translation, p, v)) {
            s.meterValue = v;
            s.meterText = formatWithUnit(v, "V", s.option.minVoltUnit, s.option.floatPrecision);
            ok = 1;
        } else {
            s.meterText = "no result";
        }
    }
    showMeter(s);
    return ok;
}

int MM_MultimeterPutNull() {
    State& s = state();
    if (!s.meterValue) return 0;
    s.meterZero = *s.meterValue;
    showMeter(s);
    return 1;
}

namespace {
// The component under the probe becomes the analysis' picked one; another component resets its parameter
// choice.
int selectComp(const ProbeRecord& probe, int32_t& picked, int32_t& paramIndex) {
    const int32_t c = componentAt(probe);
    if (c != picked) paramIndex = 0;
    picked = c;
    return c ? 1 : 0;
}
}  // namespace

int MM_DCSimSelectComp(const ProbeRecord& probe) {
    return selectComp(probe, state().dc.pickedComp, state().dc.paramIndex1);
}

int MM_MCSelectComp(const ProbeRecord& probe) {
    return selectComp(probe, state().mc.pickedComp, state().mc.paramIndex1);
}

int MM_ParamAnalysisSelectComp(const ProbeRecord& probe) {
    return selectComp(probe, state().pa.comp, state().pa.paramIndex);
}

int MM_ParameterAnalysis(int32_t& count1, int32_t& count0, int32_t mode, DiagramCallback diagram,
                         ProgressCallback progress) {
    State& s = state();
    count1 = count0 = 0;
    s.abortRequest = s.breakRequest = false;
    if (!s.translation || s.td.stepTime <= 0 || s.td.timeLimit <= 0) return 0;
    s.tdFinal.reset();  // the records are no longer the transient a continue would extend
    s.continuation.reset();
    std::vector<double> values;
    if (s.pa.analysisType == 1)  // step through the listed values; a sweep ignores the list
        values.assign(s.steps.begin(), s.steps.end());
    else
        values = sweepValues(s.pa.start, s.pa.end, s.pa.step, s.pa.sweepMode == 1, s.pa.pointsPerDecade);
    const bool temperature = s.pa.sweepVar == 1;
    const int32_t flat = temperature ? 0 : flatCompOf(s.shown ? s.shown : s.hierarchy, s.pa.comp);
    const std::string param = temperature ? std::string("TEMP") : sweptParam(flat, s.pa.paramIndex);
    if (values.empty() || param.empty()) return 0;
    for (size_t k = 0; k < values.size(); ++k) {
        if (s.abortRequest) return 0;
        if (s.breakRequest) break;
        std::vector<std::tuple<int32_t, std::string, std::string>> overrides;
        if (!temperature) overrides.emplace_back(flat, param, deckValue(values[k]));
        if (!reload(overrides, temperature ? std::optional<double>(values[k]) : std::nullopt)) return 0;
        std::string line = "tran " + deckValue(s.td.stepTime) + " " + deckValue(s.td.timeLimit);
        if (s.td.initLC != 0) line += " uic";
        const RunOutcome end = runAnalysis(line);
        if (end == RunOutcome::Failed || s.abortRequest) return 0;
        RecordSets sets = collectRealPlot(*s.translation, probes(false), "Time", "s", true);
        const std::string suffix = "=" + formatValue(values[k]);
        for (size_t r = 1; r < sets.analog.size(); ++r)
            sets.analog[r].name = (sets.analog[r].name + suffix).substr(0, shr::WaveCurve::NameSize);
        for (size_t r = 1; r < sets.digital.size(); ++r)
            sets.digital[r].name = (sets.digital[r].name + suffix).substr(0, shr::WaveCurve::NameSize);
        setRecords(6, std::move(sets), count1, count0);
        if (diagram) diagram(0, 6);
        if (progress) progress("Parameter analysis", int32_t(100 * (k + 1) / values.size()));
        if (end == RunOutcome::Stopped) break;
    }
    (void)mode;
    return 1;
}

namespace {

std::filesystem::path& jobFolderOverride() {
    static std::filesystem::path folder;
    return folder;
}

}  // namespace

std::filesystem::path mixModeOut() {
    std::filesystem::path folder = jobFolderOverride();
    if (folder.empty()) {
        // Asked at every preprocess: kept, so that its file is read again only when it has changed.
        static shr::SettingsService settings;
        const QString job =
            settings.ReadSetting(QStringLiteral("Oxlen2K"), QStringLiteral("JobDir"), QString());
        if (job.trimmed().isEmpty()) return {};
        folder = compat::paths::resolvePathNoCase(job.trimmed()).toStdString();
    }
    return folder / "MixMode.out";
}

namespace {

void appendSection(const std::string& title, const std::vector<std::string>& body) {
    state().analysed = true;
    const std::filesystem::path file = mixModeOut();
    if (file.empty()) return;
    std::string text = "*** " + title + " ***\n";
    for (const std::string& l : body) text += l + "\n";
    appendLine(file, text);
}

std::string probeName(const ProbeSpec& p) {
    if (!p.label.empty()) return pointName(p);
    return p.component ? "I" + std::to_string(p.component) + "." + p.pin : "N" + std::to_string(p.net);
}

// The engine heads each Fourier section with its node ("Fourier analysis for n3:"); the user knows the point
// by its label, or the net by its name.
void titleFourierSections(std::vector<std::string>& lines, const std::vector<ProbeSpec>& ps) {
    const Translation& t = *state().translation;
    const std::string head = "Fourier analysis for ";
    for (std::string& line : lines) {
        if (line.rfind(head, 0) != 0) continue;
        std::string_view node = std::string_view(line).substr(head.size());
        while (!node.empty() && (node.back() == ' ' || node.back() == '\r' || node.back() == '\n'))
            node.remove_suffix(1);
        if (node.empty() || node.back() != ':') continue;
        node.remove_suffix(1);
        if (node.size() > 3 && text::equalNoCase(node.substr(0, 2), "v(") && node.back() == ')')
            node = node.substr(2, node.size() - 3);
        for (const ProbeSpec& p : ps)
            if (text::equalNoCase(probeVector(t, p), node)) {
                const std::string name =
                    p.label.empty() ? objectName(kFlatCircuit, DB_NetMap, p.net) : pointName(p);
                if (!name.empty()) line = head + name + ":";
                break;
            }
    }
}

}  // namespace

void setJobFolder(const std::filesystem::path& folder) {
    jobFolderOverride() = folder;
}

int MM_FourierAnalysis(ProgressCallback progress) {
    State& s = state();
    if (!s.translation) return 0;
    int32_t c1 = 0, c0 = 0;
    if (!s.results.count(6) && !MM_TDSimulation(c1, c0, 0, progress)) return 0;
    std::string vectors;
    std::vector<ProbeSpec> ps;
    for (const ProbeSpec& p : probes(false)) {
        std::string v = probeVector(*s.translation, p);
        if (v.empty() || v[0] == '-' || v.find('@') != std::string::npos) continue;  // node voltages only
        vectors += " " + v;
        ps.push_back(p);
    }
    if (vectors.empty()) return 0;
    std::vector<std::string> text, ignored;
    commandText("set nfreqs=" + std::to_string(std::max(s.fourier.harmonics, 1)), ignored);
    commandText("set polydegree=" + std::to_string(std::max(s.fourier.polyDegree, 1)), ignored);
    const bool ok = commandText("fourier " + deckValue(s.fourier.fundFreq) + vectors, text);
    commandText("unset nfreqs", ignored);
    commandText("unset polydegree", ignored);
    if (!ok) return 0;
    titleFourierSections(text, ps);
    appendSection("Fourier analysis, fundamental " + formatValue(s.fourier.fundFreq) + " Hz", text);
    if (progress) progress("Fourier analysis", 100);
    return 1;
}

int MM_Sensitivity(ProgressCallback progress) {
    State& s = state();
    s.abortRequest = s.breakRequest = false;
    if (!s.translation || !reload() || runAnalysis("op") != RunOutcome::Done) return 0;
    const std::vector<ProbeSpec> ps = probes(true);
    std::vector<double> baseValues(ps.size(), 0.0);
    for (size_t i = 0; i < ps.size(); ++i) probeValue(*s.translation, ps[i], baseValues[i]);
    const double factor = 1 + s.sens.changePercent / 100.0;
    std::vector<std::string> lines;
    lines.push_back("Change of every parameter: " + formatValue(s.sens.changePercent) + " %");
    lines.push_back("Component;Parameter;Probe;Absolute change;Relative change");
    const Translation base = *s.translation;
    // The numeric parameters the catalogue marks for the sensitivity analysis.
    std::vector<std::tuple<int32_t, std::string, double>> params;
    for (const auto& [id, values] : base.values) {
        const SimFunction* f = nullptr;
        for (const SimFunction& c : catalogue())
            if (base.functions.count(id) && c.number == base.functions.at(id)) f = &c;
        if (!f) continue;
        for (const auto& [name, text] : values) {
            const SfParam* p = f->param(name);
            double v;
            if (p && p->sensitivity && p->kind == SfParamKind::Number && parseEngineering(text, v))
                params.emplace_back(id, name, v);
        }
    }
    size_t done = 0;
    for (const auto& [id, name, value] : params) {
        if (s.abortRequest) return 0;
        if (s.breakRequest) break;
        if (!reload({{id, name, deckValue(value * factor)}}) || runAnalysis("op") != RunOutcome::Done)
            return 0;
        for (size_t i = 0; i < ps.size(); ++i) {
            double v = 0;
            probeValue(*s.translation, ps[i], v);
            const double change = v - baseValues[i];
            lines.push_back(base.componentNames.at(id) + ";" + name + ";" + probeName(ps[i]) + ";" +
                            formatValue(change) + ";" +
                            (baseValues[i] != 0 ? formatValue(change / baseValues[i]) : "-"));
        }
        if (progress) progress("Sensitivity", int32_t(100 * ++done / params.size()));
    }
    reload();
    appendSection("Sensitivity analysis", lines);
    return 1;
}

namespace {

uint32_t& monteCarloSeed() {
    static uint32_t seed = 0;  // 0: a new seed per run
    return seed;
}

}  // namespace

void setMonteCarloSeed(uint32_t seed) {
    monteCarloSeed() = seed;
}

int MM_MonteCarlo(int32_t mode, ProgressCallback progress) {
    (void)mode;
    State& s = state();
    s.abortRequest = s.breakRequest = false;
    if (!s.translation || s.td.stepTime <= 0 || s.td.timeLimit <= 0 || s.mc.samples1 <= 0) return 0;
    const int32_t h = s.shown ? s.shown : s.hierarchy;
    struct Varied {
        int32_t flat;
        std::string param;
        double nominal, tolerance;
    };
    std::vector<Varied> varied;
    auto addVaried = [&](int32_t comp, int32_t index, int32_t tolerance) {
        const int32_t flat = flatCompOf(h, comp);
        const std::string param = sweptParam(flat, index);
        double nominal;
        if (param.empty() || !parseEngineering(s.translation->values.at(flat)[size_t(index)].second, nominal))
            return false;
        varied.push_back({flat, param, nominal, tolerance / 100.0});
        return true;
    };
    if (!addVaried(s.mc.comp1, s.mc.paramIndex1, s.mc.tolerance1)) return 0;
    if (s.mc.useComp2 && !addVaried(s.mc.comp2, s.mc.paramIndex2, s.mc.tolerance2)) return 0;
    const uint32_t seed = monteCarloSeed() ? monteCarloSeed() : std::random_device{}();
    std::mt19937 generator(seed);
    auto draw = [&](const Varied& v) {
        double f;
        if (s.mc.deviation == 1)
            f = std::clamp(std::normal_distribution<double>(0, v.tolerance / 3)(generator), -v.tolerance,
                           v.tolerance);
        else
            f = std::uniform_real_distribution<double>(-v.tolerance, v.tolerance)(generator);
        return v.nominal * (1 + f);
    };
    const int32_t runs = s.mc.samples1 * (s.mc.useComp2 ? std::max(s.mc.samples2, 1) : 1);
    const std::vector<ProbeSpec> ps = probes(false);
    std::vector<std::vector<double>> results(ps.size());
    static const char* kMeasures[] = {"YMaximum", "Maximum", "Minimum", "Rise Edge"};
    const int32_t measure = std::clamp(s.mc.outputMeasure, 0, 3);
    for (int32_t run = 0; run < runs; ++run) {
        if (s.abortRequest) return 0;
        if (s.breakRequest) break;
        std::vector<std::tuple<int32_t, std::string, std::string>> overrides;
        for (const Varied& v : varied) overrides.emplace_back(v.flat, v.param, deckValue(draw(v)));
        if (!reload(overrides)) return 0;
        std::string line = "tran " + deckValue(s.td.stepTime) + " " + deckValue(s.td.timeLimit);
        if (s.td.initLC != 0) line += " uic";
        if (runAnalysis(line) == RunOutcome::Failed) return 0;
        RecordSets sets = collectRealPlot(*s.translation, ps, "Time", "s", false);
        if (sets.analog.size() != ps.size() + 1) return 0;
        const auto& t = sets.analog[0].samples;
        for (size_t p = 0; p < ps.size(); ++p) {
            const auto& y = sets.analog[p + 1].samples;
            double value = 0;
            if (measure == 1)
                value = *std::max_element(y.begin(), y.end());
            else if (measure == 2)
                value = *std::min_element(y.begin(), y.end());
            else if (measure == 0) {
                size_t i = 0;
                while (i + 1 < t.size() && t[i] < s.mc.time) ++i;
                value = y[i];
            } else {
                const double level = ps[p].component ? s.mc.current : s.mc.voltage;
                value = -1;
                for (size_t i = 1; i < y.size(); ++i)
                    if (y[i - 1] < level && y[i] >= level) {
                        value = t[i - 1] + (level - y[i - 1]) / (y[i] - y[i - 1]) * (t[i] - t[i - 1]);
                        break;
                    }
            }
            results[p].push_back(value);
        }
        // The samples done so far and how many the run takes.
        if (progress) {
            const std::string text = "Monte Carlo " + std::to_string(run + 1) + "/" + std::to_string(runs);
            progress(text, int32_t(100 * (run + 1) / runs));
        }
    }
    reload();
    std::vector<std::string> lines;
    lines.push_back("Seed: " + std::to_string(seed));
    lines.push_back(std::string("Output: ") + kMeasures[measure] + ", " +
                    (s.mc.deviation == 1 ? "normal" : "uniform") + " deviation");
    for (size_t p = 0; p < ps.size(); ++p) {
        const auto& v = results[p];
        if (v.empty()) continue;
        double mean = 0, var = 0;
        for (double x : v) mean += x;
        mean /= double(v.size());
        for (double x : v) var += (x - mean) * (x - mean);
        const double sigma = v.size() > 1 ? std::sqrt(var / double(v.size() - 1)) : 0;
        std::string values;
        for (double x : v) values += (values.empty() ? "" : ",") + formatValue(x);
        const std::string name = probeName(ps[p]);
        lines.push_back(name + ": mean " + formatValue(mean) + ", sigma " + formatValue(sigma) +
                        ", minimum " + formatValue(*std::min_element(v.begin(), v.end())) + ", maximum " +
                        formatValue(*std::max_element(v.begin(), v.end())));
        lines.push_back(name + " values: " + values);
        s.recorded.push_back(name + " mean;" + formatValue(mean) + ";Monte Carlo;" + now());
        s.recorded.push_back(name + " sigma;" + formatValue(sigma) + ";Monte Carlo;" + now());
    }
    appendSection("Monte Carlo analysis", lines);
    return 1;
}

int MM_EnableHlpSetButton() {
    return 0;
}
int MM_HelpFile(std::string& file, std::string& key) {
    file.clear();
    key.clear();
    return 0;
}
int MM_SetupParam(QWidget*) {
    return 0;
}

namespace testing {

std::vector<std::string> preparedNetlist(Translation* kept) {
    Translation t = translate(readFlatCircuit(kFlatCircuit), catalogue(), translateOptions());
    if (!t.ok) return {};
    std::vector<std::string> lines = ngs::prepareNetlist(t.lines, {}, ngs::NetlistOptions{}).lines;
    if (kept) *kept = std::move(t);
    return lines;
}

}  // namespace testing

}  // namespace oxl::mm
