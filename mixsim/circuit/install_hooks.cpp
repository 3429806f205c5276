#include "mixsim/circuit/SIMPREPROCES.h"
#include "mixsim/circuit/SIMVSED.h"
#include "mixsim/circuit/frmSimSetup.h"
#include "mixsim/circuit/sim_preprocess.h"
#include "mixsim/hooks.h"
#include "mixsim/window/sim_settings.h"
#include "platform/forms/registry.h"
#include "shared/modal.h"

namespace oxl::mixsim {

void InstallCircuitHooks(SimHooks& hooks) {
    hooks.BuildFlatCircuit = [](SimWindowApi& api) { return BuildFlatCircuitFor(api); };
    hooks.ReleaseFlatCircuit = [] { ReleaseSimCircuit(); };
    hooks.Preprocess = [](SimWindowApi& api, bool showWindow) {
        if (!showWindow) return RunCircuitPreprocess(api);
        shared::ModuleContext& ctx = api.context();
        // Only a new load preprocesses: a window still open is placed and shown again with what it shows.
        SIMPREPROCES& form = ctx.forms().load<SIMPREPROCES>(ctx, api);
        const bool accepted = form.accepted();
        // Placed before it shows, so that it never stands over the view's middle first; above the main
        // program's window too, which it may overlap.
        CenterFormLowered(form.widget(), *api.widget());
        shared::ShowModeless(ctx, form, api.widget(), true);
        return accepted;
    };
    hooks.ShowParameterSetup = [](SimWindowApi& api) { ShowParameterSetup(api); };
    hooks.ShowFunctionEditor = [](SimWindowApi& api) { ShowFunctionEditor(api); };
}

}  // namespace oxl::mixsim
