#pragma once
// The print preview window: the host's drawing on printer sheets at a chosen print scale and margins,
// with zoom, scale, margins, paper and printer choices, paging, and printing of the sheets.
#include <QPointer>
#include <QRect>
#include <QScrollBar>
#include <QVariantMap>
#include <array>
#include <cstdint>
#include <vector>

#include "oxlshared_export.h"
#include "platform/forms/controls.h"
#include "platform/forms/controls/command_bar.h"
#include "platform/forms/controls/common_controls.h"
#include "platform/forms/controls/picture_box.h"
#include "platform/forms/controls/print_dialog.h"
#include "platform/forms/form.h"
#include "platform/forms/runtime.h"
#include "shared/preview/page_model.h"
#include "shared/preview/preview_host.h"

class QFrame;
class QLabel;
class QPushButton;

namespace oxl::shared {

class ModuleContext;

// The caller's page-settings object of ShowPrnMgrPreview, read and written by member name: "Unit",
// "Orientation", "MarginBt", "MarginLt", "MarginRt", "MarginTp", "PaperSize", "PaperSizeString",
// "PrecisionMult", "PrecisionDiv".
using PageSetupObject = QVariantMap;

class OXLSHARED_EXPORT OxlPreview : public forms::DialogForm {
    Q_OBJECT
public:
    OxlPreview(ModuleContext& ctx, PreviewHost& host);
    ~OxlPreview() override;

    // Entry points: open the window modally; True when the user left with "Update & Close".
    static bool ShowPreview(ModuleContext& ctx, PreviewHost& host, std::array<int32_t, 4>& Extents,
                            const QString& Caption, int32_t DrawFlags, int32_t DrawArg1, int32_t DrawArg2,
                            int32_t DrawArg3);
    static bool ShowPrnMgrPreview(ModuleContext& ctx, PreviewHost& host, std::array<int32_t, 4>& Extents,
                                  const QString& Caption, int32_t DrawFlags, int Mode, int32_t DrawArg1,
                                  int32_t DrawArg2, int32_t DrawArg3, PageSetupObject& Settings);
    void RedrawScreen();

    // controls
    forms::Ctl<forms::CommandBar> atvPrev;
    forms::Ctl<forms::PrintDialogControl> cdlPrnSetup;
    forms::Ctl<forms::ImageList> imgPrnlist;
    forms::Ctl<forms::Timer> timPrinting;
    forms::Ctl<QWidget> picContainer;
    forms::ControlArray<forms::PictureBox> ViewPicture;  // member 0: the template, never shown
    forms::ControlArray<QFrame> shpPicture;
    forms::Ctl<QFrame> shpHlight;
    forms::Ctl<QScrollBar> vscScroll, HscScroll;
    forms::Ctl<forms::StatusBar> staMsg;
    forms::ControlArray<QPushButton> cmdPages;  // 0 previous, 1 page menu, 2 next
    forms::Ctl<QLabel> cmdScroll;

    // handlers
    void Form_Load() override;
    void Form_QueryUnload(int& Cancel, forms::UnloadMode mode) override;
    void Form_Unload(int& Cancel) override;
    void Form_Resize() override;
    void Form_KeyDown(int& KeyCode, int& Shift) override;
    void cmdPages_Click(int Index);
    void ViewPicture_MouseUp(int Index, int Button, int Shift, float X, float Y);
    void ViewPicture_Paint(int Index);
    void HscScroll_Change();
    void vscScroll_Change();
    void timPrinting_Timer();
    void atvPrev_ToolClick(forms::Tool* Tool);
    void atvPrev_ComboSelChange(forms::Tool* Tool);
    void atvPrev_ComboKeyDown(forms::Tool* Tool, int& KeyCode, int Shift);

