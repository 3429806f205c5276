#pragma once
// The view of a module main window (SPICE editor, simulator, thermal analyser): its scale and centre, the
// zoom steps, the page and box fits, the scroll bars and the zoom value text. The window owns one
// ModuleView; the view knows the window's picture and scroll bars, and asks the window to redraw.
#include <QString>
#include <array>
#include <cstdint>
#include <functional>

#include "oxlkrn/records.h"
#include "oxlshared_export.h"

class QScrollBar;

namespace oxl::forms {
class PictureBox;
class Tool;
}  // namespace oxl::forms

namespace oxl::shared {

constexpr int32_t kViewMinZoom = 100;        // 1 micrometre per pixel
constexpr int32_t kViewMaxZoom = 2540000;    // one inch per pixel
constexpr int32_t kDrawingArea = 220000000;  // the drawing area is -kDrawingArea .. kDrawingArea
constexpr int32_t kScrollUnit = 6875;        // design units of one scroll bar step
constexpr int32_t kRulerMargin = 1270000;    // half an inch kept free for the rulers by the page fit
constexpr double kUnitScale = 100000;        // design units per millimetre

// Display units of lengths: 0 inches, 1 millimetres.
OXLSHARED_EXPORT double UnitFactor(int displayUnit);   // one millimetre in the display unit
OXLSHARED_EXPORT QString UnitFormat(int displayUnit);  // "#0.0000#" or "###0.000"
OXLSHARED_EXPORT QString UnitSuffix(int displayUnit);  // the inch sign or "mm"

// The zoom value text: the length of one pixel in the display unit, with its suffix.
OXLSHARED_EXPORT QString ZoomValueText(int32_t zoom, int displayUnit);
// A length in design units written in the display unit: value, format and (unless bare) the suffix.
OXLSHARED_EXPORT QString LengthText(double units, int displayUnit, bool withSuffix = true);
// What a grid or snap box shows of the step it holds: LengthText's form, with more decimals when the step
// needs them to be read back (StepFromText) as itself.
OXLSHARED_EXPORT QString EditableLengthText(int32_t units, int displayUnit);
// What the angular snap box shows of its step in thousandths of a degree: "##0.0#", with more decimals when
// the step needs them to be read back as itself; `degree` follows.
OXLSHARED_EXPORT QString AngleStepText(int32_t thousandths, const QString& degree);
// The finest grid or snap step a schematic takes: 0.0001 inch.
constexpr int32_t kSchematicStepMin = 254;
// A grid or snap step typed in the display unit: true with the step (rounded, halves to even, at least 1)
// when it lies in minimum .. kViewMaxZoom design units; false (step unchanged) for anything else.
OXLSHARED_EXPORT bool StepFromText(const QString& text, int displayUnit, int32_t& step, int32_t minimum = 1);
// A value box of a tool bar (zoom, grid, snap): the table's entries first + 1 .. first + count as
// lengths in its list, and current as its text.
OXLSHARED_EXPORT void FillLengthList(forms::Tool& box, const int32_t* table, int first, int count,
                                     int32_t current, int displayUnit);

// The zoom that a zoom value text asks for, clamped to kViewMinZoom .. kViewMaxZoom; an empty, unreadable
// or zero text keeps the current zoom.
OXLSHARED_EXPORT int32_t ZoomFromText(const QString& text, int32_t currentZoom, int displayUnit);
// One zoom step: direction 0 in, 1 out, anything else unchanged. A factor that is not positive becomes 1.
OXLSHARED_EXPORT int32_t ZoomStep(int32_t zoom, double& factor, int direction);
// The scroll bar value of an origin field: origin / kScrollUnit rounded, within -32000 .. 32000.
OXLSHARED_EXPORT int ScrollValueOf(int32_t origin);

// A frame fitted into a picture of pw x ph pixels (the page fit): zoom and centre. With rulers the frame
// grows by half an inch on the left and bottom. A frame of no size keeps the zoom and only centres.
struct FitResult {
    int32_t zoom = 0, originX = 0, originY = 0;  // originY negated, like ModuleView::ViewOriginY
};
OXLSHARED_EXPORT FitResult FitFrame(const KRect& frame, int pw, int ph, bool rulers, int32_t currentZoom);

class OXLSHARED_EXPORT ModuleView {
public:
    int32_t ViewZoom = 25400;                  // design units per pixel
    int32_t ViewOriginX = 0, ViewOriginY = 0;  // centre (x, -y): the Y field grows downwards
    int RedrawMode = 0;                        // 0 Current, 1 Center, 2 Page, 3 Component
    bool DrawingBusy = false;
    bool RedrawRequested = false;
    bool ScrollEventsOn = true;
    int32_t LastPointX = 0, LastPointY = 0;  // design units, Y upwards
    double LastPixelX = 0, LastPixelY = 0;
    int32_t BoxAnchorX = 0, BoxAnchorY = 0, BoxCornerX = 0, BoxCornerY = 0, BoxWidth = 0, BoxHeight = 0;
    double ZoomFactor = 2.0;
    int DisplayUnit = 1;
    std::array<int32_t, 5> PickTable{1, 4, 6, 8, 10};  // current entry index, then pick sizes in pixels
    int32_t PickDistance = 0;
    int32_t ViewKernelDC = 0;  // the kernel context made on the picture at load
    int32_t ViewDC = 0;        // the context while it is open

