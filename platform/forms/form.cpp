#include "platform/forms/form.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QWindow>
#include <QWindowStateChangeEvent>

#include "platform/forms/controls.h"
#include "platform/forms/keys.h"
#include "platform/forms/registry.h"
#include "platform/os/platform.h"

namespace oxl::forms {

FormHost::~FormHost() = default;

// Key preview: an application filter that sees keys going to any widget of the form before the widget.
class FormBase::KeyPreviewFilter : public QObject {
public:
    explicit KeyPreviewFilter(FormBase& form) : form_(form) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        const auto type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease) return false;
        if (dispatching_ || !watched->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(watched);
        if (w->window() != &form_.self_) return false;
        // Without key preview the form sees only the keys that go to the form itself, not those a focused
        // control let pass on to its parents.
        if (!form_.KeyPreview) {
            if (w != &form_.self_) return false;
            QWidget* focus = QApplication::focusWidget();
            if (focus && focus != w && focus->window() == w) return false;
        }
        KeyHandlers h{[this](int& k, int& s) { form_.Form_KeyDown(k, s); },
                      [this](int& a) { form_.Form_KeyPress(a); },
                      [this](int& k, int& s) { form_.Form_KeyUp(k, s); }};
        return dispatchKeyEvent(watched, event, h, dispatching_);
    }

private:
    FormBase& form_;
    bool dispatching_ = false;
};

FormBase::FormBase(FormHost& host, QWidget& self, QString formName)
    : host_(host), self_(self), formName_(std::move(formName)) {
    self_.setObjectName(formName_);
    setScaleModeOf(&self_, scaleMode_);
    keyFilter_ = std::make_unique<KeyPreviewFilter>(*this);
    qApp->installEventFilter(keyFilter_.get());
}

FormBase::~FormBase() {
    if (registry_) registry_->forget(*this);
}

QString FormBase::caption() const {
    return self_.windowTitle();
}
void FormBase::setCaption(const QString& text) {
    self_.setWindowTitle(text);
}
QString FormBase::tag() const {
    return tagOf(&self_);
}
void FormBase::setTag(const QString& t) {
    forms::setTag(&self_, t);
}
void FormBase::setTag(QObject* control, const QString& t) {
    forms::setTag(control, t);
}

WindowState FormBase::windowState() const {
    const auto s = self_.windowState();
    if (s & Qt::WindowMinimized) return WindowState::Minimised;
    if (s & Qt::WindowMaximized) return WindowState::Maximised;
    return WindowState::Normal;
}

namespace {
// A shown window minimised by its code stays minimised until the window system has carried the minimise
// out: a state it reports in between (a window manager taking the window in answers with the state from
// before) is an old one, and believed it would have the window raised and activated, which shows it again.
// Watched on the platform window, which hears every report (the widget hears only changes); gone once the
// window system reports the window minimised, or once the program gives it another state.
class MinimisePending : public QObject {
public:
    MinimisePending(QWidget& window, QWindow& handle) : QObject(&window), window_(window), handle_(&handle) {
        setObjectName(name());
        handle.installEventFilter(this);
    }
    ~MinimisePending() override {
        if (handle_) handle_->removeEventFilter(this);
    }
    static QString name() { return QStringLiteral("oxlMinimisePending"); }
    static void drop(QWidget& window) {
        delete window.findChild<MinimisePending*>(name(), Qt::FindDirectChildrenOnly);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched != handle_ || e->type() != QEvent::WindowStateChange) return false;
        if (!window_.isMinimized() || handle_->windowStates().testFlag(Qt::WindowMinimized)) {
            // Restored by the program meanwhile, or carried out: every later report is believed.
            handle_->removeEventFilter(this);
            deleteLater();
            return false;
        }
        // Asked again; the widget keeps its state and hears nothing.
        handle_->setWindowStates(window_.windowState());
        return true;
    }

private:
    QWidget& window_;
    QPointer<QWindow> handle_;
};
}  // namespace

void FormBase::setWindowState(WindowState state) {
    Qt::WindowStates s =
        self_.windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen);
    if (state == WindowState::Minimised) s |= Qt::WindowMinimized;
    if (state == WindowState::Maximised) s |= Qt::WindowMaximized;
    MinimisePending::drop(self_);
    const bool minimising = state == WindowState::Minimised && self_.isVisible() && !self_.isMinimized();
    self_.setWindowState(s);
    if (QWindow* handle = self_.windowHandle(); minimising && handle) new MinimisePending(self_, *handle);
}

namespace {

bool fixedBorder(int style) {
    return style == 1 || style == 3 || style == 4;
}

// A form of a fixed border shown for the first time takes the size its code gave it as its fixed size.
void holdFixedSize(QWidget& form, int style) {
    if (fixedBorder(style) && (form.minimumSize() != form.size() || form.maximumSize() != form.size()))
        form.setFixedSize(form.size());
}

}  // namespace

