// The SPICE editor's main window: its life (start-up with the splash and the SPICE profiles, shut-down,
// the main program's commands), the refresh of the editor's state, the status line and busy state.
// The class's other concerns stand in the spicmain_*.cpp files beside this one.
#include "spice/window/SPICMAIN.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <optional>

#include "oxlkrn/draw.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/numbers.h"
#include "platform/compat/paths.h"
#include "platform/engines/spice/models/profiles.h"
#include "platform/engines/spice/spcomm.h"
#include "platform/forms/registry.h"
#include "platform/shr/settings.h"
#include "platform/shr/tokenizer.h"
#include "platform/ui/interaction.h"
#include "shared/family/design_context.h"
#include "shared/helpers/files.h"
#include "shared/helpers/lookups.h"
#include "shared/modwin/scope_guards.h"
#include "shared/modwin/screen_clamp.h"
#include "shared/services/help.h"
#include "shared/services/module_state.h"
#include "shared/services/placement.h"
#include "shared/services/splash.h"
#include "shared/services/window_helpers.h"
#include "shared/spicedata/hierarchy.h"
#include "shared/spicedata/netlist.h"
#include "shared/spicedata/records.h"
#include "shared/spicedata/subindex.h"
#include "spice/analysis/SPICIPRD.h"
#include "spice/analysis/editor_run.h"
#include "spice/data/design_context.h"
#include "spice/data/kernel_errors.h"
#include "spice/data/settings.h"
#include "spice/dialogs/SPICDIRS.h"
#include "spice/dialogs/SPICHIER.h"
#include "spice/dialogs/register_dialogs.h"
#include "spice/tools/preprocess.h"
#include "spice/tools/subckt_nodes.h"
#include "spice/window/clsOxlspced.h"
#include "spice/window/spicmain_internal.h"

namespace oxl::spice {

namespace {

constexpr const char* kKey = "O2KSPCED";

}  // namespace

SPICMAIN::SPICMAIN(shared::ModuleContext& ctx, com::ModuleClass& owner)
    : shared::FamilyWindow(ctx, QStringLiteral("SPICMAIN"), QString::fromLatin1(kKey),
                           static_cast<clsOxlspced&>(owner).state()),
      owner_(owner),
      m_(static_cast<clsOxlspced&>(owner).state()) {
    RegisterSpiceDialogs(*this, m_);
    RegisterHierarchyDialog(*this, m_);
}

SPICMAIN::~SPICMAIN() = default;

// ---- start-up and shut-down -----------------------------------------------------------------------------

namespace {
// A view that changes size (the window, or a tool bar or palette beside it shown or hidden) starts from a
// blank picture: the next paint draws the page again instead of leaving it blank until Redraw.
class RedrawWhenResized : public QObject {
public:
    RedrawWhenResized(QObject* view, shared::ModuleView& state) : QObject(view), state_(state) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Resize) {
            const auto* r = static_cast<QResizeEvent*>(e);
            if (r->size() != r->oldSize()) state_.RedrawRequested = true;
        }
        return false;
    }

private:
    shared::ModuleView& state_;
};
}  // namespace

void SPICMAIN::connectHandlers() {
    FamilyWindow::connectHandlers();
    // A band the user closes takes its Toolbars menu check with it.
    ConnectBandClose(bands, "m_ViewS", {{"B_Texts", &bands.texts, "M_Texts"}});
}

