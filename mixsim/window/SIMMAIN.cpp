// The mixed-mode simulator's main window.
#include "mixsim/window/SIMMAIN.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QEvent>
#include <QGridLayout>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <array>
#include <cmath>

#include "mixsim/window/clsOxlsim.h"
#include "mixsim/window/sim_errors.h"
#include "mixsim/window/sim_settings.h"
#include "mixsim/window/test_points.h"
#include "oxlkrn/draw.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/compat/numbers.h"
#include "platform/compat/paths.h"
#include "platform/compat/textfile.h"
#include "platform/forms/keys.h"
#include "platform/forms/registry.h"
#include "platform/os/keys.h"
#include "platform/shr/settings.h"
#include "platform/shr/tokenizer.h"
#include "platform/ui/interaction.h"
#include "shared/designinfo/frmHierStructure.h"
#include "shared/family/design_context.h"
#include "shared/family/hier_stack.h"
#include "shared/family/page_drawing.h"
#include "shared/family/text_drag.h"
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
#include "shared/services/page_bitmaps.h"
#include "shared/services/placement.h"
#include "shared/services/window_helpers.h"

namespace oxl::mixsim {

using shared::GetBranchFrame;
using shared::InitServerPath;
using shared::KernelText;
using shared::LoadDesignContext;
using shared::LoadKernelTables;
using shared::LoadViewSettings;
using shared::LoadZoomAndRulerSettings;
using shared::SaveViewSettings;
using shared::SaveZoomAndRulerSettings;

namespace {

using forms::BandKind;
using forms::ToolKind;

constexpr const char* kKey = "O2KSIM";

using shared::FlagGuard;
using shared::NodeViewGuard;

// The start-up's silent end (the caller has reported, or there is nothing to report).
struct SilentFailure {};

// The menu numbers under which a view or display command asks for its context help (menu, sub-menu, item);
// a tool that runs a menu command asks as that command does. Nothing for the other names.
struct HelpNumbers {
    int menu = 0, subMenu = 0, item = 0;
};
HelpNumbers MenuHelpNumbers(const QString& n) {
    static const std::pair<const char*, HelpNumbers> table[] = {
        {"M_Functions", {5, 1, 1}},     {"M_Options", {5, 1, 2}},     {"M_Standard", {5, 1, 3}},
        {"M_Page", {5, 1, 4}},          {"M_Position", {5, 1, 5}},    {"M_Views", {5, 1, 6}},

        {"M_Pnotes", {5, 3, 3}},        {"ATB_PageNotes", {5, 3, 3}}, {"M_Dnotes", {5, 3, 4}},
        {"ATB_DesignNotes", {5, 3, 4}}, {"M_Bitmaps", {5, 3, 5}},     {"ATB_Bitmaps", {5, 3, 5}},
        {"M_Entry", {5, 3, 6}},         {"ATB_Entries", {5, 3, 6}},   {"M_PageO", {5, 3, 7}},
        {"ATB_PageOutline", {5, 3, 7}}, {"M_Mono", {5, 3, 8}},        {"ATB_Monochrome", {5, 3, 8}},
        {"M_Inches", {5, 2, 1}},        {"ATB_Inches", {5, 2, 1}},    {"M_Mm", {5, 2, 2}},
        {"ATB_Millimeters", {5, 2, 2}}, {"M_Coords", {2, 3, 0}},      {"ATB_XY", {2, 3, 0}},
        {"ATB_Distance", {2, 3, 0}},    {"M_Ruler", {5, 6, 0}},       {"ATB_Ruler", {5, 6, 0}},
        {"M_ToolTip", {5, 5, 0}},       {"ATB_ToolTip", {5, 5, 0}},   {"M_LCursor", {5, 7, 0}},
        {"M_Sbars", {5, 4, 0}},         {"M_Scopy", {1, 6, 0}},       {"M_BScopy", {1, 7, 0}},
        {"M_General", {4, 1, 0}},       {"M_ZoomFactor", {2, 1, 0}},  {"M_XYMeasure0", {2, 4, 0}},
        {"M_XYMeasure1", {2, 5, 0}},    {"M_XYMeasure2", {2, 6, 0}},
    };
    for (const auto& [name, numbers] : table)
        if (n == QLatin1String(name)) return numbers;
    return {};
}

// The localised texts the start-up gave the designed tools, given again when the language is reloaded: a
// pop-up entry's caption, a tool's tip and its description (null: the designed text stays).
struct ToolText {
    const char* tool;
    const char *captionNo, *caption;
    const char *tipNo, *tip;
    const char *descriptionNo, *description;
};
constexpr ToolText kToolTexts[] = {
    {"ATB_ZoomValue", nullptr, nullptr, "48155", "Precision", "13224",
     "Select/Display current value for precision"},
    {"ATB_ZoomUp", nullptr, nullptr, "11179", "Zoom up", "13225", "Increase current precision"},
    {"ATB_ZoomDn", nullptr, nullptr, "11180", "Zoom down", "13226", "Decrease current precision"},
    {"ATB_BlockZoom", nullptr, nullptr, "13227", "Zoom block", "13228", "Select a block to zoom"},
    {"ATB_Redraw", nullptr, nullptr, "991095", "Redraw", "13229", "Redraw in currently selected mode"},
    {"ATB_Grid", nullptr, nullptr, "99728", "Grid", "13230", "Select/Toggle display of grid"},
    {"ATB_GridValue", nullptr, nullptr, "99728", "Grid", "13231", "Select/Display current value for grid"},
    {"ATB_Snap", nullptr, nullptr, "17194", "Snap", "13232", "Snap and Angular snap"},
    {"ATB_SnapValue", nullptr, nullptr, "17194", "Snap", "13234", "Select/Display current value for snap"},
    {"ATB_AngularSnapValue", nullptr, nullptr, "13235", "Angular Snap", "13236",
     "Select/Display current value for angular snap"},
    {"ATB_Grid1", "13237", "Line Grid", nullptr, nullptr, "13238", "Select line grid"},
    {"ATB_Grid2", "13239", "Dot Grid", nullptr, nullptr, "13240", "Select dot grid"},
    {"ATB_Grid3", "13241", "Cross Grid", nullptr, nullptr, "13242", "Select cross grid"},
    {"ATB_Current", "99494", "Current", nullptr, nullptr, "13243", "Redraw in current precision"},
    {"ATB_Center", "99400", "Center", nullptr, nullptr, "13244",
     "Redraw and pan to center in current precision"},
    {"ATB_Page", "991009", "Page", nullptr, nullptr, "13245", "Redraw to fit and show entire page"},
    {"ATB_Component", "14255", "Component", nullptr, nullptr, "13246",
     "Redraw on component in current precision"},
    {"ATB_PagesValue", nullptr, nullptr, "13247", "Pages", "13248", "Select/Display current page"},
    {"ATB_Units", nullptr, nullptr, "13270", "Units", "13271", "Set current working unit"},
    {"ATB_Coordinates", nullptr, nullptr, "13272", "Coordinates", "13273",
     "Set current coordinates (XY/Distance)"},
    {"ATB_Inches", "2732", "Inches", nullptr, nullptr, "13274", "View units in inches"},
    {"ATB_Millimeters", "99883", "Millimeters", nullptr, nullptr, "13275", "View units in millimeters"},
    {"ATB_XY", "13276", "XY", nullptr, nullptr, "13277", "Set current coordinates in XY"},
    {"ATB_Distance", "15195", "Distance", nullptr, nullptr, "13278", "Set current coordinates in Distance"},
    {"ATB_Nodes", nullptr, nullptr, "99953", "Nodes", "13279", "View Nodes"},
    {"ATB_Ratsnets", nullptr, nullptr, "2917", "Ratsnest", "13280", "View Ratsnest"},
    {"ATB_PageNotes", nullptr, nullptr, "991011", "Page Notes", "13281", "View Page Notes"},
    {"ATB_DesignNotes", nullptr, nullptr, "99543", "Design Notes", "13282", "View Design Notes"},
    {"ATB_Bitmaps", nullptr, nullptr, "99244", "BitMaps", "13283", "View BitMaps"},
    {"ATB_Entries", nullptr, nullptr, "99655", "Entries", "13284", "View Entries"},
    {"ATB_PageOutline", nullptr, nullptr, "2916", "Page Outline", "13285", "View Page Outline"},
    {"ATB_Ruler", nullptr, nullptr, "13286", "Ruler", "13287", "View Ruler in current units"},
    {"ATB_ToolTip", nullptr, nullptr, "13288", "ToolTip", "13289", "View ToolTip"},
    {"ATB_Monochrome", nullptr, nullptr, "99907", "Monochrome", "13290", "View Monochrome"},
};

}  // namespace

SIMMAIN::SIMMAIN(shared::ModuleContext& ctx, com::ModuleClass& owner)
    : shared::FamilyWindow(ctx, QStringLiteral("SIMMAIN"), QString::fromLatin1(kKey),
                           static_cast<clsOxlsim&>(owner).state()),
      owner_(owner),
      m_(static_cast<clsOxlsim&>(owner).state()),
      hooks_(static_cast<clsOxlsim&>(owner).hooks()) {}

SIMMAIN::~SIMMAIN() = default;

// ---- controls ---------------------------------------------------------------------------------------------

void SIMMAIN::createControls() {
    atvSchema = &NewCommandBar(QStringLiteral("Oxlen 2000 - Mixed Mode Simulator"), 1000, 700,
                               QStringLiteral("atvSchema"));
    forms::CommandBar& bar = *atvSchema;
    shared::BarBuilder builder(bar);
    auto msg = [&](const char* english, const char* number) { return shared::Msg(ctx_, english, number); };

    // Menu bar: File, Preferences, Simulation, Info, View, Help.
    forms::Band& menu = bar.addBand(QStringLiteral("MenuBar"), BandKind::MenuBar);
    forms::Band& file = builder.popup("SB_File");
    auto [prefs, ruler, sim, info, viewMenu, tbar, unit, schem, help] = shared::AddSchematicPopups(builder);
    forms::Band& conf = builder.popup("M_Conf");
    builder.add(menu, "M_File", ToolKind::DropDown, msg("&File", "9939"), &file);
    builder.add(menu, "M_Prefs", ToolKind::DropDown, msg("P&references", "99991"), &prefs);
    builder.add(menu, "mnuSimulation", ToolKind::DropDown, msg("Si&mulation", "17377"), &sim);
    builder.add(menu, "M_Map", ToolKind::DropDown, msg("&Info", "9951"), &info);
    builder.add(menu, "M_View", ToolKind::DropDown, msg("&View", "9991"), &viewMenu);
    builder.add(menu, "M_Help", ToolKind::DropDown, msg("&Help", "9944"), &help);

    builder.add(file, "M_Fview", ToolKind::Button,
                msg("&Open Test point values record file for Append...", "17248"));
    builder.add(file, "M_FileViews", ToolKind::Button, msg("Save &Recorded Test Point Values...", "17249"));
    builder.add(file, "M_Tsave", ToolKind::Button, msg("Temp Save", "991299")).setBeginGroup(true);
    builder.add(file, "M_TLoad", ToolKind::Button, msg("Temp Load", "991298"));
    shared::AddPrintCopyAndExit(builder, ctx_, file);
    tool("M_Tsave")->setShortcut(Qt::Key_S, 2);
    tool("M_TLoad")->setShortcut(Qt::Key_L, 2);

    shared::AddPreferenceMenus(builder, ctx_, prefs, ruler, ToolKind::Toggle);

    builder.add(sim, "M_Preprocess", ToolKind::Button, msg("&Preprocess...", "17161"))
        .setShortcut(Qt::Key_P, 2);
    builder.add(sim, "M_Sim", ToolKind::Button, msg("&Analysis...", "174")).setShortcut(Qt::Key_E, 2);

    builder.add(info, "M_General", ToolKind::Button, msg("General...", "9932")).setShortcut(Qt::Key_F, 2);
    builder.add(info, "M_HierStack", ToolKind::Button, msg("&Hierarchy Stack...", "99749"));

    builder.add(viewMenu, "M_Tbar", ToolKind::DropDown, msg("Toolbar", "991324"), &tbar);
    builder.add(tbar, "M_Functions", ToolKind::Toggle, msg("Function Tools", "13539"))
        .setShortcut(Qt::Key_B, 2);
    builder.add(tbar, "M_Options", ToolKind::Toggle, msg("Option Tools", "13511"));
    builder.add(tbar, "M_Tools", ToolKind::Toggle, msg("Tools", "15430")).setBeginGroup(true);
    builder.add(tbar, "M_Standard", ToolKind::Toggle, msg("Standard", "991252"));
    builder.add(tbar, "M_Page", ToolKind::Toggle, msg("Pages", "13247"));
    builder.add(tbar, "M_Position", ToolKind::Toggle, msg("Position", "12159"));
    builder.add(tbar, "M_Views", ToolKind::Toggle, msg("Schematic Display", "13512"));
    shared::AddUnitAndSchematicMenus(builder, ctx_, viewMenu, unit, schem, msg("&Schematic", "9974"));
    shared::AddViewSwitchMenus(builder, ctx_, viewMenu, QStringLiteral("&Tooltip Text"));
    builder.add(conf, "M_Query", ToolKind::Button, QStringLiteral(" "));
    builder.add(conf, "M_Yes", ToolKind::Button, msg("Yes", "991426"));
    builder.add(conf, "M_No", ToolKind::Button, msg("No", "99938"));
    builder.add(help, "mnuHelpTopic", ToolKind::Button, msg("&Help Topics", "10334"));

    // Tool bands.
    forms::Band *redraw = nullptr, *grids = nullptr;
    forms::Band& std = shared::AddStandardBand(builder, ctx_, bar, ToolKind::Toggle, redraw, grids);
    builder.add(std, "ATB_AngularSnap", ToolKind::Label, QStringLiteral("Angular Snap")).setBeginGroup(true);
    shared::Tipped(
        builder.add(std, "ATB_AngularSnapValue", ToolKind::Combo, QStringLiteral("Angular Snap Value")),
        msg("Angular Snap", "13235"), msg("Select/Display current value for angular snap", "13236"))
        .setWidth(60);
    shared::AddRedrawAndGridChoices(builder, ctx_, *redraw, *grids, msg("Component", "14255"));

    shared::AddPositionBand(builder, ctx_, bar, 0, 200, msg("Inches", "2732"));

    static const shared::ViewToolText viewTools[] = {
        {"ATB_Nodes", "Display Nodes", "99953", "Nodes", "13279", "View Nodes"},
        {"ATB_Ratsnets", "Display Ratsnets", "2917", "Ratsnest", "13280", "View Ratsnest"},
        {"ATB_PageNotes", "Display Page Notes", "991011", "Page Notes", "13281", "View Page Notes"},
        {"ATB_DesignNotes", "Display Design Notes", "99543", "Design Notes", "13282", "View Design Notes"},
        {"ATB_Bitmaps", "Display Bitmaps", "99244", "BitMaps", "13283", "View BitMaps"},
        {"ATB_Entries", "Display Entries", "99655", "Entries", "13284", "View Entries"},
        {"ATB_PageOutline", "Display Page Outline", "2916", "Page Outline", "13285", "View Page Outline"},
        {"ATB_Monochrome", "View Monochrome", "99907", "Monochrome", "13290", "View Monochrome"},
        {"ATB_Ruler", "Display Ruler", "13286", "Ruler", "13287", "View Ruler in current units"},
        {"ATB_ToolTip", "Display Tool Tip", "13288", "ToolTip", "13289", "View ToolTip"},
    };
    shared::AddViewBand(builder, ctx_, bar, 200, viewTools);
    shared::AddPagesBand(builder, ctx_, bar);

    forms::Band& progress = bar.addBand(QStringLiteral("B_Progress"), BandKind::ToolBar);
    progress.setDockState(forms::Bottom);
    progress.setDockLine(0);
    progress.setCaption(QStringLiteral("Progress"));
    builder.add(progress, "ATB_Break", ToolKind::Button, QStringLiteral("Break"));
    builder.add(progress, "ATB_Abort", ToolKind::Button, QStringLiteral("Abort"));
    builder.add(progress, "ATB_Name", ToolKind::Label, QString()).setWidth(200);
    builder.add(progress, "ATB_Progress", ToolKind::Label, QString()).setWidth(100);

    builder.popup("SB_Status", QStringLiteral("Band1"));
    forms::Band& props = builder.popup("SB_Properties", QStringLiteral("Properties"));
    for (const auto& [name, caption] :
         {std::pair{"ATB_Cut", "Cu&t"}, std::pair{"ATB_Copy", "&Copy"}, std::pair{"ATB_Paste", "&Paste"},
          std::pair{"ATB_SelectAll", "Select &All"}, std::pair{"ATB_Delete", "&Delete"},
          std::pair{"ATB_Properties", "P&roperties"}})
        builder.add(props, name, ToolKind::Button, QString::fromLatin1(caption))
            .setCategory(QStringLiteral("Edit"));
    builder.popup("SB_FunctionToolsProp", QStringLiteral("Functions"));
    builder.popup("SB_OptionToolsProp", QStringLiteral("Options"));
    builder.popup("SB_ObjectsProp", QStringLiteral("Objects"));

    shared::SetLetterIcons(*atvSchema, shared::SchematicBandIcons());
    static const shared::LetterIconSpec progressIcons[] = {{"ATB_Break", "||", 0x800000},
                                                           {"ATB_Abort", "X", 0x800000}};
    shared::SetLetterIcons(*atvSchema, progressIcons);

    // The two bands that exist only at run time: the function tools of the current menu group and the
    // options of the pressed function tool.
    menus.AddLeftBands(bar);

    CreateSchematicClient();
    KeyPreview = true;
    // A long message is clipped; it never widens the window (whose new size would repaint and so clear it).
    staMessage->panel(QStringLiteral("MSG"))
        ->label()
        ->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    picProgress = QImage(100, 12, QImage::Format_RGB32);
    picProgress.fill(Qt::white);
}

bool SIMMAIN::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ViewPicture && event->type() == QEvent::Resize && view.ViewKernelDC != 0 &&
        !isUnloaded()) {
        if (FitOnResize) {
            view.FitToFrame(m_.FormatFrame, m_.view.RulerOn);
            view.UpdateZoomValueText();
        }
        InvalidateView();
    }
    return forms::MainForm::eventFilter(watched, event);
}

