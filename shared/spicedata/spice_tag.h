#pragma once
// The SPICE tag: the text "Kind[,Code[,Source[,Variant]]]" (item mask 32, no link) in a symbol's item
// list or a component's text list, with one node number text (mask 32) on each pin. The editor and the
// netlist read it here.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "o2kspcdata_export.h"

namespace oxl::spice {

// What a symbol or component stands for in SPICE.
struct SpiceTagRec {
    QString Kind, Code, Source, Description, Variant;
    int32_t NodeCount = 0, ParamCount = 0, FirstNode = 0, FirstParam = 0;
    QString Extra1, Extra2;
};

// Owner kinds of the text procedures.
enum OwnerKind : int32_t {
    OwnerSymbol = 0,
    OwnerComponent = 1,
    OwnerLayoutComp = 2,
    OwnerLayout = 3,
    OwnerBranch = 4
};
constexpr int32_t kSpiceTextMask = 32;

// The owner's item or text list; 0 for an unknown kind.
O2KSPCDATA_EXPORT int32_t OwnerItemList(int32_t ownerKind, int32_t owner);

// The tag text of an item list: its first vector text of mask 32 without a link; "" when none.
O2KSPCDATA_EXPORT QString ItemListSpiceTag(int32_t items);
// The fields of a tag text as written: split at every "," (the empty text is one empty field).
O2KSPCDATA_EXPORT QStringList SpiceTagFields(const QString& tag);
// A component's own tag text when it names a subcircuit ("X" and at least three fields), else "".
O2KSPCDATA_EXPORT QString ComponentSubcircuitTag(int32_t component);

// The tag text of a record: the trimmed fields, empty ones left out with their ",".
O2KSPCDATA_EXPORT QString SpiceTagText(const SpiceTagRec& rec);
// A component's own tag counts only when it names a subcircuit ("X" and at least three fields).
O2KSPCDATA_EXPORT void ReadComponentSpiceTag(int32_t& status, int32_t component, SpiceTagRec& rec);
O2KSPCDATA_EXPORT void ReadSymbolSpiceTag(int32_t& status, int32_t symbol, SpiceTagRec& rec);
// Replaces tag and node numbers of a symbol (owner kind 0) or component (1), written in the one-byte text
// style textStyle. nodeEntries[n - 1] is the entry (pin) of node n. The new texts are made first; the old
// ones go only when all were added, so a failure leaves the old tag in place.
O2KSPCDATA_EXPORT void WriteSymbolSpiceTag(int32_t& status, int32_t ownerKind, int32_t owner,
                                           const SpiceTagRec& rec, const std::vector<int32_t>& nodeEntries,
                                           uint8_t textStyle);

}  // namespace oxl::spice
