// Handle table, object model plumbing and the generic map and array operations.
#include "platform/kernel/src/state.h"

#include <sys/mman.h>

#include <algorithm>
#include <cassert>
#include <cstring>
#include <thread>

#include "oxlkrn/kernel.h"

namespace oxlkrn {

Kernel* kernelInstance = nullptr;

Kernel& makeKernel() {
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
        kernelInstance = k;
        return k;
    }();
    return *kernel;
}

#ifndef NDEBUG
Kernel& K() {
    Kernel& kernel = makeKernel();
    // Every call comes from the user-interface thread, the one that first used the kernel.
    static const std::thread::id owner = std::this_thread::get_id();
    assert(std::this_thread::get_id() == owner);
    return kernel;
}
#endif

void Obj::forget() {
    dropFileMap(*this);
    if (handle) {
        Kernel& k = K();
        k.handles.erase(handle);
        if (k.lastHandle == handle) k.lastHandle = 0;
    }
}
Map::~Map() {
    // Owned objects go first, while the map is still whole.
    objs.clear();
}
Array::~Array() {
    elems.clear();
}

void destroyObj(Obj* o) {
    if (!o) return;
    switch (o->kind) {
        case Kind::Database:
            delete static_cast<Database*>(o);
            return;
        case Kind::Map:
            delete static_cast<Map*>(o);
            return;
        case Kind::Array:
            delete static_cast<Array*>(o);
            return;
        case Kind::Circuit:
            delete static_cast<Circuit*>(o);
            return;
        case Kind::Page:
            delete static_cast<Page*>(o);
            return;
        case Kind::Symbol:
            delete static_cast<Symbol*>(o);
            return;
        case Kind::Part:
            delete static_cast<Part*>(o);
            return;
        case Kind::PadStack:
            delete static_cast<PadStack*>(o);
            return;
        case Kind::File:
            delete static_cast<File*>(o);
            return;
        case Kind::SchComp:
            delete static_cast<SchComp*>(o);
            return;
        case Kind::LayComp:
            delete static_cast<LayComp*>(o);
            return;
        case Kind::Net:
            delete static_cast<Net*>(o);
            return;
        case Kind::Node:
            delete static_cast<Node*>(o);
            return;
        case Kind::Bus:
            delete static_cast<Bus*>(o);
            return;
        case Kind::Branch:
            delete static_cast<Branch*>(o);
            return;
        case Kind::Junction:
            delete static_cast<Junction*>(o);
            return;
        case Kind::Trace:
            delete static_cast<Trace*>(o);
            return;
        case Kind::BendPoint:
            delete static_cast<BendPoint*>(o);
            return;
        case Kind::Via:
            delete static_cast<Via*>(o);
            return;
        case Kind::Group:
            delete static_cast<Group*>(o);
            return;
        case Kind::Layer:
            delete static_cast<Layer*>(o);
            return;
        case Kind::Item:
            delete static_cast<Item*>(o);
            return;
        case Kind::Entry:
            delete static_cast<Entry*>(o);
            return;
        case Kind::Pin:
            delete static_cast<Pin*>(o);
            return;
    }
}

void* SchComp::operator new(size_t size) {
    return K().schCompBlocks.get(size);
}
void SchComp::operator delete(void* p, size_t) {
    K().schCompBlocks.put(p);
}
static_assert(alignof(SchComp) <= alignof(void*) && alignof(LayComp) <= alignof(void*) &&
              alignof(Net) <= alignof(void*) && alignof(Node) <= alignof(void*));  // the pools' blocks
void* LayComp::operator new(size_t size) {
    return K().layCompBlocks.get(size);
}
void LayComp::operator delete(void* p, size_t) {
    K().layCompBlocks.put(p);
}
void* Net::operator new(size_t size) {
    return K().netBlocks.get(size);
}
void Net::operator delete(void* p, size_t) {
    K().netBlocks.put(p);
}
void* Node::operator new(size_t size) {
    return K().nodeBlocks.get(size);
}
void Node::operator delete(void* p, size_t) {
    K().nodeBlocks.put(p);
}

void* Branch::operator new(size_t size) {
    return K().branchBlocks.get(size);
}
void Branch::operator delete(void* p, size_t) {
    K().branchBlocks.put(p);
}
void* Junction::operator new(size_t size) {
    return K().junctionBlocks.get(size);
}
void Junction::operator delete(void* p, size_t) {
    K().junctionBlocks.put(p);
}
void* BendPoint::operator new(size_t size) {
    return K().bendPointBlocks.get(size);
}
void BendPoint::operator delete(void* p, size_t) {
    K().bendPointBlocks.put(p);
}
void* Via::operator new(size_t size) {
    return K().viaBlocks.get(size);
}
void Via::operator delete(void* p, size_t) {
    K().viaBlocks.put(p);
}
static_assert(alignof(Branch) <= alignof(void*) && alignof(Junction) <= alignof(void*) &&
              alignof(BendPoint) <= alignof(void*) && alignof(Via) <= alignof(void*));

