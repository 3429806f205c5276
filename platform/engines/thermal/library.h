#pragma once
// Thermal part libraries "*.TAL": 8-bit text, first line "OXTAL 1", then one part per line
// "<name>,<package code>,<min W>,<max W>,<Rjc>,<Rca>"; "#" starts a comment line.
#include <QString>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engines/thermal/oxlthm2k.h"

namespace oxl::thm::detail {

inline constexpr int kMaxPartName = 15;
// A library of a million parts stays far below the first bound; a part line is never near the second.
inline constexpr qint64 kMaxLibraryBytes = qint64(64) << 20;
inline constexpr qsizetype kMaxLineBytes = 4096;

// The parts of one library in file order; nothing when the file cannot be read or is no thermal library
// (why, when given, names the file and the reason when it could not be read or is damaged). Only a regular
// file of at most kMaxLibraryBytes is read; a line longer than kMaxLineBytes makes the file damaged. Comment,
// empty, short and unreadable lines are skipped.
std::optional<std::vector<ThermalDeviceRecord>> ReadThermalLibrary(const QString& path,
                                                                   std::string* why = nullptr);
// The first part whose name matches (letter case ignored).
std::optional<ThermalDeviceRecord> FindDevice(const std::vector<ThermalDeviceRecord>& parts,
                                              std::string_view name);
// Every "*.TAL" of the folder, in file-name order.
std::vector<QString> ThermalLibraries(const QString& folder);

}  // namespace oxl::thm::detail
