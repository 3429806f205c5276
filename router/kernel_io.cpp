// Loading the design from the kernel, preloading its wires and writing the wires back.
#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>

#include <QString>

#include "oxlkrn/kernel.h"
#include "platform/os/platform.h"
#include "platform/ui/interaction.h"
#include "router/ops.h"
#include "router/oxlschrt.h"

using namespace oxl::router;

namespace {

// Puts the kernel's node view and current page back whatever way a call leaves.
struct KernelScope {
    int32_t view, page;
    KernelScope() : view(N_SetNodeView(0)), page(DB_CurPage()) {}
    ~KernelScope() {
        N_SetNodeView(view);
        // The page is switched back only when one was current at the start and it has changed
        // since.
        if (page && DB_CurPage() != page) DB_SetCurPage(page);
    }
};

std::string Text(const char* s) {
    return s ? std::string(s) : std::string();
}

std::string KernelComponentName(int32_t kernelId) {
    return Text(O_GetName(C_Component(kernelId)));
}

// Returns false whatever the code, so that callers can set the error and leave in one statement;
// the exports turn it into 0.
bool Fail(int32_t code, int32_t func) {
    SetError(code, func);
    return false;
}

// The one failure the editor's user is told of at once: an OK box without an owner window. A process that
// has no platform has nobody to show it to; the error pair still tells the editor.
void ShowLoadFailure(const char* text) {
    if (!oxl::os::Platform::hasCurrent()) return;
    oxl::os::Platform::current().interaction().msgBox(QString::fromLatin1(text), oxl::ui::mb::OKOnly,
                                                      QStringLiteral("SCR_LoadComponentsAndSymbols"));
}

bool LoadPages() {
    int32_t map = DB_PageMap();
    int32_t pos = OM_GetFirst(map);
    while (int32_t id = OM_SearchMask(map, pos, 0, 0)) {
        if (id < 0) continue;
        // Page ids are limited to 99, and negative ones are passed over.
        if (id > 99) return Fail(5, 1500);
        KPageRecord rec{};
        DB_ReadPage(id, rec);
        AddPage(id);
    }
    return true;
}

// The kind here is the router's, not the kernel's. For kinds 3 and 4 style 16 is turned into 0,
// which also makes the caller keep the item's own width.
int32_t StyleOf(const KItemRecord& it, int32_t kind) {
    int32_t st = it.style2;
    if (st == 16 && (kind == 3 || kind == 4)) st = 0;
    return st;
}

// Loads a kernel symbol once and hands out the same router index to every component that uses it.
// On failure the error is set and the index stays as it was.
bool LoadSymbol(int32_t kernelSymbol, std::unordered_map<int32_t, int32_t>& symbols, int32_t& index) {
    auto found = symbols.find(kernelSymbol);
    if (found != symbols.end()) {
        index = found->second;
        return true;
    }
    if (kernelSymbol <= 0) return Fail(1, 1200);
    int32_t s = AddSymbol();
    // Entries are numbered from 1 without a count, so the first failed read ends the list.
    for (int32_t n = 1;; ++n) {
        KEntryRecord e{};
        if (!S_ReadEntry(kernelSymbol, n, e)) break;
        AddSymbolEntry(s, e.x, e.y);
    }
    // A symbol without entries could not be wired, and it fails the whole load.
    if (R().symbols[s].nEntries == 0) return Fail(2, 1200);
    int32_t arr = S_SymbolItemArray(kernelSymbol);
    int32_t count = OA_GetCount(arr);
    for (int32_t i = 1; i <= count; ++i) {
        KItemRecord it{};
        int32_t kind = I_ReadItem(OA_Object(arr, i), it);
        if (!kind) return Fail(7, 1200);
        ScrItem item;
        // Categories are stored less 32, here and for component texts; the texts that
        // ComponentName accepts, categories 1 and 4, thus come from style1 values 33 and 36.
        int32_t cat = int32_t(it.style1) - 32;
        int32_t* v = item.v;
        switch (kind) {
            case 5: {  // arc
                int32_t sweep = it.k3 - it.k2;
                // Angles are in thousandths of a degree. From 270000 to 90000 the difference of
                // -180000 becomes 180000, so the arc is stored as 270 to 450: the end may pass 360
                // to stay above the start. Equal angles make a full circle.
                if (sweep <= 0) sweep += 360000;
                int32_t st = StyleOf(it, 1);
                item.kind = 1;
                v[0] = it.x, v[1] = it.y, v[2] = it.k1, v[3] = it.k2 / 1000, v[4] = (it.k2 + sweep) / 1000;
                // The item's width counts only with style 0; other styles get a fixed 1 here,
                // while kinds 2 and 3 below get 0.
                v[5] = st == 0 ? it.width : 1, v[6] = st, v[7] = cat;
                break;
            }
            case 4: {
                int32_t st = StyleOf(it, 2);
                item.kind = 2;
                v[0] = it.x, v[1] = it.y, v[2] = it.k1, v[3] = st == 0 ? it.width : 0, v[4] = st, v[5] = cat;
                break;
            }
            case 1: {
                int32_t st = StyleOf(it, 3);
                item.kind = 3;
                v[0] = it.x, v[1] = it.y, v[2] = it.x + it.k1, v[3] = it.y + it.k2;
                v[4] = st == 0 ? it.width : 0, v[5] = st, v[6] = cat;
                break;
            }
            case 3: {
                int32_t st = StyleOf(it, 4);
                item.kind = 4;
                // The extents may be negative, so the corners are put in order: x = 100 with k1 =
                // -40 is stored as 60 to 100.
                v[0] = std::min(it.x, it.x + it.k1), v[1] = std::min(it.y, it.y + it.k2);
                v[2] = std::max(it.x, it.x + it.k1), v[3] = std::max(it.y, it.y + it.k2);
                v[4] = it.angle / 1000, v[5] = st == 0 ? it.width : 1, v[6] = st, v[7] = cat;
                break;
            }
            case 6: {
                int32_t flag = it.attribute & 0xff;
                // The continue belongs to the loop over the items, so such a text is left out of
                // the symbol altogether.
                if (flag == 2 || (flag & 4)) continue;
                item.kind = 5;
                v[0] = it.x, v[1] = it.y, v[2] = it.angle, v[3] = it.k1, v[4] = it.k2, v[6] = cat;
                item.text = Text(it.text);
                break;
            }
            case 2: {
                int32_t st = StyleOf(it, 6);
                item.kind = 6;
                v[0] = it.x, v[1] = it.y, v[2] = it.x + it.k1, v[3] = it.y + it.k2, v[4] = it.x + it.k3;
                v[5] = it.y + it.k4, v[6] = st == 0 ? it.width : 1, v[7] = st, v[8] = it.style1;
                break;
            }
            default:
                // A kind that is not handled is skipped, whereas an item that cannot be read ends
                // the load above.
                continue;
        }
        AddSymbolItem(s, item);
    }
    // The symbol enters the lookup only once its entries and items are complete, so a later
    // component cannot pick up a half-loaded one.
    symbols[kernelSymbol] = s;
    index = s;
    return true;
}

// Loads each component with its symbol and texts. The symbol comes first, because AddComponent
// takes the router's symbol index and not the kernel's id.
bool LoadComponents() {
    Router& r = R();
    std::unordered_map<int32_t, int32_t> symbols;
    int32_t map = DB_SchCompMap();
    int32_t pos = OM_GetFirst(map);
    while (int32_t id = OM_SearchMask(map, pos, 0, 0)) {
        if (id < 0) continue;
        KComponentRecord rec{};
        if (C_ReadComponent(id, rec) != 1) return Fail(1, 1100);
        int32_t symbol = 0;
        if (!LoadSymbol(rec.symbolId, symbols, symbol)) return false;
        // Brings the angle into 0 to 359 whole degrees, also for negative input: -90000 becomes
        // 270000 and then 270.
        int32_t angle = ((rec.angle % 360000) + 360000) % 360000 / 1000;
        int32_t c = AddComponent(id, rec.x, rec.y, angle, (rec.status & 2) ? 1 : 0, symbol, rec.pageId);
        for (int32_t n = 1;; ++n) {
            int32_t item = C_CompText(id, n);
            if (!item) break;
            KItemRecord it{};
            int32_t kind = I_ReadItem(item, it);
            if (!kind) return Fail(2, 1100);
            if (kind != 6 || it.attribute == 0) continue;
            ScrCompText t;
            t.x = it.x, t.y = it.y, t.angle = it.angle, t.size1 = it.k1, t.size2 = it.k2;
            t.text = Text(it.text);
            t.category = int32_t(it.style1) - 32;
            AddComponentText(c, t);
        }
    }
    // Slot 0 is no component, so a size of 1 means that none was loaded.
    if (r.comps.size() <= 1) return Fail(3, 1100);
    return true;
}

// The pins of a kernel net; false on a read failure. Pins of components that are not loaded are dropped.
bool LoadNodes(int32_t kernelNet, int32_t net, const std::unordered_map<int32_t, int32_t>& comps,
               int32_t func, int32_t walkCode, int32_t readCode) {
    Router& r = R();
    int32_t map = N_NodeMap(kernelNet);
    // The caller passes the function number and both codes, so the same failure is reported apart
    // for bus members (1360) and ordinary nets (1300).
    if (!map) return Fail(walkCode, func);
    int32_t pos = OM_GetFirst(map);
    while (int32_t node = OM_SearchMask(map, pos, 0, 0)) {
        KNodeRecord rec{};
        if (!N_ReadNode(kernelNet, node, rec)) return Fail(readCode, func);
        auto c = comps.find(rec.schComp);
        if (c == comps.end() || rec.schEntry == 0) continue;
        int32_t idx = AddNode(net, c->second, rec.schEntry, node);
        // the kernel's placement of the pin is the one the wires end on
        r.nodes[idx].x = rec.x;
        r.nodes[idx].y = rec.y;
    }
    return true;
}

// The order of loading fixes the net indices that the write-back relies on: buses take 1 to
// busCount, the members of each bus follow as one unbroken run, and the ordinary nets come last.
// It must run after the components, since pins are matched through their kernel ids.
bool LoadNets() {
    Router& r = R();
    std::unordered_map<int32_t, int32_t> comps;
    for (size_t i = 1; i < r.comps.size(); ++i) comps[r.comps[i].kernelId] = int32_t(i);
    // buses first, then the member nets of each bus, then the ordinary nets
    std::vector<std::pair<int32_t, int32_t>> buses;  // (net index, kernel id)
    int32_t map = DB_BusMap();
    int32_t pos = OM_GetFirst(map);
    while (int32_t id = OM_SearchMask(map, pos, 0, 0)) {
        if (id < 0) continue;
        KBusRecord rec{};
        if (!N_ReadBus(id, rec)) return Fail(2, 1350);
        if (rec.slotCount <= 0) continue;
        int32_t n = AddNet(Text(rec.name), NetBus | ((rec.status & 2) ? NetPower : 0), id);
        buses.push_back({n, id});
    }
    r.busCount = int32_t(buses.size());
    for (auto [busIndex, busId] : buses) {
        KBusRecord rec{};
        N_ReadBus(busId, rec);
        int32_t first = 0, count = 0;
        for (int32_t i = 0; i < rec.slotCount; ++i) {
            int32_t netId = N_ReadBusMember(busId, i);
            if (!netId) continue;
            KNetRecord nr{};
            if (!N_ReadNet(netId, nr)) return Fail(4, 1360);
            // Skipping the net before AddNet leaves no gap in the run of members.
            if (nr.nodeCount == 0) {
                SetError(10, 1360);  // a member net without pins: the load goes on
                continue;
            }
            int32_t n = AddNet(Text(nr.name), NetBusMember | ((nr.status & 2) ? NetPower : 0), netId);
            r.nets[n].bus = busIndex;
            if (!LoadNodes(netId, n, comps, 1360, 1, 5)) return false;
            if (!first) first = n;
            ++count;
        }
        // First index and count describe the members completely only because they were added one
        // after another; adding any other net inside the loop above would break this.
        r.nets[busIndex].firstMember = first;
        r.nets[busIndex].nMembers = count;
    }
    map = DB_NetMap();
    pos = OM_GetFirst(map);
    while (int32_t id = OM_SearchMask(map, pos, 0, 0)) {
        if (id < 0) continue;
        KNetRecord nr{};
        if (!N_ReadNet(id, nr)) return Fail(2, 1300);
        if ((nr.status & 8) || nr.nodeCount == 0) continue;
        int32_t n = AddNet(Text(nr.name), (nr.status & 2) ? NetPower : 0, id);
        size_t nodesBefore = r.nodes.size();
        if (!LoadNodes(id, n, comps, 1300, 1, 3)) return false;
        if (r.nets[n].nNodes == 0) {  // every pin on a component that is not loaded
            // The net was the last one added, so dropping it moves no other index.
            r.nodes.resize(nodesBefore);
            r.nets.pop_back();
        }
    }
    if (r.nets.size() <= 1) return Fail(7, 1300);
    // Nets are finished only after all of them and their pins are in the tables, and the pairs are
    // sorted after that.
    for (size_t n = 1; n < r.nets.size(); ++n) FinishNet(int32_t(n));
    SortPairs();
    return true;
}

bool LoadOutlines() {
    Router& r = R();
    for (size_t k = 1; k < r.pages.size(); ++k) {
        // The kernel keeps a page's outline as a branch with a negative id: page 3 has branch
        // -103. The walks over the branch map for preloading skip negative ids.
        int32_t id = -100 - r.pages[k].id;
        KBranchRecord br{};
        if (!B_ReadBranch(id, br)) return Fail(9, 1110);
        std::vector<Pt> pts;
        std::vector<int32_t> flags;
        for (int32_t n = 1; n <= br.recordCount; ++n) {
            KBranchPointRecord rec{};
            if (!B_ReadRecord(id, n, rec)) return Fail(10, 1110);
            pts.push_back({rec.x, rec.y});
            flags.push_back(rec.kind);
        }
        AddOutline(int32_t(k), pts, flags);
    }
    return true;
}

// A copy of one kernel wire, in which kinds[i] describes pts[i].
struct KernelBranch {
    int32_t id, flags, net, page;
    std::vector<Pt> pts;
    std::vector<int32_t> kinds;
};

// True when each segment runs along an axis and each point after the first has bit 1 in its kind.
// It filters wires only while bit 4 of the preload bits is set.
bool Orthogonal(const KernelBranch& b) {
    for (size_t i = 0; i + 1 < b.pts.size(); ++i) {
        if (b.pts[i].x != b.pts[i + 1].x && b.pts[i].y != b.pts[i + 1].y) return false;
        if (!(b.kinds[i + 1] & 1)) return false;
    }
    return true;
}

}  // namespace

