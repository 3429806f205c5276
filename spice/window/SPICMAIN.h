#pragma once
// The SPICE editor's main window: the current schematic page read-only in the view, zoom and scrolling,
// grid and rulers, the tool bars and the seven menus, the module commands of the main program.
// The class is defined by concern: SPICMAIN.cpp its life and the main program's commands, spicmain_menus.cpp
// the menus and tool bars, spicmain_view_input.cpp the pointer, keys and snapping, spicmain_pick_states.cpp
// the pick states and drags, spicmain_function_tools.cpp what a click does with the active function tool,
// spicmain_drawing.cpp zoom, pages and paint, spicmain_hierarchy.cpp the descent into subcircuits and the
// return, spicmain_dialogs.cpp the dialogs and boxes over the editor, spicmain_files.cpp the file views and
// Temp Save/Load.
#include <QPoint>
#include <QString>
#include <cstdint>

#include "o2kspced_export.h"
#include "platform/com/module.h"
#include "platform/forms/controls/command_bar.h"
#include "platform/forms/controls/common_controls.h"
#include "platform/forms/controls/picture_box.h"
#include "platform/forms/form.h"
#include "shared/family/branch_highlight.h"
#include "shared/family/text_drag.h"
#include "shared/module_context.h"
#include "shared/modwin/family_window.h"
#include "shared/modwin/rulers.h"
#include "shared/modwin/tool_menus.h"
#include "shared/modwin/view.h"
#include "shared/spicedata/result_marks.h"
#include "shared/spicedata/results.h"
#include "spice/data/module.h"
#include "spice/tools/dialog_launcher.h"
#include "spice/tools/gnd_node.h"
#include "spice/tools/highlight.h"
#include "spice/tools/info_texts.h"
#include "spice/tools/tags_marks.h"

class QScrollBar;

namespace oxl::shared {
class frmSplash;
}

namespace oxl::spice {

class O2KSPCED_EXPORT SPICMAIN : public shared::FamilyWindow {
    Q_OBJECT
public:
    // owner: the module class (clsOxlspced), which keeps the module-wide values and the program folder.
    SPICMAIN(shared::ModuleContext& ctx, com::ModuleClass& owner);
    ~SPICMAIN() override;

    // controls
    forms::CommandBar* atvOXLSpice = nullptr;

    // ModuleMainWindow
    void AP_ExeCmd(const QString& Cmd) override;
    void EditMessageline(const QString& text) { EditStatusLine(text); }

    // PreviewHost
    int lengthUnit() const override { return m_.view.unit(); }
    void setPrintDrawMode(int32_t mode) override { m_.ExtraDrawMode = mode; }
    void setPreviewOpen(bool open) override { m_.PrintPreviewOpen = open; }

    // View (zoom, scroll, redraw modes).
    void ATB_RedrawButtonClick(int mode, int32_t& componentId,
                               const QString* componentName = nullptr) override;
    void ATB_ZoomModeValueClick(int mode) override;
    void ATB_ZoomValueClick();
    void ZoomInOut(int direction);
    void RequestRedraw();
    // An information box over the drawing (the menus stay free); the view is drawn again when it goes.
    void showInfoBox(const QString& text);
    // Hides the information box when it shows (a dialog or tool window opens over the editor).
    void HideInfoBox();
    void FillPagesCombo();
    void PreviewPrintPage();
    void InitSettingsPannel();
    void M_ZoomFactor_Click();
    // Page drawing.
    void ViewPicture_Paint() override;
    void DrawPage(int32_t dc) override;
    void GetPageExtents(KRect& rect);
    int32_t DrawGridAndReport();
    shared::RulerSettings rulerSettings() const override;
    KPoint ReferenceDatum() const override { return m_.RefPoints[3]; }
    // Editor state refresh.
    bool RefreshEditorState();
    void SyncViewMenusAndTools();
    // Menu commands that tests drive.
    void MenuClick(const QString& name);
    bool ChangePage(const QString& pageName);
    void M_Tsave_Click();
    void M_Tload_Click();

