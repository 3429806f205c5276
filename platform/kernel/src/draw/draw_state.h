#pragma once
// Drawing contexts, cursors, the vector font and the help handler: the drawing part of the kernel's
// process-global state. Internal to oxlkrn.
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QPolygon>
#include <QRect>
#include <QRgb>
#include <array>
#include <climits>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "oxlkrn/draw.h"

namespace oxlkrn::draw {

// Draw-mode bits (also the flags of a view record).
enum : int32_t {
    DmMirror = 1,
    DmExclusive = 2,
    DmLayout = 4,
    DmSingleColour = 8,
    DmTracking = 16,
    DmScaled = 32,
    DmPrinting = 64,
    DmPadFrames = 128,
    DmNoEntries = 512
};

enum class Pass { Never, Closed, Screen, Measure, Overlay, Printer };

struct Mapping {
    double scale = 1;  // design units per pixel
    int32_t halfW = 0, halfH = 0;
    int32_t centreX = 0, centreY = 0;
    bool mirror = false;
};

// The exclusive figures of one family draw call, collected and XOR-ed together when the call ends, each
// pixel against the colour of the last figure that covered it: so the call takes off exactly what the same
// call drew plainly, also where its parts overlap (a pin point on the end of a lead, a dot on its wires).
struct ExclusiveBatch {
    QPainter painter;  // on the context's batch mask
    bool begun = false;
    QRect bounds;
    int depth = 0;
};

struct Context {
    KDrawSurface* surface = nullptr;
    Pass pass = Pass::Never;
    Mapping map;
    int32_t mode = 0;
    QRgb pen = 0xFF000000;
    QRgb background = 0xFF000000;
    int32_t style = 0;
    int32_t width = 1;
    int32_t textAngle = 0, textSize1 = 1, textSize2 = 1;
    bool textMirror = false;
    int32_t gridMode = 2;
    KPoint current;               // G_MoveTo / G_LineTo
    std::set<int32_t> thickPens;  // pixel widths above 1 in use
    std::unique_ptr<ExclusiveBatch> batch;
    // The figures of a batch in their own colours, alpha 0 where none; kept between batches (and cleared
    // where a batch drew) so that a walk of many small calls allocates it once.
    QImage batchMask;
    // The painter a family draw call paints its plain figures with, saved once for the whole call and
    // restored when it ends, and the look its pen and brush are set to: a page of a hundred thousand
    // components sets its few looks once each instead of saving the painter for every figure.
    QPainter* held = nullptr;
    struct HeldLook {
        QRgb colour = 0;
        bool filled = false, dashed = false;
        int widthPx = 0;
        bool operator==(const HeldLook&) const = default;
    };
    std::optional<HeldLook> heldLook;
    // The held painter's picture when thin strokes may be set on it as stamps (strokeShape), else nullptr.
    QImage* stampImage = nullptr;
};

// Gives back the state of the painter a family draw call held (paintFigure).
void releaseHeldPainter(Context& c);

// Collects the exclusive figures drawn while it lives (nested scopes join the outer one); the plain
// figures drawn meanwhile share one saved painter state.
class BatchScope {
public:
    explicit BatchScope(Context& c);
    ~BatchScope();
    BatchScope(const BatchScope&) = delete;
    BatchScope& operator=(const BatchScope&) = delete;

private:
    Context& c_;
};

// One stroke of a glyph: a polyline in font units (x 0 ... 4 of a cell 6 wide; y from -2 to 6 with the
// baseline at 0 and capitals 6 high). A stroke of one point is a dot.
using Stroke = std::vector<std::pair<int8_t, int8_t>>;
using Glyph = std::vector<Stroke>;

// What a text's frame needs of a glyph, worked out once per glyph: its strokes' extent in font units, whether
// it has a dot and the points of its first line stroke (0: none).
struct GlyphInfo {
    const Glyph* glyph = nullptr;  // nullptr: not worked out yet
    int low = INT_MAX, high = INT_MIN, yLow = INT_MAX, yHigh = INT_MIN;
    bool single = false;
    size_t firstRun = 0;
};

// The pixels of one thin stroke's shape relative to its first point, and their frame.
struct StrokeStamp {
    struct Pixel {
        int16_t x, y;
    };
    std::vector<Pixel> pixels;
    QRect bounds;
};
struct StringHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

struct DrawState {
    std::map<int32_t, std::unique_ptr<Context>> contexts;
    std::map<int32_t, int32_t> cursorOfShape;  // kernel cursor number -> handle
    std::map<int32_t, int32_t> shapeOfCursor;  // handle -> kernel cursor number
    std::map<uint8_t, Glyph> font;             // empty: the built-in font
    std::array<GlyphInfo, 256> glyphs;         // by code, emptied whenever the font changes
    std::function<int32_t(QWidget*, const char*, int32_t)> helpHandler;
    std::unordered_map<std::string, StrokeStamp, StringHash, std::equal_to<>>
        stamps;              // by shape (stamps.cpp)
    size_t stampPixels = 0;  // over all stamps
};

DrawState& DS();
// Deletes every drawing context and cursor, the loaded vector font and the help handler (EX_ExitClean).
void exitClean();
Context* context(int32_t dc);
int32_t newHandle();

// Colours: a colour code (table 0 entries, drawing categories through table 1, bit 128 the complement)
// and a layer's colour (table 2).
QRgb colourOfCode(int32_t code);
QRgb colourOfLayer(int32_t layerIndex);
bool layerEnabled(int32_t layerIndex);

// Mapping between design units and the surface's pixels.
QPointF toDevice(const Context& c, double x, double y);
QPoint toPixel(const Context& c, double x, double y);
double pixelsOf(const Context& c, double length);

// The look of one figure: its colour, whether it is filled and its pen width in design units. Figures go
// where the context's pass sends them (base image, preview group or nowhere), exclusive ones XOR-ed.
struct Look {
    QRgb colour;
    bool filled = false;
    bool dashed = false;
    int32_t width = 1;
};
Look penLook(const Context& c);

// A callable passed down and called before the call returns, without a copy or an allocation: a page draws
// its figures by the million, each with its own painting.
template <class Signature>
class FunctionRef;
template <class R, class... Args>
class FunctionRef<R(Args...)> {
public:
    template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, FunctionRef>)
        FunctionRef(F&& f)  // NOLINT: taken implicitly, as a std::function would be
        : object_(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
          call_([](void* o, Args... a) -> R {
              return (*static_cast<std::remove_reference_t<F>*>(o))(std::forward<Args>(a)...);
          }) {}
    R operator()(Args... a) const { return call_(object_, std::forward<Args>(a)...); }

private:
    void* object_;
    R (*call_)(void*, Args...);
};

// Runs paint with a painter set up for the figure, or not at all when the figure is not drawn.
// bounds: the figure's pixels before the pen's width, which only exclusive figures need.
void paintFigure(Context& c, const Look& look, bool exclusive, QRect bounds,
                 FunctionRef<void(QPainter&)> paint);
inline bool exclusiveMode(const Context& c) {
    return (c.mode & (DmExclusive | DmTracking)) != 0;
}

// A thin stroke as the painter draws it: a point, a line, a polyline, a polygon's outline or a rectangle's
// (its two corners). On the painter a family draw call holds, with a thin solid pen, over an image it
// writes to directly, the stroke's pixels are those the raster engine gave its shape the first time it was
// drawn, set at its place: the same pixels at a small part of the cost.
enum class StrokeKind : char { Point = 1, Line, Polyline, Polygon, Rect };
void strokeShape(Context& c, QPainter& p, StrokeKind kind, const QPoint* points, int n);
// The painter's image when strokes may be stamped on it: one the painter writes to unscaled and unclipped.
QImage* stampTarget(QPainter& p);

// Figures in design units with an explicit look (what the family draw calls use).
void drawLine(Context& c, const Look& look, KPoint a, KPoint b);
void drawPolyline(Context& c, const Look& look, std::span<const KPoint> points, bool closed);
void drawCircle(Context& c, const Look& look, KPoint centre, int32_t radius);
void drawArc(Context& c, const Look& look, KPoint centre, int32_t radius, int32_t start, int32_t end);
void drawDot(Context& c, const Look& look, KPoint centre, int32_t pixels);
// A text of the vector font: reference point at the lower left, sizes in sixths, angle in 1/1000 degree.
void drawText(Context& c, const Look& look, KPoint at, std::string_view text, int32_t size1, int32_t size2,
              int32_t angle, bool mirror);

// The vector font.
const Glyph& glyphOf(uint8_t code);
const GlyphInfo& glyphInfo(uint8_t code);

}  // namespace oxlkrn::draw
