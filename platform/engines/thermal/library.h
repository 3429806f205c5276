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

// The parts of one library in file order; nothing when the file cannot be read or is damaged: empty, without
// the "OXTAL 1" signature, or with a line longer than kMaxLineBytes (why, when given, names the file and the
// reason). Only a regular file of at most kMaxLibraryBytes is read. Comment and empty lines are skipped; so
// are lines that are no part record, and the first of them is named in damage, when given.
std::optional<std::vector<ThermalDeviceRecord>> ReadThermalLibrary(const QString& path,
                                                                   std::string* why = nullptr,
                                                                   std::string* damage = nullptr);
// The first part whose name matches (letter case ignored).
std::optional<ThermalDeviceRecord> FindDevice(const std::vector<ThermalDeviceRecord>& parts,
                                              std::string_view name);
// Every "*.TAL" of the folder, in file-name order.
std::vector<QString> ThermalLibraries(const QString& folder);

}  // namespace oxl::thm::detail
