// The model parameters dialog.
#include "spice/dialogs/SPICMPED.h"

#include <QScreen>
#include <algorithm>
#include <cmath>

#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/compat/decimal_text.h"
#include "platform/compat/numbers.h"
#include "platform/forms/common_dialog.h"
#include "platform/forms/registry.h"
#include "platform/shr/settings.h"
#include "platform/ui/interaction.h"
#include "shared/helpers/design_helpers.h"
#include "shared/services/letters.h"
#include "shared/spicedata/spice_numbers.h"
#include "spice/dialogs/SPICMLAD.h"
#include "spice/dialogs/SPICMSVE.h"
#include "spice/dialogs/dialog_show.h"

namespace oxl::spice {

namespace {
// Largest size a vector parameter can be given. CommitModelCellText compares the typed number with
// it before converting to int, so a huge number never reaches the conversion.
constexpr int kMaxVector = 32;

// Values with these units are flipped by a click instead of being typed, so FillModelGrid gives
// them no edit cell and F_Params_CellClick switches them between 0 and 1.
bool isToggleUnit(const QString& unit) {
    const QString u = unit.trimmed().toUpper();
    return u == u"ON/OFF" || u == u"BOOLEAN";
}

// True when the text has more letters than its field of the record keeps: the user is told, and nothing is
// stored (a path cut short names another file, a value cut short is another value).
bool refuseLongerThan(shared::ModuleContext& ctx, const QString& text, qsizetype limit, const QString& keeper,
                      const QString& title) {
    // The length is taken after the conversion to 8-bit letters, because that is the form the
    // limit counts. A text of exactly the limit passes: with 60, a 60-letter path is kept and a
    // 61-letter one is refused.
    const qsizetype length = compat::toAnsi(text).size();
    if (length <= limit) return false;
    ctx.ui().msgBox(keeper + QStringLiteral(" keeps at most ") + QString::number(limit) +
                        QStringLiteral(" characters, not ") + QString::number(length) +
                        QStringLiteral(":\r\n") + text,
                    ui::mb::OKOnly | ui::mb::Exclamation, title);
    return true;
}
}  // namespace

// Keeps references to the module and the element, so both must outlive the dialog. The working
// copies are not taken here but in Form_Load; until then kind, rows, file and strings are empty.
SPICMPED::SPICMPED(shared::ModuleContext& ctx, SpiceModule& m, ElementEdit& e)
    : DialogForm(ctx, QStringLiteral("SPICMPED")), ctx_(ctx), m_(m), e_(e) {}

QString SPICMPED::msg(const char* english, const char* number) const {
    return shared::Msg(ctx_, english, number);
}

void SPICMPED::createControls() {
    using forms::makeControl;
    resize(forms::twipsToPixels(7200), forms::twipsToPixels(6300));
    setBorderStyle(3);
    F_ModelCodeLabel0 = makeControl<QLabel>(*this, nullptr, "F_ModelCodeLabel0", {120, 120, 900, 285},
                                            QStringLiteral("Model:"), "99902");
    F_CurrentM0 = makeControl<QLabel>(*this, nullptr, "F_CurrentM0", {1080, 120, 1400, 285});
    F_CurrentName = makeControl<QLabel>(*this, nullptr, "F_CurrentName", {2520, 120, 4500, 285});
    F_ModelCodeLabel1 = makeControl<QLabel>(*this, nullptr, "F_ModelCodeLabel1", {120, 450, 1600, 285},
                                            QStringLiteral("Specific variant: "), "991243");
    F_CurrentM1 = makeControl<QLabel>(*this, nullptr, "F_CurrentM1", {1800, 450, 3000, 285});
    F_Params = makeControl<forms::O2kGrid>(*this, nullptr, "F_Params", {120, 840, 6960, 3600});
    F_CopyPan = makeControl<QGroupBox>(*this, nullptr, "F_CopyPan", {120, 4560, 4200, 660},
                                       QStringLiteral("Copy parameters from: "), "3481");
    F_Copy = makeControl<QComboBox>(*this, F_CopyPan, "F_Copy", {120, 260, 3960, 315});
    F_Load = makeControl<QPushButton>(*this, nullptr, "F_Load", {4440, 4560, 2640, 375},
                                      QStringLiteral("Load from Library"), "34157");
    F_Save = makeControl<QPushButton>(*this, nullptr, "F_Save", {4440, 5000, 2640, 375},
                                      QStringLiteral("Save in Library"), "34224");
    F_Accept = makeControl<QPushButton>(*this, nullptr, "F_Accept", {1680, 5520, 1260, 375},
                                        QStringLiteral("Accept"), "99177");
    F_Cancel = makeControl<QPushButton>(*this, nullptr, "F_Cancel", {3060, 5520, 1260, 375},
                                        QStringLiteral("Cancel"), "99388");
    // Why the last typed value was refused.
    F_Note = makeControl<QLabel>(*this, nullptr, "F_Note", {120, 5250, 4200, 255});
    // Wrapping must be on for showNote, which asks the label how tall its text becomes at a fixed
    // width.
    F_Note->setWordWrap(true);
    // Without this, Enter pressed while typing could press one of the buttons, as an auto-default
    // button does in a Qt dialog.
    for (QPushButton* b : {F_Load.data(), F_Save.data(), F_Accept.data(), F_Cancel.data()})
        b->setAutoDefault(false);
    setCancelButton(F_Cancel);
    KeyPreview = true;
}

void SPICMPED::connectHandlers() {
    connect(F_Accept, &QPushButton::clicked, this, [this] { F_Accept_Click(); });
    connect(F_Cancel, &QPushButton::clicked, this, [this] { F_Cancel_Click(); });
    connect(F_Load, &QPushButton::clicked, this, [this] { F_Load_Click(); });
    connect(F_Save, &QPushButton::clicked, this, [this] { F_Save_Click(); });
    // A pick copies, also of the entry already shown (the only one, when one other component has values).
    connect(F_Copy, &QComboBox::activated, this, [this] { F_Copy_Click(); });
    ConnectParamGridHandlers(*this);
}

// The note is read whole: wrapped in its column, as tall as its lines, the buttons below it moved down and
// the dialog made taller as far as it needs.
void SPICMPED::showNote(const QString& text) {
    using forms::twipsToPixels;
    // Taken once, before the dialog has ever grown. Reading the height on each call would take an
    // already grown dialog as the base, and it could not shrink back when the note is cleared.
    if (designedHeight_ == 0) designedHeight_ = QWidget::height();
    F_Note->setText(text);
    const int top = twipsToPixels(5250), width = twipsToPixels(4200);
    // An empty note keeps the height of one line, which makes extra 0 below and brings the buttons
    // and the dialog back to their designed places.
    const int height = std::max(twipsToPixels(255), text.isEmpty() ? 0 : F_Note->heightForWidth(width));
    F_Note->setGeometry(twipsToPixels(120), top, width, height);
    // How far the note reaches into the button row. In twips, a one-line note gives 5250 + 255 +
    // 15 - 5520 = 0, so nothing moves; a note 600 high gives 345, and the buttons and the lower
    // edge go down by that much.
    const int extra = std::max(0, top + height + twipsToPixels(15) - twipsToPixels(5520));
    for (QPushButton* b : {F_Accept.data(), F_Cancel.data()}) b->move(b->x(), twipsToPixels(5520) + extra);
    setFixedSize(QWidget::width(), designedHeight_ + extra);  // the dialog's size is fixed: it is set
    // Grown while shown: it stays on its screen.
    if (QScreen* screen = QWidget::screen(); screen && isVisible()) {
        // Measured with the window frame. The dialog moves up by what hangs over the usable screen
        // area, but not above its top, so the title bar stays within reach even when the dialog is
        // too tall to fit.
        const int below = frameGeometry().bottom() - screen->availableGeometry().bottom();
        if (below > 0) move(QWidget::x(), std::max(screen->availableGeometry().top(), QWidget::y() - below));
    }
}

// Working rows are numbered from 1 throughout this class, hence the - 1 at each access to the
// vector. A number outside the rows gives null, and callers test for null before they use the
// definition.
const spicemodels::ModelParamRec* SPICMPED::def(int i) const {
    if (i < 1 || static_cast<size_t>(i) > rows.size()) return nullptr;
    return spicemodels::row(spicedata::ProfileTables().ModelParamDefs,
                            rows[static_cast<size_t>(i) - 1].DefIndex);
}

// Walks upward from the row just above i and gives the number of the nearest row whose Type is one
// of kinds, or 0 when there is none. With row types 0, -4, -4 and i = 3, row 2 does not match and
// row 1 does, so the switch governing row 3 is row 1.
int SPICMPED::switchAbove(int i, std::initializer_list<int> kinds) const {
    for (int q = i - 1; q >= 1; --q)
        for (int k : kinds)
            if (rows[static_cast<size_t>(q) - 1].Type == k) return q;
    return 0;
}

// Compares without regard to case or outer blanks. The pointer leads into strings, so it must not
// be kept across a change to that list; the callers here use it at once.
const MStringEntry* SPICMPED::stringOf(const QString& keyword) const {
    const QString key = keyword.trimmed().toLower();
    for (const MStringEntry& s : strings)
        if (s.Name.trimmed().toLower() == key) return &s;
    return nullptr;
}

// F_Params_CellClick turns these off when a cell goes into editing, and the end or the cancelling
// of the edit turns them on again. In between, the rows cannot be accepted, copied over, loaded or
// saved with a half-typed value.
void SPICMPED::enableButtons(bool on) {
    for (QWidget* w : {static_cast<QWidget*>(F_Cancel.data()), static_cast<QWidget*>(F_Accept.data()),
                       static_cast<QWidget*>(F_Load.data()), static_cast<QWidget*>(F_Save.data()),
                       static_cast<QWidget*>(F_CopyPan.data())})
        w->setEnabled(on);
}

void SPICMPED::Form_Load() {
    shared::LocaliseFormFonts(ctx_, *this);
    // Held true until the grid is filled, because F_Copy_Click returns at once while it is set;
    // filling the copy list can then not replace the rows being loaded.
    DialogLoading = true;
    SetUpParamGrid(*F_Params, msg("Model Parameters", "35106"), msg("Value", "991381"),
                   msg("Unit", "991359"));
    // All four parts are copied before FillModelGrid runs, since it draws from rows, file and
    // strings and not from the element.
    kind = e_.ModelKind;
    rows = e_.ModelParamRows;
    strings = e_.ModelStrings;
    file = e_.ModelFile;
    F_CurrentM0->setText(kind.TypeName.trimmed());
    F_CurrentName->setText(kind.KindText.trimmed());
    F_CurrentM1->setText(kind.Family.trimmed());
    F_ModelCodeLabel1->setVisible(!kind.Family.trimmed().isEmpty());
    F_CurrentM1->setVisible(!kind.Family.trimmed().isEmpty());
    setCaption(msg("Model Parameters - ", "34167") + e_.instanceName() + QStringLiteral(" [") +
               e_.ComponentName + u']');
    grid.rowToParam.clear();
    FillCopyList(*F_Copy, *F_CopyPan, CopySources(e_, "!SMP"));
    FillModelGrid();
    DialogLoading = false;
}

// The row number must be valid, because the row is read even when it has no definition; such a row
// shows its own Name. For file and text parameters the name cell also carries the value, so it has
// to be redrawn when that value changes.
QString SPICMPED::nameText(int i) const {
    const auto* d = def(i);
    const ParamValueRow& w = rows[static_cast<size_t>(i) - 1];
    if (!d) return w.Name;
    const QString kw = d->Keyword.trimmed();
    if (w.Type == spicemodels::kVectorCountRow) return d->Name + u':';
    if (w.Type == 4 && !file.StateFile.trimmed().isEmpty())
        return (d->Keyword + u'=' + file.StateFile.trimmed()).toLower();
    // A text parameter that is set reads as keyword=text; one that is not set falls back to its
    // name with the keyword in brackets, and RowValueText then puts "not set" beside it.
    if (w.Type == 8) {
        if (const MStringEntry* s = stringOf(kw)) return kw.toLower() + u'=' + s->Text.trimmed();
        return kw.isEmpty() ? d->Name : d->Name + QStringLiteral(" [") + kw + u']';
    }
    if (kw.isEmpty()) return d->Name;
    QString t = d->Name + QStringLiteral(" [") + kw;
    // An element of a vector adds its place to the keyword: the third element of a keyword KW
    // reads "Name [KW(3)]".
    if (w.InVector != 0 && w.Type != 4) t += u'(' + QString::number(w.VectorIndex) + u')';
    return t + u']';
}

// Rebuilds the grid from the working rows. It must run whenever rows is replaced or changes its
// length, because rowToParam ties each grid row to a working row by number and the old ties would
// then point at other parameters.
void SPICMPED::FillModelGrid() {
    forms::O2kGrid& g = *F_Params;
    g.ClearCells();
    g.setRows(1);
    grid.rowToParam.clear();
    const bool any = !rows.empty();
    g.setVisible(any);
    F_Load->setVisible(any);
    F_Save->setVisible(any);
    if (!any) return;
    int r = 0;
    for (int i = 1; i <= static_cast<int>(rows.size()); ++i) {
        const auto* d = def(i);
        // Rows without a definition, or of Class 3 and up, stay in rows but get no grid row, so
        // the two numberings drift apart. If working row 2 is skipped, grid row 2 shows working
        // row 3; only rowToParam may be used to get from one to the other.
        if (!d || d->Class >= 3) continue;
        const ParamValueRow& w = rows[static_cast<size_t>(i) - 1];
        ++r;
        g.setRows(r + 1);
        grid.rowToParam[r] = i;
        g.setTextMatrix(r, 0, nameText(i));
        QString unit = d->Unit.trimmed() == u"ON/OFF" ? QStringLiteral("Y/N") : d->Unit;
        // InVector above 0 on a size row marks a size that cannot be changed. It is shown as (F),
        // and F_Params_CellClick answers a click on it with a beep.
        if (w.Type == spicemodels::kVectorCountRow)
            unit = QStringLiteral("Vect.Size") + (w.InVector > 0 ? QStringLiteral("(F)") : QString());
        else if (w.Type == 4)
            unit.clear();
        if (d->Type == -7) unit = QStringLiteral("constant");
        g.setTextMatrix(r, 2, unit);
        if (w.Type == spicemodels::kVectorCountRow || (w.Type == 1 && !isToggleUnit(d->Unit)))
            g.setCellKind(r, kParamValueCol, forms::O2kGrid::CellKind::Edit);
        ShowModelRowValue(i, r);
        // A row of these types depends on the nearest switch above it, and its cell takes typing
        // only while that switch is not 0 and the unit is not a flipped one.
        if (d->Type == -6 || d->Type == -4) {
            const int s = switchAbove(i, {0, -5});
            if (s)
                g.setCellKind(r, kParamValueCol, forms::O2kGrid::CellKind::Edit,
                              rows[static_cast<size_t>(s) - 1].Value != 0 && !isToggleUnit(d->Unit));
        }
    }
}

// Gives the text of the value cell only. It is empty for a parameter that is not set or is
// switched off, and for file and text parameters that are set, since nameText shows those.
QString SPICMPED::RowValueText(int i) const {
    const auto* d = def(i);
    if (!d) return {};
    const ParamValueRow& w = rows[static_cast<size_t>(i) - 1];
    const QString unit = d->Unit.trimmed().toUpper();
    auto number = [&] {
        // A value without a unit is written out in full, with a blank in place of the sign when it
        // is not negative: 5 gives " 5" and -5 gives "-5".
        if (d->Unit.trimmed().isEmpty())
            return (w.Value >= 0 ? QStringLiteral(" ") : QString()) + compat::ExactDecimal(w.Value);
        return EditableSpiceValue(w.Value, QString());
    };
    auto typed = [&]() -> QString {
        if (unit == u"ON/OFF") return w.Value != 0 ? QStringLiteral("Yes") : QStringLiteral("No");
        if (unit == u"BOOLEAN") return w.Value != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        return number();
    };
    // Tested before the definition's type, because a size row shares the definition of its
    // elements: d->Type describes the elements, and only w.Type tells that this row holds the
    // size.
    if (w.Type == spicemodels::kVectorCountRow) return number();
    switch (d->Type) {
        case -7:
            return QString::number(d->Int8);
        case -6:
        case -4: {
            // A dependent value shows nothing while its switch is off or when no switch is found.
            // The value itself stays in the row and shows again once the switch is on.
            const int s = switchAbove(i, {0, -5});
            if (!s || rows[static_cast<size_t>(s) - 1].Value == 0) return {};
            return typed();
        }
        case -5:
        case 0:
            return w.Value != 0 ? QStringLiteral("Yes") : QStringLiteral("No");
        case 1:
            // A plain 0 outside a vector counts as not given and shows as an empty cell. A 0 that
            // was typed carries kMarkAlwaysWrite and is shown, so the two can be told apart.
            if (unit != u"ON/OFF" && unit != u"BOOLEAN" && w.Value == 0 &&
                w.Mark != spicemodels::kMarkAlwaysWrite && w.InVector == 0)
                return {};
            return typed();
        case 4:
            return file.StateFile.trimmed().isEmpty() ? QStringLiteral("not set") : QString();
        case 8:
            return stringOf(d->Keyword) ? QString() : QStringLiteral("not set");
        default:
            return {};
    }
}

void SPICMPED::ShowModelRowValue(int i, int gridRow) {
    const auto* d = def(i);
    // A constant takes its value from the definition each time it is shown, so whatever a copied
    // or loaded row held there is replaced.
    if (d && d->Type == -7) rows[static_cast<size_t>(i) - 1].Value = d->Int8;
    if (d && (d->Type == 4 || d->Type == 8)) F_Params->setTextMatrix(gridRow, 0, nameText(i));
    // The added blank means that even an empty value leaves one space in the cell.
    // CommitModelCellText therefore trims the text before it tests for empty.
    F_Params->setTextMatrix(gridRow, kParamValueCol, RowValueText(i) + u' ');
}

// Flips, opens or asks for a value, depending on the row's kind. Numbers are only prepared here;
// they are stored by CommitModelCellText when the edit ends.
void SPICMPED::F_Params_CellClick() {
    forms::O2kGrid& g = *F_Params;
    const int p = grid.clickedValueCell(g);
    if (!p) return;
    const int row = grid.clickedRow;
    const auto* d = def(p);
    if (!d) return;
    showNote(QString());
    if (d->Class >= 3) {
        ctx_.ui().beep();
        return;
    }
    ParamValueRow& w = rows[static_cast<size_t>(p) - 1];
    switch (w.Type) {
        case -5:
        case 0: {
            w.Value = w.Value == 0 ? 1 : 0;
            ShowModelRowValue(p, row);
            // The rows that depend on a switch follow it directly, and the first row of another
            // type ends the group. r moves down one grid row per dependent row, so this relies on
            // the group being shown without gaps. Only the display changes: the dependent values
            // are kept while the switch is off.
            int r = row;
            for (int q = p + 1; q <= static_cast<int>(rows.size()); ++q) {
                const int t = rows[static_cast<size_t>(q) - 1].Type;
                if (t != -6 && t != -4 && t != spicemodels::kVectorCountRow) break;
                ++r;
                if (r >= g.Rows()) break;
                g.setCellKind(r, kParamValueCol, forms::O2kGrid::CellKind::Edit, w.Value == 1);
                ShowModelRowValue(q, r);
            }
            g.setRow(row);
            break;
        }
        case spicemodels::kVectorCountRow:
        case -6:
        case -4:
        case 1: {
            // Each dependent type has its own switch type here: -6 looks for -5, and -4 looks for
            // 0. While the switch found is 0 the click only beeps; without a switch the value is
            // handled as a free one.
            const int s = d->Type == -6 ? switchAbove(p, {-5}) : d->Type == -4 ? switchAbove(p, {0}) : 0;
            if (s && rows[static_cast<size_t>(s) - 1].Value == 0) {
                ctx_.ui().beep();
                return;
            }
            if (isToggleUnit(d->Unit) && w.Type != spicemodels::kVectorCountRow) {
                w.Value = w.Value == 0 ? 1 : 0;
                ShowModelRowValue(p, row);
            } else if (w.Type == spicemodels::kVectorCountRow && w.InVector > 0) {
                ctx_.ui().beep();
            } else {
                // The cell is now being typed in; F_Params_EditEnd or F_Params_EditCancel enables
                // the buttons again.
                enableButtons(false);
            }
            break;
        }
        // The tests are joined so that each runs only when those before it passed: a cancelled
        // dialog shows no message, and a path refused for its letters is not also refused for its
        // length. In all these cases the earlier path stays.
        case 4: {
            forms::CommonDialog dlg(ctx_.ui());
            dlg.DialogTitle = d->Name;
            dlg.DefaultExt = QStringLiteral("*");
            dlg.Filter = QStringLiteral("All files(*.*)|*.*");
            dlg.InitDir = spicedata::Folders().Models;
            dlg.Flags = 6148;
            // The record keeps the file's path in 8-bit letters: a path with others is named, never kept
            // as "?" that would name no file.
            if (dlg.ShowOpen() && !dlg.FileName.isEmpty() &&
                !shared::RefuseLettersNotKept(ctx_, dlg.FileName, QString(), msg("The file's path", ""),
                                              windowTitle()) &&
                !refuseLongerThan(ctx_, dlg.FileName, 60, msg("The file's path", ""), windowTitle()))
                file.StateFile = dlg.FileName;
            ShowModelRowValue(p, row);
            break;
        }
        case 8: {
            const QString key = d->Keyword.trimmed().toLower();
            // An iterator is needed here and not stringOf, because the entry may be erased below.
            auto found = std::find_if(strings.begin(), strings.end(), [&](const MStringEntry& s) {
                return s.Name.trimmed().toLower() == key;
            });
            const std::optional<QString> answer =
                ctx_.ui().inputBox(msg("Set value (string) of:", "34254") + u'\n' + d->Name,
                                   msg("Oxlen 2000 - ", "99607") + m_.ModuleTitle,
                                   found != strings.end() ? found->Text.trimmed() : QString());
            // A cancelled box becomes an empty answer, and the refusals below clear the answer
            // too, so all of them end as "no change".
            QString a = answer.value_or(QString());
            // The record keeps the value in 8-bit letters: one with others is named and nothing changes.
            if (shared::RefuseLettersNotKept(ctx_, a, QString(), d->Name.trimmed(), windowTitle())) a.clear();
            // The length is counted without blanks, because the text is stored without them.
            if (refuseLongerThan(ctx_, QString(a).remove(u' '), 100, d->Name.trimmed(), windowTitle()))
                a.clear();
            if (found != strings.end()) {
                // An empty answer keeps the entry and an answer of blanks alone removes it. With
                // "abc" stored, "" leaves "abc", a single blank erases the entry, and "x y" stores
                // "xy".
                if (a.isEmpty()) {
                } else if (a.trimmed().isEmpty()) {
                    strings.erase(found);
                } else {
                    found->Text = a.remove(u' ');
                }
            } else {
                // With no entry yet, an answer of blanks shrinks to nothing here and adds no
                // entry.
                a.remove(u' ');
                if (!a.isEmpty()) strings.push_back({key, a});
            }
            ShowModelRowValue(p, row);
            break;
        }
        default:
            break;
    }
}

void SPICMPED::F_Params_CellKeyPress(int& key, int, int) {
    grid.keyPress(key);
}

void SPICMPED::F_Params_EditEnd(int col, int row) {
    enableButtons(true);
    if (grid.editToTake(*F_Params, row, col)) CommitModelCellText(row, F_Params->TextMatrix(row, col));
}

// An edit taken back with Escape ends as any other does, with the value as it was.
void SPICMPED::F_Params_EditCancel(int, int) {
    grid.editCancelled();
    enableButtons(true);
}

// Takes the text typed into a grid row: an empty text, a vector size or a number. Refused input
// leaves the working row as it was. A grid row that has no parameter changes nothing, but the edit
// is still closed and the buttons enabled.
void SPICMPED::CommitModelCellText(int gridRow, const QString& text) {
    const auto it = grid.rowToParam.find(gridRow);
    if (it != grid.rowToParam.end()) {
        const int p = it->second;
        ParamValueRow& w = rows[static_cast<size_t>(p) - 1];
        const auto* d = def(p);
        // A refused value leaves the value kept in the cell and says why beside the grid.
        const auto refuse = [&](const QString& why) {
            ctx_.ui().beep();
            showNote(RefusalNote(d ? d->Name.trimmed() : QString(), text.trimmed(), why));
            ShowModelRowValue(p, gridRow);
        };
        // An element of a vector, like a value without a keyword, stands in the model line by its place.
        const bool needed = w.InVector != 0 || (d && d->Keyword.trimmed().isEmpty());
        const TypedValue typed = ReadTypedValue(text, needed);
        if (text.trimmed().isEmpty()) {
            if (w.Type == 1 && needed) {
                refuse(typed.refusal);
            } else if (w.Type == 1) {
                // Value 0 with Mark 0 is the state "not given": RowValueText then shows an empty
                // cell, unlike for a typed 0.
                w.Value = 0;
                w.Mark = 0;
                ShowModelRowValue(p, gridRow);
            }
        } else if (w.Type == spicemodels::kVectorCountRow && !typed.refusal.isEmpty()) {
            // A size read by the one reader as every value is: "abc" or "2 3" is refused, the size kept.
            refuse(typed.refusal);
        } else if (w.Type == spicemodels::kVectorCountRow) {
            // The bounds hold for the number typed: 32.5 is past the largest size, not 32.
            const double typedSize = std::abs(typed.value);
            // The sign is dropped and a fraction cut off after the bounds are checked: -3 gives 3
            // and 3.7 gives 3, but 2.5 against a least size of 3 is turned down. A size outside
            // the bounds leaves n at the current size, and the old value is shown again.
            const int least = d ? d->Int9 : 0;
            const int current = static_cast<int>(w.Value);
            const int n = typedSize <= kMaxVector ? static_cast<int>(typedSize) : current;
            if (typedSize <= kMaxVector && typedSize >= least && n != current) {
                // p counts from 1, so rows.begin() + p is the row after the size row. The size
                // row's Value must equal the number of element rows that follow it, since both
                // branches below find the end of the vector from it.
                const auto at = rows.begin() + p;  // the first element row
                // Growing from 3 to 5 makes elements 4 and 5 and inserts them at at + 3, right
                // behind element 3. Each starts as a copy of the size row, which gives it the
                // shared definition, and then gets the element type, value 0 and its own index.
                if (n > current) {
                    std::vector<ParamValueRow> added;
                    for (int k = current + 1; k <= n; ++k) {
                        ParamValueRow r = w;
                        r.Type = d ? d->Type : 1;
                        r.Value = 0;
                        r.Mark = 0;
                        r.VectorIndex = k;
                        added.push_back(r);
                    }
                    rows.insert(at + current, added.begin(), added.end());
                } else {
                    // Shrinking from 5 to 3 erases from at + 3 up to at + 5, that is elements 4
                    // and 5; their values are gone if the vector is made longer again.
                    rows.erase(at + n, at + current);
                }
                // Reached by index and not through w: inserting may have moved the rows in memory,
                // and w would then refer to freed storage.
                rows[static_cast<size_t>(p) - 1].Value = n;
                FillModelGrid();
            } else {
                ShowModelRowValue(p, gridRow);
            }
        } else if (!typed.refusal.isEmpty()) {
            // A value that is no number is refused, never taken as 0.
            refuse(typed.refusal);
        } else {
            w.Value = typed.value;
            // Marks the number as given, so that a typed 0 is told from an empty value.
            w.Mark = spicemodels::kMarkAlwaysWrite;
            ShowModelRowValue(p, gridRow);
        }
    }
    enableButtons(true);
    grid.editing = false;
}

void SPICMPED::F_Copy_Click() {
    if (DialogLoading) return;
    const int32_t id = CopySourceComponent(F_Copy->currentText());
    if (!id) return;
    // Starts as a failure, so that only a read that reports 0 counts as done. The rows are read
    // into a separate vector, and a failed read leaves the working rows and the grid untouched.
    int32_t status = 1;
    std::vector<ParamValueRow> copied;
    spicedata::ReadModelParams(status, id, spicedata::ProfileTables(), e_.ModelKind, copied);
    if (status != 0) return;
    rows = copied;
    StateFileRecord f;
    spicedata::ReadModelFile(status, id, f);
    if (status == 0) file = f;
    // The text parameters are the copied component's, none when it has none.
    spicedata::ReadModelString(status, id, strings);
    FillModelGrid();
}

// The exchange record carries the request out and the answer back. LibModelLoaded is cleared
// first, so closing the library dialog without loading leaves the working copies as they were.
void SPICMPED::F_Load_Click() {
    exchange.LibModelCheck = true;
    exchange.LibModelKind = kind;
    exchange.LibModelLoaded = false;
    exchange.LibModelRows.clear();
    ShowModelLibrary(ctx_, m_, exchange);
    if (!exchange.LibModelLoaded) return;
    kind = exchange.LibModelKind;
    rows = exchange.LibModelRows;
    file = exchange.LibModelFile;
    strings = exchange.LibModelStrings;
    FillModelGrid();
}

// Sends the working copies, so edits not yet accepted are saved in the library too, and the
// element itself is not touched.
void SPICMPED::F_Save_Click() {
    exchange.LibModelKind = kind;
    exchange.LibModelRows = rows;
    exchange.LibModelFile = file;
    exchange.LibModelStrings = strings;
    SaveModelToLibrary(ctx_, m_, exchange);
}

void SPICMPED::F_Accept_Click() {
    // Must come before the copies below, so that a value put into rows by ending an open edit is
    // handed over with the rest.
    F_Params->EndEdit();
    e_.ModelParamRows = rows;
    e_.ModelStrings = strings;
    if (!strings.empty()) e_.ModelStringState = 1;
    // The file record goes back, with its state set, only when the path differs from the
    // element's; an unchanged path leaves both as they were.
    if (file.StateFile != e_.ModelFile.StateFile) {
        e_.ModelFile = file;
        e_.ModelFileState = 1;
    }
    e_.ModelState = 2;
    grid.rowToParam.clear();
    // The flag belongs to the caller and may be null. It is set before the unload, and
    // F_Cancel_Click never touches it, which is how the caller tells the two ways out apart.
    if (acceptedFlag) *acceptedFlag = true;
    ctx_.forms().unload(*this);
}

void SPICMPED::F_Cancel_Click() {
    grid.rowToParam.clear();
    ctx_.forms().unload(*this);
}

void SPICMPED::Form_KeyUp(int& KeyCode, int& Shift) {
    HelpKeyUp(ctx_, KeyCode, Shift);
}

bool EditModelParameters(shared::ModuleContext& ctx, SpiceModule& m, ElementEdit& e) {
    return ShowForAccept<SPICMPED>(ctx, ctx, m, e);
}

}  // namespace oxl::spice
