#pragma once
// Names of SPICE records of the older layout (named files of the database, the circuit's two-digit code and
// the component number in the name), and deleting a component's records in both layouts. The records are
// moved to their owners as they are read (spicedata::MigrateSpiceFile).
#include <QString>
#include <QStringList>
#include <cstdint>

#include "oxlshared_export.h"

namespace oxl::shared {

// The last two characters of "00" and the circuit number: 5 and 105 both give "05".
OXLSHARED_EXPORT QString OldCircuitCode(int32_t circuit);
// The older layout's name of a circuit record ("!SANTN05") or component record ("!SEP0512"); "" when the
// two-digit code would not name the circuit alone (circuits outside 1 to 99).
OXLSHARED_EXPORT QString OldSpiceRecordName(const QString& record, int32_t circuit);
OXLSHARED_EXPORT QString OldSpiceRecordName(const QString& record, int32_t circuit, int32_t component);
// The component records, in their order of deletion: "!SEX", "!SFN", "!SEP", "!SMP", "!SNM", "!SPOLY",
// "!SFILE", "!MSTRING".
OXLSHARED_EXPORT QStringList ComponentSpiceRecords();

// Deletes the component's records of the older layout (of that circuit), then those on the component.
OXLSHARED_EXPORT void DeleteSpiceStringFiles(int32_t component, int32_t circuit);
// Deletes the records from the component's own file map (current circuit; the circuit is not used).
OXLSHARED_EXPORT void DeleteCompSpiceStrings(int32_t component, int32_t circuit);

}  // namespace oxl::shared
