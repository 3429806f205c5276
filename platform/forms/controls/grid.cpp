/*
 * A table view over its own cell model, with fixed rows, typed cells and in-place editors.
 * GridModel holds texts, colours and marks; cells_ and cols_ hold what kind a cell is, and the
 * model asks for it while painting. Presses and keys reach activateCell or beginEdit, which open
 * an editor, and commitEdit writes its text back and then tells the handlers. A second view over
 * the top draws the fixed rows and is kept in step by placeFrozen. Rows are to be changed through
 * setRows, AddRow and RemoveRow, which keep the maps keyed by row in line with the model.
 */
#include "platform/forms/controls/grid.h"
#include "platform/forms/controls.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <algorithm>
#include <utility>
#include <vector>

#include "platform/forms/controls/picture_box.h"
#include "platform/forms/geometry.h"
#include "platform/os/keys.h"

namespace oxl::forms {

namespace {

const QColor kFixedBack(0xE0, 0xE0, 0xE0);
constexpr int kEnterKey = 13;

// Any code without a case of its own gives left and vertically centred. That includes -1 and 9,
// the code by which setColAlignment hides a column.
Qt::Alignment alignmentOf(int code) {
    switch (code) {
        case 4:
            return Qt::AlignCenter;
        case 8:
            return Qt::AlignRight | Qt::AlignVCenter;
        default:
            return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

// The grid itself or its open cell editor has the focus.
bool focusWithin(const QWidget* grid) {
    // Null when no widget of the application has the focus, which counts as outside the grid.
    const QWidget* f = QApplication::focusWidget();
    return f && (f == grid || grid->isAncestorOf(f));
}

// Paints the current cell as the grid's highlight and focus-frame settings say: a grid that shows no
// highlight shows the cell's own colours, such as a marked cell's background.
class CellDelegate : public QStyledItemDelegate {
public:
    explicit CellDelegate(O2kGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The states are cleared on a copy, since option is const; the base class then paints from
        // the changed copy.
        QStyleOptionViewItem o(option);
        // Mode 0 drops the highlight, mode 2 drops it while the focus is outside the grid, and
        // other values keep it.
        const int highlight = grid_->RowHighlight();
        if ((o.state & QStyle::State_Selected) &&
            (highlight == 0 || (highlight == 2 && !focusWithin(grid_)))) {
            o.state &= ~QStyle::State_Selected;
            // The view has filled the cell with the selection colour before it asks for the cell.
            const QVariant back = index.data(Qt::BackgroundRole);
            painter->fillRect(option.rect,
                              back.canConvert<QBrush>() ? back.value<QBrush>() : option.palette.base());
        }
        if (grid_->FocusRect() == 0) o.state &= ~QStyle::State_HasFocus;
        QStyledItemDelegate::paint(painter, o, index);
    }

private:
    O2kGrid* grid_;
};

}  // namespace

namespace detail {

// The cells of one grid, row after row. The look that follows from a cell's kind (fixed cells grey, check
// boxes, disabled cells dimmed) is worked out when the view asks, not stored per cell.
class GridModel : public QAbstractTableModel {
public:
    // Flags of one cell, joined by or. HasCheck shows the box and Checked ticks it, so 2 is an
    // empty box and 3 a ticked one. HasFore and HasBack say whether fore and back count, so a
    // colour value of 0 needs no special meaning.
    enum Bits : uint8_t { Checked = 1, HasCheck = 2, Bold = 4, HasFore = 8, HasBack = 16, Option = 32 };
    struct Cell {
        QString text;
        QRgb fore = 0, back = 0;
        uint8_t bits = 0;
        int8_t align = -1;  // an alignment code, -1 none
    };

    explicit GridModel(O2kGrid* grid) : QAbstractTableModel(grid), grid_(grid) {}

    // A valid parent is a cell, and cells have no children here, so the model contract asks for 0
    // rows and columns beneath it.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : rows_;
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : cols_;
    }
    // Cells that cellEnabled reports as disabled are still enabled and selectable for Qt. They can
    // become the current cell; activateCell and keyPressEvent are what keep them from acting.
    // Nothing is flagged as editable or checkable, because the grid opens editors and toggles
    // ticks itself.
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

    QVariant data(const QModelIndex& index, int role) const override {
        // data is const, so this takes the reading overload of cell, and painting a blank cell
        // does not lengthen its column.
        const Cell* c = cell(index.row(), index.column());
        if (!c) return {};
        const int row = index.row(), col = index.column();
        switch (role) {
            case Qt::DisplayRole:
            case Qt::EditRole:
                return c->text;
            case Qt::CheckStateRole:
                if (grid_->isFixed(row, col)) return {};
                // Either source is enough: a cell of kind Check shows an empty box before any bit
                // is set, and setCellChecked gives a box to a cell of another kind.
                if ((c->bits & HasCheck) || grid_->cellKind(row, col) == O2kGrid::CellKind::Check)
                    return (c->bits & Checked) ? Qt::Checked : Qt::Unchecked;
                return {};
            case Qt::BackgroundRole:
                // The fixed grey wins over a colour set for the cell. That colour stays stored and
                // shows once the cell is no longer fixed.
                if (grid_->isFixed(row, col)) return QBrush(kFixedBack);
                if (c->bits & HasBack) return QBrush(QColor::fromRgb(c->back));
                return {};
            case Qt::ForegroundRole:
                // The disabled text colour comes before the cell's own, so a coloured cell looks
                // dimmed too.
                if (!grid_->cellEnabled(row, col))
                    return grid_->palette().brush(QPalette::Disabled, QPalette::Text);
                if (c->bits & HasFore) return QBrush(QColor::fromRgb(c->fore));
                return {};
            case Qt::FontRole:
                if (c->bits & Bold) {
                    QFont f = grid_->font();
                    f.setBold(true);
                    return f;
                }
                return {};
            case Qt::TextAlignmentRole:
                // The cell's own code wins over the column's. As setColAlignment resets the stored
                // cells to -1, whichever of the two was set last is the one seen.
                if (c->align >= 0) return QVariant::fromValue(alignmentOf(c->align));
                if (auto a = grid_->colAlign_.find(col); a != grid_->colAlign_.end())
                    return QVariant::fromValue(alignmentOf(a->second));
                return {};
            case Qt::DecorationRole:
                // The delegate draws a colour given as decoration as a filled square. This mark
                // wins over a picture in the same cell.
                if (c->bits & Option) return QColor(Qt::black);
                if (auto p = pictures_.find({row, col}); p != pictures_.end()) return p->second;
                return {};
            default:
                return {};
        }
    }

    // A cell past the end of its column is blank: reading it costs nothing, setting it stores the column
    // up to that row.
    const Cell* cell(int row, int col) const {
        // Null means outside the table. A blank cell inside it gives the shared blank_, so a
        // caller needs no second test.
        if (row < 0 || col < 0 || row >= rows_ || col >= cols_) return nullptr;
        const std::vector<Cell>& column = columns_[size_t(col)];
        return size_t(row) < column.size() ? &column[size_t(row)] : &blank_;
    }
    Cell* cell(int row, int col) {
        if (row < 0 || col < 0 || row >= rows_ || col >= cols_) return nullptr;
        std::vector<Cell>& column = columns_[size_t(col)];
        // Lengthening the column can move its cells in memory, so a pointer from an earlier call
        // must not be used after this one. Setting row 500 of a column that holds its heading cell
        // alone makes 501 stored cells.
        if (size_t(row) >= column.size()) column.resize(size_t(row) + 1);
        return &column[size_t(row)];
    }
    // A stored cell, or nullptr for a blank one (nothing to clear there).
    Cell* stored(int row, int col) {
        if (row < 0 || col < 0 || row >= rows_ || col >= cols_) return nullptr;
        std::vector<Cell>& column = columns_[size_t(col)];
        return size_t(row) < column.size() ? &column[size_t(row)] : nullptr;
    }
    // There is no range check here: the caller has to compare col with the column count first, as
    // setColAlignment and setColumnKind do.
    std::vector<Cell>& column(int col) { return columns_[size_t(col)]; }

    // A cell's look changed: the view repaints it when it shows it (a hidden grid paints all when shown).
    void changed(int row, int col) {
        if (grid_->isVisible() && grid_->updatesEnabled()) {
            const QModelIndex i = index(row, col);
            emit dataChanged(i, i);
        }
    }
    void changedAll() {
        if (rows_ > 0 && cols_ > 0) emit dataChanged(index(0, 0), index(rows_ - 1, cols_ - 1));
    }

    // New rows cost no storage, since rows_ alone grows and the columns stay as short as they are.
    // When rows go, the columns that reach past n are cut and the pictures there are dropped.
    void setRowCount(int n) {
        n = std::max(0, n);
        if (n > rows_) {
            // The announcement has to come before the change and the end call after it, so that
            // the views see the old count and then the new one. Growing from 2 to 5 rows announces
            // rows 2 to 4.
            beginInsertRows(QModelIndex(), rows_, n - 1);
            rows_ = n;
            endInsertRows();
        } else if (n < rows_) {
            beginRemoveRows(QModelIndex(), n, rows_ - 1);
            for (std::vector<Cell>& column : columns_)
                if (column.size() > size_t(n)) column.resize(size_t(n));
            dropPictures([n](int r, int) { return r >= n; });
            rows_ = n;
            endRemoveRows();
        }
    }
    void setColumnCount(int n) {
        n = std::max(0, n);
        if (n > cols_) {
            beginInsertColumns(QModelIndex(), cols_, n - 1);
            // Each column needs its own vector, so columns_ is brought to n entries together with
            // cols_. The accessors rely on this: they test col against cols_ and then index
            // columns_ directly.
            columns_.resize(size_t(n));
            cols_ = n;
            endInsertColumns();
        } else if (n < cols_) {
            beginRemoveColumns(QModelIndex(), n, cols_ - 1);
            columns_.resize(size_t(n));
            dropPictures([n](int, int c) { return c >= n; });
            cols_ = n;
            endRemoveColumns();
        }
    }
    // A row past the end is appended. A column that stops at or above the new row is left alone,
    // as its cells there are blank before and after. With 10 stored cells, inserting at row 10
    // changes nothing, while inserting at row 3 moves cells 3 to 9 to 4 to 10.
    void insertRowAt(int row) {
        row = std::clamp(row, 0, rows_);
        beginInsertRows(QModelIndex(), row, row);
        for (std::vector<Cell>& column : columns_)
            if (size_t(row) < column.size()) column.insert(column.begin() + row, Cell{});
        ++rows_;
        shiftPictures(row, 1);
        endInsertRows();
    }
    void removeRowAt(int row) {
        if (row < 0 || row >= rows_) return;
        beginRemoveRows(QModelIndex(), row, row);
        for (std::vector<Cell>& column : columns_)
            if (size_t(row) < column.size()) column.erase(column.begin() + row);
        --rows_;
        // The removed row's pictures must go before the shift. Otherwise a picture coming up from
        // the next row would meet the old one at the same key.
        dropPictures([row](int r, int) { return r == row; });
        shiftPictures(row + 1, -1);
        endRemoveRows();
    }
    // The position is not checked here; setCellPicture does that. A null image takes the cell's
    // picture away.
    void setPicture(int row, int col, const QImage& picture) {
        if (picture.isNull())
            pictures_.erase({row, col});
        else
            pictures_[{row, col}] = QIcon(QPixmap::fromImage(picture));
        changed(row, col);
    }
    // Texts, colours, alignments and marks all go, while the row and column counts stay. The kinds
    // of cells and columns are held by the grid and are not touched.
    void clearAll() {
        for (std::vector<Cell>& column : columns_) column.clear();
        pictures_.clear();
        changedAll();
    }
    void clearMarks() {
        // Text, colours, bold and alignment stay. The mask removes 1 + 2 + 32 = 35 and keeps the
        // remaining bits, 255 - 35 = 220; the cast is there because ~ works on an int.
        for (std::vector<Cell>& column : columns_)
            for (Cell& c : column) c.bits &= uint8_t(~(Checked | HasCheck | Option));
        pictures_.clear();
        changedAll();
    }

private:
    // The predicate gets row and column. erase returns the following entry, which keeps the loop
    // valid while it deletes.
    template <class F>
    void dropPictures(F gone) {
        for (auto it = pictures_.begin(); it != pictures_.end();)
            it = gone(it->first.first, it->first.second) ? pictures_.erase(it) : std::next(it);
    }
    // Map keys cannot be changed in place, so the map is built anew. Entries from row from on move
    // by by, and those above keep their place.
    void shiftPictures(int from, int by) {
        std::map<std::pair<int, int>, QIcon> moved;
        for (auto& [key, icon] : pictures_)
            moved[{key.first >= from ? key.first + by : key.first, key.second}] = icon;
        pictures_ = std::move(moved);
    }

    O2kGrid* grid_;
    int rows_ = 0, cols_ = 0;
    // Column by column: a fill writes a few long columns and leaves the others (ticks, lists, separators)
    // at their heading cell.
    std::vector<std::vector<Cell>> columns_;
    const Cell blank_{};
    std::map<std::pair<int, int>, QIcon> pictures_;
};

}  // namespace detail

using Cells = detail::GridModel;

O2kGrid::O2kGrid(QWidget* parent) : QTableView(parent), model_(new detail::GridModel(this)) {
    QTableView::setModel(model_);
    setItemDelegate(new CellDelegate(this));
    // setModel made this selection model, so the connection has to come after it.
    QObject::connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
                     [this](const QModelIndex& now, const QModelIndex& before) {
                         // A move of the current cell also resets the far end of a selection, so
                         // Shift with Up or Down starts from the new cell.
                         selEndRow_ = now.row();
                         emit currentCellChanged(now.row(), now.column(), before.row(), before.column());
                     });
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setTabKeyNavigation(false);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    // The grid starts with 2 rows and 2 columns. The signals that call placeFrozen are connected
    // further down, once the second view exists, and the call at the end lays it out for this
    // state.
    setRowCount(2);
    setColumnCount(2);
    // The fixed rows are shown by a second view over the top of this one, which scrolls beneath it.
    frozen_ = new QTableView(this);
    frozen_->setObjectName(QStringLiteral("FixedRows"));
    // Sharing the model gives both views the same texts and colours. Heights, widths, hidden
    // columns and spans belong to each view, so placeFrozen and mergeCells have to copy them
    // across.
    frozen_->setModel(model());
    frozen_->setFocusPolicy(Qt::NoFocus);
    frozen_->setSelectionMode(QAbstractItemView::NoSelection);
    frozen_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    frozen_->horizontalHeader()->hide();
    frozen_->verticalHeader()->hide();
    frozen_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozen_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozen_->setFrameShape(QFrame::NoFrame);
    frozen_->setMouseTracking(true);
    frozen_->viewport()->setMouseTracking(true);
    // The mouse over the fixed rows would end in the second view; the filter brings it to
    // mouseOnFrozen.
    frozen_->viewport()->installEventFilter(this);
    // Setting the fill column's width comes back to this handler. The test against fillCol_ keeps
    // that from starting another fit.
    QObject::connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int c, int, int w) {
        frozen_->setColumnWidth(c, w);
        if (c != fillCol_) fitFillColumn();
        placeFrozen();
    });
    QObject::connect(verticalHeader(), &QHeaderView::sectionResized, this, [this](int r, int, int h) {
        if (r < fixedRows_) {
            frozen_->setRowHeight(r, h);
            placeFrozen();
        }
    });
    // The fixed rows follow the body sideways. The vertical bar is left unconnected on purpose of
    // the layout: they have to stay at the top while the body scrolls.
    QObject::connect(horizontalScrollBar(), &QScrollBar::valueChanged, frozen_->horizontalScrollBar(),
                     &QScrollBar::setValue);
    QObject::connect(model(), &QAbstractItemModel::rowsInserted, this, [this] { placeFrozen(); });
    QObject::connect(model(), &QAbstractItemModel::rowsRemoved, this, [this] { placeFrozen(); });
    QObject::connect(model(), &QAbstractItemModel::columnsInserted, this, [this] { placeFrozen(); });
    placeFrozen();
}

