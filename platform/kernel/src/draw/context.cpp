// Drawing contexts, passes, pens, colours, primitives and the mapping between design units and pixels.
#include <QClipboard>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPaintDevice>
#include <QPixmap>
#include <QWidget>
#include <algorithm>
#include <climits>
#include <cmath>

#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/kernel/src/draw/draw_state.h"
#include "platform/kernel/src/state.h"

namespace oxlkrn::draw {

namespace {

// Device coordinates are held within this range so that far-away figures stay within what the raster
// engine handles; lines are clipped to it (keeping their slope), other figures clamped.
constexpr double kDeviceLimit = 100000.0;

// Rounds to the nearest integer with halves going up, so 2.5 gives 3 and -2.5 gives -2. Values
// beyond the 32-bit range saturate and NaN gives 0, because converting such doubles straight to
// int32_t is undefined.
int32_t clamp32(double v) {
    if (std::isnan(v)) return 0;
    if (v <= static_cast<double>(INT32_MIN)) return INT32_MIN;
    if (v >= static_cast<double>(INT32_MAX)) return INT32_MAX;
    return static_cast<int32_t>(std::floor(v + 0.5));
}

// Clamps before rounding, so the result stays within 100000 pixels of the origin on both axes.
// Clamping the axes separately can bend a far-away line, which is why drawLine and drawPolyline
// clip their segments before they call this.
QPoint roundPoint(QPointF p) {
    auto r = [](double v) {
        return static_cast<int>(std::floor(std::clamp(v, -kDeviceLimit, kDeviceLimit) + 0.5));
    };
    return {r(p.x()), r(p.y())};
}

// Liang-Barsky clipping of a device segment to a rectangle.
bool clipSegment(QPointF& a, QPointF& b, const QRectF& r) {
    // The segment is a + t * (b - a), and t0 to t1 is the stretch still visible. From x = -50 to
    // 150 against a rectangle from 0 to 100, the left edge gives t0 = 50 / 200 = 0.25 and the
    // right edge t1 = 150 / 200 = 0.75, so the ends become 0 and 100.
    double t0 = 0, t1 = 1;
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x() - r.left(), r.right() - a.x(), a.y() - r.top(), r.bottom() - a.y()};
    for (int i = 0; i < 4; ++i) {
        // The segment runs parallel to this edge, so there is no crossing to compute and a
        // division by zero is avoided. It is either wholly outside or not limited by this edge; a
        // segment of zero length passes all four tests this way when it lies inside.
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        // A negative p means the segment enters the rectangle across this edge and moves the start
        // up; a positive one means it leaves and moves the end down. Once the start lies behind
        // the end nothing is visible, and a and b are still as the caller passed them.
        if (p[i] < 0) {
            t0 = std::max(t0, t);
        } else {
            t1 = std::min(t1, t);
        }
        if (t0 > t1) return false;
    }
    // Both new ends are computed from the old start, so it must be kept before a is overwritten.
    const QPointF a0 = a;
    a = QPointF(a0.x() + t0 * dx, a0.y() + t0 * dy);
    b = QPointF(a0.x() + t1 * dx, a0.y() + t1 * dy);
    return true;
}

// Sutherland-Hodgman clipping of a device polygon to a rectangle.
std::vector<QPointF> clipPolygon(std::vector<QPointF> poly, const QRectF& r) {
    using Inside = bool (*)(const QPointF&, const QRectF&);
    using Cross = QPointF (*)(const QPointF&, const QPointF&, const QRectF&);
    // One pair for each side of the rectangle: the test for the visible side and the crossing of
    // an edge with that side. A crossing is computed only between two points on different sides,
    // so their coordinates differ and the divisor is not zero.
    const std::pair<Inside, Cross> edges[4] = {
        {[](const QPointF& p, const QRectF& b) { return p.x() >= b.left(); },
         [](const QPointF& p, const QPointF& q, const QRectF& b) {
             return QPointF(b.left(), p.y() + (q.y() - p.y()) * (b.left() - p.x()) / (q.x() - p.x()));
         }},
        {[](const QPointF& p, const QRectF& b) { return p.x() <= b.right(); },
         [](const QPointF& p, const QPointF& q, const QRectF& b) {
             return QPointF(b.right(), p.y() + (q.y() - p.y()) * (b.right() - p.x()) / (q.x() - p.x()));
         }},
        {[](const QPointF& p, const QRectF& b) { return p.y() >= b.top(); },
         [](const QPointF& p, const QPointF& q, const QRectF& b) {
             return QPointF(p.x() + (q.x() - p.x()) * (b.top() - p.y()) / (q.y() - p.y()), b.top());
         }},
        {[](const QPointF& p, const QRectF& b) { return p.y() <= b.bottom(); },
         [](const QPointF& p, const QPointF& q, const QRectF& b) {
             return QPointF(p.x() + (q.x() - p.x()) * (b.bottom() - p.y()) / (q.y() - p.y()), b.bottom());
         }},
    };
    for (const auto& [inside, cross] : edges) {
        std::vector<QPointF> out;
        for (size_t i = 0; i < poly.size(); ++i) {
            const QPointF& cur = poly[i];
            // The point before the first is the last one, which treats the polygon as closed. An
            // empty polygon never reaches the modulo, since the loop has no rounds then.
            const QPointF& prev = poly[(i + poly.size() - 1) % poly.size()];
            const bool in = inside(cur, r), prevIn = inside(prev, r);
            // The crossing goes in before the current point to keep the outline in order: an edge
            // coming in adds the crossing and the point, an edge going out only the crossing.
            if (in != prevIn) out.push_back(cross(prev, cur, r));
            if (in) out.push_back(cur);
        }
        poly = std::move(out);
        if (poly.empty()) break;
    }
    return poly;
}

// A turn by an angle, worked out once for the many points of a text.
class Turn {
public:
    // Angles are thousandths of a degree. G_AngleAdj brings them to 0 to 359999, which the switch
    // over quarter turns relies on: without it, -90000 would miss the exact case for 270000.
    explicit Turn(int32_t angle) : a_(G_AngleAdj(angle)) {
        const double r = a_ / 1000.0 * M_PI / 180.0;
        c_ = std::cos(r);
        s_ = std::sin(r);
    }
    // Quarter turns are done by swapping and negating, so upright and sideways figures suffer no
    // rounding. Other angles round to whole design units: (100, 0) turned by 30000 becomes (87,
    // 50).
    KPoint operator()(KPoint p) const {
        switch (a_) {
            case 0:
                return p;
            case 90000:
                return {-p.y, p.x};
            case 180000:
                return {-p.x, -p.y};
            case 270000:
                return {p.y, -p.x};
            default:
                return {clamp32(p.x * c_ - p.y * s_), clamp32(p.x * s_ + p.y * c_)};
        }
    }

private:
    int32_t a_;
    double c_ = 1, s_ = 0;
};

bool isPrinter(QPainter& p) {
    return p.device() && p.device()->devType() == QInternal::Printer;
}

// The figure's own pixels: the colour XOR the background for exclusive drawings and the preview group.
QRgb againstBackground(QRgb colour, QRgb background) {
    // XOR-ing the result with the background gives the colour back. Red FF0000 on a blue
    // background 0000FF is stored as FF00FF, and FF00FF XOR 0000FF is red again. Over other pixels
    // the result is a different colour, but a second XOR still restores them.
    return 0xFF000000u | ((colour ^ background) & 0xFFFFFFu);
}

}  // namespace

