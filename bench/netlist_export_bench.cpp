// The wire-list, Scicards and OrCad PCB II exports of generated designs of N and 10N components (four to
// sixteen pins each, a few 256-pin packages, nets of two to ten pins, some pins left open), each timed
// against a kernel pass that reads every component, entry and node once without formatting: the least
// any export must do (the exports also sort, format and write). Lines: each export over the pass at 10N,
// and each export's growth from N to 10N (both designs in one database, as two circuits, timed in the same
// rounds; linear: about 10, at most 11).

#include <QCoreApplication>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>

#include "bench/bench_run.h"
#include "main/exchange/netlist_export.h"
#include "oxlkrn/kernel.h"

namespace {

QTemporaryDir g_dir;
const int counts[] = {4, 8, 16, 6, 14, 256};
int32_t g_package[6], g_part[6];

// One package (and schematic symbol) per pin count, one part each; components take them in turn.
void makeLibrary() {
    for (int k = 0; k < 6; ++k) {
        const std::string name = "P" + std::to_string(counts[k]);
        g_package[k] = S_CreateSymbol(0, name.c_str());
        for (int e = 1; e <= counts[k]; ++e) S_InsertEntry(g_package[k], e, e * 254000, 0);
        g_part[k] =
            D_CreateDevice(0, ("PART" + std::to_string(counts[k])).c_str(), "U", (name + " part").c_str());
        D_AddGroup(g_part[k], "A", name.c_str());
        for (int e = 1; e <= counts[k]; ++e)
            D_AddPin(D_GroupPinArray(g_part[k], 1), e, std::to_string(e).c_str());
    }
}

// n components in the current circuit.
void buildDesign(int n) {
    int32_t net = 0;
    int size = 2, inNet = 0, pinNo = 0;
    for (int i = 1; i <= n; ++i) {
        // A 256-pin package every 1000 components, the others in turn.
        const int k = i % 1000 == 0 ? 5 : i % 5;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
        // GCC 12 falsely reports the string copies it inlines here (a known false positive).
        const std::string name = "U" + std::to_string(i);
#pragma GCC diagnostic pop
        const int32_t lay = L_CreateComponent(0, name.c_str(), 1, g_part[k], g_package[k], 1, 0, 0, 0);
        const int32_t sch =
            C_CreateComponent(0, (name + "/1").c_str(), 1, g_part[k], g_package[k], 1, 0, 0, 0);
        C_ChangeCompPackInfo(sch, lay, 1);
        L_AddSchCompId(lay, sch);
        for (int e = 1; e <= counts[k]; ++e) {
            if (++pinNo % 8 == 0) continue;  // an open pin
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
            // GCC 12 falsely reports the string copies it inlines here (a known false positive).
            if (inNet == 0) net = N_CreateNet(0, 7, ("N" + std::to_string(pinNo)).c_str());
#pragma GCC diagnostic pop
            N_CreateNode(net, 0, sch, e, lay, e);
            if (++inNet == size) {
                inNet = 0;
                size = size == 10 ? 2 : size + 1;
            }
        }
    }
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

// One export (mode 2 wire list, 3 Scicards, 4 OrCad PCB II) of the current circuit, or (mode 0) the pass.
double run(int mode, bool& failed) {
    return oxl::bench::secondsOf([&] {
        if (mode == 0) {
            benchmark::DoNotOptimize(kernelPass());
            return;
        }
        oxl::main::AsciiRun run;
        oxl::main::NetlistExporter e(run);
        e.ProjectName = QStringLiteral("BENCH");
        int32_t status = -1;
        const QString file = g_dir.filePath(QStringLiteral("bench%1.out").arg(mode));
        if (mode == 2) e.WriteWireList(status, file);
        if (mode == 3) e.WriteScicardsNetlist(status, file);
        if (mode == 4) e.WriteOrcadNetlist(status, file);
        failed |= status != 0;
    });
}

}  // namespace

int main(int argc, char** argv) {
    using namespace oxl::bench;
    QCoreApplication app(argc, argv);
    std::string circuit = "MAINHIER", page = "MAINPAGE";
    DB_CreateDataBase("BENCH", circuit, page);
    DB_SetCurHier(OM_FindName(DB_HierarchyMap(), "MAINHIER"));
    DB_SetCurPage(OM_FindName(DB_PageMap(), "MAINPAGE"));
    const int32_t small = DB_CurHier();
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
    // GCC 12 falsely reports the string copies it inlines here (a known false positive).
    makeLibrary();
#pragma GCC diagnostic pop
    buildDesign(5000);
    DB_CreateHierarchy(0, "LARGE");
    const int32_t large = OM_FindName(DB_HierarchyMap(), "LARGE");
    DB_SetCurHier(large);
    DB_SetCurPage(DB_CreatePage(0, "LARGEPAGE"));
    buildDesign(50000);
    bool failed = false;
    const char* names[] = {"kernel pass", "", "wire list", "Scicards", "OrCad PCB II"};
    auto in = [&](int32_t circuitId, int mode) {
        return [&, circuitId, mode] {
            DB_SetCurHier(circuitId);
            return run(mode, failed);
        };
    };
    for (int mode : {2, 3, 4}) {
        const std::string name = names[mode];
        compareRounds(name + " export / kernel pass, 50k components", in(large, mode), in(large, 0), 0, 5);
        growthRounds(name + " export 50k / 5k components", in(small, mode), in(large, mode), 11, 5);
    }
    DB_DiscardDataBase();
    if (failed) std::printf("an export failed\n");
    (void)argc, (void)argv;
    return failed ? 1 : 0;
}
