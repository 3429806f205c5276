// Internal state of the schematic wire router: its tables, the field grid, the route buffers and the
// settings. Every table is 1-based (element 0 is unused) and grows with the design.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace oxl::router {

struct Pt {
    int32_t x = 0, y = 0;
    bool operator==(const Pt& o) const = default;
};

struct Box {
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

struct ScrPage {
    int32_t id = 0;
    int32_t firstPair = 0;  // first node of the page's sorted pair list
    int32_t outline = 0;    // index of the page's outline branch
    int32_t pairCount = 0;
    Box box{};  // outline box
    bool hasOutline = false;
};

struct ScrComponent {
    int32_t kernelId = 0;
    int32_t x = 0, y = 0;
    int32_t angle = 0;  // whole degrees, 0 ... 359
    int32_t mirror = 0;
    int32_t symbol = 0;
    int32_t firstText = 0;
    int32_t page = 0;
    Box box{};  // outline box on the page, set when the field grid is built
};

struct ScrCompText {
    int32_t x = 0, y = 0, angle = 0, size1 = 0, size2 = 0;
    std::string text;
    int32_t next = 0;
    int32_t category = 0;
};

struct ScrEntry {
    int32_t x = 0, y = 0;
};

struct ScrItem {
    int32_t kind = 0;
    int32_t next = 0;
    int32_t v[9] = {};
    std::string text;
};

struct ScrSymbol {
    int32_t nEntries = 0, firstEntry = 0, nItems = 0, firstItem = 0;
    Box box{40640000, 40640000, -40640000, -40640000};
};

enum NetFlags : int32_t { NetPower = 1, NetBusMember = 4, NetBus = 8 };

struct ScrNet {
    int32_t flags = 0;
    std::string name;
    int32_t nNodes = 0;  // a bus has no pins of its own
    int32_t firstNode = 0;
    int32_t firstMember = 0, nMembers = 0;  // a bus's member nets
    int32_t firstBranch = 0;
    int32_t kernelId = 0;
    int32_t bus = 0;
};

enum NodeFlags : int32_t {
    NodeInTree = 1,
    EscPX = 16,
    EscPY = 32,
    EscNX = 64,
    EscNY = 128,
    NodeInside = 256
};
constexpr int32_t EscAll = EscPX | EscPY | EscNX | EscNY;

struct ScrNode {
    int32_t flags = 0;
    int32_t comp = 0;
    int32_t net = 0;
    int32_t x = 0, y = 0;
    int32_t group = 0;
    int32_t partner = 0;
    int32_t nextPair = 0;
    int32_t entry = 0;       // entry number of the pin in its symbol
    int32_t kernelNode = 0;  // kernel node id
};

enum BranchKind : int32_t { KindWire = 0, KindBus = 2, KindOutline = 5 };

struct ScrBranch {
    int32_t kind = 0;
    int32_t first = 0;
    int32_t net = 0;  // page index for an outline
    int32_t page = 0;
    int32_t group = 0;
    int32_t next = 0;
    bool used = false;
    bool createdByRun = false;     // routed by the current run
    int32_t serial = 0;            // tells a reused record from the branch it held before
    std::vector<int32_t> sources;  // kernel branches this wire was loaded from
};

enum BPFlags : int32_t { BPPlain = 1, BPPin = 2, BPSplit = 4, BPBusContact = 8 };

struct ScrBPoint {
    int32_t flags = 0;
    int32_t x = 0, y = 0;
    int32_t owner = 0;
    int32_t prev = 0, next = 0;
    bool used = false;
};

// The branches entered into a field, in the order entered. The first few stand in the list itself, so a
// search that reads a field with few branches reads no memory beside the grid's.
class FieldList {
public:
    FieldList() = default;
    FieldList(const FieldList& o) { *this = o; }
    FieldList(FieldList&& o) noexcept { *this = std::move(o); }
    FieldList& operator=(const FieldList& o) {
        if (this == &o) return *this;
        Release();
        if (o.OnHeap()) {
            int32_t* fresh = new int32_t[std::bit_ceil(o.size_)];
            std::copy(o.begin(), o.end(), fresh);
            SetHeap(fresh);
        } else {
            std::copy(o.inline_, o.inline_ + kInline, inline_);
        }
        size_ = o.size_;
        return *this;
    }
    FieldList& operator=(FieldList&& o) noexcept {
        if (this == &o) return *this;
        Release();
        std::copy(o.inline_, o.inline_ + kInline, inline_);
        size_ = o.size_;
        o.size_ = 0;
        return *this;
    }
    ~FieldList() { Release(); }

