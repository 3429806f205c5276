#pragma once
// Removal of design objects from the open project that keeps the database consistent: components with
// their wire ends, nodes and emptied nets; the link of a gate to its layout component; layout components
// with their trace ends; branches and traces with what only they used; unused nets, buses and symbols.
#include <QString>
#include <cstdint>

#include "oxlen_main_export.h"
#include "oxlkrn/records.h"

namespace oxl::shared {
class ModuleContext;
}

namespace oxl::main {

OXLEN_MAIN_EXPORT bool DeleteNetIfUnused(int32_t net);  // true when it was deleted
OXLEN_MAIN_EXPORT bool DeleteBusIfUnused(int32_t bus);
OXLEN_MAIN_EXPORT void RenumberBusMemberTexts(int32_t bus);
OXLEN_MAIN_EXPORT void DeleteBranch(int32_t branch);
OXLEN_MAIN_EXPORT void UpdateBusJunctions(int32_t bus);
OXLEN_MAIN_EXPORT void CutBranchRecords(int32_t component, int32_t flag, int32_t mask);
OXLEN_MAIN_EXPORT void DeleteMarkedNodes(int32_t view, int32_t component, int32_t flag, int32_t mask);
// circuitId: the circuit whose old SPICE records of the component are removed.
OXLEN_MAIN_EXPORT void DeleteSchComponent(int32_t component, int32_t circuitId);
// status 0 and the name when the component reads; 1 otherwise.
OXLEN_MAIN_EXPORT void ReadComponentRecord(int32_t& status, int32_t component, KComponentRecord& record,
                                           QString& name);
OXLEN_MAIN_EXPORT void UnpackComponent(shared::ModuleContext& ctx, int32_t component,
                                       const KComponentRecord& record);
OXLEN_MAIN_EXPORT void DetachLayoutComponent(int32_t layout, int32_t mask);
OXLEN_MAIN_EXPORT void DeleteLayoutComponent(int32_t layout);
OXLEN_MAIN_EXPORT void CutTraceRecords(int32_t layout, int32_t flag, int32_t mask, int32_t statusMask);
OXLEN_MAIN_EXPORT void DeleteShortTrace(int32_t trace);
// used 1 when a component of the view uses the symbol (it stays); 0 when it was deleted.
OXLEN_MAIN_EXPORT int32_t DeleteSymbolIfUnused(int32_t view, int32_t symbol);
OXLEN_MAIN_EXPORT void NextFreeName(int32_t& status, int32_t map, const QString& prefix, QString& name);
// The page error box: 1 "Can't delete Page: ", 7 "Cant't assign number to Prefix: ", 10 "Error Loading
// Explorer Profile", any other code "Unknown Error".
OXLEN_MAIN_EXPORT void ShowPageError(shared::ModuleContext& ctx, int code, const QString& name,
                                     const QString& msgBoxTitle);

}  // namespace oxl::main
