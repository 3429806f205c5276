#pragma once
// SPICPOLY: the polynomial of a controlled source: its dimension, the controlling node pairs (voltage
// controlled) or voltage sources (current controlled) and the coefficients p0, p1, ... Works on a copy; a
// complete polynomial goes back to the element on Accept.
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "o2kspced_export.h"
#include "platform/forms/controls.h"
#include "platform/forms/controls/common_controls.h"
#include "platform/forms/controls/grid.h"
#include "platform/forms/form.h"
#include "shared/module_context.h"
#include "spice/data/module.h"
#include "spice/dialogs/element_data.h"

namespace oxl::spice {

// The largest dimension of a polynomial.
inline constexpr int kMaxPolyDimension = 16;

class O2KSPCED_EXPORT SPICPOLY : public forms::DialogForm {
    Q_OBJECT
public:
    SPICPOLY(shared::ModuleContext& ctx, SpiceModule& m, ElementEdit& e);

    forms::Ctl<QLabel> Label1, F_NodeLabel, F_SourceLabel, F_Note;
    forms::Ctl<QLineEdit> F_Dim, F_Expr;
    forms::Ctl<QGroupBox> F_SelPan, F_ExpPan;
    forms::Ctl<forms::ListBox> F_Netlist, F_SourceList;
    forms::Ctl<forms::O2kGrid> F_Params;
    forms::Ctl<QPushButton> F_Accept, F_Cancel;

    bool* acceptedFlag = nullptr;
    // The working copy.
    PolyHead head;
    std::vector<PolyControl> controls;
    std::vector<double> coefficients;
    int32_t pickedNet = 0, pickedSource = 0;
    bool dimEditing = false, exprEditing = false;
    bool coefficientsRefused = false;  // the last typed coefficients were refused

    void Form_Load() override;
    void Form_KeyUp(int& KeyCode, int& Shift) override;
    void F_Netlist_Click();
    void F_SourceList_Click();
    void F_Params_Click();
    bool CommitDimension();  // false when the typed dimension was refused
    void CommitCoefficients();
    void F_Accept_Click();
    void F_Cancel_Click();

private:
    void createControls() override;
    void connectHandlers() override;
    void SetUpPolyGrid();
    void ShowPolynomial();
    void ShowControlRow(int r);
    void ShowCoefficients();
    bool voltageControlled() const { return head.Kind == 7; }
    QString msg(const char* english, const char* number) const;

    shared::ModuleContext& ctx_;
    SpiceModule& m_;
    ElementEdit& e_;
};

// Shows the dialog for the element's polynomial (e.Poly.Kind set by the opener); true when accepted.
O2KSPCED_EXPORT bool EditPolynomial(shared::ModuleContext& ctx, SpiceModule& m, ElementEdit& e);

}  // namespace oxl::spice
