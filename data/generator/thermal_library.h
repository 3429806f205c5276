#pragma once
// "STANDARD.TAL": the thermal part library of the sample parts, written from their "$PART_THERMO" records
// so that both always agree.
#include <string>

namespace oxl::data {

// Reads "SAMPLE.PART" of the folder and writes "STANDARD.TAL" beside it. False with a reason on failure.
bool writeThermalLibrary(const std::string& folder, std::string& error);

}  // namespace oxl::data
