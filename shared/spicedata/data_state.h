#pragma once
// The state of the SPICE data layer: the profile tables, the SPICE folders, the ground net of the circuit
// being written, the design look-ups of the statement builders, the result marks and the last imported
// results. The editor's module keeps one in its module state and its module class binds it for its
// lifetime, so a new module starts afresh and nothing outlives the module it belongs to. Callers outside
// the editor module (the data generator, benches, tests without the module class) bind a state of their
// own, or work on the standalone one.
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "o2kspcdata_export.h"
#include "shared/spicedata/netlist.h"
#include "shared/spicedata/records.h"
#include "shared/spicedata/results.h"

namespace oxl::spicedata {

struct SpiceDataState {
    Profiles Tables;
    SpiceFolders Folders;
    int32_t GroundNet = 0;
    DesignLookups Lookups;
    std::vector<ResultMark> Marks;
    int32_t MarksCircuit = 0;  // the circuit whose marks `Marks` holds, 0 none
    std::vector<ResultEntry> ImportedResults;
    std::function<QString(bool lead)> HierarchyPrefix;
    std::function<void(int32_t net, QString& path, int32_t& number)> StackNet;
    std::function<int32_t()> NominalCircuit;
};

// The state bound last (the editor module's while it lives), else the standalone one.
O2KSPCDATA_EXPORT SpiceDataState& DataState();

// Binds a state for the binding's lifetime; bindings may end in any order.
class O2KSPCDATA_EXPORT SpiceDataBinding {
public:
    explicit SpiceDataBinding(SpiceDataState& state);
    ~SpiceDataBinding();
    SpiceDataBinding(const SpiceDataBinding&) = delete;
    SpiceDataBinding& operator=(const SpiceDataBinding&) = delete;

private:
    SpiceDataState* state_;
};

}  // namespace oxl::spicedata
