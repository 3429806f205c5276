#pragma once
// The meeting point of the simulator's parts: the window (window/) calls the circuit preparation (circuit/),
// the analysis dialog (analysis/) and the design browser (browser/) through one table of hooks, and those
// parts reach back into the window through SimWindowApi. An empty hook means the part is not there: the
// window says
// "<item>: not yet available" on its status line and goes on.
#include <QString>
#include <cstdint>
#include <functional>

#include "mixsim/window/sim_module.h"
#include "o2ksim_export.h"

class QWidget;

namespace oxl::shared {
class ModuleContext;
}
namespace oxl::designinfo {
class DesignInfoHost;
}

namespace oxl::mixsim {

struct SimHooks;

// What the parts need of the simulator window (SIMMAIN implements it; tests may give a small fake).
class O2KSIM_EXPORT SimWindowApi {
public:
    virtual ~SimWindowApi();
    virtual SimModule& module() = 0;
    virtual shared::ModuleContext& context() = 0;
    virtual QWidget* widget() = 0;  // parent and centre of the parts' windows
    // The status line (staMessage) text.
    virtual void setStatusText(const QString& text) = 0;
    // Redraw mode 0 current, 1 centre, 2 page, 3 component; with a name, mode 3 asks nothing.
    virtual void redrawButtonClick(int mode, int32_t id = 0, const QString& name = QString()) = 0;
    // Flatten and preprocess the circuit again (the page change, "UP" and the Preprocess command).
    virtual bool runPreprocess() = 0;
    // The page's draw that the window's start left for the time the engine parses the preprocessed circuit
    // (it needs neither the engine nor the flat circuit); nothing when none waits.
    virtual void drawPendingPage() {}
    // The simulator's kernel error box.
    virtual void showSimKernelError(int32_t code, const QString& item) = 0;
    // Blocks or frees the window's input while a run passes messages through.
    virtual void setInputBlocked(bool blocked) = 0;
    // The analysis runs: M_Sim while a series runs, the test-point frames after each run, and the progress
    // band "B_Progress" (on: shown with "B_Position"/"B_View" hidden; off: those two back as their menu
    // checks say). percent < 0 clears the bar.
    virtual void setSimMenuEnabled(bool enabled) { (void)enabled; }
    // The analysis set-up window has gone (Cancel, a run, a close): the menu items and the page selector
    // that its opening took away come back.
    virtual void analysisWindowClosed() {}
    virtual void drawTestPointFrames() {}
    virtual void showProgressBand(bool on) { (void)on; }
    virtual void drawProgressBar(const QString& text, int percent) {
        (void)text;
        (void)percent;
    }
    // The window's hook table (the parts reach each other's services through it); nullptr: none.
    virtual const SimHooks* hookTable() const { return nullptr; }
    // The window as the design browsers' host (hierarchy stack, kernel errors, zoom on a component).
    virtual designinfo::DesignInfoHost& designInfoHost() = 0;
};

// Which pick the function tool hands to the analysis dialog (the kernel shared strings of the same names).
enum class AnalysisPick { DcSweep, MonteCarlo, ParamSweep };

struct SimHooks {
    // circuit/: flatten the user's circuit into the flat circuit; 0 on success, else a message code (17392).
    std::function<int32_t(SimWindowApi&)> BuildFlatCircuit;
    // circuit/: the preprocess with its result window SIMPREPROCES; true when the engine accepted the
    // circuit.
    std::function<bool(SimWindowApi&, bool showWindow)> Preprocess;
    // circuit/: the window closes: the flat circuit leaves the design and its lists are freed.
    std::function<void()> ReleaseFlatCircuit;
    // circuit/: function tool 0, option 0 (frmSimSetup) and option 1 (SIMVSED) on the picked component.
    std::function<void(SimWindowApi&)> ShowParameterSetup;
    std::function<void(SimWindowApi&)> ShowFunctionEditor;
    // analysis/: M_Sim opens frmSimAnalysis; a pick of the function tool while a pick flag is "1".
    std::function<void(SimWindowApi&)> ShowAnalysisWindow;
    std::function<void(SimWindowApi&, AnalysisPick)> AnalysisPicked;
    std::function<void(SimWindowApi&)> CloseAnalysisWindow;
    // browser/: M_General opens SchInfo (created once, modeless); the window closes it at unload.
    std::function<void(SimWindowApi&)> ShowDesignInfo;
    std::function<void(SimWindowApi&)> CloseDesignInfo;
    // circuit/: what a run of the analyses needs of the flat circuit: the work files copied onto it, and
    // the flat components made from components of a hierarchy (false when one is not found).
    std::function<void(SimWindowApi&)> WriteSimWorkFiles;
    std::function<bool(SimWindowApi&, int32_t comp1, int32_t comp2, int32_t hierarchy, bool wantComp2,
                       int32_t& flat1, int32_t& flat2)>
        FindFlatComponent;
};

// Fills the table with every part that is built in; each part installs its own hooks.
O2KSIM_EXPORT void InstallSimHooks(SimHooks& hooks);
void InstallCircuitHooks(SimHooks& hooks);
void InstallAnalysisHooks(SimHooks& hooks);
void InstallBrowserHooks(SimHooks& hooks);

}  // namespace oxl::mixsim