    // state, readable by the host and tests
    const PageModel& pageModel() const { return pm_; }
    int32_t CurrentPage = 1;
    int32_t CurrentView = 0;
    int32_t ViewMode = 0;
    int32_t ViewCols = 1, ViewRows = 1;
    int32_t ViewColsMax = 0, ViewRowsMax = 0;
    int32_t MultiCols = 0, MultiRows = 0;
    double ZoomPercent = 50, ZoomMax = 250, ZoomMin = 10;
    int32_t ZoomTooLarge = 0;
    int32_t ViewUnitsPerPixel = 1;
    std::vector<PageRecord> ViewRecords{PageRecord{}};
    bool Printing = false;
    int32_t PrintFrom = 1, PrintTo = 1;
    bool PreviewResult = false;
    int PreviewMode = -1;
    PageSetupObject PageSetup;  // PageSetupObject of the window description
    QString lastPrintFile() const { return lastPrintFile_; }
    int printAnimation() const { return animation_; }

    // the operations of the window, reachable for the host and tests
    bool LayoutViews();
    void ShowStatus(const QString& Text);
    void StartPrint(int32_t from, int32_t to);  // sets the range and switches the print timer on
    void PrintPages();
    void FitToPage();
    bool SelectViewOfCurrentPage();
    void ApplyComboValue(forms::Tool* Tool);
    void ScaleStep(bool up);

private:
    struct Outcome;
    static bool show(ModuleContext& ctx, PreviewHost& host, std::array<int32_t, 4>& Extents,
                     const QString& Caption, int32_t DrawFlags, int Mode, int32_t DrawArg1, int32_t DrawArg2,
                     int32_t DrawArg3, PageSetupObject& Settings, bool forCaller);
    void createControls() override;
    void connectHandlers() override;

    // set-up and tools
    void InitPreview();
    void BindTools();
    void LocaliseTools();
    void FillZoomLists();
    void BuildGridMenus();
    void UpdateToolTexts();
    void HandleToolClick(forms::Tool* Tool);
    void SetFullScreen(bool On);
    void HideViews(bool Unload);
    void relayoutAfterPaperChange();
    void pagePrompt();
    // page model
    void syncControl();
    void ReadPrinterMetrics(bool Recompute);
    void ComputeSheets();
    void ShowAllSheets();
    // views
    forms::PictureBox* AddView();
    void InitView(int Index);
    void PlaceView(int Index, std::optional<double> Left, std::optional<double> Top,
                   std::optional<double> Width, std::optional<double> Height, bool Select);
    void CheckGridTools();
    void SetScrollBars();
    void OpenViewDC(int32_t dc, int32_t mode, int Index);
    void refreshAfterPageChange();
    // page settings
    void LoadPageSettings();
    void SavePageSettings();
    bool ShowPrinterSetup();
    bool ShowPageSetup();
    bool ShowPrintDialog(int32_t& FromPage, int32_t& ToPage, bool& SetupChanged);
    void WriteBackPageSettings();
    QString msg(const char* english, const char* number);
    QString setting(const char* key, const char* deflt) const;
    forms::Tool* tool(const char* band, const char* name) const;
    double stripHeight() const;

    ModuleContext& ctx_;
    PreviewHost& host_;
    PageModel pm_;
    int32_t DrawFlags = 0, DrawArg1 = 0, DrawArg2 = 0, DrawArg3 = 0;
    std::vector<int32_t> ViewDC{0};
    std::vector<bool> ViewNeedsRedraw{false};
    bool RestoreMulti = false;
    int32_t MultiFirstSheet = 1;
    bool FitOnShow = false;
    QRect normalPlace_;  // the window's own area before full screen, given back when it ends
    bool Loading = false;
    double DesignHeight = 0, DesignWidth = 0;
    QPointer<forms::Tool> ActiveInputTool;
    QString windowCaption_;
    QString lastPrintFile_;
    int animation_ = 0;
    Outcome* outcome_ = nullptr;  // the running entry point's results
    bool closeTool_ = false;      // ShowPrnMgrPreview: the close tool offers "Update & Close"
};

}  // namespace oxl::shared
