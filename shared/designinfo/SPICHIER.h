#pragma once
// SPICHIER: makes another circuit of the design the sub-sheet below a component (optionally below every
// component of its symbol in every circuit), or in reassign mode removes that assignment with "(none)".
// The descent command of the SPICE editor opens it as "SPICHIER", the simulator's sub-circuit tool as
// "SCHAHIER"; each descends into the circuit it hands back. It reaches its module through HierAssignHost.
#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <functional>
#include <vector>

#include "oxldesigninfo_export.h"
#include "platform/forms/controls.h"
#include "platform/forms/controls/common_controls.h"
#include "platform/forms/form.h"
#include "shared/designinfo/hosts.h"

namespace oxl::designinfo {

// What the opener hands in and gets back.
struct HierAssignRequest {
    int32_t HierTargetComponent = 0;  // a component of the current circuit
    bool HierReassignMode = false;
    int32_t HierDialogResult = 0;  // the circuit now below the component; 0 when none was assigned
};

class OXLDESIGNINFO_EXPORT SPICHIER : public forms::DialogForm {
    Q_OBJECT
public:
    // formName: "SPICHIER" in the SPICE editor, "SCHAHIER" in the simulator.
    SPICHIER(HierAssignHost& host, HierAssignRequest& request,
             const QString& formName = QStringLiteral("SPICHIER"));

    forms::Ctl<QGroupBox> F_SelectFrame;
    forms::Ctl<forms::ListBox> F_List;
    forms::Ctl<QCheckBox> F_AllInstances;
    forms::Ctl<QPushButton> F_Apply, F_Cancel;

    // One component of the target's symbol: its circuit, itself, and the circuit below it (0 when none).
    struct Instance {
        int32_t Hierarchy = 0, Component = 0, Below = 0;
    };
    std::vector<Instance> Instances;
    int32_t CurrentBelow = 0;  // the circuit below the target when the dialog opened
    int32_t CurrentUsers = 0;  // components of the symbol below which that circuit stands
    // Told the result when the dialog opens (0) and when Apply or Cancel ends it, and whether the design
    // changed (a failed Apply can have changed some instances).
    std::function<void(int32_t result, bool changed)> resultChanged;

    void Form_Load() override;
    void Form_KeyUp(int& KeyCode, int& Shift) override;
    void F_Apply_Click();
    void F_Cancel_Click();

private:
    void createControls() override;
    void connectHandlers() override;
    void SetHierarchyCaptions();
    void FillHierarchyList();
    void CollectSymbolInstances(int32_t symbol);
    void RemoveAssignment(int32_t symbol, int32_t home);
    // Takes "!SSN" and "!SSDSC" off a sub-sheet no component stands for any more.
    void ReleaseSubSheet(int32_t hierarchy);
    bool allUsersChanged() const;
    void finish(int32_t result, bool changed);
    QString msg(const char* english, const char* number) const;

    HierAssignHost& host_;
    shared::ModuleContext& ctx_;
    HierAssignRequest& request_;
};

}  // namespace oxl::designinfo
