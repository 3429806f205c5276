#pragma once
// The design information browser: the open design's circuit elements, parts, symbols, nets, buses and
// circuit hierarchy, one tab each, an entry list (or the tree) left and the entry's details right, a find
// box below the list. A modeless tool window beside the editor; it reads the design only. The find box,
// keys, splitter and placement are the shared browser frame's.
#include <QPushButton>
#include <vector>

#include "o2kspced_export.h"
#include "shared/designinfo/info_window.h"
#include "spice/browser/hier_tree.h"

namespace oxl::spice {

class O2KSPCED_EXPORT SchInfo : public designinfo::InfoWindow {
    Q_OBJECT
public:
    explicit SchInfo(std::shared_ptr<DesignInfoHost> host);

    forms::Ctl<QPushButton> cmdSort;
    forms::ImageList *imgMisc = nullptr, *imgHier = nullptr;

    // ---- state shared by the browser's handlers
    int32_t CurTab = 0;
    int32_t SortMode = 0;
    int32_t LastShownIndex = -99;
    int32_t LastZoomIndex = -99;
    std::vector<int32_t> SelectedIds;
    QString LastElementLine, LastPartName, LastSymbolName, LastNetLine;

    void DisplayCurHierStructure();
    void FormUpdate();
    void SizeControls(double X) override;

    void tabInfo_Click();
    void cmdSort_Click();
    void F_List_Click() override;
    void tvwHierStructure_NodeClick(forms::TreeView::Node* node);
    void F_List_DblClick() override;

    void Form_Load() override;

private:
    void createControls() override;
    void connectHandlers() override;
    bool SelectListLine(const QString& text);
    void ShowTabPanes();
    void ClearInfoLists();
    void ShowComponentInfo(const QString& name);
    QString& remembered();
    QString noRemembered_;  // what a tab without a remembered entry hands out
};

// The editor's "General..." entry: loads the browser or brings it forward.
O2KSPCED_EXPORT SchInfo& ShowSchInfo(const std::shared_ptr<DesignInfoHost>& host, QWidget* owner);

}  // namespace oxl::spice
