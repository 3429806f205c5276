// The thermal window's full repaint of the isotherm display (board layout, isotherms, labels) on boards of
// about 1,000 and 10,000 components, drawn into an image surface; in the same run the kernel's own drawing
// of the same board on the same surface (components, traces, vias) as the baseline. Printed: both times and
// their ratio, and the growth of the repaint from N to 10N components (expected at most 11 times).
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "bench/bench_run.h"
#include "bench/thermal_board.h"
#include "oxlkrn/draw.h"
#include "oxlkrn/kernel.h"
#include "platform/engines/thermal/oxlthm2k.h"
#include "thermal/window/THMMAIN.h"

using namespace oxl::thm;

namespace {

// A board of that many components, each with a trace to its right neighbour, analysed; the extent in design
// units (0 when it failed).
double analysedBoard(int components) {
    const double extent = oxl::bench::thermalBoard(components, true);
    if (extent == 0) return 0;
    // Every layer shown, so that both drawings draw everything.
    const uint32_t all = 0xFFFFFFFFu;
    E_MemCopy(E_SysTable(11), &all, 4);
    return oxl::bench::analyseThermalBoard(extent) ? extent : 0;
}

std::map<int, double> repaintSeconds;

void BM_IsothermRepaint(benchmark::State& state) {
    const int components = int(state.range(0));
    const double extent = analysedBoard(components);
    if (extent == 0) {
        state.SkipWithError("board not analysed");
        return;
    }
    QImage img(1000, 1000, QImage::Format_RGB32);
    auto surface = K_ImageSurface(img);
    const int32_t dc = G_GetDC(surface.get());
    const int32_t e = int32_t(extent);
    const KViewRecord view{int32_t(std::ceil(extent / 950)), 1000, 1000, e / 2, e / 2, 4};
    double thermal = 0, kernel = 0;
    int rounds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        G_OpenDC(dc, view, 1);
        surface->clear(qRgb(0, 0, 0));
        oxl::thermal::DrawThermalView(dc, 4, 4, 0);
        G_CloseDC(dc, 1);
        const auto t1 = std::chrono::steady_clock::now();
        state.PauseTiming();
        // The kernel alone: the same board's components, traces and vias on the same surface.
        const auto k0 = std::chrono::steady_clock::now();
        G_OpenDC(dc, view, 1);
        surface->clear(qRgb(0, 0, 0));
        G_SetDrawMode(dc, 4);
        L_DrawAllComponents(dc, 1);
        T_DrawAllTraceMask(dc, 1, 1);
        V_DrawAllVias(dc, 1);
        G_CloseDC(dc, 1);
        kernel += std::chrono::duration<double>(std::chrono::steady_clock::now() - k0).count();
        state.ResumeTiming();
        thermal += std::chrono::duration<double>(t1 - t0).count();
        ++rounds;
    }
    G_DeleteDC(dc);
    thermal /= rounds;
    kernel /= rounds;
    repaintSeconds[components] = thermal;
    state.counters["repaint_ms"] = thermal * 1e3;
    state.counters["kernel_ms"] = kernel * 1e3;
    state.counters["ratio"] = thermal / kernel;
    std::printf("%d components: isotherm repaint %.2f ms, kernel drawing %.2f ms, ratio %.2f\n", components,
                thermal * 1e3, kernel * 1e3, thermal / kernel);
    if (repaintSeconds.count(components / 10))
        std::printf("repaint %d / %d components: %.2f times (limit 11)\n", components, components / 10,
                    thermal / repaintSeconds[components / 10]);
    THM_A_DeleteDataBase();
    DB_DiscardDataBase();
}
BENCHMARK(BM_IsothermRepaint)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Texts need the font database of a GUI application.
    oxl::bench::useOffscreenPlatform();
    QGuiApplication app(argc, argv);
    return oxl::bench::run(argc, argv);
}
