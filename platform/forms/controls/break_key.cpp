/*
 * Records F10 in an event filter on the application and keeps other input from the windows while a
 * DrawSession is open. A drawing loop polls IsF10Down, which processes waiting events now and then
 * so that they reach eventFilter; there F10 sets the flags and the types listed in isHeldInput are
 * cloned into held_. Sessions nest by a counter, and the end of the outermost one posts the clones
 * to their receivers.
 */
#include "platform/forms/controls/break_key.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QTimerEvent>
#include <memory>
#include <vector>

namespace oxl::os {

namespace {

constexpr const char* FilterName = "oxl_break_key_filter";

bool isHeldInput(QEvent::Type t) {
    switch (t) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::TabletMove:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::Close:
        // Timers and close requests count as input here because their handlers could run window
        // code in the middle of a drawing. Types not listed, such as paint events, are still
        // delivered.
        case QEvent::Timer:
            return true;
        default:
            return false;
    }
}

class BreakKeyFilter : public QObject {
public:
    explicit BreakKeyFilter(QObject* app) : QObject(app) {
        setObjectName(QLatin1String(FilterName));
        app->installEventFilter(this);
    }
    ~BreakKeyFilter() override {
        // The filter is a child of the application, whose instance() may already be null when it
        // deletes its children.
        if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
    }

    bool latched = false, down = false;
    int sessions = 0;
    QElapsedTimer sinceYield;

    void endSession() {
        // With two sessions open, the inner end takes the count from 2 to 1 and releases nothing.
        if (--sessions > 0) return;
        sessions = 0;
        auto held = std::move(held_);
        held_.clear();
        // postEvent takes ownership of the clone. The count is already 0, so the filter lets these
        // events pass when they are delivered. Clones for receivers destroyed meanwhile are freed
        // with the local list.
        for (auto& h : held)
            if (h.receiver) QCoreApplication::postEvent(h.receiver, h.event.release());
    }

protected:
    bool eventFilter(QObject* receiver, QEvent* e) override {
        const QEvent::Type t = e->type();
        if (t == QEvent::KeyPress || t == QEvent::KeyRelease || t == QEvent::ShortcutOverride) {
            auto* k = static_cast<QKeyEvent*>(e);
            if (k->key() == Qt::Key_F10) {
                if (t == QEvent::KeyPress) {
                    // An auto-repeat latches only if the first press was not seen; otherwise
                    // holding the key would set the latch again after each query.
                    if (!k->isAutoRepeat() || !down) latched = true;
                    down = true;
                } else if (t == QEvent::KeyRelease) {
                    down = false;
                }
                // Outside a session F10 is recorded but still reaches its receiver.
                return sessions > 0;
            }
        }
        if (sessions == 0 || !isHeldInput(t)) return false;
        // Only objects of this thread's event loop; a repeating timer is held once.
        if (t == QEvent::Timer) {
            const int id = static_cast<QTimerEvent*>(e)->timerId();
            for (const auto& h : held_)
                if (h.receiver == receiver && h.event->type() == QEvent::Timer &&
                    static_cast<QTimerEvent*>(h.event.get())->timerId() == id)
                    return true;
        }
        // The original event belongs to its sender and ends with the delivery, so a clone is kept.
        held_.push_back({QPointer<QObject>(receiver), std::unique_ptr<QEvent>(e->clone())});
        return true;
    }

private:
    struct Held {
        QPointer<QObject> receiver;
        std::unique_ptr<QEvent> event;
    };
    std::vector<Held> held_;
};

BreakKeyFilter* filter() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return nullptr;
    if (auto* f = app->findChild<BreakKeyFilter*>(QLatin1String(FilterName), Qt::FindDirectChildrenOnly))
        return f;
    return new BreakKeyFilter(app);
}

}  // namespace

void BreakKey::install() {
    filter();
}

bool BreakKey::IsF10Down() {
    BreakKeyFilter* f = filter();
    if (!f) return false;
    // The first query of an outermost session processes events at once, as the timer is invalid;
    // after that, one 49 ms later skips it and one at 50 ms does it again.
    if (f->sessions > 0 && (!f->sinceYield.isValid() || f->sinceYield.elapsed() >= 50)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        f->sinceYield.start();
    }
    const bool result = f->latched || f->down;
    // Only the latch is cleared, so a key still held down keeps answering true.
    f->latched = false;
    return result;
}

BreakKey::DrawSession::DrawSession() {
    if (BreakKeyFilter* f = filter()) {
        if (f->sessions++ == 0) f->sinceYield.invalidate();
    }
}

BreakKey::DrawSession::~DrawSession() {
    if (BreakKeyFilter* f = filter()) f->endSession();
}

}  // namespace oxl::os
