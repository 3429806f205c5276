#pragma once
// The options dialog's preview symbols: one symbol loaded from a symbol library into the open project under
// a fixed id, and drawn at a placement.
#include <QString>
#include <cstdint>

#include "oxlen_main_export.h"

namespace oxl::main {

// Loads the named symbol of the library file under id, replacing a symbol loaded before under it.
// errorFlag: 0 loaded, 1 not (the library could not be opened, the symbol is not in it, or the load failed).
OXLEN_MAIN_EXPORT void LoadPreviewSymbol(int32_t& errorFlag, int32_t& id, const QString& libraryPath,
                                         const QString& symbolName);
// Sets the kernel's component placement to the four values and draws the symbol with the mode.
OXLEN_MAIN_EXPORT void DrawPreviewSymbol(int32_t dc, int32_t id, int32_t x, int32_t y, int32_t angle,
                                         int32_t mirror, int32_t mode);

}  // namespace oxl::main
