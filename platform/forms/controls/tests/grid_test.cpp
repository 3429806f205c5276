// The parameter grid: cell kinds, lists, check boxes, fixed rows and the order of its events.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <functional>

#include "platform/forms/controls/grid.h"
#include "platform/forms/controls/tests/control_input.h"

namespace oxl::forms {
namespace {

// A shown 6 x 3 grid with a heading row, a number column 1, list 1 in cell (2, 1), a check cell, a
// button cell, and every event recorded as text.
class GridTest : public ::testing::Test {
protected:
    void SetUp() override {
        grid.resize(400, 300);
        grid.setRows(6);
        grid.setCols(3);
        grid.setTextMatrix(0, 0, "Options");
        grid.setTextMatrix(0, 1, "Values");
        grid.setDropDownLists(2);
        for (const char* s : {"DEC", "OCT", "LIN"}) grid.AddListItem(1, s);
        grid.SetNumberCell(1, 1, true);
        grid.SetListCell(1, 2, 1, true);
        grid.SetCheckCell(1, 3, true);
        grid.setCellKind(4, 1, O2kGrid::CellKind::Button);
        grid.setCellKind(5, 1, O2kGrid::CellKind::Edit);
        auto rec = [this](QString s) { events << s; };
        QObject::connect(&grid, &O2kGrid::MouseDown,
                         [rec](int b, int, float, float) { rec(QString("MouseDown %1").arg(b)); });
        QObject::connect(&grid, &O2kGrid::CellClick, [rec] { rec("CellClick"); });
        QObject::connect(&grid, &O2kGrid::CellKeyPress, [this, rec](int& key, int c, int r) {
            rec(QString("CellKeyPress %1 %2,%3").arg(key).arg(c).arg(r));
            if (key == swallow) key = 0;
            if (key == 'a') key = 'A';
        });
        QObject::connect(&grid, &O2kGrid::CellLeave,
                         [rec](int c, int r) { rec(QString("CellLeave %1,%2").arg(c).arg(r)); });
        QObject::connect(&grid, &O2kGrid::EditEnd,
                         [rec](int c, int r) { rec(QString("EditEnd %1,%2").arg(c).arg(r)); });
        QObject::connect(&grid, &O2kGrid::EditCancel,
                         [rec](int c, int r) { rec(QString("EditCancel %1,%2").arg(c).arg(r)); });
        QObject::connect(&grid, &O2kGrid::CheckToggled, [rec](int c, int r, bool t) {
            rec(QString("CheckToggled %1,%2 %3").arg(c).arg(r).arg(t));
        });
        QObject::connect(&grid, &O2kGrid::ListItemPick, [this, rec](int l, int c, int r) {
            rec(QString("ListItemPick %1 %2,%3").arg(l).arg(c).arg(r));
            grid.EndListPick();  // as every pick handler does last
        });
        QObject::connect(&grid, &O2kGrid::ListCellLeave, [this, rec](int l, int c, int r) {
            rec(QString("ListCellLeave %1 %2,%3 armed %4").arg(l).arg(c).arg(r).arg(grid.ListArmed(l)));
        });
        QObject::connect(&grid, &O2kGrid::ButtonPress,
                         [rec](int c, int r) { rec(QString("ButtonPress %1,%2").arg(c).arg(r)); });
        grid.show();
        QApplication::processEvents();
    }
    O2kGrid grid;
    QStringList events;
    int swallow = -1;
};

TEST_F(GridTest, EditOfANumberCellFiresItsEventsInOrder) {
    testkit::simulateEdit(grid, 1, 1, "12k");
    EXPECT_EQ(events,
              (QStringList{"MouseDown 1", "CellClick", "CellKeyPress 49 1,1", "CellKeyPress 50 1,1",
                           "CellKeyPress 107 1,1", "CellKeyPress 13 1,1", "CellLeave 1,1", "EditEnd 1,1"}));
    EXPECT_EQ(grid.TextMatrix(1, 1), "12k");
    EXPECT_EQ(grid.cellEditor(), nullptr);
    EXPECT_TRUE(grid.EditPending());
    grid.setEditPending(false);
    EXPECT_FALSE(grid.EditPending());
}

TEST_F(GridTest, KeyHandlersSwallowAndReplaceCharacters) {
    swallow = 'x';
    testkit::simulateEdit(grid, 5, 1, "1x2a");
    EXPECT_EQ(grid.TextMatrix(5, 1), "12A");
}

TEST_F(GridTest, TheDeleteKeyTypesNoCharacterIntoACell) {
    // After an edit ends with Enter the cell stays current without an editor, as a person leaves it.
    testkit::simulateEdit(grid, 5, 1, "74*");
    ASSERT_EQ(grid.cellEditor(), nullptr);
    events.clear();
    // The key as X11 delivers it: with DEL as its text.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, QString(QChar(127)));
    QApplication::sendEvent(&grid, &press);
    EXPECT_EQ(grid.cellEditor(), nullptr);
    EXPECT_EQ(grid.TextMatrix(5, 1), "74*");
    EXPECT_FALSE(events.join(";").contains("CellKeyPress")) << events.join(";").toStdString();
}

TEST_F(GridTest, SwallowedEnterKeepsTheEditOpenUntilTheCellIsLeft) {
    swallow = 13;
    testkit::simulateEdit(grid, 1, 1, "5");
    ASSERT_NE(grid.cellEditor(), nullptr);
    EXPECT_FALSE(events.contains("EditEnd 1,1"));
    events.clear();
    testkit::clickCell(grid, 5, 1);  // clicking elsewhere commits first
    EXPECT_EQ(events.mid(0, 4), (QStringList{"CellLeave 1,1", "EditEnd 1,1", "MouseDown 1", "CellClick"}));
    EXPECT_EQ(grid.TextMatrix(1, 1), "5");
    // Escape drops an edit: nothing is committed or validated, and EditCancel alone says the edit is over
    // (a dialog that held its buttons back while the editor was open would stay stuck without it).
    events.clear();
    QTest::keyClicks(grid.cellEditor(), "zz");
    QTest::keyClick(grid.cellEditor(), Qt::Key_Escape);
    EXPECT_EQ(grid.TextMatrix(5, 1), "");
    EXPECT_EQ(grid.cellEditor(), nullptr);
    EXPECT_EQ(events, (QStringList{"CellKeyPress 122 1,5", "CellKeyPress 122 1,5", "EditCancel 1,5"}));
}

TEST_F(GridTest, ListPickThenLeavingTheCellArmsTheList) {
    testkit::simulateListPick(grid, 2, 1, 2);
    EXPECT_EQ(events, (QStringList{"MouseDown 1", "CellClick", "ListItemPick 1 1,2"}));
    EXPECT_EQ(grid.TextMatrix(2, 1), "LIN");
    EXPECT_EQ(grid.ListIndex(1), 2);
    EXPECT_EQ(grid.cellEditor(), nullptr);  // EndListPick closed it
    EXPECT_FALSE(grid.ListArmed(1));
    events.clear();
    testkit::clickCell(grid, 4, 1);
    EXPECT_EQ(events,
              (QStringList{"ListCellLeave 1 1,2 armed 1", "MouseDown 1", "CellClick", "ButtonPress 1,4"}));
    // From code, a list index raises the pick as a user's choice does, on the current cell.
    grid.setRow(2);
    grid.setCol(1);
    events.clear();
    grid.setListIndex(1, 1);
    EXPECT_EQ(events, QStringList{"ListItemPick 1 1,2"});
    EXPECT_EQ(grid.TextMatrix(2, 1), "OCT");
}

TEST_F(GridTest, CheckCellsToggleUnlessDisabledOrTheGridIsLocked) {
    testkit::simulateCheck(grid, 3, 1);
    testkit::simulateCheck(grid, 3, 1);
    EXPECT_EQ(events, (QStringList{"MouseDown 1", "CellClick", "CheckToggled 1,3 1", "MouseDown 1",
                                   "CellClick", "CheckToggled 1,3 0"}));
    grid.setCellChecked(1, 3, true);
    EXPECT_TRUE(grid.CellChecked(1, 3));
    events.clear();
    grid.setCellKind(3, 1, O2kGrid::CellKind::Check, false);
    testkit::simulateCheck(grid, 3, 1);
    grid.setCellKind(3, 1, O2kGrid::CellKind::Check, true);
    grid.setEditable(false);
    testkit::simulateCheck(grid, 3, 1);
    testkit::clickCell(grid, 1, 1);
    EXPECT_EQ(events, (QStringList{"MouseDown 1", "CellClick", "MouseDown 1", "CellClick", "MouseDown 1",
                                   "CellClick"}));
    EXPECT_TRUE(grid.CellChecked(1, 3));
    EXPECT_EQ(grid.cellEditor(), nullptr);
    // A check column covers the rows below the heading only.
    grid.SetCheckColumn(2, true);
    EXPECT_EQ(grid.cellKind(0, 2), O2kGrid::CellKind::Text);
    EXPECT_EQ(grid.cellKind(4, 2), O2kGrid::CellKind::Check);
}

TEST_F(GridTest, HeadingRowIsFixed) {
    grid.setRow(2);
    testkit::clickCell(grid, 0, 1);
    EXPECT_EQ(events, (QStringList{"MouseDown 1", "CellClick"}));
    EXPECT_EQ(grid.cellEditor(), nullptr);
    EXPECT_EQ(grid.Row(), 2);
}

// A heading row spans its caption over the row, but a list cell in it keeps its own place and picks as in
// any row, whether the list cell came before the heading mark or after it.
TEST_F(GridTest, AHeadingRowKeepsItsListCellAndMergesOnlyTheCellsBeforeIt) {
    for (const char* s : {"No Output", "Waveform"}) grid.AddListItem(2, s);
    grid.SetHeadingRow(2, true);  // its list 1 cell in column 1 was there first
    grid.SetHeadingRow(4, true);
    grid.SetListCell(2, 4, 2, true);  // declared after the heading mark
    grid.SetHeadingRow(5, true);      // no list cell: the caption spans the row
    QApplication::processEvents();
    EXPECT_EQ(grid.columnSpan(2, 0), 1);
    EXPECT_EQ(grid.columnSpan(4, 0), 2);
    EXPECT_EQ(grid.columnSpan(5, 0), 3);
    const struct {
        int row, col, index, list;
        const char* shown;
    } picks[] = {{2, 1, 2, 1, "LIN"}, {4, 2, 1, 2, "Waveform"}};
    for (const auto& p : picks) {
        events.clear();
        testkit::simulateListPick(grid, p.row, p.col, p.index);
        EXPECT_TRUE(events.contains(QString("ListItemPick %1 %2,%3").arg(p.list).arg(p.col).arg(p.row)))
            << events.join(";").toStdString();
        EXPECT_EQ(grid.TextMatrix(p.row, p.col), p.shown);
    }
    grid.SetHeadingRow(4, false);
    EXPECT_EQ(grid.columnSpan(4, 0), 1);
}

// Dark pixels in a picture of the grid: the ink of a text or a mark.
int inkIn(const QImage& picture) {
    int ink = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) ink += qGray(picture.pixel(x, y)) < 100 ? 1 : 0;
    return ink;
}

// A merged row shows each text once across the cells that repeat it, wherever in the row the text stands:
// an empty first cell does not hide it, and the option column's mark keeps its own cell. Texts set after
// the row was merged merge as well.
TEST(GridMergedRow, TheMergedTextIsDrawnAndTheOptionMarkKeepsItsCell) {
    O2kGrid grid;
    grid.resize(600, 300);
    grid.setRows(5);
    grid.setCols(5);
    grid.setColumnKind(4, O2kGrid::ColumnKind::Option);
    const QString none = QStringLiteral("No default Board.");
    for (int c = 1; c <= 3; ++c) grid.setTextMatrix(3, c, none);
    grid.setMergeRow(3, true);
    grid.setOptionRow(4, 3);
    grid.setMergeRow(2, true);  // merged first, filled after
    grid.setTextMatrix(2, 0, QStringLiteral("Caption"));
    grid.setTextMatrix(2, 2, QStringLiteral("Other"));
    grid.show();
    QApplication::processEvents();
    const struct {
        int row, col, span;
    } spans[] = {{3, 0, 1}, {3, 1, 3}, {3, 4, 1}, {2, 0, 2}, {2, 2, 2}, {2, 4, 1}};
    for (const auto& s : spans) EXPECT_EQ(grid.columnSpan(s.row, s.col), s.span) << s.row << "," << s.col;
    const auto picture = [&](int row, int col) {
        return grid.viewport()->grab(grid.cellRect(row, col)).toImage().convertToFormat(QImage::Format_RGB32);
    };
    // The merged cell stands over columns 1 to 3 and shows the text; column 4 shows the mark.
    EXPECT_NEAR(grid.cellRect(3, 1).width(), grid.columnWidth(1) + grid.columnWidth(2) + grid.columnWidth(3),
                1);  // less the grid line
    EXPECT_EQ(grid.indexAt(grid.cellRect(3, 2).center()), grid.model()->index(3, 1));
    EXPECT_GT(inkIn(picture(3, 1)), 10);
    EXPECT_EQ(grid.indexAt(grid.cellRect(3, 4).center()), grid.model()->index(3, 4));
    EXPECT_GT(inkIn(picture(3, 4)), 10);
    EXPECT_EQ(inkIn(picture(1, 1)), 0);  // a blank cell has none
    // A merged row made fixed shows its merged cells over the scrolled rows as well.
    grid.setFixedRows(3);
    const QTableView* fixedRows = grid.findChild<QTableView*>(QStringLiteral("FixedRows"));
    ASSERT_NE(fixedRows, nullptr);
    EXPECT_EQ(fixedRows->columnSpan(2, 0), 2);
    EXPECT_EQ(fixedRows->columnSpan(2, 2), 2);
    grid.setFixedRows(1);
    // Unmerged, the row shows its cells one by one again.
    grid.setMergeRow(3, false);
    EXPECT_EQ(grid.columnSpan(3, 1), 1);
}

TEST_F(GridTest, HeadingStaysInViewWhenTheRowsScroll) {
    grid.setRows(40);
    grid.resize(300, 150);
    QApplication::processEvents();
    grid.setTopRow(10);
    EXPECT_EQ(grid.TopRow(), 10);
    auto* fixed = grid.findChild<QTableView*>("FixedRows");
    ASSERT_NE(fixed, nullptr);
    EXPECT_TRUE(fixed->isVisible());
    EXPECT_EQ(fixed->rowAt(2), 0);  // the heading row, not a scrolled one
    EXPECT_EQ(fixed->height(), grid.rowHeight(0));
    EXPECT_EQ(grid.rowAt(fixed->height() + 1), 10);  // the first row below it is the top row
    // A click on the heading raises the mouse events only.
    QTest::mouseClick(fixed->viewport(), Qt::LeftButton, {}, QPoint(20, 3));
    EXPECT_EQ(events, (QStringList{"MouseDown 1", "CellClick"}));
    grid.setFixedRows(0);
    EXPECT_FALSE(fixed->isVisible());
    EXPECT_EQ(grid.TopRow(), 9);  // the row that lay beneath the heading shows now
}

TEST_F(GridTest, ListItemsGoToTheirPositionAndRowsMoveTheirKinds) {
    grid.AddListItem(2, "b");
    grid.AddListItem(2, "a", 0);
    grid.AddListItem(2, "c", 7);  // past the end: appended
    EXPECT_EQ(grid.ListItemCount(2), 3);
    EXPECT_EQ(grid.ListItemText(2, 0), "a");
    EXPECT_EQ(grid.ListItemText(2, 2), "c");
    EXPECT_EQ(grid.ListItemText(2, 3), "");

    grid.AddRow("Step\t1u", 2);
    EXPECT_EQ(grid.Rows(), 7);
    EXPECT_EQ(grid.TextMatrix(2, 0), "Step");
    EXPECT_EQ(grid.TextMatrix(2, 1), "1u");
    EXPECT_EQ(grid.cellKind(2, 1), O2kGrid::CellKind::Text);
    EXPECT_EQ(grid.cellKind(3, 1), O2kGrid::CellKind::List);
    EXPECT_EQ(grid.cellKind(4, 1), O2kGrid::CellKind::Check);
    grid.RemoveRow(2);
    EXPECT_EQ(grid.cellKind(2, 1), O2kGrid::CellKind::List);
    EXPECT_EQ(grid.cellKind(1, 1), O2kGrid::CellKind::Number);
    grid.ClearCells();
    EXPECT_EQ(grid.cellKind(2, 1), O2kGrid::CellKind::Text);
    EXPECT_EQ(grid.ListItemCount(1), 0);
    EXPECT_EQ(grid.TextMatrix(0, 0), "Options");  // texts stay
}

TEST_F(GridTest, SizesInTwipsAndHiddenRows) {
    grid.setColWidth(1, 1500);
    EXPECT_EQ(grid.ColWidth(1), 1500);
    grid.setRowHeight(2, 0);
    EXPECT_EQ(grid.RowHeight(2), 0);
    grid.setRowHeight(2, 300);
    EXPECT_EQ(grid.RowHeight(2), 300);
}

TEST_F(GridTest, TheCellUnderTheMouseAndHistoryCombos) {
    const QRect r = grid.cellRect(2, 0);
    QTest::mouseMove(grid.viewport(), r.center());
    EXPECT_EQ(grid.MouseRow(), 2);
    EXPECT_EQ(grid.MouseCol(), 0);
    grid.setToolTipText(grid.TextMatrix(grid.MouseRow(), grid.MouseCol()));

    grid.setComboLists(1);
    grid.AddComboItem(1, "R2");
    grid.AddComboItem(1, "R1", 0);
    grid.AddListItem(1, "not in the combo");  // drop-down list 1 is another list
    EXPECT_EQ(grid.ComboItemText(1, 0), "R1");
    grid.setCellCombo(5, 2, 1);
    QStringList combos;
    QObject::connect(&grid, &O2kGrid::ComboChange, [&](int c) { combos << QString::number(c); });
    testkit::simulateEdit(grid, 5, 2, "R7");
    EXPECT_EQ(grid.TextMatrix(5, 2), "R7");
    EXPECT_FALSE(combos.isEmpty());
    EXPECT_EQ(grid.ComboItemCount(1), 2);  // the history stays for the next edit
    EXPECT_TRUE(events.contains("EditEnd 2,5"));
}

TEST_F(GridTest, OnlyTheListLeftLastStaysArmed) {
    grid.AddListItem(2, "x");
    grid.SetListCell(2, 2, 2, true);
    testkit::clickCell(grid, 2, 1);  // list 1 open
    testkit::clickCell(grid, 2, 2);  // left for list 2: list 1 armed
    EXPECT_TRUE(grid.ListArmed(1));
    EXPECT_FALSE(grid.ListArmed(2));
    testkit::clickCell(grid, 5, 0);  // list 2 left: it alone is armed now
    EXPECT_FALSE(grid.ListArmed(1));
    EXPECT_TRUE(grid.ListArmed(2));
    EXPECT_TRUE(events.contains("ListCellLeave 2 2,2 armed 1"));
}

TEST_F(GridTest, AClickHandlerThatMovesTheCurrentCellKeepsTheClickedCellFromActing) {
    QObject::connect(&grid, &O2kGrid::CellClick, &grid, [this] {
        if (grid.Row() == 3) grid.setCurrentCell(5, 0);
    });
    testkit::clickCell(grid, 3, 1);  // the check cell
    EXPECT_FALSE(grid.CellChecked(1, 3));
    EXPECT_FALSE(events.join(";").contains("CheckToggled"));
    EXPECT_EQ(grid.Row(), 5);
    EXPECT_EQ(grid.Col(), 0);
    testkit::clickCell(grid, 1, 1);  // unmoved: the number cell opens its editor
    EXPECT_NE(grid.cellEditor(), nullptr);
}

// A press makes the pressed cell current before the press is told: a press handler reads the pressed cell,
// and a cell it chooses instead stays current, so what the user types next goes there. The handler used to
// run first and the grid then moved over its choice, so the typed value went into the pressed label cell.
TEST_F(GridTest, APressHandlerReadsThePressedCellAndTheCellItChoosesStaysCurrent) {
    QStringList seen;
    bool toValue = false;
    QObject::connect(&grid, &O2kGrid::MouseDown, &grid, [&](int, int, float, float) {
        seen << QString("%1,%2").arg(grid.Row()).arg(grid.Col());
        if (toValue) grid.setCol(1);  // edits always go to the value column
    });
    testkit::clickCell(grid, 3, 0);
    testkit::clickCell(grid, 4, 2);
    EXPECT_EQ(seen, (QStringList{"3,0", "4,2"}));
    toValue = true;
    testkit::clickCell(grid, 5, 0);  // the label beside edit cell (5, 1)
    EXPECT_EQ(grid.Row(), 5);
    EXPECT_EQ(grid.Col(), 1);
    EXPECT_EQ(grid.cellEditor(), nullptr) << "the label cell pressed acts on nothing";
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, Qt::Key_4);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(grid.TextMatrix(5, 1), "42");
    EXPECT_EQ(grid.TextMatrix(5, 0), "");
}

