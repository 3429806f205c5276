// The parameter grid of the element parameter dialogs.
#include "spice/dialogs/param_grid.h"

#include <QSignalBlocker>

namespace oxl::spice {

void SetUpParamGrid(forms::O2kGrid& g, const QString& nameHeader, const QString& valueHeader,
                    const QString& unitHeader) {
    g.setCols(3);
    g.setFixedRows(1);
    g.setRows(20);
    g.setColWidth(0, 3600);
    g.setColWidth(1, 1800);
    g.setColWidth(2, 1200);
    g.setColAlignment(0, 1);
    g.setColAlignment(1, 8);
    g.setColAlignment(2, 1);
    g.setTextMatrix(0, 0, nameHeader);
    g.setTextMatrix(0, 1, valueHeader);
    g.setTextMatrix(0, 2, unitHeader);
}

int ParamGridState::clickedValueCell(const forms::O2kGrid& g) {
    if (ignoreClick) {
        ignoreClick = false;
        return 0;
    }
    if (g.Row() < 1 || g.Col() != kParamValueCol) return 0;
    clickedRow = g.Row();
    const auto it = rowToParam.find(clickedRow);
    if (it == rowToParam.end()) return 0;
    return clickedParam = it->second;
}

void FillCopyList(QComboBox& list, QWidget& panel, const QStringList& sources) {
    const QSignalBlocker block(&list);
    list.clear();
    list.addItems(sources);
    panel.setVisible(!sources.isEmpty());
    if (!sources.isEmpty()) list.setCurrentIndex(0);
}

}  // namespace oxl::spice
