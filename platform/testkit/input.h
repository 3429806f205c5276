#pragma once
// Input simulation for forms: the events a person's mouse and keyboard would send, delivered at once.
#include <QString>

class QWidget;
class QAbstractButton;

namespace oxl::testkit {

// A left click in the middle of the widget; fails the test when the widget is disabled or hidden
// (a person could not have clicked it).
void click(QWidget* widget);
// Focuses the text field, selects its text and types the text key by key (so Change handlers and key
// preview see every character).
void typeInto(QWidget* field, const QString& text);
// A key press and release with the window system's key code and shift bits (1 Shift, 2 Ctrl, 4 Alt).
void pressKey(QWidget* widget, int virtualKey, int shift = 0);
// Replaces an edit field's text as a person would and leaves it (LostFocus).
void simulateEdit(QWidget* field, const QString& text);
// Picks the list or combo-box entry with that index by mouse.
void simulateListPick(QWidget* list, int index);

}  // namespace oxl::testkit
