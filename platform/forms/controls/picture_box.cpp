/*
 * Keeps a widget's picture in two off-screen images of equal physical size, a base and a preview
 * group, and XORs them into a third that the paint event copies to the screen. Refresh and
 * invalidate both lead to raisePaint, which emits Paint; the handler then draws through
 * basePainter and groupPainter. Those painters open on demand and stay open between calls, so code
 * that replaces or fills an image, and the paint event, must end them first. Mouse, key and drag
 * events are passed on as signals.
 */
#include "platform/forms/controls/picture_box.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>

#include "platform/forms/controls/break_key.h"
#include "platform/forms/controls/drag_effects.h"
#include "platform/os/keys.h"

namespace oxl::forms {

// --- PreviewGroup -------------------------------------------------------------------------------------

QPainter& PreviewGroup::painter() {
    // With a null image the painter is returned inactive, which groupPainter turns into a null
    // pointer.
    if (!painter_.isActive() && !image_.isNull()) {
        painter_.begin(&image_);
        painter_.setRenderHint(QPainter::Antialiasing, false);
        painter_.setRenderHint(QPainter::TextAntialiasing, false);
    }
    return painter_;
}

void PreviewGroup::endPainting() {
    if (painter_.isActive()) painter_.end();
}

void PreviewGroup::clear() {
    endPainting();
    // Zero is neutral under XOR, so a cleared group leaves the base picture as it is.
    image_.fill(0);
}

// Stops at the first coloured pixel. The top byte of an RGB32 pixel carries no colour, so only the
// low 24 bits count; a null image has no rows and is empty.
bool PreviewGroup::isEmpty() const {
    for (int y = 0; y < image_.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image_.constScanLine(y));
        for (int x = 0; x < image_.width(); ++x)
            if (line[x] & 0xFFFFFFu) return false;
    }
    return true;
}

void PreviewGroup::resize(QSize pixels, qreal dpr) {
    // The painter must let go of the old image before that image is replaced.
    endPainting();
    image_ = QImage(pixels, QImage::Format_RGB32);
    image_.setDevicePixelRatio(dpr);
    image_.fill(0);
}

// --- PictureBox ---------------------------------------------------------------------------------------

int mouseButtonOf(Qt::MouseButton b) {
    switch (b) {
        case Qt::LeftButton:
            return 1;
        case Qt::RightButton:
            return 2;
        case Qt::MiddleButton:
            return 4;
        default:
            return 0;
    }
}

// Held buttons combine as bits: left and right together give 1 | 2 = 3.
int mouseButtonOf(Qt::MouseButtons b) {
    return (b & Qt::LeftButton ? 1 : 0) | (b & Qt::RightButton ? 2 : 0) | (b & Qt::MiddleButton ? 4 : 0);
}

PictureBox::PictureBox(QWidget* parent) : QWidget(parent) {
    // Qt then skips erasing the background, which works because paintEvent covers the whole
    // exposed rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
    // Without tracking, moves would arrive only while a button is held.
    setMouseTracking(true);
    setAcceptDrops(true);
    setScaleModeOf(this, ScaleMode::Pixels);
    os::BreakKey::install();
    ensureImages();
}

PictureBox::~PictureBox() {
    if (basePainter_.isActive()) basePainter_.end();
    group_.endPainting();
}

ScaleMode PictureBox::scaleMode() const {
    return scaleModeOf(this);
}

void PictureBox::setScaleMode(ScaleMode mode) {
    setScaleModeOf(this, mode);
}

// The fraction is cut off, not rounded.
int PictureBox::ScaleWidth() const {
    return static_cast<int>(fromPixels(width(), scaleMode()));
}

int PictureBox::ScaleHeight() const {
    return static_cast<int>(fromPixels(height(), scaleMode()));
}

float PictureBox::toScaleX(double px) const {
    return static_cast<float>(fromPixels(px, scaleMode()));
}

float PictureBox::toScaleY(double px) const {
    return static_cast<float>(fromPixels(px, scaleMode()));
}

// Only the colour bits are kept; the opaque top byte is added again at each fill. The picture
// itself changes at the next Cls or when ensureImages allocates a new base.
void PictureBox::setBackColor(QRgb colour) {
    back_ = colour & 0xFFFFFFu;
}

QSize PictureBox::pixelSize() const {
    return size();
}

