/*
 * Keeps the scale and centre of a drawing view and converts between design units, pixels, scroll
 * bar values and the texts of zoom and step boxes. The free functions do the arithmetic and hold
 * no state; ModuleView applies them to its zoom and origin. A change of view sets those fields
 * first, then the scroll bars, and where the zoom text is refreshed, PickDistance with it. Scroll
 * bar movements by the user come back through scrolled, while ScrollEventsOn keeps the view's own
 * updates of the bars from doing so. Redraws pass through RequestRedraw, which holds can postpone.
 */
#include "shared/modwin/view.h"

#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "oxlkrn/draw.h"
#include "platform/compat/decimal_text.h"
#include "platform/compat/numbers.h"
#include "platform/forms/controls/command_bar.h"
#include "platform/forms/controls/picture_box.h"

namespace oxl::shared {

double UnitFactor(int displayUnit) {
    return displayUnit == 0 ? 1.0 / 25.4 : 1.0;
}

QString UnitFormat(int displayUnit) {
    return displayUnit == 0 ? QStringLiteral("#0.0000#") : QStringLiteral("###0.000");
}

QString UnitSuffix(int displayUnit) {
    return displayUnit == 0 ? QStringLiteral("\"") : QStringLiteral("mm");
}

// A zoom typed in the display unit, per design unit: the inch factor is the single-precision 25.4 of the
// original settings.
namespace {
double ZoomReadingFactor(int displayUnit) {
    return displayUnit == 1 ? 1.0 : double(25.4f);
}
}  // namespace

// A zoom of 25400 is 0.254 mm per pixel, or 0.01 inch.
QString ZoomValueText(int32_t zoom, int displayUnit) {
    const double v = zoom / kUnitScale * UnitFactor(displayUnit);
    // The box is edited again: its text reads back as the zoom it holds.
    const double f = ZoomReadingFactor(displayUnit);
    // The lambda repeats the arithmetic of ZoomFromText; if the two differed, a text left unedited
    // could read back as another zoom.
    return compat::FormatHeld(v, UnitFormat(displayUnit), zoom,
                              [f](double shown) { return double(std::lround(kUnitScale * shown * f)); }) +
           UnitSuffix(displayUnit);
}

QString LengthText(double units, int displayUnit, bool withSuffix) {
    const QString v = compat::Format(units / kUnitScale * UnitFactor(displayUnit), UnitFormat(displayUnit));
    return withSuffix ? v + UnitSuffix(displayUnit) : v;
}

// The lambda must round as StepFromText does. A step of 254 is 0.00254 mm: the plain format would
// show 0.003, which reads back as 300, so more decimals are needed.
QString EditableLengthText(int32_t units, int displayUnit) {
    const double factor = UnitFactor(displayUnit);
    return compat::FormatHeld(
               units / kUnitScale * factor, UnitFormat(displayUnit), units,
               [factor](double v) { return std::max(1.0, std::nearbyint(v * kUnitScale / factor)); }) +
           UnitSuffix(displayUnit);
}

// One thousandth of a degree needs a third decimal, as "##0.0#" alone would lose it; 22500 shows
// as 22.5.
QString AngleStepText(int32_t thousandths, const QString& degree) {
    return compat::FormatHeld(thousandths / 1000.0, u"##0.0#", thousandths,
                              [](double v) { return std::nearbyint(v * 1000); }) +
           degree;
}

// Typing 0.001 with inches gives 0.001 * 100000 * 25.4 = 2540 design units.
bool StepFromText(const QString& text, int displayUnit, int32_t& step, int32_t minimum) {
    const double v = compat::StrToNumber(text) * kUnitScale / UnitFactor(displayUnit);
    // Tested as a double, before the cast: a value that is not finite or does not fit int32_t must
    // not reach it.
    if (!std::isfinite(v) || v < minimum || v > kViewMaxZoom) return false;
    step = std::max<int32_t>(1, int32_t(std::nearbyint(v)));
    return true;
}

// The table needs at least first + count + 1 elements, since the entry at first itself is skipped.
void FillLengthList(forms::Tool& box, const int32_t* table, int first, int count, int32_t current,
                    int displayUnit) {
    box.clearList();
    // Entries the design's table leaves empty are not offered.
    for (int i = first + 1; i <= first + count; ++i)
        if (table[i] > 0) box.addItem(LengthText(table[i], displayUnit));
    // The current value may be missing from the list, and its text is read again as a step, so it
    // takes the form that reads back exactly.
    box.setText(EditableLengthText(current, displayUnit));
    // A narrow box shows the start of the value, not its unit.
    if (box.combo() && box.combo()->lineEdit()) box.combo()->lineEdit()->setCursorPosition(0);
}

int32_t ZoomFromText(const QString& text, int32_t currentZoom, int displayUnit) {
    double z0 = compat::StrToNumber(text);
    // The current zoom is put into the display unit because the line below converts it back. The
    // slight difference between the two inch factors disappears in the rounding.
    if (z0 == 0 || !std::isfinite(z0)) z0 = currentZoom / kUnitScale * UnitFactor(displayUnit);
    const double f = ZoomReadingFactor(displayUnit);
    // Clamped before rounding, so that a huge number cannot overflow; a negative one ends at
    // kViewMinZoom.
    const double z = std::clamp(kUnitScale * z0 * f, double(kViewMinZoom), double(kViewMaxZoom));
    return int32_t(std::lround(z));
}

// With a factor of 2, 25400 becomes 12700 going in and 50800 going out.
int32_t ZoomStep(int32_t zoom, double& factor, int direction) {
    // Written so that NaN is caught as well. The correction reaches the caller's variable through
    // the reference.
    if (!(factor > 0)) factor = 1.0;
    if (direction == 0) return std::max<int32_t>(kViewMinZoom, int32_t(std::lround(zoom / factor)));
    if (direction == 1) return std::min<int32_t>(kViewMaxZoom, int32_t(std::lround(zoom * factor)));
    return zoom;
}

// 32000 steps of 6875 units make 220000000, so the bar's range covers exactly the drawing area.
int ScrollValueOf(int32_t origin) {
    return int(std::clamp<long>(std::lround(double(origin) / kScrollUnit), -32000, 32000));
}

// A frame of 2540000 by 1270000 units at the origin, in 1000 by 500 pixels without rulers, needs
// 2540 units per pixel. With the margin the zoom is 3175, and the centre is (1270000, -635000)
// with Y negated.
FitResult FitFrame(const KRect& frame, int pw, int ph, bool rulers, int32_t currentZoom) {
    FitResult r;
    r.zoom = currentZoom;
    double width = double(frame.x2) - frame.x1, height = double(frame.y2) - frame.y1;
    double x1 = frame.x1, y1 = frame.y1;
    if (width > 0 && height > 0) {
        if (rulers) {
            width += kRulerMargin;
            height += kRulerMargin;
        }
        // The larger ratio wins, so that the whole frame fits in both directions; a picture size
        // of 0 counts as 1.
        const double s = std::max(width / std::max(1, pw), height / std::max(1, ph));
        // A quarter of 2540 as margin keeps the frame's lines inside the picture.
        r.zoom = s <= 1 ? 1 : int32_t(std::lround(s + 635));
    }
    // The ruler margin was added to the size, so the lower left corner moves out by the same
    // amount and the centre is that of the enlarged frame.
    if (rulers) {
        x1 -= kRulerMargin;
        y1 -= kRulerMargin;
    }
    r.originX = int32_t(std::lround(x1 + width / 2));
    r.originY = -int32_t(std::lround(y1 + height / 2));
    return r;
}

// Either bar may be null. Call it once for a bar, since each call adds another connection.
void ModuleView::attach(forms::PictureBox* picture, QScrollBar* horizontal, QScrollBar* vertical) {
    picture_ = picture;
    hScroll_ = horizontal;
    vScroll_ = vertical;
    for (QScrollBar* bar : {hScroll_, vScroll_}) {
        if (!bar) continue;
        bar->setRange(-32000, 32000);
        bar->setSingleStep(100);
        bar->setPageStep(1000);
        const bool h = bar == hScroll_;
        // The connection ends with the bar but captures this view, so the view must not be moved
        // or destroyed while the bar can still change.
        QObject::connect(bar, &QScrollBar::valueChanged, bar, [this, h](int v) { scrolled(h, v); });
    }
}

// At least 1, even before attach, because the zoom calculations divide by it.
int ModuleView::pictureWidth() const {
    return picture_ ? std::max(1, picture_->ScaleWidth()) : 1;
}
int ModuleView::pictureHeight() const {
    return picture_ ? std::max(1, picture_->ScaleHeight()) : 1;
}

// ViewOriginY grows downwards, so it is negated to give the centre's Y in design coordinates.
KViewRecord ModuleView::mapping(int32_t flags) const {
    return KViewRecord{ViewZoom, pictureWidth(), pictureHeight(), ViewOriginX, -ViewOriginY, flags};
}

// dc is an output: its incoming value is replaced by ViewKernelDC.
void ModuleView::OpenDC(int32_t& dc, int32_t mode) {
    dc = ViewKernelDC;
    ViewDC = dc;
    G_OpenDC(dc, mapping(), mode);
}

// The flag is set even during a hold or when no redraw function is given, so the request stays
// visible to the window.
void ModuleView::RequestRedraw() {
    RedrawRequested = true;
    if (holds_ > 0) {
        held_ = true;
        return;
    }
    if (redraw) redraw();
}

// Runs when a RedrawHold ends. With two nested holds and three requests, only the end of the outer
// hold redraws, and once.
void ModuleView::releaseHold() {
    if (--holds_ > 0 || !held_) return;
    held_ = false;
    RequestRedraw();
}

void ModuleView::SetScrollPositions(int32_t x, int32_t y) {
    // setValue reports its change at once. Taken as a user's scroll, it would coarsen the origin
    // to whole steps: 10000 gives bar value 1, which would come back as 6875.
    ScrollEventsOn = false;
    if (hScroll_) hScroll_->setValue(ScrollValueOf(x));
    if (vScroll_) vScroll_->setValue(ScrollValueOf(y));
    ScrollEventsOn = true;
}

void ModuleView::scrolled(bool horizontal, int value) {
    if (!ScrollEventsOn) return;
    int32_t& field = horizontal ? ViewOriginX : ViewOriginY;
    const int32_t v = int32_t(value) * kScrollUnit;
    // A bar value that stands for the present origin needs no redraw.
    if (v == field) return;
    field = v;
    RequestRedraw();
    if (picture_ && picture_->isVisible()) picture_->setFocus();
}

// The shown view is copied first because kept is both source and target. A kept view with zoom 0
// still supplies its origin.
void ModuleView::ExchangeWith(KeptView& kept) {
    const KeptView shown = shownView();
    ViewZoom = kept.zoom > 0 ? kept.zoom : shown.zoom;
    ViewOriginX = kept.originX;
    ViewOriginY = kept.originY;
    kept = shown;
    SetScrollPositions(ViewOriginX, ViewOriginY);
    UpdateZoomValueText();
}

// Call it after a change of ViewZoom: PickDistance is in design units and would otherwise fit the
// old scale.
void ModuleView::UpdateZoomValueText() {
    if (showZoomText) showZoomText(ZoomValueText(ViewZoom, DisplayUnit));
    // Entry 0 selects one of entries 1 to 4. By default it is 1, so 4 pixels at zoom 25400 give a
    // distance of 101600.
    const size_t index = size_t(std::clamp<int32_t>(PickTable[0], 1, 4));
    PickDistance = PickTable[index] * ViewZoom;
}

// Takes Y upwards and stores it negated; the redraw is left to the caller.
void ModuleView::CentreOn(int32_t x, int32_t y) {
    ViewOriginX = x;
    ViewOriginY = -y;
    SetScrollPositions(ViewOriginX, ViewOriginY);
}

// The last point is held in design units, so it stays valid when the zoom changes before the
// centring.
void ModuleView::ZoomInOut(int direction) {
    ViewZoom = ZoomStep(ViewZoom, ZoomFactor, direction);
    CentreOn(LastPointX, LastPointY);
    UpdateZoomValueText();
    RequestRedraw();
}

// When it returns false the view is unchanged, though BoxWidth and BoxHeight already hold the new
// differences. On success the caller still has to redraw.
bool ModuleView::ZoomToBox() {
    BoxWidth = BoxAnchorX - BoxCornerX;
    BoxHeight = BoxAnchorY - BoxCornerY;
    auto inside = [](int32_t v) { return std::abs(int64_t(v)) <= kDrawingArea; };
    if (BoxWidth == 0 || BoxHeight == 0 || !inside(BoxWidth) || !inside(BoxHeight) || !inside(BoxCornerX) ||
        !inside(BoxCornerY) || !inside(BoxAnchorX) || !inside(BoxAnchorY))
        return false;
    const double s =
        std::max(std::abs(double(BoxWidth)) / pictureWidth(), std::abs(double(BoxHeight)) / pictureHeight());
    ViewZoom = s <= 1 ? 1 : int32_t(std::lround(s));
    // The signed width makes this the middle whichever way the box was drawn: anchor 100 and
    // corner 300 give 100 + 200 / 2 = 200.
    ViewOriginX = int32_t(std::lround(BoxAnchorX - BoxWidth / 2.0));
    ViewOriginY = -int32_t(std::lround(BoxAnchorY - BoxHeight / 2.0));
    SetScrollPositions(ViewOriginX, ViewOriginY);
    UpdateZoomValueText();
    return true;
}

// Moves the scroll bars but does not call UpdateZoomValueText or RequestRedraw; until the caller
// does, the zoom text and PickDistance keep their old values.
void ModuleView::FitToFrame(const KRect& frame, bool rulers) {
    const FitResult r = FitFrame(frame, pictureWidth(), pictureHeight(), rulers, ViewZoom);
    ViewZoom = r.zoom;
    ViewOriginX = r.originX;
    ViewOriginY = r.originY;
    SetScrollPositions(ViewOriginX, ViewOriginY);
}

// Returns true also when only the centre moved. It asks for no redraw itself.
bool ModuleView::LimitZoomToDrawingArea() {
    // Only a view wider or taller than the drawing area takes a coarser precision, so that it spans the
    // area; a view that merely stands at the area's edge (a scroll bar at its end) keeps its precision.
    // Either way the centre is then pulled back until the view's edges lie inside the area.
    const double area = kDrawingArea;
    const auto halfExtents = [this](double& hx, double& hy) {
        hx = pictureWidth() / 2.0 * ViewZoom;
        hy = pictureHeight() / 2.0 * ViewZoom;
    };
    double hx = 0, hy = 0;
    halfExtents(hx, hy);
    const bool tooLarge = hx > area || hy > area;
    if (tooLarge) {
        // The longer side of the picture decides: at 1000 pixels, 440000000 / 1000 gives a zoom of
        // 440000.
        ViewZoom = int32_t(std::lround(2.0 * area / std::max(pictureWidth(), pictureHeight())));
        halfExtents(hx, hy);
        UpdateZoomValueText();
    }
    // Y is turned upwards for the edge tests and negated again afterwards. At half a width of
    // 50000000, a centre at 200000000 is pulled back to 170000000.
    double cx = ViewOriginX, cy = -double(ViewOriginY);
    if (cx + hx > area) cx = area - hx;
    if (cy + hy > area) cy = area - hy;
    if (cx - hx < -area) cx = -area + hx;
    if (cy - hy < -area) cy = -area + hy;
    const int32_t x = int32_t(std::lround(cx)), y = -int32_t(std::lround(cy));
    const bool moved = x != ViewOriginX || y != ViewOriginY;
    if (moved) {
        ViewOriginX = x;
        ViewOriginY = y;
        SetScrollPositions(ViewOriginX, ViewOriginY);
    }
    return tooLarge || moved;
}

// Pixel rows grow downwards and design Y upwards, hence the minus sign. In a 1000 by 500 picture
// at zoom 25400 with origin 0, pixel (600, 150) is the point (2540000, 2540000).
void ModuleView::PixelToDesign(double px, double py, int32_t& x, int32_t& y) const {
    x = int32_t(std::lround(ViewOriginX + (px - pictureWidth() / 2.0) * ViewZoom));
    y = int32_t(std::lround(-double(ViewOriginY) - (py - pictureHeight() / 2.0) * ViewZoom));
}

// Inverse of PixelToDesign apart from its rounding; the result keeps fractions of a pixel and may
// lie outside the picture.
void ModuleView::DesignToPixel(int32_t x, int32_t y, double& px, double& py) const {
    px = pictureWidth() / 2.0 + (double(x) - ViewOriginX) / ViewZoom;
    py = pictureHeight() / 2.0 - (double(y) + ViewOriginY) / ViewZoom;
}

}  // namespace oxl::shared
