/*
 * Builds the command bars and client area shared by module main windows, places windows on the
 * screen, and asks for a zoom factor or ruler step. A BarBuilder numbers tools as they are added,
 * so the order of calls is part of the result; letter pictures are set afterwards by tool name. A
 * placement goes from a wanted outer rectangle, less the frame margins, to the client geometry.
 * While the window is not framed yet those margins are assumed, and a FrameKeeper waits on its
 * events to correct them. Answers are applied apart from the asking, and a refused one leaves the
 * caller's value alone.
 */
#include "shared/modwin/modwin.h"

#include <QEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLayout>
#include <QMainWindow>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "platform/com/module.h"
#include "platform/compat/numbers.h"
#include "platform/forms/controls/command_bar.h"
#include "platform/forms/controls/common_controls.h"
#include "platform/forms/controls/picture_box.h"
#include "platform/os/platform.h"
#include "platform/ui/interaction.h"
#include "shared/helpers/design_helpers.h"
#include "shared/services/help.h"
#include "shared/services/module_state.h"
#include "shared/services/placement.h"
#include "shared/services/window_helpers.h"

namespace oxl::shared {

namespace {
// 1440 twips to the inch at 96 pixels to the inch give 15. Saved placements and the kernel's
// "MAINWIDTH" are divided by it, while everything passed to SetWindowFrame is in pixels.
constexpr int kTwipsPerPixel = 15;
}

namespace {
// For the choices inside pop-ups, which get a description but no tip; Tipped sets both. Returning
// the tool lets it wrap a builder.add call.
forms::Tool& described(forms::Tool& t, const QString& description) {
    t.setDescription(description);
    return t;
}
}  // namespace

// Takes twelve numbers from the builder: if "M_Unit" gets n, "M_Inches" and "M_Mm" get n+1 and
// n+2, "M_Schematic" n+3, and the eight switches n+4 to n+11. An entry put in between shifts every
// number after it, in this call and in later ones on the same builder.
void AddUnitAndSchematicMenus(BarBuilder& builder, ModuleContext& ctx, forms::Band& viewMenu,
                              forms::Band& unit, forms::Band& schem, const QString& schematicCaption) {
    using forms::ToolKind;
    builder.add(viewMenu, "M_Unit", ToolKind::DropDown, Msg(ctx, "&Unit", "9988"), &unit);
    builder.add(unit, "M_Inches", ToolKind::Toggle, Msg(ctx, "&Inches", "9945"));
    builder.add(unit, "M_Mm", ToolKind::Toggle, Msg(ctx, "&Millimeters", "9952"));
    builder.add(viewMenu, "M_Schematic", ToolKind::DropDown, schematicCaption, &schem).setBeginGroup(true);
    builder.add(schem, "M_Nodes", ToolKind::Toggle, Msg(ctx, "&Nodes", "9959"));
    builder.add(schem, "M_Ratsnest", ToolKind::Toggle, Msg(ctx, "&Ratsnest", "9967"));
    builder.add(schem, "M_Pnotes", ToolKind::Toggle, Msg(ctx, "&Page Notes", "9964"));
    builder.add(schem, "M_Dnotes", ToolKind::Toggle, Msg(ctx, "&Design Notes", "9930"));
    builder.add(schem, "M_Bitmaps", ToolKind::Toggle, Msg(ctx, "Bit&maps", "99242"));
    builder.add(schem, "M_Entry", ToolKind::Toggle, Msg(ctx, "&Entries", "9935"));
    builder.add(schem, "M_PageO", ToolKind::Toggle, Msg(ctx, "Page &Outline", "991010"));
    builder.add(schem, "M_Mono", ToolKind::Toggle, Msg(ctx, "&Monochrome", "9955"));
}

// Expects redraw and grids to exist already, since the drop-downs are tied to them here; their
// choices may be added later with AddRedrawAndGridChoices. The captions are fixed literals,
// whereas tips and descriptions are looked up through Msg.
void AddZoomGridAndSnapTools(BarBuilder& builder, ModuleContext& ctx, forms::Band& standard,
                             forms::Band& redraw, forms::Band& grids, forms::ToolKind blockZoomKind) {
    using forms::ToolKind;
    // Each text comes before its message number, and all four are plain character pointers, so the
    // compiler does not notice a swapped pair. The tool is returned so that a group start or a
    // width can be chained on.
    auto texts = [&ctx](forms::Tool& t, const char* tip, const char* tipNo, const char* description,
                        const char* descriptionNo) -> forms::Tool& {
        t.setToolTip(Msg(ctx, tip, tipNo));
        t.setDescription(Msg(ctx, description, descriptionNo));
        return t;
    };
    texts(builder.add(standard, "ATB_ZoomUp", ToolKind::Button, QStringLiteral("Zoom Out")), "Zoom up",
          "11179", "Increase current precision", "13225");
    texts(builder.add(standard, "ATB_ZoomDn", ToolKind::Button, QStringLiteral("Zoom In")), "Zoom down",
          "11180", "Decrease current precision", "13226");
    texts(builder.add(standard, "ATB_BlockZoom", blockZoomKind, QStringLiteral("Block Zoom")), "Zoom block",
          "13227", "Select a block to zoom", "13228");
    // The drop-down is bound to the caller's band, so choices added to that band afterwards belong
    // to this tool.
    texts(builder.add(standard, "ATB_Redraw", ToolKind::DropDown, QStringLiteral("&Redraw"), &redraw),
          "Redraw", "991095", "Redraw in currently selected mode", "13229")
        .setBeginGroup(true);
    texts(builder.add(standard, "ATB_Grid", ToolKind::DropDown, QStringLiteral("Grid"), &grids), "Grid",
          "99728", "Select/Toggle display of grid", "13230")
        .setBeginGroup(true);
    texts(builder.add(standard, "ATB_GridValue", ToolKind::Combo, QStringLiteral("&Grid")), "Grid", "99728",
          "Select/Display current value for grid", "13231")
        .setWidth(80);
    texts(builder.add(standard, "ATB_Snap", ToolKind::Toggle, QStringLiteral("Snap")), "Snap", "17194",
          "Snap and Angular snap", "13232")
        .setBeginGroup(true);
    texts(builder.add(standard, "ATB_SnapValue", ToolKind::Combo, QStringLiteral("Snap Value")), "Snap",
          "17194", "Select/Display current value for snap", "13234")
        .setWidth(80);
}

// Fills the two pop-ups that AddStandardBand creates and hands back. It is a separate step, so the
// window decides when these seven tools take their numbers; with n for "ATB_Current", "ATB_Grid1"
// gets n+4.
void AddRedrawAndGridChoices(BarBuilder& builder, ModuleContext& ctx, forms::Band& redraw, forms::Band& grids,
                             const QString& componentCaption) {
    using forms::ToolKind;
    described(builder.add(redraw, "ATB_Current", ToolKind::Button, Msg(ctx, "Current", "99494")),
              Msg(ctx, "Redraw in current precision", "13243"));
    described(builder.add(redraw, "ATB_Center", ToolKind::Button, Msg(ctx, "Center", "99400")),
              Msg(ctx, "Redraw and pan to center in current precision", "13244"));
    described(builder.add(redraw, "ATB_Page", ToolKind::Button, Msg(ctx, "Page", "991009")),
              Msg(ctx, "Redraw to fit and show entire page", "13245"));
    described(builder.add(redraw, "ATB_Component", ToolKind::Button, componentCaption),
              Msg(ctx, "Redraw on component in current precision", "13246"));
    described(builder.add(grids, "ATB_Grid1", ToolKind::Button, Msg(ctx, "Line Grid", "13237")),
              Msg(ctx, "Select line grid", "13238"));
    described(builder.add(grids, "ATB_Grid2", ToolKind::Button, Msg(ctx, "Dot Grid", "13239")),
              Msg(ctx, "Select dot grid", "13240"));
    described(builder.add(grids, "ATB_Grid3", ToolKind::Button, Msg(ctx, "Cross Grid", "13241")),
              Msg(ctx, "Select cross grid", "13242"));
}

// Called by AddPositionBand as its last step, so these four choices are numbered after the band's
// own tools.
void AddUnitAndCoordinateChoices(BarBuilder& builder, ModuleContext& ctx, forms::Band& units,
                                 forms::Band& coords, const QString& inchesCaption) {
    using forms::ToolKind;
    described(builder.add(units, "ATB_Inches", ToolKind::Button, inchesCaption),
              Msg(ctx, "View units in inches", "13274"));
    described(builder.add(units, "ATB_Millimeters", ToolKind::Button, Msg(ctx, "Millimeters", "99883")),
              Msg(ctx, "View units in millimeters", "13275"));
    described(builder.add(coords, "ATB_XY", ToolKind::Button, Msg(ctx, "XY", "13276")),
              Msg(ctx, "Set current coordinates in XY", "13277"));
    described(builder.add(coords, "ATB_Distance", ToolKind::Button, Msg(ctx, "Distance", "15195")),
              Msg(ctx, "Set current coordinates in Distance", "13278"));
}

// The ruler pop-up must exist before the call. Numbers run on across both bands: with n for
// "M_ZoomFactor", the ruler types take n+2 to n+5 and "M_Coords" n+6, though it stands in prefs
// again.
void AddPreferenceMenus(BarBuilder& builder, ModuleContext& ctx, forms::Band& prefs, forms::Band& ruler,
                        forms::ToolKind coordsKind) {
    using forms::ToolKind;
    builder.add(prefs, "M_ZoomFactor", ToolKind::Button, Msg(ctx, "Zoom Factor...", "13518"));
    builder.add(prefs, "mnuCalibrateRuler", ToolKind::DropDown, Msg(ctx, "Calibrate Ruler", "991493"),
                &ruler);
    builder.add(ruler, "mnuCalRulerType0", ToolKind::Toggle, Msg(ctx, "Auto", "11264"));
    builder.add(ruler, "mnuCalRulerType1", ToolKind::Toggle, Msg(ctx, "Fixed", "99696"));
    builder.add(ruler, "mnuCalRulerType2", ToolKind::Toggle, Msg(ctx, "Grid", "99728"));
    builder.add(ruler, "mnuCalRulerType3", ToolKind::Toggle, Msg(ctx, "Custom...", "991494"));
    forms::Tool& coords = builder.add(prefs, "M_Coords", coordsKind, Msg(ctx, "X/Y Coords:", "991417"));
    coords.setBeginGroup(true);
    // The 2 stands for the Ctrl key, giving Ctrl+M.
    coords.setShortcut(Qt::Key_M, 2);
    builder.add(prefs, "M_XYMeasure0", ToolKind::Toggle, Msg(ctx, "&Centre", "9916"));
    builder.add(prefs, "M_XYMeasure1", ToolKind::Toggle, Msg(ctx, "&Format Datum", "9941"));
    builder.add(prefs, "M_XYMeasure2", ToolKind::Toggle, Msg(ctx, "&RefPoint", "9969"));
}

// Group starts before printing, before the first copy entry and before exit keep the two copy
// entries together as one group.
void AddPrintCopyAndExit(BarBuilder& builder, ModuleContext& ctx, forms::Band& file) {
    using forms::ToolKind;
    builder.add(file, "M_Print", ToolKind::Button, Msg(ctx, "&Print Page...", "9966")).setBeginGroup(true);
    builder.add(file, "M_Scopy", ToolKind::Button, Msg(ctx, "Copy Screen to Clipboard", "99492"))
        .setBeginGroup(true);
    builder.add(file, "M_BScopy", ToolKind::Button, Msg(ctx, "Copy Block to Clipboard", "14388"));
    builder.add(file, "M_Exit", ToolKind::Button, Msg(ctx, "E&xit", "99593")).setBeginGroup(true);
}

// Meant to follow AddUnitAndSchematicMenus on the same viewMenu, where the group start on
// "M_Sbars" separates these switches from the entries above them.
void AddViewSwitchMenus(BarBuilder& builder, ModuleContext& ctx, forms::Band& viewMenu,
                        const QString& toolTipCaption) {
    using forms::ToolKind;
    forms::Tool& bars = builder.add(viewMenu, "M_Sbars", ToolKind::Toggle, Msg(ctx, "Scroll Bars", "991161"));
    bars.setBeginGroup(true);
    // Ctrl+R, with 2 for Ctrl as in AddPreferenceMenus.
    bars.setShortcut(Qt::Key_R, 2);
    builder.add(viewMenu, "M_ToolTip", ToolKind::Toggle, toolTipCaption);
    builder.add(viewMenu, "M_Ruler", ToolKind::Toggle, Msg(ctx, "&Ruler", "13514"));
    builder.add(viewMenu, "M_LCursor", ToolKind::Toggle, Msg(ctx, "Long &Cursor", "13515"));
}

// Creates the band on the bar directly, without the builder, because only tools take numbers.
forms::Band& AddTopBand(forms::CommandBar& bar, const char* name, int dockLine, const QString& caption,
                        int dockOffset) {
    forms::Band& band = bar.addBand(QString::fromLatin1(name), forms::BandKind::ToolBar);
    band.setDockState(forms::Top);
    band.setDockLine(dockLine);
    // Zero is a real offset, so a negative value, the header's default being -1, is what leaves
    // the band's offset untouched.
    if (dockOffset >= 0) band.setDockOffset(dockOffset);
    band.setCaption(caption);
    return band;
}

// Returns the same tool, so it can wrap builder.add and still be followed by a width or a group
// start.
forms::Tool& Tipped(forms::Tool& t, const QString& tip, const QString& description) {
    t.setToolTip(tip);
    t.setDescription(description);
    return t;
}

// The two pointer references are pure outputs: whatever they held is overwritten. The caller needs
// them afterwards to fill the pop-ups, which leave here without choices.
forms::Band& AddStandardBand(BarBuilder& builder, ModuleContext& ctx, forms::CommandBar& bar,
                             forms::ToolKind blockZoomKind, forms::Band*& redraw, forms::Band*& grids) {
    forms::Band& standard = AddTopBand(bar, "B_Standard", 0, Msg(ctx, "Standard", "991252"));
    // Both pop-ups must be made before AddZoomGridAndSnapTools runs, as it dereferences these
    // pointers. The addresses are kept while further bands are added, so this relies on the bar
    // not moving its bands.
    redraw = &builder.popup("SB_Redraw", QStringLiteral("Redraw"));
    grids = &builder.popup("SB_Grids", QStringLiteral("Grids"));
    // Added ahead of the shared tools, so the zoom value has the lowest number in the band.
    Tipped(builder.add(standard, "ATB_ZoomValue", forms::ToolKind::Combo, QStringLiteral("&Zoom")),
           Msg(ctx, "Precision", "48155"), Msg(ctx, "Select/Display current value for precision", "13224"))
        .setWidth(90);
    AddZoomGridAndSnapTools(builder, ctx, standard, *redraw, *grids, blockZoomKind);
    return standard;
}

// Leaves the page selector empty; the window has to fill it.
void AddPagesBand(BarBuilder& builder, ModuleContext& ctx, forms::CommandBar& bar) {
    forms::Band& pages = AddTopBand(bar, "B_Pages", 1, Msg(ctx, "Pages", "13247"));
    Tipped(builder.add(pages, "ATB_PagesValue", forms::ToolKind::Combo, QStringLiteral("Pages Value")),
           Msg(ctx, "Pages", "13247"), Msg(ctx, "Select/Display current page", "13248"))
        .setWidth(120);
}

// Unlike AddStandardBand, this fills its own pop-ups and keeps them to itself. With n for
// "ATB_XPos", the two drop-downs get n+2 and n+3, and their choices n+4 to n+7.
void AddPositionBand(BarBuilder& builder, ModuleContext& ctx, forms::CommandBar& bar, int dockLine,
                     int dockOffset, const QString& inchesCaption) {
    using forms::ToolKind;
    forms::Band& pos = AddTopBand(bar, "B_Position", dockLine, Msg(ctx, "Position", "1051"), dockOffset);
    forms::Band& units = builder.popup("SB_Units", QStringLiteral("Units"));
    forms::Band& coords = builder.popup("SB_Coordinates", QStringLiteral("Coordinates"));
    // The read-outs start with no text; the fixed width of 100 gives them their room all the same.
    builder.add(pos, "ATB_XPos", ToolKind::Label, QString()).setWidth(100);
    builder.add(pos, "ATB_YPos", ToolKind::Label, QString()).setWidth(100);
    Tipped(builder.add(pos, "ATB_Units", ToolKind::DropDown, QStringLiteral("Units"), &units),
           Msg(ctx, "Units", "13270"), Msg(ctx, "Set current working unit", "13271"))
        .setBeginGroup(true);
    Tipped(builder.add(pos, "ATB_Coordinates", ToolKind::DropDown, QStringLiteral("Coordinates"), &coords),
           Msg(ctx, "Coordinates", "13272"), Msg(ctx, "Set current coordinates (XY/Distance)", "13273"));
    AddUnitAndCoordinateChoices(builder, ctx, units, coords, inchesCaption);
}

// Tools are numbered in the order of the span, so reordering the caller's table renumbers them. An
// empty span still creates the band, with nothing in it.
void AddViewBand(BarBuilder& builder, ModuleContext& ctx, forms::CommandBar& bar, int dockOffset,
                 std::span<const ViewToolText> tools) {
    // ViewToolText holds each message number before its text, while Msg takes the text first; the
    // loop swaps them back. As all the fields are character pointers, a table filled in the wrong
    // order still compiles.
    forms::Band& band = AddTopBand(bar, "B_View", 1, Msg(ctx, "Schematic View", "13512"), dockOffset);
    for (const ViewToolText& v : tools)
        Tipped(builder.add(band, v.name, forms::ToolKind::Toggle, QString::fromLatin1(v.caption)),
               Msg(ctx, v.tip, v.tipNo), Msg(ctx, v.desc, v.descNo));
}

// The names must match those given to the builder exactly, as a name that is not found is skipped
// without a word. A drop-down and its choices share a colour, which marks the group: 0x008000 for
// redrawing, 0x800000 for grids.
std::span<const LetterIconSpec> SchematicBandIcons() {
    // Static, because the returned span only points at the array; a local one would be gone when
    // the caller reads it.
    static const LetterIconSpec icons[] = {
        {"ATB_ZoomValue", "Z", 0x000080},    {"ATB_ZoomUp", "-", 0x000080},
        {"ATB_ZoomDn", "+", 0x000080},       {"ATB_BlockZoom", "[]", 0x000080},
        {"ATB_Redraw", "R", 0x008000},       {"ATB_Current", "R", 0x008000},
        {"ATB_Center", "C", 0x008000},       {"ATB_Page", "P", 0x008000},
        {"ATB_Component", "U", 0x008000},    {"ATB_Grid", "#", 0x800000},
        {"ATB_Grid1", "#", 0x800000},        {"ATB_Grid2", ":", 0x800000},
        {"ATB_Grid3", "+", 0x800000},        {"ATB_Snap", "S", 0x800080},
        {"ATB_Units", "in", 0x404040},       {"ATB_Inches", "in", 0x404040},
        {"ATB_Millimeters", "mm", 0x404040}, {"ATB_Coordinates", "XY", 0x404040},
        {"ATB_XY", "XY", 0x404040},          {"ATB_Distance", "D", 0x404040},
        {"ATB_Nodes", "N", 0x0000C0},        {"ATB_Ratsnets", "RN", 0x0000C0},
        {"ATB_PageNotes", "PN", 0x0000C0},   {"ATB_DesignNotes", "DN", 0x0000C0},
        {"ATB_Bitmaps", "B", 0x0000C0},      {"ATB_Entries", "E", 0x0000C0},
        {"ATB_PageOutline", "O", 0x0000C0},  {"ATB_Monochrome", "M", 0x0000C0},
        {"ATB_Ruler", "|_", 0x0000C0},       {"ATB_ToolTip", "?", 0x0000C0},
    };
    return icons;
}

// Looks tools up by name, so it has to run after they have been added to the bar. The mask passed
// along is the colour LetterIcon fills its background with, and the two must stay the same.
void SetLetterIcons(forms::CommandBar& bar, std::span<const LetterIconSpec> icons) {
    for (const LetterIconSpec& i : icons)
        if (forms::Tool* t = bar.findTool(QString::fromLatin1(i.tool)))
            t->setPicture(LetterIcon(QString::fromLatin1(i.letters), i.colour), kLetterIconMask);
}

// The window's own list comes second, so its picture is the last one set for a tool named in both
// lists.
void SetSchematicLetterIcons(forms::CommandBar& bar, std::span<const LetterIconSpec> own) {
    SetLetterIcons(bar, SchematicBandIcons());
    SetLetterIcons(bar, own);
}

// The pointers in the result own nothing: the widgets are children of the client, and the window
// owns the client once it is central. Calling it again for the same window makes Qt discard the
// earlier client, and the pointers returned for it become invalid.
ModuleClient NewModuleClient(QMainWindow& window, QRgb backColour) {
    ModuleClient c;
    auto* client = new QWidget(&window);
    // Passing client to the constructor also installs the grid as its layout, so no setLayout call
    // is needed.
    c.grid = new QGridLayout(client);
    SetEdgeToEdge(*c.grid);
    c.picture = NewViewPicture(*client, backColour);
    c.hScroll = new QScrollBar(Qt::Horizontal, client);
    c.hScroll->setObjectName(QStringLiteral("ViewHScroll"));
    c.vScroll = new QScrollBar(Qt::Vertical, client);
    c.vScroll->setObjectName(QStringLiteral("ViewVScroll"));
    c.grid->addWidget(c.picture, 0, 0);
    c.grid->addWidget(c.vScroll, 0, 1);
    c.grid->addWidget(c.hScroll, 1, 0);
    c.status = NewStatusBar(*client);
    // Row 2 across both columns, so the status bar also runs below the vertical scroll bar. The
    // cell at row 1, column 1, where the scroll bars meet, stays empty.
    c.grid->addWidget(c.status, 2, 0, 1, 2);
    // Only row 0 and column 0 stretch, so extra room goes to the picture, while the scroll bars
    // and the status bar keep their thickness.
    c.grid->setRowStretch(0, 1);
    c.grid->setColumnStretch(0, 1);
    window.setCentralWidget(client);
    return c;
}

// Needs a running QGuiApplication, since it draws text. The colours passed in carry no alpha, such
// as 0x000080; QColor::fromRgb ignores alpha, so the pen is opaque even so.
QImage LetterIcon(const QString& letters, QRgb colour) {
    QImage img(16, 16, QImage::Format_RGB32);
    img.fill(kLetterIconMask);
    QPainter p(&img);
    p.setPen(QColor::fromRgb(colour));
    // With a pen one pixel wide, a rectangle of 13 by 13 covers pixels 1 to 14 each way, which
    // leaves a rim of one pixel in the mask colour.
    p.drawRect(1, 1, 13, 13);
    QFont f(QStringLiteral("DejaVu Sans"));
    // Two letters such as "mm" have to share the 14 pixels inside the frame, hence 7 pixels
    // instead of the 10 a single letter gets.
    f.setPixelSize(letters.size() > 1 ? 7 : 10);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(1, 1, 14, 14), Qt::AlignCenter, letters);
    // The painter must let go of the image before it is returned; otherwise it would still be
    // active on it at the return.
    p.end();
    return img;
}