    const int32_t* begin() const { return OnHeap() ? Heap() : inline_; }
    const int32_t* end() const { return begin() + size_; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // Room taken outside the list itself, in entries.
    size_t heapCapacity() const { return OnHeap() ? std::bit_ceil(size_) : 0; }
    void push_back(int32_t v) {
        if (size_ < kInline) {
            inline_[size_++] = v;
            return;
        }
        // On the heap the room is the next power of two at or above the size: it grows at each power.
        if (size_ == kInline || std::has_single_bit(size_)) {
            int32_t* fresh = new int32_t[std::bit_ceil(size_ + 1)];
            std::copy(begin(), end(), fresh);
            if (OnHeap()) delete[] Heap();
            SetHeap(fresh);
        }
        Heap()[size_++] = v;
    }
    // Takes every entry equal to v out, keeping the order of the others.
    void erase(int32_t v) {
        if (!OnHeap()) {
            size_ = uint32_t(std::remove(inline_, inline_ + size_, v) - inline_);
            return;
        }
        int32_t* heap = Heap();
        const uint32_t left = uint32_t(std::remove(heap, heap + size_, v) - heap);
        if (left <= kInline) {
            std::copy(heap, heap + left, inline_);
            delete[] heap;
        }
        size_ = left;
    }

private:
    // Three entries in the list itself; more on the heap, its address kept where they stood.
    static constexpr uint32_t kInline = 3;
    bool OnHeap() const { return size_ > kInline; }
    int32_t* Heap() const {
        int32_t* p = nullptr;
        std::memcpy(&p, inline_, sizeof p);
        return p;
    }
    void SetHeap(int32_t* p) { std::memcpy(inline_, &p, sizeof p); }
    void Release() {
        if (OnHeap()) delete[] Heap();
        size_ = 0;
    }
    uint32_t size_ = 0;
    int32_t inline_[kInline] = {};
};
static_assert(sizeof(FieldList) == 16);

// A component entered into a field, with what the searches read of it, so that reading a field's
// components reads one stretch of memory.
struct FieldComp {
    int32_t comp = 0;
    int32_t page = 0;
    Box box{};
};

// What a search reads of every field it passes, together in one place: the box around the component boxes
// entered into the field (empty: x1 > x2), so that a probe's ray or a gathering passes a field none of whose
// components reaches it without reading the field's components, and the branches entered into it (newest
// first when walked from the back).
struct alignas(32) FieldCell {
    Box compSpan{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    FieldList branches;
};

// Field grid: square fields with the branches and components that reach into them.
struct FieldGrid {
    bool built = false;
    Pt origin{};
    int32_t fieldSize = 1270000;
    int32_t cols = 0, rows = 0;
    std::vector<FieldCell> cells;
    // The components of field f, in the order entered: compEntries[compFirst[f]] up to compFirst[f + 1]
    // (the components stay where they are once the grid is built).
    std::vector<uint32_t> compFirst;
    std::vector<FieldComp> compEntries;
    // The components' boxes (as the cells' spans) for runs of kSpanRun fields along a row (by row, then run)
    // and along a column (by column, then run): a ray passes a run of fields at once.
    static constexpr int32_t kSpanRun = 8;
    std::vector<Box> rowRunSpans, colRunSpans;
    int64_t rowRuns() const { return (cols + kSpanRun - 1) / kSpanRun; }
    int64_t colRuns() const { return (rows + kSpanRun - 1) / kSpanRun; }
    // And for blocks of kSpanBlock fields (whole runs), so that a ray over an empty stretch of a large page
    // passes it a block at a time.
    static constexpr int32_t kSpanBlock = 8 * kSpanRun;
    std::vector<Box> rowBlockSpans, colBlockSpans;
    int64_t rowBlocks() const { return (cols + kSpanBlock - 1) / kSpanBlock; }
    int64_t colBlocks() const { return (rows + kSpanBlock - 1) / kSpanBlock; }
    int64_t fields() const { return int64_t(cols) * rows; }
};

// One obstacle record of the search (component box or wire segment).
struct Obstacle {
    int32_t kind = 0;  // 1 component, 2 wire segment; 8 cluster member
    int32_t id = 0;    // component index or first B-point of the segment
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    int32_t branch = 0;
    bool setAside = false;
};

struct BlockList {
    std::vector<int32_t> branches;
    std::vector<int32_t> serials;
};

struct Router {
    // error pair and memory counter
    int32_t errCode = 0, errFunc = 0;
    int64_t memory = 0;

    // settings
    int32_t curPage = 0;
    int32_t step = 50800;
    int32_t scale = 2540000;
    int32_t viewStatus = 30;
    int32_t preloadBits = 5;
    int32_t catColors[16] = {};

    // tables
    bool loaded = false;
    std::vector<ScrPage> pages{1};
    std::vector<ScrComponent> comps{1};
    std::vector<ScrCompText> texts{1};
    std::vector<ScrEntry> entries{1};
    std::vector<ScrItem> items{1};
    std::vector<ScrSymbol> symbols{1};
    std::vector<ScrNet> nets{1};
    int32_t busCount = 0;
    std::vector<ScrNode> nodes{1};
    std::vector<ScrBranch> branches{1};
    int32_t freeBranch = 0;
    int32_t branchSerial = 0;
    std::vector<ScrBPoint> bpoints{1};
    int32_t freeBPoint = 0;
    Box designBox{};
    bool hasDesignBox = false;

    // kernel branches the preload took over; write-back replaces exactly these
    std::vector<int32_t> loadedKernelBranches;
    bool preloaded = false;

    FieldGrid grid;

    // route run state
    int32_t runCursor = 0;
    int32_t runTotal = 0;
    int32_t routedCount = 0;
    Box block{};
    std::string compName;
    bool buffersAllocated = false;
    int32_t margin = -1;
    int32_t curNet = 0;
    int32_t curPair = 0;
    int32_t excluded[2] = {0, 0};

    // kernel hooks set by the loader: the kernel's name of a component, drawing
    std::string (*kernelName)(int32_t kernelId) = nullptr;
    int32_t dc = 0;  // the editor's kernel drawing context

    // hit tests
    BlockList blockList;
    std::vector<int32_t> visitedComps, visitedBranches;  // visit marks by index
    int32_t visitStamp = 0;
};

Router& R();

// Error pair: set by failing steps and cleared at the start of every export, so that the pair the editor
// reads after a call is that call's own: a pair kept from an earlier failure made a later successful call
// read as failed (and held back the redraws that test it).
void SetError(int32_t code, int32_t func);
void ClearError();

// Memory counter bookkeeping for the tables.
void CountMemory(int64_t delta);
void RecountMemory();

}  // namespace oxl::router
