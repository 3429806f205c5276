/*
 * Drives widgets from tests through Qt events. Most helpers first check that the widget can be
 * reached and add a test failure instead of sending events when it cannot. Many events go straight
 * to the widget, while pressThroughWindow, closeBox and reportWindowState enter at its window,
 * where Qt applies its own rules such as modal blocking. Text edits build on each other:
 * simulateEdit calls typeInto, which sets the focus, selects the old text and ends in typeKeys.
 */
#include "platform/testkit/input.h"

#include <gtest/gtest.h>

#include <qpa/qwindowsysteminterface.h>
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>
#include <QWindow>

#include "platform/os/keys.h"

namespace oxl::testkit {

namespace {

// Adds a test failure that names the caller by what and returns false, upon which the caller gives
// up. Qt counts a widget as disabled or hidden when its parent is, so a field on a hidden page
// fails too.
bool reachable(QWidget* w, const char* what) {
    if (!w) {
        ADD_FAILURE() << what << ": no widget";
        return false;
    }
    if (!w->isEnabled() || !w->isVisible()) {
        ADD_FAILURE() << what << ": \"" << w->objectName().toStdString() << "\" is "
                      << (w->isEnabled() ? "hidden" : "disabled");
        return false;
    }
    return true;
}

// Focus needs an active window; offscreen windows become active when asked.
void focus(QWidget* w) {
    QWidget* window = w->window();
    if (QApplication::activeWindow() != window) {
        window->activateWindow();
        QApplication::setActiveWindow(window);
    }
    w->setFocus(Qt::OtherFocusReason);
}

}  // namespace

void click(QWidget* widget) {
    if (!reachable(widget, "click")) return;
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
}

void typeInto(QWidget* field, const QString& text) {
    if (!reachable(field, "typeInto")) return;
    focus(field);
    // The selection makes the first typed character replace the old text. A combo box without a
    // line edit gets the keys with nothing selected here.
    if (auto* line = qobject_cast<QLineEdit*>(field))
        line->selectAll();
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(field))
        plain->selectAll();
    else if (auto* combo = qobject_cast<QComboBox*>(field); combo && combo->lineEdit())
        combo->lineEdit()->selectAll();
    typeKeys(field, text);
}