// Only the fixed rows are seen in the frozen view: it needs their heights, not those of every row.
void O2kGrid::setToolTipText(const QString& text) {
    setPlainToolTip(this, text);
}

// Brings the second view in line with the first and lays it over the top of the viewport, as high
// as the shown fixed rows together: rows of 20 and 22 pixels make it 42 high, and with none shown
// it is hidden. Call it after a change of fixed rows, heights, widths or hidden columns that does
// not already lead here.
void O2kGrid::placeFrozen() {
    if (!frozen_) return;
    int h = 0;
    for (int r = 0; r < fixedRows_ && r < rowCount(); ++r) {
        frozen_->setRowHidden(r, isRowHidden(r));
        frozen_->setRowHeight(r, rowHeight(r));
        if (!isRowHidden(r)) h += rowHeight(r);
    }
    for (int c = 0; c < columnCount(); ++c) {
        frozen_->setColumnWidth(c, columnWidth(c));
        frozen_->setColumnHidden(c, isColumnHidden(c));
    }
    // A row that became fixed after it was merged shows its merged cells there too.
    for (int r : mergedRows_)
        if (r < fixedRows_) mergeCells(r);
    // The second view is a child of the grid, not of the viewport, so the viewport's place within
    // the grid is the right frame for it.
    const QRect vp = viewport()->geometry();
    frozen_->setGeometry(vp.left(), vp.top(), vp.width(), h);
    frozen_->setVisible(h > 0);
    frozen_->horizontalScrollBar()->setValue(horizontalScrollBar()->value());
    frozen_->verticalScrollBar()->setValue(0);
}

