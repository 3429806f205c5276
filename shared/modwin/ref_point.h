#pragma once
// The reference point of a module view (SPICE editor, simulator): typed in as "x,y[,D]" in the display
// unit, drawn as a small circle with a cross, and the origin the coordinate read-out measures from.
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

#include "oxlkrn/records.h"
#include "oxlshared_export.h"

namespace oxl::shared {

struct ModuleContext;

// The three-line question of the typed entry, with the unit's name ("inches" or "millimeters").
OXLSHARED_EXPORT QString ReferencePointPrompt(ModuleContext& ctx, int displayUnit);
// The point an answer "x,y[,D]" names, in design units (whole, halves to the even neighbour); "D" as the
// third field adds the page datum, which `datum` gives on demand. Fields that are no number count as 0.
// Nothing for fewer than two fields or a point beyond the drawing area (the caller beeps).
OXLSHARED_EXPORT std::optional<KPoint> ParseReferencePoint(const QString& answer, int displayUnit,
                                                           const std::function<KPoint()>& datum);
// Asks the typed entry's question and reads the answer; nothing when the user cancels, and a beep as well
// when the answer names no point.
OXLSHARED_EXPORT std::optional<KPoint> AskReferencePoint(ModuleContext& ctx, int displayUnit,
                                                         const std::function<KPoint()>& datum);
// Draws the mark with the kernel drawing mode (0 draw, 2 erase): a circle of 4 pixels' radius and a cross
// of 8 pixels each way, at a zoom of `zoom` design units per pixel.
OXLSHARED_EXPORT void DrawReferenceMark(int32_t dc, KPoint at, int32_t zoom, int32_t colour,
                                        int32_t drawMode);

// The coordinate read-out of the position tools: "X= "/"Y= " relative to the origin, or "D= " and an
// empty second text in distance mode. The distance is written in the unit's format unless `distanceFormat`
// names another (the simulator writes it with three decimals in both units).
struct CoordinateTexts {
    QString x, y;
};
OXLSHARED_EXPORT CoordinateTexts CoordinateReadout(KPoint at, KPoint origin, bool distance, int displayUnit,
                                                   const QString& distanceFormat = QString());

}  // namespace oxl::shared
