#pragma once
// The sample libraries of a fresh installation: "SAMPLE.PART", "SAMPLE.SYMBOL", "SAMPLE.PACKAGE" and
// "SAMPLE.PADSTACK".
#include <string>

namespace oxl::data {

// Writes the four libraries into folder (created when missing), replacing earlier ones, and reads every
// object back. False with a reason when anything fails.
bool writeSampleLibraries(const std::string& folder, std::string& error);

}  // namespace oxl::data
