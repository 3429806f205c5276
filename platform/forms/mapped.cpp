#include "platform/forms/mapped.h"

#include <QEvent>
#include <QPointer>
#include <QWindow>
#include <utility>

namespace oxl::forms {

namespace {

// Waits on a window handle for its first exposure, runs the step, then goes.
class StepWhenExposed : public QObject {
public:
    StepWhenExposed(QWindow& handle, QObject& context, std::function<void()> step)
        : QObject(&handle), context_(&context), step_(std::move(step)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* handle = qobject_cast<QWindow*>(watched);
        if (event->type() != QEvent::Expose || !handle || !handle->isExposed()) return false;
        handle->removeEventFilter(this);
        deleteLater();
        if (context_) step_();
        return false;
    }

private:
    QPointer<QObject> context_;
    std::function<void()> step_;
};

}  // namespace

bool isMapped(const QWidget& widget) {
    const QWidget& w = *widget.window();
    const QWindow* handle = w.windowHandle();
    return w.isVisible() && handle && handle->isExposed();
}

void whenMapped(QWidget& widget, QObject& context, std::function<void()> step) {
    QWidget& w = *widget.window();
    QWindow* handle = w.windowHandle();
    if (!handle || isMapped(w)) {
        step();
        return;
    }
    // One waiting step per window and context is enough: a second show before the exposure replaces it.
    for (auto* waiting : handle->findChildren<StepWhenExposed*>(Qt::FindDirectChildrenOnly))
        if (waiting->property("oxlContext").value<QObject*>() == &context) {
            handle->removeEventFilter(waiting);
            waiting->deleteLater();
        }
    auto* waiting = new StepWhenExposed(*handle, context, std::move(step));
    waiting->setProperty("oxlContext", QVariant::fromValue(&context));
    handle->installEventFilter(waiting);
}

}  // namespace oxl::forms