DrawState& DS() {
    // Process-global like the rest of the kernel's state; kept for the life of the process.
    static DrawState* state = [] {
        // Runs once, on the first call, so the clean-up hook is registered a single time however
        // often the state is asked for.
        K().exitHooks.push_back(&exitClean);
        return new DrawState;
    }();
    K();  // debug builds check the calling thread there
    return *state;
}

// Empties the state but leaves the object itself in place, so DS() still returns a valid reference
// afterwards. The count of stamp pixels has to go back to zero together with the stamps it belongs
// to.
void exitClean() {
    DrawState& s = DS();
    s.contexts.clear();
    s.cursorOfShape.clear();
    s.shapeOfCursor.clear();
    s.font.clear();
    s.glyphs = {};
    s.stamps.clear();
    s.stampPixels = 0;
    s.helpHandler = nullptr;
}

// Gives null for an unknown handle, which the G_ functions turn into an error or, in
// G_GetDrawMode, into -1. The map owns the context, so the pointer is good only until G_DeleteDC
// or exitClean removes the entry.
Context* context(int32_t dc) {
    auto& cs = DS().contexts;
    auto it = cs.find(dc);
    return it == cs.end() ? nullptr : it->second.get();
}

// The counter belongs to the whole kernel, so drawing contexts take their numbers from the same
// sequence as its other users.
int32_t newHandle() {
    return K().nextHandle++;
}

// The low seven bits choose the colour: 0 to 31 is a colour index, 32 to 95 goes through the
// category table, and 96 to 127 is again an index, so 100 means colour 4. Bit 128 inverts the
// result: code 133 is colour 5 with its red, green and blue flipped and its alpha kept opaque.
QRgb colourOfCode(int32_t code) {
    const uint8_t* colours = E_SysTable(0);
    const uint8_t* categories = E_SysTable(1);
    const int32_t c = code & 127;
    int32_t index = c;
    if (c >= 32 && c < 96) {
        index = categories[c - 32] & 31;
    } else if (c >= 96) {
        index = c & 31;
    }
    // Entries are four bytes apart and only the first three are read, so colour 4 comes from bytes
    // 16 to 18.
    QRgb rgb = qRgb(colours[4 * index], colours[4 * index + 1], colours[4 * index + 2]);
    if (code & 128) rgb = 0xFF000000u | ((rgb ^ 0xFFFFFFu) & 0xFFFFFFu);
    return rgb;
}

// Goes through two tables: the layer's entry names a colour index, and that index is looked up in
// the same colour table colourOfCode uses. Both values are masked to 0 to 31, so a layer number of
// 33 reads layer 1.
QRgb colourOfLayer(int32_t layerIndex) {
    const uint8_t* layers = E_SysTable(2);
    const uint8_t* colours = E_SysTable(0);
    const int32_t index = layers[layerIndex & 31] & 31;
    return qRgb(colours[4 * index], colours[4 * index + 1], colours[4 * index + 2]);
}

bool layerEnabled(int32_t layerIndex) {
    const uint8_t* flags = E_SysTable(11);
    const int32_t i = layerIndex & 31;
    // One bit for each layer, lowest bit first, eight to a byte. Layer 19 is bit 3 of byte 2.
    const int32_t byte = i < 16 ? (i / 8) : 2 + (i - 16) / 8;
    return (flags[byte] >> (i % 8)) & 1;
}

// The scale is design units per pixel, and y grows upwards in the design but downwards on the
// device. With the centre at 0, scale 10 and halves of 400 and 300, the point (100, 50) lands at
// (410, 295), or at (390, 295) when mirrored. G_DPtoLP is the inverse and must be changed along
// with this.
QPointF toDevice(const Context& c, double x, double y) {
    const Mapping& m = c.map;
    double dx = (x - m.centreX) / m.scale;
    if (m.mirror) dx = -dx;
    return {m.halfW + dx, m.halfH - (y - m.centreY) / m.scale};
}

QPoint toPixel(const Context& c, double x, double y) {
    return roundPoint(toDevice(c, x, y));
}

// Keeps the sign and the fraction; callers that need a size take the absolute value and round for
// themselves.
double pixelsOf(const Context& c, double length) {
    return length / c.map.scale;
}

// Gathers the pen settings at the moment of the call, so a setter affects the figures drawn after
// it and none before. In the style, bit 16 means filled and bit 2 dashed.
Look penLook(const Context& c) {
    Look l{c.pen};
    l.filled = (c.style & 16) != 0;
    l.dashed = (c.style & 2) != 0;
    l.width = c.width;
    return l;
}

