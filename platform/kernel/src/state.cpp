// Handle table, object model plumbing and the generic map and array operations.
#include "platform/kernel/src/state.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <thread>

#include "oxlkrn/kernel.h"

namespace oxlkrn {

Kernel& K() {
    // Created on first use and kept for the life of the process, so that objects destroyed late still find
    // it.
    static Kernel* kernel = [] {
        auto* k = new Kernel;
        k->sysTables.resize(kSysTableCount);
        for (int32_t n = 0; n < kSysTableCount; ++n) {
            k->sysTables[n].reset(new uint8_t[sysTableSize(n)]());
        }
        k->textSizes.reset(new uint8_t[kTextSizeBytes]());
        resetSysTables(*k);
        for (int32_t i = 1; i <= 32; ++i) k->layerDefaults.emplace_back("LAYER" + std::to_string(i), 0);
        return k;
    }();
#ifndef NDEBUG
    // Every call comes from the user-interface thread, the one that first used the kernel.
    static const std::thread::id owner = std::this_thread::get_id();
    assert(std::this_thread::get_id() == owner);
#endif
    return *kernel;
}

Obj::~Obj() {
    if (handle) K().handles.erase(handle);
}
Map::~Map() {
    // Owned objects go first, while the map is still whole.
    objs.clear();
}
Array::~Array() {
    elems.clear();
}

Group::Group() : Obj(Kind::Group), pins(std::make_unique<Array>(AkGroupPins, this)) {}
PadStack::PadStack() : Obj(Kind::PadStack), items(std::make_unique<Array>(AkPadStackItems, this)) {}
Symbol::Symbol()
    : Obj(Kind::Symbol),
      items(std::make_unique<Array>(AkSymbolItems, this)),
      entries(std::make_unique<Array>(AkSymbolEntries, this)) {}
Part::Part()
    : Obj(Kind::Part),
      supply(std::make_unique<Array>(AkSupplyPins, this)),
      groups(std::make_unique<Array>(AkGroups, this)) {}
SchComp::SchComp() : Obj(Kind::SchComp), texts(std::make_unique<Array>(AkSchCompTexts, this)) {}
LayComp::LayComp() : Obj(Kind::LayComp), texts(std::make_unique<Array>(AkLayCompTexts, this)) {}
Net::Net() : Obj(Kind::Net), nodes(std::make_unique<Map>(MkNode, this)) {}
Branch::Branch() : Obj(Kind::Branch), texts(std::make_unique<Array>(AkBranchTexts, this)) {}
Circuit::Circuit()
    : Obj(Kind::Circuit),
      pages(std::make_unique<Map>(MkPage, this)),
      schComps(std::make_unique<Map>(MkSchComp, this)),
      layComps(std::make_unique<Map>(MkLayComp, this)),
      nets(std::make_unique<Map>(MkNet, this)),
      buses(std::make_unique<Map>(MkBus, this)),
      branches(std::make_unique<Map>(MkBranch, this)),
      junctions(std::make_unique<Map>(MkJunction, this)),
      traces(std::make_unique<Map>(MkTrace, this)),
      bendPoints(std::make_unique<Map>(MkBendPoint, this)),
      vias(std::make_unique<Map>(MkVia, this)),
      layoutTexts(std::make_unique<Array>(AkLayoutTexts, this)) {}
Database::Database()
    : Obj(Kind::Database),
      circuits(std::make_unique<Map>(MkCircuit, this)),
      symbols(std::make_unique<Map>(MkSymbol, this)),
      parts(std::make_unique<Map>(MkPart, this)),
      padStacks(std::make_unique<Map>(MkPadStack, this)),
      layers(std::make_unique<Array>(AkLayers, this)),
      bitmaps(std::make_unique<Array>(AkBitmaps, this)) {}

int32_t handleOf(Obj* o) {
    if (!o) return 0;
    if (!o->handle) {
        Kernel& k = K();
        o->handle = k.nextHandle++;
        k.handles.emplace(o->handle, o);
    }
    return o->handle;
}

Obj* lookup(int32_t handle) {
    if (handle <= 0) return nullptr;
    auto& h = K().handles;
    auto it = h.find(handle);
    return it == h.end() ? nullptr : it->second;
}
Map* lookupMap(int32_t handle) {
    return lookupAs<Map>(handle, Kind::Map);
}
Array* lookupArray(int32_t handle) {
    return lookupAs<Array>(handle, Kind::Array);
}

int32_t fail(const char* why) {
    return fail(KFailOther, why);
}

int32_t fail(int32_t reason, const char* why) {
    K().lastError = why;
    K().lastReason = reason;
    return 0;
}

std::string cutName(const char* name) {
    if (!name) return {};
    return std::string(name, strnlen(name, kMaxName));
}

// ---- maps ----

Circuit* circuitOfMap(Map& m) {
    if (m.owner && m.owner->kind == Kind::Circuit) return static_cast<Circuit*>(m.owner);
    return nullptr;
}

static Circuit* nodeCircuit(Map& m) {
    if (m.mk != MkNode || !m.owner || !m.owner->map) return nullptr;
    return circuitOfMap(*m.owner->map);
}

bool idAllowed(Map& m, int32_t id) {
    if (id == 0 || id == INT32_MIN) return false;
    switch (m.mk) {
        case MkCircuit:
            return (id >= 1 && id <= 99) || id == -100;
        case MkPage:
            return id >= 1 && id <= 99;
        case MkLayer:
            return id >= 1 && id <= 32;
        case MkGroup:
            return id >= 1;
        default:
            return true;
    }
}

bool idUsed(Map& m, int32_t id) {
    if (Circuit* c = nodeCircuit(m)) return c->allNodes.count(id) != 0;
    return m.objs.count(id) != 0;
}

template <class M>
static int32_t lowestIn(const M& used, int32_t& hint) {
    int32_t candidate = std::max(hint, 1);
    for (auto it = used.lower_bound(candidate); it != used.end() && it->first == candidate; ++it) ++candidate;
    hint = candidate;
    return candidate;
}

int32_t lowestFree(Map& m) {
    if (Circuit* c = nodeCircuit(m)) return lowestIn(c->allNodes, c->nodeHint);
    return lowestIn(m.objs, m.hint);
}

Obj* mapFind(Map& m, int32_t id) {
    auto it = m.objs.find(id);
    return it == m.objs.end() ? nullptr : it->second.get();
}

int32_t mapInsert(Map& m, std::unique_ptr<Obj> o, int32_t id) {
    if (!o) return 0;
    if (id == 0) {
        id = lowestFree(m);
        if (m.mk == MkCircuit && id > 99) return fail("no free circuit id");
        if (m.mk == MkPage && id > 99) return fail("no free page id");
        if (m.mk == MkLayer && id > 32) return fail("no free layer id");
    } else if (!idAllowed(m, id)) {
        return fail("id outside the range of the map");
    } else if (idUsed(m, id)) {
        return fail("id in use");
    }
    Obj* raw = o.get();
    raw->id = id;
    raw->map = &m;
    m.objs.emplace(id, std::move(o));
    if (!raw->name.empty()) m.names[raw->name].insert(id);
    if (raw->kind == Kind::Net) {
        // A renumbered net brings its nodes back into the circuit's indexes.
        auto* net = static_cast<Net*>(raw);
        if (Circuit* c = circuitOfMap(m)) {
            for (auto& [nid, o] : net->nodes->objs) {
                auto* n = static_cast<Node*>(o.get());
                n->net = id;
                c->allNodes.emplace(nid, n);
                indexNode(*c, *n);
            }
        }
    }
    if (raw->kind == Kind::Node) {
        if (Circuit* c = nodeCircuit(m)) {
            auto* n = static_cast<Node*>(raw);
            n->net = m.owner->id;
            c->allNodes.emplace(id, n);
            indexNode(*c, *n);
        }
    }
    return id;
}

static void unindexTree(Map& m, Obj& o) {
    if (o.kind == Kind::Node) {
        if (Circuit* c = nodeCircuit(m)) {
            auto& n = static_cast<Node&>(o);
            unindexNode(*c, n);
            c->allNodes.erase(n.id);
            if (n.id > 0 && n.id < c->nodeHint) c->nodeHint = n.id;
        }
    } else if (o.kind == Kind::Net) {
        auto& net = static_cast<Net&>(o);
        for (auto& [nid, node] : net.nodes->objs) unindexTree(*net.nodes, *node);
    }
}

std::unique_ptr<Obj> mapRelease(Map& m, int32_t id) {
    auto it = m.objs.find(id);
    if (it == m.objs.end()) return nullptr;
    std::unique_ptr<Obj> o = std::move(it->second);
    m.objs.erase(it);
    if (!o->name.empty()) {
        auto nit = m.names.find(o->name);
        if (nit != m.names.end()) {
            nit->second.erase(id);
            if (nit->second.empty()) m.names.erase(nit);
        }
    }
    if (id > 0 && id < m.hint) m.hint = id;
    unindexTree(m, *o);
    o->map = nullptr;
    // Current circuit and page follow their objects.
    if (Database* d = db()) {
        if (m.mk == MkCircuit && d->curCircuit == id) d->curCircuit = 0;
    }
    if (m.mk == MkPage) {
        if (Circuit* c = circuitOfMap(m); c && c->curPage == id) c->curPage = 0;
    }
    return o;
}

bool mapDelete(Map& m, int32_t id) {
    return mapRelease(m, id) != nullptr;
}

void renameInMap(Obj& o, const std::string& name) {
    if (Map* m = o.map) {
        if (!o.name.empty()) {
            auto nit = m->names.find(o.name);
            if (nit != m->names.end()) {
                nit->second.erase(o.id);
                if (nit->second.empty()) m->names.erase(nit);
            }
        }
        if (!name.empty()) m->names[name].insert(o.id);
    }
    o.name = name;
}

Obj* arrayAt(Array& a, int32_t index) {
    if (index < 1 || index > static_cast<int32_t>(a.elems.size())) return nullptr;
    return a.elems[index - 1].get();
}

// ---- database access ----

Database* db() {
    return K().db.get();
}

Circuit* circuit(int32_t id) {
    Database* d = db();
    if (!d || id == 0) return nullptr;
    return static_cast<Circuit*>(mapFind(*d->circuits, id));
}

Circuit* curCircuit() {
    Database* d = db();
    return d ? circuit(d->curCircuit) : nullptr;
}

Page* curPageOf(Circuit* c) {
    if (!c || !c->curPage) return nullptr;
    return static_cast<Page*>(mapFind(*c->pages, c->curPage));
}

Symbol* symbol(int32_t id) {
    Database* d = db();
    return d ? static_cast<Symbol*>(mapFind(*d->symbols, id)) : nullptr;
}

Part* part(int32_t id) {
    Database* d = db();
    return d ? static_cast<Part*>(mapFind(*d->parts, id)) : nullptr;
}

Map* fileMapOf(Obj* o, bool create) {
    if (!o) return nullptr;
    switch (o->kind) {
        case Kind::Database:
        case Kind::Circuit:
        case Kind::Symbol:
        case Kind::Part:
        case Kind::SchComp:
        case Kind::LayComp:
        case Kind::Net:
            break;
        default:
            return nullptr;
    }
    if (!o->files && create) o->files = std::make_unique<Map>(MkFile, o);
    return o->files.get();
}

Map& padStackMapOf(Symbol& s) {
    if (!s.padStacks) s.padStacks = std::make_unique<Map>(MkPadStack, &s);
    return *s.padStacks;
}

// ---- node indexes ----

void indexNode(Circuit& c, Node& n) {
    if (n.schComp) c.schPins.emplace(n.schComp, n.schEntry, n.id);
    if (n.layComp) c.layPins.emplace(n.layComp, n.layEntry, n.id);
}

void unindexNode(Circuit& c, Node& n) {
    c.schPins.erase(PinKey(n.schComp, n.schEntry, n.id));
    c.layPins.erase(PinKey(n.layComp, n.layEntry, n.id));
}

}  // namespace oxlkrn

using namespace oxlkrn;

const char* K_LastError() {
    return K().lastError.c_str();
}

int32_t K_LastFailReason() {
    return K().lastReason;
}
