// The SPICE editor's menus and tool bars: the bands built, the menu and tool commands, the combo choices,
// the view switches and the menus a click or a pick state holds off.
#include "spice/window/SPICMAIN.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <algorithm>
#include <cmath>
#include <functional>

#include "oxlkrn/draw.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/numbers.h"
#include "platform/compat/paths.h"
#include "platform/forms/registry.h"
#include "platform/os/keys.h"
#include "platform/ui/interaction.h"
#include "shared/family/design_context.h"
#include "shared/family/view_menus.h"
#include "shared/helpers/design_helpers.h"
#include "shared/modwin/modwin.h"
#include "shared/services/help.h"
#include "shared/services/window_helpers.h"
#include "shared/spicedata/subindex.h"
#include "spice/analysis/SPICANAL.h"
#include "spice/analysis/editor_run.h"
#include "spice/browser/SchInfo.h"
#include "spice/browser/frmHierStructure.h"
#include "spice/browser/spice_host.h"
#include "spice/data/kernel_errors.h"
#include "spice/dialogs/SPICDBRG.h"
#include "spice/dialogs/SPICDIRS.h"
#include "spice/dialogs/SPICSAVE.h"
#include "spice/dialogs/SPICSNET.h"
#include "spice/dialogs/SPICSSVE.h"
#include "spice/window/spicmain_internal.h"

namespace oxl::spice {

namespace {

using forms::BandKind;
using forms::ToolKind;

// Runs the action once the watched window has gone from the screen (closed by its frame too).
class WhenWindowGone : public QObject {
public:
    WhenWindowGone(QWidget* window, std::function<void()> action)
        : QObject(window), window_(window), action_(std::move(action)) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Hide && !window_->isVisible() && action_) action_();
        return false;
    }

private:
    QWidget* window_;
    std::function<void()> action_;
};

}  // namespace

// ---- controls ---------------------------------------------------------------------------------------------

