/*
 * Makes, renews and moves the texts and marks that SPICE work adds to a schematic, and carries
 * values between those texts and the element parameters. Component texts are stored relative to
 * their symbol, so their functions set the kernel's current component placement, convert the point
 * and reset the placement to zero. Branch texts take page coordinates directly. After a symbol
 * changes, its instances are visited in every circuit that can be made current, and their id tags
 * are renewed through the same function that places new ones. Result marks get their text whenever
 * their position is set.
 */
#include "spice/tools/tags_marks.h"

#include <QByteArray>
#include <QStringList>
#include <algorithm>
#include <cstring>

#include "oxlkrn/draw.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "shared/spicedata/netlist.h"
#include "shared/spicedata/result_marks.h"
#include "shared/spicedata/spice_numbers.h"
#include "shared/spicedata/spice_tag.h"

namespace oxl::spice {
namespace {

// Entry 1 of the text size table: the size values A, B and C of new tags.
void textSizes(int32_t& a, int32_t& b, int32_t& c) {
    // The defaults stand when there is no table. Adding 3 skips entry 0, as an entry is three
    // 32-bit values. The first two are taken only if both are positive, while the third is taken
    // as it is.
    a = 127000, b = 127000, c = 0;
    if (const uint8_t* t = DB_TextSizeTable()) {
        const auto* v = reinterpret_cast<const int32_t*>(t) + 3;
        if (v[0] > 0 && v[1] > 0) a = v[0], b = v[1];
        c = v[2];
    }
}

// Sets the current component placement from the component's record; false when it cannot be read.
bool placeComponent(int32_t component) {
    // The placement is state shared across the kernel, so a caller that got true must reset it
    // with S_SetCompLocation(0, 0, 0, 0) after converting. On false nothing was set.
    KComponentRecord rec;
    if (C_ReadComponent(component, rec) == 0) return false;
    S_SetCompLocation(rec.x, rec.y, rec.angle, rec.status & 2);
    return true;
}

}  // namespace

void MarkDesignChanged() {
    // Writes a 32-bit 1 at the start of system table 18. The copy goes through memcpy because the
    // table is a plain byte pointer.
    if (uint8_t* t = E_SysTable(18)) {
        const int32_t one = 1;
        std::memcpy(t, &one, sizeof one);
    }
}

// Built from the comma-separated SPICE tag: for component 12, "X,AMP,library" gives
// "[X12(lib:AMP)]" and any other third field gives "[X12(hier:AMP)]". Another kind, such as R,
// gives just "[R12]". Without a tag or a kind the result is empty, which placing treats as a
// failure.
QString ElementIdTagText(int32_t component) {
    QString tag;
    bool own = false;
    int32_t items = 0;
    if (!spicedata::ReadSpiceTag(component, tag, own, items)) return {};
    const QStringList fields = tag.split(u',');
    const QString kind = fields.value(0).trimmed();
    if (kind.isEmpty()) return {};
    QString text = u'[' + kind + QString::number(component);
    if (kind.toUpper() == u"X") {
        text += fields.value(2).trimmed().toLower() == u"library" ? QStringLiteral("(lib:")
                                                                  : QStringLiteral("(hier:");
        text += fields.value(1).trimmed() + u')';
    }
    return text + u']';
}

// The id tag is the first component text with attribute bit 64, the bit a new tag is given when
// placed.
int32_t FindElementIdTag(int32_t component) {
    const int32_t texts = C_CompTextArray(component);
    return texts ? OA_SearchMask(texts, 1, 64) : 0;
}

int32_t PlaceComponentIdTag(int32_t component, int mode, int32_t x, int32_t y, int32_t& index) {
    const int32_t texts = C_CompTextArray(component);
    const int32_t old = FindElementIdTag(component);
    index = old;
    // Mode 0 places a first tag and refuses a second one, with index naming the existing tag. Mode
    // 1 renews, and having nothing to renew counts as success.
    if (!texts || (mode == 0 && old > 0)) return 1;
    if (mode == 1 && old == 0) return 0;
    const QByteArray text = compat::toAnsi(ElementIdTagText(component));
    if (text.isEmpty()) return 1;
    KItemRecord rec;
    if (mode == 1) {
        if (I_ReadItem(C_CompText(component, old), rec) != 6) return 1;
        // Already saying what it should: nothing is written.
        if (rec.text && text == QByteArray(rec.text)) return 0;
    } else {
        // Component texts are held symbol-local: the click is taken back through the placement, so the
        // tag shows where it was clicked whatever the component's position, angle or mirror.
        if (!placeComponent(component)) return 1;
        // The placement is set only around the conversion, so it is already reset if a later step
        // fails.
        KPoint p{x, y};
        I_APtoLP(p);
        S_SetCompLocation(0, 0, 0, 0);
        rec.kind = 6;
        rec.attribute = 64;
        rec.x = p.x;
        rec.y = p.y;
        rec.style1 = 34;
        textSizes(rec.k1, rec.k2, rec.width);
    }
    // When renewing, rec still holds the old item's values, so position, angle, sizes and style
    // carry over and only the text differs.
    const int32_t item = I_MakeText(rec.x, rec.y, rec.angle, rec.k1, rec.k2, text.constData(),
                                    rec.attribute | 128, rec.style1, rec.width);
    if (!item) return 1;
    I_ChangeItemLink(item, rec.link);
    const int32_t added = OA_Add(texts, item);
    if (added == 0) return 1;
    index = added;
    if (mode == 1) {
        // The renewed text is in; only now the old one goes (the new one moves down by one).
        OA_Delete(texts, old);
        // With three texts and the old tag at 2, the new one is added at 4 and ends at 3 after the
        // deletion.
        index = added - 1;
    }
    return 0;
}

// Takes an absolute point and stores it symbol-local, the reverse of ComponentTextPosition. The
// component is placed last in the test, so a failed read leaves no placement behind.
bool MoveComponentText(int32_t component, int32_t index, int32_t x, int32_t y) {
    const int32_t item = C_CompText(component, index);
    KItemRecord rec;
    if (!item || I_ReadItem(item, rec) == 0 || !placeComponent(component)) return false;
    KPoint p{x, y};
    I_APtoLP(p);
    S_SetCompLocation(0, 0, 0, 0);
    rec.x = p.x;
    rec.y = p.y;
    return I_ChangeItemXY(item, rec) != 0;
}

bool ComponentTextPosition(int32_t component, int32_t index, int32_t& x, int32_t& y) {
    const int32_t item = C_CompText(component, index);
    KItemRecord rec;
    if (!item || I_ReadItem(item, rec) == 0 || !placeComponent(component)) return false;
    // x and y are written only on success; a caller's values survive a false return.
    KPoint p{rec.x, rec.y};
    I_LPtoAP(p);
    S_SetCompLocation(0, 0, 0, 0);
    x = p.x;
    y = p.y;
    return true;
}

bool ComponentLocalPoint(int32_t component, KPoint& p) {
    if (!placeComponent(component)) return false;
    I_APtoLP(p);
    S_SetCompLocation(0, 0, 0, 0);
    return true;
}

// No conversion here: unlike component texts, the point is stored as given.
bool MoveBranchText(int32_t branch, int32_t index, int32_t x, int32_t y) {
    const int32_t item = B_BranchText(branch, index);
    KItemRecord rec;
    if (!item || I_ReadItem(item, rec) == 0) return false;
    rec.x = x;
    rec.y = y;
    return I_ChangeItemXY(item, rec) != 0;
}

// Reads a number with an optional scale suffix, ignoring case and accepting a comma as the decimal
// point: "4,7k" gives 4700 and "10meg" gives 1e7. Text after the suffix is ignored, and an unknown
// suffix leaves the value unscaled, so "5V" is 5. Without a digit the result is 0 and ok is false.
double ParseSpiceNumber(const QString& text, bool* ok) {
    const QString t = text.trimmed().toUpper().replace(u',', u'.');
    qsizetype i = 0;
    const auto digits = [&]() {
        const qsizetype from = i;
        while (i < t.size() && t[i].isDigit()) ++i;
        return i > from;
    };
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) ++i;
    bool any = digits();
    if (i < t.size() && t[i] == u'.') {
        ++i;
        any = digits() || any;
    }
    if (!any) {
        if (ok) *ok = false;
        return 0;
    }
    if (i + 1 < t.size() && t[i] == u'E' && (t[i + 1].isDigit() || t[i + 1] == u'+' || t[i + 1] == u'-')) {
        // An exponent needs digits. For "2E+X" the position goes back to the E, the number is 2
        // and the E counts as an unknown suffix.
        const qsizetype mark = i;
        ++i;
        if (t[i] == u'+' || t[i] == u'-') ++i;
        if (!digits()) i = mark;
    }
    double value = t.left(i).toDouble();
    const QString rest = t.mid(i);
    double scale = 1;
    // MEG and MIL must be tested before the single letters, since upper-casing makes both start
    // with the M that means 1e-3.
    if (rest.startsWith(QStringLiteral("MEG")))
        scale = 1e6;
    else if (rest.startsWith(QStringLiteral("MIL")))
        scale = 25.4e-6;
    else if (!rest.isEmpty()) {
        switch (rest[0].unicode()) {
            case 'T':
                scale = 1e12;
                break;
            case 'G':
                scale = 1e9;
                break;
            case 'K':
                scale = 1e3;
                break;
            case 'M':
                scale = 1e-3;
                break;
            case 'U':
            // Upper-casing turns the micro sign U+00B5 into U+039C, so that code is needed for
            // "10µ" to be read as 1e-5.
            case 0xB5:
            case 0x39C:
                scale = 1e-6;
                break;
            case 'N':
                scale = 1e-9;
                break;
            case 'P':
                scale = 1e-12;
                break;
            case 'F':
                scale = 1e-15;
                break;
            default:
                break;
        }
    }
    if (ok) *ok = true;
    return value * scale;
}

