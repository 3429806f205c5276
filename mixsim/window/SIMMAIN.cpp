// The mixed-mode simulator's main window: its start and close, its connections, the commands of the main
// program and what the circuit and analysis parts ask of it (status line, progress, errors). Its menus and
// bars, the view's input, its drawing, the design and its pages, and the File menu's own work stand in
// simmain_menus.cpp, simmain_view_input.cpp, simmain_drawing.cpp, simmain_design.cpp and simmain_files.cpp.
#include "mixsim/window/SIMMAIN.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QToolBar>
#include <algorithm>

#include "mixsim/window/clsOxlsim.h"
#include "mixsim/window/sim_errors.h"
#include "mixsim/window/sim_settings.h"
#include "mixsim/window/test_points.h"
#include "oxlkrn/draw.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/numbers.h"
#include "platform/compat/paths.h"
#include "platform/compat/textfile.h"
#include "platform/forms/keys.h"
#include "platform/shr/tokenizer.h"
#include "platform/ui/interaction.h"
#include "shared/family/design_context.h"
#include "shared/family/view_menus.h"
#include "shared/family/view_settings.h"
#include "shared/helpers/design_helpers.h"
#include "shared/helpers/files.h"
#include "shared/helpers/lookups.h"
#include "shared/modwin/modwin.h"
#include "shared/modwin/ref_point.h"
#include "shared/modwin/scope_guards.h"
#include "shared/modwin/screen_clamp.h"
#include "shared/preview/oxl_preview.h"
#include "shared/services/fonts.h"
#include "shared/services/help.h"
#include "shared/services/module_state.h"
#include "shared/services/placement.h"
#include "shared/services/window_helpers.h"

namespace oxl::mixsim {

using shared::GetBranchFrame;
using shared::InitServerPath;
using shared::LoadZoomAndRulerSettings;
using shared::SaveZoomAndRulerSettings;

namespace {

constexpr const char* kKey = "O2KSIM";

using shared::FlagGuard;

// The start-up's silent end (the caller has reported, or there is nothing to report).
struct SilentFailure {};

}  // namespace

SIMMAIN::SIMMAIN(shared::ModuleContext& ctx, com::ModuleClass& owner)
    : shared::FamilyWindow(ctx, QStringLiteral("SIMMAIN"), QString::fromLatin1(kKey),
                           static_cast<clsOxlsim&>(owner).state()),
      owner_(owner),
      m_(static_cast<clsOxlsim&>(owner).state()),
      hooks_(static_cast<clsOxlsim&>(owner).hooks()) {}

SIMMAIN::~SIMMAIN() = default;

bool SIMMAIN::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ViewPicture && event->type() == QEvent::Resize && view.ViewKernelDC != 0 && !isUnloaded())
        InvalidateView();
    return forms::MainForm::eventFilter(watched, event);
}

void SIMMAIN::connectHandlers() {
    ViewPicture->installEventFilter(this);
    FamilyWindow::connectHandlers();
    // A band the user closes takes its Toolbar menu check with it.
    ConnectBandClose(bands, "M_Views", {}, [this] { setCheck("M_Tools", bands.functions && bands.options); });
    connect(atvSchema, &forms::CommandBar::ComboLostFocus, this, [this](forms::Tool* t) { ComboLeft(t); });
    // Off a tool or menu entry the status line names the tools of the current menu group again.
    connect(atvSchema, &forms::CommandBar::MenuItemExit, this, [this] {
        if (CurrentMenuGroup >= 0 && CurrentMenuGroup <= 11)
            EditMsgLine(menus.sets[size_t(CurrentMenuGroup)].SetTitle);
    });
}

// ---- start-up and shut-down -----------------------------------------------------------------------------