// Common way to the surface for the figures. The pass chooses the painter, then the figure is
// painted at once, gathered in the batch mask, or XOR-ed through a mask of its own. The callback
// may therefore get the surface's painter or a mask's, and must draw in surface pixels. The bounds
// are used for exclusive drawings only and must enclose all that the callback paints, or the rest
// is lost.
void paintFigure(Context& c, const Look& look, bool exclusive, QRect bounds,
                 FunctionRef<void(QPainter&)> paint) {
    if (!c.surface) return;
    QPainter* p = nullptr;
    QRgb colour = look.colour | 0xFF000000u;
    bool xorOp = false;
    switch (c.pass) {
        case Pass::Never:
        case Pass::Measure:
            return;
        case Pass::Overlay:
            // Every figure of an overlay pass goes into the preview group, whatever the draw mode.
            p = c.surface->groupPainter();
            if (!p) return;
            // The group is combined with the base picture by XOR, as G_CopyToClipBoard does it, so
            // the figure is stored relative to the background to come out in its own colour.
            colour = againstBackground(colour, c.background);
            break;
        // A closed pass is treated like a screen pass, so figures drawn after G_CloseDC still
        // reach the base picture.
        case Pass::Printer:
        case Pass::Screen:
        case Pass::Closed:
            p = &c.surface->basePainter();
            if (exclusive) {
                if (c.pass == Pass::Printer || isPrinter(*p))
                    return;  // printers leave exclusive drawings out
                xorOp = true;
                colour = againstBackground(colour, c.background);
            }
            break;
    }
    if (!p || !p->isActive()) return;
    // The width is rounded to whole pixels and kept between 1 and 4096: 25 units at scale 10 are
    // 2.5 pixels and give 3, while zero and negative widths give 1.
    const double px = std::max(1.0, std::floor(pixelsOf(c, look.width) + 0.5));
    const int widthPx = static_cast<int>(std::min(px, 4096.0));
    // Recorded before anything is painted, so a wide pen counts even when its figure turns out to
    // lie off the surface. drawText depends on this for texts it skips.
    if (widthPx > 1) c.thickPens.insert(widthPx);
    auto setUp = [&](QPainter& q, QRgb figureColour) {
        const QColor qc = QColor::fromRgb(figureColour);
        // Without smoothing a pixel is either fully painted or untouched. The XOR drawing needs
        // that: blended edge pixels would carry colours that no longer cancel out against the
        // background.
        q.setRenderHint(QPainter::Antialiasing, false);
        q.setRenderHint(QPainter::TextAntialiasing, false);
        if (look.filled) {
            q.setPen(Qt::NoPen);
            q.setBrush(qc);
        } else {
            QPen pen(qc);
            // Width 0 is Qt's cosmetic pen, which is one pixel wide under any transformation.
            pen.setWidth(widthPx > 1 ? widthPx : 0);
            pen.setStyle(look.dashed ? Qt::DashLine : Qt::SolidLine);
            // Square caps make one-pixel lines include their last pixel.
            pen.setCapStyle(widthPx > 1 ? Qt::RoundCap : Qt::SquareCap);
            pen.setJoinStyle(Qt::RoundJoin);
            q.setPen(pen);
            q.setBrush(Qt::NoBrush);
        }
    };
    if (!xorOp) {
        // Plain figures in a batch are painted straight away, while exclusive ones wait in the
        // mask until the outermost BatchScope ends. Within one batch the exclusive figures thus
        // land on top of all plain ones, whatever the order of the calls.
        if (c.batch) {
            // Within a family draw call the painter is saved once and its pen set only when the look changes.
            if (c.held != p) {
                // The painter held so far must get its saved state back before another one is
                // saved. This also forgets the held look and clears stampImage, so both have to be
                // set after it.
                releaseHeldPainter(c);
                p->save();
                p->setCompositionMode(QPainter::CompositionMode_SourceOver);
                c.held = p;
                c.stampImage = stampTarget(*p);
            }
            // The key holds the final colour, after any XOR with the background. When it is
            // unchanged the pen and brush are not set again, so a callback must not leave another
            // pen or brush behind: the next figure with the same look would be drawn with it.
            const Context::HeldLook key{colour, look.filled, look.dashed, widthPx};
            if (c.heldLook != key) {
                setUp(*p, colour);
                c.heldLook = key;
            }
            paint(*p);
            return;
        }
        p->save();
        p->setCompositionMode(QPainter::CompositionMode_SourceOver);
        setUp(*p, colour);
        paint(*p);
        p->restore();
        return;
    }
    const QRect area(QPoint(0, 0), c.surface->pixelSize());
    // The corners may come in any order, as from drawLine, hence the normalizing. The margin makes
    // room for the pen's width and caps, and the cut with the surface keeps the mask small.
    bounds = bounds.normalized().adjusted(-widthPx - 2, -widthPx - 2, widthPx + 2, widthPx + 2) & area;
    if (bounds.isEmpty()) return;
    if (ExclusiveBatch* b = c.batch.get()) {
        // The mask is started only by the first exclusive figure, so a batch of plain figures
        // costs nothing here. The image stays with the context between batches and is made anew
        // only when the surface's size or pixel ratio changes; otherwise it is already blank,
        // because ~BatchScope clears what was used.
        if (!b->begun) {
            const qreal dpr = p->device() ? p->device()->devicePixelRatioF() : 1.0;
            const QSize size = (QSizeF(area.size()) * dpr).toSize();
            if (c.batchMask.size() != size || c.batchMask.devicePixelRatio() != dpr) {
                c.batchMask = QImage(size, QImage::Format_ARGB32);
                c.batchMask.setDevicePixelRatio(dpr);
                c.batchMask.fill(0u);
            }
            b->begun = b->painter.begin(&c.batchMask);
            if (!b->begun) return;
        }
        b->painter.save();
        // Later figures replace earlier ones in the mask instead of mixing with them, so a pixel
        // covered by several figures is still XOR-ed once. The figure's real colour goes in here;
        // the background is worked in when the batch ends.
        b->painter.setCompositionMode(QPainter::CompositionMode_Source);
        setUp(b->painter, look.colour | 0xFF000000u);
        paint(b->painter);
        b->painter.restore();
        b->bounds |= bounds;
        return;
    }
    // A single exclusive figure is drawn once into a mask and XOR-ed from there, so that every pixel it
    // covers changes exactly once, also where its strokes cross: repeating it restores the picture, and it
    // takes off exactly what the same figure drawn plainly put on the background.
    const qreal dpr = p->device() ? p->device()->devicePixelRatioF() : 1.0;
    // The mask has the surface's full device resolution, so a figure is as sharp as one painted
    // directly. It starts as zero, and XOR with zero leaves a pixel as it was.
    QImage mask((QSizeF(bounds.size()) * dpr).toSize(), QImage::Format_RGB32);
    mask.setDevicePixelRatio(dpr);
    mask.fill(0u);
    {
        // The painter lives in a block of its own so that it has finished with the mask before the
        // mask is drawn. The shift lets the callback go on using surface coordinates.
        QPainter m(&mask);
        m.translate(-bounds.topLeft());
        setUp(m, colour);
        paint(m);
    }
    p->save();
    p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p->drawImage(bounds.topLeft(), mask);
    p->restore();
}

// Scopes may be nested: the first creates the batch, the others only raise its depth. The context
// is held by reference and must outlive the scope.
BatchScope::BatchScope(Context& c) : c_(c) {
    if (!c_.batch) c_.batch = std::make_unique<ExclusiveBatch>();
    ++c_.batch->depth;
}

// Counterpart of the save in paintFigure. Safe to call with nothing held, and a painter that is no
// longer active is dropped without a restore.
void releaseHeldPainter(Context& c) {
    if (c.held && c.held->isActive()) c.held->restore();
    c.held = nullptr;
    c.heldLook.reset();
    c.stampImage = nullptr;
}

// Only the outermost scope finishes the batch. The held painter is given back first, because the
// mask is then drawn with the base painter, which may be the very one that was held. Taking the
// batch out of the context makes later figures paint unbatched.
BatchScope::~BatchScope() {
    ExclusiveBatch* b = c_.batch.get();
    if (--b->depth > 0) return;
    releaseHeldPainter(c_);
    std::unique_ptr<ExclusiveBatch> done = std::move(c_.batch);
    if (!done->begun) return;
    // Painting must have ended before the pixels are read and cleared directly.
    done->painter.end();
    QImage& mask = c_.batchMask;
    const qreal dpr = mask.devicePixelRatio();
    // The bounds were gathered in surface pixels, while the mask's lines are counted in device
    // pixels, so they are scaled by the pixel ratio and cut to the image before they serve as
    // indexes.
    const QRect px = QRect((QPointF(done->bounds.topLeft()) * dpr).toPoint(),
                           (QSizeF(done->bounds.size()) * dpr).toSize()) &
                     mask.rect();
    if (px.isEmpty()) return;
    // Each covered pixel is XOR-ed once with its own colour XOR the background.
    QImage out(px.size(), QImage::Format_RGB32);
    out.setDevicePixelRatio(dpr);
    const QRgb bg = c_.background & 0xFFFFFFu;
    for (int y = 0; y < px.height(); ++y) {
        auto* src = reinterpret_cast<QRgb*>(mask.scanLine(px.top() + y)) + px.left();
        auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < px.width(); ++x) {
            // Alpha tells covered pixels from blank ones, which is why the mask has an alpha
            // channel: a black figure is covered but has zero in its colour bits. Blank pixels
            // become 0 and leave the picture alone.
            dst[x] = qAlpha(src[x]) ? ((src[x] ^ bg) & 0xFFFFFFu) : 0u;
            src[x] = 0u;  // ready for the next batch
        }
    }
    QPainter& p = c_.surface->basePainter();
    // Tested only after the loop, so the mask is blank for the next batch even when nothing can be
    // drawn now.
    if (!p.isActive()) return;
    p.save();
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.drawImage(QPointF(px.topLeft()) / dpr, out);
    p.restore();
}

// What lies beyond the surface by more than a margin (wide pens included) is clipped off before drawing,
// so that far-away figures (the whole drawing area's frame) cost nothing and keep their shape.
QRectF limitOf(const Context& c, const Look& look) {
    const QSize s = c.surface ? c.surface->pixelSize() : QSize();
    // The margin must exceed half the pen's width, or the cut end of a wide line could show at the
    // border. A surface 800 pixels wide with a 10-pixel pen has a margin of 74, so the limit runs
    // from -74 to 874.
    const double m = 64 + std::min(4096.0, pixelsOf(c, std::abs(static_cast<double>(look.width))));
    return QRectF(-m, -m, s.width() + 2 * m, s.height() + 2 * m);
}

