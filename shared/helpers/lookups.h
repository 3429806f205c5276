#pragma once
// Design objects of the open project found by name, with the suite's status flag (0 found, 1 not found),
// and the library search lists of the settings file. Names go to the kernel as given (8-bit, not trimmed,
// case kept): the kernel's exact comparison decides.
#include <QString>
#include <cstdint>

#include "oxlshared_export.h"

namespace oxl::shared {

class ModuleContext;

// view 1: the layout component map; any other view: the schematic component map.
OXLSHARED_EXPORT void FindComponentByName(int32_t& status, int32_t view, int32_t& id, const QString& name);
// The first part of the name in map order with a positive id.
OXLSHARED_EXPORT void FindDeviceByName(int32_t& status, int32_t& id, const QString& name);
// kind 0 schematic symbols, 1 packages, any other kind every symbol; the first in map order with a positive
// id.
OXLSHARED_EXPORT void FindSymbolByName(int32_t& status, int32_t kind, int32_t& id, const QString& name);
OXLSHARED_EXPORT void FindBusByName(int32_t& status, int32_t& id, const QString& name);
OXLSHARED_EXPORT void FindNetByName(int32_t& status, int32_t& id, const QString& name);

// Reads the settings sections "DEVLIBS", "SCHLIBS" and "LAYLIBS" (keys "1", "2", ... up to the first empty
// value) into the context's library lists.
OXLSHARED_EXPORT void LoadLibraryLists(ModuleContext& ctx);

// The most keys read from one section: a settings store that never answers empty cannot hold the read.
inline constexpr int MaxLibraryListKeys = 999;

}  // namespace oxl::shared
