#pragma once
// The kernel's in-memory object model and process-global state. Internal to oxlkrn.
#include <emmintrin.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "oxlkrn/kernel.h"
#include "oxlkrn/records.h"
#include "platform/kernel/src/id_store.h"
#include "platform/kernel/src/name.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define OXLKRN_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define OXLKRN_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define OXLKRN_POISON(p, n) ((void)(p), (void)(n))
#define OXLKRN_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace oxlkrn {

enum class Kind : uint8_t {
    Database,
    Map,
    Array,
    Circuit,
    Page,
    Symbol,
    Part,
    PadStack,
    File,
    SchComp,
    LayComp,
    Net,
    Node,
    Bus,
    Branch,
    Junction,
    Trace,
    BendPoint,
    Via,
    Group,
    Layer,
    Item,
    Entry,
    Pin
};

// Map kinds as stored in the project file; 100 marks a named-file map.
enum MapKind : int32_t {
    MkCircuit = 1,
    MkPage = 2,
    MkSymbol = 3,
    MkPart = 4,
    MkPadStack = 5,
    MkSchComp = 6,
    MkLayComp = 7,
    MkNet = 8,
    MkNode = 9,
    MkBus = 10,
    MkBranch = 11,
    MkJunction = 12,
    MkTrace = 13,
    MkBendPoint = 14,
    MkVia = 15,
    MkGroup = 16,
    MkLayer = 17,
    MkFile = 100
};

// Array kinds as stored in the project file.
enum ArrayKind : int32_t {
    AkSymbolItems = 1,
    AkSymbolEntries = 2,
    AkPadStackItems = 3,
    AkSupplyPins = 4,
    AkGroupPins = 5,
    AkGateSlots = 6,
    AkBusSlots = 7,
    AkBranchRecords = 8,
    AkTraceRecords = 9,
    AkSchCompTexts = 10,
    AkLayCompTexts = 11,
    AkBranchTexts = 12,
    AkLayoutTexts = 13,
    AkBitmaps = 14,
    AkGroups = 15,  // in memory only: groups are stored as objects of map kind 16
    AkLayers = 16   // in memory only: layers are stored as objects of map kind 17
};

constexpr int32_t kMaxName = 63;
constexpr int32_t kArea = 220000000;
constexpr int32_t kMaxFile = 16 * 1024 * 1024;

struct Map;
struct Array;
struct Obj;
void destroyObj(Obj* o);  // by the object's kind (objects carry no table of virtual functions)

}  // namespace oxlkrn

// An object held as Obj is deleted as what its kind says it is.
template <>
struct std::default_delete<oxlkrn::Obj> {
    default_delete() noexcept = default;
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, oxlkrn::Obj*>>>
    default_delete(const std::default_delete<U>&) noexcept {}  // NOLINT: as the unspecialised one
    void operator()(oxlkrn::Obj* o) const { oxlkrn::destroyObj(o); }
};

namespace oxlkrn {

// The ids of a map's objects of one name, ascending, as the map's name index holds them: valid until the
// map changes.
class NameIds {
public:
    NameIds() = default;
    NameIds(const int32_t* b, const int32_t* e) : b_(b), e_(e) {}
    const int32_t* begin() const { return b_; }
    const int32_t* end() const { return e_; }
    bool empty() const { return b_ == e_; }
    explicit operator bool() const { return !empty(); }
    const int32_t* upper_bound(int32_t id) const;

private:
    const int32_t* b_ = nullptr;
    const int32_t* e_ = nullptr;
};

// A map's objects by name: an open-addressing table (linear probes) of 16-byte slots, four to a cache line.
// A slot keeps the name's hash, its first id and, for a name of up to seven bytes, the name itself packed
// in one word, so that a look-up reads one slot and compares two words; a longer name is read from the map's
// object of the slot's id. A name held by several objects keeps its ids in a list of their own. Made for
// the map's count at once, so that indexing a large map takes one table; it doubles when the map outgrows
// it, moving slots by their kept hashes.
class NameIndex {
public:
    NameIndex(Map& owner, size_t names);
    NameIndex(const NameIndex&) = delete;
    NameIndex& operator=(const NameIndex&) = delete;
    NameIds find(std::string_view name) const;
    void insert(std::string_view name, int32_t id);
    void erase(std::string_view name, int32_t id);

private:
    static constexpr uint32_t kMany = 0x80000000u;   // in Slot::hash: one is an index into many_
    static constexpr uint64_t kLong = 0xff;          // the key of a name longer than seven bytes
    static constexpr uint32_t kRun = 16;             // numbered names hashed next to each other (hashOf)
    static constexpr uint32_t kAhead = 0x80000000u;  // a next run's hash was given (hashes have 31 bits)
    static constexpr uint32_t kSlotsPerLine = 4;
    struct Slot {
        uint64_t key = 0;  // byte 0 the length, bytes 1 ... 7 the name; kLong; 0: free
        int32_t one = 0;   // the only id, or the index of the ids' list (kMany)
        uint32_t hash = 0;
    };
    static uint64_t keyOf(std::string_view name);
    // 31 bits; with nextRun, now and then where the names numbered next hash to (with kAhead set)
    static uint32_t hashOf(std::string_view name, uint32_t* nextRun = nullptr);
    NameIds idsOf(const Slot& s) const;
    bool holds(const Slot& s, int32_t id) const;
    bool sameLong(const Slot& s, std::string_view name) const;
    void grow();
    void eraseAt(size_t i);

    Map* owner_;
    std::vector<Slot> slots_;                 // a power of two
    std::vector<std::vector<int32_t>> many_;  // the ids of names held by several objects
    std::vector<uint32_t> freeMany_;          // lists of many_ no name uses
    size_t used_ = 0;
};

// A part every object of a kind has (a net's node map, a component's text array), held in place rather than
// on the heap of its own, behind the same interface as a unique_ptr.
template <class T>
class Owned {
public:
    template <class... A>
    explicit Owned(A&&... a) : v_(std::forward<A>(a)...) {}
    T* get() const { return const_cast<T*>(&v_); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return true; }

private:
    T v_;
};

// The kinds held in arrays (elements); every other kind is held in a map or, free, by its owner.
constexpr bool arrayKind(Kind k) {
    return k == Kind::Item || k == Kind::Entry || k == Kind::Pin || k == Kind::Group || k == Kind::Layer;
}

// The common part of every object. A circuit holds its components, nets and nodes by the hundred
// thousand: no table of virtual functions (destroyObj deletes by kind) and no holes.
struct Obj {
    explicit Obj(Kind k) : kind(k) {}
    // Inline: a circuit frees its objects by the ten thousand, nearly none with a handle or files.
    ~Obj() {
        if (hasFiles || handle != 0) forget();
    }
    Obj(const Obj&) = delete;
    Obj& operator=(const Obj&) = delete;

