// The thermal window's full repaint of the isotherm display (board layout, isotherms, labels) on boards of
// about 1,000 and 10,000 components, drawn into an image surface; in the same run the kernel's own drawing
// of the same board on the same surface (components, traces, vias) as the baseline, in alternating rounds.
// Printed: both times and their ratio (no goal: the repaint draws isotherms and labels the kernel does not),
// and the growth of the repaint from N to 10N components (goal: at most 11 times).
#include <QGuiApplication>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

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

// The repaint's and the kernel drawing's time of each of seven alternating rounds (each round the fastest of
// three of each) on a board of that many components.
struct Rounds {
    std::vector<double> repaint, kernel;
};

Rounds repaintRounds(int components) {
    using namespace oxl::bench;
    Rounds out;
    const double extent = analysedBoard(components);
    if (extent == 0) {
        std::fprintf(stderr, "board of %d components not analysed\n", components);
        return out;
    }
    QImage img(1000, 1000, QImage::Format_RGB32);
    auto surface = K_ImageSurface(img);
    const int32_t dc = G_GetDC(surface.get());
    const int32_t e = int32_t(extent);
    const KViewRecord view{int32_t(std::ceil(extent / 950)), 1000, 1000, e / 2, e / 2, 4};
    auto repaint = bestOf(3, [&] {
        return secondsOf([&] {
            G_OpenDC(dc, view, 1);
            surface->clear(qRgb(0, 0, 0));
            oxl::thermal::DrawThermalView(dc, 4, 4, 0);
            G_CloseDC(dc, 1);
        });
    });
    // The kernel alone: the same board's components, traces and vias on the same surface.
    auto kernel = bestOf(3, [&] {
        return secondsOf([&] {
            G_OpenDC(dc, view, 1);
            surface->clear(qRgb(0, 0, 0));
            G_SetDrawMode(dc, 4);
            L_DrawAllComponents(dc, 1);
            T_DrawAllTraceMask(dc, 1, 1);
            V_DrawAllVias(dc, 1);
            G_CloseDC(dc, 1);
        });
    });
    repaint();  // first touch left out
    for (int r = 0; r < 7; ++r) {
        if (r % 2 == 0) {
            out.repaint.push_back(repaint());
            out.kernel.push_back(kernel());
        } else {
            out.kernel.push_back(kernel());
            out.repaint.push_back(repaint());
        }
    }
    G_DeleteDC(dc);
    std::printf("%d components: fastest isotherm repaint %.2f ms, kernel drawing %.2f ms\n", components,
                *std::min_element(out.repaint.begin(), out.repaint.end()) * 1e3,
                *std::min_element(out.kernel.begin(), out.kernel.end()) * 1e3);
    ratioOfRounds("isotherm repaint / kernel drawing, " + std::to_string(components) + " components",
                  out.repaint, out.kernel, 0);
    THM_A_DeleteDataBase();
    DB_DiscardDataBase();
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    // Texts need the font database of a GUI application.
    oxl::bench::useOffscreenPlatform();
    QGuiApplication app(argc, argv);
    // One thermal analysis is open at a time: each board is timed in its own rounds, and the growth is the
    // fastest round of the large board over the fastest of the small one.
    const Rounds small = repaintRounds(1000), large = repaintRounds(10000);
    oxl::bench::growthOfRounds("isotherm repaint 10,000 / 1,000 components", small.repaint, large.repaint,
                               11);
    return 0;
}