void drawLine(Context& c, const Look& look, KPoint a, KPoint b) {
    QPointF da = toDevice(c, a.x, a.y), db = toDevice(c, b.x, b.y);
    // Clipping works on the unrounded coordinates, so a line with a very distant end keeps its
    // direction; only the visible ends are then rounded.
    if (!clipSegment(da, db, limitOf(c, look))) return;
    Look l = look;
    // A filled look is set up without a pen, which would make a line invisible.
    l.filled = false;
    const QPoint pa = roundPoint(da), pb = roundPoint(db);
    paintFigure(c, l, exclusiveMode(c), QRect(pa, pb), [&](QPainter& p) {
        const QPoint ends[2] = {pa, pb};
        strokeShape(c, p, pa == pb ? StrokeKind::Point : StrokeKind::Line, ends, pa == pb ? 1 : 2);
    });
}

// A filled look gives a filled polygon whether or not the figure is closed. Otherwise the outline
// is cut into visible runs, which are stroked one by one. The callbacks read the static buffers,
// so this must not be entered again before paintFigure returns.
void drawPolyline(Context& c, const Look& look, std::span<const KPoint> points, bool closed) {
    if (points.empty()) return;
    // Buffers kept between figures (the kernel draws on its user interface's thread alone).
    static std::vector<QPointF> dev;
    dev.clear();
    for (const KPoint& k : points) dev.push_back(toDevice(c, k.x, k.y));
    const QRectF limit = limitOf(c, look);
    if (look.filled) {
        const std::vector<QPointF> clipped = clipPolygon(dev, limit);
        if (clipped.empty()) return;
        QPolygon poly;
        for (const QPointF& q : clipped) poly << roundPoint(q);
        paintFigure(c, look, exclusiveMode(c), poly.boundingRect(),
                    [&](QPainter& p) { p.drawPolygon(poly); });
        return;
    }
    const size_t n = dev.size();
    if (n == 1) {
        if (!limit.contains(dev[0])) return;
        const QPoint q = roundPoint(dev[0]);
        paintFigure(c, look, exclusiveMode(c), QRect(q, q),
                    [&](QPainter& p) { strokeShape(c, p, StrokeKind::Point, &q, 1); });
        return;
    }
    // Runs of unclipped, connected segments, their points one after the other; a wholly visible closed figure
    // stays one polygon.
    struct Run {
        size_t at, count;
    };
    static std::vector<QPoint> runPoints;
    static std::vector<Run> runs;
    runPoints.clear();
    runs.clear();
    bool whole = true, open = false;
    // A closed figure has one segment more, from the last point back to the first, which the
    // modulo below supplies.
    const size_t segments = closed ? n : n - 1;
    for (size_t i = 0; i < segments; ++i) {
        QPointF a = dev[i], b = dev[(i + 1) % n];
        const QPointF a0 = a, b0 = b;
        if (!clipSegment(a, b, limit)) {
            whole = false;
            open = false;
            continue;
        }
        // QPointF compares with a tolerance, so the small rounding left by the clipping arithmetic
        // does not count as a cut.
        if (a != a0 || b != b0) whole = false;
        // A run goes on only if the previous segment kept its end and this one kept its start.
        // With A and B visible and C far off, A-B opens a run, B to the cut joins it, and C-A
        // starts a new one at its own cut, so no false line is drawn along the border between the
        // two cuts.
        if (open && a == a0) {
            runPoints.push_back(roundPoint(b));
            ++runs.back().count;
        } else {
            runs.push_back({runPoints.size(), 2});
            runPoints.push_back(roundPoint(a));
            runPoints.push_back(roundPoint(b));
        }
        open = b == b0;
    }
    if (runs.empty()) return;
    // Each run's frame as QPolygon::boundingRect (from its extreme points), joined.
    QPoint low = runPoints.front(), high = low;
    for (const QPoint& q : runPoints) {
        low = QPoint(std::min(low.x(), q.x()), std::min(low.y(), q.y()));
        high = QPoint(std::max(high.x(), q.x()), std::max(high.y(), q.y()));
    }
    const QRect bounds(low, high);
    // The run of a wholly visible closed triangle holds four points, A B C A. Drawn as a polygon
    // without the last, its final corner is joined like the others instead of ending in two caps.
    const bool polygon = closed && whole && n > 2;
    paintFigure(c, look, exclusiveMode(c), bounds, [&](QPainter& p) {
        if (polygon) {
            // without the closing point
            strokeShape(c, p, StrokeKind::Polygon, runPoints.data(), int(runs.front().count) - 1);
            return;
        }
        for (const Run& r : runs)
            strokeShape(c, p, StrokeKind::Polyline, runPoints.data() + r.at, int(r.count));
    });
}

void drawCircle(Context& c, const Look& look, KPoint centre, int32_t radius) {
    const QPoint m = toPixel(c, centre.x, centre.y);
    // The radius is taken without its sign, rounded and limited like other device coordinates, so
    // 25 units at scale 10 give 3 pixels.
    const int r = static_cast<int>(std::min(kDeviceLimit, std::floor(pixelsOf(c, std::abs(radius)) + 0.5)));
    // Circles are not clipped, just skipped when their frame lies wholly beyond the limit. The
    // frame is computed in doubles.
    if (!limitOf(c, look).intersects(QRectF(m.x() - r, m.y() - r, 2.0 * r + 1, 2.0 * r + 1))) return;
    paintFigure(c, look, exclusiveMode(c), QRect(m.x() - r, m.y() - r, 2 * r + 1, 2 * r + 1),
                [&](QPainter& p) {
                    if (r < 1) {
                        p.drawPoint(m);
                    } else {
                        p.drawEllipse(m, r, r);
                    }
                });
}

void drawArc(Context& c, const Look& look, KPoint centre, int32_t radius, int32_t start, int32_t end) {
    const QPoint m = toPixel(c, centre.x, centre.y);
    const int r = static_cast<int>(std::min(kDeviceLimit, std::floor(pixelsOf(c, std::abs(radius)) + 0.5)));
    if (!limitOf(c, look).intersects(QRectF(m.x() - r, m.y() - r, 2.0 * r + 1, 2.0 * r + 1))) return;
    int32_t sweep = G_AngleAdj(end) - G_AngleAdj(start);
    // The arc runs counter-clockwise from start to end, through zero if need be: from 270000 to
    // 90000 the difference is -180000 and becomes 180000. Equal angles give a full circle.
    if (sweep <= 0) sweep += 360000;
    // Qt counts arcs counter-clockwise on the screen in 1/16 degree; a mirrored view turns the other way.
    int startQt = static_cast<int>(std::lround(G_AngleAdj(start) * 16.0 / 1000.0));
    int spanQt = static_cast<int>(std::lround(sweep * 16.0 / 1000.0));
    // Mirroring turns an angle a into 180 degrees minus a and reverses the direction. An arc from
    // 30 over 60 degrees is 480 and 960 in Qt's units; mirrored it starts at 2400, which is 150
    // degrees, and runs -960 to end at 90.
    if (c.map.mirror) {
        startQt = 180 * 16 - startQt;
        spanQt = -spanQt;
    }
    Look l = look;
    l.filled = false;
    paintFigure(c, l, exclusiveMode(c), QRect(m.x() - r, m.y() - r, 2 * r + 1, 2 * r + 1), [&](QPainter& p) {
        if (r < 1) {
            p.drawPoint(m);
        } else {
            p.drawArc(QRect(m.x() - r, m.y() - r, 2 * r, 2 * r), startQt, spanQt);
        }
    });
}

