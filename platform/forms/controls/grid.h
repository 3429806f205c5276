#pragma once
// The parameter grid (O2KGRID): text, edit, number, check, list, combo, button and picker cells, fixed
// heading rows, numbered drop-down and combo lists, and a fixed order of events for every user action.
// Rows and columns count from 0; sizes are in twips. The cells live in plain vectors of the grid's own
// model (no object per cell): a fill of many thousand rows costs one insertion and the texts.
#include <QAbstractTableModel>
#include <QComboBox>
#include <QCursor>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTableView>
#include <QTableWidget>  // QTableWidgetSelectionRange
#include <map>
#include <optional>
#include <set>

#include "oxl_forms_export.h"

namespace oxl::forms {

class O2kGrid;
namespace detail {
class GridModel;
}

class OXL_FORMS_EXPORT O2kGrid : public QTableView {
    Q_OBJECT
public:
    enum class CellKind { Text, Edit, Number, Check, List, Combo, Button, Picker };
    enum class ColumnKind { None, Edit, Check, Combo, List, Option, Separator };

    explicit O2kGrid(QWidget* parent = nullptr);
    ~O2kGrid() override;

    // The table's own members, as a table widget names them.
    int rowCount() const;
    void setRowCount(int n);
    int columnCount() const;
    void setColumnCount(int n);
    int currentRow() const { return currentIndex().row(); }
    int currentColumn() const { return currentIndex().column(); }
    void setCurrentCell(int row, int col);
    void setCurrentCell(int row, int col, QItemSelectionModel::SelectionFlags command);
    void insertRow(int row);
    void removeRow(int row);
    void clearContents();  // every cell's text, tick and look; sizes and kinds stay
    QList<QTableWidgetSelectionRange> selectedRanges() const;
    void setRangeSelected(const QTableWidgetSelectionRange& range, bool select);

    // size and text
    int Rows() const { return rowCount(); }
    void setRows(int n);
    int Cols() const { return columnCount(); }
    void setCols(int n);
    int FixedRows() const { return fixedRows_; }
    void setFixedRows(int n);
    void setFixedCols(int n);
    QString TextMatrix(int row, int col) const;
    void setTextMatrix(int row, int col, const QString& text);
    int Row() const { return currentRow(); }
    void setRow(int row);
    int Col() const { return currentColumn(); }
    void setCol(int col);
    int TopRow() const;
    void setTopRow(int row);
    int ColWidth(int col) const;
    void setColWidth(int col, int twips);
    int RowHeight(int row) const;
    void setRowHeight(int row, int twips);  // 0 hides the row
    void fitColumns(int narrowByTwips = 0);
    void fitColumn(int col);
    // Column `col` takes the width the viewport leaves beside the other columns, never less than minTwips,
    // and keeps it: at every later size of the grid (a hidden grid gets its size only when shown), of its
    // viewport (a scroll bar showing or going) and of the other columns. -1 ends it.
    void setFillColumn(int col, int minTwips);
    // look
    void setColAlignment(int col, int code);  // 0 icon, 1 text, 4 heading, 8 value, 9 hidden
    void setCellAlignment(int row, int col, int code);
    void setCellBold(int row, int col, bool on);
    void setCellForeColor(int row, int col, QRgb colour);
    void setCellBackColor(int row, int col, QRgb colour);
    void setCellPicture(int row, int col, const QImage& picture);
    void SetHeadingRow(int row, bool on);
    void setMergeRow(int row, bool on);
    // Selection colour on the current cell: 0 never, 1 always, 2 while the grid has the focus.
    int RowHighlight() const { return rowHighlight_; }
    void setRowHighlight(int mode);
    // Frame round the current cell: 0 none, else drawn while the grid has the focus.
    int FocusRect() const { return focusRect_; }
    void setFocusRect(int mode);
    Q_INVOKABLE void setUiFont(const QFont& font);
    void setToolTipText(const QString& text);
    // The cell under the mouse pointer (-1 outside the cells).
    int MouseRow() const { return mouseRow_; }
    int MouseCol() const { return mouseCol_; }
    // kinds
    void setCellKind(int row, int col, CellKind kind, bool enabled = true, int list = 0);
    CellKind cellKind(int row, int col) const;
    bool cellEnabled(int row, int col) const;
    void setColumnKind(int col, ColumnKind kind, bool on = true, int list = 0);
    void SetNumberCell(int col, int row, bool on);
    void SetCheckCell(int col, int row, bool on);
    void SetListCell(int col, int row, int list, bool on);
    void SetCheckColumn(int col, bool on);
    void SetListColumn(int col, int list, bool on);
    void SetSeparatorColumn(int col, bool on);
    bool CellChecked(int col, int row) const;
    void setCellChecked(int col, int row, bool on);  // column first
    int OptionRow(int col) const;
    void setOptionRow(int col, int row);
    void ClearCells();                             // forgets every cell kind, check state and list
    void AddRow(const QString& caption, int row);  // caption: column texts separated by tabs
    void RemoveRow(int row);
    // numbered lists (from 1) and combo lists
    void setDropDownLists(int n);
    void setComboLists(int n);
    void ClearList(int list);
    void AddListItem(int list, const QString& text, int position = -1);  // at or past the end: appended
    void setListItems(int list, QStringList items);  // the whole list at once, nothing picked
    int ListItemCount(int list) const;
    QString ListItemText(int list, int position) const;
    int ListIndex(int list) const;
    void setListIndex(int list, int position);  // raises ListItemPick as a user's choice does
    bool ListArmed(int list) const;
    void setListArmed(int list, bool on);
    QComboBox* ComboList(int combo) const;  // the history combo: its text, selection and items
    void ClearCombo(int combo);
    void AddComboItem(int combo, const QString& text, int position = -1);  // at or past the end: appended
    int ComboItemCount(int combo) const;
    QString ComboItemText(int combo, int position) const;
    void setCellCombo(int row, int col, int combo, bool enabled = true);
    // editing
    bool Editable() const { return editable_; }
    void setEditable(bool on) { editable_ = on; }
    bool EditPending() const { return editPending_; }
    void setEditPending(bool on);
    void EndEdit();      // commits the edit in progress
    void EndListPick();  // closes an open list
    void setMouseIcon(const QCursor& cursor) { viewport()->setCursor(cursor); }

