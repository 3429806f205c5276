#include "mixsim/circuit/sim_preprocess.h"

#include "mixsim/hooks.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/os/memory.h"
#include "shared/family/hier_stack.h"
#include "shared/module_context.h"

namespace oxl::mixsim {

CircuitState& SimCircuit() {
    // The one engine of the process holds one flat circuit, as the kernel holds one circuit -100.
    static CircuitState state;  // oxl-globals: allowed (mirrors the engine's flat circuit)
    return state;
}

int32_t ShownCircuit(SimWindowApi& api) {
    const SimModule& m = api.module();
    if (m.CurHierId >= 1) return m.CurHierId;
    return m.UserHierId >= 1 ? m.UserHierId : DB_CurHier();
}

int32_t TopCircuit(SimWindowApi& api) {
    SimModule& m = api.module();
    const int32_t shown = ShownCircuit(api);
    if (m.CurHierName.trimmed().isEmpty())
        m.CurHierName = compat::fromAnsi(O_GetName(OM_Object(DB_HierarchyMap(), shown)));
    shared::ReadHierStack(m);
    // Without a descent the shown circuit is the top; else the oldest record names the circuit first
    // descended from (by the family's rule for names cut to 15 characters).
    if (m.HierStack.size() <= 1) return shown;
    const int32_t top = shared::FindStackHierarchy(m.HierStack.back());
    return top >= 1 ? top : 0;
}

int32_t BuildFlatCircuitFor(SimWindowApi& api) {
    const int32_t shown = ShownCircuit(api);
    const int32_t status =
        BuildFlatCircuit(SimCircuit().Flat, shown, TopCircuit(api), QStringLiteral("SPL0"));
    api.module().FlatCircuitValid = status == 0;
    if (status == 0) return 0;
    api.module().PreprocessDone = false;
    api.setStatusText(shared::Msg(api.context(), "Error in Circuit, Preprocess failed ...", "17392"));
    return 17392;
}

void StorePreprocessMessage(const std::string& text) {
    std::string& m = SimCircuit().PreprocessMessage;
    m = text.substr(0, 1024);
    m.resize(1024, ' ');
}

namespace {

bool preprocess(SimWindowApi& api) {
    CircuitState& cs = SimCircuit();
    StorePreprocessMessage({});
    cs.PreprocessResult = {};
    api.module().PreprocessDone = false;
    api.setStatusText(shared::Msg(api.context(), "Circuit Preprocess in progress, please wait ...", "17401"));
    // The flat circuit, its translation and the engine's circuit fill some 300 MB at 100,000 components.
    const os::LargeWork largeWork;
    if (BuildFlatCircuitFor(api) != 0) return false;
    const int32_t shown = ShownCircuit(api);
    const auto refuse = [&](const std::string& message) {
        StorePreprocessMessage(message);
        DB_SetCurHier(shown);
        mm::MM_SetHierarchy(shown, shown);
        api.setStatusText(shared::Msg(api.context(), "Error in Circuit, Preprocess failed ...", "17392"));
        return false;
    };
    const int32_t previous = DB_CurHier();
    if (DB_SetCurHier(cs.Flat.FlatCircuitId) == 0) return refuse("Errors: 1,no flat circuit,");
    mm::MM_SetHierarchy(cs.Flat.FlatCircuitId, previous);
    // The page waiting for its draw is drawn while the engine parses the circuit, the kernel showing the
    // user's circuit meanwhile; the engine is done with the kernel's flat circuit by then.
    const auto drawMeanwhile = [&] {
        DB_SetCurHier(previous);
        api.drawPendingPage();
        DB_SetCurHier(cs.Flat.FlatCircuitId);
    };
    std::string message;
    if (mm::MM_Preprocess(cs.PreprocessResult, message, 0, drawMeanwhile) == 0) return refuse(message);
    mm::MM_CreateMixSimNetMap();
    DB_SetCurHier(previous);
    mm::MM_SetHierarchy(shown, shown);
    message.clear();
    if (mm::MM_Preprocess(cs.PreprocessResult, message, 0, drawMeanwhile) == 0) return refuse(message);
    StorePreprocessMessage(message);
    api.module().PreprocessDone = true;
    api.setStatusText(shared::Msg(api.context(), "Preprocess completed", "17402"));
    return true;
}

}  // namespace

bool RunCircuitPreprocess(SimWindowApi& api) {
    const bool accepted = preprocess(api);
    // A page still waiting (the engine never got the circuit) is drawn before the result shows.
    api.drawPendingPage();
    return accepted;
}

void ReleaseSimCircuit() {
    // The flat hierarchy is the simulator's scratch: it leaves the design, so that no save keeps it.
    const int32_t map = DB_HierarchyMap();
    if (map != 0 && OM_Object(map, kFlatCircuitId) != 0) {
        const int32_t current = DB_CurHier();
        OM_Delete(map, kFlatCircuitId);
        if (current != kFlatCircuitId) DB_SetCurHier(current);
    }
    SimCircuit() = CircuitState{};
    // No flat circuit follows until the simulator starts again: the room kept for one goes too.
    K_ReleaseSpareRoom();
    // The C library keeps freed memory for the process; what the circuit held goes back to the system.
    os::ReturnFreedMemory();
}

QStringList PreprocessMessageRows(const std::string& message) {
    const QStringList fields =
        compat::fromAnsi(QByteArrayView(message.data(), qsizetype(message.size()))).split(u',');
    QStringList rows;
    for (qsizetype i = 0; i + 1 < fields.size(); ++i) rows << fields[i].trimmed();
    return rows;
}

}  // namespace oxl::mixsim
