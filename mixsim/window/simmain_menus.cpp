// The simulator window's menus and tool bars: their building and their texts in the language in use, the
// menu profile's function and option tools, the clicks on menus, tools and boxes, and the menus' keys.
#include <QCoreApplication>
#include <array>

#include "mixsim/window/SIMMAIN.h"
#include "mixsim/window/sim_errors.h"
#include "mixsim/window/test_points.h"
#include "oxlkrn/draw.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/paths.h"
#include "platform/compat/textfile.h"
#include "platform/os/keys.h"
#include "platform/ui/interaction.h"
#include "shared/family/view_menus.h"
#include "shared/modwin/modwin.h"
#include "shared/services/help.h"
#include "shared/services/placement.h"

namespace oxl::mixsim {

namespace {

using forms::BandKind;
using forms::ToolKind;

// The menu numbers under which a view or display command asks for its context help (menu, sub-menu, item);
// a tool that runs a menu command asks as that command does. Nothing for the other names.
struct HelpNumbers {
    // A menu of 0 means that no help page belongs to the name; MenuClick tests this field alone
    // before asking for help.
    int menu = 0, subMenu = 0, item = 0;
};
// The names are compared one by one and the first match wins. A menu entry and its tool-bar twin
// carry the same numbers, so "M_Ruler" and "ATB_Ruler" both give {5, 6, 0}. A new command without
// a row here simply runs without asking for help.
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
    // All three numbers are 0 here, which the caller reads as "no help for this name".
    return {};
}

// The localised texts the start-up gave the designed tools, given again when the language is reloaded: a
// pop-up entry's caption, a tool's tip and its description (null: the designed text stays).
struct ToolText {
    // The name must match the one given to the tool in createControls or by the shared band
    // builders; a row whose tool is not found is passed over.
    const char* tool;
    // Message number and English text belong together: both are set or both are null.
    // SetBandCaptions applies this pair, SetToolTexts the two pairs below.
    const char *captionNo, *caption;
    const char *tipNo, *tip;
    const char *descriptionNo, *description;
};
// Each row has a description and either a caption or a tip, not both: entries chosen from a pop-up
// by their wording have a caption, the others a tip. Keep the English texts equal to those used in
// createControls, or a reload of the language changes the wording.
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

// ---- controls ---------------------------------------------------------------------------------------------

void SIMMAIN::createControls() {
    // The bar has to exist before anything else here, because the builder, the tool lookups and
    // the bands added later all work on it.
    atvSchema = &NewCommandBar(QStringLiteral("Oxlen 2000 - Mixed Mode Simulator"), 1000, 700,
                               QStringLiteral("atvSchema"));
    forms::CommandBar& bar = *atvSchema;
    shared::BarBuilder builder(bar);
    // Takes the English text first and the message number second, the reverse of the order in the
    // tables of this file, where the number stands before the text.
    auto msg = [&](const char* english, const char* number) { return shared::Msg(ctx_, english, number); };

    // Menu bar: File, Preferences, Simulation, Info, View, Help.
    forms::Band& menu = bar.addBand(QStringLiteral("MenuBar"), BandKind::MenuBar);
    // The pop-up bands are made before the menu entries, since each DropDown entry is given the
    // address of the band it opens.
    forms::Band& file = builder.popup("SB_File");
    auto [prefs, ruler, sim, info, viewMenu, tbar, unit, schem, help] = shared::AddSchematicPopups(builder);
    builder.add(menu, "M_File", ToolKind::DropDown, msg("&File", "9939"), &file);
    builder.add(menu, "M_Prefs", ToolKind::DropDown, msg("P&references", "99991"), &prefs);
    builder.add(menu, "mnuSimulation", ToolKind::DropDown, msg("Si&mulation", "17377"), &sim);
    builder.add(menu, "M_Map", ToolKind::DropDown, msg("&Info", "9951"), &info);
    builder.add(menu, "M_View", ToolKind::DropDown, msg("&View", "9991"), &viewMenu);
    builder.add(menu, "M_Help", ToolKind::DropDown, msg("&Help", "9944"), &help);

    builder.add(file, "M_Fview", ToolKind::Button,
                msg("&Open Test point values record file for Append...", "17248"));
    builder.add(file, "M_FileViews", ToolKind::Button, msg("Save &Recorded Test Point Values...", "17249"));
    // setBeginGroup starts a new group, which sets the two backup commands apart from the test
    // point commands above them.
    builder.add(file, "M_Tsave", ToolKind::Button, msg("Temp Save", "991299")).setBeginGroup(true);
    builder.add(file, "M_TLoad", ToolKind::Button, msg("Temp Load", "991298"));
    shared::AddPrintCopyAndExit(builder, ctx_, file);
    // The 2 is the Ctrl bit of the shift state, the same bit Form_KeyDown tests, so these are
    // Ctrl+S and Ctrl+L. They are found by name and so must come after the two entries were added.
    tool("M_Tsave")->setShortcut(Qt::Key_S, 2);
    tool("M_TLoad")->setShortcut(Qt::Key_L, 2);

    shared::AddPreferenceMenus(builder, ctx_, prefs, ruler, ToolKind::Toggle);

    builder.add(sim, "M_Preprocess", ToolKind::Button, msg("&Preprocess...", "17161"))
        .setShortcut(Qt::Key_P, 2);
    builder.add(sim, "M_Sim", ToolKind::Button, msg("&Analysis...", "174")).setShortcut(Qt::Key_E, 2);

    builder.add(info, "M_General", ToolKind::Button, msg("General...", "9932")).setShortcut(Qt::Key_F, 2);
    builder.add(info, "M_HierStack", ToolKind::Button, msg("&Hierarchy Stack...", "99749"));

    // The toggles of this sub-menu show which bands are visible. M_Tools stands for two bands at
    // once and is checked only while both the function tools and the option tools are shown;
    // MenuClick and InitSettingsPannel keep it so.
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
    shared::AddPointerQuestion(builder, ctx_);
    builder.add(help, "mnuHelpTopic", ToolKind::Button, msg("&Help Topics", "10334"));

    // Tool bands.
    forms::Band *redraw = nullptr, *grids = nullptr;
    // redraw and grids start as null and are filled in by this call; they are dereferenced further
    // down for the redraw and grid choices, so the standard band must be built first.
    forms::Band& std = shared::AddStandardBand(builder, ctx_, bar, ToolKind::Toggle, redraw, grids);
    builder.add(std, "ATB_AngularSnap", ToolKind::Label, QStringLiteral("Angular Snap")).setBeginGroup(true);
    // Tipped hands the tool back, which lets the width be set in the same statement. The tip and
    // description are the same texts as in the tool's row of kToolTexts.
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

    // The band is built with the rest but hidden by InitSettingsPannel. Its two buttons reach
    // MenuClick by name and go from there straight to the kernel's break and abort calls.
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
    // These captions are plain English and do not pass through msg, and kToolTexts has no rows for
    // them, so a change of language leaves them as they are. MenuClick accepts all six names and
    // does nothing for them.
    for (const auto& [name, caption] :
         {std::pair{"ATB_Cut", "Cu&t"}, std::pair{"ATB_Copy", "&Copy"}, std::pair{"ATB_Paste", "&Paste"},
          std::pair{"ATB_SelectAll", "Select &All"}, std::pair{"ATB_Delete", "&Delete"},
          std::pair{"ATB_Properties", "P&roperties"}})
        builder.add(props, name, ToolKind::Button, QString::fromLatin1(caption))
            .setCategory(QStringLiteral("Edit"));
    builder.popup("SB_ObjectsProp", QStringLiteral("Objects"));

    static const shared::LetterIconSpec progressIcons[] = {{"ATB_Break", "||", 0x800000},
                                                           {"ATB_Abort", "X", 0x800000}};
    shared::SetSchematicLetterIcons(*atvSchema, progressIcons);

    // The two bands that exist only at run time: the function tools of the current menu group and the
    // options of the pressed function tool.
    menus.AddLeftBands(bar);
    // The function entries show their own captions; the key stands in the tip and the description.
    menus.shortcutInCaption = false;

    CreateSchematicClient();
    // With key preview on, the window gets a key before the control that has the focus, which is
    // what lets Form_KeyDown offer Ctrl keys to the bar from anywhere.
    KeyPreview = true;
    // A long message is clipped; it never widens the window (whose new size would repaint and so clear it).
    staMessage->panel(QStringLiteral("MSG"))
        ->label()
        ->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The image is as wide as the ATB_Progress label, 100. A QImage made from a size holds
    // undefined pixels, so it has to be filled before it is first shown.
    picProgress = QImage(100, 12, QImage::Format_RGB32);
    picProgress.fill(Qt::white);
}

// Both arguments are references: setting them to 0 tells the caller that the key is used up. A key
// the bar does not take goes on unchanged to the family window's handler.
void SIMMAIN::Form_KeyDown(int& KeyCode, int& Shift) {
    // Ctrl+key goes to the bar first, from any control; the option tools' function keys are the view's own
    // choice.
    if (!Painting && !KeyGuard && (Shift & 4) == 0 && (Shift & 2) != 0 && !isUnloaded() && atvSchema &&
        atvSchema->handleKey(KeyCode, Shift)) {
        KeyCode = 0;
        Shift = 0;
        return;
    }
    FamilyWindow::Form_KeyDown(KeyCode, Shift);
}

// Gives tips and descriptions only; the captions in the same table are set by SetBandCaptions, so
// a reload of the language needs both calls. The bar must already exist.
void SIMMAIN::SetToolTexts() {
    for (const ToolText& t : kToolTexts) {
        forms::Tool* tool = atvSchema->findTool(QString::fromLatin1(t.tool));
        if (!tool) continue;
        if (t.tip) tool->setToolTip(shared::Msg(ctx_, t.tip, t.tipNo));
        if (t.description) tool->setDescription(shared::Msg(ctx_, t.description, t.descriptionNo));
    }
}

// Covers the band titles and also the captions of the pop-up entries in kToolTexts. Like
// SetToolTexts it needs the bar, but a band or tool that is not there is skipped.
void SIMMAIN::SetBandCaptions() {
    static const std::array<std::array<const char*, 3>, 6> bands = {{
        {"FunctionTools", "13539", "Function Tools"},
        {"OptionTools", "13511", "Option Tools"},
        {"B_Pages", "13247", "Pages"},
        {"B_Standard", "991252", "Standard"},
        {"B_Position", "1051", "Position"},
        {"B_View", "13512", "Schematic View"},
    }};
    // The rows hold the number before the English text, while Msg wants the English text first;
    // the names in the binding keep the two from being swapped.
    for (const auto& [name, number, english] : bands)
        if (forms::Band* b = atvSchema->band(QString::fromLatin1(name)))
            b->setCaption(shared::Msg(ctx_, english, number));
    for (const ToolText& t : kToolTexts)
        if (t.caption)
            if (forms::Tool* tool = atvSchema->findTool(QString::fromLatin1(t.tool)))
                tool->setCaption(shared::Msg(ctx_, t.caption, t.captionNo));
}

// Fills the menus from the profile and then loads the pictures of its tools. Only an unreadable
// profile counts as failure: error 8 is shown, false is returned and the picture strips stay as
// they were.
bool SIMMAIN::ReadMenuProfile(const QString& profileName) {
    if (!ReadMenuProfileFile(menus, profileName)) {
        ShowSimKernelError(ctx_, m_, 8, QString());
        return false;
    }
    // The pictures folder is looked for beside the executable, not in the current directory or the
    // job's folder.
    const QString folder =
        compat::paths::join(QCoreApplication::applicationDirPath(), QStringLiteral("pictures"));
    // The file name is matched without regard to case, which matters on file systems that tell the
    // cases apart. A picture that is not found gives a null image instead of an error; one that is
    // found is brought to RGB32, so the strips share one pixel format.
    auto load = [&](const QString& name) {
        const QString file = compat::paths::findNoCase(folder, name);
        return file.isEmpty() ? QImage() : QImage(file).convertToFormat(QImage::Format_RGB32);
    };
    menus.functionStrip = load(QStringLiteral("SIMFSI_P_FSI.png"));
    menus.optionStrips[1] = load(QStringLiteral("SIMFSI_P_OST1.png"));
    // True means that the profile was read; it says nothing about the pictures, whose strips may
    // be null.
    return true;
}

// Brings the flag to 0 or 1, so a profile value of -1 becomes 1 while 0 stays 0. The reference
// writes back into the menu set itself, and only this one tool of this one set is touched.
void SIMMAIN::NormaliseToolShownFlag() {
    int32_t& shown = menus.sets[1].Tools[1].Shown;
    if (shown != 0) shown = 1;
}

// The qualified name calls the shared function; without it the call would look for this member
// again. It may be called before the bar exists and then does nothing.
void SIMMAIN::SyncViewChecks() {
    if (atvSchema) shared::SyncViewChecks(*atvSchema, view.DisplayUnit, m_.view);
}

// Puts the window into its starting state. The bar and its tools must have been built, as the bar
// is used without a test.
void SIMMAIN::InitSettingsPannel() {
    // The flags go back to their defaults before RestoreBands works on them, so nothing from an
    // earlier state is carried over. The M_Tools check below reads them and must come after.
    bands = BandFlags{};
    ToolTipsOn = true;
    RestoreBands(bands, "M_Views");
    if (forms::Band* p = atvSchema->band(QStringLiteral("B_Progress"))) p->setVisible(false);
    barLayoutRestored_ = true;
    setCheck("M_Tools", bands.functions && bands.options);
    setCheck("M_LCursor", LongCursor);
    // A checked M_Coords stands for X/Y display, the opposite of DistanceMode; MenuClick sets it
    // by the same rule.
    setCheck("M_Coords", true);
    ShowToolTips(ToolTipsOn);
    if (forms::Tool* x = tool("ATB_XPos")) x->setCaption(QString());
    if (forms::Tool* y = tool("ATB_YPos")) y->setCaption(QString());
    GridOn = false;
    // Mode 2 is also what MenuClick assumes when there is no kernel drawing context, so the grid
    // tool behaves alike before and after the view gets one.
    if (view.ViewKernelDC) G_SetGridMode(view.ViewKernelDC, 2);
    // Comes last so that the layout is worked out once, with the final visibility of the bands and
    // the emptied position fields.
    atvSchema->recalcLayout();
}

// The analysis window blocks the file menu, the preprocessing and the page choice but not M_Sim.
// With enabled true and that window open, the first three are greyed and M_Sim stays usable; with
// enabled false all four are greyed.
void SIMMAIN::setMenusForOperation(bool enabled) {
    const bool fileMenus = enabled && !m_.AnalysisWindowOpen;
    for (const char* name : {"M_File", "M_Preprocess", "ATB_PagesValue"})
        if (forms::Tool* t = tool(name)) t->setEnabled(fileMenus);
    if (forms::Tool* t = tool("M_Sim")) t->setEnabled(enabled);
}

// Tools are told apart by the band they sit in. Copies in the context menus are known by their id,
// tools anywhere else by their name, and nearly everything ends in MenuClick.
void SIMMAIN::ToolClick(forms::Tool* t) {
    if (!t) return;
    // The view's context menus hold copies of the function and option tools.
    if (&t->band() == menus.functionPopup) {
        // The id is passed as text, so an id of 3004 becomes "3004" and MenuClick picks function
        // tool 4 from it.
        MenuClick(QString::number(t->id()));
        return;
    }
    if (&t->band() == menus.optionPopup) {
        // Option ids run from 4000 to 4010, so 4003 means option 3. The range is tested before the
        // value is used as an index, since a negative one would turn into a huge size_t; a slot
        // without a tool is ignored too.
        const int option = t->id() - 4000;
        if (option < 0 || option > 10 || !menus.optionTools[size_t(option)]) return;
        // The click changed only the copy in the context menu. Its state is carried over to the
        // option tool itself before the choice is acted on, so the two agree.
        menus.optionTools[size_t(option)]->setChecked(t->checked());
        OptionToolChosen(*this, option);
        return;
    }
    MenuClick(t->name());
}

// The one place where a command's name is turned into its action. The order of the tests matters:
// numbered tools first, then help, the view toggles, the commands common to the family and last
// this window's own chain.
void SIMMAIN::MenuClick(const QString& n) {
    bool isNumber = false;
    const int id = n.toInt(&isNumber);
    // Names that are numbers belong to the run-time tools: 3000 to 3010 are function tools 0 to
    // 10, and 4000 to 4010 below are options 0 to 10. A number outside both ranges falls through
    // to the tests by name.
    if (isNumber && id >= 3000 && id <= 3010) {
        SelectFunctionTool(id - 3000);
        return;
    }
    if (isNumber && id >= 4000 && id <= 4010) {
        OptionToolChosen(*this, id - 4000);
        return;
    }
    // Help is asked for before the command runs and does not depend on what the command then does.
    // Print and the ruler types have no row in the table; they ask for help themselves.
    if (const HelpNumbers h = MenuHelpNumbers(n); h.menu != 0)
        shared::ShowContextHelp(ctx_, h.menu, h.subMenu, h.item, 0);
    static const QStringList viewToggles{
        QStringLiteral("M_Pnotes"),        QStringLiteral("ATB_PageNotes"),   QStringLiteral("M_Dnotes"),
        QStringLiteral("ATB_DesignNotes"), QStringLiteral("M_Nodes"),         QStringLiteral("ATB_Nodes"),
        QStringLiteral("M_Ratsnest"),      QStringLiteral("ATB_Ratsnets"),    QStringLiteral("M_Bitmaps"),
        QStringLiteral("ATB_Bitmaps"),     QStringLiteral("M_Entry"),         QStringLiteral("ATB_Entries"),
        QStringLiteral("M_PageO"),         QStringLiteral("ATB_PageOutline"), QStringLiteral("M_Mono"),
        QStringLiteral("ATB_Monochrome"),  QStringLiteral("M_Ruler"),         QStringLiteral("ATB_Ruler")};
    // These four names are also in viewToggles, so they must be caught before that list is
    // searched. The argument is true for nodes and false for the ratsnest.
    if (n == u"M_Nodes" || n == u"ATB_Nodes" || n == u"M_Ratsnest" || n == u"ATB_Ratsnets") {
        ToggleNodesOrRatsnest(n == u"M_Nodes" || n == u"ATB_Nodes");
        return;
    }
    if (viewToggles.contains(n)) {
        toggleView(n);
        return;
    }
    // A name handled by the family code never reaches the chain below. After the function or
    // option band was switched, M_Tools is set again so that it stays checked only when both are
    // shown.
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
        // Nothing is zoomed yet: the flag makes the next box drawn in the view the zoom area, and
        // the checked tool and the message tell the user that the view is waiting for it.
        BoxZoomPending = true;
        setCheck("ATB_BlockZoom", true);
        EditMsgLine(QStringLiteral("Select Box Zoom Area"));
    } else if (n == u"ATB_Grid") {
        GridOn = !GridOn;
        setCheck("ATB_Grid", GridOn);
        // Dots are drawn over the finished view (a second drawing takes them off); lines and crosses
        // come with a repaint.
        const int32_t mode = view.ViewKernelDC ? G_GetGridMode(view.ViewKernelDC) : 2;
        // Modes 2 and 3 are the ones that need the repaint. In any other mode one overlay call
        // serves both directions, drawing the dots when the grid goes on and removing them when it
        // goes off.
        if (mode != 2 && mode != 3)
            DrawGridOverlay();
        else
            RedrawView();
    } else if (n == u"ATB_Grid1" || n == u"ATB_Grid2" || n == u"ATB_Grid3") {
        // The last character of the name is the grid number, so "ATB_Grid2" passes 2. Names of
        // these tools must keep that digit at the end.
        SelectGridTool(n.right(1).toInt());
    } else if (n == u"ATB_Snap") {
        // The view takes no drawing input: snap only steers the pointer operations.
        if (forms::Tool* t = tool("ATB_Snap")) SnapOff = !t->checked();
    } else if (n == u"M_Inches" || n == u"ATB_Inches" || n == u"M_Mm" || n == u"ATB_Millimeters") {
        // The callback sets the checks of the unit entries from the unit then in force. The rulers
        // are drawn again afterwards because they are marked in the display unit.
        TakeDisplayUnit(n, [this] { SyncViewChecks(); });
        if (m_.view.RulerOn) drawRulers(0);
    } else if (n == u"ATB_XY" || n == u"ATB_Distance" || n == u"M_Coords") {
        // M_Coords flips the mode, while the two tool-bar entries set it outright: ATB_Distance
        // gives true and ATB_XY false, however often they are clicked.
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
        // The type is the last digit of the name, and its help item is one higher:
        // "mnuCalRulerType1" is type 1 and asks for help 2, 2, 2.
        const int type = n.right(1).toInt();
        shared::ShowContextHelp(ctx_, 2, 2, type + 1, 0);
        // The rulers of the old style go and those of the new one are drawn; the page is not drawn again.
        if (m_.view.RulerOn) drawRulers(2);
        // Stands between the two ruler calls on purpose: the old rulers have to go while m_.view
        // still describes them. An answer out of range is reported with the permitted range, and
        // the rulers are drawn again in either case.
        if (shared::SelectRulerType(*atvSchema, ctx_, type, m_.view) == shared::RulerStepAnswer::OutOfRange)
            ShowSimKernelError(ctx_, m_, 113, shared::RulerRangeText(ctx_) + QStringLiteral("  "));
        if (m_.view.RulerOn) drawRulers(0);
    } else if (n == u"M_ZoomFactor") {
        // A refused factor is told in the simulator's own error box, under the simulator's title.
        const auto refused = [this](const QString& item) { ShowSimKernelError(ctx_, m_, 113, item); };
        // The factor is kept twice, in the view and in the module's view settings. The second copy
        // is written only when the dialog reports a new value, so a refused or cancelled one
        // leaves it alone.
        if (shared::AskZoomFactor(ctx_, view.ZoomFactor, refused)) m_.view.ZoomFactor = view.ZoomFactor;
    } else if (n == u"M_Tools") {
        // The tools of the circuit: the function tools and their options, shown or hidden together.
        const bool show = !(bands.functions && bands.options);
        // Only a band that differs from the wanted state is toggled. With the function tools shown
        // and the options hidden, show is true and just the options are switched on; with both
        // shown, both are hidden.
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
        // The design information comes through a hook that may be unset; then the user is told
        // that the command is not available.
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
        // Yes is -1 and No is 0, so code reading PopupAnswer should test for zero or non-zero and
        // not for 1.
        PopupAnswer = n == u"M_Yes" ? -1 : 0;
    } else if (n == u"ATB_Break") {
        mm::MM_Break();
    } else if (n == u"ATB_Abort") {
        mm::MM_Abort();
    } else if (n == u"ATB_Cut" || n == u"ATB_Copy" || n == u"ATB_Paste" || n == u"ATB_Delete" ||
               n == u"ATB_SelectAll" || n == u"ATB_Properties") {
        // The read-only view's edit tools do nothing.
    } else if (forms::Tool* t = tool(qPrintable(n))) {
        // Reached by tools that exist but have no branch above. Drop-downs and combo boxes are
        // left out because clicking them only opens them; a combo's choice arrives through
        // ComboChosen. A name without a tool is ignored.
        if (t->kind() != ToolKind::DropDown && t->kind() != ToolKind::Combo)
            ShowNotYetAvailable(t->caption());
    }
}

