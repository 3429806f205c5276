// The thermal analyser's main window: its start and close, its connections, the commands of the main program
// and the calls of the analysis. Its menus and bars, the view's input, its drawing and its view tools stand
// in thmmain_menus.cpp, thmmain_view_input.cpp, thmmain_drawing.cpp and view_tools.cpp.
#include "thermal/window/THMMAIN.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

#include "oxlkrn/draw.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/compat/numbers.h"
#include "platform/compat/paths.h"
#include "platform/engines/thermal/oxlthm2k.h"
#include "platform/forms/registry.h"
#include "platform/os/keys.h"
#include "platform/os/platform.h"
#include "platform/shr/settings.h"
#include "platform/ui/interaction.h"
#include "shared/helpers/design_helpers.h"
#include "shared/helpers/files.h"
#include "shared/modal.h"
#include "shared/modwin/modwin.h"
#include "shared/modwin/screen_clamp.h"
#include "shared/modwin/view.h"
#include "shared/preview/oxl_preview.h"
#include "shared/services/help.h"
#include "shared/services/info_box.h"
#include "shared/services/module_state.h"
#include "shared/services/placement.h"
#include "shared/services/window_helpers.h"
#include "thermal/engine/handover.h"
#include "thermal/engine/messages.h"

#include "thermal/window/thmmain_internal.h"

namespace oxl::thermal {

THMMAIN::THMMAIN(shared::ModuleContext& ctx, ThermalModuleState& st)
    : shared::ModuleWindow(ctx, QStringLiteral("THMMAIN"), QStringLiteral("O2KTHERM")), st_(st) {}

THMMAIN::~THMMAIN() = default;

void THMMAIN::connectHandlers() {
    ConnectViewAndBar();
    connect(atvTherm, &forms::CommandBar::ComboLostFocus, this, &THMMAIN::ComboLeft);
    connect(F_Short, &QLineEdit::textChanged, this, [this] { F_Short_Change(); });
    // A band the user closes takes its menu check with it.
    connect(atvTherm, &forms::CommandBar::BandClose, this, [this] {
        ShowOptionToolsBand = atvTherm->band(QStringLiteral("OptionTools"))->visible();
        UpdateChecks();
    });
    // Off a tool the message line goes back to the prompt of the function menu in use.
    connect(atvTherm, &forms::CommandBar::MenuItemExit, this,
            [this] { ShowStatusMessage(Menus.sets[size_t(CurrentMenuRow)].SetTitle); });
    connect(
        ViewPicture, &forms::PictureBox::OLEDragOver, this,
        [this](forms::DataObject& d, int& effect, int, int, float, float, int) { ViewDragOver(d, effect); });
    connect(ViewPicture, &forms::PictureBox::OLEDragDrop, this,
            [this](forms::DataObject& d, int& effect, int, int, float x, float y) {
                ViewDragDrop(d, effect, x, y);
            });
    ViewPicture->installEventFilter(this);
}

bool THMMAIN::eventFilter(QObject* watched, QEvent* event) {
    // A new size loses the picture: the next paint draws it all again, fitted while the user has not
    // zoomed or scrolled.
    if (watched == ViewPicture && event->type() == QEvent::Resize) {
        FullRepaint = true;
        IgnorePointer = true;
        if (fitPending_) {
            FitBoard();
            view.UpdateZoomValueText();
        }
    }
    return forms::MainForm::eventFilter(watched, event);
}

void THMMAIN::changeEvent(QEvent* event) {
    forms::MainForm::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || isLoading() || isUnloaded() || StartFailed) return;
    // The main program reads the window's state from the module state: a minimise paints nothing that
    // would publish it. A run stays published busy.
    shared::PublishModuleState(ctx_, -1, RunBusy ? -1 : ActiveToolOperation);
    if (isMinimized() && ActiveToolOperation != 0)
        QTimer::singleShot(0, this, [this] {
            if (isMinimized() && ActiveToolOperation != 0) setWindowState(forms::WindowState::Normal);
        });
}

// ---- start-up and shut-down ------------------------------------------------------------------------------

