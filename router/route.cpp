// Route exports: one pair per call over the pairs of the current page that the export selects.
#include <new>

#include "router/ops.h"
#include "router/oxlschrt.h"

namespace oxl::router {

namespace {

// Comes to 224000 + 72000 + 8000 = 304000 bytes. The same constant is added and later subtracted,
// which keeps the memory count balanced.
constexpr int64_t kRouteBufferBytes = 4LL * 2000 * 7 * 4 + 6LL * 500 * 6 * 4 + 2LL * 200 * 5 * 4;

// Charges the buffers to the memory count once; the flag keeps a second call from charging them
// again before MR_FreeAllProjectBuffers clears it.
bool AllocateRouteBuffers() {
    Router& r = R();
    if (!r.buffersAllocated) {
        r.buffersAllocated = true;
        CountMemory(kRouteBufferBytes);
    }
    return true;
}

enum class Run { All, Net, Comp, Pair, Block };

// Two ends count as wired when they share a group, so no branch has to be followed. A node without
// a partner (index 0) is never connected.
bool Connected(int32_t node) {
    const Router& r = R();
    const ScrNode& a = r.nodes[node];
    return a.partner && r.nodes[a.partner].group == a.group;
}

// The edges belong to the block. The test needs x1 <= x2 and y1 <= y2, which is why the block
// export stores its corners through NormBox.
bool InBlock(int32_t node) {
    const Router& r = R();
    const ScrNode& n = r.nodes[node];
    return n.x >= r.block.x1 && n.x <= r.block.x2 && n.y >= r.block.y1 && n.y <= r.block.y2;
}

// Decides whether the run covers the pair that starts at this node. Component and block runs
// accept a pair when either end matches, so a wire leaving the block is still routed; the partner
// is looked at only when there is one.
bool Passes(Run kind, int32_t node, int32_t sel) {
    const Router& r = R();
    const ScrNode& n = r.nodes[node];
    switch (kind) {
        case Run::All:
            return true;
        case Run::Net:
            return n.net == sel;
        case Run::Comp:
            return n.comp == sel || (n.partner && r.nodes[n.partner].comp == sel);
        case Run::Block:
            return InBlock(node) || (n.partner && InBlock(n.partner));
        case Run::Pair:
            return true;
    }
    return false;
}

// Share of the selected pairs that are connected, with 0 for an empty run to avoid dividing by
// zero: 3 of 8 gives 37.5.
double Percent() {
    const Router& r = R();
    return r.runTotal ? r.routedCount * 100.0 / r.runTotal : 0.0;
}

std::string Progress(Run kind, int32_t sel, bool start) {
    Router& r = R();
    switch (kind) {
        case Run::All:
            // The opening text of a page run uses whole percents rounded down, so 2 of 3 shows 66
            // here and 66.67 in the later texts.
            if (start)
                return Format(" Routing Wires: %u %%. ",
                              r.runTotal ? unsigned(r.routedCount) * 100u / unsigned(r.runTotal) : 0u);
            return Format(" Routing Wires: %5.2f %%.", Percent());
        case Run::Net:
            return Format(" Routing Net \"%s\": %5.2f %%. ", r.nets[sel].name.c_str(), Percent());
        case Run::Comp:
            return Format(" Routing Component Connections \"%s\": %5.2f %%. ", r.compName.c_str(), Percent());
        case Run::Block:
            if (start) return Format(" Routing Connections in Block : %5.2f %%. ", Percent());
            return Format(" Routing Connections in Block \": %5.2f %%. ", Percent());
        case Run::Pair:
            break;
    }
    return {};
}

// Clears the marks of earlier runs. It belongs at the start of a run and not at each pair, because
// one run spans many calls.
void StartRunMarks() {
    Router& r = R();
    for (auto& b : r.branches) b.createdByRun = false;
}

// Room for the wires of the pairs a run may route, taken at once: grown a wire at a time, the tables were
// moved and their fresh pages faulted in again at every doubling, a cost that grew with the page.
void ReserveRunWires(int32_t pairs) {
    Router& r = R();
    constexpr size_t kBendsPerWire = 4;
    const size_t before =
        r.bpoints.capacity() * sizeof(ScrBPoint) + r.branches.capacity() * sizeof(ScrBranch);
    // For 10 open pairs this makes room for 40 more B-points and 10 more branches. It is a
    // reserve, not a limit: a wire with more bends still fits, at the cost of a later
    // reallocation.
    r.bpoints.reserve(r.bpoints.size() + size_t(pairs) * kBendsPerWire);
    r.branches.reserve(r.branches.size() + size_t(pairs));
    // Only the growth in capacity is counted, so a run that already has enough room adds 0.
    CountMemory(
        int64_t(r.bpoints.capacity() * sizeof(ScrBPoint) + r.branches.capacity() * sizeof(ScrBranch)) -
        int64_t(before));
}

// Asks for the records of the next pairs while this one is routed: on a large page they have left the cache
// since the page was loaded, and each pair would wait for them in turn. The next pair's own node was asked
// for one pair before, so its partner, components and net can be asked for now; of the pair after it, the
// node.
void PrefetchPairsAfter(int32_t node) {
    const Router& r = R();
    const int32_t next = r.nodes[size_t(node)].nextPair;
    // Index 0 ends the pair list. The prefetches below are only hints and do not affect the
    // routing result.
    if (!next) return;
    const ScrNode& n = r.nodes[size_t(next)];
    if (n.nextPair) __builtin_prefetch(&r.nodes[size_t(n.nextPair)]);
    __builtin_prefetch(&r.comps[size_t(n.comp)]);
    __builtin_prefetch(&r.nets[size_t(n.net)]);
    if (n.partner) __builtin_prefetch(&r.nodes[size_t(n.partner)]);
}

// Performs one step of a run whose state lives in the router between calls: runCursor holds the
// next pair, and 0 means that a new run has to be set up first. Returns 0 only when routing or
// allocation fails; having nothing to do is a success reported through status.
int32_t RouteRun(Run kind, int32_t* status, char* msg, int32_t size, int32_t sel) {
    Router& r = R();
    int32_t dummy = 0;
    if (!status) status = &dummy;
    if (!r.loaded) {
        *status = kind == Run::All ? 1 : 2;
        return 1;
    }
    // The selection is checked and the totals are counted only on the first call. Later calls
    // trust sel, so the caller must not change it during a run.
    if (r.runCursor == 0) {
        if ((kind == Run::Net && (sel <= 0 || sel >= int32_t(r.nets.size()))) ||
            (kind == Run::Comp && (sel <= 0 || sel >= int32_t(r.comps.size())))) {
            *status = 2;
            return 1;
        }
        // curPage is a kernel page id and has to be translated into an index of the page table; 0
        // means that the page is not there.
        int32_t pg = FindPage(r.curPage);
        if (!pg) {
            *status = kind == Run::All ? 1 : 2;
            return 1;
        }
        r.runCursor = r.pages[pg].firstPair;
        if (!r.runCursor) {
            PutText(msg, size, " No Pairs Found for Routing...");
            *status = kind == Run::All ? 1 : 2;
            return 1;
        }
        r.runTotal = 0;
        r.routedCount = 0;
        // Pairs that are already connected count as routed from the start, so progress on a partly
        // wired page does not begin at 0.
        for (int32_t n = r.runCursor; n; n = r.nodes[n].nextPair) {
            if (kind != Run::All && !Passes(kind, n, sel)) continue;
            ++r.runTotal;
            if (Connected(n)) ++r.routedCount;
        }
        // A page run takes its total from the page's stored pair count instead of the count made
        // by the loop.
        if (kind == Run::All) r.runTotal = r.pages[pg].pairCount;
        if (kind != Run::All && r.runTotal == 0) {
            *status = 2;
            // The cursor already points at the page's first pair; without this reset the next call
            // would skip the setup and continue a run that never began.
            r.runCursor = 0;
            return 1;
        }
        if (kind == Run::Comp) {
            std::string name = ComponentName(sel);
            if (!name.empty()) r.compName = name;
        }
        if (!(kind == Run::All && r.runTotal == 0)) PutText(msg, size, Progress(kind, sel, true));
        if (r.routedCount == r.runTotal) {
            *status = 2;
            return 1;
        }
        StartRunMarks();
        // Only the pairs still open need room. This may move the branch and B-point tables, so no
        // reference into them may be held across it.
        ReserveRunWires(r.runTotal - r.routedCount);
        if (!AllocateRouteBuffers()) {
            PutText(msg, size, " Error in Memory Allocation...");
            return 0;
        }
        r.margin = -1;
    }
    int32_t node = r.runCursor;
    PrefetchPairsAfter(node);
    // A pair outside the selection still uses up a call, which returns status 0 unless it was the
    // last. A net with 2 pairs on a page of 50 therefore takes 50 calls.
    if (Passes(kind, node, sel)) {
        int32_t outcome = 0;
        if (!RoutePair(node, outcome)) {
            MR_FreeAllProjectBuffers();
            PutText(msg, size,
                    kind == Run::All ? " Error in Routing Process..." : " Error In Routing Process...");
            return 0;
        }
        // Any other outcome is not an error: the pair stays uncounted and the run goes on, so a
        // run can complete below 100 percent.
        if (outcome == 1) {
            ++r.routedCount;
            if (kind != Run::All) PutText(msg, size, Progress(kind, sel, false));
        }
    }
    if (kind == Run::All) PutText(msg, size, Progress(kind, sel, false));
    // After the last pair this becomes 0, which both ends the run and lets the next call start a
    // new one.
    r.runCursor = r.nodes[node].nextPair;
    if (r.runCursor) {
        *status = 0;
        return 1;
    }
    MR_FreeAllProjectBuffers();
    *status = 1;
    // Appends to what the buffer holds. In a selective run whose last step connected nothing, that
    // is the text of an earlier call, so the caller should keep passing the same buffer.
    AppendText(msg, size, "  Routing completed...");
    return 1;
}

}  // namespace

}  // namespace oxl::router

