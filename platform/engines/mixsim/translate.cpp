#include "platform/engines/mixsim/translate.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <iterator>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>

#include "platform/engines/mixsim/order.h"
#include "platform/engines/mixsim/text.h"

namespace oxl::mm {

namespace {

using text::equalNoCase;
using text::upper;
using text::upperAscii;

// The options come from the set-up record's singles: every digit of the value typed reaches the deck.
std::string formatNumber(double v) {
    return text::singleText(v);
}

// A letter and a number ("n12"), made at its size at once: one for every net and component of a design.
std::string lettered(char letter, int32_t n) {
    char buf[16];
    buf[0] = letter;
    const auto end = std::to_chars(buf + 1, buf + sizeof buf, n).ptr;
    return std::string(buf, size_t(end - buf));
}

void setValue(std::vector<std::pair<std::string, std::string>>& values, const std::string& name,
              const std::string& value) {
    for (auto& [n, v] : values)
        if (equalNoCase(n, name)) {
            v = value;
            return;
        }
}

const std::string* findValue(const std::vector<std::pair<std::string, std::string>>& values,
                             const std::string& name) {
    for (const auto& [n, v] : values)
        if (equalNoCase(n, name)) return &v;
    return nullptr;
}

double numberOr(const std::vector<std::pair<std::string, std::string>>& values, const char* name,
                double fallback) {
    double v;
    const std::string* text = findValue(values, name);
    return text && parseEngineering(*text, v) ? v : fallback;
}

// What the translation needs of a function, worked out once per translation instead of once per component.
struct FunctionPlan {
    // A piece of a template line: literal text, the component id ({N}), a pin's node or a parameter's value.
    struct Piece {
        enum Kind { Text, Id, Pin, Value } kind = Text;
        std::string text;  // Text: the literal; Value: the parameter's name as written
        size_t index = 0;  // Pin: the pin's first index; Value: the parameter's index
    };
    // Per pin: the index of the first pin of the same name (names compare without case: the first wins).
    std::vector<size_t> first;
    // The distinct pins, in the order of their upper-case names: the order their uses join each net.
    std::vector<size_t> byName;
    std::vector<std::vector<Piece>> lines;
    SharedList<std::string> pinNames;  // the function's pins in order, as each component's list holds them
    bool distinctParams = true;        // no two parameters of the same name (without case)
};

size_t pinIndex(const SimFunction& f, const SfPin* pin) {
    return size_t(pin - f.pins.data());
}

// Splits a template line at {N}, {<pin>}, {.<pin>} ("{.N}": a pin whose name is taken by a placeholder of
// its own) and {<parameter>}; any other braces stay as they are.
std::vector<FunctionPlan::Piece> splitTemplate(const std::string& line, const SimFunction& f) {
    using Piece = FunctionPlan::Piece;
    std::vector<Piece> pieces;
    auto text = [&](std::string_view part) {
        if (part.empty()) return;
        if (pieces.empty() || pieces.back().kind != Piece::Text) pieces.push_back({Piece::Text, {}, 0});
        pieces.back().text += part;
    };
    size_t i = 0;
    while (i < line.size()) {
        const size_t open = line.find('{', i);
        if (open == std::string::npos) {
            text(std::string_view(line).substr(i));
            break;
        }
        text(std::string_view(line).substr(i, open - i));
        const size_t close = line.find('}', open);
        if (close == std::string::npos) {
            text(std::string_view(line).substr(open));
            break;
        }
        const std::string_view key = std::string_view(line).substr(open + 1, close - open - 1);
        const SfPin* dotted = key.size() > 1 && key[0] == '.' ? f.pin(key.substr(1)) : nullptr;
        if (key == "N")
            pieces.push_back({Piece::Id, {}, 0});
        else if (dotted)
            pieces.push_back({Piece::Pin, {}, pinIndex(f, dotted)});
        else if (const SfPin* pin = f.pin(key))
            pieces.push_back({Piece::Pin, {}, pinIndex(f, pin)});
        else if (const int param = f.paramIndex(key); param >= 0)
            pieces.push_back({Piece::Value, std::string(key), size_t(param)});
        else
            text(std::string_view(line).substr(open, close - open + 1));
        i = close + 1;
    }
    return pieces;
}

FunctionPlan planOf(const SimFunction& f) {
    FunctionPlan plan;
    std::vector<std::pair<std::string, size_t>> names;
    for (size_t k = 0; k < f.pins.size(); ++k) {
        plan.first.push_back(pinIndex(f, f.pin(f.pins[k].name)));
        if (plan.first.back() == k) names.emplace_back(upper(f.pins[k].name), k);
    }
    std::sort(names.begin(), names.end());
    for (const auto& [name, k] : names) plan.byName.push_back(k);
    for (const std::string& line : f.templateLines) plan.lines.push_back(splitTemplate(line, f));
    std::vector<std::string> pinNames;
    pinNames.reserve(f.pins.size());
    for (const SfPin& pin : f.pins) pinNames.push_back(pin.name);
    plan.pinNames = SharedList<std::string>(std::move(pinNames));
    for (size_t k = 0; k < f.params.size(); ++k)
        if (f.param(f.params[k].name) != &f.params[k]) plan.distinctParams = false;
    return plan;
}

}  // namespace

bool parseEngineering(const std::string& text, double& value) {
    // Asked for every numeric value of every component: read in place, without building strings.
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    size_t i = 0;
    const size_t n = text.size();
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    bool digits = false;
    while (i < n && digit(text[i])) ++i, digits = true;
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && digit(text[i])) ++i, digits = true;
    }
    if (!digits) return false;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        if (j < n && (text[j] == '+' || text[j] == '-')) ++j;
        const size_t expStart = j;
        while (j < n && digit(text[j])) ++j;
        if (j > expStart) i = j;
    }
    const size_t mantissaEnd = i;
    // What follows is a scale factor and unit letters only.
    for (size_t k = i; k < n; ++k)
        if (const char c = upperAscii(text[k]); c < 'A' || c > 'Z') return false;
    const std::string_view rest = std::string_view(text).substr(i);
    auto startsWith = [&](std::string_view word) {
        return rest.size() >= word.size() && equalNoCase(rest.substr(0, word.size()), word);
    };
    double scale = 1;
    if (startsWith("MEG"))
        scale = 1e6;
    else if (startsWith("MIL"))
        scale = 25.4e-6;
    else if (!rest.empty()) {
        switch (upperAscii(rest[0])) {
            case 'T':
                scale = 1e12;
                break;
            case 'G':
                scale = 1e9;
                break;
            case 'K':
                scale = 1e3;
                break;
            case 'M':
                scale = 1e-3;
                break;
            case 'U':
                scale = 1e-6;
                break;
            case 'N':
                scale = 1e-9;
                break;
            case 'P':
                scale = 1e-12;
                break;
            case 'F':
                scale = 1e-15;
                break;
            default:
                break;
        }
    }
    // strtod must see the mantissa alone: a copy ends it where the letters begin.
    char buffer[64];
    double mantissa;
    if (mantissaEnd < sizeof buffer) {
        text.copy(buffer, mantissaEnd);
        buffer[mantissaEnd] = '\0';
        mantissa = std::strtod(buffer, nullptr);
    } else {
        mantissa = std::strtod(text.substr(0, mantissaEnd).c_str(), nullptr);
    }
    value = mantissa * scale;
    return std::isfinite(value);
}