int32_t UpdateSymbolInstances(int32_t symbol) {
    const int32_t start = DB_CurHier();
    if (start < 1 || symbol == 0) return 0;
    int32_t count = 0;
    const int32_t hierarchies = DB_HierarchyMap();
    int32_t hp = OM_GetFirst(hierarchies);
    while (const int32_t h = OM_SearchMask(hierarchies, hp, 0, 0)) {
        if (h < 1 || DB_SetCurHier(h) == 0) continue;
        // Fetched after the switch, because the component map belongs to the circuit that is
        // current.
        const int32_t map = DB_SchCompMap();
        int32_t pos = OM_GetFirst(map);
        while (const int32_t c = OM_SearchMask(map, pos, 0, 0)) {
            KComponentRecord rec;
            if (C_ReadComponent(c, rec) == 0 || rec.symbolId != symbol) continue;
            // Counts each instance of the symbol, whether or not its texts change.
            ++count;
            int32_t status = 1;
            SpiceTagRec tag;
            ReadComponentSpiceTag(status, c, tag);
            // The component's own tag comes first; the symbol's tag is used only when that read
            // fails.
            if (status != 0) ReadSymbolSpiceTag(status, symbol, tag);
            if (tag.Kind.trimmed().toUpper() != u"X") {
                const int32_t texts = C_CompTextArray(c);
                // Each search starts again at 1, since a deletion moves the later texts down. The
                // break on a refused deletion keeps the loop from finding the same text forever.
                for (int32_t i; texts && (i = OA_SearchMask(texts, 1, 32)) > 0;)
                    if (OA_Delete(texts, i) == 0) break;
            }
            int32_t index = 0;
            PlaceComponentIdTag(c, 1, 0, 0, index);
        }
    }
    // The loop leaves another circuit current, so the caller's one is set again.
    DB_SetCurHier(start);
    return count;
}

