#pragma once
// The design information browser: the open design's circuit elements, parts, symbols, nets, buses and
// circuit hierarchy, one tab each, an entry list (or the tree) left and the entry's details right, a find
// box below the list. A modeless tool window beside the editor; it reads the design only.
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QMenu>
#include <QPushButton>
#include <memory>
#include <optional>
#include <vector>

#include "platform/forms/controls/common_controls.h"
#include "platform/forms/form.h"
#include "spice/browser/hier_tree.h"

namespace oxl::spice {

class O2KSPCED_EXPORT SchInfo : public forms::WindowForm {
    Q_OBJECT
public:
    explicit SchInfo(std::shared_ptr<DesignInfoHost> host);

    forms::Ctl<forms::TabStrip> tabInfo;
    forms::Ctl<forms::ListBox> F_List;
    forms::Ctl<forms::TreeView> tvwHierStructure;
    forms::Ctl<forms::ListView> lvwInfo, lvwHierInfo;
    forms::Ctl<QFrame> picSplitter;
    forms::Ctl<QGroupBox> fraFrame;
    forms::Ctl<QComboBox> cboFind;
    forms::Ctl<QPushButton> cmdSort;
    forms::Ctl<forms::StatusBar> staStatus;
    forms::ImageList *imgMisc = nullptr, *imgHier = nullptr;

    // ---- state shared by the browser's handlers
    int32_t CurTab = 0;
    int32_t SortMode = 0;
    bool IgnoreListClick = false;
    int32_t SplitterTop = 0, SplitterHeight = 0;
    int32_t LastShownIndex = -99;
    int32_t LastZoomIndex = -99;
    bool SkipAutoComplete = false;
    std::vector<int32_t> SelectedIds;
    QString LastElementLine, LastPartName, LastSymbolName, LastNetLine;

    void DisplayCurHierStructure();
    void FormUpdate();
    void SizeControls(double X);

    void tabInfo_Click();
    void cmdSort_Click();
    void F_List_Click();
    void tvwHierStructure_NodeClick(forms::TreeView::Node* node);
    void cboFind_KeyPress(int& KeyAscii);
    void cboFind_Change(const QString& typed);
    void F_List_DblClick();
    void picSplitter_Drop(QWidget* target, double x);  // the bar dropped at x within target

    void Form_Load() override;
    void Form_Activate() override;
    void Form_Resize() override;
    void Form_KeyDown(int& KeyCode, int& Shift) override;
    void Form_KeyUp(int& KeyCode, int& Shift) override;
    void Form_QueryUnload(int& Cancel, forms::UnloadMode mode) override;

    // The saved place is applied once the window is shown, when its frame is known, so that it comes back
    // at the size it was left at.
    void ApplySavedPlacement();

private:
    std::optional<forms::TwipRect> pendingPlace_;
    void createControls() override;
    void connectHandlers() override;
    bool SelectListLine(const QString& text);
    void ShowTabPanes();
    void ClearInfoLists();
    void ShowComponentInfo(const QString& name);
    QString& remembered();
    QString noRemembered_;  // what a tab without a remembered entry hands out
    QString previousFindText_;
    std::shared_ptr<DesignInfoHost> hostRef_;
    DesignInfoHost& host_;
    shared::ModuleContext& ctx_;
};

// The editor's "General..." entry: loads the browser or brings it forward.
O2KSPCED_EXPORT SchInfo& ShowSchInfo(const std::shared_ptr<DesignInfoHost>& host, QWidget* owner);

}  // namespace oxl::spice