// A sub band overrides kind: the tool becomes a DropDown whatever was asked for. Numbers come from
// this builder's counter, which starts at 1, so a second builder on the same bar would hand out
// the same numbers again.
forms::Tool& BarBuilder::add(forms::Band& band, const char* name, forms::ToolKind kind,
                             const QString& caption, forms::Band* sub) {
    forms::Tool& t =
        band.addTool(nextId_++, QString::fromLatin1(name), sub ? forms::ToolKind::DropDown : kind);
    t.setCaption(caption);
    if (sub) t.setSubBand(sub);
    return t;
}

// Takes no tool number, so pop-ups can be created at any point without shifting the numbering.
forms::Band& BarBuilder::popup(const char* name, const QString& caption) {
    forms::Band& b = bar_.addBand(QString::fromLatin1(name), forms::BandKind::Popup);
    // A new band has no caption: an empty one leaves it so.
    if (!caption.isEmpty()) b.setCaption(caption);
    return b;
}

// The struct holds references, which must be bound when it is made, so the bands are created
// first, one statement each, to fix their order. "SB_Helps" is created in the return statement and
// is therefore the last.
SchematicPopups AddSchematicPopups(BarBuilder& builder) {
    forms::Band& prefs = builder.popup("SB_Prefs");
    forms::Band& ruler = builder.popup("SB_CalibrateRuler");
    forms::Band& sim = builder.popup("SB_Simulation");
    forms::Band& info = builder.popup("SB_Map");
    forms::Band& view = builder.popup("SB_View");
    forms::Band& tbar = builder.popup("SB_Tbar");
    forms::Band& unit = builder.popup("SB_Unit");
    forms::Band& schem = builder.popup("SB_Schematic");
    return {prefs, ruler, sim, info, view, tbar, unit, schem, builder.popup("SB_Helps")};
}