void* Item::operator new(size_t size) {
    return K().itemBlocks.get(size);
}
void Item::operator delete(void* p, size_t) {
    K().itemBlocks.put(p);
}
static_assert(alignof(Item) <= alignof(void*));

const std::vector<uint8_t>& ItemBytes::none() {
    static const std::vector<uint8_t> empty;
    return empty;
}

void* Array::operator new(size_t size) {
    return K().arrayBlocks.get(size);
}
void Array::operator delete(void* p, size_t) {
    K().arrayBlocks.put(p);
}
static_assert(alignof(Array) <= alignof(void*));

void* takeRoomBlock() {
    return K().roomBlocks.get(kItemRoom * sizeof(Obj*));
}
void giveRoomBlock(void* block) {
    K().roomBlocks.put(block);
}

void* takePairBlock() {
    return K().pairBlocks.get(kPairBlock);
}
void givePairBlock(void* block) {
    K().pairBlocks.put(block);
}

// Blocks of 16, 24 ... 72 bytes (every name up to the longest a map keeps) come from the pools, longer ones
// (a project file may hold any) from the heap.
void* takeNameBlock(size_t bytes) {
    const size_t pool = bytes / 8 - 2;
    if (pool < Kernel::kNamePools) return K().nameBlocks[pool].get(bytes);
    return ::operator new(bytes);
}
void giveNameBlock(void* block, size_t bytes) {
    const size_t pool = bytes / 8 - 2;
    if (pool < Kernel::kNamePools)
        K().nameBlocks[pool].put(block);
    else
        ::operator delete(block);
}

Array* LazyArray::get(const Obj& owner) const {
    if (!made_)
        made_ = std::make_unique<Array>(owner.kind == Kind::LayComp ? AkLayCompTexts : AkSchCompTexts,
                                        const_cast<Obj*>(&owner));
    return made_.get();
}

Group::Group() : Obj(Kind::Group), pins(std::make_unique<Array>(AkGroupPins, this)) {}
PadStack::PadStack() : Obj(Kind::PadStack), items(std::make_unique<Array>(AkPadStackItems, this)) {}
Symbol::Symbol() : Obj(Kind::Symbol), items(AkSymbolItems, this), entries(AkSymbolEntries, this) {}
Part::Part()
    : Obj(Kind::Part),
      supply(std::make_unique<Array>(AkSupplyPins, this)),
      groups(std::make_unique<Array>(AkGroups, this)) {}
SchComp::SchComp() : PlacedComp(Kind::SchComp) {}
LayComp::LayComp() : PlacedComp(Kind::LayComp) {}
Net::Net() : Obj(Kind::Net), nodes(MkNode, this) {}
Branch::Branch() : Obj(Kind::Branch), texts(AkBranchTexts, this) {}
Circuit::Circuit()
    : Obj(Kind::Circuit),
      pages(MkPage, this),
      schComps(MkSchComp, this),
      layComps(MkLayComp, this),
      nets(MkNet, this),
      buses(MkBus, this),
      branches(MkBranch, this),
      junctions(MkJunction, this),
      traces(MkTrace, this),
      bendPoints(MkBendPoint, this),
      vias(MkVia, this),
      layoutTexts(std::make_unique<Array>(AkLayoutTexts, this)) {
    Kernel& k = K();
    allNodes.giveRoom(k.spareNodeSlots);
    schPins.giveStorage(std::move(k.spareSchPins));
    schComps->objs.giveRoom(k.spareCompSlots);
    nets->objs.giveRoom(k.spareNetSlots);
}
Circuit::~Circuit() {
    Kernel& k = K();
    allNodes.takeRoom(k.spareNodeSlots);
    auto p = schPins.takeStorage();
    if (p.capacity() > k.spareSchPins.capacity()) k.spareSchPins = std::move(p);
    // The components and the nets (with their nodes) go here, their tables' room kept for the next circuit.
    schComps->objs.takeRoom(k.spareCompSlots);
    nets->objs.takeRoom(k.spareNetSlots);
}
PinIndex::Storage PinIndex::takeStorage() {
    Storage d = std::move(dense_);
    d.clear();
    dense_.clear();
    return d;
}
void PinIndex::release() {
    Storage().swap(dense_);
    decltype(sparse_)().swap(sparse_);
    held_ = 0;
}
void PinIndex::reserveIndexed(size_t top) {
    if (held_ != 0 || !sparse_.empty() || top <= dense_.size()) return;
    dense_.reserve(top);
    dense_.resize(top);
}
void PinIndex::giveStorage(Storage&& d) {
    if (dense_.empty() && dense_.capacity() < d.capacity()) {
        d.clear();
        dense_ = std::move(d);
    }
}
Database::Database()
    : Obj(Kind::Database),
      circuits(MkCircuit, this),
      symbols(MkSymbol, this),
      parts(MkPart, this),
      padStacks(MkPadStack, this),
      layers(std::make_unique<Array>(AkLayers, this)),
      bitmaps(std::make_unique<Array>(AkBitmaps, this)) {}