void SPICMAIN::createControls() {
    atvOXLSpice = &NewCommandBar(QStringLiteral("Oxlen 2000 - OxSpice Simulator"), 1000, 700,
                                 QStringLiteral("atvOXLSpice"));
    forms::CommandBar& bar = *atvOXLSpice;
    shared::BarBuilder builder(bar);
    auto msg = [&](const char* english, const char* number) { return shared::Msg(ctx_, english, number); };

    // Menu bar: File, Setup, Preferences, Simulation, Info, View, Help.
    forms::Band& menu = bar.addBand(QStringLiteral("MenuBar"), BandKind::MenuBar);
    forms::Band& file = builder.popup("SB_File");
    forms::Band& fview = builder.popup("SB_Fview");
    forms::Band& setup = builder.popup("SB_Edit");
    auto [prefs, ruler, sim, info, viewMenu, tbar, unit, schem, help] = shared::AddSchematicPopups(builder);
    // The question asked at the pointer: the question, then Yes and No.
    shared::AddPointerQuestion(builder, ctx_);
    builder.add(menu, "M_File", ToolKind::DropDown, msg("&File", "9939"), &file);
    builder.add(menu, "M_Edit", ToolKind::DropDown, msg("&Setup", "9979"), &setup);
    builder.add(menu, "M_Prefs", ToolKind::DropDown, msg("P&references", "99991"), &prefs);
    builder.add(menu, "mnuSimulation", ToolKind::DropDown, msg("Si&mulation", "17377"), &sim);
    builder.add(menu, "M_Map", ToolKind::DropDown, msg("&Info", "9951"), &info);
    builder.add(menu, "m_View", ToolKind::DropDown, msg("&View", "9991"), &viewMenu);
    builder.add(menu, "M_Helps", ToolKind::DropDown, msg("&Help", "9944"), &help);

    builder.add(file, "M_Fview", ToolKind::DropDown, msg("&View OxSpice Files...", "3421"), &fview);
    builder.add(fview, "M_FileViews0", ToolKind::Button, msg("&Circuit (SPICE Netlist)...", "341"));
    builder.add(fview, "M_FileViews1", ToolKind::Button, msg("&Rawfile...", "3414"));
    builder.add(fview, "M_FileViews2", ToolKind::Button, msg("&Standard Output...", "3418"));
    builder.add(file, "M_OXSDirs", ToolKind::Button, msg("OxSpice Sub&directories...", "34114"))
        .setBeginGroup(true);
    builder.add(file, "M_Tsave", ToolKind::Button, msg("Temp Save", "991299")).setBeginGroup(true);
    builder.add(file, "M_Tload", ToolKind::Button, msg("Temp Load", "991298"));
    builder.add(file, "M_SaveSchSymbols", ToolKind::Button, msg("Save Symbol(s)...", "991132"))
        .setBeginGroup(true);
    builder.add(file, "M_SaveAsCircuit", ToolKind::Button, msg("Save as &Circuit...", "34220"))
        .setBeginGroup(true);
    builder.add(file, "M_SaveAsSubCircuit", ToolKind::Button, msg("Save as &SubCircuit...", "34221"));
    shared::AddPrintCopyAndExit(builder, ctx_, file);
    bar.findTool(QStringLiteral("M_Tsave"))->setShortcut(Qt::Key_S, 2);
    bar.findTool(QStringLiteral("M_Tload"))->setShortcut(Qt::Key_L, 2);

    builder.add(setup, "M_FSI1", ToolKind::Toggle, msg("&Circuit Elements...", "34382"));
    builder.add(setup, "M_SubNodes", ToolKind::Button, msg("Subcircuit I/O &Nodes...", "34282"));
    builder.add(setup, "M_Temps", ToolKind::Button, msg("&Temperatures...", "3419"));
    builder.add(setup, "M_Bridges", ToolKind::Button,
                msg("AD/DA &Bridges for Mixed Mode Simulation...", "34351"));

    shared::AddPreferenceMenus(builder, ctx_, prefs, ruler, ToolKind::Button);

    builder.add(sim, "M_Preprocess", ToolKind::Button, msg("&Preprocess...", "3412"))
        .setShortcut(Qt::Key_P, 2);
    builder.add(sim, "M_Analysis", ToolKind::Button, msg("&Analysis...", "34386")).setShortcut(Qt::Key_E, 2);
    builder.add(sim, "M_Sim", ToolKind::Button, msg("O&xspice Interactive Interpreter...", "34388"))
        .setBeginGroup(true);

    builder.add(info, "M_General", ToolKind::Button, msg("General...", "991463")).setShortcut(Qt::Key_F, 2);
    builder.add(info, "M_HierStructure", ToolKind::Button, msg("Hierarchy Structure...", "13490"));

    builder.add(viewMenu, "M_Tbar", ToolKind::DropDown, msg("Toolbars", "991324"), &tbar);
    builder.add(tbar, "M_Functions", ToolKind::Toggle, msg("Function Tools", "13539"))
        .setShortcut(Qt::Key_B, 2);
    builder.add(tbar, "M_Options", ToolKind::Toggle, msg("Option Tools", "13511"));
    builder.add(tbar, "M_Standard", ToolKind::Toggle, msg("Standard", "991252")).setBeginGroup(true);
    builder.add(tbar, "M_Page", ToolKind::Toggle, msg("Pages", "13247"));
    builder.add(tbar, "M_Texts", ToolKind::Toggle, msg("Texts", "1559"));
    builder.add(tbar, "M_Position", ToolKind::Toggle, msg("Position", "12159"));
    builder.add(tbar, "m_ViewS", ToolKind::Toggle, msg("Schematic View", "13512"));
    shared::AddUnitAndSchematicMenus(builder, ctx_, viewMenu, unit, schem, msg("Schematic", "991154"));
    shared::AddViewSwitchMenus(builder, ctx_, viewMenu, msg("&Tooltip Text", "13513"));
    builder.add(viewMenu, "M_ZoomIn", ToolKind::Button, QStringLiteral("Zoom In")).setVisible(false);

    builder.add(help, "M_Help", ToolKind::Button, msg("&How to use OxSpice", "347"));
    builder.add(help, "M_OxSpiceRef", ToolKind::Button, msg("&OxSpice Reference", "345"));
    builder.add(help, "M_OxSpiceSE", ToolKind::Button, msg("&Simulation Engine", "3416"));

    // Tool bars.
    forms::Band *redraw = nullptr, *grids = nullptr;
    // The box zoom button stays pressed until the box's first corner is clicked.
    forms::Band& std = shared::AddStandardBand(builder, ctx_, bar, ToolKind::Toggle, redraw, grids);
    shared::Tipped(builder.add(std, "ATB_AngularSnap", ToolKind::Label, QStringLiteral("ASnap")),
                   QStringLiteral("Angular Snap"), QStringLiteral("Angular Snap"))
        .setBeginGroup(true);
    shared::Tipped(
        builder.add(std, "ATB_AngularSnapValue", ToolKind::Combo, QStringLiteral("Angular Snap Value")),
        msg("Angular Snap", "13235"), msg("Select/Display current value for angular snap", "13236"))
        .setWidth(50);
    shared::AddRedrawAndGridChoices(builder, ctx_, *redraw, *grids, msg("Component", "99460"));

    forms::Band& textsBand = shared::AddTopBand(bar, "B_Texts", 0, msg("Texts", "15469"), 200);
    shared::Tipped(builder.add(textsBand, "ATB_TextSizes", ToolKind::Label, QStringLiteral("Text Sizes")),
                   msg("TextSize", "13249"), msg("Select/Display current value for textSize", "13250"));
    shared::Tipped(
        builder.add(textsBand, "ATB_TextSizesValue", ToolKind::Combo, QStringLiteral("Text Sizes Value")),
        msg("TextSize", "13249"), msg("Select/Display current value for textSize", "13250"))
        .setListOnly(true);

    shared::AddPagesBand(builder, ctx_, bar);
    shared::AddPositionBand(builder, ctx_, bar, 1, 100, msg("Inches", "99771"));
    // Here the coordinate choice starts a group of its own.
    bar.findTool(QStringLiteral("ATB_Coordinates"))->setBeginGroup(true);

    static const shared::ViewToolText viewTools[] = {
        {"ATB_Nodes", "Nodes", "99953", "Nodes", "13279", "View nodes"},
        {"ATB_Ratsnets", "Ratsnets", "15575", "Ratsnest", "13280", "View ratsnest"},
        {"ATB_PageNotes", "PageNotes", "991011", "Page notes", "13281", "View page notes"},
        {"ATB_DesignNotes", "DesignNotes", "99543", "Design notes", "13282", "View design notes"},
        {"ATB_Bitmaps", "Bitmaps", "99244", "Bitmaps", "13283", "View Bitmaps"},
        {"ATB_Entries", "Entries", "99655", "Entries", "13284", "View entries"},
        {"ATB_PageOutline", "PageOutline", "2916", "Page outline", "13285", "View page outline"},
        {"ATB_Monochrome", "Monochrome", "99907", "Monochrome", "13290", "View monochrome"},
        {"ATB_Ruler", "Ruler", "13286", "Ruler", "13287", "View Ruler in current units"},
        {"ATB_ToolTip", "ToolTip", "13288", "Tooltip", "13289", "View Tooltip"},
    };
    shared::AddViewBand(builder, ctx_, bar, 300, viewTools);

    // Icons: every button shows one; the drop-downs show the one of the current choice.
    static const shared::LetterIconSpec ownIcons[] = {{"ATB_AngularSnap", "A", 0x800080},
                                                      {"ATB_TextSizes", "T", 0x008080}};
    shared::SetSchematicLetterIcons(*atvOXLSpice, ownIcons);

    // The function and option tool palettes, filled from the menu profile.
    menus.AddLeftBands(bar);

    // The view with its scroll bars and the status bar; the grid drawn is shown after the message.
    CreateSchematicClient();
    staMessage->addPanel(QStringLiteral("GRID")).setWidth(1200);
    // A value typed into a value box counts also when the box is left without Enter.
    connect(atvOXLSpice, &forms::CommandBar::ComboLostFocus, this,
            [this](forms::Tool* t) { ValueBoxLeft(t, ToolbarUpdating); });
    // Off a menu item the status line goes back to the title of the function set in use.
    connect(atvOXLSpice, &forms::CommandBar::MenuItemExit, this,
            [this] { ShowStatusMessage(menus.sets[size_t(CurrentFunctionSet)].SetTitle); });
}

