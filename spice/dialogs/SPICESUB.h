#pragma once
// SPICESUB: picks a library subcircuit (a ".SBC" file of the subcircuit folder, listed by family from the
// subcircuit index) as the SPICE element of the symbol being assigned; Accept hands it over with its nodes.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "o2kspced_export.h"
#include "platform/forms/controls.h"
#include "platform/forms/controls/grid.h"
#include "platform/forms/form.h"
#include "shared/module_context.h"
#include "shared/spicedata/subindex.h"
#include "spice/data/module.h"
#include "spice/dialogs/assign_data.h"

namespace oxl::spice {

// Finds the subcircuit's file (the subcircuit folder itself, then its family folders) and reads its header
// into `def` ("X", name, "library", description, family folder) and `nodes`. False (and message 167 when a
// context is given) when it is not found or does not read.
O2KSPCED_EXPORT bool ReadSubcircuitHeader(const QString& name, spicedata::SpiceDefinition& def,
                                          std::vector<spicedata::NodeDefinition>& nodes);

class O2KSPCED_EXPORT SPICESUB : public forms::DialogForm {
    Q_OBJECT
public:
    SPICESUB(shared::ModuleContext& ctx, SpiceModule& m, AssignEdit& a);

    forms::Ctl<QGroupBox> Frame3D2, Frame3D1, F_CurFrame;
    forms::Ctl<QComboBox> F_Family;
    forms::Ctl<QCheckBox> F_FPrefix;
    forms::Ctl<forms::O2kGrid> F_SpiceLibGrid;
    forms::Ctl<QLabel> Label1, F_CurrentM, F_CurrentName, Label2, F_CurrenFname;
    forms::Ctl<QPushButton> F_Accept, F_Cancel;

    bool* acceptedFlag = nullptr;
    spicedata::SpiceDefinition WorkDef;
    std::vector<spicedata::NodeDefinition> WorkNodes;
    QString CurrentFamily;
    bool FamilyEdited = false, DialogLoading = false;
    std::vector<spicedata::SubcircuitIndexRec> index;

    void Form_Load() override;
    void Form_KeyUp(int& KeyCode, int& Shift) override;
    void F_Family_Click();
    void F_SpiceLibGrid_Click();
    void F_Accept_Click();
    void F_Cancel_Click();
    // The grid row of a subcircuit name, 0 when none.
    int RowOf(const QString& name) const;

private:
    void createControls() override;
    void connectHandlers() override;
    void FillSubcircuitGrid();
    void showCurrent();
    QString msg(const char* english, const char* number) const;

    shared::ModuleContext& ctx_;
    SpiceModule& m_;
    AssignEdit& a_;
};

O2KSPCED_EXPORT bool PickLibrarySubcircuit(shared::ModuleContext& ctx, SpiceModule& m, AssignEdit& a);

}  // namespace oxl::spice