void SIMMAIN::connectHandlers() {
    ViewPicture->installEventFilter(this);
    FamilyWindow::connectHandlers();
    // A band the user closes takes its Toolbar menu check with it.
    connect(atvSchema, &forms::CommandBar::BandClose, this, [this](forms::Band* b) {
        if (!b || b->visible()) return;
        const std::pair<const char*, std::pair<bool*, const char*>> table[] = {
            {"B_Standard", {&bands.standard, "M_Standard"}},
            {"B_Position", {&bands.position, "M_Position"}},
            {"B_View", {&bands.view, "M_Views"}},
            {"B_Pages", {&bands.pages, "M_Page"}},
            {"FunctionTools", {&bands.functions, "M_Functions"}},
            {"OptionTools", {&bands.options, "M_Options"}}};
        for (const auto& [name, flag] : table)
            if (b->name() == QLatin1String(name)) {
                *flag.first = false;
                setCheck(flag.second, false);
            }
        setCheck("M_Tools", bands.functions && bands.options);
    });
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
        if (!RefreshSimulatorState()) return failStart(9999);
        InitSettingsPannel();
        shared::LoadCursors(ctx_);
        shared::SetClassCursor(*ViewPicture, ctx_.cursorTable[0]);
        FixPageOutline();
        show();
        // Over the main window with the focus, also when a click there (the second of a double click on the
        // task) came while the module loaded.
        shared::BringToFront(*this);
        RestoreCursors();
        ViewPicture->setEnabled(true);
        mm::MM_Init();
        Painting = false;
        // The first view shows the whole page, also once the window has taken its final size.
        FirstResize = false;
        int32_t none = 0;
        ATB_RedrawButtonClick(2, none);
        FitOnResize = true;
        PreviousZoom = view.ViewZoom;
        PreviousOriginX = view.ViewOriginX;
        PreviousOriginY = view.ViewOriginY;
        startPreprocessWindow();
        ViewPicture->setFocus();
        // The keyboard focus is the view's, the preprocess result standing on top: the window takes it back
        // from the result window, which the window manager gave it when it came up.
        shared::BringToFront(*this);
        shared::PublishModuleState(ctx_, -1, 0);
    } catch (const std::exception&) {
        failStart(9999);
    }
}

