#pragma once
// One analysis run from the set-up to the results: the statements of the chosen analysis, the engine's
// command lines, the netlist "OXSPICE.CIR" in the work folder, the console run, the import (waveforms to
// the viewer, text to the text viewer, operating-point values to the result marks). A run that failed
// brings nothing of an earlier run back: its result files are deleted first and no marks get values.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

#include "o2kspced_export.h"
#include "shared/spicedata/handoff.h"
#include "shared/spicedata/records.h"
#include "shared/spicedata/results.h"
#include "shared/spicedata/run.h"
#include "spice/data/module.h"

namespace oxl::spice {

// The analysis set-up of the current circuit as the analysis dialog holds it.
struct AnalysisSetup {
    spicedata::AcAnalysis Ac;
    spicedata::DcAnalysis Dc;
    spicedata::DistoAnalysis Disto;
    spicedata::NoiseAnalysis Noise;
    spicedata::PoleZeroAnalysis Pz;
    spicedata::SensAnalysis Sens;
    spicedata::TfAnalysis Tf;
    spicedata::TranAnalysis Tran;
    int32_t CurrentAnalysis = 0;  // 1..9; 10 the Fourier page
    bool AllAnalysesPage = false;
    int32_t OpPointsChoice = 0;  // 0 "As Marked", 1 "All Points"
};
// Reads every analysis record of the current circuit (a missing one keeps its defaults).
O2KSPCED_EXPORT void ReadAnalysisSetup(AnalysisSetup& setup);

// The values a run carries between the set-up, the netlist writer, the console and the import.
struct AnalysisRunState {
    bool CircuitSourced = false;
    bool RunRequested = false;
    bool MeasuredTranRun = false;
    QString MeasureSaveCommand;
    QString LastTempCommand;              // the temperature line last sent while the dialog lives
    int32_t EventDataAsLogic = 0;         // event data to the viewer as logic waveforms
    spicedata::TranAnalysis MeasureTran;  // the measure dialog's transient settings
    QStringList EngineCommands;
    QString RunTitle;
    // The analysis of the page shown or of the run last started (1..9, 10 the Fourier page): a raw file
    // that the console exports goes to the viewer as that analysis.
    int32_t CurrentAnalysis = 0;
    int32_t ImportKind = 0, ShowStandardOutput = 0, ResultsAnalysis = 0, WantPrintLines = 0,
            WantPlotLines = 0, UseDesignNames = 0, ComplexValueKinds = 0;
};
// The module's run state (one per process, as the module's variables).
O2KSPCED_EXPORT AnalysisRunState& RunState(SpiceModule& m);

// The console's side of a run beyond the lines: did the last run fail or stop, and is it still busy with
// one (its lines, their results being handed over, or a raw file it exports)?
class ConsoleRunner : public spicedata::EngineRunner {
public:
    virtual bool lastRunFailed() const = 0;
    virtual bool lastRunStopped() const = 0;
    virtual bool busy() const { return false; }

protected:
    ~ConsoleRunner() = default;
};

struct AnalysisRunServices {
    QString DesignName;
    ConsoleRunner* console = nullptr;
    spicedata::RunLineSink* statusList = nullptr;
    spicedata::RunLineSink* messageList = nullptr;
    std::function<void(int32_t code, const QString& text)> kernelError;
    std::function<void(const QString& text)> statusText;
    // The localised text of a message (English text and number); the English text without it.
    std::function<QString(const char* english, const char* number)> message;
    std::function<void(const QString& text)> messageBox;
    std::function<void(bool enabled)> setEditorEnabled;
    std::function<void()> beep;
    std::function<bool(bool claim)> setDiagramBusy;
    spicedata::ViewerPort viewer;
    spicedata::SignalOptions signalOptions;  // names of nets and components, hierarchy path
    bool LogicWaveform = false;
    // Draws the marks after an operating point (the values are in spicedata::ResultMarkList()).
    std::function<void()> redrawMarks;
};

enum class RunOutcome { NotRun, Done, Failed };

// Runs setup.CurrentAnalysis.
O2KSPCED_EXPORT RunOutcome RunAnalysis(AnalysisSetup& setup, AnalysisRunState& state,
                                       const AnalysisRunServices& services);
// The measure dialog's operating point: the netlist (unless sourced), the ticked device quantities of
// `saveCommand` and "op". The values of this run only go into `values` (the results table of the user's
// own last run, which the marks show, stays as it was); the old result files are deleted first, so a run
// that failed leaves `values` empty.
O2KSPCED_EXPORT RunOutcome RunMeasuredOperatingPoint(AnalysisRunState& state,
                                                     const AnalysisRunServices& services,
                                                     const QString& saveCommand,
                                                     std::vector<spicedata::ResultEntry>& values);
// The transient run the measure dialog asked for: `state.MeasureTran` saving `state.MeasureSaveCommand`,
// to the waveform viewer under the engine's names. Runs only when `state.RunRequested` is set.
O2KSPCED_EXPORT RunOutcome RunMeasuredTransient(AnalysisRunState& state, const AnalysisRunServices& services);

// The Run button: every ticked analysis of the all-analyses page in tree order (ticked: TRAN, AC, DC,
// DISTO, OP, NOISE, SENS, TF, PZ as in `ticks`), or the current one. A stopped run ends the series.
O2KSPCED_EXPORT void RunAnalysesOfDialog(AnalysisSetup& setup, AnalysisRunState& state,
                                         const AnalysisRunServices& services, const bool (&ticks)[9]);

}  // namespace oxl::spice
