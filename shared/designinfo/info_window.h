#pragma once
// The frame both design browsers share: the controls their common handlers act on (item list, find box,
// details lists, tree, splitter bar, status bar, pop-up menu), the find box, the window keys, the splitter
// drag and drop, the details lists' sorting and column widths, and the saved placement. The SPICE editor's
// and the simulator's browser derive from it and add their tabs, lists and details.
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QImage>
#include <QMenu>
#include <QRect>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/forms/controls/common_controls.h"
#include "platform/forms/form.h"
#include "platform/forms/registry.h"
#include "shared/designinfo/hosts.h"

struct KComponentRecord;
struct KNetRecord;

namespace oxl::designinfo {

// The name of a kernel object by its handle; empty for none.
OXLDESIGNINFO_EXPORT QString KernelName(int32_t handle);
// A tab's 16 x 16 picture: its number (from 1) on a square of the given colour.
OXLDESIGNINFO_EXPORT QImage TabPicture(int number, QRgb fill);

// The kernel's node view for the length of a read; the view set before comes back on every path.
class OXLDESIGNINFO_EXPORT NodeViewScope {
public:
    explicit NodeViewScope(int32_t view);
    ~NodeViewScope();
    NodeViewScope(const NodeViewScope&) = delete;
    NodeViewScope& operator=(const NodeViewScope&) = delete;

private:
    int32_t previous_;
};

// The user's current circuit comes back on every path.
class OXLDESIGNINFO_EXPORT KeepCurrentCircuit {
public:
    KeepCurrentCircuit();
    ~KeepCurrentCircuit();
    KeepCurrentCircuit(const KeepCurrentCircuit&) = delete;
    KeepCurrentCircuit& operator=(const KeepCurrentCircuit&) = delete;

private:
    int32_t hier_;
};

// The status texts of a hierarchy tree node click that each browser words its own way.
struct HierNodeTexts {
    const char *subComponent = "Schematic component with Subcircuit", *subComponentNo = "13436";
    const char *current = "Current hierarchy", *currentNo = "13434";
};

class OXLDESIGNINFO_EXPORT InfoWindow : public forms::WindowForm {
    Q_OBJECT
public:
    InfoWindow(std::shared_ptr<DesignInfoHost> host, QString formName);
    ~InfoWindow() override;

    forms::Ctl<forms::TabStrip> tabInfo;
    forms::Ctl<forms::ListBox> F_List;
    forms::Ctl<forms::TreeView> tvwHierStructure;
    forms::Ctl<forms::ListView> lvwInfo, lvwHierInfo;
    forms::Ctl<QFrame> picSplitter;
    forms::Ctl<QGroupBox> fraFrame;
    forms::Ctl<QComboBox> cboFind;
    forms::Ctl<forms::StatusBar> staStatus;
    QMenu* mnuPopMenus = nullptr;
    QAction* mnuZoom = nullptr;

    // True while the window changes the item list's selection itself: the list's reaction then does nothing.
    bool ListRefilling = false;
    // Set by Backspace or Delete in the find box: its next text change is not completed.
    bool SkipAutoComplete = false;
    // Ctrl+A selects every entry of the item list also while the tree tab hides it (the list keeps the last
    // list tab's entries there), and the list's reaction runs.
    bool SelectAllWhileHidden = false;
    int32_t SplitterTop = 0, SplitterHeight = 0;  // the splitter bar at rest

    // ---- what each browser adds
    virtual void SizeControls(double X) = 0;
    virtual void F_List_Click() = 0;
    virtual void F_List_DblClick() = 0;
    // A press on the item list (Button 2: the right one, whose pop-up menu leaves the selection alone).
    virtual void F_List_MouseDown(int Button, int Shift, double X, double Y) = 0;

    // ---- the find box
    void cboFind_Change();
    void cboFind_Click();
    void cboFind_KeyDown(int& KeyCode, int& Shift);
    void FindListItem();

    // ---- window events
    void Form_KeyDown(int& KeyCode, int& Shift) override;
    void Form_KeyUp(int& KeyCode, int& Shift) override;
    void Form_Activate() override;
    void Form_QueryUnload(int& Cancel, forms::UnloadMode mode) override;
    void Form_Resize() override;

    // ---- the splitter bar: pressed, released, dropped on one of the panes
    void picSplitter_MouseDown(int Button, int Shift, double X, double Y);
    void picSplitter_MouseUp(int Button, int Shift, double X, double Y);
    void F_List_DragDrop(QWidget* Source, double X, double Y);
    void lvwInfo_DragDrop(QWidget* Source, double X, double Y);
    void lvwHierInfo_DragDrop(QWidget* Source, double X, double Y);
    void tvwHierStructure_DragDrop(QWidget* Source, double X, double Y);
    // The bar released at a screen point: dropped on the pane under it, if any.
    void splitterDropped(const QPoint& global);
    // While the bar is dragged, its outline follows the pointer (a screen point) so that the user sees where
    // the bar lands; hidden when the drag ends.
    void showSplitterOutline(const QPoint& global);
    void hideSplitterOutline();

