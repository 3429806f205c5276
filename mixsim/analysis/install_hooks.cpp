/*
 * Connects the simulator window to the analysis set-up window through three callbacks stored in a
 * hook table: one shows the window, one passes on a component picked in the circuit, one unloads
 * the window. A pick travels from the simulator window's probe record to the engine and back into
 * the form's records, and the form then redraws its rows from those.
 */
#include <cstring>

#include "mixsim/analysis/frmSimAnalysis.h"
#include "mixsim/hooks.h"
#include "oxlkrn/kernel.h"
#include "platform/forms/registry.h"
#include "shared/module_context.h"

namespace oxl::mixsim {

namespace {

// Sets system table 18 to 1. The table is reached through a byte pointer, so the 32-bit value is
// copied in; a null table is skipped.
void markChanged() {
    if (uint8_t* table = E_SysTable(18)) {
        const int32_t one = 1;
        std::memcpy(table, &one, sizeof one);
    }
}

// The function tool's pick while a pick flag is "1": the engine records the component, the page shows it.
void analysisPicked(SimWindowApi& window, AnalysisPick pick) {
    // A pick can arrive with the window closed; it is then opened, so the records below have an
    // owner.
    frmSimAnalysis* f = FindAnalysisWindow(window);
    if (!f) f = &ShowAnalysisWindow(window);
    AnalysisRecords& r = f->records;
    const mm::ProbeRecord& probe = window.module().ProbeRecord;
    switch (pick) {
        case AnalysisPick::DcSweep:
            mm::MM_DCSimSelectComp(probe);
            mm::MM_DCSim_GetValue(r.DCSim);
            // With component 2 in use the pick waits for "Fill Comp(1)" or "Fill Comp(2)".
            if (f->CurrentPage == 3 && f->ogrdAnalysis->CellChecked(1, 8)) return;
            markChanged();
            r.DCSim.comp1 = r.DCSim.pickedComp;
            f->DCLoadValue();
            break;
        case AnalysisPick::MonteCarlo:
            mm::MM_MCSelectComp(probe);
            mm::MM_MonteCarlo_GetValue(r.MonteCarlo);
            if (f->CurrentPage == 5 && f->ogrdAnalysis->CellChecked(1, 6)) return;
            r.MonteCarlo.comp1 = r.MonteCarlo.pickedComp;
            // comp1 has to reach the engine before the parameter text is fetched; the record is
            // then read back so the page shows the engine's values.
            mm::MM_MonteCarlo_SetValue(r.MonteCarlo);
            MCGetCompParam(r.MCCompParamText, 0);
            mm::MM_MonteCarlo_GetValue(r.MonteCarlo);
            f->LoadSingleMonParam();
            break;
        case AnalysisPick::ParamSweep:
            mm::MM_ParamAnalysisSelectComp(probe);
            mm::MM_ParamAnalysis_GetValue(r.ParamAnalysis);
            f->ParameterLoadValue();
            break;
    }
}

}  // namespace

void InstallAnalysisHooks(SimHooks& hooks) {
    hooks.ShowAnalysisWindow = [](SimWindowApi& window) { ShowAnalysisWindow(window); };
    hooks.AnalysisPicked = analysisPicked;
    hooks.CloseAnalysisWindow = [](SimWindowApi& window) {
        if (frmSimAnalysis* f = FindAnalysisWindow(window)) window.context().forms().unload(*f);
    };
}

}  // namespace oxl::mixsim
