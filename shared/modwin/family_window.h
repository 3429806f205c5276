#pragma once
// The main window of a SPICE-family module (SPICE editor, simulator): what both do alike over the family's
// design context beyond every module window's base. The page list, grid, snap and precision choices, the
// redraw modes and the zoom to a box, the paint's opening and closing steps, the module commands' page
// selection, the reference point, the temporary backup, the tool bands and the tools both bars carry.
#include <QString>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>

#include "oxlfamily_export.h"
#include "oxlkrn/records.h"
#include "shared/modwin/module_window.h"
#include "shared/modwin/rulers.h"

namespace oxl::shr {
class CommandTokenizer;
}

namespace oxl::shared {

struct FamilyModule;
class PaintEnd;

class OXLFAMILY_EXPORT FamilyWindow : public ModuleWindow {
    Q_OBJECT
public:
    FamilyWindow(ModuleContext& ctx, const QString& formName, const QString& moduleKey, FamilyModule& fam);
    ~FamilyWindow() override;

    // The tool bands shown (each with its menu item's check).
    struct BandFlags {
        bool standard = true, functions = true, options = true, position = true, view = true, pages = true;
    };

    // The status line's texts of the temporary backup.
    struct BackupTexts {
        const char *saving, *saveFailed, *saved, *loading, *loadFailed, *loaded;
    };

    // A drawing context on the view (the caller's G_CloseDC ends the drawing).
    void OpenDC(int32_t& dc, int32_t mode);
    // Redraw mode 0 to 3 (current, centre, page, component): the zoom text taken, the view placed and drawn.
    virtual void ATB_RedrawButtonClick(int mode, int32_t& componentId,
                                       const QString* componentName = nullptr) = 0;
    virtual void ATB_ZoomModeValueClick(int mode) = 0;
    // The view zoomed to the zoom box (the redraw mode back to current).
    void ZoomToBox();
    // The page's drawing (without grid, bitmaps and rulers).
    virtual void DrawPage(int32_t dc) = 0;
    // The datum of the reference point the rulers and the position display measure from.
    virtual KPoint ReferenceDatum() const = 0;
    virtual shared::RulerSettings rulerSettings() const;

    // PreviewHost: the page with its bitmaps.
    int DrawPageContents(int32_t dc, int32_t& flags, int32_t& a, int32_t& b, int32_t& c) override;
    QRgb screenColour(int index) const override;

    bool ScrollBarsShown = false;
    bool ToolTipsOn = true;
    bool DistanceMode = false;
    bool LongCursor = false;  // the pointer cross spans the whole view

protected:
    // A kernel error of the module (its code and the item it concerns).
    virtual void ReportKernelError(int32_t code, const QString& item) = 0;
    // The measuring origin of the position display and the rulers (0 absolute, 1 page, 2 reference point).
    virtual int32_t& measureOrigin() = 0;
    // The current page's design context read again after a module command changed the page; false stops
    // the command.
    virtual bool LoadPageDesign() = 0;
    // The rulers drawn (mode 0) or taken away (mode 2) from the measuring origin.
    void drawRulers(int32_t mode);

    // The page list of "ATB_PagesValue" filled from the design, the current page shown. checkNames: the list
    // ends at the first page without a name, and only names the page map finds again are listed.
    void FillPageList(bool checkNames);
    // "ATB_ZoomValue" filled from the precision table, "ATB_GridValue" and "ATB_SnapValue" from the grid and
    // snap tables, in the display unit.
    void FillPrecisionList();
    void FillGridSnapLists();

    // Redraw modes 1 to 3 applied to the view; true when a component was found on the current page
    // (componentId its id). A component on another page shows that page through ShowPageOf when the page
    // selector is enabled.
    bool PlaceViewForMode(int mode, int32_t& componentId, const QString* componentName);
    // The component of a redraw on a component, read; false (reported) when there is none.
    virtual bool FindZoomComponent(const QString& name, int32_t& id, KComponentRecord& rec) = 0;
    virtual void ShowPageOf(const QString& pageName) = 0;
    // The found component drawn highlighted; guardNodeView keeps the kernel's node view around it.
    void HighlightComponent(int32_t componentId, bool guardNodeView);