void SPICMAIN::ComboKeyDown(forms::Tool* tool, int& KeyCode, int Shift) {
    ToolbarUpdating = false;
    if (!ValueBoxKeyDown(tool, KeyCode, ToolbarUpdating))
        shared::FamilyWindow::ComboKeyDown(tool, KeyCode, Shift);
}

void SPICMAIN::InitSettingsPannel() {
    bands = BandFlags{};
    m_.GridMode = 0;
    setCheck("M_LCursor", LongCursor);
    ShowToolTips(ToolTipsOn);
    RestoreBands(bands, "m_ViewS");
    RestoreBand("B_Texts", bands.texts);
    setCheck("M_Texts", bands.texts);
    atvOXLSpice->recalcLayout();
}

void SPICMAIN::SyncViewMenusAndTools() {
    shared::SyncViewChecks(*atvOXLSpice, view.DisplayUnit, m_.view);
}

// ---- tools and menus ------------------------------------------------------------------------------------

void SPICMAIN::toggleView(const QString& n) {
    EditorViewSettings& v = m_.view;
    if (n == u"M_Pnotes" || n == u"ATB_PageNotes")
        v.PageNotesOn = !v.PageNotesOn;
    else if (n == u"M_Dnotes" || n == u"ATB_DesignNotes")
        v.DesignNotesOn = !v.DesignNotesOn;
    else if (n == u"M_PageO" || n == u"ATB_PageOutline")
        v.PageOutlineOn = v.PageOutlineOn != 0 ? 0 : -1;
    else if (n == u"M_Entry" || n == u"ATB_Entries")
        v.EntriesMode ^= 512;
    else if (n == u"M_Mono" || n == u"ATB_Monochrome")
        v.MonochromeMode ^= 8;
    else if (n == u"M_Bitmaps" || n == u"ATB_Bitmaps")
        v.BitmapsOn = v.BitmapsOn != 0 ? 0 : -1;
    SyncViewMenusAndTools();
    RequestRedraw();
}

