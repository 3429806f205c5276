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
    int32_t LastZoomRow = -99;
    std::vector<int32_t> SelectedIds;
    QString LastElementLine, LastPartName, LastSymbolName, LastNetLine;

    void DisplayCurHierStructure();
    void FormUpdate();
    void SizeControls(double X) override;
    // "UPDATE_NET" or "UPDATE_BUS": refills the Nets or Buses list in place while that tab is shown.
    void UpdateSchComponents(const QString& command);

    void tabInfo_Click();
    void cmdSort_Click();
    void F_List_Click() override;
    void tvwHierStructure_NodeClick(forms::TreeView::Node* node);
    void F_List_DblClick() override;
    void F_List_MouseDown(int Button, int Shift, double X, double Y) override;
    void lvwInfo_Click();

    void Form_Load() override;

    // ---- columns and details
    void SetupTabColumns();
    void SizeListColumns();
    void ShowElementInfo(const QString& name);
    void ShowPartInfo(const QString& name);
    void ShowSymbolInfo(const QString& name);
    void ShowNetInfo(const QString& name);
    void ShowBusInfo(const QString& name);
    // The name in an entry or row text: before its first blank, or after it when sorted by SPICE id.
    QString EntryName(const QString& text) const;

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