    // ---- the details lists
    void lvwInfo_ColumnClick(int column);  // the header's 0-based position
    void lvwHierInfo_ColumnClick(int column);
    void lvwInfo_DblClick();
    void mnuZoom_Click();
    // The width (window scale units) that holds column `column` (from 1) of lvwInfo or lvwHierInfo.
    int32_t DetailColumnWidth(int column);
    int32_t HierDetailColumnWidth(int column);

    // At the first showing: the saved place, applied once the window is shown and its frame is known so
    // that it comes back at the size it was left at; without one, the owner's top left corner (so that a
    // first browser does not cover the main program's menu). Later showings keep where the user left it.
    void PlaceAtFirstShow(const QWidget* owner);

protected:
    // The shared controls at their design places, the pop-up menu and the drag and key wiring; the
    // derived window calls it from createControls and places them itself.
    void createSharedControls();
    void connectSharedHandlers();
    // Loading: the splitter bar and the window to their saved places.
    void RestorePlacements();
    struct ListEntry {
        QString text;
        int32_t id;  // the entry's item data: the object's kernel id
    };
    // The item list and the find box's list hold exactly these entries, in the list's order (letter case
    // ignored first, then counted; equal texts in the order given), sorted once rather than per insertion.
    void FillItemList(std::vector<ListEntry> entries);
    // The same from texts already in one buffer, with their ids.
    void FillItemList(forms::ListTexts texts, std::vector<int32_t> ids);
    // The objects of `map` that pass the mask (a, b), by name, in the map's order; "#BULLET" symbols left
    // out when asked.
    static std::vector<ListEntry> MapEntries(int32_t map, int32_t a, int32_t b, bool skipBullets);
    // The same names appended to `texts`, their ids to `ids`, without a string per name.
    static void MapTexts(int32_t map, int32_t a, int32_t b, bool skipBullets, forms::ListTexts& texts,
                         std::vector<int32_t>& ids);

    // ---- the details panes
    // Empties a details list and the status panels after the first.
    void ClearDetails(forms::ListView& list);
    // The status panels after the first empty and hidden, for a tab to show its own.
    void ResetStatusPanels();
    // The named object of the design; false (the kernel's error shown) when there is none.
    bool FindPart(const QString& name, int32_t& part);
    bool FindSymbol(int32_t view, const QString& name, int32_t& symbol);
    bool ReadNet(const QString& name, int32_t& net, KNetRecord& rec);
    // Status panel 2: the part's package and description.
    void ShowPartPanel(int32_t part);
    // The pop-up menu's zoom entry shown, offering the named component.
    void SetZoomCaption(const QString& name);
    // A pin's "Connected" cell, or "Unconnected" in red.
    void SetConnectionCell(forms::ListView::Item& row, int column, bool connected);
    // Status panels 2 to 7: a schematic component's part, symbol, page, packing, lock and mirroring.
    void ShowComponentPanels(const KComponentRecord& rec);
    // A row of a part's users after its first column: the symbol (or "None"), the page and the packing.
    void FillPartUseRow(forms::ListView::Item& row, const KComponentRecord& rec);
    // A row of a symbol's users after its first column: the part (or "None") and the page.
    void FillSymbolUseRow(forms::ListView::Item& row, const KComponentRecord& rec);
    // The named bus's members into lvwInfo, each with its slot; the kernel's error when it cannot be read.
    void ShowBusMembers(const QString& name);
    // True for the "Not Applicable" placeholder the details show (letter case ignored).
    bool IsNotApplicable(const QString& text);
    // Brings the named component into the module's view; names that stand for none are passed over.
    void ZoomOnName(const QString& name);
    // A hierarchy tree node's click: a component node's circuit made current while `show` lists its pins
    // (the user's circuit comes back after), the node's kind in status panel 1. The caller clears first.
    void ShowHierNode(forms::TreeView::Node* node, const HierNodeTexts& texts,
                      const std::function<void(const QString&)>& show);

    std::shared_ptr<DesignInfoHost> hostRef_;  // the window keeps its host alive
    DesignInfoHost& host_;
    shared::ModuleContext& ctx_;
    double minHeight_ = 3000, minWidth_ = 6000;  // outer size, twips

private:
    static int32_t ColumnWidth(InfoWindow& form, forms::ListView& list, int column);
    std::optional<QRect> pendingPlace_;  // pixels, outer frame
    bool placed_ = false;
    QWidget* splitterOutline_ = nullptr;  // made at the first drag
};

// Loads a browser (or finds the loaded one), shows it modeless and topmost and brings it forward.
// `placeAt`: the window whose corner a first showing without a saved place takes (the owner when null).
template <class Form>
Form& ShowInfoWindow(const std::shared_ptr<DesignInfoHost>& host, QWidget* owner,
                     const QWidget* placeAt = nullptr);

OXLDESIGNINFO_EXPORT void ShowInfoWindowModeless(shared::ModuleContext& ctx, InfoWindow& form, QWidget* owner,
                                                 const QWidget* placeAt = nullptr);

template <class Form>
Form& ShowInfoWindow(const std::shared_ptr<DesignInfoHost>& host, QWidget* owner, const QWidget* placeAt) {
    Form& f = host->context().forms().template load<Form>(host);
    ShowInfoWindowModeless(host->context(), f, owner, placeAt);
    return f;
}

}  // namespace oxl::designinfo
