#pragma once
// Component parameters and the parameter libraries (".MPARAM" of this engine, ".SPARAM" SPICE models).
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "oxlsim_export.h"
#include "platform/engines/mixsim/sfl.h"

namespace oxl::mm {

// Where "models.spc" lies for ".SPARAM" entries (SysDir of the settings when not set).
OXLSIM_EXPORT void setSpiceProfileFolder(const std::filesystem::path& folder);

// ".MPARAM" entry names: "<function number, M for minus>#<ID>".
OXLSIM_EXPORT std::string mparamEntryName(int32_t function, std::string_view id);
// Stores an entry (the library is created when missing); the data generator writes "SAMPLE.MPARAM" with it.
OXLSIM_EXPORT bool writeMparamEntry(const std::filesystem::path& library, int32_t function,
                                    std::string_view id,
                                    const std::vector<std::pair<std::string, std::string>>& values,
                                    std::string_view desc, std::string_view model);
// The model parameters the last ".SPARAM" load could not place ("Not taken: BV,TT"), empty when all fitted.
OXLSIM_EXPORT std::string pendingNote();

// Shared with the engine.
const std::vector<SimFunction>& functionCatalogue();
bool hasTranslation();
std::string readComponentWork(int32_t component);
bool writeComponentWork(int32_t component, const std::string& text);
std::vector<std::pair<std::string, std::string>> parseComponentWork(const std::string& text,
                                                                    int32_t* function);

}  // namespace oxl::mm