void SIMMAIN::Form_Load() {
    ctx_.mainWindow = this;
    m_.statusLine = [this](const QString& text) { EditMsgLine(text); };
    // A failure with a number below 9999 is shown; every failure marks the load failed (the unload then
    // writes back only what the start-up has read) and unloads the window once.
    auto failStart = [&](int code) {
        RestoreCursors();
        if (code > 0 && code < 9999) ShowSimKernelError(ctx_, m_, code, QString());
        LoadFailed = true;
        ShutDown();
    };
    FlagGuard painting(Painting);
    try {
        if (OtherInstanceLoaded()) return failStart(9999);
        view.ViewKernelDC = G_GetDC(ViewPicture->hDC());
        view.RedrawRequested = true;
        m_.ModuleTitle = shared::Msg(ctx_, "Mixed-Mode Simulator", "17400");
        // No open design: error 100 and the window closes without writing anything.
        if (!ReadCurrentDesign()) {
            LoadFailed = true;
            ShutDown();
            return;
        }
        GetBranchFrame(m_);
        if (!m_.FormatFrameValid) return failStart(111);
        ApplyLanguage();
        LoadSimSettings();
        ViewPicture->setEnabled(false);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        shared::GetIniFileName(ctx_);
        m_.ServerPath = owner_.severPath();
        InitServerPath(m_);
        // The simulator's own help beside the program (the program itself is one executable for all modules).
        HelpFile =
            compat::paths::join(m_.ProgramFolder, ctx_.libraryName() + QStringLiteral(".HLP")).trimmed();
        ctx_.helpFile = HelpFile;
        shared::InitAppMessaging(ctx_);
        PlaceWindow();
        shared::ClampToAvailableScreen(*this);
        LoadZoomAndRulerSettings(ctx_, QString::fromLatin1(kSimSettingsKey), m_.view);
        view.ZoomFactor = m_.view.ZoomFactor;
        CheckRulerType(m_.view.RulerType);
        settingsRead_ = true;
        FirstResize = true;
        CurrentMenuGroup = 1;
        m_.FunctionSetCaption.clear();
        if (!ReadMenuProfile(QStringLiteral("SIMFSI.MEN"))) return failStart(9999);
        NormaliseToolShownFlag();
        InitStatusPanels();
        // No pick of the analysis set-up waits yet, and snapping starts on. A later refresh ("UP") leaves
        // both as the user and the set-up have them.
        for (const char* pick : {"DCSWEEP", "MONTECARLO", "PARAMSWEEP"})
            shared::SetKernelString(QString::fromLatin1(pick), QStringLiteral("0"));
        setCheck("ATB_Snap", true);
        SnapOff = false;
        if (!RefreshSimulatorState()) return failStart(9999);
        InitSettingsPannel();
        shared::LoadCursors(ctx_);
        shared::SetClassCursor(*ViewPicture, ctx_.cursorTable[0]);
        FixPageOutline();
        show();
        // The first show's view, which the form's resize handling gives only once the window is loaded.
        ShowFirstView();
        // Over the main window with the focus, also when a click there (the second of a double click on the
        // task) came while the module loaded.
        shared::BringToFront(*this);
        RestoreCursors();
        ViewPicture->setEnabled(true);
        // The first box of the bands took the focus when the window showed; its leaving would redraw the
        // page once more, after the preprocess's report.
        ViewPicture->setFocus();
        PreviousZoom = view.ViewZoom;
        PreviousOriginX = view.ViewOriginX;
        PreviousOriginY = view.ViewOriginY;
        mm::MM_Init();
        Painting = false;
        // The first draw of the page waits for the engine's parse of the preprocessed circuit, made alongside
        // it; without a preprocess that gets that far it is made here.
        FirstDrawPending = true;
        startPreprocessWindow(false);
        drawPendingPage();
        ViewPicture->setFocus();
        // The keyboard focus is the view's, the preprocess result standing on top: the window takes it back
        // from the result window, which the window manager gave it when it came up.
        shared::BringToFront(*this);
        shared::PublishModuleState(ctx_, -1, 0);
        // The window's own help topic, shown at once when automatic help is on.
        shared::ShowContextHelp(ctx_, 0, 0, 0, 0);
    } catch (const std::exception&) {
        failStart(9999);
    }
}

void SIMMAIN::Form_Resize() {
    // A layout pass after the unload must not publish the module again.
    if (isUnloaded()) return;
    ViewNotReady = true;
    shared::PublishModuleState(ctx_, -1, PublishedBusy());
    if (windowState() == forms::WindowState::Minimised) return;
    FlagGuard resizing(SkipNextPaint);
    KeepMinimumSize();
    ViewHScroll->setVisible(ScrollBarsShown);
    ViewVScroll->setVisible(ScrollBarsShown);
    ShowFirstView();
    InvalidateView();
}