forms::Band& AddPointerQuestion(BarBuilder& builder, ModuleContext& ctx) {
    forms::Band& question = builder.popup("M_Conf");
    // The blank caption is a placeholder until the question is known. The group start on "M_Yes"
    // then sets the answers apart from this line.
    builder.add(question, "M_Query", forms::ToolKind::Button, QStringLiteral(" "));
    builder.add(question, "M_Yes", forms::ToolKind::Button, Msg(ctx, "Yes", "991426")).setBeginGroup(true);
    builder.add(question, "M_No", forms::ToolKind::Button, Msg(ctx, "No", "99938"));
    return question;
}

void SetEdgeToEdge(QLayout& layout) {
    layout.setContentsMargins(0, 0, 0, 0);
    layout.setSpacing(0);
}

forms::PictureBox* NewViewPicture(QWidget& parent, QRgb backColour) {
    auto* picture = new forms::PictureBox(&parent);
    picture->setObjectName(QStringLiteral("ViewPicture"));
    picture->setScaleMode(forms::ScaleMode::Pixels);
    picture->setBackColor(backColour);
    // Without tracking, Qt reports pointer moves only while a button is held.
    picture->setMouseTracking(true);
    picture->setFocusPolicy(Qt::StrongFocus);
    return picture;
}

forms::StatusBar* NewStatusBar(QWidget& parent) {
    auto* bar = new forms::StatusBar(&parent);
    bar->setObjectName(QStringLiteral("staMessage"));
    return bar;
}