using namespace oxl::router;

// Opens the try block that GUARD_END closes, so the two must be used as a pair within one
// function.
#define GUARD_BEGIN try {
// Keeps C++ exceptions from crossing the C interface. Running out of memory becomes the error pair
// (1, 1000), anything else (99, 9999), and the export returns the given value.
#define GUARD_END(fail)             \
    }                               \
    catch (const std::bad_alloc&) { \
        SetError(1, 1000);          \
        return fail;                \
    }                               \
    catch (...) {                   \
        SetError(99, 9999);         \
        return fail;                \
    }

extern "C" {

// Abandons any unfinished run, so that the next route call sets up a new one. It is needed before
// switching to another selection, because a nonzero cursor makes the next call continue from
// there.
int32_t SCR_InitNodeForRoute() {
    ClearError();
    R().runCursor = 0;
    return 1;
}

// Acts only while the buffers are charged, so the call at the end of a run and a further one by
// the caller subtract them once.
int32_t MR_FreeAllProjectBuffers() {
    Router& r = R();
    if (r.buffersAllocated) {
        r.buffersAllocated = false;
        CountMemory(-kRouteBufferBytes);
    }
    return 1;
}

int32_t SCR_RouteAllWiresInPage(int32_t* status, char* message, int32_t messageSize) {
    ClearError();
    GUARD_BEGIN
    return RouteRun(Run::All, status, message, messageSize, 0);
    GUARD_END(0)
}

int32_t SCR_RouteSingleNetInPage(int32_t* status, char* message, int32_t messageSize, int32_t net) {
    ClearError();
    GUARD_BEGIN
    return RouteRun(Run::Net, status, message, messageSize, net);
    GUARD_END(0)
}

int32_t SCR_RouteOneComponentPairInPage(int32_t* status, char* message, int32_t messageSize,
                                        int32_t component) {
    ClearError();
    GUARD_BEGIN
    return RouteRun(Run::Comp, status, message, messageSize, component);
    GUARD_END(0)
}

int32_t SCR_RouteBlokPairInPage(int32_t* status, char* message, int32_t messageSize, const SCR_Point* a,
                                const SCR_Point* b) {
    ClearError();
    GUARD_BEGIN
    Router& r = R();
    // Later calls of the run use the stored block and ignore both points, which may then be null.
    if (r.runCursor == 0) {
        if (!a || !b) {
            if (status) *status = 2;
            return 1;
        }
        r.block = NormBox({a->x, a->y}, {b->x, b->y});
    }
    return RouteRun(Run::Block, status, message, messageSize, 0);
    GUARD_END(0)
}

int32_t SCR_RouteOnePairInPage(int32_t* status, char* message, int32_t messageSize, int32_t node) {
    ClearError();
    GUARD_BEGIN
    Router& r = R();
    int32_t dummy = 0;
    if (!status) status = &dummy;
    // Node 0 counts as nothing to do, and status keeps the caller's value.
    if (node == 0) return 1;
    if (!r.loaded || node < 0 || node >= int32_t(r.nodes.size()) || !r.nodes[node].partner) {
        *status = 2;
        return 1;
    }
    // The cursor stays on this node afterwards, so a page run needs SCR_InitNodeForRoute before it
    // can start from the first pair.
    r.runCursor = node;
    if (Connected(node)) {
        *status = 2;
        return 1;
    }
    PutText(message, messageSize,
            Format(" Routing Pair: Net \"%s\" ", r.nets[r.nodes[node].net].name.c_str()));
    StartRunMarks();
    AllocateRouteBuffers();
    r.margin = -1;
    // The outcome is not passed on: status 1 below says that the attempt finished, not that a wire
    // was found.
    int32_t outcome = 0;
    if (!RoutePair(node, outcome)) {
        MR_FreeAllProjectBuffers();
        PutText(message, messageSize, " Error In Routing Process...");
        return 0;
    }
    MR_FreeAllProjectBuffers();
    *status = 1;
    AppendText(message, messageSize, "  Routing completed...");
    return 1;
    GUARD_END(0)
}

}  // extern "C"
