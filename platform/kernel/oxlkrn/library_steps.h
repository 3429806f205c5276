#pragma once
// A library's object information read in steps, from entry `start` on (0 first), so that a caller reading a
// large library lets its window breathe between the steps. The file is read and checked once while it stays
// unchanged. The count of entries taken; 0 past the last entry or on failure.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "oxlkrn/records.h"
#include "oxlkrn_export.h"

// What E_GetPartInfo gives of each entry as name and Text2, appended to `names` and `texts` one after the
// other, with per entry where its name ends in names and its text in texts (two values an entry): no record
// per entry, for a caller that keeps them laid end to end. Fails when either already holds 2 GB (the
// offsets of one more file's texts then still fit in 32 bits).
// With `wanted`, only the entries whose name it accepts have their part block read: the others get an empty
// text, and `read` one byte per entry, 1 for a block read and 0 for one left unread (a search by name reads
// the blocks of the names it lists only).
struct KPartNameFilter {
    bool (*accepts)(const void* context, std::string_view name) = nullptr;
    const void* context = nullptr;
};
OXLKRN_EXPORT int32_t E_GetPartTextsFrom(const char* path, int32_t start, int32_t count, std::string& names,
                                         std::string& texts, std::vector<uint32_t>& ends,
                                         const KPartNameFilter* wanted = nullptr,
                                         std::string* read = nullptr);
// E_GetSymbolInfo from entry `start` on.
OXLKRN_EXPORT int32_t E_GetSymbolInfoFrom(const char* path, int32_t start, int32_t count,
                                          KLibObjectInfo* first);