void FormBase::setBorderStyle(int style) {
    borderStyle_ = style;
    const bool visible = self_.isVisible();
    const QRect g = self_.geometry();
    Qt::WindowFlags f = self_.windowFlags() & ~(Qt::FramelessWindowHint | Qt::WindowMinMaxButtonsHint);
    f &= ~Qt::WindowType_Mask;
    switch (style) {
        case 0:
            f |= Qt::Window | Qt::FramelessWindowHint;
            break;
        case 3:
            f |= Qt::Dialog;
            break;
        case 4:
        case 5:
            f |= Qt::Tool;
            break;
        default:
            f |= Qt::Window | Qt::WindowMinMaxButtonsHint;
            break;
    }
    if (self_.parentWidget() == nullptr || self_.isWindow()) self_.setWindowFlags(f);
    // A fixed border keeps the user from resizing the form, not its own code: a form not shown yet may
    // still size itself, and gets its fixed size as it is shown (holdFixedSize).
    if (fixedBorder(style) && visible) {
        self_.setFixedSize(g.size());
    } else {
        if (self_.minimumSize() == self_.maximumSize()) self_.setMinimumSize(0, 0);  // an earlier fix
        self_.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    self_.setGeometry(g);
    if (visible) self_.show();
}

void FormBase::setScaleMode(ScaleMode mode) {
    scaleMode_ = mode;
    setScaleModeOf(&self_, mode);
    if (&scaleArea() != &self_) setScaleModeOf(&scaleArea(), mode);
}

double FormBase::left() const {
    return pixelsToTwips(self_.frameGeometry().x());
}
double FormBase::top() const {
    return pixelsToTwips(self_.frameGeometry().y());
}
double FormBase::width() const {
    return pixelsToTwips(self_.frameGeometry().width());
}
double FormBase::height() const {
    return pixelsToTwips(self_.frameGeometry().height());
}

void FormBase::moveForm(double left, std::optional<double> top, std::optional<double> width,
                        std::optional<double> height) {
    const QRect frame = self_.frameGeometry();
    const QRect client = self_.geometry();
    const int dw = frame.width() - client.width(), dh = frame.height() - client.height();
    const int x = twipsToPixels(left);
    const int y = top ? twipsToPixels(*top) : frame.y();
    self_.move(x, y);
    if (width || height) {
        const int w = width ? std::max(0, twipsToPixels(*width) - dw) : client.width();
        const int h = height ? std::max(0, twipsToPixels(*height) - dh) : client.height();
        self_.resize(w, h);
    }
    // Not framed yet: the frame's corner goes where asked; the frame is drawn round the size the window has.
    if (self_.isWindow())
        notePlacedFrame(self_, frame == client ? std::optional<QRect>(QRect(x, y, 0, 0)) : std::nullopt);
}

double FormBase::scaleWidth() const {
    return fromPixels(scaleArea().width(), scaleMode_);
}
double FormBase::scaleHeight() const {
    return fromPixels(scaleArea().height(), scaleMode_);
}

double FormBase::textWidth(const QString& text) const {
    const QFontMetrics fm(self_.font());
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, fm.horizontalAdvance(line));
    return fromPixels(widest, scaleMode_);
}

double FormBase::textHeight(const QString& text) const {
    const QFontMetrics fm(self_.font());
    return fromPixels(fm.height() * (text.count(QLatin1Char('\n')) + 1), scaleMode_);
}

bool FormBase::moveCtl(QWidget* control, double left, double top, double width, double height) {
    return setControlRect(control, {left, top, width, height});
}

void FormBase::setMinimumDesignSize() {
    self_.setMinimumSize(self_.size());
}

void FormBase::setMinimumDesignSize(double width, double height) {
    // The frame the window manager puts round the form is known once shown; before, it counts as none.
    const QRect frame = self_.frameGeometry(), client = self_.geometry();
    self_.setMinimumSize(std::max(0, twipsToPixels(width) - (frame.width() - client.width())),
                         std::max(0, twipsToPixels(height) - (frame.height() - client.height())));
}

void FormBase::centreOnScreen() {
    const QSize screen = host_.platform().screenPixels();
    const double l = std::abs(pixelsToTwips(screen.width()) - width()) / 2;
    const double t = std::abs(pixelsToTwips(screen.height()) - height()) / 2;
    moveForm(l, t);
}

void FormBase::handleCloseEvent(QCloseEvent* event) {
    if (!registry_ || unloaded_) {
        event->accept();
        return;
    }
    if (loading_) {  // finished by the registry once Form_Load has returned
        unloadRequested_ = true;
        event->ignore();
        return;
    }
    const UnloadMode mode = qApp->isSavingSession() ? UnloadMode::AppWindows : UnloadMode::ControlMenu;
    if (registry_->runUnload(*this, mode, true))
        event->accept();
    else
        event->ignore();
}

