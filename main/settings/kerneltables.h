#pragma once
// Transfer of the settings store into and out of the kernel's numbered system tables and text size table.
// Plain byte copies in the layouts every module reads; a get is the inverse of its put, except that table 19
// is only put.
#include <cstdint>

#include "main/settings/settingsstore.h"
#include "oxlen_main_export.h"

namespace oxl::main {

OXLEN_MAIN_EXPORT void GetColourTable(SettingsStore& s);
OXLEN_MAIN_EXPORT void GetCategoryColours(SettingsStore& s);
// list: 0 schematic, 1 layout
OXLEN_MAIN_EXPORT void PutCategoryColours(const SettingsStore& s, int32_t list);
OXLEN_MAIN_EXPORT void CopyCategoryColours(SettingsStore& s, int32_t list);
OXLEN_MAIN_EXPORT void GetLayerNames(SettingsStore& s);
OXLEN_MAIN_EXPORT void PutLayerNames(const SettingsStore& s);
// layer 0-31; state 1 sets the layer's enable bit, any other value clears it
OXLEN_MAIN_EXPORT void GetGridTables(SettingsStore& s);
OXLEN_MAIN_EXPORT void PutGridTables(const SettingsStore& s);
OXLEN_MAIN_EXPORT void GetSizeTables(SettingsStore& s);
OXLEN_MAIN_EXPORT void PutSizeTables(const SettingsStore& s);
OXLEN_MAIN_EXPORT void GetTextSizeTable(SettingsStore& s);
OXLEN_MAIN_EXPORT void PutTextSizeTable(const SettingsStore& s);
OXLEN_MAIN_EXPORT void SetProjectChanged(int32_t value);
// The automatic help flag at byte 2044 of table 12.
OXLEN_MAIN_EXPORT void PutAutoHelpFlag(int32_t flag);

}  // namespace oxl::main
