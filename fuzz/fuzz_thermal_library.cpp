// The thermal library reader: any bytes as a ".TAL" file are read or refused, and a part looked up in what
// was read; nothing crashes, hangs or takes more than the file's size in memory.
#include <string>

#include "fuzz/fuzz_file.h"
#include "platform/engines/thermal/oxlthm2k.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = oxl::fuzz::writeInput("L.TAL", data, size);
    if (oxl::thm::THM_L_LibrarySelect(path) == 0) {
        oxl::thm::ThermalDeviceRecord rec;
        oxl::thm::THM_L_DeviceSearch("R1K", rec);
    }
    oxl::thm::THM_L_LibraryFree();
    return 0;
}