std::string checkValue(const SfParam& param, const std::string& value) {
    switch (param.kind) {
        case SfParamKind::Number: {
            double v;
            if (!parseEngineering(value, v)) return "value " + value + " of " + param.name + " is no number";
            return {};
        }
        case SfParamKind::Choice:
            for (const std::string& c : param.choices)
                if (equalNoCase(c, value)) return {};
            return "value " + value + " of " + param.name + " is no choice";
        case SfParamKind::Text:
            if (value.empty() || value.find_first_of(" \t\r\n\"'{}") != std::string::npos)
                return "value " + value + " of " + param.name + " is no single word";
            return {};
    }
    return {};
}

std::vector<std::pair<std::string, std::string>> resolveValues(
    const SimFunction& f, const std::vector<std::pair<std::string, std::string>>& stored) {
    std::vector<std::pair<std::string, std::string>> values;
    values.reserve(f.params.size());
    for (const SfParam& p : f.params) values.emplace_back(p.name, p.defaultValue);
    for (const SfParam& p : f.params) {
        if (p.kind != SfParamKind::Choice) continue;
        const std::string* chosen = findValue(stored, p.name);
        const std::string& choice = chosen ? *chosen : p.defaultValue;
        for (const SfPreset& preset : p.presets)
            if (equalNoCase(preset.choice, choice))
                for (const auto& [name, value] : preset.values) setValue(values, name, value);
    }
    for (const auto& [name, value] : stored) setValue(values, name, value);
    return values;
}

