// The SPICE editor's full redraw of a page of 2,000 components (with their wires and junctions and the
// page outline) into a 1920 x 1080 image, as the window's paint runs it (background, shadow bitmap, the
// page in its fixed order with the F10 checks, rulers), against the same objects drawn by bare kernel
// calls into the same image in the same run. Goal: the window's redraw within 1.2 times the bare calls.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <string>

#include "bench/bench_run.h"
#include "bench/sample_symbol.h"
#include "oxlkrn/draw.h"
#include "oxlkrn/kernel.h"
#include "shared/modwin/rulers.h"
#include "spice/data/design_context.h"
#include "spice/data/module.h"
#include "spice/window/page_drawing.h"

namespace {

using oxl::bench::loadSampleSymbol;

constexpr int32_t kMm = 100000;
constexpr int kWidth = 1920, kHeight = 1080;

// 2,000 components in a 50 x 40 grid 8 mm apart, a wire with two junctions beside each.
struct Page {
    Page() {
        std::string circuit = "MAINHIER", page = "MAINPAGE";
        DB_CreateDataBase("BENCH", circuit, page);
        const int32_t symbols[] = {loadSampleSymbol("RES"), loadSampleSymbol("CAP"), loadSampleSymbol("NPN")};
        const int32_t outline = -100 - DB_CurPage();
        B_CreateBranch(outline, 4, 0);
        const int32_t corners[5][2] = {
            {0, 0}, {410 * kMm, 0}, {410 * kMm, 330 * kMm}, {0, 330 * kMm}, {0, 0}};
        int32_t first = 0;
        for (int i = 0; i < 5; ++i) {
            const int32_t j = i == 4 ? first : J_CreateJunction(0, 2, corners[i][0], corners[i][1]);
            if (i == 0) first = j;
            B_InsertRecord(outline, -1, 5, j);
        }
        const int32_t net = N_CreateNet(0, 1, "N");
        for (int i = 0; i < 2000; ++i) {
            const int32_t x = (5 + (i % 50) * 8) * kMm, y = (5 + (i / 50) * 8) * kMm;
            const std::string name = "R" + std::to_string(i + 1);
            C_CreateComponent(0, name.c_str(), 1, 0, symbols[i % 3], 1, x, y, 0);
            const int32_t b = B_CreateBranch(0, 1, net);
            B_InsertRecord(b, -1, 5, J_CreateJunction(0, 3, x + 3 * kMm, y));
            B_InsertRecord(b, -1, 5, J_CreateJunction(0, 3, x + 3 * kMm, y + 4 * kMm));
        }
        int32_t db = 0;
        oxl::spice::LoadDesignContext(m, db);
        oxl::spice::LoadKernelTables(m);
        oxl::spice::GetBranchFrame(m);
    }
    ~Page() { DB_DiscardDataBase(); }
    oxl::spice::SpiceModule m;
};

Page& page() {
    static Page p;
    return p;
}

const KViewRecord kView{22000, kWidth, kHeight, 205 * kMm, 165 * kMm, 0};

void BM_WindowFullRedraw(benchmark::State& state) {
    Page& p = page();
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    auto surface = K_ImageSurface(image);
    const int32_t dc = G_GetDC(surface.get());
    oxl::shared::RulerSettings rulers;
    rulers.viewWidth = kWidth;
    rulers.viewHeight = kHeight;
    for (auto _ : state) {
        N_SetNodeView(0);
        G_OpenDC(dc, kView, 1);
        if (G_GetThickPens(dc) > 32) G_FreeThickPen(dc, 0, 0);
        G_ChangeBackgroundColor(dc, 63);
        G_CreateShadowBitmap(dc);
        oxl::spice::DrawSchematicPage(p.m, dc);
        oxl::shared::DrawRulerByType(dc, 0, kView.scale, 0, rulers);
        G_CloseDC(dc, 1);
        benchmark::DoNotOptimize(image.constBits());
    }
    G_DeleteDC(dc);
}

void BM_BareKernelCalls(benchmark::State& state) {
    Page& p = page();
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    auto surface = K_ImageSurface(image);
    const int32_t dc = G_GetDC(surface.get());
    for (auto _ : state) {
        G_OpenDC(dc, kView, 1);
        G_ChangeBackgroundColor(dc, 63);
        G_CreateShadowBitmap(dc);
        G_SetStyle(dc, 2);
        G_SetColor(dc, 191);
        G_Rectangle(dc, -220000000, -220000000, 440000000, 440000000, 0);
        G_SetDrawMode(dc, 0);
        C_DrawAllComponents(dc, 1);
        B_DrawAllBranchMask(dc, 1, 1, 1);
        J_DrawAllJunctions(dc, 1);
        G_SetStyle(dc, 0);
        G_SetColor(dc, 61);
        G_SetDrawMode(dc, 8);
        B_DrawAllRecords(dc, p.m.PageOutlineBranch, 1);
        G_CloseDC(dc, 1);
        benchmark::DoNotOptimize(image.constBits());
    }
    G_DeleteDC(dc);
}

BENCHMARK(BM_BareKernelCalls)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowFullRedraw)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    oxl::bench::useOffscreenPlatform();
    QGuiApplication app(argc, argv);
    return oxl::bench::run(argc, argv);
}
