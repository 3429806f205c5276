/*
 * Runs the analyses chosen in the mask one after another on the flat circuit and passes their
 * results to the viewers. RunAnalyses notes the current hierarchy, has the engine preprocess the
 * flat one, calls the runners in bit order and puts the hierarchy back at the end. A runner calls
 * the engine and records the outcome in a module flag. The transient and the sweeps leave result
 * counts and a set name in members, from which ShowAnalysisDiagram builds the waveform set; Monte
 * Carlo, sensitivity and Fourier show the engine's text output through ViewFile.
 */
#include "mixsim/analysis/analysis_run.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "mixsim/hooks.h"
#include "oxlkrn/kernel.h"
#include "platform/com/module.h"
#include "platform/compat/codec.h"
#include "platform/compat/safefile.h"
#include "platform/shr/waveform.h"
#include "platform/ui/interaction.h"
#include "shared/module_context.h"
#include "shared/services/module_state.h"

namespace oxl::mixsim {

namespace {

constexpr int kExclamation = 48;
// The engine's text output is only tried here, the text viewer reads it.
constexpr qint64 kMaxViewedFileBytes = qint64(1) << 30;
// The exclamation value with the system-modal bit added: 48 + 4096 = 4144.
constexpr int kSystemModalExclamation = 4144;
const char* const kWaveformViewer = "O2KDIAGR";
const char* const kTextViewer = "O2Kspcvr";

// A transient records the values at the test points and waveform markers; without any it records nothing.
bool transientRecordsValues() {
    const int32_t n = mm::MM_TpCount();
    for (int32_t i = 0; i < n; ++i) {
        mm::ProbeRecord r;
        // A test point the engine does not return is passed over; one record of a listed kind is
        // enough to end the search.
        if (mm::MM_GetAllTp(i, r) == 0) continue;
        switch (r.kind) {
            case 0x4080:
            case 0x4120:
            case 0x4240:
            case 0x480:
            case 0x520:
            case 0x640:
                return true;
            default:
                break;
        }
    }
    return false;
}

}  // namespace

shr::WaveCurve curveOf(const mm::McrData& r) {
    shr::WaveCurve c;
    // A record without bytes still yields a normalised curve, but with no kind, name or label
    // taken from it.
    if (r.byteCount <= 0) return shr::normalisedCurve(std::move(c));
    c.kind = r.recordKind;
    c.name = r.traceName.substr(0, shr::WaveCurve::NameSize);
    c.label = r.traceLabel.substr(0, shr::WaveCurve::LabelSize);
    const size_t count = static_cast<size_t>(r.byteCount);
    if (c.kind == shr::WaveCurve::Logic) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(r.data.data());
        // The copy stops at the bytes really present and the rest is filled with 0, so the curve
        // has byteCount bytes either way: a count of 10 with 8 bytes of data ends in two zeros.
        c.logic.assign(bytes, bytes + std::min(count, r.data.size()));
        c.logic.resize(count, 0);
    } else {
        // A byte count between whole values gives the nearest count (halves to the even one); its bytes go
        // in from the first value, as many as the values hold.
        const size_t values = static_cast<size_t>(std::nearbyint(static_cast<double>(count) / 4));
        // The smallest of the three keeps the copy inside both the source and the target. With
        // enough data, 10 bytes are 2.5 values, rounded to 2, and 8 bytes go in; 14 bytes are 3.5
        // values, rounded to 4, and all 14 go in.
        const size_t bytes = std::min({count, values * 4, r.data.size()});
        // Reading the span as floats needs every value complete and the address aligned for float.
        // If either fails, the bytewise copy below does the work.
        if (bytes == values * 4 && reinterpret_cast<uintptr_t>(r.data.data()) % alignof(float) == 0) {
            // The engine's span is its own float record: taken as floats without clearing the curve first.
            const auto* floats = reinterpret_cast<const float*>(r.data.data());
            c.samples.assign(floats, floats + values);
        } else {
            // Cleared first because the data may end early, even inside a value; the bytes not
            // copied then stay 0.
            c.samples.assign(values, 0.0f);
            if (bytes > 0) std::memcpy(c.samples.data(), r.data.data(), bytes);
        }
    }
    return shr::normalisedCurve(std::move(c));
}

