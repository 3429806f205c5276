/*
 * Creates, finds, draws and rewrites the temperature labels, which live among the design's own
 * texts in the layout text array and are told apart by the label attribute bit. MakeTempLabelPart
 * makes one item per call and carries the link, anchor and text width between calls in a
 * LabelWork, so stage 0 comes first and the marker before the leader line. Array indices count
 * from 1 and move up when an item is deleted, so the deleting loops search again from the same
 * index.
 */
#include "thermal/window/labels.h"

#include <cmath>
#include <vector>

#include "oxlkrn/draw.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/compat/numbers.h"
#include "platform/engines/thermal/oxlthm2k.h"
#include "thermal/engine/analysis.h"

namespace oxl::thermal {

namespace {

bool isLabelItem(int32_t texts, int32_t index, KItemRecord& rec) {
    return I_ReadItem(OA_Object(texts, index), rec) != 0 && (rec.attribute & kTemperatureLabelBit) != 0;
}

void charSize(const KItemRecord& rec, int32_t& cw, int32_t& ch) {
    int32_t e[2] = {0, 0};
    G_GetTextSize(rec.k1, rec.k2, 1, e);
    cw = e[0];
    ch = e[1];
}

}  // namespace

// If the kernel returns no table, held_ stays false and the destructor writes nothing back.
LabelLayerShown::LabelLayerShown() {
    uint8_t* table = E_SysTable(11);
    if (!table) return;
    E_MemCopy(saved_, table, 4);
    uint8_t shown[4];
    E_MemCopy(shown, saved_, 4);
    shown[1] |= 0x80;  // layer 15: bit 15 of the first word
    E_MemCopy(table, shown, 4);
    held_ = true;
}

// Restores the whole first word, so a change made to any of its layers during the object's life is
// undone too.
LabelLayerShown::~LabelLayerShown() {
    if (uint8_t* table = E_SysTable(11); table && held_) E_MemCopy(table, saved_, 4);
}

int32_t LabelItemAttribute() {
    return 4 | kTemperatureLabelBit;
}

QString FormatTemperature(double celsius, int unit, const QString& degree) {
    if (unit != 0 && unit != 1) return {};
    // Dividing by 5/9 is the usual factor of 9/5: 40 degrees Celsius gives 72 + 32 = 104.00 in
    // Fahrenheit.
    const double v = unit == 1 ? celsius : celsius / (5.0 / 9.0) + 32;
    // The runtime's own number pattern: the text is the same whatever locale the user runs.
    return compat::Format(v, u"0.00").trimmed() + degree + (unit == 1 ? u'C' : u'F');
}

void LabelTextSize(int32_t& size1, int32_t& size2) {
    int32_t entry[3] = {0, 0, 0};
    // An entry takes 12 bytes, so entry 17 starts at byte 204. Only its first two numbers are
    // used.
    if (const uint8_t* table = DB_TextSizeTable()) E_MemCopy(entry, table + 17 * 12, 12);
    size1 = entry[0];
    size2 = entry[1];
    // One bad value replaces both, so a default is never paired with a size from the table.
    if (size1 <= 0 || size2 <= 0) size1 = size2 = 25400;
}

int32_t AddLabelItem(const KItemRecord& rec, const QByteArray& text) {
    int32_t item = 0;
    // For a text the characters come from the text argument, not from rec.text; the other kinds
    // ignore that argument.
    if (rec.kind == 6) {
        item = I_MakeText(rec.x, rec.y, rec.angle, rec.k1, rec.k2, text.constData(), rec.attribute,
                          rec.style1, rec.width);
        if (item) O_Mask(item, 65536, 65536);
    } else {
        item = I_MakeItem(rec);
    }
    if (!item) return 0;
    I_ChangeItemLink(item, rec.link);
    I_ChangeItemGap(item, rec.gap);
    return OA_Add(DB_LayoutTextArray(), item);
}

int32_t MakeTempLabelPart(int stage, int32_t x, int32_t y, LabelWork& w, const QByteArray& text) {
    KItemRecord r{};
    r.attribute = LabelItemAttribute();
    r.style1 = 15;  // layer index 15
    r.width = 1;
    int32_t s1 = 0, s2 = 0;
    LabelTextSize(s1, s2);
    int32_t cw = 0, ch = 0;
    {
        // charSize reads only k1 and k2, so an otherwise blank record is enough to measure one
        // character.
        KItemRecord sized{};
        sized.k1 = s1, sized.k2 = s2;
        charSize(sized, cw, ch);
    }
    const int32_t half = int32_t(std::lround(ch / 2.0));
    switch (stage) {
        case 0:
        case 3: {
            r.kind = 6;
            r.x = x, r.y = y;
            r.k1 = s1, r.k2 = s2;
            // Only a new label takes a free link. A replacement text uses the link the caller put
            // into w, which ties it to the marker, leader line and frame already there.
            if (stage == 0) w.link = IA_FindFreeLink(DB_LayoutTextArray());
            int32_t e[2] = {0, 0};
            G_GetTextSize(s1, s2, int32_t(text.size()), e);
            if (stage == 0) w.textWidth = e[0];
            w.anchorX = x, w.anchorY = y;
            break;
        }
        case 1:
            r.kind = 6;
            r.x = w.anchorX, r.y = w.anchorY;
            r.k1 = s1, r.k2 = s2;
            // The text lies left of the marker, so the marker is turned by 180 degrees (angles are
            // in thousandths). The anchor then moves one character width towards the text, and the
            // leader line ends there instead of inside the marker.
            if (x < w.anchorX) {
                r.angle = 180000;
                w.anchorX -= cw;
            } else {
                w.anchorX += cw;
            }
            break;
        case 2:
            r.kind = 1;
            r.style2 = 2;
            // The line starts one character width beyond the text's near end, at half the
            // character height, and k1, k2 are offsets to the anchor. With cw 100, ch 200, text
            // width 600, text at (2000, 4000) and marker at (5000, 3000), stage 1 left the anchor
            // at 4900; the line starts at (2700, 4100) and runs by (2200, -1100).
            r.x = x < w.anchorX ? x + w.textWidth + cw : x - cw;
            r.y = y + half;
            r.k1 = w.anchorX - r.x;
            r.k2 = w.anchorY - r.y;
            break;
        case 4:
            r.kind = 3;
            // The frame starts on the side where the leader line meets it, so its width is
            // negative when the text is on the left. In the numbers of stage 2 it runs from x 2700
            // by -800 to 1900, and from y 3900 to 4300, half a character height clear above and
            // below.
            if (x < w.anchorX) {
                r.x = x + w.textWidth + cw;
                r.k1 = -(w.textWidth + 2 * cw);
            } else {
                r.x = x - cw;
                r.k1 = w.textWidth + 2 * cw;
            }
            r.y = y - half;
            r.k2 = 2 * ch;
            break;
        default:
            return 0;
    }
    r.link = w.link;
    const int32_t index = AddLabelItem(r, text);
    if (index) w.item = index;
    return index;
}

int32_t FindTextAtPoint(int32_t x, int32_t y, int32_t tolerance) {
    return OA_Cover(DB_LayoutTextArray(), 1, x, y, tolerance, 0, 0, 0);
}

bool ReadItemText(int32_t index, LabelWork& w) {
    KItemRecord rec{};
    if (!I_ReadItem(T_LayoutText(index), rec)) return false;
    w.current = rec;
    // For any other kind, current already holds the new record while text and saved keep the
    // values of the last text read.
    if (rec.kind != 6) {
        w.current.text = nullptr;
        return false;
    }
    w.text = compat::fromAnsi(rec.text ? rec.text : "");
    // The characters were copied into w.text first. Clearing both pointers before the copy into
    // saved keeps kernel pointers out of that record as well.
    w.current.text = w.current.fontName = nullptr;
    w.saved = w.current;
    return true;
}

// Does not touch the characters of the text; an index without an item is ignored.
void WriteItemRecord(int32_t index, const KItemRecord& rec) {
    const int32_t item = T_LayoutText(index);
    if (!item) return;
    I_ChangeItemLink(item, rec.link);
    I_ChangeItemGap(item, rec.gap);
    I_ChangeItemXY(item, rec);
    I_ChangeItemAttr(item, rec.attribute, rec.style1, rec.style2, rec.width);
    I_ChangeTextSize(item, rec.k1, rec.k2);
}

int32_t DeleteLabelGroup(int32_t link) {
    const int32_t texts = DB_LayoutTextArray();
    int32_t deleted = 0;
    for (int32_t n = 1; (n = IA_SearchMaskLink(texts, n, -1, link)) > 0;) {
        KItemRecord rec{};
        if (isLabelItem(texts, n, rec) && OA_Delete(texts, n)) {
            ++deleted;  // the items behind it have moved up: search again from n
        } else {
            // A design item with the same link, or a label item that could not be deleted, is
            // stepped over; otherwise the search would find it again without end.
            ++n;
        }
    }
    return deleted;
}

// Only ever enlarges rect, so the caller must start from a real extent: a rect of zeros would pull
// the origin into the result. Taking the minimum and maximum of both corners makes their order in
// the item's frame irrelevant.
bool TempLabelsExtent(KRect& rect) {
    const int32_t texts = DB_LayoutTextArray();
    bool found = false;
    for (int32_t i = 1, n = OA_GetCount(texts); i <= n; ++i) {
        KItemRecord rec{};
        KRect f{};
        if (!isLabelItem(texts, i, rec) || !I_FrameItem(OA_Object(texts, i), f)) continue;
        found = true;
        rect.x1 = std::min(rect.x1, std::min(f.x1, f.x2));
        rect.y1 = std::min(rect.y1, std::min(f.y1, f.y2));
        rect.x2 = std::max(rect.x2, std::max(f.x1, f.x2));
        rect.y2 = std::max(rect.y2, std::max(f.y1, f.y2));
    }
    return found;
}

void DrawTempLabels(int32_t dc, int32_t viewBits, int32_t skipItem) {
    const LabelLayerShown labelLayer;
    const int32_t texts = DB_LayoutTextArray();
    G_SetDrawMode(dc, viewBits | 12);
    G_SetColor(dc, (viewBits & 8) ? 0 : 223);
    G_SetStyle(dc, 0);
    for (int32_t i = 1, n = OA_GetCount(texts); i <= n; ++i) {
        KItemRecord rec{};
        // Indices start at 1, so the default skipItem of 0 leaves out nothing.
        if (i != skipItem && isLabelItem(texts, i, rec)) T_DrawLayoutText(dc, i);
    }
}

// Works in three passes: note the places, delete the old texts, write the new ones. The places are
// copied by value because deleting shifts the indices and removes the items they were read from.
int32_t UpdateTempLabels(int unit) {
    struct Place {
        int32_t x, y, link;
    };
    std::vector<Place> markers, labels;
    const int32_t texts = DB_LayoutTextArray();
    for (int32_t i = 1, n = OA_GetCount(texts); i <= n; ++i) {
        KItemRecord rec{};
        if (!isLabelItem(texts, i, rec) || rec.kind != 6) continue;
        // Marker and temperature are both texts of kind 6; only the first character tells them
        // apart.
        if (rec.text && rec.text[0] == kLabelMarker) {
            markers.push_back({rec.x, rec.y, rec.link});
        } else {
            labels.push_back({rec.x, rec.y, rec.link});
            // Tags the old text for the deleting pass, which finds it by this mask bit rather than
            // by an index that may have moved.
            O_Mask(OA_Object(texts, i), 16, 16);
        }
    }
    // The old texts go in every display mode, so no label ever shows two texts.
    for (int32_t i = 1; (i = OA_SearchMask(texts, i, 16)) > 0;) {
        // The mask bit alone does not prove a label, so the label bit is tested before anything is
        // deleted.
        KItemRecord rec{};
        if (isLabelItem(texts, i, rec)) {
            OA_Delete(texts, i);
        } else {
            ++i;
        }
    }
    int32_t written = 0;
    for (const Place& p : labels) {
        const Place* marker = nullptr;
        for (const Place& m : markers)
            if (m.link == p.link) {
                marker = &m;
                break;
            }
        if (!marker) continue;
        int32_t comp = 0;
        double t = 0, tj = 0;
        // The temperature is taken at the marker, while the new text goes where the old one stood.
        if (thm::THM_A_TemperatureGet(marker->x, marker->y, comp, t, tj) <= 0) continue;
        LabelWork w;
        w.link = p.link;
        const QByteArray text =
            compat::toAnsi(FormatTemperature(t, unit, QString(QLatin1Char(kLabelDegree))));
        if (MakeTempLabelPart(3, p.x, p.y, w, text)) ++written;
    }
    return written;
}

int32_t CountLabelItems() {
    const int32_t texts = DB_LayoutTextArray();
    int32_t count = 0;
    for (int32_t i = 1, n = OA_GetCount(texts); i <= n; ++i) {
        KItemRecord rec{};
        if (isLabelItem(texts, i, rec)) ++count;
    }
    return count;
}

}  // namespace oxl::thermal
