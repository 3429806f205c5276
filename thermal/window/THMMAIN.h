#pragma once
// The thermal analyser's main window: the board view (as designed, or coloured by temperature, or with
// isotherms), the colour and temperature scale, the menus and tools, the status line with the
// temperature under the pointer.
#include <QHash>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <vector>

#include "o2ktherm_export.h"
#include "platform/com/module.h"
#include "platform/forms/controls/command_bar.h"
#include "platform/forms/controls/common_controls.h"
#include "platform/forms/controls/picture_box.h"
#include "platform/forms/form.h"
#include "shared/module_context.h"
#include "shared/modwin/module_window.h"
#include "shared/modwin/rulers.h"
#include "shared/modwin/tool_menus.h"
#include "shared/modwin/view.h"
#include "shared/preview/preview_host.h"
#include "thermal/engine/analysis.h"
#include "thermal/engine/state.h"
#include "thermal/window/labels.h"

class QLineEdit;

namespace oxl::thermal {

// One display of the thermal view on a drawing context: mode 0 as designed, 1 board, 2 components, 3 both
// (the temperature map under the layout), 4 isotherms and temperature labels over it. False when F10
// broke the drawing.
// The board drawing's switches: nodes, ratsnest and the board dimensions over the layout.
struct BoardSwitches {
    bool nodes = false, ratsnest = false, dimensions = false, copper = false, notes = false;
    bool referenceMarks = false;  // the two squares on the outline's first corner and the frame's corner
    int32_t labelInWork = 0;      // the label text that follows the pointer: not part of the picture
    int layerOrder = 0;           // bit 1 the current layer (2) on top, bit 2 the layers stacked one by one
    bool page = false;            // the print preview's page: the isotherms in colour 0
};
O2KTHERM_EXPORT bool DrawThermalView(int32_t dc, int mode, int32_t viewBits, int32_t printBits,
                                     const BoardSwitches& switches = {});

// A view mark: the three triangles of the option tools (0 to 2) and the reference point (3).
struct ViewMark {
    bool Shown = false;
    int32_t X = 0, Y = 0;
};

class O2KTHERM_EXPORT THMMAIN : public shared::ModuleWindow, public ThermalWindowHost {
    Q_OBJECT
public:
    THMMAIN(shared::ModuleContext& ctx, ThermalModuleState& st);
    ~THMMAIN() override;

    // controls
    forms::CommandBar* atvTherm = nullptr;

    // ModuleMainWindow
    void AP_ExeCmd(const QString& sCommand) override;
    // The shell request names the file and the mode only.
    void AP_Shell(const QString& sFileName, int iMode, const QString& Cmd = {}) override;
    // The close is refused while a pointer operation runs.
    void Form_QueryUnload(int& Cancel, forms::UnloadMode mode) override;

    // ThermalWindowHost
    void ShowStatusMessage(const QString& text) override;
    void SelectFunctionTool(int tool) override;
    void ShowIsothermDisplay() override;
    void RequestRedraw() override;
    void DrawColorScale() override;
    void SetBusyPointer(bool busy) override;
    int32_t RunEngine(const std::function<int32_t()>& step) override;

signals:
    // The engine has started to solve and the window serves its events.
    void EngineRunning();

public:
    // PreviewHost: the page drawing of the print preview (display code 1 board, 2 components, 4 both,
    // 8 isotherms, 0 as designed; arg2 the legend switch).
    int DrawPageContents(int32_t dc, int32_t& flags, int32_t& code, int32_t& legend, int32_t& arg3) override;
    int lengthUnit() const override { return st_.LengthUnit; }
    QRgb screenColour(int index) const override;
    void setPrintDrawMode(int32_t mode) override { printDrawBits_ = mode; }
    void setPreviewOpen(bool open) override { previewOpen_ = open; }
    // File, Print: the board (and the legend while shown) in the print preview.
    void PrintThermalView();

