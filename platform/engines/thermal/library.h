#pragma once
// Thermal part libraries "*.TAL": 8-bit text, first line "OXTAL 1", then one part per line
// "<name>,<package code>,<min W>,<max W>,<Rjc>,<Rca>"; "#" starts a comment line.
#include <QString>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/engines/thermal/oxlthm2k.h"

namespace oxl::thm::detail {

inline constexpr int kMaxPartName = 15;

// The parts of one library in file order; nothing when the file cannot be read or is no thermal library.
// Comment, empty, short and unreadable lines are skipped.
std::optional<std::vector<ThermalDeviceRecord>> ReadThermalLibrary(const QString& path);
// The first part whose name matches (letter case ignored).
std::optional<ThermalDeviceRecord> FindDevice(const std::vector<ThermalDeviceRecord>& parts,
                                              std::string_view name);
// Every "*.TAL" of the folder, in file-name order.
std::vector<QString> ThermalLibraries(const QString& folder);

}  // namespace oxl::thm::detail