void SIMMAIN::Form_Resize() {
    // A layout pass after the unload must not publish the module again.
    if (isUnloaded()) return;
    ViewNotReady = true;
    shared::PublishModuleState(ctx_, -1, PointerOperation);
    if (windowState() == forms::WindowState::Minimised) return;
    FlagGuard resizing(SkipNextPaint);
    KeepMinimumSize();
    ViewHScroll->setVisible(ScrollBarsShown);
    ViewVScroll->setVisible(ScrollBarsShown);
    if (FitOnResize) {
        view.FitToFrame(m_.FormatFrame, m_.view.RulerOn);
        view.UpdateZoomValueText();
    } else if (FirstResize && view.ViewKernelDC != 0 && m_.tables.Precision > 0) {
        FirstResize = false;
        view.CentreOn(0, 0);
        view.ViewZoom = m_.tables.Precision;
        view.UpdateZoomValueText();
    }
    InvalidateView();
}

void SIMMAIN::Form_QueryUnload(int& Cancel, forms::UnloadMode mode) {
    Q_UNUSED(mode);
    // Never while a pointer operation or an analysis run is under way ("EX" clears the first).
    if (PointerOperation != 0 || RepeatClick || m_.AnalysesRunning) Cancel = 1;
    if (m_.AnalysesRunning) {
        // The window stays: the user learns why.
        ctx_.ui().beep();
        RunBusyMessage =
            QStringLiteral("Analysis running: wait for its end or press Abort, then close the window");
        EditMsgLine(RunBusyMessage);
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
    }
    FreeCursors();
    if (hooks_.CloseAnalysisWindow) hooks_.CloseAnalysisWindow(*this);
    if (hooks_.CloseDesignInfo) hooks_.CloseDesignInfo(*this);
    ctx_.forms().unloadAllBut(*this);
    for (forms::Band* b : {menus.functionBand, menus.optionBand, menus.functionPopup, menus.optionPopup})
        if (b) b->clearTools();
    m_.statusLine = nullptr;
    EndUnload();
}

void SIMMAIN::Form_KeyDown(int& KeyCode, int& Shift) {
    // Only Ctrl+key goes to the bar here: the option tools' function keys are the view's own choice.
    if (Painting || KeyGuard || (Shift & 4) != 0 || (Shift & 2) == 0 || isUnloaded()) return;
    if (atvSchema && atvSchema->handleKey(KeyCode, Shift)) {
        KeyCode = 0;
        Shift = 0;
    }
}

void SIMMAIN::FixPageOutline() {
    const int32_t branch = m_.PageOutlineBranch;
    std::vector<KPoint> corners;
    std::vector<int32_t> oldJunctions;
    KBranchRecord rec{};
    const bool exists = B_ReadBranch(branch, rec) != 0;
    bool allJunctions = true;
    if (exists) {
        for (int32_t i = 1; i <= rec.recordCount; ++i) {
            KBranchPointRecord r{};
            if (!B_ReadRecord(branch, i, r)) continue;
            corners.push_back({r.x, r.y});
            if (r.kind == 5 && r.ref != 0)
                oldJunctions.push_back(r.ref);
            else
                allJunctions = false;
        }
    }
    // An intact outline (junction corners, closed on its first corner) stays as it is.
    if (exists && allJunctions && corners.size() >= 4 && corners.front().x == corners.back().x &&
        corners.front().y == corners.back().y)
        return;
    // The new outline is built under a free id first; the old one goes only once the new one stands.
    const int32_t map = DB_BranchMap();
    const int32_t temp = B_CreateBranch(0, 4, 0);
    if (temp == 0) {
        ShowSimKernelError(ctx_, m_, 11, QString());
        return;
    }
    std::vector<int32_t> made;
    auto fail = [&] {
        OM_Delete(map, temp);
        for (int32_t j : made) OM_Delete(DB_JunctMap(), j);
        ShowSimKernelError(ctx_, m_, 11, QString());
    };
    // Every corner but the closing repeat, then the first junction again.
    const bool closed =
        corners.size() > 1 && corners.front().x == corners.back().x && corners.front().y == corners.back().y;
    const size_t count = closed ? corners.size() - 1 : corners.size();
    for (size_t i = 0; i < count; ++i) {
        const int32_t j = J_CreateJunction(0, 3, corners[i].x, corners[i].y);
        if (j == 0) return fail();
        made.push_back(j);
        if (B_InsertRecord(temp, -1, 5, j) == 0) return fail();
    }
    if (made.empty() || B_InsertRecord(temp, -1, 5, made.front()) == 0) return fail();
    if (exists) {
        OM_Delete(map, branch);
        for (int32_t j : oldJunctions)
            if (std::find(made.begin(), made.end(), j) == made.end()) OM_Delete(DB_JunctMap(), j);
    }
    OM_ChangeId(map, temp, branch);
    // The branch keeps its status word.
    if (exists) O_Mask(B_Branch(branch), rec.status, -1);
}

// ---- commands ---------------------------------------------------------------------------------------------

void SIMMAIN::SetToolTexts() {
    for (const ToolText& t : kToolTexts) {
        forms::Tool* tool = atvSchema->findTool(QString::fromLatin1(t.tool));
        if (!tool) continue;
        if (t.tip) tool->setToolTip(shared::Msg(ctx_, t.tip, t.tipNo));
        if (t.description) tool->setDescription(shared::Msg(ctx_, t.description, t.descriptionNo));
    }
}

void SIMMAIN::SetBandCaptions() {
    static const std::array<std::array<const char*, 3>, 6> bands = {{
        {"FunctionTools", "13539", "Function Tools"},
        {"OptionTools", "13511", "Option Tools"},
        {"B_Pages", "13247", "Pages"},
        {"B_Standard", "991252", "Standard"},
        {"B_Position", "1051", "Position"},
        {"B_View", "13512", "Schematic View"},
    }};
    for (const auto& [name, number, english] : bands)
        if (forms::Band* b = atvSchema->band(QString::fromLatin1(name)))
            b->setCaption(shared::Msg(ctx_, english, number));
    for (const ToolText& t : kToolTexts)
        if (t.caption)
            if (forms::Tool* tool = atvSchema->findTool(QString::fromLatin1(t.tool)))
                tool->setCaption(shared::Msg(ctx_, t.caption, t.captionNo));
}

void SIMMAIN::AP_ExeCmd(const QString& Cmd) {
    if (Cmd.isEmpty() || isUnloaded()) return;
    FitOnResize = false;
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
    startPreprocessWindow();
    int32_t dc = 0;
    OpenDC(dc, 1);
    DrawTestPoints(*this, dc, 1);
    G_CloseDC(dc, 1);
}

// The preprocess window of the circuit part; without it the window flattens and preprocesses itself
// through the flat-build hook, and without that says the preprocess is not there yet.
void SIMMAIN::startPreprocessWindow() {
    if (hooks_.Preprocess) {
        // The page is drawn before the preprocess holds the flat circuit and its result window shows.
        RedrawView();
        hooks_.Preprocess(*this, true);
        return;
    }
    if (hooks_.BuildFlatCircuit) {
        runPreprocess();
        return;
    }
    ShowNotYetAvailable(shared::Msg(ctx_, "Preprocess", "17161"));
}

// ---- settings, design, refresh --------------------------------------------------------------------------

bool SIMMAIN::LoadPageDesign() {
    ReadCurrentDesign();
    return true;
}

bool SIMMAIN::ReadCurrentDesign() {
    int32_t db = 0;
    if (!LoadDesignContext(m_, db)) {
        ShowSimKernelError(ctx_, m_, 100, QString());
        return false;
    }
    setCaption(SimCaption(ctx_, m_.CurHierName));
    return true;
}

void SIMMAIN::LoadSimSettings() {
    LoadViewSettings(ctx_, QString::fromLatin1(kSimSettingsKey), m_.view);
    view.DisplayUnit = m_.view.unit();
}

void SIMMAIN::SaveSimSettings() {
    m_.view.OwnDisplayUnit = view.DisplayUnit;
    SaveViewSettings(ctx_, QString::fromLatin1(kSimSettingsKey), m_.view);
}

void SIMMAIN::LoadModuleFolders() {
    const SimFolders f = ReadSimFolders(ctx_);
    JobDir = f.job;
    LibDir = f.lib;
    ModDir = f.models;
}

void SIMMAIN::ScanSimFunctionLibraries() {
    m_.SimFunctionInfo.assign(1, mm::SimFunctionInfo{});
    if (CheckDirectory(ctx_, m_, LibDir) != 0) return;
    m_.SimFunctionInfo = ScanSimFunctions(LibDir);
}

bool SIMMAIN::ReadMenuProfile(const QString& profileName) {
    if (!ReadMenuProfileFile(menus, profileName)) {
        ShowSimKernelError(ctx_, m_, 8, QString());
        return false;
    }
    const QString folder =
        compat::paths::join(QCoreApplication::applicationDirPath(), QStringLiteral("pictures"));
    auto load = [&](const QString& name) {
        const QString file = compat::paths::findNoCase(folder, name);
        return file.isEmpty() ? QImage() : QImage(file).convertToFormat(QImage::Format_RGB32);
    };
    menus.functionStrip = load(QStringLiteral("SIMFSI_P_FSI.png"));
    menus.optionStrips[1] = load(QStringLiteral("SIMFSI_P_OST1.png"));
    return true;
}

void SIMMAIN::NormaliseToolShownFlag() {
    int32_t& shown = menus.sets[1].Tools[1].Shown;
    if (shown != 0) shown = 1;
}