void SPICMAIN::ShowMenuHelp(const QString& n) {
    struct Topic {
        const char* entry;
        int menu, sub, tool;
    };
    // The Nodes entry and the function set entry show theirs only when they act.
    static constexpr Topic kTopics[] = {
        {"M_FileViews0", 1, 1, 1},
        {"M_FileViews1", 1, 1, 2},
        {"M_FileViews2", 1, 1, 3},
        {"M_OXSDirs", 1, 2, 0},
        {"M_SaveSchSymbols", 1, 5, 0},
        {"M_SaveAsCircuit", 1, 6, 0},
        {"M_SaveAsSubCircuit", 1, 7, 0},
        {"M_Print", 1, 8, 0},
        {"M_Scopy", 1, 9, 0},
        {"M_BScopy", 1, 10, 0},
        {"M_SubNodes", 2, 2, 0},
        {"M_Temps", 2, 3, 0},
        {"M_Bridges", 2, 4, 0},
        {"mnuCalRulerType0", 3, 2, 1},
        {"mnuCalRulerType1", 3, 2, 2},
        {"mnuCalRulerType2", 3, 2, 3},
        {"mnuCalRulerType3", 3, 2, 4},
        {"M_Coords", 3, 3, 0},
        {"M_XYMeasure0", 3, 4, 0},
        {"M_XYMeasure1", 3, 5, 0},
        {"M_XYMeasure2", 3, 6, 0},
        {"M_Preprocess", 4, 1, 0},
        {"M_Analysis", 4, 2, 0},
        {"M_Sim", 4, 3, 0},
        {"M_General", 5, 1, 0},
        {"M_HierStructure", 5, 2, 0},
        {"M_Functions", 6, 1, 1},
        {"M_Options", 6, 1, 2},
        {"M_Standard", 6, 1, 3},
        {"M_Page", 6, 1, 4},
        {"M_Texts", 6, 1, 5},
        {"M_Position", 6, 1, 6},
        {"m_ViewS", 6, 1, 7},
        {"M_Inches", 6, 2, 1},
        {"M_Mm", 6, 2, 2},
        {"M_Ratsnest", 6, 3, 2},
        {"M_Pnotes", 6, 3, 3},
        {"M_Dnotes", 6, 3, 4},
        {"M_Bitmaps", 6, 3, 5},
        {"M_Entry", 6, 3, 6},
        {"M_PageO", 6, 3, 7},
        {"M_Mono", 6, 3, 8},
        {"M_Sbars", 6, 4, 0},
        {"M_ToolTip", 6, 5, 0},
        {"M_Ruler", 6, 6, 0},
        {"M_LCursor", 6, 7, 0},
    };
    for (const Topic& t : kTopics)
        if (n == QLatin1StringView(t.entry)) {
            shared::ShowContextHelp(ctx_, t.menu, t.sub, t.tool, 0);
            return;
        }
}