// Tells a press or move over the fixed rows as if the grid had received it. The second view starts
// at the viewport's corner, so its coordinates hold for the grid as well. The current cell does
// not move.
void O2kGrid::mouseOnFrozen(QMouseEvent* e, bool press) {
    const int row = frozen_->rowAt(static_cast<int>(e->position().y()));
    const int col = frozen_->columnAt(static_cast<int>(e->position().x()));
    if (!press) {
        mouseRow_ = row;
        mouseCol_ = col;
        emit MouseMove(mouseButtonOf(e->buttons()), os::shiftState(e->modifiers()),
                       static_cast<float>(pixelsToTwips(e->position().x())),
                       static_cast<float>(pixelsToTwips(e->position().y())));
        return;
    }
    // The open edit is written back and the list cell left before MouseDown, so a handler that
    // sorts or reads the table on a heading press finds the typed value in place.
    commitEdit();
    leaveListCell();
    setFocus(Qt::MouseFocusReason);
    emit MouseDown(mouseButtonOf(e->button()), os::shiftState(e->modifiers()),
                   static_cast<float>(pixelsToTwips(e->position().x())),
                   static_cast<float>(pixelsToTwips(e->position().y())));
    if (e->button() == Qt::LeftButton && row >= 0 && col >= 0) emit CellClick();
}

void O2kGrid::resizeEvent(QResizeEvent* e) {
    // Reached by the grid's own resize and by its viewport's, which a scroll bar showing or going makes.
    QTableView::resizeEvent(e);
    // The fill column comes first, as placeFrozen copies the column widths it finds.
    fitFillColumn();
    placeFrozen();
}

O2kGrid::~O2kGrid() {
    committing_ = true;  // no events while the grid goes away
    closeEditor();
    // The view's own destructor runs after this one and deletes the children, the model and the headers:
    // none of them may reach this half-destroyed grid through an event filter or a connection.
    for (QObject* child : findChildren<QObject*>()) child->removeEventFilter(this);
    for (QObject* sender :
         std::initializer_list<QObject*>{model(), selectionModel(), horizontalHeader(), verticalHeader(),
                                         horizontalScrollBar(), verticalScrollBar()})
        if (sender) QObject::disconnect(sender, nullptr, this, nullptr);
    // The second view goes here, while the grid is still whole. The cleared pointer makes the
    // tests of frozen_ elsewhere skip it from now on.
    delete frozen_;
    frozen_ = nullptr;
}

// --- the table's own members --------------------------------------------------------------------------

int O2kGrid::rowCount() const {
    return model_->rowCount();
}

// Changes the model alone. Kinds, option rows and merged rows beyond the new end stay in their
// maps; setRows drops them as well.
void O2kGrid::setRowCount(int n) {
    model_->setRowCount(n);
}

int O2kGrid::columnCount() const {
    return model_->columnCount();
}

void O2kGrid::setColumnCount(int n) {
    model_->setColumnCount(n);
}

void O2kGrid::setCurrentCell(int row, int col) {
    setCurrentIndex(model_->index(row, col));
}

// The command decides what happens to the selection, so with NoUpdate the current cell can move
// while the selected rows stay.
void O2kGrid::setCurrentCell(int row, int col, QItemSelectionModel::SelectionFlags command) {
    selectionModel()->setCurrentIndex(model_->index(row, col), command);
}

// Moves the model's cells and pictures, but not the kinds, option rows and merged rows, which keep
// their old row numbers. AddRow does both.
void O2kGrid::insertRow(int row) {
    model_->insertRowAt(row);
}

void O2kGrid::removeRow(int row) {
    model_->removeRowAt(row);
}

void O2kGrid::clearContents() {
    model_->clearAll();
}

QList<QTableWidgetSelectionRange> O2kGrid::selectedRanges() const {
    QList<QTableWidgetSelectionRange> out;
    for (const QItemSelectionRange& r : selectionModel()->selection())
        out.append(QTableWidgetSelectionRange(r.top(), r.left(), r.bottom(), r.right()));
    return out;
}