void THMMAIN::Form_Load() {
    ctx_.mainWindow = this;
    ctx_.helpFile = compat::paths::join(ctx_.platform().programFolder(), QStringLiteral("O2Ktherm.HLP"));
    ViewDC = G_GetDC(ViewPicture->hDC());
    view.ViewKernelDC = ViewDC;
    FullRepaint = true;
    st_.DisplayMode = 0;
    if (DB_DataBase() == 0) {
        StartFailed = true;
        ShowThermalError(ctx_, st_, 100, QString());
        ShutDown();
        return;
    }
    // Without its tool profile the window cannot offer its functions.
    if (!ReadToolProfile()) {
        StartFailed = true;
        ShowThermalError(ctx_, st_, 8, QString());
        ShutDown();
        return;
    }
    InitStatusPanels();
    // The scroll bars are off until View, Scroll Bars shows them.
    ViewHScroll->setVisible(ShowScrollBars);
    ViewVScroll->setVisible(ShowScrollBars);
    if (!LoadBoardIntoEngine(ctx_, st_)) {
        StartFailed = true;
        ShutDown();
        return;
    }
    // A design that no layout window has set up yet shows no layer at all: show them all.
    if (readLayerBits() == 0) writeLayerBits(0xFFFFFFFFu);
    // The view's background is the design's; a design without its own colours would draw the outline in
    // the background's colour, so it gets a white view.
    QRgb back = categoryColour(63);
    if ((back & 0xFFFFFF) == (categoryColour(61) & 0xFFFFFF)) back = qRgb(255, 255, 255);
    ViewPicture->setBackColor(back);
    shr::SettingsService& s = ctx_.settings();
    st_.ModuleTitle = shared::Msg(ctx_, "Thermal Analyzer", "3998");
    view.ZoomFactor = s.ReadSetting(QStringLiteral("THERMAL"), QStringLiteral("ZOOM"), QStringLiteral("2"))
                          .replace(u',', u'.')
                          .toDouble();
    if (view.ZoomFactor < 1.1) view.ZoomFactor = 2;
    // A ruler type the menu has no item for is taken as the nearest one rather than failing the start.
    RulerType = std::clamp(int(std::lround(s.ReadSetting(QStringLiteral("THERMAL"),
                                                         QStringLiteral("RULER_TYPE"), QStringLiteral("0"))
                                               .toDouble())),
                           0, 3);
    CustomRulerStep =
        s.ReadSetting(QStringLiteral("THERMAL_CUSTOM"), QStringLiteral("RULER_TYPE"), QStringLiteral("2"))
            .replace(u',', u'.')
            .toDouble();
    ReadViewSettings();
    for (int i = 0; i < 16; ++i) {
        const QString v =
            s.ReadSetting(QStringLiteral("Colors"), QStringLiteral("Color#%1").arg(i), QString());
        st_.ColorTable[size_t(i)] = int32_t(std::lround(v.trimmed().toDouble()));
    }
    PlaceWindow();
    if (Monochrome()) ViewPicture->setBackColor(qRgb(255, 255, 255));
    InitSettingsPannel();
    BuildFunctionToolMenu();
    DrawColorScale();
    SendColorTable(st_);
    ReadStepTables();
    EnsureSpecialBoardSymbols();
    // Dots are the grid to start with; snapping is on.
    G_SetGridMode(ViewDC, GridMode);
    SnapSuspended = false;
    view.DisplayUnit = st_.LengthUnit;
    FillZoomList();
    FillGridSnapLists();
    UpdateChecks();
    shared::LoadCursors(ctx_);
    shared::SetClassCursor(*ViewPicture, ctx_.cursorTable[0]);
    show();
    // Over the main window with the focus, also when the second click of the double click that started it
    // lands in the main window while the module loads.
    shared::BringToFront(*this);
    PlaceInfoBox();
    // The view opens round the origin at the layout's own zoom (the precision table's first entry names
    // it); a design without that table keeps the view's.
    fitPending_ = false;
    if (const int32_t at = precisionTable_[0]; at >= 1 && at <= 15 && precisionTable_[size_t(at)] > 0)
        view.ViewZoom = precisionTable_[size_t(at)];
    view.CentreOn(0, 0);
    view.UpdateZoomValueText();
    RequestRedraw();
    AlternateView = view.shownView();
    ViewPicture->setFocus();
    shared::PublishModuleState(ctx_, -1, 0);
    // With automatic help on, the window's own topic is shown as it opens.
    shared::ShowContextHelp(ctx_, 0, 0, 0, 0);
}

