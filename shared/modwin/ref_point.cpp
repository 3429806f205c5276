/*
 * Turns typed text into a reference point, draws that point's mark and writes coordinates measured
 * from an origin. AskReferencePoint ties the entry together: it builds the prompt, asks, and hands
 * the answer to ParseReferencePoint. Points stay in design units; displayUnit matters only where
 * text is read or written.
 */
#include "shared/modwin/ref_point.h"

#include <QStringList>
#include <cmath>

#include "oxlkrn/draw.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/numbers.h"
#include "platform/ui/interaction.h"
#include "shared/module_context.h"
#include "shared/modwin/view.h"
#include "shared/services/window_helpers.h"

namespace oxl::shared {

QString ReferencePointPrompt(ModuleContext& ctx, int displayUnit) {
    const QString unitName = displayUnit == 0 ? QStringLiteral("inches") : QStringLiteral("millimeters");
    return Msg(ctx, "Ref.point X,Y (", "991098") + unitName + QStringLiteral(")\r\n") +
           Msg(ctx, "Format: x,y[,D]", "99703") + QStringLiteral("\r\n") +
           Msg(ctx, "D for x,y displacement from page datum.", "99504");
}

std::optional<KPoint> ParseReferencePoint(const QString& answer, int displayUnit,
                                          const std::function<KPoint()>& datum) {
    const QStringList fields = answer.split(u',');
    if (fields.size() < 2) return std::nullopt;
    // Inverse of the scaling in CoordinateReadout's formatted distance, giving design units per
    // display unit.
    const double perUnit = kUnitScale / UnitFactor(displayUnit);
    double x = compat::StrToNumber(fields[0].trimmed()) * perUnit;
    double y = compat::StrToNumber(fields[1].trimmed()) * perUnit;
    // The datum is already in design units, so it is added after scaling. A lower-case d counts
    // too; with an empty datum function the D is ignored.
    if (fields.size() >= 3 && fields[2].trimmed().toUpper() == u"D" && datum) {
        const KPoint d = datum();
        x += d.x;
        y += d.y;
    }
    // Tested after the datum is added, so the sum must fit. NaN would pass both limit comparisons,
    // hence the isfinite checks before the integer cast.
    if (!std::isfinite(x) || !std::isfinite(y) || std::abs(x) > kDrawingArea || std::abs(y) > kDrawingArea)
        return std::nullopt;
    return KPoint{int32_t(std::nearbyint(x)), int32_t(std::nearbyint(y))};
}

void DrawReferenceMark(int32_t dc, KPoint at, int32_t zoom, int32_t colour, int32_t drawMode) {
    // At zoom 50 the arms reach 400 design units and the circle 200.
    const int32_t d = 8 * zoom, r = 4 * zoom;
    G_SetDrawMode(dc, drawMode);
    G_SetColor(dc, colour);
    G_SetStyle(dc, 0);
    G_SetWidth(dc, 1);
    G_Circle(dc, at.x, at.y, r);
    G_Line(dc, at.x, at.y + d, at.x, at.y - d);
    G_Line(dc, at.x + d, at.y, at.x - d, at.y);
}

CoordinateTexts CoordinateReadout(KPoint at, KPoint origin, bool distance, int displayUnit,
                                  const QString& distanceFormat) {
    // Widened before subtracting, since the difference of two int32_t coordinates can overflow.
    const double dx = double(at.x) - origin.x, dy = double(at.y) - origin.y;
    if (distance) {
        // Single precision first, as the read-out always measured.
        const float fx = float(dx), fy = float(dy);
        // A dx of 16777217 with dy 0 gives 16777216, as float holds 24 significant bits.
        const double d = std::sqrt(double(fx) * fx + double(fy) * fy);
        if (distanceFormat.isEmpty()) return {QStringLiteral("D= ") + LengthText(d, displayUnit), QString()};
        return {QStringLiteral("D= ") +
                    compat::Format(d / kUnitScale * UnitFactor(displayUnit), distanceFormat) +
                    UnitSuffix(displayUnit),
                QString()};
    }
    return {QStringLiteral("X= ") + LengthText(dx, displayUnit),
            QStringLiteral("Y= ") + LengthText(dy, displayUnit)};
}

std::optional<KPoint> AskReferencePoint(ModuleContext& ctx, int displayUnit,
                                        const std::function<KPoint()>& datum) {
    const QString answer = AskQuery(ctx, ReferencePointPrompt(ctx, displayUnit), QString(), QString());
    // An empty answer counts as a cancel, so it returns without the beep.
    if (answer.isEmpty()) return std::nullopt;
    const std::optional<KPoint> typed = ParseReferencePoint(answer, displayUnit, datum);
    if (!typed) ctx.ui().beep();
    return typed;
}

}  // namespace oxl::shared
