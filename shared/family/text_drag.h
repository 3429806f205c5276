#pragma once
// What the option tools do to a text while it is dragged (a component text, a tag on a wire, the label of
// a result mark): turn it a step, turn it towards the pointer, size it by the pointer or give it the
// standard size. Pure geometry on the text's position, rotation and size; the window writes the result
// back to the kernel or to the mark.
#include <array>
#include <cstdint>

#include "oxlfamily_export.h"
#include "oxlkrn/records.h"

namespace oxl::shared {

enum class TextDragOption {
    None,             // the text follows the pointer
    RotateStep,       // option tool 0: one step further
    RotateByPointer,  // option tool 1: the text's direction points at the pointer
    SizeByPointer,    // option tool 3: the pointer spans the text's height and line length
    StandardSize,     // option tool 4: the size chosen in the text size list
};

struct TextDragState {
    int32_t x = 0, y = 0;  // the text's position (its origin)
    int32_t angle = 0;     // thousandths of a degree
    int32_t width = 0, height = 0, lineWidth = 0;
};

struct TextDragParams {
    int32_t rotationStep = 90000;  // 90 degrees for component texts, 45 for tags and mark labels
    int32_t angleSnap = 0;         // thousandths of a degree; 0 or snapping off: the pointer's angle as is
    int chars = 1;                 // characters of the text (the width is per character)
    bool mirrored = false;         // a mirrored text stores 360 - the pointer's angle
    bool storeMirrored = false;    // whether this kind of text honours `mirrored`
    std::array<int32_t, 3> standard{};  // width, height, line width of the chosen text size
};

// The direction of (dx, dy) in degrees, 0 <= angle < 360; 90 for a vector of no length.
OXLFAMILY_EXPORT double VectorAngle(double dx, double dy);
// An angle in degrees snapped to the step (thousandths of a degree); unchanged for a step below 1.
OXLFAMILY_EXPORT double SnapAngle(double degrees, int32_t step);
// One drag step with an option pressed; `pointer` in the text's coordinates. Returns the handle point of a
// rotation by the pointer (the pointer's distance along the new direction), else the pointer.
OXLFAMILY_EXPORT KPoint ApplyTextDrag(TextDragState& s, TextDragOption option, KPoint pointer,
                                      const TextDragParams& p);

class ToolMenus;
// The drag of the first pressed, visible Move option tool (tools 0, 1, 3, 4 in that order); None when no
// such tool is pressed.
OXLFAMILY_EXPORT TextDragOption PressedTextDragOption(const ToolMenus& menus);

}  // namespace oxl::shared
