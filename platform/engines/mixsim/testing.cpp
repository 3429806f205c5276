/*
 * Builds a small circuit in the kernel database twice, as the drawn circuit 1 and as the flat
 * circuit -100, and points the engine at the flat one. The first pass records the ids the kernel
 * chose, and the second asks for the same ids, so the tables given to the engine map each id to
 * itself. The lookups and the Monte Carlo set-up read those records, so buildDesign has to run
 * first.
 */
#include "platform/engines/mixsim/testing.h"

#include <map>

#include "oxlkrn/kernel.h"
#include "platform/engines/mixsim/oxlsim.h"

namespace oxl::mm::testing {

namespace {

// Name to id for the latest design; shared by both passes and by the lookups below.
std::map<std::string, int32_t> g_nets, g_components;

bool writeWork(int32_t object, const std::string& text) {
    const int32_t file = FO_CreateFile(object, 0, "MIXSIM_WORK");
    return file > 0 && FO_Write(object, file, text.data(), int32_t(text.size())) == int32_t(text.size());
}

// Components and nets of one circuit, with the given ids (0: the kernel's choice, written back).
bool buildCircuit(const std::vector<Part>& parts, const std::vector<int32_t>& symbols, bool storeValues) {
    // Parts stand 20 to a row, 254000 apart: part 0 is at (254000, 254000), part 20 starts the
    // next row at (254000, 508000).
    for (size_t i = 0; i < parts.size(); ++i) {
        const Part& p = parts[i];
        const int32_t want = g_components.count(p.name) ? g_components[p.name] : 0;
        const int32_t id = C_CreateComponent(want, p.name.c_str(), 1, 0, symbols[i], 1,
                                             254000 * int32_t(i % 20 + 1), 254000 * int32_t(i / 20 + 1), 0);
        if (!id) return false;
        g_components[p.name] = id;
        if (storeValues && !p.values.empty()) {
            // For a 1k resistor of function -1 the text is "OXMMW 1", "FUNC=-1" and "P.R=1k", one
            // per line.
            std::string text = "OXMMW 1\nFUNC=" + std::to_string(p.function) + "\n";
            for (const auto& [name, value] : p.values) text += "P." + name + "=" + value + "\n";
            if (!writeWork(OM_Object(DB_SchCompMap(), id), text)) return false;
        }
    }
    for (const Part& p : parts)
        for (size_t e = 0; e < p.pins.size(); ++e) {
            const std::string& netName = p.pins[e].second;
            if (netName.empty()) continue;
            // A net is made at its first pin and found by name for the later ones.
            int32_t net = OM_FindName(DB_NetMap(), netName.c_str());
            if (!net) {
                const int32_t want = g_nets.count(netName) ? g_nets[netName] : 0;
                net = N_CreateNet(want, 0, netName.c_str());
                if (!net) return false;
                g_nets[netName] = net;
            }
            // Pin e is entry e + 1, matching the numbering buildDesign gives the symbol.
            if (!N_CreateNode(net, 0, g_components[p.name], int32_t(e + 1), 0, 0)) return false;
        }
    return true;
}

}  // namespace

bool buildDesign(const std::vector<Part>& parts) {
    // Ids left from an earlier design would otherwise be requested for this one.
    g_nets.clear();
    g_components.clear();
    std::string circuit = "MAIN", page = "PAGE1";
    if (!DB_CreateDataBase("MixedModeTest", circuit, page)) return false;
    std::vector<int32_t> symbols;
    for (const Part& p : parts) {
        const int32_t sym = S_CreateSymbol(0, ("SYM_" + p.name).c_str());
        if (!sym || !S_ChangeSimCode(sym, p.function)) return false;
        for (size_t e = 0; e < p.pins.size(); ++e)
            if (!S_InsertEntry(sym, int32_t(e + 1), int32_t(e) * 25400, 0) ||
                !S_ChangeEntrySimName(sym, int32_t(e + 1), p.pins[e].first.c_str()))
                return false;
        symbols.push_back(sym);
    }
    if (!buildCircuit(parts, symbols, true)) return false;
    if (!DB_CreateHierarchy(-100, "$$MM_FLAT_CIRCUIT$$") || !DB_SetCurHier(-100)) return false;
    if (!DB_CreatePage(1, "PAGE1") || !DB_SetCurPage(1) || !buildCircuit(parts, symbols, false)) return false;
    // Back to the drawn circuit before the engine restarts, since it is to be initialised on
    // circuit 1.
    DB_SetCurHier(1);
    DB_SetCurPage(1);
    MM_Exit();
    MM_Init();
    int32_t maxComp = 0, maxNet = 0;
    for (const auto& [name, id] : g_components) maxComp = std::max(maxComp, id);
    for (const auto& [name, id] : g_nets) maxNet = std::max(maxNet, id);
    // One above the highest id, because the ids themselves serve as indexes: with ids up to 3 the
    // size is 4.
    MM_PutFlatCompNetNumber(maxComp + 1, maxNet + 1);
    for (const auto& [name, id] : g_components) MM_PutFlatCompInfo({id, 1, id}, id);
    for (const auto& [name, id] : g_nets) MM_PutFlatNetInfo({id, 1, id, 0, 0}, id);
    MM_SetHierarchy(-100, 1);
    return true;
}

int32_t netId(const std::string& name) {
    // Asking count first keeps operator[] from adding an entry for an unknown name.
    return g_nets.count(name) ? g_nets[name] : 0;
}
int32_t componentId(const std::string& name) {
    return g_components.count(name) ? g_components[name] : 0;
}

void setMonteCarlo(const std::string& component, int tolerance, int samples, int measure) {
    MonteCarlo mc;
    // Read first, so that fields not set here keep the engine's values.
    MM_MonteCarlo_GetValue(mc);
    mc.comp1 = componentId(component);
    mc.paramIndex1 = 0;
    mc.tolerance1 = tolerance;
    mc.samples1 = samples;
    if (measure >= 0) mc.outputMeasure = measure;
    MM_MonteCarlo_SetValue(mc);
}

}  // namespace oxl::mm::testing