void SPICMAIN::Form_Load() {
    ctx_.mainWindow = this;
    // Every box of the start-up, a failing one's included, is titled with the module's name.
    m_.ModuleTitle = shared::Msg(ctx_, "OxSpice Simulator", "34115");
    m_.statusLine = [this](const QString& text) { EditMessageline(text); };
    InstallAnalysisLookups(m_);
    RegisterAnalysisDialogs(*this, ctx_, m_);
    // Every failure below ends the same way: the load-failed flag keeps the unload from saving anything,
    // and the window unloads once.
    auto failStart = [this](int code) {
        if (code != 0) ShowKernelError(ctx_, m_, code, QString());
        LoadFailed = true;
        ShutDown();
    };
    try {
        // A window of this module already loaded: this one does not start.
        if (OtherInstanceLoaded()) return failStart(0);
        view.ViewKernelDC = G_GetDC(ViewPicture->hDC());
        view.RedrawRequested = true;
        ViewPicture->installEventFilter(new RedrawWhenResized(ViewPicture, view));
        ApplyLanguage();
        int32_t db = 0;
        if (!LoadDesignContext(m_, db)) return failStart(100);
        setCaption(HierarchyCaption(ctx_, m_.CurHierName));
        ViewPicture->setEnabled(false);
        GetBranchFrame(m_);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        shared::GetIniFileName(ctx_);
        m_.ServerPath = owner_.severPath();
        InitServerPath(m_);
        ctx_.helpFile =
            compat::paths::join(m_.ProgramFolder, ctx_.libraryName() + QStringLiteral(".HLP")).trimmed();
        LoadSpiceSettings(ctx_, m_.view);
        view.DisplayUnit = m_.view.unit();
        if (!LoadSpiceDirectories()) {
            RestoreCursors();
            return failStart(0);
        }
        // The profiles and the subcircuit index take a while: the module's picture says what is read.
        const bool profilesRead = ParseSpiceProfiles();
        if (profilesRead) {
            SetSplashStatus(shared::Msg(ctx_, "Building Spice Subcircuit References ...", "3372"));
            BuildSubcircuitIndex();
        }
        CloseSplash();
        if (!profilesRead) {
            RestoreCursors();
            return failStart(0);
        }
        shared::InitAppMessaging(ctx_);
        PlaceWindow();
        LoadZoomAndRulerSettings(ctx_, m_.view);
        view.ZoomFactor = m_.view.ZoomFactor;
        CheckRulerType(m_.view.RulerType);
        CurrentFunctionSet = 1;
        m_.FunctionSetCaption.clear();
        loadPictures();
        if (!ReadMenuProfile(QStringLiteral("SPCFSI.MEN"), true)) {
            RestoreCursors();
            // The profile reader has reported and closed the window.
            LoadFailed = true;
            return;
        }
        InitStatusPanels();
        // The view starts snapping, its button pressed.
        SnapOff = false;
        setCheck("ATB_Snap", true);
        if (!RefreshEditorState()) {
            RestoreCursors();
            return failStart(0);
        }
        shared::LoadCursors(ctx_);
        InitSettingsPannel();
        shared::SetClassCursor(*ViewPicture, ctx_.cursorTable[0]);
        // The first view, the zoom box giving up the focus and the result marks each ask for the page: it
        // is drawn once, after the preprocess report.
        std::optional<shared::ModuleView::RedrawHold> oneDraw(std::in_place, view);
        show();
        // Over the main window with the focus, also when the second click of the double click that started it
        // lands in the main window while the module loads.
        shared::BringToFront(*this);
        RestoreCursors();
        ViewPicture->setEnabled(true);
        // Drawn without a pointer move: the position tools stay empty until the pointer is over the view.
        if (firstResize_) ShowFirstView();
        RequestRedraw();
        // The first view is the one Tab comes back to.
        keptView_ = view.shownView();
        ViewPicture->setFocus();
        shared::PublishModuleState(ctx_, -1, 0);
        EditMessageline(shared::Msg(ctx_, "Preprocessing circuit", "34212"));
        ShowPreprocessReport();
        oneDraw.reset();
        shared::ShowContextHelp(ctx_, 0, 0, 0, 0);
    } catch (const std::exception& e) {
        RestoreCursors();
        // The failure says what stopped the start rather than only that it stopped.
        ShowKernelError(ctx_, m_, -1, QString::fromLocal8Bit(e.what()));
        LoadFailed = true;
        ShutDown();
    }
}