void THMMAIN::PlaceInfoBox() {
    // The hand-over's report stands at the view's top left corner; a box wider than the room right of it is
    // moved left to end at the window's right edge.
    shared::InfoBox* box = ctx_.forms().find<shared::InfoBox>();
    if (!box || !box->widget().isVisible()) return;
    QPoint at = ViewPicture->mapToGlobal(QPoint(0, 0));
    const int width = box->widget().frameGeometry().width();
    const int right = frameGeometry().x() + frameGeometry().width();
    if (at.x() + width > right) at.setX(right - width);
    box->widget().move(at);
}

void THMMAIN::InitSettingsPannel() {
    // Every band but the option tools is shown at the first start; a band the user placed or hid before
    // comes back as it was left.
    static const char* const bands[] = {"B_Standard", "FunctionTools", "OptionTools",   "B_Position",
                                        "B_View",     "B_Thermal",     "B_Temparatures"};
    ShowOptionToolsBand = false;
    for (const char* band : bands) {
        bool shown = QLatin1String(band) != u"OptionTools";
        RestoreBand(band, shown);
        if (QLatin1String(band) == u"OptionTools") ShowOptionToolsBand = shown;
    }
    atvTherm->recalcLayout();
}

void THMMAIN::Form_QueryUnload(int& Cancel, forms::UnloadMode mode) {
    // A label that hangs on the pointer is finished or cancelled first.
    if (ActiveToolOperation != 0) Cancel = 1;
    if (RunBusy) {
        Cancel = 1;
        // The window system's close is answered as the main window answers it while a module runs: the
        // status line of the disabled window is where nobody looks.
        if (mode == forms::UnloadMode::ControlMenu)
            shared::ShowModuleBusy(ctx_.ui(), shared::Msg(ctx_, "Finish current operation for: ", "99688"),
                                   caption());
    }
}

void THMMAIN::Form_Unload(int& Cancel) {
    Q_UNUSED(Cancel);
    if (!StartFailed) {
        shr::SettingsService& s = ctx_.settings();
        SaveWindow();
        shared::SaveBarLayout(ctx_, *atvTherm);
        // Every digit the factor and the step hold: the next start reads them back as typed.
        s.WriteSetting(QStringLiteral("THERMAL"), QStringLiteral("ZOOM"), compat::CStr(view.ZoomFactor));
        s.WriteSetting(QStringLiteral("THERMAL"), QStringLiteral("RULER_TYPE"),
                       QString::number(std::abs(RulerType)));
        s.WriteSetting(QStringLiteral("THERMAL_CUSTOM"), QStringLiteral("RULER_TYPE"),
                       compat::CStr(std::abs(CustomRulerStep)));
        WriteViewSettings();
        // The module sets no net bits of its own; the simulator's (64) stay as they are.
        for (int i = 0; i < 16; ++i)
            s.WriteSetting(QStringLiteral("Colors"), QStringLiteral("Color#%1").arg(i),
                           QString::number(st_.ColorTable[size_t(i)]));
        if (thm::THM_A_SaveParameters() == 0)
            ctx_.ui().msgBox(shared::Msg(ctx_, "Can't save parameters", "3925"), 0, st_.ModuleTitle);
        thm::THM_A_DeleteDataBase();
        shared::PublishModuleState(ctx_, 0, 0);
    }
    DeleteTemperatureLabels();
    // The view's context is ViewDC.
    EndUnload();
    ViewDC = 0;
}

void THMMAIN::ReadViewSettings() {
    shr::SettingsService& s = ctx_.settings();
    // The system unit as the options dialog writes it: switched on, then the unit.
    const QStringList sys =
        s.ReadSetting(QStringLiteral("UNIT"), QStringLiteral("SYSTEM"), QStringLiteral("0,0")).split(u',');
    // Whole numbers are rounded from the read value, halves to even.
    const auto whole = [](const QString& text) { return int(std::nearbyint(text.trimmed().toDouble())); };
    const QStringList own =
        s.ReadSetting(QStringLiteral("THERMAL"), QStringLiteral("UNIT"), QStringLiteral("0,0")).split(u',');
    ownLengthUnit_ = whole(own.value(0)) == 0 ? 0 : 1;
    st_.TemperatureUnit = whole(own.value(1)) == 0 ? 0 : 1;
    // The system unit is a length unit: it overrides the window's for this session only, and the user's
    // temperature unit stays.
    st_.LengthUnit =
        sys.value(0).trimmed().toDouble() == 1 ? (whole(sys.value(1)) == 0 ? 0 : 1) : ownLengthUnit_;
    viewSetting_ = s.ReadSetting(QStringLiteral("THERMAL"), QStringLiteral("VIEW"),
                                 QStringLiteral("1,0,0,0,0,1,0,0,0,0"));
    const QStringList v = viewSetting_.split(u',');
    viewOptionBits_ = 4;
    if (whole(v.value(1)) == 0) viewOptionBits_ |= 32;   // not true size
    if (whole(v.value(2)) != 0) viewOptionBits_ |= 128;  // pad frames
    if (whole(v.value(7)) != 0) viewOptionBits_ |= 1;    // mirror
    if (whole(v.value(9)) != 0) viewOptionBits_ |= 8;    // monochrome
    ShowRulers = v.value(0).toDouble() != 0;
    ShowNodes = whole(v.value(3));
    ShowRatsnest = whole(v.value(4));
    ShowCopper = v.value(5).toDouble() != 0;
    ShowNotes = v.value(6).toDouble() != 0;
    ShowDimensions = v.value(8).toDouble() != 0;
}

