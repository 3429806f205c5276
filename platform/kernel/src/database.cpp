// Database life, the current circuit and page, and the map accessors.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "oxlkrn/kernel.h"
#include "platform/kernel/src/state.h"

namespace oxlkrn {

namespace {

// Layer names and status carry over to the next database of the session.
void keepLayers(Database& d) {
    auto& defaults = K().layerDefaults;
    for (size_t i = 0; i < d.layers->elems.size() && i < defaults.size(); ++i) {
        defaults[i] = {d.layers->elems[i]->name.str(), d.layers->elems[i]->status};
    }
}

int32_t lowestPage(Circuit& c) {
    for (auto&& [id, p] : c.pages->objs) {
        if (id > 0) return id;
    }
    return c.pages->objs.empty() ? 0 : c.pages->objs.begin()->first;
}

bool nameTaken(Map& m, const std::string& name, int32_t except) {
    for (int32_t id : namedIds(m, name)) {
        if (id != except) return true;
    }
    return false;
}

// Every map of the database but the nets' node maps: its own, the symbols' padstacks, the circuits'. A
// design has node maps by the hundred thousand, each of two or three nodes and with no name index (a name
// index one is given is kept up to date): little to give back for a walk of them all.
template <class F>
void eachMap(Database& d, F&& f) {
    for (Map* m : {d.circuits.get(), d.symbols.get(), d.parts.get(), d.padStacks.get()}) f(*m);
    for (auto&& [id, o] : d.symbols->objs)
        if (Map* m = static_cast<Symbol&>(*o).padStacks.get()) f(*m);
    for (auto&& [id, o] : d.circuits->objs) {
        auto& c = static_cast<Circuit&>(*o);
        for (Map* m : {c.pages.get(), c.schComps.get(), c.layComps.get(), c.nets.get(), c.buses.get(),
                       c.branches.get(), c.junctions.get(), c.traces.get(), c.bendPoints.get(), c.vias.get()})
            f(*m);
    }
}

// A design set aside holds only what cannot be rebuilt from its objects: the name indexes (made again on
// the first look-up by name), the pin indexes and the circuits' node tables (rebuildIndexes) go, and the
// tables give back their room beyond what they hold. Done while it is the only design, so that the load
// beside it finds that room free.
void slimForKeeping(Database& d) {
    eachMap(d, [](Map& m) {
        m.names.reset();
        m.objs.trim();
    });
    for (auto&& [id, o] : d.circuits->objs) {
        auto& c = static_cast<Circuit&>(*o);
        c.schPins.release();
        c.layPins.release();
        c.allNodes.clear();
    }
}

// The node table and the pin indexes of a circuit brought back, from its nets' nodes: as they were kept up
// to date, in ascending node id (as a load makes them), so that the tables grow at their ends.
void rebuildIndexes(Circuit& c) {
    std::vector<Node*> nodes;
    for (auto&& [id, o] : c.nets->objs)
        for (auto&& [nid, n] : static_cast<Net&>(*o).nodes->objs)
            nodes.push_back(static_cast<Node*>(n.get()));
    const auto byId = [](const Node* a, const Node* b) { return a->id < b->id; };
    if (!std::is_sorted(nodes.begin(), nodes.end(), byId)) std::stable_sort(nodes.begin(), nodes.end(), byId);
    // The tables made at once for the ids they will hold, within the reach they would grow to.
    int32_t topSch = 0, topLay = 0;
    for (const Node* n : nodes) topSch = std::max(topSch, n->schComp), topLay = std::max(topLay, n->layComp);
    const auto reach = [&](int32_t top, size_t count) {
        return std::min(static_cast<size_t>(std::max(top, 0)) + 1, 2 * std::max(count, nodes.size()) + 16);
    };
    if (!nodes.empty()) c.allNodes.reserveIndexed(reach(nodes.back()->id, 0));
    c.schPins.reserveIndexed(reach(topSch, c.schComps->objs.size()));
    c.layPins.reserveIndexed(reach(topLay, c.layComps->objs.size()));
    for (Node* n : nodes) {
        c.allNodes.insert(n->id, n);
        indexNode(c, *n);
    }
}

// Moves the open database into the kept slot. Its handles become invalid as on any replacement: every handle
// in the table is one of its objects here (the undo heaps are gone and a replacement is not installed yet).
void setAside(Kernel& k) {
    k.keptTables.clear();
    for (int32_t n = 0; n < kSysTableCount; ++n) {
        const uint8_t* t = k.sysTables[n].get();
        k.keptTables.emplace_back(t, t + (sysTableSaved(n) ? sysTableSize(n) : 0));
    }
    k.keptTables.emplace_back(k.textSizes.get(), k.textSizes.get() + kTextSizeBytes);
    k.handles.forEach([](int32_t, Obj* o) { o->handle = 0; });
    k.handles.clear();
    k.lastHandle = 0;
    k.kept = std::move(k.db);
    slimForKeeping(*k.kept);
}

// The pools whose blocks all came back: a database discarded with nothing kept.
void releaseUnusedPools(Kernel& k) {
    for (BlockPool* pool :
         {&k.schCompBlocks, &k.layCompBlocks, &k.netBlocks, &k.nodeBlocks, &k.itemBlocks, &k.arrayBlocks,
          &k.roomBlocks, &k.pairBlocks, &k.branchBlocks, &k.junctionBlocks, &k.bendPointBlocks, &k.viaBlocks})
        pool->releaseIfUnused();
    for (BlockPool& pool : k.nameBlocks) pool.releaseIfUnused();
}

void dropSpareRoom(Kernel& k) {
    k.spareNodeSlots.clear();
    k.spareCompSlots.clear();
    k.spareNetSlots.clear();
    decltype(k.spareSchPins)().swap(k.spareSchPins);
}

}  // namespace

void discardDatabase() {
    Kernel& k = K();
    ++k.shape;
    ++k.circuitShape;
    for (auto& h : k.heaps) h.clear();
    if (k.db) {
        keepLayers(*k.db);
        if (k.keepOnReplace)
            setAside(k);
        else
            k.db.reset();
    }
    k.keepOnReplace = false;
    ++k.shape;  // nothing found in the database that went is kept
    ++k.circuitShape;
    // A design's rooms are not held beyond it.
    dropSpareRoom(k);
    releaseUnusedPools(k);
}

std::unique_ptr<Database> newDatabase() {
    auto d = std::make_unique<Database>();
    for (auto& [name, status] : K().layerDefaults) {
        auto layer = std::make_unique<Layer>();
        layer->name = name;
        layer->status = status;
        layer->id = static_cast<int32_t>(d->layers->elems.size()) + 1;
        layer->array = d->layers.get();
        d->layers->elems.push_back(std::move(layer));
    }
    return d;
}

bool circuitNameTaken(const std::string& name, int32_t except) {
    Database* d = db();
    return d && nameTaken(*d->circuits, name, except);
}

bool pageNameTaken(Circuit& c, const std::string& name, int32_t except) {
    return nameTaken(*c.pages, name, except);
}

void selectCircuitPage(Circuit& c) {
    if (!c.curPage || !mapFind(*c.pages, c.curPage)) c.curPage = lowestPage(c);
}

}  // namespace oxlkrn