void HandleTable::insert(int32_t handle, Obj* o) {
    const uint32_t number = pageOf(handle);
    Page* p = page(number);
    if (!p) {
        p = (pages_[number] = std::make_unique<Page>()).get();
        lastNumber_ = number;
        last_ = p;
    }
    p->objs[slotOf(handle)] = o;
    ++p->held;
}

void HandleTable::erase(int32_t handle) {
    const uint32_t number = pageOf(handle);
    Page* p = page(number);
    if (!p || !p->objs[slotOf(handle)]) return;
    p->objs[slotOf(handle)] = nullptr;
    if (--p->held != 0) return;
    lastNumber_ = kNone;
    last_ = nullptr;
    pages_.erase(number);
}

int32_t handleOf(Obj* o) {
    if (!o) return 0;
    if (!o->handle) {
        Kernel& k = K();
        o->handle = k.nextHandle++;
        k.handles.insert(o->handle, o);
    }
    return o->handle;
}

Obj* lookup(int32_t handle) {
    if (handle <= 0) return nullptr;
    Kernel& k = K();
    if (handle == k.lastHandle) return k.lastObj;
    Obj* o = k.handles.find(handle);
    if (!o) return nullptr;
    k.lastHandle = handle;
    k.lastObj = o;
    return o;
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

namespace {

// The whole huge pages of a block not yet touched are asked for as such.
void adviseHugePages(void* block, size_t bytes) {
    constexpr uintptr_t kHuge = uintptr_t(2) << 20;
    const uintptr_t from = (reinterpret_cast<uintptr_t>(block) + kHuge - 1) & ~(kHuge - 1);
    const uintptr_t to = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(kHuge - 1);
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

}  // namespace

const int32_t* NameIds::upper_bound(int32_t id) const {
    return std::upper_bound(b_, e_, id);
}

namespace {

// Room for n values, asked for on huge pages where the block holds whole ones: a large table read at
// random then misses the processor's address cache far less often. Called before the values are made, so
// that their first touch takes the huge pages.
template <class T>
void reserveOnHugePages(std::vector<T>& v, size_t n) {
    v.reserve(n);
    adviseHugePages(v.data(), n * sizeof(T));
}

}  // namespace

NameIndex::NameIndex(Map& owner, size_t names) : owner_(&owner) {
    size_t cap = 16;
    while (cap * 3 < names * 4) cap *= 2;  // at most three quarters full
    reserveOnHugePages(slots_, cap);
    slots_.resize(cap);
}

namespace {

// Bytes 0 ... n - 1 (n <= 8) of p as a little-endian word, the rest zero; fixed-size loads only (a byte-wise
// copy into a word would stall on the word's read).
uint64_t loadUpTo8(const char* p, size_t n) {
    if (n >= 4) {
        uint32_t lo, hi;
        std::memcpy(&lo, p, 4);
        std::memcpy(&hi, p + n - 4, 4);  // overlaps lo for n < 8: the same bytes in the same places
        return lo | (uint64_t{hi} << ((n - 4) * 8));
    }
    if (n == 0) return 0;
    const auto b = [p](size_t i) { return uint64_t{static_cast<unsigned char>(p[i])} << (i * 8); };
    return b(0) | b(n / 2) | b(n - 1);
}

constexpr uint64_t kHashMul = 0x9e3779b97f4a7c15ull;

}  // namespace

uint64_t NameIndex::keyOf(std::string_view name) {
    if (name.size() > 7) return kLong;
    return (loadUpTo8(name.data(), name.size()) << 8) | name.size();  // the length in byte 0
}

namespace {

// 64 mixed bits of a name: a short name from its key, a longer one eight bytes at a time.
uint64_t mixName(std::string_view name, uint64_t key) {
    uint64_t h;
    if (name.size() <= 7) {
        h = key;
        h = (h ^ (h >> 32)) * kHashMul;  // the high bytes folded down first: the product only carries upwards
    } else {
        h = name.size() * kHashMul;
        for (size_t i = 0; i < name.size(); i += 8) {
            h = (h ^ loadUpTo8(name.data() + i, std::min<size_t>(8, name.size() - i))) * kHashMul;
            h ^= h >> 29;
        }
        h *= kHashMul;
    }
    return h;
}

}  // namespace

uint32_t NameIndex::hashOf(std::string_view name, uint32_t* nextRun) {
    // Names numbered in turn (R1, R2 ... R100000) are mostly looked up in turn: kRun consecutive numbers of
    // one prefix hash to consecutive slots, one cache line, and the runs spread as any other names do.
    size_t digits = 0;
    uint32_t number = 0, scale = 1;
    while (digits < name.size() && digits < 9) {
        const auto c = static_cast<unsigned char>(name[name.size() - 1 - digits]);
        if (c < '0' || c > '9') break;
        number += (c - '0') * scale;
        scale *= 10;
        ++digits;
    }
    if (digits == 0) return static_cast<uint32_t>(mixName(name, keyOf(name)) >> 33);
    const std::string_view prefix = name.substr(0, name.size() - digits);
    // The digits' count goes in too: R01 and R1 are names of their own.
    const uint64_t mixed = mixName(prefix, keyOf(prefix));
    const auto runHash = [&](uint32_t run) {
        const uint64_t h = (mixed ^ (((uint64_t{run} << 4) | digits) * kHashMul)) * kHashMul;
        return static_cast<uint32_t>(h >> 33) & ~(kRun - 1);
    };
    // Halfway through a run, where the next run's names hash to, while they keep this name's digit count.
    if (nextRun && number % kRun == kRun / 2 && (number / kRun + 1) * uint64_t{kRun} < scale)
        *nextRun = runHash(number / kRun + 1) | kAhead;
    return runHash(number / kRun) | (number % kRun);
}

NameIds NameIndex::idsOf(const Slot& s) const {
    if (s.hash & kMany) {
        const std::vector<int32_t>& ids = many_[static_cast<size_t>(s.one)];
        return {ids.data(), ids.data() + ids.size()};
    }
    return {&s.one, &s.one + 1};
}

bool NameIndex::holds(const Slot& s, int32_t id) const {
    const NameIds ids = idsOf(s);
    return std::binary_search(ids.begin(), ids.end(), id);
}

bool NameIndex::sameLong(const Slot& s, std::string_view name) const {
    const std::unique_ptr<Obj>* o = owner_->objs.get(*idsOf(s).begin());
    return o && (*o)->name == name;
}

NameIds NameIndex::find(std::string_view name) const {
    const uint64_t key = keyOf(name);
    uint32_t ahead = 0;
    const uint32_t h = hashOf(name, &ahead);
    const size_t mask = slots_.size() - 1;
    // Names looked up in turn reach the next run soon: its slots are fetched while this run is read, rather
    // than waited for from memory when its first name comes.
    if (ahead)
        for (uint32_t i = 0; i < kRun; i += kSlotsPerLine) __builtin_prefetch(&slots_[(ahead + i) & mask]);
    for (size_t i = h & mask;; i = (i + 1) & mask) {
        const Slot& s = slots_[i];
        if (s.key == 0) return {};
        if (s.key == key && (s.hash & ~kMany) == h && (key != kLong || sameLong(s, name))) return idsOf(s);
    }
}

void NameIndex::insert(std::string_view name, int32_t id) {
    if ((used_ + 1) * 4 > slots_.size() * 3) grow();
    const uint64_t key = keyOf(name);
    const uint32_t h = hashOf(name);
    const size_t mask = slots_.size() - 1;
    for (size_t i = h & mask;; i = (i + 1) & mask) {
        Slot& s = slots_[i];
        if (s.key == 0) {
            s = Slot{key, id, h};
            ++used_;
            return;
        }
        if (s.key != key || (s.hash & ~kMany) != h || !(holds(s, id) || key != kLong || sameLong(s, name)))
            continue;
        // The name's slot: the id joins its ids, in order.
        if (!(s.hash & kMany)) {
            if (s.one == id) return;
            uint32_t list;
            if (!freeMany_.empty()) {
                list = freeMany_.back();
                freeMany_.pop_back();
            } else {
                list = static_cast<uint32_t>(many_.size());
                many_.emplace_back();
            }
            many_[list].assign(1, s.one);
            s.one = static_cast<int32_t>(list);
            s.hash |= kMany;
        }
        std::vector<int32_t>& ids = many_[static_cast<size_t>(s.one)];
        auto at = std::lower_bound(ids.begin(), ids.end(), id);
        if (at == ids.end() || *at != id) ids.insert(at, id);
        return;
    }
}

void NameIndex::erase(std::string_view name, int32_t id) {
    // An id is held under one name only: the slot of the hash that holds the id is the name's, whether or
    // not the object is still in the map.
    const uint32_t h = hashOf(name);
    const size_t mask = slots_.size() - 1;
    for (size_t i = h & mask;; i = (i + 1) & mask) {
        Slot& s = slots_[i];
        if (s.key == 0) return;
        if ((s.hash & ~kMany) != h || !holds(s, id)) continue;
        if (!(s.hash & kMany)) {
            eraseAt(i);
            return;
        }
        const size_t list = static_cast<size_t>(s.one);
        std::vector<int32_t>& ids = many_[list];
        ids.erase(std::lower_bound(ids.begin(), ids.end(), id));
        if (ids.size() == 1) {
            s.one = ids.front();
            s.hash &= ~kMany;
            std::vector<int32_t>().swap(ids);
            freeMany_.push_back(static_cast<uint32_t>(list));
        }
        return;
    }
}

void NameIndex::grow() {
    std::vector<Slot> old;
    reserveOnHugePages(old, slots_.size() * 2);
    old.resize(slots_.size() * 2);
    old.swap(slots_);
    const size_t mask = slots_.size() - 1;
    for (const Slot& s : old) {
        if (s.key == 0) continue;
        size_t i = (s.hash & ~kMany) & mask;
        while (slots_[i].key != 0) i = (i + 1) & mask;
        slots_[i] = s;
    }
}

// Frees slot i, moving back the slots after it that their probe would no longer reach.
void NameIndex::eraseAt(size_t i) {
    const size_t mask = slots_.size() - 1;
    for (size_t j = (i + 1) & mask; slots_[j].key != 0; j = (j + 1) & mask) {
        const size_t home = (slots_[j].hash & ~kMany) & mask;
        // Slot j stays when its home lies cyclically in (i, j].
        const bool stays = i <= j ? (home > i && home <= j) : (home > i || home <= j);
        if (stays) continue;
        slots_[i] = slots_[j];
        i = j;
    }
    slots_[i] = Slot{};
    --used_;
}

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
    if (Circuit* c = nodeCircuit(m)) return nodeById(*c, id) != nullptr;
    return m.objs.contains(id);
}

template <class M>
static int32_t lowestIn(const M& used, int32_t& hint) {
    int32_t candidate = std::max(hint, 1);
    while (used.contains(candidate)) ++candidate;
    hint = candidate;
    return candidate;
}

int32_t lowestFree(Map& m) {
    if (Circuit* c = nodeCircuit(m)) return lowestIn(c->allNodes, c->nodeHint);
    return lowestIn(m.objs, m.hint);
}

Obj* nodeMapFind(Map& m, int32_t id) {
    // Node ids are unique in the circuit: its index answers for every net.
    if (Circuit* c = nodeCircuit(m)) {
        Node* n = nodeById(*c, id);
        return n && n->map == &m ? n : nullptr;
    }
    const std::unique_ptr<Obj>* o = m.objs.get(id);
    return o ? o->get() : nullptr;
}

Obj* mapNextSearched(Map& m, int32_t pos) {
    auto it = m.objs.upper_bound(pos);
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
    ++K().shape;
    if (m.mk == MkCircuit) ++K().circuitShape;
    // ids mostly come in ascending order (loads, generators): the end is then the right place at once
    m.objs.insert(id, std::move(o));
    if (m.names && !raw->name.empty()) m.names->insert(raw->name, id);
    if (raw->kind == Kind::Net) {
        // A renumbered net brings its nodes back into the circuit's indexes.
        auto* net = static_cast<Net*>(raw);
        net->nodes->id = id;  // read by its nodes (Node::net)
        // A new net (the usual one) has none: no walk of its empty node map.
        if (Circuit* c = net->nodes->objs.empty() ? nullptr : circuitOfMap(m)) {
            for (auto&& [nid, o] : net->nodes->objs) {
                auto* n = static_cast<Node*>(o.get());
                c->allNodes.insert(nid, n);
                indexNode(*c, *n);
            }
        }
    }
    if (raw->kind == Kind::Node) {
        if (Circuit* c = nodeCircuit(m)) {
            auto* n = static_cast<Node*>(raw);
            c->allNodes.insert(id, n);
            indexNode(*c, *n);
        }
    }
    return id;
}

int32_t insertNode(Circuit& c, Net& net, std::unique_ptr<Node> n, int32_t id) {
    // As mapInsert into the net's node map, without finding the circuit again from the map.
    if (id == 0) {
        id = lowestIn(c.allNodes, c.nodeHint);
    } else if (id == INT32_MIN) {
        return fail("id outside the range of the map");
    } else if (nodeById(c, id)) {
        return fail("id in use");
    }
    Node* raw = n.get();
    Map& m = *net.nodes;
    raw->id = id;
    raw->map = &m;
    ++K().shape;
    m.objs.insert(id, std::move(n));
    if (m.names && !raw->name.empty()) m.names->insert(raw->name, id);
    c.allNodes.insert(id, raw);
    indexNode(c, *raw);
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
        for (auto&& [nid, node] : net.nodes->objs) unindexTree(*net.nodes, *node);
    }
}

