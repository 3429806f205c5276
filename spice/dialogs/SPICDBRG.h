#pragma once
// SPICDBRG: the design's two default AD/DA bridge models of mixed-mode simulation, chosen from the models
// of "MIXMODE.SPARAM"; Accept writes them into the design when they changed.
#include <QLabel>
#include <QPushButton>

#include "o2kspced_export.h"
#include "platform/forms/controls.h"
#include "platform/forms/controls/grid.h"
#include "platform/forms/form.h"
#include "shared/module_context.h"
#include "shared/spicedata/records.h"
#include "spice/data/module.h"

namespace oxl::spice {

// Names and descriptions of the models of MIXMODE.SPARAM in the model folder (empty when it cannot be read).
struct BridgeModel {
    QString Name, Description;
};
O2KSPCED_EXPORT std::vector<BridgeModel> LoadBridgeModels();

class O2KSPCED_EXPORT SPICDBRG : public forms::DialogForm {
    Q_OBJECT
public:
    SPICDBRG(shared::ModuleContext& ctx, SpiceModule& m, spicedata::InsertedBridges& bridges);

    forms::Ctl<forms::O2kGrid> F_Brglist0, F_Brglist1;
    forms::Ctl<QLabel> Label1;
    forms::Ctl<QPushButton> F_ChangeBridge, F_Accept, F_Cancel;

    spicedata::InsertedBridges record;  // the dialog's copy
    int selectedDefault = 0;            // 1 to Inputs, 2 from Outputs
    int selectedModel = 0;              // the models grid's row last clicked, 0 none
    std::vector<BridgeModel> models;

    void Form_Load() override;
    void Form_KeyUp(int& KeyCode, int& Shift) override;
    void F_Brglist_Click(int index);
    void F_ChangeBridge_Click();
    void F_Accept_Click();
    void F_Cancel_Click();

private:
    void createControls() override;
    void connectHandlers() override;
    void ShowDefaultBridges();
    QString descriptionOf(const QString& name) const;
    bool modelRowInView() const;
    QString msg(const char* english, const char* number) const;
    shared::ModuleContext& ctx_;
    SpiceModule& m_;
    spicedata::InsertedBridges& bridges_;
};

// Reads the design's defaults, shows the dialog; true when new defaults were written.
O2KSPCED_EXPORT bool EditDefaultBridges(shared::ModuleContext& ctx, SpiceModule& m);

}  // namespace oxl::spice