QString MakeMmsName(const QString& TimeText, const QString& AnalysisName) {
    return QStringLiteral("MMS_") + AnalysisName.trimmed() + u' ' + TimeText;
}

SimAnalysisRun::SimAnalysisRun(SimWindowApi& window, AnalysisRecords& records)
    : window_(window), r_(records) {}

SimAnalysisRun::~SimAnalysisRun() = default;

QString SimAnalysisRun::msg(const char* english, const char* number) {
    return shared::Msg(window_.context(), english, number);
}

void SimAnalysisRun::status(const char* english, const char* number) {
    window_.setStatusText(msg(english, number));
}

void SimAnalysisRun::progressOn() {
    window_.drawProgressBar(QString(), -1);
    window_.showProgressBand(true);
}

void SimAnalysisRun::progressOff() {
    window_.showProgressBand(false);
}

void SimAnalysisRun::markChanged() {
    // The table arrives as a byte pointer, so the 32-bit 1 is copied in bytewise instead of
    // through an int pointer. Without a table the change goes unmarked.
    if (uint8_t* table = E_SysTable(18)) {
        const int32_t one = 1;
        std::memcpy(table, &one, sizeof one);
    }
}

QString SimAnalysisRun::timeText() const {
    return QLocale::system().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
}

mm::ProgressCallback SimAnalysisRun::progress() {
    // The callback holds a bare this pointer, so it must not be called after this object is gone.
    // The runners create a new one for each engine call.
    return [this](std::string_view text, int32_t percent) { return SimProgressCallback(text, percent); };
}

int32_t SimAnalysisRun::findFlat(int32_t comp1, int32_t comp2, int32_t hierarchy, bool wantComp2,
                                 int32_t& flat2) {
    int32_t flat1 = 0;
    // Cleared before the lookup, so a caller that wants no second component, or whose hook finds
    // none and leaves it alone, reads 0.
    flat2 = 0;
    const SimHooks* hooks = window_.hookTable();
    if (hooks && hooks->FindFlatComponent) {
        hooks->FindFlatComponent(window_, comp1, comp2, hierarchy, wantComp2, flat1, flat2);
    } else {
        // Without the circuit part the flat circuit carries the design's own ids.
        flat1 = comp1;
        flat2 = wantComp2 ? comp2 : 0;
    }
    // Done after the lookup on both paths, so the flat hierarchy is the current one on return,
    // whatever the hook selected while it searched.
    DB_SetCurHier(window_.module().FlatHierId);
    return flat1;
}

bool SimAnalysisRun::refuse(const char* english, const char* number, const char* titleEnglish,
                            const char* titleNumber) {
    window_.context().ui().msgBox(msg(english, number), kExclamation, msg(titleEnglish, titleNumber));
    return false;
}

int SimAnalysisRun::SimProgressCallback(std::string_view text, int32_t percent) {
    // A falling percentage is taken as the start of a new pass: the bar is reset and the text of
    // that one report is not drawn. After 90, a report of 10 resets the bar, and a following 12 is
    // drawn normally. Equal values do not reset it. progressOn leaves the last value alone, so the
    // first report of the next analysis may take this branch too.
    if (LastPercent() > percent)
        window_.drawProgressBar(QString(), -1);
    else
        window_.drawProgressBar(
            compat::fromAnsi(QByteArrayView(text.data(), static_cast<qsizetype>(text.size()))), percent);
    LastPercent() = percent;
    return 0;
}

// ---- the driver ----------------------------------------------------------------------------------------

