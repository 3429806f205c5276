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

#include "oxlkrn/draw.h"
#include "oxlkrn/kernel.h"
#include "platform/engines/thermal/oxlthm2k.h"
#include "thermal/window/THMMAIN.h"

using namespace oxl::thm;

namespace {

constexpr double kMm = 100000;

// A board of that many components on a square grid, each with a thermal record and a trace to its right
// neighbour, loaded into the engine and analysed; the extent in design units (0 when it failed).
double analysedBoard(int components) {
    std::string circuit = "MAINHIER", page = "MAINPAGE";
    DB_DiscardDataBase();
    if (!DB_CreateDataBase("BENCH", circuit, page)) return 0;
    const int side = int(std::ceil(std::sqrt(double(components))));
    const double pitch = 4 * kMm, extent = side * pitch + 4 * kMm;
    T_CreateTrace(-1, 2, 0);
    const double corners[5][2] = {{0, 0}, {extent, 0}, {extent, extent}, {0, extent}, {0, 0}};
    for (const auto& c : corners)
        T_InsertRecord(-1, -1, 5, T_CreateBendPoint(0, 0, int32_t(c[0]), int32_t(c[1])), 0, 0);
    const int32_t pkg = S_CreateSymbol(0, "PKG");
    O_Mask(S_Symbol(pkg), 2, 2);
    KItemRecord r;
    r.kind = 3;
    r.attribute = 1;
    r.x = int32_t(-1.5 * kMm);
    r.y = int32_t(-1 * kMm);
    r.k1 = int32_t(3 * kMm);
    r.k2 = int32_t(2 * kMm);
    OA_Add(S_SymbolItemArray(pkg), I_MakeItem(r));
    ComponentThermalParams p;
    p.maxPower = p.minPower = 0.05;
    const auto bytes = EncodeComponentRecord({3, 0, p});
    for (int c = 0; c < components; ++c) {
        const int32_t x = int32_t(4 * kMm + (c % side) * pitch), y = int32_t(4 * kMm + (c / side) * pitch);
        char name[16];
        std::snprintf(name, sizeof name, "U%d", c + 1);
        const int32_t id = L_CreateComponent(0, name, 1, 0, pkg, 1, x, y, 0);
        const int32_t h = L_Component(id);
        const int32_t f = FO_CreateFile(h, 0, "$PART_THERMO_LC");
        if (FO_Write(h, f, bytes.data(), kComponentRecordSize) != kComponentRecordSize) return 0;
        if (c % side != side - 1) {
            const int32_t t = T_CreateTrace(0, 1, 0);
            T_InsertRecord(t, -1, 1, T_CreateBendPoint(0, 0, x + int32_t(1.5 * kMm), y), 1, 25400);
            T_InsertRecord(t, -1, 1, T_CreateBendPoint(0, 0, x + int32_t(2.5 * kMm), y), 1, 25400);
        }
    }
    // Every layer shown, so that both drawings draw everything.
    const uint32_t all = 0xFFFFFFFFu;
    E_MemCopy(E_SysTable(11), &all, 4);
    // The same number of cells on both boards (200 x 200), so that only the component count differs.
    TemperatureParams t;
    t.rasterSize = int32_t(std::ceil(extent / 200));
    THM_A_SetTemperatureParameters(t);
    if (!THM_A_Oxlen_LoadDataBase("") || !THM_A_BoardShapeSet() || !THM_A_AnalyseBoard()) return 0;
    return extent;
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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