    // The window's picture and scroll bars (Min -32000, Max 32000, steps 100 and 1000); the bars' changes
    // move the origin and redraw.
    void attach(forms::PictureBox* picture, QScrollBar* horizontal, QScrollBar* vertical);
    forms::PictureBox* picture() const { return picture_; }
    // What the window does when the view asks for a redraw (usually: set RedrawRequested, Refresh).
    std::function<void()> redraw;
    // Where the zoom value text goes (the window's zoom combo).
    std::function<void(const QString&)> showZoomText;

    int pictureWidth() const;
    int pictureHeight() const;
    KViewRecord mapping(int32_t flags = 0) const;
    // Opens ViewKernelDC on the picture with the view's mapping; the caller closes it with G_CloseDC.
    void OpenDC(int32_t& dc, int32_t mode);
    void RequestRedraw();
    // While a hold lasts, the redraws asked for are made once, when the last hold ends: a start-up whose
    // steps each ask for the whole page draws it once.
    class RedrawHold {
    public:
        explicit RedrawHold(ModuleView& view) : view_(view) { ++view_.holds_; }
        ~RedrawHold() { view_.releaseHold(); }
        RedrawHold(const RedrawHold&) = delete;
        RedrawHold& operator=(const RedrawHold&) = delete;

    private:
        ModuleView& view_;
    };
    void SetScrollPositions(int32_t x, int32_t y);
    void UpdateZoomValueText();
    // A zoom and origin kept aside, for Tab to exchange with the shown ones.
    struct KeptView {
        int32_t zoom = 0, originX = 0, originY = 0;
    };
    KeptView shownView() const { return {ViewZoom, ViewOriginX, ViewOriginY}; }
    // The shown zoom and origin exchanged with kept (a kept view without a zoom keeps the shown zoom), the
    // scroll bars and the zoom text following; the caller has the view drawn again.
    void ExchangeWith(KeptView& kept);
    // Zooms by ZoomFactor about (LastPointX, LastPointY) and centres there (direction 0 in, 1 out, -1
    // centre only).
    void ZoomInOut(int direction);
    // The box (anchor, corner) fitted into the view; false when it is flat or outside the drawing area.
    bool ZoomToBox();
    // The page fit; rulers keeps half an inch free along the left and bottom edges.
    void FitToFrame(const KRect& frame, bool rulers);
    void CentreOn(int32_t x, int32_t y);
    // Before a full redraw: a view reaching beyond the drawing area zooms in until it fits. True when the
    // zoom changed.
    bool LimitZoomToDrawingArea();
    // Pixel of the picture to design point and back.
    void PixelToDesign(double px, double py, int32_t& x, int32_t& y) const;
    void DesignToPixel(int32_t x, int32_t y, double& px, double& py) const;

private:
    void scrolled(bool horizontal, int value);
    void releaseHold();
    int holds_ = 0;
    bool held_ = false;  // a redraw was asked for during the hold
    forms::PictureBox* picture_ = nullptr;
    QScrollBar* hScroll_ = nullptr;
    QScrollBar* vScroll_ = nullptr;
};

}  // namespace oxl::shared
