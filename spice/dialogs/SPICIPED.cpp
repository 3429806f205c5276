// The element instance parameters dialog.
#include "spice/dialogs/SPICIPED.h"

#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/compat/decimal_text.h"
#include "platform/forms/registry.h"
#include "platform/shr/settings.h"
#include "platform/ui/interaction.h"
#include "shared/helpers/design_helpers.h"
#include "shared/helpers/lookups.h"
#include "shared/services/letters.h"
#include "shared/spicedata/spice_numbers.h"
#include "shared/spicedata/spice_tag.h"
#include "spice/data/kernel_errors.h"
#include "spice/dialogs/SPICFPED.h"
#include "spice/dialogs/SPICMNOD.h"
#include "spice/dialogs/SPICMPED.h"
#include "spice/dialogs/SPICPOLY.h"
#include "spice/dialogs/dialog_show.h"

namespace oxl::spice {

namespace {
// Edits one element's parameters in a grid, working directly on the shared ElementEdit, so each
// committed value changes it at once; only Accept writes the element records. FillParamGrid turns
// parameter definitions into grid rows and notes in grid.rowToParam which parameter, counted from
// 1, a row shows. A click goes to F_Params_CellClick, which flips a switch, opens a sub-dialog or
// the expression box, or leaves the cell's editor or list to finish in CommitCellText or
// F_Params_ListItemPick. Handlers change the stored value first and then redraw the cell from it,
// with RowValueText as the one source of its text.
constexpr int kNetList = 1, kSourceList = 2;
}  // namespace

SPICIPED::SPICIPED(shared::ModuleContext& ctx, SpiceModule& m, ElementEdit& e)
    : DialogForm(ctx, QStringLiteral("SPICIPED")), ctx_(ctx), m_(m), e_(e) {}

QString SPICIPED::msg(const char* english, const char* number) const {
    return shared::Msg(ctx_, english, number);
}

void SPICIPED::createControls() {
    using forms::makeControl;
    // Sizes are in twips, 1440 to the inch: 7200 by 6300 is 5 by 4.375 inches. The control
    // rectangles below use the same scale.
    resize(forms::twipsToPixels(7200), forms::twipsToPixels(6300));
    setBorderStyle(3);
    Label3 = makeControl<QLabel>(*this, nullptr, "Label3", {120, 120, 900, 285}, QStringLiteral("Element:"),
                                 "34116");
    F_CurrentC = makeControl<QLabel>(*this, nullptr, "F_CurrentC", {1080, 120, 400, 285});
    F_CurrentName = makeControl<QLabel>(*this, nullptr, "F_CurrentName", {1560, 120, 5400, 285});
    F_ModelCodeLabel0 = makeControl<QLabel>(*this, nullptr, "F_ModelCodeLabel0", {120, 450, 900, 285},
                                            QStringLiteral("Model:"), "99902");
    F_CurrentM0 = makeControl<QLabel>(*this, nullptr, "F_CurrentM0", {1080, 450, 2000, 285});
    F_ModelCodeLabel1 = makeControl<QLabel>(*this, nullptr, "F_ModelCodeLabel1", {3240, 450, 1000, 285},
                                            QStringLiteral("Variant:"), "991384");
    F_CurrentM1 = makeControl<QLabel>(*this, nullptr, "F_CurrentM1", {4320, 450, 2600, 285});
    F_Params = makeControl<forms::O2kGrid>(*this, nullptr, "F_Params", {120, 840, 6960, 3600});
    F_CopyPan = makeControl<QGroupBox>(*this, nullptr, "F_CopyPan", {120, 4560, 4200, 660},
                                       QStringLiteral("Copy instance params from: "), "3480");
    F_Copy = makeControl<QComboBox>(*this, F_CopyPan, "F_Copy", {120, 260, 3960, 315});
    // Shares its place with F_CopyPan (top 4560, height 660). It stays hidden except while an
    // expression is being typed: a click on a kind -3 row shows it and CommitExpression hides it
    // again.
    F_ExpPan = makeControl<QGroupBox>(*this, nullptr, "F_ExpPan", {120, 4560, 6960, 660},
                                      QStringLiteral("Expression: "), "34120");
    F_Expr = makeControl<QLineEdit>(*this, F_ExpPan, "F_Expr", {120, 260, 6720, 315});
    // The element record keeps 100 letters of the expression: letters typed past them are not taken, so
    // what the box shows is what the netlist gets.
    F_Expr->setMaxLength(100);
    // Why the last click on a value was refused (a locked cell otherwise only beeps).
    F_Note = makeControl<QLabel>(*this, nullptr, "F_Note", {120, 5250, 6960, 255});
    F_NodeSetup = makeControl<QPushButton>(*this, nullptr, "F_NodeSetup", {4440, 4700, 1500, 375},
                                           QStringLiteral("Node Setup"), "34184");
    F_Accept = makeControl<QPushButton>(*this, nullptr, "F_Accept", {3240, 5520, 1260, 375},
                                        QStringLiteral("Accept"), "99177");
    F_Cancel = makeControl<QPushButton>(*this, nullptr, "F_Cancel", {4620, 5520, 1260, 375},
                                        QStringLiteral("Cancel"), "99388");
    // Qt makes push buttons in a dialog auto-default, so Enter could press one of them. With that
    // off, Enter in the expression box is left to commit the expression.
    for (QPushButton* b : {F_NodeSetup.data(), F_Accept.data(), F_Cancel.data()}) b->setAutoDefault(false);
    setCancelButton(F_Cancel);
    KeyPreview = true;
}

void SPICIPED::connectHandlers() {
    connect(F_Accept, &QPushButton::clicked, this, [this] { F_Accept_Click(); });
    connect(F_Cancel, &QPushButton::clicked, this, [this] { F_Cancel_Click(); });
    connect(F_NodeSetup, &QPushButton::clicked, this, [this] { F_NodeSetup_Click(); });
    // A pick copies, also of the entry already shown (the only one, when one other component has values).
    connect(F_Copy, &QComboBox::activated, this, [this] { F_Copy_Click(); });
    connect(F_Expr, &QLineEdit::returnPressed, this, [this] { CommitExpression(); });
    // Qt sends textEdited for typing but not for setText, so filling the box from the record does
    // not count as an edit.
    connect(F_Expr, &QLineEdit::textEdited, this, [this] { grid.editing = true; });
    // Qt sends editingFinished after returnPressed and also when focus leaves the box.
    // CommitExpression clears the editing flag, so an expression taken with Enter is not committed
    // a second time, and leaving an untouched box commits nothing.
    connect(F_Expr, &QLineEdit::editingFinished, this, [this] {
        if (grid.editing && F_ExpPan->isVisible()) CommitExpression();
    });
    ConnectParamGridHandlers(*this);
    forms::O2kGrid* g = F_Params;
    connect(g, &forms::O2kGrid::ListItemPick, this,
            [this](int l, int c, int r) { F_Params_ListItemPick(l, c, r); });
    // A click on a list cell turns the buttons off; leaving the cell without a pick must turn them
    // on again.
    connect(g, &forms::O2kGrid::ListCellLeave, this, [this](int, int, int) { enableButtons(true); });
}

// Parameters count from 1 within the element, while FirstParam is the table row of the first one:
// with FirstParam 41, parameter 3 is row 43. Callers must be ready for a null result.
const spicemodels::ParamDefRec* SPICIPED::def(int i) const {
    return spicemodels::row(spicedata::ProfileTables().ElementParamDefs, e_.Def.FirstParam + i - 1);
}

// Grows the values to ParamCount first, so an element with fewer stored values gets default ones
// for the rest. After that the length no longer changes here, and a reference taken earlier
// survives further calls. The index is not checked: i must lie between 1 and ParamCount.
ParamValueRow& SPICIPED::rowOf(int i) {
    if (e_.InstParamRows.size() < static_cast<size_t>(e_.Def.ParamCount))
        e_.InstParamRows.resize(static_cast<size_t>(e_.Def.ParamCount));
    return e_.InstParamRows[static_cast<size_t>(i) - 1];
}

// The nearest row above i whose kind is one of `kinds`, 0 when none.
int SPICIPED::switchAbove(int i, std::initializer_list<int> kinds) const {
    // Rows of other kinds in between are passed over. With a kind 0 switch at 3 and kind -4 rows
    // at 4 and 5, a search from 5 for kind 0 skips 4 and returns 3.
    for (int q = i - 1; q >= 1; --q) {
        const auto* d = def(q);
        if (!d) continue;
        for (int k : kinds)
            if (d->Type == k) return q;
    }
    return 0;
}

// Turned off while a cell, a list or the expression is being edited, so that the dialog cannot be
// accepted, cancelled or filled from another component halfway. Every way an edit can end has to
// turn them on again.
void SPICIPED::enableButtons(bool on) {
    F_Cancel->setEnabled(on);
    F_Accept->setEnabled(on);
    F_CopyPan->setEnabled(on);
}

void SPICIPED::Form_Load() {
    shared::LocaliseFormFonts(ctx_, *this);
    // F_Copy_Click returns while this is set, so filling the copy list below cannot replace the
    // element's values.
    DialogLoading = true;
    SetUpParamGrid(*F_Params, msg("Instance Parameters", "34141"), msg("Value", "991381"),
                   msg("Unit", "991359"));
    // One list for nets and one for voltage sources, numbered by kNetList and kSourceList.
    F_Params->setDropDownLists(2);
    // LoadElementData: the opener read the records; here the dialog shows them.
    e_.ElementValueSet = false;
    F_CurrentC->setText(e_.Def.Kind.trimmed());
    F_CurrentName->setText(e_.Def.Description.trimmed());
    const bool hasModel = !e_.Def.TypeName.trimmed().isEmpty();
    F_CurrentM0->setText(e_.Def.TypeName.trimmed());
    F_CurrentM1->setText(e_.Def.Source.trimmed());
    for (QWidget* w :
         {static_cast<QWidget*>(F_ModelCodeLabel0.data()), static_cast<QWidget*>(F_CurrentM0.data()),
          static_cast<QWidget*>(F_ModelCodeLabel1.data()), static_cast<QWidget*>(F_CurrentM1.data())})
        w->setVisible(hasModel);
    F_NodeSetup->setVisible(e_.letter() == u"A");
    setCaption(msg("Instance Parameters - ", "34142") + e_.instanceName() + QStringLiteral(" [") +
               e_.ComponentName + u']');
    const QString l = e_.letter();
    // In SPICE, G, E and S are controlled by a voltage between nets, while F, H and W are
    // controlled by the current through a voltage source. So the first group picks from nets and
    // the second from V components.
    if (l == u"G" || l == u"E" || l == u"S") FillNetList();
    if (l == u"F" || l == u"H" || l == u"W") FillSourceList();
    F_ExpPan->setVisible(false);
    grid.rowToParam.clear();
    FillParamGrid();
    FillCopyList(*F_Copy, *F_CopyPan, CopySources(e_, "!SEP"));
    DialogLoading = false;
}

void SPICIPED::FillNetList() {
    forms::O2kGrid& g = *F_Params;
    g.ClearList(kNetList);
    const int32_t map = DB_NetMap();
    int32_t pos = OM_GetFirst(map);
    // Object number 0 ends the walk, which leaves 0 free to mean "none picked" in a stored net or
    // source value.
    while (const int32_t n = OM_SearchMask(map, pos, 0, 0)) {
        if (const char* name = O_GetName(OM_Object(map, n)))
            g.AddListItem(kNetList, compat::fromAnsi(name).trimmed());
    }
}

void SPICIPED::FillSourceList() {
    forms::O2kGrid& g = *F_Params;
    g.ClearList(kSourceList);
    const int32_t map = DB_SchCompMap();
    int32_t pos = OM_GetFirst(map);
    while (const int32_t c = OM_SearchMask(map, pos, 0, 0)) {
        KComponentRecord rec{};
        if (!C_ReadComponent(c, rec)) continue;
        // Starts as a failure: the component is listed only when the read sets the status to 0 and
        // the symbol's tag is of kind V.
        int32_t status = 1;
        SpiceTagRec tag;
        ReadSymbolSpiceTag(status, rec.symbolId, tag);
        if (status != 0 || tag.Kind.trimmed().toUpper() != u"V") continue;
        // F_Params_ListItemPick cuts the name off again at " [V", so both places must keep the
        // same form. Component 12 named V1 is listed as "V1 [V12]".
        g.AddListItem(kSourceList, compat::fromAnsi(rec.name ? rec.name : "").trimmed() +
                                       QStringLiteral(" [V") + QString::number(c) + u']');
    }
}

void SPICIPED::FillParamGrid() {
    forms::O2kGrid& g = *F_Params;
    g.ClearCells();
    g.setRows(1);
    grid.rowToParam.clear();
    if (e_.Def.ParamCount <= 0) {
        g.setVisible(false);
        return;
    }
    g.setVisible(true);
    int r = 0;
    for (int i = 1; i <= e_.Def.ParamCount; ++i) {
        const auto* d = def(i);
        // Parameters of class 3 and up get no row, so row and parameter numbers drift apart. If
        // parameter 2 of 4 is left out, rows 1, 2 and 3 show parameters 1, 3 and 4, which is why
        // handlers go through rowToParam.
        if (!d || d->Class >= 3) continue;
        ++r;
        g.setRows(r + 1);
        grid.rowToParam[r] = i;
        QString name = d->Type == -1 ? msg("Model Type: ", "34168") + d->Name : d->Name;
        if (d->Type != -1 && !d->Keyword.trimmed().isEmpty())
            name += QStringLiteral(" [") + d->Keyword.trimmed() + u']';
        g.setTextMatrix(r, 0, name);
        // An ON/OFF parameter is stored as 1 or 0 and flipped by a click. It gets no edit cell
        // below, so no text can be typed into it.
        const bool onOff = d->Unit.trimmed() == u"ON/OFF";
        QString unit = onOff ? QStringLiteral("  Y/N") : d->Unit;
        if (d->Type == 7 || d->Type == 8)
            unit = rowOf(i).Value != 0 ? msg("(polyn.)", "3426") : QStringLiteral(" ");
        g.setTextMatrix(r, 2, unit);
        if (d->Type == 5)
            g.setCellKind(r, kParamValueCol, forms::O2kGrid::CellKind::List, true, kNetList);
        else if (d->Type == 6)
            g.setCellKind(r, kParamValueCol, forms::O2kGrid::CellKind::List, true, kSourceList);
        else if (d->Type == 1 && !onOff)
            g.setCellKind(r, kParamValueCol, forms::O2kGrid::CellKind::Edit);
        if (d->Type == -6 || d->Type == -4) {
            // A dependent value can be edited only while the switch above it is on.
            // F_Params_CellClick sets the same lock again when that switch is flipped, so the two
            // have to agree.
            const int s = switchAbove(i, {0, -5});
            if (s) g.setCellKind(r, kParamValueCol, forms::O2kGrid::CellKind::Edit, rowOf(s).Value != 0);
        }
        ShowRowValue(i, r);
        // Nothing below a nonlinear polynomial is shown or mapped to a row. The values of those
        // parameters stay in InstParamRows and show again when the grid is refilled with the
        // polynomial linear.
        if ((d->Type == 7 || d->Type == 8) && rowOf(i).Value != 0) break;
    }
}

QString SPICIPED::RowValueText(int i) const {
    const auto* d = def(i);
    if (!d) return {};
    // The cast is needed because rowOf may lengthen the value list, even when the text is only
    // being read.
    const ParamValueRow& w = const_cast<SPICIPED*>(this)->rowOf(i);
    auto number = [&] {
        // Every digit the value holds: the cell is read again when it is edited.
        return d->Unit.isEmpty() ? compat::ExactDecimal(w.Value) : EditableSpiceValue(w.Value, QString());
    };
    switch (d->Type) {
        case -6:
        case -4: {
            const int s = switchAbove(i, {0, -5});
            // The cell goes blank while its switch is off, but the stored value is kept and shows
            // again once the switch is on.
            if (!s || const_cast<SPICIPED*>(this)->rowOf(s).Value == 0) return {};
            // The mark tells a typed 0 from a value that was never set: a marked 0 is shown as a
            // number, an unmarked one as a blank cell.
            if (w.Value == 0 && w.Mark != spicemodels::kMarkAlwaysWrite) return {};
            return number();
        }
        case -5:
        case 0:
            return w.Value != 0 ? QStringLiteral("Yes") : QStringLiteral("No");
        case -3:
            return e_.ExpressionState == 1 ? e_.ElementExpression.trimmed() : msg("undefined", "34310");
        case -2:
            if (e_.FunctionState == 1) return e_.Function.Code.trimmed() + QStringLiteral("(NA)");
            if (e_.FunctionState == 2) return e_.Function.Code.trimmed();
            return msg("unselected", "34315");
        case -1:
            if (e_.ModelState == 1) return msg("Set up model!", "34253");
            if (e_.ModelState == 2) return msg("Mod: ", "34162") + e_.instanceName();
            return msg("unknown    ", "34311");
        case 1:
            if (d->Unit.trimmed() == u"ON/OFF")
                return w.Value != 0 ? QStringLiteral("Yes") : QStringLiteral("No");
            if (w.Value == 0 && w.Mark != spicemodels::kMarkAlwaysWrite) return {};
            return number();
        case 5: {
            if (w.Value == 0) return {};
            // Net and component numbers are kept in the same numeric field as ordinary values, so
            // they are cast back before the lookup.
            const int32_t id = static_cast<int32_t>(w.Value);
            const char* name = O_GetName(OM_Object(DB_NetMap(), id));
            // Ground is shown as 0, SPICE's own number for it, whatever its number in the design.
            // Net 17 named OUT reads "OUT [17]", and a ground net named GND reads "GND [0]".
            return (name ? compat::fromAnsi(name).trimmed() : QString()) + QStringLiteral(" [") +
                   (id == spicedata::GroundNet() ? QStringLiteral("0") : QString::number(id)) + u']';
        }
        case 6: {
            if (w.Value == 0) return {};
            const int32_t id = static_cast<int32_t>(w.Value);
            const char* name = O_GetName(C_Component(id));
            return (name ? compat::fromAnsi(name).trimmed() : QString()) + QStringLiteral(" [V") +
                   QString::number(id) + u']';
        }
        case 7:
        case 8:
            return w.Value == 0 ? msg("Linear", "34155") : msg("Nonlinear", "34194");
        default:
            return {};
    }
}

void SPICIPED::ShowRowValue(int i, int gridRow) {
    // The added blank is no part of the value. CommitCellText tests the trimmed text, so a cell
    // holding just this blank counts as empty.
    F_Params->setTextMatrix(gridRow, kParamValueCol, RowValueText(i) + u' ');
}

void SPICIPED::F_Copy_Click() {
    if (DialogLoading) return;
    const int32_t id = CopySourceComponent(F_Copy->currentText());
    if (!id) return;
    int32_t status = 1;
    // Read into a local list first, so a failed read leaves the element's own values as they were.
    std::vector<ParamValueRow> rows;
    spicedata::ReadElementParams(status, id, spicedata::ProfileTables(), e_.Def.ParamCount, e_.Def.FirstParam,
                                 rows);
    if (status != 0) return;
    e_.InstParamRows = rows;
    // The whole grid is rebuilt because copied switches and polynomial values can change which
    // rows exist and which are locked.
    FillParamGrid();
}

void SPICIPED::refuse(const QString& reason) {
    ctx_.ui().beep();
    F_Note->setText(reason);
}

void SPICIPED::F_Params_CellClick() {
    forms::O2kGrid& g = *F_Params;
    // Parameters count from 1, so 0 means the click hit no value that can be changed.
    const int p = grid.clickedValueCell(g);
    if (!p) return;
    const int row = grid.clickedRow;
    const auto* d = def(p);
    if (!d) return;
    F_Note->clear();
    if (d->Class >= 3) {
        refuse(d->Name.trimmed() + QStringLiteral(" is a value the simulator gives: it cannot be set here"));
        return;
    }
    ParamValueRow& w = rowOf(p);
    switch (d->Type) {
        case -5:
        case 0: {
            w.Value = w.Value == 0 ? 1 : 0;
            ShowRowValue(p, row);
            int r = row;
            // Only the unbroken run of dependent rows right below the switch follows it. With the
            // switch at parameter 3 in row 2, kind -4 at 4 and 5 and kind 1 at 6, rows 3 and 4 are
            // locked or unlocked and the loop ends at 6. Their stored values are not touched.
            for (int q = p + 1; q <= e_.Def.ParamCount; ++q) {
                const auto* dq = def(q);
                if (!dq || (dq->Type != -6 && dq->Type != -4)) break;
                ++r;
                if (r >= g.Rows()) break;
                g.setCellKind(r, kParamValueCol, forms::O2kGrid::CellKind::Edit, w.Value == 1);
                ShowRowValue(q, r);
            }
            g.setRow(row);
            break;
        }
        case -6:
        case -4:
        case 1: {
            // Kind -6 depends on the nearest -5 switch above, kind -4 on the nearest 0 switch, and
            // kind 1 on none. When s is 0 no switch can refuse the edit.
            const int s = d->Type == -6 ? switchAbove(p, {-5}) : d->Type == -4 ? switchAbove(p, {0}) : 0;
            if (s && rowOf(s).Value == 0) {
                const auto* ds = def(s);
                refuse(d->Name.trimmed() + QStringLiteral(" is set only when ") +
                       (ds ? ds->Name.trimmed() : QString()) + QStringLiteral(" is Yes"));
                return;
            }
            if (d->Unit.trimmed() == u"ON/OFF") {
                w.Value = w.Value == 0 ? 1 : 0;
                ShowRowValue(p, row);
            } else {
                // The typing happens in the grid cell after this method returns. The buttons stay
                // off until F_Params_EditEnd or F_Params_EditCancel.
                enableButtons(false);
            }
            break;
        }
        case -3:
            // Unlike the sub-dialogs below, this returns with the box still open. The grid and
            // buttons stay off until CommitExpression turns them on.
            g.setEnabled(false);
            enableButtons(false);
            F_ExpPan->setVisible(true);
            F_Expr->setText(e_.ElementExpression.trimmed());
            F_Expr->setFocus();
            grid.editing = false;
            break;
        case -1: {
            g.setEnabled(false);
            EditModelParameters(ctx_, m_, e_);
            g.setEnabled(true);
            // The sub-dialog reports its result in e_.ModelState. The row keeps 1 for state 2 and
            // 0 for any other, while the cell text is taken from the state itself.
            w.Value = e_.ModelState == 2 ? 1 : 0;
            ShowRowValue(p, row);
            break;
        }
        case -2: {
            g.setEnabled(false);
            EditSourceFunction(ctx_, m_, e_);
            g.setEnabled(true);
            // A negative state is stored as 0; a state of 2 is stored as 2.
            w.Value = e_.FunctionState >= 0 ? e_.FunctionState : 0;
            ShowRowValue(p, row);
            break;
        }
        case 7:
        case 8: {
            // The letter decides what controls the polynomial: node pairs (E, G) or voltage sources (F, H);
            // the profile gives both its rows the kinds 7 and 8 whatever the letter.
            const QString l = e_.letter();
            e_.Poly.Kind = l == u"E" || l == u"G" ? 7 : l == u"F" || l == u"H" ? 8 : d->Type;
            const int old = static_cast<int>(w.Value);
            // Flips between linear (0) and nonlinear (1). From 0 the polynomial dialog opens, and
            // the 1 stays only if it leaves PolyState at 1; otherwise the value falls back to 0,
            // equals old, and just this cell is redrawn. From 1 it becomes 0 without a dialog and
            // the grid is refilled.
            w.Value = old ^ 1;
            if (w.Value > 0) {
                g.setEnabled(false);
                EditPolynomial(ctx_, m_, e_);
                g.setEnabled(true);
                w.Value = e_.PolyState == 1 ? 1 : 0;
            }
            if (static_cast<int>(w.Value) == old) {
                ShowRowValue(p, row);
            } else {
                // The rows below a nonlinear polynomial go, and come back when it is linear again.
                grid.rowToParam.clear();
                FillParamGrid();
            }
            break;
        }
        case 5:
        case 6:
            enableButtons(false);
            break;
        default:
            break;
    }
}

void SPICIPED::F_Params_CellKeyPress(int& key, int, int) {
    grid.keyPress(key);
}

void SPICIPED::F_Params_EditEnd(int col, int row) {
    enableButtons(true);
    if (grid.editToTake(*F_Params, row, col)) CommitCellText(row, F_Params->TextMatrix(row, col));
}

// An edit taken back with Escape ends as any other does, with the value as it was.
void SPICIPED::F_Params_EditCancel(int, int) {
    grid.editCancelled();
    enableButtons(true);
}

void SPICIPED::CommitCellText(int gridRow, const QString& text) {
    const auto it = grid.rowToParam.find(gridRow);
    // A row with no parameter is ignored, but the grid and buttons are still turned on below, so
    // the edit ends either way.
    if (it != grid.rowToParam.end()) {
        ParamValueRow& w = rowOf(it->second);
        const auto* d = def(it->second);
        // A value without a keyword stands in the netlist line by its place, and a list entry is written
        // whatever it holds: neither can be left out. A value that is no number is refused, never taken as 0.
        const bool needed = d && (d->Type == -6 || (d->Type == 1 && d->Keyword.trimmed().isEmpty()));
        const TypedValue typed = ReadTypedValue(text, needed);
        if (!typed.refusal.isEmpty()) {
            // The stored value is left alone, and the redraw below puts it back over the refused
            // text.
            refuse(RefusalNote(d ? d->Name.trimmed() : QString(), text.trimmed(), typed.refusal));
        } else if (text.trimmed().isEmpty()) {
            // Clearing the mark together with the value makes the parameter unset again, so its
            // cell shows blank instead of 0.
            w.Value = 0;
            w.Mark = 0;
        } else {
            w.Value = typed.value;
            w.Mark = spicemodels::kMarkAlwaysWrite;
        }
        ShowRowValue(it->second, gridRow);
    }
    F_Params->setEnabled(true);
    enableButtons(true);
    grid.editing = false;
}

void SPICIPED::F_Params_ListItemPick(int list, int col, int row) {
    forms::O2kGrid& g = *F_Params;
    const auto it = grid.rowToParam.find(row);
    const QString text = g.ListItemText(list, g.ListIndex(list));
    // The pick is stored as the number found by looking up its name. If the lookup fails, a
    // message is shown, the earlier number stays, and the redraw brings its text back into the
    // cell.
    if (it != grid.rowToParam.end()) {
        ParamValueRow& w = rowOf(it->second);
        int32_t status = 1, id = 0;
        if (list == kNetList) {
            shared::FindNetByName(status, id, text.trimmed());
            if (status != 0 || !id)
                ShowKernelError(ctx_, m_, 24, text.trimmed());
            else
                w.Value = id;
        } else {
            // Takes the name from the form FillSourceList builds: "V1 [V12]" has " [V" at position
            // 2, which leaves "V1". The number in the brackets is not used.
            const QString name = text.left(text.indexOf(QStringLiteral(" [V"))).trimmed();
            shared::FindComponentByName(status, 0, id, name);
            if (status != 0 || !id)
                ShowKernelError(ctx_, m_, 23, name);
            else
                w.Value = id;
        }
        ShowRowValue(it->second, row);
    }
    (void)col;
    enableButtons(true);
}

void SPICIPED::CommitExpression() {
    const QString text = F_Expr->text();
    // The element record keeps the expression in 8-bit letters: one with others is named and stays in its
    // box, never stored as "?".
    if (shared::RefuseLettersNotKept(ctx_, text, QString(), shared::Msg(ctx_, "The expression", ""),
                                     windowTitle())) {
        // The grid and buttons stay off after a refusal, so the expression has to be corrected or
        // emptied before anything else is edited.
        F_Expr->setFocus();
        return;
    }
    // The row clicked before the box opened, remembered in the grid state because the commit comes
    // in a later event.
    const int p = grid.clickedParam;
    // The state and the row's value move together: a text such as "V(1)*2" sets both to 1 and
    // shows in the cell, while blanks alone set both to 0 and the cell reads "undefined".
    if (text.trimmed().isEmpty()) {
        e_.ExpressionState = 0;
        if (p) rowOf(p).Value = 0;
    } else {
        e_.ExpressionState = 1;
        if (p) rowOf(p).Value = 1;
    }
    // The same limit of 100 letters as the box itself has.
    e_.ElementExpression = text.left(100);
    if (p) ShowRowValue(p, grid.clickedRow);
    F_Params->setEnabled(true);
    enableButtons(true);
    F_ExpPan->setVisible(false);
    grid.editing = false;
}

void SPICIPED::F_NodeSetup_Click() {
    F_Params->setEnabled(false);
    EditNodeSetup(ctx_, m_, e_);
    F_Params->setEnabled(true);
}

void SPICIPED::F_Accept_Click() {
    // Ends an edit still open in the grid before the records are written, so that its value can be
    // among them.
    F_Params->EndEdit();
    const std::vector<ElementWriteFailure> failed = WriteElementRecords(e_);
    // Each record that could not be written gets its own message, and the dialog then closes as
    // accepted all the same.
    for (const ElementWriteFailure& f : failed) ShowKernelError(ctx_, m_, f.code, e_.elementText());
    // With no rows mapped, a grid event that still arrives while the form closes finds no
    // parameter to change.
    grid.rowToParam.clear();
    // The pointer may be null; when it is set, it is how the opener learns of the acceptance.
    if (acceptedFlag) *acceptedFlag = true;
    ctx_.forms().unload(*this);
}

// Writes no record and leaves acceptedFlag as it was. Values committed before this are already in
// the ElementEdit and are not put back here.
void SPICIPED::F_Cancel_Click() {
    grid.rowToParam.clear();
    ctx_.forms().unload(*this);
}

void SPICIPED::Form_KeyUp(int& KeyCode, int& Shift) {
    HelpKeyUp(ctx_, KeyCode, Shift);
}

}  // namespace oxl::spice
