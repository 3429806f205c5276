#pragma once
// SPICSNET: the external interface of the current circuit used as a subcircuit: its name, its description and
// the ordered list of its I/O nodes (a net, a description and a digital direction each). Modeless beside the
// editor, which hands it the nets picked in the drawing; it edits a copy only. Accept or Cancel hand control
// back to the editor, which unloads the dialog and applies an accepted list (ApplySubcircuitNodes).
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <functional>
#include <vector>

#include "o2kspced_export.h"
#include "platform/forms/controls.h"
#include "platform/forms/controls/grid.h"
#include "platform/forms/form.h"
#include "shared/module_context.h"
#include "shared/spicedata/records.h"
#include "spice/data/module.h"

namespace oxl::spice {

// The list being edited and the list as read, shared between the dialog and the editor.
struct SubcircuitNodesEdit {
    std::vector<spicedata::SubcircuitNode> Nodes;  // node k is Nodes[k - 1]
    std::vector<spicedata::SubcircuitNode> NodesAsRead;
    spicedata::SubcircuitDesc Description;
    bool Accepted = false;
};

class O2KSPCED_EXPORT SPICSNET : public forms::DialogForm {
    Q_OBJECT
public:
    SPICSNET(shared::ModuleContext& ctx, SpiceModule& m, SubcircuitNodesEdit& e);

    forms::Ctl<QLineEdit> F_SubName, F_SubDesc, F_NodeDesc, F_SelNet;
    forms::Ctl<QComboBox> F_Netlist;
    forms::Ctl<forms::O2kGrid> F_PNode;
    forms::Ctl<QLabel> Label1, Label2, Label3, F_NodeDescL;
    forms::Ctl<QPushButton> F_Add, F_Insert, F_Delete, F_Accept, F_Cancel;

    // Accept (true) or Cancel (false): the editor's side of the hand-back.
    std::function<void(bool accepted)> finished;

    QString SelectedNetName;
    int32_t SelectedNet = 0;
    int NodeInEdit = 0;  // the node whose description F_NodeDesc edits; 0 none
    int VisibleRows = 1;
    bool IgnoreNextClick = false;

    // The net name the editor's tool picked in the drawing ("" first, then the name).
    void setSelNet(const QString& name);
    void LoadSubcircuitNodes();
    void F_Netlist_Click();
    void F_Add_Click();
    void F_Insert_Click();
    void F_Delete_Click();
    void F_PNode_Click();
    void F_Accept_Click();
    void F_Cancel_Click();
    void CommitSubName();
    void CommitSubDesc();
    void CommitNodeDesc();
    void Form_Load() override;
    void Form_KeyUp(int& KeyCode, int& Shift) override;

private:
    void createControls() override;
    void connectHandlers() override;
    void SetUpNodeGrid();
    void FillNetCombo();
    void ShowNodeRow(int row, bool grow);
    void RenumberNodeRows();
    bool RowInView(int row) const;
    void ScrollToRow(int row);
    void EditRowDescription(int row);
    bool AlreadyListed(const QString& name);
    spicedata::SubcircuitNode NewNode() const;
    QString msg(const char* english, const char* number) const;
    bool refused(const QString& text, const char* keeper, const char* number);

    shared::ModuleContext& ctx_;
    SpiceModule& m_;
    SubcircuitNodesEdit& e_;
    bool nameEdited_ = false, descEdited_ = false;  // a key was pressed since the last commit
};

// Applies the accepted list to the current circuit: the node nets take the ids 1..n in list order, "!SSN" and
// "!SSDSC" are stored and the node tags in the drawing take their new numbers (removed nodes lose theirs).
// False, reported as kernel error 160, when a record could not be saved or an id was refused.
O2KSPCED_EXPORT bool ApplySubcircuitNodes(shared::ModuleContext& ctx, SpiceModule& m,
                                          const SubcircuitNodesEdit& e);

}  // namespace oxl::spice
