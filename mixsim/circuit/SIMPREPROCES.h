#pragma once
// SIMPREPROCES: "Mixed-Mode Simulation Preprocess Result". Its load runs the preprocess and shows the
// engine's counts, the analog and digital net names and the primitives list (or, after a refusal, the
// engine's error fields, so that the user sees why). Modeless; "Close" unloads it.
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "o2ksim_export.h"
#include "platform/forms/controls.h"
#include "platform/forms/controls/grid.h"
#include "platform/forms/form.h"
#include "shared/module_context.h"

namespace oxl::mixsim {

class SimWindowApi;

class O2KSIM_EXPORT SIMPREPROCES : public forms::DialogForm {
    Q_OBJECT
public:
    SIMPREPROCES(shared::ModuleContext& ctx, SimWindowApi& api);

    forms::Ctl<QPushButton> cmdOk;
    forms::Ctl<QGroupBox> fraSimPreprocess;
    forms::Ctl<QComboBox> cboAnalog, cboDigital;
    forms::Ctl<QLabel> lblAnalogNet, lblDigNet, lblDigInputs, lblDigOutputs, lblAngInputs, lblAngOutputs,
        lblComponents, lblPrimitives;
    forms::Ctl<QLabel> lblNoAnalgNet, lblNoDigInputs, lblNoDigOutputs, lblNoAngInputs, lblNoAngOutputs,
        lblNoComponents, lblNoPrimitives, lblNoDigNet;
    forms::Ctl<forms::O2kGrid> orgdPrimlist;

    bool accepted() const { return accepted_; }  // the engine accepted the circuit at the last load
    void cmdOk_Click();

protected:
    void Form_Load() override;
    void Form_KeyUp(int& KeyCode, int& Shift) override;

private:
    void createControls() override;
    void connectHandlers() override;
    void fillPrimitives();
    shared::ModuleContext& ctx_;
    SimWindowApi& api_;
    bool accepted_ = false;
};

}  // namespace oxl::mixsim