void SPICMAIN::MenuClick(const QString& name) {
    if (forms::Tool* t = atvOXLSpice->findTool(name)) ToolClick(t);
}

void SPICMAIN::ToolClick(forms::Tool* tool) {
    if (!tool || isUnloaded()) return;
    const QString n = tool->name();
    if (tool->id() >= 3000 && tool->id() <= 3010) {
        const int entry = tool->id() - 3000;
        const QString status = menus.SetOptionToolsMenu(entry, true);
        EditMessageline(status);
        shared::ShowContextHelp(ctx_, 11, CurrentFunctionSet, entry + 1, 0);
        if (ViewPicture->isVisible()) ViewPicture->setFocus();
        return;
    }
    if (tool->id() >= 4000 && tool->id() <= 4010) {
        // The tool bar may be rebuilt below (the return to the parent circuit): the tool is not used again.
        const int option = tool->id() - 4000;
        const bool pressed =
            menus.optionTools[size_t(option)] && menus.optionTools[size_t(option)]->checked();
        // The options as the user left them are the tool's own: they come back when its menu is built again
        // (after a mark or tag placed with it, or a change of tool).
        shared::FunctionSetRec& set = menus.sets[size_t(menus.currentSet)];
        if (pressed) menus.SetOSTValue(option, true);
        if (set.ActiveTool >= 0 && set.ActiveTool <= 10)
            for (size_t o = 0; o < 10; ++o)
                if (const forms::Tool* t = menus.optionTools[o])
                    set.Tools[size_t(set.ActiveTool)].Options[o].Pressed = t->checked() ? -1 : 0;
        if (pressed && set.ActiveTool >= 0)
            shared::ShowContextHelp(ctx_, 11, CurrentFunctionSet, set.ActiveTool + 1, option + 1);
        // Option 0 of the descent is a command: back to the parent circuit. Other options keep their
        // pressed state for the next click.
        if (option == 0 && CurrentFunctionSet == 1 && menus.sets[1].ActiveTool == 2) {
            menus.SetOSTValue(0, false);
            if (OperationState == 0) ReturnToParentCircuit();
            return;
        }
        // The end button acts only on something that follows the pointer: pressed without one it is
        // released at once.
        if (option == 10 && m_.PickState == 0) menus.SetOSTValue(10, false);
        // A drag shows the option at once.
        if (m_.PickState != 0) DragPickState(0, view.LastPointX, view.LastPointY);
        if (ViewPicture->isVisible()) ViewPicture->setFocus();
        return;
    }

    ShowMenuHelp(n);
    if (CommonToolClick(n, bands, "m_ViewS")) return;
    if (n == u"M_Yes" || n == u"M_No") {
        ConfirmAnswer = n == u"M_Yes";
        return;
    }
    if (n == u"M_Print") {
        GetBranchFrame(m_);
        PreviewPrintPage();
    } else if (n == u"M_Scopy") {
        QGuiApplication::clipboard()->clear();
        int32_t dc = 0;
        OpenDC(dc, 1);
        G_CopyToClipBoard(dc);
        G_CloseDC(dc, 1);
    } else if (n.startsWith(QStringLiteral("M_FileViews"))) {
        M_FileViews_Click(n.right(1).toInt());
    } else if (n == u"M_BScopy") {
        // The next box spanned on the view goes to the clipboard.
        BoxCopyArmed = true;
        shared::SetViewCursor(ctx_, ViewPicture, 1);
        EditMessageline(shared::Msg(ctx_, "Select box copy area", "991171"));
    } else if (n == u"M_Tsave") {
        M_Tsave_Click();
    } else if (n == u"M_Tload") {
        M_Tload_Click();
    } else if (n == u"M_FSI1") {
        setCheck("M_FSI1", true);
        if (CurrentFunctionSet == 1) return;
        shared::ShowContextHelp(ctx_, 2, 1, 0, 0);
        CurrentFunctionSet = 1;
        menus.BuildFunctionToolMenu(1);
        m_.FunctionSetCaption = tool->caption();
        m_.FunctionSetCaption.remove(m_.FunctionSetCaption.indexOf(u'&'),
                                     m_.FunctionSetCaption.contains(u'&') ? 1 : 0);
        EditMessageline(menus.sets[1].SetTitle);
    } else if (n == u"M_ZoomFactor") {
        M_ZoomFactor_Click();
    } else if (n.startsWith(QStringLiteral("mnuCalRulerType"))) {
        const int type = n.right(1).toInt();
        if (m_.view.RulerOn) drawRulers(2);
        if (shared::SelectRulerType(*atvOXLSpice, ctx_, type, m_.view) == shared::RulerStepAnswer::OutOfRange)
            ShowKernelError(ctx_, m_, 113, QStringLiteral("  ") + shared::RulerRangeText(ctx_));
        if (m_.view.RulerOn) drawRulers(0);
    } else if (n == u"M_Coords" || n == u"ATB_XY" || n == u"ATB_Distance") {
        DistanceMode = n == u"M_Coords" ? !DistanceMode : n == u"ATB_Distance";
        if (forms::Tool* c = atvOXLSpice->findTool(QStringLiteral("M_Coords")))
            c->setCaption(DistanceMode ? shared::Msg(ctx_, "Distance:", "99575")
                                       : shared::Msg(ctx_, "X/Y Coords:", "991417"));
        // The Coordinates button shows the read-out in use.
        forms::Tool* shown =
            atvOXLSpice->findTool(DistanceMode ? QStringLiteral("ATB_Distance") : QStringLiteral("ATB_XY"));
        if (forms::Tool* c = atvOXLSpice->findTool(QStringLiteral("ATB_Coordinates")); c && shown)
            c->action()->setIcon(shown->action()->icon());
    } else if (n == u"M_Preprocess") {
        EditMessageline(shared::Msg(ctx_, "Preprocessing circuit", "34212"));
        ShowPreprocessReport();
    } else if (n == u"M_Texts") {
        toggleBand(bands.texts, "B_Texts", "M_Texts");
    } else if (n == u"M_Inches" || n == u"M_Mm" || n == u"ATB_Inches" || n == u"ATB_Millimeters") {
        const bool changed = TakeDisplayUnit(n, [this] { SyncViewMenusAndTools(); });
        if (changed) {
            SetTextSize();
            if (m_.view.RulerOn) drawRulers(0);
        }
    } else if (n == u"M_Nodes" || n == u"ATB_Nodes") {
        if (shared::GetSysTable17() != 0) return;
        int32_t dc = 0;
        NodeViewGuard nodes(0);
        OpenDC(dc, 1);
        G_SetDrawMode(dc, m_.view.NodesOn != 0 ? 2 : 0);
        m_.view.NodesOn ^= 1;
        N_DrawAllNodes(dc, 1);
        G_CloseDC(dc, 1);
        SyncViewMenusAndTools();
        if (n == u"M_Nodes") shared::ShowContextHelp(ctx_, 6, 3, 1, 0);
    } else if (n == u"M_Ratsnest" || n == u"ATB_Ratsnets") {
        if (shared::GetSysTable17() != 0) return;
        int32_t dc = 0;
        NodeViewGuard nodes(0);
        OpenDC(dc, 1);
        if (m_.view.RatsnestOn != 0)
            G_SetDrawMode(dc, 2);
        else if (m_.view.MonochromeMode == 0)
            G_SetColor(dc, 42);
        m_.view.RatsnestOn ^= 1;
        const int32_t map = DB_NetMap();
        int32_t pos = OM_GetFirst(map);
        for (int32_t net; (net = OM_SearchMask(map, pos, 1, 1)) > 0;) N_DrawNetRatsnest(dc, net, 0, 1);
        G_CloseDC(dc, 1);
        SyncViewMenusAndTools();
    } else if (n == u"M_Ruler" || n == u"ATB_Ruler") {
        m_.view.RulerOn = !m_.view.RulerOn;
        SyncViewMenusAndTools();
        drawRulers(m_.view.RulerOn ? 0 : 2);
    } else if (n == u"M_Pnotes" || n == u"M_Dnotes" || n == u"M_PageO" || n == u"M_Entry" || n == u"M_Mono" ||
               n == u"M_Bitmaps" || n == u"ATB_PageNotes" || n == u"ATB_DesignNotes" ||
               n == u"ATB_PageOutline" || n == u"ATB_Entries" || n == u"ATB_Monochrome" ||
               n == u"ATB_Bitmaps") {
        toggleView(n);
    } else if (n == u"ATB_ZoomUp" || n == u"ATB_ZoomDn") {
        view.LastPointX = view.ViewOriginX;
        view.LastPointY = -view.ViewOriginY;
        // The up button zooms out (coarser precision), the down button in.
        ZoomInOut(n == u"ATB_ZoomUp" ? 1 : 0);
    } else if (n == u"ATB_BlockZoom") {
        setCheck("ATB_BlockZoom", true);
        ShowStatusMessage(shared::Msg(ctx_, "Select box zoom area", "991172"));
        view.BoxAnchorX = view.BoxAnchorY = 0;
        shared::SetViewCursor(ctx_, ViewPicture, 1);
        blockZoomArmed_ = true;
    } else if (n == u"ATB_Snap") {
        ToggleSnap();
    } else if (n == u"ATB_Grid" || n == u"ATB_Grid1" || n == u"ATB_Grid2" || n == u"ATB_Grid3") {
        if (n == u"ATB_Grid") {
            m_.GridMode = m_.GridMode != 0 ? 0 : 1;
        } else {
            // Line, dot and cross grid are the kernel's grid modes 2, 1 and 3 of the view's context; the
            // grid button shows the kind chosen.
            static constexpr int32_t kKinds[] = {0, 2, 1, 3};
            if (view.ViewKernelDC)
                G_SetGridMode(view.ViewKernelDC, kKinds[std::clamp(n.right(1).toInt(), 1, 3)]);
            if (forms::Tool* grid = atvOXLSpice->findTool(QStringLiteral("ATB_Grid")))
                grid->action()->setIcon(tool->action()->icon());
            m_.GridMode = 1;
        }
        setCheck("ATB_Grid", m_.GridMode != 0);
        RequestRedraw();
    } else if (n == u"M_General") {
        auto host = std::make_shared<SpiceHierTreeHost>(ctx_, m_);
        host->zoomOnComponent = [this](const QString& name) {
            int32_t id = 0;
            ATB_RedrawButtonClick(3, id, &name);
        };
        ShowSchInfo(host, this);
    } else if (n == u"M_HierStructure") {
        ShowHierStructure(std::make_shared<SpiceHierTreeHost>(ctx_, m_), this);
    } else if (n == u"M_OxSpiceRef") {
        // The reference is a help file of its own; the module's help file comes back afterwards.
        const QString kept = ctx_.helpFile;
        ctx_.helpFile = compat::paths::join(m_.ProgramFolder, QStringLiteral("O2KSpice.HLP"));
        shared::ShowContextHelp(ctx_, 0, 0, 0, 0, true);
        ctx_.helpFile = kept;
    } else if (n == u"M_Help" || n == u"M_OxSpiceSE") {
        shared::ShowContextHelp(ctx_, n == u"M_OxSpiceSE" ? 7 : 0, n == u"M_OxSpiceSE" ? 3 : 0, 0, 0, true);
    } else if (n == u"M_Bridges") {
        EditDefaultBridges(ctx_, m_);
    } else if (n == u"M_Analysis") {
        ShowAnalysisDialog(*this, ctx_, m_);
    } else if (n == u"M_Sim") {
        // Asked for, the console takes the keyboard as well.
        ShowSpiceConsole(*this, ctx_, m_).activateWindow();
    } else if (n == u"M_Temps") {
        ShowTemperatureDialog(*this, ctx_, m_);
    } else if (n == u"M_SaveSchSymbols") {
        SaveSchematicSymbols(ctx_, m_);
    } else if (n == u"M_SaveAsCircuit" || n == u"M_SaveAsSubCircuit") {
        SaveNetlistAs(ctx_, m_, n == u"M_SaveAsCircuit" ? 0 : 1);
    } else if (n == u"M_SubNodes") {
        if (ShowToolWindow(QStringLiteral("SPICSNET")))
            if (SPICSNET* nodes = ctx_.forms().find<SPICSNET>()) {
                // However the window goes (Accept, Cancel or its frame), the editor's menus come back.
                QWidget& window = nodes->widget();
                window.installEventFilter(new WhenWindowGone(&window, [this] {
                    if (Unloading || isUnloaded()) return;
                    for (const char* menu : {"M_Edit", "M_File", "M_Preprocess", "M_Sim"})
                        if (forms::Tool* t = atvOXLSpice->findTool(QString::fromLatin1(menu)))
                            t->setEnabled(true);
                }));
            }
    } else if (n == u"M_OXSDirs") {
        if (ShowSpiceFolders(ctx_, m_)) BuildSubcircuitIndex();
    } else if (tool->band().kind() != BandKind::ToolBar && tool->subBand() == nullptr) {
        // Entries whose dialogs and procedures come with the later SPICE work.
        ShowNotYetAvailable(tool ? tool->caption() : QString());
    }
}

