/*
 * Places and draws the bracketed simulation names around a symbol's entry frame. EntryLabels works
 * out text, place and angle and returns a list; FrameSymbolEntries hands each item to
 * DrawEntryLabel, which sets up the drawing context and writes the text. Measuring and drawing
 * both use the size row CurrentTextSizeIndex, so the extents agree; InitUnitScale sets that row
 * and the unit scale.
 */
#include "mixsim/window/sim_symbol_labels.h"

#include <cmath>

#include "mixsim/window/sim_module.h"
#include "oxlkrn/draw.h"
#include "oxlkrn/kernel.h"
#include "platform/shr/settings.h"
#include "shared/helpers/design_helpers.h"
#include "shared/module_context.h"

namespace oxl::mixsim {

namespace {

constexpr int32_t kLabelColour = 191;

int32_t nearest(double v) {
    // Halves go to the even neighbour in the default rounding mode: 2.5 gives 2, 3.5 gives 4.
    return int32_t(std::nearbyint(v));
}

// Width and height of text size row `row`; the rows past the kernel's 32 have no size.
void textSize(const SimModule& m, int32_t row, int32_t& width, int32_t& height) {
    width = height = 0;
    // A row takes three values, width and height first, so the row count is a third of the table.
    if (row < 0 || row >= int32_t(m.tables.TextSizeTable.size() / 3)) return;
    width = m.tables.TextSizeTable[size_t(row) * 3];
    height = m.tables.TextSizeTable[size_t(row) * 3 + 1];
}

}  // namespace

void InitUnitScale(shared::ModuleContext& ctx, SimModule& m) {
    shared::InitNumberFormats(ctx);
    ctx.settings().SetUnitScale(100000);
    m.UnitFactors[0] = 1 / 25.4;
    m.UnitFactors[1] = 1.0;
    m.CurrentTextSizeIndex = 0;
}

std::vector<EntryLabel> EntryLabels(const SimModule& m, int32_t symbol, double unitScale) {
    std::vector<EntryLabel> labels;
    KRect frame{};
    // Without a frame the centre falls on x = 0 and no entry counts as lying along an edge.
    if (S_FrameSymbolEntries(symbol, kEntryLabelBit, frame) == 0) frame = KRect{};
    const int32_t centreX = nearest(frame.x1 + (double(frame.x2) - frame.x1) / 2);
    // At 100000 units a millimetre the gap is 63500 units.
    const double gap = unitScale * 0.635;
    int32_t width = 0, height = 0;
    textSize(m, m.CurrentTextSizeIndex, width, height);
    const int32_t entries = S_SymbolEntryArray(symbol);
    for (int32_t i = OA_SearchMask(entries, 1, kEntryLabelBit); i != 0;
         i = OA_SearchMask(entries, i + 1, kEntryLabelBit)) {
        KEntryRecord e;
        if (S_ReadEntry(symbol, i, e) == 0) continue;
        EntryLabel l;
        l.entry = i;
        const QByteArray name = e.simName ? QByteArray(e.simName) : QByteArray();
        if (!name.trimmed().isEmpty()) l.text = "(" + name + ")";
        int32_t extent[2] = {0, 0};
        G_GetTextSize(width, height, int32_t(l.text.size()), extent);
        const double tw = extent[0], th = extent[1];
        l.x = e.x > centreX ? nearest(e.x + gap) : nearest(e.x - (gap + tw));
        l.y = nearest(e.y - th / 2);
        const bool alongEdge = frame.x1 < e.x && e.x < frame.x2;
        if (alongEdge && e.y == frame.y1) {
            l.angle = 90000;
            l.x = nearest(e.x + th / 2);
            // Turned text runs upwards from its start, so it begins its whole length plus the gap
            // below the edge: for y = 0, gap 63500 and length 200000 it starts at -263500.
            l.y = nearest(e.y - (gap + tw));
        }
        if (alongEdge && e.y == frame.y2) {
            l.angle = 90000;
            l.x = nearest(e.x + th / 2);
            l.y = nearest(e.y + gap);
        }
        labels.push_back(l);
    }
    return labels;
}

void FrameSymbolEntries(shared::ModuleContext& ctx, const SimModule& m, int32_t dc, int32_t symbol,
                        int32_t mode) {
    if (mode != 0) return;
    for (const EntryLabel& l : EntryLabels(m, symbol, ctx.settings().GetUnitScale()))
        DrawEntryLabel(m, dc, l.x, l.y, l.text, 0, l.angle, kLabelColour, 0);
}

void DrawEntryLabel(const SimModule& m, int32_t dc, int32_t x, int32_t y, const QByteArray& text,
                    int32_t sizeOffset, int32_t angle, int32_t colour, int32_t drawMode) {
    G_SetDrawMode(dc, drawMode);
    G_SetStyle(dc, 0);
    G_SetColor(dc, colour);
    G_SetWidth(dc, 1);
    int32_t width = 0, height = 0;
    textSize(m, sizeOffset + m.CurrentTextSizeIndex, width, height);
    G_SetTextMode(dc, angle, width, height);
    G_Text(dc, x, y, text.constData());
}

}  // namespace oxl::mixsim