    Name name;
    int32_t status = 0;
    int32_t id = 0;
    int32_t handle = 0;
    Kind kind;
    bool hasFiles = false;  // has a file map of its own, in Kernel::fileMaps (few objects have one)
    union {
        Map* map = nullptr;  // the map that holds the object (kinds not arrayKind)
        Array* array;        // the array that holds the element (arrayKind kinds)
    };
    // The map that holds the object, nullptr for elements and free objects.
    Map* holder() const { return arrayKind(kind) ? nullptr : map; }

private:
    void forget();  // drops its file map and its handle
};

struct Map : Obj {
    Map(MapKind k, Obj* o) : Obj(Kind::Map), mk(k), owner(o) {}
    ~Map();
    MapKind mk;
    int32_t hint = 1;  // every positive id below it is in use
    Obj* owner;
    IdStore<std::unique_ptr<Obj>> objs;  // in id order
    // Non-empty names, indexed on the first look-up by name (loads and generated circuits mostly never look
    // one up; a net's node map never) and kept up to date from then on. Read through namedIds and nameUsed.
    std::unique_ptr<NameIndex> names;
};

// Room for an item array's first elements (roomForItems) in blocks of the kernel's pool (state.cpp), larger
// rooms from the heap: a component's text array and its room are made together, and a pass over the
// components reads them in the order they were made, as it reads the components and their texts.
void* takeRoomBlock();
void giveRoomBlock(void* block);
constexpr size_t kItemRoom = 3;  // elements
template <class T>
using RoomAllocator = PoolBlockAllocator<T, kItemRoom * sizeof(void*), takeRoomBlock, giveRoomBlock>;

// Arrays made on their own (a component's texts, a part's pins) take their blocks from the kernel's pool, as
// components and items do; arrays held in place by their owner are part of it.
struct Array : Obj {
    Array(ArrayKind k, Obj* o) : Obj(Kind::Array), ak(k), owner(o) {}
    ~Array();
    static void* operator new(size_t size);
    static void operator delete(void* p, size_t size);
    ArrayKind ak;
    Obj* owner;
    std::vector<std::unique_ptr<Obj>, RoomAllocator<std::unique_ptr<Obj>>> elems;
};

// An item's values as KItemRecord holds them, less its text pointers (the item keeps its texts) and its
// attribute (the item's status): a design holds its texts by the hundred thousand.
struct ItemRec {
    int32_t kind = 0, link = 0, x = 0, y = 0;
    uint8_t style1 = 0, style2 = 0;
    int32_t width = 0, gap = 0, angle = 0;
    int32_t k1 = 0, k2 = 0, k3 = 0, k4 = 0;  // kind-specific values (k3, k4 unused by texts)