std::unique_ptr<Obj> mapRelease(Map& m, int32_t id) {
    std::unique_ptr<Obj> o = m.objs.take(id);
    if (!o) return nullptr;
    ++K().shape;
    if (m.mk == MkCircuit) ++K().circuitShape;
    if (m.names && !o->name.empty()) m.names->erase(o->name, id);
    if (id > 0 && id < m.hint) m.hint = id;
    unindexTree(m, *o);
    o->map = nullptr;
    // Current circuit and page follow their objects.
    if (Database* d = db()) {
        if (m.mk == MkCircuit && d->curCircuit == id) setCurCircuit(*d, 0);
    }
    if (m.mk == MkPage) {
        if (Circuit* c = circuitOfMap(m); c && c->curPage == id) c->curPage = 0;
    }
    return o;
}

bool mapDelete(Map& m, int32_t id) {
    return mapRelease(m, id) != nullptr;
}

void releaseFreePoolChunks() {
    Kernel& k = K();
    for (BlockPool* pool :
         {&k.schCompBlocks, &k.layCompBlocks, &k.netBlocks, &k.nodeBlocks, &k.itemBlocks, &k.arrayBlocks,
          &k.roomBlocks, &k.pairBlocks, &k.branchBlocks, &k.junctionBlocks, &k.bendPointBlocks, &k.viaBlocks})
        pool->releaseFreeChunks();
    for (BlockPool& pool : k.nameBlocks) pool.releaseFreeChunks();
}