using namespace oxlkrn;

int32_t DB_CreateDataBase(const char* projectName, std::string& circuitName, std::string& pageName) {
    discardDatabase();
    circuitName = cutName(circuitName.c_str());
    pageName = cutName(pageName.c_str());
    if (circuitName.empty()) return fail("empty circuit name");
    auto d = newDatabase();
    d->name = cutName(projectName);
    auto c = std::make_unique<Circuit>();
    c->name = circuitName;
    Circuit* cp = c.get();
    mapInsert(*d->circuits, std::move(c), 1);
    auto p = std::make_unique<Page>();
    p->name = pageName;
    mapInsert(*cp->pages, std::move(p), 1);
    cp->curPage = 1;
    d->curCircuit = 1;
    K().db = std::move(d);
    ++K().shape;
    ++K().circuitShape;
    return handleOf(K().db.get());
}

int32_t DB_DiscardDataBase() {
    discardDatabase();
    return 1;
}

int32_t DB_DataBase() {
    return handleOf(db());
}

int32_t DB_HierarchyMap() {
    Database* d = db();
    return d ? handleOf(d->circuits.get()) : 0;
}

int32_t DB_CreateHierarchy(int32_t id, const char* name) {
    Database* d = db();
    if (!d) return fail("no database");
    std::string n = cutName(name);
    if (n.empty()) return fail("empty circuit name");
    if (circuitNameTaken(n, INT32_MIN)) return fail("circuit name in use");
    auto c = std::make_unique<Circuit>();
    c->name = n;
    return mapInsert(*d->circuits, std::move(c), id);
}

