// Kernel system tables: byte copies between the settings store and the kernel's tables.
#include "main/settings/kerneltables.h"

#include <type_traits>

#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"

namespace oxl::main {

namespace {

// Copies settings between the store and the kernel's system tables, which are addressed by number
// and reached through raw pointers. Get and Put do the numbered copies, and the functions below
// them choose table, byte count and layout; text sizes have a kernel pointer of their own. The
// byte counts are written out by hand, so a change to the length or element type of a store array
// must be matched here. Where the layouts differ, as with category colours, layer flags and size
// rows, the values pass through a local buffer. A missing kernel table is not reported: the copy
// is skipped.
static_assert(sizeof(TextSizeEntry) == 12 && std::is_standard_layout_v<TextSizeEntry>,
              "a text size entry is three Longs, as in the kernel's table");

// The offset is in bytes. A null table leaves the destination untouched, so a local buffer must be
// zeroed before the call.
void Get(int32_t table, void* destination, int32_t bytes, int32_t offset = 0) {
    if (uint8_t* p = E_SysTable(table)) E_MemCopy(destination, p + offset, bytes);
}

void Put(int32_t table, const void* source, int32_t bytes, int32_t offset = 0) {
    if (uint8_t* p = E_SysTable(table)) E_MemCopy(p + offset, source, bytes);
}

std::array<CategoryEntry, 32>& ListOf(SettingsStore& s, int32_t list) {
    return list == 0 ? s.SchematicCategories : s.LayoutCategories;
}
const std::array<CategoryEntry, 32>& ListOf(const SettingsStore& s, int32_t list) {
    return list == 0 ? s.SchematicCategories : s.LayoutCategories;
}

// The RGB value of a colour index; an index outside the 32-colour table has none.
bool ColourOf(const SettingsStore& s, int32_t index, int32_t& rgb) {
    if (index < 0 || index > 31) return false;
    rgb = s.ColourTable[size_t(index)];
    return true;
}

}  // namespace

void GetColourTable(SettingsStore& s) {
    Get(0, s.ColourTable.data(), 128);
}

void GetCategoryColours(SettingsStore& s) {
    uint8_t bytes[64] = {};
    Get(1, bytes, 64);
    // Must come before the loop, since ColourOf looks the RGB values up in the store's colour
    // table.
    GetColourTable(s);
    for (size_t i = 0; i < 64; ++i) {
        s.CategorySlotColour[i] = bytes[i];
        // A slot whose byte is above 31 ends up with RGB 0.
        int32_t rgb = 0;
        ColourOf(s, bytes[i], rgb);
        s.CategorySlotRgb[i] = rgb;
    }
}

void PutCategoryColours(const SettingsStore& s, int32_t list) {
    uint8_t bytes[64] = {};
    // The table holds the slots of both lists, 0 to 31 schematic and 32 to 63 layout. Reading it
    // first keeps the other list's colours, and those of slots without a category, when all 64
    // bytes go back.
    Get(1, bytes, 64);
    for (const CategoryEntry& e : ListOf(s, list)) {
        if (e.Name.isEmpty()) break;
        if (e.Number >= 0 && e.Number < 64) bytes[e.Number] = uint8_t(e.Colour);
    }
    Put(1, bytes, 64);
}

// Replaces the list's colours with the kernel's, matched by category number rather than by
// position, so names and numbers must be in the list already. The background RGB is looked up in
// the store's colour table, which is not refreshed here; a colour index above 31 leaves the
// background as it was.
void CopyCategoryColours(SettingsStore& s, int32_t list) {
    uint8_t bytes[64] = {};
    Get(1, bytes, 64);
    const int32_t background = list == 0 ? 31 : 63;
    for (CategoryEntry& e : ListOf(s, list)) {
        if (e.Name.isEmpty()) break;
        if (e.Number < 0 || e.Number >= 64) continue;
        e.Colour = bytes[e.Number];
        if (e.Number == background)
            ColourOf(s, e.Colour, list == 0 ? s.SchematicBackground : s.LayoutBackground);
    }
}

// Names come from the kernel's layer objects, which count from 1, colours from table 2 and enable
// bits from table 11. Layers[0] thus belongs to object 1 and bit 0 of the first flag word, and
// Layers[16] to object 17 and bit 0 of the second.
void GetLayerNames(SettingsStore& s) {
    uint8_t colours[32] = {};
    uint16_t flags[2] = {};
    Get(2, colours, 32);
    Get(11, flags, 4);
    const int32_t layers = DB_LayerArray();
    for (int i = 1; i <= 32; ++i) {
        LayerEntry& e = s.Layers[size_t(i - 1)];
        const char* name = O_GetName(OA_Object(layers, i));
        e.Name = name ? compat::fromAnsi(QByteArrayView(name)) : QString();
        // Both ways: a layer the project switched off is off in the copy, whatever the settings file says.
        e.Enabled = (flags[(i - 1) / 16] & (1u << ((i - 1) % 16))) ? 1 : 0;
        e.Colour = colours[i - 1];
    }
}

void PutLayerNames(const SettingsStore& s) {
    uint8_t colours[32] = {};
    // Built up from zero, so a layer that is off in the store has its bit cleared in the kernel.
    uint16_t flags[2] = {0, 0};
    Get(2, colours, 32);
    const int32_t layers = DB_LayerArray();
    for (int i = 1; i <= 32; ++i) {
        const LayerEntry& e = s.Layers[size_t(i - 1)];
        O_Rename(OA_Object(layers, i), compat::toAnsi(e.Name).constData());
        if (e.Enabled != 0) flags[(i - 1) / 16] |= uint16_t(1u << ((i - 1) % 16));
        colours[i - 1] = uint8_t(e.Colour);
    }
    Put(2, colours, 32);
    Put(11, &flags[0], 2, 0);
    Put(11, &flags[1], 2, 2);
}

void GetGridTables(SettingsStore& s) {
    // The counts are four bytes per element: 56 for 14 numbers, 128 for 32, 28 for 7 and 20 for 5.
    Get(3, s.SchGridValues.data(), 56);
    Get(4, s.SchSnapValues.data(), 56);
    Get(20, s.SchPrecisionValues.data(), 128);
    Get(5, s.LayGridValues.data(), 56);
    Get(6, s.LaySnapValues.data(), 56);
    Get(21, s.LayPrecisionValues.data(), 128);
    Get(7, s.AngleSnapValues.data(), 28);
    Get(8, s.PickValues.data(), 20);
}

void PutGridTables(const SettingsStore& s) {
    Put(3, s.SchGridValues.data(), 56);
    Put(4, s.SchSnapValues.data(), 56);
    Put(20, s.SchPrecisionValues.data(), 128);
    Put(5, s.LayGridValues.data(), 56);
    Put(6, s.LaySnapValues.data(), 56);
    Put(21, s.LayPrecisionValues.data(), 128);
    Put(7, s.AngleSnapValues.data(), 28);
    Put(8, s.PickValues.data(), 20);
}

// SizeGrid joins two kernel tables: row 0 is the three values of table 10, rows 1 to 16 the 16 by
// 3 values of table 9. If either is missing, its rows become 0, while the widths are copied
// straight into the store and would keep their old values.
void GetSizeTables(SettingsStore& s) {
    int32_t gaps[3] = {}, rows[16][3] = {};
    Get(10, gaps, 12);
    Get(9, rows, 192);
    Get(13, &s.BusWidth, 4);
    Get(14, &s.WireWidth, 4);
    Get(15, s.SymbolLineWidths.data(), 64);
    for (size_t c = 0; c < 3; ++c) {
        s.SizeGrid[0][c] = gaps[c];
        for (size_t k = 0; k < 16; ++k) s.SizeGrid[k + 1][c] = rows[k][c];
    }
}

void PutSizeTables(const SettingsStore& s) {
    int32_t gaps[3] = {}, rows[16][3] = {};
    for (size_t c = 0; c < 3; ++c) {
        gaps[c] = s.SizeGrid[0][c];
        for (size_t k = 0; k < 16; ++k) rows[k][c] = s.SizeGrid[k + 1][c];
    }
    Put(10, gaps, 12);
    Put(9, rows, 192);
    Put(13, &s.BusWidth, 4);
    Put(14, &s.WireWidth, 4);
    // Added as unsigned, so a huge width wraps instead of overflowing a signed number. A wire
    // width of 25400 gives 45720.
    const int32_t wirePlus = int32_t(uint32_t(s.WireWidth) + 20320u);  // 0.2032 mm more
    Put(19, &wirePlus, 4);
    Put(15, s.SymbolLineWidths.data(), 64);
}

void GetTextSizeTable(SettingsStore& s) {
    // 384 bytes are 32 entries of the 12 bytes asserted above.
    if (uint8_t* p = DB_TextSizeTable()) E_MemCopy(s.TextSizes.data(), p, 384);
}

void PutTextSizeTable(const SettingsStore& s) {
    if (uint8_t* p = DB_TextSizeTable()) E_MemCopy(p, s.TextSizes.data(), 384);
}

void SetProjectChanged(int32_t value) {
    Put(18, &value, 4);
}

void PutAutoHelpFlag(int32_t flag) {
    // Writes bytes 2044 to 2047 and leaves the rest of the table as it is.
    Put(12, &flag, 4, 2044);
}

}  // namespace oxl::main