void typeKeys(QWidget* widget, const QString& text) {
    // QTest knows key codes for ASCII only: any other letter comes as a key without a code, carrying its
    // text, as a keyboard layout that has the letter sends it.
    for (const QChar c : text) {
        if (c.unicode() < 128)
            QTest::keyClick(widget, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Asks only for a widget, not for an enabled or visible one, and moves no focus. A virtual key
// without a Qt counterpart is a test failure, not a silent skip.
void pressKey(QWidget* widget, int virtualKey, int shift) {
    if (!widget) {
        ADD_FAILURE() << "pressKey: no widget";
        return;
    }
    Qt::KeyboardModifiers extra;
    const int key = os::toQtKey(virtualKey, &extra);
    if (key == Qt::Key_unknown) {
        ADD_FAILURE() << "pressKey: no Qt key for virtual key " << virtualKey;
        return;
    }
    const Qt::KeyboardModifiers modifiers = os::toQtModifiers(shift) | extra;
    QTest::keyPress(widget, static_cast<Qt::Key>(key), modifiers);
    QTest::keyRelease(widget, static_cast<Qt::Key>(key), modifiers);
}

void simulateEdit(QWidget* field, const QString& text) {
    if (!reachable(field, "simulateEdit")) return;
    typeInto(field, text);
    // With empty text typeInto sends no key and only leaves the old text selected, so Delete is
    // what clears the field.
    if (text.isEmpty()) QTest::keyClick(field, Qt::Key_Delete);
    // Leaving the field: focus goes to the window itself.
    field->clearFocus();
}

void simulateListPick(QWidget* list, int index) {
    if (!reachable(list, "simulateListPick")) return;
    if (auto* combo = qobject_cast<QComboBox*>(list)) {
        if (index < 0 || index >= combo->count()) {
            ADD_FAILURE() << "simulateListPick: no entry " << index;
            return;
        }
        // Qt keeps activated for a user's choice and does not emit it from setCurrentIndex, so it
        // is emitted by hand. It also comes when index was already current, where
        // currentIndexChanged stays silent.
        combo->setCurrentIndex(index);
        emit combo->activated(index);
        return;
    }
    if (auto* widget = qobject_cast<QListWidget*>(list)) {
        QListWidgetItem* item = widget->item(index);
        if (!item) {
            ADD_FAILURE() << "simulateListPick: no entry " << index;
            return;
        }
        // Item rectangles are in viewport coordinates, so the click goes to the viewport and not
        // to the list widget around it.
        const QRect r = widget->visualItemRect(item);
        QTest::mouseClick(widget->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
        return;
    }
    ADD_FAILURE() << "simulateListPick: not a list";
}

void pressThroughWindow(QWidget* widget, QPoint pos) {
    if (!reachable(widget, "pressThroughWindow")) return;
    QWindow* window = widget->window()->windowHandle();
    if (!window) {
        ADD_FAILURE() << "pressThroughWindow: \"" << widget->objectName().toStdString() << "\" has no window";
        return;
    }
    // A null point is (0, 0), so the top-left pixel cannot be asked for; (0, 1) is taken as given.
    if (pos.isNull()) pos = widget->rect().center();
    // The window handle belongs to the top-level widget, so a point in a nested child is converted
    // by way of global coordinates.
    const QPoint at = window->mapFromGlobal(widget->mapToGlobal(pos));
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, at);
}

bool closeBox(QWidget* window) {
    // The title bar belongs to the window manager: a disabled window (busy with a run) can be closed too.
    if (!window || !window->isVisible()) {
        ADD_FAILURE() << "closeBox: no window shown";
        return false;
    }
    QWindow* handle = window->window()->windowHandle();
    if (!handle) {
        ADD_FAILURE() << "closeBox: no window";
        return false;
    }
    // What the platform plugin does for the window manager's close (title-bar button, Alt+F4): the
    // toolkit decides whether the window gets to answer it.
    return QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(handle);
}

void reportWindowState(QWidget* window, Qt::WindowStates state) {
    QWindow* handle = window ? window->window()->windowHandle() : nullptr;
    if (!handle) {
        ADD_FAILURE() << "reportWindowState: no window";
        return;
    }
    QWindowSystemInterface::handleWindowStateChanged<QWindowSystemInterface::SynchronousDelivery>(handle,
                                                                                                  state);
}

QWidget* shownWindow(const QString& objectName) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == objectName && w->isVisible()) return w;
    return nullptr;
}

namespace {

// Returns the first visible entry, separators aside, whose cleaned caption equals the given one.
// "&Save && Close\tCtrl+S" is cut at the tab, loses the lone "&", keeps one "&" of the pair and is
// compared as "Save & Close".
QAction* entryOf(const QList<QAction*>& actions, const QString& caption) {
    for (QAction* a : actions) {
        // An entry with a key shows it after a tab; the caption is what comes before.
        // Shown as a menu shows it: a lone "&" marks the mnemonic, "&&" stands for one "&".
        const QString marked = a->text().section(QLatin1Char('\t'), 0, 0);
        QString text;
        for (qsizetype i = 0; i < marked.size(); ++i) {
            if (marked[i] == QLatin1Char('&')) {
                if (i + 1 >= marked.size() || marked[i + 1] != QLatin1Char('&')) continue;
                ++i;
            }
            text += marked[i];
        }
        if (!a->isSeparator() && a->isVisible() && text.trimmed() == caption) return a;
    }
    return nullptr;
}

}  // namespace

// Looks up the first name on the bar and each later one in the menu that the click before it
// opened. An empty path returns false without a test failure, and a path of one name leaves its
// menu open.
bool chooseMenu(QMenuBar& bar, const QStringList& path) {
    if (path.isEmpty()) return false;
    QAction* top = entryOf(bar.actions(), path.front());
    if (!top || !top->isEnabled() || !top->menu()) {
        ADD_FAILURE() << "chooseMenu: no menu \"" << path.front().toStdString() << "\" on the menu bar";
        return false;
    }
    QTest::mouseClick(&bar, Qt::LeftButton, Qt::NoModifier, bar.actionGeometry(top).center());
    QMenu* menu = top->menu();
    if (!QTest::qWaitFor([menu] { return menu->isVisible(); }, 5000)) {
        ADD_FAILURE() << "chooseMenu: the menu \"" << path.front().toStdString() << "\" did not open";
        return false;
    }
    for (int i = 1; i < path.size(); ++i) {
        QAction* entry = entryOf(menu->actions(), path[i]);
        if (!entry || !entry->isEnabled()) {
            ADD_FAILURE() << "chooseMenu: no enabled entry \"" << path[i].toStdString() << "\" in \""
                          << path[i - 1].toStdString() << "\"";
            menu->hide();
            return false;
        }
        const QPoint at = menu->actionGeometry(entry).center();
        QTest::mouseMove(menu, at);
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, at);
        // Each entry but the last must open a submenu: with "View", "Register", "Part Types", i =
        // 1 waits for the menu of "Register", and i = 2 ends the walk because i + 1 equals the
        // size.
        if (i + 1 < path.size()) {
            QMenu* sub = entry->menu();
            if (!sub || !QTest::qWaitFor([sub] { return sub->isVisible(); }, 5000)) {
                ADD_FAILURE() << "chooseMenu: \"" << path[i].toStdString() << "\" opened no menu";
                return false;
            }
            menu = sub;
        }
    }
    return true;
}

// Sends each step only if the target accepted the one before, so a refusal at enter or move means
// that no drop arrives. Null data returns Qt::IgnoreAction without a test failure, while an
// unreachable target adds one.
int dropOn(QWidget* target, QMimeData* data, int allowedActions, QPoint pos) {
    if (!reachable(target, "dropOn") || !data) return Qt::IgnoreAction;
    if (pos.isNull()) pos = target->rect().center();
    const auto actions = Qt::DropActions(allowedActions);
    QDragEnterEvent enter(pos, actions, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) return Qt::IgnoreAction;
    QDragMoveEvent move(pos, actions, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    if (!move.isAccepted()) return Qt::IgnoreAction;
    QDropEvent drop(pos, actions, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    // Read after delivery, because the target may have chosen another action with setDropAction.
    return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
}

}  // namespace oxl::testkit