void renameInMap(Obj& o, std::string_view name) {
    if (Map* m = o.holder(); m && m->names) {
        if (!o.name.empty()) m->names->erase(o.name, o.id);
        if (!name.empty()) m->names->insert(name, o.id);
    }
    o.name = name;
}

NameIds namedIds(Map& m, std::string_view name) {
    if (!m.names) {
        m.names = std::make_unique<NameIndex>(m, m.objs.size());
        for (auto&& [id, o] : m.objs)
            if (!o->name.empty()) m.names->insert(o->name, id);
    }
    return m.names->find(name);
}

// ---- database access ----

Circuit* findCurCircuit() {
    Kernel& k = K();
    Database* d = k.db.get();
    k.cur = d ? circuit(d->curCircuit) : nullptr;
    k.curShape = k.circuitShape;
    return k.cur;
}

Page* curPageOf(Circuit* c) {
    if (!c || !c->curPage) return nullptr;
    return static_cast<Page*>(mapFind(*c->pages, c->curPage));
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
    Kernel& k = K();
    if (o->hasFiles) return k.fileMaps.find(o)->second.get();
    if (!create) return nullptr;
    Map* m = k.fileMaps.emplace(o, std::make_unique<Map>(MkFile, o)).first->second.get();
    o->hasFiles = true;
    return m;
}