// Cheap to call before any drawing, since it returns when size and ratio already match. At ratio
// 1.5 a box of 201 by 100 needs qRound(301.5) = 302 by 150 physical pixels. An empty widget still
// gets at least one logical pixel each way, so there is an image to paint on.
void PictureBox::ensureImages() {
    const qreal dpr = devicePixelRatioF();
    const QSize logical = size().expandedTo(QSize(1, 1));
    const QSize physical(qRound(logical.width() * dpr), qRound(logical.height() * dpr));
    if (base_.size() == physical && qFuzzyCompare(base_.devicePixelRatio(), dpr)) return;
    if (basePainter_.isActive()) basePainter_.end();
    // The picture drawn so far stays at its place until the window draws it anew: a layout pass that
    // sizes the box to and fro (the bars laid out again) leaves no blank view behind.
    const QImage before = base_;
    base_ = QImage(physical, QImage::Format_RGB32);
    base_.setDevicePixelRatio(dpr);
    base_.fill(QColor::fromRgb(back_ | 0xFF000000u));
    if (!before.isNull()) {
        QPainter keep(&base_);
        keep.drawImage(QPoint(0, 0), before);
    }
    // Unlike the base, the preview is not carried over; it starts at zero in the new size, which
    // composed needs to be equal to the base's.
    group_.resize(physical, dpr);
}

QPainter& PictureBox::basePainter() {
    // The size is checked only when the painter opens. An open painter comes back with the pen,
    // transform and other state left by its last user.
    if (!basePainter_.isActive()) {
        ensureImages();
        basePainter_.begin(&base_);
        basePainter_.setRenderHint(QPainter::Antialiasing, false);
    }
    return basePainter_;
}

QPainter* PictureBox::groupPainter() {
    QPainter& p = group_.painter();
    return p.isActive() ? &p : nullptr;
}

void PictureBox::clearGroup() {
    group_.clear();
}

void PictureBox::clear(QRgb background) {
    ensureImages();
    // The next basePainter call therefore begins again with default painter state.
    if (basePainter_.isActive()) basePainter_.end();
    base_.fill(QColor::fromRgb(background | 0xFF000000u));
    group_.clear();
}

void PictureBox::present() {
    update();
}

void PictureBox::Cls() {
    clear(back_);
    present();
}

void PictureBox::raisePaint() {
    if (painting_) {  // a request while the handler draws is served after it, from the event loop
        repaintAgain_ = true;
        return;
    }
    painting_ = true;
    repaintAgain_ = false;
    {
        // The inner scope ends the draw session before painting_ is cleared.
        os::BreakKey::DrawSession session;
        ensureImages();
        emit Paint();
    }
    // Cleared before the update, so that the coming paint event composes the new picture instead
    // of showing the kept one.
    painting_ = false;
    update();
    if (repaintAgain_) {
        repaintAgain_ = false;
        // Queued rather than called directly: however many requests came during the handler, one
        // further pass serves them without recursion.
        invalidate();
    }
}

void PictureBox::Refresh() {
    // A pass already posted by invalidate finds the flag false and does nothing, so the same
    // request is not drawn twice.
    paintQueued_ = false;
    raisePaint();
    if (isVisible()) repaint();
}

void PictureBox::invalidate() {
    if (paintQueued_) return;
    paintQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!paintQueued_) return;  // a Refresh came first
            paintQueued_ = false;
            raisePaint();
        },
        Qt::QueuedConnection);
}

// Base FFFFFF with group 0000FF shows as FFFF00. If the sizes differ, the base alone is returned.
QImage PictureBox::composed() const {
    QImage picture = base_.copy();
    const QImage& g = group_.image();
    if (g.size() != picture.size()) return picture;
    for (int y = 0; y < picture.height(); ++y) {
        auto* d = reinterpret_cast<QRgb*>(picture.scanLine(y));
        const auto* s = reinterpret_cast<const QRgb*>(g.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x) d[x] = 0xFF000000u | ((d[x] ^ s[x]) & 0xFFFFFFu);
    }
    return picture;
}

const QImage& PictureBox::shownPicture() {
    // While Paint runs the kept picture is replaced only if the base has changed size; otherwise
    // each call composes anew.
    if (!painting_ || shown_.size() != base_.size()) shown_ = composed();
    return shown_;
}

// Takes widget pixels, not units of the scale mode, and scales them to physical ones. Inside the
// picture the top byte is zero, so white (00FFFFFF) stays distinct from the outside value.
QRgb PictureBox::Point(int x, int y) const {
    const qreal dpr = base_.devicePixelRatio();
    const int px = qRound(x * dpr), py = qRound(y * dpr);
    if (!base_.valid(px, py)) return 0xFFFFFFFFu;  // the runtime's -1 outside the picture
    QRgb v = base_.pixel(px, py);
    if (group_.image().valid(px, py)) v ^= group_.image().pixel(px, py) & 0xFFFFFFu;
    return v & 0xFFFFFFu;
}

