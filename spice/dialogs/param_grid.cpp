// The parameter grid of the element parameter dialogs.
#include "spice/dialogs/param_grid.h"

#include <QRegularExpression>
#include <QSignalBlocker>
#include <algorithm>
#include <cmath>

#include "shared/helpers/design_helpers.h"
#include "shared/spicedata/spice_numbers.h"

namespace oxl::spice {

// The column count is set first, since the loop addresses columns by index.
void SetGridColumns(forms::O2kGrid& g, std::initializer_list<GridColumn> columns) {
    g.setCols(static_cast<int>(columns.size()));
    int c = 0;
    for (const GridColumn& col : columns) {
        g.setColWidth(c, col.width);
        if (col.alignment >= 0) g.setColAlignment(c, col.alignment);
        g.setTextMatrix(0, c, col.header);
        ++c;
    }
}

void SetUpParamGrid(forms::O2kGrid& g, const QString& nameHeader, const QString& valueHeader,
                    const QString& unitHeader) {
    g.setFixedRows(1);
    g.setRows(20);
    // At 15 twips to a pixel the columns are 240, 120 and 80 pixels wide.
    SetGridColumns(g, {{3600, nameHeader, 1}, {1800, valueHeader, 8}, {1200, unitHeader, 1}});
}

// A click on the header row or outside the value column changes nothing. On a value cell the row
// and text are stored before the parameter is looked up, so a row without a parameter returns 0
// but still moves clickedRow, while clickedParam keeps its former value.
int ParamGridState::clickedValueCell(const forms::O2kGrid& g) {
    if (g.Row() < 1 || g.Col() != kParamValueCol) return 0;
    clickedRow = g.Row();
    clickedText = g.TextMatrix(clickedRow, kParamValueCol);
    const auto it = rowToParam.find(clickedRow);
    if (it == rowToParam.end()) return 0;
    return clickedParam = it->second;
}

TypedValue ReadTypedValue(const QString& typed, bool needed) {
    // The one reader of typed values: what it accepts is the value stored.
    const shared::ValueReading reading = shared::ReadValueText(typed, needed);
    return {reading.value, reading.refusal};
}

// Name "R" and text "abc" give: R "abc" refused: followed by the reason.
QString RefusalNote(const QString& name, const QString& text, const QString& why) {
    return name + QStringLiteral(" \"") + text + QStringLiteral("\" refused: ") + why;
}

void FillCopyList(QComboBox& list, QWidget& panel, const QStringList& sources) {
    // Holds until the function returns, so neither the refill nor choosing the first entry runs
    // handlers connected to the list's signals.
    const QSignalBlocker block(&list);
    list.clear();
    list.addItems(sources);
    panel.setVisible(!sources.isEmpty());
    if (!sources.isEmpty()) list.setCurrentIndex(0);
}

}  // namespace oxl::spice
