#pragma once
// The options dialog's previews: a sample symbol (schematic colours) or sample board (layout colours) drawn
// through the kernel with the working colours, and one character in a text size of the working table.
#include <QSize>
#include <QString>
#include <array>
#include <cstdint>

#include "main/settings/settingsstore.h"
#include "oxlen_main_export.h"

struct KRect;

namespace oxl::main::options {

// The preview symbols' fixed ids in the open project.
constexpr int32_t kSchematicPreviewId = -11119;  // "@SYMB0"
constexpr int32_t kLayoutPreviewId = -11118;     // "@SYMB1"

struct PreviewState {
    int32_t dc = 0;     // kernel drawing context of the preview picture
    int kind = -1;      // 0 schematic colours, 1 layout colours, 2 schematic texts, 3 layout texts
    int32_t scale = 1;  // design units per pixel
    int32_t centreX = 0, centreY = 0;  // centreY is kept negated
    int32_t layFlags = 32;             // drawing flags of the layout previews (32: not at true size)
    bool redraw = false;
    std::array<std::array<bool, 3>, 2> gridMarks{};  // per colour kind: lines, crosses, dots
};

// Opens the preview's kernel drawing context for a picture of that size.
OXLEN_MAIN_EXPORT void OpenPreviewContext(PreviewState& p, QSize pixels, int32_t mode);

// Draws the colour preview of kinds 0 and 1 from the preview library (the symbol is loaded on first use).
// The project's category colours are the same afterwards, whether the drawing succeeds or not. False when
// the symbol cannot be had (nothing is drawn).
OXLEN_MAIN_EXPORT bool DrawColourPreview(SettingsStore& s, PreviewState& p, QSize pixels,
                                         const QString& libraryPath);

// Where a colour page keeps the colours of the grid marks: the positions of "Grid Line", "Grid Cross" and
// "Grid Dot" in its category list.
struct GridCategories {
    int line, cross, dot;
};
constexpr GridCategories kSchematicGridCategories{16, 17, 20};
constexpr GridCategories kLayoutGridCategories{4, 5, 9};

// The grid marks of a colour preview around the frame: lines on the left, crosses and dots on the right, each
// in the colour of its own category.
OXLEN_MAIN_EXPORT void DrawPreviewGrid(int32_t dc, const std::array<CategoryEntry, 32>& categories,
                                       const GridCategories& grid, const KRect& frame,
                                       const std::array<bool, 3>& marks);

// One character (code 65 to 91, randomCode) in the text size of `row` (1 to 15) of kind 2 or 3, with the row
// number; the scale follows the largest of the 15 sizes so that it stays the same from row to row.
OXLEN_MAIN_EXPORT void DrawTextPreview(const SettingsStore& s, PreviewState& p, QSize pixels, int row,
                                       double unitScale, int randomCode);

// Gives the layout preview's items the colours of the layout categories whose names they show; items
// flagged 512 take layout category 8.
OXLEN_MAIN_EXPORT void ColourPreviewSymbol(const SettingsStore& s);

// Takes both preview symbols out of the open project (the dialog's unload), so a save never stores them.
OXLEN_MAIN_EXPORT void RemovePreviewSymbols();

}  // namespace oxl::main::options