void SimAnalysisRun::RunAnalyses(int32_t RunMode) {
    SimModule& m = window_.module();
    // Read once, so the loop below keeps to one selection even if the record changes while the
    // analyses run.
    const int32_t mask = r_.SimOption.analysisMask;
    status("Initializing parameters, please wait ...", "17403");
    mm::MM_SaveWork();
    if (const SimHooks* hooks = window_.hookTable(); hooks && hooks->WriteSimWorkFiles)
        hooks->WriteSimWorkFiles(window_);

    // Must be read before the switch to the flat hierarchy. It is what restore goes back to, and
    // the component ids in the records are looked up against it.
    const int32_t previous = DB_CurHier();
    mm::PreprocessResult result;
    std::string message(1024, ' ');
    // Shared by the refused and the finished run. It makes the earlier hierarchy current in both
    // the database and the engine, then preprocesses again with 1 as the last argument, where the
    // run itself passes 0. The outcome of that second pass is not checked.
    auto restore = [&] {
        DB_SetCurHier(previous);
        mm::MM_SetHierarchy(previous, previous);
        mm::MM_Preprocess(result, message, 1);
        m.AnalysesRunning = false;
        window_.setSimMenuEnabled(true);
        window_.drawTestPointFrames();
    };

    // A flat circuit the last build refused is not simulated: it may be a half-built one.
    bool accepted = m.FlatCircuitValid;
    // The engine is asked only when the last build was accepted, so after a refused build neither
    // the database nor the engine is switched to the flat hierarchy before the abort.
    if (accepted) {
        DB_SetCurHier(m.FlatHierId);
        mm::MM_SetHierarchy(m.FlatHierId, previous);
        // Continue too: a circuit the engine no longer takes runs nothing. The engine keeps the last
        // transient of the same circuit for the continue.
        accepted = mm::MM_Preprocess(result, message, 0) != 0;
    }
    if (!accepted) {
        restore();
        status("Error in Circuit, Simulation Aborted ...", "17391");
        return;
    }
    // Set only once the engine has taken the circuit. restore undoes both steps, so every way out
    // from here on has to pass through it, or the menu stays disabled.
    m.AnalysesRunning = true;
    window_.setSimMenuEnabled(false);

    bool claimed = false;
    // The try encloses the whole loop, so an exception also drops the analyses still to come. It
    // is not passed on: control reaches restore below, and the caller learns nothing of it.
    try {
        for (int i = 0; i < 8; ++i) {
            // Walks the bits from 1 to 128, which fixes the run order whatever order the user
            // chose them in. A mask of 10 runs the transient (2) at i = 1 and the DC sweep (8) at
            // i = 3.
            const int32_t bit = mask & (1 << i);
            if (!bit) continue;
            if (bit == BitBiasPoint) {
                RunBiasPoint();
                continue;
            }
            if (bit == BitMonteCarlo) {
                int32_t flat2 = 0;
                const bool want2 = r_.MonteCarlo.useComp2 != 0;
                const int32_t flat1 =
                    findFlat(r_.MonteCarlo.comp1, r_.MonteCarlo.comp2, previous, want2, flat2);
                // The engine gets the flat ids before the runner starts, since RunMonteCarlo
                // itself looks up no components.
                mm::MM_HierSetMonteCarloSweepPar(flat1, flat2, want2 ? 1 : 0);
                RunMonteCarlo(RunMode);
                continue;
            }
            if (bit == BitSensitivity) {
                RunSensitivity();
                continue;
            }
            if (bit == BitFourier) {
                RunFourier();
                continue;
            }
            // Only the four analyses with waveforms get this far. The first switch picks the flag
            // and the refusal text, so that the viewer can be claimed before any computing starts.
            int32_t showWaveform = 0;
            const char *refusal = "", *refusalNumber = "";
            switch (bit) {
                case BitTransient:
                    showWaveform = r_.TDSim.showWaveform;
                    refusal = "Transient Analysis not executed";
                    refusalNumber = "17372";
                    break;
                case BitParameter:
                    showWaveform = r_.ParamAnalysis.showWaveform;
                    refusal = "Parameter Sweep Analysis not executed";
                    refusalNumber = "17373";
                    break;
                case BitDCSweep:
                    showWaveform = r_.DCSim.showWaveform;
                    refusal = "DC Sweep Analysis not executed";
                    refusalNumber = "17374";
                    break;
                default:
                    showWaveform = r_.ACSim.showWaveform;
                    refusal = "AC Analysis not executed";
                    refusalNumber = "17375";
                    break;
            }
            if (showWaveform) {
                // The viewer is claimed before the run, not after it, so a busy viewer costs no
                // finished analysis. Only this analysis is skipped then; the loop goes on with the
                // next bit. The claimed flag stays false, so the claim somebody else holds is not
                // released here.
                if (!shared::SetDiagramBusy(window_.context(), 1)) {
                    window_.context().ui().msgBox(
                        msg("Finish current operation for Waveform Viewer", "34387") +
                            QStringLiteral("\r\n") + msg(refusal, refusalNumber),
                        kSystemModalExclamation, QStringLiteral("Oxlen 2000"));
                    continue;
                }
                claimed = true;
            }
            switch (bit) {
                case BitTransient:
                    RunTransient(RunMode);
                    break;
                case BitParameter: {
                    int32_t flat2 = 0;
                    // A parameter sweep has a single component, so no second one is asked for and
                    // flat2 is not used further.
                    const int32_t flat1 = findFlat(r_.ParamAnalysis.comp, 0, previous, false, flat2);
                    mm::MM_HierSetParameterSweepPar(flat1);
                    RunParameterAnalysis(RunMode);
                    break;
                }
                case BitDCSweep:
                    // The earlier hierarchy goes along because RunDCSweep looks up its components
                    // itself, after it has checked them.
                    RunDCSweep(RunMode, previous);
                    break;
                default:
                    RunACSweep(RunMode);
                    break;
            }
            // Released after each analysis, also when the runner refused or aborted, so that the
            // next one makes a claim of its own.
            if (claimed) {
                shared::SetDiagramBusy(window_.context(), 0);
                claimed = false;
            }
        }
    } catch (...) {
        // A failing run gives back only a claim of its own: another module's claim stays.
        if (claimed) shared::SetDiagramBusy(window_.context(), 0);
        // The exception may have left a runner between progressOn and progressOff, with the band
        // still showing.
        progressOff();
    }
    restore();
}

