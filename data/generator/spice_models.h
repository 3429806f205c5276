#pragma once
// The shipped SPICE model libraries of the model folder: "STANDARD.SPARAM" (generic device models) and
// "MIXMODE.SPARAM" (the AD/DA bridge models), in the SPICE module's model encoding.
#include <string>

namespace oxl::data {

// `folder` the model folder, `profiles` the system folder holding "models.spc".
bool writeSpiceModelLibraries(const std::string& folder, const std::string& profiles, std::string& error);

}  // namespace oxl::data
