#pragma once
// The simulator's one message box for failed kernel operations and module checks: a code, the caller's item
// text and the module's fixed table of messages, titled "Oxlen 2000 - <module title> (<dialog caption>)".
#include <QString>

#include "o2ksim_export.h"
#include "shared/family/error_rows.h"

namespace oxl::shared {
class ModuleContext;
}

namespace oxl::mixsim {

struct SimModule;

// The row of a code; codes the table does not list give the "Unknown Error" row (critical, no item).
O2KSIM_EXPORT const shared::KernelErrorRow& SimKernelErrorRow(int code);
// The text of the box.
O2KSIM_EXPORT QString SimKernelErrorText(shared::ModuleContext& ctx, int code, const QString& item);
// "Oxlen 2000 - " + module title + " (" + dialog caption + ")".
O2KSIM_EXPORT QString SimKernelErrorCaption(const SimModule& m);
// The system-modal box with the row's icon and only the OK button.
O2KSIM_EXPORT void ShowSimKernelError(shared::ModuleContext& ctx, const SimModule& m, int code,
                                      const QString& item);

}  // namespace oxl::mixsim
