// A schematic page of n components in a grid, each wired to its right neighbour through a junction, drawn
// into a 1920 x 1080 view: the full redraw (components, wires, junctions) and the exclusive walk that takes
// every net's ratsnest off (one call per net, as the editors make it; the nets left unwired). The baseline
// draws the same number of one-pixel lines with QPainter into the same image; the ratio shows what the
// kernel's mapping, colours and exclusive batches add.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <string>

#include "bench/bench_run.h"
#include "oxlkrn/draw.h"
#include "oxlkrn/kernel.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr int32_t kPitch = 500000;  // design units between components
constexpr int32_t kColumns = 20;

// Symbol: a rectangle and two leads (3 items), pins at (-200000, 0) and (200000, 0).
void buildPage(int32_t n, bool wired) {
    std::string circuit = "MAINHIER", page = "MAINPAGE";
    DB_CreateDataBase("Bench", circuit, page);
    S_CreateSymbol(1, "RES");
    O_Mask(S_Symbol(1), 1, -1);
    KItemRecord r;
    r.kind = 3;
    r.x = -150000;
    r.y = -50000;
    r.k1 = 300000;
    r.k2 = 100000;
    r.style1 = 32;
    OA_Add(S_SymbolItemArray(1), I_MakeItem(r));
    KItemRecord lead;
    lead.kind = 1;
    lead.style1 = 32;
    lead.x = -200000;
    lead.k1 = 50000;
    OA_Add(S_SymbolItemArray(1), I_MakeItem(lead));
    lead.x = 150000;
    OA_Add(S_SymbolItemArray(1), I_MakeItem(lead));
    S_InsertEntry(1, 1, -200000, 0);
    S_InsertEntry(1, 2, 200000, 0);
    for (int32_t i = 0; i < n; ++i) {
        const int32_t x = (i % kColumns) * kPitch, y = -(i / kColumns) * kPitch;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
        // GCC 12 falsely reports the string copies it inlines here (a known false positive).
        C_CreateComponent(i + 1, ("R" + std::to_string(i + 1)).c_str(), 1, 0, 1, 1, x, y, 0);
#pragma GCC diagnostic pop
    }
    for (int32_t i = 0; i < n; ++i) {
        if ((i + 1) % kColumns == 0 || i + 1 >= n) continue;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
        // GCC 12 falsely reports the string copies it inlines here (a known false positive).
        const int32_t net = N_CreateNet(0, 5, ("N" + std::to_string(i + 1)).c_str());
#pragma GCC diagnostic pop
        const int32_t a = N_CreateNode(net, 0, i + 1, 2, 0, 0);
        const int32_t b = N_CreateNode(net, 0, i + 2, 1, 0, 0);
        const int32_t x = (i % kColumns) * kPitch + kPitch / 2, y = -(i / kColumns) * kPitch;
        if (!wired) continue;  // left to the ratsnest
        const int32_t j = J_CreateJunction(0, 11, x, y);
        const int32_t w = B_CreateBranch(0, 1, net);
        B_InsertRecord(w, -1, 3, a);
        B_InsertRecord(w, -1, 5, j);
        B_InsertRecord(w, -1, 3, b);
    }
}

KViewRecord pageView() {
    // the whole grid of 20 columns fits the width
    return KViewRecord{kColumns * kPitch / (kWidth - 40), kWidth,      kHeight,
                       (kColumns - 1) * kPitch / 2,       -kPitch * 4, 0};
}

