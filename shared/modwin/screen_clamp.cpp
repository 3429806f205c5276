#include "shared/modwin/screen_clamp.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWindow>
#include <algorithm>

namespace oxl::shared {

int TitleBarRoom(const QWidget& window) {
    const QWidget& w = *window.window();
    if (w.windowFlags() & Qt::FramelessWindowHint) return 0;
    const int drawn = w.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &w);
    const int reported = w.geometry().top() - w.frameGeometry().top();
    // Before the window manager reports its frame Qt knows none, or a border alone: a title bar will sit
    // above.
    return reported >= drawn / 2 ? reported : drawn;
}

void ClampToAvailableScreen(QWidget& window) {
    QWidget& w = *window.window();
    const QScreen* screen = w.screen() ? w.screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    const QRect inner = w.geometry(), outer = w.frameGeometry();
    const int title = TitleBarRoom(w);
    const int reported = inner.top() - outer.top();
    QRect frame = outer;
    frame.setTop(inner.top() - title);
    const int grip = std::min(frame.width(), 4 * std::max(title, 16));
    const int left = std::clamp(frame.left(), area.left(), std::max(area.left(), area.right() + 1 - grip));
    const int top =
        std::clamp(frame.top(), area.top(), std::max(area.top(), area.bottom() + 1 - std::max(title, 1)));
    if (left == frame.left() && top == frame.top()) return;
    // A window's move places its frame as Qt knows it; the window manager honours that when it maps the
    // window. A shown window whose title bar is not known yet is moved so that its own area lies below the
    // bar's room.
    w.move(left, w.isVisible() ? top + title - reported : top);
}

QPoint BesideOwner(const QRect& ownerFrame, const QRect& ownerWork, const QSize& tool,
                   const QRect& workArea) {
    int x = ownerFrame.right() + 1;
    if (x + tool.width() > workArea.right() + 1) {
        x = ownerFrame.left() - tool.width();
        if (x < workArea.left()) x = ownerWork.right() + 1 - tool.width();
    }
    x = std::clamp(x, workArea.left(), std::max(workArea.left(), workArea.right() + 1 - tool.width()));
    const int y = std::clamp(ownerWork.top(), workArea.top(),
                             std::max(workArea.top(), workArea.bottom() + 1 - tool.height()));
    return {x, y};
}

namespace {

// Raises its window once the window system shows it, then goes.
class RaiseWhenExposed : public QObject {
public:
    RaiseWhenExposed(QWidget& window, QWindow& handle) : QObject(&handle), window_(&window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* handle = qobject_cast<QWindow*>(watched);
        if (event->type() == QEvent::Expose && handle && handle->isExposed()) {
            // A window minimised meanwhile (started minimised) stays so: its activation would restore it.
            if (window_ && !window_->isMinimized()) {
                window_->raise();
                window_->activateWindow();
            }
            handle->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }

private:
    QPointer<QWidget> window_;
};

// The second click of the double click that started a window comes after the new window showed, in the
// window clicked: the window manager and the toolkit bring that one to the front. For as long as a double
// click lasts, the second click of one brings the new window back to the front.
class FrontAfterDoubleClick : public QObject {
public:
    explicit FrontAfterDoubleClick(QWidget& window) : QObject(&window), window_(&window) {
        setObjectName(QStringLiteral("oxlFrontAfterDoubleClick"));
        qApp->installEventFilter(this);
        QTimer::singleShot(QApplication::doubleClickInterval(), this, [this] { deleteLater(); });
    }
    ~FrontAfterDoubleClick() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonDblClick || !window_ || !watched->isWidgetType() ||
            static_cast<QWidget*>(watched)->window() == window_)
            return false;
        QTimer::singleShot(0, window_, [window = window_] {
            if (!window || !window->isVisible() || window->isMinimized()) return;
            if (QWindow* h = window->windowHandle(); h && !h->isExposed()) return;  // once it is (above)
            window->raise();
            window->activateWindow();
        });
        qApp->removeEventFilter(this);
        deleteLater();
        return false;
    }

private:
    QPointer<QWidget> window_;
};

}  // namespace

void BringToFront(QWidget& window) {
    QWidget& w = *window.window();
    w.raise();
    // A window not on the screen yet is activated once it is (below): asked now, a window manager may
    // carry the activation out after a minimise that follows and bring the window back.
    QWindow* shownHandle = w.windowHandle();
    if (!shownHandle || shownHandle->isExposed()) w.activateWindow();
    // A window manager that takes the window in only now may stack it below the window that has the focus:
    // raised again once it is on the screen, and once the events that came meanwhile (a click in the main
    // window while the module loaded) have been dealt with.
    QWindow* handle = w.windowHandle();
    if (handle && !handle->isExposed()) handle->installEventFilter(new RaiseWhenExposed(w, *handle));
    QTimer::singleShot(0, &w, [window = QPointer<QWidget>(&w)] {
        if (!window || !window->isVisible() || window->isMinimized()) return;
        // Not on the screen yet, it is left to the activation once it is: asked now, the toolkit carries
        // the activation out when the window is mapped, after a minimise that came meanwhile, and the
        // window manager brings the window back.
        if (QWindow* h = window->windowHandle(); h && !h->isExposed()) return;
        window->raise();
        window->activateWindow();
    });
    if (!w.findChild<QObject*>(QStringLiteral("oxlFrontAfterDoubleClick"), Qt::FindDirectChildrenOnly))
        new FrontAfterDoubleClick(w);
}

void KeepLeastFrameSize(QWidget& window, const QSize& frame) {
    const QSize border = window.frameGeometry().size() - window.geometry().size();
    window.setMinimumSize(std::max(0, frame.width() - border.width()),
                          std::max(0, frame.height() - border.height()));
}

}  // namespace oxl::shared
