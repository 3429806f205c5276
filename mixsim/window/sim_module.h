#pragma once
// The module-wide values of the mixed-mode simulator that its window, the circuit preparation, the analyses
// and the browser share: the family's design context, view settings, kernel tables, hierarchy stack and pick
// records (FamilyModule, shared with the SPICE editor) and the simulator's own run state. One SimModule lives
// as long as the module's class; the window owns it.
#include <QString>
#include <cstdint>
#include <vector>

#include "o2ksim_export.h"
#include "platform/engines/mixsim/oxlsim.h"
#include "platform/engines/mixsim/sfl.h"
#include "shared/family/family_module.h"

namespace oxl::mixsim {

struct SimModule : shared::FamilyModule {
    // Run state shared by the window and the analysis dialog.
    bool AnalysesRunning = false;     // an analysis series (or a preprocess) is running
    bool AnalysisWindowOpen = false;  // frmSimAnalysis is loaded
    bool PreprocessDone = false;      // the last preprocess of the flat circuit succeeded
    bool FlatCircuitValid = false;    // the last flat build succeeded

    // The component the function tool picked and the record the engine's select operations take.
    int32_t cpDCid = 0;
    oxl::mm::ProbeRecord ProbeRecord{};
    QString PickedSymbolName;  // at most 15 characters, trimmed
    int32_t PickedSimFunction = 0;

    // The symbol the simulation-function editor and the parameter window work on.
    int32_t SimSymbolId = 0;
    int32_t SimSymbolBackupId = 0;
    QString SimSymbolName;
    int32_t SimFunctionNumber = 0;
    int32_t SimParamCount = 0;

    // The functions of the simulation-function libraries of the library folder, sorted by number; element
    // 0 is an empty placeholder. The window's refresh reads them again; the function editor and its
    // chooser list and look up functions here.
    std::vector<mm::SimFunctionInfo> SimFunctionInfo{mm::SimFunctionInfo{}};

    // What the symbol simulation editor's entry labels are drawn with: the text size row added to each
    // lookup, and the unit factors (inches, millimetres) of a millimetre.
    int32_t CurrentTextSizeIndex = 0;
    double UnitFactors[2] = {1 / 25.4, 1.0};

    // The user's circuit and the simulator's flat circuit (-100) in the kernel.
    int32_t UserHierId = 0;
    int32_t FlatHierId = -100;

    // Outcome of the analysis runs; the window's test points read them and clears them together.
    bool ResultsPresent = false;
    bool BiasPointDone = false, TransientDone = false, SweepDone = false, ACSweepDone = false,
         MonteCarloDone = false, SensitivityDone = false, FourierDone = false;
};

}  // namespace oxl::mixsim
