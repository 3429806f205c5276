#pragma once
// The family's design context (shared/family) and the SPICE editor's caption.
#include <QString>

#include "o2kspced_export.h"
#include "shared/family/design_context.h"
#include "spice/data/module.h"

namespace oxl::spice {

using shared::CreateSpecialSymbols;
using shared::GetBranchFrame;
using shared::InitServerPath;
using shared::KernelText;
using shared::LoadDesignContext;
using shared::LoadKernelTables;

// The window caption for a hierarchy: "Oxlen 2000 - OxSpice Simulator (hier: NAME)".
O2KSPCED_EXPORT QString HierarchyCaption(shared::ModuleContext& ctx, const QString& hierName);

}  // namespace oxl::spice
