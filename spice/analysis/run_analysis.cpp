/*
 * Turns an analysis set-up into engine command lines, runs them through the console and passes the
 * results to the viewers or the result marks. RunAnalysis is the common path: the Run button and
 * the measure dialog's transient reach it through wrappers that first set flags in
 * AnalysisRunState, while the measured operating point has a shorter path with its own results
 * list. Both paths build the commands, write the netlist unless the circuit is sourced, disable
 * the editor, delete the earlier output, run, and enable the editor again. The commands must be
 * built while CircuitSourced still tells whether a source line is needed.
 */
#include "spice/analysis/run_analysis.h"

#include <QFile>

#include "oxlkrn/kernel.h"
#include "platform/compat/paths.h"
#include "shared/spicedata/netlist.h"
#include "shared/spicedata/result_marks.h"
#include "shared/spicedata/statements.h"

namespace oxl::spice {

namespace sd = spicedata;

// Fills the eight records only; CurrentAnalysis, AllAnalysesPage and OpPointsChoice keep what the
// caller has set. The status of one read does not stop the next.
void ReadAnalysisSetup(AnalysisSetup& s) {
    int32_t st = 1;
    sd::ReadAnalysisAc(st, s.Ac);
    sd::ReadAnalysisDc(st, s.Dc);
    sd::ReadAnalysisDisto(st, s.Disto);
    sd::ReadAnalysisNoise(st, s.Noise);
    sd::ReadAnalysisPz(st, s.Pz);
    sd::ReadAnalysisSens(st, s.Sens);
    sd::ReadAnalysisTf(st, s.Tf);
    sd::ReadAnalysisTran(st, s.Tran);
}

// Created on first use, so a caller needs no set-up step. The reference stays good as long as the
// module keeps this AnalysisRun object.
AnalysisRunState& RunState(SpiceModule& m) {
    if (!m.AnalysisRun) m.AnalysisRun = std::make_shared<AnalysisRunState>();
    return *m.AnalysisRun;
}

namespace {

// Indexed by the analysis number, hence the empty entry 0: analysis 4 gives "Noise Analysis". The
// Fourier page, 10, has no entry, so the range must be checked before indexing.
const char* const kTitles[] = {"",
                               "Small Signal AC Analysis",
                               "DC Transfer Function Analysis",
                               "Distortion Analysis",
                               "Noise Analysis",
                               "Operating Point Analysis",
                               "Pole-Zero Analysis",
                               "DC/AC Sensitivity Analysis",
                               "Transfer Function Analysis",
                               "Transient Analysis"};

// The record head of the analysis (1 to 9). The operating point has no record of its own: it runs at the
// transient's temperatures.
const sd::AnalysisHead& headOf(const AnalysisSetup& s, int32_t a) {
    switch (a) {
        case 1:
            return s.Ac.Head;
        case 2:
            return s.Dc.Head;
        case 3:
            return s.Disto.Head;
        case 4:
            return s.Noise.Head;
        case 6:
            return s.Pz.Head;
        case 7:
            return s.Sens.Head;
        case 8:
            return s.Tf.Head;
        // Takes both 9 and 5, which is how the operating point comes to the transient's
        // temperatures.
        default:
            return s.Tran.Head;
    }
}

// The result is dropped on purpose: a file that is not there, as before a first run, is no error
// here.
void deleteQuiet(const QString& path) {
    QFile::remove(path);
}

// Writes the netlist the engine sources. On a failure it says so, and no temporary line is kept to run on an
// earlier circuit the engine may still hold.
bool saveCircuit(AnalysisRunState& st, const AnalysisRunServices& sv, sd::NetlistRequest& req,
                 const QString& netlistPath) {
    // Without a message service the English text is shown; without a status line nothing is.
    auto say = [&](const char* english, const char* number) {
        if (sv.statusText)
            sv.statusText(sv.message ? sv.message(english, number) : QString::fromUtf8(english));
    };
    say("Saving Circuit ... ", "34225");
    int32_t status = 1;
    sd::NetlistError error;
    sd::WriteSpiceNetlistFile(status, req, netlistPath, error);
    // A missing library subcircuit is told about; the run goes on and the engine names it too.
    if (status == 0 && error.Code != 0 && sv.kernelError) sv.kernelError(error.Code, error.Text);
    if (status != 0) {
        say("Circuit Save failed", "3472");
        if (sv.beep) sv.beep();
        if (error.Code != 0 && sv.kernelError) sv.kernelError(error.Code, error.Text);
        // RunAnalysis has already noted the temperature line as sent, but the commands never reach
        // the engine after this failure. Clearing the note makes the next run send the line again.
        st.LastTempCommand.clear();
        return false;
    }
    say("Circuit Saved O.K. ", "3473");
    return true;
}

// The engine's folders, then the circuit unless the engine holds it already.
QStringList startCommands(const AnalysisRunState& st, const sd::SpiceFolders& folders,
                          const QString& netlistPath) {
    QStringList commands = {QStringLiteral("path=") + folders.Work,
                            QStringLiteral("cmdllp=") + folders.CodeModels,
                            QStringLiteral("udndllp=") + folders.UserNodes};
    // Callers write the netlist under this same condition, so the flag must not change between
    // building this list and that test. Otherwise the engine would source an old file, or a new
    // file would never be sourced.
    if (!st.CircuitSourced) commands << QStringLiteral("source ") + netlistPath;
    return commands;
}

// A value shown after a run comes from that run: the earlier run's output files go first.
void removeEarlierOutput(const sd::SpiceFolders& folders) {
    deleteQuiet(compat::paths::join(folders.Work, QStringLiteral("OXSPICE.OUT")));
    deleteQuiet(compat::paths::join(folders.Work, QStringLiteral("RAWSPICE.RAW")));
}

// A run asked for while the console still hands the last one over (or exports a raw file), from a window
// event served meanwhile, starts nothing: it would delete the files being read.
bool refusedWhileConsoleBusy(const AnalysisRunServices& sv) {
    // A run without a console is not refused here; it goes on and ends as Failed later.
    if (!sv.console || !sv.console->busy()) return false;
    if (sv.beep) sv.beep();
    if (sv.statusText) {
        auto text = [&](const char* english, const char* number) {
            return sv.message ? sv.message(english, number) : QString::fromUtf8(english);
        };
        sv.statusText(text("Finish current operation for: ", "99688") +
                      text("OxSpice Simulation in progress ...", "9849"));
    }
    return true;
}

}  // namespace

// Works in three stages: choose statement, save line and import kind for the analysis; write the
// netlist and run; then show the values and reset the per-run fields. NotRun means that nothing
// was sent to the engine, Failed covers a busy or absent console, a netlist that could not be
// written and a run with an error.
RunOutcome RunAnalysis(AnalysisSetup& setup, AnalysisRunState& st, const AnalysisRunServices& sv) {
    if (refusedWhileConsoleBusy(sv)) return RunOutcome::Failed;
    auto kernelError = [&](int32_t code) {
        if (sv.kernelError) sv.kernelError(code, QString());
    };
    // These fields are filled in anew below by the branch of the chosen analysis, which sets only
    // those it needs. Without the reset, text output wanted by an earlier run would carry over
    // into this one.
    st.WantPrintLines = st.WantPlotLines = st.ImportKind = st.ShowStandardOutput = 0;
    st.UseDesignNames = st.ComplexValueKinds = 0;
    QString save, fourier, statement;
    bool showAtMarks = false;
    int32_t tempAsSetup = 0;
    const int32_t a = setup.CurrentAnalysis;
    st.CurrentAnalysis = a;

    // The output choice of a record: no output, waveforms of its save list, or the engine's text output.
    enum class Choice { Stop, Go };
    // Sets the save line and the import fields from ResultsKind. With `listed` false, kind 1
    // imports waveforms without any save line, so an empty save list is no error there.
    auto outputChoice = [&](const sd::AnalysisHead& head, int32_t index, bool listed) -> Choice {
        switch (head.ResultsKind) {
            case 0:
                save = QStringLiteral("no_rawfile");
                st.ImportKind = 0;
                break;
            case 1:
                if (listed) {
                    sd::SaveListChoices c;
                    save = sd::BuildSaveCommandOfAnalysis(index, c);
                    st.UseDesignNames = c.UseDesignNames;
                    st.ComplexValueKinds = c.ComplexValueKinds;
                    // An empty save list would leave nothing to show, so the run ends before a
                    // netlist is written or an old result deleted.
                    if (save.isEmpty()) {
                        kernelError(302);
                        return Choice::Stop;
                    }
                }
                st.ImportKind = 1;
                // Only AC gets this fallback: a choice of 0 becomes 4 for AC, while a transient
                // keeps 0. The value reaches the viewer as ComplexParts.
                if (index == 1 && st.ComplexValueKinds == 0) st.ComplexValueKinds = 4;
                break;
            case 2:
                save = QStringLiteral("no_rawfile");
                st.ShowStandardOutput = 1;
                // The print and plot lines are part of the netlist, so a circuit the engine
                // already holds has to be written and sourced again to contain them.
                st.CircuitSourced = false;
                st.WantPrintLines = head.PrintFlag;
                st.WantPlotLines = head.PlotFlag;
                break;
            default:
                save.clear();
                st.ImportKind = 0;
                break;
        }
        return Choice::Go;
    };

    if (a >= 1 && a <= 9) {
        st.RunTitle =
            sv.DesignName + QStringLiteral(": ") + QStringLiteral(" - ") + QString::fromLatin1(kTitles[a]);
        // The transient needs RunRequested, which the Run button and the measure dialog set; the
        // other analyses do not look at it. The one-run choices are dropped here as they are after
        // a normal start.
        if (a == 9 && !st.RunRequested) {
            setup.OpPointsChoice = 0;
            st.MeasuredTranRun = false;
            return RunOutcome::NotRun;
        }
        const sd::AnalysisHead& head = headOf(setup, a);
        switch (a) {
            case 1:
                statement = sd::BuildAcCommand(setup.Ac);
                break;
            case 2:
                statement = sd::BuildDcCommand(setup.Dc);
                break;
            case 3:
                statement = sd::BuildDistoCommand(setup.Disto);
                break;
            case 4:
                statement = sd::BuildNoiseCommand(setup.Noise);
                break;
            case 5:
                statement = QStringLiteral("op");
                break;
            case 6:
                statement = sd::BuildPzCommand(setup.Pz);
                break;
            case 7:
                statement = sd::BuildSensCommand(setup.Sens);
                break;
            case 8:
                statement = sd::BuildTfCommand(setup.Tf);
                break;
            case 9:
                statement = sd::BuildTranCommand(setup.Tran);
                break;
        }
        // Each analysis runs at the temperatures its own record chooses.
        tempAsSetup = head.TempAsSetup;
        // An empty statement means there is nothing to run for this record; the engine and the
        // earlier results stay untouched.
        if (statement.isEmpty()) return RunOutcome::NotRun;
        // The netlist writer has no output of its own for the operating point and is given 1
        // instead of 5; the other analyses pass their own number.
        st.ResultsAnalysis = a == 5 ? 1 : a;
        Choice c = Choice::Go;
        switch (a) {
            case 1:
            case 2:
            case 3:
            case 4:
                // Noise runs without a save list.
                c = outputChoice(head, a, a != 4);
                break;
            case 5: {
                // The marks must belong to the circuit now shown before the list is read, since
                // the save line is built from them.
                sd::EnsureResultMarksOf(DB_CurHier());
                const auto& marks = sd::ResultMarkList();
                // With "As Marked" and no marks there is no quantity to save. With "All Points"
                // (1) an empty list is fine and the run goes on.
                if (marks.empty() && setup.OpPointsChoice == 0) {
                    kernelError(300);
                    return RunOutcome::NotRun;
                }
                save = sd::BuildSaveCommand(setup.OpPointsChoice, marks);
                st.ImportKind = 2;
                showAtMarks = true;
                break;
            }
            case 6:
            case 8:
                st.ImportKind = 3;
                break;
            case 7:
                // A DC sensitivity run is imported as kind 3, like pole-zero and transfer
                // function. The AC form can give waveforms, but has no save list, so kind 1 sets
                // the import directly.
                if (setup.Sens.AcSensitivity == 0) {
                    st.ImportKind = 3;
                } else if (setup.Sens.Head.ResultsKind == 1) {
                    st.ImportKind = 1;
                } else if (setup.Sens.Head.ResultsKind == 0) {
                    c = outputChoice(head, 7, false);
                }
                break;
            case 9: {
                if (setup.Tran.Fourier != 0) {
                    // Switched off first and on again only when a statement results. If no usable
                    // vector is left, the transient runs without Fourier and the set-up says so.
                    setup.Tran.Fourier = 0;
                    int32_t status = 1;
                    double fundamental = 0;
                    std::vector<sd::OutputVector> list;
                    // The vectors still in the design: one whose net or source went does not take the
                    // others with it (the dialog's preview shows the same statement).
                    sd::ReadAnalysisFourier(status, fundamental, list);
                    fourier = sd::BuildFourierCommand(fundamental, list);
                    if (!fourier.isEmpty()) {
                        setup.Tran.Fourier = 1;
                        st.RunTitle += QStringLiteral("(Fourier Analysis)");
                        st.ShowStandardOutput = 1;
                    }
                }
                // The measure dialog brings its own save line, so the record's output choice is
                // passed over. UseDesignNames 0 keeps the engine's names in the viewer.
                if (st.MeasuredTranRun) {
                    save = st.MeasureSaveCommand;
                    st.ImportKind = 1;
                    st.UseDesignNames = 0;
                } else {
                    c = outputChoice(head, 9, true);
                }
                break;
            }
        }
        if (c == Choice::Stop) return RunOutcome::NotRun;
    }
    // Both hold for one run. They are cleared only here because the save line above was built from
    // them.
    setup.OpPointsChoice = 0;
    st.MeasuredTranRun = false;

    const sd::SpiceFolders& folders = sd::Folders();
    const QString netlistPath = compat::paths::join(folders.Work, QStringLiteral("OXSPICE.CIR"));
    // A waveform run on a circuit not yet sourced gives seven lines: three folders, source, save,
    // temperature and the statement. If the temperature equals the last one sent, six remain.
    st.EngineCommands = startCommands(st, folders, netlistPath);
    if (!save.isEmpty()) st.EngineCommands << save;
    const QString temp = sd::BuildTempCommand(false, tempAsSetup);
    // The engine keeps its temperature between runs, so the line goes out only when it differs
    // from the last one sent.
    if (temp != st.LastTempCommand) {
        st.EngineCommands << temp;
        st.LastTempCommand = temp;
    }
    st.EngineCommands << statement;
    if (!fourier.isEmpty()) st.EngineCommands << fourier;

    if (!st.CircuitSourced) {
        sd::NetlistRequest req;
        req.FromStackTop = true;  // the circuit the user descended from, with its subcircuits
        req.Title = st.RunTitle;
        req.PrintWanted = st.WantPrintLines != 0;
        req.PlotWanted = st.WantPlotLines != 0;
        req.OutputAnalysis = st.ResultsAnalysis;
        // Copied so that the callback holds its own value and does not depend on the run state.
        const int32_t resultsAnalysis = st.ResultsAnalysis;
        req.printPlotStatement = [resultsAnalysis](int32_t kind) {
            return sd::WritePrintPlotStatements(kind, resultsAnalysis);
        };
        if (!saveCircuit(st, sv, req, netlistPath)) return RunOutcome::Failed;
        // Set only after the file is written; a failed save leaves it false, so the next run tries
        // again.
        st.CircuitSourced = true;
    }

    // From here to the matching call at the end there is no return. A new early exit in between
    // must enable the editor first, or it stays locked.
    if (sv.setEditorEnabled) sv.setEditorEnabled(false);
    removeEarlierOutput(folders);
    // Nothing of an earlier run stays to be shown.
    sd::ImportedResultsTable().clear();

    sd::RunVariables run;
    run.ResultsKind = st.ImportKind;
    run.StandardOutputWanted = st.ShowStandardOutput;
    run.AllAnalysesRun = setup.AllAnalysesPage;
    run.CurrentAnalysis = a;
    run.WorkFolder = folders.Work;
    run.EngineCommands = st.EngineCommands;
    // True only on the all-analyses page for text-like results: a transient with Fourier output
    // gives true, an AC waveform run false. The waveform viewer gets the plain name below in
    // either case.
    const bool fileSafe = setup.AllAnalysesPage && (st.ShowStandardOutput != 0 || st.ImportKind == 3);
    run.DataSetName = sd::AnalysisDataSetName(a, fileSafe);

    QStringList handOffErrors;
    sd::RunServices rs;
    rs.statusText = sv.statusText;
    rs.message = sv.message;
    rs.setDiagramBusy = sv.setDiagramBusy;
    rs.showMessage = sv.messageBox;
    rs.viewTextFile = [&](const QString& path) { return sd::ViewTextFile(path, sv.viewer); };
    rs.results = &sd::ImportedResultsTable();
    sd::SignalOptions options = sv.signalOptions;
    options.DesignNames = st.UseDesignNames != 0;
    options.ComplexParts = st.ComplexValueKinds;
    options.LogicWaveform = sv.LogicWaveform;
    const QString dataSetName = sd::AnalysisDataSetName(a, false);
    // The callbacks refer to locals of this function, so they may be used only during the run
    // below. Errors are gathered and shown together afterwards.
    rs.handOff.waveform = [&](const sd::RawTables& t, int32_t, int32_t points) {
        QString error;
        if (!sd::SendResultsToWaveformViewer(sd::BuildViewerSignals(t, points, options), dataSetName,
                                             sd::AnalysisTypeCode(a), sv.viewer, &error))
            handOffErrors << error;
    };
    rs.handOff.textView = [&](const QString& path) { sd::ViewTextFile(path, sv.viewer); };

    // The run takes its line sinks by reference, so a list the caller did not supply is replaced
    // by one that drops its lines.
    struct Discard : sd::RunLineSink {
        void appendLine(const QString&) override {}
    } discard;
    int32_t status = 0;
    sd::EngineRunner* engine = sv.console;
    if (!engine) {
        status = 1;
    } else {
        sd::RunSimulationAndImport(status, run, *engine, sv.statusList ? *sv.statusList : discard,
                                   sv.messageList ? *sv.messageList : discard, rs);
    }
    // Cleared whatever the outcome, so the next run writes the circuit again and picks up edits
    // made meanwhile.
    st.CircuitSourced = false;
    const bool engineFailed = !sv.console || sv.console->lastRunFailed();
    // Results that could not be handed over count as a failed run, even if the engine itself
    // finished well.
    if (!handOffErrors.isEmpty()) {
        status = 1;
        if (sv.messageBox) sv.messageBox(handOffErrors.join(u'\n'));
    }
    if (showAtMarks) {
        // A failed run leaves every mark without a value rather than with an earlier run's.
        if (engineFailed || status != 0) sd::ImportedResultsTable().clear();
        sd::ShowResultsAtMarks(sd::MarkDrawing{});
        if (sv.redrawMarks) sv.redrawMarks();
    }
    st.WantPrintLines = st.WantPlotLines = st.ImportKind = st.ShowStandardOutput = 0;
    if (sv.setEditorEnabled) sv.setEditorEnabled(true);
    return engineFailed || status != 0 ? RunOutcome::Failed : RunOutcome::Done;
}

// Sends no temperature line and leaves LastTempCommand as it is when the netlist is written. The
// console is handed `values` as its results list, which is emptied before the busy test, so a
// refused run returns no old values either.
RunOutcome RunMeasuredOperatingPoint(AnalysisRunState& st, const AnalysisRunServices& sv,
                                     const QString& saveCommand, std::vector<sd::ResultEntry>& values) {
    values.clear();
    if (refusedWhileConsoleBusy(sv)) return RunOutcome::Failed;
    st.RunTitle = sv.DesignName + QStringLiteral(": Operating Point Analysis");
    st.ImportKind = 2;
    st.WantPrintLines = st.WantPlotLines = 0;
    const sd::SpiceFolders& folders = sd::Folders();
    const QString netlistPath = compat::paths::join(folders.Work, QStringLiteral("OXSPICE.CIR"));
    st.EngineCommands = startCommands(st, folders, netlistPath);
    st.EngineCommands << saveCommand << QStringLiteral("op");
    // Uses the flag without changing it: a circuit written here is not noted as sourced, and the
    // next run writes it again.
    if (!st.CircuitSourced) {
        sd::NetlistRequest req;
        req.FromStackTop = true;  // the circuit the user descended from, with its subcircuits
        req.Title = st.RunTitle;
        if (!saveCircuit(st, sv, req, netlistPath)) return RunOutcome::Failed;
    }
    if (sv.setEditorEnabled) sv.setEditorEnabled(false);
    removeEarlierOutput(folders);
    sd::RunVariables run;
    run.ResultsKind = 2;
    run.CurrentAnalysis = 5;
    run.WorkFolder = folders.Work;
    run.EngineCommands = st.EngineCommands;
    run.DataSetName = sd::AnalysisDataSetName(5, false);
    sd::RunServices rs;
    rs.statusText = sv.statusText;
    rs.message = sv.message;
    rs.showMessage = sv.messageBox;
    rs.results = &values;
    struct Discard : sd::RunLineSink {
        void appendLine(const QString&) override {}
    } discard;
    int32_t status = 1;
    if (sv.console)
        sd::RunSimulationAndImport(status, run, *sv.console, sv.statusList ? *sv.statusList : discard,
                                   sv.messageList ? *sv.messageList : discard, rs);
    const bool failed = !sv.console || sv.console->lastRunFailed() || status != 0;
    // An import may have filled part of the list before the failure, so it is emptied once more.
    if (failed) values.clear();
    st.ImportKind = 0;
    if (sv.setEditorEnabled) sv.setEditorEnabled(true);
    return failed ? RunOutcome::Failed : RunOutcome::Done;
}

// Reads the circuit's records, then puts the measure dialog's transient in place of the stored
// one; the stored record is not written. RunRequested is used up by the attempt, so each run must
// be asked for anew.
RunOutcome RunMeasuredTransient(AnalysisRunState& st, const AnalysisRunServices& sv) {
    if (!st.RunRequested || st.MeasureSaveCommand.isEmpty()) return RunOutcome::NotRun;
    AnalysisSetup setup;
    ReadAnalysisSetup(setup);
    setup.Tran = st.MeasureTran;
    setup.CurrentAnalysis = 9;
    st.MeasuredTranRun = true;
    const RunOutcome outcome = RunAnalysis(setup, st, sv);
    st.RunRequested = false;
    return outcome;
}

// With the all-analyses page off, the ticks are ignored and CurrentAnalysis runs alone. A run that
// fails or does not start does not end the series.
void RunAnalysesOfDialog(AnalysisSetup& setup, AnalysisRunState& st, const AnalysisRunServices& sv,
                         const bool (&ticks)[9]) {
    st.RunRequested = true;
    if (!setup.AllAnalysesPage) {
        RunAnalysis(setup, st, sv);
        return;
    }
    // A tick is matched by its place in this order, not by analysis number: ticks[0] runs 9, the
    // transient, and ticks[4] runs 5, the operating point. Changing the order means changing the
    // caller's ticks too.
    static const int32_t order[9] = {9, 1, 2, 3, 5, 4, 7, 8, 6};
    for (int i = 0; i < 9; ++i) {
        if (!ticks[i]) continue;
        setup.CurrentAnalysis = order[i];
        RunAnalysis(setup, st, sv);
        if (sv.console && sv.console->lastRunStopped()) break;
    }
}

}  // namespace oxl::spice
