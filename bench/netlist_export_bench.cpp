// The wire-list, Scicards and OrCad PCB II exports of generated designs of N and 10N components (four to
// sixteen pins each, a few 256-pin packages, nets of two to ten pins, some pins left open), each timed
// against a kernel pass that reads every component, entry and node once without formatting: the least
// any export must do. Prints the times, their ratio to the pass and each export's growth from N to 10N
// (linear: about 10, at most 11).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>

#include "main/exchange/netlist_export.h"
#include "oxlkrn/kernel.h"

namespace {

QTemporaryDir g_dir;
std::map<std::pair<int, int>, double> g_time;  // (mode, n) -> seconds; mode 0 the kernel pass
int g_built = 0;

// One package (and schematic symbol) per pin count, one part each; components take them in turn.
void buildDesign(int n) {
    if (g_built == n) return;
    DB_DiscardDataBase();
    std::string circuit = "MAINHIER", page = "MAINPAGE";
    DB_CreateDataBase("BENCH", circuit, page);
    DB_SetCurHier(OM_FindName(DB_HierarchyMap(), "MAINHIER"));
    DB_SetCurPage(OM_FindName(DB_PageMap(), "MAINPAGE"));
    const int counts[] = {4, 8, 16, 6, 14, 256};
    int32_t package[6], part[6];
    for (int k = 0; k < 6; ++k) {
        const std::string name = "P" + std::to_string(counts[k]);
        package[k] = S_CreateSymbol(0, name.c_str());
        for (int e = 1; e <= counts[k]; ++e) S_InsertEntry(package[k], e, e * 254000, 0);
        part[k] =
            D_CreateDevice(0, ("PART" + std::to_string(counts[k])).c_str(), "U", (name + " part").c_str());
        D_AddGroup(part[k], "A", name.c_str());
        for (int e = 1; e <= counts[k]; ++e)
            D_AddPin(D_GroupPinArray(part[k], 1), e, std::to_string(e).c_str());
    }
    int32_t net = 0;
    int size = 2, inNet = 0, pinNo = 0;
    for (int i = 1; i <= n; ++i) {
        // A 256-pin package every 1000 components, the others in turn.
        const int k = i % 1000 == 0 ? 5 : i % 5;
        const std::string name = "U" + std::to_string(i);
        const int32_t lay = L_CreateComponent(0, name.c_str(), 1, part[k], package[k], 1, 0, 0, 0);
        const int32_t sch = C_CreateComponent(0, (name + "/1").c_str(), 1, part[k], package[k], 1, 0, 0, 0);
        C_ChangeCompPackInfo(sch, lay, 1);
        L_AddSchCompId(lay, sch);
        for (int e = 1; e <= counts[k]; ++e) {
            if (++pinNo % 8 == 0) continue;  // an open pin
            if (inNet == 0) net = N_CreateNet(0, 7, ("N" + std::to_string(pinNo)).c_str());
            N_CreateNode(net, 0, sch, e, lay, e);
            if (++inNet == size) {
                inNet = 0;
                size = size == 10 ? 2 : size + 1;
            }
        }
    }
    g_built = n;
}

// Every component, entry and node read once.
int64_t kernelPass() {
    int64_t sum = 0;
    int32_t pos = OM_GetFirst(DB_LayCompMap());
    while (const int32_t id = OM_SearchMask(DB_LayCompMap(), pos, 0, 0)) {
        KLayoutCompRecord rec;
        KSymbolRecord package;
        if (L_ReadComponent(id, rec) == 0 || S_ReadSymbol(rec.packageId, package) == 0) continue;
        for (int32_t e = 1; e <= package.entryCount; ++e) {
            KEntryRecord entry;
            sum += L_ReadEntry(id, e, entry) + entry.x;
        }
    }
    pos = OM_GetFirst(DB_NetMap());
    while (const int32_t net = OM_SearchMask(DB_NetMap(), pos, 0, 0)) {
        const int32_t nodes = N_NodeMap(net);
        int32_t p = OM_GetFirst(nodes);
        while (const int32_t node = OM_SearchMask(nodes, p, 0, 0)) {
            KNodeRecord rec;
            sum += N_ReadNode(net, node, rec) + rec.layEntry;
        }
    }
    return sum;
}

void BM_Export(benchmark::State& state) {
    const int mode = int(state.range(0)), n = int(state.range(1));
    buildDesign(n);
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        if (mode == 0) {
            benchmark::DoNotOptimize(kernelPass());
        } else {
            oxl::main::AsciiRun run;
            oxl::main::NetlistExporter e(run);
            e.ProjectName = QStringLiteral("BENCH");
            int32_t status = -1;
            const QString file = g_dir.filePath(QStringLiteral("bench%1.out").arg(mode));
            if (mode == 2) e.WriteWireList(status, file);
            if (mode == 3) e.WriteScicardsNetlist(status, file);
            if (mode == 4) e.WriteOrcadNetlist(status, file);
            if (status != 0) state.SkipWithError("export failed");
        }
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(s);
        g_time[{mode, n}] = s;
    }
}

BENCHMARK(BM_Export)
    ->ArgsProduct({{0, 2, 3, 4}, {5000}})
    ->ArgsProduct({{0, 2, 3, 4}, {50000}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    const char* names[] = {"kernel pass", "", "wire list", "Scicards", "OrCad PCB II"};
    for (int n : {5000, 50000})
        for (int mode : {2, 3, 4})
            if (g_time.count({mode, n}) && g_time.count({0, n}))
                std::printf("N=%d %s: %.1f ms, kernel pass %.1f ms, ratio %.1f\n", n, names[mode],
                            g_time[{mode, n}] * 1e3, g_time[{0, n}] * 1e3,
                            g_time[{mode, n}] / g_time[{0, n}]);
    for (int mode : {2, 3, 4})
        if (g_time.count({mode, 5000}) && g_time.count({mode, 50000}))
            std::printf("%s 10N / N: %.2f (at most 11)\n", names[mode],
                        g_time[{mode, 50000}] / g_time[{mode, 5000}]);
    benchmark::Shutdown();
    DB_DiscardDataBase();
    return 0;
}