    // A paint's opening (after the caller took the node view): "Redraw in progress....", the zoom held in
    // the drawing area, the context opened on a cleared background; and its closing message.
    void OpenPaintContext(int32_t& dc, PaintEnd& exit);
    void ReportRedrawEnd(bool cancelled);
    // The grid drawn (mode 0 none); a grid too fine for the zoom is drawn coarser with a beep and a message.
    int32_t DrawCheckedGrid(int32_t dc, int32_t mode);
    // The value of the grid (kind 0), snap (1) or angular snap (2) box taken: a length in the display unit
    // from 0.0001 inch up, or an angle of 0.001 to 90 degrees; anything else beeps and keeps the current one.
    // The box shows the value taken; a new grid shown (gridShown) is drawn at once; the view takes the focus.
    void ApplyToolbarValue(int kind, bool gridShown);

    // Both windows hand the view's and the bar's events to their handlers; Tab goes to the view.
    void connectHandlers() override;

    // A value typed into one of the bar's five value boxes and not yet taken: leaving the box takes it, as
    // Enter does. The grid, snap and angular snap boxes share one flag.
    bool ZoomEdited = false;
    bool GridSnapEdited = false;
    bool PageChangePending = false;
    // A key in the zoom, grid, snap, angular snap or pages box: the view key's change guard cleared, the
    // box's flag set; Enter is consumed and takes the value (ComboChosen). False for any other tool.
    bool ValueBoxKeyDown(forms::Tool* tool, int& KeyCode, bool& guard);
    // One of those five boxes left: the guard cleared, a value typed into it taken as Enter takes it.
    void ValueBoxLeft(forms::Tool* tool, bool& guard);

    // The module command's tokens and its verb; no verb when the command is for another module (neither
    // its key nor "All").
    QString ModuleCommandVerb(const QString& Cmd, shr::CommandTokenizer& t) const;
    // "RD" (the view drawn again) and the window state commands; true when the verb was one of them.
    bool ViewCommand(const QString& verb);
    // Fields hierField and pageField name a circuit and its page: true when that page of the current circuit
    // is (or has been made) the current page.
    bool SelectCommandPage(const shr::CommandTokenizer& t, int hierField, int pageField);
    // "BS": the zoom box of the command's fields (withSize: with its width and height) zoomed to when the
    // command's page is current, the user's box kept.
    void ZoomToCommandBox(const shr::CommandTokenizer& t, bool withSize);

    // The unit of a units entry or tool ("M_Inches" and "ATB_Inches" inches, else millimetres) taken: only
    // the rulers show it, so they are taken off when it changes (the caller draws them again) and the page
    // is not drawn again; syncChecks sets the menus and tools, and a changed unit refills the grid, snap
    // and precision lists. True when the unit changed.
    bool TakeDisplayUnit(const QString& n, const std::function<void()>& syncChecks);

    // The box a click on the view anchors, when a box zoom (zoomArmed) or a box copy (copyArmed) waits for
    // it: the zoom wins over the copy and is given up with its button raised. True when a box was anchored.
    bool AnchorArmedBox(bool& zoomArmed, bool copyArmed, int32_t x, int32_t y);

    // The reference point of mode 0 (at the pointer), 1 (snapped) or 2 (typed in), drawn; none when the
    // typing was cancelled.
    std::optional<KPoint> PlaceReferencePoint(int mode, KPoint snapped);

    // The temporary backup of the open design ("Oxlen2K.TMP" in folder) and the texts of the status line.
    // No other module busy with the design (the busy one says so).
    bool NoModuleBusy();
    void SaveTemporaryBackup(const QString& folder, const BackupTexts& texts,
                             const std::function<void()>& beforeSave = {});
    // True when the backup was loaded (after the user's yes).
    bool LoadTemporaryBackup(const QString& folder, const BackupTexts& texts);

    // A band the user closes (by its frame or the bar's menu) takes its menu item's check with it: the
    // bands of the view menu (viewMenu: the view band's item) and the window's own (more); then
    // afterClose.
    struct BandMenu {
        const char* band;
        bool* flag;
        const char* menu;
    };
    void ConnectBandClose(BandFlags& flags, const char* viewMenu, std::initializer_list<BandMenu> more = {},
                          std::function<void()> afterClose = {});
    // The bands restored from the kept bar layout, their menu items checked (viewMenu: the view band's).
    void RestoreBands(BandFlags& flags, const char* viewMenu);
    // The tools both bars carry: scroll bars, tool tips, long cursor, redraw and its modes, the measuring
    // origin, the bands of the view menu, exit. True when the tool was one of them.
    bool CommonToolClick(const QString& n, BandFlags& flags, const char* viewMenu);

    FamilyModule& fam_;

private:
    // The pending-edit flag of a value box by its name; none for any other tool.
    bool* ValueBoxEdit(const QString& name);
};

}  // namespace oxl::shared
