/*
 * Ties the sample symbols to the simulator through one constant table, which maps a symbol name to
 * a function number and an ordered list of pin names. One function looks a symbol up there and
 * passes the number and names to the kernel. The other does not read the table: it writes two
 * parameter entries into a fresh library file, with a temporary database open around the writes.
 */
#include "data/generator/sim_data.h"

#include <filesystem>
#include <map>
#include <vector>

#include "oxlkrn/kernel.h"
#include "platform/engines/mixsim/params.h"

namespace oxl::data {

namespace {

struct SimulationEntry {
    int32_t function;
    std::vector<const char*> pins;  // in the symbol's entry order
};

// Built on the first call and constant afterwards, so iterators into it stay valid. Names must
// match exactly, including case.
const std::map<std::string, SimulationEntry>& table() {
    static const std::map<std::string, SimulationEntry> t = {
        {"RES", {-1, {"A", "B"}}},
        {"CAP", {-2, {"A", "B"}}},
        {"IND", {-3, {"A", "B"}}},
        {"VSRC", {-10, {"P", "N"}}},
        {"SINESRC", {-11, {"P", "N"}}},
        {"ISRC", {-12, {"P", "N"}}},
        {"DIODE", {-20, {"A", "K"}}},
        {"NPN", {-21, {"C", "B", "E"}}},
        {"PNP", {-22, {"C", "B", "E"}}},
        {"OPAMP", {-30, {"IN+", "IN-", "OUT"}}},
        {"BUF", {1, {"A", "Y"}}},
        {"INV", {2, {"A", "Y"}}},
        {"AND2", {3, {"A", "B", "Y"}}},
        {"NAND2", {4, {"A", "B", "Y"}}},
        {"DFF", {10, {"D", "CLK", "SET", "RESET", "Q", "QN"}}},
        {"TFF", {12, {"T", "CLK", "SET", "RESET", "Q", "QN"}}},
        {"CLOCK", {20, {"Y"}}},
        {"LOGIC1", {21, {"Y"}}},
    };
    return t;
}

}  // namespace

bool applySimulationFunction(int32_t symbol, const std::string& symbolName) {
    auto it = table().find(symbolName);
    if (it == table().end()) return true;
    if (!S_ChangeSimCode(symbol, it->second.function)) return false;
    // Kernel entries count from 1 and the list from 0: for "NPN", entry 1 gets "C", 2 gets "B" and
    // 3 gets "E". Reordering a list would therefore rename the wrong pins.
    for (size_t i = 0; i < it->second.pins.size(); ++i)
        if (!S_ChangeEntrySimName(symbol, int32_t(i + 1), it->second.pins[i])) return false;
    return true;
}

bool writeSampleParameterLibrary(const std::string& folder, std::string& error) {
    const std::filesystem::path library = std::filesystem::path(folder) / "SAMPLE.MPARAM";
    std::filesystem::remove(library);
    std::string circuit = "MAINHIER", page = "MAINPAGE";
    if (!DB_CreateDataBase("SAMPLES", circuit, page)) {
        error = "cannot create a database";
        return false;
    }
    // The numbers -1 and 3 repeat the table's functions for "RES" and "AND2", so change both
    // places together. The second entry is tried only if the first succeeded.
    const bool done = mm::writeMparamEntry(library, -1, "1K", {{"R", "1k"}}, "Resistor 1 kOhm", "RES") &&
                      mm::writeMparamEntry(library, 3, "FAST",
                                           {{"FAMILY", "CMOS3V3"},
                                            {"TPLH", "2n"},
                                            {"TPHL", "2n"},
                                            {"CIN", "3p"},
                                            {"VIL", "1"},
                                            {"VIH", "2.3"},
                                            {"VOL", "0"},
                                            {"VOH", "3.3"}},
                                           "Fast 3.3 V AND gate", "AND2");
    // The result is kept in done so that the database is discarded after a failed write too.
    DB_DiscardDataBase();
    if (!done) error = "cannot write " + library.string();
    return done;
}

}  // namespace oxl::data