bool ApplyValueTextToParam(int32_t& status, bool paramsRead, int32_t component, int32_t paramCount,
                           int32_t firstParam, std::vector<spicemodels::ParamValueRow>& values) {
    // Takes the number from the component's first text with bit 8 into the first parameter that
    // can hold it. It returns true only when a new value was saved. On most failures status
    // becomes 1 only if no parameters had been read; otherwise the caller's status stays.
    const int32_t texts = C_CompTextArray(component);
    const int32_t index = texts ? OA_SearchMask(texts, 1, 8) : 0;
    KItemRecord rec;
    if (index <= 0 || I_ReadItem(C_CompText(component, index), rec) != 6) {
        if (!paramsRead) status = 1;
        return false;
    }
    bool number = false;
    const double value =
        ParseSpiceNumber(compat::fromAnsi(QByteArrayView(rec.text ? rec.text : "")), &number);
    // A zero is accepted only when parameters were read; without them it is handled like a text
    // that is no number.
    if (!number || (!paramsRead && value == 0)) {
        if (!paramsRead) status = 1;
        return false;
    }
    if (values.size() < size_t(std::max(paramCount, 0))) values.resize(size_t(std::max(paramCount, 0)));
    const auto& defs = spicedata::ProfileTables().ElementParamDefs;
    for (int32_t i = 0; i < paramCount; ++i) {
        const auto* d = spicemodels::row(defs, firstParam + i);
        // Type -1 is the model's row: passed over, not the end of the list.
        if (!d || d->Type == -1) continue;
        // The first definition of Type 1 with a Class below 3 that is not the ON/OFF switch takes
        // the value, and the loop ends there. Rows keep their position: a match at i = 1 goes into
        // values[1], even if definition 0 was passed over.
        if (d->Type != 1 || d->Class >= 3 || d->Name.trimmed() == u"ON/OFF") continue;
        spicemodels::ParamValueRow& row = values[size_t(i)];
        // An unchanged value is not written again.
        if (paramsRead && row.Value == value) {
            status = 0;
            return false;
        }
        row.Value = value;
        row.Type = d->Type;
        int32_t saved = 1;
        spicedata::SaveParams(saved, component, 0, values);
        if (saved == 0) status = 0;
        return saved == 0;
    }
    if (!paramsRead) status = 1;
    return false;
}

spicedata::ResultMark NewResultMark(int32_t kind, int32_t object, int32_t x, int32_t y) {
    spicedata::ResultMark m;
    // The kind shares Flags with bit 128, so readers have to mask it out: kind 2 is stored as 130.
    m.Flags = kind | 128;  // no value until a run gives one
    m.Target = object;
    m.Page = DB_CurPage();
    int32_t c = 0;
    textSizes(m.TextMode1, m.TextMode2, c);
    // Sets the position and formats the text in one go, so it must follow the flags and text
    // sizes.
    MoveResultMark(m, x, y);
    return m;
}

void MoveResultMark(spicedata::ResultMark& mark, int32_t x, int32_t y) {
    mark.TextX = x;
    mark.TextY = y;
    // The same text and frame as the marks read from the design and those given values by a run.
    spicedata::FormatMarkValue(mark);
}

}  // namespace oxl::spice
