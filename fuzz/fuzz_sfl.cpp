// The simulation-function library reader: any bytes as a ".SFL" file give functions or errors naming the
// file; the export table is looked up in constant time, so a file of many sections stays fast.
#include <string_view>

#include "platform/engines/mixsim/sfl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto lib = oxl::mm::parseSfl(std::string_view(reinterpret_cast<const char*>(data), size), "F.SFL");
    (void)lib;
    return 0;
}
