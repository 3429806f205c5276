#pragma once
// The mixed-mode simulator's main window: the current schematic page read-only in the view with zoom, grid
// and rulers, the tool bands and menus, the function tools read from "SIMFSI.MEN", the engine's start and
// stop, the circuit preprocess of every page change and the module commands of the main program. The
// circuit preparation, analysis and browser parts are reached through the hook table (mixsim/hooks.h).
#include <QElapsedTimer>
#include <QImage>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "mixsim/hooks.h"
#include "mixsim/window/sim_module.h"
#include "mixsim/window/test_points.h"
#include "o2ksim_export.h"
#include "platform/com/module.h"
#include "platform/engines/mixsim/sfl.h"
#include "platform/forms/controls/command_bar.h"
#include "platform/forms/controls/common_controls.h"
#include "platform/forms/controls/picture_box.h"
#include "platform/forms/form.h"
#include "shared/designinfo/hosts.h"
#include "shared/module_context.h"
#include "shared/modwin/family_window.h"
#include "shared/modwin/rulers.h"
#include "shared/modwin/tool_menus.h"
#include "shared/modwin/view.h"

class QScrollBar;

namespace oxl::mixsim {

class O2KSIM_EXPORT SIMMAIN : public shared::FamilyWindow,
                              public SimWindowApi,
                              public designinfo::DesignInfoHost {
    Q_OBJECT
public:
    // owner: the module class (clsOxlsim), which keeps the module state and the hook table.
    SIMMAIN(shared::ModuleContext& ctx, com::ModuleClass& owner);
    ~SIMMAIN() override;

    // controls
    forms::CommandBar* atvSchema = nullptr;
    QImage picProgress;  // the progress bar's drawing surface

    // ModuleMainWindow
    void AP_ExeCmd(const QString& Cmd) override;

    // SimWindowApi
    SimModule& module() override { return m_; }
    shared::ModuleContext& context() override { return ctx_; }
    QWidget* widget() override { return this; }
    void setStatusText(const QString& text) override;
    void redrawButtonClick(int mode, int32_t id = 0, const QString& name = QString()) override;
    bool runPreprocess() override;
    void drawPendingPage() override;
    void showSimKernelError(int32_t code, const QString& item) override;
    void setInputBlocked(bool blocked) override;
    designinfo::DesignInfoHost& designInfoHost() override { return *this; }
    void setSimMenuEnabled(bool enabled) override;
    void analysisWindowClosed() override;
    void drawTestPointFrames() override;
    void showProgressBand(bool on) override;
    void drawProgressBar(const QString& text, int percent) override;
    const SimHooks* hookTable() const override { return &hooks_; }

    // DesignInfoHost (the hierarchy tree windows and the design browser)
    void ReadHierStack() override;
    QString StackTopName() override;
    QString HierarchyPathPrefix(int flag) override;
    void ShowKernelError(int code, const QString& text) override;
    void ZoomOnComponent(const QString& name) override;
    // PreviewHost (File, Print Page)
    int lengthUnit() const override { return view.DisplayUnit; }
    void setPrintDrawMode(int32_t mode) override { PrintDrawMode = mode; }
    void setPreviewOpen(bool open) override { PreviewOpen = open; }
    void M_Print_Click();
    // The view (or the box from the box-copy point to the pointer) copied to the clipboard.
    void CopyScreen(bool block);
    int32_t PrintDrawMode = 0;
    bool PreviewOpen = false;
    // Info menu: "Hierarchy Stack..." shows the hierarchy tree window.
    void M_HierStack_Click();

    // Status line and progress bar.
    void EditMsgLine(const QString& text) { EditStatusLine(text); }
    // While a refused close's reason stands (the run it waits for goes on), every word written to the
    // status line gives way to it.
    void EditStatusLine(const QString& text) override;
    void DrawProgressBar(const QString& text, int32_t percent);
    QString statusText() const;
    // Lays out and paints the status line and the tool bar bands at once (an engine run holds the loop).
    void PaintRunDisplayNow();
    // Puts the bar and the caption drawn last into the progress band and paints the band alone, at most once
    // per screen refresh unless now: the engine reports far more often than a screen can show.
    void ShowProgressBand(bool now);
    QElapsedTimer ProgressShown;
    QString ProgressCaption;
    int progressBandPaints = 0;  // the progress band painted while a run reports

    // View.
    void RedrawView();
    void ATB_RedrawButtonClick(int mode, int32_t& componentId,
                               const QString* componentName = nullptr) override;
    void ATB_ZoomModeValueClick(int mode) override;
    void ViewPicture_Paint() override;
    // The family's page drawing with the engine's test points and markers before the page outline.
    void DrawPage(int32_t dc) override;

    // Start-up pieces and the refresh.
    bool ReadCurrentDesign();
    bool RefreshSimulatorState();
    void SyncViewChecks();
    void InitSettingsPannel();
    bool ReadMenuProfile(const QString& profileName);
    void NormaliseToolShownFlag();
    // The localised tool tips, descriptions, band captions and pop-up entry captions, again after a language
    // reload.
    void SetToolTexts();
    void SetBandCaptions();
    void FixPageOutline();
    void FillPageSelector();

    // Menus and tools by name, as a click on them runs them.
    void MenuClick(const QString& name);
    // The page change of the page selector (the selector's text names the page).
    void RunPreprocess();
    bool ChangePage(const QString& pageName);
    void M_Preprocess_Click();
    void M_Sim_Click();
    void M_Tsave_Click();
    void M_TLoad_Click();
    // The function tool of the current menu group at a design point (a click on the view).
    void ExecFunctionTool(int32_t x, int32_t y);
    void SelectFunctionTool(int tool);
    // A typed character in the view: "*" and a tool's two shortcut characters select that function tool.
    bool TypeShortcut(QChar c);
    // Keys in the view: Esc, Tab, Page Up/Down, Home, Shift+letters, F1 to F11 for the option tools.
    void ViewKeyDown(int& KeyCode, int& Shift) override;
    void ViewKeyUp(int& KeyCode, int& Shift) override;
    void KeyboardClick(int Shift) override;

    // The simulation functions of the library folder (element 0 the placeholder).
    void ScanSimFunctionLibraries();

    // Window state.
    bool LoadFailed = false;
    bool Painting = false;
    bool ViewNotReady = false;
    bool SkipNextPaint = false;
    bool FirstResize = true;
    bool FirstDrawPending = false;  // the start's first draw of the page, made while the engine loads
    bool ToolbarSetup = false;
    bool GridOn = false;
    int32_t PointerOperation = 0;
    // What the module publishes as its busy field: the run of an analysis series, else the pointer operation.
    int PublishedBusy() const;
    bool RepeatClick = false;
    bool BoxCopyPending = false;
    // The next click in the view starts a zoom box (the block-zoom tool, Shift+B).
    bool BoxZoomPending = false;
    // The press was handled itself (Shift or Ctrl held, the right button's menu): its release does nothing.
    bool ClickConsumed = false;
    // A left click in the view: a pending box zoom or copy starts its box here, else the function tool acts.
    void DispatchViewClick(int32_t x, int32_t y);
    bool KeyGuard = false;
    bool SnapOff = false;  // snapping off (ATB_Snap released)
    // The reference point of Shift+P, Shift+G and Shift+R: window state only, the datum of the position
    // display, the rulers and Home (the reference-point tool's marker stands in while none is shown).
    bool RefMarkShown = false;
    int32_t RefMarkX = 0, RefMarkY = 0;
    void ToggleReferencePoint(int mode);
    KPoint ReferenceDatum() const override;
    // The point rounded half away from zero to the snap step (unchanged while snapping is off).
    KPoint SnapPoint(int32_t x, int32_t y) const;
    // The snapping of the pointer operations' moves: the first move of an operation is never snapped (it
    // clears FirstMove), and `unchanged` is set when the point snaps to where the last move did, so that
    // nothing need be redrawn. Snapping off leaves the point and only clears FirstMove.
    bool FirstMove = false;
    KPoint LastSnapped{};
    void SnapToGrid(bool& unchanged, int32_t& x, int32_t& y);
    // The angle (degrees) rounded to the angle snap step; the first move of an operation is not rounded. Sets
    // `unchanged` when the result is the angle of the last call.
    double LastSnappedAngle = 0;
    void SnapAngle(bool& unchanged, double& angle);
    // Cursor keys move the mouse pointer by one pixel, within the view.
    void MovePointerByKey(int keyCode);
    int32_t PreviousZoom = 0, PreviousOriginX = 0, PreviousOriginY = 0;  // the view Tab swaps with
    bool ComboGuard = false;
    // The grid (kind 0), snap (1) or angular snap (2) box's value taken, unless the view's key changed it.
    void ApplyGridSnapValue(int kind);
    int CurrentMenuGroup = 1;
    int paintCount = 0;
    int32_t MeasureOrigin = 0;
    QString JobDir, LibDir, ModDir;
    QString HelpFile;
    std::string PreprocessMessage;
    mm::PreprocessResult LastPreprocess{};
    std::array<bool, 7> AnalysisRunFlags{};
    bool TestPointValuesRecorded = false;
    bool SimulationRunning = false;
    bool StatusThroughRepaint = false;  // the next repaint comes from the progress band's relayout
    QString RunBusyMessage;  // the refused close's reason, kept on the status line while the run lasts
    int32_t LastPercent = 0;
    shared::ToolMenus menus;
    TestPointState tps;
    int PopupAnswer = 0;
    bool RedrawCancelled = false;
    BandFlags bands;
    SimHooks& hooks() { return hooks_; }

protected:
    void createControls() override;
    void connectHandlers() override;
    void Form_Load() override;
    void Form_Resize() override;
    void ShowFirstView();
    void Form_QueryUnload(int& Cancel, forms::UnloadMode mode) override;
    void Form_Unload(int& Cancel) override;
    // The menus' Ctrl+letter keys, whichever control of the window has the focus.
    void Form_KeyDown(int& KeyCode, int& Shift) override;
    // The view picture takes its size from the window's layout: a new size redraws the view (and keeps the
    // start-up page fit).
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ToolClick(forms::Tool* tool) override;
    void ComboChosen(forms::Tool* tool) override;
    void ComboKeyDown(forms::Tool* tool, int& KeyCode, int Shift) override;
    // One of the five boxes (zoom, grid, snap, angular snap, pages) lost the input: a value typed into it
    // and not yet taken is taken as Enter takes it.
    void ComboLeft(forms::Tool* tool);
    void ViewMouseMove(int Button, int Shift, float X, float Y) override;
    void ViewMouseDown(int Button, int Shift, float X, float Y) override;
    void ViewMouseUp(int Button, int Shift, float X, float Y) override;
    void ViewKeyPress(int& KeyAscii) override;
    void toggleView(const QString& name);
    // Nodes or ratsnest shown or taken off by drawing that layer alone into the view.
    void ToggleNodesOrRatsnest(bool nodes);
    // The grid drawn over the finished view (dot grid), or taken off again by the same drawing.
    void DrawGridOverlay();
    // The grid tools 1 to 3 of the Grid button: line, dot and cross grid.
    void SelectGridTool(int gridTool);
    // File, Preprocess and the page selector stay disabled while an operation runs (and while the analysis
    // set-up is open); Analysis comes back with the operation's end.
    void setMenusForOperation(bool enabled);
    void FinishBoxOperation(int32_t x, int32_t y);
    void ShowCursorPosition(double px, double py);
    void LoadSimSettings();
    void SaveSimSettings();
    void LoadModuleFolders();
    void startPreprocessWindow(bool drawPage = true);
    void restartEngineAndRefresh(bool undo);
    void ReportKernelError(int32_t code, const QString& item) override;
    int32_t& measureOrigin() override { return MeasureOrigin; }
    bool LoadPageDesign() override;
    bool FindZoomComponent(const QString& name, int32_t& id, KComponentRecord& rec) override;
    void ShowPageOf(const QString& pageName) override;

    com::ModuleClass& owner_;
    SimModule& m_;
    SimHooks& hooks_;
    QString shortcut_;           // "*" and what followed it
    bool settingsRead_ = false;  // the unload writes back only what the start-up has read
    bool barLayoutRestored_ = false;
};

}  // namespace oxl::mixsim