void SIMMAIN::ComboChosen(forms::Tool* t) {
    // While ToolbarSetup is set, changes in the boxes come from the program and must not be taken
    // as the user's choice.
    if (!t || ToolbarSetup) return;
    const QString n = t->name();
    if (n == u"ATB_PagesValue") {
        // Choosing a page runs the preprocessing. The guard is cleared first so that it does not
        // linger and swallow the next grid or snap value.
        ComboGuard = false;
        RunPreprocess();
    } else if (n == u"ATB_ZoomValue") {
        ZoomEdited = false;
        // The text is read in the current display unit, with the present zoom handed in beside it.
        // The new zoom is stored before the click handler that applies it is called.
        view.ViewZoom = shared::ZoomFromText(t->text(), view.ViewZoom, view.DisplayUnit);
        ATB_ZoomModeValueClick(0);
    } else if (n == u"ATB_GridValue" || n == u"ATB_SnapValue" || n == u"ATB_AngularSnapValue") {
        // The kinds are 0 for the grid, 1 for snap and 2 for angular snap, as ApplyGridSnapValue
        // passes them on.
        ApplyGridSnapValue(n == u"ATB_GridValue" ? 0 : n == u"ATB_SnapValue" ? 1 : 2);
    }
}

void SIMMAIN::ComboKeyDown(forms::Tool* tool, int& KeyCode, int Shift) {
    // Typing in a box is the user's: Enter takes the value at once, leaving the box takes it too.
    if (!ValueBoxKeyDown(tool, KeyCode, ComboGuard)) shared::FamilyWindow::ComboKeyDown(tool, KeyCode, Shift);
}

