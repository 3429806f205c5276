#pragma once
// The module's busy test and the deletion of a part from a part library file.
#include <QString>
#include <cstdint>

#include "o2kbrwsr_export.h"

namespace oxl::browser {

struct BrowserState;

// The module state slot of the key reports it busy: one of its three numbers is not 0. An empty or missing
// slot is not busy.
O2KBRWSR_EXPORT bool IsModuleBusy(BrowserState& s, const QString& key);
// failed 0 only when the kernel deleted the part and wrote the library file.
O2KBRWSR_EXPORT void DeleteFromPartLibrary(int32_t& failed, const QString& path, const QString& name);

}  // namespace oxl::browser
