#pragma once
// SIMHIER: the flat circuit. The design holds the circuit hierarchically (a component may stand for a whole
// sub-circuit); the engine simulates one flat circuit, the temporary hierarchy "$$MM_FLAT_CIRCUIT$$" (-100),
// in which every component of every sub-circuit instance appears once under its flat name ("X1:X3:C2") and
// every set of nets joined through ports or through the ground is one net. Two tables map the flat circuit
// back onto the design for the engine. The flat hierarchy stays in the database between builds.
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "o2ksim_export.h"
#include "platform/engines/mixsim/oxlsim.h"

namespace oxl::mixsim {

constexpr int32_t kFlatCircuitId = -100;
constexpr const char* kFlatCircuitName = "$$MM_FLAT_CIRCUIT$$";

// Lists are indexed from 1; element 0 exists and is never used.
struct HierInstance {
    int32_t Level = 0;      // depth in the hierarchy tree, 1 for the top circuit
    int32_t Hierarchy = 0;  // hierarchy id
    QString Prefix;         // "" for the top circuit, "X1:X3:" further down
};

struct FlatComponent {
    int32_t FlatComp = 0;   // id in the flat hierarchy, 0 until created
    int32_t Hierarchy = 0;  // hierarchy of the source component
    int32_t Component = 0;  // the source component
    int32_t Symbol = 0;
    QString FlatName;
};

struct NetNode {
    // 1 when collected, 0 when consumed by a port merge; after the flat nets exist, the flat net's id.
    int32_t FlatNet = 0;
    int32_t Hierarchy = 0, Net = 0, Node = 0;
    int32_t Pin = 0;  // the component pin (entry); 0 for a port entry
    // -1 for a port entry; during a port merge pass the index of the inner net's first entry; after the
    // ground merge the 1-based position of the ground name in NetName (0: not ground).
    int32_t PortLink = 0;
    int32_t OuterHierarchy = 0, OuterNet = 0;  // the port entry a node replaced, else 0
    QString NetName;                           // flat net name
    QString TargetName;  // flat name of the pin's component, or of the sub-circuit net behind a port
};

struct FlatScratch;  // what a build keeps for the next one (sim_hier.cpp)

// Holds a FlatCircuit's FlatScratch, made on first use. A copy starts empty: two circuits never share one.
class O2KSIM_EXPORT FlatScratchHolder {
public:
    FlatScratchHolder();
    ~FlatScratchHolder();
    FlatScratchHolder(const FlatScratchHolder&);
    FlatScratchHolder& operator=(const FlatScratchHolder&);
    FlatScratchHolder(FlatScratchHolder&&) noexcept;
    FlatScratchHolder& operator=(FlatScratchHolder&&) noexcept;
    FlatScratch& get();
    void reset();

private:
    std::unique_ptr<FlatScratch> scratch_;
};

struct FlatCircuit {
    std::vector<HierInstance> HierInstances{1};
    std::vector<FlatComponent> FlatComponents{1};
    std::vector<NetNode> NetNodes{1};
    std::vector<NetNode> MergedNodes{1};
    int32_t FlatCircuitId = kFlatCircuitId;
    QString FlatCircuitName = QString::fromLatin1(kFlatCircuitName);
    std::vector<mm::FlatNetInfo> FlatNetInfo{1};
    std::vector<mm::FlatCompInfo> FlatCompInfo{1};
    bool Valid = false;  // the last build succeeded and the engine holds its tables
    // The flat texts and working lists of the last build: a rebuild of the same design makes no text again.
    FlatScratchHolder Scratch;
};

// Builds the flat circuit of `topCircuit` (the circuit first descended from) and hands the tables to the
// engine. `shownCircuit` is the circuit the simulator window shows: it is current again in the kernel
// afterwards, whatever the outcome. Returns 0 on success, 1 on failure; a failure deletes the flat
// hierarchy and empties the engine's tables, so that nothing later works on an old circuit.
O2KSIM_EXPORT int32_t BuildFlatCircuit(FlatCircuit& fc, int32_t shownCircuit, int32_t topCircuit,
                                       const QString& groundName);

// The steps of BuildFlatCircuit; status 0 success, 1 failure.
O2KSIM_EXPORT void CollectFlatComponents(int32_t& status, int32_t topCircuit, std::vector<HierInstance>& inst,
                                         std::vector<FlatComponent>& comps);
O2KSIM_EXPORT void CollectNetNodes(int32_t& status, int32_t shownCircuit,
                                   const std::vector<HierInstance>& inst, std::vector<NetNode>& nodes);
O2KSIM_EXPORT void MergePortNets(int32_t& status, std::vector<NetNode>& nodes, std::vector<NetNode>& merged);
O2KSIM_EXPORT void MergeGroundNets(int32_t& status, const QString& groundName, std::vector<NetNode>& nodes,
                                   std::vector<NetNode>& merged);
O2KSIM_EXPORT void CreateFlatHierarchy(int32_t& status, int32_t& id, const QString& name);
O2KSIM_EXPORT void CreateFlatComponents(int32_t& status, int32_t id, std::vector<FlatComponent>& comps);
O2KSIM_EXPORT void CreateFlatNets(int32_t& status, int32_t id, const std::vector<FlatComponent>& comps,
                                  std::vector<NetNode>& merged);
O2KSIM_EXPORT void FillFlatInfo(FlatCircuit& fc);

// Deletes the flat hierarchy and leaves the engine without flat tables.
O2KSIM_EXPORT void DropFlatCircuit(FlatCircuit& fc);

// The design net a merged node stands for: the net outside the port it joined through, else its own.
O2KSIM_EXPORT void DesignNetOf(const NetNode& n, int32_t& hierarchy, int32_t& net);

// Carries "MIXSIM_HIERMAP" of the shown circuit and "MIXSIM_WORK" of every design component and net over
// to the flat circuit. The current hierarchy is the same afterwards.
O2KSIM_EXPORT void WriteSimWorkFiles(const FlatCircuit& fc, int32_t shownCircuit);

// The flat components that stand for design components `first` (and `second` when wantSecond) of
// `hierarchy`; a result without a match keeps the caller's value. A sub-circuit placed twice has two flat
// components for one design component: the last one in the flat walk is given. Leaves the flat hierarchy
// current.
O2KSIM_EXPORT void FindFlatComponent(const FlatCircuit& fc, int32_t first, int32_t second,
                                     int32_t& firstResult, int32_t& secondResult, int32_t hierarchy,
                                     bool wantSecond);

}  // namespace oxl::mixsim