// Size is settled before position, because the furthest left and top depend on the final size. On
// a work area of 1920 by 1080 at 0,0, a frame of 400 by 300 at 1800,-20 keeps its size and moves
// to 1520,0. A frame wider than the area is cut to its width and starts at its left edge.
QRect ClampFrameToWorkArea(const QRect& frame, const QRect& workArea) {
    // The inner max keeps the upper limit from falling below 1, as std::clamp requires its limits
    // in order.
    const int w = std::clamp(frame.width(), 1, std::max(1, workArea.width()));
    const int h = std::clamp(frame.height(), 1, std::max(1, workArea.height()));
    const int left = std::clamp(frame.left(), workArea.left(), workArea.left() + workArea.width() - w);
    const int top = std::clamp(frame.top(), workArea.top(), workArea.top() + workArea.height() - h);
    return QRect(left, top, w, h);
}

namespace {
// The client area of a window whose frame (margins m) is wanted round `inside`: at the size the window can
// take (its least and greatest sizes), moved so that the whole frame lies on the work area.
QRect ClientHeldOnWorkArea(const QWidget& window, const QRect& inside, const QMargins& m, const QRect& work) {
    // The greatest size is applied last, so it wins if the two limits contradict each other.
    const QSize size = inside.size().expandedTo(window.minimumSize()).boundedTo(window.maximumSize());
    // The margins are added before clamping and taken off after it, so it is the title bar and
    // borders that stay on the area, not just the client.
    return ClampFrameToWorkArea(QRect(inside.topLeft(), size).marginsAdded(m), work).marginsRemoved(m);
}

// Once the window manager has framed a window placed before it was framed, the frame is put exactly where it
// was meant to be: a frame other than the one assumed would move the window and change its size at every
// opening. Checked when the window is shown or exposed, moved or resized, or restored; gone after its first
// look at a framed window that is not minimised.
class FrameKeeper : public QObject {
public:
    // With keepSize the client size stays and only the position is corrected, using anchor;
    // without it the client is resized to fit the wanted frame, and holdWhole decides whether the
    // result is moved onto the work area. The window is the parent, so the keeper never outlives
    // it.
    FrameKeeper(ModuleContext& ctx, QWidget& window, const QRect& wanted, bool keepSize = false,
                Qt::Corner anchor = Qt::TopLeftCorner, bool holdWhole = true)
        : QObject(&window),
          ctx_(ctx),
          window_(window),
          wanted_(wanted),
          keepSize_(keepSize),
          holdWhole_(holdWhole),
          anchor_(anchor) {
        // DropFrameKeepers finds keepers by this name, so one without it would survive a newer
        // placement.
        setObjectName(name());
        window.installEventFilter(this);
        // Kept as the window's frame should it close before it is framed.
        SetWantedFrame(window, wanted);
    }
    static QString name() { return QStringLiteral("oxlFrameKeeper"); }

protected:
    // Only listens: it returns false every time, so the window and its handle still get their
    // events. It receives events from the widget and, once that exists, from its platform window.
    bool eventFilter(QObject* watched, QEvent* e) override {
        switch (e->type()) {
            case QEvent::Show:
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Expose:
            case QEvent::WindowStateChange:
                // The handle does not exist until the native window is created, so this is tried
                // at each event until it succeeds; watching_ then keeps the filter from being
                // installed again.
                if (watched == &window_ && window_.windowHandle() && !watching_) {
                    // The platform window reports its exposure, after the window manager mapped it.
                    window_.windowHandle()->installEventFilter(this);
                    watching_ = true;
                }
                check();
                break;
            default:
                break;
        }
        return false;
    }

private:
    void check() {
        // Moving or resizing below can send events straight back into eventFilter; done_ stops
        // that second pass.
        if (done_ || !window_.isVisible()) return;
        // A minimised window keeps its frame until it is shown again: the window system (X11) would restore
        // a window whose geometry changes.
        if (window_.isMinimized()) return;
        const QRect outer = window_.frameGeometry(), inner = window_.geometry();
        // Qt reports equal rectangles until it knows of a frame. The keeper stays in place and
        // looks again at the next event.
        if (outer == inner) return;  // not framed yet
        // Set before any geometry change, so that the events the change causes find the work done.
        done_ = true;
        // Noted even when the frame turns out as wanted, so later windows can start from margins
        // really seen.
        NoteFrameMargins(ctx_, outer, inner);
        if (outer != wanted_) {
            // The real margins, which may differ from those assumed when the window was placed.
            const QMargins m(inner.left() - outer.left(), inner.top() - outer.top(),
                             outer.right() - inner.right(), outer.bottom() - inner.bottom());
            if (keepSize_) {
                // The frame as drawn, its anchor corner where the one assumed had it, and still whole on
                // the work area (a fixed dialog often gets thinner borders than the window it opens over).
                QRect drawn(wanted_.topLeft(), outer.size());
                // Example: the wanted frame starts at 100 and is 400 wide, so its right edge is
                // 499. A frame drawn 390 wide with a right anchor then starts at 110 instead of
                // 100.
                if (anchor_ == Qt::TopRightCorner || anchor_ == Qt::BottomRightCorner)
                    drawn.moveRight(wanted_.right());
                if (anchor_ == Qt::BottomLeftCorner || anchor_ == Qt::BottomRightCorner)
                    drawn.moveBottom(wanted_.bottom());
                const QRect placed = ClampFrameToWorkArea(drawn, ctx_.platform().workAreaPixels());
                // move() places the frame and not the client, so the clamped corner is used
                // without adding margins.
                window_.move(placed.topLeft());
                finish();
                return;
            }
            const QRect inside = wanted_.marginsRemoved(m);
            // A window of fixed size stays fixed, at the size the frame leaves it.
            if (window_.minimumSize() == window_.maximumSize()) window_.setFixedSize(inside.size());
            // A window that cannot be as small as wanted stays whole on the work area all the same.
            window_.setGeometry(
                holdWhole_ ? ClientHeldOnWorkArea(window_, inside, m, ctx_.platform().workAreaPixels())
                           : inside);
        }
        finish();
    }