void O2kGrid::setRangeSelected(const QTableWidgetSelectionRange& range, bool select) {
    const QItemSelection s(model_->index(range.topRow(), range.leftColumn()),
                           model_->index(range.bottomRow(), range.rightColumn()));
    selectionModel()->select(s, select ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
}

// --- size and text ------------------------------------------------------------------------------------

void O2kGrid::setRows(int n) {
    // The editor may stand on a row that is about to go, so it is closed first, and its text is
    // not taken.
    cancelEdit();
    setRowCount(std::max(0, n));
    for (auto it = cells_.begin(); it != cells_.end();)
        it = it->first.first >= rowCount() ? cells_.erase(it) : std::next(it);
    for (auto it = optionRows_.begin(); it != optionRows_.end();)
        it = it->second >= rowCount() ? optionRows_.erase(it) : std::next(it);
    // lower_bound finds the first merged row at or past the end. With rows 0, 4 and 9 merged and 5
    // rows left, row 9 goes and the others stay.
    mergedRows_.erase(mergedRows_.lower_bound(rowCount()), mergedRows_.end());
    placeFrozen();
}

void O2kGrid::setCols(int n) {
    cancelEdit();
    setColumnCount(std::max(0, n));
    // Entries of single cells in the lost columns are dropped. Kinds and alignments of whole
    // columns are kept in cols_ and colAlign_, and apply again if the column comes back.
    for (auto it = cells_.begin(); it != cells_.end();)
        it = it->first.second >= columnCount() ? cells_.erase(it) : std::next(it);
    placeFrozen();
}

void O2kGrid::setFixedRows(int n) {
    fixedRows_ = std::max(0, n);
    updateFixedLook();
    placeFrozen();
}

void O2kGrid::setFixedCols(int n) {
    fixedCols_ = std::max(0, n);
    updateFixedLook();
}

// There is no range check. The setters keep both counts at 0 or more, so a row or column of -1
// counts as fixed, and activateCell and cellKind treat it as a cell that does nothing.
bool O2kGrid::isFixed(int row, int col) const {
    return row < fixedRows_ || col < fixedCols_;
}

QString O2kGrid::TextMatrix(int row, int col) const {
    // as_const picks the reading overload. The other one would store the column down to this row
    // just to read a blank text.
    const Cells::Cell* c = std::as_const(*model_).cell(row, col);
    return c ? c->text : QString();
}

void O2kGrid::setTextMatrix(int row, int col, const QString& text) {
    // An empty text on a blank cell changes nothing: the column is not stored down to it.
    if (Cells::Cell* c = text.isEmpty() ? model_->stored(row, col) : model_->cell(row, col)) {
        c->text = text;
        model_->changed(row, col);
        // A new text can join or split a run of equal texts, so a merged row works out its spans
        // again.
        if (!mergedRows_.empty() && mergedRows_.count(row)) mergeCells(row);
    }
}

void O2kGrid::setRow(int row) {
    if (row < 0 || row >= rowCount()) return;
    // Without a current cell the column would be -1; column 0 is taken then.
    setCurrentCell(row, std::max(0, Col()));
}

void O2kGrid::setCol(int col) {
    if (col < 0 || col >= columnCount()) return;
    setCurrentCell(std::max(0, Row()), col);
}

int O2kGrid::shownFixedRows() const {
    int n = 0;
    for (int r = 0; r < fixedRows_ && r < rowCount(); ++r)
        if (!isRowHidden(r)) ++n;
    return n;
}

int O2kGrid::fixedHeight() const {
    int h = 0;
    for (int r = 0; r < fixedRows_ && r < rowCount(); ++r)
        if (!isRowHidden(r)) h += rowHeight(r);
    return h;
}

// The first row shown below the fixed rows. The scroll bar counts shown rows only: a hidden row takes no
// step of it.
int O2kGrid::TopRow() const {
    const int value = verticalScrollBar()->value();
    if (!verticalHeader()->sectionsHidden()) return value + fixedRows_;
    // Counts through the shown rows, fixed ones included. With 2 fixed rows, the bar at 3 and row
    // 4 hidden, n starts at 5: rows 0, 1, 2, 3 and 5 use it up, and row 6 is the answer.
    int n = value + shownFixedRows();
    for (int r = 0; r < rowCount(); ++r)
        if (!isRowHidden(r) && n-- == 0) return r;
    return value + fixedRows_;
}

void O2kGrid::setTopRow(int row) {
    // The reverse of TopRow: the bar takes the number of shown rows above the wanted one, less the
    // fixed ones. For row 6 with row 4 hidden and 2 fixed rows, that is 5 - 2 = 3. A row among the
    // fixed ones gives 0, the top.
    int shownAbove = row;
    if (verticalHeader()->sectionsHidden()) {
        shownAbove = 0;
        for (int r = 0; r < row && r < rowCount(); ++r)
            if (!isRowHidden(r)) ++shownAbove;
    }
    updateGeometries();  // the range of rows added or resized just now
    verticalScrollBar()->setValue(std::max(0, shownAbove - shownFixedRows()));
}

void O2kGrid::scrollTo(const QModelIndex& index, ScrollHint hint) {
    // Rows added, hidden or resized just now reach the scroll range only later: scroll on the present ones,
    // or the bar stays where the old range held it.
    updateGeometries();
    QTableView::scrollTo(index, hint);
    if (!index.isValid() || index.row() < fixedRows_ || isRowHidden(index.row())) return;
    // The fixed rows lie over the top of the cells: a row beneath them comes down into sight.
    QScrollBar* bar = verticalScrollBar();
    // The base class does not know of the cover and may leave the row under it. Each step back of
    // the bar lowers the cells by one shown row: with 40 pixels covered, the row at 0 and rows 20
    // high, two steps bring its top to 40. The loop also ends when the bar reaches its minimum.
    const int covered = fixedHeight();
    while (covered > 0 && visualRect(index).top() < covered && bar->value() > bar->minimum())
        bar->setValue(bar->value() - 1);
}

void O2kGrid::setRowHighlight(int mode) {
    rowHighlight_ = mode;
    viewport()->update();
}

void O2kGrid::setFocusRect(int mode) {
    focusRect_ = mode;
    viewport()->update();
}

int O2kGrid::ColWidth(int col) const {
    // The column keeps whole pixels, so a width set in twips may come back slightly different.
    return static_cast<int>(pixelsToTwips(columnWidth(col)));
}

void O2kGrid::setColWidth(int col, int twips) {
    setColumnWidth(col, twipsToPixels(twips));
}

int O2kGrid::RowHeight(int row) const {
    return isRowHidden(row) ? 0 : static_cast<int>(pixelsToTwips(rowHeight(row)));
}

void O2kGrid::setRowHeight(int row, int twips) {
    // Zero or less hides the row, and RowHeight then answers 0. A positive height shows it again.
    if (twips <= 0) {
        setRowHidden(row, true);
        placeFrozen();
        return;
    }
    setRowHidden(row, false);
    // The class name is needed: the plain name would call this method again and take the pixels
    // for twips.
    QTableView::setRowHeight(row, twipsToPixels(twips));
    placeFrozen();
}

void O2kGrid::fitColumns(int narrowByTwips) {
    for (int c = 0; c < columnCount(); ++c) {
        fitColumn(c);
        // The narrowing stops at one pixel. An amount of 0 or less keeps the fitted width.
        if (narrowByTwips > 0) setColumnWidth(c, std::max(1, columnWidth(c) - twipsToPixels(narrowByTwips)));
    }
}

void O2kGrid::fitColumn(int col) {
    resizeColumnToContents(col);
}

void O2kGrid::setFillColumn(int col, int minTwips) {
    fillCol_ = col;
    fillMinTwips_ = minTwips;
    fitFillColumn();
}

// Gives the fill column what the other shown columns leave of the viewport, but at least its
// minimum. With a viewport of 500 pixels and 380 taken, it gets 120; with a minimum of 150 it gets
// 150, and the grid scrolls sideways.
void O2kGrid::fitFillColumn() {
    // A column number outside the grid, such as -1, switches the filling off.
    if (fillCol_ < 0 || fillCol_ >= columnCount() || isColumnHidden(fillCol_)) return;
    int others = 0;
    for (int c = 0; c < columnCount(); ++c)
        if (c != fillCol_ && !isColumnHidden(c)) others += columnWidth(c);
    const int width = std::max(viewport()->width() - others, twipsToPixels(fillMinTwips_));
    if (columnWidth(fillCol_) != width) setColumnWidth(fillCol_, width);
}

// --- look ---------------------------------------------------------------------------------------------

void O2kGrid::setColAlignment(int col, int code) {
    colAlign_[col] = code;
    // Code 9 hides the column, and any other code brings it back. The second view has to be told,
    // hence placeFrozen next.
    setColumnHidden(col, code == 9);
    placeFrozen();
    // The column's alignment holds over the cells' own.
    if (col >= 0 && col < columnCount())
        for (Cells::Cell& c : model_->column(col)) c.align = -1;
    viewport()->update();
}

void O2kGrid::setCellAlignment(int row, int col, int code) {
    if (Cells::Cell* c = model_->cell(row, col)) {
        // Held until the column gets a new alignment, which resets it to -1. The code must fit
        // into a signed byte.
        c->align = static_cast<int8_t>(code);
        model_->changed(row, col);
    }
}

void O2kGrid::setCellBold(int row, int col, bool on) {
    if (Cells::Cell* c = model_->cell(row, col)) {
        c->bits = on ? c->bits | Cells::Bold : c->bits & ~Cells::Bold;
        model_->changed(row, col);
    }
}

void O2kGrid::setCellForeColor(int row, int col, QRgb colour) {
    if (Cells::Cell* c = model_->cell(row, col)) {
        // The alpha byte is filled in, so the stored value is an opaque colour: 0x0000FF is kept
        // as 0xFF0000FF.
        c->fore = colour | 0xFF000000u;
        c->bits |= Cells::HasFore;
        model_->changed(row, col);
    }
}

void O2kGrid::setCellBackColor(int row, int col, QRgb colour) {
    if (Cells::Cell* c = model_->cell(row, col)) {
        c->back = colour | 0xFF000000u;
        c->bits |= Cells::HasBack;
        model_->changed(row, col);
    }
}

void O2kGrid::setCellPicture(int row, int col, const QImage& picture) {
    // Pictures live in a map of their own, so the position is tested with the reading overload and
    // no cell is stored for it.
    if (std::as_const(*model_).cell(row, col)) model_->setPicture(row, col, picture);
}

// Makes a row in the body look like a fixed one, bold on grey, and merges equal texts. Switching
// it off clears the bold and background bits of the whole row, also where setCellBold or
// setCellBackColor had set them.
void O2kGrid::SetHeadingRow(int row, bool on) {
    for (int col = 0; col < columnCount(); ++col)
        if (Cells::Cell* c = model_->cell(row, col)) {
            c->bits = on ? c->bits | Cells::Bold : c->bits & ~Cells::Bold;
            c->back = kFixedBack.rgb();
            c->bits = on ? c->bits | Cells::HasBack : c->bits & ~Cells::HasBack;
            model_->changed(row, col);
        }
    setMergeRow(row, on);
}

void O2kGrid::setMergeRow(int row, bool on) {
    if (row < 0 || row >= rowCount()) return;
    if (on)
        mergedRows_.insert(row);
    else
        mergedRows_.erase(row);
    // Called in both cases: for a row no longer in the set, mergeCells finds no runs and just
    // takes the old spans away.
    mergeCells(row);
}

// A merged row shows each text once, across the cells after it that hold the same text or none. A cell
// with a control of its own (a list cell, the option column's mark) keeps its place, and an empty leading
// cell never hides the text that follows it.
void O2kGrid::mergeCells(int row) {
    const bool on = mergedRows_.count(row) > 0;
    const int cols = columnCount();
    const auto ownPlace = [&](int col) {
        if (auto it = cells_.find({row, col}); it != cells_.end() && it->second.kind == CellKind::List)
            return true;
        auto c = cols_.find(col);
        return c != cols_.end() && c->second.kind == ColumnKind::Option;
    };
    // Texts A, A, empty, B, empty give the runs (0, 3) and (3, 2). With empty, A, A, the first
    // cell stays alone, because A differs from its empty text, and the run is (1, 2).
    std::vector<std::pair<int, int>> runs;  // first column, width
    for (int col = 0; col < cols;) {
        int end = col + 1;
        if (on && !ownPlace(col)) {
            const QString text = TextMatrix(row, col);
            while (end < cols && !ownPlace(end)) {
                const QString next = TextMatrix(row, end);
                if (!next.isEmpty() && next != text) break;
                ++end;
            }
        }
        if (end - col > 1) runs.emplace_back(col, end - col);
        col = end;
    }
    // The old spans are taken off before the new ones are set, as the runs may now start
    // elsewhere. The walk steps by each span's width, so it lands on the first cell of the next
    // one.
    auto apply = [&](QTableView& view) {
        for (int col = 0; col < cols;) {
            const int width = std::max(1, view.columnSpan(row, col));
            if (width > 1) view.setSpan(row, col, 1, 1);
            col += width;
        }
        for (const auto& [col, width] : runs) view.setSpan(row, col, 1, width);
    };
    apply(*this);
    // Spans belong to a view, so a fixed row needs them in the second view too.
    if (frozen_ && row < fixedRows_) apply(*frozen_);
}

void O2kGrid::setUiFont(const QFont& font) {
    QFont f = font;
    // Bold is a mark of single cells, and the model builds their font from this one. A bold base
    // font would leave no difference between them.
    f.setBold(false);
    setFont(f);
    updateFixedLook();
}

// The look of fixed, check and disabled cells is asked for when painted: a repaint shows a change.
void O2kGrid::updateFixedLook() {
    viewport()->update();
    if (frozen_) frozen_->viewport()->update();
}

// --- kinds --------------------------------------------------------------------------------------------

void O2kGrid::setCellKind(int row, int col, CellKind kind, bool enabled, int list) {
    // Creates the entry or reuses the present one. Kind, state and list number are replaced, while
    // a history kept for the cell stays. For kind List the number names a drop-down list, for
    // Combo one of the numbered combos.
    CellInfo& ci = cells_[{row, col}];
    ci.kind = kind;
    ci.enabled = enabled;
    ci.list = list;
    // A cell that is no check box drops its check state.
    if (Cells::Cell* c = model_->stored(row, col)) {
        if (kind != CellKind::Check) c->bits &= ~(Cells::Checked | Cells::HasCheck);
        model_->changed(row, col);
    }
}

// The order of the tests is the rule: fixed cells are plain text, then the cell's own entry
// counts, then its column's kind. Option and separator columns give Text as well; activateCell
// looks the option column up by itself.
O2kGrid::CellKind O2kGrid::cellKind(int row, int col) const {
    if (isFixed(row, col)) return CellKind::Text;
    if (auto it = cells_.find({row, col}); it != cells_.end()) return it->second.kind;
    if (auto c = cols_.find(col); c != cols_.end()) {
        switch (c->second.kind) {
            case ColumnKind::Edit:
                return CellKind::Edit;
            case ColumnKind::Check:
                return CellKind::Check;
            case ColumnKind::Combo:
                return CellKind::Combo;
            case ColumnKind::List:
                return CellKind::List;
            default:
                break;
        }
    }
    return CellKind::Text;
}

bool O2kGrid::cellEnabled(int row, int col) const {
    if (auto it = cells_.find({row, col}); it != cells_.end()) return it->second.enabled;
    return true;
}

// Lists are numbered from 1, so 0 means that the cell has none.
int O2kGrid::listOf(int row, int col) const {
    if (auto it = cells_.find({row, col}); it != cells_.end() && it->second.kind == CellKind::List)
        return it->second.list;
    if (auto c = cols_.find(col); c != cols_.end() && c->second.kind == ColumnKind::List)
        return c->second.list;
    return 0;
}

int O2kGrid::comboOf(int row, int col) const {
    if (auto it = cells_.find({row, col}); it != cells_.end() && it->second.kind == CellKind::Combo)
        return it->second.list;
    if (auto c = cols_.find(col); c != cols_.end() && c->second.kind == ColumnKind::Combo)
        return c->second.list;
    return 0;
}

void O2kGrid::setColumnKind(int col, ColumnKind kind, bool on, int list) {
    if (!on) {
        // The kind is removed when it is the one the column has. Switching off the check kind of
        // column 3 leaves it a list column if that is what it is.
        if (auto it = cols_.find(col); it != cols_.end() && it->second.kind == kind) cols_.erase(it);
    } else {
        cols_[col] = ColInfo{kind, list};
        if (kind == ColumnKind::Separator) setColumnWidth(col, 4);
    }
    // A column that is not a check column now must not show old ticks. Cells with an entry in
    // cells_ are passed over, as they may be check boxes in their own right.
    if ((!on || kind != ColumnKind::Check) && col >= 0 && col < columnCount()) {
        std::vector<Cells::Cell>& column = model_->column(col);
        for (size_t r = 0; r < column.size(); ++r)
            if ((column[r].bits & (Cells::Checked | Cells::HasCheck)) && !cells_.count({int(r), col}))
                column[r].bits &= ~(Cells::Checked | Cells::HasCheck);
    }
    viewport()->update();
}

// A cell that loses its kind shows plain text again, without a check box.
void O2kGrid::dropCellKind(int row, int col) {
    // With the entry gone the column's kind applies again, so in a check column the cell is left
    // with an unticked box.
    cells_.erase({row, col});
    if (Cells::Cell* c = model_->stored(row, col)) {
        c->bits &= ~(Cells::Checked | Cells::HasCheck);
        model_->changed(row, col);
    }
}

// The order is column, row here and in the other methods for check and list cells, while
// setCellKind and dropCellKind take the row first.
void O2kGrid::SetNumberCell(int col, int row, bool on) {
    if (on)
        setCellKind(row, col, CellKind::Number);
    else
        dropCellKind(row, col);
}

void O2kGrid::SetCheckCell(int col, int row, bool on) {
    if (on)
        setCellKind(row, col, CellKind::Check);
    else
        dropCellKind(row, col);
}

void O2kGrid::SetListCell(int col, int row, int list, bool on) {
    if (!on) {
        dropCellKind(row, col);
        return;
    }
    setCellKind(row, col, CellKind::List, true, list);
    // A merged (heading) row over the cell ends before it.
    if (mergedRows_.count(row)) mergeCells(row);
}

void O2kGrid::SetCheckColumn(int col, bool on) {
    setColumnKind(col, ColumnKind::Check, on);
}

void O2kGrid::SetListColumn(int col, int list, bool on) {
    setColumnKind(col, ColumnKind::List, on, list);
}

void O2kGrid::SetSeparatorColumn(int col, bool on) {
    setColumnKind(col, ColumnKind::Separator, on);
}

bool O2kGrid::CellChecked(int col, int row) const {
    const Cells::Cell* c = std::as_const(*model_).cell(row, col);
    return c && (c->bits & Cells::Checked);
}

void O2kGrid::setCellChecked(int col, int row, bool on) {
    if (Cells::Cell* c = model_->cell(row, col)) {
        // HasCheck is set in both cases, so an unticked cell still shows its box. A bold cell with
        // bits 4 becomes 7 when ticked and 6 when not.
        c->bits = (c->bits & ~Cells::Checked) | Cells::HasCheck | (on ? Cells::Checked : 0);
        model_->changed(row, col);
    }
}

int O2kGrid::OptionRow(int col) const {
    auto it = optionRows_.find(col);
    return it == optionRows_.end() ? -1 : it->second;
}

void O2kGrid::setOptionRow(int col, int row) {
    // A column has one mark, so the old one is taken off first. If no row was chosen yet this is
    // -1, for which stored gives null.
    const int old = OptionRow(col);
    if (Cells::Cell* c = model_->stored(old, col)) {
        c->bits &= ~Cells::Option;
        model_->changed(old, col);
    }
    // The row is kept as given. With -1 no cell is found below, and the column is left without a
    // mark.
    optionRows_[col] = row;
    if (Cells::Cell* c = model_->cell(row, col)) {
        c->bits |= Cells::Option;
        model_->changed(row, col);
    }
}

// Takes the grid back to plain cells: kinds, list and combo contents, merges, ticks, option marks
// and pictures go. Texts, colours, bold and column alignments stay. The lists and combos remain
// under their numbers, but empty.
void O2kGrid::ClearCells() {
    cancelEdit();
    // The list cell is forgotten without ListCellLeave, so no handler runs while the rest is being
    // cleared.
    listCell_.reset();
    cells_.clear();
    cols_.clear();
    optionRows_.clear();
    for (auto& [n, l] : lists_) l = ListData{};
    for (auto& [n, c] : combos_)
        if (c) c->clear();
    mergedRows_.clear();
    clearSpans();
    frozen_->clearSpans();
    model_->clearMarks();
}

// Moves the entries of cells, option rows and merged rows along with the model's rows. With from 3
// and by 1, rows 2, 3 and 4 become 2, 4 and 5. For a removal it is called with the row after the
// removed one and -1, once the removed row's own entries are gone, or two entries would end at one
// key.
void O2kGrid::shiftRows(int from, int by) {
    std::map<std::pair<int, int>, CellInfo> moved;
    for (auto& [key, ci] : cells_) moved[{key.first >= from ? key.first + by : key.first, key.second}] = ci;
    cells_ = std::move(moved);
    for (auto& [col, row] : optionRows_)
        if (row >= from) row += by;
    std::set<int> merged;
    for (int row : mergedRows_) merged.insert(row >= from ? row + by : row);
    mergedRows_ = std::move(merged);
}

void O2kGrid::AddRow(const QString& caption, int row) {
    cancelEdit();
    // A negative row inserts at the top, and one past the end appends.
    row = std::clamp(row, 0, rowCount());
    insertRow(row);
    // The maps must be shifted before the texts are set, because setTextMatrix looks the row up in
    // mergedRows_ and would otherwise find the entry of the row pushed down.
    shiftRows(row, 1);
    const QStringList texts = caption.split(QLatin1Char('\t'));
    // Parts beyond the last column are dropped: A, B and C parted by tabs fill two columns with A
    // and B.
    for (int c = 0; c < texts.size() && c < columnCount(); ++c) setTextMatrix(row, c, texts[c]);
}

void O2kGrid::RemoveRow(int row) {
    if (row < 0 || row >= rowCount()) return;
    cancelEdit();
    removeRow(row);
    for (auto it = cells_.begin(); it != cells_.end();)
        it = it->first.first == row ? cells_.erase(it) : std::next(it);
    for (auto it = optionRows_.begin(); it != optionRows_.end();)
        it = it->second == row ? optionRows_.erase(it) : std::next(it);
    mergedRows_.erase(row);
    shiftRows(row + 1, -1);
}

// --- lists --------------------------------------------------------------------------------------------

void O2kGrid::setDropDownLists(int n) {
    // Naming an entry is enough to create it empty, and a list that exists keeps its items. Lists
    // above n are removed next.
    for (int i = 1; i <= n; ++i) lists_[i];
    for (auto it = lists_.begin(); it != lists_.end();) it = it->first > n ? lists_.erase(it) : std::next(it);
}

void O2kGrid::setComboLists(int n) {
    for (int i = 1; i <= n; ++i) {
        if (combos_[i]) continue;
        auto* c = new QComboBox(viewport());
        c->setObjectName(QStringLiteral("ComboList%1").arg(i));
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        // The grid's owner completes from the history on the combo's text event and selects the completed
        // tail; the box's own inline completer would complete once more after it and drop that selection,
        // so that the next key is added to the completed text instead of replacing the tail.
        c->setCompleter(nullptr);
        c->hide();
        c->installEventFilter(this);
        c->lineEdit()->installEventFilter(this);
        // Tells of changes while this combo is the open editor. Filling or clearing a hidden combo
        // stays silent, and so does opening one, since beginEdit sets the text before it sets
        // editor_.
        QObject::connect(c, &QComboBox::editTextChanged, this, [this, i](const QString&) {
            if (editor_ && editCombo_ == i) emit ComboChange(i);
        });
        combos_[i] = c;
    }
    for (auto it = combos_.begin(); it != combos_.end();) {
        if (it->first > n) {
            // An open combo is first taken out of use, so that editor_ does not point to a deleted
            // box. closeEditor keeps a numbered combo alive, which leaves the deletion to the next
            // line.
            if (editor_ == it->second) closeEditor();
            delete it->second;
            it = combos_.erase(it);
        } else {
            ++it;
        }
    }
}

QComboBox* O2kGrid::ComboList(int combo) const {
    auto it = combos_.find(combo);
    return it == combos_.end() ? nullptr : it->second.data();
}

void O2kGrid::setCellCombo(int row, int col, int combo, bool enabled) {
    setCellKind(row, col, CellKind::Combo, enabled, combo);
}

void O2kGrid::ClearCombo(int combo) {
    if (QComboBox* c = ComboList(combo)) c->clear();
}

void O2kGrid::AddComboItem(int combo, const QString& text, int position) {
    QComboBox* c = ComboList(combo);
    if (!c) return;
    // A negative position, or one at or past the end, appends.
    const int at = (position < 0 || position >= c->count()) ? c->count() : position;
    c->insertItem(at, text);
}

int O2kGrid::ComboItemCount(int combo) const {
    const QComboBox* c = ComboList(combo);
    return c ? c->count() : 0;
}

QString O2kGrid::ComboItemText(int combo, int position) const {
    const QComboBox* c = ComboList(combo);
    return c ? c->itemText(position) : QString();
}

void O2kGrid::ClearList(int list) {
    if (auto it = lists_.find(list); it != lists_.end()) it->second = ListData{};
}

void O2kGrid::AddListItem(int list, const QString& text, int position) {
    ListData& l = lists_[list];
    if (position < 0 || position >= l.items.size())
        l.items.append(text);
    else
        l.items.insert(position, text);
}

void O2kGrid::setListItems(int list, QStringList items) {
    // The whole entry is replaced, so the chosen index and the armed flag go back to their
    // defaults too.
    lists_[list] = ListData{std::move(items)};
}

int O2kGrid::ListItemCount(int list) const {
    auto it = lists_.find(list);
    return it == lists_.end() ? 0 : static_cast<int>(it->second.items.size());
}

QString O2kGrid::ListItemText(int list, int position) const {
    auto it = lists_.find(list);
    if (it == lists_.end() || position < 0 || position >= it->second.items.size()) return {};
    return it->second.items[position];
}

int O2kGrid::ListIndex(int list) const {
    auto it = lists_.find(list);
    return it == lists_.end() ? -1 : it->second.index;
}

// A pick made by the program rather than in the open drop-down. The text is written if the current
// cell belongs to this list and the position exists. The signal goes out in any case, with the
// current column and row, so a handler must be ready for a cell of another list or none.
void O2kGrid::setListIndex(int list, int position) {
    ListData& l = lists_[list];
    l.index = position;
    const int row = Row(), col = Col();
    if (row >= 0 && col >= 0 && listOf(row, col) == list && position >= 0 && position < l.items.size())
        setTextMatrix(row, col, l.items[position]);
    emit ListItemPick(list, col, row);
}

bool O2kGrid::ListArmed(int list) const {
    auto it = lists_.find(list);
    return it != lists_.end() && it->second.armed;
}

void O2kGrid::setListArmed(int list, bool on) {
    lists_[list].armed = on;
}

// --- editing ------------------------------------------------------------------------------------------

void O2kGrid::setEditPending(bool on) {
    editPending_ = on;
    if (!on) cancelEdit();  // the dialogs hide the cell editor this way after taking a value over
}

// Does what a press on a cell of this kind does: tick, button, editor or option mark. Fixed cells
// are left out altogether. A disabled cell, or any cell of a grid that is not editable, still
// becomes current but does nothing more.
void O2kGrid::activateCell(int row, int col, bool byMouse) {
    if (row < 0 || col < 0 || isFixed(row, col)) return;
    // The cell becomes current before it acts, so handlers of the signals below can read it from
    // Row and Col.
    if (row != Row() || col != Col()) setCurrentCell(row, col);
    if (!editable_ || !cellEnabled(row, col)) return;
    switch (cellKind(row, col)) {
        case CellKind::Check:
            toggleCheck(row, col);
            break;
        case CellKind::Button:
        case CellKind::Picker:
            emit ButtonPress(col, row);
            break;
        case CellKind::Edit:
        case CellKind::Number:
        case CellKind::Combo:
        case CellKind::List:
            beginEdit(row, col, false);
            break;
        case CellKind::Text:
            // An option column has no cell kind of its own and arrives here as Text. The mark
            // moves for the mouse alone.
            if (auto c = cols_.find(col);
                c != cols_.end() && c->second.kind == ColumnKind::Option && byMouse) {
                setOptionRow(col, row);
                emit OptionChanged(col, row);
            }
            break;
    }
}

void O2kGrid::toggleCheck(int row, int col) {
    const bool ticked = !CellChecked(col, row);
    // The tick is stored before the signal, so a handler that asks CellChecked gets the new state.
    setCellChecked(col, row, ticked);
    emit CheckToggled(col, row, ticked);
}

// Opens the editor that suits the cell's kind over the cell. With replace it starts empty, for a
// typed character that the caller inserts; otherwise it shows the cell's text.
void O2kGrid::beginEdit(int row, int col, bool replace) {
    // A second call for the cell already being edited keeps what has been typed.
    if (editor_ && editRow_ == row && editCol_ == col) return;
    commitEdit();
    // Read after commitEdit, whose handlers may have changed the kind of this cell.
    const CellKind kind = cellKind(row, col);
    editRow_ = row;
    editCol_ = col;
    editKind_ = kind;
    editCombo_ = 0;
    const QRect r = cellRect(row, col);
    if (kind == CellKind::List) {
        const int list = listOf(row, col);
        auto* c = new QComboBox(viewport());
        c->setObjectName(QStringLiteral("ListEditor"));
        c->addItems(lists_[list].items);
        // A text that is not in the list gives -1, and the box opens with nothing chosen.
        c->setCurrentIndex(lists_[list].items.indexOf(TextMatrix(row, col)));
        c->installEventFilter(this);
        QObject::connect(c, &QComboBox::activated, this, [this](int index) { pickFromOpenList(index); });
        // Kept apart from editor_, because the list cell outlives its drop-down: closing the box
        // does not leave the cell, and leaveListCell reports it later.
        listCell_ = std::make_tuple(list, col, row);
        editor_ = c;
    } else if (kind == CellKind::Combo) {
        QComboBox* c = nullptr;
        auto ci = cells_.find({row, col});
        // A cell with a history of its own gets a box made for this edit. The property tells
        // closeEditor to delete it, and editCombo_ stays 0, so ComboKeyDown and ComboChange are
        // not emitted for it.
        if (ci != cells_.end() && ci->second.hasHistory) {
            c = new QComboBox(viewport());
            c->setEditable(true);
            c->setInsertPolicy(QComboBox::NoInsert);
            c->addItems(ci->second.history);
            c->installEventFilter(this);
            c->lineEdit()->installEventFilter(this);
            c->setProperty("oxlOwnEditor", true);
        } else {
            editCombo_ = comboOf(row, col);
            c = ComboList(editCombo_);
        }
        if (!c) {
            // No combo has this number. editor_ is still null, so clearing the position leaves the
            // grid in the state without an edit.
            editRow_ = editCol_ = -1;
            return;
        }
        c->setEditText(replace ? QString() : TextMatrix(row, col));
        c->lineEdit()->selectAll();
        editor_ = c;
    } else {
        auto* e = new QLineEdit(viewport());
        e->setObjectName(QStringLiteral("CellEditor"));
        e->setFrame(false);
        e->setText(replace ? QString() : TextMatrix(row, col));
        e->selectAll();
        e->installEventFilter(this);
        editor_ = e;
    }
    editor_->setGeometry(r);
    editor_->show();
    editor_->setFocus(Qt::MouseFocusReason);
}

static QString editorText(QWidget* editor) {
    if (auto* e = qobject_cast<QLineEdit*>(editor)) return e->text();
    if (auto* c = qobject_cast<QComboBox*>(editor)) return c->currentText();
    return {};
}

void O2kGrid::closeEditor() {
    QWidget* e = editor_;
    // Cleared before anything else: hiding the editor takes its focus, and the handlers for focus
    // and text changes test editor_. Finding none, they do not commit a second time.
    editor_ = nullptr;
    if (!e) return;
    e->removeEventFilter(this);
    e->hide();
    // A numbered combo is shared by the cells that name it and must survive. editKind_ has to hold
    // the kind of the closing edit still, so callers leave it alone.
    const bool shared =
        qobject_cast<QComboBox*>(e) && !e->property("oxlOwnEditor").toBool() && editKind_ == CellKind::Combo;
    // The deletion is put off because this may run inside one of the editor's own events, such as
    // the Return key that ended the edit.
    if (!shared)
        e->deleteLater();
    else
        e->installEventFilter(this);  // the numbered combo stays, hidden, for the next edit
    // The focus returns to the grid if it was in the editor or nowhere. When the user has gone to
    // another field, it stays there.
    if (hasFocus() || !QApplication::focusWidget() || QApplication::focusWidget() == e ||
        e->isAncestorOf(QApplication::focusWidget()))
        setFocus(Qt::OtherFocusReason);
    editCombo_ = 0;
}

void O2kGrid::cancelEdit() {
    if (!editor_) return;
    // While this is set commitEdit returns at once, so closing the box cannot write its text into
    // the cell. No signal is emitted here; Escape emits EditCancel itself.
    committing_ = true;
    closeEditor();
    committing_ = false;
    editRow_ = editCol_ = -1;
}

void O2kGrid::commitEdit() {
    if (!editor_ || committing_) return;
    committing_ = true;
    // Copied because the members are reset below, and the signals at the end still need the cell.
    const int row = editRow_, col = editCol_;
    const CellKind kind = editKind_;
    if (kind == CellKind::List) {  // a list commits by its pick; leaving it is ListCellLeave
        closeEditor();
        committing_ = false;
        editRow_ = editCol_ = -1;
        return;
    }
    const QString text = editorText(editor_);
    closeEditor();
    // The edit is fully over before the signals go out: the text is in the cell and committing_ is
    // off again. A handler can thus read the new value and even open the next editor.
    editRow_ = editCol_ = -1;
    setTextMatrix(row, col, text);
    editPending_ = true;
    committing_ = false;
    emit CellLeave(col, row);
    emit EditEnd(col, row);
}

void O2kGrid::EndEdit() {
    commitEdit();
}

void O2kGrid::EndListPick() {
    if (editor_ && editKind_ == CellKind::List) {
        // Closes the drop-down but leaves listCell_ set, so leaving the cell is still reported
        // afterwards.
        committing_ = true;
        closeEditor();
        committing_ = false;
        editRow_ = editCol_ = -1;
    }
}

void O2kGrid::pickFromOpenList(int index) {
    // The drop-down stays open after a pick; a handler that wants it gone calls EndListPick.
    if (!editor_ || editKind_ != CellKind::List || !listCell_) return;
    const auto [list, col, row] = *listCell_;
    ListData& l = lists_[list];
    if (index < 0 || index >= l.items.size()) return;
    setTextMatrix(row, col, l.items[index]);
    l.index = index;
    // Comes last, when both the cell's text and the list's index already hold the pick.
    emit ListItemPick(list, col, row);
}

void O2kGrid::leaveListCell() {
    if (!listCell_) return;
    const auto [list, col, row] = *listCell_;
    // Reset before the drop-down closes, on copies taken above. Closing moves the focus and can
    // lead back here; the second call then finds no list cell, and ListCellLeave goes out once.
    listCell_.reset();
    EndListPick();
    // The list left last is the one armed: a pick from outside goes there, not into a list left before.
    for (auto& [n, l] : lists_) l.armed = false;
    lists_[list].armed = true;
    emit ListCellLeave(list, col, row);
}

// --- events -------------------------------------------------------------------------------------------

void O2kGrid::mousePressEvent(QMouseEvent* e) {
    // Current cell, selection and editors are handled here, so the base class is not called. The
    // open edit is committed first because its handlers may change the rows, and the cell under
    // the mouse must be looked up after that.
    commitEdit();
    const int row = rowAt(static_cast<int>(e->position().y()));
    const int col = columnAt(static_cast<int>(e->position().x()));
    // The cell under the mouse, also for a press without a move before it (a click on a fixed row leaves
    // the current cell where it was).
    mouseRow_ = row;
    mouseCol_ = col;
    // A press on the list cell itself keeps it; a press anywhere else, including outside the
    // cells, leaves it.
    if (listCell_ && (std::get<1>(*listCell_) != col || std::get<2>(*listCell_) != row)) leaveListCell();
    setFocus(Qt::MouseFocusReason);
    const bool left = e->button() == Qt::LeftButton, onCell = row >= 0 && col >= 0 && !isFixed(row, col);
    // Shift extends the selection from the current cell, which stays; a plain press moves the current cell
    // before the press is told, so a handler reads the pressed cell and a cell it chooses stays current.
    const bool extend =
        left && onCell && (e->modifiers() & Qt::ShiftModifier) && Row() >= fixedRows_ && Col() >= fixedCols_;
    if (extend)
        extendSelection(row, col);
    else if (left && onCell && (row != Row() || col != Col()))
        setCurrentCell(row, col);
    // A drag may start here. It selects nothing until mouseMoveEvent sees the button held.
    dragging_ = left && onCell;
    emit MouseDown(mouseButtonOf(e->button()), os::shiftState(e->modifiers()),
                   static_cast<float>(pixelsToTwips(e->position().x())),
                   static_cast<float>(pixelsToTwips(e->position().y())));
    if (!left || row < 0 || col < 0) return;
    emit CellClick();
    // A press that extends the selection must not tick a box or open an editor.
    if (extend) return;
    // A handler that moved the current cell elsewhere keeps the clicked cell from acting.
    if (!isFixed(row, col) && (row != Row() || col != Col())) return;
    activateCell(row, col, true);
    if (editor_) dragging_ = false;  // the press opened the cell's editor: no rows to select
}

void O2kGrid::mouseMoveEvent(QMouseEvent* e) {
    // Past the last row or column these give -1. A drag then leaves the selection as it is for a
    // missing row, and takes the current column for a missing or fixed column.
    mouseRow_ = rowAt(static_cast<int>(e->position().y()));
    mouseCol_ = columnAt(static_cast<int>(e->position().x()));
    // A drag from the pressed cell selects the rows it crosses; the pressed cell stays current.
    if (dragging_ && (e->buttons() & Qt::LeftButton) && mouseRow_ >= fixedRows_)
        extendSelection(mouseRow_, mouseCol_ >= fixedCols_ ? mouseCol_ : Col());
    emit MouseMove(mouseButtonOf(e->buttons()), os::shiftState(e->modifiers()),
                   static_cast<float>(pixelsToTwips(e->position().x())),
                   static_cast<float>(pixelsToTwips(e->position().y())));
}

void O2kGrid::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) dragging_ = false;
}

