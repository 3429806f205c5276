// Shared strings, system tables, the text size table and plain memory copies.
#include <cctype>
#include <cstring>

#include "oxlkrn/kernel.h"
#include "platform/kernel/src/state.h"

namespace oxlkrn {

namespace {
// Fills the kernel's numbered system tables with their starting values and gives callers direct
// access to them, to the text size table and to a store of strings whose names ignore case. The
// sizes listed here fix how many bytes belong to a table number, and the clearing and filling
// below must stay within them. resetSysTables rewrites the buffers in place, so pointers handed
// out earlier stay good and see the new values.
constexpr int32_t kSizes[kSysTableCount] = {128, 64,   32, 56, 56, 56, 56, 28, 20, 192, 12,
                                            4,   2048, 4,  4,  64, 4,  4,  4,  4,  128, 128};

// Stores the values low byte first whatever the host's byte order: 508000 (0x7C060) becomes 60 C0
// 07 00. The table's length is not known here, so the list must fit its entry in kSizes; 14 values
// fill the 56 bytes of table 3.
void putLongs(uint8_t* table, std::initializer_list<int32_t> values) {
    int32_t i = 0;
    for (int32_t v : values) {
        const uint32_t u = static_cast<uint32_t>(v);
        table[4 * i] = u & 0xFF;
        table[4 * i + 1] = (u >> 8) & 0xFF;
        table[4 * i + 2] = (u >> 16) & 0xFF;
        table[4 * i + 3] = (u >> 24) & 0xFF;
        ++i;
    }
}

std::string upper(const char* s) {
    std::string r(s);
    // toupper needs a value in unsigned char range, and a plain char above 0x7F may be negative.
    for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return r;
}
}  // namespace

int32_t sysTableSize(int32_t n) {
    return n >= 0 && n < kSysTableCount ? kSizes[n] : 0;
}
bool sysTableSaved(int32_t n) {
    return n >= 0 && n < kSysTableCount && n != 12 && n != 17 && n != 18;
}

void resetSysTables(Kernel& k) {
    for (int32_t n = 0; n < kSysTableCount; ++n) std::memset(k.sysTables[n].get(), 0, kSizes[n]);
    std::memset(k.textSizes.get(), 0, kTextSizeBytes);
    constexpr uint32_t palette[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                      0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                      0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    uint8_t* colours = k.sysTables[0].get();
    // Red goes to byte 0, green to byte 1 and blue to byte 2, the reverse of a little-endian store
    // of the constant. Byte 3 stays 0 from the clearing above.
    for (int32_t i = 0; i < 16; ++i) {
        colours[4 * i] = palette[i] & 0xFF;
        colours[4 * i + 1] = (palette[i] >> 8) & 0xFF;
        colours[4 * i + 2] = (palette[i] >> 16) & 0xFF;
    }
    // Entries 16 to 31 are greys from 128 to 248 in steps of 8, so the product fits a byte.
    for (int32_t i = 16; i < 32; ++i) {
        const uint8_t g = static_cast<uint8_t>(i * 8);
        colours[4 * i] = colours[4 * i + 1] = colours[4 * i + 2] = g;
    }
    putLongs(k.sysTables[3].get(), {2, 508000, 406400, 254000, 203200, 101600, 50800, 2, 500000, 400000,
                                    250000, 200000, 100000, 50000});
    putLongs(k.sysTables[4].get(), {2, 254000, 203200, 127000, 101600, 50800, 25400, 2, 250000, 200000,
                                    125000, 100000, 50000, 25000});
    putLongs(k.sysTables[5].get(), {2, 508000, 254000, 127000, 63500, 25400, 12700, 2, 254000, 200000, 130000,
                                    100000, 65000, 50000});
    putLongs(k.sysTables[6].get(),
             {2, 254000, 127000, 63500, 25400, 12700, 2540, 2, 127000, 100000, 65000, 50000, 32500, 25000});
    putLongs(k.sysTables[7].get(), {1, 1000, 5000, 10000, 30000, 45000, 90000});
    putLongs(k.sysTables[8].get(), {2, 1, 2, 4, 8});
    const std::initializer_list<int32_t> precision = {
        12,    254,   508,   1270,   2540,   5080,  6350,  10160, 12700,  15240, 19050,
        20320, 25400, 50800, 127000, 254000, 12,    100,   500,   1000,   2500,  5000,
        7500,  10000, 12500, 15000,  17500,  20000, 25000, 50000, 125000, 250000};
    putLongs(k.sysTables[20].get(), precision);
    putLongs(k.sysTables[21].get(), precision);
}

}  // namespace oxlkrn

using namespace oxlkrn;

int32_t E_SetString(const char* name, const char* value) {
    if (!name) return fail("no name");
    // Names are cut to 255 bytes here and in E_GetString alike, so longer names that agree that
    // far share one entry.
    std::string key = upper(std::string(name, strnlen(name, 255)).c_str());
    std::string v = value ? std::string(value, strnlen(value, 65535)) : std::string();
    K().strings[key] = std::move(v);
    return 1;
}

const char* E_GetString(const char* name) {
    if (!name) return nullptr;
    auto& s = K().strings;
    auto it = s.find(upper(std::string(name, strnlen(name, 255)).c_str()));
    // The pointer leads into the stored string, so setting the same name again can invalidate it.
    return it == s.end() ? nullptr : it->second.c_str();
}

uint8_t* E_SysTable(int32_t n) {
    if (n < 0 || n >= kSysTableCount) return nullptr;
    return K().sysTables[n].get();
}

uint8_t* DB_TextSizeTable() {
    return K().textSizes.get();
}

int32_t E_MemCopy(void* destination, const void* source, int32_t bytes) {
    // The test on bytes also keeps a negative count from turning into a huge size_t.
    if (destination && source && bytes > 0) std::memmove(destination, source, static_cast<size_t>(bytes));
    return 1;
}
