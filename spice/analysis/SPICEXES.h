#pragma once
// SPICEXES: the SPICE console, the one place that talks to the engine. It sends the lines of a run one at a
// time through SPcomm, shows them, collects the engine's status lines and messages in two lists, runs lines
// the user types, stops a long run (F12 or Stop) and sends a stored raw file to the waveform viewer. Its
// caption tells how the last run ended: completed, failed or stopped.
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include "o2kspced_export.h"
#include "platform/forms/controls.h"
#include "platform/forms/form.h"
#include "shared/module_context.h"
#include "shared/spicedata/handoff.h"
#include "spice/analysis/run_analysis.h"

namespace oxl::spice {

class O2KSPCED_EXPORT SPICEXES : public forms::WindowForm, public ConsoleRunner {
    Q_OBJECT
public:
    explicit SPICEXES(shared::ModuleContext& ctx);
    ~SPICEXES() override;

    forms::Ctl<QPlainTextEdit> F_Commands;
    forms::Ctl<QPushButton> cmdRuncommand, CmdViewRawfile, cmdStop;
    forms::Ctl<QListWidget> F_SimStatus, F_SimMessage;
    forms::Ctl<QLabel> F_AbortMessage;
    forms::Ctl<QGroupBox> Frame1, Frame2, Frame3;

    // The lines of the next run (EngineCommands); the console keeps them after a run.
    QStringList EngineCommands;
    bool CommandsTyped = false;
    // Where a chosen raw file goes (the editor fills it).
    spicedata::ViewerPort viewer;
    std::function<bool(bool claim)> setDiagramBusy;
    QString workFolder;
    // The editor's run state: typed lines leave the circuit to be sourced again.
    AnalysisRunState* runState = nullptr;
    // Holds the editor while typed lines run (true) and lets it go after (false), as its own runs do.
    std::function<void(bool hold)> holdEditor;

    // The run trigger: sends EngineCommands; returns when every line has been dealt with.
    void triggerExeSim();
    // ConsoleRunner
    void runLines(const QStringList& lines, spicedata::RunLineSink& status,
                  spicedata::RunLineSink& messages) override;
    bool lastRunFailed() const override { return failed_ || stopped_; }
    bool lastRunStopped() const override { return stopped_; }
    // Busy from a run's first line until its results have been handed over, and while a chosen raw file
    // goes to the viewer: the window events that run meanwhile may neither close the console nor start
    // another run or export.
    bool busy() const override { return running_ || held_ || exporting_; }
    // The editor holds the console for the whole of its run, the results' hand-over included.
    void holdForRun(bool on) { held_ = on; }

    void cmdRuncommand_Click();
    void CmdViewRawfile_Click();
    void cmdStop_Click();  // and F12: halts the running analysis

    void Form_Load() override;
    void Form_QueryUnload(int& Cancel, forms::UnloadMode mode) override;
    void Form_Unload(int& Cancel) override;
    void Form_Resize() override;

private:
    void createControls() override;
    void connectHandlers() override;
    QString msg(const char* english, const char* number) const;
    // Says why a close, a run or an export waits (the console is busy).
    void refuseWhileBusy();
    shared::ModuleContext& ctx_;
    bool failed_ = false, stopped_ = false, running_ = false, held_ = false, exporting_ = false;
    bool statusScrollPending_ = false, messageScrollPending_ = false;  // a scroll to the newest line waits
};

}  // namespace oxl::spice
