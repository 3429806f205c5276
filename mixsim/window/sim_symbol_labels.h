#pragma once
// The simulator module's services for the windows that show one symbol: the unit set-up the symbol
// simulation editor makes when it opens, and the labels that write each marked entry's simulation name
// around the symbol's entry frame.
#include <QByteArray>
#include <cstdint>
#include <vector>

#include "o2ksim_export.h"

namespace oxl::shared {
class ModuleContext;
}

namespace oxl::mixsim {

struct SimModule;

// Entries carrying this mask bit are labelled.
inline constexpr int32_t kEntryLabelBit = 1024;

// Number formats, the service's unit scale (100000 a millimetre), the unit factors and text size row 0.
O2KSIM_EXPORT void InitUnitScale(shared::ModuleContext& ctx, SimModule& m);

// One label as FrameSymbolEntries draws it: design units, angle in thousandths of a degree.
struct EntryLabel {
    int32_t entry = 0;
    int32_t x = 0, y = 0, angle = 0;
    QByteArray text;  // "(" name ")", empty for an entry without a name
};

// The labels of the symbol's marked entries, in entry order: right of an entry right of the frame's centre,
// else ending left of it; turned upright below the bottom edge and above the top edge (corners excepted).
// unitScale: design units a millimetre.
O2KSIM_EXPORT std::vector<EntryLabel> EntryLabels(const SimModule& m, int32_t symbol, double unitScale);

// Mode 0 draws the labels of EntryLabels in the module's mark colour.
O2KSIM_EXPORT void FrameSymbolEntries(shared::ModuleContext& ctx, const SimModule& m, int32_t dc,
                                      int32_t symbol, int32_t mode);
// Draws text at (x, y) with the text size row sizeOffset + CurrentTextSizeIndex.
O2KSIM_EXPORT void DrawEntryLabel(const SimModule& m, int32_t dc, int32_t x, int32_t y,
                                  const QByteArray& text, int32_t sizeOffset, int32_t angle, int32_t colour,
                                  int32_t drawMode);

}  // namespace oxl::mixsim
