#pragma once
// SPICE models as symbols of an "OxlenSLL20" library ("*.SPARAM"): a model becomes the scratch symbol -98,
// whose text items (mask 32) carry the model kind (link 0), description (1), parameters (2), state file (3)
// and string parameters (4) as comma-separated texts; the library code stores and loads that symbol like any
// other.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "oxl_spicemodels_export.h"
#include "platform/engines/spice/models/profiles.h"

namespace oxl::spicemodels {

// The symbol slot every model operation works on.
constexpr int32_t kModelSymbolId = -98;
// The signature of model libraries.
inline constexpr const char* kModelLibrarySignature = "OxlenSLL20";

// A model kind as a component resolves it (fields in stored order).
struct ModelRecord {
    QString TypeName, Family, KindText, Library;
    int32_t ParamCount = 0, FirstParam = 0;
    QString FileName;
};

// One row of a component's parameter values (instance, model or function); `Attr8` and `Attr36` are the two
// row attributes copied from the parameter definition and stored unchanged.
struct ParamValueRow {
    int32_t DefIndex = 0, Mark = 0, Attr8 = 0;
    QString Name;  // at most 20 characters
    int32_t Type = 0, Attr36 = 0, VectorIndex = 0, InVector = 0;
    double Value = 0;
};

// A string parameter of a model.
struct MStringEntry {
    QString Name;  // at most 20 characters
    QString Text;  // at most 100 characters
};

// The state file of a model with a file parameter.
struct StateFileRecord {
    int32_t Reserved = 0;
    QString StateFile;  // at most 60 characters
};

// The Mark that writes a parameter even when its value is 0.
constexpr int32_t kMarkAlwaysWrite = 77;
// The Type of the count row of a vector parameter (never stored).
constexpr int32_t kVectorCountRow = -8;

// The ModelRecord of model kind row `kindRow` (from 1) of the tables, its texts trimmed.
OXL_SPICEMODELS_EXPORT ModelRecord ModelRecordOf(const Profiles& tables, int32_t kindRow);

// The rows a model's definitions give, values 0: one per plain parameter; per vector parameter a count row
// (Type -8, Value the default element count) and that many element rows.
OXL_SPICEMODELS_EXPORT std::vector<ParamValueRow> BuildModelRows(const Profiles& tables,
                                                                 const ModelRecord& model);

// Puts a stored value into the rows: the first row whose trimmed name equals `name` (letter case ignored);
// a vector grows when `vectorIndex` exceeds its element count. False when no row has that name.
OXL_SPICEMODELS_EXPORT bool MatchModelValue(std::vector<ParamValueRow>& rows, const Profiles& tables,
                                            const QString& name, int32_t vectorIndex, double value,
                                            int32_t mark);

// The link-2 text of a row: name, value, vector index, in-vector flag and mark joined by ",".
OXL_SPICEMODELS_EXPORT QString ParamRowText(const ParamValueRow& row);
// Whether a row is written into a model symbol.
OXL_SPICEMODELS_EXPORT bool IsStoredModelRow(const ParamValueRow& row);

// Builds symbol -98 (named `modelName`) from the model data. status 0 built; 1 not built, and then no symbol
// -98 is left.
OXL_SPICEMODELS_EXPORT void CreateModelSymbol(int32_t& status, const QString& description,
                                              const QString& modelName, const ModelRecord& model,
                                              const std::vector<ParamValueRow>& rows,
                                              const StateFileRecord& stateFile,
                                              const std::vector<MStringEntry>& strings);

// Reads symbol -98 into the model data. status 0 the model kind was found in the tables, 1 not (then only the
// description is taken). With `loadAll` 0 only the description and model kind are taken (the string list is
// emptied and the state file blanked all the same).
OXL_SPICEMODELS_EXPORT void LoadLibraryModel(int32_t& status, int32_t loadAll, const Profiles& tables,
                                             QString& description, ModelRecord& model,
                                             std::vector<ParamValueRow>& rows, StateFileRecord& stateFile,
                                             std::vector<MStringEntry>& strings);

// The first library of `files` (names in `folder`, in list order) that holds an object named `modelName`.
// status 0 found (index from 0), 1 in none; a library that cannot be opened is skipped.
OXL_SPICEMODELS_EXPORT void FindModelInLibraries(int32_t& status, const QString& folder,
                                                 const QStringList& files, const QString& modelName,
                                                 int32_t& index);

// Library file helpers over symbol -98. Store: replaces an object of the same name; the library is created
// when missing. Load: the named object into symbol -98. Both true on success.
OXL_SPICEMODELS_EXPORT bool SaveModelSymbol(const QString& libraryPath, const QString& modelName);
OXL_SPICEMODELS_EXPORT bool LoadModelSymbol(const QString& libraryPath, const QString& modelName);
// Removes symbol -98 from the design's symbols when it exists.
OXL_SPICEMODELS_EXPORT void DeleteModelSymbol();

// A whole model from a library file, in one call (for the engines): loads the named object and reads it with
// load-all 1, then removes symbol -98 again. status 0 loaded; 1 the library or the model cannot be read or
// its kind is not in the tables.
struct LibraryModel {
    QString Description;
    ModelRecord Model;
    std::vector<ParamValueRow> Rows;
    StateFileRecord StateFile;
    std::vector<MStringEntry> Strings;
};
OXL_SPICEMODELS_EXPORT void ReadLibraryModel(int32_t& status, const QString& libraryPath,
                                             const QString& modelName, const Profiles& tables,
                                             LibraryModel& out);
// And the reverse: builds symbol -98 from `model` and stores it as `modelName`, then removes the symbol.
OXL_SPICEMODELS_EXPORT void WriteLibraryModel(int32_t& status, const QString& libraryPath,
                                              const QString& modelName, const LibraryModel& model);

}  // namespace oxl::spicemodels