const Map* fileMapOf(const Obj& o) {
    return o.hasFiles ? K().fileMaps.find(&o)->second.get() : nullptr;
}

void dropFileMap(Obj& o) {
    if (!o.hasFiles) return;
    Kernel& k = K();
    auto it = k.fileMaps.find(&o);
    std::unique_ptr<Map> m = std::move(it->second);  // its files go after the entry is out of the table
    k.fileMaps.erase(it);
    o.hasFiles = false;
}

Map& padStackMapOf(Symbol& s) {
    if (!s.padStacks) s.padStacks = std::make_unique<Map>(MkPadStack, &s);
    return *s.padStacks;
}

void GateSlots::push_back(int32_t v) {
    if (size_ == cap_) {
        const uint32_t cap = cap_ * 2;
        auto* grown = new int32_t[cap];
        std::copy(begin(), end(), grown);
        if (cap_ > 1) delete[] many_;
        many_ = grown;
        cap_ = cap;
    }
    (*this)[size_++] = v;
}

void GateSlots::erase(size_t i) {
    int32_t* d = cap_ > 1 ? many_ : &one_;
    std::copy(d + i + 1, d + size_, d + i);
    --size_;
}

// ---- node indexes ----

void* BlockPool::get(size_t size) {
    ++live_;
    if (free_) {
        Free* f = free_;
        OXLKRN_UNPOISON(f, size_);
        free_ = f->next;
        return f;
    }
    // Each chunk twice the last, up to 16 times the first: a large circuit's objects lie in few large
    // blocks (on huge pages where the system gives them), a small one's in a few small ones, and the part of
    // the last chunk not yet used stays small beside the objects made.
    if (left_ == 0) {
        // The pooled kinds hold pointers and ints: blocks on 8 bytes, not the 16 of max_align_t.
        constexpr size_t unit = alignof(void*);
        static_assert(sizeof(std::max_align_t) % unit == 0);
        size_ = (std::max(size, sizeof(Free)) + unit - 1) / unit * unit;
        const size_t blocks = blocksOf(made_++);
        chunks_.push_back({std::unique_ptr<std::max_align_t[]>(
                               new std::max_align_t[(size_ * blocks + sizeof(std::max_align_t) - 1) /
                                                    sizeof(std::max_align_t)]),
                           blocks});
        adviseHugePages(chunks_.back().room.get(), size_ * blocks);
        left_ = blocks;
    }
    auto* base = reinterpret_cast<char*>(chunks_.back().room.get());
    return base + (chunks_.back().blocks - left_--) * size_;
}