void PictureBox::paintEvent(QPaintEvent* e) {
    // The kernel draws between passes too; its painters are opened again at the next request.
    if (basePainter_.isActive()) basePainter_.end();
    group_.endPainting();
    QPainter p(this);
    // The source rectangle counts image pixels: at ratio 1.5 an exposed strip at x 10, width 20,
    // is read from x 15, width 30.
    p.drawImage(e->rect(), shownPicture(),
                QRectF(QPointF(e->rect().topLeft()) * base_.devicePixelRatio(),
                       QSizeF(e->rect().size()) * base_.devicePixelRatio()));
}

void PictureBox::resizeEvent(QResizeEvent*) {
    // The images take the new size at once while Paint waits in the queue, so a paint event in
    // between finds a picture that fits.
    ensureImages();
    invalidate();
}

void PictureBox::showEvent(QShowEvent*) {
    ensureImages();
    invalidate();
}

void PictureBox::mousePressEvent(QMouseEvent* e) {
    emit MouseDown(mouseButtonOf(e->button()), os::shiftState(e->modifiers()), toScaleX(e->position().x()),
                   toScaleY(e->position().y()));
}

void PictureBox::mouseMoveEvent(QMouseEvent* e) {
    // A move has no button of its own, so the set of held buttons is sent; press and release send
    // the one that changed.
    emit MouseMove(mouseButtonOf(e->buttons()), os::shiftState(e->modifiers()), toScaleX(e->position().x()),
                   toScaleY(e->position().y()));
}

void PictureBox::mouseReleaseEvent(QMouseEvent* e) {
    emit MouseUp(mouseButtonOf(e->button()), os::shiftState(e->modifiers()), toScaleX(e->position().x()),
                 toScaleY(e->position().y()));
}

void PictureBox::mouseDoubleClickEvent(QMouseEvent* e) {
    emit DblClick();
    mousePressEvent(e);  // the runtime raised MouseDown for the second press too
}

void PictureBox::keyPressEvent(QKeyEvent* e) {
    int code = os::toVirtualKey(*e), shift = os::shiftState(e->modifiers());
    emit KeyDown(code, shift);
    // The character comes from the event, not from code, so a handler's change to KeyCode has no
    // effect on it. Keys that yield 0 raise no KeyPress.
    if (int ascii = os::toKeyAscii(*e); ascii != 0) emit KeyPress(ascii);
}

void PictureBox::keyReleaseEvent(QKeyEvent* e) {
    int code = os::toVirtualKey(*e), shift = os::shiftState(e->modifiers());
    emit KeyUp(code, shift);
}

void PictureBox::focusInEvent(QFocusEvent* e) {
    QWidget::focusInEvent(e);
    emit GotFocus();
}

void PictureBox::focusOutEvent(QFocusEvent* e) {
    QWidget::focusOutEvent(e);
    emit LostFocus();
}

void PictureBox::dragEnterEvent(QDragEnterEvent* e) {
    auto* data = const_cast<QMimeData*>(e->mimeData());
    DataObject d(*data);
    // The handler may change effect through the reference, so answerDrop has to follow the signal.
    // The last argument tells entering (0) from moving (2).
    int effect = 1;
    emit OLEDragOver(d, effect, mouseButtonOf(e->buttons()), os::shiftState(e->modifiers()),
                     toScaleX(e->position().x()), toScaleY(e->position().y()), 0);
    answerDrop(e, effect);
}

void PictureBox::dragMoveEvent(QDragMoveEvent* e) {
    auto* data = const_cast<QMimeData*>(e->mimeData());
    DataObject d(*data);
    int effect = 1;
    emit OLEDragOver(d, effect, mouseButtonOf(e->buttons()), os::shiftState(e->modifiers()),
                     toScaleX(e->position().x()), toScaleY(e->position().y()), 2);
    answerDrop(e, effect);
}

void PictureBox::dragLeaveEvent(QDragLeaveEvent* e) {
    e->accept();
}

void PictureBox::dropEvent(QDropEvent* e) {
    auto* data = const_cast<QMimeData*>(e->mimeData());
    DataObject d(*data);
    int effect = 1;
    emit OLEDragDrop(d, effect, mouseButtonOf(e->buttons()), os::shiftState(e->modifiers()),
                     toScaleX(e->position().x()), toScaleY(e->position().y()));
    answerDrop(e, effect);
}

}  // namespace oxl::forms
