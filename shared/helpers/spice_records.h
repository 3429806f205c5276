#pragma once
// Moving SPICE records of the older layout (named files of the database, the circuit's two-digit code and
// the component number in the name) to the files of their owners, and deleting a component's records.
#include <QString>
#include <QStringList>
#include <cstdint>

#include "oxlshared_export.h"

namespace oxl::shared {

// The record name of a kind (1 to 24) and sub-kind: kind 10 "!SIC" / "!SVG", kind 15 the analysis code
// followed by "!SRSVE" / "!SRPRN" / "!SRPLT" ("TN!SRPRN"); "" for kinds and sub-kinds outside the table.
OXLSHARED_EXPORT QString SpiceRecordName(int32_t kind, int32_t index, const QString& analysisText);
// Kinds whose owner is a schematic component (the index is the component number).
OXLSHARED_EXPORT bool IsComponentSpiceRecord(int32_t kind);
// The last two characters of "00" and the circuit number: 5 and 105 both give "05".
OXLSHARED_EXPORT QString OldCircuitCode(int32_t circuit);
// The older layout's name of a circuit record ("!SANTN05") or component record ("!SEP0512"); "" when the
// two-digit code would not name the circuit alone (circuits outside 1 to 99).
OXLSHARED_EXPORT QString OldSpiceRecordName(const QString& record, int32_t circuit);
OXLSHARED_EXPORT QString OldSpiceRecordName(const QString& record, int32_t circuit, int32_t component);
// The component records, in their order of deletion: "!SEX", "!SFN", "!SEP", "!SMP", "!SNM", "!SPOLY",
// "!SFILE", "!MSTRING".
OXLSHARED_EXPORT QStringList ComponentSpiceRecords();

enum class MigrateResult {
    Nothing,  // kind outside the table, or no record of the older layout
    Moved,    // copied to the owner, checked, and the old record deleted
    Refused,  // the old name would be ambiguous: nothing touched
    Failed,   // no owner, the new record could not be made or the copy did not match: the old record stays
};

// Moves the record of the kind from the database's file map to its owner (the current circuit, or the
// component `index`) the first time it is read. The old record is deleted only after its copy has been
// read back equal.
OXLSHARED_EXPORT MigrateResult MigrateSpiceFile(int32_t kind, int32_t index, const QString& analysisText);
// Copies every byte of database file `sourceFile` into file `targetFile` of `owner`, leaves the target at
// position 0 and returns whether the target now holds exactly the source's bytes.
OXLSHARED_EXPORT bool CopyFileData(int32_t sourceFile, int32_t owner, int32_t targetFile);
// Deletes the component's records of the older layout (of that circuit), then those on the component.
OXLSHARED_EXPORT void DeleteSpiceStringFiles(int32_t component, int32_t circuit);
// Deletes the records from the component's own file map (current circuit; the circuit is not used).
OXLSHARED_EXPORT void DeleteCompSpiceStrings(int32_t component, int32_t circuit);

}  // namespace oxl::shared
