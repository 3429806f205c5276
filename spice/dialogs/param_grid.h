#pragma once
// What the instance and model parameter dialogs share: the three-column grid (name, value, unit), the state
// between a click on a value cell and the commit of its edit, and the copy list; and the column set-up the
// dialogs' other grids share.
#include <QComboBox>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <map>

#include "o2kspced_export.h"
#include "platform/forms/controls/grid.h"

namespace oxl::spice {

// A column of a grid laid out by SetGridColumns: its width in twips, its header and its alignment code
// (left as it is when negative).
struct GridColumn {
    int width = 0;
    QString header;
    int alignment = -1;
};

// The grid's columns in order: count, widths, alignments and the headers in the fixed row 0.
void SetGridColumns(forms::O2kGrid& g, std::initializer_list<GridColumn> columns);

// The value column of the parameter grids.
inline constexpr int kParamValueCol = 1;

// Columns, widths, alignments and headers of a parameter grid.
void SetUpParamGrid(forms::O2kGrid& g, const QString& nameHeader, const QString& valueHeader,
                    const QString& unitHeader);

// Which parameter each grid row shows and which value cell was clicked last.
struct ParamGridState {
    std::map<int, int> rowToParam;  // grid row -> parameter (from 1)
    int clickedRow = 0, clickedParam = 0;
    QString clickedText;  // the value cell's text when it was clicked
    // The grid raises a cell click for the left button only: a press of another button leaves the next
    // click to take effect, so there is no click to ignore.
    bool editing = false;

    // Enter ends the edit: the grid then raises EditEnd, which commits the text.
    void keyPress(int key) {
        if (key != 13) editing = true;
    }
    // Escape took the edit back: what was typed is gone, and nothing is left to commit.
    void editCancelled() { editing = false; }
    // The parameter of the value cell just clicked, 0 when the click does not pick one. Sets clickedRow and
    // clickedParam.
    int clickedValueCell(const forms::O2kGrid& g);
    // An edit of the value cell (row, col) that is to be taken: a key that gives a character was typed, or
    // the text differs from the one the cell showed when it was clicked (emptied with Delete, pasted).
    bool editToTake(const forms::O2kGrid& g, int row, int col) const {
        return editing || (row == clickedRow && g.TextMatrix(row, col).trimmed() != clickedText.trimmed());
    }
};

// Connects the grid events both dialogs handle alike to the dialog's handlers of the same names.
template <class Dialog>
void ConnectParamGridHandlers(Dialog& d) {
    forms::O2kGrid* g = d.F_Params;
    QObject::connect(g, &forms::O2kGrid::CellClick, &d, [&d] { d.F_Params_CellClick(); });
    QObject::connect(g, &forms::O2kGrid::CellKeyPress, &d,
                     [&d](int& k, int c, int r) { d.F_Params_CellKeyPress(k, c, r); });
    QObject::connect(g, &forms::O2kGrid::EditEnd, &d, [&d](int c, int r) { d.F_Params_EditEnd(c, r); });
    QObject::connect(g, &forms::O2kGrid::EditCancel, &d, [&d](int c, int r) { d.F_Params_EditCancel(c, r); });
}

// A value typed into a value cell or box, read by shared::ReadValueText (suffixes such as "k", a unit after
// it). `refusal` says why it cannot be taken, empty when it can: a text that does not begin with a number,
// anything but a scale and unit after it, a number beyond the range of a double, and, when `needed`, an empty
// text. An empty text that is not needed reads as 0.
struct TypedValue {
    double value = 0;
    QString refusal;
};
O2KSPCED_EXPORT TypedValue ReadTypedValue(const QString& text, bool needed);
// The note a refused value leaves: the parameter's name, the text in quotes and why.
QString RefusalNote(const QString& name, const QString& text, const QString& why);

// Fills the copy list with `sources`, the first chosen; the panel shows only when there is one.
void FillCopyList(QComboBox& list, QWidget& panel, const QStringList& sources);

}  // namespace oxl::spice