    // 0 as designed, 1 board, 2 components, 3 both, 4 isotherms; the result displays need a run.
    void SetDisplayMode(int mode);
    bool HasResult() const { return hasResult_; }
    void ZoomAll();
    // Zoom mode 0 Current, 1 Center, 2 Board, 3 Component: the zoom of the zoom box, then the centre
    // by the mode, and a repaint.
    void ApplyZoomMode();
    void ATB_ZoomModeValueClick(int mode);
    void ATB_ZoomValueClick();
    // 0 in, 1 out by the zoom factor, -1 the same zoom; centred on the last pointer position.
    void ZoomByFactor(int mode);
    // The block (view.BoxAnchor/BoxCorner) fills the view; a flat block or one beyond the drawing area
    // changes nothing.
    void ZoomToBlock();
    // The zoom box's list and text, and the grid and snap boxes', in the length unit.
    void FillZoomList();
    void FillGridSnapLists();
    // The step typed into the grid (0) or snap (1) box; a value out of range beeps and is put back.
    void ApplyGridSnapValue(int kind);
    void SetTemperatureUnit(int unit);
    void SetLengthUnit(int unit);
    // The read-out of the board or junction temperature at a design point ("" off the board).
    QString TemperatureReadOutAt(int32_t x, int32_t y) const;
    // The point the pointer operation and the temperature read-out take: the pointer's design point, clamped
    // to the drawing area, which a label or box that follows the pointer moves onto the snap grid.
    int32_t PointerMarkX = 0, PointerMarkY = 0;
    // The layout component under the design point within the pick tolerance (0: none).
    int32_t ComponentAt(int32_t x, int32_t y) const;
    // The design point under a pixel of the view.
    void PixelToDesign(double px, double py, int32_t& x, int32_t& y) const;
    void DesignToPixel(int32_t x, int32_t y, double& px, double& py) const;
    // The colour legend right of the board (coloured displays only).
    void SetLegendShown(bool on);
    // Single-colour drawing (View, Monochrome): white view, black layout, grey-level maps.
    void SetMonochrome(bool on);
    bool Monochrome() const { return (viewOptionBits_ & 8) != 0; }
    // View, Active Layers: the layers the view draws.
    void ShowActiveLayers();

