/*
 * Runs key handlers ahead of the control that the key is meant for. A ControlKeys object filters
 * its control's events and passes key presses and releases to dispatchKeyEvent, which calls the
 * handlers and then sends the key on itself. The shared dispatching flag is up during that send,
 * so the filter lets the second passage through.
 */
#include "platform/forms/keys.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

#include "platform/compat/codec.h"
#include "platform/os/keys.h"

namespace oxl::forms {

bool dispatchKeyEvent(QObject* receiver, QEvent* event, const KeyHandlers& h, bool& dispatching) {
    auto* key = static_cast<QKeyEvent*>(event);
    int KeyCode = os::toVirtualKey(*key);
    int Shift = os::shiftState(key->modifiers());
    QKeyEvent* toSend = key;
    std::unique_ptr<QKeyEvent> replaced;
    if (event->type() == QEvent::KeyPress) {
        // A key without a code skips the handler, so a 0 afterwards can only mean that the handler
        // swallowed it.
        if (h.down && KeyCode != 0) {
            h.down(KeyCode, Shift);
            if (KeyCode == 0) return true;
        }
        const int ascii = os::toKeyAscii(*key);
        if (h.press && ascii != 0 && !key->text().isEmpty()) {
            int KeyAscii = ascii;
            h.press(KeyAscii);
            if (KeyAscii == 0) return true;
            if (KeyAscii != ascii) {
                // Only the low byte counts: 353 becomes 97, the letter a.
                const char byte = static_cast<char>(KeyAscii & 0xFF);
                const QString text = compat::fromAnsi(QByteArrayView(&byte, 1));
                replaced = std::make_unique<QKeyEvent>(QEvent::KeyPress, key->key(), key->modifiers(), text,
                                                       key->isAutoRepeat(), key->count());
                toSend = replaced.get();
            }
        }
    } else {
        if (h.up && KeyCode != 0) {
            h.up(KeyCode, Shift);
            if (KeyCode == 0) return true;
        }
    }
    // Deliver the key ourselves so that its passage to the parents does not raise the handlers again.
    dispatching = true;
    try {
        QCoreApplication::sendEvent(receiver, toSend);
    } catch (...) {
        // Left set, the flag would keep later keys from the handlers.
        dispatching = false;
        throw;
    }
    dispatching = false;
    event->accept();
    return true;
}

ControlKeys::ControlKeys(QWidget* control) : QObject(control) {
    // The name is what of() searches for, so a control keeps a single hook.
    setObjectName(QStringLiteral("ControlKeys"));
    control->installEventFilter(this);
}

ControlKeys& ControlKeys::of(QWidget* control) {
    if (auto* existing =
            control->findChild<ControlKeys*>(QStringLiteral("ControlKeys"), Qt::FindDirectChildrenOnly))
        return *existing;
    return *new ControlKeys(control);
}

bool ControlKeys::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if ((type != QEvent::KeyPress && type != QEvent::KeyRelease) || dispatching_ || watched != parent())
        return false;
    if (!KeyDown && !KeyPress && !KeyUp) return false;
    // The braces copy the three functions, so a handler may reassign KeyDown while it runs.
    return dispatchKeyEvent(watched, event, {KeyDown, KeyPress, KeyUp}, dispatching_);
}

}  // namespace oxl::forms