bool SIMMAIN::RefreshSimulatorState() {
    FlagGuard setup(ToolbarSetup);
    try {
        m_.FunctionSetCaption.clear();
        if (!ReadCurrentDesign()) return false;
        shared::GetIniFileName(ctx_);
        LoadKernelTables(m_);
        // The simulator keeps the kernel's text sizes as they are, row 0 included.
        if (const uint8_t* sizes = DB_TextSizeTable()) E_MemCopy(m_.tables.TextSizeTable.data(), sizes, 384);
        LoadModuleFolders();
        shared::LoadLibraryLists(ctx_);
        ScanSimFunctionLibraries();
        AnalysisRunFlags.fill(false);
        m_.ResultsPresent = false;
        m_.BiasPointDone = m_.TransientDone = m_.SweepDone = m_.ACSweepDone = m_.MonteCarloDone =
            m_.SensitivityDone = m_.FourierDone = false;
        m_.TextStyleByte = 32;
        view.PickTable = m_.tables.PickTable;
        ViewPicture->setBackColor(shared::BgrToRgb(m_.tables.CategoryColours[31].Rgb));
        setCheck("ATB_Grid", GridOn);
        const QString degree = shared::Msg(ctx_, "\u00B0", "991511");
        if (forms::Tool* a = tool("ATB_AngularSnapValue")) {
            a->clearList();
            for (size_t i = 1; i <= 6; ++i)
                a->addItem(compat::Format(m_.tables.AngleSnapTable[i] / 1000.0, u"##0.0#") + degree);
        }
        if (m_.tables.GridSpacing == 0) m_.tables.GridSpacing = 254000;
        if (m_.tables.SnapSpacing == 0) m_.tables.SnapSpacing = 127000;
        if (m_.tables.AngleSnap == 0) m_.tables.AngleSnap = 1000;
        if (forms::Tool* a = tool("ATB_AngularSnapValue"))
            a->setText(compat::Format(m_.tables.AngleSnap / 1000.0, u"##0.0#") + degree);
        if (forms::Tool* c = tool("ATB_Coordinates"))
            c->setPicture(
                shared::LetterIcon(DistanceMode ? QStringLiteral("D") : QStringLiteral("XY"), 0x404040),
                qRgb(0xFF, 0xFF, 0x00));
        MeasureOrigin = 0;
        for (int i = 0; i <= 2; ++i) setCheck(qPrintable(QStringLiteral("M_XYMeasure%1").arg(i)), i == 0);
        FillPageSelector();
        FillGridSnapLists();
        if (view.ViewZoom == 0) view.ViewZoom = m_.tables.Precision;
        FillPrecisionList();
        GetBranchFrame(m_);
        menus.BuildFunctionToolMenu(CurrentMenuGroup);
        if (view.RedrawMode == 3) view.RedrawMode = 0;
        ATB_ZoomModeValueClick(view.RedrawMode);
        SyncViewChecks();
        setCheck("ATB_Snap", true);
        shared::SetKernelString(QStringLiteral("DCSWEEP"), QStringLiteral("0"));
        shared::SetKernelString(QStringLiteral("MONTECARLO"), QStringLiteral("0"));
        shared::SetKernelString(QStringLiteral("PARAMSWEEP"), QStringLiteral("0"));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void SIMMAIN::SyncViewChecks() {
    if (atvSchema) shared::SyncViewChecks(*atvSchema, view.DisplayUnit, m_.view);
}

void SIMMAIN::InitSettingsPannel() {
    bands = BandFlags{};
    ToolTipsOn = true;
    RestoreBands(bands, "M_Views");
    if (forms::Band* p = atvSchema->band(QStringLiteral("B_Progress"))) p->setVisible(false);
    barLayoutRestored_ = true;
    setCheck("M_Tools", bands.functions && bands.options);
    setCheck("M_LCursor", LongCursor);
    setCheck("M_Coords", true);
    ShowToolTips(ToolTipsOn);
    if (forms::Tool* x = tool("ATB_XPos")) x->setCaption(QString());
    if (forms::Tool* y = tool("ATB_YPos")) y->setCaption(QString());
    GridOn = false;
    if (view.ViewKernelDC) G_SetGridMode(view.ViewKernelDC, 2);
    atvSchema->recalcLayout();
}

void SIMMAIN::FillPageSelector() {
    FillPageList(false);
}

// ---- status line and progress -----------------------------------------------------------------------------

QString SIMMAIN::statusText() const {
    const forms::StatusBar::Panel* p = staMessage->panel(QStringLiteral("MSG"));
    return p ? p->Text() : QString();
}

void SIMMAIN::DrawProgressBar(const QString& text, int32_t percent) {
    const int width = int(float(picProgress.width()) / 100.0f * float(std::clamp(percent, 0, 100)));
    {
        QPainter p(&picProgress);
        p.fillRect(0, 0, width, picProgress.height(), QApplication::palette().color(QPalette::Highlight));
    }
    if (forms::Tool* t = tool("ATB_Progress")) t->setPicture(picProgress, qRgb(255, 255, 255));
    if (forms::Tool* n = tool("ATB_Name")) n->setCaption(text);
    atvSchema->recalcLayout();
}

void SIMMAIN::setSimMenuEnabled(bool enabled) {
    if (forms::Tool* t = tool("M_Sim")) t->setEnabled(enabled);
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
    atvSchema->recalcLayout();
}

void SIMMAIN::drawProgressBar(const QString& text, int percent) {
    if (percent < 0) {
        picProgress.fill(Qt::white);
        if (forms::Tool* t = tool("ATB_Progress")) t->setPicture(picProgress, qRgb(255, 255, 255));
        if (forms::Tool* n = tool("ATB_Name")) n->setCaption(text);
        return;
    }
    DrawProgressBar(text, percent);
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

// ---- view -------------------------------------------------------------------------------------------------

void SIMMAIN::RedrawView() {
    view.RequestRedraw();
}

void SIMMAIN::redrawButtonClick(int mode, int32_t id, const QString& name) {
    int32_t component = id;
    ATB_RedrawButtonClick(mode, component, name.isEmpty() ? nullptr : &name);
}

void SIMMAIN::ATB_RedrawButtonClick(int mode, int32_t& componentId, const QString* componentName) {
    shared::IsF10Down();
    forms::Tool* zoomText = tool("ATB_ZoomValue");
    view.ViewZoom =
        shared::ZoomFromText(zoomText ? zoomText->text() : QString(), view.ViewZoom, view.DisplayUnit);
    const bool found = PlaceViewForMode(mode, componentId, componentName);
    view.UpdateZoomValueText();
    RedrawView();
    if (found) HighlightComponent(componentId, true);
    if (ViewPicture->isVisible()) ViewPicture->setFocus();
}

bool SIMMAIN::FindZoomComponent(const QString& name, int32_t& id, KComponentRecord& rec) {
    id = OM_FindNameMask(DB_SchCompMap(), compat::toAnsi(name).constData(), 0, 0);
    if (id > 0 && C_ReadComponent(id, rec) != 0) return true;
    ShowSimKernelError(ctx_, m_, 23, name);
    return false;
}

void SIMMAIN::ShowPageOf(const QString& pageName) {
    if (forms::Tool* pages = tool("ATB_PagesValue")) pages->setText(pageName);
    RunPreprocess();
}

void SIMMAIN::ATB_ZoomModeValueClick(int mode) {
    if (mode < 0 || mode > 3) return;
    view.RedrawMode = mode;
    ShowRedrawMode(mode);
    if (ToolbarSetup) return;
    int32_t none = 0;
    ATB_RedrawButtonClick(mode, none);
}

void SIMMAIN::ViewPicture_Paint() {
    if (Painting) return;
    FlagGuard painting(Painting);
    const BusySign busySign(*this);
    shared::PublishModuleState(ctx_, -1, PointerOperation);
    // A dialog over the view may hold the flat circuit current (the parameter window, an analysis run): the
    // view draws the shown circuit all the same, and the dialog gets its circuit back afterwards.
    struct KeepCurrent {
        int32_t previous = DB_CurHier();
        ~KeepCurrent() {
            if (previous != 0 && DB_CurHier() != previous) DB_SetCurHier(previous);
        }
    } keep;
    int32_t dc = view.ViewKernelDC;
    shared::PaintEnd exit(view, dc);
    if (SkipNextPaint) {
        SkipNextPaint = false;
        return;
    }
    if (view.DrawingBusy || !view.RedrawRequested || dc == 0 || isUnloaded() || SimulationRunning) return;
    FlagGuard busy(view.DrawingBusy);
    if (m_.CurHierId >= 1 && DB_CurHier() != m_.CurHierId) DB_SetCurHier(m_.CurHierId);
    tps.previewShown = false;  // the repaint takes a pointer operation's preview away
    // The flat circuit is no design circuit: nothing of it is drawn.
    const bool designCircuit = DB_CurHier() >= 1 && DB_DataBase() != 0;
    NodeViewGuard nodes(0);
    OpenPaintContext(dc, exit);
    RedrawCancelled = false;
    if (designCircuit) {
        if (GridOn) DrawCheckedGrid(dc, 2);
        DrawPage(dc);
        DrawReferenceMarks(*this, dc);
    }
    ReportRedrawEnd(RedrawCancelled);
    // A refused close during a run stays readable until the run ends, whatever the view repaints.
    if (!m_.AnalysesRunning) RunBusyMessage.clear();
    if (!RunBusyMessage.isEmpty()) EditMsgLine(RunBusyMessage);
    ViewNotReady = false;
    if (designCircuit) {
        DrawProbeHighlight(*this, dc, !RedrawCancelled);
        if (m_.view.BitmapsOn != 0) shared::DrawPageBitmaps(dc);
        if (m_.view.RulerOn) shared::DrawRulerByType(dc, 0, view.ViewZoom, MeasureOrigin, rulerSettings());
        DB_ChangePageDispl(m_.CurPageId, view.ViewOriginX, view.ViewOriginY, 1, view.ViewZoom);
    }
    ++paintCount;
}

void SIMMAIN::DrawPage(int32_t dc) {
    shared::PageDrawing p;
    p.extraDrawMode = PrintDrawMode;
    p.previewOpen = PreviewOpen;
    p.beforeOutline = [this](int32_t d) { DrawTestPoints(*this, d, 1); };
    shared::DrawSchematicPage(m_, dc, p);
    if (p.cancelled) RedrawCancelled = true;
}

// ---- mouse and keys ---------------------------------------------------------------------------------------

void SIMMAIN::ShowCursorPosition(double px, double py) {
    int32_t x = 0, y = 0;
    view.PixelToDesign(px, py, x, y);
    // The page datum as last computed: a mouse move does not compute the frame again.
    KPoint origin{0, 0};
    if (MeasureOrigin == 1) origin = {m_.FormatFrame.x1, m_.FormatFrame.y1};
    if (MeasureOrigin == 2) origin = ReferenceDatum();
    const shared::CoordinateTexts t =
        shared::CoordinateReadout({x, y}, origin, DistanceMode, view.DisplayUnit, QStringLiteral("#0.000"));
    if (forms::Tool* xt = tool("ATB_XPos")) xt->setCaption(t.x);
    if (forms::Tool* yt = tool("ATB_YPos")) yt->setCaption(t.y);
}

void SIMMAIN::ViewMouseMove(int Button, int Shift, float X, float Y) {
    Q_UNUSED(Button);
    view.LastPixelX = X;
    view.LastPixelY = Y;
    if (ViewNotReady || Painting) return;
    // The pick box while an operation follows the pointer, the cross-hair otherwise.
    shared::SetViewCursor(ctx_, ViewPicture, PointerOperation != 0 ? 0 : 1);
    view.PixelToDesign(X, Y, view.LastPointX, view.LastPointY);
    ShowCursorPosition(X, Y);
    // Shift held switches snapping off for this move.
    TrackPointerOperation(*this, view.LastPointX, view.LastPointY, (Shift & 1) != 0);
}

void SIMMAIN::ViewMouseDown(int Button, int Shift, float X, float Y) {
    // While the analysis set-up is open a press reads nothing, not even the multimeter; its release still
    // picks the sweep components, whatever an earlier press left behind.
    if (m_.AnalysisWindowOpen) {
        ClickConsumed = false;
        return;
    }
    // The multimeter takes its reading at every left press, even while the view repaints.
    if (Button == 1) {
        int32_t px = 0, py = 0;
        view.PixelToDesign(X, Y, px, py);
        ProbeMultimeter(*this, px, py);
    }
    if (Painting) return;
    FitOnResize = false;
    view.LastPixelX = X;
    view.LastPixelY = Y;
    view.PixelToDesign(X, Y, view.LastPointX, view.LastPointY);
    ClickConsumed = false;
    if (Button == 1) {
        // A plain press waits for its release, which does the click; Shift or Ctrl keeps it from clicking.
        if (PointerOperation != 0) return;
        if ((Shift & 3) != 0) ClickConsumed = true;
        return;
    }
    if (Button != 2 || (Shift & 1) != 0) return;
    shared::SetViewCursor(ctx_, ViewPicture, 8);
    // The tools as a context menu: the options while an operation runs (when any is shown), else the
    // function tools.
    forms::Band* band = nullptr;
    if (PointerOperation != 0) {
        if (menus.optionPopup)
            for (int i = 0; i < menus.optionPopup->toolCount(); ++i)
                if (menus.optionPopup->toolAt(i)->visible()) band = menus.optionPopup;
    } else {
        band = menus.functionPopup;
    }
    ClickConsumed = true;
    if (band) atvSchema->popupBand(*band, ViewPicture->mapToGlobal(QPoint(int(X), int(Y))));
}

void SIMMAIN::ViewMouseUp(int Button, int Shift, float X, float Y) {
    if (ClickConsumed || ViewNotReady) return;
    ComboGuard = false;
    shared::PublishModuleState(ctx_, -1, PointerOperation);
    view.LastPixelX = X;
    view.LastPixelY = Y;
    int32_t x = 0, y = 0;
    view.PixelToDesign(X, Y, x, y);
    if (Button == 1) {
        view.LastPointX = x;
        view.LastPointY = y;
        const BusySign busySign(*this);
        if (PointerOperation > 0) {
            // The operations end where their preview last followed the snapped pointer.
            if (tps.tracked) {
                x = tps.trackedPointer.x;
                y = tps.trackedPointer.y;
            }
            ViewPicture->setEnabled(false);
            if (PointerOperation == 99)
                FinishBoxOperation(x, y);
            else
                FinishPointerOperation(*this, x, y);
            ViewPicture->setEnabled(true);
            // A net or pin display ends at this release, which then counts as a click of its own.
            if (RepeatClick) DispatchViewClick(x, y);
        } else {
            DispatchViewClick(x, y);
        }
        if (PointerOperation == 0) shared::SetViewCursor(ctx_, ViewPicture, -1);
        ViewPicture->setFocus();
        return;
    }
    if (Button == 2 && (Shift & 1) == 0) return;
    // A middle click, or Shift with the right button, centres the view at the point.
    view.CentreOn(x, y);
    view.UpdateZoomValueText();
    RedrawView();
}

void SIMMAIN::DispatchViewClick(int32_t x, int32_t y) {
    if (!NoModuleBusy()) return;
    setMenusForOperation(false);
    RepeatClick = false;
    if (BoxZoomPending) {
        BoxZoomPending = false;
        setCheck("ATB_BlockZoom", false);
        view.BoxAnchorX = x;
        view.BoxAnchorY = y;
        StartPointerOperation(*this, 99);
    } else if (BoxCopyPending) {
        view.BoxAnchorX = x;
        view.BoxAnchorY = y;
        StartPointerOperation(*this, 99);
    } else if (CurrentMenuGroup == 1) {
        ExecFunctionTool(x, y);
    }
    if (PointerOperation == 0) setMenusForOperation(true);
    ViewMouseMove(1, 1, float(view.LastPixelX), float(view.LastPixelY));
}

void SIMMAIN::setMenusForOperation(bool enabled) {
    const bool fileMenus = enabled && !m_.AnalysisWindowOpen;
    for (const char* name : {"M_File", "M_Preprocess", "ATB_PagesValue"})
        if (forms::Tool* t = tool(name)) t->setEnabled(fileMenus);
    if (forms::Tool* t = tool("M_Sim")) t->setEnabled(enabled);
}

void SIMMAIN::FinishBoxOperation(int32_t x, int32_t y) {
    ErasePointerPreview(*this);
    const bool cancelled = tps.cancel;
    const bool copy = BoxCopyPending;
    BoxCopyPending = false;
    FinishPointerOperation(*this, x, y);
    if (cancelled) return;
    view.BoxCornerX = x;
    view.BoxCornerY = y;
    if (copy) {
        CopyScreen(true);
        return;
    }
    // The box's width and height are signed (anchor less corner): it may be drawn either way.
    ZoomToBox();
}

void SIMMAIN::ViewKeyDown(int& KeyCode, int& Shift) {
    if (Painting || KeyGuard || (Shift & 4) != 0) return;
    FitOnResize = false;
    ComboGuard = true;
    if (KeyCode == os::vk::Escape) {
        CancelPointerOperation(*this);
        if (forms::Tool* t = menus.optionTools[10]) t->setChecked(false);
        KeyCode = 0;
        return;
    }
    switch (KeyCode) {
        case os::vk::Left:
        case os::vk::Right:
        case os::vk::Up:
        case os::vk::Down:
            MovePointerByKey(KeyCode);
            KeyCode = 0;
            return;
        default:
            break;
    }
    if (!shortcut_.isEmpty()) return;
    forms::Tool* pages = tool("ATB_PagesValue");
    switch (KeyCode) {
        case os::vk::Back:
            // Backspace chooses as F1 does.
            KeyCode = os::vk::F1;
            break;
        case os::vk::Space:
            // No zoom: the view re-centres at the pointer.
            view.ZoomInOut(-1);
            KeyCode = 0;
            return;
        case os::vk::End:
            // The running operation follows the pointer where it stands, as at a mouse move.
            if (PointerOperation == 0) return;
            ViewMouseMove(1, 1, float(view.LastPixelX), float(view.LastPixelY));
            KeyCode = 0;
            return;
        case os::vk::Tab: {
            std::swap(view.ViewZoom, PreviousZoom);
            std::swap(view.ViewOriginX, PreviousOriginX);
            std::swap(view.ViewOriginY, PreviousOriginY);
            view.UpdateZoomValueText();
            RedrawView();
            KeyCode = 0;
            return;
        }
        case os::vk::Prior:
        case os::vk::Next: {
            if (!pages || !pages->enabled()) return;
            const int index = pages->listIndex();
            const int next = KeyCode == os::vk::Prior ? index - 1 : index + 1;
            if (next < 0 || next >= pages->listCount()) return;
            pages->setText(pages->listItem(next));
            ComboGuard = false;
            RunPreprocess();
            KeyCode = 0;
            return;
        }
        case os::vk::Home: {
            int32_t none = 0;
            if (Shift == 2) {
                const int mode = view.RedrawMode;
                ATB_RedrawButtonClick(2, none);
                view.RedrawMode = mode;
            } else {
                GetBranchFrame(m_);
                KPoint centre = ReferenceDatum();
                if (centre.x == 0 && centre.y == 0) centre = {m_.FormatFrame.x1, m_.FormatFrame.y1};
                view.CentreOn(centre.x, centre.y);
                view.UpdateZoomValueText();
                RedrawView();
            }
            KeyCode = 0;
            return;
        }
        default:
            break;
    }
    const int key = KeyCode;
    if ((Shift & 1) != 0) {
        KeyCode = 0;
        FlagGuard guard(KeyGuard);
        switch (key) {
            case Qt::Key_U:
                view.ZoomInOut(0);
                break;
            case Qt::Key_D:
                view.ZoomInOut(1);
                break;
            case Qt::Key_V:
                view.ZoomInOut(-1);
                break;
            case Qt::Key_B:
                BoxZoomPending = true;
                setCheck("ATB_BlockZoom", true);
                EditMsgLine(shared::Msg(ctx_, "Select Box Zoom Area", "991172"));
                break;
            case Qt::Key_S:
                BoxCopyPending = true;
                EditMsgLine(shared::Msg(ctx_, "Select Box Copy Area", "991171"));
                break;
            case Qt::Key_Z:
                ToggleChecked(LongCursor, "M_LCursor");
                break;
            case Qt::Key_P:
                ToggleReferencePoint(0);
                break;
            case Qt::Key_G:
                ToggleReferencePoint(1);
                break;
            case Qt::Key_R:
                ToggleReferencePoint(2);
                break;
            case Qt::Key_O:
                // The tool shows pressed while snapping is on.
                setCheck("ATB_Snap", SnapOff);
                SnapOff = !SnapOff;
                break;
            default:
                break;
        }
        shortcut_.clear();
        return;
    }
    // F1 to F11 press the first, second, ... visible option tool.
    if (key >= os::vk::F1 && key <= os::vk::F11 && (Shift & 2) == 0) {
        KeyCode = 0;
        const int i = menus.ShownOptionIndex(key - os::vk::F1);
        if (forms::Tool* t = i >= 0 ? menus.optionTools[size_t(i)] : nullptr; t && t->enabled()) {
            t->setChecked(!t->checked());
            OptionToolChosen(*this, i);
        }
        shortcut_.clear();
    }
}

void SIMMAIN::ViewKeyUp(int& KeyCode, int& Shift) {
    if (Painting) return;
    if (os::isCtrlF1(KeyCode, Shift)) {
        shared::ShowHelpTopic(ctx_);
    } else if (KeyCode == os::vk::Return && (Shift & 7) != 0) {
        // A click from the keyboard where the pointer stands, when it stands on the view (edges included).
        const QPoint at = ViewPicture->mapFromGlobal(QCursor::pos());
        const QRect area(0, 0, ViewPicture->width() + 1, ViewPicture->height() + 1);
        if (area.contains(at)) {
            const auto x = float(view.LastPixelX), y = float(view.LastPixelY);
            ClickConsumed = false;
            ViewMouseUp(1, Shift, x, y);
            ViewMouseMove(1, 1, x, y);
        }
    }
    KeyCode = 0;
}

void SIMMAIN::MovePointerByKey(int keyCode) {
    QPoint p = QCursor::pos();
    if (keyCode == os::vk::Left) p.rx() -= 1;
    if (keyCode == os::vk::Right) p.rx() += 1;
    if (keyCode == os::vk::Up) p.ry() -= 1;
    if (keyCode == os::vk::Down) p.ry() += 1;
    // The pointer stays on the view, its right and bottom edges included.
    const QPoint topLeft = ViewPicture->mapToGlobal(QPoint(0, 0));
    const QRect r(topLeft, QSize(ViewPicture->width() + 1, ViewPicture->height() + 1));
    p.setX(std::clamp(p.x(), r.left(), r.right()));
    p.setY(std::clamp(p.y(), r.top(), r.bottom()));
    QCursor::setPos(p);
}

KPoint SIMMAIN::SnapPoint(int32_t x, int32_t y) const {
    const int32_t step = m_.tables.SnapSpacing;
    if (SnapOff || step <= 1) return {x, y};
    auto snap = [step](int32_t v) {
        const int64_t half = v >= 0 ? step / 2 : -(step / 2);
        return int32_t((int64_t(v) + half) / step * step);
    };
    return {snap(x), snap(y)};
}

void SIMMAIN::SnapToGrid(bool& unchanged, int32_t& x, int32_t& y) {
    if (SnapOff) {
        FirstMove = false;
        return;
    }
    if (m_.tables.SnapSpacing > 1 && !FirstMove) {
        const KPoint p = SnapPoint(x, y);
        x = p.x;
        y = p.y;
        if (p.x == LastSnapped.x && p.y == LastSnapped.y)
            unchanged = true;
        else
            LastSnapped = p;
        return;
    }
    FirstMove = false;
    LastSnapped = {x, y};
}

void SIMMAIN::SnapAngle(bool& unchanged, double& angle) {
    if (FirstMove) {
        FirstMove = false;
        LastSnappedAngle = angle;
        return;
    }
    angle = shared::SnapAngle(angle, m_.tables.AngleSnap);
    if (angle == LastSnappedAngle)
        unchanged = true;
    else
        LastSnappedAngle = angle;
}

KPoint SIMMAIN::ReferenceDatum() const {
    if (RefMarkShown) return {RefMarkX, RefMarkY};
    return ReferencePoint(tps, m_.CurPageId);
}

void SIMMAIN::ToggleReferencePoint(int mode) {
    if (view.DrawingBusy || PointerOperation != 0) return;
    if (RefMarkShown) {
        RefMarkShown = false;
        RefMarkX = RefMarkY = 0;
        RedrawView();
        return;
    }
    const std::optional<KPoint> at = PlaceReferencePoint(mode, SnapPoint(view.LastPointX, view.LastPointY));
    if (!at) return;
    RefMarkX = at->x;
    RefMarkY = at->y;
    RefMarkShown = true;
    // The mark is drawn at once, not at the next repaint.
    int32_t dc = 0;
    OpenDC(dc, 1);
    shared::DrawReferenceMark(dc, {RefMarkX, RefMarkY}, view.ViewZoom, m_.tables.DragColour, 0);
    G_CloseDC(dc, 1);
}

void SIMMAIN::ViewKeyPress(int& KeyAscii) {
    if (Painting || KeyAscii <= 0) return;
    const QChar c(KeyAscii);
    if (c == u'+' || c == u'-') {
        view.LastPointX = view.ViewOriginX;
        view.LastPointY = -view.ViewOriginY;
        view.ZoomInOut(c == u'+' ? 0 : 1);
        return;
    }
    if (TypeShortcut(c)) KeyAscii = 0;
}

bool SIMMAIN::TypeShortcut(QChar c) {
    if (PointerOperation != 0 || RepeatClick) {
        shortcut_.clear();
        return false;
    }
    const QString prompt = shared::Msg(ctx_, "Shortcut: ", "991210");
    if (c == u'*') {
        shortcut_ = QStringLiteral("*");
        EditMsgLine(prompt);
        return true;
    }
    if (shortcut_.isEmpty()) return false;
    shortcut_ += c.toUpper();
    EditMsgLine(prompt + shortcut_.mid(1));
    if (shortcut_.size() < 3) return true;
    const QString typed = shortcut_.mid(1);
    shortcut_.clear();
    for (int t = 0; t <= 10; ++t) {
        const shared::FunctionToolRec& r = menus.sets[size_t(CurrentMenuGroup)].Tools[size_t(t)];
        if (r.Shown != 0 && r.KeyText.toUpper() == typed) {
            SelectFunctionTool(t);
            break;
        }
    }
    return true;
}

// ---- tools and menus --------------------------------------------------------------------------------------

void SIMMAIN::DrawGridOverlay() {
    if (ToolbarSetup || view.ViewKernelDC == 0) return;
    int32_t dc = 0;
    OpenDC(dc, 1);
    DrawCheckedGrid(dc, GridOn ? 1 : 0);
    G_CloseDC(dc, 1);
    if (ViewPicture->isVisible()) ViewPicture->setFocus();
}

void SIMMAIN::SelectGridTool(int gridTool) {
    if (view.ViewKernelDC == 0) return;
    // Line grid, dot grid and cross grid are the kernel's modes 2, 1 and 3.
    static constexpr int32_t kModes[] = {0, 2, 1, 3};
    const int32_t mode = kModes[std::clamp(gridTool, 1, 3)];
    const int32_t current = G_GetGridMode(view.ViewKernelDC);
    if (GridOn) {
        // The grid shown in the old mode goes first: the dots by a second overlay, lines and crosses by a
        // repaint without them.
        if (mode != 1 && current == 1) {
            GridOn = false;
            DrawGridOverlay();
        } else if (mode == 1 && (current == 2 || current == 3)) {
            GridOn = false;
            RedrawView();
        }
    }
    static const char* const signs[] = {"", "#", ":", "+"};
    if (forms::Tool* g = tool("ATB_Grid"))
        g->setPicture(shared::LetterIcon(QString::fromLatin1(signs[std::clamp(gridTool, 1, 3)]), 0x800000),
                      qRgb(0xFF, 0xFF, 0x00));
    setCheck("ATB_Grid", true);
    GridOn = true;
    G_SetGridMode(view.ViewKernelDC, mode);
    if (mode == 1)
        DrawGridOverlay();
    else
        RedrawView();
}

void SIMMAIN::ToggleNodesOrRatsnest(bool nodes) {
    // Nothing at all while the kernel's table 17 is set.
    if (shared::GetSysTable17() != 0) return;
    shared::EditorViewSettings& v = m_.view;
    int32_t dc = 0;
    OpenDC(dc, 1);
    NodeViewGuard nodeView(0);
    // Drawn into the view at once; the same drawing in mode 2 takes the layer off again.
    if (nodes) {
        G_SetDrawMode(dc, v.NodesOn != 0 ? 2 : 0);
        v.NodesOn ^= 1;
        N_DrawAllNodes(dc, 1);
    } else {
        if (v.RatsnestOn != 0)
            G_SetDrawMode(dc, 2);
        else if (v.MonochromeMode == 0)
            G_SetColor(dc, 42);
        v.RatsnestOn ^= 1;
        const int32_t map = DB_NetMap();
        int32_t pos = OM_GetFirst(map);
        for (int32_t net; (net = OM_SearchMask(map, pos, 1, 1)) > 0;) N_DrawNetRatsnest(dc, net, 0, 1);
    }
    G_CloseDC(dc, 1);
    SyncViewChecks();
    if (nodes)
        shared::ShowContextHelp(ctx_, 5, 3, 1, 0);
    else
        shared::ShowContextHelp(ctx_, 5, 3, 2, 0);
}

void SIMMAIN::toggleView(const QString& n) {
    shared::EditorViewSettings& v = m_.view;
    if (n == u"M_Pnotes" || n == u"ATB_PageNotes")
        v.PageNotesOn = !v.PageNotesOn;
    else if (n == u"M_Dnotes" || n == u"ATB_DesignNotes")
        v.DesignNotesOn = !v.DesignNotesOn;
    else if (n == u"M_Nodes" || n == u"ATB_Nodes")
        v.NodesOn = v.NodesOn != 0 ? 0 : 1;
    else if (n == u"M_Ratsnest" || n == u"ATB_Ratsnets")
        v.RatsnestOn = v.RatsnestOn != 0 ? 0 : 1;
    else if (n == u"M_Bitmaps" || n == u"ATB_Bitmaps")
        v.BitmapsOn = v.BitmapsOn != 0 ? 0 : -1;
    else if (n == u"M_Entry" || n == u"ATB_Entries")
        v.EntriesMode = v.EntriesMode != 0 ? 0 : 512;
    else if (n == u"M_PageO" || n == u"ATB_PageOutline")
        v.PageOutlineOn = v.PageOutlineOn != 0 ? 0 : -1;
    else if (n == u"M_Mono" || n == u"ATB_Monochrome")
        v.MonochromeMode = v.MonochromeMode != 0 ? 0 : 8;
    else if (n == u"M_Ruler" || n == u"ATB_Ruler")
        v.RulerOn = !v.RulerOn;
    v.DrawFlags = (v.EntriesMode != 0 ? 0x200 : 0) | (v.MonochromeMode != 0 ? 8 : 0);
    SyncViewChecks();
    RedrawView();
}

void SIMMAIN::ToolClick(forms::Tool* t) {
    if (!t) return;
    // The view's context menus hold copies of the function and option tools.
    if (&t->band() == menus.functionPopup) {
        MenuClick(QString::number(t->id()));
        return;
    }
    if (&t->band() == menus.optionPopup) {
        const int option = t->id() - 4000;
        if (option < 0 || option > 10 || !menus.optionTools[size_t(option)]) return;
        menus.optionTools[size_t(option)]->setChecked(t->checked());
        OptionToolChosen(*this, option);
        return;
    }
    MenuClick(t->name());
}

void SIMMAIN::MenuClick(const QString& n) {
    FitOnResize = false;
    bool isNumber = false;
    const int id = n.toInt(&isNumber);
    if (isNumber && id >= 3000 && id <= 3010) {
        SelectFunctionTool(id - 3000);
        return;
    }
    if (isNumber && id >= 4000 && id <= 4010) {
        OptionToolChosen(*this, id - 4000);
        return;
    }
    if (const HelpNumbers h = MenuHelpNumbers(n); h.menu != 0)
        shared::ShowContextHelp(ctx_, h.menu, h.subMenu, h.item, 0);
    static const QStringList viewToggles{
        QStringLiteral("M_Pnotes"),        QStringLiteral("ATB_PageNotes"),   QStringLiteral("M_Dnotes"),
        QStringLiteral("ATB_DesignNotes"), QStringLiteral("M_Nodes"),         QStringLiteral("ATB_Nodes"),
        QStringLiteral("M_Ratsnest"),      QStringLiteral("ATB_Ratsnets"),    QStringLiteral("M_Bitmaps"),
        QStringLiteral("ATB_Bitmaps"),     QStringLiteral("M_Entry"),         QStringLiteral("ATB_Entries"),
        QStringLiteral("M_PageO"),         QStringLiteral("ATB_PageOutline"), QStringLiteral("M_Mono"),
        QStringLiteral("ATB_Monochrome"),  QStringLiteral("M_Ruler"),         QStringLiteral("ATB_Ruler")};
    if (n == u"M_Nodes" || n == u"ATB_Nodes" || n == u"M_Ratsnest" || n == u"ATB_Ratsnets") {
        ToggleNodesOrRatsnest(n == u"M_Nodes" || n == u"ATB_Nodes");
        return;
    }
    if (viewToggles.contains(n)) {
        toggleView(n);
        return;
    }
    if (CommonToolClick(n, bands, "M_Views")) {
        if (n == u"M_Functions" || n == u"M_Options") setCheck("M_Tools", bands.functions && bands.options);
        return;
    }
    if (n == u"ATB_ZoomUp") {
        view.LastPointX = -view.ViewOriginX == 0 ? view.ViewOriginX : view.ViewOriginX;
        view.ZoomInOut(1);
    } else if (n == u"ATB_ZoomDn") {
        view.ZoomInOut(0);
    } else if (n == u"ATB_BlockZoom") {
        BoxZoomPending = true;
        setCheck("ATB_BlockZoom", true);
        EditMsgLine(QStringLiteral("Select Box Zoom Area"));
    } else if (n == u"ATB_Grid") {
        GridOn = !GridOn;
        setCheck("ATB_Grid", GridOn);
        // Dots are drawn over the finished view (a second drawing takes them off); lines and crosses
        // come with a repaint.
        const int32_t mode = view.ViewKernelDC ? G_GetGridMode(view.ViewKernelDC) : 2;
        if (mode != 2 && mode != 3)
            DrawGridOverlay();
        else
            RedrawView();
    } else if (n == u"ATB_Grid1" || n == u"ATB_Grid2" || n == u"ATB_Grid3") {
        SelectGridTool(n.right(1).toInt());
    } else if (n == u"ATB_Snap") {
        // The view takes no drawing input: snap only steers the pointer operations.
        if (forms::Tool* t = tool("ATB_Snap")) SnapOff = !t->checked();
    } else if (n == u"M_Inches" || n == u"ATB_Inches" || n == u"M_Mm" || n == u"ATB_Millimeters") {
        // Only the rulers show the unit: they are taken off and drawn anew, the page is not drawn again.
        const int unit = (n == u"M_Inches" || n == u"ATB_Inches") ? 0 : 1;
        const bool changed = unit != view.DisplayUnit;
        if (changed && m_.view.RulerOn) drawRulers(2);
        view.DisplayUnit = unit;
        m_.view.DisplayUnit = unit;
        SyncViewChecks();
        if (changed) {
            FillGridSnapLists();
            FillPrecisionList();
        }
        if (m_.view.RulerOn) drawRulers(0);
    } else if (n == u"ATB_XY" || n == u"ATB_Distance" || n == u"M_Coords") {
        DistanceMode = n == u"M_Coords" ? !DistanceMode : n == u"ATB_Distance";
        setCheck("M_Coords", !DistanceMode);
        // The menu entry names the mode the position fields show.
        if (forms::Tool* c = tool("M_Coords"))
            c->setCaption(DistanceMode ? shared::Msg(ctx_, "Distance:", "99575")
                                       : shared::Msg(ctx_, "X/Y Coords:", "991417"));
        if (forms::Tool* c = tool("ATB_Coordinates"))
            c->setPicture(
                shared::LetterIcon(DistanceMode ? QStringLiteral("D") : QStringLiteral("XY"), 0x404040),
                qRgb(0xFF, 0xFF, 0x00));
    } else if (n.startsWith(QStringLiteral("mnuCalRulerType"))) {
        const int type = n.right(1).toInt();
        shared::ShowContextHelp(ctx_, 2, 2, type + 1, 0);
        // The rulers of the old style go and those of the new one are drawn; the page is not drawn again.
        if (m_.view.RulerOn) drawRulers(2);
        if (shared::SelectRulerType(*atvSchema, ctx_, type, shared::RulerStepRange::AboveZero, m_.view) ==
            shared::RulerStepAnswer::OutOfRange)
            ShowSimKernelError(ctx_, m_, 113, shared::RulerRangeText(ctx_) + QStringLiteral("  "));
        if (m_.view.RulerOn) drawRulers(0);
    } else if (n == u"M_ZoomFactor") {
        // A refused factor is told in the simulator's own error box, under the simulator's title.
        const auto refused = [this](const QString& item) { ShowSimKernelError(ctx_, m_, 113, item); };
        if (shared::AskZoomFactor(ctx_, view.ZoomFactor, refused)) m_.view.ZoomFactor = view.ZoomFactor;
    } else if (n == u"M_Tools") {
        // The tools of the circuit: the function tools and their options, shown or hidden together.
        const bool show = !(bands.functions && bands.options);
        if (bands.functions != show) toggleBand(bands.functions, "FunctionTools", "M_Functions");
        if (bands.options != show) toggleBand(bands.options, "OptionTools", "M_Options");
        setCheck("M_Tools", show);
    } else if (n == u"mnuHelpTopic") {
        shared::ShowHelpTopic(ctx_);
    } else if (n == u"M_Preprocess") {
        M_Preprocess_Click();
    } else if (n == u"M_Sim") {
        M_Sim_Click();
    } else if (n == u"M_Tsave") {
        M_Tsave_Click();
    } else if (n == u"M_TLoad") {
        M_TLoad_Click();
    } else if (n == u"M_Fview") {
        AppendTestPointFile(*this);
    } else if (n == u"M_FileViews") {
        SaveTestPointFile(*this);
    } else if (n == u"M_General") {
        if (hooks_.ShowDesignInfo)
            hooks_.ShowDesignInfo(*this);
        else
            ShowNotYetAvailable(shared::Msg(ctx_, "General...", "9932"));
    } else if (n == u"M_HierStack") {
        M_HierStack_Click();
    } else if (n == u"M_Print") {
        M_Print_Click();
    } else if (n == u"M_Scopy") {
        CopyScreen(false);
    } else if (n == u"M_BScopy") {
        // The next box drawn in the view is copied.
        BoxCopyPending = true;
        EditMsgLine(shared::Msg(ctx_, "Select Box Copy Area", "991171"));
    } else if (n == u"M_Yes" || n == u"M_No") {
        PopupAnswer = n == u"M_Yes" ? -1 : 0;
    } else if (n == u"ATB_Break") {
        mm::MM_Break();
    } else if (n == u"ATB_Abort") {
        mm::MM_Abort();
    } else if (forms::Tool* t = tool(qPrintable(n))) {
        if (t->kind() != ToolKind::DropDown && t->kind() != ToolKind::Combo)
            ShowNotYetAvailable(t->caption());
    }
}

void SIMMAIN::ComboChosen(forms::Tool* t) {
    if (!t || ToolbarSetup) return;
    FitOnResize = false;
    const QString n = t->name();
    if (n == u"ATB_PagesValue") {
        ComboGuard = false;
        RunPreprocess();
    } else if (n == u"ATB_ZoomValue") {
        view.ViewZoom = shared::ZoomFromText(t->text(), view.ViewZoom, view.DisplayUnit);
        ATB_ZoomModeValueClick(0);
    }
}

// ---- page change, preprocess, analysis ------------------------------------------------------------------

bool SIMMAIN::ChangePage(const QString& pageName) {
    forms::Tool* pages = tool("ATB_PagesValue");
    if (!pages) return false;
    pages->setText(pageName);
    RunPreprocess();
    return m_.CurPageName == pageName.trimmed();
}

void SIMMAIN::RunPreprocess() {
    PageChangePending = true;
    DB_ChangePageDispl(m_.CurPageId, view.ViewOriginX, view.ViewOriginY, 1, view.ViewZoom);
    if (ComboGuard) {
        ComboGuard = false;
        return;
    }
    PageChangePending = false;
    forms::Tool* pages = tool("ATB_PagesValue");
    QString name = pages ? pages->text().trimmed() : QString();
    if (name.isEmpty()) name = QStringLiteral(" ");
    const int32_t id = OM_FindNameMask(DB_PageMap(), compat::toAnsi(name).constData(), 0, 0);
    if (id != m_.CurPageId) {
        if (id == 0 || DB_SetCurPage(id) == 0) {
            ShowSimKernelError(ctx_, m_, 61, name);
            if (pages) pages->setText(m_.CurPageName);
        } else {
            ClearTestPoints(tps);
            mm::MM_SaveWork();
            mm::MM_Exit();
            ReadCurrentDesign();
            FillPageSelector();
            O_Mask(B_Branch(m_.PageOutlineBranch), 0, 1);
            if (CurrentMenuGroup == 7) m_.SimSymbolId = m_.PageNotesSymbol;
            KPageRecord page{};
            if (DB_ReadPage(m_.CurPageId, page) != 0) {
                view.ViewOriginX = page.centreX;
                view.ViewOriginY = page.centreY;
                view.SetScrollPositions(view.ViewOriginX, view.ViewOriginY);
                view.UpdateZoomValueText();
                ATB_ZoomModeValueClick(0);
            } else {
                RedrawView();
            }
            shared::SendAppCommand(ctx_, QStringLiteral("O2KSPCED"), QStringLiteral("UP"));
            shared::SendAppCommand(ctx_, QStringLiteral("O2KSCHED"), QStringLiteral("UP"));
            mm::MM_Init();
            runPreprocess();
        }
    }
    if (ViewPicture->isVisible()) ViewPicture->setFocus();
    ComboGuard = false;
}

bool SIMMAIN::runPreprocess() {
    if (!hooks_.BuildFlatCircuit) {
        ShowNotYetAvailable(shared::Msg(ctx_, "Preprocess", "17161"));
        return false;
    }
    const int32_t userCircuit = m_.CurHierId;
    const int32_t built = hooks_.BuildFlatCircuit(*this);
    m_.FlatCircuitValid = built == 0;
    auto backToUser = [&] {
        // The user's circuit is current again in the kernel and in the engine.
        DB_SetCurHier(userCircuit);
        mm::MM_SetHierarchy(userCircuit, userCircuit);
    };
    if (built != 0) {
        EditMsgLine(shared::Msg(ctx_, "Error in Circuit, Preprocess failed ...", "17392"));
        backToUser();
        m_.PreprocessDone = false;
        return false;
    }
    const int32_t previous = DB_CurHier();
    DB_SetCurHier(m_.FlatHierId);
    mm::MM_SetHierarchy(m_.FlatHierId, previous);
    EditMsgLine(shared::Msg(ctx_, "Circuit Preprocess in progress, please wait ...", "17401"));
    PreprocessMessage.clear();
    if (mm::MM_Preprocess(LastPreprocess, PreprocessMessage, 1) == 0) {
        EditMsgLine(shared::Msg(ctx_, "Error in Circuit, Preprocess failed ...", "17392"));
        backToUser();
        m_.PreprocessDone = false;
        return false;
    }
    mm::MM_CreateMixSimNetMap();
    backToUser();
    mm::MM_Preprocess(LastPreprocess, PreprocessMessage, 2);
    m_.PreprocessDone = true;
    EditMsgLine(shared::Msg(ctx_, "Preprocess completed", "17402"));
    int32_t dc = 0;
    DrawTestPointFrames(*this, dc);
    return true;
}

void SIMMAIN::M_Preprocess_Click() {
    if (m_.AnalysisWindowOpen) {
        ctx_.ui().beep();
        return;
    }
    shared::ShowContextHelp(ctx_, 3, 1, 0, 0);
    EditMsgLine(shared::Msg(ctx_, "Preprocessing circuit", "34212"));
    TestPointValuesRecorded = false;
    m_.ResultsPresent = false;
    mm::MM_SaveWork();
    startPreprocessWindow();
    RedrawView();
}

void SIMMAIN::M_Sim_Click() {
    shared::ShowContextHelp(ctx_, 3, 2, 0, 0);
    if (!hooks_.ShowAnalysisWindow) {
        ShowNotYetAvailable(shared::Msg(ctx_, "&Analysis...", "174"));
        return;
    }
    m_.AnalysisWindowOpen = true;
    for (const char* name : {"M_Preprocess", "M_File", "ATB_PagesValue"})
        if (forms::Tool* t = tool(name)) t->setEnabled(false);
    hooks_.ShowAnalysisWindow(*this);
}

// ---- temporary backup -------------------------------------------------------------------------------------

namespace {
const shared::FamilyWindow::BackupTexts kBackupTexts{
    "Saving Temporary Backup",  "Temporary Backup Save Failed", "Temporary Backup saved O.K",
    "Loading Temporary Backup", "Temporary Backup Load Failed", "Temporary Backup loaded O.K"};

// The hourglass while the kernel writes the whole design; the default pointer after.
struct HourglassPointer {
    HourglassPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~HourglassPointer() { QApplication::restoreOverrideCursor(); }
    HourglassPointer(const HourglassPointer&) = delete;
    HourglassPointer& operator=(const HourglassPointer&) = delete;
};
}  // namespace

void SIMMAIN::M_Tsave_Click() {
    if (PointerOperation != 0 || RepeatClick || !NoModuleBusy()) return;
    const HourglassPointer hourglass;
    SaveTemporaryBackup(JobDir, kBackupTexts, [] { mm::MM_SaveWork(); });
}

void SIMMAIN::M_TLoad_Click() {
    // Never during a pointer operation or while another module works on the design.
    if (PointerOperation != 0 || RepeatClick || !NoModuleBusy()) return;
    if (LoadTemporaryBackup(JobDir, kBackupTexts)) shared::SendAppCommandAll(ctx_, QStringLiteral("UP"));
}

// ---- print preview and screen copies ---------------------------------------------------------------------

void SIMMAIN::M_Print_Click() {
    shared::ShowContextHelp(ctx_, 1, 5, 0, 0);
    KRect r{};
    shared::PageContentsFrame(m_, r);
    if (r.x1 > r.x2 || r.y1 > r.y2) {
        ShowSimKernelError(ctx_, m_, 111, QString());
        return;
    }
    std::array<int32_t, 4> extents{r.x1 - 25400, r.y1 - 25400, r.x2 + 25400, r.y2 + 25400};
    shared::OxlPreview::ShowPreview(ctx_, *this, extents, windowTitle(), 0, 0, 0, 0);
    PrintDrawMode = 0;
}

void SIMMAIN::CopyScreen(bool block) {
    QImage image = ViewPicture->composed();
    if (block) {
        double ax = 0, ay = 0, bx = 0, by = 0;
        view.DesignToPixel(view.BoxAnchorX, view.BoxAnchorY, ax, ay);
        view.DesignToPixel(view.BoxCornerX, view.BoxCornerY, bx, by);
        image = image.copy(QRect(QPoint(int(std::min(ax, bx)), int(std::min(ay, by))),
                                 QPoint(int(std::max(ax, bx)), int(std::max(ay, by)))));
    }
    QApplication::clipboard()->setImage(image);
}

// ---- design browser host ----------------------------------------------------------------------------------

void SIMMAIN::ReadHierStack() {
    shared::ReadHierStack(m_);
}

QString SIMMAIN::StackTopName() {
    return shared::StackTopName(m_);
}

QString SIMMAIN::HierarchyPathPrefix(int flag) {
    return shared::HierarchyPathPrefix(m_, flag);
}

void SIMMAIN::ShowKernelError(int code, const QString& text) {
    ShowSimKernelError(ctx_, m_, code, text);
}

void SIMMAIN::ZoomOnComponent(const QString& name) {
    redrawButtonClick(3, 0, name);
}

void SIMMAIN::M_HierStack_Click() {
    shared::ShowContextHelp(ctx_, 4, 2, 0, 0);
    // The tree window goes with this window (its unload unloads the module's other windows first).
    designinfo::ShowHierStructure(
        std::shared_ptr<designinfo::HierTreeHost>(this, [](designinfo::HierTreeHost*) {}), this);
}

// ---- function tools ---------------------------------------------------------------------------------------

void SIMMAIN::SelectFunctionTool(int t) {
    if (t < 0 || t > 10) return;
    const QString text = menus.SetOptionToolsMenu(t, true);
    menus.sets[size_t(CurrentMenuGroup)].ActiveTool = t;
    FunctionToolChosen(*this, t);
    if (!text.isEmpty()) EditMsgLine(text);
}

void SIMMAIN::ExecFunctionTool(int32_t x, int32_t y) {
    if (m_.AnalysesRunning) return;
    ExecuteFunctionTool(*this, x, y);
}

}  // namespace oxl::mixsim
