// The thermal window's menus and tool bars: their building and their texts in the language in use, the
// clicks on them and their checks, the function and option tools of the menu profile, and the temperature
// scale band.
#include <QApplication>
#include <QComboBox>
#include <QHash>
#include <QImage>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QToolBar>
#include <algorithm>
#include <tuple>

#include "oxlkrn/draw.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/compat/paths.h"
#include "platform/compat/safefile.h"
#include "platform/engines/thermal/oxlthm2k.h"
#include "platform/forms/registry.h"
#include "platform/os/platform.h"
#include "platform/ui/interaction.h"
#include "shared/helpers/design_helpers.h"
#include "shared/modwin/modwin.h"
#include "shared/modwin/view.h"
#include "shared/services/help.h"
#include "shared/services/module_state.h"
#include "thermal/engine/messages.h"
#include "thermal/window/THMMAIN.h"
#include "thermal/window/thmmain_internal.h"

namespace oxl::thermal {

namespace {

using forms::BandKind;
using forms::ToolKind;

// Tool names of the menus and the view toolbar.
const char* const kDisplayTools[5] = {"M_DDesigned", "M_DBoard", "M_DComp", "M_DBoardComp", "M_DIso"};
// Kept in step with kDisplayTools: the position in either list is the display mode itself.
// ToolClick passes the index of the matching name to SetDisplayMode, and UpdateChecks compares the
// same index with st_.DisplayMode. M_DIso and ATB_Isotherms both stand at index 4, so either one
// asks for mode 4. Reordering one list alone would make a menu entry and its button choose
// different modes.
const char* const kDisplayButtons[5] = {"ATB_AsDesigned", "ATB_ColoredBoard", "ATB_ColoredComponent",
                                        "ATB_ColoredBoardComponents", "ATB_Isotherms"};

// The help topic of each command (menu, item, sub-item), shown first while automatic help is on. A tool
// that runs a menu command has the command's numbers.
struct CommandHelp {
    // Compared with the clicked tool's name, character for character. A menu entry and its tool
    // bar button have separate names, so a command reachable both ways needs two rows with the
    // same numbers.
    const char* name;
    int menu, item, subItem;
};
// ToolClick reads this table to its end for each click and does not stop at a match, so a name
// entered twice would show its help twice. A name that is absent shows nothing from here. M_Nodes
// and ATB_Nodes are left out on purpose: ToolClick gives their topic (4, 4, 4) itself, after
// asking whether the kernel is free. That is why the numbers here jump from 4, 4, 3 to 4, 4, 5.
const CommandHelp kCommandHelp[] = {
    {"M_Print", 1, 1, 0},
    {"M_Scopy", 1, 2, 0},
    {"M_BScopy", 1, 3, 0},
    {"M_PlayerTop", 2, 3, 0},
    {"M_LayerSq", 2, 4, 0},
    {"M_Coords", 2, 5, 0},
    {"ATB_XY", 2, 5, 0},
    {"ATB_Distance", 2, 5, 0},
    {"M_XYMeasure0", 2, 6, 0},
    {"M_XYMeasure1", 2, 7, 0},
    {"M_XYMeasure2", 2, 8, 0},
    {"mnuCalRulerType0", 2, 2, 1},
    {"mnuCalRulerType1", 2, 2, 2},
    {"mnuCalRulerType2", 2, 2, 3},
    {"mnuCalRulerType3", 2, 2, 4},
    {"M_Copal", 4, 1, 0},
    {"M_TBar", 4, 2, 1},
    {"M_Standard", 4, 2, 2},
    {"M_Position", 4, 2, 3},
    {"M_Views", 4, 2, 4},
    {"mnuThermal", 4, 2, 5},
    {"M_Fahrenheit", 4, 3, 1},
    {"ATB_Farenheit", 4, 3, 1},
    {"M_Centigrade", 4, 3, 2},
    {"ATB_Centigrade", 4, 3, 2},
    {"M_Inches", 4, 3, 3},
    {"ATB_Inches", 4, 3, 3},
    {"M_Mm", 4, 3, 4},
    {"ATB_Millimeters", 4, 3, 4},
    {"M_ActiveLayers", 4, 4, 1},
    {"ATB_ActiveLayers", 4, 4, 1},
    {"M_TrueSize", 4, 4, 2},
    {"ATB_TrueSize", 4, 4, 2},
    {"M_PadFrame", 4, 4, 3},
    {"ATB_PadFrames", 4, 4, 3},
    {"M_Ratsnest", 4, 4, 5},
    {"ATB_Ratsnets", 4, 4, 5},
    {"M_Copper", 4, 4, 6},
    {"ATB_ViewCopper", 4, 4, 6},
    {"M_Notes", 4, 4, 7},
    {"ATB_Notes", 4, 4, 7},
    {"M_Mirror", 4, 4, 8},
    {"ATB_Mirror", 4, 4, 8},
    {"M_Dims", 4, 4, 9},
    {"ATB_Dimension", 4, 4, 9},
    {"M_Mono", 4, 4, 10},
    {"ATB_Monochrome", 4, 4, 10},
    {"M_DDesigned", 4, 5, 1},
    {"ATB_AsDesigned", 4, 5, 1},
    {"M_DBoard", 4, 5, 2},
    {"ATB_ColoredBoard", 4, 5, 2},
    {"M_DComp", 4, 5, 3},
    {"ATB_ColoredComponent", 4, 5, 3},
    {"M_DBoardComp", 4, 5, 4},
    {"ATB_ColoredBoardComponents", 4, 5, 4},
    {"M_DIso", 4, 5, 5},
    {"ATB_Isotherms", 4, 5, 5},
    {"M_DBoardPal", 4, 5, 6},
    {"ATB_ColoredBoardPal", 4, 5, 6},
    {"M_SBars", 4, 6, 0},
    {"M_Tooltip", 4, 7, 0},
    {"ATB_ToolTip", 4, 7, 0},
    {"M_Ruler", 4, 8, 0},
    {"ATB_Ruler", 4, 8, 0},
    {"M_LCursor", 4, 9, 0},
};

}  // namespace

// Builds the bars first, then records their texts, then sets up the client area, the view's
// callbacks and the status line. The other methods find bands and tools by the names given here,
// and UpdateChecks uses many of the lookups without a null test, so this must have run before them
// and a renamed tool must be renamed there too. The function, option and temperature bands are
// created empty here and filled by BuildFunctionToolMenu and DrawColorScale.
void THMMAIN::createControls() {
    atvTherm = &NewCommandBar(shared::Msg(ctx_, "Oxlen 2000 - Thermal Analyzer", "3944"), 900, 640,
                              QStringLiteral("atvTherm"));
    forms::Band& menu = atvTherm->addBand(QStringLiteral("MenuBar"), BandKind::MenuBar);
    shared::BarBuilder builder(*atvTherm);
    // Every localised text of the bars is remembered with its key, so that a new language can relabel them.
    QHash<QString, TextSource> sources;
    // Looks the text up and notes where it came from in one step. The map is keyed by the
    // localised text, not by the number, because RememberBarTexts later has just the shown text to
    // go by. When two calls return the same text, the later source replaces the earlier one.
    auto msg = [&](const char* english, const char* number) {
        const QString text = shared::Msg(ctx_, english, number);
        sources.insert(text, TextSource{english, number});
        return text;
    };
    // A pop-up band is made before the tool that opens it, since the tool takes the band's
    // address. The references are still used after further bands have been added, so the bar must
    // keep a band in place once it is created.
    forms::Band& file = builder.popup("SB_File");
    forms::Band& edit = builder.popup("SB_Edit");
    forms::Band& analysis = builder.popup("SB_Analysis");
    forms::Band& viewMenu = builder.popup("SB_View");
    builder.add(menu, "M_File", ToolKind::Button, msg("&File", "9939"), &file);
    builder.add(menu, "M_Edit", ToolKind::Button, msg("&Edit", "99301"), &edit);
    builder.add(menu, "M_Analysis", ToolKind::Button, msg("&Analysis", "3901"), &analysis);
    builder.add(menu, "M_View", ToolKind::Button, msg("&View", "9991"), &viewMenu);
    forms::Band& help = builder.popup("SB_Help");
    builder.add(menu, "M_Help", ToolKind::Button, msg("&Help", "9944"), &help);
    builder.add(help, "mnuHelpTopics", ToolKind::Button, msg("&Help Topics", "10334"));
    builder.add(file, "M_Print", ToolKind::Button, msg("&Print...", "99307"));
    builder.add(file, "M_Scopy", ToolKind::Button, msg("Copy Screen to Clipboard", "99492"))
        .setBeginGroup(true);
    builder.add(file, "M_BScopy", ToolKind::Button, msg("Copy Block to Clipboard", "14388"));
    builder.add(file, "M_Exit", ToolKind::Button, msg("E&xit", "99593")).setBeginGroup(true);
    // The function menu: one entry, the profile row the window uses.
    builder.add(edit, "M_FSI1", ToolKind::Button, msg("&Components", "9922"));
    forms::Band& calibrate = builder.popup("SB_CalRuler");
    builder.add(edit, "mnuCalibrateRuler", ToolKind::Button, msg("Calibrate Ruler", "991493"), &calibrate);
    // The last digit of these four names is data: ToolClick cuts it off and passes it to
    // SetRulerType, and UpdateChecks builds the name from 0 to 3 and compares the number with
    // RulerType. mnuCalRulerType2, for example, stands for ruler type 2. A new entry must end in
    // its own single digit.
    builder.add(calibrate, "mnuCalRulerType0", ToolKind::Toggle, msg("Auto", "11264"));
    builder.add(calibrate, "mnuCalRulerType1", ToolKind::Toggle, msg("Fixed", "99696"));
    builder.add(calibrate, "mnuCalRulerType2", ToolKind::Toggle, msg("Grid", "99728"));
    builder.add(calibrate, "mnuCalRulerType3", ToolKind::Toggle, msg("Custom...", "991494"));
    builder.add(edit, "M_PlayerTop", ToolKind::Toggle, msg("Active Layer On &Top", "99178"))
        .setBeginGroup(true);
    builder.add(edit, "M_LayerSq", ToolKind::Toggle, msg("&Stacked Layers", "9982"));
    builder.add(edit, "M_Coords", ToolKind::Button, msg("X/Y Coords:", "991417")).setBeginGroup(true);
    // As with the ruler types, the final digit is the value: M_XYMeasure1 calls
    // M_XYMeasure_Click(1), and UpdateChecks ticks it while CoordOrigin is 1.
    builder.add(edit, "M_XYMeasure0", ToolKind::Toggle, msg("&Centre", "9916"));
    builder.add(edit, "M_XYMeasure1", ToolKind::Toggle, msg("&Board Datum", "9913"));
    builder.add(edit, "M_XYMeasure2", ToolKind::Toggle, msg("&RefPoint", "9969"));
    builder.add(analysis, "mnuThmSettings", ToolKind::Button, msg("Settings...", "3904"));
    builder.add(analysis, "mnuRunThmAnalysis", ToolKind::Button, msg("Run Thermal Analysis", "3903"));
    // View: palette, toolbars, units, layout, results, then the window's own switches.
    builder.add(viewMenu, "M_Copal", ToolKind::Toggle, msg("Color &Palette", "3928"));
    forms::Band& toolbars = builder.popup("SB_Toolbars");
    builder.add(viewMenu, "M_Toolbars", ToolKind::Button, msg("Toolbars", "991253"), &toolbars);
    // These seven entries show and hold no state of their own. UpdateChecks ticks them from the
    // visibility of the band each one stands for, through a list of name pairs there, so a new
    // entry needs a pair in that list and a name in ToolClick.
    builder.add(toolbars, "M_TBar", ToolKind::Toggle, msg("Function Tools", "13539"));
    builder.add(toolbars, "M_Options", ToolKind::Toggle, msg("Option Tools", "13511"));
    builder.add(toolbars, "M_Standard", ToolKind::Toggle, msg("Standard", "991252"));
    builder.add(toolbars, "M_Position", ToolKind::Toggle, msg("Position", "1051"));
    builder.add(toolbars, "M_Views", ToolKind::Toggle, msg("Layout View", "43200"));
    builder.add(toolbars, "mnuThermal", ToolKind::Toggle, msg("Analysis results", "17376"));
    forms::Band& units = builder.popup("SB_UnitMenu");
    builder.add(viewMenu, "M_UnitMenu", ToolKind::Button, msg("&Unit", "9988"), &units);
    builder.add(units, "M_Fahrenheit", ToolKind::Toggle, msg("&Fahrenheit", "396"));
    builder.add(units, "M_Centigrade", ToolKind::Toggle, msg("&Centigrade", "394"));
    builder.add(units, "M_Inches", ToolKind::Toggle, msg("Inches", "39126")).setBeginGroup(true);
    builder.add(units, "M_Mm", ToolKind::Toggle, msg("Millimetres", "39127"));
    forms::Band& layout = builder.popup("SB_Layout");
    // The sub-menu has no text of its own in the message table.
    builder.add(viewMenu, "M_Layout", ToolKind::Button, QStringLiteral("&Layout"), &layout);
    builder.add(layout, "M_ActiveLayers", ToolKind::Button, msg("&Active Layers...", "998"));
    builder.add(layout, "M_TrueSize", ToolKind::Toggle, msg("&True Size", "9986"));
    builder.add(layout, "M_PadFrame", ToolKind::Toggle, msg("&Pad Frames", "9963"));
    builder.add(layout, "M_Nodes", ToolKind::Toggle, msg("&Nodes", "9959"));
    builder.add(layout, "M_Ratsnest", ToolKind::Toggle, msg("&Ratsnest", "9967"));
    builder.add(layout, "M_Copper", ToolKind::Toggle, msg("Co&pper", "99427"));
    builder.add(layout, "M_Notes", ToolKind::Toggle, msg("N&otes", "15293"));
    builder.add(layout, "M_Mirror", ToolKind::Toggle, msg("&Mirror", "9953"));
    builder.add(layout, "M_Dims", ToolKind::Toggle, msg("&Dimensions", "157"));
    builder.add(layout, "M_Mono", ToolKind::Toggle, msg("Mono&chrome", "15291"));
    forms::Band& results = builder.popup("SB_Thermal");
    builder.add(viewMenu, "M_Thermal", ToolKind::Button, msg("Analysis results", "17376"), &results);
    builder.add(results, "M_DDesigned", ToolKind::Toggle, msg("As Designed", "3915"));
    builder.add(results, "M_DBoard", ToolKind::Toggle, msg("Colored Board", "3930"));
    builder.add(results, "M_DComp", ToolKind::Toggle, msg("Colored Components", "3932"));
    builder.add(results, "M_DBoardComp", ToolKind::Toggle, msg("Colored Board + Components", "3931"));
    builder.add(results, "M_DIso", ToolKind::Toggle, msg("Isotherms", "3953"));
    builder.add(results, "M_DBoardPal", ToolKind::Toggle, msg("Color P&alette Legend", "39170"))
        .setBeginGroup(true);
    builder.add(viewMenu, "M_SBars", ToolKind::Toggle, msg("Scroll Bars", "991161")).setBeginGroup(true);
    builder.add(viewMenu, "M_Tooltip", ToolKind::Toggle, msg("Tooltip Text", "14393"));
    builder.add(viewMenu, "M_Ruler", ToolKind::Toggle, msg("Ruler", "13286"));
    builder.add(viewMenu, "M_LCursor", ToolKind::Toggle, msg("Long &Cursor", "13515"));
    builder.add(viewMenu, "M_ZoomIn", ToolKind::Button, msg("Zoom &In", "13510")).setBeginGroup(true);
    builder.add(viewMenu, "M_ZoomOut", ToolKind::Button, msg("Zoom &Out", "13511"));
    builder.add(viewMenu, "M_ZoomAll", ToolKind::Button, msg("Zoom &All", "13512"));
    builder.add(viewMenu, "M_ZoomFactor", ToolKind::Button, msg("Zoom Factor", "13518"));

    // Tools with a tip and the description the status line shows while the pointer is on them.
    auto& texts = shared::Tipped;
    forms::Band& standard = atvTherm->addBand(QStringLiteral("B_Standard"), BandKind::ToolBar);
    standard.setCaption(msg("Standard", "991252"));
    standard.setDockState(forms::Top);
    forms::Band& redraw = builder.popup("SB_Redraw", QStringLiteral("Redraw"));
    forms::Band& grids = builder.popup("SB_Grids", QStringLiteral("Grids"));
    texts(builder.add(standard, "ATB_ZoomValue", ToolKind::Combo, QStringLiteral("Zoom")),
          msg("Precision", "48155"), msg("Select/Displays current value for precision", "39138"))
        .setWidth(80);
    texts(builder.add(standard, "ATB_ZoomUp", ToolKind::Button, msg("Zoom up", "11179")),
          msg("Zoom up", "11179"), msg("Increase current precision", "13225"));
    texts(builder.add(standard, "ATB_ZoomDn", ToolKind::Button, msg("Zoom down", "11180")),
          msg("Zoom down", "11180"), msg("Decrease current precision", "13226"));
    texts(builder.add(standard, "ATB_BlockZoom", ToolKind::Toggle, msg("Zoom block", "13227")),
          msg("Zoom block", "13227"), msg("Select a block to zoom", "13228"));
    texts(builder.add(standard, "ATB_Redraw", ToolKind::DropDown, msg("Redraw", "991095"), &redraw),
          msg("Redraw", "991095"), msg("Redraw in currently selected mode", "13229"));
    texts(builder.add(redraw, "ATB_Current", ToolKind::Button, msg("Current", "99494")),
          QStringLiteral("Current"), msg("Redraw in current precision", "13243"));
    texts(builder.add(redraw, "ATB_Center", ToolKind::Button, msg("Center", "99400")),
          QStringLiteral("Center"), msg("Redraw and pan to center in current precision", "13244"));
    texts(builder.add(redraw, "ATB_Board", ToolKind::Button, msg("Board", "99252")), QStringLiteral("Board"),
          msg("Redraw to fit and show entire board", "39141"));
    texts(builder.add(redraw, "ATB_Component", ToolKind::Button, msg("Component", "99460")),
          QStringLiteral("Component"), msg("Redraw on component in current precision", "13246"));
    texts(builder.add(standard, "ATB_Grid", ToolKind::DropDown, msg("Grid", "99727"), &grids),
          msg("Grid", "99727"), msg("Select/Toggle display of grid", "13230"))
        .setBeginGroup(true);
    texts(builder.add(grids, "ATB_Grid2", ToolKind::Button, msg("Dot Grid", "13239")),
          QStringLiteral("Dot Grid"), msg("Select dot grid", "13240"));
    texts(builder.add(grids, "ATB_Grid1", ToolKind::Button, msg("Line Grid", "13237")),
          QStringLiteral("Line Grid"), msg("Select line grid", "13238"));
    texts(builder.add(grids, "ATB_Grid3", ToolKind::Button, msg("Cross Grid", "13241")),
          QStringLiteral("Cross Grid"), msg("Select cross grid", "13242"));
    texts(builder.add(standard, "ATB_GridValue", ToolKind::Combo, QStringLiteral("Grid")),
          msg("Grid", "99727"), msg("Select/Displays current value for grid", "39139"))
        .setWidth(80);
    texts(builder.add(standard, "ATB_Snap", ToolKind::Toggle, msg("Snap", "991229")), msg("Snap", "991229"),
          msg("Snap and Angular snap", "13232"));
    texts(builder.add(standard, "ATB_SnapValue", ToolKind::Combo, QStringLiteral("Snap")),
          msg("Snap", "991229"), msg("Select/Displays current value for snap", "39140"))
        .setWidth(80);

    forms::Band& position = atvTherm->addBand(QStringLiteral("B_Position"), BandKind::ToolBar);
    position.setCaption(msg("Position", "1051"));
    position.setDockState(forms::Top);
    position.setDockLine(1);
    forms::Band& unitBand = builder.popup("SB_LengthUnits", QStringLiteral("Units"));
    forms::Band& tempBand = builder.popup("SB_Temparatures", QStringLiteral("Temparature Units"));
    forms::Band& coordBand = builder.popup("SB_Coordinates", QStringLiteral("Coordinates"));
    builder.add(position, "ATB_XPos", ToolKind::Label, QString()).setToolTip(QStringLiteral("X Pos"));
    builder.add(position, "ATB_YPos", ToolKind::Label, QString()).setToolTip(QStringLiteral("Y Pos"));
    // Position 1 is ATB_YPos, the second tool added to this band. The index counts in the order of
    // adding, so a tool put in before it would move the group break to the wrong place.
    position.toolAt(1)->setBeginGroup(true);
    texts(builder.add(position, "ATB_Units", ToolKind::DropDown, msg("Units", "13270"), &unitBand),
          msg("Units", "13270"), msg("Set current working unit", "4953"));
    texts(builder.add(unitBand, "ATB_Inches", ToolKind::Button, msg("Inches", "99771")),
          QStringLiteral("Inches"), msg("View units in inches", "13274"));
    texts(builder.add(unitBand, "ATB_Millimeters", ToolKind::Button, msg("Millimeters", "99883")),
          QStringLiteral("Millimeters"), msg("View units in millimeters", "13275"));
    builder.add(position, "ATB_TempUnts", ToolKind::DropDown, QStringLiteral("\u00B0C/\u00B0F"), &tempBand)
        .setToolTip(QStringLiteral("Temparature Units"));
    builder
        .add(tempBand, "ATB_Centigrade", ToolKind::Button, QStringLiteral("Displa Temparature in Centigrade"))
        .setToolTip(QStringLiteral("Centigrade"));
    builder
        .add(tempBand, "ATB_Farenheit", ToolKind::Button, QStringLiteral("Display Temparature in Farenheit"))
        .setToolTip(QStringLiteral("Farenheit"));
    texts(
        builder.add(position, "ATB_Coordinates", ToolKind::DropDown, msg("Coordinates", "4954"), &coordBand),
        msg("Coordinates", "4954"), msg("Set current coordinates (XY/Distance)", "4955"));
    texts(builder.add(coordBand, "ATB_XY", ToolKind::Button, msg("XY", "13276")), QStringLiteral("XY"),
          msg("Set current coordinates in XY", "13277"));
    texts(builder.add(coordBand, "ATB_Distance", ToolKind::Button, msg("Distance", "1688")),
          QStringLiteral("Distance"), msg("Set current coordinates in Distance", "13278"));

    forms::Band& layoutView = atvTherm->addBand(QStringLiteral("B_View"), BandKind::ToolBar);
    layoutView.setCaption(msg("Layout View", "43200"));
    layoutView.setDockState(forms::Top);
    layoutView.setDockLine(1);
    texts(builder.add(layoutView, "ATB_ActiveLayers", ToolKind::Button, msg("Active Layers", "292")),
          msg("Active Layers", "292"), msg("Set/View currently active layers", "39142"));
    texts(builder.add(layoutView, "ATB_TrueSize", ToolKind::Toggle, msg("True Size", "991341")),
          msg("True Size", "991341"), msg("View layout in true size", "39143"));
    texts(builder.add(layoutView, "ATB_PadFrames", ToolKind::Toggle, msg("Pad Frame", "99997")),
          msg("Pad Frame", "99997"), msg("View layout components with pad frames", "39144"));
    texts(builder.add(layoutView, "ATB_Nodes", ToolKind::Toggle, msg("Nodes", "99953")),
          msg("Nodes", "99953"), msg("View Nodes", "13279"));
    texts(builder.add(layoutView, "ATB_Ratsnets", ToolKind::Toggle, msg("Ratsnest", "2917")),
          msg("Ratsnest", "2917"), msg("View Ratsnest", "13280"));
    texts(builder.add(layoutView, "ATB_ViewCopper", ToolKind::Toggle, msg("Copper", "99488")),
          msg("Copper", "99488"), msg("View Copper", "39145"));
    texts(builder.add(layoutView, "ATB_Notes", ToolKind::Toggle, msg("Notes", "15311")),
          msg("Notes", "15311"), msg("View Notes", "39147"));
    texts(builder.add(layoutView, "ATB_Mirror", ToolKind::Toggle, msg("Mirror", "99886")),
          msg("Mirror", "99886"), msg("View layout in mirror(Horizontal flipping) mode", "39146"));
    texts(builder.add(layoutView, "ATB_Dimension", ToolKind::Toggle, msg("Dimensions", "99570")),
          msg("Dimensions", "99570"), msg("View Dimensions", "39148"));
    texts(builder.add(layoutView, "ATB_Monochrome", ToolKind::Toggle, msg("Monochrome", "99907")),
          msg("Monochrome", "99907"), msg("View Monochrome", "13290"));
    texts(builder.add(layoutView, "ATB_Ruler", ToolKind::Toggle, msg("Ruler", "13286")),
          msg("Ruler", "13286"), msg("View Ruler in current units", "13287"));
    texts(builder.add(layoutView, "ATB_ToolTip", ToolKind::Toggle, msg("ToolTip", "13288")),
          msg("ToolTip", "13288"), msg("View ToolTip", "13289"));

    // The value boxes take numbers as typed: "1" must not become the listed "1.270mm".
    for (const char* box : {"ATB_ZoomValue", "ATB_GridValue", "ATB_SnapValue"})
        if (QComboBox* combo = atvTherm->findTool(QLatin1String(box))->combo()) combo->setCompleter(nullptr);

    // Pictures: every button shows one; the drop-downs show the one of the current choice.
    static const shared::LetterIconSpec icons[] = {
        {"ATB_ZoomUp", "+", 0x000080},       {"ATB_ZoomDn", "-", 0x000080},
        {"ATB_BlockZoom", "[]", 0x000080},   {"ATB_Redraw", "R", 0x008000},
        {"ATB_Current", "R", 0x008000},      {"ATB_Center", "C", 0x008000},
        {"ATB_Board", "B", 0x008000},        {"ATB_Component", "U", 0x008000},
        {"ATB_Grid", ":", 0x800000},         {"ATB_Grid1", "#", 0x800000},
        {"ATB_Grid2", ":", 0x800000},        {"ATB_Grid3", "+", 0x800000},
        {"ATB_Snap", "S", 0x800080},         {"ATB_Inches", "in", 0x404040},
        {"ATB_Millimeters", "mm", 0x404040}, {"ATB_Centigrade", "C", 0x404040},
        {"ATB_Farenheit", "F", 0x404040},    {"ATB_XY", "XY", 0x404040},
        {"ATB_Distance", "D", 0x404040},     {"ATB_Coordinates", "XY", 0x404040},
        {"ATB_ActiveLayers", "L", 0x0000C0}, {"ATB_Nodes", "N", 0x0000C0},
        {"ATB_Ratsnets", "RN", 0x0000C0},    {"ATB_Dimension", "Di", 0x0000C0},
        {"ATB_TrueSize", "TS", 0x0000C0},    {"ATB_PadFrames", "PF", 0x0000C0},
        {"ATB_ViewCopper", "Cu", 0x0000C0},  {"ATB_Notes", "No", 0x0000C0},
        {"ATB_Mirror", "Mi", 0x0000C0},      {"ATB_ToolTip", "?", 0x0000C0},
        {"ATB_Monochrome", "M", 0x0000C0},   {"ATB_Ruler", "|_", 0x0000C0},
    };
    // ATB_Units and ATB_TempUnts are not in the list because UpdateChecks draws their pictures
    // from the unit in use. ATB_Coordinates gets a first picture here and is redrawn there as
    // well, and ATB_Grid starts with the dot sign until ToolClick replaces it with the sign of the
    // chosen grid.
    shared::SetLetterIcons(*atvTherm, icons);

    // The function tools come from the menu profile (BuildFunctionToolMenu).
    forms::Band& functions = atvTherm->addBand(QStringLiteral("FunctionTools"), BandKind::ToolBar);
    functions.setDockState(forms::Top);
    functions.setDockLine(2);
    atvTherm->addBand(QStringLiteral("SB_FunctionToolsProp"), BandKind::Popup);
    forms::Band& options = atvTherm->addBand(QStringLiteral("OptionTools"), BandKind::ToolBar);
    options.setDockState(forms::Top);
    atvTherm->addBand(QStringLiteral("SB_OptionToolsProp"), BandKind::Popup);
    forms::Band& tools = atvTherm->addBand(QStringLiteral("B_Thermal"), BandKind::ToolBar);
    tools.setDockState(forms::Top);
    tools.setDockLine(2);
    tools.setCaption(msg("Analysis results", "17376"));
    // "Run" has no text key of its own: 3915 is "As Designed".
    builder.add(tools, "FT_Run", ToolKind::Button, QStringLiteral("Run"));
    // The display modes, in the order of the view menu's entries (kDisplayButtons).
    const std::tuple<const char*, const char*, const char*, const char*, const char*> modes[] = {
        {"ATB_AsDesigned", "Designed", "39149", "View As Designed", "39150"},
        {"ATB_ColoredBoard", "Colored Board", "3930", "View As Colored Board", "39151"},
        {"ATB_ColoredComponent", "Colored Components", "3932", "View As Colored Components", "39152"},
        {"ATB_ColoredBoardComponents", "Colored Board and Components", "39153",
         "View As Colored Board and Components", "39154"},
        {"ATB_Isotherms", "Isotherms", "3953", "View Isotherms", "39155"}};
    // The first text of a row serves as the caption and the second as the description; no tool tip
    // is set for these tools. Both go through msg, so both are relabelled when the language
    // changes.
    for (const auto& [name, tip, tipKey, description, descriptionKey] : modes) {
        forms::Tool& t = builder.add(tools, name, ToolKind::Toggle, msg(tip, tipKey));
        t.setDescription(msg(description, descriptionKey));
        // The group break sets the display modes apart from the Run button, which was added to
        // this band just before them.
        if (QLatin1String(name) == u"ATB_AsDesigned") t.setBeginGroup(true);
    }
    static const shared::LetterIconSpec modeIcons[] = {{"ATB_AsDesigned", "D", 0x008080},
                                                       {"ATB_ColoredBoard", "B", 0x0000FF},
                                                       {"ATB_ColoredComponent", "C", 0x0000FF},
                                                       {"ATB_ColoredBoardComponents", "BC", 0x0000FF},
                                                       {"ATB_Isotherms", "I", 0x008000}};
    // A second call, because the mode tools did not yet exist when the first set of pictures was
    // given out.
    shared::SetLetterIcons(*atvTherm, modeIcons);
    texts(builder.add(tools, "ATB_ColoredBoardPal", ToolKind::Toggle, msg("Color Palette Legend", "43243")),
          msg("Color Palette Legend", "43243"), msg("View Color Palette Legend", "43244"));
    // Created without tools: DrawColorScale looks the band up by name and fills it with one unit
    // cell and sixteen colour cells, clearing the old ones each time.
    forms::Band& scale = atvTherm->addBand(QStringLiteral("B_Temparatures"), BandKind::ToolBar);
    scale.setCaption(msg("Temperature", "17214"));
    scale.setDockState(forms::Top);
    scale.setDockLine(3);

    // Must come after the last text has been put on a bar, since it walks the finished bands and
    // matches what they show against the map. Tools that appear later, such as the function tools
    // and the scale cells, are not covered by it and get their texts from the code that builds
    // them.
    RememberBarTexts(sources);

    CreateClient(qRgb(0, 0, 0));
    // The flag is raised before Refresh, so that a paint starting inside Refresh already finds it
    // set.
    view.redraw = [this] {
        FullRepaint = true;
        ViewPicture->Refresh();
    };
    view.showZoomText = [this](const QString& t) {
        if (forms::Tool* z = atvTherm->findTool(QStringLiteral("ATB_ZoomValue"))) {
            z->setText(t);
            // A line edit scrolls to keep its cursor in sight. With the cursor at the start, a
            // text wider than the 80 units given to the box shows its beginning, not its end. The
            // line edit exists only while the combo box is editable, hence the test.
            if (z->combo() && z->combo()->lineEdit()) z->combo()->lineEdit()->setCursorPosition(0);
        }
    };

    // Widths in twips: room for the state picture and for "Esc".
    staMessage->addPanel(QStringLiteral("BUSY")).setWidth(300);
    // A twip is 1/1440 inch, so at 96 dots per inch these 900 twips make 60 pixels and the 300 of
    // the panel before make 20.
    staMessage->addPanel(QStringLiteral("ESC")).setWidth(900);
    // The spring panel takes the width the others leave, which keeps the position and unit panels
    // at the right.
    staMessage->addPanel(QStringLiteral("MSG")).setSpring(true);
    // A long message is cut at the window's edge; it does not widen the window.
    staMessage->panel(QStringLiteral("MSG"))->label()->setMinimumWidth(1);
    staMessage->addPanel(QStringLiteral("POS"));
    staMessage->addPanel(QStringLiteral("UNIT"));
    // The status line is the box's Qt parent and deletes it. What is typed here is read by
    // F_Short_Change, which reacts to a text that begins with a plus sign.
    F_Short = new QLineEdit(staMessage);
    F_Short->setObjectName(QStringLiteral("F_Short"));
    F_Short->setFixedWidth(36);
    staMessage->layout()->addWidget(F_Short);
}

// Works backwards from the screen: it takes each text now on the bars and looks up which message
// produced it. An entry holds the band's name, the tool's name, the field (0 caption, 1 tool tip,
// 2 description) and the source. An empty tool name means the band's own caption. Texts that came
// from no message have no entry, so SetToolbarTexts leaves them as they are.
void THMMAIN::RememberBarTexts(const QHash<QString, TextSource>& sources) {
    // The list is built anew, so calling this again replaces the entries and does not double them.
    barTexts_.clear();
    auto remember = [&](const QString& band, const QString& tool, int field, const QString& text) {
        const auto it = sources.constFind(text);
        if (!text.isEmpty() && it != sources.constEnd()) barTexts_.push_back({band, tool, field, *it});
    };
    // Names are stored, not pointers, so an entry does no harm if its tool has been removed or
    // rebuilt by the time the texts are renewed.
    for (int b = 0; b < atvTherm->bandCount(); ++b) {
        forms::Band& band = atvTherm->bandAt(b);
        remember(band.name(), QString(), 0, band.caption());
        for (int i = 0; i < band.toolCount(); ++i) {
            const forms::Tool* t = band.toolAt(i);
            remember(band.name(), t->name(), 0, t->caption());
            remember(band.name(), t->name(), 1, t->toolTip());
            remember(band.name(), t->name(), 2, t->description());
        }
    }
}

// Fetches each remembered message again in the language now in use and writes it back to the same
// field. Bands and tools that are no longer there are passed over. M_Coords must be handled after
// the loop: the loop gives it its remembered caption "X/Y Coords:", which would be wrong while the
// distance read-out is on.
void THMMAIN::SetToolbarTexts() {
    for (const BarText& b : barTexts_) {
        forms::Band* band = atvTherm->band(b.band);
        if (!band) continue;
        const QString text = shared::Msg(ctx_, b.source.english, b.source.key);
        // An entry without a tool name belongs to the band; the continue keeps it from being taken
        // for a tool below.
        if (b.tool.isEmpty()) {
            band->setCaption(text);
            continue;
        }
        forms::Tool* t = band->tool(b.tool);
        if (!t) continue;
        if (b.field == 0)
            t->setCaption(text);
        else if (b.field == 1)
            t->setToolTip(text);
        else
            t->setDescription(text);
    }
    // X/Y Coords: names the read-out in use.
    if (forms::Tool* coords = atvTherm->findTool(QStringLiteral("M_Coords")))
        coords->setCaption(ShowDistance ? shared::Msg(ctx_, "Distance:", "99575")
                                        : shared::Msg(ctx_, "X/Y Coords:", "991417"));
    // Texts in another language have other widths, so the layout is worked out again before the
    // bars are repainted.
    atvTherm->recalcLayout();
    atvTherm->refresh();
}

// The single entry point for clicks on menus and tool bars. It shows help first and then goes down
// a chain of names in which the first match wins, so a menu entry and its button share one branch.
// The function and option tools are told by their id and band, since they come from the profile. A
// name that matches nothing ends in the last branch and has no effect. A null tool is ignored.
void THMMAIN::ToolClick(forms::Tool* tool) {
    if (!tool) return;
    // Lives until the function returns, so the sign covers the whole command, including its
    // dialogs and a thermal run, whichever branch is taken.
    const BusySign busy(*this);
    const QString n = tool->name();
    for (const CommandHelp& h : kCommandHelp)
        if (n == QLatin1String(h.name)) shared::ShowContextHelp(ctx_, h.menu, h.item, h.subItem, 0);
    // Nodes gives its help only when it acts (not while the kernel is busy elsewhere).
    if ((n == u"M_Nodes" || n == u"ATB_Nodes") && shared::GetSysTable17() == 0)
        shared::ShowContextHelp(ctx_, 4, 4, 4, 0);
    if (n == u"M_Exit") {
        ShutDown();
    } else if (n == u"M_Print") {
        PrintThermalView();
    } else if (n == u"mnuRunThmAnalysis" || n == u"FT_Run") {
        // A successful run sets hasResult_, which opens display modes 1 to 4, the legend and the
        // temperatures on the scale. A run that returns false leaves the flag as it was, so the
        // first run's failure keeps them closed and a later failure does not close them.
        if (RunThermalAnalysis(ctx_, st_, *this)) {
            hasResult_ = true;
            // The read-out takes the message line over from the progress texts.
            ShowStatusMessage(TemperatureReadOutAt(PointerMarkX, PointerMarkY));
        }
        UpdateChecks();
    } else if (n == u"mnuThmSettings" || n == u"FT_Settings") {
        // The menu shows the whole form; the function tools show one page each.
        ThermalSettingsCommand(ctx_, st_, *this, -1);
    } else if (n == u"M_DBoardPal" || n == u"ATB_ColoredBoardPal") {
        SetLegendShown(!LegendShown);
    } else if (n == u"M_ZoomIn" || n == u"M_ZoomOut" || n == u"ATB_ZoomUp" || n == u"ATB_ZoomDn") {
        // About the view's centre.
        view.LastPointX = view.ViewOriginX;
        // The point's vertical axis runs opposite to the origin's, so the sign changes: an origin
        // at 200 becomes a point at -200. The horizontal value is taken over as it is.
        view.LastPointY = -view.ViewOriginY;
        // The argument is a direction, not a factor: 0 zooms in and 1 zooms out.
        ZoomByFactor(n == u"M_ZoomIn" || n == u"ATB_ZoomUp" ? 0 : 1);
        ViewPicture->setFocus();
    } else if (n == u"M_ZoomAll") {
        ZoomAll();
    } else if (n == u"ATB_BlockZoom") {
        // Set outright instead of being left to the toggle: a second click on the tool would
        // otherwise show it released while BoxZoomPending is still true.
        tool->setChecked(true);
        BoxZoomPending = true;
        ShowStatusMessage(shared::Msg(ctx_, "Select Box Zoom Area", "991172"));
    } else if (n == u"M_BScopy") {
        // Nothing is copied yet. The flag stands for the request until the user has marked the
        // area that the message asks for.
        BoxCopyPending = true;
        ShowStatusMessage(shared::Msg(ctx_, "Select Box Copy Area", "991171"));
    } else if (n == u"M_Scopy") {
        G_CopyToClipBoard(ViewDC);
    } else if (n == u"ATB_Redraw") {
        ApplyZoomMode();
    } else if (n == u"ATB_Current" || n == u"ATB_Center" || n == u"ATB_Board" || n == u"ATB_Component") {
        // The zoom modes are numbered in the order of the drop-down: 0 current, 1 centre, 2 board,
        // 3 component.
        ATB_ZoomModeValueClick(n == u"ATB_Current" ? 0 : n == u"ATB_Center" ? 1 : n == u"ATB_Board" ? 2 : 3);
    } else if (n == u"ATB_Grid1" || n == u"ATB_Grid2" || n == u"ATB_Grid3") {
        // The grid mode does not follow the digit in the tool's name: ATB_Grid2 (dots) is mode 1,
        // ATB_Grid1 (lines) is mode 2 and ATB_Grid3 (crosses) is mode 3. The picture chosen below
        // tests the mode, not the name.
        GridMode = n == u"ATB_Grid2" ? 1 : n == u"ATB_Grid1" ? 2 : 3;
        G_SetGridMode(ViewDC, GridMode);
        atvTherm->findTool(QStringLiteral("ATB_Grid"))
            ->setPicture(shared::LetterIcon(GridMode == 1   ? QStringLiteral(":")
                                            : GridMode == 2 ? QStringLiteral("#")
                                                            : QStringLiteral("+"),
                                            0x800000),
                         shared::kLetterIconMask);
        // Choosing a kind of grid also switches the grid on, even if it was hidden before.
        SetGridShown(true);
    } else if (n == u"ATB_Inches" || n == u"M_Inches") {
        SetLengthUnit(0);
    } else if (n == u"ATB_Millimeters" || n == u"M_Mm") {
        SetLengthUnit(1);
    } else if (n == u"ATB_Centigrade") {
        SetTemperatureUnit(1);
    } else if (n == u"ATB_Farenheit") {
        SetTemperatureUnit(0);
    } else if (n == u"ATB_XY" || n == u"ATB_Distance") {
        // ATB_XY sets the flag to true, although true means the distance read-out in
        // SetToolbarTexts and UpdateChecks. The flag is given the opposite of the wanted read-out
        // just before M_Coords_Click, the same command that M_Coords runs without presetting
        // anything. The two lines belong together: do not change one without the other.
        ShowDistance = n == u"ATB_XY";
        M_Coords_Click();
    } else if (n == u"M_Coords") {
        M_Coords_Click();
    } else if (n.startsWith(u"M_XYMeasure")) {
        M_XYMeasure_Click(n.right(1).toInt());
    } else if (n == u"M_Nodes" || n == u"ATB_Nodes") {
        M_Nodes_Click();
    } else if (n == u"M_Ratsnest" || n == u"ATB_Ratsnets") {
        M_Ratsnest_Click();
    } else if (n == u"M_Dims" || n == u"ATB_Dimension") {
        M_Dims_Click();
    } else if (n == u"M_TrueSize" || n == u"ATB_TrueSize" || n == u"M_PadFrame" || n == u"ATB_PadFrames" ||
               n == u"M_Mirror" || n == u"ATB_Mirror" || n == u"M_Copper" || n == u"ATB_ViewCopper" ||
               n == u"M_Notes" || n == u"ATB_Notes" || n == u"M_Tooltip" || n == u"ATB_ToolTip") {
        ToggleLayoutSwitch(n);
    } else if (n == u"M_Standard" || n == u"M_Position" || n == u"M_Views" || n == u"M_TBar" ||
               n == u"M_Options" || n == u"mnuThermal" || n == u"M_Copal") {
        ToggleBand(n);
    } else if (n == u"M_PlayerTop" || n == u"M_LayerSq") {
        // LayerOrder holds two independent switches: bit 1 for the active layer on top and bit 2
        // for stacked layers. The exclusive or flips one and leaves the other: from 3, M_PlayerTop
        // gives 2 and M_LayerSq gives 1.
        LayerOrder ^= n == u"M_PlayerTop" ? 1 : 2;
        UpdateChecks();
        RequestRedraw();
    } else if (n == u"M_SBars") {
        SetScrollBarsShown(!ShowScrollBars);
    } else if (n == u"M_LCursor") {
        LongCursor = !LongCursor;
        UpdateChecks();
    } else if (n == u"ATB_ActiveLayers") {
        ShowActiveLayers();
    } else if (n == u"ATB_Monochrome") {
        SetMonochrome(!Monochrome());
    } else if (tool->id() >= 3000 && tool->id() <= 3010 &&
               (&tool->band() == atvTherm->band(QStringLiteral("FunctionTools")) ||
                &tool->band() == atvTherm->band(QStringLiteral("SB_FunctionToolsProp")))) {
        // Ids 3000 to 3010 stand for tools 0 to 10; the band is tested too, so that an equal id in
        // another band is not taken for a function tool. The check is set before the tool runs
        // because SelectFunctionTool may move it: a click on id 3007 checks tool 7, runs the
        // analysis and ends with tool 9 checked.
        CheckFunctionTool(tool->id() - 3000);
        SelectFunctionTool(tool->id() - 3000);
    } else if (tool->id() >= 4000 && tool->id() <= 4010 &&
               (&tool->band() == atvTherm->band(QStringLiteral("OptionTools")) ||
                &tool->band() == atvTherm->band(QStringLiteral("SB_OptionToolsProp")))) {
        // Ids 4000 to 4010 stand for options 0 to 10, which are also the indexes of
        // Menus.optionTools: id 4003 is option 3.
        const int j = tool->id() - 4000;
        // The band's tool holds the option's state, also when the pop-up entry was clicked.
        if (forms::Tool* option = Menus.optionTools[size_t(j)]) option->setChecked(tool->checked());
        ApplyOptionToolState(j);
    } else if (n == u"M_Ruler" || n == u"ATB_Ruler") {
        SetRulersShown(!ShowRulers);
    } else if (n == u"ATB_Grid") {
        SetGridShown(!ShowGrid);
    } else if (n == u"ATB_Snap") {
        // The flag says that snapping is suspended, so the button is checked while the flag is
        // false (see UpdateChecks).
        SnapSuspended = !SnapSuspended;
        UpdateChecks();
    } else if (n.startsWith(u"mnuCalRulerType")) {
        SetRulerType(n.right(1).toInt());
    } else if (n == u"M_Mono") {
        SetMonochrome(!Monochrome());
    } else if (n == u"M_ActiveLayers") {
        ShowActiveLayers();
    } else if (n == u"M_FSI1") {
        M_FSI_Click(1);
    } else if (n == u"mnuHelpTopics") {
        // The window's own topic, also while automatic help is off.
        shared::ShowContextHelp(ctx_, 0, 0, 0, 0, true);
    } else if (n == u"M_ZoomFactor") {
        // A refused factor is told in the thermal window's own error box, under its own title.
        shared::AskZoomFactor(ctx_, view.ZoomFactor,
                              [this](const QString& item) { ShowThermalError(ctx_, st_, 113, item); });
    } else if (n == u"M_Centigrade") {
        SetTemperatureUnit(1);
    } else if (n == u"M_Fahrenheit") {
        SetTemperatureUnit(0);
    } else {
        // What is left is either one of the five display modes or a name without a command, for
        // which the loop finds nothing. SetDisplayMode itself refuses modes 1 to 4 while there is
        // no result.
        for (int m = 0; m < 5; ++m)
            if (n == QLatin1String(kDisplayTools[m]) || n == QLatin1String(kDisplayButtons[m]))
                SetDisplayMode(m);
    }
}

// Brings checks, enabled states, drop-down pictures and the unit panel into line with the window's
// state. It sets values and flips nothing, so it can be called again at no cost to the state. It
// changes none of the state it reads; callers change a flag first and then call it. It must not
// run before createControls has built the bars.
void THMMAIN::UpdateChecks() {
    for (int m = 0; m < 5; ++m)
        if (forms::Tool* t = atvTherm->findTool(QLatin1String(kDisplayTools[m]))) {
            // Checked by comparison, so of the five modes exactly the one in use is ticked. The
            // next line keeps mode 0, the plain layout, available without a result, while the
            // other four wait for one.
            t->setChecked(st_.DisplayMode == m);
            t->setEnabled(m == 0 || hasResult_);
        }
    for (int m = 0; m < 5; ++m)
        if (forms::Tool* t = atvTherm->findTool(QLatin1String(kDisplayButtons[m]))) {
            t->setChecked(st_.DisplayMode == m);
            t->setEnabled(m == 0 || hasResult_);
        }
    for (const char* name : {"M_DBoardPal", "ATB_ColoredBoardPal"}) {
        forms::Tool* t = atvTherm->findTool(QLatin1String(name));
        t->setChecked(LegendShown);
        t->setEnabled(hasResult_);
    }
    atvTherm->findTool(QStringLiteral("M_Mono"))->setChecked(Monochrome());
    atvTherm->findTool(QStringLiteral("M_Ruler"))->setChecked(ShowRulers);
    atvTherm->findTool(QStringLiteral("ATB_Ruler"))->setChecked(ShowRulers);
    atvTherm->findTool(QStringLiteral("ATB_Grid"))->setChecked(ShowGrid);
    atvTherm->findTool(QStringLiteral("ATB_Snap"))->setChecked(!SnapSuspended);
    for (int k = 0; k < 4; ++k)
        atvTherm->findTool(QStringLiteral("mnuCalRulerType%1").arg(k))->setChecked(RulerType == k);
    // For the temperature unit, 0 is Fahrenheit and any other value Centigrade; for the length
    // unit below, 0 is inches and any other value millimetres.
    atvTherm->findTool(QStringLiteral("M_Centigrade"))->setChecked(st_.TemperatureUnit != 0);
    atvTherm->findTool(QStringLiteral("M_Fahrenheit"))->setChecked(st_.TemperatureUnit == 0);
    atvTherm->findTool(QStringLiteral("M_Inches"))->setChecked(st_.LengthUnit == 0);
    atvTherm->findTool(QStringLiteral("M_Mm"))->setChecked(st_.LengthUnit != 0);
    atvTherm->findTool(QStringLiteral("ATB_Monochrome"))->setChecked(Monochrome());
    for (int k = 0; k < 3; ++k)
        atvTherm->findTool(QStringLiteral("M_XYMeasure%1").arg(k))->setChecked(CoordOrigin == k);
    // The tuples in the braces must be of one type for the list to compile, so the integer
    // switches are turned into bool with "!= 0". A new row needs a bool in third place too.
    for (const auto& [menu, tool, on] : {std::tuple{"M_Nodes", "ATB_Nodes", ShowNodes != 0},
                                         std::tuple{"M_Ratsnest", "ATB_Ratsnets", ShowRatsnest != 0},
                                         std::tuple{"M_Dims", "ATB_Dimension", ShowDimensions}}) {
        atvTherm->findTool(QLatin1String(menu))->setChecked(on);
        atvTherm->findTool(QLatin1String(tool))->setChecked(on);
    }
    // Bit 32 works the other way round from its neighbours: set, it turns true size off. With
    // viewOptionBits_ at 129 (128 + 1), pad frames and mirror are checked, and so is true size,
    // because 32 is clear.
    for (const auto& [menu, tool, on] :
         {std::tuple{"M_TrueSize", "ATB_TrueSize", (viewOptionBits_ & 32) == 0},
          std::tuple{"M_PadFrame", "ATB_PadFrames", (viewOptionBits_ & 128) != 0},
          std::tuple{"M_Mirror", "ATB_Mirror", (viewOptionBits_ & 1) != 0},
          std::tuple{"M_Copper", "ATB_ViewCopper", ShowCopper}, std::tuple{"M_Notes", "ATB_Notes", ShowNotes},
          std::tuple{"M_Tooltip", "ATB_ToolTip", ShowToolTips}}) {
        atvTherm->findTool(QLatin1String(menu))->setChecked(on);
        atvTherm->findTool(QLatin1String(tool))->setChecked(on);
    }
    // The check is read from the band itself, not from a separate flag, so it is right however the
    // band was shown or hidden.
    for (const auto& [menu, band] :
         {std::pair{"M_Standard", "B_Standard"}, std::pair{"M_Position", "B_Position"},
          std::pair{"M_Views", "B_View"}, std::pair{"M_TBar", "FunctionTools"},
          std::pair{"M_Options", "OptionTools"}, std::pair{"mnuThermal", "B_Thermal"},
          std::pair{"M_Copal", "B_Temparatures"}})
        atvTherm->findTool(QLatin1String(menu))->setChecked(atvTherm->band(QLatin1String(band))->visible());
    atvTherm->findTool(QStringLiteral("M_SBars"))->setChecked(ShowScrollBars);
    atvTherm->findTool(QStringLiteral("M_PlayerTop"))->setChecked((LayerOrder & 1) != 0);
    atvTherm->findTool(QStringLiteral("M_LayerSq"))->setChecked((LayerOrder & 2) != 0);
    atvTherm->findTool(QStringLiteral("M_LCursor"))->setChecked(LongCursor);
    // The drop-downs show the choice in use.
    atvTherm->findTool(QStringLiteral("ATB_Units"))
        ->setPicture(
            shared::LetterIcon(st_.LengthUnit == 0 ? QStringLiteral("in") : QStringLiteral("mm"), 0x404040),
            shared::kLetterIconMask);
    atvTherm->findTool(QStringLiteral("ATB_TempUnts"))
        ->setPicture(
            shared::LetterIcon(
                st_.TemperatureUnit != 0 ? QStringLiteral("\u00B0C") : QStringLiteral("\u00B0F"), 0x404040),
            shared::kLetterIconMask);
    atvTherm->findTool(QStringLiteral("ATB_Coordinates"))
        ->setPicture(shared::LetterIcon(ShowDistance ? QStringLiteral("D") : QStringLiteral("XY"), 0x404040),
                     shared::kLetterIconMask);
    // Gives length and temperature together, for instance " mm / °C". It has to be renewed after a
    // change of either unit, which is why SetLengthUnit and SetTemperatureUnit both call
    // UpdateChecks.
    staMessage->panel(QStringLiteral("UNIT"))
        ->setText(QStringLiteral(" %1 / %2").arg(UnitSuffix(st_.LengthUnit), UnitText()));
}

// Refuses a mode outside 0 to 4, and modes 1 to 4 while there is no result, leaving everything as
// it was. UpdateChecks comes before the test for a change: a click on the mode already shown may
// have released its toggle, and this checks it again without a redraw.
void THMMAIN::SetDisplayMode(int mode) {
    if (mode < 0 || mode > 4 || (mode != 0 && !hasResult_)) return;
    const bool changed = st_.DisplayMode != mode;
    st_.DisplayMode = mode;
    UpdateChecks();
    // The mode already shown: its picture stands.
    if (!changed) return;
    // Modes 1 to 3 colour the board, the components or both, and these are the ones the scale is
    // drawn for. As designed (0) and isotherms (4) leave the band as it is.
    if (mode >= 1 && mode <= 3) DrawColorScale();
    RequestRedraw();
}

// Units are 1 for Centigrade and 0 for Fahrenheit. The scale's cells are pictures with the numbers
// painted in, so they must be drawn again in the new unit. The labels are converted only when
// there is a result to label.
void THMMAIN::SetTemperatureUnit(int unit) {
    if (st_.TemperatureUnit == unit) return;
    st_.TemperatureUnit = unit;
    UpdateChecks();
    DrawColorScale();
    if (hasResult_) UpdateTempLabels(st_.TemperatureUnit);
    RequestRedraw();
}

// The choice is noted before the test for a change, so picking the unit already in use still makes
// it the window's own. After a real change the zoom, grid and snap lists and the position panel
// are written anew, since they show lengths in the unit.
void THMMAIN::SetLengthUnit(int unit) {
    ownLengthUnit_ = unit;  // chosen in the window: the window's own unit from now on
    if (st_.LengthUnit == unit) return;
    st_.LengthUnit = unit;
    UpdateChecks();
    FillZoomList();
    FillGridSnapLists();
    // Uses the last position known, so the panel changes to the new unit without waiting for the
    // pointer to move.
    UpdatePositionPanel(lastX_, lastY_);
    if (ShowRulers) RequestRedraw();
}

// Starts function tool 0 to 10; other numbers are ignored. It puts up the tool's options and
// prompt, and then tools 2 to 5 and 7 do their work at once and give the check back to tool 9, the
// select tool. The remaining tools stay checked. Help topics count from 1, hence the tool + 1.
void THMMAIN::SelectFunctionTool(int tool) {
    if (tool < 0 || tool > 10) return;
    // Every tool but the select tool has a help topic.
    if (tool != 9) shared::ShowContextHelp(ctx_, 11, CurrentMenuRow, tool + 1, 0);
    // Comes before the work below, so that the tool's prompt shows first and the temperature
    // read-out of a successful run can replace it.
    ShowStatusMessage(Menus.SetOptionToolsMenu(tool, true));
    if (tool >= 2 && tool <= 5) {
        // Tools 2 to 5 open settings pages 0 to 3: tool 4 opens page 2. The menu's own command
        // passes -1 for the whole form.
        ThermalSettingsCommand(ctx_, st_, *this, tool - 2, false);
        CheckFunctionTool(9);
    } else if (tool == 7) {
        // The same steps as the Run command in ToolClick; a change to what follows a run belongs
        // in both places.
        if (RunThermalAnalysis(ctx_, st_, *this)) {
            hasResult_ = true;
            ShowStatusMessage(TemperatureReadOutAt(PointerMarkX, PointerMarkY));
        }
        UpdateChecks();
        CheckFunctionTool(9);
    }
    // Takes the keyboard focus from the tool bar back to the picture.
    ViewPicture->setFocus();
}

// Checks one tool and releases the rest, on the bar and in its pop-up alike, so the two agree. The
// number is compared with the position in the band, so the tools must stand there in the order of
// their numbers. A number that fits no position releases them all.
void THMMAIN::CheckFunctionTool(int tool) {
    for (const char* name : {"FunctionTools", "SB_FunctionToolsProp"}) {
        forms::Band* band = atvTherm->band(QLatin1String(name));
        if (!band) continue;
        for (int i = 0; i < band->toolCount(); ++i) band->toolAt(i)->setChecked(i == tool);
    }
}

// Reads the menu profile THMFSI.MEN into Menus.sets and returns true when it could be parsed. On
// failure it writes the path and the reason to the log and returns false, leaving the caller to
// decide. BuildFunctionToolMenu and M_FSI_Click index Menus.sets, so the profile has to be read
// before them.
bool THMMAIN::ReadToolProfile() {
    QString folder = shared::KernelPath(QStringLiteral("LANGUAGEPATH"));
    // A language path that is empty or just blanks falls back to the English folder beside the
    // program.
    if (folder.trimmed().isEmpty())
        folder = compat::paths::join(ctx_.platform().programFolder(), QStringLiteral("COUNTRY/English"));
    // The stored path may be written in another letter case or with other separators than the file
    // system uses; it is turned into a real path before the file is searched for in it.
    folder = compat::paths::resolvePathNoCase(compat::paths::fromStored(folder.trimmed()));
    QString path = compat::paths::findNoCase(folder, QStringLiteral("THMFSI.MEN"));
    // Nothing found: the plain path is put together all the same, so that the read fails in the
    // usual way and the warning below can name the file that was expected.
    if (path.isEmpty()) path = compat::paths::join(folder, QStringLiteral("THMFSI.MEN"));
    QStringList lines;
    QByteArray bytes;
    QString reason;
    // The profile is a small text file; anything bigger, a FIFO or a device is not one.
    int longLine = 0;
    // The limit is 1,048,576 bytes. Trimming each line also removes the carriage return that a
    // split at the line feed leaves behind in files with Windows line ends.
    if (compat::ReadTextFileBounded(path, 1 << 20, bytes, longLine, &reason))
        for (const QByteArray& raw : bytes.split('\n')) lines << compat::fromAnsi(raw).trimmed();
    reason = compat::TextReadError(reason, longLine);
    // After a failed read the list is empty and the parser is not called, so the warning carries
    // the reason of the read. An empty file does reach the parser: splitting no bytes still gives
    // one empty line.
    if (!lines.isEmpty() && shared::ParseMenuProfile(lines, Menus.sets, reason)) return true;
    qWarning("%s: %s", qPrintable(path), qPrintable(reason));
    return false;
}

// Hands Menus its four bands, the shortcut text and the picture strip, and then lets it build the
// tools of the current row. These fields must be set before the build, which works from them. It
// may be called again, as M_FSI_Click does; Menus.sets must already hold the row CurrentMenuRow.
void THMMAIN::BuildFunctionToolMenu() {
    Menus.functionBand = atvTherm->band(QStringLiteral("FunctionTools"));
    Menus.functionPopup = atvTherm->band(QStringLiteral("SB_FunctionToolsProp"));
    Menus.optionBand = atvTherm->band(QStringLiteral("OptionTools"));
    Menus.optionPopup = atvTherm->band(QStringLiteral("SB_OptionToolsProp"));
    Menus.shortcutText = shared::Msg(ctx_, " (Shortcut: *", "99116");
    // If the file cannot be read, the image is simply null; no error is raised here.
    Menus.functionStrip = QImage(
        compat::paths::join(ctx_.platform().programFolder(), QStringLiteral("pictures/THMFSI_P_FSI.png")));
    Menus.BuildFunctionToolMenu(CurrentMenuRow);
    // This window's panels are named by the row's title (the profile's fifth field); its sixth is the
    // prompt.
    const QString caption = Menus.sets[size_t(CurrentMenuRow)].SetName.toUpper() + QStringLiteral(" TOOLS");
    // The bar and its pop-up have the same title: a row named "Components" gives "COMPONENTS
    // TOOLS". It is not among the texts recorded in createControls, so SetToolbarTexts does not
    // touch it.
    Menus.functionBand->setCaption(caption);
    Menus.functionPopup->setCaption(caption);
    // The option tools' band stays out of the way until View, Toolbars, Option Tools shows it.
    Menus.optionBand->setVisible(ShowOptionToolsBand);
    atvTherm->recalcLayout();
    atvTherm->refresh();
}

// The index is not used: the row is always CurrentMenuRow, whether the call comes from the menu
// entry or from a number typed in F_Short. The tools are rebuilt, the function's name is stored in
// st_ and the row's prompt is shown.
void THMMAIN::M_FSI_Click(int index) {
    Q_UNUSED(index);
    BuildFunctionToolMenu();
    QString caption;
    // createControls adds M_FSI1 alone, so for any other row the lookup fails and the stored name
    // becomes empty.
    if (forms::Tool* t = atvTherm->findTool(QStringLiteral("M_FSI%1").arg(CurrentMenuRow)))
        caption = t->caption();
    // Takes out the mark of the access key: "&Components" is stored as "Components". The first
    // mark is removed and a caption without one stays as it is.
    const int amp = caption.indexOf(u'&');
    if (amp >= 0) caption.remove(amp, 1);
    st_.CurrentFunctionName = caption;
    ShowStatusMessage(Menus.sets[size_t(CurrentMenuRow)].SetTitle);
}

// Carries the state of option j from its tool into the profile's record, where it is kept per
// function tool. The caller must have set the band tool's check beforehand, since that check is
// what is read here.
void THMMAIN::ApplyOptionToolState(int j) {
    // An empty slot means that the current function tool has no option j.
    forms::Tool* option = Menus.optionTools[size_t(j)];
    if (!option) return;
    // The check is asked for again after this block, not remembered, because the cancel option may
    // just have been released in it. A cancel pressed with no operation running is therefore
    // recorded as not pressed.
    if (option->checked()) {
        // A running operation takes the option at once (0 turns a label, 10 cancels); without one the
        // cancel option has nothing to do.
        if (ActiveToolOperation != 0)
            PointerReplay();
        else if (j == 10)
            option->setChecked(false);
    }
    // Both are references into Menus.sets, so what is written below stays in the profile's
    // records. The active tool is held within 0 to 10, which keeps the index inside the tool list
    // whatever value the set holds.
    shared::FunctionSetRec& set = Menus.sets[size_t(CurrentMenuRow)];
    shared::FunctionToolRec& function = set.Tools[size_t(std::clamp(set.ActiveTool, 0, 10))];
    // The options of one group exclude one another.
    if (option->checked())
        for (shared::OptionToolRec& o : function.Options)
            if (o.Group == option->groupNumber()) o.Pressed = 0;
    // Written after the group has been cleared, because that loop also clears this option's own
    // record. In the other order a pressed option would end up as released. Pressed is stored as
    // -1, released as 0.
    function.Options[size_t(j)].Pressed = option->checked() ? -1 : 0;
    ViewPicture->setFocus();
}

// Option 10, pressed by program, cancels the running operation; true when it did.
bool THMMAIN::CancelOptionPressed() {
    forms::Tool* cancel = Menus.optionTools[10];
    if (!cancel || !cancel->checked()) return false;
    // The option is released before the operation is ended; if it stayed pressed, the next call
    // would cancel the following operation as well.
    Menus.SetOSTValue(10, false);
    EndPointerOperation(true);
    return true;
}

// Acts on a text that begins with a plus sign and ignores any other. A plus sign alone counts as
// 0.
void THMMAIN::F_Short_Change() {
    const QString text = F_Short->text();
    if (!text.startsWith(u'+')) return;
    // The text read as a number: the digits after the sign.
    int value = 0;
    // Reading stops at the first character that is not a digit, so "+12a" gives 12. It also stops
    // once the value has reached 100000: "+1234567" gives 123456. The largest possible result is
    // 999999, so a long row of digits cannot overflow the int.
    for (int i = 1; i < text.size() && text[i].isDigit() && value < 100000; ++i)
        value = value * 10 + text[i].digitValue();
    M_FSI_Click(value);
}

// Switches the function tools, on the bar and in the pop-up, together with the headings of the
// File, Edit and Analysis menus. Bands and tools that do not exist are passed over, so a call
// before the tools are built does no harm.
void THMMAIN::EnableFunctionTools(bool on) {
    for (const char* name : {"FunctionTools", "SB_FunctionToolsProp"})
        if (forms::Band* band = atvTherm->band(QLatin1String(name)))
            for (int i = 0; i < band->toolCount(); ++i) band->toolAt(i)->setEnabled(on);
    // The analysis menu goes with them: a run under a label that follows the pointer would lose it.
    for (const char* name : {"M_File", "M_Edit", "M_Analysis"})
        if (forms::Tool* t = atvTherm->findTool(QLatin1String(name))) t->setEnabled(on);
}

// The degree sign comes from the message table and the letter is added here, giving for example
// "°C". The unit panel and the temperature scale use the same text.
QString THMMAIN::UnitText() const {
    return shared::Msg(ctx_, "\u00B0", "991511") + (st_.TemperatureUnit != 0 ? u'C' : u'F');
}

// Throws the scale's cells away and builds them again as pictures: one for the unit and sixteen
// for the colours, each with its temperature painted in. It must be called whenever the unit or
// the result changes what the cells say. Without a result the cells show plain colours and have no
// description.
void THMMAIN::DrawColorScale() {
    forms::Band* band = atvTherm->band(QStringLiteral("B_Temparatures"));
    if (!band) return;
    // Old cells go first, so the positions used below, 0 for the unit and 1 to 16 for the colours,
    // hold on every call.
    band->clearTools();
    for (int k = 0; k <= 16; ++k)
        band->addTool(5000 + k, QStringLiteral("Temparature%1").arg(k), ToolKind::Button);
    // The engine gives temperatures in fiftieths of a degree Centigrade: a minimum of 1250 is 25
    // degrees and a step of 100 is 2 degrees per colour.
    const double width = thm::THM_A_ColorTempGrid() / 50.0;
    double lowest = thm::THM_A_ColorTempMin() / 50.0;
    const QString unit = UnitText();
    const QSize cell(57, 17);
    auto framed = [&](QRgb back) {
        QImage img(cell, QImage::Format_RGB32);
        img.fill(back);
        QPainter p(&img);
        p.setPen(Qt::black);
        // With a one-pixel pen, drawRect covers one pixel more than the width and height it is
        // given. For the 57 by 17 cell it is given 56 and 16, so the right and lower edges fall
        // inside the picture.
        p.drawRect(0, 0, cell.width() - 1, cell.height() - 1);
        return img;
    };
    const QRgb face = QApplication::palette().button().color().rgb();
    {
        QImage img = framed(face);
        QPainter p(&img);
        QFont f = font();
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::black);
        const QString caption = QStringLiteral("Unit: ") + unit;
        p.drawText(img.rect(), Qt::AlignCenter, caption);
        p.end();
        forms::Tool* t = band->toolAt(0);
        t->setPicture(img, qRgb(1, 2, 3));
        t->setDescription(shared::Msg(ctx_, "Unit for Temperature : ", "39136") + caption);
        t->setToolTip(t->description());
    }
    for (int i = 0; i < 16; ++i) {
        // The temperature at which colour i begins. With a minimum of 25 and a step of 2, colour 3
        // starts at 31; in Fahrenheit 31 / (5 / 9) + 32 gives 87.8, shown as 87.80.
        const double value = st_.TemperatureUnit == 1 ? lowest : lowest / (5.0 / 9.0) + 32;
        const int32_t colour = st_.ColorTable[size_t(i)];
        // Moved on after the value has been taken, so colour 0 shows the minimum itself. The sum
        // stays in Centigrade; the conversion is made afresh for each cell.
        lowest += width;
        QImage img = framed(toQRgb(colour));
        QPainter p(&img);
        p.setFont(font());
        p.setPen(QColor(labelColourOn(toQRgb(colour))));
        // Before a run no temperature belongs to a colour: the cells show the colours alone.
        const QString text = hasResult_ ? bandText(value) : QString();
        p.drawText(img.rect(), Qt::AlignCenter, text);
        // Painting is ended before the image is handed to the tool, so the tool receives a
        // finished picture that no painter still holds.
        p.end();
        // Colours run from low to high but the cells are filled from the far end: colour 15, the
        // highest band, goes to position 1 next to the unit, and colour 0 to position 16.
        forms::Tool* t = band->toolAt(16 - i);
        t->setPicture(img, qRgb(1, 2, 3));
        t->setDescription(hasResult_ ? shared::Msg(ctx_, "Temparature color for ", "39137") + text + unit
                                     : QString());
        t->setToolTip(t->description());
    }
    atvTherm->recalcLayout();
    // The cells are read, not recognised: shown at their own size.
    if (QToolBar* bar = band->toolBar()) bar->setIconSize(cell);
    atvTherm->refresh();
}

}  // namespace oxl::thermal
