#pragma once
// Hooks for the engine's own tests; the program never calls them.
#include <functional>

#include "oxlthm2k_export.h"

namespace oxl::thm::testing {

// Replaces the board temperatures of the last result by f(x, y) at each cell centre (design units, °C)
// and recomputes the range and the colour scale; false when there is no result.
OXLTHM2K_EXPORT bool OverrideField(const std::function<double(double x, double y)>& f);

}  // namespace oxl::thm::testing
