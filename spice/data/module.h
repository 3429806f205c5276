#pragma once
// The module-wide values of the SPICE editor: the family's design context, view settings, kernel tables,
// hierarchy stack and pick records (shared with the simulator) and the editor's own state. One SpiceModule
// lives as long as the module's class.
#include "o2kspced_export.h"
#include "shared/family/family_module.h"
#include "shared/spicedata/data_state.h"
#include "shared/spicedata/spice_tag.h"

namespace oxl::spice {

using shared::EditorViewSettings;
using shared::HierStackEntry;
using shared::KernelTables;
using shared::ShowStatusMessage;

struct AnalysisRunState;

struct SpiceModule : shared::FamilyModule {
    // the analysis runs: the run state and the temperature list, kept between runs
    std::shared_ptr<AnalysisRunState> AnalysisRun;
    std::vector<double> Temperatures;
    // editor state
    // the circuit at the top of the hierarchy stack, which runs simulate (0: the current circuit, also when
    // the stack does not hold; set by the preprocessing report)
    int32_t NominalHier = 0;
    bool DialogOpening = false;
    int TextSizeIndex = 1;
    int32_t PickState = 0;
    bool RedrawCancelled = false;
    bool PrintPreviewOpen = false;
    int32_t ExtraDrawMode = 0;
    int32_t GridMode = 0;
    int32_t MeasureOrigin = 0;
    std::array<KPoint, 4> RefPoints{};
    std::array<bool, 4> RefPointShown{};
    bool Busy = false;  // an operation runs: closing is refused
    // the data layer's state (profiles, folders, ground net, marks, imported results), bound by the
    // module class while it lives
    spicedata::SpiceDataState Data;
};

}  // namespace oxl::spice