void SPICMAIN::ComboChosen(forms::Tool* tool) {
    if (!tool) return;
    const QString n = tool->name();
    if (n == u"ATB_ZoomValue") {
        ZoomEdited = false;
        ATB_ZoomValueClick();
    } else if (n == u"ATB_PagesValue") {
        PageChangePending = false;
        // A page that has gone since the list was filled is reported; the view stays.
        if (tool->text() != m_.CurPageName && !ChangePage(tool->text())) {
            ShowKernelError(ctx_, m_, 61, tool->text());
            FillPagesCombo();
        }
    } else if (n == u"ATB_TextSizesValue") {
        // Only a chosen entry counts; the list is refilled without changing the size.
        const int index = tool->listIndex();
        if (!textSizeFilling_ && index >= 0) m_.TextSizeIndex = index + 1;
        ViewPicture->setFocus();
    } else if (n == u"ATB_GridValue" || n == u"ATB_SnapValue" || n == u"ATB_AngularSnapValue") {
        ApplyGridSnapAngleValue(n == u"ATB_GridValue" ? 0 : n == u"ATB_SnapValue" ? 1 : 2);
    }
}

void SPICMAIN::ApplyGridSnapAngleValue(int kind) {
    // The key that raised this change is the view's, not a choice in the box.
    if (ToolbarUpdating) {
        ToolbarUpdating = false;
        return;
    }
    GridSnapEdited = false;
    ApplyToolbarValue(kind, m_.GridMode != 0);
    ToolbarUpdating = false;
}