    // From here the window's real frame counts, so the wanted one is cleared.
    void finish() {
        SetWantedFrame(window_, std::nullopt);
        window_.removeEventFilter(this);
        if (window_.windowHandle()) window_.windowHandle()->removeEventFilter(this);
        // Runs from within the keeper's own eventFilter, so deletion has to wait for the event
        // loop.
        deleteLater();
    }

    ModuleContext& ctx_;
    QWidget& window_;
    QRect wanted_;
    bool keepSize_ = false;
    bool holdWhole_ = true;
    Qt::Corner anchor_ = Qt::TopLeftCorner;
    bool watching_ = false, done_ = false;
};

// Deletes at once and not through deleteLater, so that an old keeper cannot react to the geometry
// change that follows. Call it before making a new keeper: it would delete that one as well and
// clear the frame its constructor has noted.
void DropFrameKeepers(QWidget& window) {
    // The latest placement is the one meant.
    for (QObject* k : window.findChildren<QObject*>(FrameKeeper::name(), Qt::FindDirectChildrenOnly))
        delete k;
    SetWantedFrame(window, std::nullopt);
}

// A hidden window counts as unframed, and so does one whose frame and client rectangles coincide,
// as with a window without borders.
bool IsFramed(const QWidget& window) {
    return window.isVisible() && window.frameGeometry() != window.geometry();
}

// Meaningful only when IsFramed holds; before that all four margins come out as zero.
QMargins FrameOf(const QWidget& window) {
    const QRect outer = window.frameGeometry(), inner = window.geometry();
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                    outer.bottom() - inner.bottom());
}
}  // namespace

