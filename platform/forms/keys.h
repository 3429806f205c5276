#pragma once
// Key events of single controls (txtCreateHier_KeyPress ...), with the form's key-preview rules: a
// handler that sets KeyCode or KeyAscii to 0 swallows the key; one that changes KeyAscii replaces the
// typed character.
#include <QObject>
#include <functional>

#include "oxl_forms_export.h"

class QWidget;

namespace oxl::forms {

class OXL_FORMS_EXPORT ControlKeys : public QObject {
    Q_OBJECT
public:
    // The hook of a control (created on first use, owned by the control).
    static ControlKeys& of(QWidget* control);

    std::function<void(int& KeyCode, int& Shift)> KeyDown;
    std::function<void(int& KeyAscii)> KeyPress;
    std::function<void(int& KeyCode, int& Shift)> KeyUp;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ControlKeys(QWidget* control);
    bool dispatching_ = false;
};

// Runs the three key handlers for one event the runtime's way; sends the (possibly replaced) event to
// the receiver itself and returns true, or returns true when the key was swallowed. Used by the form's
// key preview and by ControlKeys.
struct KeyHandlers {
    std::function<void(int&, int&)> down;
    std::function<void(int&)> press;
    std::function<void(int&, int&)> up;
};
OXL_FORMS_EXPORT bool dispatchKeyEvent(QObject* receiver, QEvent* event, const KeyHandlers& handlers,
                                       bool& dispatching);

}  // namespace oxl::forms
