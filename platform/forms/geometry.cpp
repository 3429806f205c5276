/*
 * Converts lengths between pixels and the scale units of forms, with twips as the unit in between.
 * Control rectangles build on this: their units come from a dynamic property on the nearest
 * container that has one. A second property on a top-level window notes where it was placed, and
 * is believed only while the window's present geometry agrees with it.
 */
#include "platform/forms/geometry.h"

#include <QVariant>
#include <QWidget>
#include <cmath>

namespace oxl::forms {

namespace {
constexpr const char* kScaleModeProperty = "ScaleMode";

// The return after the switch covers a number outside the enum, which scaleModeOf can hand on from
// its cast; it counts as twips.
double twipsPerUnit(ScaleMode m) {
    switch (m) {
        case ScaleMode::Twips:
            return 1.0;
        case ScaleMode::Pixels:
            return TwipsPerPixel;
        case ScaleMode::Inches:
            return 1440.0;
        case ScaleMode::Millimetres:
            return 1440.0 / 25.4;
    }
    return 1.0;
}
}  // namespace

int twipsToPixels(double twips) {
    return static_cast<int>(std::round(twips / TwipsPerPixel));
}

double pixelsToTwips(double pixels) {
    return pixels * TwipsPerPixel;
}

double convertScale(double value, ScaleMode from, ScaleMode to) {
    if (from == to) return value;
    // By way of twips: 2 inches in millimetres is 2 * 1440 / (1440 / 25.4) = 50.8.
    return value * twipsPerUnit(from) / twipsPerUnit(to);
}

int toPixels(double value, ScaleMode from) {
    if (from == ScaleMode::Pixels) return static_cast<int>(std::round(value));
    return twipsToPixels(convertScale(value, from, ScaleMode::Twips));
}

double fromPixels(double pixels, ScaleMode to) {
    if (to == ScaleMode::Pixels) return pixels;
    return convertScale(pixelsToTwips(pixels), ScaleMode::Twips, to);
}

ScaleMode scaleModeOf(const QWidget* w) {
    for (; w; w = w->parentWidget()) {
        const QVariant v = w->property(kScaleModeProperty);
        if (v.isValid()) return static_cast<ScaleMode>(v.toInt());
    }
    return ScaleMode::Twips;
}

void setScaleModeOf(QWidget* container, ScaleMode mode) {
    if (container) container->setProperty(kScaleModeProperty, static_cast<int>(mode));
}

TwipRect controlRect(const QWidget* control) {
    const ScaleMode m = scaleModeOf(control->parentWidget());
    const QRect g = control->geometry();
    return {fromPixels(g.x(), m), fromPixels(g.y(), m), fromPixels(g.width(), m), fromPixels(g.height(), m)};
}

bool setControlRect(QWidget* control, const TwipRect& r) {
    if (!control || r.width < 0 || r.height < 0) return false;
    const ScaleMode m = scaleModeOf(control->parentWidget());
    // Each value is rounded to whole pixels, so controlRect may read back something else: 100
    // twips become 7 pixels, which read as 105.
    control->setGeometry(toPixels(r.left, m), toPixels(r.top, m), toPixels(r.width, m),
                         toPixels(r.height, m));
    return true;
}

namespace {
constexpr char kPlacedFrame[] = "oxlPlacedFrame";
}

void notePlacedFrame(QWidget& window, const std::optional<QRect>& frame) {
    // Setting an invalid QVariant removes a dynamic property, so an empty frame clears the note.
    window.setProperty(kPlacedFrame, frame ? QVariant(*frame) : QVariant());
}

std::optional<QRect> placedFrame(const QWidget& window) {
    const QVariant v = window.property(kPlacedFrame);
    if (!v.isValid()) return std::nullopt;
    const QRect placed = v.toRect(), inner = window.geometry();
    // Framed since, or placed otherwise since (its client area moved or sized anew): no longer what it says.
    if (window.frameGeometry() != inner || inner.topLeft() != placed.topLeft()) return std::nullopt;
    // A noted size of 0 sets no condition: 400 x 0 lapses once the width is not 400, whatever the
    // height.
    if ((placed.width() > 0 && placed.width() != inner.width()) ||
        (placed.height() > 0 && placed.height() != inner.height()))
        return std::nullopt;
    return placed;
}

}  // namespace oxl::forms
