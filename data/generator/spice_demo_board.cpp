// Each flat circuit of the sample SPICE project gets a board: its resistors, capacitors, diode and transistor
// as the sample library's parts in a row, pin 1 of each on the left. The sources are bench supplies, drawn
// and simulated but not placed, as on the sample board; SUBTEST holds only sub-sheet and sub-circuit blocks
// and gets none. The schematic components keep no part of their own: the simulators take their values and
// models from the components as they are.
//
// Board positions in half grid steps (1.27 mm).
#include "data/generator/spice_demo_board.h"

#include <string>
#include <vector>

#include "data/generator/board_kit.h"
#include "oxlkrn/kernel.h"

namespace oxl::data {

namespace {

constexpr int32_t kStep = 127000;  // half of 0.1 inch

struct OnBoard {
    const char* name;
    const char* part;
    const char* package;
    std::vector<int32_t> pads;  // by symbol pin
};

struct CircuitBoard {
    const char* circuit;
    std::vector<OnBoard> parts;
};

const std::vector<CircuitBoard>& boards() {
    static const std::vector<CircuitBoard> all = {
        {"MAINHIER", {{"R1", "R1K", "0805", {1, 2}}, {"C1", "C1U", "0805", {1, 2}}}},
        {"RECTIFIER", {{"D1", "1N4148", "0805", {1, 2}}, {"R1", "R1K", "0805", {1, 2}}}},
        {"AMPLIFIER",
         {{"R1", "R47K", "0805", {1, 2}},
          {"R2", "R10K", "0805", {1, 2}},
          {"Q1", "BC547", "TO92", {1, 2, 3}},
          {"RC", "R4K7", "0805", {1, 2}},
          {"RE", "R1K", "0805", {1, 2}}}},
        {"DIVIDER", {{"RA", "R1K", "0805", {1, 2}}, {"RB", "R1K", "0805", {1, 2}}}},
    };
    return all;
}

}  // namespace

bool nameSpiceDemoPins(QString& error) {
    int32_t pos = OM_GetFirst(DB_SymbMap());
    while (const int32_t symbol = OM_SearchMask(DB_SymbMap(), pos, 0, 0)) {
        KEntryRecord e;
        for (int32_t k = 1; S_ReadEntry(symbol, k, e) != 0; ++k) {
            if (e.attrText && *e.attrText) continue;
            const std::string text = e.simName && *e.simName ? std::string(e.simName) : std::to_string(k);
            if (S_ChangeEntryAttrib(symbol, k, text.c_str(), 0) == 0) {
                error =
                    QStringLiteral("pin text of symbol ") + QString::fromLatin1(O_GetName(S_Symbol(symbol)));
                return false;
            }
        }
    }
    return true;
}

bool placeSpiceDemoBoards(const QString& libraries, QString& error) {
    putBoardLayers();
    SampleLibraries lib(libraries);
    const int32_t current = DB_CurHier();
    bool ok = true;
    for (const CircuitBoard& board : boards()) {
        const int32_t circuit = OM_FindName(DB_HierarchyMap(), board.circuit);
        if (circuit <= 0 || DB_SetCurHier(circuit) == 0) {
            error = QStringLiteral("no circuit ") + QLatin1String(board.circuit);
            ok = false;
            break;
        }
        // Parts 4 steps apart on a line 4 steps above the board's lower edge, 4 steps of board round them.
        const int32_t count = static_cast<int32_t>(board.parts.size());
        for (int32_t i = 0; i < count && ok; ++i) {
            const OnBoard& p = board.parts[static_cast<size_t>(i)];
            const int32_t schematic = OM_FindName(DB_SchCompMap(), p.name);
            if (placeOnBoard(schematic, p.name, lib.part(p.part), lib.package(p.package), p.pads,
                             (4 + 4 * i) * kStep, 4 * kStep, 0) == 0) {
                error =
                    QLatin1String(board.circuit) + QStringLiteral(": cannot place ") + QLatin1String(p.name);
                ok = false;
            }
        }
        if (ok && !boardOutline((4 + 4 * count) * kStep, 8 * kStep)) {
            error = QLatin1String(board.circuit) + QStringLiteral(": board outline");
            ok = false;
        }
    }
    DB_SetCurHier(current);
    return ok;
}

}  // namespace oxl::data