// ---- the runners ---------------------------------------------------------------------------------------

void SimAnalysisRun::RunBiasPoint() {
    SimModule& m = window_.module();
    m.ResultsPresent = true;
    status("Bias Point Analysis in progress ...", "17340");
    mm::MM_BPSimulation();
    window_.drawTestPointFrames();
    markChanged();
    // The engine call gives no result to test, so the bias point counts as done whenever the call
    // returns. There is no progress band either, as no callback is passed.
    m.BiasPointDone = true;
    status("Analysis completed ...", "17328");
}

void SimAnalysisRun::RunTransient(int32_t RunMode) {
    SimModule& m = window_.module();
    m.ResultsPresent = true;
    // Built before the engine starts, so the name carries the time the run began, not the time it
    // ended.
    ResultSetName = MakeMmsName(timeText(), msg("TD Simulation", "17207"));
    // Said after the run: the viewer's set holds only the time axis.
    const QString nothing =
        transientRecordsValues()
            ? QString()
            : QStringLiteral(" No test point or waveform marker: no values are recorded.");
    window_.setStatusText(msg("Transient Analysis in progress ...", "17329"));
    progressOn();
    const int r = mm::MM_TDSimulation(ResultCount1, ResultCount2, RunMode, progress());
    // Zero from the engine means aborted. The flag is written in both cases, so an aborted run
    // also clears the mark of an earlier successful one.
    m.TransientDone = r != 0;
    progressOff();
    window_.drawTestPointFrames();
    markChanged();
    if (r == 0) {
        status("Transient Analysis Analysis aborted ...", "17330");
        return;
    }
    window_.setStatusText(msg("Analysis completed ...", "17331") + nothing);
    if (r_.TDSim.showWaveform) ShowAnalysisDiagram(RunMode, TransientKind);
}

