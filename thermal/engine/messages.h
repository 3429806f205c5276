#pragma once
// The thermal module's message table: every error the module reports goes through ShowThermalError.
#include <QString>
#include <cstdint>

#include "o2ktherm_export.h"
#include "shared/module_context.h"
#include "thermal/engine/state.h"

namespace oxl::thermal {

struct ThermalMessage {
    QString text;
    int icon = 0;  // 0 none, 16 critical, 48 exclamation
};

// The text and icon of a message code with the caller's text put in.
O2KTHERM_EXPORT ThermalMessage ThermalErrorMessage(shared::ModuleContext& ctx, int32_t code,
                                                   const QString& text);
// The box title: "Oxlen 2000 - " + module title + " (" + current function + ")".
O2KTHERM_EXPORT QString ThermalErrorTitle(shared::ModuleContext& ctx, const ThermalModuleState& st);
// Shows the message modally (system-modal, one OK button).
O2KTHERM_EXPORT void ShowThermalError(shared::ModuleContext& ctx, const ThermalModuleState& st, int32_t code,
                                      const QString& text);

}  // namespace oxl::thermal