bool SPICMAIN::loadPictures() {
    const QString folder =
        compat::paths::join(QCoreApplication::applicationDirPath(), QStringLiteral("pictures"));
    auto load = [&](const char* name) {
        const QString file = compat::paths::findNoCase(folder, QString::fromLatin1(name));
        return file.isEmpty() ? QImage() : QImage(file).convertToFormat(QImage::Format_RGB32);
    };
    menus.functionStrip = load("SPCFSI_P_FSI.png");
    menus.optionStrips[1] = load("SPCFSI_P_OST1.png");
    return !menus.functionStrip.isNull();
}

// The function tool menus of the profile in the language folder; a profile that cannot be read closes
// the window with "Cant Read Menu Profile".
bool SPICMAIN::ReadMenuProfile(const QString& profileName, bool atLoad) {
    if (!ReadMenuProfileFile(menus, profileName)) {
        ShowKernelError(ctx_, m_, 8, QString());
        ExitAnyWay = true;
        // Only a failed start loses the session's settings; closed after "LZ", the window saves them.
        LoadFailed = atLoad;
        ShutDown();
        return false;
    }
    menus.BuildFunctionToolMenu(CurrentFunctionSet);
    return true;
}

// The SPICE folders of the settings file into the module's folder texts.
bool SPICMAIN::LoadSpiceDirectories() {
    oxl::spice::LoadSpiceDirectories(ctx_);
    return true;
}
// The five SPICE profiles of the system folder; a profile that cannot be read stops the start-up with
// its error row (120 to 124) and the line or file that failed.
bool SPICMAIN::ParseSpiceProfiles() {
    const QString sys =
        compat::paths::withoutTrailingSeparator(compat::paths::resolvePathNoCase(ctx_.settings().ReadSetting(
            QStringLiteral("Oxlen2K"), QStringLiteral("SysDir"), QStringLiteral("\\Oxlen 2000\\SYS"))));
    int32_t status = 1;
    spicemodels::ProfileError error;
    spicemodels::Profiles& tables = spicedata::ProfileTables();
    const auto file = [&sys](const char* name) { return compat::paths::join(sys, QLatin1String(name)); };
    ShowSplash(shared::Msg(ctx_, "Parsing Spice Circuit Element Profiles ...", "3370"));
    spicemodels::ParseElementProfile(status, file("elements.spc"), tables, &error);
    if (status == 0) spicemodels::ParseFunctionProfile(status, file("functns.spc"), tables, &error);
    if (status == 0) {
        SetSplashStatus(shared::Msg(ctx_, "Parsing Spice Model Profiles ...", "3371"));
        spicemodels::ParseModelProfile(status, file("models.spc"), tables, &error);
    }
    if (status == 0) spicemodels::ParseOptionProfile(status, file("options.spc"), tables, &error);
    if (status == 0) spicemodels::ParseModifierProfile(status, file("modifirs.spc"), tables, &error);
    if (status == 0) return true;
    CloseSplash();
    ShowKernelError(ctx_, m_, error.code != 0 ? error.code : 120, error.detail);
    return false;
}
void SPICMAIN::ShowSplash(const QString& text) {
    if (splash_) return SetSplashStatus(text);
    const QImage picture(
        compat::paths::findNoCase(compat::paths::join(m_.ProgramFolder, QStringLiteral("pictures")),
                                  QStringLiteral("frmSplash-O2KSPCED.png")));
    if (picture.isNull()) return;
    splash_ = &ctx_.forms().loadNew<shared::frmSplash>(ctx_, picture);
    splash_->lblMsg->setText(text);
    splash_->ShowAsSplash(true);
    // The reading below keeps the event loop waiting: the picture must reach the screen first.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
void SPICMAIN::SetSplashStatus(const QString& text) {
    if (!splash_) return;
    splash_->lblMsg->setText(text);
    splash_->lblMsg->repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
void SPICMAIN::CloseSplash() {
    if (!splash_) return;
    shared::frmSplash* shown = splash_;
    splash_ = nullptr;
    ctx_.forms().unload(*shown);
}
// The subcircuit index of the subcircuit folder (read, or rebuilt when missing); its result is not a
// reason to stop: the folders dialog says what is wrong with the folder.
bool SPICMAIN::BuildSubcircuitIndex() {
    int32_t status = 0;
    std::vector<spicedata::SubcircuitIndexRec> index;
    QStringList damaged;
    spicedata::BuildSubcircuitIndex(status, spicedata::Folders().Subcircuits, false, index, nullptr,
                                    &damaged);
    // Damaged entries are skipped; the user learns which file holds them so that he can mend it.
    if (!damaged.isEmpty()) {
        if (damaged.size() > 20) damaged = damaged.mid(0, 20) << QStringLiteral("...");
        ctx_.ui().msgBox(
            QStringLiteral("Damaged subcircuit entries skipped:\r\n") + damaged.join(QStringLiteral("\r\n")),
            ui::mb::OKOnly | ui::mb::Exclamation, ctx_.libraryName());
    }
    return true;
}
// The circuit preprocessing report comes with the SPICE data; until then the status line is cleared.
void SPICMAIN::ShowPreprocessReport() {
    const ReportMessage message = [this](const char* english, const char* number) {
        return shared::Msg(ctx_, english, number);
    };
    // The stack as it stands after a descent or a return: the runs and the result values follow it.
    m_.CurHierId = DB_CurHier();
    m_.CurHierName = shared::KernelText(O_GetName(OM_Object(DB_HierarchyMap(), m_.CurHierId)));
    const PreprocessStack stack = CheckHierStack(m_, message);
    m_.NominalHier = stack.nominal;
    const PreprocessResult r =
        RunPreprocessReport(spicedata::Folders().Subcircuits, message, m_.TextStyleByte, stack);
    LastReport = r.report;
    LastReportStatus = r.status;
    RefreshResultMarks(0);
    RenewElementIdTags();
    NetlistUpToDate = false;
    showInfoBox(r.report);
    EditMessageline(r.status != 0
                        ? shared::Msg(ctx_, "Circuit not fully defined - cannot be simulated", "3470")
                        : QString());
}
void SPICMAIN::RefreshTagsAtUnload() {
    Highlight.end();
    if (DB_CurHier() < 1) return;
    RefreshGndTags(1);
    RefreshSubcircuitNodeTags(1);
    RefreshResultMarks(1);
}

void SPICMAIN::Form_Resize() {
    shared::PublishModuleState(ctx_, -1, RunBusy ? -1 : OperationState);
    ResizePending = true;
    if (windowState() == forms::WindowState::Minimised) return;
    FlagGuard resizing(ResizeInProgress);
    KeepMinimumSize();
    ViewHScroll->setVisible(ScrollBarsShown);
    ViewVScroll->setVisible(ScrollBarsShown);
    if (firstResize_ && view.ViewKernelDC != 0 && isVisible()) ShowFirstView();
    InvalidateView();
}

void SPICMAIN::ShowFirstView() {
    // The drawing's origin at the precision table's default precision.
    firstResize_ = false;
    view.ViewOriginX = view.ViewOriginY = 0;
    view.SetScrollPositions(0, 0);
    view.ViewZoom = m_.tables.Precision > 0 ? m_.tables.Precision : 25400;
    view.UpdateZoomValueText();
}

void SPICMAIN::Form_QueryUnload(int& Cancel, forms::UnloadMode mode) {
    // A close during an operation is refused; "EX" clears both first.
    if (OperationState != 0 || FollowUp || view.DrawingBusy || m_.Busy || RunBusy) Cancel = 1;
    if (RunBusy) {
        ShowStatusMessage(shared::Msg(ctx_, "Finish current operation for: ", "99688") +
                              shared::Msg(ctx_, "OxSpice Simulation in progress ...", "9849"),
                          true);
        // The window system's close is answered as the main window answers it while the editor runs: the
        // status line lies in the disabled window, where nobody looks for it.
        if (mode == forms::UnloadMode::ControlMenu)
            shared::ShowModuleBusy(ctx_.ui(), shared::Msg(ctx_, "Finish current operation for: ", "99688"),
                                   caption());
    }
}

void SPICMAIN::RunEnded() {
    if (!ExitAfterRun && !ReleasedDuringRun) return;
    // After the run's callers have returned: they still use the editor's windows. A series of runs may
    // have started the next one by then; the next end tries again.
    QTimer::singleShot(0, &widget(), [this] {
        if (RunBusy) return;
        if (ReleasedDuringRun) {
            // The main program let the module go while the run held it: it was exiting anyway, and its
            // exit waited for the editor. The module goes now (its deletion was held back, nobody holds it
            // any more; not from inside the editor's call), and the exit ends.
            ReleasedDuringRun = ExitAfterRun = false;
            QTimer::singleShot(0, QCoreApplication::instance(), [module = &owner_] {
                delete module;
                QCoreApplication::quit();
            });
        } else if (ExitAfterRun) {
            ExitAfterRun = false;
            ExitOnCommand();
        }
    });
}

void SPICMAIN::ExitOnCommand() {
    OperationState = 0;
    FollowUp = false;
    m_.Busy = false;
    ShutDown();
}

void SPICMAIN::Form_Unload(int& Cancel) {
    Q_UNUSED(Cancel);
    Unloading = true;  // the boxes that go with the window draw nothing any more
    if (!LoadFailed) {
        shared::SaveBarLayout(ctx_, *atvOXLSpice);
        SaveWindow();
        m_.view.ZoomFactor = view.ZoomFactor;
        m_.view.DisplayUnit = view.DisplayUnit;
        SaveZoomAndRulerSettings(ctx_, m_.view);
        SaveSpiceSettings(ctx_, m_.view);
        shared::PublishModuleState(ctx_, 0, 0);
        RefreshTagsAtUnload();
        if (view.ViewKernelDC) G_FreeThickPen(view.ViewKernelDC, 0, 0);
        shared::SetViewCursor(ctx_, ViewPicture, -1);
        oxspice::ShutdownEngine();  // the editor's circuit and results leave the engine with it
        shared::PublishModuleState(ctx_, 0, 0);
        shared::CloseHelp(ctx_, this, ctx_.helpFile);
    }
    FreeCursors();
    ctx_.forms().unloadAllBut(*this);
    m_.statusLine = nullptr;
    EndUnload();
}

// ---- commands ---------------------------------------------------------------------------------------------

void SPICMAIN::AP_ExeCmd(const QString& Cmd) {
    if (Cmd.isEmpty() || isUnloaded()) return;
    // A malformed command or a failing step leaves the module running: the command is ignored.
    try {
        shr::CommandTokenizer t;
        const QString verb = ModuleCommandVerb(Cmd, t);
        if (verb.isEmpty() || ViewCommand(verb)) return;
        if (verb == u"UP") {
            if (t.Token(3) != u"UNDO" && !RefreshEditorState()) return;
            KPageRecord page{};
            if (DB_ReadPage(m_.CurPageId, page) == 0) {
                RequestRedraw();
            } else {
                if (page.scale > 0)
                    view.ViewZoom = std::clamp(page.scale, shared::kViewMinZoom, shared::kViewMaxZoom);
                view.ViewOriginX = page.centreX;
                view.ViewOriginY = page.centreY;
                view.SetScrollPositions(view.ViewOriginX, view.ViewOriginY);
                view.RedrawRequested = true;
                view.UpdateZoomValueText();
                int32_t none = 0;
                ATB_RedrawButtonClick(view.RedrawMode, none);
            }
            EditMessageline(shared::Msg(ctx_, "Preprocessing circuit", "34212"));
            ShowPreprocessReport();
        } else if (verb == u"EX") {
            if (RunBusy) {
                // The run and the hand-over of its results are still on the way below this command (it
                // came in while they served the windows' events): the editor goes once they are done.
                ExitAfterRun = true;
                return;
            }
            ExitOnCommand();
        } else if (verb == u"FS") {
            if (t.Count() < 6 || !SelectCommandPage(t, 5, 6)) return;
            view.ViewOriginX = compat::Nearest(t.TokenValue(3));
            view.ViewOriginY = -compat::Nearest(t.TokenValue(4));
            view.SetScrollPositions(view.ViewOriginX, view.ViewOriginY);
            RequestRedraw();
        } else if (verb == u"BS") {
            ZoomToCommandBox(t, false);
        } else if (verb == u"LZ") {
            ApplyLanguage();
            // A profile that cannot be read closes the window (the reader reports it).
            ReadMenuProfile(QStringLiteral("SPCFSI.MEN"));
        }
    } catch (const std::exception&) {
    }
}

// ---- editor state -----------------------------------------------------------------------------------------

bool SPICMAIN::RefreshEditorState() {
    FlagGuard running(KeepRedrawQuiet);
    try {
        int32_t db = 0;
        if (!LoadDesignContext(m_, db)) {
            ShowKernelError(ctx_, m_, 100, QString());
            return false;
        }
        setCaption(HierarchyCaption(ctx_, m_.CurHierName));
        // A SPICE folder that has gone is chosen anew before anything is written to it.
        const std::array<QString, 5> folders = oxl::spice::LoadSpiceDirectories(ctx_);
        if (!std::all_of(folders.begin(), folders.end(), [](const QString& f) { return CheckDirectory(f); }))
            ShowDialogAtMain(QStringLiteral("SPICDIRS"));
        LoadKernelTables(m_);
        shared::LoadLibraryLists(ctx_);
        m_.TextStyleByte = 32;
        view.PickTable = m_.tables.PickTable;
        ViewPicture->setBackColor(shared::BgrToRgb(m_.tables.CategoryColours[31].Rgb));
        setCheck("ATB_Grid", m_.GridMode != 0);
        if (forms::Tool* a = atvOXLSpice->findTool(QStringLiteral("ATB_AngularSnapValue"))) {
            a->clearList();
            const QString degree = shared::Msg(ctx_, "\u00B0", "991511");
            for (size_t i = 1; i <= 6; ++i)
                a->addItem(compat::Format(m_.tables.AngleSnapTable[i] / 1000.0, u"##0.0#") + degree);
            if (m_.tables.AngleSnap == 0) m_.tables.AngleSnap = 1;
            a->setText(shared::AngleStepText(m_.tables.AngleSnap, degree));
        }
        if (m_.tables.GridSpacing == 0) m_.tables.GridSpacing = 254000;
        if (m_.tables.SnapSpacing == 0) m_.tables.SnapSpacing = 127000;
        m_.MeasureOrigin = 0;
        for (int i = 0; i <= 2; ++i) setCheck(qPrintable(QStringLiteral("M_XYMeasure%1").arg(i)), i == 0);
        FillPagesCombo();
        FillGridSnapLists();
        SetTextSize();
        view.ViewZoom = m_.tables.Precision;
        FillPrecisionList();
        GetBranchFrame(m_);
        menus.BuildFunctionToolMenu(CurrentFunctionSet);
        setCheck("M_FSI1", CurrentFunctionSet == 1);
        m_.view.DesignNotesOn = true;
        m_.view.PageNotesOn = true;
        CheckHierarchySymbols();
        if (view.RedrawMode == 3) view.RedrawMode = 0;
        ATB_ZoomModeValueClick(view.RedrawMode);
        m_.FunctionSetCaption.clear();
        SyncViewMenusAndTools();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// ---- status line and busy state -------------------------------------------------------------------------

void SPICMAIN::ShowStatusMessage(const QString& text, bool beep) {
    lastStatus = text;
    EditMessageline(text);
    if (beep) QApplication::beep();
}

void SPICMAIN::SetBusyState(bool busy, const QString& message) {
    ShowStatusMessage(QString());
    if (busy) {
        shared::PublishModuleState(ctx_, -1, 1);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        setEnabled(false);
        ShowStatusMessage(message);
    } else {
        if (m_.RedrawCancelled) ShowStatusMessage(shared::Msg(ctx_, "Cancelled", "99390"));
        setEnabled(true);
        RestoreCursors();
        shared::PublishModuleState(ctx_, -1, 0);
    }
    m_.RedrawCancelled = false;
}

void SPICMAIN::ReportKernelError(int32_t code, const QString& item) {
    ShowKernelError(ctx_, m_, code, item);
}

}  // namespace oxl::spice