void SimAnalysisRun::RunParameterAnalysis(int32_t RunMode) {
    SimModule& m = window_.module();
    m.ResultsPresent = true;
    // With sweepVar 1 the sweep needs no component, so comp may be 0 then; any other sweep without
    // a component is refused before the engine is called.
    if (r_.ParamAnalysis.sweepVar != 1 && r_.ParamAnalysis.comp == 0) {
        refuse("Component for Parameter Analysis not selected !", "17370", "Simulation Error", "1788");
        return;
    }
    ResultSetName = MakeMmsName(timeText(), msg("Parameter Analysis", "17359"));
    status("Parameter sweep Analysis in progress ...", "17332");
    progressOn();
    // The engine gets the display step as a callback and supplies the kind itself, so this runner
    // does not call ShowAnalysisDiagram after the run as the others do. With the waveform switched
    // off the callback returns 0, the same value ShowAnalysisDiagram returns.
    auto diagram = [this](int32_t ignored, int32_t kind) {
        if (!r_.ParamAnalysis.showWaveform) return 0;
        return ShowAnalysisDiagram(ignored, kind);
    };
    const int r = mm::MM_ParameterAnalysis(ResultCount1, ResultCount2, RunMode, diagram, progress());
    m.SweepDone = r != 0;
    progressOff();
    if (r == 0) {
        status("Parameter sweep Analysis aborted ...", "17333");
        window_.drawTestPointFrames();
        markChanged();
        shared::SetKernelString(QStringLiteral("PARAMSWEEP"), QStringLiteral("0"));
        return;
    }
    status("Analysis completed ...", "17328");
}

void SimAnalysisRun::RunDCSweep(int32_t RunMode, int32_t hierarchy) {
    SimModule& m = window_.module();
    m.ResultsPresent = true;
    mm::DCSim& dc = r_.DCSim;
    const char* title = "DC Simulation Error";
    if (dc.sweepVar1 != 1 && dc.comp1 == 0) {
        refuse("Component(s) for DC Analysis not selected !", "17369", title, "1788");
        return;
    }
    // Used by the completed run, the aborted run and the early exit below. The refusals leave
    // without it, so they neither mark a change nor reset DCSWEEP.
    auto closing = [&] {
        window_.drawTestPointFrames();
        markChanged();
        shared::SetKernelString(QStringLiteral("DCSWEEP"), QStringLiteral("0"));
    };
    // useComp2 is 0 for a single sweep and 1 for a nested one. A larger value runs nothing and
    // leaves SweepDone as it was.
    if (dc.useComp2 > 1) {
        closing();
        return;
    }
    const bool nested = dc.useComp2 == 1;
    if (nested) {
        if (dc.comp2 == 0) {
            refuse("Component(s) for DC Analysis not selected !", "17369", title, "1788");
            return;
        }
        // All three pairs must match for a refusal, because only then would both loops sweep one
        // and the same quantity. Component 5 with parameter 2 twice is refused at equal indexes
        // but runs with indexes 0 and 1.
        if (dc.comp1 == dc.comp2 && dc.param1 == dc.param2 && dc.paramIndex1 == dc.paramIndex2) {
            refuse("Same parameters of a component cannot be sweeped", "17319", title, "1788");
            return;
        }
    }
    ResultSetName = MakeMmsName(timeText(), msg("DC Sweep", "17304"));
    if (nested)
        window_.setStatusText(msg("DC Sweep analysis in progress ...", "17334 "));
    else
        status("DC Sweep Analysis in progress ...", "17334");
    progressOn();
    int32_t flat2 = 0;
    // A temperature sweep has no component 1.
    const int32_t flat1 = dc.sweepVar1 == 1 ? 0 : findFlat(dc.comp1, dc.comp2, hierarchy, nested, flat2);
    // Only the second component is looked up here. The returned id is dropped, so flat1 stays 0
    // for the temperature.
    if (dc.sweepVar1 == 1 && nested) findFlat(0, dc.comp2, hierarchy, true, flat2);
    mm::MM_HierSetDCSweepPar(flat1, flat2, nested ? 1 : 0);
    const int r = nested ? mm::MM_DCNestedSimulation(ResultCount1, ResultCount2, RunMode, progress())
                         : mm::MM_DCSimulation(ResultCount1, ResultCount2, RunMode, progress());
    // RunParameterAnalysis writes the same flag. When both sweeps are chosen, the DC sweep runs
    // later and its outcome is the one that remains.
    m.SweepDone = r != 0;
    progressOff();
    if (r == 0) {
        status("DC Sweep Analysis aborted ...", "17335");
    } else {
        if (nested)
            status("Analysis completed ...", "17331");
        else
            status("Analysis completed ...", "17328");
        if (dc.showWaveform) ShowAnalysisDiagram(RunMode, nested ? NestedDCSweepKind : DCSweepKind);
    }
    closing();
}

