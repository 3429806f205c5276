#pragma once
// The simulator's data in the sample libraries: each sample symbol's simulation function and the simulation
// names of its entries, and "SAMPLE.MPARAM".
#include <cstdint>
#include <string>

namespace oxl::data {

// Gives a sample symbol (by its name) the function number of "STANDARD.SFL" and its entries the function's
// pin names; symbols without a function are left as they are. False when the kernel refused a change.
bool applySimulationFunction(int32_t symbol, const std::string& symbolName);

// Writes "SAMPLE.MPARAM" into folder through the engine's library code.
bool writeSampleParameterLibrary(const std::string& folder, std::string& error);

}  // namespace oxl::data