void BlockPool::releaseIfUnused() {
    if (live_ != 0 || chunks_.empty()) return;
    for (const Chunk& c : chunks_) OXLKRN_UNPOISON(c.room.get(), size_ * c.blocks);
    chunks_.clear();
    free_ = nullptr;
    left_ = 0;
    made_ = 0;
}

void BlockPool::releaseFreeChunks() {
    // The last chunk is still being handed out: it stays.
    if (chunks_.size() < 2 || !free_) return;
    const size_t full = chunks_.size() - 1;
    struct Span {
        const char* begin;
        const char* end;
        size_t chunk;
    };
    std::vector<Span> spans;
    spans.reserve(full);
    for (size_t c = 0; c < full; ++c) {
        const auto* b = reinterpret_cast<const char*>(chunks_[c].room.get());
        spans.push_back({b, b + size_ * chunks_[c].blocks, c});
    }
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.begin < b.begin; });
    const auto chunkOf = [&spans](const void* block) -> size_t {
        const auto* at = static_cast<const char*>(block);
        auto it = std::upper_bound(spans.begin(), spans.end(), at,
                                   [](const char* p, const Span& s) { return p < s.begin; });
        if (it == spans.begin() || at >= (--it)->end) return SIZE_MAX;
        return it->chunk;
    };
    // Free blocks per chunk; a free block is poisoned in sanitizer builds but for its link, read here.
    std::vector<size_t> freeIn(full, 0);
    for (Free* f = free_; f;) {
        OXLKRN_UNPOISON(f, sizeof(Free));
        if (const size_t c = chunkOf(f); c != SIZE_MAX) ++freeIn[c];
        Free* next = f->next;
        OXLKRN_POISON(f, sizeof(Free));
        f = next;
    }
    std::vector<bool> gone(full, false);
    bool any = false;
    for (size_t c = 0; c < full; ++c) any |= gone[c] = freeIn[c] == chunks_[c].blocks;
    if (!any) return;
    // The free list without the blocks of the chunks that go, in the order it had.
    Free* head = nullptr;
    Free** tail = &head;
    for (Free* f = free_; f;) {
        OXLKRN_UNPOISON(f, sizeof(Free));
        Free* next = f->next;
        const size_t c = chunkOf(f);
        if (c == SIZE_MAX || !gone[c]) {
            *tail = f;
            tail = &f->next;
        } else {
            OXLKRN_POISON(f, sizeof(Free));
        }
        f = next;
    }
    *tail = nullptr;
    free_ = head;
    for (Free* f = head; f;) {
        Free* next = f->next;
        OXLKRN_POISON(f, size_);
        f = next;
    }
    std::vector<Chunk> kept;
    kept.reserve(chunks_.size());
    for (size_t c = 0; c < chunks_.size(); ++c) {
        if (c < full && gone[c]) {
            OXLKRN_UNPOISON(chunks_[c].room.get(), size_ * chunks_[c].blocks);
            continue;
        }
        kept.push_back(std::move(chunks_[c]));
    }
    chunks_ = std::move(kept);
}

// ---- pin index ----

PinIndex::Pins::Pins(Pins&& o) noexcept : size_(o.size_), cap_(o.cap_) {
    if (cap_ > kInPlace)
        far_ = o.far_;
    else
        std::copy(o.here_, o.here_ + size_, here_);
    o.size_ = 0, o.cap_ = kInPlace;
}