extern "C" {

// Fills the tables in order of dependence: pages, components with their symbols, nets whose pins
// refer to components, and outlines, which go through the loaded pages. The loaded flag is set
// only at the end. A failure partway leaves pages or components behind, and a further load is then
// refused until they are freed.
int32_t SCR_LoadComponentsAndSymbols() {
    ClearError();
    Router& r = R();
    if (r.loaded || r.pages.size() > 1 || r.comps.size() > 1) {
        SetError(11, 1100);  // the tables of an earlier load must be freed first
        return 0;
    }
    try {
        r.memory = 0;
        r.kernelName = &KernelComponentName;
        KernelScope scope;
        r.curPage = DB_CurPage();
        if (!LoadPages()) {
            ShowLoadFailure("Bad SCR_LoadPages");
            return 0;
        }
        // The inner try exists so that running out of memory among the components is also shown to
        // the user; elsewhere in the load it only sets the error pair.
        try {
            if (!LoadComponents()) return 0;
        } catch (const std::bad_alloc&) {
            SetError(1, 1000);
            ShowLoadFailure("Bad AllocateFullMemoryForComponents");
            return 0;
        }
        if (!LoadNets()) return 0;
        if (!LoadOutlines()) return 0;
        r.loaded = true;
        RecountMemory();
        return 1;
    } catch (const std::bad_alloc&) {
        SetError(1, 1000);
        return 0;
    }
}

// Needs a loaded design with its field grid built, and runs once per load. It first copies the
// kernel's wires, then hands each net its own wires, cleans the net up and finishes with
// FinishPreload.
int32_t LD_PreLoadBranchesAndBPoints() {
    ClearError();
    Router& r = R();
    if (!r.loaded || !r.grid.built) return Fail(3, 1400) ? 1 : 0;
    if (r.preloaded) return Fail(5, 1400) ? 1 : 0;  // the wires are in already
    try {
        KernelScope scope;
        std::vector<KernelBranch> all;
        int32_t map = DB_BranchMap();
        int32_t pos = OM_GetFirst(map);
        while (int32_t id = OM_SearchMask(map, pos, 0, 0)) {
            if (id < 0) continue;
            KBranchRecord br{};
            if (!B_ReadBranch(id, br)) return Fail(1, 1401) ? 1 : 0;
            all.push_back({id, br.status, br.netOrBus, br.pageId, {}, {}});
            // A negative count would become a huge size after the cast, hence the lower bound of
            // 0.
            all.back().pts.reserve(size_t(std::max(0, br.recordCount)));
            for (int32_t n = 1; n <= br.recordCount; ++n) {
                KBranchPointRecord rec{};
                if (!B_ReadRecord(id, n, rec)) return Fail(2, 1401) ? 1 : 0;
                all.back().pts.push_back({rec.x, rec.y});
                all.back().kinds.push_back(rec.kind);
            }
        }
        for (size_t n = 1; n < r.nets.size(); ++n) {
            ScrNet& net = r.nets[n];
            net.firstBranch = 0;
            bool bus = net.flags & NetBus;
            // Group numbers for wires start above the pin count, at 5 for a net with 4 pins. The
            // variable belongs to the net, so all its wires are loaded with the same one.
            int32_t nextGroup = bus ? 16000 : net.nNodes + 1;  // a bus has no pins
            for (const KernelBranch& b : all) {
                // Bit 2 says whether the wire's id names a bus or a net, so the ids are compared
                // only within one kind. A wire of fewer than two points has no segment and is
                // dropped.
                if (bool(b.flags & 2) != bus || b.net != net.kernelId || b.pts.size() < 2) continue;
                if (b.flags & (4 | 16)) continue;  // page outlines and port stubs are not wires
                if ((r.preloadBits & 4) && !Orthogonal(b)) continue;
                std::vector<int32_t> pin;
                for (int32_t k : b.kinds) pin.push_back((k & 2) ? 1 : 0);
                LoadWire(int32_t(n), b.page, bus ? KindBus : KindWire, b.pts, pin, b.id, nextGroup);
            }
            // The second argument is true for ordinary nets only, not for buses or their members.
            CleanNet(int32_t(n), !(net.flags & (NetBus | NetBusMember)));
        }
        if (!FinishPreload()) return 0;
        RecountMemory();
        return 1;
    } catch (const std::bad_alloc&) {
        SetError(1, 1600);
        return 0;
    }
}

}  // extern "C"

