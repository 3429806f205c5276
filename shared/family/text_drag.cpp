/*
 * Turns pointer moves into changes of a dragged text's position, angle or size.
 * PressedTextDragOption finds the active option, and ApplyTextDrag carries one out and returns the
 * point to use as the pointer. Stored angles and steps are thousandths of a degree, while the
 * calculation uses degrees.
 */
#include "shared/family/text_drag.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "oxlkrn/draw.h"
#include "oxlkrn/kernel.h"
#include "platform/forms/controls/command_bar.h"
#include "shared/modwin/tool_menus.h"

namespace oxl::shared {

namespace {
constexpr double kDeg = std::numbers::pi / 180.0;

int32_t storedAngle(double degrees) {
    return G_AngleAdj(int32_t(std::nearbyint(degrees * 1000.0)));
}
}  // namespace

double VectorAngle(double dx, double dy) {
    // A vertical vector would divide by zero; the zero vector also ends here and gives 90.
    if (dx == 0) return dy >= 0 ? 90.0 : 270.0;
    double a = std::atan(dy / dx) / kDeg;
    // atan covers only -90 to 90 degrees: (-1, -1) gives 45 and needs 180 more for 225, while (1,
    // -1) gives -45 and becomes 315.
    if (dx < 0)
        a += 180.0;
    else if (dy < 0)
        a += 360.0;
    return a >= 360.0 ? a - 360.0 : a;
}

double SnapAngle(double degrees, int32_t step) {
    if (step < 1) return degrees;
    // With a step of 45000, 100 degrees is 2.2 steps and becomes 90.
    const double s = step / 1000.0;
    return std::nearbyint(degrees / s) * s;
}

KPoint ApplyTextDrag(TextDragState& s, TextDragOption option, KPoint pointer, const TextDragParams& p) {
    const double a = s.angle / 1000.0;
    const double dx = double(pointer.x) - s.x, dy = double(pointer.y) - s.y;
    const double d = std::hypot(dx, dy);
    switch (option) {
        case TextDragOption::RotateStep:
            s.angle = storedAngle(a + p.rotationStep / 1000.0);
            break;
        case TextDragOption::RotateByPointer: {
            const double r = SnapAngle(VectorAngle(dx, dy), p.angleSnap);
            s.angle = storedAngle(p.storeMirrored && p.mirrored ? 360.0 - r : r);
            // The point lies on the snapped ray at the pointer's distance; even when 360 - r is
            // stored for a mirrored text, the point uses r.
            return KPoint{int32_t(std::nearbyint(s.x + d * std::cos(r * kDeg))),
                          int32_t(std::nearbyint(s.y + d * std::sin(r * kDeg)))};
        }
        case TextDragOption::SizeByPointer: {
            // Across the text's direction the pointer gives the height, along it the line's length.
            const double b = (VectorAngle(dx, dy) - a) * kDeg;
            // At distance 600 and 30 degrees from the text, height is 300 / 6 = 50; with 10
            // characters, width is 519.6 / 10 / 6, rounded to 9. Neither falls below 1.
            s.height = std::max<int32_t>(1, int32_t(std::nearbyint(std::abs(std::sin(b) * d) / 6.0)));
            s.width = std::max<int32_t>(
                1, int32_t(std::nearbyint(std::abs(std::cos(b) * d) / std::max(1, p.chars) / 6.0)));
            break;
        }
        case TextDragOption::StandardSize:
            s.width = p.standard[0];
            s.height = p.standard[1];
            s.lineWidth = p.standard[2];
            break;
        case TextDragOption::None:
            s.x = pointer.x;
            s.y = pointer.y;
            break;
    }
    return pointer;
}

TextDragOption PressedTextDragOption(const ToolMenus& menus) {
    const auto pressed = [&menus](int o) {
        const forms::Tool* t = menus.optionTools[size_t(o)];
        return t && t->visible() && t->checked();
    };
    // The first pressed tool in this order wins, and option 2 is not asked.
    if (pressed(0)) return TextDragOption::RotateStep;
    if (pressed(1)) return TextDragOption::RotateByPointer;
    if (pressed(3)) return TextDragOption::SizeByPointer;
    if (pressed(4)) return TextDragOption::StandardSize;
    return TextDragOption::None;
}

}  // namespace oxl::shared
