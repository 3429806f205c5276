// The simulator window's repaint of a page of 2,000 components (with their wires, junctions and the page
// outline) into a 1920 x 1080 image, as its paint runs it (background, shadow bitmap, the family's page
// drawing with the engine's test points reloaded and drawn before the outline, rulers): with 500 test points
// (a third of their labels upright, the others turned) against the same repaint with none, in alternating
// rounds.
// Goal: the test points cost at most 1.3 times.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <cstdio>
#include <string>

#include "bench/bench_run.h"
#include "bench/schematic_page.h"
#include "mixsim/window/sim_module.h"
#include "mixsim/window/test_points.h"
#include "oxlkrn/draw.h"
#include "oxlkrn/kernel.h"
#include "platform/engines/mixsim/oxlsim.h"
#include "shared/family/design_context.h"
#include "shared/family/page_drawing.h"
#include "shared/modwin/rulers.h"

namespace {

using oxl::bench::kHeight;
using oxl::bench::kMm;
using oxl::bench::kView;
using oxl::bench::kWidth;

struct Page {
    Page() {
        net = oxl::bench::createComponentGridPage();
        int32_t db = 0;
        oxl::shared::LoadDesignContext(m, db);
        oxl::shared::LoadKernelTables(m);
        oxl::shared::GetBranchFrame(m);
        oxl::mm::MM_Init();
    }
    ~Page() {
        oxl::mm::MM_Exit();
        DB_DiscardDataBase();
    }
    // n test points of the engine spread over the page (kinds of the four classes in turn).
    void testPoints(int n) {
        oxl::mm::MM_DeleteAllTp();
        static const int32_t kinds[] = {0x4080, 0x480, 0x802, 0x1046};
        for (int i = 0; i < n; ++i) {
            oxl::mm::ProbeRecord p;
            p.kind = kinds[i % 4];
            p.net = net;
            p.page = DB_CurPage();
            p.x = (7 + (i % 25) * 16) * kMm;
            p.y = (9 + (i / 25) * 16) * kMm;
            // Labels upright, turned by 45 degrees and at a right angle in turn.
            p.angle = (i % 3) * 45000;
            oxl::mm::MM_AddTp(p);
        }
    }
    oxl::mixsim::SimModule m;
    oxl::mixsim::TestPointState tps;
    int32_t net = 0;
};

Page& page() {
    static Page p;
    return p;
}

void repaint(benchmark::State& state, int testPoints) {
    Page& p = page();
    p.testPoints(testPoints);
    oxl::bench::RepaintTarget target;
    const int32_t dc = target.dc;
    const QImage& image = target.image;
    const oxl::shared::RulerSettings& rulers = target.rulers;
    for (auto _ : state) {
        oxl::bench::openWindowRepaint(dc);
        oxl::shared::PageDrawing d;
        d.beforeOutline = [&p](int32_t c) { oxl::mixsim::DrawTestPoints(p.tps, p.m, c, 1); };
        oxl::shared::DrawSchematicPage(p.m, dc, d);
        oxl::shared::DrawRulerByType(dc, 8, kView.scale, 0, rulers);
        G_CloseDC(dc, 1);
        benchmark::DoNotOptimize(image.constBits());
    }
    if (p.tps.list.size() != size_t(std::max(1, testPoints))) state.SkipWithError("test points not loaded");
}

void BM_RepaintWithoutTestPoints(benchmark::State& state) {
    repaint(state, 0);
}
void BM_RepaintWith500TestPoints(benchmark::State& state) {
    repaint(state, 500);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace oxl::bench;
    useOffscreenPlatform();
    QGuiApplication app(argc, argv);
    registerRounds(7,
                   {{"BM_RepaintWith500TestPoints", BM_RepaintWith500TestPoints},
                    {"BM_RepaintWithoutTestPoints", BM_RepaintWithoutTestPoints}},
                   [](benchmark::internal::Benchmark* b) { b->MinTime(0.1)->Unit(benchmark::kMillisecond); });
    TimesReporter reporter;
    const int rc = run(argc, argv, &reporter);
    ratioOfRounds("repaint with 500 test points / none", reporter.runsOf("BM_RepaintWith500TestPoints"),
                  reporter.runsOf("BM_RepaintWithoutTestPoints"), 1.3);
    return rc;
}
