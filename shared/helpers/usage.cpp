#include "shared/helpers/usage.h"

#include <algorithm>
#include <functional>

#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"

namespace oxl::shared {
namespace {

// Makes every circuit with an id of 1 or more current in turn and calls visit with its id and stored
// name until visit answers true; the circuit current at the start is current again afterwards.
void forEachCircuit(const std::function<bool(int32_t, const QByteArray&)>& visit) {
    const int32_t start = DB_CurHier();
    int32_t pos = OM_GetFirst(DB_HierarchyMap());
    while (const int32_t id = OM_SearchMask(DB_HierarchyMap(), pos, 0, 0)) {
        if (id < 1 || DB_SetCurHier(id) == 0) continue;
        const char* name = O_GetName(OM_Object(DB_HierarchyMap(), id));
        if (visit(id, QByteArray(name ? name : ""))) break;
    }
    if (start != 0 && DB_CurHier() != start) DB_SetCurHier(start);
}

// The first component with an id of 1 or more that the search finds in the map, 0 when none.
int32_t firstFound(int32_t map, const std::function<int32_t(int32_t&)>& search) {
    int32_t pos = OM_GetFirst(map);
    while (const int32_t id = search(pos))
        if (id > 0) return id;
    return 0;
}

QString objectName(int32_t object) {
    const char* name = O_GetName(object);
    return compat::fromAnsi(name ? name : "");
}

}  // namespace

void IsDeviceUsed(int32_t partId, int32_t& used, int32_t& circuitId, QString& circuitName) {
    used = 0;
    circuitId = 0;
    circuitName.clear();
    forEachCircuit([&](int32_t id, const QByteArray& name) {
        used = firstFound(DB_LayCompMap(), [&](int32_t& pos) { return L_SearchDevice(pos, partId); });
        if (used == 0)
            used = firstFound(DB_SchCompMap(), [&](int32_t& pos) { return C_SearchDevice(pos, partId); });
        if (used == 0) return false;
        circuitId = id;
        circuitName = compat::fromAnsi(name);
        return true;
    });
}

void IsSymbolUsed(int32_t kind, int32_t symbolId, int32_t& used, QString& componentName, int32_t& circuitId,
                  QString& circuitName) {
    used = 0;
    componentName.clear();
    circuitId = 0;
    circuitName.clear();
    const char* stored = O_GetName(OM_Object(DB_SymbMap(), symbolId));
    const QByteArray symbolName(stored ? stored : "");
    int32_t sameNamed = 0;
    QByteArray sameNamedName;
    forEachCircuit([&](int32_t id, const QByteArray& name) {
        if (kind == 1)
            used = firstFound(DB_SchCompMap(), [&](int32_t& pos) { return C_SearchSymbol(pos, symbolId); });
        else
            used = firstFound(DB_LayCompMap(), [&](int32_t& pos) { return L_SearchSymbol(pos, symbolId); });
        if (used != 0) {
            // The component's name is read while its circuit is current.
            componentName = objectName(kind == 1 ? C_Component(used) : L_Component(used));
            circuitId = id;
            circuitName = compat::fromAnsi(name);
            return true;
        }
        if (kind == 1 && !symbolName.isEmpty() && name == symbolName) {
            sameNamed = id;
            sameNamedName = name;
        }
        return false;
    });
    if (used == 0 && sameNamed != 0) {
        used = -1;
        circuitId = sameNamed;
        circuitName = compat::fromAnsi(sameNamedName);
    }
}

void UsedIds::addOther(int32_t id) {
    // Ids up to this bound get a table entry (the table grows by doubling); others, and ids below 0, are
    // kept sorted in a list. 0 refers to no object.
    constexpr int32_t kFlatIds = 1 << 20;
    if (id == 0) return;
    if (id < 0 || id > kFlatIds) {
        const auto at = std::lower_bound(others_.begin(), others_.end(), id);
        if (at == others_.end() || *at != id) others_.insert(at, id);
        return;
    }
    flat_.resize(std::max(std::size_t(id) + 1, flat_.size() * 2), 0);
    flat_[std::size_t(id)] = 1;
}

bool UsedIds::contains(int32_t id) const {
    if (id == 0) return false;
    if (uint32_t(id) < flat_.size()) return flat_[uint32_t(id)] != 0;
    return std::binary_search(others_.begin(), others_.end(), id);
}

bool LibraryUse::symbolUsed(int32_t kind, int32_t id, const QByteArray& name) const {
    if (kind != 1) return packages.contains(id);
    if (symbols.contains(id)) return true;
    return !name.isEmpty() && std::find(circuitNames.begin(), circuitNames.end(), name) != circuitNames.end();
}

LibraryUse CollectLibraryUse() {
    LibraryUse use;
    forEachCircuit([&](int32_t, const QByteArray& name) {
        use.circuitNames.push_back(name);
        // The maps are asked for once per circuit; a reference of 0 (none) is added like any other id, the
        // set never answers for it.
        const int32_t layComps = DB_LayCompMap(), schComps = DB_SchCompMap();
        int32_t pos = OM_GetFirst(layComps);
        while (const int32_t id = OM_SearchMask(layComps, pos, 0, 0)) {
            KLayoutCompRecord rec;
            if (id < 1 || L_ReadComponent(id, rec) == 0) continue;
            use.parts.add(rec.partId);
            use.packages.add(rec.packageId);
        }
        pos = OM_GetFirst(schComps);
        while (const int32_t id = OM_SearchMask(schComps, pos, 0, 0)) {
            KComponentRecord rec;
            if (id < 1 || C_ReadComponent(id, rec) == 0) continue;
            use.parts.add(rec.partId);
            use.symbols.add(rec.symbolId);
        }
        return false;
    });
    return use;
}

}  // namespace oxl::shared
