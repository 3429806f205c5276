// The measure dialog of one element's output quantities.
#include "spice/analysis/SPICIPRD.h"

#include <QApplication>
#include <algorithm>
#include <cmath>

#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/forms/registry.h"
#include "platform/ui/interaction.h"
#include "shared/helpers/design_helpers.h"
#include "shared/spicedata/records.h"
#include "shared/spicedata/spice_numbers.h"
#include "shared/spicedata/statements.h"
#include "spice/analysis/SPICEXES.h"
#include "spice/analysis/editor_run.h"
#include "spice/data/kernel_errors.h"
#include "spice/dialogs/dialog_show.h"
#include "spice/window/SPICMAIN.h"

namespace oxl::spice {

namespace sd = spicedata;

SPICIPRD::SPICIPRD(shared::ModuleContext& ctx, SpiceModule& m, int32_t component)
    : DialogForm(ctx, QStringLiteral("SPICIPRD")), CurrentComponent(component), ctx_(ctx), m_(m) {}

QString SPICIPRD::msg(const char* english, const char* number) const {
    return shared::Msg(ctx_, english, number);
}

void SPICIPRD::createControls() {
    using forms::makeControl;
    // Positions and sizes are given in twips and turned into pixels here. The two model labels and
    // their texts are stacked 320 twips apart, so index 0 sits at 120 and index 1 at 440.
    resize(forms::twipsToPixels(9400), forms::twipsToPixels(5200));
    setBorderStyle(3);
    KeyPreview = true;  // Ctrl+F1 from any control
    Label3 = makeControl<QLabel>(*this, nullptr, "Label3", {120, 120, 900, 285}, QStringLiteral("Element:"),
                                 "34116");
    F_CurrentC = makeControl<QLabel>(*this, nullptr, "F_CurrentC", {1060, 120, 500, 285});
    F_CurrentName = makeControl<QLabel>(*this, nullptr, "F_CurrentName", {1600, 120, 3400, 285});
    static const char* const labels[2][2] = {{"Model:", "99902"}, {"Variant:", "991384"}};
    for (int i = 0; i < 2; ++i) {
        F_ModelCodeLabel[i] =
            makeControl<QLabel>(*this, nullptr, "F_ModelCodeLabel", {5100, 120.0 + 320 * i, 900, 285},
                                QString::fromLatin1(labels[i][0]), labels[i][1]);
        F_CurrentM[i] = makeControl<QLabel>(*this, nullptr, "F_CurrentM", {6040, 120.0 + 320 * i, 3200, 285});
    }
    Frame1 = makeControl<QGroupBox>(*this, nullptr, "Frame1", {120, 800, 5300, 3800});
    F_Params = makeControl<forms::O2kGrid>(*this, Frame1, "F_Params", {60, 200, 5180, 3540});
    F_ANParamFrame =
        makeControl<QGroupBox>(*this, nullptr, "F_ANParamFrame", {5520, 800, 3760, 3800},
                               QStringLiteral("Set Parameters for transient analysis  :"), "34385");
    F_Command = makeControl<QLabel>(*this, F_ANParamFrame, "F_Command", {60, 240, 3640, 700});
    F_Command->setWordWrap(true);
    F_ANParams = makeControl<forms::O2kGrid>(*this, F_ANParamFrame, "F_ANParams", {60, 1000, 3640, 2740});
    static const char* const buttons[2][2] = {{"Transient Analysis", "34305"}, {"Operating Point", "34200"}};
    for (int i = 0; i < 2; ++i)
        F_Accept[i] =
            makeControl<QPushButton>(*this, nullptr, "F_Accept", {3400.0 + 2000 * i, 4700, 1900, 375},
                                     QString::fromLatin1(buttons[i][0]), buttons[i][1]);
    F_Cancel = makeControl<QPushButton>(*this, nullptr, "F_Cancel", {7400, 4700, 1880, 375},
                                        QStringLiteral("Cancel"), "99388");
    // With auto-default off, Enter does not press one of these buttons in a dialog, so it stays
    // free for committing a cell of the transient grid.
    for (QPushButton* b : {F_Accept[0], F_Accept[1], F_Cancel.data()}) b->setAutoDefault(false);
    setCancelButton(F_Cancel);
}

void SPICIPRD::connectHandlers() {
    for (int i = 0; i < 2; ++i)
        connect(F_Accept[i], &QPushButton::clicked, this, [this, i] { F_Accept_Click(i); });
    connect(F_Cancel, &QPushButton::clicked, this, [this] { F_Cancel_Click(); });
    // The handler asks the grid for its current row and ignores the column, so a click on the name
    // or the value toggles the tick just as one in the "Measure?" column does.
    connect(F_Params, &forms::O2kGrid::CellClick, this, [this] { F_Params_CellClick(F_Params->Row()); });
    // typed_ links three signals: a key press sets it, EditEnd tests it, and
    // commitMeasureTranValue or a cancelled edit clears it. Without it, merely leaving a cell
    // could not be told from entering the same text again.
    connect(F_ANParams, &forms::O2kGrid::CellKeyPress, this, [this](int&, int, int) { typed_ = true; });
    connect(F_ANParams, &forms::O2kGrid::EditEnd, this, [this](int, int row) {
        // A cell emptied with Delete or pasted into raises no key press: its changed text counts as typed.
        if (typed_ || tranTextChanged(row)) commitMeasureTranValue(row);
    });
    // Escape took the typing back: a later edit is taken only when it is typed or changed again.
    connect(F_ANParams, &forms::O2kGrid::EditCancel, this, [this](int, int) { typed_ = false; });
    // The check rows go straight into TranRecord, with no commit step. The row numbers 5 and 6
    // must stay in line with the captions and check cells set up in Form_Load.
    connect(F_ANParams, &forms::O2kGrid::CheckToggled, this, [this](int, int row, bool ticked) {
        if (row == 5) TranRecord.Head.TempAsSetup = ticked ? 1 : 0;
        if (row == 6) TranRecord.Fourier = ticked ? 1 : 0;
        showMeasureTranPreview();
    });
}

// Parameters of an element are a contiguous run in the profile table. With FirstParam 40, p = 1
// reads row 40 and p = 3 reads row 42. Callers test the result for null before they use it.
const spicemodels::ParamDefRec* SPICIPRD::definition(int32_t p) const {
    return spicemodels::row(sd::ProfileTables().ElementParamDefs, CurrentSpiceDefinition.FirstParam + p - 1);
}

void SPICIPRD::Form_Load() {
    shared::LocaliseFormFonts(ctx_, *this);
    // The flag stays set until the last line of this method, after both grids and the preview are
    // filled.
    m_.DialogOpening = true;
    // The parameter grid: label, value, unit and the "Measure?" column the clicks toggle.
    forms::O2kGrid& g = *F_Params;
    g.setCols(4);
    g.setFixedRows(1);
    g.setColWidth(0, 2400);
    g.setColWidth(1, 1200);
    g.setColWidth(2, 600);
    g.setColWidth(3, 900);
    g.setRows(1);
    g.setTextMatrix(0, 0, msg("Output Instance Parameters", "34202"));
    g.setTextMatrix(0, 1, msg("Value", "991381"));
    g.setTextMatrix(0, 2, msg("Unit", "991359"));
    g.setTextMatrix(0, 3, msg("Measure?", "34160"));
    // The element.
    const char* n = CurrentComponent ? O_GetName(C_Component(CurrentComponent)) : nullptr;
    CurrentComponentName = n ? compat::fromAnsi(QByteArray(n)).trimmed() : QString();
    std::vector<sd::NodeDefinition> nodes;
    // The definition has to be read before anything below: the captions, the parameter range and
    // the engine name prefix are all taken from it.
    sd::ReadComponentSpiceDef(CurrentComponent, CurrentSpiceDefinition, nodes);
    const sd::SpiceDefinition& def = CurrentSpiceDefinition;
    F_CurrentC->setText(def.Kind);
    F_CurrentName->setText(def.Description);
    F_CurrentM[0]->setText(def.TypeName);
    F_CurrentM[1]->setText(def.Source);
    for (int i = 0; i < 2; ++i) {
        // An element without a type name has no model to show, so both label pairs are hidden
        // together, the variant included.
        F_ModelCodeLabel[i]->setVisible(!def.TypeName.isEmpty());
        F_CurrentM[i]->setVisible(!def.TypeName.isEmpty());
    }
    const QString device = def.Kind + sd::HierarchyPathPrefix(true) + QString::number(CurrentComponent);
    setCaption(msg("Measure Parameters - ", "34159") + device + QStringLiteral(" [") + CurrentComponentName +
               u']');
    // The prefix is lower case and left open at the bracket; BuildMeasureSaveCommand adds the
    // keyword and the closing bracket. Kind "Q", an empty hierarchy path and component 12 give
    // "@q12[".
    DeviceTextPrefix = u'@' + device.toLower() + u'[';
    int32_t status = 1;
    sd::ReadElementParams(status, CurrentComponent, sd::ProfileTables(), def.ParamCount, def.FirstParam,
                          CurrentParamRows);
    // The stored values are not measurements of this session, so the value column is left out
    // until an operating point has been run.
    fillMeasureGrid(false);
    // The transient part.
    forms::O2kGrid& t = *F_ANParams;
    t.setEditable(true);
    t.setRows(7);
    t.setCols(2);
    t.setFixedRows(0);
    t.setColWidth(0, 2000);
    t.setColWidth(1, 1500);
    static const char* const captions[7][2] = {
        {"Step", "34277"},        {"Final Time", "34122"}, {"Start Time", "34275"}, {"Max. Step", "34158"},
        {"Temperature", "17214"}, {"As Setup", "99220"},   {"Fourier", nullptr}};
    // The row layout is fixed: 0 to 3 are the times, 4 is a heading, 5 and 6 are checks.
    // fillMeasureTranGrid, tranTextChanged, commitMeasureTranValue and the check handler all rely
    // on these numbers.
    for (int r = 0; r < 4; ++r) t.SetNumberCell(1, r, true);
    t.SetHeadingRow(4, true);
    t.SetCheckCell(1, 5, true);
    t.SetCheckCell(1, 6, true);
    for (int r = 0; r < 7; ++r)
        t.setTextMatrix(
            r, 0, captions[r][1] ? msg(captions[r][0], captions[r][1]) : QString::fromLatin1(captions[r][0]));
    sd::ReadAnalysisTran(status, TranRecord);
    fillMeasureTranGrid();
    // The Fourier statement is built once from the design's stored settings, since this dialog
    // cannot edit them. The Fourier check only decides whether the preview shows it.
    double fundamental = 0;
    std::vector<sd::OutputVector> vectors;
    sd::ReadAnalysisFourier(status, fundamental, vectors);
    MeasureFourierText = sd::BuildFourierCommand(fundamental, vectors);
    showMeasureTranPreview();
    m_.DialogOpening = false;
}

// Rebuilds the grid and MeasureRowParams together, because rows and parameter numbers differ once
// other classes are skipped. If only parameters 2 and 5 are of class 4, they become grid rows 1
// and 2 and the list holds {2, 5}. A change that adds a row without pushing its parameter would
// make clicks toggle the wrong quantity.
void SPICIPRD::fillMeasureGrid(bool showValue) {
    forms::O2kGrid& g = *F_Params;
    MeasureRowParams.clear();
    g.setRows(1);
    // The second bound matters when fewer rows were read than ParamCount promises: showMeasureRow
    // indexes CurrentParamRows without a check of its own.
    for (int32_t p = 1; p <= CurrentSpiceDefinition.ParamCount && size_t(p) <= CurrentParamRows.size(); ++p) {
        const spicemodels::ParamDefRec* d = definition(p);
        if (!d || d->Class != 4) continue;
        MeasureRowParams.push_back(p);
        const int row = int(MeasureRowParams.size());
        g.setRows(row + 1);
        const QString keyword = d->Text5.trimmed();
        g.setTextMatrix(row, 0,
                        keyword.isEmpty() ? d->Name.trimmed()
                                          : d->Name.trimmed() + QStringLiteral(" [") + keyword + u']');
        g.setTextMatrix(row, 2, d->Unit.trimmed() == u"ON/OFF" ? QStringLiteral("Y/N") : d->Unit);
        showMeasureRow(row, p, showValue);
    }
}

// Writes the tick, and the value only for a ticked row when showValue is set. Otherwise the value
// cell is left as it is, so a toggle does not wipe a measured value. A quantity without a unit is
// written as a plain number with up to 15 significant digits.
void SPICIPRD::showMeasureRow(int row, int32_t p, bool showValue) {
    const spicemodels::ParamDefRec* d = definition(p);
    const sd::ParamValueRow& r = CurrentParamRows[size_t(p - 1)];
    if (showValue && r.Mark == 1 && d)
        F_Params->setTextMatrix(row, 1,
                                d->Unit.trimmed().isEmpty() ? QString::number(r.Value, 'g', 15)
                                                            : FormatSpiceValue(r.Value, QString(), -6, 0));
    F_Params->setTextMatrix(row, 3, r.Mark == 1 ? QStringLiteral("Yes") : QStringLiteral("No"));
}

int SPICIPRD::measureRow(const QString& keyword) const {
    for (size_t k = 0; k < MeasureRowParams.size(); ++k) {
        const spicemodels::ParamDefRec* d = definition(MeasureRowParams[k]);
        if (d && d->Text5.trimmed().compare(keyword, Qt::CaseInsensitive) == 0) return int(k) + 1;
    }
    return -1;
}

// Turns a grid click into a change of the parameter's mark. Row 0 is the heading and is ignored,
// as is a row beyond the list. The change lives in CurrentParamRows until F_Accept_Click saves it.
void SPICIPRD::F_Params_CellClick(int row) {
    if (row < 1 || size_t(row) > MeasureRowParams.size()) return;
    F_Params->setCurrentCell(row, 3);
    const int32_t p = MeasureRowParams[size_t(row - 1)];
    const spicemodels::ParamDefRec* d = definition(p);
    if (!d || d->Class != 4) {
        ctx_.ui().beep();
        return;
    }
    // Only parameters of Type 1 have a mark that can be toggled; a click on another listed row
    // just moves the current cell.
    if (d->Type != 1) return;
    CurrentParamRows[size_t(p - 1)].Mark ^= 1;
    showMeasureRow(row, p, false);
}

// Walks the parameters and not the grid rows, so the command follows CurrentParamRows whatever the
// grid shows. Each name brings its own leading blank, which is why "save" is joined on without
// one.
QString SPICIPRD::BuildMeasureSaveCommand() const {
    QString s;
    for (int32_t p = 1; p <= CurrentSpiceDefinition.ParamCount && size_t(p) <= CurrentParamRows.size(); ++p) {
        const spicemodels::ParamDefRec* d = definition(p);
        if (!d || d->Class != 4 || CurrentParamRows[size_t(p - 1)].Mark != 1) continue;
        const QString keyword = d->Text5.trimmed().toLower();
        if (!keyword.isEmpty()) s += u' ' + DeviceTextPrefix + keyword + u']';
    }
    return s.isEmpty() ? s : QStringLiteral("save") + s;
}

// ---- transient part ----------------------------------------------------------------------------------

void SPICIPRD::fillMeasureTranGrid() {
    sd::TranAnalysis& r = TranRecord;
    // This corrects the record itself, not just the display. With a start time of 2m, committing a
    // final time of 1m sets the start time and the maximum step to 0 before the cells and the
    // preview are written.
    if (r.StartTime > r.FinalTime) r.StartTime = r.MaxStep = 0;
    const double values[4] = {r.Step, r.FinalTime, r.StartTime, r.MaxStep};
    for (int row = 0; row < 4; ++row)
        F_ANParams->setTextMatrix(row, 1, EditableSpiceValue(values[row], QStringLiteral("s")));
    F_ANParams->setCellChecked(1, 5, r.Head.TempAsSetup != 0);
    F_ANParams->setCellChecked(1, 6, r.Fourier != 0);
}

// Compares the cell with the text the record's value would be shown as, not number with number. A
// value shortened by the formatting therefore does not count as changed when the user only passes
// through the cell.
bool SPICIPRD::tranTextChanged(int row) const {
    if (row < 0 || row > 3) return false;
    const sd::TranAnalysis& r = TranRecord;
    const double values[4] = {r.Step, r.FinalTime, r.StartTime, r.MaxStep};
    return F_ANParams->TextMatrix(row, 1).trimmed() !=
           EditableSpiceValue(values[row], QStringLiteral("s")).trimmed();
}

// The Fourier line goes above the transient statement and is shown only with one: while the times
// give no statement, the preview stays empty even if Fourier is ticked.
void SPICIPRD::showMeasureTranPreview() {
    QString text = sd::BuildTranCommand(TranRecord);
    if (!text.isEmpty() && TranRecord.Fourier != 0 && !MeasureFourierText.isEmpty())
        text = MeasureFourierText + QStringLiteral("\r\n") + text;
    F_Command->setText(text);
}

// Moves one time from its cell into TranRecord, or refuses it. The text is copied first because
// the refill below overwrites the cell, and the refusal message still has to quote what was typed.
void SPICIPRD::commitMeasureTranValue(int row) {
    typed_ = false;
    if (row < 0 || row > 3) return;
    const QString text = F_ANParams->TextMatrix(row, 1).trimmed();
    // The analysis dialog's one reader decides: a second number ("4.7 10", "1 2m") or a text that is no
    // value is refused and the field keeps its time; a decimal comma is the point ("1,5m"). An emptied cell
    // is 0, no time.
    const shared::ValueReading reading = shared::ReadValueText(text, false);
    QString why = reading.refusal;
    if (why.isEmpty() && reading.value < 0) why = QStringLiteral("must be at least 0");
    if (why.isEmpty()) {
        double* fields[4] = {&TranRecord.Step, &TranRecord.FinalTime, &TranRecord.StartTime,
                             &TranRecord.MaxStep};
        *fields[row] = reading.value;
    }
    // The refill runs after a refusal too. The record is then unchanged, so the cell goes back to
    // its former time; after an accepted value it shows that value in the standard notation.
    fillMeasureTranGrid();
    showMeasureTranPreview();
    F_ANParams->setEditPending(false);
    // This must come after the preview is written, because both use F_Command and the refusal
    // would otherwise be overwritten at once. It stays visible until the preview is next rebuilt.
    if (!why.isEmpty()) {
        // Said where the statement shows, as the analysis dialog says it.
        ctx_.ui().beep();
        F_Command->setText(F_ANParams->TextMatrix(row, 0).trimmed() + QStringLiteral(" \"") + text +
                           QStringLiteral("\" refused: ") + why);
    }
}

// Writes the cell and commits directly, without the grid's edit signals, so the result does not
// depend on typed_.
void SPICIPRD::typeTranValue(int row, const QString& text) {
    F_ANParams->setTextMatrix(row, 1, text);
    commitMeasureTranValue(row);
}

// ---- buttons -------------------------------------------------------------------------------------------

void SPICIPRD::F_Accept_Click(int index) {
    // Both buttons share the first steps: store the ticks, build the save command and stop if it
    // is empty. After that, index 0 only leaves a request for the opener and hides, while index 1
    // runs the operating point with the dialog still open.
    AnalysisRunState& st = RunState(m_);
    st.WantPrintLines = st.WantPlotLines = 0;
    const int32_t component = CurrentComponent;
    int32_t status = 1;
    // Rows that were not read whole are not written back over the element's stored values.
    if (CurrentParamRows.size() == size_t(std::max(CurrentSpiceDefinition.ParamCount, 0)))
        sd::SaveParams(status, CurrentComponent, 0, CurrentParamRows);
    // status starts at 1, so a save that was skipped is reported in the same way as one that
    // failed. Neither ends the method: the command below is built from the ticks in memory.
    if (status != 0)
        ShowKernelError(ctx_, m_, 140,
                        CurrentSpiceDefinition.Kind + QString::number(CurrentComponent) +
                            QStringLiteral(" [") + CurrentComponentName + u']');
    st.MeasureSaveCommand = BuildMeasureSaveCommand();
    if (st.MeasureSaveCommand.isEmpty()) {
        ShowKernelError(ctx_, m_, 301, QString());
        return;
    }
    if (index == 0) {
        // A transient without a statement would run nothing after the dialog closed: say so here.
        if (sd::BuildTranCommand(TranRecord).isEmpty()) {
            ctx_.ui().msgBox(QStringLiteral("Set the step and the final time of the transient analysis."),
                             ui::mb::Exclamation, QStringLiteral("Oxlen 2000"));
            return;
        }
        // The run state has to be complete before transientRequested is called and the dialog
        // hides, because the transient is later run from that state and not from the dialog's
        // members.
        st.MeasureTran = TranRecord;
        st.RunRequested = true;
        if (transientRequested) transientRequested();
        hide();
        return;
    }
    if (!runServices) return;
    AnalysisRunServices sv = runServices();
    // The service is wrapped, not replaced: the editor's own switch still runs first, then this
    // dialog follows it. That keeps the buttons and grids from being used while the engine is
    // working.
    auto editorEnabled = sv.setEditorEnabled;
    sv.setEditorEnabled = [this, editorEnabled](bool on) {
        if (editorEnabled) editorEnabled(on);
        setEnabled(on);
    };
    std::vector<sd::ResultEntry> values;
    const RunOutcome outcome = RunMeasuredOperatingPoint(st, sv, st.MeasureSaveCommand, values);
    // The number taken at the start is put back, so the reads below concern the element the run
    // was started for.
    CurrentComponent = component;
    std::vector<sd::NodeDefinition> nodes;
    KComponentRecord rec{};
    if (outcome == RunOutcome::Done && C_ReadComponent(CurrentComponent, rec) != 0 &&
        sd::ReadComponentSpiceDef(CurrentComponent, CurrentSpiceDefinition, nodes) == 0) {
        status = 1;
        // The rows are read into a local list and taken over only when the read succeeded, so a
        // failed read does not leave a half-filled list behind the grid.
        std::vector<sd::ParamValueRow> rows;
        sd::ReadElementParams(status, CurrentComponent, sd::ProfileTables(),
                              CurrentSpiceDefinition.ParamCount, CurrentSpiceDefinition.FirstParam, rows);
        if (status == 0) {
            CurrentParamRows = rows;
            showMeasuredValues(values);
        }
    } else if (outcome != RunOutcome::Done) {
        // No value of an earlier run stays in the grid as if it were this run's.
        for (int row = 1; row < F_Params->Rows(); ++row) F_Params->setTextMatrix(row, 1, QString());
        ctx_.ui().msgBox(
            QStringLiteral("The operating point could not be computed: no values were measured."),
            ui::mb::Exclamation, QStringLiteral("Oxlen 2000"));
    }
    F_Params->setTopRow(1);
}

// Joins the run's results to the parameters. An entry must match in hierarchy path, element letter
// and component number; its suffix then picks the parameter by keyword. For Q12 at the top level,
// an entry with letter "q", number 12 and suffix "IC" fills the parameter with keyword "ic", since
// letter and suffix are compared without case.
void SPICIPRD::showMeasuredValues(const std::vector<sd::ResultEntry>& values) {
    const QString path = sd::HierarchyPathPrefix(true);
    const QString kind = CurrentSpiceDefinition.Kind.trimmed().toLower();
    for (const sd::ResultEntry& e : values) {
        if (e.Path != path || e.Letter.trimmed().toLower() != kind || e.Number != CurrentComponent) continue;
        for (int32_t p = 1; p <= CurrentSpiceDefinition.ParamCount && size_t(p) <= CurrentParamRows.size();
             ++p) {
            const spicemodels::ParamDefRec* d = definition(p);
            if (d && d->Class == 4 && d->Text5.trimmed().toLower() == e.Suffix.trimmed().toLower())
                CurrentParamRows[size_t(p - 1)].Value = e.Value;
        }
    }
    fillMeasureGrid(true);
}

void SPICIPRD::Form_KeyUp(int& KeyCode, int& Shift) {
    HelpKeyUp(ctx_, KeyCode, Shift);
}

void SPICIPRD::F_Cancel_Click() {
    // With the list empty, F_Params_CellClick ignores any later click. Ticks changed since the
    // last accept are not written, but those stored by an earlier operating point run stay with
    // the element.
    MeasureRowParams.clear();
    RunState(m_).RunRequested = false;
    hide();
}

// ---- the editor's side ---------------------------------------------------------------------------------

void RegisterAnalysisDialogs(SPICMAIN& editor, shared::ModuleContext& ctx, SpiceModule& m) {
    // The factory below is kept by the editor and runs long after this function returns, so it
    // holds pointers to the context and the module; both must live as long as the registration.
    shared::ModuleContext* c = &ctx;
    SpiceModule* mod = &m;
    editor.Dialogs.add(QStringLiteral("SPICIPRD"), [c, mod](SPICMAIN& e) -> forms::FormBase* {
        // An instance left from an earlier use belongs to the component picked then, so it is
        // unloaded and a new one is built for the current pick.
        if (SPICIPRD* old = c->forms().find<SPICIPRD>()) c->forms().unload(*old);
        RunState(*mod).RunRequested = false;
        SPICIPRD& d = c->forms().load<SPICIPRD>(*c, *mod, e.PickedComponent);
        SPICMAIN* editor = &e;
        // The services are made when the operating point is started, not when the dialog opens, so
        // the console window appears only for a run.
        d.runServices = [c, mod, editor] {
            return EditorRunServices(*editor, *c, *mod, ShowSpiceConsole(*editor, *c, *mod));
        };
        d.transientRequested = [editor] { editor->MeasureRunRequested = true; };
        return &d;
    });
}

void RunMeasuredTransientOfEditor(SPICMAIN& editor, shared::ModuleContext& ctx, SpiceModule& m) {
    // The request is cleared before the run starts, so a check made while the run is going on does
    // not find it still pending. The save command and the times come from the run state filled by
    // F_Accept_Click.
    editor.MeasureRunRequested = false;
    RunMeasuredTransient(RunState(m), EditorRunServices(editor, ctx, m, ShowSpiceConsole(editor, ctx, m)));
}

}  // namespace oxl::spice
