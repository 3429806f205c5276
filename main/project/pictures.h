#pragma once
// Pictures placed in a design: the project's one picture array holds every circuit's and page's pictures,
// each naming its page and circuit.
#include <cstdint>

#include "oxlen_main_export.h"

namespace oxl::main {

// Removes every picture of the circuit.
OXLEN_MAIN_EXPORT void DeleteCircuitPictures(int32_t circuitId);
// Removes every picture of that page of that circuit (page ids repeat from circuit to circuit).
OXLEN_MAIN_EXPORT void DeletePagePictures(int32_t circuitId, int32_t pageId);

}  // namespace oxl::main