void SimAnalysisRun::RunACSweep(int32_t RunMode) {
    SimModule& m = window_.module();
    // A sweep that does not rise gives no frequency points: the user learns why rather than seeing it abort.
    if (!(r_.ACSim.endFreq > r_.ACSim.startFreq)) {
        refuse("The AC sweep has no points: its End Frequency must be above its Start Frequency.", "",
               "Simulation Error", "1788");
        status("AC Sweep Analysis aborted ...", "17337");
        return;
    }
    // Set after the check, so a refused AC sweep does not claim that there are results.
    m.ResultsPresent = true;
    ResultSetName = MakeMmsName(timeText(), msg("AC Sweep", "17303"));
    status("AC Sweep Analysis in progress ...", "17336");
    progressOn();
    const int r = mm::MM_ACSimulation(ResultCount1, ResultCount2, RunMode, progress());
    m.ACSweepDone = r != 0;
    progressOff();
    window_.drawTestPointFrames();
    markChanged();
    if (r == 0) {
        status("AC Sweep Analysis aborted ...", "17337");
        return;
    }
    status("Analysis completed ...", "17328");
    if (r_.ACSim.showWaveform) ShowAnalysisDiagram(RunMode, ACSweepKind);
}

void SimAnalysisRun::RunMonteCarlo(int32_t RunMode) {
    SimModule& m = window_.module();
    const mm::MonteCarlo& mc = r_.MonteCarlo;
    // useComp2 decides which component must be chosen: 0 asks for comp1, 1 asks for comp2.
    if ((mc.useComp2 == 0 && mc.comp1 == 0) || (mc.useComp2 == 1 && mc.comp2 == 0)) {
        refuse("Component(s) for MonteCarlo Analysis not Selected !", "17371", "Monte Carlo Simulation Error",
               "17326");
        return;
    }
    status("Monte-Carlo Analysis in progress ...", "17338");
    progressOn();
    const int r = mm::MM_MonteCarlo(RunMode, progress());
    m.MonteCarloDone = r != 0;
    progressOff();
    window_.drawTestPointFrames();
    markChanged();
    if (r == 0) {
        status("Monte-Carlo Analysis aborted ...", "17339");
        return;
    }
    status("Analysis completed ...", "17328");
    // The run's summary is written to the engine's text output only: show it there.
    int32_t error = 0;
    // The error flag is not looked at: a text output that cannot be shown does not change
    // MonteCarloDone.
    ViewFile(error, JobDir + QStringLiteral("/MixMode.out"));
}

void SimAnalysisRun::RunSensitivity() {
    SimModule& m = window_.module();
    status("Sensitivity Analysis in progress ...", "17341");
    progressOn();
    // The sensitivity run takes no RunMode, so starting and continuing are the same call here.
    const int r = mm::MM_Sensitivity(progress());
    m.SensitivityDone = r != 0;
    progressOff();
    markChanged();
    window_.drawTestPointFrames();
    if (r == 0) {
        status("Sensitivity Analysis aborted ...", "17327");
        return;
    }
    status("Analysis completed...", "17328");
    int32_t error = 0;
    ViewFile(error, JobDir + QStringLiteral("/MixMode.out"));
}

void SimAnalysisRun::RunFourier() {
    SimModule& m = window_.module();
    status("Fourier Analysis in progress ...", "17388");
    progressOn();
    const int r = mm::MM_FourierAnalysis(progress());
    // When the transient is chosen as well, it has already run by now, since its bit comes earlier
    // in the driver's loop.
    m.FourierDone = r != 0;
    progressOff();
    markChanged();
    window_.drawTestPointFrames();
    if (r == 0) {
        status("Fourier Analysis aborted ...", "17389");
        return;
    }
    status("Fourier Analysis completed...", "17390");
    int32_t error = 0;
    ViewFile(error, JobDir + QStringLiteral("/MixMode.out"));
}

// ---- the hand-off --------------------------------------------------------------------------------------

