// The SPICE editor's full redraw of a page of 2,000 components (with their wires and junctions and the
// page outline) into a 1920 x 1080 image, as the window's paint runs it (background, shadow bitmap, the
// page in its fixed order with the F10 checks, rulers), against the same objects drawn by bare kernel
// calls into the same image, in seven alternating rounds. Goal: the window's redraw within 1.2 times the bare
// calls.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <string>

#include "bench/bench_run.h"
#include "bench/schematic_page.h"
#include "oxlkrn/draw.h"
#include "oxlkrn/kernel.h"
#include "shared/modwin/rulers.h"
#include "spice/data/design_context.h"
#include "spice/data/module.h"
#include "spice/window/page_drawing.h"

namespace {

using oxl::bench::kHeight;
using oxl::bench::kView;
using oxl::bench::kWidth;

struct Page {
    Page() {
        oxl::bench::createComponentGridPage();
        int32_t db = 0;
        oxl::spice::LoadDesignContext(m, db);
        oxl::spice::LoadKernelTables(m);
        oxl::spice::GetBranchFrame(m);
    }
    ~Page() { DB_DiscardDataBase(); }
    oxl::spice::SpiceModule m;
};

Page& page() {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
    // GCC 12 falsely reports the string copies it inlines here (a known false positive).
    static Page p;
#pragma GCC diagnostic pop
    return p;
}

void BM_WindowFullRedraw(benchmark::State& state) {
    Page& p = page();
    oxl::bench::RepaintTarget target;
    const int32_t dc = target.dc;
    const QImage& image = target.image;
    const oxl::shared::RulerSettings& rulers = target.rulers;
    for (auto _ : state) {
        oxl::bench::openWindowRepaint(dc);
        oxl::spice::DrawSchematicPage(p.m, dc);
        oxl::shared::DrawRulerByType(dc, 0, kView.scale, 0, rulers);
        G_CloseDC(dc, 1);
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_BareKernelCalls(benchmark::State& state) {
    Page& p = page();
    oxl::bench::RepaintTarget target;
    const int32_t dc = target.dc;
    const QImage& image = target.image;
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
}

}  // namespace

int main(int argc, char** argv) {
    oxl::bench::useOffscreenPlatform();
    QGuiApplication app(argc, argv);
    using namespace oxl::bench;
    registerRounds(7,
                   {{"BM_WindowFullRedraw", BM_WindowFullRedraw}, {"BM_BareKernelCalls", BM_BareKernelCalls}},
                   [](benchmark::internal::Benchmark* b) { b->MinTime(0.2)->Unit(benchmark::kMillisecond); });
    TimesReporter reporter;
    run(argc, argv, &reporter);
    ratioOfRounds("window full redraw / bare kernel calls, 2,000 components",
                  reporter.runsOf("BM_WindowFullRedraw"), reporter.runsOf("BM_BareKernelCalls"), 1.2);
    return 0;
}
