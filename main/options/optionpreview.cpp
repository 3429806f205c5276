// The options dialog's colour and text previews, drawn through the kernel.
#include "main/options/optionpreview.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "main/settings/kerneltables.h"
#include "main/settings/preview.h"
#include "oxlkrn/draw.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/compat/numbers.h"
#include "platform/compat/strings.h"

namespace oxl::main::options {

namespace {

// Draws the dialog's preview picture from the working settings. Both entry points set centre and
// scale in PreviewState, open the kernel context through OpenPreviewContext and only then set
// colours and draw. The colour preview fits a library symbol's frame into the picture and lends
// the kernel's category table the working colours while it draws; the text preview shows one
// character at a scale shared by its 15 rows. RemovePreviewSymbols finally takes the loaded
// symbols out of the project.
int32_t Round(double v) {
    return int32_t(std::clamp(std::nearbyint(v), -2147483648.0, 2147483647.0));
}

// An index outside 0 to 31 gives colour 0, and the mask keeps the result within 0 to 31, which
// DrawTextPreview relies on when it subtracts a colour from 31.
int32_t ColourOf(const std::array<CategoryEntry, 32>& a, int index) {
    return index >= 0 && index < 32 ? (a[size_t(index)].Colour & 31) : 0;
}

// Restores the project's category table however the drawing ends.
class CategoryTableGuard {
public:
    // Copies the table's 64 bytes on entry, so the guard must be built before PutCategoryColours
    // changes them.
    CategoryTableGuard() {
        if (uint8_t* t = E_SysTable(1)) std::memcpy(saved_, t, 64);
    }
    // Asks for the table again instead of keeping the pointer from the constructor; a null table
    // is left alone.
    ~CategoryTableGuard() {
        if (uint8_t* t = E_SysTable(1)) std::memcpy(t, saved_, 64);
    }
    // A copied guard would write the saved bytes back a second time, at the end of its own life.
    CategoryTableGuard(const CategoryTableGuard&) = delete;
    CategoryTableGuard& operator=(const CategoryTableGuard&) = delete;

private:
    uint8_t saved_[64] = {};
};

}  // namespace

// Expects centre and scale to be set already. The scale is raised to at least 1, and centreY, kept
// negated in the state, is turned back here. Only the layout kinds pass drawing flags.
void OpenPreviewContext(PreviewState& p, QSize pixels, int32_t mode) {
    KViewRecord v;
    v.scale = std::max(1, p.scale);
    v.widthPx = pixels.width();
    v.heightPx = pixels.height();
    v.centreX = p.centreX;
    v.centreY = -p.centreY;
    v.flags = (p.kind == 1 || p.kind == 3) ? (p.layFlags | 4) : 0;
    G_OpenDC(p.dc, v, mode);
}

bool DrawColourPreview(SettingsStore& s, PreviewState& p, QSize pixels, const QString& libraryPath) {
    if (p.kind != 0 && p.kind != 1) return false;
    if (pixels.width() < 1 || pixels.height() < 1) return false;
    int32_t id = p.kind == 0 ? kSchematicPreviewId : kLayoutPreviewId;
    KSymbolRecord rec;
    // The symbol stays in the project after the first load, so later drawings skip the library. A
    // failed load returns before the state or the category table is touched.
    if (!S_ReadSymbol(id, rec)) {
        int32_t error = 1;
        LoadPreviewSymbol(error, id, libraryPath, QStringLiteral("@SYMB") + QString::number(p.kind));
        if (error != 0) return false;
    }
    S_SetPadLocation(0, 0, 0);
    S_SetCompLocation(0, 0, 0, 0);
    KRect frame;
    S_FrameSymbolItems(id, 1, frame);
    // The double arithmetic keeps the difference of two 32-bit coordinates from overflowing.
    p.centreX = Round(frame.x1 + (frame.x2 - double(frame.x1)) / 2);
    p.centreY = -Round(frame.y1 + (frame.y2 - double(frame.y1)) / 2);
    // The 203200 units are the 101600 on either side that DrawPreviewGrid adds to the frame. The
    // tighter direction decides: a frame 1000000 wide in 400 pixels needs 1203200 / 400 = 3008
    // units per pixel.
    p.scale = std::max({1, Round((frame.x2 - double(frame.x1) + 203200) / pixels.width()),
                        Round((frame.y2 - double(frame.y1) + 203200) / pixels.height())});
    OpenPreviewContext(p, pixels, 1);

    // The working colours go into the kernel's category table for the drawing only.
    const auto& a = p.kind == 0 ? s.SchematicCategories : s.LayoutCategories;
    // Declared ahead of the colour change so that its destructor puts the project's colours back
    // after the last drawing call.
    CategoryTableGuard guard;
    PutCategoryColours(s, p.kind);
    if (p.kind == 1) ColourPreviewSymbol(s);
    G_ChangeBackgroundColor(p.dc, ColourOf(a, p.kind == 0 ? 21 : 10));
    DrawPreviewGrid(p.dc, a, p.kind == 0 ? kSchematicGridCategories : kLayoutGridCategories, frame,
                    p.gridMarks[size_t(p.kind)]);
    DrawPreviewSymbol(p.dc, id, 0, 0, 0, 0, 1);
    return true;
}

void DrawPreviewGrid(int32_t dc, const std::array<CategoryEntry, 32>& a, const GridCategories& grid,
                     const KRect& frame, const std::array<bool, 3>& marks) {
    // 64-bit coordinates leave room for the border and for the last loop step past x2 or y2, where
    // 32 bits could overflow.
    const int64_t x1 = int64_t(frame.x1) - 101600, y1 = int64_t(frame.y1) - 101600;
    const int64_t x2 = int64_t(frame.x2) + 101600, y2 = int64_t(frame.y2) + 101600;
    // The step comes from the width alone and serves both directions, so the cells are square. The
    // minimum of 1 keeps the loops moving. A width of 1400000 gives a step of 100000, lines over
    // the first 700000 and cross arms of 20000.
    const int64_t step = std::max<int64_t>(1, Round((x2 - x1) / 14.0));
    G_SetStyle(dc, 16);
    G_SetWidth(dc, 1);
    const int64_t lineEnd = x1 + 7 * step;
    const double middle = y1 + (y2 - y1) / 2.0;
    const int32_t arm = Round(step / 5.0);
    // Columns left of lineEnd carry lines; the others carry crosses below the middle y value and
    // dots from it upwards.
    for (int64_t x = x1; x <= x2; x += step) {
        for (int64_t y = y1; y <= y2; y += step) {
            if (x < lineEnd) {
                if (marks[0]) {
                    G_SetColor(dc, ColourOf(a, grid.line));
                    G_Line(dc, int32_t(x), int32_t(y1), int32_t(x), int32_t(y2));
                    G_Line(dc, int32_t(x1), int32_t(y), int32_t(lineEnd), int32_t(y));
                }
            } else if (y < middle) {
                if (marks[1]) {
                    G_SetColor(dc, ColourOf(a, grid.cross));
                    G_Line(dc, int32_t(x - arm), int32_t(y), int32_t(x + arm), int32_t(y));
                    G_Line(dc, int32_t(x), int32_t(y - arm), int32_t(x), int32_t(y + arm));
                }
            } else if (marks[2]) {
                G_SetColor(dc, ColourOf(a, grid.dot));
                G_Square(dc, int32_t(x), int32_t(y), 15000);
            }
        }
    }
}

void DrawTextPreview(const SettingsStore& s, PreviewState& p, QSize pixels, int row, double unitScale,
                     int randomCode) {
    if ((p.kind != 2 && p.kind != 3) || row < 1 || row > 15) return;
    if (pixels.width() < 1 || pixels.height() < 1) return;
    // Schematic sizes occupy entries 1 to 15 and layout sizes 17 to 31, hence the offset of 0 or
    // 16.
    const int first = 16 * (p.kind - 2);
    const TextSizeEntry* largest = &s.TextSizes[size_t(first + 1)];
    for (int i = 2; i <= 15; ++i) {
        const TextSizeEntry& e = s.TextSizes[size_t(first + i)];
        if (e.Unit2 > largest->Unit2) largest = &e;
    }
    int32_t extent[2] = {0, 0};
    G_GetTextSize(largest->Unit1, largest->Unit2, 1, extent);
    const int32_t m =
        std::max(Round(double(extent[0]) / pixels.width()), Round(double(extent[1]) / pixels.height()));
    // The extra third leaves the largest character about three quarters of the tighter direction:
    // 300 units per pixel become 400.
    p.scale = m < 1 ? 1 : Round(m * 4.0 / 3.0);
    p.centreX = Round(extent[0] / 2.0);
    p.centreY = -Round(extent[1] / 2.0);
    OpenPreviewContext(p, pixels, 1);

    const auto& a = p.kind == 2 ? s.SchematicCategories : s.LayoutCategories;
    const int32_t background = ColourOf(a, p.kind == 2 ? 21 : 10);
    G_ChangeBackgroundColor(p.dc, background);
    // The mirrored index stays within 0 to 31 and can never equal the background's, as 31 is odd.
    G_SetColor(p.dc, 31 - background);
    const TextSizeEntry& e = s.TextSizes[size_t(first + row)];
    G_SetWidth(p.dc, e.LineWidth);
    G_SetTextMode(p.dc, 0, e.Unit1, e.Unit2);
    const char letter[2] = {char(std::clamp(randomCode, 65, 91)), 0};
    G_Text(p.dc, 0, 0, letter);

    G_SetWidth(p.dc, 1);
    G_SetColor(p.dc, ColourOf(a, p.kind == 2 ? 18 : 4));
    G_SetTextMode(p.dc, 0, 1, 1);
    const QByteArray number = compat::toAnsi(compat::Format(row, u"00"));
    // The offset grows with the scale, so the number keeps its pixel distance from the origin: at
    // 100000 units per millimetre about 15 pixels in x and 10 in y.
    G_PixelText(p.dc, Round(p.scale / 40500.0 * (-6 * unitScale)),
                Round(p.scale / 40500.0 * (-4 * unitScale)), number.constData());
}

void ColourPreviewSymbol(const SettingsStore& s) {
    const int32_t items = S_SymbolItemArray(kLayoutPreviewId);
    if (!items) return;
    const int32_t count = OA_GetCount(items);
    const CategoryEntry& eighth = s.LayoutCategories[8];
    // The first empty name ends the list. Each category passes over all items, so with equal names
    // the later category wins.
    for (const CategoryEntry& cat : s.LayoutCategories) {
        if (cat.Name.isEmpty()) break;
        for (int32_t j = 1; j <= count; ++j) {
            const int32_t item = S_SymbolItem(kLayoutPreviewId, j);
            KItemRecord r;
            if (!item || !I_ReadItem(item, r)) continue;
            // The preview's items carry drawing category codes (32 + position): the kernel looks the colour
            // of the category up in the category table, which holds the working colours while it draws.
            int32_t code = -1;
            // Items of these two kinds are matched by their trimmed text; a null text counts as
            // empty and so matches no category unless its name is blank too.
            if (r.kind == 6 || r.kind == 8) {
                const QString text = r.text ? compat::fromAnsi(QByteArrayView(r.text)) : QString();
                if (compat::Trim(text) == compat::Trim(cat.Name)) code = 32 + cat.Number;
            } else if ((r.attribute & 0x200) && !eighth.Name.isEmpty()) {
                code = 32 + eighth.Number;
            }
            // Only codes 32 to 95 are written, so a category number outside 0 to 63 leaves the
            // item as it was. The other attributes are passed back unchanged.
            if (code >= 32 && code < 96) I_ChangeItemAttr(item, r.attribute, code, r.style2, r.width);
        }
    }
}

void RemovePreviewSymbols() {
    // A symbol that was never loaded is skipped.
    for (int32_t id : {kSchematicPreviewId, kLayoutPreviewId})
        if (S_Symbol(id) != 0) OM_Delete(DB_SymbMap(), id);
}

}  // namespace oxl::main::options