void SPICMAIN::SetTextSize() {
    forms::Tool* t = atvOXLSpice->findTool(QStringLiteral("ATB_TextSizesValue"));
    if (!t) return;
    FlagGuard guard(textSizeFilling_);
    t->clearList();
    const double f = shared::UnitFactor(view.DisplayUnit) / shared::kUnitScale;
    // Table entries 1 to 15 (the schematic sizes); the height is six times the record's height field.
    for (size_t i = 1; i <= 15; ++i)
        t->addItem(compat::Format(6.0 * m_.tables.TextSizeTable[i * 3 + 1] * f,
                                  shared::UnitFormat(view.DisplayUnit)) +
                   shared::UnitSuffix(view.DisplayUnit));
    t->setListIndex(std::clamp(m_.TextSizeIndex, 1, 15) - 1);
}

void SPICMAIN::SetFunctionToolsEnabled(bool on) {
    for (forms::Tool* t : menus.functionTools)
        if (t) t->setEnabled(on);
    if (menus.functionPopup)
        for (int i = 0; i < menus.functionPopup->toolCount(); ++i)
            menus.functionPopup->toolAt(i)->setEnabled(on);
}

void SPICMAIN::SetClickMenusEnabled(bool on) {
    // A tool window that picks on the view (analysis set-up, subcircuit nodes) keeps the menus off; only
    // the page list comes back.
    const bool picking = ctx_.forms().find<SPICANAL>() != nullptr || ctx_.forms().find<SPICSNET>() != nullptr;
    if (!on || !picking)
        for (const char* menu : {"M_Edit", "M_File", "M_Preprocess", "M_Sim"})
            if (forms::Tool* t = atvOXLSpice->findTool(QString::fromLatin1(menu))) t->setEnabled(on);
    if (forms::Tool* pages = atvOXLSpice->findTool(QStringLiteral("ATB_PagesValue"))) pages->setEnabled(on);
}

}  // namespace oxl::spice