    ItemRec() = default;
    explicit ItemRec(const KItemRecord& r)
        : kind(r.kind),
          link(r.link),
          x(r.x),
          y(r.y),
          style1(r.style1),
          style2(r.style2),
          width(r.width),
          gap(r.gap),
          angle(r.angle),
          k1(r.k1),
          k2(r.k2),
          k3(r.k3),
          k4(r.k4) {}
    // The values into rec; its attribute and texts are left as they are.
    void fill(KItemRecord& rec) const {
        rec.kind = kind, rec.link = link, rec.x = x, rec.y = y;
        rec.style1 = style1, rec.style2 = style2;
        rec.width = width, rec.gap = gap, rec.angle = angle;
        rec.k1 = k1, rec.k2 = k2, rec.k3 = k3, rec.k4 = k4;
    }
};

// An item's picture bytes, held apart: nearly every item has none, and those that have are few.
class ItemBytes {
public:
    ItemBytes() = default;
    ItemBytes(const ItemBytes&) = delete;
    ItemBytes& operator=(const ItemBytes& o) {
        if (this != &o) assign(std::vector<uint8_t>(o.bytes()));
        return *this;
    }
    const std::vector<uint8_t>& bytes() const { return v_ ? *v_ : none(); }
    const uint8_t* data() const { return bytes().data(); }
    size_t size() const { return v_ ? v_->size() : 0; }
    bool empty() const { return size() == 0; }
    void assign(std::vector<uint8_t>&& b) {
        v_ = b.empty() ? nullptr : std::make_unique<std::vector<uint8_t>>(std::move(b));
    }
    void assign(const uint8_t* b, const uint8_t* e) { assign(std::vector<uint8_t>(b, e)); }

private:
    static const std::vector<uint8_t>& none();
    std::unique_ptr<std::vector<uint8_t>> v_;  // never empty
};

// Items take their blocks from the kernel's pool (Kernel), as components do: a component's texts lie next
// to each other in the order they were made, with no heap header between them.
struct Item : Obj {
    Item() : Obj(Kind::Item) {}
    static void* operator new(size_t size);
    static void operator delete(void* p, size_t size);
    ItemRec r;
    Name text, font;  // as object names: short ones in place, longer ones in pooled blocks
    ItemBytes data;   // picture bytes
};

struct Entry : Obj {
    Entry() : Obj(Kind::Entry) {}
    int32_t ekind = 1, x = 0, y = 0;
    std::string attrText;
    int32_t attrX = 0, attrY = 0, attrAngle = 0, attrValue = 0;
    std::string simName;
    int32_t rotation = 0, padStack = 0;
};

struct Pin : Obj {
    Pin() : Obj(Kind::Pin) {}
    int32_t number = 0;
};

struct Group : Obj {
    Group();
    std::string name2;
    std::unique_ptr<Array> pins;
};

struct Layer : Obj {
    Layer() : Obj(Kind::Layer) {}
};

struct File : Obj {
    File() : Obj(Kind::File) {}
    std::vector<uint8_t> data;
    int64_t pos = 0;
};

struct PadStack : Obj {
    PadStack();
    int32_t hole1 = 0, hole2 = 0;
    std::unique_ptr<Array> items;
};

struct Symbol : Obj {
    Symbol();
    int32_t simCode = 0;
    std::string prop;
    Owned<Array> items, entries;     // in place: every placed pin reads its symbol's entries
    std::unique_ptr<Map> padStacks;  // created on first use
};

struct Part : Obj {
    Part();
    std::string second, third;
    std::unique_ptr<Array> supply, groups;
};

struct Page : Obj {
    Page() : Obj(Kind::Page) {}
    int32_t centreX = 0, centreY = 0, displayFlag = 0, scale = 0;
};

// A component's text array, made on first use: most components of a generated circuit never have one, and
// an array in place would double the size of each. get(owner) makes it (the owner's kind tells the array's);
// peek() only looks.
class LazyArray {
public:
    LazyArray() = default;
    Array* get(const Obj& owner) const;
    Array* peek() const { return made_.get(); }

private:
    mutable std::unique_ptr<Array> made_;
};

// The placement both kinds of component have, at the same place in each: a read of either view's pin places
// it with the same code.
struct PlacedComp : Obj {
    explicit PlacedComp(Kind k) : Obj(k) {}
    int32_t x = 0, y = 0, angle = 0;  // mirrored (flipped to the other side on a board): status bit 2
};

// Components, nets and nodes, which a circuit holds by the ten thousand, take their blocks from the kernel's
// pools (Kernel): a whole circuit comes and goes without a heap call per object.
struct SchComp : PlacedComp {
    SchComp();
    static void* operator new(size_t size);
    static void operator delete(void* p, size_t size);
    int32_t symbolId = 0, partId = 0, layoutCompId = 0, gate = 0, pageId = 0, further = 0, value = 0;
    LazyArray texts;
};

// A layout component's gate slots: nearly always one, kept in place; more go to the heap.
class GateSlots {
public:
    GateSlots() = default;
    GateSlots(const GateSlots&) = delete;
    GateSlots& operator=(const GateSlots&) = delete;
    ~GateSlots() {
        if (cap_ > 1) delete[] many_;
    }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const int32_t* begin() const { return cap_ > 1 ? many_ : &one_; }
    const int32_t* end() const { return begin() + size_; }
    int32_t& operator[](size_t i) { return (cap_ > 1 ? many_ : &one_)[i]; }
    int32_t operator[](size_t i) const { return begin()[i]; }
    void push_back(int32_t v);
    void erase(size_t i);  // the slot at index i; those after it move down

private:
    union {
        int32_t one_ = 0;  // the only slot (capacity 1)
        int32_t* many_;    // capacity cap_ > 1
    };
    uint32_t size_ = 0, cap_ = 1;
};

struct LayComp : PlacedComp {
    LayComp();
    static void* operator new(size_t size);
    static void operator delete(void* p, size_t size);
    int32_t packageId = 0, partId = 0, value = 0;
    GateSlots gates;
    LazyArray texts;  // as a schematic component's
};

struct Node : Obj {
    Node() : Obj(Kind::Node) {}
    static void* operator new(size_t size);
    static void operator delete(void* p, size_t size);
    int32_t schComp = 0, schEntry = 0, layComp = 0, layEntry = 0;
    // The id of the owning net, 0 when held by none: a net's node map carries the net's id as its own (no
    // map is held in a map, so a map's id is otherwise unused), one read from the node.
    int32_t net() const { return map ? map->id : 0; }
};

struct Net : Obj {
    Net();
    static void* operator new(size_t size);
    static void operator delete(void* p, size_t size);
    Owned<Map> nodes;
};

struct Bus : Obj {
    Bus() : Obj(Kind::Bus) {}
    std::vector<int32_t> members;
};

struct BranchRec {
    int32_t kind = 0, ref = 0;
};
// Branches, junctions, bend points and vias come by the ten thousand too, each from a pool of its kind.
struct Branch : Obj {
    Branch();
    static void* operator new(size_t size);
    static void operator delete(void* p, size_t size);
    int32_t netOrBus = 0, pageId = 0;
    std::vector<BranchRec> recs;
    Owned<Array> texts;
};

struct Junction : Obj {
    Junction() : Obj(Kind::Junction) {}
    static void* operator new(size_t size);
    static void operator delete(void* p, size_t size);
    int32_t pageId = 0, x = 0, y = 0;
};

struct TraceRec {
    int32_t flags = 0, ref = 0, layer = 0, width = 0, gap = 0;
};
struct Trace : Obj {
    Trace() : Obj(Kind::Trace) {}
    int32_t net = 0;
    std::vector<TraceRec> recs;
};

struct BendPoint : Obj {
    BendPoint() : Obj(Kind::BendPoint) {}
    static void* operator new(size_t size);
    static void operator delete(void* p, size_t size);
    int32_t x = 0, y = 0;
};

struct Via : Obj {
    Via() : Obj(Kind::Via) {}
    static void* operator new(size_t size);
    static void operator delete(void* p, size_t size);
    int32_t x = 0, y = 0, value = 0, padStack = 0;
};

// Blocks of one size handed out from chunks and taken back onto a free list; the chunks go with the pool.
class BlockPool {
public:
    BlockPool() = default;
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;
    void* get(size_t size);  // every call of one pool asks for the same size
    void put(void* block) {
        auto* f = static_cast<Free*>(block);
        f->next = free_;
        free_ = f;
        --live_;
        OXLKRN_POISON(block, size_);  // a use after delete still shows in sanitizer builds
    }
    // Gives the chunks back when no block is in use (a design discarded): its room is not held beyond it.
    void releaseIfUnused();
    // Gives back every chunk but the last whose blocks are all free (a large circuit deleted while the
    // design stays, as the simulator's flat circuit when it closes): its room is not held until the design
    // goes.
    void releaseFreeChunks();

private:
    struct Free {
        Free* next;
    };
    struct Chunk {
        std::unique_ptr<std::max_align_t[]> room;
        size_t blocks = 0;
    };
    static constexpr size_t kChunkBlocks = 256;
    Free* free_ = nullptr;
    std::vector<Chunk> chunks_;
    size_t made_ = 0;  // chunks made, those given back too: each next one is as large as the count says
    size_t left_ = 0;  // blocks not yet handed out in the last chunk
    size_t size_ = 0;  // bytes of a block, rounded up to a pointer's alignment
    size_t live_ = 0;  // blocks handed out and not put back
    static size_t blocksOf(size_t chunk) { return kChunkBlocks << std::min<size_t>(chunk, 4); }
};

// The nodes at the pins of a circuit's components in one view: per component its (entry, node id) pairs in
// ascending order, each with the node's net, so that finding a pin's node and net reads nothing else.
// Components are indexed by id (designs number them 1, 2, 3 ...); ids far above the circuit's component
// count and ids below 1 go to a hash map. Most components have two pins: those sit in place, so that
// indexing a node allocates nothing of its own.
class PinIndex {
public:
    struct Pin {
        int32_t entry, node, net;
    };
    // The order of a component's pins: by entry, then node.
    static bool before(const Pin& a, const Pin& b) {
        return a.entry != b.entry ? a.entry < b.entry : a.node < b.node;
    }
    PinIndex() = default;
    PinIndex(const PinIndex&) = delete;
    PinIndex& operator=(const PinIndex&) = delete;

