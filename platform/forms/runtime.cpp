/*
 * Drives Qt's application-wide override cursor, an interval timer and an event pump. The cursor
 * functions keep no state of their own and read back what Qt holds; both timer setters store their
 * value, then share one step that stops and restarts the QTimer.
 */
#include "platform/forms/runtime.h"

#include <QApplication>
#include <QCursor>

namespace oxl::forms {

void ScreenPointer::set(Shape shape) {
    // Each restore pops one level of Qt's override stack, so the loop also clears overrides pushed
    // by other code.
    if (shape == Default) {
        while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
        return;
    }
    Qt::CursorShape qt = Qt::ArrowCursor;
    switch (shape) {
        case Cross:
            qt = Qt::CrossCursor;
            break;
        case IBeam:
            qt = Qt::IBeamCursor;
            break;
        case Hourglass:
            qt = Qt::WaitCursor;
            break;
        default:
            qt = Qt::ArrowCursor;
            break;
    }
    // One value, not a stack: a second set replaces the first.
    if (QApplication::overrideCursor())
        QApplication::changeOverrideCursor(QCursor(qt));
    else
        QApplication::setOverrideCursor(QCursor(qt));
}

ScreenPointer::Shape ScreenPointer::get() {
    const QCursor* c = QApplication::overrideCursor();
    if (!c) return Default;
    switch (c->shape()) {
        case Qt::CrossCursor:
            return Cross;
        case Qt::IBeamCursor:
            return IBeam;
        case Qt::WaitCursor:
        case Qt::BusyCursor:
            return Hourglass;
        default:
            return Arrow;
    }
}

Timer::Timer(QObject* parent) : QObject(parent) {
    connect(&timer_, &QTimer::timeout, this, &Timer::Tick);
}

void Timer::setEnabled(bool on) {
    enabled_ = on;
    apply();
}

void Timer::setInterval(int ms) {
    interval_ = std::max(0, ms);
    apply();
}

void Timer::apply() {
    timer_.stop();
    // A QTimer started with 0 would fire on every pass of the event loop, so 0 counts as off here.
    if (enabled_ && interval_ > 0) timer_.start(interval_);
}

void yieldEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

}  // namespace oxl::forms
