#include "platform/engines/mixsim/translate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <set>
#include <unordered_map>

#include "platform/engines/mixsim/text.h"

namespace oxl::mm {

namespace {

using text::equalNoCase;
using text::upper;

std::string formatNumber(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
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

// Replaces {N}, {<pin>} and {<parameter>} in a template line.
std::string expand(const std::string& line, const SimFunction& f, int32_t id,
                   const std::map<std::string, std::string>& pinNodes,
                   const std::vector<std::pair<std::string, std::string>>& values) {
    std::string out;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '{') {
            out += line[i];
            continue;
        }
        size_t close = line.find('}', i);
        if (close == std::string::npos) {
            out += line.substr(i);
            break;
        }
        std::string key = line.substr(i + 1, close - i - 1);
        if (key == "N") {
            out += std::to_string(id);
        } else if (key.size() > 1 && key[0] == '.' && pinNodes.count(upper(key.substr(1)))) {
            // "{.N}": a pin whose name is taken by a placeholder of its own
            out += pinNodes.at(upper(key.substr(1)));
        } else if (auto it = pinNodes.find(upper(key)); it != pinNodes.end()) {
            out += it->second;
        } else if (const std::string* v = findValue(values, key)) {
            out += *v;
        } else {
            out += line.substr(i, close - i + 1);
        }
        i = close;
    }
    return out;
}

}  // namespace

