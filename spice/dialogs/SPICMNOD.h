#pragma once
// SPICMNOD: the nodes of a code-model element ("A"): a port modifier and an inversion flag per node and, for
// a digital node, the AD/DA bridge model of MIXMODE.SPARAM that joins it to analog nets. Works on a copy;
// Accept hands the nodes back to the element being edited.
#include <QLabel>
#include <QPushButton>

#include "o2kspced_export.h"
#include "platform/forms/controls.h"
#include "platform/forms/controls/common_controls.h"
#include "platform/forms/controls/grid.h"
#include "platform/forms/form.h"
#include "shared/module_context.h"
#include "shared/spicedata/netlist.h"
#include "spice/data/module.h"
#include "spice/dialogs/SPICDBRG.h"
#include "spice/dialogs/element_data.h"

namespace oxl::spice {

class O2KSPCED_EXPORT SPICMNOD : public forms::DialogForm {
    Q_OBJECT
public:
    SPICMNOD(shared::ModuleContext& ctx, SpiceModule& m, ElementEdit& e);

    forms::Ctl<forms::O2kGrid> F_PNode, F_Brglist;
    forms::Ctl<QLabel> Label1, F_BrglistLabel;
    forms::Ctl<forms::ListBox> F_Netlist;
    forms::Ctl<QPushButton> F_Add, F_Delete, F_ChangeBridge, F_Accept, F_Cancel;

    bool* acceptedFlag = nullptr;
    std::vector<NodeMapEntry> nodes;              // the copy
    std::vector<spicedata::NodeDefinition> defs;  // name, direction and digital flag of each node
    bool hasDigital = false;
    int nodeRow = 1;
    QString selectedModifier;
    std::vector<BridgeModel> models;

    void Form_Load() override;
    void Form_KeyUp(int& KeyCode, int& Shift) override;
    void F_PNode_Click();
    void F_Netlist_Click();
    void F_Add_Click();
    void F_Delete_Click();
    void F_ChangeBridge_Click();
    void F_Accept_Click();
    void F_Cancel_Click();
    // The bridge text of node k (from 1): its own, else the element kind's default, else the design's.
    QString BridgeText(int k) const;

private:
    void createControls() override;
    void connectHandlers() override;
    void ShowNodeRow(int row, bool grow);
    bool nodeRowInView() const;
    QString msg(const char* english, const char* number) const;

    shared::ModuleContext& ctx_;
    SpiceModule& m_;
    ElementEdit& e_;
    spicedata::SpiceDefinition def_;
    spicedata::InsertedBridges design_;
};

// Shows the dialog on the element's nodes; true when accepted (NodeMapState is then 1, else 0).
O2KSPCED_EXPORT bool EditNodeSetup(shared::ModuleContext& ctx, SpiceModule& m, ElementEdit& e);

}  // namespace oxl::spice
