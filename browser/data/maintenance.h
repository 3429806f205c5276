#pragma once
// The module's busy test and the deletion of objects from the project and from a part library file.
#include <QString>
#include <cstdint>

#include "o2kbrwsr_export.h"

namespace oxl::browser {

struct BrowserState;

// The module state slot of the key reports it busy: one of its three numbers is not 0. An empty or missing
// slot is not busy.
O2KBRWSR_EXPORT bool IsModuleBusy(BrowserState& s, const QString& key);
// Deletes the project's part of that name, asking first when a component uses it. status 0 when it was
// deleted; 1 when there is none, the user declined or the kernel kept it.
O2KBRWSR_EXPORT void DeleteProjectPart(BrowserState& s, int32_t& status, const QString& name);
// kind 0 schematic symbol, 1 package; any other kind does nothing (status 1).
O2KBRWSR_EXPORT void DeleteProjectSymbol(BrowserState& s, int32_t& status, int32_t kind, const QString& name);
// failed 0 only when the kernel deleted the part and wrote the library file.
O2KBRWSR_EXPORT void DeleteFromPartLibrary(int32_t& failed, const QString& path, const QString& name);

}  // namespace oxl::browser