void THMMAIN::WriteViewSettings() {
    shr::SettingsService& s = ctx_.settings();
    s.WriteSetting(QStringLiteral("THERMAL"), QStringLiteral("UNIT"),
                   QStringLiteral("%1,%2").arg(ownLengthUnit_).arg(std::abs(st_.TemperatureUnit)));
    // The ten values as the switches stand now, whatever the file held.
    const int values[] = {ShowRulers ? 1 : 0,
                          (viewOptionBits_ & 32) ? 0 : 1,
                          (viewOptionBits_ & 128) ? 1 : 0,
                          std::abs(ShowNodes),
                          std::abs(ShowRatsnest),
                          ShowCopper ? 1 : 0,
                          ShowNotes ? 1 : 0,
                          (viewOptionBits_ & 1) ? 1 : 0,
                          ShowDimensions ? 1 : 0,
                          (viewOptionBits_ & 8) ? 1 : 0};
    QStringList view;
    for (int value : values) view << QString::number(value);
    viewSetting_ = view.join(u',');
    s.WriteSetting(QStringLiteral("THERMAL"), QStringLiteral("VIEW"), viewSetting_);
}

// ---- commands ---------------------------------------------------------------------------------------------

void THMMAIN::AP_ExeCmd(const QString& sCommand) {
    if (sCommand.isEmpty()) return;
    const QStringList f = sCommand.split(u',');
    if (f.size() < 2 || (f[0] != u"O2KTHERM" && f[0] != u"All")) return;
    const QString verb = f[1];
    if (RunBusy && (verb == u"UP" || verb == u"EX" || verb == u"LZ")) {
        // The engine's board stays until the run has ended; the command follows then.
        QTimer::singleShot(50, this, [this, sCommand] { AP_ExeCmd(sCommand); });
        return;
    }
    if (verb == u"RD") {
        RequestRedraw();
    } else if (WindowStateCommand(verb)) {
        // the window state changed
    } else if (verb == u"UP") {
        thm::THM_A_DeleteDataBase();
        hasResult_ = false;
        const QByteArray ini = QFile::encodeName(ctx_.settings().GetFileName());
        if (thm::THM_A_Oxlen_LoadDataBase(std::string_view(ini.constData(), size_t(ini.size()))) == 0) {
            // The user learns why before the window goes.
            st_.EngineErrorCode = thm::THM_A_ErrorCode();
            st_.EngineErrorFunc = thm::THM_A_ErrorFunc();
            ShowThermalError(ctx_, st_, st_.EngineErrorCode + 10000, QString());
            ShutDown();
            return;
        }
        // The engine keeps its analysis parameters across the new board: the settings of this session stay.
        // The engine's result went with its board: only the design can be shown, and the scale has no
        // temperatures.
        SetDisplayMode(0);
        DrawColorScale();
        // After an undo only the engine's board and the picture are renewed.
        if (f.value(2) != u"UNDO") {
            // The labels of the old result go with it; positions count from the centre again.
            if (DeleteTemperatureLabels() > 0) markProjectChanged();
            CoordOrigin = 0;
            st_.CurrentFunctionName.clear();
            ReadStepTables();
            EnsureSpecialBoardSymbols();
            // A zoom on a component would ask for its name: the refresh keeps the current zoom instead.
            if (view.RedrawMode == 3) view.RedrawMode = 0;
            ATB_ZoomModeValueClick(view.RedrawMode);
            FillZoomList();
            FillGridSnapLists();
            // A design whose board lost its outline cannot be analysed.
            KRect frame{};
            if (T_FrameTraceLines(-1, 63, frame) == 0) {
                ShowThermalError(ctx_, st_, 10005, QString());
                ShutDown();
                return;
            }
            BuildFunctionToolMenu();
            UpdateChecks();
        }
        RequestRedraw();
    } else if (verb == u"EX") {
        if (ActiveToolOperation != 0) EndPointerOperation(true);
        // A dialog of the module is open: the window goes once it has closed.
        if (ctx_.dialogCount > 0) {
            exitPending_ = true;
            QTimer::singleShot(50, this, [this] { AP_ExeCmd(QStringLiteral("O2KTHERM,EX")); });
            return;
        }
        ShutDown();
    } else if (verb == u"FL") {
        if (f.value(4).toDouble() != DB_CurHier()) return;
        fitPending_ = false;
        // Whole units, halves to the even one as the block command takes them.
        view.CentreOn(compat::Nearest(f.value(2).toDouble()), compat::Nearest(f.value(3).toDouble()));
        RequestRedraw();
    } else if (verb == u"BL") {
        if (f.size() < 9 || f.value(8).toDouble() != DB_CurHier()) return;
        // The block of the command for this one zoom; the user's block stays.
        const int32_t saved[4] = {view.BoxAnchorX, view.BoxAnchorY, view.BoxCornerX, view.BoxCornerY};
        view.BoxCornerX = compat::Nearest(f[4].toDouble());
        view.BoxCornerY = compat::Nearest(f[5].toDouble());
        view.BoxAnchorX = compat::Nearest(f[6].toDouble());
        view.BoxAnchorY = compat::Nearest(f[7].toDouble());
        fitPending_ = false;
        ZoomToBlock();
        view.BoxAnchorX = saved[0];
        view.BoxAnchorY = saved[1];
        view.BoxCornerX = saved[2];
        view.BoxCornerY = saved[3];
        view.BoxWidth = view.BoxAnchorX - view.BoxCornerX;
        view.BoxHeight = view.BoxAnchorY - view.BoxCornerY;
    } else if (verb == u"LZ") {
        ApplyLanguage();
        // Without the new language's profile the window cannot offer its functions.
        if (!ReadToolProfile()) {
            ShowThermalError(ctx_, st_, 8, QStringLiteral("MenuProfile"));
            ShutDown();
            return;
        }
        BuildFunctionToolMenu();
        SetToolbarTexts();
    }
}