    // One left click on the drawing (the release of the button): a pending box zoom or box copy takes the
    // point as its first corner, else the active function tool of set 1 acts there.
    void ClickOnDrawing(int32_t x, int32_t y);
    // Function tools (set 1): one left click on the drawing with the active tool.
    void ExecuteFunctionTool(int32_t& x, int32_t& y);
    // Pick states: the picked or new item follows the pointer until the next click (commit) or Esc (cancel).
    // 99 is a box being spanned, 1000 Shift held with the left button.
    void SetPickState(int state);
    void EndPickState(bool cancel);
    void DragPickState(int Shift, int32_t x, int32_t y);
    // The option tool that turns or sizes a dragged text (the first pressed of 0, 1, 3 and 4).
    shared::TextDragOption dragOption() const;
    int32_t SnapPointToGrid(int32_t v) const;
    // Snaps the point in place; unchanged := 1 when it is the point snapped last. After SnapRestart the
    // point is taken as it is, once, and only remembered.
    void SnapPointToGrid(int32_t& unchanged, int32_t& x, int32_t& y);
    bool SnapRestart = false;     // set on entering a pick state
    bool PickDragActive = false;  // the pick state shows a dragged item or box
    bool EndPickPending = false;  // the next move ends the pick state
    int32_t ClickPointX = 0, ClickPointY = 0;
    // Dialogs of the element, model, subcircuit and analysis work, by form name (dialog launcher); a dialog
    // nobody registered says "not yet available". ShowDialogAtMain: modal at the lower right of the
    // editor, true when the dialog was shown. ShowToolWindow: modeless and on top, the editing menus off.
    bool ShowDialogAtMain(const QString& formName);
    bool ShowDialogAtMain(forms::FormBase& dialog);
    bool ShowToolWindow(const QString& formName);
    SpiceDialogRegistry Dialogs;
    void ShowStatusMessage(const QString& text, bool beep = false);
    // Busy on: the message shown, the window disabled and published busy; off: enabled again ("Cancelled"
    // when a redraw was cancelled meanwhile).
    void SetBusyState(bool busy, const QString& message);
    // The box copy ("Copy Block to Clipboard"): armed by the menu, the corners of the dragged box in pixels
    // of the view, the picture of that box put on the clipboard.
    bool BoxCopyArmed = false;
    QPoint BoxCopyFrom, BoxCopyTo;
    void CopyBoxToClipboard();
    // "View OxSpice Files": 0 the netlist (written first when not current), 1 a raw file, 2 a standard
    // output file, shown in the text viewer module.
    void M_FileViews_Click(int index);
    // Hands a text file to the text viewer module (started when not loaded); 0 done, 1 failed.
    int32_t ViewTextFile(const QString& path);
    int pickState() const { return m_.PickState; }
    shared::ModuleContext& context() { return ctx_; }
    GndPlacement gndPlacement;
    // What the tools picked and what a pick state moves.
    int32_t PickedComponent = 0, PickedEntry = 0, PickedTextIndex = 0;
    int32_t PickedBranch = 0, PickedBranchText = 0;
    int32_t SelectedNet = 0, SelectedNode = 0;
    int32_t PickedMark = -1;
    spicedata::ResultMark WorkingMark;
    // The result marks of the circuit shown (!SMARK), loaded with the circuit and saved when it is left: the
    // one list the runs give their values to and "As Marked" saves.
    std::vector<spicedata::ResultMark>& Marks() { return spicedata::ResultMarkList(); }
    NetHighlight Highlight;             // the net a pick state works on
    shared::BranchHighlight BranchLit;  // the wire a tag is placed on or a text of it moved
    void RefreshResultMarks(int mode);
    // The element id tags of every component of every circuit renewed from their SPICE tags.
    void RenewElementIdTags();
    // The subcircuit of a component opened in the editor (entry 2), and the way back to the parent.
    void DescendIntoSubcircuit(int32_t component, bool changeAssignment);
    bool ReturnToParentCircuit();
    // A command entry of the current function set run from its shortcut: in set 1 the descent's entry is the
    // return to the parent circuit; the others have no command.
    void RunShortcutCommand(int entry);
    InfoOptions infoOptions();
    QString LastInfoText;  // the last component or net information shown
    // Shared with the element, subcircuit and measure dialogs (set by them before they close).
    int32_t SymbolInEdit = 0;
    int32_t AssignComponent = 0, ChosenCircuit = 0;
    bool ChangeAssignment = false, LibrarySubcircuitMode = false;
    bool AssignmentChanged = false;  // SPICHIER changed a sub-sheet assignment
    bool DialogAccepted = false, InstanceParamsChanged = false, MeasureRunRequested = false;
    bool NetlistUpToDate = false;  // the written netlist is current
    QString LastReport;            // the last preprocessing report and its verdict
    int32_t LastReportStatus = 0;
    QString lastStatus;
    bool RunBusy = false;  // a simulation run holds the engine: closing waits for it
    // An "EX" that came while a run held the editor, or the module released meanwhile: the editor shuts
    // down, or the module goes, once the run has returned (RunEnded).
    bool ExitAfterRun = false, ReleasedDuringRun = false;
    void RunEnded();
    void ExitOnCommand();    // "EX": operations cleared, the editor shut down
    bool Unloading = false;  // the window is being unloaded

