#pragma once
// Input simulation for forms: the events a person's mouse and keyboard would send, delivered at once.
#include <QPoint>
#include <QString>
#include <QStringList>
#include <Qt>

class QWidget;
class QAbstractButton;
class QMenuBar;
class QMimeData;

namespace oxl::testkit {

// A left click in the middle of the widget; fails the test when the widget is disabled or hidden
// (a person could not have clicked it).
void click(QWidget* widget);
// Focuses the text field, selects its text and types the text key by key (so Change handlers and key
// preview see every character).
void typeInto(QWidget* field, const QString& text);
// Types the text key by key where it is, letters outside ASCII too.
void typeKeys(QWidget* widget, const QString& text);
// A key press and release with the window system's key code and shift bits (1 Shift, 2 Ctrl, 4 Alt).
void pressKey(QWidget* widget, int virtualKey, int shift = 0);
// Replaces an edit field's text as a person would and leaves it (LostFocus).
void simulateEdit(QWidget* field, const QString& text);
// Picks the list or combo-box entry with that index by mouse.
void simulateListPick(QWidget* list, int index);

// A left press and release at pos (the middle when null) delivered as the window system delivers it, to
// the widget's window: a window that a modal window blocks does not get it.
void pressThroughWindow(QWidget* widget, QPoint pos = {});
// The close box of the widget's window (or Alt+F4): the close request as the window system delivers it, so
// a window that a modal window blocks never gets it. True when the window took the close.
bool closeBox(QWidget* window);
// The window's state as the window system reports it (a window manager minimising or restoring the window,
// or answering with the state it knew when it took the window in).
void reportWindowState(QWidget* window, Qt::WindowStates state);
// The visible top-level window of that object name ("SimulationRunning"), or none.
QWidget* shownWindow(const QString& objectName);
// Clicks the menu bar's entry and then, in the menus that open, the entries of the path, by their captions
// without "&" ("View", "Register", "Part Types"); what the last entry runs has finished when it returns.
// False (and a test failure) when an entry is missing, disabled or its menu does not open.
bool chooseMenu(QMenuBar& bar, const QStringList& path);
// A drag of the data arriving over the widget at pos (the middle when null) and let go there: enter, move
// and drop as the window system hands them to the widget under the pointer. The action the target took,
// Qt::IgnoreAction when it refused.
int dropOn(QWidget* target, QMimeData* data, int allowedActions, QPoint pos = {});

}  // namespace oxl::testkit
