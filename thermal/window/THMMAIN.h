#pragma once
// The thermal analyser's main window: the board view (as designed, or coloured by temperature, or with
// isotherms), the colour and temperature scale, the menus and tools, the status line with the
// temperature under the pointer.
#include <QString>
#include <cstdint>

#include "o2ktherm_export.h"
#include "platform/com/module.h"
#include "platform/forms/controls/command_bar.h"
#include "platform/forms/controls/common_controls.h"
#include "platform/forms/controls/picture_box.h"
#include "platform/forms/form.h"
#include "shared/module_context.h"
#include "shared/modwin/rulers.h"
#include "shared/modwin/tool_menus.h"
#include "shared/preview/preview_host.h"
#include "thermal/engine/analysis.h"
#include "thermal/engine/state.h"
#include "thermal/window/labels.h"

namespace oxl::thermal {

// One display of the thermal view on a drawing context: mode 0 as designed, 1 board, 2 components, 3 both
// (the temperature map under the layout), 4 isotherms and temperature labels over it. False when F10
// broke the drawing.
O2KTHERM_EXPORT bool DrawThermalView(int32_t dc, int mode, int32_t viewBits, int32_t printBits);

class O2KTHERM_EXPORT THMMAIN : public forms::MainForm,
                                public com::ModuleMainWindow,
                                public ThermalWindowHost,
                                public shared::PreviewHost {
    Q_OBJECT
public:
    THMMAIN(shared::ModuleContext& ctx, ThermalModuleState& st);
    ~THMMAIN() override;

    // controls
    forms::CommandBar* atvTherm = nullptr;
    forms::PictureBox* ViewPicture = nullptr;
    forms::StatusBar* staMessage = nullptr;

    // ModuleMainWindow
    void AP_ExeCmd(const QString& sCommand) override;
    void AP_Shell(const QString& sFileName, int iMode, const QString& Cmd = {}) override;
    void AP_SendCmd(const QString& Aname, const QString& sCommand) override;
    void AP_SendCmdAll(const QString& sCommand) override;
    void ShutDown() override;
    QWidget& window() override { return *this; }
    // The close is refused while a pointer operation runs.
    void Form_QueryUnload(int& Cancel, forms::UnloadMode mode) override;

    // ThermalWindowHost
    void ShowStatusMessage(const QString& text) override;
    void SelectFunctionTool(int tool) override;
    void ShowIsothermDisplay() override;
    void RequestRedraw() override;
    void DrawColorScale() override;
    void SetBusyPointer(bool busy) override;

    // PreviewHost: the page drawing of the print preview (display code 1 board, 2 components, 4 both,
    // 8 isotherms, 0 as designed; arg2 the legend switch).
    int DrawPageContents(int32_t dc, int32_t& flags, int32_t& code, int32_t& legend, int32_t& arg3) override;
    int lengthUnit() const override { return st_.LengthUnit; }
    QRgb screenColour(int index) const override;
    void setPrintDrawMode(int32_t mode) override { printDrawBits_ = mode; }
    void setPreviewOpen(bool open) override { previewOpen_ = open; }
    QIcon windowIcon() const override { return QWidget::windowIcon(); }
    QString pageSettingsKey() const override { return QStringLiteral("O2KTHERM"); }
    // File, Print: the board (and the legend while shown) in the print preview.
    void PrintThermalView();

    // 0 as designed, 1 board, 2 components, 3 both, 4 isotherms; the result displays need a run.
    void SetDisplayMode(int mode);
    bool HasResult() const { return hasResult_; }
    void ZoomAll();
    void ZoomBy(double factor);  // > 1 zooms in, about the view's centre
    void SetTemperatureUnit(int unit);
    void SetLengthUnit(int unit);
    // The read-out of the board or junction temperature at a pixel of the view ("" off the board).
    QString TemperatureReadOut(double px, double py) const;
    // The layout component whose frame holds the design point (0: none).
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
    // The layout grid and snap steps of the length unit (design units).
    int32_t GridStep() const;
    int32_t SnapStep() const;
    // round(value / step) x step, halves away from zero; a step of 0 or less leaves the value.
    static int32_t SnapValue(int32_t value, int32_t step);
    void CheckFunctionTool(int tool);
    void BuildFunctionToolMenu();
    // A click on the view with the current function tool at a design point.
    void ViewClick(int32_t x, int32_t y);
    // 0 none, 7 a new temperature label follows the pointer.
    int ActiveToolOperation = 0;
    LabelWork Label;
    // Ends the running pointer operation: the label is finished, or (cancelled) taken out again.
    void EndPointerOperation(bool cancelled);
    QString ShortcutText;
    bool ShortcutTyping = false;
    void DrawTemperatureLegend(int32_t dc);
    bool LegendShown = false;
    int32_t legendColourNumber(int band) const { return st_.ColorIndexTable[size_t(band)]; }
    KRect LegendFrame{};
    bool StartFailed = false;
    int32_t ViewZoom = 1000;  // design units per pixel
    int32_t ViewCentreX = 0, ViewCentreY = 0;
    bool FullRepaint = true, RedrawBusy = false;
    int paintCount = 0;
    double ZoomFactor = 2.0;
    int RulerType = 0;  // 0 to 3
    double CustomRulerStep = 2;

signals:
    void NotifyClass(const QString& Aname, const QString& sCommand);

protected:
    void createControls() override;
    void connectHandlers() override;
    void Form_Load() override;
    void Form_Unload(int& Cancel) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ToolClick(forms::Tool* tool);
    void PaintView();
    void ViewMouseMove(int Button, int Shift, float X, float Y);
    void ViewMouseDown(int Button, int Shift, float X, float Y);
    void ViewMouseUp(int Button, int Shift, float X, float Y);
    void ViewDragOver(forms::DataObject& Data, int& Effect);
    void ViewDragDrop(forms::DataObject& Data, int& Effect);
    void ViewKeyPress(int& KeyAscii);
    void ViewZoomKey(int KeyAscii);
    void TrackLabelDrag(int32_t x, int32_t y);
    void StartLabelPlacement(int32_t x, int32_t y);
    void EnableFunctionTools(bool on);
    bool ReadToolProfile();
    void DrawGridAndRulers();
    int32_t PickTolerance() const { return 4 * ViewZoom; }
    void ViewKeyDown(int& KeyCode, int& Shift);
    void FitBoard();
    void ReadViewSettings();
    void WriteViewSettings();
    void UpdateChecks();
    void UpdatePositionPanel(double px, double py);
    QString UnitText() const;

    shared::ModuleContext& ctx_;
    ThermalModuleState& st_;
    int32_t ViewDC = 0;
    bool hasResult_ = false;
    bool fitPending_ = true;
    bool exitPending_ = false;
    int32_t printDrawBits_ = 0;
    bool previewOpen_ = false;
    int32_t viewOptionBits_ = 4;
    QString viewSetting_;
    double lastX_ = 0, lastY_ = 0;
};

}  // namespace oxl::thermal