int32_t DB_CurHier() {
    Database* d = db();
    return d && circuit(d->curCircuit) ? d->curCircuit : 0;
}

int32_t DB_SetCurHier(int32_t id) {
    Circuit* c = circuit(id);
    if (!c) return fail("no such circuit");
    setCurCircuit(*db(), id);
    selectCircuitPage(*c);
    return id;
}

int32_t DB_PageMap() {
    Circuit* c = curCircuit();
    return c ? handleOf(c->pages.get()) : 0;
}

int32_t DB_CreatePage(int32_t id, const char* name) {
    Circuit* c = curCircuit();
    if (!c) return fail("no current circuit");
    std::string n = cutName(name);
    if (!n.empty() && pageNameTaken(*c, n, INT32_MIN)) return fail("page name in use");
    auto p = std::make_unique<Page>();
    p->name = n;
    return mapInsert(*c->pages, std::move(p), id);
}

int32_t DB_CurPage() {
    Page* p = curPageOf(curCircuit());
    return p ? p->id : 0;
}

int32_t DB_SetCurPage(int32_t id) {
    Circuit* c = curCircuit();
    if (!c || id == 0 || !mapFind(*c->pages, id)) return fail("no such page");
    c->curPage = id;
    return id;
}

int32_t DB_Page(int32_t id) {
    Circuit* c = curCircuit();
    return c ? handleOf(mapFind(*c->pages, id)) : 0;
}

int32_t DB_ReadPage(int32_t id, KPageRecord& rec) {
    Circuit* c = curCircuit();
    auto* p = c ? static_cast<Page*>(mapFind(*c->pages, id)) : nullptr;
    if (!p) return fail("no such page");
    rec = KPageRecord{p->id, p->status, p->centreX, p->centreY, p->displayFlag, p->scale};
    return 1;
}

int32_t DB_ChangePageDispl(int32_t id, int32_t centreX, int32_t centreY, int32_t flag, int32_t scale) {
    Circuit* c = curCircuit();
    auto* p = c ? static_cast<Page*>(mapFind(*c->pages, id)) : nullptr;
    if (!p) return fail("no such page");
    p->centreX = centreX;
    p->centreY = centreY;
    p->displayFlag = flag;
    p->scale = scale;
    return 1;
}

#define OXLKRN_PROJECT_MAP(fn, member)            \
    int32_t fn() {                                \
        Database* d = db();                       \
        return d ? handleOf(d->member.get()) : 0; \
    }
#define OXLKRN_CIRCUIT_MAP(fn, member)            \
    int32_t fn() {                                \
        Circuit* c = curCircuit();                \
        return c ? handleOf(c->member.get()) : 0; \
    }
OXLKRN_PROJECT_MAP(DB_SymbMap, symbols)
OXLKRN_PROJECT_MAP(DB_DeviceMap, parts)
OXLKRN_PROJECT_MAP(DB_PadStackMap, padStacks)
OXLKRN_PROJECT_MAP(DB_LayerArray, layers)
OXLKRN_PROJECT_MAP(DB_BitMapArray, bitmaps)
OXLKRN_CIRCUIT_MAP(DB_SchCompMap, schComps)
OXLKRN_CIRCUIT_MAP(DB_LayCompMap, layComps)
OXLKRN_CIRCUIT_MAP(DB_NetMap, nets)
OXLKRN_CIRCUIT_MAP(DB_BusMap, buses)
OXLKRN_CIRCUIT_MAP(DB_BranchMap, branches)
OXLKRN_CIRCUIT_MAP(DB_JunctMap, junctions)
OXLKRN_CIRCUIT_MAP(DB_TraceMap, traces)
OXLKRN_CIRCUIT_MAP(DB_BendPointMap, bendPoints)
OXLKRN_CIRCUIT_MAP(DB_ViaMap, vias)
OXLKRN_CIRCUIT_MAP(DB_LayoutTextArray, layoutTexts)

int32_t DB_FileMap() {
    Database* d = db();
    return d ? handleOf(fileMapOf(d, true)) : 0;
}