    // Function tools of the menu profile (row 1): 1 component parameters, 2 to 5 the settings pages,
    // 6 temperature label, 7 run, 9 select.
    shared::ToolMenus Menus;
    int CurrentMenuRow = 1;
    int CurrentTool() const { return Menus.sets[size_t(CurrentMenuRow)].ActiveTool; }
    // Rulers along the left and bottom edges, the layout grid, and snapping of the label drag.
    bool ShowRulers = true, ShowGrid = false, SnapSuspended = false;
    void SetRulersShown(bool on);
    void SetGridShown(bool on);
    void SetRulerType(int type);
    // The grid and snap steps (design units): the kernel's current layout steps at load, then the
    // steps typed into the boxes.
    int32_t GridStep() const { return gridStep_; }
    int32_t SnapStep() const { return snapStep_; }
    // Grid kind of the view: 1 dots, 2 lines, 3 crosses.
    int GridMode = 1;
    // Marks 0 to 2 (option tools) and the reference point (3).
    std::array<ViewMark, 4> MarkRecords{};
    // how 0 at the pointer, 1 at the pointer snapped, 2 typed; a shown reference point is taken away.
    void SetReferencePoint(int how);
    // drawMode 4 draws, 6 erases.
    void DrawMark(int index, int drawMode);
    // all: every shown mark of the option tools is erased.
    void ClearMarks(bool all);
    // The position read-out: X and Y, or the distance (ShowDistance), from CoordOrigin (0 the design
    // origin, 1 the board datum, 2 the reference point).
    bool ShowDistance = false;
    int CoordOrigin = 0;
    void ShowCoordinates(int32_t x, int32_t y);
    void M_Coords_Click();
    void M_XYMeasure_Click(int index);
    // Board drawing switches.
    int ShowNodes = 0, ShowRatsnest = 0;
    bool ShowDimensions = false, ShowCopper = false, ShowNotes = false, ShowToolTips = true;
    // View, Layout: true size (view bit 32 clear), pad frames (128), mirror (1), copper, notes.
    void ToggleLayoutSwitch(const QString& name);
    // View, Toolbars: a band shown or hidden.
    void ToggleBand(const QString& menuItem);
    void M_Nodes_Click();
    void M_Ratsnest_Click();
    void M_Dims_Click();
    bool ShowScrollBars = false, LongCursor = false;
    // Edit, Active Layer On Top (1) and Stacked Layers (2).
    int LayerOrder = 0;
    // The box zoom and the box copy are armed: the next click on the view starts the box.
    bool BoxZoomPending = false, BoxCopyPending = false;
    int32_t BoxPixelX1 = 0, BoxPixelY1 = 0, BoxPixelX2 = 0, BoxPixelY2 = 0;
    void CopyBlockToClipboard();
    // Tab swaps the view with this one (zoom, centre x, centre y negated).
    shared::ModuleView::KeptView AlternateView;
    // round(value / step) x step, halves away from zero; a step of 0 or less leaves the value.
    static int32_t SnapValue(int32_t value, int32_t step);
    // The point on the snap step unless snapping is suspended; true when that is the last snapped point.
    bool SnapPoint(int32_t& x, int32_t& y);
    void CheckFunctionTool(int tool);
    void BuildFunctionToolMenu();
    // A click on the view with the current function tool at a design point.
    void ViewClick(int32_t x, int32_t y);
    // The click of the current function tool: component parameters (1) or a temperature label (6).
    void HandleViewClick(int32_t x, int32_t y);
    // A yes-or-no question as a pop-up at a point of the view (pixels); true for Yes.
    bool AskAtPointer(const QString& question, double x, double y);
    // 0 none, 7 a new temperature label follows the pointer, 99 a box.
    int ActiveToolOperation = 0;
    LabelWork Label;
    // Ends the running pointer operation: the label is finished, or (cancelled) taken out again.
    void EndPointerOperation(bool cancelled);
    QString ShortcutText;
    bool ShortcutTyping = false;
    // The shortcut box: a text starting with "+" re-activates the function menu.
    QLineEdit* F_Short = nullptr;
    void F_Short_Change();
    // An option tool's new state kept in the profile table (one pressed option per group); during a pointer
    // operation the operation follows it at once.
    void ApplyOptionToolState(int j);
    // Edit, Components: the function tools of the row in use built again, its name and prompt shown. The
    // index is not used: the window has one function menu entry, the row in use.
    void M_FSI_Click(int index);
    void DrawTemperatureLegend(int32_t dc);
    bool LegendShown = false;
    int32_t legendColourNumber(int band) const { return st_.ColorIndexTable[size_t(band)]; }
    KRect LegendFrame{};
    // The band texts of the legend last drawn, lowest band first.
    QStringList LegendLabels;
    bool StartFailed = false;
    bool FullRepaint = true, RedrawBusy = false;
    // While the engine solves the board: the window repaints what it shows, a close is answered with the
    // busy box, and commands that would take the engine's board wait.
    bool RunBusy = false;
    // The last grid drawn was coarser than the grid step.
    bool GridAdjusted = false;
    // From a new size of the view until a paint has drawn it: the pointer's positions would be stale.
    bool IgnorePointer = false;
    bool ShowOptionToolsBand = false;  // View, Toolbars, Option Tools
    int paintCount = 0;
    int RulerType = 0;  // 0 to 3
    double CustomRulerStep = 2;

protected:
    void createControls() override;
    void connectHandlers() override;
    void Form_Load() override;
    void Form_Unload(int& Cancel) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A window minimised while a pointer operation runs comes back at once: the operation needs the view.
    void changeEvent(QEvent* event) override;

private:
    void ToolClick(forms::Tool* tool) override;
    void ViewPicture_Paint() override;
    void ViewMouseMove(int Button, int Shift, float X, float Y) override;
    void ViewMouseDown(int Button, int Shift, float X, float Y) override;
    void ViewMouseUp(int Button, int Shift, float X, float Y) override;
    void ViewDragOver(forms::DataObject& Data, int& Effect);
    void ViewDragDrop(forms::DataObject& Data, int& Effect, float X, float Y);
    void ViewKeyPress(int& KeyAscii) override;
    void KeyboardClick(int Shift) override;
    void ComboChosen(forms::Tool* tool) override;
    void ComboKeyDown(forms::Tool* tool, int& KeyCode, int Shift) override;
    void ComboLeft(forms::Tool* tool);
    bool ShiftKeyCommand(int keyCode);
    void PointerReplay();
    bool CancelOptionPressed();
    // Each takes the pointer mark and may move it onto the snap grid.
    void TrackLabelDrag(int32_t& x, int32_t& y, bool unsnapped = false);
    void TrackRubberBox(int32_t& x, int32_t& y, bool unsnapped);
    void StartBox(int32_t x, int32_t y, double px, double py);
    void DrawShownMarks();
    void ReadStepTables();
    void EnsureSpecialBoardSymbols();
    void SetScrollBarsShown(bool on);
    void StartLabelPlacement(int32_t x, int32_t y);
    void EnableFunctionTools(bool on);
    bool ReadToolProfile();
    // The grid over the view; a grid the kernel had to coarsen is reported and shown in the grid box.
    void DrawGridAndReport();
    void DrawRulers();
    // The view kept inside the drawing area: zoomed in when it is wider, its centre pulled back.
    void FitViewToDrawingArea();
    int32_t PickTolerance() const { return view.PickDistance > 0 ? view.PickDistance : 4 * view.ViewZoom; }
    void ViewKeyDown(int& KeyCode, int& Shift) override;
    void FitBoard();
    // The tool bands as the user left them (the option tools hidden at the first start).
    void InitSettingsPannel();
    void PlaceInfoBox();
    void ReadViewSettings();
    void WriteViewSettings();
    void UpdateChecks();
    void UpdatePositionPanel(double px, double py);
    QString UnitText() const;
    BoardSwitches boardSwitches() const;

