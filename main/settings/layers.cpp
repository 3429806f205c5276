// Layers (section LAYERS) and colour categories (section CATEGORIES).
#include "main/settings/kerneltables.h"
#include "main/settings/sections.h"
#include "main/settings/settingsnumbers.h"
#include "main/settings/valuelist.h"
#include "platform/shr/settings.h"

namespace oxl::main {

using detail::ListItem;
using detail::PlainNum;
using detail::SetLong;
using detail::StrNum;

namespace {

// Reads and writes the 32 layers and the two lists of colour categories, in the settings file or
// in the kernel as the mode says. Layers are held in full on both sides, so the mode simply picks
// one. Categories are not: the kernel's table holds just a colour per category number, so names
// and message numbers come from the file in both modes and the kernel's colours are then laid over
// them. The lists are kept packed, with an empty name marking the end, and the kernel copies
// depend on that.
const QString kLayers = QStringLiteral("LAYERS");
const QString kCategories = QStringLiteral("CATEGORIES");

// Text for a layer whose key is absent, in the order name, enabled, colour. Layers 3 to 28 take
// the letters A to Z, so layer 3 gives "A,0,13" and layer 28 gives "Z,0,13".
QString LayerFactory(int n) {
    switch (n) {
        case 0:
            return QStringLiteral("COMP.PRINT,1,12");
        case 1:
            return QStringLiteral("COMP.MASK ,1,11");
        case 2:
            return QStringLiteral("COMP.LAYER,1,9");
        case 29:
            return QStringLiteral("SOLD.LAYER,1,10");
        case 30:
            return QStringLiteral("SOLD.MASK ,1,14");
        case 31:
            return QStringLiteral("SOLD.PRINT,1,12");
        default:
            return QChar(u'A' + (n - 3)) + QStringLiteral(",0,13");
    }
}

// The number is both the key in the settings file and the slot in the kernel's colour table. The
// factory text holds name, colour index and message number, the last often empty.
struct CategoryKey {
    int number;
    const char* factory;
};

// Numbers must stay within 0 to 31, as they index a 32-place array when read. Numbers 19 to 28
// have no row, so those keys are not read.
constexpr CategoryKey kSchematicKeys[] = {
    {0, "Comp. Outline,4,"},
    {1, "Comp. Name,1,,"},
    {2, "Comp. Descript.,2,"},
    {3, "Comp. Value,6,"},
    {4, "Comp. Text,4,"},
    {5, "Comp. Entry,0,"},
    {6, "Pinout Text,7,"},
    {7, "Bus,2,"},
    {8, "Bus Name,6,"},
    {9, "Bus Member,7,"},
    {10, "Wire,1,"},
    {11, "Junction,1,"},
    {12, "Net Name,2,"},
    {13, "Node Marker,5,"},
    {14, "OxSpice \"GND\" Marker,5,"},
    {15, "OxSpice Node Marker,5,"},
    {16, "Grid Line,15,"},
    {17, "Grid Cross,15,"},
    {18, "Highlight,4,"},
    {29, "Format Outline,0,"},
    {30, "Grid Dot,15,"},
    {31, "Background,15, "},
};
// Numbers here run from 32 to 63 and lose 32 to find their place, so 60 lands in place 28. There
// is no row for 39 to 59.
constexpr CategoryKey kLayoutKeys[] = {
    {32, "Comp. Entry,15,"},   {33, "Via hole,1,"},
    {34, "Node Marker,10,"},   {35, "Comp. Entry (Mirror),10,"},
    {36, "Grid Line,4,"},      {37, "Grid Cross,4,"},
    {38, "Highlight,4,"},      {60, "Airgaps,15,"},
    {61, "Board Outline,10,"}, {62, "Grid Dot,7,"},
    {63, "Background,0,"},
};

// Reads the texts into places by number, then packs the filled ones to the front of the list, so
// the result is in number order whatever the order of the key table. The store's colour table must
// be loaded before the call, since the background RGB is taken from it.
template <size_t N>
void ReadCategoryList(SettingsStore& s, const SettingsService& svc, const CategoryKey (&keys)[N], int first,
                      std::array<CategoryEntry, 32>& list, int32_t& background) {
    std::array<QString, 32> scratch;
    for (const CategoryKey& k : keys)
        scratch[size_t(k.number - first)] =
            svc.ReadSetting(kCategories, PlainNum(k.number), QString::fromLatin1(k.factory));
    size_t next = 0;
    for (int n = 0; n < 32; ++n) {
        // Passes over numbers without a key as well as keys whose text is empty; neither takes up
        // an entry.
        if (scratch[size_t(n)].isEmpty()) continue;
        const ValueList items = ParseValueList(scratch[size_t(n)]);
        // n is the place, next the entry to fill: layout number 60 is place 28 but becomes entry 7
        // when 32 to 38 are all present.
        CategoryEntry& e = list[next++];
        e.Name = items.text(1);
        e.Number = first + n;
        // An item missing from the text leaves the entry's earlier value, here and for the message
        // number.
        if (items.count() >= 2) SetLong(e.Colour, items.value(2));
        if (items.count() >= 3) e.MessageNumber = items.text(3);
    }
    // Entries past the last one read are cleared, so that no left-over category is written back.
    for (; next < list.size(); ++next) list[next] = CategoryEntry{};
    for (const CategoryEntry& e : list) {
        if (e.Name.isEmpty()) break;
        // The last number of each list, 31 or 63, is the background. The range test keeps a colour
        // index from the file from reading outside the 32-colour table; a bad one leaves the
        // background unchanged.
        if (e.Number == first + 31 && e.Colour >= 0 && e.Colour <= 31)
            background = s.ColourTable[size_t(e.Colour)];
    }
}

void WriteCategoryList(SettingsService& svc, const std::array<CategoryEntry, 32>& list) {
    for (const CategoryEntry& e : list) {
        // Skips the cleared tail. Nothing is deleted from the file, so a category no longer in the
        // list keeps its old line there.
        if (e.Name.isEmpty()) continue;
        svc.WriteSetting(kCategories, PlainNum(e.Number),
                         ListItem(e.Name) + u',' + StrNum(e.Colour) + u',' + e.MessageNumber);
    }
}

}  // namespace

void ReadLayerSettings(SettingsStore& s, const SettingsService& svc) {
    for (int n = 0; n < 32; ++n) {
        const ValueList items = ParseValueList(svc.ReadSetting(kLayers, PlainNum(n), LayerFactory(n)));
        LayerEntry& e = s.Layers[size_t(n)];
        e.Name = items.text(1);
        // A short line keeps the layer's earlier flag or colour, while the name is assigned every
        // time.
        if (items.count() >= 2) SetLong(e.Enabled, items.value(2));
        if (items.count() >= 3) SetLong(e.Colour, items.value(3));
    }
}

void ReadLayers(SettingsStore& s, const SettingsService& svc, KernelMode mode) {
    if (mode == KernelMode::Kernel)
        GetLayerNames(s);
    else
        ReadLayerSettings(s, svc);
}

void WriteLayerSettings(const SettingsStore& s, SettingsService& svc) {
    for (int n = 0; n < 32; ++n) {
        const LayerEntry& e = s.Layers[size_t(n)];
        svc.WriteSetting(kLayers, PlainNum(n),
                         ListItem(e.Name) + u',' + StrNum(e.Enabled) + u',' + StrNum(e.Colour));
    }
}

void WriteLayers(SettingsStore& s, SettingsService& svc, KernelMode mode) {
    if (mode == KernelMode::Kernel)
        PutLayerNames(s);
    else
        WriteLayerSettings(s, svc);
}

void ReadSchematicCategorySettings(SettingsStore& s, const SettingsService& svc) {
    ReadCategoryList(s, svc, kSchematicKeys, 0, s.SchematicCategories, s.SchematicBackground);
}

void ReadLayoutCategorySettings(SettingsStore& s, const SettingsService& svc) {
    ReadCategoryList(s, svc, kLayoutKeys, 32, s.LayoutCategories, s.LayoutBackground);
}

void ReadSchematicCategories(SettingsStore& s, const SettingsService& svc, KernelMode mode) {
    ReadSchematicCategorySettings(s, svc);
    // Must follow the file read, which supplies the names and numbers the kernel's colours are
    // matched by. It also replaces the background taken from the file when the kernel's colour
    // index is valid.
    if (mode == KernelMode::Kernel) CopyCategoryColours(s, 0);
}

void ReadLayoutCategories(SettingsStore& s, const SettingsService& svc, KernelMode mode) {
    ReadLayoutCategorySettings(s, svc);
    if (mode == KernelMode::Kernel) CopyCategoryColours(s, 1);
}

void WriteSchematicCategorySettings(const SettingsStore& s, SettingsService& svc) {
    WriteCategoryList(svc, s.SchematicCategories);
}

void WriteLayoutCategorySettings(const SettingsStore& s, SettingsService& svc) {
    WriteCategoryList(svc, s.LayoutCategories);
}

// In Kernel mode the colours alone are stored, as the kernel's table has one byte per category.
void WriteSchematicCategories(SettingsStore& s, SettingsService& svc, KernelMode mode) {
    if (mode == KernelMode::Kernel)
        PutCategoryColours(s, 0);
    else
        WriteSchematicCategorySettings(s, svc);
}

// Shares its kernel table with the schematic list. Either can be stored first, because each put
// keeps the other's slots.
void WriteLayoutCategories(SettingsStore& s, SettingsService& svc, KernelMode mode) {
    if (mode == KernelMode::Kernel)
        PutCategoryColours(s, 1);
    else
        WriteLayoutCategorySettings(s, svc);
}

}  // namespace oxl::main
