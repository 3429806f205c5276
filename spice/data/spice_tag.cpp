/*
 * Turns SPICE tags into records and back by way of kernel item lists. Both readers find the first
 * unlinked text of the tag mask, split it at its separators and fill the record. The writer puts
 * the new tag and the node numbers at the front of the same list before it removes the old texts,
 * so the readers' "first match" rule and the writer's order depend on each other. Status starts at
 * 1 and becomes 0 only on full success.
 */
#include "spice/data/spice_tag.h"

#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "shared/helpers/files.h"
#include "spice/data/design_context.h"
#include "spice/data/symbol_items.h"

namespace oxl::spice {

namespace {
// The tag item of a list: the first mask-32 item without a link, when it is a vector text.
bool readTagText(int32_t list, int32_t item, QString& text) {
    KItemRecord rec{};
    if (list == 0 || item == 0 || !I_ReadItem(item, rec) || rec.kind != 6) return false;
    text = KernelText(rec.text);
    return true;
}
}  // namespace

// "X", "OPA" and "LIB" with a blank Variant give "X,OPA,LIB".
QString SpiceTagText(const SpiceTagRec& rec) {
    QString t = rec.Kind.trimmed();
    for (const QString* f : {&rec.Code, &rec.Source, &rec.Variant})
        if (!f->trimmed().isEmpty()) t += u',' + f->trimmed();
    return t;
}

void ReadComponentSpiceTag(int32_t& status, int32_t component, SpiceTagRec& rec) {
    rec = SpiceTagRec{};
    status = 1;
    KComponentRecord comp{};
    if (!C_ReadComponent(component, comp)) return;
    const int32_t list = C_CompTextArray(component);
    // Link 0 tells the tag from the node numbers: those share its mask but are linked to their
    // pins.
    const int32_t pos = IA_SearchMaskLink(list, 1, kSpiceTextMask, 0);
    QString text;
    if (pos <= 0 || !readTagText(list, C_CompText(component, pos), text)) return;
    shared::FieldArrays f;
    shared::SplitFields(f, text);
    // The fields count from 1, so FieldTexts[1] is the kind.
    if (f.count() < 3 || f.FieldTexts[1].trimmed().toUpper() != u"X") return;
    rec.Kind = f.FieldTexts[1];
    rec.Code = f.FieldTexts[2];
    rec.Source = f.FieldTexts[3];
    if (f.count() >= 4) rec.Variant = f.FieldTexts[4];
    status = 0;
}

void ReadSymbolSpiceTag(int32_t& status, int32_t symbol, SpiceTagRec& rec) {
    rec = SpiceTagRec{};
    status = 1;
    KSymbolRecord sym{};
    if (!S_ReadSymbol(symbol, sym)) return;
    const int32_t list = S_SymbolItemArray(symbol);
    const int32_t pos = IA_SearchMaskLink(list, 1, kSpiceTextMask, 0);
    QString text;
    if (pos <= 0 || !readTagText(list, S_SymbolItem(symbol, pos), text)) return;
    shared::FieldArrays f;
    shared::SplitFields(f, text);
    const int n = f.count();
    // Looser than for a component: one field is enough, and the record's other fields stay empty.
    if (n < 1) return;
    rec.Kind = f.FieldTexts[1];
    if (n >= 2) rec.Code = f.FieldTexts[2];
    if (n >= 3) rec.Source = f.FieldTexts[3];
    if (n >= 4) rec.Variant = f.FieldTexts[4];
    status = 0;
}

void WriteSymbolSpiceTag(const SpiceModule& m, int32_t& status, int32_t ownerKind, int32_t owner,
                         const SpiceTagRec& rec, const std::vector<int32_t>& nodeEntries) {
    status = 1;
    if (ownerKind != OwnerSymbol && ownerKind != OwnerComponent) return;
    const int32_t list = OwnerItemList(ownerKind, owner);
    if (list == 0) return;
    // The new texts go in front of the old ones (the readers take the first tag), then the old ones go.
    const int32_t oldCount = OA_GetCount(list);
    std::vector<int32_t> added;
    auto add = [&](const QString& text, int32_t link) {
        const int32_t item =
            I_MakeText(0, 0, 0, 0, 0, compat::toAnsi(text).constData(), kSpiceTextMask, m.TextStyleByte, 0);
        if (item == 0) return false;
        I_ChangeItemLink(item, link);
        // Each text goes right behind the one added before it: the tag at 1, node 1 at 2, node 2
        // at 3.
        const int32_t position = int32_t(added.size()) + 1;
        if (OA_Insert(list, item, position) == 0) return false;
        added.push_back(position);
        return true;
    };
    bool ok = add(SpiceTagText(rec), 0);
    for (size_t n = 0; ok && n < nodeEntries.size(); ++n) ok = add(QString::number(n + 1), nodeEntries[n]);
    if (!ok) {
        // Take the new texts out again: the old tag stays as it was.
        for (size_t i = added.size(); i > 0; --i) OA_Delete(list, added[i - 1]);
        return;
    }
    // Remove the old mask-32 texts behind the new ones.
    const int32_t first = int32_t(added.size()) + 1;
    // The search starts at the same position each time because a deletion moves the later items
    // up. A failed deletion ends the loop, which would otherwise find the same item for ever.
    for (int32_t p; (p = OA_SearchMask(list, first, kSpiceTextMask)) > 0;)
        if (OA_Delete(list, p) == 0) break;
    Q_UNUSED(oldCount);
    if (ownerKind == OwnerSymbol) O_Mask(S_Symbol(owner), kSpiceTextMask, kSpiceTextMask);
    status = 0;
}

}  // namespace oxl::spice