void SIMMAIN::ShowFirstView() {
    // The first view after the start is centred on the origin at the precision.
    if (!FirstResize || view.ViewKernelDC == 0 || m_.tables.Precision <= 0) return;
    FirstResize = false;
    view.CentreOn(0, 0);
    view.ViewZoom = m_.tables.Precision;
    view.UpdateZoomValueText();
}

void SIMMAIN::Form_QueryUnload(int& Cancel, forms::UnloadMode mode) {
    // Never while a pointer operation or an analysis run is under way ("EX" clears the first).
    if (PointerOperation != 0 || RepeatClick || m_.AnalysesRunning) Cancel = 1;
    if (m_.AnalysesRunning) {
        // The window stays: the user learns why, in the words the main program uses for a busy module.
        RunBusyMessage.clear();
        const QString reason = shared::Msg(ctx_, "Finish current operation for: ", "99688") + caption();
        EditMsgLine(reason);
        RunBusyMessage = reason;
        PaintRunDisplayNow();
        // The window system's close gets the box the main window gives for a busy module: the status line
        // lies in a window the run has disabled, where nobody looks for it.
        if (mode == forms::UnloadMode::ControlMenu)
            shared::ShowModuleBusy(ctx_.ui(), shared::Msg(ctx_, "Finish current operation for: ", "99688"),
                                   caption());
        else
            ctx_.ui().beep();
    }
}

void SIMMAIN::Form_Unload(int& Cancel) {
    Q_UNUSED(Cancel);
    // A net still shown when the window goes leaves no highlight bits in the design.
    tps.netHighlight.end();
    if (settingsRead_) {
        if (barLayoutRestored_) shared::SaveBarLayout(ctx_, *atvSchema);
        SaveWindow();
        m_.view.ZoomFactor = view.ZoomFactor;
        SaveZoomAndRulerSettings(ctx_, QString::fromLatin1(kSimSettingsKey), m_.view);
        SaveSimSettings();
    }
    if (!LoadFailed || settingsRead_) {
        shared::PublishModuleState(ctx_, 0, 0);
        if (view.ViewKernelDC) G_FreeThickPen(view.ViewKernelDC, 0, 0);
        shared::SetViewCursor(ctx_, ViewPicture, 1);
        PointerOperation = 0;
        shared::PublishModuleState(ctx_, 0, 0);
        shared::CloseHelp(ctx_, this, HelpFile);
    }
    // The engine was started only when the page outline was found.
    if (m_.FormatFrameValid && settingsRead_) {
        mm::MM_SaveWork();
        mm::MM_Exit();
        mm::MM_ReleaseEngine();
    }
    FreeCursors();
    if (hooks_.CloseAnalysisWindow) hooks_.CloseAnalysisWindow(*this);
    if (hooks_.CloseDesignInfo) hooks_.CloseDesignInfo(*this);
    ctx_.forms().unloadAllBut(*this);
    // What this window's start-up built goes with it (a start refused for another instance built nothing).
    if (m_.FormatFrameValid && settingsRead_ && hooks_.ReleaseFlatCircuit) hooks_.ReleaseFlatCircuit();
    for (forms::Band* b : {menus.functionBand, menus.optionBand, menus.functionPopup, menus.optionPopup})
        if (b) b->clearTools();
    m_.statusLine = nullptr;
    EndUnload();
}

