#include "shared/modwin/screen_clamp.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <algorithm>

namespace oxl::shared {

void ClampToAvailableScreen(QWidget& window) {
    QWidget& w = *window.window();
    const QScreen* screen = w.screen() ? w.screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    QRect frame = w.frameGeometry();
    int title = frame.top() < w.geometry().top() ? w.geometry().top() - frame.top() : 0;
    if (title == 0 && !(w.windowFlags() & Qt::FramelessWindowHint)) {
        // Before the first show the window manager has drawn no frame yet: a title bar will sit above.
        title = w.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &w);
        if (!w.isVisible()) frame.adjust(0, -title, 0, 0);
    }
    const int grip = std::min(frame.width(), 4 * std::max(title, 16));
    const int left = std::clamp(frame.left(), area.left(), std::max(area.left(), area.right() + 1 - grip));
    const int top =
        std::clamp(frame.top(), area.top(), std::max(area.top(), area.bottom() + 1 - std::max(title, 1)));
    // A window's move places its frame.
    if (left != frame.left() || top != frame.top()) w.move(left, top);
}

}  // namespace oxl::shared