void FormBase::placeAlignedControls() {
    // Controls marked as aligned to the bottom (status bars) span their container's bottom edge.
    for (QWidget* child : scaleArea().findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!child->property("AlignBottom").toBool() || !child->isVisibleTo(&self_)) continue;
        const QWidget& area = scaleArea();
        const int h = child->height();
        child->setGeometry(0, area.height() - h, area.width(), h);
    }
}

void FormBase::handleResize() {
    if (!loaded_ || unloading_ || unloaded_ || inResize_) return;
    inResize_ = true;
    placeAlignedControls();
    try {
        Form_Resize();
    } catch (...) {
        inResize_ = false;
        throw;
    }
    inResize_ = false;
}

void FormBase::handleActivate() {
    if (loaded_ && !unloading_ && !unloaded_) Form_Activate();
}

bool FormBase::handleButtonKeys(QKeyEvent* event) {
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && defaultButton_) {
        QWidget* focus = QApplication::focusWidget();
        if (qobject_cast<QPlainTextEdit*>(focus) || qobject_cast<QTextEdit*>(focus)) return false;
        if (defaultButton_->isVisible() && defaultButton_->isEnabled()) defaultButton_->click();
        event->accept();
        return true;
    }
    if (key == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && cancelButton_) {
        if (cancelButton_->isVisible() && cancelButton_->isEnabled()) cancelButton_->click();
        event->accept();
        return true;
    }
    return false;
}

// --- the three Qt classes -------------------------------------------------------------------------------

MainForm::MainForm(FormHost& host, QString formName, QWidget* parent)
    : QMainWindow(parent), FormBase(host, *this, std::move(formName)) {
    auto* client = new QWidget(this);
    client->setObjectName(objectName() + QStringLiteral("_ScaleArea"));
    setCentralWidget(client);
    setScaleModeOf(client, ScaleMode::Twips);
}

QWidget& MainForm::scaleArea() {
    return centralWidget() ? *centralWidget() : static_cast<QWidget&>(*this);
}

namespace {
// The window system minimises and restores a window through its state alone, often without a new size: the
// form must still hear it as a resize, as it does when the window is sized.
bool MinimisedStateChanged(const QWidget& window, const QEvent* e) {
    if (e->type() != QEvent::WindowStateChange) return false;
    const Qt::WindowStates before = static_cast<const QWindowStateChangeEvent*>(e)->oldState();
    return before.testFlag(Qt::WindowMinimized) != window.windowState().testFlag(Qt::WindowMinimized);
}
}  // namespace

bool MainForm::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate) handleActivate();
    const bool handled = QMainWindow::event(e);
    if (MinimisedStateChanged(*this, e)) handleResize();
    return handled;
}
void MainForm::closeEvent(QCloseEvent* e) {
    handleCloseEvent(e);
}
void MainForm::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    handleResize();
}
void MainForm::showEvent(QShowEvent* e) {
    holdFixedSize(*this, borderStyle());
    QMainWindow::showEvent(e);
    handleResize();
}
void MainForm::keyPressEvent(QKeyEvent* e) {
    if (!handleButtonKeys(e)) QMainWindow::keyPressEvent(e);
}

DialogForm::DialogForm(FormHost& host, QString formName, QWidget* parent)
    : QDialog(parent), FormBase(host, *this, std::move(formName)) {}

void DialogForm::reject() {
    if (QAbstractButton* b = cancelButton(); b && b->isVisible() && b->isEnabled()) b->click();
}

bool DialogForm::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate) handleActivate();
    return QDialog::event(e);
}
void DialogForm::closeEvent(QCloseEvent* e) {
    handleCloseEvent(e);
}
void DialogForm::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    handleResize();
}
void DialogForm::showEvent(QShowEvent* e) {
    holdFixedSize(*this, borderStyle());
    QDialog::showEvent(e);
    handleResize();
}
void DialogForm::keyPressEvent(QKeyEvent* e) {
    if (handleButtonKeys(e)) return;
    // QDialog would press its own default button on Enter and reject on Escape; the form's own buttons
    // decide instead.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape) {
        e->ignore();
        return;
    }
    QDialog::keyPressEvent(e);
}

WindowForm::WindowForm(FormHost& host, QString formName, QWidget* parent)
    : QWidget(parent, Qt::Window), FormBase(host, *this, std::move(formName)) {}

bool WindowForm::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate) handleActivate();
    return QWidget::event(e);
}
void WindowForm::closeEvent(QCloseEvent* e) {
    handleCloseEvent(e);
}
void WindowForm::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    handleResize();
}
void WindowForm::showEvent(QShowEvent* e) {
    holdFixedSize(*this, borderStyle());
    QWidget::showEvent(e);
    handleResize();
}
void WindowForm::keyPressEvent(QKeyEvent* e) {
    if (!handleButtonKeys(e)) QWidget::keyPressEvent(e);
}

}  // namespace oxl::forms