// Tries the most certain source first. For a dialog not shown yet, framedWindow is usually the
// window it opens over, whose borders are the nearest guess.
QMargins ExpectedFrameMargins(const ModuleContext& ctx, const QWidget& window, const QWidget& framedWindow) {
    if (IsFramed(window)) return FrameOf(window);
    if (IsFramed(framedWindow)) return FrameOf(framedWindow);
    return AssumedFrameMargins(ctx);
}

// The frame's size in outer matters only to the keeper, for its comparison and for right or bottom
// anchors; the client keeps window.size(). A window already framed is moved once, with no keeper
// and so no use of the anchor.
void PlaceWindowFrame(ModuleContext& ctx, QWidget& window, const QRect& outer, const QMargins& frame,
                      Qt::Corner anchor) {
    // Old keepers go first, then the new one is made, and the geometry changes last, so the new
    // keeper is listening by then.
    DropFrameKeepers(window);
    if (!IsFramed(window)) new FrameKeeper(ctx, window, outer, true, anchor);
    // setGeometry places the client area, so the left and top margins are added. With outer at
    // 100,50 and margins of 4 and 30, the client starts at 104,80.
    window.setGeometry(QRect(outer.topLeft() + QPoint(frame.left(), frame.top()), window.size()));
}

// Of the held rectangle, SizeOnly uses just the size, so such a window may lie partly off the work
// area, as asked.
void SetWindowFrame(ModuleContext& ctx, QWidget& window, const QRect& frame, FrameHold hold) {
    const QRect work = ctx.platform().workAreaPixels();
    const QRect held = ClampFrameToWorkArea(frame, work);
    const bool whole = hold == FrameHold::WholeFrame;
    const QRect r = whole ? held : QRect(frame.topLeft(), held.size());
    // Read before anything is changed, since it decides both whether a keeper is needed and which
    // margins apply.
    const bool framedNow = window.isVisible() && window.frameGeometry() != window.geometry();
    DropFrameKeepers(window);
    // A minimised window needs a keeper even if framed, because its geometry is left alone below
    // and the keeper sets it after the restore.
    if (!framedNow || window.isMinimized()) new FrameKeeper(ctx, window, r, false, Qt::TopLeftCorner, whole);
    // A minimised window takes the frame when it is shown again (a geometry change would restore it).
    if (window.isVisible() && window.isMinimized()) return;
    // Not framed yet: as the window manager framed the windows before it, else a title bar's room above.
    const QMargins m = framedNow ? FrameOf(window) : AssumedFrameMargins(ctx);
    // At least one pixel each way is kept, so margins larger than the frame cannot give an empty
    // or negative size.
    const QRect inside(r.left() + m.left(), r.top() + m.top(), std::max(1, r.width() - m.left() - m.right()),
                       std::max(1, r.height() - m.top() - m.bottom()));
    window.setGeometry(whole ? ClientHeldOnWorkArea(window, inside, m, work) : inside);
}

