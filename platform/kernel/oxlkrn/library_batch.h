#pragma once
// A batch of changes to a library opened for change (E_OpenLibrary mode -1): the writes and deletions between
// E_BeginLibBatch and E_EndLibBatch (or E_CloseLibrary) go to the file in one rewrite, which returns 0 when
// that write fails and leaves the file as it was. Reads through the handle meanwhile see the library as last
// written. For writers of many objects, which would otherwise rewrite the whole file for each one.
#include <cstdint>

#include "oxlkrn/kernel.h"

OXLKRN_EXPORT int32_t E_BeginLibBatch(int32_t library);
OXLKRN_EXPORT int32_t E_EndLibBatch(int32_t library);
