// The thermal analyser's main window.
#include "thermal/window/THMMAIN.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCursor>
#include <QEvent>
#include <QFile>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QToolBar>
#include <algorithm>
#include <cmath>
#include <tuple>

#include "oxlkrn/draw.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/compat/numbers.h"
#include "platform/compat/paths.h"
#include "platform/compat/safefile.h"
#include "platform/engines/thermal/oxlthm2k.h"
#include "platform/forms/registry.h"
#include "platform/os/keys.h"
#include "platform/os/platform.h"
#include "platform/shr/settings.h"
#include "platform/ui/interaction.h"
#include "shared/helpers/design_helpers.h"
#include "shared/helpers/files.h"
#include "shared/modwin/modwin.h"
#include "shared/modwin/view.h"
#include "shared/preview/oxl_preview.h"
#include "shared/services/help.h"
#include "shared/services/info_box.h"
#include "shared/services/module_state.h"
#include "shared/services/placement.h"
#include "shared/services/window_helpers.h"
#include "thermal/dialogs/THMACTIV.h"
#include "thermal/dialogs/frmCmpThmParams.h"
#include "thermal/engine/handover.h"
#include "thermal/engine/messages.h"

namespace oxl::thermal {

namespace {

using forms::BandKind;
using forms::ToolKind;

// Tool names of the menus and the view toolbar.
const char* const kDisplayTools[5] = {"M_DDesigned", "M_DBoard", "M_DComp", "M_DBoardComp", "M_DIso"};
const char* const kDisplayButtons[5] = {"ATB_AsDesigned", "ATB_ColoredBoard", "ATB_ColoredComponent",
                                        "ATB_ColoredBoardComponents", "ATB_Isotherms"};

// The help topic of each command (menu, item, sub-item), shown first while automatic help is on. A tool
// that runs a menu command has the command's numbers.
struct CommandHelp {
    const char* name;
    int menu, item, subItem;
};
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

QRgb toQRgb(int32_t bgr) {
    return qRgb(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

// Band temperature: the number's text, on the scale at most six characters of it, shown with at least two
// digits before the point and two after it (7.5 reads 07.50, 123.456 on the scale 123.45). A band below
// zero keeps its sign.
QString bandText(double value, bool scale) {
    QString digits = compat::Str(std::abs(value)).mid(1);
    if (scale) digits = digits.left(6);
    QString text = compat::Format(compat::StrToNumber(digits), u"00.00");
    if (value < 0 && text != u"00.00") text.prepend(u'-');
    return text;
}

// The colour of a category record (kernel tables 1 and 0).
QRgb categoryColour(int record) {
    const uint8_t* categories = E_SysTable(1);
    const uint8_t* colours = E_SysTable(0);
    const int i = categories[record] & 31;
    return qRgb(colours[4 * i], colours[4 * i + 1], colours[4 * i + 2]);
}

// Kernel table 11: the visible layers, two 16-bit words.
uint32_t readLayerBits() {
    uint16_t w[2] = {0, 0};
    E_MemCopy(w, E_SysTable(11), 4);
    return uint32_t(w[0]) | (uint32_t(w[1]) << 16);
}
void writeLayerBits(uint32_t bits) {
    const uint16_t w[2] = {uint16_t(bits & 0xFFFF), uint16_t(bits >> 16)};
    E_MemCopy(E_SysTable(11), w, 4);
}

// The board layout: the outline (layer 0 shown for it), then the layout objects of the visible layers.
// False when F10 broke the drawing.
// The layout objects of the layers the kernel shows: copper areas, components, traces, vias, texts. False
// when F10 broke the drawing.
bool drawLayoutObjects(int32_t dc, bool copper) {
    auto broken = [] { return shared::IsF10Down(); };
    if (broken()) return false;
    const int32_t copperAreas = -400 - DB_CurHier();
    if (copper && S_Symbol(copperAreas) != 0) {
        S_SetCompLocation(0, 0, 0, 0);
        S_DrawSymbol(dc, copperAreas, -1, -1);
    }
    if (broken()) return false;
    L_DrawAllComponents(dc, 1);
    if (broken()) return false;
    T_DrawAllTraceMask(dc, 1, 1);
    if (broken()) return false;
    V_DrawAllVias(dc, 1);
    if (broken()) return false;
    S_SetCompLocation(0, 0, 0, 0);
    S_SetPadLocation(0, 0, 0);
    const int32_t texts = DB_LayoutTextArray();
    for (int32_t pos = 0; (pos = OA_SearchMask(texts, pos + 1, 1)) > 0;)
        if ((O_GetStatus(OA_Object(texts, pos)) & 8) == 0) T_DrawLayoutText(dc, pos);
    return true;
}

// The layers in the order the Edit menu asks for: all at once, the current layer (2) on top, or one by one
// (stacked: layer 0 ends on top, layer 31 when mirrored). The kernel's visible layers are put back in any
// case.
bool drawLayersInOrder(int32_t dc, int32_t viewBits, const BoardSwitches& sw) {
    const uint32_t saved = readLayerBits();
    const bool onTop = (sw.layerOrder & 1) != 0, stacked = (sw.layerOrder & 2) != 0;
    bool complete = true;
    auto only = [&](int layer) {
        writeLayerBits(1u << layer);
        return drawLayoutObjects(dc, sw.copper);
    };
    if (!stacked) {
        if (onTop) writeLayerBits(saved & ~(1u << 2));
        complete = drawLayoutObjects(dc, sw.copper);
        if (complete && onTop) complete = only(2);
    } else {
        const bool mirror = (viewBits & 1) != 0;
        for (int k = 0; k < 32 && complete; ++k) {
            const int layer = mirror ? k : 31 - k;
            if (onTop && layer == 2) continue;
            if (saved & (1u << layer)) complete = only(layer);
        }
        if (complete && onTop) complete = only(2);
    }
    writeLayerBits(saved);
    return complete;
}

bool drawBoardLayout(int32_t dc, int32_t viewBits, int32_t printBits, const BoardSwitches& sw) {
    const bool mono = (viewBits & 8) != 0;
    if (printBits != 0) {
        G_SetStyle(dc, 2);
        G_SetColor(dc, 221);
        G_Rectangle(dc, -220000000, -220000000, 440000000, 440000000, 0);
    }
    G_SetStyle(dc, 0);
    G_SetColor(dc, mono ? 0 : 93);
    const uint32_t saved = readLayerBits();
    writeLayerBits(saved | 1u);
    G_SetDrawMode(dc, viewBits | printBits | 12);
    T_DrawAllRecords(dc, -1, 1);
    G_SetWidth(dc, 1);
    if (sw.referenceMarks) {
        // A square on the outline's first corner and one turned by 45 degrees on the board frame's lower
        // left corner.
        KTraceRecord outline{};
        KTracePointRecord corner{};
        if (T_ReadTrace(-1, outline) != 0 && (outline.status & 256) == 0 && T_ReadRecord(-1, 1, corner) != 0)
            G_Rectangle(dc, corner.x - 78740, corner.y - 78740, 157480, 157480, 0);
        KRect frame{};
        if (T_FrameTraceLines(-1, -1, frame) != 0)
            G_Rectangle(dc, frame.x1, frame.y1 - 111355, 157480, 157480, 45000);
    }
    writeLayerBits(saved);
    G_SetDrawMode(dc, viewBits | printBits | 4);
    auto broken = [] { return shared::IsF10Down(); };
    if (!drawLayersInOrder(dc, viewBits, sw)) return false;
    // Node look-ups of these passes use the layout view; the view in use before is put back.
    if (sw.nodes) {
        const int32_t previous = N_SetNodeView(1);
        N_DrawAllNodes(dc, 1);
        N_SetNodeView(previous);
    }
    if (sw.ratsnest) {
        if (!mono) G_SetColor(dc, 66);
        const int32_t map = DB_NetMap();
        int32_t pos = OM_GetFirst(map);
        const int32_t previous = N_SetNodeView(1);
        for (int32_t net; (net = OM_SearchMask(map, pos, 1, 1)) > 0;) {
            if (broken()) {
                N_SetNodeView(previous);
                return false;
            }
            N_DrawNetRatsnest(dc, net, 0, 1);
        }
        N_SetNodeView(previous);
    }
    // The board's notes and dimensions over the layout.
    const std::pair<bool, int32_t> symbols[] = {{sw.notes, -200 - DB_CurHier()},
                                                {sw.dimensions, -300 - DB_CurHier()}};
    for (const auto& [on, id] : symbols)
        if (on && S_Symbol(id) != 0) {
            S_SetCompLocation(0, 0, 0, 0);
            S_DrawSymbol(dc, id, -1, -1);
        }
    return true;
}

// Kernel table 18: the project has unsaved changes.
void markProjectChanged() {
    const int32_t one = 1;
    if (uint8_t* t = E_SysTable(18)) E_MemCopy(t, &one, 4);
}

}  // namespace

bool DrawThermalView(int32_t dc, int mode, int32_t viewBits, int32_t printBits,
                     const BoardSwitches& switches) {
    // The maps are filled areas.
    G_SetStyle(dc, 16);
    G_SetDrawMode(dc, viewBits | printBits | 4);
    switch (mode) {
        case 1:
            thm::THM_A_DisplayBoard(dc);
            break;
        case 2:
            thm::THM_A_DisplayComponents(dc);
            break;
        case 3:
            thm::THM_A_DisplayBoardComponents(dc);
            break;
        default:
            break;
    }
    // The layout over the map, the isotherms and the labels over the layout. F10 stops the layout only: the
    // result is still shown over what was drawn.
    const bool complete = drawBoardLayout(dc, viewBits, printBits, switches);
    if (mode == 4) {
        G_SetDrawMode(dc, viewBits | printBits | 4);
        G_SetColor(dc, (switches.page || (viewBits & 8)) ? 0 : 223);
        thm::THM_A_DisplayIsotherms(dc);
        DrawTempLabels(dc, viewBits | printBits, switches.labelInWork);
        G_SetDrawMode(dc, viewBits | printBits);
        G_SetStyle(dc, 16);
    }
    return complete;
}

THMMAIN::THMMAIN(shared::ModuleContext& ctx, ThermalModuleState& st)
    : shared::ModuleWindow(ctx, QStringLiteral("THMMAIN"), QStringLiteral("O2KTHERM")), st_(st) {}

THMMAIN::~THMMAIN() = default;

void THMMAIN::createControls() {
    atvTherm = &NewCommandBar(shared::Msg(ctx_, "Oxlen 2000 - Thermal Analyzer", "3944"), 900, 640,
                              QStringLiteral("atvTherm"));
    forms::Band& menu = atvTherm->addBand(QStringLiteral("MenuBar"), BandKind::MenuBar);
    shared::BarBuilder builder(*atvTherm);
    // Every localised text of the bars is remembered with its key, so that a new language can relabel them.
    QHash<QString, TextSource> sources;
    auto msg = [&](const char* english, const char* number) {
        const QString text = shared::Msg(ctx_, english, number);
        sources.insert(text, TextSource{english, number});
        return text;
    };
    forms::Band& file = builder.popup("SB_File");
    forms::Band& edit = builder.popup("SB_Edit");
    forms::Band& analysis = builder.popup("SB_Analysis");
    forms::Band& viewMenu = builder.popup("SB_View");
    builder.add(menu, "M_File", ToolKind::Button, msg("&File", "99300"), &file);
    builder.add(menu, "M_Edit", ToolKind::Button, msg("&Edit", "99301"), &edit);
    builder.add(menu, "M_Analysis", ToolKind::Button, msg("&Analysis", "3901"), &analysis);
    builder.add(menu, "M_View", ToolKind::Button, msg("&View", "99304"), &viewMenu);
    forms::Band& help = builder.popup("SB_Help");
    builder.add(menu, "M_Help", ToolKind::Button, msg("&Help", "9944"), &help);
    builder.add(help, "mnuHelpTopics", ToolKind::Button, msg("&Help Topics", "10334"));
    builder.add(file, "M_Print", ToolKind::Button, msg("&Print...", "99307"));
    builder.add(file, "M_Scopy", ToolKind::Button, msg("Copy Screen to Clipboard", "99492"))
        .setBeginGroup(true);
    builder.add(file, "M_BScopy", ToolKind::Button, msg("Copy Block to Clipboard", "14388"));
    builder.add(file, "M_Exit", ToolKind::Button, msg("E&xit", "99309")).setBeginGroup(true);
    // The function menu: one entry, the profile row the window uses.
    builder.add(edit, "M_FSI1", ToolKind::Button, msg("&Components", "9922"));
    forms::Band& calibrate = builder.popup("SB_CalRuler");
    builder.add(edit, "mnuCalibrateRuler", ToolKind::Button, msg("Calibrate Ruler", "991493"), &calibrate);
    builder.add(calibrate, "mnuCalRulerType0", ToolKind::Toggle, msg("Auto", "11264"));
    builder.add(calibrate, "mnuCalRulerType1", ToolKind::Toggle, msg("Fixed", "99696"));
    builder.add(calibrate, "mnuCalRulerType2", ToolKind::Toggle, msg("Grid", "99728"));
    builder.add(calibrate, "mnuCalRulerType3", ToolKind::Toggle, msg("Custom...", "991494"));
    builder.add(edit, "M_PlayerTop", ToolKind::Toggle, msg("Active Layer On &Top", "99178"))
        .setBeginGroup(true);
    builder.add(edit, "M_LayerSq", ToolKind::Toggle, msg("&Stacked Layers", "9982"));
    builder.add(edit, "M_Coords", ToolKind::Button, msg("X/Y Coords:", "991417")).setBeginGroup(true);
    builder.add(edit, "M_XYMeasure0", ToolKind::Toggle, msg("&Centre", "9916"));
    builder.add(edit, "M_XYMeasure1", ToolKind::Toggle, msg("&Board Datum", "9913"));
    builder.add(edit, "M_XYMeasure2", ToolKind::Toggle, msg("&RefPoint", "9969"));
    builder.add(analysis, "mnuThmSettings", ToolKind::Button, msg("Settings...", "3904"));
    builder.add(analysis, "mnuRunThmAnalysis", ToolKind::Button, msg("Run Thermal Analysis", "3903"));
    // View: palette, toolbars, units, layout, results, then the window's own switches.
    builder.add(viewMenu, "M_Copal", ToolKind::Toggle, msg("Color &Palette", "3928"));
    forms::Band& toolbars = builder.popup("SB_Toolbars");
    builder.add(viewMenu, "M_Toolbars", ToolKind::Button, msg("Toolbars", "991253"), &toolbars);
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
    builder.add(tools, "FT_Run", ToolKind::Button, msg("Run", "3915"));
    // The display modes, in the order of the view menu's entries (kDisplayButtons).
    const std::tuple<const char*, const char*, const char*, const char*, const char*> modes[] = {
        {"ATB_AsDesigned", "Designed", "39149", "View As Designed", "39150"},
        {"ATB_ColoredBoard", "Colored Board", "3930", "View As Colored Board", "39151"},
        {"ATB_ColoredComponent", "Colored Components", "3932", "View As Colored Components", "39152"},
        {"ATB_ColoredBoardComponents", "Colored Board and Components", "39153",
         "View As Colored Board and Components", "39154"},
        {"ATB_Isotherms", "Isotherms", "3953", "View Isotherms", "39155"}};
    for (const auto& [name, tip, tipKey, description, descriptionKey] : modes) {
        forms::Tool& t = builder.add(tools, name, ToolKind::Toggle, msg(tip, tipKey));
        t.setDescription(msg(description, descriptionKey));
        if (QLatin1String(name) == u"ATB_AsDesigned") t.setBeginGroup(true);
    }
    static const shared::LetterIconSpec modeIcons[] = {{"ATB_AsDesigned", "D", 0x008080},
                                                       {"ATB_ColoredBoard", "B", 0x0000FF},
                                                       {"ATB_ColoredComponent", "C", 0x0000FF},
                                                       {"ATB_ColoredBoardComponents", "BC", 0x0000FF},
                                                       {"ATB_Isotherms", "I", 0x008000}};
    shared::SetLetterIcons(*atvTherm, modeIcons);
    texts(builder.add(tools, "ATB_ColoredBoardPal", ToolKind::Toggle, msg("Color Palette Legend", "43243")),
          msg("Color Palette Legend", "43243"), msg("View Color Palette Legend", "43244"));
    forms::Band& scale = atvTherm->addBand(QStringLiteral("B_Temparatures"), BandKind::ToolBar);
    scale.setDockState(forms::Top);
    scale.setDockLine(3);

    RememberBarTexts(sources);

    CreateClient(qRgb(0, 0, 0));
    view.redraw = [this] {
        FullRepaint = true;
        ViewPicture->Refresh();
    };
    view.showZoomText = [this](const QString& t) {
        if (forms::Tool* z = atvTherm->findTool(QStringLiteral("ATB_ZoomValue"))) {
            z->setText(t);
            if (z->combo() && z->combo()->lineEdit()) z->combo()->lineEdit()->setCursorPosition(0);
        }
    };

    // Widths in twips: room for the state picture and for "Esc".
    staMessage->addPanel(QStringLiteral("BUSY")).setWidth(300);
    staMessage->addPanel(QStringLiteral("ESC")).setWidth(900);
    staMessage->addPanel(QStringLiteral("MSG")).setSpring(true);
    // A long message is cut at the window's edge; it does not widen the window.
    staMessage->panel(QStringLiteral("MSG"))->label()->setMinimumWidth(1);
    staMessage->addPanel(QStringLiteral("POS"));
    staMessage->addPanel(QStringLiteral("UNIT"));
    F_Short = new QLineEdit(staMessage);
    F_Short->setObjectName(QStringLiteral("F_Short"));
    F_Short->setFixedWidth(36);
    staMessage->layout()->addWidget(F_Short);
}

void THMMAIN::RememberBarTexts(const QHash<QString, TextSource>& sources) {
    barTexts_.clear();
    auto remember = [&](const QString& band, const QString& tool, int field, const QString& text) {
        const auto it = sources.constFind(text);
        if (!text.isEmpty() && it != sources.constEnd()) barTexts_.push_back({band, tool, field, *it});
    };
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

void THMMAIN::SetToolbarTexts() {
    for (const BarText& b : barTexts_) {
        forms::Band* band = atvTherm->band(b.band);
        if (!band) continue;
        const QString text = shared::Msg(ctx_, b.source.english, b.source.key);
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
    atvTherm->recalcLayout();
    atvTherm->refresh();
}

void THMMAIN::connectHandlers() {
    // Tab reaches the view through the event filter.
    ConnectViewAndBar(false);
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
            [this](forms::DataObject& d, int& effect, int, int, float, float) { ViewDragDrop(d, effect); });
    ViewPicture->installEventFilter(this);
}

bool THMMAIN::eventFilter(QObject* watched, QEvent* event) {
    // A new size loses the picture: the next paint draws it all again, fitted while the user has not
    // zoomed or scrolled.
    // Tab belongs to the view (it swaps the views), not to the focus chain.
    if (watched == ViewPicture && event->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
            int code = 9, shift = (k->modifiers() & Qt::ShiftModifier) ? 1 : 0;
            ViewKeyDown(code, shift);
            return true;
        }
    }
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
    if (event->type() == QEvent::WindowStateChange && isMinimized() && ActiveToolOperation != 0)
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
    PlaceInfoBox();
    ZoomAll();
    AlternateView = {view.ViewZoom, view.ViewOriginX, view.ViewOriginY};
    ViewPicture->setFocus();
    shared::PublishModuleState(ctx_, -1, 0);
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
    Q_UNUSED(mode);
    // A label that hangs on the pointer is finished or cancelled first.
    if (ActiveToolOperation != 0) Cancel = 1;
}

void THMMAIN::Form_Unload(int& Cancel) {
    Q_UNUSED(Cancel);
    if (!StartFailed) {
        shr::SettingsService& s = ctx_.settings();
        SaveWindow();
        shared::SaveBarLayout(ctx_, *atvTherm);
        s.WriteSetting(QStringLiteral("THERMAL"), QStringLiteral("ZOOM"), QString::number(view.ZoomFactor));
        s.WriteSetting(QStringLiteral("THERMAL"), QStringLiteral("RULER_TYPE"),
                       QString::number(std::abs(RulerType)));
        s.WriteSetting(QStringLiteral("THERMAL_CUSTOM"), QStringLiteral("RULER_TYPE"),
                       QString::number(std::abs(CustomRulerStep)));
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
    const QStringList sys =
        s.ReadSetting(QStringLiteral("SYSTEM"), QStringLiteral("UNIT"), QStringLiteral("0,0")).split(u',');
    const QStringList own =
        s.ReadSetting(QStringLiteral("THERMAL"), QStringLiteral("UNIT"), QStringLiteral("0,0")).split(u',');
    st_.LengthUnit = own.value(0).trimmed().toInt();
    st_.TemperatureUnit = own.value(1).trimmed().toInt();
    // The system unit gives the length unit only; the temperature unit stays the user's.
    if (sys.value(0).trimmed().toDouble() == 1) st_.LengthUnit = sys.value(1).trimmed().toInt();
    st_.LengthUnit = st_.LengthUnit == 0 ? 0 : 1;
    st_.TemperatureUnit = st_.TemperatureUnit == 0 ? 0 : 1;
    viewSetting_ = s.ReadSetting(QStringLiteral("THERMAL"), QStringLiteral("VIEW"),
                                 QStringLiteral("1,0,0,0,0,1,0,0,0,0"));
    const QStringList v = viewSetting_.split(u',');
    viewOptionBits_ = 4;
    if (v.value(1).toDouble() == 0) viewOptionBits_ |= 32;   // not true size
    if (v.value(2).toDouble() != 0) viewOptionBits_ |= 128;  // pad frames
    if (v.value(7).toDouble() != 0) viewOptionBits_ |= 1;    // mirror
    ShowCopper = v.value(5).toDouble() != 0;
    ShowNotes = v.value(6).toDouble() != 0;
    if (v.value(9).toDouble() != 0) viewOptionBits_ |= 8;  // monochrome
    ShowRulers = v.value(0).toDouble() != 0;
    ShowNodes = int(std::lround(v.value(3).toDouble())) != 0 ? 1 : 0;
    ShowRatsnest = int(std::lround(v.value(4).toDouble())) != 0 ? 1 : 0;
    ShowDimensions = v.value(8).toDouble() != 0;
}

void THMMAIN::WriteViewSettings() {
    shr::SettingsService& s = ctx_.settings();
    s.WriteSetting(QStringLiteral("THERMAL"), QStringLiteral("UNIT"),
                   QStringLiteral("%1,%2").arg(std::abs(st_.LengthUnit)).arg(std::abs(st_.TemperatureUnit)));
    s.WriteSetting(QStringLiteral("THERMAL"), QStringLiteral("VIEW"), viewSetting_);
}

// ---- commands ---------------------------------------------------------------------------------------------

void THMMAIN::AP_ExeCmd(const QString& sCommand) {
    if (sCommand.isEmpty()) return;
    const QStringList f = sCommand.split(u',');
    if (f.size() < 2 || (f[0] != u"O2KTHERM" && f[0] != u"All")) return;
    const QString verb = f[1];
    if (verb == u"RD") {
        RequestRedraw();
    } else if (WindowStateCommand(verb)) {
        // the window state changed
    } else if (verb == u"UP") {
        thm::THM_A_DeleteDataBase();
        hasResult_ = false;
        const QByteArray ini = compat::toAnsi(ctx_.settings().GetFileName());
        if (thm::THM_A_Oxlen_LoadDataBase(std::string_view(ini.constData(), size_t(ini.size()))) == 0) {
            // The user learns why before the window goes.
            st_.EngineErrorCode = thm::THM_A_ErrorCode();
            st_.EngineErrorFunc = thm::THM_A_ErrorFunc();
            ShowThermalError(ctx_, st_, st_.EngineErrorCode + 10000, QString());
            ShutDown();
            return;
        }
        // The engine keeps its analysis parameters across the new board: the settings of this session stay.
        // The engine's result went with its board: only the design can be shown.
        SetDisplayMode(0);
        // After an undo only the engine's board and the picture are renewed.
        if (f.value(2) != u"UNDO") {
            // The labels of the old result go with it; positions count from the centre again.
            if (DeleteTemperatureLabels() > 0) markProjectChanged();
            CoordOrigin = 0;
            st_.CurrentFunctionName.clear();
            ReadStepTables();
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
        view.CentreOn(int32_t(std::lround(f.value(2).toDouble())),
                      int32_t(std::lround(f.value(3).toDouble())));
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

void THMMAIN::ToolClick(forms::Tool* tool) {
    if (!tool) return;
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
        st_.CurrentFunctionName = tool->caption();
        if (RunThermalAnalysis(ctx_, st_, *this)) {
            hasResult_ = true;
            // The read-out takes the message line over from the progress texts.
            ShowStatusMessage(TemperatureReadOut(lastX_, lastY_));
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
        view.LastPointY = -view.ViewOriginY;
        ZoomByFactor(n == u"M_ZoomIn" || n == u"ATB_ZoomUp" ? 0 : 1);
        ViewPicture->setFocus();
    } else if (n == u"M_ZoomAll") {
        ZoomAll();
    } else if (n == u"ATB_BlockZoom") {
        tool->setChecked(true);
        BoxZoomPending = true;
        ShowStatusMessage(shared::Msg(ctx_, "Select Box Zoom Area", "991172"));
    } else if (n == u"M_BScopy") {
        BoxCopyPending = true;
        ShowStatusMessage(shared::Msg(ctx_, "Select Box Copy Area", "991171"));
    } else if (n == u"M_Scopy") {
        G_CopyToClipBoard(ViewDC);
    } else if (n == u"ATB_Redraw") {
        ApplyZoomMode();
    } else if (n == u"ATB_Current" || n == u"ATB_Center" || n == u"ATB_Board" || n == u"ATB_Component") {
        ATB_ZoomModeValueClick(n == u"ATB_Current" ? 0 : n == u"ATB_Center" ? 1 : n == u"ATB_Board" ? 2 : 3);
    } else if (n == u"ATB_Grid1" || n == u"ATB_Grid2" || n == u"ATB_Grid3") {
        GridMode = n == u"ATB_Grid2" ? 1 : n == u"ATB_Grid1" ? 2 : 3;
        G_SetGridMode(ViewDC, GridMode);
        atvTherm->findTool(QStringLiteral("ATB_Grid"))
            ->setPicture(shared::LetterIcon(GridMode == 1   ? QStringLiteral(":")
                                            : GridMode == 2 ? QStringLiteral("#")
                                                            : QStringLiteral("+"),
                                            0x800000),
                         shared::kLetterIconMask);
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
        CheckFunctionTool(tool->id() - 3000);
        SelectFunctionTool(tool->id() - 3000);
    } else if (tool->id() >= 4000 && tool->id() <= 4010 &&
               (&tool->band() == atvTherm->band(QStringLiteral("OptionTools")) ||
                &tool->band() == atvTherm->band(QStringLiteral("SB_OptionToolsProp")))) {
        const int j = tool->id() - 4000;
        // The band's tool holds the option's state, also when the pop-up entry was clicked.
        if (forms::Tool* option = Menus.optionTools[size_t(j)]) option->setChecked(tool->checked());
        ApplyOptionToolState(j);
    } else if (n == u"M_Ruler" || n == u"ATB_Ruler") {
        SetRulersShown(!ShowRulers);
    } else if (n == u"ATB_Grid") {
        SetGridShown(!ShowGrid);
    } else if (n == u"ATB_Snap") {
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
        for (int m = 0; m < 5; ++m)
            if (n == QLatin1String(kDisplayTools[m]) || n == QLatin1String(kDisplayButtons[m]))
                SetDisplayMode(m);
    }
}

void THMMAIN::UpdateChecks() {
    for (int m = 0; m < 5; ++m)
        if (forms::Tool* t = atvTherm->findTool(QLatin1String(kDisplayTools[m]))) {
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
    atvTherm->findTool(QStringLiteral("M_Centigrade"))->setChecked(st_.TemperatureUnit != 0);
    atvTherm->findTool(QStringLiteral("M_Fahrenheit"))->setChecked(st_.TemperatureUnit == 0);
    atvTherm->findTool(QStringLiteral("M_Inches"))->setChecked(st_.LengthUnit == 0);
    atvTherm->findTool(QStringLiteral("M_Mm"))->setChecked(st_.LengthUnit != 0);
    atvTherm->findTool(QStringLiteral("ATB_Monochrome"))->setChecked(Monochrome());
    for (int k = 0; k < 3; ++k)
        atvTherm->findTool(QStringLiteral("M_XYMeasure%1").arg(k))->setChecked(CoordOrigin == k);
    for (const auto& [menu, tool, on] : {std::tuple{"M_Nodes", "ATB_Nodes", ShowNodes != 0},
                                         std::tuple{"M_Ratsnest", "ATB_Ratsnets", ShowRatsnest != 0},
                                         std::tuple{"M_Dims", "ATB_Dimension", ShowDimensions}}) {
        atvTherm->findTool(QLatin1String(menu))->setChecked(on);
        atvTherm->findTool(QLatin1String(tool))->setChecked(on);
    }
    for (const auto& [menu, tool, on] :
         {std::tuple{"M_TrueSize", "ATB_TrueSize", (viewOptionBits_ & 32) == 0},
          std::tuple{"M_PadFrame", "ATB_PadFrames", (viewOptionBits_ & 128) != 0},
          std::tuple{"M_Mirror", "ATB_Mirror", (viewOptionBits_ & 1) != 0},
          std::tuple{"M_Copper", "ATB_ViewCopper", ShowCopper}, std::tuple{"M_Notes", "ATB_Notes", ShowNotes},
          std::tuple{"M_Tooltip", "ATB_ToolTip", ShowToolTips}}) {
        atvTherm->findTool(QLatin1String(menu))->setChecked(on);
        atvTherm->findTool(QLatin1String(tool))->setChecked(on);
    }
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
    staMessage->panel(QStringLiteral("UNIT"))
        ->setText(QStringLiteral(" %1 / %2").arg(UnitSuffix(st_.LengthUnit), UnitText()));
}

void THMMAIN::SetDisplayMode(int mode) {
    if (mode < 0 || mode > 4 || (mode != 0 && !hasResult_)) return;
    const bool changed = st_.DisplayMode != mode;
    st_.DisplayMode = mode;
    UpdateChecks();
    if (changed && mode >= 1 && mode <= 3) DrawColorScale();
    RequestRedraw();
}

void THMMAIN::SetTemperatureUnit(int unit) {
    if (st_.TemperatureUnit == unit) return;
    st_.TemperatureUnit = unit;
    UpdateChecks();
    DrawColorScale();
    if (hasResult_) UpdateTempLabels(st_.TemperatureUnit);
    RequestRedraw();
}

void THMMAIN::SetLengthUnit(int unit) {
    if (st_.LengthUnit == unit) return;
    st_.LengthUnit = unit;
    UpdateChecks();
    FillZoomList();
    FillGridSnapLists();
    UpdatePositionPanel(lastX_, lastY_);
    if (ShowRulers) RequestRedraw();
}

// ---- ThermalWindowHost
// --------------------------------------------------------------------------------------

void THMMAIN::ShowStatusMessage(const QString& text) {
    EditStatusLine(text);
}

void THMMAIN::SelectFunctionTool(int tool) {
    if (tool < 0 || tool > 10) return;
    // Every tool but the select tool has a help topic.
    if (tool != 9) shared::ShowContextHelp(ctx_, 11, CurrentMenuRow, tool + 1, 0);
    ShowStatusMessage(Menus.SetOptionToolsMenu(tool, true));
    st_.CurrentFunctionName = Menus.sets[size_t(CurrentMenuRow)].Tools[size_t(tool)].ToolName;
    if (tool >= 2 && tool <= 5) {
        ThermalSettingsCommand(ctx_, st_, *this, tool - 2, false);
        CheckFunctionTool(9);
    } else if (tool == 7) {
        if (RunThermalAnalysis(ctx_, st_, *this)) {
            hasResult_ = true;
            ShowStatusMessage(TemperatureReadOut(lastX_, lastY_));
        }
        UpdateChecks();
        CheckFunctionTool(9);
    }
    ViewPicture->setFocus();
}

void THMMAIN::CheckFunctionTool(int tool) {
    for (const char* name : {"FunctionTools", "SB_FunctionToolsProp"}) {
        forms::Band* band = atvTherm->band(QLatin1String(name));
        if (!band) continue;
        for (int i = 0; i < band->toolCount(); ++i) band->toolAt(i)->setChecked(i == tool);
    }
}

bool THMMAIN::ReadToolProfile() {
    QString folder = shared::KernelString(QStringLiteral("LANGUAGEPATH"));
    if (folder.trimmed().isEmpty())
        folder = compat::paths::join(ctx_.platform().programFolder(), QStringLiteral("COUNTRY/English"));
    folder = compat::paths::resolvePathNoCase(compat::paths::fromStored(folder.trimmed()));
    QString path = compat::paths::findNoCase(folder, QStringLiteral("THMFSI.MEN"));
    if (path.isEmpty()) path = compat::paths::join(folder, QStringLiteral("THMFSI.MEN"));
    QStringList lines;
    QByteArray bytes;
    QString reason;
    // The profile is a small text file; anything bigger, a FIFO or a device is not one.
    int longLine = 0;
    if (compat::ReadTextFileBounded(path, 1 << 20, bytes, longLine, &reason))
        for (const QByteArray& raw : bytes.split('\n')) lines << compat::fromAnsi(raw).trimmed();
    reason = compat::TextReadError(reason, longLine);
    if (!lines.isEmpty() && shared::ParseMenuProfile(lines, Menus.sets, reason)) return true;
    qWarning("%s: %s", qPrintable(path), qPrintable(reason));
    return false;
}

void THMMAIN::BuildFunctionToolMenu() {
    Menus.functionBand = atvTherm->band(QStringLiteral("FunctionTools"));
    Menus.functionPopup = atvTherm->band(QStringLiteral("SB_FunctionToolsProp"));
    Menus.optionBand = atvTherm->band(QStringLiteral("OptionTools"));
    Menus.optionPopup = atvTherm->band(QStringLiteral("SB_OptionToolsProp"));
    Menus.shortcutText = shared::Msg(ctx_, " (Shortcut: *", "99116");
    Menus.functionStrip = QImage(
        compat::paths::join(ctx_.platform().programFolder(), QStringLiteral("pictures/THMFSI_P_FSI.png")));
    Menus.BuildFunctionToolMenu(CurrentMenuRow);
    // This window's panels are named by the row's title (the profile's fifth field); its sixth is the
    // prompt.
    const QString caption = Menus.sets[size_t(CurrentMenuRow)].SetName.toUpper() + QStringLiteral(" TOOLS");
    Menus.functionBand->setCaption(caption);
    Menus.functionPopup->setCaption(caption);
    // The option tools' band stays out of the way until View, Toolbars, Option Tools shows it.
    Menus.optionBand->setVisible(ShowOptionToolsBand);
    atvTherm->recalcLayout();
    atvTherm->refresh();
}

void THMMAIN::M_FSI_Click(int index) {
    Q_UNUSED(index);
    BuildFunctionToolMenu();
    QString caption;
    if (forms::Tool* t = atvTherm->findTool(QStringLiteral("M_FSI%1").arg(CurrentMenuRow)))
        caption = t->caption();
    const int amp = caption.indexOf(u'&');
    if (amp >= 0) caption.remove(amp, 1);
    st_.CurrentFunctionName = caption;
    ShowStatusMessage(Menus.sets[size_t(CurrentMenuRow)].SetTitle);
}

void THMMAIN::ApplyOptionToolState(int j) {
    forms::Tool* option = Menus.optionTools[size_t(j)];
    if (!option) return;
    if (option->checked()) {
        // A running operation takes the option at once (0 turns a label, 10 cancels); without one the
        // cancel option has nothing to do.
        if (ActiveToolOperation != 0)
            PointerReplay();
        else if (j == 10)
            option->setChecked(false);
    }
    shared::FunctionSetRec& set = Menus.sets[size_t(CurrentMenuRow)];
    shared::FunctionToolRec& function = set.Tools[size_t(std::clamp(set.ActiveTool, 0, 10))];
    // The options of one group exclude one another.
    if (option->checked())
        for (shared::OptionToolRec& o : function.Options)
            if (o.Group == option->groupNumber()) o.Pressed = 0;
    function.Options[size_t(j)].Pressed = option->checked() ? -1 : 0;
    ViewPicture->setFocus();
}

// Option 10, pressed by program, cancels the running operation; true when it did.
bool THMMAIN::CancelOptionPressed() {
    forms::Tool* cancel = Menus.optionTools[10];
    if (!cancel || !cancel->checked()) return false;
    Menus.SetOSTValue(10, false);
    EndPointerOperation(true);
    return true;
}

void THMMAIN::F_Short_Change() {
    const QString text = F_Short->text();
    if (!text.startsWith(u'+')) return;
    // The text read as a number: the digits after the sign.
    int value = 0;
    for (int i = 1; i < text.size() && text[i].isDigit() && value < 100000; ++i)
        value = value * 10 + text[i].digitValue();
    M_FSI_Click(value);
}

void THMMAIN::EnableFunctionTools(bool on) {
    for (const char* name : {"FunctionTools", "SB_FunctionToolsProp"})
        if (forms::Band* band = atvTherm->band(QLatin1String(name)))
            for (int i = 0; i < band->toolCount(); ++i) band->toolAt(i)->setEnabled(on);
    // The analysis menu goes with them: a run under a label that follows the pointer would lose it.
    for (const char* name : {"M_File", "M_Edit", "M_Analysis"})
        if (forms::Tool* t = atvTherm->findTool(QLatin1String(name))) t->setEnabled(on);
}

void THMMAIN::ShowIsothermDisplay() {
    hasResult_ = true;
    st_.DisplayMode = 4;
    UpdateChecks();
}

void THMMAIN::SetBusyPointer(bool busy) {
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
}

QString THMMAIN::UnitText() const {
    return shared::Msg(ctx_, "\u00B0", "991511") + (st_.TemperatureUnit != 0 ? u'C' : u'F');
}

void THMMAIN::DrawColorScale() {
    forms::Band* band = atvTherm->band(QStringLiteral("B_Temparatures"));
    if (!band) return;
    band->clearTools();
    for (int k = 0; k <= 16; ++k)
        band->addTool(5000 + k, QStringLiteral("Temparature%1").arg(k), ToolKind::Button);
    const double width = thm::THM_A_ColorTempGrid() / 50.0;
    double lowest = thm::THM_A_ColorTempMin() / 50.0;
    const QString unit = UnitText();
    const QSize cell(57, 17);
    auto framed = [&](QRgb back) {
        QImage img(cell, QImage::Format_RGB32);
        img.fill(back);
        QPainter p(&img);
        p.setPen(Qt::black);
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
        const double value = st_.TemperatureUnit == 1 ? lowest : lowest / (5.0 / 9.0) + 32;
        const int32_t colour = st_.ColorTable[size_t(i)];
        const int32_t textColour = colour == 0x808080 ? 0xFFFFFF : 0xFFFFFF - colour;
        lowest += width;
        QImage img = framed(toQRgb(colour));
        QPainter p(&img);
        p.setFont(font());
        p.setPen(QColor(toQRgb(textColour)));
        const QString text = bandText(value, true);
        p.drawText(img.rect(), Qt::AlignCenter, text);
        p.end();
        forms::Tool* t = band->toolAt(16 - i);
        t->setPicture(img, qRgb(1, 2, 3));
        t->setDescription(shared::Msg(ctx_, "Temparature color for ", "39137") + text + unit);
        t->setToolTip(t->description());
    }
    atvTherm->recalcLayout();
    // The cells are read, not recognised: shown at their own size.
    if (QToolBar* bar = band->toolBar()) bar->setIconSize(cell);
    atvTherm->refresh();
}

// ---- view
// ---------------------------------------------------------------------------------------------------

void THMMAIN::RequestRedraw() {
    FullRepaint = true;
    ViewPicture->Refresh();
}

void THMMAIN::ZoomAll() {
    fitPending_ = true;
    FitBoard();
    view.UpdateZoomValueText();
    RequestRedraw();
}

void THMMAIN::FitBoard() {
    KRect frame{};
    if (T_FrameTraceLines(-1, 63, frame) <= 0) return;
    // The legend is part of what is shown while it is on.
    if (LegendShown && hasResult_ && st_.DisplayMode >= 1 && st_.DisplayMode <= 3) {
        DrawTemperatureLegend(0);  // measures LegendFrame
        frame = {std::min(frame.x1, LegendFrame.x1), std::min(frame.y1, LegendFrame.y1),
                 std::max(frame.x2, LegendFrame.x2), std::max(frame.y2, LegendFrame.y2)};
    }
    if (frame.x2 - frame.x1 <= 0 || frame.y2 - frame.y1 <= 0) return;
    view.FitToFrame(frame, ShowRulers);
}

// A mirrored view (view bit 1) shows the board flipped about the vertical through its centre.
void THMMAIN::PixelToDesign(double px, double py, int32_t& x, int32_t& y) const {
    view.PixelToDesign(px, py, x, y);
    if (viewOptionBits_ & 1) x = int32_t(std::clamp(2.0 * view.ViewOriginX - x, -2147483648.0, 2147483647.0));
}

void THMMAIN::DesignToPixel(int32_t x, int32_t y, double& px, double& py) const {
    view.DesignToPixel(x, y, px, py);
    if (viewOptionBits_ & 1) px = view.pictureWidth() - px;
}

void THMMAIN::ViewPicture_Paint() {
    const BusySign busy(*this);
    shared::PublishModuleState(ctx_, -1, ActiveToolOperation);
    if (!FullRepaint || RedrawBusy || ViewDC == 0) return;
    RedrawBusy = true;
    FullRepaint = false;
    ++paintCount;
    FitViewToDrawingArea();
    ShowStatusMessage(shared::Msg(ctx_, "Redraw in progress....", "991097"));
    ViewPicture->clear(ViewPicture->BackColor());
    G_OpenDC(ViewDC, view.mapping(viewOptionBits_), 1);
    if (G_GetThickPens(ViewDC) > 32) G_FreeThickPen(ViewDC, 0, 0);
    // Exclusive figures (ruler bands, grid) are drawn against the view's own background.
    G_ChangeBackgroundColor(ViewDC, Monochrome() ? 15 : 95);
    G_CreateShadowBitmap(ViewDC);
    const int mode = hasResult_ ? st_.DisplayMode : 0;
    const bool complete = DrawThermalView(ViewDC, mode, viewOptionBits_, 0, boardSwitches());
    if (LegendShown && mode >= 1 && mode <= 3) {
        G_SetDrawMode(ViewDC, viewOptionBits_ | 4);
        DrawTemperatureLegend(ViewDC);
    }
    if (ShowGrid) DrawGridAndReport();
    DrawShownMarks();
    if (!complete) {
        ShowStatusMessage(shared::Msg(ctx_, " Redraw Cancelled <F10>", "991096"));
        ctx_.ui().beep();
    } else if (GridAdjusted) {
        ShowStatusMessage(shared::Msg(
            ctx_, "Selected grid cannot be displayed in current precision. Grid adjusted", "991455"));
    } else {
        ShowStatusMessage(QString());
    }
    // The pointer's positions count again now that the view has been drawn for its size, also when F10
    // broke the drawing.
    IgnorePointer = false;
    RedrawBusy = false;
    if (ShowRulers) DrawRulers();
    G_CloseDC(ViewDC, 1);
}

void THMMAIN::FitViewToDrawingArea() {
    // A view wider than the drawing area is zoomed in to fit it, and its centre pulled back inside.
    view.LimitZoomToDrawingArea();
    const double dx = view.pictureWidth() / 2.0 * view.ViewZoom;
    const double dy = view.pictureHeight() / 2.0 * view.ViewZoom;
    const double area = shared::kDrawingArea;
    double cx = view.ViewOriginX, cy = view.ViewOriginY;
    if (cx + dx > area) cx = area - dx;
    if (cy + dy > area) cy = area - dy;
    if (cx - dx < -area) cx = -area + dx;
    if (cy - dy < -area) cy = -area + dy;
    view.ViewOriginX = int32_t(std::lround(cx));
    view.ViewOriginY = int32_t(std::lround(cy));
}

int32_t THMMAIN::SnapValue(int32_t value, int32_t step) {
    if (step <= 0) return value;
    // Half a step towards the sign, rounded (halves to even), then the whole steps in it: for an odd step the
    // rounding of the half can tip the result one step further.
    const double half = value > 0 ? step / 2.0 : value < 0 ? -step / 2.0 : 0.0;
    const double steps = std::trunc(std::nearbyint(value + half) / step);
    return int32_t(std::clamp<double>(steps * step, INT32_MIN, INT32_MAX));
}

bool THMMAIN::SnapPoint(int32_t& x, int32_t& y) {
    if (SnapSuspended) return false;
    x = SnapValue(x, SnapStep());
    y = SnapValue(y, SnapStep());
    if (x == lastSnapX_ && y == lastSnapY_) return true;
    lastSnapX_ = x;
    lastSnapY_ = y;
    return false;
}

void THMMAIN::DrawGridAndReport() {
    const int32_t drawn =
        shared::DrawViewGrid(ViewDC, view.pictureWidth(), view.pictureHeight(), GridStep(), viewOptionBits_);
    if (!ShowGrid) return;
    GridAdjusted = drawn != GridStep();
    if (GridAdjusted) ctx_.ui().beep();
    // The box shows the grid that is on the screen.
    if (forms::Tool* box = atvTherm->findTool(QStringLiteral("ATB_GridValue")))
        box->setText(shared::LengthText(drawn, st_.LengthUnit));
}

void THMMAIN::DrawRulers() {
    shared::RulerSettings r;
    r.displayUnit = st_.LengthUnit;
    r.rulerType = RulerType;
    r.monochrome = Monochrome() ? 1 : 0;
    r.printPreviewOpen = previewOpen_;
    KRect board{};
    T_FrameTraceLines(-1, 63, board);
    r.formatDatum = {board.x1, board.y1};
    r.referencePoint = {MarkRecords[3].X, MarkRecords[3].Y};
    r.gridSpacing = GridStep();
    r.customStep = CustomRulerStep;
    r.viewWidth = ViewPicture->width();
    r.viewHeight = ViewPicture->height();
    // Counted from the chosen origin: the design origin, the board datum or the reference point.
    shared::DrawRulerByType(ViewDC, viewOptionBits_ | 4, view.ViewZoom, CoordOrigin, r);
}

void THMMAIN::SetRulersShown(bool on) {
    ShowRulers = on;
    QStringList v = viewSetting_.split(u',');
    while (v.size() < 10) v << QStringLiteral("0");
    v[0] = on ? QStringLiteral("1") : QStringLiteral("0");
    viewSetting_ = v.join(u',');
    UpdateChecks();
    RequestRedraw();
}

void THMMAIN::SetGridShown(bool on) {
    ShowGrid = on;
    UpdateChecks();
    RequestRedraw();
}

void THMMAIN::SetRulerType(int type) {
    RulerType = std::clamp(type, 0, 3);
    if (RulerType == 3 && shared::AskRulerStep(ctx_, shared::RulerStepRange::AboveZero, CustomRulerStep) ==
                              shared::RulerStepAnswer::OutOfRange)
        ShowThermalError(ctx_, st_, 113, shared::RulerRangeText(ctx_) + QStringLiteral("  "));
    UpdateChecks();
    if (ShowRulers) RequestRedraw();
}

void THMMAIN::SetMonochrome(bool on) {
    if (on)
        viewOptionBits_ |= 8;
    else
        viewOptionBits_ &= ~8;
    QStringList v = viewSetting_.split(u',');
    while (v.size() < 10) v << QStringLiteral("0");
    v[9] = on ? QStringLiteral("1") : QStringLiteral("0");
    viewSetting_ = v.join(u',');
    QRgb back = categoryColour(63);
    if ((back & 0xFFFFFF) == (categoryColour(61) & 0xFFFFFF)) back = qRgb(255, 255, 255);
    ViewPicture->setBackColor(on ? qRgb(255, 255, 255) : back);
    UpdateChecks();
    RequestRedraw();
}

void THMMAIN::ShowActiveLayers() {
    if (THMACTIV* old = ctx_.forms().find<THMACTIV>()) ctx_.forms().unload(*old);
    THMACTIV& dialog = ctx_.forms().loadNew<THMACTIV>(ctx_);
    ShowFormModal(ctx_, dialog, true);
    // Accept and Cancel both redraw: Accept with the new layers, Cancel to undo any preview.
    RequestRedraw();
}

void THMMAIN::SetLegendShown(bool on) {
    LegendShown = on;
    UpdateChecks();
    if (st_.DisplayMode >= 1 && st_.DisplayMode <= 3) RequestRedraw();
}

void THMMAIN::DrawTemperatureLegend(int32_t dc) {
    const double step = thm::THM_A_ColorTempGrid() / 50.0;
    double t = thm::THM_A_ColorTempMin() / 50.0;
    const bool mono = (viewOptionBits_ & 8) != 0;
    KRect board{};
    if (T_FrameTraceLines(-1, 63, board) == 0) return;
    const int32_t H = std::clamp<int32_t>(board.y2 - board.y1, 5500000, 8200000);
    const int32_t x2 = board.x2, y2 = board.y2;
    LegendFrame = {x2 + 200000, y2 - H, x2 + 2400000, y2};
    // Text size entry 17 of the design; a design without one gets the kernel's unit size.
    int32_t size[2] = {0, 0};
    LabelTextSize(size[0], size[1]);
    auto frameColour = [&] { G_SetColor(dc, mono ? 0 : 93); };
    G_SetStyle(dc, 0);
    G_SetWidth(dc, 1);
    frameColour();
    G_Rectangle(dc, x2 + 200000, y2 - H, 2200000, H, 0);
    const int32_t h = int32_t(std::lround(H / 17.0 - 100000));
    const int32_t x = x2 + 300000, y0 = y2 - H + 100000;
    auto text = [&](int32_t tx, int32_t ty, const QString& s) {
        G_SetStyle(dc, 0);
        G_SetWidth(dc, 12700);
        G_SetTextMode(dc, 0, size[0], size[1]);
        G_SetTextMirror(dc, (viewOptionBits_ & 1) != 0);
        G_Text(dc, tx, ty, compat::toAnsi(s).constData());
    };
    auto extent = [&](const QString& s) {
        int32_t e[2] = {0, 0};
        G_GetTextSize(size[0], size[1], int32_t(s.size()), e);
        return std::pair<int32_t, int32_t>(e[0], e[1]);
    };
    for (int i = 0; i < 16; ++i) {
        const int32_t y = i * (h + 100000) + y0;
        const uint32_t bgr = thm::PaletteColour(st_.ColorIndexTable[size_t(i)]);
        const QRgb fill = toQRgb(int32_t(bgr));
        G_SetStyle(dc, 16);
        G_SetRgbColor(dc, fill);
        G_Rectangle(dc, x, y, 2000000, h, 0);
        G_SetStyle(dc, 0);
        frameColour();
        G_Rectangle(dc, x, y, 2000000, h, 0);
        const double value = st_.TemperatureUnit == 1 ? t : t / (5.0 / 9.0) + 32;
        t += step;
        const QString label = bandText(value, false);
        const auto [w, th] = extent(label);
        // The label in the palette colour opposite the cell's (15 - its number).
        const int32_t number = std::clamp(st_.ColorIndexTable[size_t(i)], 0, 15);
        G_SetRgbColor(dc, toQRgb(int32_t(thm::PaletteColour(15 - number))));
        text(int32_t(std::lround((2000000 - w) / 2.0)) + x, y + int32_t(std::lround((h - th) / 2.0)), label);
    }
    const QString unit = QStringLiteral("Unit: \u00B0") + (st_.TemperatureUnit != 0 ? u'C' : u'F');
    const auto [w, th] = extent(unit);
    frameColour();
    text(int32_t(std::lround((2000000 - w) / 2.0)) + x,
         16 * (h + 100000) + y0 + int32_t(std::lround((h - th) / 2.0 - 50000)), unit);
}

QRgb THMMAIN::screenColour(int index) const {
    Q_UNUSED(index);
    return ViewPicture->BackColor();
}

BoardSwitches THMMAIN::boardSwitches() const {
    // The reference marks stay off the view and the paper while the print preview is open.
    BoardSwitches sw{ShowNodes != 0, ShowRatsnest != 0, ShowDimensions, ShowCopper, ShowNotes, !previewOpen_};
    sw.labelInWork = ActiveToolOperation == 7 ? Label.item : 0;
    sw.layerOrder = LayerOrder;
    return sw;
}

int THMMAIN::DrawPageContents(int32_t dc, int32_t& flags, int32_t& code, int32_t& legend, int32_t& arg3) {
    Q_UNUSED(arg3);
    const int mode = !hasResult_ ? 0 : code == 1 ? 1 : code == 2 ? 2 : code == 4 ? 3 : code == 8 ? 4 : 0;
    // The paper shows the layout with the switches of the view.
    BoardSwitches sw = boardSwitches();
    sw.page = true;
    DrawThermalView(dc, mode, flags & ~64, printDrawBits_, sw);
    if (hasResult_ && legend != 0 && (code == 1 || code == 2 || code == 4)) {
        G_SetDrawMode(dc, flags | 4);
        DrawTemperatureLegend(dc);
    }
    return 0;
}

void THMMAIN::PrintThermalView() {
    KRect board{};
    T_FrameTraceLines(-1, 63, board);
    std::array<int32_t, 4> extent{board.x1, board.y1, board.x2, board.y2};
    auto combine = [&](const KRect& r) {
        extent = {std::min(extent[0], r.x1), std::min(extent[1], r.y1), std::max(extent[2], r.x2),
                  std::max(extent[3], r.y2)};
    };
    // The board's notes, copper areas and dimensions shown in the view are on the page too.
    const std::pair<bool, int32_t> symbols[] = {{ShowNotes, -200 - DB_CurHier()},
                                                {ShowCopper, -400 - DB_CurHier()},
                                                {ShowDimensions, -300 - DB_CurHier()}};
    S_SetCompLocation(0, 0, 0, 0);
    for (const auto& [on, id] : symbols) {
        KRect r{};
        if (on && S_Symbol(id) != 0 && S_FrameSymbolItems(id, 1, r) > 0) combine(r);
    }
    if (hasResult_ && st_.DisplayMode == 4) {
        KRect r{extent[0], extent[1], extent[2], extent[3]};
        if (TempLabelsExtent(r)) extent = {r.x1, r.y1, r.x2, r.y2};
    }
    if (LegendShown && hasResult_) {
        DrawTemperatureLegend(0);  // measures LegendFrame
        combine(LegendFrame);
    }
    extent = {extent[0] - 25400, extent[1] - 25400, extent[2] + 25400, extent[3] + 25400};
    const int mode = hasResult_ ? st_.DisplayMode : 0;
    const int32_t code = mode == 1 ? 1 : mode == 2 ? 2 : mode == 3 ? 4 : mode == 4 ? 8 : 0;
    shared::OxlPreview::ShowPreview(ctx_, *this, extent, caption(), viewOptionBits_ | 4, code,
                                    LegendShown ? -1 : 0, 0);
}

QString THMMAIN::TemperatureReadOut(double px, double py) const {
    if (!hasResult_) return {};
    int32_t x = 0, y = 0;
    PixelToDesign(px, py, x, y);
    int32_t comp = 0;
    double t = 0, tj = 0;
    const int32_t kind = thm::THM_A_TemperatureGet(x, y, comp, t, tj);
    auto show = [&](double c) {
        return FormatTemperature(c, st_.TemperatureUnit != 0 ? 1 : 0, shared::Msg(ctx_, "\u00B0", "991511"));
    };
    if (kind == 1) {
        KLayoutCompRecord rec{};
        const QString name =
            L_ReadComponent(comp, rec) && rec.name ? QString::fromLatin1(rec.name) : QString();
        return shared::Msg(ctx_, "Comp. ", "3933 ") + name + QStringLiteral(": ") + show(t) +
               shared::Msg(ctx_, " Junction: ", "3956") + show(tj);
    }
    if (kind == 2) return shared::Msg(ctx_, "Board: ", "3922 ") + show(t);
    return {};
}

void THMMAIN::UpdatePositionPanel(double px, double py) {
    int32_t x = 0, y = 0;
    PixelToDesign(px, py, x, y);
    ShowCoordinates(x, y);
}

void THMMAIN::PointerReplay() {
    ViewMouseMove(1, 1, float(lastX_), float(lastY_));
}

void THMMAIN::ViewMouseMove(int Button, int Shift, float X, float Y) {
    Q_UNUSED(Button);
    if (IgnorePointer) return;
    // While the keyboard works in another control (a toolbar box), the pointer over the view is not read.
    if (!qobject_cast<forms::PictureBox*>(focusWidget())) return;
    suppressToolbarEvents_ = false;
    // The pick box while a box or a label follows the pointer, the cross-hair otherwise.
    shared::SetViewCursor(ctx_, ViewPicture, ActiveToolOperation != 0 ? 0 : 1);
    lastX_ = X;
    lastY_ = Y;
    int32_t x = 0, y = 0;
    PixelToDesign(X, Y, x, y);
    // A box keeps the read-out it began with; the label's cross cursor writes its own.
    if (ActiveToolOperation == 0) ShowCoordinates(x, y);
    x = std::clamp(x, -shared::kDrawingArea, shared::kDrawingArea);
    y = std::clamp(y, -shared::kDrawingArea, shared::kDrawingArea);
    view.LastPointX = x;
    view.LastPointY = y;
    view.LastPixelX = X;
    view.LastPixelY = Y;
    const bool unsnapped = (Shift & 1) != 0;
    if (ActiveToolOperation == 7) TrackLabelDrag(x, y, unsnapped);
    if (ActiveToolOperation == 99) TrackRubberBox(x, y, unsnapped);
    if (hasResult_ && st_.DisplayMode != 0) ShowStatusMessage(TemperatureReadOut(X, Y));
}

int32_t THMMAIN::ComponentAt(int32_t x, int32_t y) const {
    // Within the pick tolerance, by the outlines the view draws: scaled, with pad frames, or the pads.
    const int32_t viewFlag = (viewOptionBits_ & 32) != 0 ? 13 : (viewOptionBits_ & 128) != 0 ? 15 : 14;
    int32_t entry = 1;
    return L_CoverComponent(x, y, PickTolerance(), entry, viewFlag, 0, 0);
}

void THMMAIN::ViewMouseDown(int Button, int Shift, float X, float Y) {
    int32_t x = 0, y = 0;
    PixelToDesign(X, Y, x, y);
    view.LastPointX = std::clamp(x, -shared::kDrawingArea, shared::kDrawingArea);
    view.LastPointY = std::clamp(y, -shared::kDrawingArea, shared::kDrawingArea);
    if (Button == 1 && ActiveToolOperation == 0 && (Shift & 1) != 0) {
        // Shift with the left button sets the box anchor on the snap grid; the click itself comes with the
        // release.
        int32_t ax = view.LastPointX, ay = view.LastPointY;
        SnapPoint(ax, ay);
        view.BoxAnchorX = ax;
        view.BoxAnchorY = ay;
        PointerReplay();
        return;
    }
    if (Button == 2 && (Shift & 1) == 0) {
        // The function tools, or during an operation its options (when there are any to offer).
        forms::Band* b = atvTherm->band(ActiveToolOperation == 0 ? QStringLiteral("SB_FunctionToolsProp")
                                                                 : QStringLiteral("SB_OptionToolsProp"));
        bool offered = b && ActiveToolOperation == 0;
        for (int i = 0; b && !offered && i < b->toolCount(); ++i) offered = b->toolAt(i)->visible();
        shared::SetViewCursor(ctx_, ViewPicture, 8);
        if (offered) atvTherm->popupBand(*b);
        shared::SetViewCursor(ctx_, ViewPicture, 1);
    }
}

void THMMAIN::ViewMouseUp(int Button, int Shift, float X, float Y) {
    if (IgnorePointer) return;
    suppressToolbarEvents_ = false;
    int32_t x = 0, y = 0;
    PixelToDesign(X, Y, x, y);
    x = std::clamp(x, -shared::kDrawingArea, shared::kDrawingArea);
    y = std::clamp(y, -shared::kDrawingArea, shared::kDrawingArea);
    if (Button == 1) {
        const BusySign busy(*this);
        lastX_ = X;
        lastY_ = Y;
        view.LastPointX = x;
        view.LastPointY = y;
        view.LastPixelX = X;
        view.LastPixelY = Y;
        if (ActiveToolOperation != 0) {
            ViewPicture->setEnabled(false);
            EndPointerOperation(false);
            ViewPicture->setEnabled(true);
        } else {
            ViewClick(x, y);
        }
        ViewPicture->setFocus();
    } else if (Button == 4 || (Button == 2 && (Shift & 1) != 0)) {
        // The middle button (or Shift with the right one) centres the view on the pointer.
        fitPending_ = false;
        view.CentreOn(x, y);
        RequestRedraw();
    }
}

// One project file (a name ending in ".OPB", any case) while no pointer operation runs.
static bool droppableProject(forms::DataObject& data) {
    if (!data.GetFormat(forms::FormatFiles)) return false;
    const QStringList files = data.Files();
    return files.size() == 1 && files.front().trimmed().endsWith(QStringLiteral(".OPB"), Qt::CaseInsensitive);
}

void THMMAIN::ViewDragOver(forms::DataObject& Data, int& Effect) {
    Effect = ActiveToolOperation == 0 && droppableProject(Data) ? 1 : 0;
}

void THMMAIN::ViewDragDrop(forms::DataObject& Data, int& Effect) {
    Effect = 0;
    if (ActiveToolOperation != 0 || !droppableProject(Data)) return;
    int quiet = 0;
    QString busyApp;
    shared::CheckAppsBusy(ctx_, quiet, busyApp);
    if (quiet != 0) return;
    Effect = 1;
    emit NotifyClass(QStringLiteral("Oxlen2000"),
                     QStringLiteral("Oxlen2000,DROPFILE,") + Data.Files().front());
}

void THMMAIN::ViewClick(int32_t x, int32_t y) {
    int quiet = 0;
    QString busyApp;
    shared::CheckAppsBusy(ctx_, quiet, busyApp);
    if (quiet != 0) return;
    // An armed box zoom or box copy takes the click as the box's first corner.
    if (BoxZoomPending || BoxCopyPending) {
        if (BoxZoomPending) {
            BoxZoomPending = false;
            atvTherm->findTool(QStringLiteral("ATB_BlockZoom"))->setChecked(false);
        }
        if (!SnapSuspended) {
            x = SnapValue(x, snapStep_);
            y = SnapValue(y, snapStep_);
        }
        StartBox(x, y, lastX_, lastY_);
    } else {
        HandleViewClick(x, y);
    }
    // The read-out, the marks and a just started operation follow the pointer.
    PointerReplay();
}

bool THMMAIN::AskAtPointer(const QString& question, double x, double y) {
    // A pop-up at the point of the view: the question, then Yes and No.
    QMenu M_Conf(this);
    M_Conf.setObjectName(QStringLiteral("M_Conf"));
    M_Conf.setTitle(question);
    M_Conf.addAction(question)->setObjectName(QStringLiteral("M_Query"));
    QAction* yes = M_Conf.addAction(shared::Msg(ctx_, "Yes", "991426"));
    yes->setObjectName(QStringLiteral("M_Yes"));
    M_Conf.addAction(shared::Msg(ctx_, "No", "99938"))->setObjectName(QStringLiteral("M_no"));
    return ctx_.ui().popupMenu(M_Conf, ViewPicture->mapToGlobal(QPoint(int(x), int(y)))) == yes;
}

void THMMAIN::HandleViewClick(int32_t x, int32_t y) {
    const int tool = CurrentTool();
    if (tool == 1) {
        const int32_t id = ComponentAt(x, y);
        KLayoutCompRecord rec{};
        if (id <= 0 || !L_ReadComponent(id, rec)) return;
        st_.SelectedComponent = id;
        st_.SelectedComponentName = rec.name ? QString::fromLatin1(rec.name) : QString();
        st_.SelectedPartId = rec.partId;
        EditComponentParameters(ctx_, st_);
    } else if (tool == 6 && hasResult_ && st_.DisplayMode == 4) {
        const int32_t item = FindTextAtPoint(x, y, PickTolerance());
        if (item > 0) {
            KItemRecord rec{};
            I_ReadItem(T_LayoutText(item), rec);
            // Only label items are deleted: a design text under the pointer is left alone.
            if ((rec.attribute & kTemperatureLabelBit) == 0) return;
            if (!AskAtPointer(shared::Msg(ctx_, "Delete temp label text?", "3942"), lastX_, lastY_)) return;
            DeleteLabelGroup(rec.link);
            markProjectChanged();
            RequestRedraw();
            return;
        }
        StartLabelPlacement(x, y);
    }
}

void THMMAIN::StartLabelPlacement(int32_t x, int32_t y) {
    int32_t comp = 0;
    double t = 0, tj = 0;
    if (thm::THM_A_TemperatureGet(x, y, comp, t, tj) != 2) return;
    const QByteArray text =
        FormatTemperature(t, st_.TemperatureUnit, QString(QLatin1Char(kLabelDegree))).toLatin1();
    if (!MakeTempLabelPart(0, x, y, Label, text)) {
        ShowThermalError(ctx_, st_, 10, QString());
        return;
    }
    ReadItemText(Label.item, Label);
    lastSnapX_ = lastSnapY_ = INT32_MIN;
    ActiveToolOperation = 7;
    EnableFunctionTools(false);
    shared::PublishModuleState(ctx_, -1, ActiveToolOperation);
    // The text now hangs on the pointer: it leaves the picture and is drawn in the preview group.
    RequestRedraw();
    TrackLabelDrag(x, y);
}

void THMMAIN::TrackLabelDrag(int32_t x, int32_t y, bool unsnapped) {
    if (ActiveToolOperation != 7 || ViewDC == 0) return;
    if (CancelOptionPressed()) return;
    forms::Tool* turn = Menus.optionTools[0];
    if (turn && turn->checked()) {
        // Option 0 turns the text by 45 degrees where it stands; the cross cursor stays at the pointer.
        Label.current.angle = G_AngleAdj(int32_t(std::lround((Label.current.angle / 1000.0 + 45) * 1000)));
        Menus.SetOSTValue(0, false);
    } else {
        // The text is put on the snap grid unless snapping is suspended or Shift is held; the same snapped
        // point as before leaves the drawing as it is.
        if (!unsnapped && SnapPoint(x, y)) return;
        Label.current.x = x;
        Label.current.y = y;
    }
    WriteItemRecord(Label.item, Label.current);
    int32_t e[2] = {0, 0};
    G_GetTextSize(Label.current.k1, Label.current.k2, int32_t(Label.text.size()), e);
    const int32_t w = e[0];
    G_GetTextSize(Label.current.k1, Label.current.k2, 1, e);
    const int32_t cw = e[0], ch = e[1];
    const int32_t sx = Label.saved.x, sy = Label.saved.y;
    // An overlay pass: each call shows only its newest figure.
    G_OpenDC(ViewDC, view.mapping(viewOptionBits_), 0);
    G_SetDrawMode(ViewDC, viewOptionBits_ | 12);
    G_SetColor(ViewDC, Monochrome() ? 0 : 223);
    G_SetStyle(ViewDC, 0);
    G_SetWidth(ViewDC, 1);
    {
        const LabelLayerShown labelLayer;
        T_DrawLayoutText(ViewDC, Label.item);
    }
    const int32_t x1 = x < sx ? x + w + cw : x - cw;
    G_Line(ViewDC, x1, y + int32_t(std::lround(ch / 2.0)), sx, sy);
    G_Rectangle(ViewDC, x1, y - int32_t(std::lround(ch / 2.0)), x < sx ? -(2 * cw + w) : 2 * cw + w, 2 * ch,
                0);
    // The cross cursor at the pointer: across the whole drawing area with the long cursor.
    const int32_t h = LongCursor ? shared::kDrawingArea : 16 * view.ViewZoom;
    G_Line(ViewDC, LongCursor ? -h : x - h, y, LongCursor ? h : x + h, y);
    G_Line(ViewDC, x, LongCursor ? -h : y - h, x, LongCursor ? h : y + h);
    G_CloseDC(ViewDC, 0);
    ShowCoordinates(x, y);
    ShowStatusMessage(Label.text);
}

void THMMAIN::EndPointerOperation(bool cancelled) {
    const int operation = ActiveToolOperation;
    if (operation == 7) {
        if (cancelled) {
            Label.current = Label.saved;
            if (Label.item > 0) OA_Delete(DB_LayoutTextArray(), Label.item);
        } else {
            const int32_t x = Label.current.x, y = Label.current.y;
            const int32_t textItem = Label.item;
            MakeTempLabelPart(1, x, y, Label, QByteArray(1, kLabelMarker));
            MakeTempLabelPart(2, x, y, Label, QByteArray());
            MakeTempLabelPart(4, x, y, Label, QByteArray());
            Label.item = textItem;
            markProjectChanged();
        }
    }
    ActiveToolOperation = 0;
    ShowStatusMessage(QString());
    EnableFunctionTools(true);
    shared::PublishModuleState(ctx_, -1, 0);
    shared::SetViewCursor(ctx_, ViewPicture, -1);
    if (ViewDC) G_CloseDC(ViewDC, 1);
    if (operation == 99 && !cancelled) {
        // A cancelled box copy stays armed for the next box.
        if (BoxCopyPending) {
            BoxCopyPending = false;
            BoxPixelX2 = compat::Nearest(lastX_);
            BoxPixelY2 = compat::Nearest(lastY_);
            CopyBlockToClipboard();
        } else {
            ZoomToBlock();
        }
        return;
    }
    RequestRedraw();
}

void THMMAIN::ViewKeyPress(int& KeyAscii) {
    if (KeyAscii == '+' || KeyAscii == '-') {
        // About the view's centre.
        view.LastPointX = view.ViewOriginX;
        view.LastPointY = -view.ViewOriginY;
        ZoomByFactor(KeyAscii == '+' ? 0 : 1);
        return;
    }
    const QChar c = QChar(KeyAscii).toUpper();
    if (ActiveToolOperation != 0) {
        ShortcutText.clear();
        ShortcutTyping = false;
        return;
    }
    if (c == u'*') {
        KeyAscii = 0;
        ShortcutText.clear();
        ShortcutTyping = true;
        ShowStatusMessage(shared::Msg(ctx_, "Shortcut: ", "991210"));
        return;
    }
    if (!ShortcutTyping) return;
    KeyAscii = 0;
    ShortcutText += c;
    ShowStatusMessage(shared::Msg(ctx_, "Shortcut: ", "991210") + ShortcutText);
    if (ShortcutText.size() < 2) return;
    // The profile keeps a letter and a blank: a blank typed as the second character, or any second
    // character after a one-letter key, selects it.
    const shared::FunctionSetRec& row = Menus.sets[size_t(CurrentMenuRow)];
    for (int i = 0; i < 11; ++i) {
        const shared::FunctionToolRec& e = row.Tools[size_t(i)];
        const QString key = e.KeyText.toUpper();
        if (e.Shown == 0 || key.trimmed().isEmpty()) continue;
        if (key == ShortcutText || (key.at(1) == u' ' && key.at(0) == ShortcutText.at(0))) {
            SelectFunctionTool(i);
            break;
        }
    }
    ShortcutText.clear();
    ShortcutTyping = false;
}

bool THMMAIN::ShiftKeyCommand(int keyCode) {
    switch (keyCode) {
        case 'U':
            ZoomByFactor(0);
            return true;
        case 'D':
            ZoomByFactor(1);
            return true;
        case 'V':
            ZoomByFactor(-1);
            return true;
        case 'B':
            atvTherm->findTool(QStringLiteral("ATB_BlockZoom"))->setChecked(true);
            BoxZoomPending = true;
            ShowStatusMessage(shared::Msg(ctx_, "Select Box Zoom Area", "991172"));
            return true;
        case 'S':
            BoxCopyPending = true;
            ShowStatusMessage(shared::Msg(ctx_, "Select Box Copy Area", "991171"));
            return true;
        case 'Z':
            LongCursor = !LongCursor;
            UpdateChecks();
            return true;
        case 'P':
            SetReferencePoint(0);
            return true;
        case 'G':
            SetReferencePoint(1);
            return true;
        case 'R':
            SetReferencePoint(2);
            return true;
        case 'C':
            ClearMarks(true);
            return true;
        case 'O':
            SnapSuspended = !SnapSuspended;
            UpdateChecks();
            return true;
        default:
            return false;
    }
}

void THMMAIN::ViewKeyDown(int& KeyCode, int& Shift) {
    // Key codes are virtual-key codes.
    suppressToolbarEvents_ = true;
    if (keyCommandRunning_ || (Shift & 4) != 0) return;
    if (KeyCode == 27) {
        if (ActiveToolOperation != 0) {
            ctx_.ui().beep();
            KeyCode = 0;
            EndPointerOperation(true);
            return;
        }
        if (BoxZoomPending) {
            BoxZoomPending = false;
            atvTherm->findTool(QStringLiteral("ATB_BlockZoom"))->setChecked(false);
            ShowStatusMessage(QString());
        }
    }
    if (KeyCode >= 37 && KeyCode <= 40) {
        // The arrows move the pointer one pixel over the view; the pointer handler follows.
        const QPointF p = ArrowStep(KeyCode, lastX_, lastY_);
        KeyCode = 0;
        ViewMouseMove(0, Shift, float(p.x()), float(p.y()));
        return;
    }
    if (ShortcutTyping) return;
    switch (KeyCode) {
        case 9: {
            // Tab: the other view.
            KeyCode = 0;
            fitPending_ = false;
            const std::array<int32_t, 3> shown{view.ViewZoom, view.ViewOriginX, view.ViewOriginY};
            view.ViewZoom = std::max<int32_t>(1, AlternateView[0]);
            view.ViewOriginX = AlternateView[1];
            view.ViewOriginY = AlternateView[2];
            AlternateView = shown;
            view.SetScrollPositions(view.ViewOriginX, view.ViewOriginY);
            view.UpdateZoomValueText();
            RequestRedraw();
            return;
        }
        case 32:
            KeyCode = 0;
            ZoomByFactor(-1);
            return;
        case 36: {
            KeyCode = 0;
            if ((Shift & 2) != 0) {
                // Ctrl+Home: the whole board, in the zoom mode kept.
                const int mode = view.RedrawMode;
                view.RedrawMode = 2;
                ApplyZoomMode();
                view.RedrawMode = mode;
                return;
            }
            // Home: centred on the reference point, or else the board's datum.
            if (MarkRecords[3].Shown) {
                view.LastPointX = MarkRecords[3].X;
                view.LastPointY = MarkRecords[3].Y;
            } else {
                KRect board{};
                T_FrameTraceLines(-1, 63, board);
                view.LastPointX = board.x1;
                view.LastPointY = board.y1;
            }
            ZoomByFactor(-1);
            return;
        }
        case 8:
            // Backspace is taken for F1.
            KeyCode = os::vk::F1;
            break;
        case 35:
            // End: a running pointer operation follows the pointer where it is.
            if (ActiveToolOperation == 0) return;
            PointerReplay();
            break;
        default:
            break;
    }
    // Every key from here on is the window's.
    const int key = KeyCode;
    KeyCode = 0;
    if ((Shift & 1) != 0) {
        keyCommandRunning_ = true;
        if (key >= 'A' && key <= 'Z') ShiftKeyCommand(key);
        ShortcutText.clear();
        ShortcutTyping = false;
        keyCommandRunning_ = false;
        return;
    }
    // F1 to F11 switch the first, second, ... option tool shown.
    const int n = key - os::vk::F1;
    if (n < 0 || n > 10 || (Shift & 2) != 0) return;
    const int i = Menus.ShownOptionIndex(n);
    forms::Tool* option = i >= 0 ? Menus.optionTools[size_t(i)] : nullptr;
    if (!option) return;
    if (option->enabled()) {
        const shared::FunctionSetRec& set = Menus.sets[size_t(Menus.currentSet)];
        const int tool = std::clamp(set.ActiveTool, 0, 10);
        if (set.Tools[size_t(tool)].Options[size_t(i)].NoKeyToggle == 0)
            Menus.SetOSTValue(i, !option->checked());
        ShortcutText.clear();
        ShortcutTyping = false;
    }
    PointerReplay();
}

void THMMAIN::ViewKeyUp(int& KeyCode, int& Shift) {
    if (KeyCode == os::vk::F1 && Shift == 2) {
        shared::ShowHelpTopic(ctx_);
    } else if (KeyCode == 13 && (Shift & 7) != 0) {
        // Enter with Shift, Ctrl or Alt clicks where the pointer is, while the pointer is over the view.
        const QPoint at = ViewPicture->mapFromGlobal(QCursor::pos());
        if (at.x() >= 0 && at.y() >= 0 && at.x() <= ViewPicture->width() && at.y() <= ViewPicture->height()) {
            ViewMouseUp(1, Shift, float(lastX_), float(lastY_));
            PointerReplay();
        }
    }
    KeyCode = 0;
}

}  // namespace oxl::thermal
