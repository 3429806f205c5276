#pragma once
// Test helper of the engine and of the simulator's tests: a one-level design on page 1 of circuit 1 built
// from a compact description, its flat circuit "$$MM_FLAT_CIRCUIT$$" (-100) with the same ids, and identity
// tables handed to the engine. The net named "SPL0" is the ground net.
#include <cstdint>
#include <string>
#include <vector>

#include "oxlsim_export.h"
#include "platform/engines/mixsim/translate.h"

namespace oxl::mm::testing {

struct Part {
    std::string name;  // "R1"
    int32_t function = 0;
    std::vector<std::pair<std::string, std::string>> values;  // stored parameter values
    std::vector<std::pair<std::string, std::string>> pins;    // entry simulation name → net name ("" open)
};

// A new database holding the design and its flat circuit; the engine initialised on circuit 1 and told to
// simulate the flat circuit. False when the kernel refused a step.
OXLSIM_EXPORT bool buildDesign(const std::vector<Part>& parts);
// Ids of the design (equal in the flat circuit); 0 when unknown.
OXLSIM_EXPORT int32_t netId(const std::string& name);
OXLSIM_EXPORT int32_t componentId(const std::string& name);
// The Monte Carlo set-up varied on the first parameter of one component by the tolerance in percent, with
// the given number of samples and, when not negative, the output measure; the rest as the engine holds it.
OXLSIM_EXPORT void setMonteCarlo(const std::string& component, int tolerance, int samples, int measure = -1);

// What the preprocess hands to the engine, built as it builds it (flat circuit read, translation, netlist
// preparation) but not loaded: the layer's own share of a preprocess. Empty when the translation fails.
// The preprocess keeps its translation for the runs and frees the one before once the program is idle:
// with `kept`, the translation is handed over there instead of freed before the call returns.
OXLSIM_EXPORT std::vector<std::string> preparedNetlist(Translation* kept = nullptr);

}  // namespace oxl::mm::testing
