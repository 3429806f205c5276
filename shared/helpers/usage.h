#pragma once
// Whether the circuits of the open project use a part, a schematic symbol or a package of the project
// library. Each test makes every circuit current in turn and makes the circuit that was current when it
// started current again; circuits the kernel refuses to make current, and objects with ids below 1
// (special and temporary objects, the simulator's flat circuit), are passed over.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <unordered_set>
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

// Everything the circuits use, gathered in one walk over every component of every circuit: the same
// answers as the two tests above for all objects at once.
struct OXLSHARED_EXPORT LibraryUse {
    std::unordered_set<int32_t> parts, symbols, packages;
    std::vector<QByteArray> circuitNames;  // the stored names of the circuits walked

    bool partUsed(int32_t id) const { return parts.count(id) != 0; }
    // kind 1 schematic symbol (a circuit of exactly the name keeps it), any other kind package.
    bool symbolUsed(int32_t kind, int32_t id, const QByteArray& name) const;
};
OXLSHARED_EXPORT LibraryUse CollectLibraryUse();

}  // namespace oxl::shared
