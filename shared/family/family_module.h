#pragma once
// The module-wide values the SPICE editor and the mixed-mode simulator share: the design context of the
// window, the view settings, the kernel tables the module copies, the hierarchy stack and the records the
// pick procedures keep. Each module's own state derives from FamilyModule.
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "oxlfamily_export.h"
#include "oxlkrn/records.h"

namespace oxl::shared {

// The window's view state, kept in the settings file between runs.
struct EditorViewSettings {
    double DisplayUnit = 0;     // 0 inches, 1 millimetres
    double OwnDisplayUnit = 0;  // the editor's own unit: its key as read, or as chosen in the window
    bool RulerOn = true;
    int32_t NodesOn = 0;
    int32_t RatsnestOn = 0;
    bool PageNotesOn = false;
    bool DesignNotesOn = false;
    int32_t BitmapsOn = 0;       // -1 or 0
    int32_t EntriesMode = 0;     // 0 entries drawn, 512 hidden
    int32_t PageOutlineOn = -1;  // -1 or 0
    int32_t MonochromeMode = 0;  // 0 colour, 8 monochrome
    int32_t DrawFlags = 0;
    double ZoomFactor = 2;
    int32_t RulerType = 0;  // 0 Auto, 1 Fixed, 2 Grid, 3 Custom
    double CustomRulerCalibration = 2;
    int unit() const { return DisplayUnit == 0 ? 0 : 1; }
};

// The kernel's colour, text-size, grid, snap, angle, pick, line-width and precision tables.
struct KernelTables {
    struct Colour {
        int32_t ColourIndex = 0, Rgb = 0;
    };
    std::array<Colour, 96> CategoryColours{};
    int32_t HighlightColour = 0;
    int32_t DragColour = 191;
    std::array<int32_t, 96> TextSizeTable{};  // 32 rows of three whole numbers
    std::array<int32_t, 28> GridTable{};      // the table in entries 14 to 27
    int32_t GridSpacing = 0;
    std::array<int32_t, 28> SnapTable{};
    int32_t SnapSpacing = 0;
    std::array<int32_t, 7> AngleSnapTable{};
    int32_t AngleSnap = 0;
    std::array<int32_t, 5> PickTable{1, 4, 6, 8, 10};
    std::array<uint8_t, 64> LineWidthTable{};
    std::array<int32_t, 32> PrecisionTable{};
    int32_t Precision = 25400;
};

// One record of the design's "HIERSTCK" file: the component the descent went through and the name
// (15 characters, blank-padded) of the hierarchy that holds it.
struct HierStackEntry {
    int32_t CompId = 0;
    QString HierName;  // always 15 characters
};

struct FamilyModule {
    // design context
    QString DesignName;
    int32_t CurHierId = 0;
    QString CurHierName;
    int32_t CurPageId = 0;
    QString CurPageName;
    int32_t PageOutlineBranch = 0;
    int32_t CopParSymbol = 0, DesignNotesSymbol = 0, PageNotesSymbol = 0, AgapMskSymbol = 0;
    KRect FormatFrame{};
    bool FormatFrameValid = false;
    int32_t FormatWidth = 0, FormatHeight = 0;
    QString ServerPath;     // the module class's SeverPath
    QString ProgramFolder;  // ServerPath trimmed
    QString ModuleTitle;    // localised at load
    QString FunctionSetCaption;

    EditorViewSettings view;
    KernelTables tables;

    // hierarchy stack: entry 0 is the current hierarchy
    std::vector<HierStackEntry> HierStack;
    HierStackEntry PoppedHierEntry;

    // records of the pick procedures (current and saved copies)
    KEntryRecord CurEntry{}, SavedEntry{};
    KItemRecord CurItem{}, SavedItem{}, CurTextItem{}, SavedTextItem{};
    int32_t PickDistance = 0;
    uint8_t TextStyleByte = 32;  // the one-byte value of the SPICE texts

    // The window's status line; empty before the window loads.
    std::function<void(const QString&)> statusLine;
};

// Writes a text into the window's status line.
OXLFAMILY_EXPORT void ShowStatusMessage(FamilyModule& m, const QString& text);

}  // namespace oxl::shared