PinIndex::Pins& PinIndex::Pins::operator=(Pins&& o) noexcept {
    if (this != &o) {
        this->~Pins();
        new (this) Pins(std::move(o));
    }
    return *this;
}

bool PinIndex::Pins::insertSorted(Pin p) {
    Pin* d = data();
    Pin* at = size_ == 0 || before(d[size_ - 1], p) ? d + size_ : std::lower_bound(d, d + size_, p, before);
    if (at != d + size_ && at->entry == p.entry && at->node == p.node) return false;
    const size_t i = static_cast<size_t>(at - d);
    if (size_ == cap_) {
        const uint32_t cap = cap_ * 2;
        Pin* grown = new Pin[cap];
        std::copy(d, d + size_, grown);
        if (cap_ > kInPlace) delete[] far_;
        far_ = grown;
        cap_ = cap;
        d = grown;
    }
    std::copy_backward(d + i, d + size_, d + size_ + 1);
    d[i] = p;
    ++size_;
    return true;
}

bool PinIndex::Pins::erase(Pin p) {
    Pin* d = data();
    Pin* at = std::lower_bound(d, d + size_, p, before);
    if (at == d + size_ || at->entry != p.entry || at->node != p.node) return false;
    std::copy(at + 1, d + size_, at);
    --size_;
    return true;
}

const PinIndex::Pin* PinIndex::lowerBound(const Pin* b, const Pin* e, int32_t entry) {
    return std::lower_bound(b, e, Pin{entry, INT32_MIN, 0}, before);
}

const PinIndex::Pins* PinIndex::findSparse(int32_t component) const {
    auto it = sparse_.find(component);
    return it == sparse_.end() ? nullptr : &it->second;
}

void PinIndex::add(int32_t component, int32_t entry, int32_t node, int32_t net, size_t components) {
    const size_t at = static_cast<size_t>(component);
    if (component >= 1 && at < dense_.size()) {  // nearly always: a component of the indexed part
        if (dense_[at].insert(Pin{entry, node, net})) ++held_;
        return;
    }
    if (component == 0) return;
    // Within about twice the component count, or the pin count for nodes made before their components.
    const size_t reach = 2 * std::max(components, held_) + 16;
    if (component >= 1 && at >= dense_.size() && at < reach) {
        // The indexed part grows by half to cover the component (exactly so: a vector left to grow itself
        // would double); held components it now covers move over.
        const size_t top = std::max(at + 1, std::min(reach, dense_.size() + dense_.size() / 2));
        dense_.reserve(top);
        dense_.resize(top);
        for (auto it = sparse_.begin(); it != sparse_.end();) {
            if (it->first >= 1 && static_cast<size_t>(it->first) < dense_.size()) {
                dense_[static_cast<size_t>(it->first)] = std::move(it->second);
                it = sparse_.erase(it);
            } else {
                ++it;
            }
        }
    }
    Pins& pins = component >= 1 && at < dense_.size() ? dense_[at] : sparse_[component];
    if (pins.insert(Pin{entry, node, net})) ++held_;
}

void PinIndex::remove(int32_t component, int32_t entry, int32_t node) {
    if (component >= 1 && static_cast<size_t>(component) < dense_.size()) {
        if (dense_[static_cast<size_t>(component)].erase(Pin{entry, node, 0})) --held_;
        return;
    }
    auto it = sparse_.find(component);
    if (it == sparse_.end() || !it->second.erase(Pin{entry, node, 0})) return;
    --held_;
    if (it->second.empty()) sparse_.erase(it);
}

std::pair<const PinIndex::Pin*, const PinIndex::Pin*> PinIndex::pins(int32_t component, int32_t entry) const {
    const Pins* p = find(component);
    if (!p) return {nullptr, nullptr};
    if (entry == 0) return {p->begin(), p->end()};
    const Pin* b = std::lower_bound(p->begin(), p->end(), Pin{entry, INT32_MIN, 0}, before);
    const Pin* e = b;
    while (e != p->end() && e->entry == entry) ++e;
    return {b, e};
}

void indexNode(Circuit& c, Node& n) {
    if (n.schComp) c.schPins.add(n.schComp, n.schEntry, n.id, n.net(), c.schComps->objs.size());
    if (n.layComp) c.layPins.add(n.layComp, n.layEntry, n.id, n.net(), c.layComps->objs.size());
}

void unindexNode(Circuit& c, Node& n) {
    c.schPins.remove(n.schComp, n.schEntry, n.id);
    c.layPins.remove(n.layComp, n.layEntry, n.id);
}

}  // namespace oxlkrn

using namespace oxlkrn;

const char* K_LastError() {
    return K().lastError.c_str();
}

int32_t K_LastFailReason() {
    return K().lastReason;
}