// The size is in pixels, so the dot looks the same at any zoom. The ellipse's radius is half of it
// but at least 1: 5 pixels give a radius of 2.
void drawDot(Context& c, const Look& look, KPoint centre, int32_t pixels) {
    const QPoint m = toPixel(c, centre.x, centre.y);
    Look l = look;
    l.filled = true;
    paintFigure(c, l, exclusiveMode(c), QRect(m.x() - pixels, m.y() - pixels, 2 * pixels + 1, 2 * pixels + 1),
                [&](QPainter& p) {
                    const int h = std::max(1, pixels / 2);
                    p.drawEllipse(m, h, h);
                });
}

// Draws the bytes of the text as stroke glyphs in cells 6 * size1 wide. Each point is scaled,
// mirrored, turned about the text's origin, moved to the given position and mapped to a pixel, in
// this order. A first pass over the glyph extents alone settles texts that are out of sight or
// shrink to one pixel; the others are worked out point by point.
void drawText(Context& c, const Look& look, KPoint at, std::string_view text, int32_t size1, int32_t size2,
              int32_t angle, bool mirror) {
    if (text.empty()) return;
    Look l = look;
    l.filled = false;
    l.dashed = false;
    // The text's frame on the surface, from the corners of its glyphs' extent (each point is rounded twice in
    // design units, so the frame takes two units more on every side): a text wholly beyond the surface costs
    // no stroke, and one whose every point falls on the same pixel is that pixel, drawn by one of its
    // strokes (each of them covers that pixel and nothing else; drawing one again changes nothing).
    bool single = false;
    size_t firstRun = 0;  // the points of the first stroke that is a line
    int gxLow = INT_MAX, gxHigh = INT_MIN, gyLow = INT_MAX, gyHigh = INT_MIN;
    double xLow = 0, xHigh = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // The cast keeps bytes above 127 from becoming negative glyph numbers.
        const GlyphInfo& g = glyphInfo(static_cast<uint8_t>(text[i]));
        single = single || g.single;
        if (firstRun == 0) firstRun = g.firstRun;
        gyLow = std::min(gyLow, g.yLow);
        gyHigh = std::max(gyHigh, g.yHigh);
        const int low = g.low, high = g.high;
        // A glyph without extent adds nothing to the frame but still takes up its cell, because
        // cells are placed by the character's index.
        if (low > high) continue;
        const double cellX = 6.0 * static_cast<double>(i) * size1;
        const double a = cellX + static_cast<double>(low) * size1,
                     b = cellX + static_cast<double>(high) * size1;
        // True only until the first glyph with an extent has been taken in; it replaces the zero
        // starting values, which would otherwise pull the frame to the text's origin.
        if (gxLow > gxHigh) xLow = xHigh = a;
        // Both ends are compared on both sides because a negative size1 reverses them.
        xLow = std::min({xLow, a, b});
        xHigh = std::max({xHigh, a, b});
        gxLow = std::min(gxLow, low);
        gxHigh = std::max(gxHigh, high);
    }
    const double yA = static_cast<double>(gyLow) * size2, yB = static_cast<double>(gyHigh) * size2;
    const double yLow = std::min(yA, yB), yHigh = std::max(yA, yB);
    constexpr double kExact = 1e9;  // below this no coordinate saturates and the rounding stays small
    if (std::max({std::abs(xLow), std::abs(xHigh), std::abs(yLow), std::abs(yHigh)}) < kExact && c.surface &&
        gxLow <= gxHigh) {
        const double r = G_AngleAdj(angle) / 1000.0 * M_PI / 180.0;
        const double cs = std::cos(r), sn = std::sin(r);
        // The starting values lie beyond the device limit, so a frame even farther out is still
        // clamped to the limit by roundPoint and recognized as off the surface.
        double left = kDeviceLimit * 4, right = -left, top = left, bottom = -left;
        for (const double lx : {xLow, xHigh}) {
            for (const double ly : {yLow, yHigh}) {
                // Mirrored before the turn, as in the full path below. The two paths must agree,
                // or visible texts would be dropped.
                const double x = mirror ? -lx : lx;
                const QPointF d = toDevice(c, at.x + x * cs - ly * sn, at.y + x * sn + ly * cs);
                left = std::min(left, d.x());
                right = std::max(right, d.x());
                top = std::min(top, d.y());
                bottom = std::max(bottom, d.y());
            }
        }
        const double slack = pixelsOf(c, 2.0);
        const QPoint low = roundPoint({left - slack, top - slack}),
                     high = roundPoint({right + slack, bottom + slack});
        const int widthPx =
            static_cast<int>(std::min(4096.0, std::max(1.0, std::floor(pixelsOf(c, l.width) + 0.5))));
        const QRect area = QRect(QPoint(0, 0), c.surface->pixelSize())
                               .adjusted(-widthPx - 2, -widthPx - 2, widthPx + 2, widthPx + 2);
        if (!area.intersects(QRect(low, high))) {
            // Nothing to paint; a wide pen is still counted as one in use.
            if (widthPx > 1) paintFigure(c, l, exclusiveMode(c), QRect(low, high), [](QPainter&) {});
            return;
        }
        // All points share one pixel, slack included, so the shape of the glyphs no longer
        // matters.
        if (low == high) {
            paintFigure(c, l, exclusiveMode(c), QRect(low, QSize(1, 1)), [&](QPainter& p) {
                if (firstRun > 0) {
                    static std::vector<QPoint> same;
                    same.assign(firstRun, low);
                    strokeShape(c, p, StrokeKind::Polyline, same.data(), static_cast<int>(firstRun));
                }
                if (single) strokeShape(c, p, StrokeKind::Point, &low, 1);
            });
            return;
        }
    }
    // The strokes' points one after the other, each stroke a run of them, in buffers kept between texts:
    // a page draws its texts by the hundred thousand, and a list per stroke cost more than the points.
    struct Run {
        size_t at, count;
    };
    // The kernel draws on the thread of its user interface alone.
    static std::vector<QPoint> points;
    static std::vector<Run> strokes;
    static std::vector<QPoint> dots;
    points.clear();
    strokes.clear();
    dots.clear();
    const Turn turnPoint(angle);
    for (size_t i = 0; i < text.size(); ++i) {
        const Glyph& g = *glyphInfo(static_cast<uint8_t>(text[i])).glyph;
        // Worked out in 64 bits, since a long text with a large size can exceed 32 bits; clamp32
        // then saturates the sum.
        const int64_t cellX = int64_t{6} * static_cast<int64_t>(i) * size1;
        for (const Stroke& s : g) {
            const size_t start = points.size();
            for (const auto& [gx, gy] : s) {
                KPoint local{clamp32(static_cast<double>(cellX) + static_cast<double>(gx) * size1),
                             clamp32(static_cast<double>(gy) * size2)};
                if (mirror) local.x = -local.x;
                const KPoint t = turnPoint(local);
                points.push_back(
                    toPixel(c, static_cast<double>(at.x) + t.x, static_cast<double>(at.y) + t.y));
            }
            const size_t count = points.size() - start;
            // A stroke of one point is a dot. It moves to its own list and is taken off the end of
            // the points, which keeps the remaining runs contiguous and their start indexes right.
            if (count == 1) {
                dots.push_back(points.back());
                points.pop_back();
            } else if (count > 1) {
                strokes.push_back({start, count});
            }
        }
    }
    // The strokes' frame (each as QPolygon::boundingRect, whose corners are the extreme points themselves)
    // joined with the dots' pixels.
    int boxLeft = INT_MAX, boxTop = INT_MAX, boxRight = INT_MIN, boxBottom = INT_MIN;
    auto take = [&](int l, int t, int r, int b) {
        boxLeft = std::min(boxLeft, l);
        boxTop = std::min(boxTop, t);
        boxRight = std::max(boxRight, r);
        boxBottom = std::max(boxBottom, b);
    };
    for (const Run& r : strokes) {
        QPoint low = points[r.at], high = low;
        for (size_t k = r.at + 1; k < r.at + r.count; ++k) {
            low = QPoint(std::min(low.x(), points[k].x()), std::min(low.y(), points[k].y()));
            high = QPoint(std::max(high.x(), points[k].x()), std::max(high.y(), points[k].y()));
        }
        take(low.x(), low.y(), high.x(), high.y());
    }
    for (const QPoint& d : dots) take(d.x(), d.y(), d.x(), d.y());
    const QRect box =
        boxLeft <= boxRight ? QRect(QPoint(boxLeft, boxTop), QPoint(boxRight, boxBottom)) : QRect();
    paintFigure(c, l, exclusiveMode(c), box, [&](QPainter& p) {
        for (const Run& r : strokes)
            strokeShape(c, p, StrokeKind::Polyline, points.data() + r.at, int(r.count));
        for (const QPoint& d : dots) strokeShape(c, p, StrokeKind::Point, &d, 1);
    });
}

}  // namespace oxlkrn::draw

