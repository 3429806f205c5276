// The whole library on kernel layouts: loading from the kernel, placing and writing the positions back,
// through the exports as an outside editor calls them. Layouts of 1,000 and 4,000 components in alternating
// rounds; the growth line is the fastest large round over the fastest small one (goal 4.4x for four times the
// components, the allowance of the placer's own bench).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/bench_run.h"

#include "oxlkrn/kernel.h"
#include "placer/plcdll.h"
#include "placer/tests/fake_layout.h"

using namespace oxl::placer;
using oxl::placer::testing::FakeLayout;
using oxl::placer::testing::generatedLayout;

namespace {

// The kernel record holds one corner and the extents, not two corners: {-30000, -30000, 30000,
// 30000} becomes x = y = -30000 with k1 = k2 = 60000.
KItemRecord rectangle(const Rect& r, int32_t link = 0) {
    KItemRecord rec;
    rec.kind = 3;
    rec.attribute = 1;
    rec.link = link;
    rec.x = r.x1;
    rec.y = r.y1;
    rec.k1 = r.x2 - r.x1;
    rec.k2 = r.y2 - r.y1;
    return rec;
}

// Copies a generated layout into a new kernel database; returns the parameter symbol's id.
int32_t buildDatabase(const FakeLayout& layout, const Rect& board) {
    std::string circuit = "MAINHIER", page = "MAINPAGE";
    DB_CreateDataBase("Bench", circuit, page);
    T_CreateTrace(-1, 2, 0);
    // The first corner is repeated as the fifth point so that the outline closes.
    const Point corners[5] = {{board.x1, board.y1},
                              {board.x2, board.y1},
                              {board.x2, board.y2},
                              {board.x1, board.y2},
                              {board.x1, board.y1}};
    for (const Point& c : corners) T_InsertRecord(-1, -1, 5, T_CreateBendPoint(0, 0, c.x, c.y), 0, 0);
    // Symbols are created under the layout's own part ids, because the components below name them
    // through c.symbol. For the same reason the components come before the nets, whose nodes name
    // a component and a pin.
    for (const auto& [id, part] : layout.parts) {
        S_CreateSymbol(id, ("P" + std::to_string(id)).c_str());
        O_Mask(S_Symbol(id), 2, 2);
        OA_Add(S_SymbolItemArray(id), I_MakeItem(rectangle(part.outline)));
        const int32_t stack = S_MakePadStack();
        S_ChangePadStackHole(stack, 30000, 0);
        OA_Add(S_PadStackItemArray(stack), I_MakeItem(rectangle({-30000, -30000, 30000, 30000})));
        // The pins refer to the pad stack by the id it gets in this symbol's map, not by the
        // handle in stack. One stack serves all pins of the symbol.
        const int32_t stackId = OM_Add(S_SymbolPadStackMap(id), stack, 0);
        for (std::size_t i = 0; i < part.pins.size(); ++i) {
            // Pin numbers start at 1, so pins[0] becomes entry 1.
            S_InsertEntry(id, int32_t(i) + 1, part.pins[i].x, part.pins[i].y);
            S_ChangePadPadStack(id, int32_t(i) + 1, stackId);
        }
    }
    // Bit 1 is set on every component, whatever its flags; the layout's own bits are kept, among
    // them the 32 that the benchmark loop tests.
    for (const auto& [id, c] : layout.components)
        L_CreateComponent(id, c.name.c_str(), 1 | c.flags, 0, c.symbol, 1, c.position.x, c.position.y, 0);
    for (const auto& [id, net] : layout.nets) {
        N_CreateNet(id, 5, "");
        for (const NodeRef& n : net.second) N_CreateNode(id, 0, 0, 0, n.component, n.pin);
    }
    const int32_t param = S_CreateSymbol(0, "PLCPARAM");
    const int32_t items = S_SymbolItemArray(param);
    // Each of the 16 grid lists gets its own link number, 1 to 8 for the first eight lists and 9
    // to 16 for the rest. List 5 is a y list of group 1: 0 + 2 * 1 + 1 = 3. List 10 is an x list
    // of group 2: 8 + 2 * 2 + 2 = 14.
    for (int list = 0; list < 16; ++list) {
        const bool sideB = list >= 8;
        const bool xList = (list % 8) < 4;
        const int group = list % 4;
        const int32_t link = (sideB ? 8 : 0) + 2 * group + (xList ? 2 : 1);
        for (int32_t v : layout.grids[list]) {
            // A grid value is carried by the text's position, on the list's own axis; the other
            // coordinate stays 0.
            const int32_t item = I_MakeText(xList ? v : 0, xList ? 0 : v, 0, 10, 10, "+", 1, 0, 0);
            I_ChangeItemLink(item, link);
            OA_Add(items, item);
        }
    }
    return param;
}

void BM_PlaceThroughLibrary(benchmark::State& state) {
    const int n = int(state.range(0));
    Rect board;
    const FakeLayout layout = generatedLayout(n, board);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
    // GCC 12 falsely reports the string copies it inlines here (a known false positive).
    const int32_t param = buildDatabase(layout, board);
#pragma GCC diagnostic pop
    int32_t params[15] = {};
    params[0] = params[1] = 12700;
    params[2] = 50800;
    // The placer is told by id which symbol holds the grid texts built above.
    params[3] = param;
    params[5] = 5000;
    params[14] = 25400;
    for (auto _ : state) {
        state.PauseTiming();
        // The previous iteration left its placements in the kernel, so they are undone, untimed,
        // before each run. Components with flag 32 are never moved here and keep the position they
        // were built with.
        for (const auto& [id, c] : layout.components) {
            if (c.flags & 32) continue;
            O_ChangePosition(L_Component(id), 0, 0);
            L_ChangeCompDispAttr(id, 0, 0);
        }
        // Closing first makes the timed open load the layout from the kernel again, so that
        // loading is part of each measurement.
        PLCDLL_DBaseClose();
        state.ResumeTiming();
        // The calls depend on each other in this order, and the chain stops at the first one that
        // returns 0, so the error code and function reported belong to that step.
        if (!PLCDLL_SetParameters(params) || !PLCDLL_DBaseOpen() || !PLCDLL_PlaceLocked(0) ||
            !PLCDLL_PlaceFirstComponent(0) || !PLCDLL_PlaceNextComponent(0))
            state.SkipWithError(("placer stopped with " + std::to_string(PLCDLL_GetErrorCode()) + "," +
                                 std::to_string(PLCDLL_GetErrorFunction()))
                                    .c_str());
    }
    PLCDLL_DBaseClose();
    DB_DiscardDataBase();
    // The inverted rate is time per component, in seconds: an iteration of 5 ms over 1,000
    // components gives 0.000005.
    state.counters["per_component_us"] = benchmark::Counter(
        double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
}  // namespace

int main(int argc, char** argv) {
    using namespace oxl::bench;
    // Five rounds, the two sizes alternating which goes first.
    for (int r = 0; r < 5; ++r)
        for (const int n : r % 2 == 0 ? std::vector<int>{1000, 4000} : std::vector<int>{4000, 1000})
            benchmark::RegisterBenchmark("BM_PlaceThroughLibrary", BM_PlaceThroughLibrary)
                ->Arg(n)
                ->MinTime(0.2)
                ->Unit(benchmark::kMillisecond);
    TimesReporter reporter;
    // The reporter must have collected the runs before the growth is worked out from them below.
    run(argc, argv, &reporter);
    growthOfRounds("place through the library 4,000 / 1,000 components",
                   reporter.runsOf("BM_PlaceThroughLibrary/1000"),
                   reporter.runsOf("BM_PlaceThroughLibrary/4000"), 4.4);
    return 0;
}