// Selects the rectangle between the current cell and the given one, without moving the current
// cell. From (5, 1) to (2, 3) it covers rows 2 to 5 and columns 1 to 3. Targets outside the body
// are pulled to its edge.
void O2kGrid::extendSelection(int row, int col) {
    const int r0 = Row(), c0 = Col();
    if (r0 < 0 || c0 < 0 || rowCount() <= fixedRows_) return;
    row = std::clamp(row, fixedRows_, rowCount() - 1);
    // If every column is fixed, the lower bound would pass the upper one, which std::clamp does
    // not allow. With 3 columns, all fixed, the inner minimum makes both 2. For rows the test
    // above returns early instead.
    col = std::clamp(col, std::min(fixedCols_, columnCount() - 1), columnCount() - 1);
    // Remembered as the moving end, from which the next Shift with Up or Down goes on.
    selEndRow_ = row;
    selectionModel()->select(QItemSelection(model_->index(std::min(r0, row), std::min(c0, col)),
                                            model_->index(std::max(r0, row), std::max(c0, col))),
                             QItemSelectionModel::ClearAndSelect);
    scrollTo(model_->index(row, col));
}

void O2kGrid::mouseDoubleClickEvent(QMouseEvent* e) {
    // The second press of a double click counts as a press like any other, so two quick clicks on
    // a check box toggle it twice.
    mousePressEvent(e);
}

