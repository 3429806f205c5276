#pragma once
// The window's design context: current design, hierarchy and page, the caption, the page outline's frame,
// the hierarchy's special symbols and the kernel tables the module copies.
#include <QString>

#include "o2kspced_export.h"
#include "spice/data/module.h"

namespace oxl::shared {
class ModuleContext;
}

namespace oxl::spice {

// The window caption for a hierarchy: "Oxlen 2000 - OxSpice Simulator (hier: NAME)".
O2KSPCED_EXPORT QString HierarchyCaption(shared::ModuleContext& ctx, const QString& hierName);
// Reads design, hierarchy and page into the module, sets PageOutlineBranch and makes the special
// symbols. db receives DB_DataBase(); false (and nothing changed) when no design is open: the caller
// reports code 100 and closes.
O2KSPCED_EXPORT bool LoadDesignContext(SpiceModule& m, int32_t& db);
// "@COPPAR", "@DESNOTES", "@PGENOTES", "@AGAPMSK" of the current hierarchy and page. Without a design
// circuit (DB_CurHier() < 1, the simulator's flat circuit) no symbol is made and all four stay 0.
O2KSPCED_EXPORT void CreateSpecialSymbols(SpiceModule& m);
// The frame of the page outline; all zero and not valid when it has no lines.
O2KSPCED_EXPORT void GetBranchFrame(SpiceModule& m);
// Copies the kernel's system tables; index entries outside their table select the first entry.
O2KSPCED_EXPORT void LoadKernelTables(SpiceModule& m);
O2KSPCED_EXPORT void InitServerPath(SpiceModule& m);
// The kernel's 8-bit text as a text ("" for none).
O2KSPCED_EXPORT QString KernelText(const char* text);

}  // namespace oxl::spice
