#pragma once
// The main program's settings store: its in-memory copy of the sections of "OXLEN2K.INI", the options
// dialog's working settings (for grids, sizes, text sizes, layers and categories the same storage) and the
// three control values of the frame. One SettingsStore lives in the main program's state; nothing of it is
// kept at namespace scope.
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <vector>

namespace oxl::main {

// Which side the start-up family of section readers and writers works on: the settings file, or the
// kernel's system tables of the open project (the settings scope).
enum class KernelMode { SettingsFile, Kernel };

// Bits of OptionChanges.
namespace change {
constexpr int32_t Refresh = 2;
constexpr int32_t Options = 4;
constexpr int32_t Language = 8;
constexpr int32_t Libraries = 16;
}  // namespace change

// Folders of section Oxlen2K, as stored (they may be older Windows-form paths; convert before use).
struct Folders {
    QString JobDir, LibDir, SysDir, Tarvex3JobDir;
};

// The three library search lists; element 0 of each list is unused, entries 1 to n in search order.
struct LibraryLists {
    QStringList DevLibs{QString()}, SchLibs{QString()}, LayLibs{QString()};
    int devCount() const { return int(DevLibs.size()) - 1; }
    int schCount() const { return int(SchLibs.size()) - 1; }
    int layCount() const { return int(LayLibs.size()) - 1; }
};

struct LanguageEntry {
    QString Name, Folder;
    int32_t Code = 0;
};

struct AptEntry {
    int32_t Size = 0, LineDCode = 0, RoundDCode = 0, SquareDCode = 0, Flag = 0, Spare = 0;
};

struct DictionaryEntry {
    QString Name, MappedName;
};
// Element 0 is unused; entries 1 to n in file order.
using NameDictionary = std::vector<DictionaryEntry>;

struct FormatEntry {
    QString Name;
    double XSize = 0, YSize = 0;
};

struct LayerEntry {
    QString Name;
    int32_t Enabled = 0, Colour = 0;
};

struct CategoryEntry {
    QString Name;
    int32_t Number = 0, Colour = 0;
    QString MessageNumber;
};

struct TextSizeEntry {
    int32_t Unit1 = 0, Unit2 = 0, LineWidth = 0;
};

struct CompNamePrefsRecord {
    int32_t Generate = 0, Format = 0, Size = 0, RepackLocation = 0, Style = 0;
    QString FontName;
};
struct PinoutPrefsRecord {
    int32_t PinoutText = 0, Generate = 0, Format = 0, Size = 0, RepackLocation = 0, Contents = 0, Style = 0;
    QString FontName;
};
struct DescriptionPrefsRecord {
    int32_t Generate = 0, Format = 0, Size = 0, RepackLocation = 0, PartName = 0, PartFullName = 0,
            ExternalIndexCode = 0, SpiceReference = 0, GroupName = 0, GroupNameAsValue = 0, Style = 0;
    QString FontName;
};
struct CompLabelPrefsRecord {
    int32_t Create = 0, AddCompName = 0, AddPinDescription = 0, Entry = 0, AddPartName = 0, UseFontList = 0,
            Size = 0, Style = 0;
    QString FontName;
};
struct LayoutLabelPrefsRecord {
    int32_t UseFontList = 0;
    QString FontName;
    int32_t Size = 0;
};
struct PackagingPrefs {
    CompNamePrefsRecord CompNamePrefs;
    PinoutPrefsRecord PinoutPrefs;
    DescriptionPrefsRecord DescriptionPrefs;
    CompLabelPrefsRecord CompLabelPrefs;
    LayoutLabelPrefsRecord LayoutLabelPrefs;
};

// The unit tables of the options dialog: index 0 inches, 1 millimetres.
struct UnitTables {
    std::array<double, 2> UnitFactor{};
    std::array<QString, 2> UnitSuffix, UnitName, UnitNumberFormat;
    QString AngleNumberFormat;
};

struct SettingsStore {
    // frame
    int32_t OptionChanges = 0;

    // folders, recovery, units and system information
    QString ServerPath;  // the program folder
    Folders folders;
    bool BackupON = false;
    float BackupInt = 0;
    int32_t UndoLevel = 0, UndoLevelLibEd = 0;
    bool OverrideUnits = false;
    int32_t SystemUnit = 0;
    QString SysName, Ver, Rev, Range;
    int32_t AutoHelp = 0;

    // active applications: start-up flags and the options dialog's own copies (positions 1-4 at 0-3)
    std::array<int32_t, 4> AppStart{}, AppWindow{};
    std::array<bool, 4> OptionAppStart{};
    std::array<int32_t, 4> OptionAppWindow{};

    // languages; element 0 of Languages is unused
    std::vector<LanguageEntry> Languages{LanguageEntry{}};
    int32_t SelectedLanguage = 0, LoadedLanguage = 0;
    QString LanguagePath;

    // aperture table; element 0 is unused
    QString Aper;
    std::vector<AptEntry> ApertureTable{AptEntry{}};
    QString CurrentFileName;  // the file named by file messages

    // library lists and padstack file
    LibraryLists libraryLists;
    QString PadstackFile;

    // page and board formats
    std::array<std::array<FormatEntry, 6>, 2> PageFormatTable{}, BoardFormatTable{};
    std::array<FormatEntry, 14> DialogPageFormats{}, DialogBoardFormats{};  // 1 to 13; 0 unused
    int32_t DefaultPageIndex = 0, DefaultBoardIndex = 0;

    // grid, snap, angle, pick and precision tables
    std::array<int32_t, 14> SchGridValues{}, SchSnapValues{}, LayGridValues{}, LaySnapValues{};
    std::array<int32_t, 7> AngleSnapValues{};
    std::array<int32_t, 5> PickValues{};
    std::array<int32_t, 32> SchPrecisionValues{}, LayPrecisionValues{};

    // layers and colour categories
    std::array<LayerEntry, 32> Layers{};
    std::array<CategoryEntry, 32> SchematicCategories{}, LayoutCategories{};
    int32_t SchematicBackground = 0, LayoutBackground = 0;
    std::array<int32_t, 32> ColourTable{};  // copy of kernel table 0 (0x00BBGGRR)
    // the options dialog's view of the 64 category slots (GetCategoryColours)
    std::array<int32_t, 64> CategorySlotColour{}, CategorySlotRgb{};

    // sizes: rows 0 (air gaps) to 16, columns 0-2; symbol line widths 1-16 at 0-15
    std::array<std::array<int32_t, 3>, 17> SizeGrid{};
    int32_t BusWidth = 0, WireWidth = 0;
    std::array<int32_t, 16> SymbolLineWidths{};

    // text sizes 0 to 32 (0-31 match the kernel's table; 32 is never read or written)
    std::array<TextSizeEntry, 33> TextSizes{};

    // packaging and label generation
    PackagingPrefs packaging;

    // image sizes
    int32_t ExplorerImageSize = 0, TasksImageSize = 0;

    // unit tables, and the unit the options dialog shows lengths in (0 inches, 1 millimetres): kept for the
    // session, also while the dialog is closed
    UnitTables units;
    int32_t DisplayUnit = 0;
};

}  // namespace oxl::main