std::string Translation::message() const {
    const std::vector<std::string>& fields = ok ? primitives : errors;
    std::string text = (ok ? "Primitives: " : "Errors: ") + std::to_string(fields.size()) + ",";
    for (const std::string& field : fields) {
        if (text.size() + field.size() + 1 > 1019) {
            text += "...,";
            break;
        }
        text += field + ",";
    }
    return text;
}

namespace {

// With `owned` (the circuit itself, made for this translation alone), stored values that already are a
// component's whole list of values are moved into the tables rather than copied.
Translation translateCircuit(const FlatCircuit& circuit, FlatCircuit* owned,
                             const std::vector<SimFunction>& catalogue, const TranslateOptions& options) {
    Translation t;
    if (circuit.components.empty()) {
        t.errors.push_back("no component in the flat circuit");
        return t;
    }
    // The nets by id, the last of an id winning; read in rising id order below, so a sorted list is walked
    // instead of a table of some hundred thousand entries built and searched.
    // Each with its id, so that the walks below do not go back to the nets; the ground net (the last of its
    // name) is found in the same pass.
    struct NetById {
        int32_t id;
        const FlatNet* net;
    };
    std::vector<NetById> netsById;
    netsById.reserve(circuit.nets.size());
    const FlatNet* ground = nullptr;
    // The kernel hands its nets in rising id order already, each id once.
    bool rising = true;
    for (const FlatNet& net : circuit.nets) {
        if (!netsById.empty() && netsById.back().id >= net.id) rising = false;
        netsById.push_back({net.id, &net});
        if (equalNoCase(net.name, "SPL0")) ground = &net;
    }
    if (!rising) {
        std::stable_sort(netsById.begin(), netsById.end(),
                         [](const NetById& a, const NetById& b) { return a.id < b.id; });
        size_t kept = 0;
        for (size_t i = 0; i < netsById.size(); ++i) {
            if (kept && netsById[kept - 1].id == netsById[i].id) --kept;
            netsById[kept++] = netsById[i];
        }
        netsById.resize(kept);
    }

    // A component's pins are kept by their first index (see FunctionPlan::first); the nodes they get are
    // never empty. Its pins' nets and nodes lie in two lists of all placed components, from `pins` on.
    struct Placed {
        int32_t id;  // the component's, at hand without a look at the component
        const FlatComponent* component;
        const SimFunction* function;
        const FunctionPlan* plan;
        const std::vector<std::pair<std::string, std::string>>* values;
        size_t pins;
    };
    std::vector<Placed> placed;
    placed.reserve(circuit.components.size());
    size_t templateLines = 0;  // the placed components' lines of the deck
    t.values.reserve(circuit.components.size());
    std::vector<int32_t> pinNets;  // flat net (0 open)
    // The node the pin reads or drives, once the nets are done: its net's node in t.nets, or a bridge's node
    // in `bridgeNodes` (null: none).
    std::vector<const std::string*> pinNodes;
    std::deque<std::string> bridgeNodes;
    bool anyAnalog = false;
    // Asked once per component: the first function of a number wins, as in the catalogue's order.
    std::unordered_map<int32_t, const SimFunction*> byNumber;
    byNumber.reserve(catalogue.size());
    for (const SimFunction& candidate : catalogue) byNumber.emplace(candidate.number, &candidate);
    std::unordered_map<const SimFunction*, FunctionPlan> plans;
    // Components of a function mostly hold the same values: each parameter's last check is kept, the value
    // and why it cannot be written (empty when it can).
    std::unordered_map<const SfParam*, std::optional<std::pair<std::string, std::string>>> lastChecks;
    // Per function, the lists of the first few sets of stored values met (stored, resolved): components
    // storing one of them share its resolved list.
    constexpr size_t kSharedValueLists = 16;
    std::unordered_map<const SimFunction*, std::vector<std::pair<ValueList::List, ValueList>>> sharedValues;

    // Components mostly come in runs of one function with the same values: the last function found and
    // the last parameter checked are kept at hand.
    int32_t lastNumber = 0;
    const SimFunction* lastFunction = nullptr;
    const FunctionPlan* lastPlan = nullptr;
    const SfParam* lastParam = nullptr;
    std::optional<std::pair<std::string, std::string>>* lastCheck = nullptr;

    // A circuit made for this translation alone gives up each component's entries and stored values once
    // they are read, while they are still in the cache: the values resolved next take that memory rather
    // than fresh memory, and the circuit's own release at the end has no lists left to walk.
    struct GivenUp {
        FlatComponent* component;
        ~GivenUp() {
            if (!component) return;
            std::vector<std::pair<std::string, int32_t>>().swap(component->entries);
            std::vector<std::pair<std::string, std::string>>().swap(component->values);
        }
    };
    constexpr int32_t kUnset = INT32_MIN;
    for (const FlatComponent& c : circuit.components) {
        const GivenUp givenUp{owned ? &owned->components[size_t(&c - circuit.components.data())] : nullptr};
        if (c.function == 0) {
            t.errors.push_back(c.name + ": no simulation function");
            continue;
        }
        const SimFunction* f = lastFunction;
        const FunctionPlan* planned = lastPlan;
        if (!f || c.function != lastNumber) {
            const auto known = byNumber.find(c.function);
            f = known == byNumber.end() ? nullptr : known->second;
            if (!f) {
                t.errors.push_back(c.name + ": function " + std::to_string(c.function) + " unknown");
                continue;
            }
            auto [plan, added] = plans.try_emplace(f);
            if (added) plan->second = planOf(*f);
            planned = &plan->second;
            lastNumber = c.function;
            lastFunction = f;
            lastPlan = planned;
        }
        const FunctionPlan& plan = *planned;
        Placed p{c.id, &c, f, &plan, nullptr, pinNets.size()};
        pinNets.resize(p.pins + f->pins.size(), kUnset);
        int32_t* const nets = pinNets.data() + p.pins;
        bool good = true;
        for (const auto& [entry, net] : c.entries) {
            const SfPin* pin = f->pin(entry);
            if (!pin) {
                t.errors.push_back(c.name + ": pin name " + entry + " unknown for " + f->description);
                good = false;
                continue;
            }
            int32_t& slot = nets[pinIndex(*f, pin)];
            if (slot != kUnset) {
                t.errors.push_back(c.name + ": pin name " + entry + " doubled");
                good = false;
                continue;
            }
            slot = net;
        }
        for (size_t k = 0; k < f->pins.size(); ++k) {
            const SfPin& pin = f->pins[k];
            int32_t& slot = nets[plan.first[k]];
            if (slot != kUnset) continue;
            if (pin.optional) {
                slot = 0;
            } else {
                t.errors.push_back(c.name + ": pin " + pin.name + " has no entry");
                good = false;
            }
        }
        // The stored values are copied only for a component a sweep or loop overrides.
        const std::vector<std::pair<std::string, std::string>>* stored = &c.values;
        std::vector<std::pair<std::string, std::string>> overridden;
        for (const auto& [id, name, value] : options.overrides)
            if (id == c.id) {
                if (stored != &overridden) {
                    overridden = c.values;
                    stored = &overridden;
                }
                if (findValue(overridden, name))
                    setValue(overridden, name, value);
                else
                    overridden.emplace_back(name, value);
            }
        // Components of a function that store the same values share their resolved list.
        ValueList shared;
        std::vector<std::pair<ValueList::List, ValueList>>* known = nullptr;
        if (stored == &c.values) {
            known = &sharedValues[f];
            for (const auto& [given, resolved] : *known)
                if (given == c.values) {
                    shared = resolved;
                    break;
                }
        }
        if (shared.list().empty() && !f->params.empty()) {
            // Values stored for every parameter, in its order and under its name, are the values themselves.
            const bool whole =
                stored == &c.values && plan.distinctParams && c.values.size() == f->params.size() &&
                std::equal(c.values.begin(), c.values.end(), f->params.begin(),
                           [](const auto& value, const SfParam& param) { return value.first == param.name; });
            if (known && known->size() < kSharedValueLists) {
                shared = ValueList(whole ? c.values : resolveValues(*f, *stored));
                known->emplace_back(c.values, shared);
            } else if (whole && owned) {
                shared =
                    ValueList(std::move(owned->components[size_t(&c - circuit.components.data())].values));
                stored = &shared.list();
            } else {
                shared = ValueList(resolveValues(*f, *stored));
            }
        }
        const ValueList::List& values = shared.list();
        for (const auto& [name, value] : *stored)
            if (const SfParam* param = f->param(name)) {
                const std::string& checked = *findValue(values, name);
                auto& last = param == lastParam ? *lastCheck : lastChecks[param];
                lastParam = param;
                lastCheck = &last;
                if (!last || last->first != checked) last.emplace(checked, checkValue(*param, checked));
                const std::string& why = last->second;
                if (!why.empty()) {
                    t.errors.push_back(c.name + ": " + why);
                    good = false;
                }
            }
        if (!good) {
            pinNets.resize(p.pins);
            continue;
        }
        t.values.add(c.id, std::move(shared));
        placed.push_back(p);
        templateLines += plan.lines.size();
    }
    pinNodes.assign(pinNets.size(), nullptr);
    // The values kept under an id are those of its last component, and every component of the id reads them.
    t.values.order(IdTable<ValueList>::Again::TakeLast);
    for (size_t i = 0; i < placed.size(); ++i) {
        // Mostly each component has an id of its own, in rising order: its values are in its own row.
        const int32_t id = placed[i].id;
        auto row = i < t.values.size() && t.values.begin()[std::ptrdiff_t(i)].first == id
                       ? t.values.begin() + std::ptrdiff_t(i)
                       : t.values.find(id);
        placed[i].values = &row->second.list();
    }
    // Pin uses per net, after all values are known: in the order of the components, and of each one's pin
    // names.
    struct PinUse {
        int32_t net;
        SfPinKind kind;
        std::uint32_t placed;  // the component's index in `placed`
        std::uint32_t pin;     // the pin's index in its function
    };
    std::vector<PinUse> uses;
    uses.reserve(pinNets.size());
    for (size_t i = 0; i < placed.size(); ++i) {
        const Placed& p = placed[i];
        for (size_t k : p.plan->byName) {
            const SfPinKind kind = p.function->pins[k].kind;
            if (kind == SfPinKind::Analog) anyAnalog = true;
            if (const int32_t net = pinNets[p.pins + k]; net != 0)
                uses.push_back({net, kind, std::uint32_t(i), std::uint32_t(k)});
        }
    }
    auto slotOf = [&](const PinUse& u) { return placed[u.placed].pins + u.pin; };
    order::stableBy(uses, [](const PinUse& u) { return u.net; });
    if (anyAnalog && !ground) t.errors.push_back("no ground net SPL0");
    if (!t.errors.empty()) return t;

    std::vector<std::string> bridges;
    // Every net id once, rising: the circuit's nets and the nets the pins name, both lists sorted already.
    std::vector<int32_t> netIds;
    netIds.reserve(netsById.size() + uses.size());
    {
        auto own = netsById.begin();
        auto used = uses.begin();
        while (own != netsById.end() || used != uses.end()) {
            const int32_t next = used == uses.end() || (own != netsById.end() && own->id <= used->net)
                                     ? (own++)->id
                                     : (used++)->net;
            if (netIds.empty() || netIds.back() != next) netIds.push_back(next);
        }
    }
    t.primitives.reserve(placed.size());
    t.nets.reserve(netIds.size());
    int bridgeIndex = 0;
    auto nextUse = uses.begin();
    auto nextNamed = netsById.begin();
    std::vector<std::pair<double, double>> thresholds;
    for (int32_t netId : netIds) {
        const auto from = nextUse;
        while (nextUse != uses.end() && nextUse->net == netId) ++nextUse;
        const auto list = std::span(from, nextUse);
        auto kind = [](const PinUse& u) { return u.kind; };
        bool isGround = ground && ground->id == netId;
        bool analog = isGround || std::any_of(list.begin(), list.end(),
                                              [&](const PinUse& u) { return kind(u) == SfPinKind::Analog; });
        bool digital = std::any_of(list.begin(), list.end(),
                                   [&](const PinUse& u) { return kind(u) != SfPinKind::Analog; });
        NetNodes& nodes = t.nets.add(netId);
        while (nextNamed != netsById.end() && nextNamed->id < netId) ++nextNamed;
        const FlatNet* named =
            nextNamed != netsById.end() && nextNamed->id == netId ? nextNamed->net : nullptr;
        if (!analog) {
            if (list.empty() && !(named && named->forceDigital)) continue;
            nodes.digital = lettered('d', netId);
            ++t.counts.digitalNets;
            for (const PinUse& u : list) pinNodes[slotOf(u)] = &nodes.digital;
            continue;
        }
        nodes.analog = isGround ? std::string("0") : lettered('n', netId);
        if (!isGround) ++t.counts.analogNets;
        if (digital) ++t.counts.mixedNets;
        // Readers with equal thresholds share one bridge; every driver gets its own.
        thresholds.clear();
        int outputs = 0;
        for (const PinUse& u : list) {
            const std::vector<std::pair<std::string, std::string>>& values = *placed[u.placed].values;
            if (kind(u) == SfPinKind::Analog) {
                pinNodes[slotOf(u)] = &nodes.analog;
            } else if (kind(u) == SfPinKind::Input) {
                std::pair<double, double> th{numberOr(values, "VIL", 0.8), numberOr(values, "VIH", 2.0)};
                auto found = std::find(thresholds.begin(), thresholds.end(), th);
                size_t k = size_t(found - thresholds.begin());
                std::string node = "d" + std::to_string(netId) + "i" + std::to_string(k);
                if (found == thresholds.end()) {
                    thresholds.push_back(th);
                    std::string name = "ABR" + std::to_string(++bridgeIndex);
                    bridges.push_back(name + " [" + nodes.analog + "] [" + node + "] " + name + "M");
                    bridges.push_back(".model " + name + "M adc_bridge(in_low=" + formatNumber(th.first) +
                                      " in_high=" + formatNumber(th.second) + ")");
                    t.primitives.push_back(named ? named->name + " adc_bridge"
                                                 : "n" + std::to_string(netId) + " adc_bridge");
                    ++t.counts.inputAD;
                    ++t.counts.bridgeNodes;
                    if (nodes.digital.empty()) nodes.digital = node;
                }
                pinNodes[slotOf(u)] = &bridgeNodes.emplace_back(std::move(node));
            } else {
                double vol = numberOr(values, "VOL", 0.2), voh = numberOr(values, "VOH", 3.5);
                std::string node = "d" + std::to_string(netId) + "o" + std::to_string(outputs++);
                std::string name = "ABR" + std::to_string(++bridgeIndex);
                bridges.push_back(name + " [" + node + "] [" + nodes.analog + "] " + name + "M");
                bridges.push_back(".model " + name + "M dac_bridge(out_low=" + formatNumber(vol) +
                                  " out_high=" + formatNumber(voh) +
                                  " out_undef=" + formatNumber((vol + voh) / 2) + ")");
                t.primitives.push_back(placed[u.placed].component->name + " dac_bridge");
                ++t.counts.outputDA;
                ++t.counts.bridgeNodes;
                pinNodes[slotOf(u)] = &bridgeNodes.emplace_back(std::move(node));
            }
        }
    }
    // The deck: the title and the options, then the components' lines, the bridges and the end.
    std::string title = circuit.title.empty() ? std::string("mixed-mode circuit") : circuit.title;
    // The title line must not start a control statement.
    for (char& c : title)
        if (c == '\r' || c == '\n') c = ' ';
    t.lines.reserve(templateLines + bridges.size() + 4);
    t.lines.push_back("* " + title);
    t.lines.push_back(".options temp=" + formatNumber(options.ambientTemp) + " vntol=" +
                      formatNumber(options.maxIterError) + " itl1=" + std::to_string(options.iterLimit) +
                      " itl4=" + std::to_string(options.iterLimit));
    std::vector<std::string>& body = t.lines;
    t.elements.reserve(placed.size());
    t.pinNames.reserve(placed.size());
    t.componentNames.reserve(placed.size());
    t.functions.reserve(placed.size());
    static const std::string kNull = "NULL";
    std::vector<const std::string*> nodes;  // per pin's first index: the node it is written with
    std::vector<std::string> openNodes;     // the private nodes of the component's open pins
    std::string text;                       // each line is made here and kept in a string of its own size
    for (const Placed& p : placed) {
        const int32_t id = p.id;
        char idBuffer[16];
        const std::string_view idText(
            idBuffer, size_t(std::to_chars(idBuffer, idBuffer + sizeof idBuffer, id).ptr - idBuffer));
        const SimFunction& f = *p.function;
        nodes.assign(f.pins.size(), nullptr);
        openNodes.clear();
        openNodes.reserve(f.pins.size());
        // The values kept under the component's id are its own unless another component has the same id.
        const bool ownValues =
            p.values->size() == f.params.size() &&
            std::equal(f.params.begin(), f.params.end(), p.values->begin(),
                       [](const SfParam& param, const auto& value) { return param.name == value.first; });
        for (size_t k = 0; k < f.pins.size(); ++k) {
            const SfPin& pin = f.pins[k];
            const size_t first = p.plan->first[k];
            const std::string* node = pinNodes[p.pins + first];
            if (pinNets[p.pins + first] != 0 && node && !node->empty()) {
            } else if (pin.optional) {
                node = &kNull;
            } else {
                // Open pin: analog ones are tied to ground through 1 TOhm, digital ones get a private node.
                const std::string pinNumber = std::to_string(k);
                std::string& open = openNodes.emplace_back();
                open.append(1, 'u').append(idText).append(1, 'p').append(pinNumber);
                node = &open;
                if (pin.kind == SfPinKind::Analog) {
                    std::string& line = body.emplace_back();
                    line.append("RU").append(idText).append(1, 'P').append(pinNumber).append(1, ' ');
                    line.append(open).append(" 0 1e12");
                }
            }
            if (pin.kind == SfPinKind::Input)
                ++t.counts.digitalInputs;
            else if (pin.kind == SfPinKind::Output)
                ++t.counts.digitalOutputs;
            nodes[first] = node;
        }
        for (const std::vector<FunctionPlan::Piece>& line : p.plan->lines) {
            text.clear();
            for (const FunctionPlan::Piece& piece : line) switch (piece.kind) {
                    case FunctionPlan::Piece::Text:
                        text += piece.text;
                        break;
                    case FunctionPlan::Piece::Id:
                        text += idText;
                        break;
                    case FunctionPlan::Piece::Pin:
                        if (const std::string* node = nodes[piece.index]) text += *node;
                        break;
                    case FunctionPlan::Piece::Value:
                        if (ownValues) {
                            text += (*p.values)[piece.index].second;
                        } else if (const std::string* v = findValue(*p.values, piece.text)) {
                            text += *v;
                        } else {
                            text.append(1, '{').append(piece.text).append(1, '}');
                        }
                        break;
                }
            if (!text.empty() && text[0] != '.') {
                const std::string_view element = std::string_view(text).substr(0, text.find(' '));
                t.elements.add(id, std::string(element));
                std::string primitive;
                primitive.reserve(p.component->name.size() + 1 + element.size());
                primitive.append(p.component->name).append(1, ' ').append(element);
                t.primitives.push_back(std::move(primitive));
            }
            body.emplace_back(text);
        }
        // A second component of the same id adds its pins to the first one's.
        t.pinNames.add(id, p.plan->pinNames);
        t.componentNames.add(id, p.component->name);
        t.functions.add(id, f.number);
        ++t.counts.components;
    }
    // An id met again: its first element, the pins of all its components, its last name and function.
    t.elements.order(IdTable<std::string>::Again::KeepFirst);
    t.pinNames.order(IdTable<SharedList<std::string>>::Again::Append);
    t.componentNames.order(IdTable<std::string>::Again::TakeLast);
    t.functions.order(IdTable<int32_t>::Again::TakeLast);
    t.counts.primitives = int32_t(t.primitives.size());
    t.lines.reserve(t.lines.size() + bridges.size() + 2);
    t.lines.insert(t.lines.end(), std::make_move_iterator(bridges.begin()),
                   std::make_move_iterator(bridges.end()));
    if (!options.saves.empty()) {
        std::string save = ".save all";
        for (const std::string& v : options.saves) save += " " + v;
        t.lines.push_back(save);
    }
    t.lines.push_back(".end");
    t.ok = true;
    return t;
}

}  // namespace

Translation translate(const FlatCircuit& circuit, const std::vector<SimFunction>& catalogue,
                      const TranslateOptions& options) {
    return translateCircuit(circuit, nullptr, catalogue, options);
}

Translation translate(FlatCircuit&& circuit, const std::vector<SimFunction>& catalogue,
                      const TranslateOptions& options) {
    return translateCircuit(circuit, &circuit, catalogue, options);
}

}  // namespace oxl::mm