int SimAnalysisRun::ShowAnalysisDiagram(int32_t Ignored, int32_t Kind) {
    (void)Ignored;
    ResultTotal = ResultCount1 + ResultCount2;
    // The old records go first, so an empty result leaves no earlier set in the list.
    McrDataList.clear();
    // Nothing to show: the viewer is neither started nor told.
    if (ResultTotal <= 0) return 0;
    McrDataList.reserve(static_cast<size_t>(ResultTotal));
    for (int32_t k = 0; k < ResultTotal; ++k) {
        // One running number covers both sets, set 1 first and then set 0, each with indexes from
        // 0. With counts 3 and 2, k = 0 to 2 reads set 1 at 0 to 2, and k = 3 and 4 read set 0 at
        // 0 and 1. Only k = 4 passes the last-record mark.
        const bool first = k < ResultCount1;
        const int32_t set = first ? 1 : 0;
        const int32_t index = first ? k : k - ResultCount1;
        mm::McrData record;
        // One record that cannot be fetched gives up the whole display. As this comes before the
        // viewer is started, the viewer never gets an incomplete set.
        if (mm::MM_GetMcrData(set, k == ResultTotal - 1 ? 1 : 0, index, record, Kind) == 0) return 0;
        McrDataList.push_back(std::move(record));
    }
    shared::ModuleContext& ctx = window_.context();
    shared::ActivateOrStartApp(ctx, QString::fromLatin1(kWaveformViewer), 0);

    // Each record is copied once, straight from the engine's span into its curve: the viewer's set in the
    // set's own layout (kind, 32-bit values or packed logic bytes, name and unit cut to their sizes)
    // without a second copy through an item buffer.
    std::vector<shr::WaveCurve> curves;
    curves.reserve(McrDataList.size());
    for (const mm::McrData& r : McrDataList) curves.push_back(curveOf(r));
    // Kept in a member so that the set outlives this call, as the viewer is only told about it at
    // the end. The next display replaces it.
    mcrData_ = std::make_unique<shr::WaveformData>();
    mcrData_->setDataSetName(compat::toAnsi(ResultSetName).toStdString());
    mcrData_->setAnalysisType(Kind);
    mcrData_->setSource(1);
    mcrData_->setCurves(std::move(curves));
    // Comes after name, type, source and curves are in place and before the command below, so the
    // set is complete and published when the viewer is told.
    mcrData_->publish();
    // Without a main window the set is still published, but no command is sent.
    if (ctx.mainWindow)
        ctx.mainWindow->AP_SendCmd(QString::fromLatin1(kWaveformViewer), QStringLiteral("O2KDIAGR,UP"));
    return 0;
}

void SimAnalysisRun::ViewFile(int32_t& ErrorFlag, const QString& FileName) {
    ErrorFlag = 0;
    // Only a regular file: opening a FIFO would block. A name planted there (a link, FIFO, folder or
    // device) kept the engine from writing it: the box says so, with the name.
    const QString planted = compat::NonRegularKind(FileName);
    compat::BoundedFileReader file(FileName, kMaxViewedFileBytes);
    // The order matters: for a name that is not a regular file the test ends here and open is not
    // tried.
    if (!planted.isEmpty() || !file.open()) {
        const QString why = planted.isEmpty() ? file.errorString() : QStringLiteral("the name is ") + planted;
        window_.context().ui().msgBox(
            msg("Can't read file: ", "99365") + FileName + QStringLiteral("\r\n") + why, kExclamation, why);
        ErrorFlag = 1;
        return;
    }
    // Opening was only the test for readability, so the file is released before the viewer is
    // asked to read it.
    file.close();
    shared::ModuleContext& ctx = window_.context();
    // The only failure without a message box or an exception: the caller sees it through ErrorFlag
    // alone.
    if (!ctx.mainWindow) {
        ErrorFlag = 1;
        return;
    }
    try {
        const QString viewer = QString::fromLatin1(kTextViewer);
        if (!shared::IsModuleLoaded(ctx, viewer))
            // The main program's splitter keeps a quoted field whole, commas and all.
            ctx.mainWindow->AP_Shell(viewer, 0, u'"' + FileName + u'"');
        else
            // The viewer takes everything after the second comma as the path.
            ctx.mainWindow->AP_SendCmd(viewer, viewer + QStringLiteral(",NF,") + FileName);
    } catch (...) {
        // Ends the exception here. Passed on, it would reach the driver's catch and cancel the
        // analyses still waiting, although only the display of a finished one failed.
        ErrorFlag = 1;
    }
}

}  // namespace oxl::mixsim
