/*
 * Builds a dialog that runs the circuit preprocess while it loads and then shows what came of it.
 * The controls are made first, with a dash for each count, so a refused circuit leaves the dashes
 * standing and only the message grid is filled. After an accepted one the counts come from the
 * shared circuit state and the net names from the engine's two lists, where each net number is
 * read back from the kernel for its name.
 */
#include "mixsim/circuit/SIMPREPROCES.h"

#include <QApplication>
#include <QStringList>
#include <QStringListModel>

#include "mixsim/circuit/sim_preprocess.h"
#include "mixsim/hooks.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/forms/registry.h"
#include "shared/services/help.h"

namespace oxl::mixsim {

SIMPREPROCES::SIMPREPROCES(shared::ModuleContext& ctx, SimWindowApi& api)
    : forms::DialogForm(ctx, QStringLiteral("SIMPREPROCES")), ctx_(ctx), api_(api) {}

void SIMPREPROCES::createControls() {
    using forms::makeControl;
    resize(forms::twipsToPixels(6300), forms::twipsToPixels(6200));
    setBorderStyle(3);
    setCaption(QStringLiteral("Mixed-Mode Simulation Preprocess Result"));
    KeyPreview = true;
    cmdOk =
        makeControl<QPushButton>(*this, nullptr, "cmdOk", {4920, 5680, 1260, 375}, QStringLiteral("Close"));
    fraSimPreprocess = makeControl<QGroupBox>(*this, nullptr, "fraSimPreprocess", {120, 60, 6060, 5520});
    QGroupBox* f = fraSimPreprocess;
    struct Row {
        forms::Ctl<QLabel>* caption;
        forms::Ctl<QLabel>* value;
        const char* name;
        const char* valueName;
        const char* text;
    };
    // Each row pairs a caption with the label for its count. The table holds the addresses of the
    // members, because the loop below assigns them; a new count needs a row here and a setText in
    // Form_Load, or it stays a dash.
    const Row rows[] = {
        {&lblAnalogNet, &lblNoAnalgNet, "lblAnalogNet", "lblNoAnalgNet", "Analog Nets :"},
        {&lblDigNet, &lblNoDigNet, "lblDigNet", "lblNoDigNet", "Digital Nets :"},
        {&lblAngInputs, &lblNoAngInputs, "lblAngInputs", "lblNoAngInputs", "Input A/Ds :"},
        {&lblAngOutputs, &lblNoAngOutputs, "lblAngOutputs", "lblNoAngOutputs", "Output D/As :"},
        {&lblDigInputs, &lblNoDigInputs, "lblDigInputs", "lblNoDigInputs", "Dig. Inputs :"},
        {&lblDigOutputs, &lblNoDigOutputs, "lblDigOutputs", "lblNoDigOutputs", "Dig. Outputs :"},
        {&lblComponents, &lblNoComponents, "lblComponents", "lblNoComponents", "Components :"},
        {&lblPrimitives, &lblNoPrimitives, "lblPrimitives", "lblNoPrimitives", "Primitives :"},
    };
    // Eight rows of 300 from 300 put the last one at 2400, ending at 2655, just above the grid at
    // 2760. A ninth row would run into the grid.
    double top = 300;
    for (const Row& r : rows) {
        *r.caption =
            makeControl<QLabel>(*this, f, r.name, {120, top, 1500, 255}, QString::fromLatin1(r.text));
        *r.value = makeControl<QLabel>(*this, f, r.valueName, {1680, top, 1200, 255}, QStringLiteral("-"));
        top += 300;
    }
    cboAnalog = makeControl<QComboBox>(*this, f, "cboAnalog", {3000, 300, 2900, 315});
    cboDigital = makeControl<QComboBox>(*this, f, "cboDigital", {3000, 600, 2900, 315});
    // The net names are only shown: a plain list of texts takes a large design's hundred thousand names at
    // once, where the box's own model makes an item of each.
    for (QComboBox* box : {static_cast<QComboBox*>(cboAnalog), static_cast<QComboBox*>(cboDigital)})
        box->setModel(new QStringListModel(box));
    orgdPrimlist = makeControl<forms::O2kGrid>(*this, f, "orgdPrimlist", {120, 2760, 5820, 2640});
    cmdOk->setAutoDefault(false);
    setCancelButton(cmdOk);
}

void SIMPREPROCES::connectHandlers() {
    connect(cmdOk, &QPushButton::clicked, this, [this] { cmdOk_Click(); });
}

void SIMPREPROCES::Form_Load() {
    shared::LocaliseFormFonts(ctx_, *this);
    // The preprocess must run before anything is read: both the message rows and the counts below
    // come from the state it leaves behind.
    accepted_ = RunCircuitPreprocess(api_);
    const CircuitState& cs = SimCircuit();
    // The primitives on success, the engine's reasons after a refusal.
    fillPrimitives();
    if (!accepted_) return;
    const mm::PreprocessResult& r = cs.PreprocessResult;
    // Adds the second count in brackets only when there is one: 12 and 3 give "12 (3)", 12 and 0
    // give "12".
    const auto withSecond = [](int32_t n, int32_t second) {
        return second != 0 ? QStringLiteral("%1 (%2)").arg(n).arg(second) : QString::number(n);
    };
    lblNoAnalgNet->setText(withSecond(r.analogNets, r.mixedNets));
    lblNoDigNet->setText(withSecond(r.digitalNets, r.bridgeNodes));
    lblNoAngInputs->setText(QString::number(r.inputAD));
    lblNoAngOutputs->setText(QString::number(r.outputDA));
    lblNoDigInputs->setText(QString::number(r.digitalInputs));
    lblNoDigOutputs->setText(QString::number(r.digitalOutputs));
    lblNoComponents->setText(QString::number(r.components));
    lblNoPrimitives->setText(QString::number(r.primitives));
    // Every net the engine lists that the kernel reads.
    const auto fillNets = [](QComboBox* box, int32_t count, int32_t (*netAt)(int32_t)) {
        box->clear();
        // All rows in one insertion: a row at a time has the list tell its views of every one.
        QStringList names;
        // The engine's count is only an upper bound for the box, since a net number of 0 and a net
        // the kernel can't read are left out. A net without a name still gets a row, a blank one.
        names.reserve(count);
        for (int32_t i = 0; i < count; ++i) {
            const int32_t net = netAt(i);
            KNetRecord rec;
            if (net == 0 || N_ReadNet(net, rec) == 0) continue;
            names.push_back(rec.name ? compat::fromAnsi(rec.name) : QString());
        }
        // createControls gave both boxes a string list model, which takes the whole list in one
        // call; a box with another model gets the names as ordinary items.
        if (auto* model = qobject_cast<QStringListModel*>(box->model()))
            model->setStringList(names);
        else
            box->addItems(names);
        if (box->count() > 0) box->setCurrentIndex(0);
    };
    fillNets(cboDigital, mm::MM_GetDigNetSize(), &mm::MM_GetDigNet);
    fillNets(cboAnalog, mm::MM_GetAngNetSize(), &mm::MM_GetAngNet);
    QApplication::restoreOverrideCursor();
}

void SIMPREPROCES::fillPrimitives() {
    forms::O2kGrid& g = *orgdPrimlist;
    const QStringList rows = PreprocessMessageRows(SimCircuit().PreprocessMessage);
    g.setFixedRows(0);
    g.setCols(2);
    // The grid keeps at least one row, so an empty message shows as a single blank line. That is
    // why cell 0,0 is cleared first: with no rows the loop never reaches it.
    g.setRows(std::max<int>(1, int(rows.size())));
    g.setTextMatrix(0, 0, QString());
    for (int i = 0; i < rows.size(); ++i) {
        g.setTextMatrix(i, 0, rows[i]);
        g.setTextMatrix(i, 1, QString());
    }
    // The columns are fitted last, once the texts they have to hold are in place.
    g.fitColumn(0);
    g.fitColumn(1);
}

void SIMPREPROCES::Form_KeyUp(int& KeyCode, int& Shift) {
    if (KeyCode == 112 && Shift == 2) shared::ShowHelpTopic(ctx_);
}

void SIMPREPROCES::cmdOk_Click() {
    ctx_.forms().unload(*this);
}

}  // namespace oxl::mixsim
