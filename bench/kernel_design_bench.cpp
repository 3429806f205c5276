// A whole-design pass as the router, placer and exports make it: every component, every pin, the pin's node
// and net, on both views, through the kernel's calls. The baseline is the same pass over the same records
// held in plain arrays in their final layout: each pin's placed entry record with its node's index and net,
// each node's record with its placed position, per view; the baseline computes nothing the kernel's records
// do not already hold. The kernel does more: it places each entry and node from the component's position,
// angle and mirror on every read (a design can change between two reads) and finds each object by its id
// (keeping only the component, node and net it found last, until the design changes).
//
// Lines: the kernel pass against the flat pass at 10,000 and 100,000 components (goal 20x; the median of
// alternating rounds); the same at both sizes with the parts standing at 45 degree steps, at 30 degree steps,
// at whole degrees and at any thousandth of a degree, on both views, a third of them mirrored on the board
// (goal 20x); the kernel pass's growth from 10,000 to 100,000 components (both circuits in one database,
// timed in the same rounds; goal 11x), name look-ups of every component (goal 11x), the heap the design
// takes per component (goal: 550 bytes, half of what it was) and, as a figure, the heap three texts take on
// each component.
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_run.h"
#include "bench/two_pin_design.h"
#include "oxlkrn/kernel.h"

namespace {

// The bytes the allocator hands out, large blocks (which it maps of their own) included.
size_t heapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// How the parts of a ring stand: every schematic part at a quarter turn and every board part unturned, or
// both views at the steps of an angle snap (45 or 30 degrees, whole degrees) or at any thousandth.
enum class Stand { Quarters, Eighths, Twelfths, Degrees, Thousandths };

// The angle of the i-th part of a ring on a view (0 schematic, 1 board), in thousandths of a degree.
int32_t angleOf(Stand stand, int32_t i, int32_t view) {
    // The board's parts run through the steps at another pace than the page's.
    const uint32_t k = view == 0 ? uint32_t(i) : uint32_t(i) / 7 + uint32_t(i) * 5;
    switch (stand) {
        case Stand::Quarters:
            return view == 0 ? int32_t(k % 4) * 90000 : 0;
        case Stand::Eighths:
            return view == 0 ? int32_t(k % 8) * 45000 : int32_t(uint32_t(i) / 8 % 8) * 45000;
        case Stand::Twelfths:
            return int32_t(k % 12) * 30000;
        case Stand::Degrees:
            return int32_t(k * 37 % 360) * 1000;
        case Stand::Thousandths:
            return int32_t(k * 2654435761u % 360000);  // spread over the whole turn
    }
    return 0;
}

// n two-pin components on the circuit's page and board, each pin on a net shared with the next component;
// the symbols 1 (schematic) and 2 (package) are made by the caller. The parts stand as `stand` says; turned
// on both views, every third one on the board is mirrored (its bottom side).
void addRing(int32_t n, Stand stand = Stand::Quarters) {
    for (int32_t i = 1; i <= n; ++i) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
        // GCC 12 falsely reports the string copies it inlines here (a known false positive).
        const std::string name = "R" + std::to_string(i);
#pragma GCC diagnostic pop
        const int32_t x = (i % 500) * 400000, y = (i / 500) * 400000;  // inside the drawing area
        C_CreateComponent(i, name.c_str(), 1, 0, 1, 1, x, y, angleOf(stand, i, 0));
        L_CreateComponent(i, name.c_str(), stand != Stand::Quarters && i % 3 == 0 ? 3 : 1, 0, 2, 1, x, y,
                          angleOf(stand, i, 1));
        L_AddSchCompId(i, i);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
        // GCC 12 falsely reports the string copies it inlines here (a known false positive).
        N_CreateNet(i, 5, ("N" + std::to_string(i)).c_str());
#pragma GCC diagnostic pop
    }
    for (int32_t i = 1; i <= n; ++i) {
        N_CreateNode(i, 0, i, 2, i, 2);
        N_CreateNode(i, 0, i % n + 1, 1, i % n + 1, 1);
    }
}