    // The open in-cell editor (nullptr when none): a line edit, or a combo box for list and combo cells.
    QWidget* cellEditor() const { return editor_; }
    int editRow() const { return editRow_; }
    // Chooses entry `index` of the open list as a person's pick does.
    void pickFromOpenList(int index);
    QRect cellRect(int row, int col) const { return visualRect(model()->index(row, col)); }
    // Brings a cell into sight below the fixed rows, on the grid's present rows and heights.
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

signals:
    void currentCellChanged(int currentRow, int currentColumn, int previousRow, int previousColumn);
    void CellClick();
    void MouseDown(int Button, int Shift, float X, float Y);
    void MouseMove(int Button, int Shift, float X, float Y);
    void CellKeyPress(int& key, int col, int row);  // key 0 swallows; 13 commits
    void CellLeave(int col, int row);               // a number or edit cell was left
    void EditEnd(int col, int row);                 // the edit of a cell ended (validate)
    // Escape took the edit back: the cell keeps its text, there is nothing to validate.
    void EditCancel(int col, int row);
    void CheckToggled(int col, int row, bool ticked);
    void ListItemPick(int list, int col, int row);
    void ListCellLeave(int list, int col, int row);
    void ListKeyPress(int list, int& key, int col, int row);
    void ButtonPress(int col, int row);
    void OptionChanged(int col, int row);
    void ComboChange(int combo);
    void ComboKeyDown(int combo, int& KeyCode);
    void Scrolled();
    void LostFocus();

protected:
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent*) override;

private:
    struct CellInfo {
        CellKind kind = CellKind::Text;
        bool enabled = true;
        int list = 0;
        QStringList history;
        bool hasHistory = false;
    };
    struct ColInfo {
        ColumnKind kind = ColumnKind::None;
        int list = 0;
    };
    struct ListData {
        QStringList items;
        int index = -1;
        bool armed = false;
    };
    friend class detail::GridModel;
    detail::GridModel* cells() const { return model_; }
    bool isFixed(int row, int col) const;
    int listOf(int row, int col) const;
    int comboOf(int row, int col) const;
    void activateCell(int row, int col, bool byMouse);
    void beginEdit(int row, int col, bool replace);
    void commitEdit();
    void cancelEdit();
    void closeEditor();
    void toggleCheck(int row, int col);
    void leaveListCell();
    // Selects the cells from the current cell to (row, col), clamped to the cells below the fixed rows.
    void extendSelection(int row, int col);
    void shiftRows(int from, int by);
    void mergeCells(int row);  // the spans of a merged row, from its texts and kinds
    void dropCellKind(int row, int col);
    bool handleEditorKey(QKeyEvent* e);
    void updateFixedLook();
    void placeFrozen();  // the fixed rows stay in view over the scrolled ones
    void mouseOnFrozen(QMouseEvent* e, bool press);
    int fixedHeight() const;  // of the fixed rows shown over the top of the cells
    int shownFixedRows() const;
    void fitFillColumn();
    QTableView* frozen_ = nullptr;
    detail::GridModel* model_ = nullptr;

    int fixedRows_ = 1, fixedCols_ = 0;
    int fillCol_ = -1, fillMinTwips_ = 0;
    bool editable_ = true, editPending_ = false;
    int rowHighlight_ = 1, focusRect_ = 1;
    int mouseRow_ = -1, mouseCol_ = -1;
    // The far row of the selection that starts at the current cell; a left press on a cell, held.
    int selEndRow_ = -1;
    bool dragging_ = false;
    std::map<std::pair<int, int>, CellInfo> cells_;
    std::map<int, ColInfo> cols_;
    std::map<int, ListData> lists_;
    std::map<int, QPointer<QComboBox>> combos_;
    std::map<int, int> optionRows_;
    std::set<int> mergedRows_;
    std::map<int, int> colAlign_;
    QPointer<QWidget> editor_;
    int editRow_ = -1, editCol_ = -1;
    CellKind editKind_ = CellKind::Text;
    int editCombo_ = 0;
    bool committing_ = false;
    // the list cell the user is in: left when the current cell moves away
    std::optional<std::tuple<int, int, int>> listCell_;
};

// A frame with an optional caption; windows read and set its width, height and caption only.
class OXL_FORMS_EXPORT O2kPanel : public QFrame {
    Q_OBJECT
    Q_PROPERTY(QString text READ Caption WRITE setCaption)
public:
    explicit O2kPanel(QWidget* parent = nullptr);
    QString Caption() const { return caption_->text(); }
    void setCaption(const QString& caption);
    int Width() const;
    void setWidth(int twips);
    int Height() const;
    void setHeight(int twips);

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    QLabel* caption_;
};

}  // namespace oxl::forms
