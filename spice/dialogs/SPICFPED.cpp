// The source function dialog.
#include "spice/dialogs/SPICFPED.h"

#include <QApplication>
#include <QRegularExpression>
#include <utility>

#include "platform/compat/decimal_text.h"
#include "platform/compat/numbers.h"
#include "platform/compat/safefile.h"
#include "platform/forms/registry.h"
#include "platform/shr/settings.h"
#include "platform/ui/interaction.h"
#include "shared/helpers/design_helpers.h"
#include "shared/helpers/files.h"
#include "shared/spicedata/spice_numbers.h"
#include "spice/data/kernel_errors.h"
#include "spice/dialogs/dialog_show.h"

namespace oxl::spice {

namespace sd = spicedata;

namespace {
// A number as SPICE writes it: mantissa, exponent, scale suffix or unit letters ("1.5", "-2e-3", "10u",
// "1MEG").
bool isSpiceNumber(const QString& text) {
    // A digit is needed before or after the point, so ".5" and "5." pass while "." and an empty
    // text fail. The anchors refuse anything after the letters: "10u" passes, "1u5" and "2 V" do
    // not.
    static const QRegularExpression number(
        QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?[A-Za-z]*$"));
    return number.match(text).hasMatch();
}
}  // namespace

// Reads the file in blocks and puts lines that cross a block edge together again in `line`. False
// means the file could not be opened or read, and `pairs` is then empty. A file without a single
// usable line still returns true, so the caller has to test for empty `pairs`. Reading stops
// without an error once kMaxFunctionRepeats pairs are held.
bool ReadPwlPairs(const QString& path, std::vector<std::pair<double, double>>& pairs, QString* error) {
    pairs.clear();
    // Never blocks on a FIFO, never reads a device, never holds more than one short line.
    compat::BoundedFileReader f(path, kMaxPwlFileBytes);
    if (!f.open()) {
        if (error) *error = f.errorString();
        return false;
    }
    double last = 0;
    auto takeLine = [&](QByteArrayView bytes) {
        // Trimming also removes the carriage return of a file with CR LF line ends.
        const QString line = QString::fromLatin1(bytes).trimmed();
        if (line.isEmpty()) return;
        const QStringList fields = line.split(u',');
        // Fields after the second are ignored: "1u,5,note" is the pair 1u and 5.
        if (fields.size() < 2) return;
        // A line whose fields are no numbers (a heading, a note) is no pair.
        if (!isSpiceNumber(fields[0].trimmed()) || !isSpiceNumber(fields[1].trimmed())) return;
        const double t = shared::TextToFloat(fields[0].trimmed());
        const double v = shared::TextToFloat(fields[1].trimmed());
        // Time never goes back; the first time is not negative.
        if (t < last) return;
        // Equal times are kept, so a step can be written as two lines: after "1u,0" the line
        // "1u,5" is taken, while a following "0.5u,3" is dropped and `last` stays at 1u.
        last = t;
        pairs.emplace_back(t, v);
    };
    QByteArray line;
    bool overlong = false;  // a line longer than any pair is no pair: its rest is skipped, not kept
    std::vector<char> buffer(65536);
    while (static_cast<int>(pairs.size()) < kMaxFunctionRepeats) {
        const qint64 n = f.read(buffer.data(), qint64(buffer.size()));
        if (n < 0) {
            if (error) *error = f.errorString();
            // A read that fails midway gives no pairs at all rather than the first part of the
            // curve.
            pairs.clear();
            return false;
        }
        if (n == 0) {
            // The last line may lack its line feed, so what has been gathered is taken at the end
            // of the file too.
            if (!overlong) takeLine(line);
            break;
        }
        QByteArrayView rest(buffer.data(), n);
        while (!rest.isEmpty() && static_cast<int>(pairs.size()) < kMaxFunctionRepeats) {
            // If a block ends inside "1,5" after the "1", that piece waits in `line` and the next
            // block adds ",5" before the line is taken.
            const qsizetype end = rest.indexOf('\n');
            const QByteArrayView piece = end < 0 ? rest : rest.first(end);
            if (!overlong) {
                // The length is tested before appending, so `line` does not grow past
                // kMaxPwlLineBytes however long the line in the file is.
                if (line.size() + piece.size() > kMaxPwlLineBytes)
                    overlong = true, line.clear();
                else
                    line.append(piece);
            }
            // No line feed in the remainder: the piece stays in `line` for the next read, and so
            // does the overlong mark.
            if (end < 0) break;
            if (!overlong) takeLine(line);
            line.clear();
            // The line feed ends an overlong line, so the next line is read normally again.
            overlong = false;
            rest = rest.sliced(end + 1);
        }
    }
    return true;
}

SPICFPED::SPICFPED(shared::ModuleContext& ctx, SpiceModule& m, ElementEdit& e)
    : DialogForm(ctx, QStringLiteral("SPICFPED")), ctx_(ctx), m_(m), e_(e) {}

QString SPICFPED::msg(const char* english, const char* number) const {
    return shared::Msg(ctx_, english, number);
}

void SPICFPED::createControls() {
    using forms::makeControl;
    resize(forms::twipsToPixels(9600), forms::twipsToPixels(6900));
    setBorderStyle(3);
    F_CopyPan = makeControl<QGroupBox>(*this, nullptr, "F_CopyPan", {120, 120, 3600, 660},
                                       QStringLiteral("Copy instance params from: "), "3480");
    F_Copy = makeControl<QComboBox>(*this, F_CopyPan, "F_Copy", {120, 260, 3360, 315});
    Frame3D1 = makeControl<QGroupBox>(*this, nullptr, "Frame3D1", {120, 900, 3600, 5040},
                                      QStringLiteral("Select Source Function: "), "34241");
    F_Header = makeControl<QLabel>(*this, Frame3D1, "F_Header", {120, 280, 3360, 285});
    F_BrowseList = makeControl<forms::ListBox>(*this, Frame3D1, "F_BrowseList", {120, 600, 3360, 4300});
    F_CurPan = makeControl<QGroupBox>(*this, nullptr, "F_CurPan", {3840, 120, 5640, 5820},
                                      QStringLiteral("Currently defined: "), "3484");
    F_FunctionCodeLabel = makeControl<QLabel>(*this, F_CurPan, "F_FunctionCodeLabel", {120, 300, 1400, 285},
                                              QStringLiteral("Function Code:"), "34129");
    F_CurrentF = makeControl<QLabel>(*this, F_CurPan, "F_CurrentF", {1560, 300, 1000, 285});
    F_CurrentName = makeControl<QLabel>(*this, F_CurPan, "F_CurrentName", {2640, 300, 2880, 285});
    F_Params = makeControl<forms::O2kGrid>(*this, F_CurPan, "F_Params", {120, 660, 5400, 3960});
    F_RepeatLabel = makeControl<QLabel>(*this, F_CurPan, "F_RepeatLabel", {120, 4740, 1400, 285},
                                        QStringLiteral("Repeat times:"), "34218");
    F_Repeats = makeControl<QLineEdit>(*this, F_CurPan, "F_Repeats", {1560, 4720, 900, 315});
    F_FileLoad = makeControl<QPushButton>(*this, F_CurPan, "F_FileLoad", {2640, 4700, 2880, 375},
                                          QStringLiteral("Load values from file"), "34350");
    F_Attach = makeControl<QCheckBox>(*this, F_CurPan, "F_Attach", {120, 5260, 2880, 315},
                                      QStringLiteral("Attach Function"), "3459");
    F_Unselect = makeControl<QPushButton>(*this, nullptr, "F_Unselect", {3840, 6360, 2000, 375},
                                          QStringLiteral("Unselect Function"), "34314");
    F_Accept = makeControl<QPushButton>(*this, nullptr, "F_Accept", {6540, 6360, 1260, 375},
                                        QStringLiteral("Accept"), "99177");
    F_Cancel = makeControl<QPushButton>(*this, nullptr, "F_Cancel", {8040, 6360, 1260, 375},
                                        QStringLiteral("Cancel"), "99388");
    // Why the last typed value was refused: a line of its own across the dialog, above the buttons, so a long
    // value and its reason are never cut.
    F_Note = makeControl<QLabel>(*this, nullptr, "F_Note", {120, 5990, 9180, 285});
    // Return in the repeat box is meant for CommitRepeats; an auto-default button could be pressed
    // by it in a Qt dialog and close the form.
    for (QPushButton* b : {F_FileLoad.data(), F_Unselect.data(), F_Accept.data(), F_Cancel.data()})
        b->setAutoDefault(false);
    setCancelButton(F_Cancel);
    KeyPreview = true;
}

void SPICFPED::connectHandlers() {
    connect(F_BrowseList, &forms::ListBox::itemSelectionChanged, this, [this] { F_BrowseList_Click(); });
    // A pick copies, also of the entry already shown (the only one, when one other component has values).
    connect(F_Copy, &QComboBox::activated, this, [this] { F_Copy_Click(); });
    // clicked comes from the user and not from setChecked, so FillFunctionGrid can show the flag
    // without running this handler.
    connect(F_Attach, &QCheckBox::clicked, this, [this] { F_Attach_Click(); });
    connect(F_FileLoad, &QPushButton::clicked, this, [this] { F_FileLoad_Click(); });
    connect(F_Unselect, &QPushButton::clicked, this, [this] { F_Unselect_Click(); });
    connect(F_Accept, &QPushButton::clicked, this, [this] { F_Accept_Click(); });
    connect(F_Cancel, &QPushButton::clicked, this, [this] { F_Cancel_Click(); });
    // Set by typing alone; the setText calls that show the count do not emit textEdited.
    connect(F_Repeats, &QLineEdit::textEdited, this, [this] { repeatsEditing = true; });
    connect(F_Repeats, &QLineEdit::returnPressed, this, [this] { CommitRepeats(); });
    // editingFinished also follows returnPressed, but CommitRepeats has cleared the flag by then
    // and the count is not taken twice.
    connect(F_Repeats, &QLineEdit::editingFinished, this, [this] {
        if (repeatsEditing) CommitRepeats();
    });
    ConnectParamGridHandlers(*this);
}

// Parameter numbers run from 1 through all the groups, while the definitions exist once, so the
// number is wrapped into the first group. With ParamCount 2, n = 5 gives j = 1, the row at
// FirstParam. The result can be null, which the callers test.
const spicemodels::FunctionParamRec* SPICFPED::paramDef(int n) const {
    if (head.ParamCount <= 0 || n < 1) return nullptr;
    const int j = (n - 1) % head.ParamCount + 1;
    return spicemodels::row(sd::ProfileTables().FunctionParamDefs, head.FirstParam + j - 1);
}

void SPICFPED::Form_Load() {
    shared::LocaliseFormFonts(ctx_, *this);
    // While this is set, the list and copy handlers return at once, so filling the controls cannot
    // replace the function being loaded.
    DialogLoading = true;
    SetUpParamGrid(*F_Params, msg("Function Parameters", "34130"), msg("Value", "991381"),
                   msg("Unit", "991359"));
    F_Params->setColWidth(0, 2400);
    F_Params->setColWidth(1, 1600);
    F_Params->setColWidth(2, 900);
    F_Params->setRows(2);
    setCaption(msg("Source Function - ", "34266") + e_.instanceName() + QStringLiteral(" [") +
               e_.ComponentName + u']');
    F_Header->setText(msg("Code       Function", "3475"));
    FillFunctionList();
    // The head and rows are copies. The edits stay in them until Accept, so Cancel can simply
    // close.
    head = e_.Function;
    rows = e_.FunctionRows;
    // A code without values, or values without a code, counts as no function, and the right-hand
    // panel stays hidden.
    const bool chosen = !head.Code.trimmed().isEmpty() && !rows.empty();
    showCurrent(chosen);
    if (chosen) FillFunctionGrid();
    FillCopyList(*F_Copy, *F_CopyPan, CopySources(e_, "!SFN"));
    DialogLoading = false;
}

void SPICFPED::showCurrent(bool on) {
    F_CurPan->setVisible(on);
    F_Unselect->setVisible(on);
}

void SPICFPED::FillFunctionList() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Clearing the list and moving its current row can emit itemSelectionChanged, which would run
    // F_BrowseList_Click.
    const QSignalBlocker quiet(F_BrowseList.data());
    F_BrowseList->clear();
    for (const spicemodels::FunctionRec& f : sd::ProfileTables().SourceFunctions)
        F_BrowseList->AddItem(f.Name.trimmed() + u'\t' + f.Description.trimmed());
    F_BrowseList->setCurrentRow(-1);
    // Qt stacks override cursors, so this call has to pair with the one above; a return added in
    // between would leave the wait cursor on.
    QApplication::restoreOverrideCursor();
}

// Rebuilds the whole panel from `head` and `rows`, and also fits `rows` to the group count. Both
// must therefore be complete before the call: values beyond Repeat times ParamCount are cut off.
void SPICFPED::FillFunctionGrid() {
    F_CurrentF->setText(head.Code.trimmed());
    F_CurrentName->setText(head.Description.trimmed());
    for (QWidget* w : {static_cast<QWidget*>(F_RepeatLabel.data()), static_cast<QWidget*>(F_Repeats.data()),
                       static_cast<QWidget*>(F_FileLoad.data())})
        w->setVisible(repeatable());
    F_Repeats->setText(QString::number(head.Repeat));
    F_Attach->setChecked(head.SetupFlag != 0);
    forms::O2kGrid& g = *F_Params;
    // An open cell edit is ended while rowToParam still describes the rows on screen; the map is
    // cleared further down.
    g.EndEdit();
    g.ClearCells();
    g.setRows(2);
    for (int c = 0; c < 3; ++c) g.setTextMatrix(1, c, QString());
    grid.rowToParam.clear();
    // A Repeat of 0 is shown as one group.
    const int groups = std::max(1, head.Repeat);
    // Makes room for each parameter number used below, as ShowFunctionValue indexes without a
    // check. ParamCount 2 and 3 groups give 6 values; earlier values keep their places and added
    // ones start as defaults.
    rows.resize(static_cast<size_t>(groups * std::max(0, head.ParamCount)));
    int r = 0;
    for (int gi = 1; gi <= groups; ++gi) {
        for (int j = 1; j <= head.ParamCount; ++j) {
            // With ParamCount 2, the second parameter of group 3 is number (3 - 1) * 2 + 2 = 6.
            const int n = (gi - 1) * head.ParamCount + j;
            const auto* d = paramDef(n);
            ++r;
            g.setRows(r + 1);
            // CommitFunctionCell finds the value of an edited cell through this map; a row without
            // an entry cannot be committed.
            grid.rowToParam[r] = n;
            QString name =
                d ? d->Text2.trimmed() + QStringLiteral(" [") + d->Name.trimmed() + u']' : QString();
            if (repeatable()) name = u'[' + QString::number(gi) + QStringLiteral("] ") + name;
            g.setTextMatrix(r, 0, name);
            g.setTextMatrix(r, 2, d ? d->Text3 : QString());
            g.setCellKind(r, kParamValueCol, forms::O2kGrid::CellKind::Edit);
            ShowFunctionValue(r, n);
        }
    }
}

// Writes the stored value back into its cell. A parameter with a unit in Text3 goes through the
// SPICE value formatter, one without is shown as an exact decimal. `n` must lie between 1 and the
// size of `rows`.
void SPICFPED::ShowFunctionValue(int gridRow, int n) {
    const auto* d = paramDef(n);
    const double v = rows[static_cast<size_t>(n) - 1].Value;
    const QString text =
        d && !d->Text3.trimmed().isEmpty() ? EditableSpiceValue(v, QString()) : compat::ExactDecimal(v);
    F_Params->setTextMatrix(gridRow, kParamValueCol, text + u' ');
}

void SPICFPED::F_BrowseList_Click() {
    // Only a chosen entry counts: the focus alone makes the first entry current without choosing it.
    const int i = F_BrowseList->ListIndex();
    if (DialogLoading || i < 0 || !F_BrowseList->Selected(i)) return;
    const QString entry = F_BrowseList->List(i);
    if (entry.isEmpty() || !entry.contains(u'\t')) return;
    // Starting from an empty setup keeps the repeat count and attach flag of the previous function
    // out of the new one; the defaults are then loaded by code.
    head = FunctionSetup{};
    head.Code = entry.section(u'\t', 0, 0).trimmed();
    // Starts as a failure, so the panel is shown just when the load has set it to 0.
    int32_t status = 1;
    sd::LoadFunctionDefaults(status, sd::ProfileTables(), head, rows);
    showCurrent(status == 0);
    if (status == 0) FillFunctionGrid();
}

// Reads the other component's function into locals first, so a failed read leaves the function on
// screen as it is.
void SPICFPED::F_Copy_Click() {
    if (DialogLoading) return;
    const int32_t id = CopySourceComponent(F_Copy->currentText());
    if (!id) return;
    int32_t status = 1;
    FunctionSetup h;
    std::vector<ParamValueRow> r;
    sd::ReadFunction(status, id, sd::ProfileTables(), h, r);
    if (status != 0) return;
    head = h;
    rows = r;
    const bool chosen = !head.Code.trimmed().isEmpty() && !rows.empty();
    // When the source has no function the panel is hidden; if no rows came with it either, Accept
    // will then remove this element's function.
    showCurrent(chosen);
    if (chosen) FillFunctionGrid();
}

void SPICFPED::F_Attach_Click() {
    // Kept in the working head; Accept turns it into FunctionState 2 instead of 1.
    head.SetupFlag = F_Attach->isChecked() ? 1 : 0;
}

void SPICFPED::F_Params_CellClick() {
    // The refusal note stays until a value cell is clicked, so a click elsewhere in the grid does
    // not wipe it.
    if (grid.clickedValueCell(*F_Params)) F_Note->clear();
}

void SPICFPED::F_Params_CellKeyPress(int& key, int, int) {
    grid.keyPress(key);
}

void SPICFPED::F_Params_EditEnd(int col, int row) {
    // The grid helper decides whether the ended edit holds typing to be taken, so merely leaving a
    // cell need not rewrite its value.
    if (grid.editToTake(*F_Params, row, col)) CommitFunctionCell(row, F_Params->TextMatrix(row, col));
}

// Escape took the typing back: the next edit that ends is taken only when it is typed again.
void SPICFPED::F_Params_EditCancel(int, int) {
    grid.editCancelled();
}

// Takes the text of one edited cell. The grid row leads through rowToParam to the parameter
// number, which is checked against `rows` before it is used as an index.
void SPICFPED::CommitFunctionCell(int gridRow, const QString& text) {
    grid.editing = false;
    const auto it = grid.rowToParam.find(gridRow);
    if (it == grid.rowToParam.end()) return;
    const int n = it->second;
    if (n < 1 || static_cast<size_t>(n) > rows.size()) return;
    // Every value of a function is written into its line: an empty text or one that is no number is
    // refused, never taken as 0, and the cell shows the value kept.
    const TypedValue typed = ReadTypedValue(text, true);
    // Remembered for F_Accept_Click, which would otherwise close the dialog over a value just
    // refused. The next value taken resets it.
    valueRefused = !typed.refusal.isEmpty();
    if (!valueRefused) {
        rows[static_cast<size_t>(n) - 1].Value = typed.value;
    } else {
        ctx_.ui().beep();
        F_Note->setText(
            RefusalNote(F_Params->TextMatrix(gridRow, 0).trimmed(), text.trimmed(), typed.refusal));
    }
    // Runs in both cases: an accepted value appears in its standard form, a refused text gives way
    // to the value kept.
    ShowFunctionValue(gridRow, n);
}

void SPICFPED::CommitRepeats() {
    repeatsEditing = false;
    // The count is the number the text begins with ("3 groups" is 3).
    double r = compat::Val(CommaToPoint(F_Repeats->text().trimmed()));
    // Text that starts with no number reads as 0 and, like a negative count, becomes 1.
    if (r < 1) r = 1;
    // More than the limit is refused: the old count comes back.
    if (r <= kMaxFunctionRepeats) {
        // The limit was tested before this conversion, so the count fits the integer. A fraction
        // is rounded: 2.6 becomes 3.
        head.Repeat = compat::Nearest(r);
        // Fewer groups drop values from the end: from 4 groups to 2 with ParamCount 2, the first 4
        // of 8 values remain.
        rows.resize(static_cast<size_t>(head.Repeat * std::max(0, head.ParamCount)));
        FillFunctionGrid();
    }
    // Also replaces text such as "3 groups" with the plain count, and brings back the old count
    // after a refusal.
    F_Repeats->setText(QString::number(head.Repeat));
}

// The file is read before anything is changed, so an unreadable one leaves the present values
// alone. After that the function's defaults are loaded again and the pairs replace them. True is
// returned just when pairs were taken over and shown.
bool SPICFPED::LoadValuesFile(const QString& path) {
    filePath = path;
    std::vector<std::pair<double, double>> pairs;
    QString why;
    if (!ReadPwlPairs(path, pairs, &why)) {
        shared::ShowReadError(ctx_, path, why);
        return false;
    }
    int32_t status = 1;
    sd::LoadFunctionDefaults(status, sd::ProfileTables(), head, rows);
    if (status != 0) return false;
    if (pairs.empty()) {
        // The default rows stay; the user learns why nothing changed.
        ctx_.ui().msgBox(msg("No time/value pairs read from file: ", "") + path,
                         ui::mb::OKOnly | ui::mb::Exclamation, m_.ModuleTitle);
        FillFunctionGrid();
        return false;
    }
    // Pairs are laid out flat as time, value, time, value: 3 pairs make 6 rows, and the second
    // pair lands at indexes 2 and 3. That order suits a function with two parameters in each
    // group, time first.
    rows.assign(pairs.size() * 2, ParamValueRow{});
    for (size_t k = 0; k < pairs.size(); ++k) {
        rows[2 * k].Value = pairs[k].first;
        rows[2 * k + 1].Value = pairs[k].second;
    }
    // Must be set before the grid is filled, which cuts `rows` down to this many groups.
    // ReadPwlPairs stops at kMaxFunctionRepeats, so the count keeps to the same limit as a typed
    // one.
    head.Repeat = static_cast<int32_t>(pairs.size());
    FillFunctionGrid();
    return true;
}

void SPICFPED::F_FileLoad_Click() {
    // The button is hidden for a function without repeats; this covers a direct call.
    if (!repeatable()) return;
    ui::FileDialogRequest req;
    req.kind = ui::FileDialogRequest::Kind::Open;
    req.defaultExt = QStringLiteral("PWL");
    req.filter = msg("PWL Values files", "34348") + QStringLiteral("(*.pwl)|*.pwl");
    req.title = msg("Select PWL Function Values File", "34349");
    req.initialFolder = sd::Folders().Models;
    req.flags = ui::cdl::PathMustExist | ui::cdl::FileMustExist | ui::cdl::HideReadOnly;
    const std::optional<QString> path = ctx_.ui().fileDialog(req);
    if (!path || path->isEmpty()) return;
    LoadValuesFile(*path);
}

void SPICFPED::F_Accept_Click() {
    // Ends a cell still being typed in, so that its text passes through CommitFunctionCell and
    // sets valueRefused before the test below.
    F_Params->EndEdit();
    // A value refused just before keeps the dialog open once, its note in view.
    if (std::exchange(valueRefused, false)) return;
    // One value other than 0 is enough to keep the function. The attach flag does not count, so a
    // function of zeros is removed even when attached.
    bool any = false;
    for (const ParamValueRow& r : rows)
        if (r.Value != 0) any = true;
    if (any) {
        e_.FunctionRows = rows;
        e_.Function = head;
        // 2 is a function with the attach box ticked, 1 one without; the other branch and Unselect
        // use -1 for removal.
        e_.FunctionState = head.SetupFlag != 0 ? 2 : 1;
    } else {
        // Nothing but zeros: no function, and the stored one goes on the element's Accept.
        e_.FunctionRows.clear();
        e_.Function = FunctionSetup{};
        e_.FunctionState = -1;
    }
    if (acceptedFlag) *acceptedFlag = true;
    ctx_.forms().unload(*this);
}

// Leaves the element in the same state as accepting nothing but zeros, though after a question.
// Any answer but Yes keeps the dialog and its values.
void SPICFPED::F_Unselect_Click() {
    if (ctx_.ui().msgBox(msg("Sure to unselect this source function?", "34290"),
                         ui::mb::YesNo | ui::mb::Question, m_.ModuleTitle) != ui::Answer::Yes)
        return;
    e_.FunctionRows.clear();
    e_.Function = FunctionSetup{};
    e_.FunctionState = -1;
    // Removing the function is a change for the caller to take over, so it is reported as
    // accepted.
    if (acceptedFlag) *acceptedFlag = true;
    ctx_.forms().unload(*this);
}

void SPICFPED::F_Cancel_Click() {
    // Neither the element nor the accepted flag has been touched, so closing is enough to drop the
    // edits.
    ctx_.forms().unload(*this);
}

void SPICFPED::Form_KeyUp(int& KeyCode, int& Shift) {
    HelpKeyUp(ctx_, KeyCode, Shift);
}

bool EditSourceFunction(shared::ModuleContext& ctx, SpiceModule& m, ElementEdit& e) {
    // The second `ctx`, with `m` and `e`, matches the arguments of the SPICFPED constructor.
    return ShowForAccept<SPICFPED>(ctx, ctx, m, e);
}

}  // namespace oxl::spice
