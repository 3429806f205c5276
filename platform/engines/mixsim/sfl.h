#pragma once
// Simulation-function libraries: "*.SFL" data files in the library folder. Each declares, per function
// number, the description, the pin names ("items"), pin kinds, parameters and the engine template that
// realises the function. The simulator window, the library browser and the mixed-mode engine read them with
// this one parser; nothing in them is executed.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "oxlsim_export.h"

namespace oxl::mm {

enum class SfPinKind { Analog, Input, Output };

struct SfPin {
    std::string name;
    SfPinKind kind = SfPinKind::Analog;
    bool optional = false;  // "opt": an unconnected input is left out of the primitive (NULL port)
};

enum class SfParamKind { Number, Text, Choice };

struct SfPreset {
    std::string choice;
    std::vector<std::pair<std::string, std::string>> values;  // parameter name, value text
};

struct SfParam {
    std::string name;
    std::string defaultValue;
    std::string unit;
    std::string description;
    SfParamKind kind = SfParamKind::Number;
    std::vector<std::string> choices;
    std::vector<SfPreset> presets;  // for a choice parameter: what each choice sets
    bool sensitivity = false;       // varied by the sensitivity analysis
};

struct OXLSIM_EXPORT SimFunction {
    int32_t number = 0;
    std::string exportName;  // "SIMFUNCM1"
    std::string description;
    std::vector<std::string> items;  // pin names, in order
    std::vector<SfPin> pins;         // kinds of the items (analog when the section names none)
    std::vector<std::string> templateLines;
    std::vector<SfParam> params;
    std::string libraryFile;  // file name without the folder

    const SfPin* pin(std::string_view name) const;
    const SfParam* param(std::string_view name) const;  // case-insensitive
    int paramIndex(std::string_view name) const;        // -1 when missing
};

// One element of the simulator window's function list; element 0 of the list is an empty placeholder.
struct SimFunctionInfo {
    int32_t Number = 0;
    std::string Text;
    int32_t ItemCount = 0;
    std::string Items;  // joined with ","
    std::string LibraryFile;
};

struct SflFile {
    std::string description;             // [Library] Description
    std::vector<SimFunction> functions;  // in export-list order
    std::vector<std::string> errors;     // one readable line per skipped section or unreadable file
};

// Largest function number magnitude.
inline constexpr int32_t kMaxFunctionNumber = 9999999;
// The largest simulation-function file read: far beyond any library of real functions.
inline constexpr long long kMaxSflBytes = 64ll << 20;

// The number an export name carries from its 8th character on: an upper-case "M" there makes it negative and
// the value is read from the 9th. 0 when the name has no number (the function is then skipped).
OXLSIM_EXPORT int32_t functionNumberFromName(std::string_view exportName);

// Parses the text of one library; `fileName` goes into each function's libraryFile.
OXLSIM_EXPORT SflFile parseSfl(std::string_view text, const std::string& fileName);
// Reads one file; an unreadable file gives no functions and one error line.
OXLSIM_EXPORT SflFile readSflFile(const std::filesystem::path& file);

// Every "*.SFL" file of a folder (case-insensitive pattern, in name order), functions sorted by number with
// equal numbers kept in scan order.
OXLSIM_EXPORT std::vector<SimFunction> readSimFunctionFolder(const std::filesystem::path& folder,
                                                             std::vector<std::string>* errors = nullptr);

// The simulator window's list: element 0 empty, then the functions of the folder sorted by number.
OXLSIM_EXPORT std::vector<SimFunctionInfo> scanSimFunctionLibraries(const std::filesystem::path& folder);
OXLSIM_EXPORT SimFunctionInfo toInfo(const SimFunction& function);

}  // namespace oxl::mm