void O2kGrid::keyPressEvent(QKeyEvent* e) {
    const int row = Row(), col = Col();
    const int vk = os::toVirtualKey(*e);
    const int ascii = os::toKeyAscii(*e);
    if (row < 0 || col < 0) {
        QTableView::keyPressEvent(e);
        return;
    }
    const CellKind kind = cellKind(row, col);
    const bool canEdit = editable_ && cellEnabled(row, col) && !isFixed(row, col);
    if (kind == CellKind::List && canEdit) {
        // The handler gets the character, or the key code if the key has none. Setting it to 0
        // swallows the key; otherwise the key goes on to the handling below.
        int key = ascii ? ascii : vk;
        emit ListKeyPress(listOf(row, col), key, col, row);
        if (key == 0) return;
    }
    if (canEdit && (kind == CellKind::Edit || kind == CellKind::Number || kind == CellKind::Combo)) {
        if (vk == os::vk::F2 || vk == os::vk::Return) {
            beginEdit(row, col, false);
            return;
        }
        // Typing starts an edit that replaces the text. Delete carries DEL (127) as its text on X11: it
        // is no character a person types, and must not put one into the cell.
        if (ascii >= 32 && ascii != 127) {
            int key = ascii;
            emit CellKeyPress(key, col, row);
            if (key == 0) return;
            // The character is put in after the editor has opened empty, and it may be one the
            // handler chose instead. If no editor opened, both casts give null and nothing is
            // typed.
            beginEdit(row, col, true);
            if (auto* le = qobject_cast<QLineEdit*>(editor_.data()))
                le->insert(QString(QChar(key)));
            else if (auto* c = qobject_cast<QComboBox*>(editor_.data()))
                c->lineEdit()->insert(QString(QChar(key)));
            return;
        }
    }
    // Shift with Up or Down moves the far end of the selected rows; the current cell stays.
    if ((vk == os::vk::Up || vk == os::vk::Down) && (e->modifiers() & Qt::ShiftModifier) &&
        row >= fixedRows_) {
        // The remembered end may lie outside the rows by now; the current row stands in for it
        // then. From row 5, Shift with Down twice selects to 6 and then to 7.
        const int end = selEndRow_ >= fixedRows_ && selEndRow_ < rowCount() ? selEndRow_ : row;
        extendSelection(end + (vk == os::vk::Up ? -1 : 1), col);
        return;
    }
    if (canEdit && kind == CellKind::Check && vk == os::vk::Space) {
        toggleCheck(row, col);
        return;
    }
    if (canEdit && (kind == CellKind::Button || kind == CellKind::Picker) && vk == os::vk::Space) {
        emit ButtonPress(col, row);
        return;
    }
    // The base class moves the current cell. Whether a list cell was left can be told after that,
    // so the test follows the call.
    QTableView::keyPressEvent(e);
    if (listCell_ && (std::get<1>(*listCell_) != Col() || std::get<2>(*listCell_) != Row())) leaveListCell();
}

