// The SPICE console.
#include "spice/analysis/SPICEXES.h"

#include <QApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QShortcut>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "platform/compat/text_encoding.h"
#include "platform/engines/ngspice/running_window.h"
#include "platform/engines/ngspice/session.h"
#include "platform/engines/spice/spcomm.h"
#include "platform/forms/registry.h"
#include "platform/os/platform.h"
#include "platform/shr/settings.h"
#include "platform/ui/interaction.h"
#include "shared/modwin/modwin.h"
#include "shared/services/placement.h"
#include "shared/spicedata/rawfile.h"

namespace oxl::spice {

namespace {

// The console's designed client size, in twips.
constexpr double kDesignWidth = 6600, kDesignHeight = 7200;

// One of the console's two lists as the engine writes into it. It shows its newest line once per pass of
// the event loop, not once per line: scrolling lays the whole list out, so a deck's thousands of messages
// would take time growing with the square of their number.
class ListSink : public oxspice::LineSink {
public:
    // The engine's lines carry a deck's title and comments in the deck's own bytes: Windows-1252 as the
    // suite writes them, or UTF-8 (a typed path, a deck written elsewhere).
    static QString text(std::string_view line) {
        return compat::decodeText(QByteArrayView(line.data(), qsizetype(line.size())));
    }
    ListSink(QListWidget& list, bool& scrollPending, spicedata::RunLineSink* forward)
        : list_(list), scrollPending_(scrollPending), forward_(forward) {}
    void appendLine(std::string_view line) override {
        const QString t = text(line);
        list_.addItem(t);
        if (!scrollPending_) {
            scrollPending_ = true;
            QTimer::singleShot(0, &list_, [list = &list_, pending = &scrollPending_] {
                *pending = false;
                list->scrollToBottom();
            });
        }
        if (forward_) forward_->appendLine(t);
    }
    void replaceLastLine(std::string_view line) override {
        const QString t = text(line);
        // A progress text replaces the one before it of the same analysis.
        const QString word = t.section(u':', 0, 0);
        if (list_.count() > 0 && list_.item(list_.count() - 1)->text().section(u':', 0, 0) == word &&
            list_.item(list_.count() - 1)->text().contains(u'%'))
            list_.item(list_.count() - 1)->setText(t);
        else
            list_.addItem(t);
    }

private:
    QListWidget& list_;
    bool& scrollPending_;
    spicedata::RunLineSink* forward_;
};

}  // namespace

SPICEXES::SPICEXES(shared::ModuleContext& ctx) : WindowForm(ctx, QStringLiteral("SPICEXES")), ctx_(ctx) {}

SPICEXES::~SPICEXES() = default;

QString SPICEXES::msg(const char* english, const char* number) const {
    return shared::Msg(ctx_, english, number);
}

void SPICEXES::createControls() {
    using forms::makeControl;
    resize(forms::twipsToPixels(kDesignWidth), forms::twipsToPixels(kDesignHeight));
    setBorderStyle(5);
    setCaption(QStringLiteral("OxSpice Idle"));
    Frame3 = makeControl<QGroupBox>(*this, nullptr, "Frame3", {120, 60, 6360, 2100},
                                    QStringLiteral("Commands  :"), "9842");
    F_Commands = makeControl<QPlainTextEdit>(*this, Frame3, "F_Commands", {120, 300, 6120, 1680});
    cmdRuncommand = makeControl<QPushButton>(*this, nullptr, "cmdRuncommand", {120, 2220, 2000, 375},
                                             QStringLiteral("Run Command(s)"), "9843");
    cmdStop =
        makeControl<QPushButton>(*this, nullptr, "cmdStop", {2220, 2220, 1200, 375}, QStringLiteral("Stop"));
    CmdViewRawfile = makeControl<QPushButton>(*this, nullptr, "CmdViewRawfile", {3520, 2220, 2960, 375},
                                              QStringLiteral("Export to Waveform Viewer"), "34119");
    Frame1 = makeControl<QGroupBox>(*this, nullptr, "Frame1", {120, 2700, 6360, 1900},
                                    QStringLiteral("Simulation Status  :"), "9845");
    F_SimStatus = makeControl<QListWidget>(*this, Frame1, "F_SimStatus", {120, 300, 6120, 1480});
    Frame2 = makeControl<QGroupBox>(*this, nullptr, "Frame2", {120, 4700, 6360, 2000},
                                    QStringLiteral("Simulation Messages  :"), "9846");
    F_SimMessage = makeControl<QListWidget>(*this, Frame2, "F_SimMessage", {120, 300, 6120, 1580});
    F_AbortMessage = makeControl<QLabel>(*this, nullptr, "F_AbortMessage", {120, 6780, 6360, 285},
                                         QStringLiteral("Press <F12> to stop simulation"), "9848");
    F_Commands->setLineWrapMode(QPlainTextEdit::NoWrap);
    F_AbortMessage->setVisible(false);
    cmdStop->setEnabled(false);
    // Smaller than designed, the panes would lie over each other.
    setMinimumDesignSize();
}

void SPICEXES::connectHandlers() {
    connect(cmdRuncommand, &QPushButton::clicked, this, [this] { cmdRuncommand_Click(); });
    connect(CmdViewRawfile, &QPushButton::clicked, this, [this] { CmdViewRawfile_Click(); });
    connect(cmdStop, &QPushButton::clicked, this, [this] { cmdStop_Click(); });
    // F12 in the console; in the "Simulation running" window its own F12 stops the run. (Both ready in every
    // window, the two would make the key ambiguous and neither would stop.)
    auto* f12 = new QShortcut(QKeySequence(Qt::Key_F12), this);
    f12->setContext(Qt::WindowShortcut);
    connect(f12, &QShortcut::activated, this, [this] { cmdStop_Click(); });
}

void SPICEXES::Form_Load() {
    shared::LocaliseFormFonts(ctx_, *this);
    int top = 0, left = 0, width = 0, height = 0;
    const QRect work = ctx_.platform().workAreaPixels();
    if (!shared::RestoreFormPlacement(ctx_, *this, top, left, width, height)) {
        // At the right edge of the work area, in its designed size.
        left = std::abs(int(forms::pixelsToTwips(work.width())) - int(this->width()));
        top = int(forms::pixelsToTwips(work.top()));
        width = int(this->width());
        height = int(this->height());
    }
    if (top < 0 || top >= int(forms::pixelsToTwips(work.height()))) top = 0;
    // The kept size is the outer frame's: the window manager's frame is taken off before it frames the
    // console.
    shared::SetWindowFrame(ctx_, *this,
                           QRect(forms::twipsToPixels(left), forms::twipsToPixels(top),
                                 forms::twipsToPixels(width), forms::twipsToPixels(height)));
    F_SimStatus->clear();
    F_SimMessage->clear();
    F_Commands->clear();
    setCaption(msg("OxSpice Idle", "9847"));
    F_AbortMessage->setText(msg("Press <F12> to stop simulation", "9848"));
    F_AbortMessage->setVisible(false);
}

void SPICEXES::Form_QueryUnload(int& Cancel, forms::UnloadMode) {
    if (!busy()) return;
    // The engine holds the run, or its results are being handed over: the console stays until that ends,
    // and says so.
    Cancel = 1;
    refuseWhileBusy();
}

void SPICEXES::refuseWhileBusy() {
    ctx_.ui().beep();
    // The caption names the run ("OxSpice Simulation in progress ...") or its hand-over.
    F_AbortMessage->setText(msg("Finish current operation for: ", "99688") + caption());
    F_AbortMessage->setVisible(true);
}

void SPICEXES::Form_Unload(int&) {
    shared::SaveFormPlacement(ctx_, *this);
}

void SPICEXES::Form_Resize() {
    if (windowState() == forms::WindowState::Minimised) return;
    // The three panes share what the window has beyond its designed size: all of the width, a third of
    // the height each; the buttons and the note keep their size below the pane above them.
    const double wide = std::max(0.0, scaleWidth() - kDesignWidth);
    const double high = std::max(0.0, scaleHeight() - kDesignHeight);
    const double commands = std::floor(high / 3), status = std::floor(high / 3),
                 messages = high - commands - status;
    moveCtl(Frame3, 120, 60, 6360 + wide, 2100 + commands);
    moveCtl(F_Commands, 120, 300, 6120 + wide, 1680 + commands);
    moveCtl(cmdRuncommand, 120, 2220 + commands, 2000, 375);
    moveCtl(cmdStop, 2220, 2220 + commands, 1200, 375);
    moveCtl(CmdViewRawfile, 3520, 2220 + commands, 2960, 375);
    moveCtl(Frame1, 120, 2700 + commands, 6360 + wide, 1900 + status);
    moveCtl(F_SimStatus, 120, 300, 6120 + wide, 1480 + status);
    moveCtl(Frame2, 120, 4700 + commands + status, 6360 + wide, 2000 + messages);
    moveCtl(F_SimMessage, 120, 300, 6120 + wide, 1580 + messages);
    moveCtl(F_AbortMessage, 120, 6780 + high, 6360 + wide, 285);
}

void SPICEXES::triggerExeSim() {
    struct Discard : spicedata::RunLineSink {
        void appendLine(const QString&) override {}
    } a, b;
    runLines(EngineCommands, a, b);
}

void SPICEXES::runLines(const QStringList& lines, spicedata::RunLineSink& status,
                        spicedata::RunLineSink& messages) {
    if (running_) return;  // one run at a time: the engine's own busy answer would come back anyway
    running_ = true;
    EngineCommands = lines;
    setWindowState(forms::WindowState::Normal);
    setCaption(msg("OxSpice Simulation in progress ...", "9849"));
    // A close refused during the last run left its reason in the line.
    F_AbortMessage->setText(msg("Press <F12> to stop simulation", "9848"));
    F_AbortMessage->setVisible(true);
    cmdRuncommand->setEnabled(false);
    CmdViewRawfile->setVisible(false);
    cmdStop->setEnabled(true);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    F_SimStatus->clear();
    F_SimMessage->clear();
    failed_ = stopped_ = false;
    // Stop and F12 of the console stop the run as the "Simulation running" window's do: the console keeps
    // its input while that window holds the others'.
    const ngs::StopWindowScope stopHere(*this);
    ListSink statusSink(*F_SimStatus, statusScrollPending_, &status),
        messageSink(*F_SimMessage, messageScrollPending_, &messages);
    QString echo;
    if (!CommandsTyped) F_Commands->clear();
    // Typed lines are an ngspice command line: their plots stay in the engine, and their relative file
    // names lie in the work folder.
    const oxspice::LineOrigin origin = CommandsTyped ? oxspice::LineOrigin::Typed : oxspice::LineOrigin::Run;
    if (CommandsTyped) oxspice::SetConsoleFolder(workFolder.toStdString());
    int last = 0;
    for (const QString& stored : lines) {
        if (!CommandsTyped) {
            echo += stored + QStringLiteral("\r\n");
            F_Commands->setPlainText(echo);
        }
        // The layer reads the line once: the words it and the engine compare in lower case, the file names
        // as typed.
        const int countBefore = F_SimStatus->count();
        last = oxspice::SPcomm(stored.toStdString(), statusSink, messageSink, origin);
        if (last != 0) failed_ = true;
        for (int i = countBefore; i < F_SimStatus->count(); ++i)
            if (F_SimStatus->item(i)->text().endsWith(QStringLiteral(" stopped"))) stopped_ = true;
        // After a stop the rest of the series is not sent.
        if (stopped_) break;
    }
    QApplication::restoreOverrideCursor();
    if (runState) runState->CircuitSourced = false;
    setCaption(stopped_  ? msg("OxSpice Simulation stopped", "9851")
               : failed_ ? msg("OxSpice Simulation failed", "9852")
                         : msg("OxSpice Simulation completed", "9850"));
    F_AbortMessage->setVisible(false);
    cmdRuncommand->setEnabled(true);
    CmdViewRawfile->setVisible(true);
    cmdStop->setEnabled(false);
    CommandsTyped = false;
    running_ = false;
}

void SPICEXES::cmdRuncommand_Click() {
    if (busy()) {
        refuseWhileBusy();
        return;
    }
    EngineCommands.clear();
    const QString text = F_Commands->toPlainText();
    if (text.isEmpty()) {
        F_SimStatus->clear();
        F_SimMessage->clear();
        return;
    }
    QString all = text;
    all.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    EngineCommands = (all + u'\n').split(u'\n');
    EngineCommands.removeLast();  // the piece after the appended line end
    CommandsTyped = true;
    // Typed lines run in the editor's engine as its own analyses do: the editor is held the same way.
    struct Hold {
        const std::function<void(bool)>& hold;
        explicit Hold(const std::function<void(bool)>& h) : hold(h) {
            if (hold) hold(true);
        }
        ~Hold() {
            if (hold) hold(false);
        }
    } editorHeld(holdEditor);
    triggerExeSim();
}

void SPICEXES::cmdStop_Click() {
    if (!running_) return;
    ngs::Session::instance().stop();
}

void SPICEXES::CmdViewRawfile_Click() {
    if (busy()) {
        refuseWhileBusy();
        return;
    }
    ui::FileDialogRequest req;
    req.kind = ui::FileDialogRequest::Kind::Open;
    req.defaultExt = QStringLiteral("RAW");
    req.filter = QStringLiteral("rawfile(*.raw)|*.raw");
    req.title = msg("Select Rawfile to plot", "34240");
    req.initialFolder = workFolder;
    req.flags = ui::cdl::FileMustExist | ui::cdl::PathMustExist | ui::cdl::HideReadOnly;
    const std::optional<QString> chosen = ctx_.ui().fileDialog(req);
    if (!chosen || chosen->isEmpty()) return;
    if (setDiagramBusy && !setDiagramBusy(true)) {
        ctx_.ui().msgBox(msg("Finish current operation for Waveform Viewer", "34387"),
                         ui::mb::Exclamation | ui::mb::SystemModal, QStringLiteral("Oxlen 2000"));
        return;
    }
    // The checked reader: a missing, binary or damaged file is refused, never half shown.
    QString name = QFileInfo(*chosen).fileName();
    if (name.size() > 4) name.chop(4);
    QStringList errors;
    int handed = 0;
    spicedata::RawHandOff h;
    const int32_t analysis = runState ? runState->CurrentAnalysis : 0;
    h.waveform = [&](const spicedata::RawTables& t, int32_t, int32_t points) {
        ++handed;
        spicedata::SignalOptions o;
        o.DesignNames = false;  // the file's own vector names
        o.LogicWaveform = runState && runState->EventDataAsLogic != 0;
        QString error;
        if (!spicedata::SendResultsToWaveformViewer(spicedata::BuildViewerSignals(t, points, o), name,
                                                    spicedata::AnalysisTypeCode(analysis), viewer, &error))
            errors << error;
    };
    spicedata::RawTables tables;
    int32_t status = 1;
    QString error;
    // A long file lets the windows run on while it is read (see busy()).
    exporting_ = true;
    spicedata::ReadRawFile(status, *chosen, spicedata::RawReadOptions{1, 0}, h, tables, &error);
    exporting_ = false;
    // A file whose plots stop short hands nothing over: that is no export either.
    if (status == 0 && handed == 0 && error.isEmpty())
        error = QStringLiteral("No complete waveform in ") + *chosen;
    if (status != 0 || handed == 0 || !errors.isEmpty())
        ctx_.ui().msgBox(msg("Can't Export the rawfile", "3467") + QStringLiteral("\n") +
                             (error.isEmpty() ? errors.join(u'\n') : error),
                         ui::mb::OKOnly, QString());
    if (setDiagramBusy) setDiagramBusy(false);
}

}  // namespace oxl::spice
