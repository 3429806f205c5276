#pragma once
// SPICTEMP: the simulation temperatures of the circuit, typed as "t1,t2,...,tn"; Accept stores them in the
// design, where the temperature line of a run set "As Setup" reads them.
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <vector>

#include "o2kspced_export.h"
#include "platform/forms/controls.h"
#include "platform/forms/form.h"
#include "shared/module_context.h"
#include "spice/data/module.h"

namespace oxl::spice {

// The module's temperature list (degrees Celsius), edited in place by the dialog.

class O2KSPCED_EXPORT SPICTEMP : public forms::DialogForm {
    Q_OBJECT
public:
    SPICTEMP(shared::ModuleContext& ctx, SpiceModule& m);

    forms::Ctl<QGroupBox> F_NodeFrame;
    forms::Ctl<QLabel> F_NodeDescL, Label1;
    forms::Ctl<QLineEdit> F_NodeDesc;
    forms::Ctl<QPushButton> F_Accept, F_Cancel;
    int32_t TextTyped = 0;

    void Form_Load() override;
    void Form_Activate() override;
    void Form_KeyUp(int& KeyCode, int& Shift) override;
    void F_NodeDesc_KeyPress(int& KeyAscii);
    void F_NodeDesc_LostFocus();
    void F_Accept_Click();
    void F_Cancel_Click();

    void ShowTemperatures();
    void ParseTemperatures();
    void LoadTemperatures();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls() override;
    void connectHandlers() override;
    shared::ModuleContext& ctx_;
    SpiceModule& m_;
};

}  // namespace oxl::spice
