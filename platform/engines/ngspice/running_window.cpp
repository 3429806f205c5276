/*
 * Shows a small box with Stop during a run and swallows user input meant for the windows that were
 * there when it appeared. Showing the box takes a snapshot of the top-level windows, minus those
 * registered in a shared list, and hands it to an application-wide event filter; hiding or
 * deleting the box removes the filter. The list is read only at that moment, so a window must be
 * registered before the box is shown. Stop and F12 share one handler, which calls the function
 * given to the constructor.
 */
#include "platform/engines/ngspice/running_window.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/compat/codec.h"

namespace oxl::ngs {

namespace {

// The window an input event is for: its receiver's, or for a receiver outside every window (an action of a
// module) the one that has the keyboard.
const QWindow* windowOf(const QObject* receiver) {
    for (const QObject* o = receiver; o; o = o->parent()) {
        if (o->isWindowType()) return static_cast<const QWindow*>(o);
        // Null while the widget's top level has no native window yet; isHeld() then answers false
        // and the event passes.
        if (o->isWidgetType()) return static_cast<const QWidget*>(o)->window()->windowHandle();
    }
    return QGuiApplication::focusWindow();
}

// The windows whose own Stop ends the run (StopWindowScope).
std::vector<QObject*>& stopWindows() {
    static std::vector<QObject*> windows;
    return windows;
}

}  // namespace

// The list is matched against top-level widgets by address, so a child widget or a QWindow
// registered here exempts nothing.
StopWindowScope::StopWindowScope(QObject& window) : window_(&window) {
    stopWindows().push_back(window_);
}

StopWindowScope::~StopWindowScope() {
    auto& windows = stopWindows();
    // Erases one entry only: with two scopes on the same window, it stays registered until the
    // second ends.
    if (const auto it = std::find(windows.begin(), windows.end(), window_); it != windows.end())
        windows.erase(it);
}

InputHold::InputHold(std::vector<QPointer<QWindow>> held) : held_(std::move(held)) {
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
}

InputHold::~InputHold() {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

// The null test comes first because a destroyed window leaves a null QPointer in held_, which a
// null argument would otherwise match.
bool InputHold::isHeld(const QWindow* window) const {
    return window && std::any_of(held_.begin(), held_.end(),
                                 [window](const QPointer<QWindow>& w) { return w.data() == window; });
}

bool InputHold::eventFilter(QObject* receiver, QEvent* event) {
    switch (event->type()) {
        case QEvent::ShortcutOverride:
            // Taken as the focus widget's own key, so no shortcut of a held window fires; the key itself is
            // held below.
            if (!isHeld(windowOf(receiver))) return false;
            event->accept();
            return true;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::InputMethod:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
        case QEvent::NativeGesture:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            // True ends delivery before the receiver sees the event; types not listed, such as
            // close and paint, pass through below.
            return isHeld(windowOf(receiver));
        default:
            return false;
    }
}

RunningWindow::RunningWindow(std::function<void()> onStop, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("SimulationRunning"));
    setWindowTitle(QStringLiteral("Simulation running"));
    // Stop must stay reachable: the box stands above the windows kept on top (the simulator's preprocess
    // result) as well.
    setWindowFlag(Qt::WindowStaysOnTopHint);
    auto* layout = new QVBoxLayout(this);
    auto* caption = new QLabel(QStringLiteral("Simulation running"), this);
    status_ = new QLabel(this);
    status_->setMinimumWidth(240);
    auto* stop = new QPushButton(QStringLiteral("Stop"), this);
    stop->setObjectName(QStringLiteral("Stop"));
    stop->setToolTip(QStringLiteral("Stop the simulation (F12); the points computed so far are kept"));
    layout->addWidget(caption);
    layout->addWidget(status_);
    layout->addWidget(stop);
    // Each connection gets its own copy of onStop, which must not be empty, since calling an empty
    // std::function throws.
    auto halt = [this, onStop = std::move(onStop)] {
        status_->setText(QStringLiteral("Stopping..."));
        onStop();
    };
    connect(stop, &QPushButton::clicked, this, halt);
    auto* f12 = new QShortcut(QKeySequence(Qt::Key_F12), this);
    connect(f12, &QShortcut::activated, this, halt);
}

// Deleting a visible box also ends the hold: hold_ goes as a member, without hideEvent() of this
// class running.
RunningWindow::~RunningWindow() = default;

void RunningWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A second show without a hide between keeps the first snapshot, so windows opened since stay
    // usable.
    if (hold_) return;
    std::vector<QPointer<QWindow>> held;
    const auto& own = stopWindows();
    // Widgets without a native window are skipped, while hidden ones that have one are held too.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this && w->windowHandle() && std::find(own.begin(), own.end(), w) == own.end())
            held.emplace_back(w->windowHandle());
    hold_ = std::make_unique<InputHold>(std::move(held));
}

void RunningWindow::hideEvent(QHideEvent* event) {
    hold_.reset();
    QDialog::hideEvent(event);
}

// The length comes from the view, so the text needs no terminating null.
void RunningWindow::setStatus(std::string_view text) {
    status_->setText(compat::fromAnsi(QByteArrayView(text.data(), static_cast<qsizetype>(text.size()))));
}

}  // namespace oxl::ngs