bool parseEngineering(const std::string& text, double& value) {
    size_t i = 0;
    const size_t n = text.size();
    std::string mantissa;
    if (i < n && (text[i] == '+' || text[i] == '-')) mantissa += text[i++];
    bool digits = false;
    while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) {
        mantissa += text[i++];
        digits = true;
    }
    if (i < n && text[i] == '.') {
        mantissa += text[i++];
        while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) {
            mantissa += text[i++];
            digits = true;
        }
    }
    if (!digits) return false;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        std::string exponent = "e";
        if (j < n && (text[j] == '+' || text[j] == '-')) exponent += text[j++];
        bool expDigits = false;
        while (j < n && std::isdigit(static_cast<unsigned char>(text[j]))) {
            exponent += text[j++];
            expDigits = true;
        }
        if (expDigits) {
            mantissa += exponent;
            i = j;
        }
    }
    std::string rest = upper(text.substr(i));
    // What follows is a scale factor and unit letters only.
    if (!std::all_of(rest.begin(), rest.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) return false;
    double scale = 1;
    if (rest.rfind("MEG", 0) == 0)
        scale = 1e6;
    else if (rest.rfind("MIL", 0) == 0)
        scale = 25.4e-6;
    else if (!rest.empty()) {
        switch (rest[0]) {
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
    value = std::strtod(mantissa.c_str(), nullptr) * scale;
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
    for (const SfParam& p : f.params) values.emplace_back(p.name, p.defaultValue);
    for (const SfParam& p : f.params) {
        if (p.kind != SfParamKind::Choice) continue;
        const std::string* chosen = findValue(stored, p.name);
        std::string choice = chosen ? *chosen : p.defaultValue;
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

Translation translate(const FlatCircuit& circuit, const std::vector<SimFunction>& catalogue,
                      const TranslateOptions& options) {
    Translation t;
    if (circuit.components.empty()) {
        t.errors.push_back("no component in the flat circuit");
        return t;
    }
    std::map<int32_t, const FlatNet*> netById;
    for (const FlatNet& net : circuit.nets) netById[net.id] = &net;

    struct PinUse {
        const FlatComponent* component;
        const SfPin* pin;
        const std::vector<std::pair<std::string, std::string>>* values;
    };
    struct Placed {
        const FlatComponent* component;
        const SimFunction* function;
        std::map<std::string, int32_t> pinNets;  // upper-case pin name → flat net (0 open)
    };
    std::vector<Placed> placed;
    placed.reserve(circuit.components.size());
    std::map<int32_t, std::vector<PinUse>> uses;
    bool anyAnalog = false;
    // Asked once per component: the first function of a number wins, as in the catalogue's order.
    std::unordered_map<int32_t, const SimFunction*> byNumber;
    byNumber.reserve(catalogue.size());
    for (const SimFunction& candidate : catalogue) byNumber.emplace(candidate.number, &candidate);

    for (const FlatComponent& c : circuit.components) {
        if (c.function == 0) {
            t.errors.push_back(c.name + ": no simulation function");
            continue;
        }
        const auto known = byNumber.find(c.function);
        const SimFunction* f = known == byNumber.end() ? nullptr : known->second;
        if (!f) {
            t.errors.push_back(c.name + ": function " + std::to_string(c.function) + " unknown");
            continue;
        }
        Placed p{&c, f, {}};
        bool good = true;
        for (const auto& [entry, net] : c.entries) {
            const SfPin* pin = f->pin(entry);
            if (!pin) {
                t.errors.push_back(c.name + ": pin name " + entry + " unknown for " + f->description);
                good = false;
                continue;
            }
            if (p.pinNets.count(upper(pin->name))) {
                t.errors.push_back(c.name + ": pin name " + entry + " doubled");
                good = false;
                continue;
            }
            p.pinNets[upper(pin->name)] = net;
        }
        for (const SfPin& pin : f->pins)
            if (!p.pinNets.count(upper(pin.name))) {
                if (pin.optional) {
                    p.pinNets[upper(pin.name)] = 0;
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
        auto values = resolveValues(*f, *stored);
        for (const auto& [name, value] : *stored)
            if (const SfParam* param = f->param(name)) {
                std::string why = checkValue(*param, *findValue(values, name));
                if (!why.empty()) {
                    t.errors.push_back(c.name + ": " + why);
                    good = false;
                }
            }
        if (!good) continue;
        t.values[c.id] = std::move(values);
        placed.push_back(std::move(p));
    }
    // Pin uses per net, after all values are known.
    for (const Placed& p : placed) {
        for (const auto& [pinName, net] : p.pinNets) {
            const SfPin* pin = p.function->pin(pinName);
            if (pin->kind == SfPinKind::Analog) anyAnalog = true;
            if (net != 0) uses[net].push_back({p.component, pin, &t.values[p.component->id]});
        }
    }
    const FlatNet* ground = nullptr;
    for (const FlatNet& net : circuit.nets)
        if (upper(net.name) == "SPL0") ground = &net;
    if (anyAnalog && !ground) t.errors.push_back("no ground net SPL0");
    if (!t.errors.empty()) return t;

    std::vector<std::string> body;
    std::vector<std::string> bridges;
    // Per net: the node each pin of each component reads or drives.
    std::map<std::pair<int32_t, std::string>, std::string> pinNode;  // (component id, PIN) → node
    std::set<int32_t> netIds;
    for (const FlatNet& net : circuit.nets) netIds.insert(net.id);
    for (const auto& [net, list] : uses) netIds.insert(net);
    int bridgeIndex = 0;
    for (int32_t netId : netIds) {
        auto it = uses.find(netId);
        const std::vector<PinUse> empty;
        const std::vector<PinUse>& list = it == uses.end() ? empty : it->second;
        bool isGround = ground && ground->id == netId;
        bool analog = isGround || std::any_of(list.begin(), list.end(), [](const PinUse& u) {
                          return u.pin->kind == SfPinKind::Analog;
                      });
        bool digital = std::any_of(list.begin(), list.end(),
                                   [](const PinUse& u) { return u.pin->kind != SfPinKind::Analog; });
        NetNodes& nodes = t.nets[netId];
        if (!analog) {
            if (list.empty() && !(netById.count(netId) && netById[netId]->forceDigital)) continue;
            nodes.digital = "d" + std::to_string(netId);
            ++t.counts.digitalNets;
            for (const PinUse& u : list) pinNode[{u.component->id, upper(u.pin->name)}] = nodes.digital;
            continue;
        }
        nodes.analog = isGround ? "0" : "n" + std::to_string(netId);
        if (!isGround) ++t.counts.analogNets;
        if (digital) ++t.counts.mixedNets;
        // Readers with equal thresholds share one bridge; every driver gets its own.
        std::vector<std::pair<double, double>> thresholds;
        int outputs = 0;
        for (const PinUse& u : list) {
            std::string key = upper(u.pin->name);
            if (u.pin->kind == SfPinKind::Analog) {
                pinNode[{u.component->id, key}] = nodes.analog;
            } else if (u.pin->kind == SfPinKind::Input) {
                std::pair<double, double> th{numberOr(*u.values, "VIL", 0.8),
                                             numberOr(*u.values, "VIH", 2.0)};
                auto found = std::find(thresholds.begin(), thresholds.end(), th);
                size_t k = size_t(found - thresholds.begin());
                std::string node = "d" + std::to_string(netId) + "i" + std::to_string(k);
                if (found == thresholds.end()) {
                    thresholds.push_back(th);
                    std::string name = "ABR" + std::to_string(++bridgeIndex);
                    bridges.push_back(name + " [" + nodes.analog + "] [" + node + "] " + name + "M");
                    bridges.push_back(".model " + name + "M adc_bridge(in_low=" + formatNumber(th.first) +
                                      " in_high=" + formatNumber(th.second) + ")");
                    t.primitives.push_back(netById.count(netId)
                                               ? netById[netId]->name + " adc_bridge"
                                               : "n" + std::to_string(netId) + " adc_bridge");
                    ++t.counts.inputAD;
                    ++t.counts.bridgeNodes;
                    if (nodes.digital.empty()) nodes.digital = node;
                }
                pinNode[{u.component->id, key}] = node;
            } else {
                double vol = numberOr(*u.values, "VOL", 0.2), voh = numberOr(*u.values, "VOH", 3.5);
                std::string node = "d" + std::to_string(netId) + "o" + std::to_string(outputs++);
                std::string name = "ABR" + std::to_string(++bridgeIndex);
                bridges.push_back(name + " [" + node + "] [" + nodes.analog + "] " + name + "M");
                bridges.push_back(".model " + name + "M dac_bridge(out_low=" + formatNumber(vol) +
                                  " out_high=" + formatNumber(voh) +
                                  " out_undef=" + formatNumber((vol + voh) / 2) + ")");
                t.primitives.push_back(u.component->name + " dac_bridge");
                ++t.counts.outputDA;
                ++t.counts.bridgeNodes;
                pinNode[{u.component->id, key}] = node;
            }
        }
    }
    for (const Placed& p : placed) {
        const int32_t id = p.component->id;
        std::map<std::string, std::string> nodes;
        int k = 0;
        for (const SfPin& pin : p.function->pins) {
            std::string key = upper(pin.name);
            int32_t net = p.pinNets.at(key);
            std::string node;
            const auto known = net != 0 ? pinNode.find({id, key}) : pinNode.end();
            if (known != pinNode.end()) {
                node = known->second;
            } else if (pin.optional) {
                node = "NULL";
            } else {
                // Open pin: analog ones are tied to ground through 1 TOhm, digital ones get a private node.
                node = "u" + std::to_string(id) + "p" + std::to_string(k);
                if (pin.kind == SfPinKind::Analog)
                    body.push_back("RU" + std::to_string(id) + "P" + std::to_string(k) + " " + node +
                                   " 0 1e12");
            }
            if (pin.kind == SfPinKind::Input)
                ++t.counts.digitalInputs;
            else if (pin.kind == SfPinKind::Output)
                ++t.counts.digitalOutputs;
            nodes[key] = node;
            ++k;
        }
        for (const std::string& line : p.function->templateLines) {
            std::string text = expand(line, *p.function, id, nodes, t.values[id]);
            if (!text.empty() && text[0] != '.') {
                std::string element = text.substr(0, text.find(' '));
                if (!t.elements.count(id)) t.elements[id] = element;
                t.primitives.push_back(p.component->name + " " + element);
            }
            body.push_back(std::move(text));
        }
        for (const SfPin& pin : p.function->pins) t.pinNames[id].push_back(pin.name);
        t.componentNames[id] = p.component->name;
        t.functions[id] = p.function->number;
        ++t.counts.components;
    }
    t.counts.primitives = int32_t(t.primitives.size());
    std::string title = circuit.title.empty() ? std::string("mixed-mode circuit") : circuit.title;
    // The title line must not start a control statement.
    for (char& c : title)
        if (c == '\r' || c == '\n') c = ' ';
    t.lines.push_back("* " + title);
    t.lines.push_back(".options temp=" + formatNumber(options.ambientTemp) + " vntol=" +
                      formatNumber(options.maxIterError) + " itl1=" + std::to_string(options.iterLimit) +
                      " itl4=" + std::to_string(options.iterLimit));
    t.lines.reserve(body.size() + bridges.size() + 4);
    t.lines.insert(t.lines.end(), std::make_move_iterator(body.begin()), std::make_move_iterator(body.end()));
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

}  // namespace oxl::mm
