// The generated kernel board the thermal benchmarks analyse: components on a square grid inside a square
// outline, each with its thermal record.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "oxlkrn/kernel.h"
#include "platform/engines/thermal/oxlthm2k.h"

namespace oxl::bench {

// A new design with a board of that many components on a square grid (4 mm pitch), each with a thermal record
// of 50 mW and, with traces, a trace to its right neighbour; the extent in design units (0 when it failed).
inline double thermalBoard(int components, bool traces) {
    using namespace oxl::thm;
    constexpr double kMm = 100000;  // design units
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
        if (traces && c % side != side - 1) {
            const int32_t t = T_CreateTrace(0, 1, 0);
            T_InsertRecord(t, -1, 1, T_CreateBendPoint(0, 0, x + int32_t(1.5 * kMm), y), 1, 25400);
            T_InsertRecord(t, -1, 1, T_CreateBendPoint(0, 0, x + int32_t(2.5 * kMm), y), 1, 25400);
        }
    }
    return extent;
}

// The board of that extent loaded into the engine and analysed, with the same number of cells (200 x 200)
// on every board so that only the component count differs.
inline bool analyseThermalBoard(double extent) {
    using namespace oxl::thm;
    TemperatureParams t;
    t.rasterSize = int32_t(std::ceil(extent / 200));
    THM_A_SetTemperatureParameters(t);
    return THM_A_Oxlen_LoadDataBase("") && THM_A_BoardShapeSet() && THM_A_AnalyseBoard();
}

}  // namespace oxl::bench