void SIMMAIN::AP_ExeCmd(const QString& Cmd) {
    if (Cmd.isEmpty() || isUnloaded()) return;
    try {
        shr::CommandTokenizer t;
        const QString verb = ModuleCommandVerb(Cmd, t);
        if (verb.isEmpty() || ViewCommand(verb)) return;
        if (verb == u"UP") {
            restartEngineAndRefresh(t.Count() >= 3 && t.Token(3) == u"UNDO");
        } else if (verb == u"EX") {
            PointerOperation = 0;
            RepeatClick = false;
            ShutDown();
        } else if (verb == u"FS") {
            if (t.Count() < 6 || !SelectCommandPage(t, 5, 6)) return;
            view.CentreOn(compat::Nearest(t.TokenValue(3)), compat::Nearest(t.TokenValue(4)));
            RedrawView();
        } else if (verb == u"BS") {
            ZoomToCommandBox(t, true);
        } else if (verb == u"LZ") {
            ApplyLanguage();
            if (!ReadMenuProfile(QStringLiteral("SIMFSI.MEN"))) throw SilentFailure{};
            NormaliseToolShownFlag();
            menus.BuildFunctionToolMenu(CurrentMenuGroup);
            SetToolTexts();
            SetBandCaptions();
        }
    } catch (...) {
        // Any failure of a command closes the window.
        PointerOperation = 0;
        RepeatClick = false;
        ShutDown();
    }
}

void SIMMAIN::restartEngineAndRefresh(bool undo) {
    // A shown net gives its objects their status back before the design is read again.
    if (tps.highlightNet != 0) CancelPointerOperation(*this);
    ClearTestPoints(tps);
    // What the engine holds and the design does not yet (an accepted set-up, test points) goes into the
    // design before the engine restarts from it: a refresh another module asks for (a page shown in the
    // SPICE editor, an options dialog accepted) must not take it back. An undo restores the design's own
    // records, and a design loaded in place of the engine's is never written (the engine refuses it).
    if (!undo) mm::MM_SaveWork();
    mm::MM_Exit();
    if (!undo && !RefreshSimulatorState()) throw SilentFailure{};
    KPageRecord page{};
    if (DB_ReadPage(m_.CurPageId, page) != 0) {
        if (windowState() != forms::WindowState::Minimised) {
            view.ViewOriginX = page.centreX;
            view.ViewOriginY = page.centreY;
            view.SetScrollPositions(view.ViewOriginX, view.ViewOriginY);
            view.UpdateZoomValueText();
            int32_t none = 0;
            ATB_RedrawButtonClick(view.RedrawMode, none);
        } else {
            shared::PublishModuleState(ctx_, -1, 0);
        }
    } else {
        RedrawView();
    }
    mm::MM_Init();
    // The restarted engine holds no circuit: a preprocess result still open shows the old one and would only
    // be shown again. It goes, so that the circuit is preprocessed anew (Start needs it) and its new
    // result shows.
    shared::ModuleContext& c = ctx_;
    for (int i = c.forms().count() - 1; i >= 0; --i)
        if (c.forms().at(i).formName() == u"SIMPREPROCES") {
            c.forms().unload(c.forms().at(i));
            break;
        }
    startPreprocessWindow();
    int32_t dc = 0;
    OpenDC(dc, 1);
    DrawTestPoints(*this, dc, 1);
    G_CloseDC(dc, 1);
}

// The preprocess window of the circuit part; without it the window flattens and preprocesses itself
// through the flat-build hook, and without that says the preprocess is not there yet.
void SIMMAIN::startPreprocessWindow(bool drawPage) {
    if (hooks_.Preprocess) {
        // The page is drawn before the preprocess holds the flat circuit and its result window shows.
        if (drawPage) RedrawView();
        hooks_.Preprocess(*this, true);
        return;
    }
    if (hooks_.BuildFlatCircuit) {
        runPreprocess();
        return;
    }
    ShowNotYetAvailable(shared::Msg(ctx_, "Preprocess", "17161"));
}

// ---- status line and progress -----------------------------------------------------------------------------

QString SIMMAIN::statusText() const {
    const forms::StatusBar::Panel* p = staMessage->panel(QStringLiteral("MSG"));
    return p ? p->Text() : QString();
}

void SIMMAIN::EditStatusLine(const QString& text) {
    if (!m_.AnalysesRunning) RunBusyMessage.clear();
    shared::ModuleWindow::EditStatusLine(RunBusyMessage.isEmpty() ? text : RunBusyMessage);
}

void SIMMAIN::setStatusText(const QString& text) {
    EditMsgLine(text);
    PaintRunDisplayNow();
}

void SIMMAIN::PaintRunDisplayNow() {
    // The analyses write here just before the engine takes the thread until the run ends: a message or
    // band only asked to be painted would not be seen while the run lasts.
    if (isUnloaded() || !QWidget::isVisible()) return;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    staMessage->repaint();
    if (forms::Band* b = atvSchema->band(QStringLiteral("B_Progress")); b && b->toolBar())
        b->toolBar()->repaint();
}

