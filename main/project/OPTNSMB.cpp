/*
 * Converts a design's coordinates, sizes and angles in place to design units, and builds pins,
 * texts, pads, padstacks and vias as kernel objects. The rescaling walks read a kernel record,
 * pass its lengths through scale() and convert(), turn its angles with ConvertAngle, and write the
 * results back through the kernel's change calls. Nothing of a record is written until the values
 * for that write have converted. The factor sets, the multiplier and the via table are public
 * members that the caller fills before these calls. Results come back through a status argument, 0
 * for success and 1 for failure, which also stops a walk.
 */
#include "main/project/OPTNSMB.h"

#include <cmath>
#include <limits>

#include "oxlkrn/item_batch.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/compat/numbers.h"
#include "platform/shr/settings.h"
#include "shared/module_context.h"

namespace oxl::main {
namespace {

// Both 32-bit limits are exact in a double, so the comparisons against them lose nothing.
constexpr double kMaxLong = std::numeric_limits<int32_t>::max();
constexpr double kMinLong = std::numeric_limits<int32_t>::min();

// value / divisor × factor × multiplier, rounded once (halves to even); false when it cannot be had.
bool convert(double value, const FactorSet& set, int32_t multiplier, int64_t limit, int32_t& out) {
    // The result stays a double until it has passed the range tests, because casting a double
    // outside the int32_t range is undefined. With divisor 1000, factor 25.4 and multiplier
    // 100000, a value of 1000 gives 2540000. Under the drawing limit of 220000000 the largest
    // value that passes is 86614 (219999560); 86615 gives 220002100 and is refused. out is written
    // only on success.
    if (set.Divisor == 0) return false;
    const double r = value / set.Divisor * set.Factor * multiplier;
    if (!std::isfinite(r)) return false;
    const double rounded = std::nearbyint(r);  // the default rounding mode: halves to even
    if (rounded > kMaxLong || rounded < kMinLong) return false;
    // With the int64_t maximum as limit this test cannot fail, which leaves the 32-bit test above
    // as the only bound.
    if (std::fabs(rounded) > double(limit)) return false;
    out = static_cast<int32_t>(rounded);
    return true;
}

QByteArray Ansi(const QString& text) {
    return compat::toAnsi(text);
}

}  // namespace

// The input is in hundredths of a degree and the fraction of a degree is rounded away: 4549 gives
// 45 and then 45000. For -4500 the steps are -45, 315 and 315000. One turn is added at most, so
// the result is not reduced to a single turn for larger inputs.
bool ConvertAngle(int32_t& angle) {
    int64_t a = compat::Nearest(angle / 100.0);
    if (a < 0) a += 360;
    // The product is formed in 64 bits, so it can be compared with the 32-bit range before it is
    // narrowed.
    a *= 1000;
    if (a > kMaxLong || a < kMinLong) return false;
    angle = static_cast<int32_t>(a);
    return true;
}

OPTNSMB::OPTNSMB(shared::ModuleContext& ctx) : ctx_(ctx) {}

// Both values are converted into locals first, so x and y change together or not at all. status is
// written on success as well as on failure: a caller that chains several calls must test it
// between them, or a later success would hide an earlier failure.
void OPTNSMB::scale(const FactorSet& set, int32_t& status, int32_t& x, int32_t& y, int64_t limit) const {
    int32_t nx = 0, ny = 0;
    if (!convert(x, set, RescaleMultiplier, limit, nx) || !convert(y, set, RescaleMultiplier, limit, ny)) {
        status = 1;
        return;
    }
    x = nx;
    y = ny;
    status = 0;
}

void OPTNSMB::ScalePairA(int32_t& status, int32_t& x, int32_t& y, int32_t limit) const {
    scale(FactorSetA, status, x, y, limit);
}
void OPTNSMB::ScalePairB(int32_t& status, int32_t& x, int32_t& y, int32_t limit) const {
    scale(FactorSetB, status, x, y, limit);
}
void OPTNSMB::ScalePairFineB(int32_t& status, int32_t& x, int32_t& y) const {
    // Text sizes are not positions in the drawing, so the drawing limit is replaced by one that
    // convert() can never reach.
    scale(FactorSetB, status, x, y, std::numeric_limits<int64_t>::max());
}

// Shared walk behind the A and B variants. The kind returned by I_ReadItem decides what k1 to k4
// mean for the conversion: lengths are scaled, angles go through ConvertAngle, and kinds without a
// case have only their common fields converted. All the work is done on the local record, so an
// item that fails is left as it was, while the items before it stay converted.
void OPTNSMB::rescaleItems(const FactorSet& set, int32_t& status, int32_t array) const {
    status = 0;
    const int32_t n = OA_GetCount(array);
    // Kernel arrays count from 1, so the last index is n itself.
    for (int32_t i = 1; i <= n; ++i) {
        KItemRecord rec;
        const int32_t item = OA_Object(array, i);
        const int32_t kind = I_ReadItem(item, rec);
        if (kind == 0) continue;
        // Width and gap share one call because scale() takes pairs; they are otherwise unrelated.
        scale(set, status, rec.width, rec.gap, kDrawingLimit);
        if (status == 0) scale(set, status, rec.x, rec.y, kDrawingLimit);
        if (status == 0 && !ConvertAngle(rec.angle)) status = 1;
        if (status == 0) {
            switch (kind) {
                case 1:
                case 3:
                    scale(set, status, rec.k1, rec.k2, kDrawingLimit);
                    break;
                case 2:
                    scale(set, status, rec.k1, rec.k2, kDrawingLimit);
                    if (status == 0) scale(set, status, rec.k3, rec.k4, kDrawingLimit);
                    break;
                case 4:
                case 5: {
                    // A zero partner fills the second place of the pair. It scales to zero, so it
                    // can add no failure of its own.
                    int32_t unused = 0;
                    scale(set, status, rec.k1, unused, kDrawingLimit);
                    // For kind 5, k2 and k3 are angles and must not meet the length factor. If k3
                    // fails after k2 was converted, only the local record is half done.
                    if (kind == 5 && status == 0 && !(ConvertAngle(rec.k2) && ConvertAngle(rec.k3)))
                        status = 1;
                    break;
                }
                case 6:
                    // Kind 6 holds its text size in k1 and k2, which is bounded by 32 bits and not
                    // by the drawing area.
                    scale(set, status, rec.k1, rec.k2, std::numeric_limits<int64_t>::max());
                    break;
                default:
                    break;
            }
        }
        if (status != 0) return;
        // The kernel is changed only from here on, when every field of the item has converted.
        I_ChangeItemAttr(item, rec.attribute, rec.style1, rec.style2, rec.width);
        I_ChangeItemGap(item, rec.gap);
        I_ChangeItemXY(item, rec);
        // The size of a text has a change call of its own, needed in addition to the position call
        // above.
        if (kind == 6) I_ChangeTextSize(item, rec.k1, rec.k2);
    }
}

void OPTNSMB::RescaleItemArrayA(int32_t& status, int32_t array) const {
    rescaleItems(FactorSetA, status, array);
}
void OPTNSMB::RescaleItemArrayB(int32_t& status, int32_t array) const {
    rescaleItems(FactorSetB, status, array);
}

void OPTNSMB::RescaleJunctions(int32_t& status, int32_t page) const {
    status = 0;
    int32_t pos = OM_GetFirst(DB_JunctMap());
    // The search call moves pos on and answers 0 at the end of the map, so continue goes to the
    // next junction. The zero mask and value select without regard to status bits, and the page is
    // tested on the record instead.
    while (const int32_t id = OM_SearchMask(DB_JunctMap(), pos, 0, 0)) {
        KJunctionRecord rec;
        if (J_ReadJunction(id, rec) == 0 || rec.pageId != page) continue;
        ScalePairB(status, rec.x, rec.y, kDrawingLimit);
        if (status != 0) return;
        O_ChangePosition(J_Junction(id), rec.x, rec.y);
    }
}

// Position and angle are both converted before the component is touched. The texts follow as a
// separate step, so a failure among them ends the walk with the component already moved.
void OPTNSMB::RescaleSchComponents(int32_t& status, int32_t page) const {
    status = 0;
    int32_t pos = OM_GetFirst(DB_SchCompMap());
    while (const int32_t id = OM_SearchMask(DB_SchCompMap(), pos, 0, 0)) {
        KComponentRecord rec;
        if (C_ReadComponent(id, rec) == 0 || rec.pageId != page) continue;
        ScalePairB(status, rec.x, rec.y, kDrawingLimit);
        if (status == 0 && !ConvertAngle(rec.angle)) status = 1;
        if (status != 0) return;
        // The component moves first; its texts are symbol-local and are scaled on their own.
        O_ChangePosition(C_Component(id), rec.x, rec.y);
        // Bit 2 of the status is passed on as a plain 0 or 1, so the display flag survives the
        // change of angle.
        C_ChangeCompDispAttr(id, rec.angle, (rec.status & 2) != 0 ? 1 : 0);
        RescaleItemArrayB(status, C_CompTextArray(id));
        if (status != 0) return;
    }
}

// Converts the texts of the branches on one page; the points of the branches are not handled here.
// Items of a kind other than 6 are skipped, which also passes over unreadable ones, since those
// read as 0.
void OPTNSMB::RescaleBranches(int32_t& status, int32_t page) const {
    status = 0;
    int32_t pos = OM_GetFirst(DB_BranchMap());
    while (const int32_t id = OM_SearchMask(DB_BranchMap(), pos, 0, 0)) {
        KBranchRecord rec;
        if (B_ReadBranch(id, rec) == 0 || rec.pageId != page) continue;
        const int32_t texts = B_BranchTextArray(id);
        const int32_t n = OA_GetCount(texts);
        for (int32_t i = 1; i <= n; ++i) {
            KItemRecord item;
            const int32_t handle = OA_Object(texts, i);
            if (I_ReadItem(handle, item) != 6) continue;
            ScalePairB(status, item.width, item.gap, kDrawingLimit);
            if (status == 0) ScalePairB(status, item.x, item.y, kDrawingLimit);
            // Runs only if the calls before it succeeded, because it would otherwise set status
            // back to 0.
            if (status == 0) ScalePairFineB(status, item.k1, item.k2);
            if (status == 0 && !ConvertAngle(item.angle)) status = 1;
            if (status != 0) return;
            I_ChangeItemAttr(handle, item.attribute, item.style1, item.style2, item.width);
            I_ChangeItemGap(handle, item.gap);
            I_ChangeItemXY(handle, item);
            I_ChangeTextSize(handle, item.k1, item.k2);
        }
    }
}

// Layout counterpart of RescaleSymbolEntries: it uses set A and converts the pad's rotation
// instead of a label position. Rotation and position are written once both have converted.
void OPTNSMB::RescaleSymbolPads(int32_t& status, int32_t symbol) const {
    status = 0;
    const int32_t n = OA_GetCount(S_SymbolEntryArray(symbol));
    for (int32_t i = 1; i <= n; ++i) {
        KEntryRecord rec;
        if (S_ReadEntry(symbol, i, rec) == 0) continue;
        ScalePairA(status, rec.x, rec.y, kDrawingLimit);
        if (status == 0 && !ConvertAngle(rec.rotation)) status = 1;
        if (status != 0) return;
        S_ChangePadRotation(symbol, i, rec.rotation);
        O_ChangePosition(S_Entry(symbol, i), rec.x, rec.y);
    }
}

void OPTNSMB::RescaleSymbolEntries(int32_t& status, int32_t symbol) const {
    status = 0;
    const int32_t n = OA_GetCount(S_SymbolEntryArray(symbol));
    for (int32_t i = 1; i <= n; ++i) {
        KEntryRecord rec;
        if (S_ReadEntry(symbol, i, rec) == 0) continue;
        ScalePairB(status, rec.x, rec.y, kDrawingLimit);
        if (status != 0) return;
        // The pin itself is written before its label is converted, so the two are separate steps
        // and a label that fails leaves the pin already moved.
        O_ChangePosition(S_Entry(symbol, i), rec.x, rec.y);
        ScalePairB(status, rec.attrX, rec.attrY, kDrawingLimit);
        if (status == 0 && !ConvertAngle(rec.attrAngle)) status = 1;
        if (status != 0) return;
        S_ChangeEntryPA(symbol, i, rec.attrX, rec.attrY, rec.attrAngle);
    }
}

// Works on whichever padstack map it is given, a symbol's or the project's. The search yields ids,
// and OM_Object turns each into the padstack handle that the other calls need.
void OPTNSMB::RescalePadStacks(int32_t& status, int32_t map) const {
    status = 0;
    int32_t pos = OM_GetFirst(map);
    while (const int32_t id = OM_SearchMask(map, pos, 0, 0)) {
        const int32_t padStack = OM_Object(map, id);
        KPadStackRecord rec;
        if (S_ReadPadStack(padStack, rec) == 0) continue;
        int32_t unused = 0;
        ScalePairA(status, rec.hole1, unused, kDrawingLimit);
        if (status != 0) return;
        // The call sets both hole values together, so hole2 is passed back as it was read while
        // hole1 carries the converted size.
        S_ChangePadStackHole(padStack, rec.hole1, rec.hole2);
        RescaleItemArrayA(status, S_PadStackItemArray(padStack));
        if (status != 0) return;
    }
}

void OPTNSMB::AddSymbolEntry(int32_t& status, int32_t symbol, const KEntryRecord& entry,
                             const QString& pinName, const QString& simName, int32_t index) const {
    // Failure is assumed until the last step, so the early return needs no assignment.
    status = 1;
    const int32_t r = S_InsertEntry(symbol, index, entry.x, entry.y);
    // The entry must land at the very index asked for, since all later calls address it by that
    // index. Zero is refused even when it was the index requested.
    if (r != index || r <= 0) return;
    // A pin without a name is labelled with its number: index 7 gives "7".
    const QString attribute = pinName.isEmpty() ? QString::number(index) : pinName;
    S_ChangeEntryAttrib(symbol, index, Ansi(attribute).constData(), entry.attrValue);
    S_ChangeEntryPA(symbol, index, entry.attrX, entry.attrY, entry.attrAngle);
    S_ChangeEntrySimName(symbol, index, Ansi(simName).constData());
    // The status bits serve as both value and mask, so the bits set in the record are switched on
    // and the entry's other bits stay as they are.
    O_Mask(S_Entry(symbol, index), entry.status, entry.status);
    status = 0;
}

void OPTNSMB::AddTextItem(int32_t& status, int32_t target, int32_t owner, KItemRecord& item, const char* text,
                          int32_t& handle) const {
    status = 1;
    if (target < 0 || target > 4) return;  // no owner of that kind: nothing is made
    // The record as the kernel keeps each kind: a text its place, size, style, pen and link; a TrueType text
    // its face and character set as well; a shape every field. One call makes and adds it.
    KItemRecord rec;
    if (item.kind == 6 || item.kind == 8) {
        // The caller's item is changed here too, which is why it is taken by non-const reference.
        if (item.kind == 8) item.style2 = static_cast<uint8_t>(TtfCharAttribute);
        rec.kind = item.kind;
        rec.x = item.x, rec.y = item.y, rec.angle = item.angle, rec.k1 = item.k1, rec.k2 = item.k2;
        rec.style1 = item.style1, rec.width = item.width;
        // An ordinary text keeps just bit 32 of style2; a TrueType text keeps the whole byte.
        rec.style2 = item.kind == 8 ? item.style2 : uint8_t(item.style2 & 32);
        rec.text = text ? text : "";
        if (item.kind == 8) rec.fontName = TtfFaceName.constData();
    } else {
        rec = item;
    }
    // Link and gap are set for both branches, because the text branch starts from a fresh record
    // that lacks them.
    rec.link = item.link;
    rec.gap = item.gap;
    // Board texts carry the attribute bit 65536.
    const int32_t added = IA_AppendOwnedItem(
        target, owner, rec, target == 2 || target == 3 ? item.attribute | 65536 : item.attribute);
    // handle is assigned only on success, so after a failure the caller still has its former
    // value.
    if (added == 0) return;
    handle = added;
    status = 0;
}

// Adds the name and description texts a symbol lacks, each looked for by its own bit. Their
// attributes, 130 (128 + 2) and 132 (128 + 4), contain the bits searched for. One record serves
// both, so the sizes set up first apply to the second text as well.
void OPTNSMB::FrameSymbolAndPlace(int32_t& status, int32_t symbol) const {
    status = 0;
    S_SetCompLocation(0, 0, 0, 0);
    KItemRecord rec;
    rec.kind = 6;
    // Without a size table the sizes of a fresh record stand.
    if (const uint8_t* table = DB_TextSizeTable()) {
        const auto* sizes = reinterpret_cast<const int32_t*>(table);
        rec.k1 = sizes[3];
        rec.k2 = sizes[4];
        rec.width = sizes[5];
    }
    const int32_t items = S_SymbolItemArray(symbol);
    int32_t handle = 0;
    if (OA_SearchMask(items, 1, 2) == 0) {
        rec.x = rec.y = compat::Nearest(ctx_.settings().GetUnitScale() * 2.54);
        rec.style1 = 33;
        rec.attribute = 130;
        AddTextItem(status, 0, symbol, rec, "COMPNAME", handle);
    }
    if (OA_SearchMask(S_SymbolItemArray(symbol), 1, 4) == 0) {
        KRect frame;
        // An answer of 0 means there is no frame to place against, and the description falls back
        // to a fixed place derived from the unit scale. Otherwise it starts at the frame's x1,
        // 101600 units below y1 in value.
        if (S_FrameSymbolItems(symbol, -1, frame) == 0) {
            rec.x = rec.y = compat::Nearest(ctx_.settings().GetUnitScale() * 5.08);
        } else {
            rec.x = frame.x1;
            rec.y = frame.y1 - 101600;
        }
        rec.style1 = 34;
        rec.attribute = 132;
        AddTextItem(status, 0, symbol, rec, "COMPDESC", handle);
    }
}

// Follows the same pattern as AddSymbolEntry: insert at a fixed index, check that index, then fill
// in the details. The padstack named by the record is expected to be an id the symbol can resolve.
void OPTNSMB::AddSymbolPad(int32_t& status, int32_t symbol, const KEntryRecord& pad, int32_t index) const {
    status = 1;
    const int32_t r = S_InsertEntry(symbol, index, pad.x, pad.y);
    if (r != index || r <= 0) return;
    S_ChangePadRotation(symbol, index, pad.rotation);
    S_ChangePadPadStack(symbol, index, pad.padStack);
    O_Mask(S_Entry(symbol, index), pad.status, pad.status);
    status = 0;
}

void OPTNSMB::AddPadStackItem(int32_t& status, int32_t padStack, const KItemRecord& item,
                              int32_t& handle) const {
    status = 0;
    // A text is skipped with status 0, not reported as a failure, and handle is left untouched.
    if (item.kind == 6 || item.kind == 8) return;  // padstacks hold no texts
    const int32_t made = I_MakeItem(item);
    handle = made;
    if (made == 0) {
        status = 1;
        return;
    }
    // Link and gap are set by separate calls on the new item before it joins the array.
    I_ChangeItemLink(made, item.link);
    I_ChangeItemGap(made, item.gap);
    const int32_t r = OA_Add(S_PadStackItemArray(padStack), made);
    // On success handle changes meaning, from the made item to the value the array returned for
    // it.
    if (r == 0)
        status = 1;
    else
        handle = r;
}

void OPTNSMB::AddPadStack(int32_t& status, int32_t symbol, int32_t& padStack, int32_t id, int32_t hole1,
                          int32_t hole2) const {
    status = 0;
    const int32_t map = symbol != 0 ? S_SymbolPadStackMap(symbol) : DB_PadStackMap();
    padStack = S_MakePadStack();
    if (padStack == 0) {
        status = 1;
        return;
    }
    const int32_t r = OM_Add(map, padStack, id);
    // The padstack must be stored under the id that was asked for, because pads and vias refer to
    // it by id. An id of 0 therefore always fails. The holes are set only once it has its place in
    // the map.
    if (r == id && r != 0)
        S_ChangePadStackHole(padStack, hole1, hole2);
    else
        status = 1;
}

void OPTNSMB::AddVia(int32_t& status, int32_t id, double layerMask, int32_t layer, int32_t value, int32_t x,
                     int32_t y) const {
    status = 1;
    // The shift below is done in a signed 32-bit integer, so 30 is the highest layer it can take.
    // A mask that is not finite could not be rounded to an integer.
    if (layer < 0 || layer > 30 || !std::isfinite(layerMask)) return;
    const double mask = std::nearbyint(layerMask);
    if (mask > kMaxLong || mask < kMinLong) return;
    // The via's own layer is always part of its flags: mask 6 with layer 0 gives 7.
    const int32_t flags = static_cast<int32_t>(mask) | (int32_t(1) << layer);
    // A layer beyond the end of the table gets padstack 0; an empty table gives 0 for all layers.
    const int32_t padStack = layer < int32_t(ViaLayerTable.size()) ? ViaLayerTable[size_t(layer)] : 0;
    const int32_t r = V_CreateVia(id, flags, x, y, padStack, value);
    if (r == id && r != 0) status = 0;
}

void OPTNSMB::FindSymbolHandleByName(int32_t& status, int32_t& id, const QString& name) {
    status = 1;
    id = 0;
    const QByteArray bytes = Ansi(name);
    int32_t pos = OM_GetFirst(DB_SymbMap());
    // Several entries can share a name, so the search goes on past negative ids until a positive
    // one turns up or 0 ends it.
    while (const int32_t found = OM_SearchName(DB_SymbMap(), pos, bytes.constData())) {
        if (found > 0) {
            id = found;
            status = 0;
            return;
        }
    }
}

}  // namespace oxl::main
