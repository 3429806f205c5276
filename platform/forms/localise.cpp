#include "platform/forms/localise.h"

#include <QAction>
#include <QMenu>
#include <QMetaMethod>
#include <QTabWidget>
#include <QWidget>

#include "platform/forms/controls.h"
#include "platform/forms/form.h"

namespace oxl::forms {

namespace {

bool hasUiFontSlot(const QObject* o) {
    return o->metaObject()->indexOfMethod(QMetaObject::normalizedSignature("setUiFont(QFont)")) >= 0;
}

void localiseCaption(QObject* o, FormHost& host) {
    const QString tag = tagOf(o);
    if (tag.isEmpty() || !hasCaption(o)) return;
    QString caption = captionOf(o), keys;
    // A menu entry's key text after its tab ("\tCtrl+N") is no part of the caption: it stays.
    if (qobject_cast<QAction*>(o))
        if (const qsizetype tab = caption.indexOf(u'\t'); tab >= 0) {
            keys = caption.mid(tab);
            caption.truncate(tab);
        }
    setCaptionOf(o, host.message(caption, tag) + keys);
}

// Controls of the window, menus included: a menu is a window of its own but belongs to its menu bar.
bool belongsTo(const QWidget* w, const QWidget* window) {
    for (; w; w = w->parentWidget()) {
        if (w == window) return true;
        if (w->isWindow() && !qobject_cast<const QMenu*>(w)) return false;
    }
    return false;
}

}  // namespace

void localiseWindow(QWidget& window, FormHost& host) {
    if (!tagOf(&window).isEmpty()) window.setWindowTitle(host.message(window.windowTitle(), tagOf(&window)));

    QFont font = host.uiFont();
    const bool useFont = !font.family().isEmpty() && font.pointSize() > 0;
    font.setBold(false);

    for (QWidget* w : window.findChildren<QWidget*>()) {
        if (!belongsTo(w, &window)) continue;  // windows owned by this one localise themselves
        if (useFont) {
            if (hasUiFontSlot(w))
                QMetaObject::invokeMethod(w, "setUiFont", Q_ARG(QFont, font));
            else
                w->setFont(font);
        } else if (w->font().bold()) {
            // Without a chosen face the designed font stays, but never bold.
            QFont own = w->font();
            own.setBold(false);
            w->setFont(own);
        }
        localiseCaption(w, host);
        // Tab texts carry their message numbers in the tab control's "TabTags" list.
        if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
            const QStringList tags = tabs->property("TabTags").toStringList();
            for (int i = 0; i < tabs->count() && i < tags.size(); ++i)
                if (!tags[i].isEmpty()) tabs->setTabText(i, host.message(tabs->tabText(i), tags[i]));
        }
    }
    for (QAction* a : window.findChildren<QAction*>()) {
        if (auto* owner = qobject_cast<QWidget*>(a->parent()); owner && !belongsTo(owner, &window)) continue;
        if (useFont) {
            a->setFont(font);
        } else if (a->font().bold()) {
            QFont own = a->font();
            own.setBold(false);
            a->setFont(own);
        }
        localiseCaption(a, host);
    }
}

}  // namespace oxl::forms
