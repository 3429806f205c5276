/*
 * Reads and writes the SPICE tags kept as mask-32 texts in kernel item lists, and splits device
 * texts into fields. The readers share readTagText, which finds the tag, and SpiceTagFields, which
 * cuts it at the commas. Writing puts the new tag and its node numbers at the front of the list
 * before the old texts are removed, which works because reading takes the first match.
 */
#include "shared/spicedata/spice_tag.h"

#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/compat/numbers.h"
#include "shared/spicedata/device_fields.h"

namespace oxl::spice {

namespace {
// The tag of a list: the first mask-32 item without a link, when it is a vector text.
bool readTagText(int32_t list, QString& text) {
    // Link 0 keeps the search off the node number texts, which have the same mask but are linked
    // to an entry. Only the first hit is looked at: if it is not of kind 6, there is no tag. A hit
    // with a null text still counts as found and gives "".
    const int32_t pos = list != 0 ? IA_SearchMaskLink(list, 1, kSpiceTextMask, 0) : 0;
    const int32_t item = pos > 0 ? OA_Object(list, pos) : 0;
    KItemRecord rec{};
    if (item == 0 || !I_ReadItem(item, rec) || rec.kind != 6) return false;
    text = rec.text ? compat::fromAnsi(QByteArray(rec.text)) : QString();
    return true;
}
}  // namespace

int32_t OwnerItemList(int32_t ownerKind, int32_t owner) {
    switch (ownerKind) {
        case OwnerSymbol:
            return S_SymbolItemArray(owner);
        case OwnerComponent:
            return C_CompTextArray(owner);
        case OwnerLayoutComp:
            return L_CompTextArray(owner);
        case OwnerLayout:
            // The layout has a single list, so owner plays no part here.
            return DB_LayoutTextArray();
        case OwnerBranch:
            return B_BranchTextArray(owner);
        default:
            return 0;
    }
}

QString ItemListSpiceTag(int32_t items) {
    QString text;
    return readTagText(items, text) ? text : QString();
}

QStringList SpiceTagFields(const QString& tag) {
    return tag.split(u',');
}

QString ComponentSubcircuitTag(int32_t component) {
    KComponentRecord comp{};
    if (!C_ReadComponent(component, comp)) return QString();
    QString text;
    if (!readTagText(C_CompTextArray(component), text)) return QString();
    const QStringList f = SpiceTagFields(text);
    // Blanks and case of the first field do not matter for this test, yet the text is returned as
    // stored.
    if (f.size() < 3 || f[0].trimmed().toUpper() != u"X") return QString();
    return text;
}

QString SpiceTagText(const SpiceTagRec& rec) {
    QString t = rec.Kind.trimmed();
    // Kind always opens the text, even when blank; a record with only Kind "V" gives "V" without a
    // comma.
    for (const QString* f : {&rec.Code, &rec.Source, &rec.Variant})
        if (!f->trimmed().isEmpty()) t += u',' + f->trimmed();
    return t;
}

void ReadComponentSpiceTag(int32_t& status, int32_t component, SpiceTagRec& rec) {
    rec = SpiceTagRec{};
    status = 1;
    const QString text = ComponentSubcircuitTag(component);
    if (text.isEmpty()) return;
    const QStringList f = SpiceTagFields(text);
    // ComponentSubcircuitTag has already made sure of three fields, so only the fourth needs a
    // size check.
    rec.Kind = f[0];
    rec.Code = f[1];
    rec.Source = f[2];
    if (f.size() >= 4) rec.Variant = f[3];
    status = 0;
}

void ReadSymbolSpiceTag(int32_t& status, int32_t symbol, SpiceTagRec& rec) {
    rec = SpiceTagRec{};
    status = 1;
    KSymbolRecord sym{};
    if (!S_ReadSymbol(symbol, sym)) return;
    QString text;
    if (!readTagText(S_SymbolItemArray(symbol), text)) return;
    const QStringList f = SpiceTagFields(text);
    const qsizetype n = f.size();
    // Splitting gives at least one field even for an empty text, so f[0] exists. Unlike a
    // component's tag, a symbol's may consist of the kind alone.
    rec.Kind = f[0];
    if (n >= 2) rec.Code = f[1];
    if (n >= 3) rec.Source = f[2];
    if (n >= 4) rec.Variant = f[3];
    status = 0;
}

void WriteSymbolSpiceTag(int32_t& status, int32_t ownerKind, int32_t owner, const SpiceTagRec& rec,
                         const std::vector<int32_t>& nodeEntries, uint8_t textStyle) {
    status = 1;
    if (ownerKind != OwnerSymbol && ownerKind != OwnerComponent) return;
    const int32_t list = OwnerItemList(ownerKind, owner);
    if (list == 0) return;
    // The new texts go in front of the old ones (the readers take the first tag), then the old ones go.
    const int32_t oldCount = OA_GetCount(list);
    std::vector<int32_t> added;
    auto add = [&](const QString& text, int32_t link) {
        const int32_t item =
            I_MakeText(0, 0, 0, 0, 0, compat::toAnsi(text).constData(), kSpiceTextMask, textStyle, 0);
        if (item == 0) return false;
        I_ChangeItemLink(item, link);
        // List positions count from 1: the tag goes to 1, node 1 to 2, node 2 to 3.
        const int32_t position = int32_t(added.size()) + 1;
        if (OA_Insert(list, item, position) == 0) return false;
        added.push_back(position);
        return true;
    };
    bool ok = add(SpiceTagText(rec), 0);
    // With nodeEntries {40, 41} this adds "1" linked to 40 and "2" linked to 41. The first failure
    // stops the loop.
    for (size_t n = 0; ok && n < nodeEntries.size(); ++n) ok = add(QString::number(n + 1), nodeEntries[n]);
    if (!ok) {
        // Take the new texts out again: the old tag stays as it was.
        for (size_t i = added.size(); i > 0; --i) OA_Delete(list, added[i - 1]);
        return;
    }
    // Remove the old mask-32 texts behind the new ones.
    const int32_t first = int32_t(added.size()) + 1;
    // Each deletion moves the later items up, so the search starts at the same position every
    // time. A refused deletion must end the loop, or the same item would be found forever.
    for (int32_t p; (p = OA_SearchMask(list, first, kSpiceTextMask)) > 0;)
        if (OA_Delete(list, p) == 0) break;
    Q_UNUSED(oldCount);
    if (ownerKind == OwnerSymbol) O_Mask(S_Symbol(owner), kSpiceTextMask, kSpiceTextMask);
    status = 0;
}

DeviceFields SplitDeviceText(const QByteArray& text) {
    DeviceFields f;
    // Trimming first keeps a leading blank from being taken for the end of the first word, which
    // is not part of the fields.
    const QByteArray t = text.trimmed();
    const qsizetype blank = t.indexOf(' ');
    if (blank < 0) return f;
    // Split before decoding: 0x80 is the separator, not the character the code page makes of it.
    for (const QByteArray& field : t.mid(blank + 1).split('\x80')) {
        f.texts << compat::fromAnsi(field);
        // Texts and numbers grow together, so the same index means the same field in both.
        f.numbers.push_back(compat::StrToNumber(f.texts.back()));
    }
    return f;
}

DeviceFields ReadDeviceFields(int32_t deviceId) {
    KDeviceRecord rec{};
    if (deviceId == 0 || D_ReadDevice(deviceId, rec) == 0 || !rec.thirdText) return {};
    return SplitDeviceText(QByteArray(rec.thirdText));
}

}  // namespace oxl::spice
