// The sub-circuit index and the ".SBC" header reader: any bytes as "SUBCIR.IDX" (first byte even) or as a
// sub-circuit file (odd) are read, skipped as damaged or rebuilt; never an exception out of the reader.
#include <filesystem>
#include <string>
#include <vector>

#include <QString>
#include <QStringList>

#include "fuzz/fuzz_file.h"
#include "shared/spicedata/subindex.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const bool index = (data[0] & 1) == 0;
    const std::string folder = oxl::fuzz::scratchFolder();
    std::error_code ignored;
    std::filesystem::remove(folder + "/SUBCIR.IDX", ignored);
    std::filesystem::remove(folder + "/X.SBC", ignored);
    oxl::fuzz::writeInput(index ? "SUBCIR.IDX" : "X.SBC", data + 1, size - 1);
    std::vector<oxl::spicedata::SubcircuitIndexRec> records;
    QStringList damaged;
    int32_t status = 0;
    oxl::spicedata::BuildSubcircuitIndex(status, QString::fromStdString(folder), false, records, nullptr,
                                         &damaged);
    return 0;
}
