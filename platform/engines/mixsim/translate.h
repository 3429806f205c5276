#pragma once
// From a flat circuit to an ngspice netlist: analog elements from the function templates, XSPICE code models
// for the digital functions, and automatic AD/DA bridges where digital pins meet analog nets. Pure text work:
// the result is handed to the session by the engine.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "oxlsim_export.h"
#include "platform/engines/mixsim/sfl.h"

namespace oxl::mm {

struct PreprocessResult {
    int32_t analogNets = 0, digitalNets = 0, mixedNets = 0, bridgeNodes = 0, inputAD = 0, outputDA = 0,
            digitalInputs = 0, digitalOutputs = 0, components = 0, primitives = 0;
};

// One component of the flat circuit: its function, the parameter values stored with it and its entries.
struct FlatComponent {
    int32_t id = 0;                                           // flat component id ({N} of the templates)
    std::string name;                                         // shown in messages ("R5")
    int32_t function = 0;                                     // 0: none assigned
    std::vector<std::pair<std::string, std::string>> values;  // stored parameter values
    std::vector<std::pair<std::string, int32_t>> entries;     // entry simulation name, flat net (0 open)
};

struct FlatNet {
    int32_t id = 0;
    std::string name;
    bool forceDigital = false;  // KIND=digital
};

struct FlatCircuit {
    std::string title;
    std::vector<FlatComponent> components;
    std::vector<FlatNet> nets;
};

struct TranslateOptions {
    double ambientTemp = 27;
    double maxIterError = 1e-6;
    int32_t iterLimit = 100;
    // Component parameters replaced for one run (component id, parameter, value text): sweeps and loops.
    std::vector<std::tuple<int32_t, std::string, std::string>> overrides;
    // Extra vectors to keep besides the default ones ("@r12[i]"): current probes.
    std::vector<std::string> saves;
};

// Where a flat net went in the netlist.
struct NetNodes {
    std::string analog;   // "n12", "0", or empty for a purely digital net
    std::string digital;  // "d12" for a purely digital net; the first reader node of a mixed net
};

struct OXLSIM_EXPORT Translation {
    bool ok = false;
    std::vector<std::string> lines;       // the deck, ending with ".end"
    std::vector<std::string> errors;      // refusal fields
    std::vector<std::string> primitives;  // "<component name> <element>"
    PreprocessResult counts;
    std::map<int32_t, NetNodes> nets;
    // Resolved parameter values per component id, in the function's parameter order.
    std::map<int32_t, std::vector<std::pair<std::string, std::string>>> values;
    std::map<int32_t, std::string> elements;               // component id → its first element ("R12")
    std::map<int32_t, std::vector<std::string>> pinNames;  // component id → its function's pins in order
    std::map<int32_t, int32_t> functions;                  // component id → its function number
    std::map<int32_t, std::string> componentNames;         // component id → "R5"
    // Message field list as the module shows it ("Primitives: n,..." or "Errors: n,...").
    std::string message() const;
};

// The values of a function after the stored ones are applied: defaults, then the presets of the choices in
// force, then the stored values themselves.
OXLSIM_EXPORT std::vector<std::pair<std::string, std::string>> resolveValues(
    const SimFunction& function, const std::vector<std::pair<std::string, std::string>>& stored);

// Empty when `value` may be written into the netlist for the parameter, else why not.
OXLSIM_EXPORT std::string checkValue(const SfParam& param, const std::string& value);

// A number in SPICE's engineering notation ("4.7k", "10n", "2MEG", "1e-3"); false for anything else.
OXLSIM_EXPORT bool parseEngineering(const std::string& text, double& value);

OXLSIM_EXPORT Translation translate(const FlatCircuit& circuit, const std::vector<SimFunction>& catalogue,
                                    const TranslateOptions& options);

}  // namespace oxl::mm
