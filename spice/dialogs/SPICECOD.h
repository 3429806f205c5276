#pragma once
// SPICECOD: picks the element kind (letter, model code, variant) of the symbol being assigned from the
// element profile; Accept hands it to the assignment, each node keeping the entry it had.
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "o2kspced_export.h"
#include "platform/forms/controls.h"
#include "platform/forms/controls/grid.h"
#include "platform/forms/form.h"
#include "shared/module_context.h"
#include "spice/data/module.h"
#include "spice/dialogs/assign_data.h"

namespace oxl::spice {

class O2KSPCED_EXPORT SPICECOD : public forms::DialogForm {
    Q_OBJECT
public:
    SPICECOD(shared::ModuleContext& ctx, SpiceModule& m, AssignEdit& a);

    forms::Ctl<QGroupBox> Frame3D1, Frame3D2;
    forms::Ctl<forms::O2kGrid> F_BrowseList;
    forms::Ctl<QLabel> Label2, F_Count, Label3, F_CurrentC, Label1, F_CurrentM, F_CurrentSML, F_CurrentSM,
        F_CurrentName;
    forms::Ctl<QPushButton> F_Accept, F_Cancel;

    bool* acceptedFlag = nullptr;
    spicedata::SpiceDefinition WorkDef;
    std::vector<spicedata::NodeDefinition> WorkNodes;

    void Form_Load() override;
    void Form_KeyUp(int& KeyCode, int& Shift) override;
    void F_BrowseList_Click();
    void F_Accept_Click();
    void F_Cancel_Click();
    // The grid row listing (letter, model code, variant), 0 when none.
    int RowOf(const QString& letter, const QString& code, const QString& variant) const;

private:
    void createControls() override;
    void connectHandlers() override;
    void FillElementList();
    QString msg(const char* english, const char* number) const;

    shared::ModuleContext& ctx_;
    SpiceModule& m_;
    AssignEdit& a_;
};

O2KSPCED_EXPORT bool PickElementKind(shared::ModuleContext& ctx, SpiceModule& m, AssignEdit& a);

}  // namespace oxl::spice
