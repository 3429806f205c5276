#pragma once
// Twips geometry: every conversion between the windows' scale units and pixels goes through here.
#include <QRect>
#include <optional>

#include "oxl_forms_export.h"

class QWidget;

namespace oxl::forms {

enum class ScaleMode { Twips = 1, Pixels = 3, Inches = 5, Millimetres = 6 };

constexpr int TwipsPerPixel = 15;  // 1440 twips per inch at 96 logical pixels per inch

OXL_FORMS_EXPORT int twipsToPixels(double twips);  // nearest, halves away from zero
OXL_FORMS_EXPORT double pixelsToTwips(double pixels);
// The runtime's ScaleX/ScaleY: twips, pixels (96 per inch, across and down alike), inches, millimetres.
OXL_FORMS_EXPORT double convertScale(double value, ScaleMode from, ScaleMode to);
OXL_FORMS_EXPORT int toPixels(double value, ScaleMode from);
OXL_FORMS_EXPORT double fromPixels(double pixels, ScaleMode to);

struct TwipRect {
    double left = 0, top = 0, width = 0, height = 0;
};

// The scale mode in which a container's children are placed: the nearest "ScaleMode" property up the
// parent chain (forms and picture boxes set it), else twips.
OXL_FORMS_EXPORT ScaleMode scaleModeOf(const QWidget* container);
OXL_FORMS_EXPORT void setScaleModeOf(QWidget* container, ScaleMode mode);

// A control's rectangle in its container's scale units.
OXL_FORMS_EXPORT TwipRect controlRect(const QWidget* control);
// false and nothing changed when a size is negative.
OXL_FORMS_EXPORT bool setControlRect(QWidget* control, const TwipRect& r);

// A top-level window moved before the window manager framed it is framed with its frame's corner where it
// was put. Noted by moveForm: the corner, and the outer size (0: the window's size with the frame round it;
// a window its owner holds at an outer size once framed notes that size). Read back only while the window is
// still not framed and stands where it was put at that size; none otherwise.
OXL_FORMS_EXPORT void notePlacedFrame(QWidget& window, const std::optional<QRect>& frame);
OXL_FORMS_EXPORT std::optional<QRect> placedFrame(const QWidget& window);

}  // namespace oxl::forms