using namespace oxlkrn;
using namespace oxlkrn::draw;

// ---- contexts and passes ----

int32_t G_GetDC(KDrawSurface* surface) {
    if (!surface) return fail("no surface");
    auto c = std::make_unique<Context>();
    c->surface = surface;
    const int32_t h = newHandle();
    DS().contexts.emplace(h, std::move(c));
    return h;
}

// Destroys the context along with its mask and any batch, so it must not be called while a
// BatchScope on this context is alive.
int32_t G_DeleteDC(int32_t dc) {
    return DS().contexts.erase(dc) ? 1 : fail("no such drawing context");
}

// Starts a pass and computes its mapping. The draw mode is replaced by the view's flags and the
// text mirroring is switched off, so G_SetDrawMode and G_SetTextMirror have to come after this
// call; pen, width, style and text size carry over from the pass before.
int32_t G_OpenDC(int32_t dc, const KViewRecord& view, int32_t mode) {
    Context* c = context(dc);
    if (!c) return fail("no such drawing context");
    // A pass still open is closed first; an overlay is thereby presented before its group is
    // cleared.
    if (c->pass != Pass::Never && c->pass != Pass::Closed) G_CloseDC(dc, 0);
    const QSize size = c->surface->pixelSize();
    // Keeps the scale above zero, since toDevice and pixelsOf divide by it.
    c->map.scale = view.scale > 0 ? view.scale : 1;
    c->map.halfW = (view.widthPx > 0 ? view.widthPx : size.width()) / 2;
    c->map.halfH = (view.heightPx > 0 ? view.heightPx : size.height()) / 2;
    c->map.centreX = view.centreX;
    c->map.centreY = view.centreY;
    c->map.mirror = (view.flags & DmMirror) != 0;
    c->mode = view.flags;
    c->textMirror = false;
    switch (mode) {
        case 0:
            c->pass = Pass::Overlay;
            c->surface->clearGroup();
            break;
        case 2:
            c->pass = Pass::Measure;
            break;
        case 3:
            c->pass = Pass::Printer;
            c->surface->basePainter();  // a printer surface starts its document here
            break;
        default:
            c->pass = Pass::Screen;
            break;
    }
    return 1;
}

// With show 1 the preview group is removed and the bare picture presented; any other value
// presents only after an overlay pass, group included. A screen pass closed with 0 is thus drawn
// but not yet presented. The mapping remains, so points can still be converted after closing.
int32_t G_CloseDC(int32_t dc, int32_t show) {
    Context* c = context(dc);
    if (!c) return fail("no such drawing context");
    const bool overlay = c->pass == Pass::Overlay;
    if (c->pass != Pass::Never) c->pass = Pass::Closed;
    if (show == 1) {
        c->surface->clearGroup();
        c->surface->present();
    } else if (overlay) {
        c->surface->present();
    }
    return 1;
}

int32_t G_ChangeBackgroundColor(int32_t dc, int32_t colour) {
    Context* c = context(dc);
    if (!c) return fail("no such drawing context");
    // Stored even when printing, where nothing is filled. Exclusive colours are computed from it,
    // so a figure must be taken off under the same background it was drawn with.
    c->background = colourOfCode(colour);
    if (c->pass == Pass::Printer || (c->mode & DmPrinting)) return 1;  // printing never fills the background
    c->surface->clear(c->background);
    return 1;
}

int32_t G_CreateShadowBitmap(int32_t dc) {
    // The base image belongs to the surface, which keeps it at its own size.
    return context(dc) ? 1 : fail("no such drawing context");
}

int32_t G_GetThickPens(int32_t dc) {
    Context* c = context(dc);
    return c ? static_cast<int32_t>(c->thickPens.size()) : fail("no such drawing context");
}

// Empties the whole record of widths, whatever the two other arguments are.
int32_t G_FreeThickPen(int32_t dc, int32_t, int32_t) {
    Context* c = context(dc);
    if (!c) return fail("no such drawing context");
    c->thickPens.clear();
    return 1;
}

int32_t G_CopyToClipBoard(int32_t dc) {
    Context* c = context(dc);
    if (!c) return fail("no such drawing context");
    // Only a surface that paints into a QImage can be copied; a printer's, for example, ends here
    // with an error.
    auto* base = dynamic_cast<QImage*>(c->surface->basePainter().device());
    if (!base) return fail("the surface has no picture");
    QImage picture = base->convertToFormat(QImage::Format_RGB32);
    if (QPainter* g = c->surface->groupPainter()) {
        auto* group = dynamic_cast<QImage*>(g->device());
        // The group is merged only if it matches the picture's size, because the loop uses the
        // same indexes for both; otherwise the base picture is copied alone.
        if (group && group->size() == picture.size()) {
            const QImage gi = group->convertToFormat(QImage::Format_RGB32);
            for (int y = 0; y < picture.height(); ++y) {
                // QImage detaches a shared image when a writable line is asked for, so the merge
                // changes the copy and not the surface's own picture.
                auto* d = reinterpret_cast<QRgb*>(picture.scanLine(y));
                const auto* s = reinterpret_cast<const QRgb*>(gi.constScanLine(y));
                for (int x = 0; x < picture.width(); ++x) d[x] = 0xFF000000u | ((d[x] ^ s[x]) & 0xFFFFFFu);
            }
        }
    }
    QClipboard* clip = QGuiApplication::clipboard();
    if (!clip) return fail("no clipboard");
    clip->setImage(picture);
    return 1;
}

int32_t G_CopyScreen(QWidget* window, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (!window) return fail("no window");
    // The corners may come in any order, and the right and bottom edges are exclusive: 10 to 20
    // gives 10 pixels. QRect's corner constructor includes its second point, hence the -1. Equal
    // edges give an empty rectangle and an error.
    const QRect r(QPoint(std::min(left, right), std::min(top, bottom)),
                  QPoint(std::max(left, right) - 1, std::max(top, bottom) - 1));
    if (r.isEmpty()) return fail("empty rectangle");
    const QPixmap grabbed = window->grab(r);
    QClipboard* clip = QGuiApplication::clipboard();
    if (grabbed.isNull() || !clip) return fail("the window could not be grabbed");
    clip->setPixmap(grabbed);
    return 1;
}