// SetWindowFrame has the last word on both paths, so a saved or computed rectangle reaching beyond
// the work area is pulled back onto it.
void PlaceModuleWindow(ModuleContext& ctx, QWidget& window, const QString& moduleKey) {
    Q_UNUSED(moduleKey);
    int top = 0, left = 0, width = 0, height = 0;
    if (RestoreFormPlacement(ctx, window, top, left, width, height)) {
        // Whole-number division drops any part of a pixel: 1510 twips become 100 pixels.
        SetWindowFrame(ctx, window,
                       QRect(left / kTwipsPerPixel, top / kTwipsPerPixel, width / kTwipsPerPixel,
                             height / kTwipsPerPixel));
        return;
    }
    const QRect work = ctx.platform().workAreaPixels();
    // With "MAINWIDTH" at 9600 twips this is 640 pixels; on a work area 1920 wide starting at 0,
    // the window then begins at 640 and is 1280 wide.
    const double mainWidth = compat::StrToNumber(KernelString(QStringLiteral("MAINWIDTH"))) / kTwipsPerPixel;
    int l = work.left() + int(mainWidth);
    int w = int(std::abs(work.width() - mainWidth));
    // No room is left beside the main window, for instance at 28800 twips, which is 1920 pixels;
    // the right half is taken, 960 wide from 960.
    if (l >= work.width()) {
        l = work.width() / 2;
        w = work.width() / 2;
    }
    // A window too small to work in keeps its designed size.
    if (w < 400) w = std::max(400, window.width());
    SetWindowFrame(ctx, window, QRect(l, work.top(), w, work.height()));
}