    // A localised text of the bars: a band's caption (tool empty) or a tool's caption (0), tip (1) or
    // description (2), with the English text and key it was fetched with.
    struct TextSource {
        const char* english;
        const char* key;
    };
    struct BarText {
        QString band, tool;
        int field;
        TextSource source;
    };
    std::vector<BarText> barTexts_;
    void RememberBarTexts(const QHash<QString, TextSource>& sources);
    // The captions, tips and descriptions of the bars fetched again (a new language).
    void SetToolbarTexts();

    ThermalModuleState& st_;
    int32_t ViewDC = 0;
    bool hasResult_ = false;
    bool fitPending_ = true;
    bool exitPending_ = false;
    int32_t printDrawBits_ = 0;
    bool previewOpen_ = false;
    int32_t viewOptionBits_ = 4;
    QString viewSetting_;
    int ownLengthUnit_ = 0;  // the window's own length unit (a system unit may override the one in use)
    double lastX_ = 0, lastY_ = 0;
    int32_t gridStep_ = 0, snapStep_ = 0;
    std::array<int32_t, 32> precisionTable_{};
    std::array<int32_t, 14> gridTable_{}, snapTable_{};
    int32_t lastSnapX_ = INT32_MIN, lastSnapY_ = INT32_MIN;
    bool zoomBoxEdited_ = false, stepBoxEdited_ = false, suppressToolbarEvents_ = false;
    bool keyCommandRunning_ = false;
};

}  // namespace oxl::thermal