// ---- pen and mode ----

int32_t G_SetDrawMode(int32_t dc, int32_t mode) {
    Context* c = context(dc);
    if (!c) return fail("no such drawing context");
    c->mode = mode;
    return 1;
}

int32_t G_GetDrawMode(int32_t dc) {
    Context* c = context(dc);
    // Unlike its neighbours this returns -1 for an unknown handle.
    return c ? c->mode : -1;
}

int32_t G_SetColor(int32_t dc, int32_t colour) {
    Context* c = context(dc);
    if (!c) return fail("no such drawing context");
    // The code is resolved now, so later changes to the colour tables do not reach a pen already
    // set.
    c->pen = colourOfCode(colour);
    return 1;
}

int32_t G_SetRgbColor(int32_t dc, QRgb rgb) {
    Context* c = context(dc);
    if (!c) return fail("no such drawing context");
    // The alpha given by the caller is ignored and the colour made opaque.
    c->pen = 0xFF000000u | (rgb & 0xFFFFFFu);
    return 1;
}

int32_t G_SetStyle(int32_t dc, int32_t style) {
    Context* c = context(dc);
    if (!c) return fail("no such drawing context");
    c->style = style;
    return 1;
}

int32_t G_SetWidth(int32_t dc, int32_t width) {
    Context* c = context(dc);
    if (!c) return fail("no such drawing context");
    // In design units, so the line's width on the device follows the scale; paintFigure turns it
    // into pixels for each figure.
    c->width = width;
    return 1;
}

int32_t G_SetTextMode(int32_t dc, int32_t angle, int32_t size1, int32_t size2) {
    Context* c = context(dc);
    if (!c) return fail("no such drawing context");
    c->textAngle = angle;
    c->textSize1 = size1;
    c->textSize2 = size2;
    return 1;
}

int32_t G_SetTextMirror(int32_t dc, int32_t on) {
    Context* c = context(dc);
    if (!c) return fail("no such drawing context");
    c->textMirror = on != 0;
    return 1;
}

// ---- primitives ----

int32_t G_Line(int32_t dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    Context* c = context(dc);
    if (!c) return fail("no such drawing context");
    drawLine(*c, penLook(*c), {x1, y1}, {x2, y2});
    // The end becomes the current point, so a G_LineTo can continue from it.
    c->current = {x2, y2};
    return 1;
}

int32_t G_MoveTo(int32_t dc, int32_t x, int32_t y) {
    Context* c = context(dc);
    if (!c) return fail("no such drawing context");
    c->current = {x, y};
    return 1;
}

int32_t G_LineTo(int32_t dc, int32_t x, int32_t y) {
    Context* c = context(dc);
    if (!c) return fail("no such drawing context");
    drawLine(*c, penLook(*c), c->current, {x, y});
    // Moves on even if nothing of the line was visible, so a chain of lines keeps its shape when
    // it leaves the surface and returns.
    c->current = {x, y};
    return 1;
}

int32_t G_Rectangle(int32_t dc, int32_t x, int32_t y, int32_t w, int32_t h, int32_t angle) {
    Context* c = context(dc);
    if (!c) return fail("no such drawing context");
    std::vector<KPoint> corners;
    const Turn turnPoint(angle);
    // The corners are turned about (x, y), not about the rectangle's middle. With w 100, h 50 and
    // a quarter turn they become (0, 0), (0, 100), (-50, 100) and (-50, 0) relative to that point.
    // The position is added in doubles and saturated, so a rectangle at the edge of the range does
    // not wrap round.
    for (KPoint k : {KPoint{0, 0}, KPoint{w, 0}, KPoint{w, h}, KPoint{0, h}}) {
        const KPoint t = turnPoint(k);
        corners.push_back({clamp32(static_cast<double>(x) + t.x), clamp32(static_cast<double>(y) + t.y)});
    }
    drawPolyline(*c, penLook(*c), corners, true);
    return 1;
}

int32_t G_Square(int32_t dc, int32_t x, int32_t y, int32_t size) {
    Context* c = context(dc);
    if (!c) return fail("no such drawing context");
    // A double keeps the half unit of odd sizes, so the square stays centred on (x, y).
    const double half = std::abs(static_cast<double>(size)) / 2;
    const QPointF a = toDevice(*c, x - half, y + half), b = toDevice(*c, x + half, y - half);
    QRect r(roundPoint(a), roundPoint(b));
    // In a mirrored view the left and right corners change places. Both rounded edges belong to
    // the rectangle: 100 units at scale 10 around pixel 400 cover 395 to 405, which is 11 pixels.
    r = r.normalized();
    if (r.width() < 1) r.setWidth(1);
    if (r.height() < 1) r.setHeight(1);
    Look l = penLook(*c);
    // Filled whatever the pen's style says.
    l.filled = true;
    paintFigure(*c, l, exclusiveMode(*c), r, [&](QPainter& p) { p.drawRect(r); });
    return 1;
}

int32_t G_Circle(int32_t dc, int32_t x, int32_t y, int32_t r) {
    Context* c = context(dc);
    if (!c) return fail("no such drawing context");
    drawCircle(*c, penLook(*c), {x, y}, r);
    return 1;
}

int32_t G_Triangle(int32_t dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3) {
    Context* c = context(dc);
    if (!c) return fail("no such drawing context");
    const KPoint corners[] = {{x1, y1}, {x2, y2}, {x3, y3}};
    drawPolyline(*c, penLook(*c), corners, true);
    return 1;
}

int32_t G_Text(int32_t dc, int32_t x, int32_t y, const char* text) {
    Context* c = context(dc);
    if (!c) return fail("no such drawing context");
    if (!text) return 1;
    drawText(*c, penLook(*c), {x, y}, text, c->textSize1, c->textSize2, c->textAngle, c->textMirror);
    return 1;
}

int32_t G_PixelText(int32_t dc, int32_t x, int32_t y, const char* text) {
    Context* c = context(dc);
    if (!c) return fail("no such drawing context");
    if (!text || !*text) return 1;
    const QPoint at = toPixel(*c, x, y);
    const QString s = oxl::compat::fromAnsi(QByteArrayView(text));
    Look l = penLook(*c);
    l.filled = false;
    l.width = 0;
    // The frame is an estimate for the fixed 8-pixel font: 8 pixels for each character, 12 above
    // the baseline and 6 from there down. If the font size changes this must follow, since
    // exclusive text is cut to it.
    paintFigure(*c, l, exclusiveMode(*c),
                QRect(at.x() - 2, at.y() - 12, 8 * static_cast<int>(s.size()) + 8, 18), [&](QPainter& p) {
                    QFont f(QStringLiteral("Monospace"));
                    f.setStyleHint(QFont::TypeWriter);
                    f.setPixelSize(8);
                    f.setStyleStrategy(QFont::NoAntialias);
                    p.setFont(f);
                    p.drawText(at, s);
                });
    return 1;
}