// Rows are selected as a person selects them: a drag with the button held, Shift with a click, or Shift
// with Up and Down, each from the current cell, which stays where the selection began. The grid used to
// keep one cell selected whatever the user did, so "the selected rows" were always one row.
TEST_F(GridTest, ADragAShiftClickAndShiftArrowsSelectTheRowsFromTheCurrentCell) {
    const auto drag = [this](int fromRow, int toRow) {
        QWidget* port = grid.viewport();
        const QPoint from = grid.cellRect(fromRow, 0).center(), to = grid.cellRect(toRow, 0).center();
        QTest::mousePress(port, Qt::LeftButton, {}, from);
        const int step = from.y() < to.y() ? 3 : -3;
        for (int y = from.y(); step > 0 ? y <= to.y() : y >= to.y(); y += step) {
            QMouseEvent move(QEvent::MouseMove, QPointF(to.x(), y), port->mapToGlobal(QPointF(to.x(), y)),
                             Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(port, &move);
        }
        QTest::mouseRelease(port, Qt::LeftButton, {}, to);
    };
    const auto shiftClick = [this](int fromRow, int toRow) {
        testkit::clickCell(grid, fromRow, 0);
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::ShiftModifier,
                          grid.cellRect(toRow, 0).center());
    };
    const auto shiftArrows = [this](int fromRow, int toRow) {
        testkit::clickCell(grid, fromRow, 0);
        for (int r = fromRow; r != toRow; r += toRow > fromRow ? 1 : -1)
            QTest::keyClick(QApplication::focusWidget(), toRow > fromRow ? Qt::Key_Down : Qt::Key_Up,
                            Qt::ShiftModifier);
    };
    const struct {
        const char* how;
        std::function<void(int, int)> act;
        int from, to;
    } cases[] = {{"drag up", drag, 5, 2},
                 {"drag down", drag, 1, 4},
                 {"drag on one row", drag, 3, 3},
                 {"shift click up", shiftClick, 5, 1},
                 {"shift click down", shiftClick, 2, 4},
                 {"shift up", shiftArrows, 5, 3},
                 {"shift down", shiftArrows, 1, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        c.act(c.from, c.to);
        EXPECT_EQ(grid.Row(), c.from);
        const QList<QTableWidgetSelectionRange> ranges = grid.selectedRanges();
        ASSERT_EQ(ranges.size(), 1);
        EXPECT_EQ(ranges[0].topRow(), std::min(c.from, c.to));
        EXPECT_EQ(ranges[0].bottomRow(), std::max(c.from, c.to));
    }
    // Shift+Up stops below the heading row; a plain click selects its own cell only again.
    testkit::clickCell(grid, 2, 0);
    for (int i = 0; i < 4; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(grid.Row(), 2);
    ASSERT_EQ(grid.selectedRanges().size(), 1);
    EXPECT_EQ(grid.selectedRanges()[0].topRow(), 1);
    testkit::clickCell(grid, 4, 0);
    ASSERT_EQ(grid.selectedRanges().size(), 1);
    EXPECT_EQ(grid.selectedRanges()[0].topRow(), 4);
    EXPECT_EQ(grid.selectedRanges()[0].bottomRow(), 4);
}

TEST_F(GridTest, CellStateFollowsRowsAndColumnsAsTheyChange) {
    grid.setCellChecked(1, 3, true);
    grid.setCellBackColor(4, 2, qRgb(1, 2, 3));
    grid.setTextMatrix(4, 2, "b");
    grid.setTextMatrix(3, 1, "a");
    // A row put in above moves every cell below it, with its state and look.
    grid.AddRow("new", 1);
    EXPECT_TRUE(grid.CellChecked(1, 4));
    EXPECT_FALSE(grid.CellChecked(1, 3));
    EXPECT_EQ(grid.TextMatrix(4, 1), "a");
    EXPECT_EQ(grid.TextMatrix(5, 2), "b");
    EXPECT_EQ(grid.model()->index(5, 2).data(Qt::BackgroundRole).value<QBrush>().color().rgb(),
              qRgb(1, 2, 3));
    EXPECT_EQ(grid.model()->index(4, 1).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    // More columns keep the texts; fewer drop those beyond; the heading row shows grey without a box.
    grid.setCols(5);
    EXPECT_EQ(grid.TextMatrix(5, 2), "b");
    EXPECT_EQ(grid.TextMatrix(0, 1), "Values");
    grid.setTextMatrix(2, 4, "far");
    grid.setCols(3);
    grid.setCols(5);
    EXPECT_EQ(grid.TextMatrix(2, 4), "");
    EXPECT_FALSE(grid.model()->index(0, 1).data(Qt::CheckStateRole).isValid());
    EXPECT_TRUE(grid.model()->index(0, 1).data(Qt::BackgroundRole).isValid());
    // A cell that stops being a check box loses its tick; ClearCells drops every tick, not the texts.
    grid.SetCheckCell(1, 4, false);
    EXPECT_FALSE(grid.CellChecked(1, 4));
    grid.setCellChecked(2, 2, true);
    grid.ClearCells();
    EXPECT_FALSE(grid.CellChecked(2, 2));
    EXPECT_EQ(grid.TextMatrix(5, 2), "b");
    // Fewer rows drop the cells below; the rows that come back are empty.
    grid.setRows(2);
    grid.setRows(7);
    EXPECT_EQ(grid.TextMatrix(5, 2), "");
    EXPECT_EQ(grid.TextMatrix(1, 0), "new");
}

// A column holds only the cells written down to its last one: those below read blank and every row
// change and column kind still reaches the cells it holds.
TEST_F(GridTest, ColumnsWrittenOnlyAtTheTopReadBlankBelowAndFollowRowChanges) {
    grid.setTextMatrix(1, 2, "top");
    EXPECT_EQ(grid.TextMatrix(5, 2), "");
    EXPECT_FALSE(grid.CellChecked(2, 5));
    EXPECT_EQ(grid.model()->index(5, 2).data().toString(), "");
    EXPECT_FALSE(grid.model()->index(5, 2).data(Qt::CheckStateRole).isValid());
    grid.setCellChecked(2, 5, true);
    grid.setCellChecked(2, 4, false);  // a shown, empty box
    EXPECT_EQ(grid.model()->index(4, 2).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    grid.RemoveRow(1);
    EXPECT_EQ(grid.TextMatrix(1, 2), "");
    EXPECT_TRUE(grid.CellChecked(2, 4));
    grid.AddRow("x\ty\tz", 5);  // below every stored cell
    EXPECT_EQ(grid.TextMatrix(5, 2), "z");
    EXPECT_TRUE(grid.CellChecked(2, 4));
    grid.AddRow("above", 0);
    EXPECT_TRUE(grid.CellChecked(2, 5));
    EXPECT_EQ(grid.TextMatrix(6, 2), "z");
    // A list column drops the ticks of cells that are no check boxes of their own.
    grid.SetListColumn(2, 2, true);
    EXPECT_FALSE(grid.CellChecked(2, 5));
    grid.setListItems(2, {QString(), "N1", "N2"});
    EXPECT_EQ(grid.ListItemCount(2), 3);
    EXPECT_EQ(grid.ListItemText(2, 2), "N2");
    EXPECT_EQ(grid.ListIndex(2), -1);
    grid.clearContents();
    EXPECT_EQ(grid.TextMatrix(6, 2), "");
    EXPECT_EQ(grid.TextMatrix(1, 0), "");
    grid.setTextMatrix(6, 1, "again");
    EXPECT_EQ(grid.TextMatrix(6, 1), "again");
}

TEST(GridFill, AHiddenGridTakesManyRowsAndShowsThemWhenShown) {
    O2kGrid grid;
    grid.resize(300, 200);
    grid.setVisible(false);
    grid.setCols(3);
    grid.setRows(20001);
    grid.SetCheckColumn(0, true);
    for (int r = 1; r < grid.Rows(); ++r) grid.setTextMatrix(r, 1, QString::number(r));
    grid.setCellChecked(0, 20000, true);
    grid.show();
    QApplication::processEvents();
    grid.setTopRow(19990);
    grid.viewport()->repaint();
    EXPECT_EQ(grid.TextMatrix(20000, 1), "20000");
    EXPECT_EQ(grid.model()->index(20000, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(grid.model()->index(19999, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(grid.model()->index(19999, 1).data().toString(), "19999");
}

// A grid beside a text box that can take the focus from it. Cell (2, 1) carries the pale yellow of a
// switched-off cell and is the current cell.
class GridHighlightTest : public ::testing::Test {
protected:
    static constexpr QRgb kMarked = 0xFFFFFFEF;
    void SetUp() override {
        grid = new O2kGrid(&host);
        grid->setGeometry(0, 0, 300, 200);
        other = new QLineEdit(&host);
        other->setGeometry(0, 210, 100, 24);
        grid->setRows(6);
        grid->setCellBackColor(2, 1, kMarked);
        host.resize(300, 240);
        host.show();
        host.activateWindow();
        QApplication::setActiveWindow(&host);
        grid->setFocus();
        grid->setCurrentCell(2, 1);
        QApplication::processEvents();
    }
    QImage cellImage(int row, int col) {
        return grid->viewport()
            ->grab(grid->cellRect(row, col))
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }
    QRgb cellColour(int row, int col) {
        const QImage img = cellImage(row, col);
        return img.pixel(img.width() * 3 / 4, img.height() / 2) | 0xFF000000u;
    }
    QWidget host;
    O2kGrid* grid = nullptr;
    QLineEdit* other = nullptr;
};

TEST_F(GridHighlightTest, TheCurrentCellShowsTheSelectionColourOnlyAsTheHighlightSettingSays) {
    const QRgb selection = grid->palette().color(QPalette::Active, QPalette::Highlight).rgb();
    const QRgb plain = grid->palette().color(QPalette::Active, QPalette::Base).rgb();
    ASSERT_NE(selection, kMarked);
    ASSERT_NE(selection, plain);
    EXPECT_EQ(grid->RowHighlight(), 1);  // a grid highlights unless told otherwise
    grid->setFocusRect(0);               // the style's focus frame tints the cell
    struct Case {
        int highlight;
        bool gridFocused;
        int row, col;  // (2, 1) is marked, (3, 0) has no colour of its own
        QRgb shown;
    };
    for (const Case& c :
         {Case{0, true, 2, 1, kMarked}, Case{0, true, 3, 0, plain}, Case{0, false, 2, 1, kMarked},
          Case{1, true, 2, 1, selection}, Case{1, false, 3, 0, selection}, Case{2, true, 2, 1, selection},
          Case{2, false, 2, 1, kMarked}, Case{2, false, 3, 0, plain}}) {
        SCOPED_TRACE(QString("highlight %1, grid focused %2, cell %3,%4")
                         .arg(c.highlight)
                         .arg(c.gridFocused)
                         .arg(c.row)
                         .arg(c.col)
                         .toStdString());
        grid->setRowHighlight(c.highlight);
        grid->setCurrentCell(c.row, c.col);
        (c.gridFocused ? static_cast<QWidget*>(grid) : other)->setFocus();
        QApplication::processEvents();
        ASSERT_EQ(grid->hasFocus(), c.gridFocused);
        EXPECT_EQ(cellColour(c.row, c.col), c.shown);
    }
}

TEST_F(GridHighlightTest, WithoutHighlightAndFocusFrameTheCurrentCellLooksAsAnyOther) {
    grid->setRowHighlight(0);
    grid->setFocusRect(0);
    QApplication::processEvents();
    const QImage current = cellImage(2, 1);
    grid->setCurrentCell(4, 1);
    QApplication::processEvents();
    ASSERT_TRUE(grid->hasFocus());
    EXPECT_EQ(cellImage(2, 1), current);
}

// The current row must come into sight below the heading, and the scroll bar must name the row shown
// at the top, whatever moved it: code right after the rows changed, keys, or rows hidden above.
TEST(GridScroll, TheCurrentRowComesIntoSightBelowTheHeading) {
    struct Case {
        const char* name;
        int fixedRows;
        std::vector<int> hidden;
        std::function<void(O2kGrid&)> move;
    };
    auto keys = [](Qt::Key key, int n) {
        return [key, n](O2kGrid& g) {
            for (int i = 0; i < n; ++i) QTest::keyClick(&g, key);
        };
    };
    const std::vector<Case> cases{
        {"rows added, then a row set by code",
         0,
         {},
         [](O2kGrid& g) {
             g.setRows(0);
             g.setRows(30);
             g.setRow(25);
         }},
        {"rows rebuilt while hidden, then a row set by code",
         1,
         {},
         [](O2kGrid& g) {
             g.setVisible(false);
             g.setRows(0);
             g.setRows(30);
             g.setVisible(true);
             g.setRow(20);
         }},
        {"rows hidden, then a row set by code",
         0,
         {3, 4, 5},
         [](O2kGrid& g) {
             g.setRow(5);  // a hidden row: Qt keeps it where it is
             g.setRow(18);
         }},
        {"up by key under the heading",
         1,
         {},
         [&](O2kGrid& g) {
             g.setRow(15);
             keys(Qt::Key_Up, 9)(g);
         }},
        {"up by key to the first row",
         2,
         {},
         [&](O2kGrid& g) {
             g.setRow(12);
             keys(Qt::Key_Up, 10)(g);
         }},
        {"page up by key with hidden rows",
         1,
         {6, 7},
         [&](O2kGrid& g) {
             g.setRow(19);
             keys(Qt::Key_PageUp, 2)(g);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        O2kGrid g;
        g.resize(300, 180);
        g.setCols(2);
        g.setRows(20);
        g.setFixedRows(c.fixedRows);
        g.show();
        QApplication::processEvents();
        for (int r : c.hidden) g.setRowHeight(r, 0);
        c.move(g);
        // what is on the screen now, before any delayed layout
        int heading = 0;
        for (int r = 0; r < c.fixedRows; ++r) heading += g.rowHeight(r);
        const QRect cell = g.cellRect(g.Row(), 1);
        EXPECT_GE(cell.top(), heading) << "row " << g.Row();
        EXPECT_LE(cell.bottom(), g.viewport()->height()) << "row " << g.Row();
        QApplication::processEvents();
        EXPECT_EQ(g.cellRect(g.Row(), 1), cell) << "the view moved once laid out";
        EXPECT_EQ(g.TopRow(), g.rowAt(heading + 1));
    }
}

TEST(GridScroll, AHiddenCurrentRowLeavesTheViewWhereItIs) {
    O2kGrid g;
    g.resize(300, 150);
    g.setCols(2);
    g.setRows(30);
    g.show();
    QApplication::processEvents();
    g.setRowHeight(10, 0);
    g.setRow(20);
    const int top = g.TopRow();
    ASSERT_GT(top, 1);
    g.setRow(10);
    EXPECT_EQ(g.Row(), 10);
    EXPECT_EQ(g.TopRow(), top);
}

TEST(GridScroll, TheTopRowCountsRowsNotShownRows) {
    O2kGrid g;
    g.resize(300, 150);
    g.setCols(2);
    g.setRows(40);
    g.show();
    QApplication::processEvents();
    for (int r : {2, 3, 7}) g.setRowHeight(r, 0);
    for (int top : {1, 5, 10, 20}) {
        g.setTopRow(top);
        EXPECT_EQ(g.TopRow(), top);
        EXPECT_EQ(g.rowAt(g.rowHeight(0) + 1), top);  // the row just below the heading
    }
}

}  // namespace
}  // namespace oxl::forms
