#pragma once
// The SPICE tag: the text "Kind[,Code[,Source[,Variant]]]" (item mask 32, no link) in a symbol's item
// list or a component's text list, with one node number text (mask 32) on each pin.
#include <QString>
#include <vector>

#include "o2kspced_export.h"
#include "spice/data/module.h"

namespace oxl::spice {

// The tag text of a record: the trimmed fields, empty ones left out with their ",".
O2KSPCED_EXPORT QString SpiceTagText(const SpiceTagRec& rec);
// A component's own tag counts only when it names a subcircuit ("X" and at least three fields).
O2KSPCED_EXPORT void ReadComponentSpiceTag(int32_t& status, int32_t component, SpiceTagRec& rec);
O2KSPCED_EXPORT void ReadSymbolSpiceTag(int32_t& status, int32_t symbol, SpiceTagRec& rec);
// Replaces tag and node numbers of a symbol (owner kind 0) or component (1). nodeEntries[n - 1] is the
// entry (pin) of node n. The new texts are made first; the old ones go only when all were added, so a
// failure leaves the old tag in place.
O2KSPCED_EXPORT void WriteSymbolSpiceTag(const SpiceModule& m, int32_t& status, int32_t ownerKind,
                                         int32_t owner, const SpiceTagRec& rec,
                                         const std::vector<int32_t>& nodeEntries);

}  // namespace oxl::spice
