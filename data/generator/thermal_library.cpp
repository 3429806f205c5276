// The thermal part library of the sample parts.
#include "data/generator/thermal_library.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <locale>
#include <sstream>

#include "oxlkrn/kernel.h"

namespace oxl::data {

namespace {

// Reads a little-endian double whatever the byte order of the machine. Going from byte 7 down
// leaves byte 0 in the lowest bits: six zero bytes, then F0 3F, give 0x3FF0000000000000, which is
// 1.0.
double le64(const uint8_t* at) {
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) bits = (bits << 8) | at[i];
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

bool writeLines(const std::string& folder, std::string& text, std::string& error) {
    const int32_t lib = E_OpenLibrary((folder + "/SAMPLE.PART").c_str(), "OxlenDLL20", 0);
    if (lib <= 0) {
        error = "cannot read " + folder + "/SAMPLE.PART";
        return false;
    }
    std::ostringstream out;
    // The classic locale keeps the decimal point a "." and adds no digit grouping; a comma would
    // split a field.
    out.imbue(std::locale::classic());
    out << "OXTAL 1\r\n# Thermal data of the sample parts: name, package code, minimum and maximum power "
           "(W),\r\n"
           "# junction-case and case-air thermal resistance (K/W).\r\n";
    bool good = true;
    // A null name marks the end of the directory.
    for (int32_t i = 0; const char* name = E_GetLibDirName(lib, i); ++i) {
        const std::string part = name;
        const int32_t entry = E_OpenLibToRead(lib, part.c_str());
        // An entry that cannot be opened gives id 0 as well, so one test covers both failures.
        const int32_t id = entry > 0 ? D_LoadDevice(0, entry) : 0;
        if (!id) {
            error = "cannot load part " + part;
            good = false;
            break;
        }
        const int32_t handle = D_Device(id);
        const int32_t file = OM_FindName(O_GetFileMap(handle), "$PART_THERMO");
        uint8_t rec[40] = {};
        // Parts without a full 40 byte record, with bit 0 of its first byte clear, with a name
        // over 15 characters or with a comma in the name are left out without an error.
        if (file > 0 && FO_Seek(handle, file, 0, 0) >= 0 && FO_Read(handle, file, rec, 40) == 40 &&
            (rec[0] & 1) && part.size() <= 15 && part.find(',') == std::string::npos) {
            // Without the cast to int the byte would be printed as a character.
            out << part << ',' << int(rec[4]) << ',' << le64(rec + 8) << ',' << le64(rec + 16) << ','
                << le64(rec + 24) << ',' << le64(rec + 32) << "\r\n";
        }
        // Each part leaves the scratch database before the next is loaded.
        OM_Delete(DB_DeviceMap(), id);
    }
    E_CloseLibrary(lib);
    text = out.str();
    return good;
}

}  // namespace

bool writeThermalLibrary(const std::string& folder, std::string& error) {
    std::string circuit = "MAINHIER", page = "MAINPAGE";
    // Any database open at the call is dropped here, so callers must have finished with theirs.
    DB_DiscardDataBase();
    if (!DB_CreateDataBase("THERMAL", circuit, page)) {
        error = "cannot create a database";
        return false;
    }
    std::string text;
    const bool read = writeLines(folder, text, error);
    DB_DiscardDataBase();
    if (!read) return false;
    const std::string path = folder + "/STANDARD.TAL";
    // Written beside the target and renamed at the end, so a failed write leaves an existing
    // library as it was.
    const std::string temp = path + ".new";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) {
        error = "cannot write " + path;
        return false;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // The close comes first so that it happens even after a short write; it can also report
    // buffered data that did not reach the disk. The rename runs only when both went well.
    if (std::fclose(f) != 0 || !written || std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace oxl::data