// Shares ComboGuard with ComboKeyDown, so that a value already taken with Enter and the leaving of
// the box can be told apart.
void SIMMAIN::ComboLeft(forms::Tool* tool) {
    ValueBoxLeft(tool, ComboGuard);
}

void SIMMAIN::ApplyGridSnapValue(int kind) {
    // A set guard drops exactly one call: it is cleared here without applying anything, and the
    // next choice works as usual.
    if (ComboGuard) {
        ComboGuard = false;
        return;
    }
    GridSnapEdited = false;
    ApplyToolbarValue(kind, GridOn);
    // Cleared once more after the value was applied, so that a guard set on the way cannot drop
    // the user's next choice.
    ComboGuard = false;
}

// ---- function tools ---------------------------------------------------------------------------------------

void SIMMAIN::SelectFunctionTool(int t) {
    // A menu set has tools 0 to 10; anything else is ignored before it can be used as an index.
    if (t < 0 || t > 10) return;
    const QString text = menus.SetOptionToolsMenu(t, true);
    // The active tool is recorded in the current menu group before FunctionToolChosen runs, so
    // code called from there already sees the new one.
    menus.sets[size_t(CurrentMenuGroup)].ActiveTool = t;
    FunctionToolChosen(*this, t);
    // The tool's text is put on the message line last, so it is what remains there after the work
    // of choosing the tool. An empty text leaves the line as it is.
    if (!text.isEmpty()) EditMsgLine(text);
}

void SIMMAIN::ExecFunctionTool(int32_t x, int32_t y) {
    // A function tool does nothing in the view while analyses are running; the point is dropped,
    // not kept for later.
    if (m_.AnalysesRunning) return;
    ExecuteFunctionTool(*this, x, y);
}

}  // namespace oxl::mixsim
