// Thin strokes of a family draw call set as stamps: the pixels the raster engine gives a stroke's shape,
// worked out once per shape and copied to every place the shape is drawn at.
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <algorithm>
#include <climits>

#include "platform/kernel/src/draw/draw_state.h"

namespace oxlkrn::draw {

namespace {

// A shape's points reach at most this far from its first point; longer strokes, whose cost is their pixels,
// go to the raster engine.
constexpr int kMaxReach = 128;
// Pixels kept at most over all shapes (some 16 MB); a drawing that makes more starts the store again.
constexpr size_t kMaxPixels = size_t{4} << 20;
// The engine clips strokes near the picture's edge: there the stamps leave the drawing to it.
constexpr int kEdge = 3;

// The pen a thin plain figure is drawn with (paintFigure's look for a one-pixel solid outline).
void thinPen(QPainter& p) {
    QPen pen(QColor(0, 0, 0));
    pen.setWidth(0);
    pen.setStyle(Qt::SolidLine);
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.setRenderHint(QPainter::Antialiasing, false);
}

void paintShape(QPainter& p, StrokeKind kind, const QPoint* points, int n) {
    switch (kind) {
        case StrokeKind::Point:
            p.drawPoint(points[0]);
            break;
        case StrokeKind::Line:
            p.drawLine(points[0], points[1]);
            break;
        case StrokeKind::Polyline:
            p.drawPolyline(points, n);
            break;
        case StrokeKind::Polygon:
            p.drawPolygon(points, n);
            break;
        case StrokeKind::Rect:
            p.drawRect(QRect(points[0], points[1]));
            break;
    }
}

// The pixels of a shape relative to its first point, as the raster engine draws it away from every edge.
StrokeStamp makeStamp(StrokeKind kind, const QPoint* points, int n, const QRect& reach) {
    QImage scratch(reach.size() + QSize(2 * kEdge + 2, 2 * kEdge + 2), QImage::Format_ARGB32_Premultiplied);
    scratch.fill(0u);
    const QPoint offset = QPoint(kEdge + 1, kEdge + 1) - reach.topLeft();
    static std::vector<QPoint> moved;
    moved.clear();
    for (int i = 0; i < n; ++i) moved.push_back(points[i] - points[0] + offset);
    {
        QPainter p(&scratch);
        thinPen(p);
        paintShape(p, kind, moved.data(), n);
    }
    StrokeStamp s;
    for (int y = 0; y < scratch.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(scratch.constScanLine(y));
        for (int x = 0; x < scratch.width(); ++x) {
            if (qAlpha(line[x]) == 0) continue;
            const QPoint q(x - offset.x(), y - offset.y());
            s.pixels.push_back({static_cast<int16_t>(q.x()), static_cast<int16_t>(q.y())});
            s.bounds |= QRect(q, QSize(1, 1));
        }
    }
    return s;
}

}  // namespace

QImage* stampTarget(QPainter& p) {
    QPaintDevice* d = p.device();
    if (!d || d->devType() != QInternal::Image) return nullptr;
    auto* image = static_cast<QImage*>(d);
    const QImage::Format f = image->format();
    if (f != QImage::Format_RGB32 && f != QImage::Format_ARGB32_Premultiplied && f != QImage::Format_ARGB32)
        return nullptr;
    if (image->devicePixelRatio() != 1.0 || p.hasClipping() || p.opacity() != 1.0) return nullptr;
    if (p.deviceTransform().type() != QTransform::TxNone ||
        p.combinedTransform().type() != QTransform::TxNone)
        return nullptr;
    if (p.compositionMode() != QPainter::CompositionMode_SourceOver) return nullptr;
    return image;
}

void strokeShape(Context& c, QPainter& p, StrokeKind kind, const QPoint* points, int n) {
    const bool stamped = c.stampImage && &p == c.held && c.heldLook && !c.heldLook->filled &&
                         !c.heldLook->dashed && c.heldLook->widthPx <= 1 && n > 0;
    if (!stamped) {
        paintShape(p, kind, points, n);
        return;
    }
    QImage& image = *c.stampImage;
    const int width = image.width(), height = image.height();
    // The shape's key: its kind and its points relative to the first one (kept between strokes: the kernel
    // draws on its user interface's thread alone).
    static std::string key;
    key.assign(1, static_cast<char>(kind));
    const int fx = points[0].x(), fy = points[0].y();
    int left = 0, top = 0, right = 0, bottom = 0;
    for (int i = 0; i < n; ++i) {
        const int dx = points[i].x() - fx, dy = points[i].y() - fy;
        if (std::abs(dx) > kMaxReach || std::abs(dy) > kMaxReach) {
            paintShape(p, kind, points, n);
            return;
        }
        left = std::min(left, dx);
        right = std::max(right, dx);
        top = std::min(top, dy);
        bottom = std::max(bottom, dy);
        const int16_t xy[2] = {static_cast<int16_t>(dx), static_cast<int16_t>(dy)};
        key.append(reinterpret_cast<const char*>(xy), sizeof xy);
    }
    if (fx + left < kEdge || fy + top < kEdge || fx + right >= width - kEdge ||
        fy + bottom >= height - kEdge) {
        paintShape(p, kind, points, n);
        return;
    }
    static DrawState& ds = DS();  // the drawing state lives as long as the process
    auto& shapes = ds.stamps;
    auto it = shapes.find(std::string_view(key));
    if (it == shapes.end()) {
        if (ds.stampPixels > kMaxPixels) {
            shapes.clear();
            ds.stampPixels = 0;
        }
        const QRect reach(QPoint(left, top), QPoint(right, bottom));
        it = shapes.emplace(key, makeStamp(kind, points, n, reach)).first;
        ds.stampPixels += it->second.pixels.size();
    }
    const StrokeStamp& s = it->second;
    const QRect& b = s.bounds;
    if (fx + b.left() < 0 || fy + b.top() < 0 || fx + b.right() >= width || fy + b.bottom() >= height) {
        paintShape(p, kind, points, n);
        return;
    }
    // Written where the painter writes: an opaque colour over the picture is the colour itself.
    uchar* bits = const_cast<uchar*>(image.constBits());
    const qsizetype line = image.bytesPerLine();
    const QRgb colour = c.heldLook->colour | 0xFF000000u;
    uchar* origin = bits + fy * line + qsizetype(fx) * 4;
    for (const StrokeStamp::Pixel& q : s.pixels) reinterpret_cast<QRgb*>(origin + q.y * line)[q.x] = colour;
}

}  // namespace oxlkrn::draw
