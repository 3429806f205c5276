// The library reader: any bytes as a part or symbol library are refused or read; every entry is loaded into
// the database; nothing crashes or takes more memory than a small multiple of the file.
#include <string>

#include "fuzz/fuzz_file.h"
#include "oxlkrn/kernel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool created = [] {
        std::string circuit = "MAINHIER", page = "MAINPAGE";
        return DB_CreateDataBase("Open", circuit, page) != 0;
    }();
    if (!created || size < 1) return 0;
    // The first byte picks the kind, the rest is the file.
    const bool parts = data[0] & 1;
    const std::string path = oxl::fuzz::writeInput(parts ? "L.PART" : "L.SYMBOL", data + 1, size - 1);
    const int32_t lib = E_OpenLibrary(path.c_str(), parts ? "OxlenDLL20" : "OxlenSLL20", 0);
    if (!lib) return 0;
    for (int32_t i = 0; i < 64; ++i) {
        const char* name = E_GetLibDirName(lib, i);
        if (!name || !*name) break;
        const int32_t entry = E_OpenLibToRead(lib, name);
        if (!entry) continue;
        // Under one id, which each load replaces, so that the database does not grow from run to run.
        if (parts)
            D_LoadDevice(1, entry);
        else
            S_LoadSymbol(1, entry);
    }
    E_CloseLibrary(lib);
    return 0;
}