namespace {

// ---------------------------------------------------------------- write-back

struct JPlan {
    // The page is kept because a junction is created on the kernel's current page, which has to be
    // switched before the call.
    int32_t kind, x, y, page;
};
struct RecPlan {
    int32_t kind;  // 3 node, 5 junction
    int32_t ref;   // kernel node id, or index into the junction plan
};
struct BrPlan {
    // Kind 1 is a net's wire and 3 a bus wire; netOrBus is the kernel's id, not the index in the
    // router's table.
    int32_t kind, netOrBus, page;
    std::vector<RecPlan> recs;
};

struct Plan {
    // Junctions have no kernel ids while planning, so records refer to them by position in this
    // list; the write-back swaps in the real ids.
    std::vector<JPlan> junctions;
    std::vector<BrPlan> branches;
    std::map<std::tuple<int32_t, int32_t, int32_t>, int32_t>
        shared;  // the shared junctions of one net or bus

    int32_t NewJunction(int32_t kind, Pt p, int32_t page) {
        junctions.push_back({kind, p.x, p.y, page});
        return int32_t(junctions.size()) - 1;
    }
    // Gives one junction to all points at the same place on the same page: three wires meeting at
    // (100, 200) get three records but one junction, and so stay connected. The kind of the first
    // request stands. Up to 1999 different places fit before the map is cleared; the next one
    // fails the plan.
    bool Shared(int32_t kind, Pt p, int32_t page, int32_t& out) {
        auto key = std::make_tuple(p.x, p.y, page);
        auto f = shared.find(key);
        if (f != shared.end()) {
            out = f->second;
            return true;
        }
        if (int32_t(shared.size()) + 1 >= 2000) return Fail(5, 5020);
        out = NewJunction(kind, p, page);
        shared[key] = out;
        return true;
    }
};

// Reduces the flags to one role: bit 4 overrides bit 1, and bit 2 overrides bit 4. So 5 becomes 4,
// and 7 goes through 6 to 2. Swapping the two steps would turn 7 into 3, which the check for bus
// members treats differently.
int32_t Normalised(int32_t flags) {
    int32_t f = flags & 7;
    if ((f & 4) && (f & 1)) f &= ~1;
    if ((f & 4) && (f & 2)) f &= ~4;
    return f;
}

// The kernel node of a wire's pin point, 0 when the point is on no pin of the net.
int32_t PinNode(int32_t net, int32_t page, Pt p) {
    Router& r = R();
    int32_t nd = NodeAt(net, page, p);
    if (!nd) return 0;
    int32_t kernelNet = 0;
    int32_t node = N_FindCompEntry(r.comps[r.nodes[nd].comp].kernelId, r.nodes[nd].entry, kernelNet);
    // The pin counts only if the kernel still has it on this very net; otherwise the caller treats
    // the point as lying on no pin.
    return kernelNet == r.nets[net].kernelId ? node : 0;
}

// Plans one record per wire point: a pin becomes a node record, a meeting point a shared junction,
// and any other point a junction of its own. The func argument only serves the error pair.
bool PlanNetWires(Plan& plan, int32_t net, bool member, int32_t func) {
    Router& r = R();
    for (int32_t k = r.nets[net].firstBranch; k; k = r.branches[k].next) {
        const ScrBranch& br = r.branches[k];
        BrPlan bp{1, r.nets[net].kernelId, br.page, {}};
        for (int32_t b = br.first; b; b = r.bpoints[b].next) {
            Pt p{r.bpoints[b].x, r.bpoints[b].y};
            int32_t f = Normalised(r.bpoints[b].flags);
            int32_t ref = 0;
            if (f == 2 || f == 3) {
                int32_t node = PinNode(net, br.page, p);
                if (node) {
                    bp.recs.push_back({3, node});
                    // The node record is complete, so the junction record at the end of the loop
                    // body must not be added as well.
                    continue;
                }
                // On a bus member a plain pin point without a kernel node fails the plan, while on
                // an ordinary net it becomes a free junction.
                if (member && f == 2) return Fail(7, 5060);
                ref = plan.NewJunction(3, p, br.page);
            } else if (f == 4) {
                if (!plan.Shared(11, p, br.page, ref)) return false;
            } else if (f == 1 || f == 0) {
                ref = plan.NewJunction(3, p, br.page);
            } else {
                return Fail(12, func);
            }
            bp.recs.push_back({5, ref});
        }
        plan.branches.push_back(std::move(bp));
    }
    return true;
}

// Works everything out from the router's tables without changing the design, so a failure here
// needs no undoing.
bool MakePlan(Plan& plan) {
    Router& r = R();
    for (int32_t bus = 1; bus <= r.busCount; ++bus) {
        // Cleared once per bus and not per member, so a member's wire that meets a shared point of
        // the bus gets the bus's own junction. That is why the bus wires are planned before the
        // members.
        plan.shared.clear();
        for (int32_t k = r.nets[bus].firstBranch; k; k = r.branches[k].next) {
            const ScrBranch& br = r.branches[k];
            BrPlan bp{3, r.nets[bus].kernelId, br.page, {}};
            for (int32_t b = br.first; b; b = r.bpoints[b].next) {
                Pt p{r.bpoints[b].x, r.bpoints[b].y};
                int32_t f = r.bpoints[b].flags & 7;
                int32_t ref = 0;
                if (f == 1)
                    ref = plan.NewJunction(7, p, br.page);
                else if (f == 4 || f == 5) {
                    if (!plan.Shared(15, p, br.page, ref)) return false;
                } else
                    return Fail(12, 5050);
                bp.recs.push_back({5, ref});
            }
            plan.branches.push_back(std::move(bp));
        }
        for (int32_t m = 0; m < r.nets[bus].nMembers; ++m)
            if (!PlanNetWires(plan, r.nets[bus].firstMember + m, true, 5060)) return false;
    }
    for (size_t n = size_t(r.busCount) + 1; n < r.nets.size(); ++n) {
        // Bus members were planned with their bus above; planning them again would write their
        // wires twice.
        if (r.nets[n].flags & (NetBus | NetBusMember)) continue;
        plan.shared.clear();
        if (!PlanNetWires(plan, int32_t(n), false, 5000)) return false;
    }
    return true;
}

void Rollback(const std::vector<int32_t>& branches, const std::vector<int32_t>& junctions) {
    // The branches go first, since their records refer to the junctions.
    for (int32_t b : branches) OM_Delete(DB_BranchMap(), b);
    for (int32_t j : junctions) OM_Delete(DB_JunctMap(), j);
}

void SetPage(int32_t page) {
    if (DB_CurPage() != page) DB_SetCurPage(page);
}

}  // namespace