// The kernel pass over the current circuit; returns the pins read.
int64_t kernelPass() {
    int64_t pins = 0;
    for (int32_t view : {0, 1}) {
        N_SetNodeView(view);
        const int32_t map = view == 0 ? DB_SchCompMap() : DB_LayCompMap();
        int32_t pos = OM_GetFirst(map);
        while (int32_t id = OM_SearchMask(map, pos, 0, 0)) {
            KEntryRecord entry;
            for (int32_t e = 1; view == 0 ? C_ReadEntry(id, e, entry) : L_ReadEntry(id, e, entry); ++e) {
                int32_t net = 0;
                const int32_t node = N_FindCompEntry(id, e, net);
                KNodeRecord rec;
                N_ReadNode(net, node, rec);
                benchmark::DoNotOptimize(entry);
                benchmark::DoNotOptimize(rec);
                ++pins;
            }
        }
    }
    N_SetNodeView(0);
    return pins;
}

// The records of the kernel pass, per view, in the order the pass reads them.
struct FlatPin {
    KEntryRecord entry;
    int32_t node, net;
};
struct FlatView {
    std::vector<FlatPin> pins;
    std::vector<KNodeRecord> nodes;  // by node id
};
struct FlatDesign {
    FlatView views[2];
};

// Copies the current circuit's records out through the kernel's own calls, placed as the kernel gives them.
FlatDesign flatten() {
    FlatDesign d;
    for (int32_t view : {0, 1}) {
        N_SetNodeView(view);
        FlatView& v = d.views[view];
        const int32_t map = view == 0 ? DB_SchCompMap() : DB_LayCompMap();
        int32_t pos = OM_GetFirst(map);
        while (int32_t id = OM_SearchMask(map, pos, 0, 0)) {
            KEntryRecord entry;
            for (int32_t e = 1; view == 0 ? C_ReadEntry(id, e, entry) : L_ReadEntry(id, e, entry); ++e) {
                int32_t net = 0;
                const int32_t node = N_FindCompEntry(id, e, net);
                if (size_t(node) >= v.nodes.size()) v.nodes.resize(size_t(node) + 1);
                N_ReadNode(net, node, v.nodes[size_t(node)]);
                v.pins.push_back({entry, node, net});
            }
        }
    }
    N_SetNodeView(0);
    return d;
}

int64_t flatPass(const FlatDesign& d) {
    int64_t pins = 0;
    for (const FlatView& v : d.views) {
        for (const FlatPin& pin : v.pins) {
            KEntryRecord entry = pin.entry;
            int32_t net = pin.net;
            KNodeRecord rec = v.nodes[size_t(pin.node)];
            benchmark::DoNotOptimize(entry);
            benchmark::DoNotOptimize(net);
            benchmark::DoNotOptimize(rec);
            ++pins;
        }
    }
    return pins;
}

double nameFinds(const std::vector<std::string>& names) {
    return oxl::bench::secondsOf([&] {
        const int32_t map = DB_SchCompMap();
        for (const auto& name : names) benchmark::DoNotOptimize(OM_FindName(map, name.c_str()));
    });
}

}  // namespace