    class Pins;
    using Storage = std::vector<Pins>;
    Storage takeStorage();
    void giveStorage(Storage&& d);
    // Empty, with its room given back: a design set aside holds no index (rebuilt when it is brought back).
    void release();
    // Room for components below top in the indexed part, made at once for an empty index about to be
    // rebuilt.
    void reserveIndexed(size_t top);
    // components: the circuit's component count, how far the indexed part may reach.
    void add(int32_t component, int32_t entry, int32_t node, int32_t net, size_t components);
    void remove(int32_t component, int32_t entry, int32_t node);
    // The lowest node id at (component, entry), 0 when none; net: its net's id. Inline: a pass asks for
    // every pin.
    int32_t first(int32_t component, int32_t entry, int32_t& net) const {
        const Pins* p = find(component);
        if (!p) return 0;
        const Pin* b = p->begin();
        const Pin* e = p->end();
        // A few pins are read in turn; many are searched.
        if (e - b > 4) {
            b = lowerBound(b, e, entry);
        } else {
            while (b != e && b->entry < entry) ++b;
        }
        if (b == e || b->entry != entry) return 0;
        net = b->net;
        return b->node;
    }
    // The pins of the component, of one entry or (entry 0) of every entry, in (entry, node) order.
    std::pair<const Pin*, const Pin*> pins(int32_t component, int32_t entry) const;
    // The pins of a component of the indexed part; nullptr for a component held apart (or none there).
    const Pins* indexed(int32_t component) const {
        return component >= 1 && static_cast<size_t>(component) < dense_.size()
                   ? &dense_[static_cast<size_t>(component)]
                   : nullptr;
    }

    class Pins {
    public:
        Pins() = default;
        Pins(Pins&& o) noexcept;
        Pins& operator=(Pins&& o) noexcept;
        ~Pins() {
            if (cap_ > kInPlace) delete[] far_;
        }
        const Pin* begin() const { return cap_ > kInPlace ? far_ : here_; }
        const Pin* end() const { return begin() + size_; }
        size_t size() const { return size_; }
        bool empty() const { return size_ == 0; }
        // False when held already. Pins mostly come in ascending order, into the room there is: then at the
        // end at once.
        bool insert(Pin p) {
            Pin* d = data();
            if (size_ == cap_ || (size_ != 0 && !before(d[size_ - 1], p))) return insertSorted(p);
            d[size_++] = p;
            return true;
        }
        bool erase(Pin p);

    private:
        static constexpr uint32_t kInPlace = 2;
        Pin* data() { return cap_ > kInPlace ? far_ : here_; }
        bool insertSorted(Pin p);
        uint32_t size_ = 0, cap_ = kInPlace;
        union {
            Pin here_[kInPlace];
            Pin* far_;
        };
    };

private:
    const Pins* find(int32_t component) const {
        if (component >= 1 && static_cast<size_t>(component) < dense_.size())
            return &dense_[static_cast<size_t>(component)];
        return sparse_.empty() ? nullptr : findSparse(component);
    }
    const Pins* findSparse(int32_t component) const;
    static const Pin* lowerBound(const Pin* b, const Pin* e,
                                 int32_t entry);  // the first pin of entry or after