void SIMMAIN::DrawProgressBar(const QString& text, int32_t percent) {
    const int width = int(float(picProgress.width()) / 100.0f * float(std::clamp(percent, 0, 100)));
    {
        QPainter p(&picProgress);
        p.fillRect(0, 0, width, picProgress.height(), QApplication::palette().color(QPalette::Highlight));
    }
    ProgressCaption = text;
    // The band alone is refreshed: a layout of the whole window would resize the view and draw it anew.
    ShowProgressBand(percent >= 100);
}

void SIMMAIN::ShowProgressBand(bool now) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double hertz = screen && screen->refreshRate() > 1 ? screen->refreshRate() : 60.0;
    if (!now && ProgressShown.isValid() && double(ProgressShown.elapsed()) < 1000.0 / hertz) return;
    ProgressShown.start();
    if (forms::Tool* t = tool("ATB_Progress")) t->setPicture(picProgress, qRgb(255, 255, 255));
    if (forms::Tool* n = tool("ATB_Name")) n->setCaption(ProgressCaption);
    if (isUnloaded() || !QWidget::isVisible()) return;
    if (forms::Band* b = atvSchema->band(QStringLiteral("B_Progress")); b && b->toolBar() && b->visible()) {
        b->toolBar()->repaint();
        ++progressBandPaints;
    }
}

void SIMMAIN::setSimMenuEnabled(bool enabled) {
    if (forms::Tool* t = tool("M_Sim")) t->setEnabled(enabled);
    // A series of runs begins or ends: the main program and the other modules learn it from the state.
    if (!isUnloaded()) shared::PublishModuleState(ctx_, -1, PublishedBusy());
}

int SIMMAIN::PublishedBusy() const {
    return m_.AnalysesRunning ? -1 : PointerOperation;
}

void SIMMAIN::analysisWindowClosed() {
    m_.AnalysisWindowOpen = false;
    if (isUnloaded()) return;
    for (const char* name : {"M_Preprocess", "M_File", "M_Sim", "ATB_PagesValue"})
        if (forms::Tool* t = tool(name)) t->setEnabled(true);
}

void SIMMAIN::drawTestPointFrames() {
    int32_t dc = 0;
    DrawTestPointFrames(*this, dc);
}

void SIMMAIN::showProgressBand(bool on) {
    auto show = [&](const char* name, bool visible) {
        if (forms::Band* b = atvSchema->band(QString::fromLatin1(name))) b->setVisible(visible);
    };
    show("B_Progress", on);
    show("B_Position", !on && bands.position);
    show("B_View", !on && bands.view);
    if (forms::Band* b = atvSchema->band(QStringLiteral("B_Progress")); on && b && b->toolBar()) {
        // The caption keeps its room whatever count it shows, so a new count never lays the window out.
        for (const auto& [name, width] : {std::pair{"ATB_Name", 200}, std::pair{"ATB_Progress", 100}})
            if (forms::Tool* t = tool(name))
                if (QWidget* label = b->toolBar()->widgetForAction(t->action()))
                    label->setFixedSize(std::max(width, label->sizeHint().width()),
                                        label->sizeHint().height());
        ProgressShown.invalidate();
    }
    StatusThroughRepaint = true;
    atvSchema->recalcLayout();
    PaintRunDisplayNow();
}

void SIMMAIN::drawProgressBar(const QString& text, int percent) {
    if (percent < 0) {
        picProgress.fill(Qt::white);
        ProgressCaption = text;
        ShowProgressBand(true);
    } else {
        DrawProgressBar(text, percent);
    }
}

void SIMMAIN::showSimKernelError(int32_t code, const QString& item) {
    ShowSimKernelError(ctx_, m_, code, item);
}

void SIMMAIN::ReportKernelError(int32_t code, const QString& item) {
    ShowSimKernelError(ctx_, m_, code, item);
}

void SIMMAIN::setInputBlocked(bool blocked) {
    QWidget::setEnabled(!blocked);
}

}  // namespace oxl::mixsim