void THMMAIN::AP_Shell(const QString& sFileName, int iMode, const QString& Cmd) {
    Q_UNUSED(Cmd);
    emit NotifyClass(sFileName, QStringLiteral("SHELL,%1").arg(iMode));
}

// ---- ThermalWindowHost
// --------------------------------------------------------------------------------------

void THMMAIN::ShowStatusMessage(const QString& text) {
    EditStatusLine(text);
}

void THMMAIN::ShowIsothermDisplay() {
    hasResult_ = true;
    st_.DisplayMode = 4;
    UpdateChecks();
}

int32_t THMMAIN::RunEngine(const std::function<int32_t()>& step) {
    // The engine solves on a thread of its own; it reads nothing but its own copy of the board and writes
    // its result as it ends. Meanwhile the window repaints the picture it holds and answers a close (the
    // busy box), its controls are disabled, and the other modules see it busy.
    const shared::LongOperation busy(ctx_, this);
    RunBusy = true;
    int32_t result = 0;
    std::atomic<bool> done{false};
    bool served = false;
    QEventLoop loop;
    auto endWhenBoth = [&] {
        if (done && served) loop.quit();
    };
    std::thread worker([&] {
        try {
            result = step();
        } catch (...) {
            result = 0;  // out of memory on a huge board: the run failed
        }
        done = true;
        QMetaObject::invokeMethod(&loop, endWhenBoth, Qt::QueuedConnection);
    });
    QTimer::singleShot(0, &loop, [&] {
        served = true;
        emit EngineRunning();
        endWhenBoth();
    });
    loop.exec();
    worker.join();
    RunBusy = false;
    return result;
}

void THMMAIN::SetBusyPointer(bool busy) {
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
}

}  // namespace oxl::thermal