    std::vector<Pins> dense_;  // dense_[component] for 1 <= component < size(); slot 0 unused
    std::unordered_map<int32_t, Pins> sparse_;
    size_t held_ = 0;  // pins held
};

// The cosine and sine of a turn.
struct CosSin {
    double c = 1, s = 0;
};
// The cosine and sine of an angle within one turn, kept.
struct TurnSlot {
    int32_t angle = -1;  // none
    CosSin turn;
};

struct Circuit : Obj {
    Circuit();
    ~Circuit();
    // In place: every look-up of a circuit's object starts from one of them.
    Owned<Map> pages, schComps, layComps, nets, buses, branches, junctions, traces, bendPoints, vias;
    std::unique_ptr<Array> layoutTexts;
    int32_t curPage = 0;
    // every node of every net, by node id (node ids are unique within the circuit)
    IdStore<Node*> allNodes;
    int32_t nodeHint = 1;
    PinIndex schPins, layPins;
    // The turns of the components at other than a quarter turn by id, per view (0 schematic, 1 layout), kept
    // by the first pass that places them: the next passes work out none again. A slot holds while its angle
    // within one turn is the component's (a turn follows from the angle alone).
    std::vector<TurnSlot> turnsById[2];
};

struct Database : Obj {
    Database();
    Owned<Map> circuits, symbols, parts, padStacks;  // in place, as a circuit's maps
    std::unique_ptr<Array> layers, bitmaps;
    std::vector<std::unique_ptr<Obj>> freeObjs;  // free items and padstacks
    int32_t curCircuit = 0;                      // set through setCurCircuit
};

// Sizes of the system tables 0 ... 21; the text size table is table 100 in the file.
constexpr int32_t kSysTableCount = 22;
int32_t sysTableSize(int32_t n);
bool sysTableSaved(int32_t n);
constexpr int32_t kTextSizeTable = 100;
constexpr int32_t kTextSizeBytes = 384;

// Objects by handle, in pages of consecutive handles: handles are given one after another and never again, so
// that the objects given handles together (a walk over a large circuit's nets asks for each node map's) fill
// one page after another with no allocation of their own, and a look-up reads the slot the handle names in
// its page, the page found by number (the page of the last look-up at once). A page goes when none of its
// handles is held any more (a large circuit's objects gone): room is held for the pages of held handles only.
class HandleTable {
public:
    HandleTable() = default;
    HandleTable(const HandleTable&) = delete;
    HandleTable& operator=(const HandleTable&) = delete;
    Obj* find(int32_t handle) const {
        const Page* p = page(pageOf(handle));
        return p ? p->objs[slotOf(handle)] : nullptr;
    }
    // handle > 0, not held.
    void insert(int32_t handle, Obj* o);
    void erase(int32_t handle);
    template <class F>
    void forEach(F f) const {
        for (const auto& [number, p] : pages_)
            for (uint32_t i = 0; i < kPerPage; ++i)
                if (Obj* o = p->objs[i]) f(static_cast<int32_t>((number << kPageBits) | i), o);
    }
    void clear() {
        std::unordered_map<uint32_t, std::unique_ptr<Page>>().swap(pages_);
        lastNumber_ = kNone;
        last_ = nullptr;
    }

private:
    static constexpr uint32_t kPageBits = 9;
    static constexpr uint32_t kPerPage = uint32_t{1} << kPageBits;
    static constexpr uint32_t kNone = UINT32_MAX;  // no page has this number
    struct Page {
        Obj* objs[kPerPage] = {};
        uint32_t held = 0;
    };
    static uint32_t pageOf(int32_t handle) { return static_cast<uint32_t>(handle) >> kPageBits; }
    static uint32_t slotOf(int32_t handle) { return static_cast<uint32_t>(handle) & (kPerPage - 1); }
    Page* page(uint32_t number) const {
        if (number == lastNumber_) return last_;
        const auto it = pages_.find(number);
        if (it == pages_.end()) return nullptr;
        lastNumber_ = number;
        last_ = it->second.get();
        return last_;
    }
    std::unordered_map<uint32_t, std::unique_ptr<Page>> pages_;  // by number: handle >> kPageBits
    mutable uint32_t lastNumber_ = kNone;
    mutable Page* last_ = nullptr;
};

struct Kernel {
    // The node, pin, component and net tables' room of the largest circuit freed since the database was
    // made: the next circuit starts with it. The simulator frees and rebuilds its flat circuit on every
    // preprocess; without this, each rebuild grew the tables again, step by step, on fresh pages from the
    // system. First members, so that they outlive db's circuits, which hand their room back here.
    SlimVector<Node*> spareNodeSlots;
    PinIndex::Storage spareSchPins;
    SlimVector<std::unique_ptr<Obj>> spareCompSlots, spareNetSlots;
    HandleTable handles;
    // The file maps of the objects that have one (Obj::hasFiles), by object: kept apart, so that the many
    // objects without files do not carry the pointer. Before db and kept: it outlives their objects.
    std::unordered_map<const Obj*, std::unique_ptr<Map>> fileMaps;
    int32_t nextHandle = 1;  // handles are never given twice
    // The last handle looked up and its object: a walk asks for the same map's handle at every step.
    int32_t lastHandle = 0;
    Obj* lastObj = nullptr;
    std::unique_ptr<Database> db;
    // K_KeepDataBase: the open database is set aside in memory, not freed, when it is next replaced or
    // discarded; kept holds it then, without its indexes (database.cpp), with the saved system tables and
    // text sizes it had (keptTables, the text sizes last).
    bool keepOnReplace = false;
    std::unique_ptr<Database> kept;
    std::vector<std::vector<uint8_t>> keptTables;
    std::string lastError;
    int32_t lastReason = KFailOther;
    std::map<std::string, std::string> strings;  // key: name in upper case
    std::vector<std::unique_ptr<uint8_t[]>> sysTables;
    std::unique_ptr<uint8_t[]> textSizes;
    // project-level settings kept across discard and create
    std::vector<std::pair<std::string, int32_t>> layerDefaults;
    int32_t nodeView = 0;
    int32_t compX = 0, compY = 0, compAngle = 0, compMirror = 0;
    int32_t padX = 0, padY = 0, padAngle = 0;
    int32_t coverDistance = 0;
    std::vector<std::pair<int64_t, int32_t>> coverList;  // branches of the last B_CoverBranch
    size_t coverNext = 0;
    std::vector<std::unique_ptr<Obj>> heaps[3];
    // Run by EX_ExitClean: the drawing side releases its contexts, cursors and font here.
    std::vector<void (*)()> exitHooks;
    // Blocks of the pooled object kinds; freed blocks are reused by the next objects of their kind.
    BlockPool schCompBlocks, layCompBlocks, netBlocks, nodeBlocks, itemBlocks, arrayBlocks;
    BlockPool branchBlocks, junctionBlocks, bendPointBlocks, viaBlocks;
    BlockPool roomBlocks;  // the first rooms of item arrays (RoomAllocator)
    BlockPool pairBlocks;  // the two-slot vectors of the id stores (id_store.h)
    // The blocks of names longer than a Name holds in place, by size in steps of 8 bytes (name.h).
    static constexpr size_t kNamePools = 8;
    BlockPool nameBlocks[kNamePools];
    // Counts the changes of what an id finds: objects inserted into or released from a map, the current
    // circuit changed, the database discarded or replaced. What is kept from a look-up holds while it stays
    // the same.
    uint64_t shape = 1;
    // Counts the changes of what the current circuit's id finds: the current circuit changed, a circuit
    // inserted or released, the database discarded or replaced. Objects made inside a circuit leave it as it
    // is: a generated circuit makes its objects by the hundred thousand, each asking for the current circuit.
    uint64_t circuitShape = 1;
    // The current circuit as last found, while circuitShape stays the same (every call on the current circuit
    // asks for it).
    uint64_t curShape = 0;
    Circuit* cur = nullptr;
    // The component a pass last asked for, per view (0 schematic, 1 layout), with its symbol (nullptr when
    // the symbol is missing): a pass reads each pin's entry and node in turn, each of the same component.
    struct FoundComp {
        uint64_t shape = 0;
        // The shape when the circuit was the current one, else 0: while it holds, so does the current
        // circuit (every change of it changes the shape), and a read of the current circuit checks this
        // alone.
        uint64_t currentShape = 0;
        Circuit* circuit = nullptr;
        PlacedComp* comp = nullptr;
        Symbol* symbol = nullptr;
        int32_t id = 0, symbolId = 0;
    } foundComp[2];
    // How a pass places the points of components at other than an unmirrored quarter turn, per view (0
    // schematic, 1 layout), worked out for the angle and mirror of the component it placed last (known):
    // a quarter turn by whole numbers (qc, qs, the mirror in mc), any other by the angle's cosine and sine.
    struct PassTurn {
        bool known = false, quarter = false;
        int32_t angle = 0, mirror = 0;
        int32_t qc = 1, qs = 0, mc = 1;
        CosSin turn;
    } passTurn[2];
    // The pin a pass placed last, with the placement that placed it: a pass reads each pin's entry and then
    // its node, the same point at the same placement. It holds from the start: the origin unturned stands at
    // the origin.
    struct PlacedPin {
        KPoint local{}, placed{};
        int32_t x = 0, y = 0, angle = 0, mirror = 0;
    } placedPin;
    // The cosines and sines of the angles placed last, by angle: parts stand mostly at the steps of the angle
    // snap, a few angles over a whole design.
    static constexpr size_t kTurnSlots = 1021;  // prime: whole degrees, halves and 30 degree steps spread
    std::unique_ptr<TurnSlot[]> turns = std::make_unique<TurnSlot[]>(kTurnSlots);
    // The node and net the pin index last gave for a pin: reading that node next needs no look at its net.
    struct FoundPin {
        uint64_t shape = 0;
        const Circuit* circuit = nullptr;
        int32_t node = 0, net = 0;
    } foundPin;
};

// The kernel, made on first use. Release builds read it inline: every call of the kernel starts here.
extern Kernel* kernelInstance;
Kernel& makeKernel();
#ifdef NDEBUG
inline Kernel& K() {
    return kernelInstance ? *kernelInstance : makeKernel();
}
#else
Kernel& K();  // checks the calling thread
#endif
// The kernel, nullptr before its first use. The quick ways of the pass reads start here: they only read what
// the kernel keeps, and leave every other case (the kernel not yet made included) to their full way.
inline Kernel* madeKernel() {
#ifdef NDEBUG
    return kernelInstance;
#else
    return &K();
#endif
}
void resetSysTables(Kernel& k);  // factory values

// handles
int32_t handleOf(Obj* o);
Obj* lookup(int32_t handle);
template <class T>
T* lookupAs(int32_t handle, Kind k) {
    Obj* o = lookup(handle);
    return o && o->kind == k ? static_cast<T*>(o) : nullptr;
}
// The handle looked up last inline (a walk asks for its map's at every step), every other through lookup.
inline Map* lookupMap(int32_t handle) {
    const Kernel* k = madeKernel();
    Obj* o = k && handle > 0 && handle == k->lastHandle ? k->lastObj : lookup(handle);
    return o && o->kind == Kind::Map ? static_cast<Map*>(o) : nullptr;
}
Array* lookupArray(int32_t handle);
int32_t fail(const char* why);
int32_t fail(int32_t reason, const char* why);  // reason: a KFailReason

// status words
inline bool selects(int32_t status, int32_t a, int32_t b) {
    const int32_t m = a | b, v = a & b;
    return (status & m) == v;
}
inline int32_t applyMask(int32_t status, int32_t value, int32_t bits) {
    return (status & ~bits) | (value & bits);
}

std::string cutName(const char* name);
// The name as the kernel keeps it (cutName), read in place: a new object's name is copied once, into it.
inline std::string_view cutNameView(const char* name) {
    return name ? std::string_view(name, strnlen(name, kMaxName)) : std::string_view();
}
inline bool inArea(int32_t x, int32_t y) {
    return x >= -kArea && x <= kArea && y >= -kArea && y <= kArea;
}

// maps
bool idUsed(Map& m, int32_t id);
int32_t lowestFree(Map& m);
Obj* nodeMapFind(Map& m, int32_t id);  // mapFind of a net's node map
inline Obj* mapFind(Map& m, int32_t id) {
    if (m.mk == MkNode) return nodeMapFind(m, id);
    const std::unique_ptr<Obj>* o = m.objs.get(id);
    return o ? o->get() : nullptr;
}
// The object after position pos in map order (pos: the last id returned, INT32_MIN before the first).
Obj* mapNextSearched(Map& m, int32_t pos);
inline Obj* mapNext(Map& m, int32_t pos) {
    const std::unique_ptr<Obj>* o = m.objs.nextIndexed(pos);
    return o ? o->get() : mapNextSearched(m, pos);
}
// Inserts under id (0: lowest free). Returns the id, 0 when taken or out of range.
int32_t mapInsert(Map& m, std::unique_ptr<Obj> o, int32_t id);
// Takes the object out of its map (indexes updated) and hands it over.
std::unique_ptr<Obj> mapRelease(Map& m, int32_t id);
// mapInsert of a new node into a net of the circuit.
int32_t insertNode(Circuit& c, Net& net, std::unique_ptr<Node> n, int32_t id);
bool mapDelete(Map& m, int32_t id);
// Every pool gives back its chunks that hold no block in use (after a circuit was deleted).
void releaseFreePoolChunks();
void renameInMap(Obj& o, std::string_view name);
NameIds namedIds(Map& m, std::string_view name);  // empty when no object has the name
inline bool nameUsed(Map& m, std::string_view name) {
    return !namedIds(m, name).empty();
}
bool idAllowed(Map& m, int32_t id);
Circuit* circuitOfMap(Map& m);

// arrays
// Room for an item array's first elements when the first comes: three pointers, a block of the kernel's pool
// (RoomAllocator), so that a component's usual texts go in with no trail of outgrown blocks.
inline void roomForItems(Array& a) {
    if (a.elems.capacity() == 0) a.elems.reserve(kItemRoom);
}
inline Obj* arrayAt(Array& a, int32_t index) {  // 1-based
    // Index 0 and below wrap to beyond any size: one comparison.
    const uint32_t at = static_cast<uint32_t>(index) - 1u;
    if (at >= a.elems.size()) return nullptr;
    return a.elems[at].get();
}

inline Item* itemAt(Obj* o) {  // the element when it is an item
    return o && o->kind == Kind::Item ? static_cast<Item*>(o) : nullptr;
}
// The item's record as I_ReadItem gives it (texts for the text kinds only); returns its kind.
inline int32_t readItem(const Item& it, KItemRecord& rec) {
    it.r.fill(rec);
    rec.attribute = it.status;
    rec.text = nullptr;
    rec.fontName = nullptr;
    if (rec.kind == 6 || rec.kind == 8) {
        rec.text = it.text.c_str();
        rec.fontName = it.font.c_str();
    }
    return rec.kind;
}
inline void changeItemAttr(Item& it, int32_t attribute, int32_t style1, int32_t style2, int32_t width) {
    it.status = attribute;
    it.r.style1 = static_cast<uint8_t>(style1);
    it.r.style2 = static_cast<uint8_t>(style2);
    it.r.width = width;
}

// database access
inline Database* db() {
    return K().db.get();
}
inline Circuit* circuit(int32_t id) {
    Database* d = db();
    if (!d || id == 0) return nullptr;
    return static_cast<Circuit*>(mapFind(*d->circuits, id));
}
Circuit* findCurCircuit();  // finds and keeps it
// The current circuit as kept, nullptr when it is to be found again (findCurCircuit).
inline Circuit* keptCurCircuit(const Kernel& k) {
    return k.curShape == k.circuitShape ? k.cur : nullptr;
}
inline Circuit* curCircuit(const Kernel& k) {
    return k.curShape == k.circuitShape ? k.cur : findCurCircuit();
}
inline Circuit* curCircuit() {
    return curCircuit(K());
}
inline void setCurCircuit(Database& d, int32_t id) {
    d.curCircuit = id;
    Kernel& k = K();
    ++k.shape;
    ++k.circuitShape;
}
Page* curPageOf(Circuit* c);
template <class T>
T* circuitObj(Owned<Map> Circuit::*which, int32_t id) {
    Circuit* c = curCircuit();
    if (!c) return nullptr;
    return static_cast<T*>(mapFind(*(c->*which), id));
}
inline Symbol* symbol(int32_t id) {
    Database* d = db();
    return d ? static_cast<Symbol*>(mapFind(*d->symbols, id)) : nullptr;
}
Part* part(int32_t id);
Map* fileMapOf(Obj* o, bool create);
const Map* fileMapOf(const Obj& o);  // nullptr when it has none
void dropFileMap(Obj& o);
Map& padStackMapOf(Symbol& s);
void discardDatabase();
std::unique_ptr<Database> newDatabase();  // with the session's layers
bool circuitNameTaken(const std::string& name, int32_t except);
bool pageNameTaken(Circuit& c, const std::string& name, int32_t except);
void selectCircuitPage(Circuit& c);  // keeps the circuit's current page or takes its lowest

// node indexes
void indexNode(Circuit& c, Node& n);
void unindexNode(Circuit& c, Node& n);
inline Node* nodeById(Circuit& c, int32_t id) {  // any net's node of the circuit
    Node* const* n = c.allNodes.get(id);
    return n ? *n : nullptr;
}
// The lowest node id at (component, entry) in the view (1 layout, else schematic), 0 when none; net: the
// node's net.
inline int32_t firstPinNode(Circuit& c, int32_t view, int32_t component, int32_t entry, int32_t& net) {
    if (component == 0) return 0;
    return (view == 1 ? c.layPins : c.schPins).first(component, entry, net);
}

// placement (component placement and pad placement, 2.7)
struct Placement {
    int32_t x = 0, y = 0, angle = 0, mirror = 0;
};
// An angle within one turn, 0 ... 359999 thousandths of a degree.
inline int32_t turnAngleOf(int64_t a) {
    if (a >= 0 && a < 360000) return static_cast<int32_t>(a);  // no division for the usual case
    a %= 360000;
    return static_cast<int32_t>(a < 0 ? a + 360000 : a);
}
// The cosine and sine of an angle within one turn, as every placement at other than a quarter turn uses them.
CosSin cosSinOf(int32_t angle);
inline int32_t saturate(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}
// std::llround without the library call, for the magnitudes a turned point has (well below 2^53): the
// largest double below a half, added away from zero, carries the sum over the next whole number only from a
// half on (the sum's own rounding never reaches it from below), and the truncation keeps that whole number.
inline int64_t roundHalfAway(double v) {
    return static_cast<int64_t>(v + std::copysign(0.49999999999999994, v));
}
// The placement of a point at an angle other than a quarter turn, by the angle's cosine and sine: what
// placeTurned gives for it.
inline KPoint placeByTurn(const Placement& p, const CosSin& t, KPoint local) {
    // Both coordinates at once, each as roundHalfAway and saturate give it: x * c + y * -s is x * c - y * s
    // to the last bit, the truncation of a sum clamped to the 32-bit range is the truncation saturated.
    const __m128d x = _mm_set1_pd(local.x), y = _mm_set1_pd(local.y);
    const __m128d v = _mm_add_pd(_mm_mul_pd(x, _mm_set_pd(t.s, t.c)), _mm_mul_pd(y, _mm_set_pd(t.c, -t.s)));
    const __m128d half = _mm_or_pd(_mm_and_pd(v, _mm_set1_pd(-0.0)), _mm_set1_pd(0.49999999999999994));
    const __m128d w =
        _mm_max_pd(_mm_min_pd(_mm_add_pd(v, half), _mm_set1_pd(2147483647.0)), _mm_set1_pd(-2147483648.0));
    const __m128i q = _mm_cvttpd_epi32(w);
    const int32_t qx = _mm_cvtsi128_si32(q), qy = _mm_cvtsi128_si32(_mm_srli_si128(q, 4));
    const int64_t mx = p.mirror ? saturate(-int64_t{qx}) : qx;
    return {saturate(mx + p.x), saturate(int64_t{qy} + p.y)};
}
// Any angle and mirror. The placement's parts are passed apart, each in a register: the usual placements
// (place) assemble nothing for this way out.
[[gnu::cold]] KPoint placeTurned(int32_t x, int32_t y, int32_t angle, int32_t mirror, KPoint local);
// Quarter turns, mirrored or not, the usual placements, into out; false for every other (and for any sum that
// leaves the 32-bit range), which placeTurned places.
inline bool placeQuarter(const Placement& p, KPoint local, KPoint& out) {
    int64_t dx, dy;
    // The angle is asked whether it is a quarter turn before which one: over parts at many angles, a branch
    // on which would be mispredicted.
    if ((local.x == INT32_MIN) | (local.y == INT32_MIN) | (p.angle % 90000 != 0)) return false;
    switch (p.angle) {
        case 0:
            dx = local.x, dy = local.y;
            break;
        case 90000:
            dx = -int64_t{local.y}, dy = local.x;
            break;
        case 180000:
            dx = -int64_t{local.x}, dy = -int64_t{local.y};
            break;
        case 270000:
            dx = local.y, dy = -int64_t{local.x};
            break;
        default:
            return false;
    }
    const int64_t m = p.mirror != 0;
    const int64_t x = ((dx ^ -m) + m) + p.x, y = dy + p.y;  // a mirror negates the turned x
    out = {static_cast<int32_t>(x), static_cast<int32_t>(y)};
    return (x == static_cast<int32_t>(x)) & (y == static_cast<int32_t>(y));
}
inline KPoint place(const Placement& p, KPoint local) {
    KPoint out;
    if (placeQuarter(p, local, out)) return out;
    return placeTurned(p.x, p.y, p.angle, p.mirror, local);
}
inline Placement compPlacement(const PlacedComp& c) {
    return {c.x, c.y, c.angle, (c.status & 2) ? 1 : 0};
}
// placeKept at other than an unmirrored quarter turn. The placement is read from the component again rather
// than passed: the callers' usual way out then assembles none.
KPoint placeKeptTurned(Kernel& k, int32_t view, const Kernel::FoundComp& f, KPoint local);
// Sets the view's pass turn t to the turn the circuit keeps for f's component at p's angle; false when it
// keeps none.
inline bool keptTurn(Kernel::PassTurn& t, int32_t view, const Kernel::FoundComp& f, const Placement& p) {
    const std::vector<TurnSlot>& byId = f.circuit->turnsById[view];
    const auto id = static_cast<size_t>(f.id);
    // A slot holds its angle within one turn: an unset one's -1 is never such an angle.
    if (id >= byId.size() || byId[id].angle != turnAngleOf(p.angle)) return false;
    t.known = true, t.quarter = false;
    t.angle = p.angle, t.mirror = p.mirror;
    t.turn = byId[id].turn;
    return true;
}
// The placement of a point of the component a pass keeps in the view, at any angle and mirror, the same as
// place gives: at other than an unmirrored quarter turn by the component's turn, worked out once for the
// component (and kept by angle, or by component) rather than for every point.
inline KPoint placeKept(Kernel& k, int32_t view, const Kernel::FoundComp& f, KPoint local) {
    const Placement p = compPlacement(*f.comp);
    KPoint out;
    if (placeQuarter(p, local, out)) return out;
    // The component's other points by the turn its first one found, the first one by the turn the
    // circuit keeps for the component.
    Kernel::PassTurn& t = k.passTurn[view];
    const bool same = t.known & (t.angle == p.angle) & (t.mirror == p.mirror);
    if (!same && !keptTurn(t, view, f, p)) return placeKeptTurned(k, view, f, local);
    if (!t.quarter & (local.x != INT32_MIN) & (local.y != INT32_MIN)) return placeByTurn(p, t.turn, local);
    return placeKeptTurned(k, view, f, local);
}
// placeKept out of line: a caller whose usual point is kept already then holds few values of its own.
[[gnu::noinline]] KPoint placeKeptApart(Kernel& k, int32_t view, const Kernel::FoundComp& f, KPoint local);
// placeKept of a pin's point, kept as the pin placed last (placeKeptAgain).
inline KPoint placePin(Kernel& k, int32_t view, const Kernel::FoundComp& f, KPoint local) {
    const KPoint placed = placeKept(k, view, f, local);
    const PlacedComp& c = *f.comp;
    k.placedPin = {local, placed, c.x, c.y, c.angle, (c.status & 2) ? 1 : 0};
    return placed;
}
// placeKept of a point that may be the pin placed last: a pin's node is read right after its entry, and
// takes that point with no placement. A placement is a function of these values alone.
inline KPoint placeKeptAgain(Kernel& k, int32_t view, const Kernel::FoundComp& f, KPoint local) {
    const PlacedComp& c = *f.comp;
    const Kernel::PlacedPin& m = k.placedPin;
    if ((m.local.x == local.x) & (m.local.y == local.y) & (m.x == c.x) & (m.y == c.y) & (m.angle == c.angle) &
        (m.mirror == ((c.status & 2) ? 1 : 0)))
        return m.placed;
    return placeKeptApart(k, view, f, local);
}
KPoint unplace(const Placement& p, KPoint global);
KRect placeRect(const Placement& p, const KRect& r);
void growRect(KRect& r, bool& any, KPoint p);
bool itemFrame(const Item& it, KRect& frame);  // in the item's own coordinates

std::unique_ptr<Item> cloneItem(const Item& it);
void cloneItems(const Array& from, Array& to);
void cloneFiles(const Obj& from, Obj& to);
void copySymbolContent(const Symbol& from, Symbol& to);
// Symbol-local values; inline, as every placed pin a pass reads is filled here.
inline void fillEntryRecord(const Entry& e, KEntryRecord& rec) {
    rec = KEntryRecord{};
    rec.kind = e.ekind;
    rec.status = e.status;
    rec.x = e.x, rec.y = e.y;
    if (e.ekind == 1) {
        rec.attrText = e.attrText.c_str();
        rec.attrX = e.attrX, rec.attrY = e.attrY, rec.attrAngle = e.attrAngle, rec.attrValue = e.attrValue;
        rec.simName = e.simName.c_str();
    } else {
        rec.rotation = e.rotation;
        rec.padStack = e.padStack;
    }
}

// Frame of the items whose status has any bit of selector (1 or -1: every item), placed; false when none.
bool frameItems(const Array& items, int32_t selector, const Placement& pl, KRect& frame);
inline Placement schPlacement(const SchComp& c) {
    return compPlacement(c);
}
inline Placement layPlacement(const LayComp& c) {
    return compPlacement(c);
}
// The component of the circuit in the view (0 schematic, 1 layout) and its symbol (nullptr when missing):
// the one found last when it is asked for again (a pass reads each pin's entry and then its node's
// position, every pin of a component in turn), else found and kept (findComp). Inline: every pin read asks.
Obj* findComp(Circuit& c, int32_t view, int32_t id, Symbol*& sym);
// The component of the view found last, when it is id of circuit c and nothing was inserted or released
// since (a kept one's shape is never 0); nullptr otherwise.
inline const Kernel::FoundComp* keptComp(const Kernel& k, const Circuit* c, int32_t view, int32_t id) {
    const Kernel::FoundComp& f = k.foundComp[view];
    return f.id == id && f.shape == k.shape && f.circuit == c ? &f : nullptr;
}
// The same for the current circuit (the kept one's circuit then).
inline const Kernel::FoundComp* keptCurComp(const Kernel& k, int32_t view, int32_t id) {
    const Kernel::FoundComp& f = k.foundComp[view];
    return f.id == id && f.currentShape == k.shape ? &f : nullptr;
}
inline Obj* foundComp(const Kernel& k, Circuit& c, int32_t view, int32_t id, Symbol*& sym) {
    if (const Kernel::FoundComp* f = keptComp(k, &c, view, id)) {
        sym = f->symbol;
        return f->comp;
    }
    return findComp(c, view, id, sym);
}
inline Obj* foundComp(Circuit& c, int32_t view, int32_t id, Symbol*& sym) {
    return foundComp(K(), c, view, id, sym);
}
inline const Entry* symbolEntry(const Symbol* sym, int32_t entry) {
    return sym ? static_cast<const Entry*>(arrayAt(*sym->entries, entry)) : nullptr;
}
// The placed entry on the page (schematic) or the placed pad on the board (layout); false when the
// component or its entry is missing.
inline bool schEntryPos(Circuit& c, int32_t comp, int32_t entry, KPoint& p) {
    Symbol* s;
    const auto* sc = static_cast<const SchComp*>(foundComp(c, 0, comp, s));
    const Entry* e = sc ? symbolEntry(s, entry) : nullptr;
    if (!e) return false;
    p = place(schPlacement(*sc), {e->x, e->y});
    return true;
}
inline bool layEntryPos(Circuit& c, int32_t comp, int32_t entry, KPoint& p) {
    Symbol* s;
    const auto* lc = static_cast<const LayComp*>(foundComp(c, 1, comp, s));
    const Entry* e = lc ? symbolEntry(s, entry) : nullptr;
    if (!e) return false;
    p = place(layPlacement(*lc), {e->x, e->y});
    return true;
}
int64_t pointDistance(KPoint a, KPoint b);
int64_t rectDistance(KPoint p, const KRect& r);
int64_t segmentDistance(KPoint p, KPoint a, KPoint b);

}  // namespace oxlkrn