// Uses the same cell of 6 units as drawText, so the two must change together. Five characters at
// size1 10 are 300 wide. Results are clamped to 32 bits, and the extent may be null if only the
// width is wanted.
int32_t G_GetTextSize(int32_t size1, int32_t size2, int32_t chars, int32_t extent[2]) {
    const auto clampLong = [](int64_t v) {
        return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
    };
    const int32_t w = clampLong(int64_t{6} * chars * size1);
    if (extent) {
        extent[0] = w;
        extent[1] = clampLong(int64_t{6} * size2);
    }
    return w;
}

// Inverse of toDevice: with scale 10, halves of 400 and 300 and the centre at 0, pixel (410, 295)
// gives (100, 50). Before the first pass there is no mapping, so the point is left as it is and 0
// returned.
int32_t G_DPtoLP(int32_t dc, KPoint& p) {
    Context* c = context(dc);
    if (!c) return fail("no such drawing context");
    if (c->pass == Pass::Never) return 0;
    const Mapping& m = c->map;
    double dx = (static_cast<double>(p.x) - m.halfW) * m.scale;
    if (m.mirror) dx = -dx;
    p.x = clamp32(m.centreX + dx);
    p.y = clamp32(m.centreY - (static_cast<double>(p.y) - m.halfH) * m.scale);
    return 1;
}

int32_t G_LPtoDP(int32_t dc, KPoint& p) {
    Context* c = context(dc);
    if (!c) return fail("no such drawing context");
    if (c->pass == Pass::Never) return 0;
    const QPointF d = toDevice(*c, p.x, p.y);
    // Rounded like toPixel but not held to the device limit, so points far off the surface keep
    // their true pixel position as long as it fits 32 bits.
    p.x = clamp32(d.x());
    p.y = clamp32(d.y());
    return 1;
}

// Returns the spacing used after coarsening, also when nothing is drawn, so a caller can ask for
// it in a measuring pass.
int32_t G_DrawGrid(int32_t dc, const KRect& pixels, int32_t spacing, int32_t shown) {
    Context* c = context(dc);
    if (!c) return fail("no such drawing context");
    if (spacing <= 0) return 0;
    // Coarsen 1, 2, 5, 10, 20, 50, ... times until neighbouring points are at least 8 pixels apart.
    constexpr double kSteps[3] = {1, 2, 5};
    double step = spacing;
    // k % 3 picks the digit and k / 3 the power of ten. At scale 20 a spacing of 25 is 1.25
    // pixels; the steps 50 and 125 give 2.5 and 6.25, and 250 gives 12.5, which is enough. The
    // upper bound ends the loop when the scale is so large that 8 pixels are out of reach.
    for (int k = 1; pixelsOf(*c, step) < 8 && step < 4.0e9; ++k) {
        step = static_cast<double>(spacing) * kSteps[k % 3] * std::pow(10.0, k / 3);
    }
    const int32_t used = clamp32(step);
    if (c->pass == Pass::Never || c->pass == Pass::Measure) return used;
    const int32_t mode = c->gridMode;
    // Grid lines are painted plainly and cannot be taken off by drawing them again, so a request
    // to hide them draws nothing.
    if (mode == 2 && !shown) return used;

    const int px1 = std::min(pixels.x1, pixels.x2), px2 = std::max(pixels.x1, pixels.x2);
    const int py1 = std::min(pixels.y1, pixels.y2), py2 = std::max(pixels.y1, pixels.y2);
    KPoint a{px1, py1}, b{px2, py2};
    G_DPtoLP(dc, a);
    G_DPtoLP(dc, b);
    const double s = used;
    // The indexes of the first and last grid multiples inside the area. From -130 to 220 with
    // spacing 50 they are -2 and 4, giving 7 columns. The minimum and maximum are needed again
    // here because y turns over in the conversion, and x too in a mirrored view.
    const int64_t ix1 = static_cast<int64_t>(std::ceil(std::min(a.x, b.x) / s));
    const int64_t ix2 = static_cast<int64_t>(std::floor(std::max(a.x, b.x) / s));
    const int64_t iy1 = static_cast<int64_t>(std::ceil(std::min(a.y, b.y) / s));
    const int64_t iy2 = static_cast<int64_t>(std::floor(std::max(a.y, b.y) / s));
    // The number of grid points is limited to four million to bound time and memory; beyond that
    // the grid is left out, lines included.
    if (ix2 < ix1 || iy2 < iy1 || (ix2 - ix1 + 1) * (iy2 - iy1 + 1) > 4000000) return used;
    const QRect area(QPoint(px1, py1), QPoint(px2, py2));

    Look l = penLook(*c);
    l.filled = false;
    l.dashed = false;
    l.width = 0;
    if (mode == 2) {
        std::vector<QLine> lines;
        for (int64_t i = ix1; i <= ix2; ++i) {
            const int x = toPixel(*c, i * s, 0).x();
            lines.emplace_back(x, py1, x, py2);
        }
        for (int64_t j = iy1; j <= iy2; ++j) {
            const int y = toPixel(*c, 0, j * s).y();
            lines.emplace_back(px1, y, px2, y);
        }
        paintFigure(*c, l, false, QRect(px1, py1, px2 - px1 + 1, py2 - py1 + 1),
                    [&](QPainter& p) { p.drawLines(lines.data(), static_cast<int>(lines.size())); });
        return used;
    }
    // Dots and crosses are exclusive whatever `shown` says, every pixel XOR-ed once, so that the same call
    // takes the grid off again.
    std::vector<QPoint> points;
    for (int64_t i = ix1; i <= ix2; ++i) {
        for (int64_t j = iy1; j <= iy2; ++j) {
            const QPoint m = toPixel(*c, i * s, j * s);
            if (mode == 3) {
                // A cross has nine pixels: five across and four more up and down, with the middle
                // listed once. Its arms reach 2 pixels and neighbours are normally at least 8
                // apart, so crosses do not overlap.
                for (int d = -2; d <= 2; ++d) {
                    if (area.contains(m.x() + d, m.y())) points.emplace_back(m.x() + d, m.y());
                    if (d != 0 && area.contains(m.x(), m.y() + d)) points.emplace_back(m.x(), m.y() + d);
                }
            } else if (area.contains(m)) {
                points.push_back(m);
            }
        }
    }
    paintFigure(*c, l, true, area,
                [&](QPainter& p) { p.drawPoints(points.data(), static_cast<int>(points.size())); });
    return used;
}

int32_t G_GetGridMode(int32_t dc) {
    Context* c = context(dc);
    return c ? c->gridMode : fail("no such drawing context");
}

// Returns the mode before, so a caller can put it back. G_DrawGrid takes 2 as lines, 3 as crosses
// and other values as single dots.
int32_t G_SetGridMode(int32_t dc, int32_t mode) {
    Context* c = context(dc);
    if (!c) return fail("no such drawing context");
    const int32_t previous = c->gridMode;
    c->gridMode = mode;
    return previous;
}

// Brings an angle in thousandths of a degree to 0 to 359999. The remainder keeps the sign of the
// angle in C++, hence the correction: -90000 becomes 270000, and 450000 becomes 90000.
int32_t G_AngleAdj(int32_t angle) {
    int32_t a = angle % 360000;
    return a < 0 ? a + 360000 : a;
}

// The angle is in whole degrees here, not in thousandths as elsewhere. A length of 100 at 30
// degrees gives (87, 50). x is also the return value, so xy may be null when y is not needed.
int32_t G_PtoR(int32_t length, int32_t degrees, int32_t xy[2]) {
    const double r = degrees * M_PI / 180.0;
    const int32_t x = clamp32(length * std::cos(r)), y = clamp32(length * std::sin(r));
    if (xy) {
        xy[0] = x;
        xy[1] = y;
    }
    return x;
}
