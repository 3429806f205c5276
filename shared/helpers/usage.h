#pragma once
// Whether the circuits of the open project use a part, a schematic symbol or a package of the project
// library. Each test makes every circuit current in turn and makes the circuit that was current when it
// started current again; circuits the kernel refuses to make current, and objects with ids below 1
// (special and temporary objects, the simulator's flat circuit), are passed over.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

#include "oxlshared_export.h"

namespace oxl::shared {

// used: the first component found that refers to the part, layout components searched first in each
// circuit; 0 when none. circuitId and circuitName name the circuit where it was found (0 and "" when not).
OXLSHARED_EXPORT void IsDeviceUsed(int32_t partId, int32_t& used, int32_t& circuitId, QString& circuitName);

// kind 1: a schematic symbol, placed by a schematic component or kept by a circuit bearing exactly its
// name (case counts); any other kind: a package, placed by a layout component. used: the first component
// found, -1 when only a same-named circuit keeps the symbol (the last such circuit is named), 0 when
// nothing uses it. componentName: the name of the component found.
OXLSHARED_EXPORT void IsSymbolUsed(int32_t kind, int32_t symbolId, int32_t& used, QString& componentName,
                                   int32_t& circuitId, QString& circuitName);

// A set of object ids filled by a walk that meets the same few ids once per component: ids of a plain
// range are marked in a flat table (no hashing, nothing allocated per id), any other id is listed.
// Entry 0 of the table may be marked by an add of 0; contains never answers for it.
class OXLSHARED_EXPORT UsedIds {
public:
    void add(int32_t id) {
        if (uint32_t(id) < flat_.size())
            flat_[uint32_t(id)] = 1;
        else
            addOther(id);
    }
    // 0 refers to no object: an add of it is passed over, and it is never in the set.
    bool contains(int32_t id) const;
    size_t count(int32_t id) const { return contains(id) ? 1 : 0; }

private:
    void addOther(int32_t id);
    std::vector<uint8_t> flat_;
    std::vector<int32_t> others_;  // sorted, without repeats
};

// Everything the circuits use, gathered in one walk over every component of every circuit: the same
// answers as the two tests above for all objects at once.
struct OXLSHARED_EXPORT LibraryUse {
    UsedIds parts, symbols, packages;
    std::vector<QByteArray> circuitNames;  // the stored names of the circuits walked

    bool partUsed(int32_t id) const { return parts.contains(id); }
    // kind 1 schematic symbol (a circuit of exactly the name keeps it), any other kind package.
    bool symbolUsed(int32_t kind, int32_t id, const QByteArray& name) const;
};
OXLSHARED_EXPORT LibraryUse CollectLibraryUse();

}  // namespace oxl::shared
