#pragma once
// The window's design context: current design, hierarchy and page, the caption, the page outline's frame,
// the hierarchy's special symbols and the kernel tables the module copies.
#include <QString>

#include "oxlfamily_export.h"
#include "shared/family/family_module.h"

namespace oxl::shared {

class ModuleContext;

// Reads design, hierarchy and page into the module, sets PageOutlineBranch and makes the special
// symbols. db receives DB_DataBase(); false (and nothing changed) when no design is open: the caller
// reports code 100 and closes.
OXLFAMILY_EXPORT bool LoadDesignContext(FamilyModule& m, int32_t& db);
// "@COPPAR", "@DESNOTES", "@PGENOTES", "@AGAPMSK" of the current hierarchy and page. Without a design
// circuit (DB_CurHier() < 1, the simulator's flat circuit) no symbol is made and all four stay 0.
OXLFAMILY_EXPORT void CreateSpecialSymbols(FamilyModule& m);
// The frame of the page outline; all zero and not valid when it has no lines.
OXLFAMILY_EXPORT void GetBranchFrame(FamilyModule& m);
// Copies the kernel's system tables; index entries outside their table select the first entry.
OXLFAMILY_EXPORT void LoadKernelTables(FamilyModule& m);
OXLFAMILY_EXPORT void InitServerPath(FamilyModule& m);
// The kernel's 8-bit text as a text ("" for none).
OXLFAMILY_EXPORT QString KernelText(const char* text);

}  // namespace oxl::shared
