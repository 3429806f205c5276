#pragma once
// Temperature labels on the layout: a label is the temperature as a text, a marker at the labelled
// point, a leader line from the text to the marker and a frame around the text, all items of the layout
// text array with one link. Every label item carries the label attribute bit (kTemperatureLabelBit) for
// its whole life, so design texts are never taken for labels and saved labels are found again.
#include <QByteArray>
#include <QString>
#include <cstdint>

#include "o2ktherm_export.h"
#include "oxlkrn/records.h"

namespace oxl::thermal {

// Attribute 1 of a label item: 4 (drawn as a label) with the label bit.
O2KTHERM_EXPORT int32_t LabelItemAttribute();
// The degree character of the kernel's vector font that every label text uses.
inline constexpr char kLabelDegree = char(24);
// The marker character of the kernel's vector font.
inline constexpr char kLabelMarker = char(12);

// The values kept between the stages of one label and while its text follows the pointer.
struct LabelWork {
    int32_t anchorX = 0, anchorY = 0, link = 0, textWidth = 0;
    int32_t item = 0;       // the label item in work (index in the layout text array)
    KItemRecord current{};  // the item read last (its text pointer is not kept)
    KItemRecord saved{};    // the text item as it was when the placement started
    QString text;           // the text read last
};

// "25.00°C" / "77.00°F" (C × 9 / 5 + 32); unit 1 Celsius, 0 Fahrenheit, any other unit "".
O2KTHERM_EXPORT QString FormatTemperature(double celsius, int unit, const QString& degree);
// Text size entry 17 of the design's text size table (the kernel's unit size when it has none).
O2KTHERM_EXPORT void LabelTextSize(int32_t& size1, int32_t& size2);

// Adds one item of a label to the layout text array: a text (kind 6) with its mask bit 65536, any other
// kind as given; the link and gap of rec are set. The item's index, 0 when it could not be made.
O2KTHERM_EXPORT int32_t AddLabelItem(const KItemRecord& rec, const QByteArray& text);

// One item of a label at stage 0 (new text at x, y), 1 (the marker), 2 (the leader line), 3 (a
// replacement text) or 4 (the frame); for 1, 2 and 4 x, y is the final place of the text. Updates work;
// the new item's index, 0 when it failed (work.item is left unchanged then).
O2KTHERM_EXPORT int32_t MakeTempLabelPart(int stage, int32_t x, int32_t y, LabelWork& work,
                                          const QByteArray& text);

// The layout item under a point (0: none) within the pick tolerance.
O2KTHERM_EXPORT int32_t FindTextAtPoint(int32_t x, int32_t y, int32_t tolerance);
// Reads a layout item into work.current (text items also into work.saved and work.text). False when
// it is no text.
O2KTHERM_EXPORT bool ReadItemText(int32_t index, LabelWork& work);
// Writes position, angle, link, attributes and text size of rec into a layout item.
O2KTHERM_EXPORT void WriteItemRecord(int32_t index, const KItemRecord& rec);
// Deletes every label item of the link (label bit and link, never by mask alone); how many.
O2KTHERM_EXPORT int32_t DeleteLabelGroup(int32_t link);
// Widens rect (x1, y1, x2, y2) to the frames of all label items; false when there is none.
O2KTHERM_EXPORT bool TempLabelsExtent(KRect& rect);
// While it lives, the kernel shows the labels' layer (15) whatever the view shows of the design's layers:
// the labels are the analyser's own and are drawn with it; the layers shown before come back after.
class O2KTHERM_EXPORT LabelLayerShown {
public:
    LabelLayerShown();
    ~LabelLayerShown();
    LabelLayerShown(const LabelLayerShown&) = delete;
    LabelLayerShown& operator=(const LabelLayerShown&) = delete;

private:
    uint8_t saved_[4] = {};
    bool held_ = false;
};

// Draws all label items but skipItem on a drawing context in the label colour (0 on single-colour views,
// else 223).
O2KTHERM_EXPORT void DrawTempLabels(int32_t dc, int32_t viewBits, int32_t skipItem = 0);
// Rewrites the text of every label with the temperature at its marker in the given unit; a text whose
// marker is gone or off the board is dropped. How many texts were written.
O2KTHERM_EXPORT int32_t UpdateTempLabels(int unit);
// Number of label items in the layout text array.
O2KTHERM_EXPORT int32_t CountLabelItems();

}  // namespace oxl::thermal
