#pragma once
// The schematic quantities of the whole project that the project properties window changes: bus and
// wire widths (kernel system tables 13, 14 and 19), the outline width of every placed symbol and the
// stroke width of component texts by role.
#include <QStringList>
#include <array>
#include <cstdint>

#include "oxlen_main_export.h"

namespace oxl::main {

// Quantities 1 bus width, 2 wire width, 3 symbol outline, 4 symbol text, 5 pinout text, 6 component
// description, 7 component name (index 0 unused).
struct OXLEN_MAIN_EXPORT DiagramChange {
    int Mode = 0;                    // 0 Dimension: the values; 1 Percentage: the factors
    std::array<int32_t, 8> Value{};  // design units
    std::array<double, 8> Factor{};  // 1.0 = unchanged
    std::array<bool, 8> Change{};    // only checked quantities are applied
};

// The quantity of a component text by its role bits (attribute AND 30): 2 name, 4 description, 8 symbol
// text, anything else pinout text.
OXLEN_MAIN_EXPORT int TextQuantity(int32_t attribute);

// Applies the checked quantities. Bus and wire widths go into the tables (in Percentage mode from the
// tables' present values). Each symbol placed by a schematic component of any circuit gets its outline
// width once, however often it is placed; a component text of a checked role gets its stroke width in
// place (its gap, style bytes and link stay); unchecked texts are not touched. The current circuit is
// current again afterwards. Returns what the kernel refused, one line each.
OXLEN_MAIN_EXPORT QStringList ApplyDiagramChange(const DiagramChange& change);

}  // namespace oxl::main
