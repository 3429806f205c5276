#pragma once
// The upgrade of a project database of the older release, run by the open action after the password
// check: thermal records of the parts, the EM records of nets and nodes moved onto the nets of every
// circuit, and parts for components that have none. Failures are named in the information box.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

#include "main/project/compaction.h"
#include "oxlen_main_export.h"

namespace oxl::shared {
class ModuleContext;
}

namespace oxl::main {

// A part as a thermal library describes it.
struct ThermalDevice {
    uint8_t PackageCode = 0;
    double MinPower = 0, MaxPower = 0, Rjc = 0, Rca = 0;
};
// Searches one thermal library file (full path) for the part: 1 found (the device filled), anything
// else not found. Empty: no thermal engine, no thermal library is searched.
using ThermalLibrarySearch = std::function<int(const QString& path, const QString& partName, ThermalDevice&)>;

// The 40-byte "$PART_THERMO" record of a part.
OXLEN_MAIN_EXPORT QByteArray ThermalRecordBytes(const ThermalDevice& device);
// Replaces the part's "$PART_THERMO" by the bytes; false when it could not be written completely.
OXLEN_MAIN_EXPORT bool WritePartThermo(int32_t partId, const QByteArray& bytes);

// The two-digit circuit code of the EM file names: the last two characters of "00" & id.
OXLEN_MAIN_EXPORT QString CircuitCode(int32_t circuitId);

// Each step reports its failures (one name a line); an empty list when there are none.
// Step 1: every part gets "$PART_THERMO" from the same-named part of the part libraries or, failing that,
// from the first thermal library ("*.TAL" of the library folder, by name) that knows it.
OXLEN_MAIN_EXPORT QStringList UpgradePartThermalData(const LibrarySearch& search,
                                                     const ThermalLibrarySearch& thermal);
OXLEN_MAIN_EXPORT void WriteThermalRecordFromLibrary(int32_t& status, int32_t partId, const QString& name,
                                                     const QString& libDir,
                                                     const ThermalLibrarySearch& thermal);
// Steps 2 and 3, for every circuit under its own code.
OXLEN_MAIN_EXPORT QStringList MoveNetEMRecords();
OXLEN_MAIN_EXPORT QStringList MoveNodeEMRecords();
// Step 4: layout components get "PKG_" & package, schematic components "SMB_" & symbol (made when
// missing); the circuit hook symbol "$&@HOOK" gets none.
OXLEN_MAIN_EXPORT void UpgradeComponentParts();

// The four steps and their reports in the information box (the thermal report replaces its text, the
// EM reports are appended).
OXLEN_MAIN_EXPORT void UpgradeOlderDatabase(shared::ModuleContext& ctx, const LibrarySearch& search,
                                            const ThermalLibrarySearch& thermal);
// mode "UP" appends a line to the information box's text; any other mode replaces it.
OXLEN_MAIN_EXPORT void ShowInfoBoxText(shared::ModuleContext& ctx, const QString& text, const QString& mode);

}  // namespace oxl::main
