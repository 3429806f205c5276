#pragma once
// A virtual X server with a window manager (Xvfb and openbox), started by the test program before its
// QApplication, so that windows are shown, framed, minimised and stacked as on a desktop; and what the X
// server says of a window, read back through the X utilities (xprop, xwininfo), not through Qt.
#include <QRect>
#include <QString>
#include <QStringList>

class QWidget;

namespace oxl::main::testing {

class XSession {
public:
    // The session of this test program; available() is false when the tools are missing or the server or the
    // window manager did not come up, and reason() says why.
    static XSession& current();
    bool available() const { return !display_.isEmpty(); }
    QString reason() const { return reason_; }
    QString display() const { return display_; }

    // Starts the server and the window manager (once); false with reason() when it cannot.
    bool start();
    void stop();

    // The X utilities run on the session's display.
    QString run(const QString& program, const QStringList& args) const;
    // The ICCCM state the window manager gave the window: "Normal", "Iconic", "Withdrawn" or "" (none yet).
    QString wmState(const QWidget& window) const;
    // The window's _NET_WM_STATE atoms ("_NET_WM_STATE_HIDDEN" ...).
    QStringList netWmState(const QWidget& window) const;
    // The work area the window manager keeps for windows (the root's _NET_WORKAREA, first desktop); empty
    // when it names none.
    QRect workArea() const;
    // The managed windows bottom to top (the root's _NET_CLIENT_LIST_STACKING).
    QList<quint64> stacking() const;
    // The window's client area on the screen, as xwininfo reports it (absolute position, width, height).
    QRect clientArea(const QWidget& window) const;
    // The window's outer frame as the window manager drew it (_NET_FRAME_EXTENTS round the client area).
    QRect frame(const QWidget& window) const;

private:
    XSession() = default;
    QString display_, reason_;
    qint64 serverPid_ = 0, managerPid_ = 0;
};

// The X window of a shown top-level widget.
quint64 xWindowOf(const QWidget& window);

}  // namespace oxl::main::testing