extern "C" {

// Replaces the design's wiring in an order that keeps the old wires until the new ones are
// complete: plan, write, delete the old, then mark the pins. If planning or writing fails, the old
// wiring is still in place. KernelScope puts the page back, which SetPage switches along the way.
int32_t LD_SaveShemaToOxlen() {
    ClearError();
    Router& r = R();
    if (!r.loaded) return Fail(1, 5000) ? 1 : 0;
    try {
        KernelScope scope;
        // 1. everything that will be written is worked out and checked before the design changes
        Plan plan;
        if (!MakePlan(plan)) return 0;
        // 2. the new wiring is written beside the old; a failure removes what was written
        std::vector<int32_t> newJunctions, newBranches;
        for (const JPlan& j : plan.junctions) {
            SetPage(j.page);
            int32_t id = J_CreateJunction(0, j.kind, j.x, j.y);
            if (!id) {
                Rollback(newBranches, newJunctions);
                return Fail(6, 5000) ? 1 : 0;
            }
            // The ids are added in plan order, so newJunctions[i] is the kernel's id for
            // plan.junctions[i].
            newJunctions.push_back(id);
        }
        for (const BrPlan& b : plan.branches) {
            SetPage(b.page);
            int32_t id = B_CreateBranch(0, b.kind, b.netOrBus);
            if (!id) {
                Rollback(newBranches, newJunctions);
                return Fail(1, b.kind == 3 ? 5050 : 5000) ? 1 : 0;
            }
            newBranches.push_back(id);
            int32_t n = 1;
            for (const RecPlan& rec : b.recs) {
                // A junction record holds an index into the plan and needs the id created above; a
                // node record already carries the kernel's id.
                int32_t ref = rec.kind == 5 ? newJunctions[size_t(rec.ref)] : rec.ref;
                if (!B_InsertRecord(id, n++, rec.kind, ref)) {
                    Rollback(newBranches, newJunctions);
                    return Fail(2, 5000) ? 1 : 0;
                }
            }
        }
        // 3. the wires loaded at preload go, with the junctions that only they used
        std::set<int32_t> loaded(r.loadedKernelBranches.begin(), r.loadedKernelBranches.end());
        // Junctions used by the old wires are candidates for removal, those of any other branch,
        // the new ones included, are kept, and one found in both sets stays. This has to be
        // gathered before the old branches are deleted, while their records can still be read.
        std::set<int32_t> candidates, kept;
        int32_t map = DB_BranchMap();
        int32_t pos = OM_GetFirst(map);
        while (int32_t id = OM_SearchMask(map, pos, 0, 0)) {
            KBranchRecord br{};
            if (!B_ReadBranch(id, br)) continue;
            std::set<int32_t>& into = loaded.count(id) ? candidates : kept;
            for (int32_t n = 1; n <= br.recordCount; ++n) {
                KBranchPointRecord rec{};
                // Bit 4 tells a junction record, kind 5, from a node record, kind 3, whose ref
                // would be a node id.
                if (B_ReadRecord(id, n, rec) && (rec.kind & 4)) into.insert(rec.ref);
            }
        }
        // A delete that fails is an error only if B_Branch still finds the branch; one that was
        // already gone does not matter.
        for (int32_t id : loaded)
            if (!OM_Delete(DB_BranchMap(), id) && B_Branch(id)) return Fail(10, 5040) ? 1 : 0;
        for (int32_t j : candidates)
            if (!kept.count(j)) OM_Delete(DB_JunctMap(), j);
        // 4. the pins reached by a wire
        N_MaskAllNodes(0, 2);
        // The earlier walk has used up pos, so it must start again from the beginning.
        pos = OM_GetFirst(map);
        while (int32_t id = OM_SearchMask(map, pos, 0, 0)) {
            KBranchRecord br{};
            // Buses (bit 2) and outlines (bit 4) reach no pins and are passed over.
            if (!B_ReadBranch(id, br) || (br.status & (2 | 4))) continue;
            for (int32_t n = 1; n <= br.recordCount; ++n) {
                KBranchPointRecord rec{};
                // Bit 2 marks a pin record, as in kind 3 written above; its ref is a node within
                // the net that the branch names.
                if (B_ReadRecord(id, n, rec) && (rec.kind & 2)) O_Mask(N_Node(br.netOrBus, rec.ref), 2, 2);
            }
        }
        // a second write-back replaces what this one wrote
        r.loadedKernelBranches = newBranches;
        return 1;
    } catch (const std::bad_alloc&) {
        SetError(3, 5010);
        return 0;
    }
}

}  // extern "C"
