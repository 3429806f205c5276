#pragma once
// The simulator's design information browser: the open design's layout and schematic components, parts,
// packages, symbols, nets and buses, one tab each with an item list and the chosen item's details, and the
// circuit hierarchy as a tree. A modeless tool window opened from the simulator's Info menu; it reads the
// design only. The find box, keys, splitter drag and placement are the shared browser frame's.
#include <QString>
#include <memory>
#include <vector>

#include "o2ksim_export.h"
#include "oxlkrn/records.h"
#include "shared/designinfo/info_window.h"

namespace oxl::mixsim {

class SimWindowApi;

class O2KSIM_EXPORT SchInfo : public designinfo::InfoWindow {
    Q_OBJECT
public:
    explicit SchInfo(std::shared_ptr<designinfo::DesignInfoHost> host);

    forms::ImageList *imgMisc = nullptr, *imgHier = nullptr;

    // ---- browser state
    int32_t CurrentTab = 0;
    QString LastLayComp, LastSchComp, LastPart, LastPackage, LastSymbol, LastNet, LastLayPin, LastSchPin;
    int32_t ShownIndex = -99, ZoomedIndex = -99, ZoomedRow = -99;
    std::vector<int32_t> SelectedIds;
    // The components shown last.
    QString CompName, LayCompName;
    int32_t CompId = 0, LayCompId = 0;
    KComponentRecord CompRec;
    KLayoutCompRecord LayCompRec;

    // ---- public operations
    void FormUpdate();
    void DisplayCurHierStructure();
    void SizeControls(double X) override;
    // "UPDATE_SCHCOMP", "UPDATE_NET" or "UPDATE_BUS": refills that tab's list in place while it is shown.
    void UpdateSchComponents(const QString& command);

    // ---- events
    void tabInfo_Click();
    void F_List_Click() override;
    void F_List_DblClick() override;
    void F_List_MouseDown(int Button, int Shift, double X, double Y) override;
    void lvwInfo_Click();
    void tvwHierStructure_NodeClick(forms::TreeView::Node* node);
    void picSplitter_LostFocus();
    void Form_Load() override;

    // ---- the tab's lists and details
    void SetupDetailColumns();
    bool SelectListItemByName(const QString& name);
    bool CheckNameInDetails(QString& name);
    void ShowPanesForTab();
    void ClearItemDetails();
    void FitDetailColumns();
    void ShowSchCompDetails(const QString& name);
    void ShowHierCompDetails(const QString& name);
    void ShowLayCompDetails(const QString& name);
    void ShowPartDetails(const QString& name);
    void ShowPackageDetails(const QString& name);
    void ShowSymbolDetails(const QString& name);
    void ShowNetDetails(const QString& name);
    void ShowBusDetails(const QString& name);

private:
    QString noEntry_;  // what rememberedEntry and keptName hand out on tabs without a remembered name
    void createControls() override;
    void connectHandlers() override;
    QString* rememberedEntry();  // the tab's remembered entry name; null on tabs 7 and 8
    QString* keptName();         // the name kept only while the details show it
    void schCompDetails(const QString& name, forms::ListView& list);
    // One row a wired pin of the component of the given view (0 schematic, 1 layout): pin, net, connection.
    void addPinRows(forms::ListView& list, int32_t view, int32_t comp);
    // The item list of a list tab (1 to 7) from its kernel map.
    void fillList(int tab);
    bool circuitShown() const;
};

// The Info menu's "General": shows the browser (created once, modeless, no owner) with the window as its
// host; the window's unload closes it.
O2KSIM_EXPORT SchInfo& ShowDesignInfo(SimWindowApi& api);
O2KSIM_EXPORT void CloseDesignInfo(SimWindowApi& api);

}  // namespace oxl::mixsim
