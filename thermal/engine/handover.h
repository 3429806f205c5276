#pragma once
// Board hand-over: every layout component whose part carries thermal data gets its own thermal record
// "$PART_THERMO_LC" (from "$PART_THERMO" or from the older "THERMO_A/B/C"), then the engine loads the
// board and its analysis parameters.
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "o2ktherm_export.h"
#include "platform/engines/thermal/oxlthm2k.h"
#include "shared/module_context.h"
#include "thermal/engine/state.h"

namespace oxl::thermal {

// "$PART_THERMO" of a part, 40 bytes.
struct PartThermalRecord {
    int32_t flags = 0;  // bit 0: the part has thermal data
    uint8_t packageCode = 0;
    double minPower = 0, maxPower = 0, rjc = 0, rca = 0;
};
O2KTHERM_EXPORT std::optional<PartThermalRecord> DecodePartThermalRecord(std::span<const uint8_t> bytes);

// Name list: entry 0 stays empty, names are appended from entry 1 on.
O2KTHERM_EXPORT void AppendName(QStringList& names, const QString& name);

O2KTHERM_EXPORT void InitComponentThermalRecord(const PartThermalRecord& part, thm::ComponentRecordLC& comp);

// status: 0 completed, 1 stopped on an unreadable layout component. Names of components whose record could
// not be stored, and of older thermal objects that are truncated, are appended to names.
O2KTHERM_EXPORT void CollectThermalRecords(shared::ModuleContext& ctx, ThermalModuleState& st,
                                           int32_t& status, QStringList& names);

// True when the engine holds the board.
O2KTHERM_EXPORT bool LoadBoardIntoEngine(shared::ModuleContext& ctx, ThermalModuleState& st);

}  // namespace oxl::thermal
