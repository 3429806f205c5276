#pragma once
// The assignment of a SPICE element to a symbol that SPICELEDT edits and its pickers change: the definition
// (letter, model code, variant, kind name, family) and the element's nodes with the symbol entry each has.
#include <QString>
#include <cstdint>
#include <vector>

#include "o2kspced_export.h"
#include "shared/spicedata/netlist.h"

namespace oxl::spice {

struct AssignEdit {
    int32_t SymbolId = 0;
    int32_t ComponentId = 0;
    QString ComponentName;
    bool OneComponent = false;  // the node assignment of one component (a library subcircuit picked for it)
    bool Changed = false;       // result: the element changed; the editor refreshes
    spicedata::SpiceDefinition Def;
    std::vector<spicedata::NodeDefinition> Nodes;  // node i at index i - 1; Entry is the symbol entry
};

// Resolves the component: its symbol, name and current SPICE definition (empty when it has none).
O2KSPCED_EXPORT bool LoadAssignData(int32_t component, AssignEdit& a);
// The nodes of element kind `row` (from 1) of the element profile, entries 0.
O2KSPCED_EXPORT std::vector<spicedata::NodeDefinition> ElementKindNodes(int32_t row);

}  // namespace oxl::spice