// Counterpart of PlaceModuleWindow, which asks RestoreFormPlacement for a saved placement before
// computing one.
void SaveModuleWindow(ModuleContext& ctx, QWidget& window, const QString& moduleKey) {
    Q_UNUSED(moduleKey);
    SaveFormPlacement(ctx, window);
}

// Writes zoomFactor only when it returns 1. "2.5" is taken, "1.05" and "1k" give 2, and blanks
// alone count as empty and give 0.
int ApplyZoomFactorAnswer(const QString& answer, double& zoomFactor) {
    if (answer.trimmed().isEmpty()) return 0;
    // Read as every typed value is: "1k" is 1000, a text after the number is no number.
    const ValueReading read = ReadValueText(answer.trimmed(), true);
    const double v = read.value;
    // The range the prompt names, both ends taken.
    if (read.refusal.isEmpty() && v >= 1.1 && v <= 10) {
        zoomFactor = v;
        return 1;
    }
    return 2;
}

// Same reading as the zoom factor, but the lower end is 1 and not 1.1. "1.5" is taken, "0.5" is
// OutOfRange, and step keeps its old value unless the result is Taken.
RulerStepAnswer ApplyRulerStepAnswer(const QString& answer, double& step) {
    const QString text = answer.trimmed();
    if (text.isEmpty()) return RulerStepAnswer::Unchanged;
    const ValueReading read = ReadValueText(text, true);
    const double v = read.value;
    if (!read.refusal.isEmpty() || v < 1 || v > 10) return RulerStepAnswer::OutOfRange;
    step = v;
    return RulerStepAnswer::Taken;
}

// Reports a refusal only through its result and shows no message itself. The index is there for
// the call; the returned text alone decides.
RulerStepAnswer AskRulerStep(ModuleContext& ctx, double& step) {
    QStringList choices{compat::CStr(step),  QStringLiteral("1"),   QStringLiteral("1.5"),
                        QStringLiteral("2"), QStringLiteral("2.5"), QStringLiteral("5")};
    int index = 0;
    const QString answer = AskQueryBeep(
        ctx, QString(), Msg(ctx, "Set ruler calibration : (Range = 1 to 10)", "991491"), choices, 2, index);
    return ApplyRulerStepAnswer(answer, step);
}

QString RulerRangeText(ModuleContext& ctx) {
    return Msg(ctx, "(Range = 1 to 10)", "991492");
}

namespace {
// A refusal told without the window's own error box still carries the product's title and the asking
// window's caption, as that window's own error boxes do.
QString ZoomRefusalTitle(ModuleContext& ctx) {
    const QString head = Msg(ctx, "Oxlen 2000 - ", "99607");
    const auto* window = dynamic_cast<const QWidget*>(ctx.mainWindow);
    if (!window || window->windowTitle().isEmpty()) return head.trimmed().chopped(1).trimmed();
    const QString caption = window->windowTitle();
    // A caption that already starts with the head is used as it stands, so the title does not
    // appear twice.
    return caption.startsWith(head) ? caption : head + caption;
}
}  // namespace

// True also when the accepted answer equals the present factor, since the values are not compared.
// An empty or refused answer gives false and leaves zoomFactor as it was.
bool AskZoomFactor(ModuleContext& ctx, double& zoomFactor,
                   const std::function<void(const QString& item)>& outOfRange, int helpMenu) {
    ShowContextHelp(ctx, helpMenu, 1, 0, 0);
    // The box starts with the current factor; the list offers the usual steps.
    QStringList choices{compat::CStr(zoomFactor), QStringLiteral("1.5"), QStringLiteral("2"),
                        QStringLiteral("2.5"),    QStringLiteral("3"),   QStringLiteral("4")};
    int index = 0;
    const QString answer = AskQueryBeep(ctx, Msg(ctx, "Set Zoom Factor : (Range = 1.1 to 10)", "13516"),
                                        QString(), choices, 2, index);
    const int r = ApplyZoomFactorAnswer(answer, zoomFactor);
    // A caller's handler replaces the message box entirely, so the refusal is told once.
    if (r == 2 && outOfRange)
        outOfRange(Msg(ctx, "(Range = 1.1 to 10)", "13517") + QStringLiteral("  "));
    else if (r == 2)
        ctx.ui().msgBox(Msg(ctx, "Out of Range", "99113") + u' ' + Msg(ctx, "(Range = 1.1 to 10)", "13517") +
                            QStringLiteral("  "),
                        48, ZoomRefusalTitle(ctx));
    return r == 1;
}

}  // namespace oxl::shared