// Returns true when the key is used up and the editor must not see it. The position is copied
// first, since ending the edit resets it.
bool O2kGrid::handleEditorKey(QKeyEvent* e) {
    const int row = editRow_, col = editCol_;
    const int vk = os::toVirtualKey(*e);
    if (editKind_ == CellKind::List) {
        int key = os::toKeyAscii(*e);
        if (!key) key = vk;
        emit ListKeyPress(listCell_ ? std::get<0>(*listCell_) : 0, key, col, row);
        return key == 0;
    }
    // A key without a key code of its own (the shifted digit row: * ( ) ! #) still types its character:
    // only a handler that clears a code swallows the key.
    if (editKind_ == CellKind::Combo && editCombo_ && vk != 0) {
        int code = vk;
        emit ComboKeyDown(editCombo_, code);
        if (code == 0) return true;
    }
    if (vk == os::vk::Escape) {
        cancelEdit();
        // The edit is over even though nothing is taken: what a dialog holds back while it runs comes back.
        emit EditCancel(col, row);
        return true;
    }
    if (vk == os::vk::Return) {
        // Return is offered to the handler as 13. If it clears the code, the key is swallowed and
        // the editor stays open.
        int key = kEnterKey;
        emit CellKeyPress(key, col, row);
        if (key == 0) return true;
        commitEdit();
        return true;
    }
    if (vk == os::vk::Tab) {
        // Tab commits and goes one column to the right. In the last column the edit ends and the
        // current cell stays.
        commitEdit();
        if (col + 1 < columnCount()) setCurrentCell(row, col + 1);
        return true;
    }
    const int ascii = os::toKeyAscii(*e);
    // Backspace, 8, is offered to the handler along with the printable characters; Delete goes
    // straight to the editor.
    if ((ascii >= 32 && ascii != 127) || ascii == 8) {
        int key = ascii;
        emit CellKeyPress(key, col, row);
        if (key == 0) return true;
        // With 97 changed to 65, A is inserted here and the typed a is swallowed. An unchanged
        // code falls through, and the editor types it itself.
        if (key != ascii) {  // the handler typed another character
            QLineEdit* le = qobject_cast<QLineEdit*>(editor_.data());
            if (!le)
                if (auto* c = qobject_cast<QComboBox*>(editor_.data())) le = c->lineEdit();
            if (le) le->insert(QString(QChar(key)));
            return true;
        }
    }
    return false;
}

