#pragma once
// Input simulation for the controls (header only, for any test program that links oxl_forms): the break
// key, and the grid and command-bar actions with exactly the event sequences a person's input raises.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QWidget>

#include "platform/forms/controls/command_bar.h"
#include "platform/forms/controls/grid.h"

namespace oxl::testkit {

// Posts an F10 press and release, as the keyboard would: delivered when events are next processed
// (inside a redraw, at the next break-key query).
inline void pressBreakKey() {
    QObject* target = QApplication::focusWidget();
    if (!target) target = QCoreApplication::instance();
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, Qt::Key_F10, Qt::NoModifier));
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, Qt::Key_F10, Qt::NoModifier));
}

// A left click on a grid cell (the grid must be shown): MouseDown, CellClick, then what the cell does.
inline void clickCell(forms::O2kGrid& grid, int row, int col) {
    const QRect r = grid.cellRect(row, col);
    ASSERT_TRUE(r.isValid() && grid.isVisible()) << "cell " << row << "," << col << " cannot be clicked";
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
}

// Clicks an edit, number or combo cell, types the text key by key and presses Enter (or, with
// enter false, leaves the editor open for the caller to leave the cell).
inline void simulateEdit(forms::O2kGrid& grid, int row, int col, const QString& text, bool enter = true) {
    clickCell(grid, row, col);
    QWidget* editor = grid.cellEditor();
    ASSERT_NE(editor, nullptr) << "cell " << row << "," << col << " opened no editor";
    QTest::keyClicks(editor, text);  // the editor opens with its text selected: typing replaces it
    if (enter && grid.cellEditor()) QTest::keyClick(grid.cellEditor(), Qt::Key_Return);
}

// Clicks a list cell and picks entry `index` of its open list.
inline void simulateListPick(forms::O2kGrid& grid, int row, int col, int index) {
    clickCell(grid, row, col);
    ASSERT_NE(grid.cellEditor(), nullptr) << "cell " << row << "," << col << " opened no list";
    grid.pickFromOpenList(index);
}

inline void simulateCheck(forms::O2kGrid& grid, int row, int col) {
    clickCell(grid, row, col);
}

inline void simulateButton(forms::O2kGrid& grid, int row, int col) {
    clickCell(grid, row, col);
}

// A tool clicked by name, as a person clicks a button or a menu item.
inline void toolClick(forms::CommandBar& bar, const QString& name) {
    forms::Tool* tool = bar.findTool(name);
    ASSERT_NE(tool, nullptr) << "no tool " << name.toStdString();
    ASSERT_TRUE(tool->enabled()) << "tool " << name.toStdString() << " is disabled";
    bar.clickTool(*tool);
}

}  // namespace oxl::testkit