void BM_PlainPainterLines(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    QImage img(kWidth, kHeight, QImage::Format_RGB32);
    // per component: 4 outline edges, 2 leads, 2 wire segments
    const int lines = 8 * n;
    for (auto _ : state) {
        img.fill(Qt::white);
        QPainter p(&img);
        p.setPen(QPen(Qt::red, 0));
        for (int i = 0; i < lines; ++i) {
            const int x = (i * 37) % kWidth, y = (i * 53) % kHeight;
            p.drawLine(x, y, x + 30, y + (i % 7));
        }
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_PageRedraw(benchmark::State& state) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    buildPage(n, true);
    QImage img(kWidth, kHeight, QImage::Format_RGB32);
    auto surface = K_ImageSurface(img);
    const int32_t dc = G_GetDC(surface.get());
    for (auto _ : state) {
        G_OpenDC(dc, pageView(), 1);
        G_ChangeBackgroundColor(dc, 63);
        C_DrawAllComponents(dc, 1);
        B_DrawAllBranchMask(dc, 1, 1, 1);
        J_DrawAllJunctions(dc, 1);
        G_CloseDC(dc, 1);
    }
    state.SetItemsProcessed(state.iterations() * n);
    G_DeleteDC(dc);
    DB_DiscardDataBase();
}

// A crowded page as the packed large design shows it: n components, a name and a value each, 3 pixels apart
// and some 40 pixels across, drawn into a 1000 x 700 view. On the editors' picture format the thin strokes
// are stamped from the raster engine's pixels for their shape; on RGB888 the engine draws every stroke
// itself (the picture is the same).
void drawCrowdedPage(benchmark::State& state, QImage::Format format) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    std::string circuit = "MAINHIER", page = "MAINPAGE";
    DB_CreateDataBase("Bench", circuit, page);
    S_CreateSymbol(1, "RES");
    O_Mask(S_Symbol(1), 1, -1);
    KItemRecord zigzag;
    zigzag.kind = 2;
    zigzag.style1 = 32;
    zigzag.x = -300000;
    zigzag.k1 = 150000;
    zigzag.k2 = 100000;
    zigzag.k3 = 300000;
    zigzag.k4 = -100000;
    OA_Add(S_SymbolItemArray(1), I_MakeItem(zigzag));
    zigzag.x = 0;
    OA_Add(S_SymbolItemArray(1), I_MakeItem(zigzag));
    KItemRecord lead;
    lead.kind = 1;
    lead.style1 = 32;
    lead.x = -500000;
    lead.k1 = 200000;
    OA_Add(S_SymbolItemArray(1), I_MakeItem(lead));
    lead.x = 300000;
    OA_Add(S_SymbolItemArray(1), I_MakeItem(lead));
    constexpr int32_t kScale = 25000, kStep = 3 * kScale;
    const int32_t columns = 900 * kScale / kStep;  // clear of the view's edges
    for (int32_t i = 0; i < n; ++i) {
        const int32_t x = (i % columns) * kStep - 450 * kScale, y = 200 * kScale - (i / columns) * kStep;
        char name[16];
        std::snprintf(name, sizeof name, "R%d", i + 2);
        const int32_t c = C_CreateComponent(i + 1, name, 1, 0, 1, 1, x, y, (i % 5 == 0) ? 90000 : 0);
        OA_Add(C_CompTextArray(c), I_MakeText(-300000, 250000, 0, 80000, 120000, name, 130, 33, 10000));
        OA_Add(C_CompTextArray(c), I_MakeText(-300000, -900000, 0, 80000, 120000, "1k", 8, 36, 10000));
    }
    QImage img(1000, 700, format);
    auto surface = K_ImageSurface(img);
    const int32_t dc = G_GetDC(surface.get());
    for (auto _ : state) {
        G_OpenDC(dc, KViewRecord{kScale, 1000, 700, 0, 0, 0}, 1);
        G_ChangeBackgroundColor(dc, 63);
        C_DrawAllComponents(dc, 1);
        G_CloseDC(dc, 1);
    }
    state.SetItemsProcessed(state.iterations() * n);
    G_DeleteDC(dc);
    DB_DiscardDataBase();
}

void BM_CrowdedPageStamped(benchmark::State& state) {
    drawCrowdedPage(state, QImage::Format_RGB32);
}

void BM_CrowdedPageEngine(benchmark::State& state) {
    drawCrowdedPage(state, QImage::Format_RGB888);
}

void BM_ExclusiveRatsnestWalk(benchmark::State& state) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    buildPage(n, false);
    QImage img(kWidth, kHeight, QImage::Format_RGB32);
    auto surface = K_ImageSurface(img);
    const int32_t dc = G_GetDC(surface.get());
    G_OpenDC(dc, pageView(), 1);
    G_ChangeBackgroundColor(dc, 63);
    G_SetDrawMode(dc, 2);
    for (auto _ : state) {
        const int32_t map = DB_NetMap();
        int32_t pos = OM_GetFirst(map);
        while (int32_t net = OM_SearchMask(map, pos, 0, 0)) N_DrawNetRatsnest(dc, net, 0, 1);
    }
    state.SetItemsProcessed(state.iterations() * n);
    G_DeleteDC(dc);
    DB_DiscardDataBase();
}

}  // namespace

int main(int argc, char** argv) {
    oxl::bench::useOffscreenPlatform();
    QGuiApplication app(argc, argv);
    using namespace oxl::bench;
    // Seven alternating rounds, each size of each in every round; the ratios are informative (the kernel
    // maps, colours and batches what the plain painter only draws), the growth is of four times the size.
    registerRounds(7,
                   {{"BM_PageRedraw", BM_PageRedraw},
                    {"BM_PlainPainterLines", BM_PlainPainterLines},
                    {"BM_ExclusiveRatsnestWalk", BM_ExclusiveRatsnestWalk},
                    {"BM_CrowdedPageStamped", BM_CrowdedPageStamped},
                    {"BM_CrowdedPageEngine", BM_CrowdedPageEngine}},
                   [](benchmark::internal::Benchmark* b) {
                       b->Arg(100)->Arg(400)->MinTime(0.1)->Unit(benchmark::kMillisecond);
                   });
    TimesReporter reporter;
    run(argc, argv, &reporter);
    ratioOfRounds("page redraw / plain painter lines, 400 components", reporter.runsOf("BM_PageRedraw/400"),
                  reporter.runsOf("BM_PlainPainterLines/400"), 0);
    ratioOfRounds("crowded page stamped / drawn by the engine stroke by stroke, 400 components",
                  reporter.runsOf("BM_CrowdedPageStamped/400"), reporter.runsOf("BM_CrowdedPageEngine/400"),
                  0);
    growthOfRounds("page redraw 400 / 100 components", reporter.runsOf("BM_PageRedraw/100"),
                   reporter.runsOf("BM_PageRedraw/400"), 0);
    growthOfRounds("exclusive ratsnest walk 400 / 100 components",
                   reporter.runsOf("BM_ExclusiveRatsnestWalk/100"),
                   reporter.runsOf("BM_ExclusiveRatsnestWalk/400"), 0);
    return 0;
}
