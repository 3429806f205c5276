#pragma once
// Procedures of the module main windows (thermal analyser, SPICE editor, simulator): the parts of their
// client area, placing the main window beside the main program, centring a dialog over its window, and
// the zoom-factor question.
#include <QImage>
#include <QRect>
#include <QRgb>
#include <QString>
#include <functional>
#include <span>

#include "oxlshared_export.h"
#include "shared/module_context.h"

class QGridLayout;
class QLayout;
class QMainWindow;
class QScrollBar;
class QWidget;

namespace oxl::forms {
class Band;
class CommandBar;
class PictureBox;
class StatusBar;
class Tool;
enum class ToolKind;
}  // namespace oxl::forms

namespace oxl::shared {

// Fills a module window's command bar: tools numbered 1, 2, ... in the order they are added (a tool with a
// sub band drops it down), and pop-up bands.
class OXLSHARED_EXPORT BarBuilder {
public:
    explicit BarBuilder(forms::CommandBar& bar) : bar_(bar) {}
    forms::Tool& add(forms::Band& band, const char* name, forms::ToolKind kind, const QString& caption,
                     forms::Band* sub = nullptr);
    forms::Band& popup(const char* name, const QString& caption = {});

private:
    forms::CommandBar& bar_;
    int nextId_ = 1;
};

// The tool with its tip and the description the status line shows while the pointer is on it.
OXLSHARED_EXPORT forms::Tool& Tipped(forms::Tool& t, const QString& tip, const QString& description);

// A tool picture of a few letters in a coloured frame, 16 x 16 pixels, on the mask colour kLetterIconMask.
constexpr QRgb kLetterIconMask = 0xFFFFFF00u;
OXLSHARED_EXPORT QImage LetterIcon(const QString& letters, QRgb colour);

// The pop-up menus the schematic windows (SPICE editor, simulator) both carry, created in this order:
// "SB_Prefs", "SB_CalibrateRuler", "SB_Simulation", "SB_Map", "SB_View", "SB_Tbar", "SB_Unit",
// "SB_Schematic", "SB_Helps".
struct SchematicPopups {
    forms::Band &prefs, &ruler, &sim, &info, &view, &tbar, &unit, &schem, &help;
};
OXLSHARED_EXPORT SchematicPopups AddSchematicPopups(BarBuilder& builder);

// The question the SPICE editor and the simulator ask at the pointer: the pop-up "M_Conf" with the question's
// line "M_Query" (its text set when it is asked), then "M_Yes" and "M_No".
OXLSHARED_EXPORT forms::Band& AddPointerQuestion(BarBuilder& builder, ModuleContext& ctx);

// The menu items and tool choices the schematic windows (SPICE editor, simulator) share, added in this
// order so that they number alike. The view menu's unit choice ("M_Unit": "M_Inches", "M_Mm") and schematic
// switches ("M_Schematic" captioned schematicCaption: "M_Nodes" ... "M_Mono").
OXLSHARED_EXPORT void AddUnitAndSchematicMenus(BarBuilder& builder, ModuleContext& ctx, forms::Band& viewMenu,
                                               forms::Band& unit, forms::Band& schem,
                                               const QString& schematicCaption);
// The standard band's zoom, redraw, grid and snap tools after its zoom value: "ATB_ZoomUp", "ATB_ZoomDn",
// "ATB_BlockZoom" (of blockZoomKind), "ATB_Redraw" (dropping redraw down), "ATB_Grid" (dropping grids
// down), "ATB_GridValue", "ATB_Snap", "ATB_SnapValue", each with its tip and status line description.
OXLSHARED_EXPORT void AddZoomGridAndSnapTools(BarBuilder& builder, ModuleContext& ctx, forms::Band& standard,
                                              forms::Band& redraw, forms::Band& grids,
                                              forms::ToolKind blockZoomKind);
// The redraw choices ("ATB_Current", "ATB_Center", "ATB_Page", "ATB_Component" captioned componentCaption)
// and the grid choices ("ATB_Grid1" ... "ATB_Grid3"), each with its status line description.
OXLSHARED_EXPORT void AddRedrawAndGridChoices(BarBuilder& builder, ModuleContext& ctx, forms::Band& redraw,
                                              forms::Band& grids, const QString& componentCaption);
// The unit choices ("ATB_Inches" captioned inchesCaption, "ATB_Millimeters") and the coordinate choices
// ("ATB_XY", "ATB_Distance"), each with its status line description.
OXLSHARED_EXPORT void AddUnitAndCoordinateChoices(BarBuilder& builder, ModuleContext& ctx, forms::Band& units,
                                                  forms::Band& coords, const QString& inchesCaption);

// The preferences menu's view entries: "M_ZoomFactor", "mnuCalibrateRuler" dropping ruler down with the
// ruler types "mnuCalRulerType0" ... "mnuCalRulerType3", "M_Coords" (of coordsKind, Ctrl+M) and the
// measuring origins "M_XYMeasure0" ... "M_XYMeasure2".
OXLSHARED_EXPORT void AddPreferenceMenus(BarBuilder& builder, ModuleContext& ctx, forms::Band& prefs,
                                         forms::Band& ruler, forms::ToolKind coordsKind);
// The file menu's last entries: "M_Print", "M_Scopy", "M_BScopy" and "M_Exit".
OXLSHARED_EXPORT void AddPrintCopyAndExit(BarBuilder& builder, ModuleContext& ctx, forms::Band& file);
// The view menu's switches after the schematic menu: "M_Sbars" (Ctrl+R), "M_ToolTip" captioned
// toolTipCaption, "M_Ruler" and "M_LCursor".
OXLSHARED_EXPORT void AddViewSwitchMenus(BarBuilder& builder, ModuleContext& ctx, forms::Band& viewMenu,
                                         const QString& toolTipCaption);
// A tool band docked at the top on dockLine (and at dockOffset when not negative) with its caption.
OXLSHARED_EXPORT forms::Band& AddTopBand(forms::CommandBar& bar, const char* name, int dockLine,
                                         const QString& caption, int dockOffset = -1);
// The standard band "B_Standard" up to its snap tools: the zoom value "ATB_ZoomValue" and
// AddZoomGridAndSnapTools on the new pop-ups "SB_Redraw" and "SB_Grids", which redraw and grids return.
OXLSHARED_EXPORT forms::Band& AddStandardBand(BarBuilder& builder, ModuleContext& ctx, forms::CommandBar& bar,
                                              forms::ToolKind blockZoomKind, forms::Band*& redraw,
                                              forms::Band*& grids);
// The page band "B_Pages" (line 1) with the page selector "ATB_PagesValue".
OXLSHARED_EXPORT void AddPagesBand(BarBuilder& builder, ModuleContext& ctx, forms::CommandBar& bar);
// The position band "B_Position": the read-outs "ATB_XPos" and "ATB_YPos", the drop-downs "ATB_Units"
// and "ATB_Coordinates" and their choices (AddUnitAndCoordinateChoices).
OXLSHARED_EXPORT void AddPositionBand(BarBuilder& builder, ModuleContext& ctx, forms::CommandBar& bar,
                                      int dockLine, int dockOffset, const QString& inchesCaption);
// The schematic view band "B_View" (line 1): a toggle a switch, with its tip and description.
struct ViewToolText {
    const char *name, *caption, *tipNo, *tip, *descNo, *desc;
};
OXLSHARED_EXPORT void AddViewBand(BarBuilder& builder, ModuleContext& ctx, forms::CommandBar& bar,
                                  int dockOffset, std::span<const ViewToolText> tools);

// A tool's letter picture: which tool, its letters and their colour.
struct LetterIconSpec {
    const char* tool;
    const char* letters;
    QRgb colour;
};
// The pictures of the schematic windows' standard, position and view bands (tools a bar lacks are passed
// over).
OXLSHARED_EXPORT std::span<const LetterIconSpec> SchematicBandIcons();
// Gives each named tool of bar its letter picture; names the bar lacks are passed over.
OXLSHARED_EXPORT void SetLetterIcons(forms::CommandBar& bar, std::span<const LetterIconSpec> icons);
// The pictures of the schematic bands (SchematicBandIcons), then the window's own.
OXLSHARED_EXPORT void SetSchematicLetterIcons(forms::CommandBar& bar, std::span<const LetterIconSpec> own);

// The client area's layout: the view, scroll bars and status bar edge to edge (no margins, no spacing).
OXLSHARED_EXPORT void SetEdgeToEdge(QLayout& layout);
// The view picture ("ViewPicture") in parent: pixel scale, the window's back colour, the pointer followed
// without a button down, keys taken on a click.
OXLSHARED_EXPORT forms::PictureBox* NewViewPicture(QWidget& parent, QRgb backColour);
// The status bar ("staMessage") in parent; the window adds its panels.
OXLSHARED_EXPORT forms::StatusBar* NewStatusBar(QWidget& parent);

// A module window's client area, made its central widget: the view picture with its two scroll bars
// ("ViewHScroll", "ViewVScroll") and the status bar below them, edge to edge; the view takes the rest.
struct ModuleClient {
    QGridLayout* grid = nullptr;
    forms::PictureBox* picture = nullptr;
    QScrollBar* hScroll = nullptr;
    QScrollBar* vScroll = nullptr;
    forms::StatusBar* status = nullptr;
};
OXLSHARED_EXPORT ModuleClient NewModuleClient(QMainWindow& window, QRgb backColour);

// A top-level window's outer frame (title bar included, pixels) held on a work area: no larger than the
// area and moved in across any edge it crosses, so the title bar is on the screen; a placement saved on
// another screen set-up comes back to the nearest edge.
OXLSHARED_EXPORT QRect ClampFrameToWorkArea(const QRect& frame, const QRect& workArea);
// How much of a frame is held on the work area: all of it, or only its size (its place stays as given).
enum class FrameHold { WholeFrame, SizeOnly };
// Gives the window that outer frame, held on the platform's work area (ClampFrameToWorkArea). Before the
// window manager has framed the window, room for a title bar is kept above its client area.
OXLSHARED_EXPORT void SetWindowFrame(ModuleContext& ctx, QWidget& window, const QRect& frame,
                                     FrameHold hold = FrameHold::WholeFrame);
// The frame the window manager puts (or will put) round the window: its own once it is framed, else that of
// a framed window of the program beside it (the window it opens over), else the frame last seen on one of
// the deliverable's windows, else a title bar's room. A window not yet mapped has no frame Qt knows of.
OXLSHARED_EXPORT QMargins ExpectedFrameMargins(const ModuleContext& ctx, const QWidget& window,
                                               const QWidget& framedWindow);
// Moves the window, keeping its size, so that its outer frame (the frame given, until the window manager
// has framed it) lies at the rectangle; once framed otherwise, the frame as drawn is put with the anchor
// corner where the rectangle has it, held on the platform's work area.
OXLSHARED_EXPORT void PlaceWindowFrame(ModuleContext& ctx, QWidget& window, const QRect& outer,
                                       const QMargins& frame, Qt::Corner anchor = Qt::TopLeftCorner);

// The saved placement of the window (per user, application "Oxlen2000"), or else the work area right of
// the main program's window (kernel string "MAINWIDTH", twips), full height; held on the work area.
OXLSHARED_EXPORT void PlaceModuleWindow(ModuleContext& ctx, QWidget& window, const QString& moduleKey);
OXLSHARED_EXPORT void SaveModuleWindow(ModuleContext& ctx, QWidget& window, const QString& moduleKey);
// The "Set Zoom Factor : (Range = 1.1 to 10)" box: an editable combo starting with the current factor,
// offering 1.5, 2, 2.5, 3 and 4; an empty answer keeps it, a number above 1 and below 10.1 becomes the
// factor, anything else says "Out of Range". True when the factor changed. A window with error boxes of
// its own reports the refusal through outOfRange (given the item text "(Range = 1.1 to 10)  "); else the
// box is titled "Oxlen 2000 - " and the window's caption. helpMenu: the window's menu holding the entry, for
// the context help.
OXLSHARED_EXPORT bool AskZoomFactor(ModuleContext& ctx, double& zoomFactor,
                                    const std::function<void(const QString& item)>& outOfRange = {},
                                    int helpMenu = 2);
// The answer of the zoom-factor question applied: 0 unchanged (empty), 1 taken (1.1 to 10, as the prompt
// says), 2 out of range.
OXLSHARED_EXPORT int ApplyZoomFactorAnswer(const QString& answer, double& zoomFactor);

// What became of a custom ruler step answer: every window takes 1 to 10, as the prompt says; anything
// else (0.5, 12, no number) is out of range.
enum class RulerStepAnswer { Unchanged, Taken, OutOfRange };
OXLSHARED_EXPORT RulerStepAnswer ApplyRulerStepAnswer(const QString& answer, double& step);
// The custom ruler step asked for with a beep: "Set ruler calibration : (Range = 1 to 10)", the current
// step in the box and "1", "1.5", "2", "2.5", "5" in its list; the trimmed answer applied to step. The
// caller reports OutOfRange with its module's error 113 and RulerRangeText.
OXLSHARED_EXPORT RulerStepAnswer AskRulerStep(ModuleContext& ctx, double& step);
OXLSHARED_EXPORT QString RulerRangeText(ModuleContext& ctx);

}  // namespace oxl::shared
