#pragma once
// "Hierarchy Structure": a small modeless window beside the editor that holds only the hierarchy tree.
// It builds the tree once, when it loads; showing it again while it is loaded keeps the tree as it is.
#include <QRect>
#include <memory>
#include <optional>

#include "platform/forms/controls/common_controls.h"
#include "platform/forms/form.h"
#include "shared/designinfo/hier_tree.h"

namespace oxl::designinfo {

class OXLDESIGNINFO_EXPORT frmHierStructure : public forms::WindowForm {
    Q_OBJECT
public:
    explicit frmHierStructure(std::shared_ptr<HierTreeHost> host);

    forms::Ctl<forms::TreeView> tvwHierStructure;
    forms::ImageList* imgHier = nullptr;

    void DisplayCurHierStructure();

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
    std::optional<QRect> pendingPlace_;  // pixels, outer frame
    void createControls() override;
    void connectHandlers() override {}
    std::shared_ptr<HierTreeHost> hostRef_;  // the window keeps its host alive
    HierTreeHost& host_;
};

// The editor's "Hierarchy Structure..." entry: loads the window (building its tree) or brings it up.
OXLDESIGNINFO_EXPORT frmHierStructure& ShowHierStructure(const std::shared_ptr<HierTreeHost>& host,
                                                         QWidget* owner);

}  // namespace oxl::designinfo
