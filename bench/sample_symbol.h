// The symbols of the sample symbol library the SPICE benchmarks build their designs from.
#pragma once

#include <cstdint>
#include <string>

#include "oxlkrn/kernel.h"

namespace oxl::bench {

// A symbol of "SAMPLE.SYMBOL" in the template library folder (OXL_TEMPLATE_LIB), loaded into the open design;
// 0 when the library or the symbol cannot be read.
inline int32_t loadSampleSymbol(const char* name) {
    const std::string path = std::string(OXL_TEMPLATE_LIB) + "/SAMPLE.SYMBOL";
    const int32_t lib = E_OpenLibrary(path.c_str(), "OxlenSLL20", 0);
    if (lib <= 0) return 0;
    const int32_t entry = E_OpenLibToRead(lib, name);
    const int32_t id = entry > 0 ? S_LoadSymbol(0, entry) : 0;
    E_CloseLibrary(lib);
    return id;
}

}  // namespace oxl::bench
