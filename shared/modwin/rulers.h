#pragma once
// The grid and the two rulers (left and bottom edge) of a module main window's view, drawn through the
// kernel into the view's open drawing context.
#include <QString>
#include <cstdint>

#include "oxlkrn/records.h"
#include "oxlshared_export.h"

namespace oxl::shared {

// Ruler types: 0 Auto, 1 Fixed, 2 Grid, 3 Custom. Measuring origins: 0 centre, 1 format datum,
// 2 reference point.
struct RulerSettings {
    int displayUnit = 1;  // 0 inches, otherwise millimetres
    int rulerType = 0;
    int monochrome = 0;  // non-zero: bands in colour 15
    bool printPreviewOpen = false;
    KPoint formatDatum;  // first corner of the page or board outline
    KPoint referencePoint;
    int32_t gridSpacing = 0;            // design units
    double customStep = 2;              // the custom calibration
    int viewWidth = 0, viewHeight = 0;  // the view picture in pixels
};

// The tick step of the automatic rulers for a target length (design units), in design units.
OXLSHARED_EXPORT int32_t RulerTickStep(int32_t target, const RulerSettings& s);
// The label of a ruler value: three decimals, a leading blank, no zero before the point (" .25", " 0").
OXLSHARED_EXPORT QString RulerLabelText(double value);

// The grid over the whole view picture; returns the spacing the kernel could draw.
OXLSHARED_EXPORT int32_t DrawViewGrid(int32_t dc, int viewWidth, int viewHeight, int32_t spacing,
                                      int32_t mode);
// Fixed style for ruler type 1, automatic style otherwise. mode 0 draws, 2 removes rulers drawn before.
OXLSHARED_EXPORT void DrawRulerByType(int32_t dc, int32_t mode, int32_t zoom, int32_t origin,
                                      const RulerSettings& s);
OXLSHARED_EXPORT void DrawRulers(int32_t dc, int32_t mode, int32_t zoom, int32_t origin,
                                 const RulerSettings& s);
OXLSHARED_EXPORT void DrawRulersType1(int32_t dc, int32_t mode, int32_t zoom, int32_t origin,
                                      const RulerSettings& s);

}  // namespace oxl::shared
