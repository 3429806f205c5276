// The polynomial controlled source dialog.
#include "spice/dialogs/SPICPOLY.h"

#include <cmath>
#include <utility>

#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/compat/decimal_text.h"
#include "platform/compat/numbers.h"
#include "platform/forms/registry.h"
#include "platform/shr/settings.h"
#include "platform/ui/interaction.h"
#include "shared/helpers/design_helpers.h"
#include "shared/helpers/lookups.h"
#include "shared/spicedata/spice_numbers.h"
#include "shared/spicedata/spice_tag.h"
#include "spice/data/kernel_errors.h"
#include "spice/dialogs/dialog_show.h"
#include "spice/dialogs/param_grid.h"

namespace oxl::spice {

namespace sd = spicedata;

// Only binds the references: the working copy stays empty until Form_Load fills it from e. The
// dialog keeps e by reference, so e must outlive it; F_Accept_Click is the one place here that
// writes to it.
SPICPOLY::SPICPOLY(shared::ModuleContext& ctx, SpiceModule& m, ElementEdit& e)
    : DialogForm(ctx, QStringLiteral("SPICPOLY")), ctx_(ctx), m_(m), e_(e) {}

QString SPICPOLY::msg(const char* english, const char* number) const {
    return shared::Msg(ctx_, english, number);
}

void SPICPOLY::createControls() {
    using forms::makeControl;
    resize(forms::twipsToPixels(8400), forms::twipsToPixels(5400));
    setBorderStyle(3);
    Label1 = makeControl<QLabel>(*this, nullptr, "Label1", {120, 160, 1100, 285},
                                 QStringLiteral("Dimension:"), "3494");
    F_Dim = makeControl<QLineEdit>(*this, nullptr, "F_Dim", {1260, 140, 700, 315});
    F_Params = makeControl<forms::O2kGrid>(*this, nullptr, "F_Params", {120, 600, 5400, 3000});
    F_SelPan = makeControl<QGroupBox>(*this, nullptr, "F_SelPan", {5640, 120, 2640, 3480},
                                      QStringLiteral("Select controlling: "), "34234");
    // The node label and list take the same rectangles in the frame as the source label and list
    // below. Form_Load shows one pair and hides the other, so a move of one pair has to be made to
    // both.
    F_NodeLabel = makeControl<QLabel>(*this, F_SelPan, "F_NodeLabel", {120, 280, 2400, 285},
                                      QStringLiteral("Node:"), "99952");
    F_Netlist = makeControl<forms::ListBox>(*this, F_SelPan, "F_Netlist", {120, 600, 2400, 2760});
    F_SourceLabel = makeControl<QLabel>(*this, F_SelPan, "F_SourceLabel", {120, 280, 2400, 285},
                                        QStringLiteral("Voltage Source: "), "34327");
    F_SourceList = makeControl<forms::ListBox>(*this, F_SelPan, "F_SourceList", {120, 600, 2400, 2760});
    F_ExpPan = makeControl<QGroupBox>(*this, nullptr, "F_ExpPan", {120, 3720, 8160, 660},
                                      QStringLiteral("Coefficients: p0, p1, p3 , ....,pn"), "3476");
    F_Expr = makeControl<QLineEdit>(*this, F_ExpPan, "F_Expr", {120, 260, 7920, 315});
    F_Accept = makeControl<QPushButton>(*this, nullptr, "F_Accept", {5580, 4560, 1260, 375},
                                        QStringLiteral("Accept"), "99177");
    F_Cancel = makeControl<QPushButton>(*this, nullptr, "F_Cancel", {7020, 4560, 1260, 375},
                                        QStringLiteral("Cancel"), "99388");
    // Why the last typed coefficients were refused.
    F_Note = makeControl<QLabel>(*this, nullptr, "F_Note", {120, 4600, 5340, 255});
    // Enter in F_Dim or F_Expr commits that box. An auto-default button would be pressed by the
    // same key and could close the dialog.
    for (QPushButton* b : {F_Accept.data(), F_Cancel.data()}) b->setAutoDefault(false);
    setCancelButton(F_Cancel);
    KeyPreview = true;
}

void SPICPOLY::connectHandlers() {
    connect(F_Netlist, &forms::ListBox::itemSelectionChanged, this, [this] { F_Netlist_Click(); });
    connect(F_SourceList, &forms::ListBox::itemSelectionChanged, this, [this] { F_SourceList_Click(); });
    connect(F_Params, &forms::O2kGrid::CellClick, this, [this] { F_Params_Click(); });
    // textEdited comes from typing only, not from setText, so the redraws in ShowPolynomial and
    // ShowCoefficients do not mark a box as edited.
    connect(F_Dim, &QLineEdit::textEdited, this, [this] { dimEditing = true; });
    connect(F_Dim, &QLineEdit::returnPressed, this, [this] { CommitDimension(); });
    // Enter emits returnPressed and then editingFinished. The first commit clears dimEditing, so
    // the second signal does nothing; without the flag a refused entry would be handled twice and
    // its note wiped. F_Expr works the same way with exprEditing.
    connect(F_Dim, &QLineEdit::editingFinished, this, [this] {
        if (dimEditing) CommitDimension();
    });
    connect(F_Expr, &QLineEdit::textEdited, this, [this] { exprEditing = true; });
    connect(F_Expr, &QLineEdit::returnPressed, this, [this] { CommitCoefficients(); });
    connect(F_Expr, &QLineEdit::editingFinished, this, [this] {
        if (exprEditing) CommitCoefficients();
    });
    connect(F_Accept, &QPushButton::clicked, this, [this] { F_Accept_Click(); });
    connect(F_Cancel, &QPushButton::clicked, this, [this] { F_Cancel_Click(); });
}

// Reads head.Kind, so Form_Load must fill head first. The column order is a contract with
// ShowControlRow and F_Params_Click: column 0 is the row number, column 1 is First and, for node
// pairs, column 2 is Second.
void SPICPOLY::SetUpPolyGrid() {
    forms::O2kGrid& g = *F_Params;
    g.setFixedRows(1);
    g.setRows(2);
    if (voltageControlled()) {
        SetGridColumns(g, {{1300, msg("Node Pair", "34183"), 4},
                           {1900, msg("Positive Node (Nc+)", "34211"), 1},
                           {1900, msg("Negative Node (Nc-)", "34170"), 1}});
    } else if (head.Kind == 8) {
        SetGridColumns(g, {{1200, msg("Source", "34264"), 4}, {3900, msg("Name", "99912"), 1}});
    }
    for (int c = 0; c < g.Cols(); ++c) g.setTextMatrix(1, c, QString());
}

// Copies the element's polynomial, lays out the grid for its kind, fills the one list that kind
// picks from and draws the rest through ShowPolynomial.
void SPICPOLY::Form_Load() {
    shared::LocaliseFormFonts(ctx_, *this);
    head = e_.Poly;
    head.Kind = e_.Poly.Kind;
    controls = e_.PolyControls;
    coefficients = e_.PolyCoefficients;
    // The count is taken from the vector, so head agrees with the controls really held.
    head.ControlCount = static_cast<int32_t>(controls.size());
    SetUpPolyGrid();
    const bool nodes = voltageControlled();
    F_NodeLabel->setVisible(nodes);
    F_Netlist->setVisible(nodes);
    F_SourceLabel->setVisible(!nodes);
    F_SourceList->setVisible(!nodes);
    {
        // Filling the lists and resetting their current row can change the selection. Unblocked,
        // that would run the click handlers, which look names up and may show an error while the
        // form is still loading.
        const QSignalBlocker a(F_Netlist.data()), b(F_SourceList.data());
        F_Netlist->clear();
        F_SourceList->clear();
        if (nodes) {
            const int32_t map = DB_NetMap();
            int32_t pos = OM_GetFirst(map);
            // A search result of 0 ends the loop, and nets without a name are left out because
            // F_Netlist_Click finds the net again by its name.
            while (const int32_t n = OM_SearchMask(map, pos, 0, 0))
                if (const char* name = O_GetName(OM_Object(map, n)))
                    F_Netlist->AddItem(compat::fromAnsi(name).trimmed());
            setCaption(msg("Set Polynomial (Voltage Controlled Source)", "34252"));
        } else {
            const int32_t map = DB_SchCompMap();
            int32_t pos = OM_GetFirst(map);
            while (const int32_t c = OM_SearchMask(map, pos, 0, 0)) {
                KComponentRecord rec{};
                if (!C_ReadComponent(c, rec)) continue;
                int32_t status = 1;
                SpiceTagRec tag;
                ReadSymbolSpiceTag(status, rec.symbolId, tag);
                // Only components whose symbol carries the Spice kind V are offered as controlling
                // sources; a symbol whose tag can't be read is skipped.
                if (status != 0 || tag.Kind.trimmed().toUpper() != u"V") continue;
                // Component 5 named V1 is listed as "V1 [V5]". F_SourceList_Click cuts the entry
                // at " [V" to get the name back, so the two formats must change together.
                F_SourceList->AddItem(compat::fromAnsi(rec.name ? rec.name : "").trimmed() +
                                      QStringLiteral(" [V") + QString::number(c) + u']');
            }
            setCaption(msg("Set Polynomial (Current Controlled Source)", "34251"));
        }
        F_Netlist->setCurrentRow(-1);
        F_SourceList->setCurrentRow(-1);
    }
    ShowPolynomial();
}

// Redraws the whole form from the working copy. Row 0 is the header, so 3 controls need 4 rows;
// with no controls one blank row stays and the grid and coefficient box are disabled. The box is
// cleared then, but the coefficients vector is not, so the values return once the dimension is
// above 0 again.
void SPICPOLY::ShowPolynomial() {
    forms::O2kGrid& g = *F_Params;
    const int d = static_cast<int>(controls.size());
    F_Dim->setText(QString::number(d));
    if (d > 0) {
        g.setRows(d + 1);
        for (int r = 1; r <= d; ++r) ShowControlRow(r);
        ShowCoefficients();
    } else {
        g.setRows(2);
        for (int c = 0; c < g.Cols(); ++c) g.setTextMatrix(1, c, QString());
        F_Expr->clear();
    }
    g.setEnabled(d > 0);
    F_Expr->setEnabled(d > 0);
}

// r is the grid row, counted from 1, so row 3 shows controls[2]. The caller must keep r between 1
// and the number of controls, as nothing is checked here.
void SPICPOLY::ShowControlRow(int r) {
    forms::O2kGrid& g = *F_Params;
    const PolyControl& c = controls[static_cast<size_t>(r) - 1];
    g.setTextMatrix(r, 0, QString::number(r));
    if (voltageControlled()) {
        const int32_t ground = sd::GroundNet();
        int col = 1;
        for (int32_t net : {c.First, c.Second}) {
            // Net 12 named OUT reads "OUT [12]". The ground net shows its name with [0] in place
            // of its own number, and a node not yet picked (0) shows a bare " [0]" with no name.
            const char* name = net ? O_GetName(OM_Object(DB_NetMap(), net)) : nullptr;
            QString text = name ? compat::fromAnsi(name).trimmed() : QString();
            text += net == ground && net != 0 ? QStringLiteral(" [0]")
                                              : QStringLiteral(" [") + QString::number(net) + u']';
            g.setTextMatrix(r, col++, text);
        }
    } else {
        QString text;
        // A source not yet picked leaves the cell empty.
        if (c.First) {
            const char* name = O_GetName(C_Component(c.First));
            text = (name ? compat::fromAnsi(name).trimmed() : QString()) + QStringLiteral(" [V") +
                   QString::number(c.First) + u']';
        }
        g.setTextMatrix(r, 1, text);
    }
}

// Joins the values with the same comma at which CommitCoefficients splits them, so the text shown
// can be read back.
void SPICPOLY::ShowCoefficients() {
    QStringList parts;
    // Every digit the coefficient holds: the box is read again whenever it is edited.
    for (double v : coefficients) parts << compat::ExactDecimal(v);
    F_Expr->setText(parts.join(u','));
}

// A pick takes two steps: this keeps the chosen net in pickedNet, and a later click on a grid cell
// writes it into that control. The pick stays, so one net can be put into several cells.
void SPICPOLY::F_Netlist_Click() {
    const int i = F_Netlist->ListIndex();
    // The focus alone makes the first entry current without choosing it.
    if (i < 0 || !F_Netlist->Selected(i)) return;
    // Cleared before the lookup, so that after a failed one the previous net is not written into
    // the next cell clicked.
    pickedNet = 0;
    const QString name = F_Netlist->List(i).trimmed();
    int32_t status = 1, id = 0;
    shared::FindNetByName(status, id, name);
    if (status != 0 || !id) return ShowKernelError(ctx_, m_, 24, name);
    pickedNet = id;
}

void SPICPOLY::F_SourceList_Click() {
    const int i = F_SourceList->ListIndex();
    if (i < 0 || !F_SourceList->Selected(i)) return;
    pickedSource = 0;
    const QString entry = F_SourceList->List(i);
    // "V1 [V5]" gives "V1", the name the lookup needs.
    const QString name = entry.left(entry.indexOf(QStringLiteral(" [V"))).trimmed();
    int32_t status = 1, id = 0;
    shared::FindComponentByName(status, 0, id, name);
    if (status != 0 || !id) return ShowKernelError(ctx_, m_, 23, name);
    pickedSource = id;
}

// Writes the last pick into the clicked cell. With nothing picked the value is 0, which empties
// the cell's control and makes the polynomial incomplete for F_Accept_Click.
void SPICPOLY::F_Params_Click() {
    forms::O2kGrid& g = *F_Params;
    const int r = g.Row(), col = g.Col();
    // Keeps out the header row and the blank row shown when there are no controls; neither has an
    // entry in controls.
    if (r < 1 || r > static_cast<int>(controls.size())) return;
    PolyControl& c = controls[static_cast<size_t>(r) - 1];
    if (col == 1)
        c.First = voltageControlled() ? pickedNet : pickedSource;
    else if (col == 2 && voltageControlled())
        c.Second = pickedNet;
    ShowControlRow(r);
}

// Takes the typed dimension into the working copy, or puts the old number back with a beep and a
// note.
bool SPICPOLY::CommitDimension() {
    dimEditing = false;
    F_Note->clear();
    // A dimension that is no number (or two) is refused: the controls kept stay.
    const TypedValue typed = ReadTypedValue(F_Dim->text(), true);
    if (!typed.refusal.isEmpty()) {
        ctx_.ui().beep();
        F_Note->setText(
            RefusalNote(Label1->text().remove(u':').trimmed(), F_Dim->text().trimmed(), typed.refusal));
        F_Dim->setText(QString::number(controls.size()));
        return false;
    }
    // The sign is dropped and the limit applied before rounding, so the conversion to int can't
    // overflow: -3 gives 3, and 40 gives 16.
    double d = std::fabs(typed.value);
    if (d > kMaxPolyDimension) d = kMaxPolyDimension;
    const int n = compat::Nearest(d);
    // A smaller dimension drops the controls at the end for good, and raising it again brings back
    // new entries, not the old ones. The coefficients are not touched.
    controls.resize(static_cast<size_t>(n));
    head.ControlCount = n;
    ShowPolynomial();
    return true;
}

// Reads the whole list into a separate vector and replaces the coefficients only when every field
// was accepted. "1,x,3" stops at index 1, is noted as p1 and leaves the old list in force.
void SPICPOLY::CommitCoefficients() {
    exprEditing = false;
    F_Note->clear();
    std::vector<double> read;
    const QString text = F_Expr->text().trimmed();
    // Splitting an empty text would give one empty field, which would be refused. An empty box is
    // instead a valid list of no coefficients.
    const QStringList fields = text.isEmpty() ? QStringList() : text.split(u',');
    for (qsizetype i = 0; i < fields.size(); ++i) {
        // A coefficient that is left empty or is no number is refused with the whole list, never taken
        // as 0: the box shows the coefficients kept.
        const TypedValue typed = ReadTypedValue(fields[i], true);
        if (!typed.refusal.isEmpty()) {
            // Clicking Accept can end the edit before F_Accept_Click runs, when exprEditing is
            // already false. This flag carries the refusal over to it.
            coefficientsRefused = true;
            ctx_.ui().beep();
            F_Note->setText(RefusalNote(u'p' + QString::number(i), fields[i].trimmed(), typed.refusal));
            ShowCoefficients();
            return;
        }
        read.push_back(typed.value);
    }
    coefficientsRefused = false;
    coefficients = read;
    head.CoefficientCount = static_cast<int32_t>(coefficients.size());
    ShowCoefficients();
}

void SPICPOLY::F_Accept_Click() {
    // A dimension refused as Accept ends its edit, or coefficients refused just before, keep the dialog open
    // once, the note in view.
    const bool dimensionTaken = !dimEditing || CommitDimension();
    if (exprEditing) CommitCoefficients();
    // The exchange stands first so that it runs even when the dimension was refused. It clears the
    // flag, and the next Accept goes through with the coefficients kept.
    if (std::exchange(coefficientsRefused, false) || !dimensionTaken) return;
    // Complete means at least one control, each with First set and, for node pairs, Second set
    // too. The number of coefficients plays no part.
    bool valid = !controls.empty();
    for (const PolyControl& c : controls)
        if (c.First == 0 || (voltageControlled() && c.Second == 0)) valid = false;
    if (valid) {
        head.ControlCount = static_cast<int32_t>(controls.size());
        head.CoefficientCount = static_cast<int32_t>(coefficients.size());
        e_.Poly = head;
        e_.PolyControls = controls;
        e_.PolyCoefficients = coefficients;
    }
    // An incomplete polynomial still closes the dialog as accepted. The element keeps its former
    // head, controls and coefficients, and PolyState 0 tells that this edit gave no complete
    // polynomial.
    e_.PolyState = valid ? 1 : 0;
    if (acceptedFlag) *acceptedFlag = true;
    ctx_.forms().unload(*this);
}

// The working copy is dropped with the form; the element and acceptedFlag stay as they were.
void SPICPOLY::F_Cancel_Click() {
    ctx_.forms().unload(*this);
}

void SPICPOLY::Form_KeyUp(int& KeyCode, int& Shift) {
    HelpKeyUp(ctx_, KeyCode, Shift);
}

// Kind must be 7 (node pairs) or 8 (voltage sources) before the call, since the grid columns and
// the list offered are chosen from it.
bool EditPolynomial(shared::ModuleContext& ctx, SpiceModule& m, ElementEdit& e) {
    return ShowForAccept<SPICPOLY>(ctx, ctx, m, e);
}

}  // namespace oxl::spice