    // Window state.
    bool LoadFailed = false;
    bool ExitAnyWay = false;
    int OperationState = 0;
    // Set when a net information ends by a click of its own (not by Esc or End): that release also clicks.
    // Till its click runs (or the next operation ends) a close and a shortcut wait.
    bool FollowUp = false;
    bool SnapOff = false;  // Shift+O or the Snap button: points are taken as pointed, not snapped
    void ToggleSnap();
    // A pointer move while a box zoom or box copy is spanned: the box as an overlay and its size in the
    // status line.
    void DragBox(int Shift, int32_t x, int32_t y);
    // Fills the tool bar's text size list (entries 1 to 15 in the display unit) and selects TextSizeIndex.
    void SetTextSize();
    // The reference point: Shift+P at the pointer, Shift+G at the snapped pointer, Shift+R typed in; the
    // same keys clear a point that is set.
    void ToggleReferencePoint(int mode);
    bool referencePointSet() const { return m_.RefPointShown[3]; }
    KPoint referencePoint() const { return m_.RefPoints[3]; }
    // The second view Tab exchanges with the current one (zoom and centre); the page's first view at load.
    shared::ModuleView::KeptView keptView_;
    void ExchangeKeptView();
    bool KeepRedrawQuiet = false;
    bool ToolbarUpdating = false;
    bool ResizeInProgress = false;
    bool ResizePending = false;
    int CurrentFunctionSet = 1;
    int paintCount = 0;  // full redraws done
    QString JobDir;      // the temporary backup's folder (empty: the settings' "JobDir")
    QString jobDir();
    shared::ToolMenus menus;
    struct BandFlags : FamilyWindow::BandFlags {
        BandFlags() { view = false; }
        bool texts = true;
    } bands;

protected:
    void createControls() override;
    void Form_Load() override;
    void Form_Resize() override;
    void Form_QueryUnload(int& Cancel, forms::UnloadMode mode) override;
    void Form_Unload(int& Cancel) override;
    void connectHandlers() override;

private:
    void ToolClick(forms::Tool* tool) override;
    void ComboChosen(forms::Tool* tool) override;
    // The help topic of a menu entry, shown when automatic help is on.
    void ShowMenuHelp(const QString& entry);
    // A key in a combo box ends the tool bar's own update.
    void ComboKeyDown(forms::Tool* tool, int& KeyCode, int Shift) override;
    void ViewMouseMove(int Button, int Shift, float X, float Y) override;
    void ViewMouseDown(int Button, int Shift, float X, float Y) override;
    void ViewMouseUp(int Button, int Shift, float X, float Y) override;
    void ViewKeyDown(int& KeyCode, int& Shift) override;
    // "*" and two characters select the function tool of that shortcut.
    void ViewKeyPress(int& KeyAscii) override;
    // Ctrl+F1 shows help; Enter with Shift, Ctrl or Alt clicks at the pointer.
    void KeyboardClick(int Shift) override;
    // Shift+letter commands and the function keys that press option tools; true when the key acted.
    bool CommandKey(int KeyCode, int Shift);
    // The cursor of a drag: a small cross at the pointer, or the long crosshair.
    void DrawDragCursor(int32_t dc);
    bool ReadMenuProfile(const QString& profileName, bool atLoad = false);
    bool loadPictures();
    void toggleView(const QString& name);
    void ShowCursorPosition(double px, double py);
    bool QuestionBox(const QString& prompt);
    bool ConfirmAnswer = false;  // the answer of the last question asked at the pointer
    // Steps filled by the later SPICE work (profiles, subcircuit index, bridges, preprocessing, marks).
    bool LoadSpiceDirectories();
    bool ParseSpiceProfiles();
    bool BuildSubcircuitIndex();
    // The module's picture while the window loads, with what is being read.
    void PopUpToolMenu(QPoint at);
    void ShowSplash(const QString& text);
    void SetSplashStatus(const QString& text);
    void CloseSplash();
    shared::frmSplash* splash_ = nullptr;
    void CheckHierarchySymbols();
    void ShowPreprocessReport();
    void RefreshTagsAtUnload();
    void ReportKernelError(int32_t code, const QString& item) override;
    int32_t& measureOrigin() override { return m_.MeasureOrigin; }
    bool LoadPageDesign() override;
    bool FindZoomComponent(const QString& name, int32_t& id, KComponentRecord& rec) override;
    void ShowPageOf(const QString& pageName) override;

    com::ModuleClass& owner_;
    SpiceModule& m_;
    bool skipNextRedraw_ = false;
    int32_t pickStartX_ = 0, pickStartY_ = 0;
    bool shortcutEntry_ = false;
    bool keyGuard_ = false;
    KItemRecord dragSaved_{};  // the moved text as it was picked, for Esc
    bool changeDraggedText(shared::TextDragOption option, int32_t x, int32_t y);
    int32_t draggedTextItem() const;  // a Shift+letter command runs (its question may be open)
    QString shortcutBuffer_;
    bool blockZoomArmed_ = false;
    bool boxIsCopy_ = false;  // the box of pick state 99 goes to the clipboard, not to the zoom
    QString dragStatus_;      // the dragged text's rotation and size, shown again after each redraw
    KPoint lastSnap_{};
    // The pointer's pixel stored, converted to design units and kept inside the drawing area.
    void PointerToDesign(float X, float Y, int32_t& x, int32_t& y);
    void SetFunctionToolsEnabled(bool on);
    // The menus a click or a pick state holds off (File, Setup, Preprocess, Simulation) and the page list.
    void SetClickMenusEnabled(bool on);
    bool textSizeFilling_ = false;  // the text size list is being refilled: its change events are no pick
    // The grid, snap or angular snap box's text taken as the new value (kind 0, 1, 2): out of range a beep
    // and the current value stays.
    void ApplyGridSnapAngleValue(int kind);
    bool firstResize_ = true;
    // The view of the first resize after loading.
    void ShowFirstView();
};

}  // namespace oxl::spice