int32_t DB_CoverRectangle(int32_t px, int32_t py, int32_t flag, int32_t x, int32_t y, int32_t w, int32_t h) {
    const int64_t x1 = std::min<int64_t>(x, int64_t{x} + w), x2 = std::max<int64_t>(x, int64_t{x} + w);
    const int64_t y1 = std::min<int64_t>(y, int64_t{y} + h), y2 = std::max<int64_t>(y, int64_t{y} + h);
    if (flag) return px >= x1 && px <= x2 && py >= y1 && py <= y2 ? 1 : 0;
    return px > x1 && px < x2 && py > y1 && py < y2 ? 1 : 0;
}

int32_t DB_GetCoverDistance() {
    return K().coverDistance;
}

int32_t MakeHeap(int32_t heap, int32_t flag) {
    if (heap < 1 || heap > 3) return 0;
    K().heaps[heap - 1].clear();
    return 1;
}

int32_t SaveHeap(int32_t heap) {
    return 1;
}

int32_t AddToHeap(int32_t container, int32_t id, int32_t kind) {
    Circuit* c = curCircuit();
    Map* m = nullptr;
    int32_t heap = 0;
    if (kind == 1 && c) {
        m = c->bendPoints.get();
        heap = 2;
    } else if (kind == 2 && c) {
        m = c->junctions.get();
        heap = 1;
    } else if (kind == 3) {
        m = lookupMap(container);
        if (m && m->mk != MkNode) m = nullptr;
        heap = 3;
    }
    if (!m) return fail("no such container");
    auto o = mapRelease(*m, id);
    if (!o) return fail("no such object");
    K().heaps[heap - 1].push_back(std::move(o));
    return 1;
}

int32_t K_KeepDataBase() {
    K_DropKeptDataBase();
    Kernel& k = K();
    if (!k.db) return fail("no database");
    k.keepOnReplace = true;
    return 1;
}

int32_t K_BringBackDataBase() {
    Kernel& k = K();
    if (k.keepOnReplace) {
        // never replaced: the kept database is still the open one
        k.keepOnReplace = false;
        return k.db ? handleOf(k.db.get()) : fail("no database kept");
    }
    if (!k.kept) return fail("no database kept");
    discardDatabase();
    for (int32_t n = 0; n < kSysTableCount; ++n) {
        const auto& t = k.keptTables[size_t(n)];
        if (!t.empty()) std::copy(t.begin(), t.end(), k.sysTables[n].get());
    }
    std::copy(k.keptTables.back().begin(), k.keptTables.back().end(), k.textSizes.get());
    k.keptTables.clear();
    k.db = std::move(k.kept);
    for (auto&& [id, o] : k.db->circuits->objs) rebuildIndexes(static_cast<Circuit&>(*o));
    ++k.shape;
    ++k.circuitShape;
    return handleOf(k.db.get());
}

int32_t K_DropKeptDataBase() {
    Kernel& k = K();
    k.keepOnReplace = false;
    // The kept design's circuits leave their tables' room for a next circuit: not held beyond the design.
    const bool dropped = k.kept != nullptr;
    k.kept.reset();
    if (dropped) dropSpareRoom(k);
    k.keptTables.clear();
    releaseUnusedPools(k);
    // The design that replaced the kept one took chunks of its own: the kept design's are all free now.
    releaseFreePoolChunks();
    return 1;
}

int32_t K_ReleaseSpareRoom() {
    dropSpareRoom(K());
    // The whole chunks of the pools a deleted circuit left free.
    releaseFreePoolChunks();
    return 1;
}

int32_t DB_ExitClean() {
    K_DropKeptDataBase();
    discardDatabase();
    for (auto& h : K().heaps) h.clear();
    return 1;
}

int32_t EX_ExitClean() {
    Kernel& k = K();
    for (auto hook : k.exitHooks) hook();
    k.strings.clear();
    resetSysTables(k);
    k.layerDefaults.clear();
    for (int32_t i = 1; i <= 32; ++i) k.layerDefaults.emplace_back("LAYER" + std::to_string(i), 0);
    k.nodeView = 0;
    k.compX = k.compY = k.compAngle = k.compMirror = 0;
    k.padX = k.padY = k.padAngle = 0;
    k.coverDistance = 0;
    k.lastError.clear();
    k.lastReason = KFailOther;
    return 1;
}
