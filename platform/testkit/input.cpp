#include "platform/testkit/input.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>

#include "platform/os/keys.h"

namespace oxl::testkit {

namespace {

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
    if (auto* line = qobject_cast<QLineEdit*>(field))
        line->selectAll();
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(field))
        plain->selectAll();
    else if (auto* combo = qobject_cast<QComboBox*>(field); combo && combo->lineEdit())
        combo->lineEdit()->selectAll();
    QTest::keyClicks(field, text);
}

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
        const QRect r = widget->visualItemRect(item);
        QTest::mouseClick(widget->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
        return;
    }
    ADD_FAILURE() << "simulateListPick: not a list";
}

}  // namespace oxl::testkit
