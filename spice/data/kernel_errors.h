#pragma once
// The module's one message box for failures of kernel operations and of its own record, profile, library
// and netlist work: a failure code, the caller's extra text, a fixed table of messages.
#include <QString>

#include "o2kspced_export.h"
#include "shared/family/error_rows.h"

namespace oxl::shared {
class ModuleContext;
}

namespace oxl::spice {

struct SpiceModule;

using shared::ErrorForm;
using shared::KernelErrorRow;

// The row of a code; codes not in the table give the "Unknown Error" row.
O2KSPCED_EXPORT const KernelErrorRow& KernelErrorRowOf(int code);
// The text the box shows.
O2KSPCED_EXPORT QString KernelErrorText(shared::ModuleContext& ctx, int code, const QString& text);
// The caption: "Oxlen 2000 - " + module title, " (", the function set caption ("" before a choice) and ")".
O2KSPCED_EXPORT QString KernelErrorCaption(const SpiceModule& m);
O2KSPCED_EXPORT void ShowKernelError(shared::ModuleContext& ctx, const SpiceModule& m, int code,
                                     const QString& text);

}  // namespace oxl::spice
