#pragma once
// The five SPICE profiles of the system folder ("elements.spc", "functns.spc", "models.spc", "options.spc",
// "modifirs.spc"): what element kinds, source functions, model kinds, options and node modifiers exist. The
// readers fill tables the caller owns and show nothing: a failure comes back as a `ProfileError` for the
// caller's message box.
#include <QString>
#include <cstdint>
#include <vector>

#include "oxl_spicemodels_export.h"

namespace oxl::spicemodels {

struct ElementKindRec {
    QString Kind, Description, Code, Source;
    int32_t NodeCount = 0, FirstNode = 0, ParamCount = 0, FirstParam = 0;
    QString Extra1, Extra2;
};
struct NodeDefRec {
    int32_t Number = 0;
    QString Name;
    int32_t Direction = 0, Vector = 0, Signal = 0;
    QString Text6;
    int32_t UserDefined = 0;
    QString Text8;
};
struct ParamDefRec {
    int32_t Number = 0, Type = 0, Class = 0;
    QString Name, Text5, Keyword, Unit;
    int32_t Int8 = 0, Int9 = 0;
    double Value = 0;
};
struct FunctionRec {
    QString Name, Description;
    int32_t Int4 = 0, ParamCount = 0, FirstParam = 0;
};
struct FunctionParamRec {
    QString Name, Text2, Text3;
};
struct ModelKindRec {
    QString Name, Text2, Key3, Text5;
    int32_t ParamCount = 0, FirstParam = 0;
    QString Text6;
};
struct ModelParamRec {
    int32_t Number = 0, Type = 0, Class = 0;
    QString Name, Text5, Keyword, Unit;
    int32_t Int8 = 0, Int9 = 0, Int10 = 0;
};
struct OptionRec {
    QString Name, Keyword, Type, Choice1, Choice2;
};
struct ModifierRec {
    QString Name, Description;
};

// The tables, 0-based vectors; the First* fields are 1-based rows as the profiles number them, so row r of a
// table is element r - 1 (use `row`).
struct Profiles {
    std::vector<ElementKindRec> ElementKinds;
    std::vector<NodeDefRec> ElementNodeDefs;
    std::vector<ParamDefRec> ElementParamDefs;
    std::vector<FunctionRec> SourceFunctions;
    std::vector<FunctionParamRec> FunctionParamDefs;
    std::vector<ModelKindRec> ModelKinds;
    std::vector<ModelParamRec> ModelParamDefs;
    std::vector<OptionRec> SimOptions;
    std::vector<ModifierRec> NodeModifiers;
};

// Row r (from 1) of a table, nullptr outside it.
template <class T>
const T* row(const std::vector<T>& table, int32_t r) {
    return r >= 1 && static_cast<size_t>(r) <= table.size() ? &table[static_cast<size_t>(r - 1)] : nullptr;
}

// Why a reader failed: `code` is the kernel error code of the profile (120 elements, 121 functions, 122
// models, 123 options, 124 modifiers) with `message` its text number and `detail` the offending line as read;
// or `code` 0 with `message` 99365 ("Can't read file: ", `detail` the path) when the file cannot be opened,
// or 0 with `message` 0 when a line cannot be read (`detail` says why, e.g. a record promising more lines
// than the file holds).
struct ProfileError {
    int32_t code = 0;
    int32_t message = 0;
    QString detail;
};

// status 0 read, 1 failed (`error` filled when given). Each reader first empties its own tables, so a second
// reading replaces the first; on failure the tables keep what was read before the failing line.
OXL_SPICEMODELS_EXPORT void ParseElementProfile(int32_t& status, const QString& path, Profiles& tables,
                                                ProfileError* error = nullptr);
OXL_SPICEMODELS_EXPORT void ParseFunctionProfile(int32_t& status, const QString& path, Profiles& tables,
                                                 ProfileError* error = nullptr);
OXL_SPICEMODELS_EXPORT void ParseModelProfile(int32_t& status, const QString& path, Profiles& tables,
                                              ProfileError* error = nullptr);
OXL_SPICEMODELS_EXPORT void ParseOptionProfile(int32_t& status, const QString& path, Profiles& tables,
                                               ProfileError* error = nullptr);
OXL_SPICEMODELS_EXPORT void ParseModifierProfile(int32_t& status, const QString& path, Profiles& tables,
                                                 ProfileError* error = nullptr);

// The five readers in the window's order on the files of `folder`; stops at the first failure.
OXL_SPICEMODELS_EXPORT void ParseAllProfiles(int32_t& status, const QString& folder, Profiles& tables,
                                             ProfileError* error = nullptr);

// The profile line splitter: fields at every ",", no quoting, texts kept as written; a trailing "," gives an
// empty last field.
OXL_SPICEMODELS_EXPORT std::vector<QString> SplitProfileFields(const QString& line);
// A whole-number field: the number the text reads as, to the nearest 32-bit whole number (halves to even);
// empty or not a number: 0; beyond the range: the nearest end of the range.
OXL_SPICEMODELS_EXPORT int32_t ProfileWhole(const QString& field);

// First model kind whose trimmed name and Key3 (family) equal the keys, letter case ignored when `anyCase`;
// its row from 1, 0 when none.
OXL_SPICEMODELS_EXPORT int32_t FindModelKindRow(const Profiles& tables, const QString& name,
                                                const QString& family, bool anyCase);

}  // namespace oxl::spicemodels