bool O2kGrid::eventFilter(QObject* watched, QEvent* event) {
    if (frozen_ && watched == frozen_->viewport()) {
        const QEvent::Type t = event->type();
        if (t == QEvent::MouseButtonPress || t == QEvent::MouseButtonDblClick) {
            mouseOnFrozen(static_cast<QMouseEvent*>(event), true);
            return true;
        }
        if (t == QEvent::MouseMove) {
            mouseOnFrozen(static_cast<QMouseEvent*>(event), false);
            return true;
        }
        // The release is swallowed like the press it belongs to, while the wheel goes on to the
        // second view.
        if (t == QEvent::MouseButtonRelease || t == QEvent::Wheel) return t == QEvent::MouseButtonRelease;
        return false;
    }
    // Lets through what does not concern the open editor. Numbered combos keep this filter while
    // hidden, and their events must not be taken for those of an edit.
    if (!editor_ || (watched != editor_ && !editor_->isAncestorOf(qobject_cast<QWidget*>(watched))))
        return QTableView::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) return handleEditorKey(static_cast<QKeyEvent*>(event));
    if (event->type() == QEvent::FocusOut) {
        auto* fe = static_cast<QFocusEvent*>(event);
        // Where the focus has gone: null if no widget of the application has it.
        QWidget* now = QApplication::focusWidget();
        // The list's own drop-down is a window of its own: the focus in it is still in the editor.
        bool stillInEditor = false;
        for (QWidget* w = now; w && !stillInEditor; w = w->parentWidget()) stillInEditor = w == editor_;
        // A menu or drop-down that opens over the editor takes the focus for a while, which is not
        // the end of the edit.
        const bool popup = fe->reason() == Qt::PopupFocusReason;
        if (!stillInEditor && !popup) {
            commitEdit();
            // The focus gone from the grid altogether (another window): the list cell is left, as when the
            // grid itself loses the focus.
            if (!now || (now != this && !isAncestorOf(now))) leaveListCell();
        }
    }
    return QTableView::eventFilter(watched, event);
}

void O2kGrid::focusInEvent(QFocusEvent* e) {
    QTableView::focusInEvent(e);
    viewport()->update();  // a highlight shown with the focus only
}

void O2kGrid::focusOutEvent(QFocusEvent* e) {
    QTableView::focusOutEvent(e);
    viewport()->update();
    QWidget* now = QApplication::focusWidget();
    // The focus that moves into the cell editor is still within the grid, so nothing is left or
    // reported.
    if (now && (now == this || isAncestorOf(now))) return;
    if (e->reason() == Qt::PopupFocusReason) return;
    // The list cell is left first, so ListCellLeave reaches the handlers before LostFocus.
    leaveListCell();
    emit LostFocus();
}

void O2kGrid::scrollContentsBy(int dx, int dy) {
    QTableView::scrollContentsBy(dx, dy);
    // The open editor follows its cell when the grid scrolls.
    if (editor_) editor_->setGeometry(cellRect(editRow_, editCol_));
    emit Scrolled();
}

// --- O2kPanel -----------------------------------------------------------------------------------------

O2kPanel::O2kPanel(QWidget* parent) : QFrame(parent), caption_(new QLabel(this)) {
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    // Hidden until setCaption gives it a text, and hidden again by an empty one.
    caption_->hide();
}

void O2kPanel::setCaption(const QString& caption) {
    caption_->setText(caption);
    caption_->setVisible(!caption.isEmpty());
    // The label is in no layout, so it has to be sized to its text here.
    caption_->adjustSize();
}

int O2kPanel::Width() const {
    return static_cast<int>(pixelsToTwips(width()));
}

void O2kPanel::setWidth(int twips) {
    // Width and height are set one at a time, each keeping the other as it is.
    resize(twipsToPixels(twips), height());
}

int O2kPanel::Height() const {
    return static_cast<int>(pixelsToTwips(height()));
}

void O2kPanel::setHeight(int twips) {
    resize(width(), twipsToPixels(twips));
}

void O2kPanel::resizeEvent(QResizeEvent* e) {
    QFrame::resizeEvent(e);
    caption_->move(4, 2);
}

}  // namespace oxl::forms
