#pragma once
// Input simulation for the controls (header only, for any test program that links oxl_forms): the break
// key, and the grid and command-bar actions with exactly the event sequences a person's input raises.
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace oxl::testkit {

// Posts an F10 press and release, as the keyboard would: delivered when events are next processed
// (inside a redraw, at the next break-key query).
inline void pressBreakKey() {
    QObject* target = QApplication::focusWidget();
    if (!target) target = QCoreApplication::instance();
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, Qt::Key_F10, Qt::NoModifier));
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, Qt::Key_F10, Qt::NoModifier));
}

}  // namespace oxl::testkit