int main() {
    using namespace oxl::bench;
    constexpr int32_t kSmall = 10000, kLarge = 100000;
    std::string circuit = "MAINHIER", page = "MAINPAGE";
    DB_CreateDataBase("Bench", circuit, page);
    addTwoPinSymbols();

    // Circuit 1 holds the small design, circuit 2 the large one; the heap the large one takes is the figure.
    addRing(kSmall);
    const FlatDesign flatSmall = flatten();
    const int32_t smallCircuit = DB_CurHier(), largeCircuit = DB_CreateHierarchy(0, "LARGE");
    DB_SetCurHier(largeCircuit);
    DB_SetCurPage(DB_CreatePage(0, "LARGEPAGE"));
    const size_t before = heapInUse();
    addRing(kLarge);
    const double bytes = double(heapInUse() - before) / kLarge;
    const FlatDesign flatLarge = flatten();
    // Circuits of either size with their parts turned, each beside the flat copy of its records.
    struct Turned {
        Stand stand;
        const char* label;
    };
    const Turned turns[] = {{Stand::Eighths, "at 45 degree steps"},
                            {Stand::Twelfths, "at 30 degree steps"},
                            {Stand::Degrees, "at whole degrees"},
                            {Stand::Thousandths, "at thousandths of a degree"}};
    struct TurnedCircuit {
        std::string line;
        int32_t circuit;
        FlatDesign flat;
        int rounds;
    };
    std::vector<TurnedCircuit> turned;
    for (const Turned& t : turns) {
        for (const int32_t size : {kSmall, kLarge}) {
            const std::string name = "TURNED" + std::to_string(turned.size() + 1);
            const int32_t id = DB_CreateHierarchy(0, name.c_str());
            DB_SetCurHier(id);
            DB_SetCurPage(DB_CreatePage(0, (name + "PAGE").c_str()));
            addRing(size, t.stand);
            turned.push_back({std::string("whole-design pass / flat arrays, ") +
                                  (size == kSmall ? "10k" : "100k") + " components " + t.label,
                              id, flatten(), size == kSmall ? 9 : 7});
        }
    }

    // Each round keeps the fastest of five passes of each kind.
    auto pass = [](int32_t circuitId) {
        return bestOf(5, [circuitId] {
            DB_SetCurHier(circuitId);
            return secondsOf([] { benchmark::DoNotOptimize(kernelPass()); });
        });
    };
    auto flat = [](const FlatDesign& d) {
        return bestOf(5, [&d] { return secondsOf([&] { benchmark::DoNotOptimize(flatPass(d)); }); });
    };
    pass(smallCircuit)();  // first touch of both designs left out
    pass(largeCircuit)();
    compareRounds("whole-design pass / flat arrays, 10k components", pass(smallCircuit), flat(flatSmall), 20,
                  9);
    compareRounds("whole-design pass / flat arrays, 100k components", pass(largeCircuit), flat(flatLarge), 20,
                  7);
    for (const TurnedCircuit& t : turned) {
        pass(t.circuit)();
        compareRounds(t.line, pass(t.circuit), flat(t.flat), 20, t.rounds);
    }
    growthRounds("whole-design pass 100k / 10k components", pass(smallCircuit), pass(largeCircuit), 11, 7);

    std::vector<std::string> small, large;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
    // GCC 12 falsely reports the string copies it inlines here (a known false positive).
    for (int32_t i = 1; i <= kLarge; ++i) (i <= kSmall ? small : large).push_back("R" + std::to_string(i));
    for (int32_t i = 1; i <= kSmall; ++i) large.push_back("R" + std::to_string(i));
#pragma GCC diagnostic pop
    growthRounds("name look-ups of every component 100k / 10k",
                 bestOf(3,
                        [&] {
                            DB_SetCurHier(smallCircuit);
                            return nameFinds(small);
                        }),
                 bestOf(3,
                        [&] {
                            DB_SetCurHier(largeCircuit);
                            return nameFinds(large);
                        }),
                 11, 7);

    std::printf("Heap per component (schematic and layout component, one net, two nodes): %.0f bytes\n",
                bytes);
    // About half of the 1.1 KB a component took before the records were compacted.
    printFigureLine("kernel heap per component (bytes)", bytes, 550);

    // The texts a placed component usually carries (reference, value and one more), each made and added
    // through the kernel's calls as an editor or import does: what they take beside the component.
    DB_SetCurHier(largeCircuit);
    const size_t beforeTexts = heapInUse();
    for (int32_t i = 1; i <= kLarge; ++i) {
        const int32_t array = C_CompTextArray(i);
        for (int32_t attribute : {130, 132, 144})
            OA_Add(array, I_MakeText(0, 0, 0, 10, 10, "T", attribute, 33, 600));
    }
    printFigureLine("kernel heap of a component's three texts (bytes)",
                    double(heapInUse() - beforeTexts) / kLarge, 0);
    DB_DiscardDataBase();
    return 0;
}
