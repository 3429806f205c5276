#include "shared/modwin/rulers.h"

#include <algorithm>
#include <cmath>

#include "oxlkrn/draw.h"
#include "platform/compat/codec.h"
#include "platform/compat/numbers.h"
#include "shared/modwin/view.h"

namespace oxl::shared {

namespace {

// The picture's edges in design units: xL the left edge on the screen, xR the right one. On a mirrored view
// the left edge has the larger x, and dir (-1) turns every width measured from it towards the screen's
// right, so the vertical ruler stays at the left edge.
struct Corners {
    int32_t xL = 0, xR = 0, yB = 0, yT = 0;
    int dir = 1;
};

Corners viewCorners(int32_t dc, const RulerSettings& s) {
    KPoint bl{0, s.viewHeight}, tl{0, 0}, br{s.viewWidth, s.viewHeight};
    G_DPtoLP(dc, bl);
    G_DPtoLP(dc, tl);
    G_DPtoLP(dc, br);
    return {bl.x, br.x, bl.y, tl.y, br.x < bl.x ? -1 : 1};
}

int32_t px(int32_t zoom, double pixels) {
    return int32_t(std::lround(zoom * pixels));
}

void fillBands(int32_t dc, int32_t mode, int32_t zoom, const Corners& c, const RulerSettings& s) {
    const int32_t left = px(zoom, 40), bottom = px(zoom, 30);
    G_SetDrawMode(dc, mode | 24);
    G_SetColor(dc, s.monochrome != 0 ? 15 : 63);
    G_SetStyle(dc, 16);
    G_Rectangle(dc, c.xL, c.yB, c.dir * left, c.yT - c.yB, 0);
    G_Rectangle(dc, c.xL, c.yB, c.xR - c.xL, bottom, 0);
    G_SetStyle(dc, 0);
    G_SetColor(dc, 0);
    G_Rectangle(dc, c.xL, c.yB, c.dir * left, c.yT - c.yB, 0);
    G_Rectangle(dc, c.xL, c.yB, c.xR - c.xL, bottom, 0);
}

void cornerBox(int32_t dc, int32_t zoom, const Corners& c, const RulerSettings& s) {
    G_SetColor(dc, s.monochrome != 0 ? 15 : 63);
    G_SetStyle(dc, 16);
    G_Rectangle(dc, c.xL, c.yB, c.dir * px(zoom, 40), px(zoom, 30), 0);
    G_SetColor(dc, 0);
    G_SetStyle(dc, 0);
    G_Rectangle(dc, c.xL, c.yB, c.dir * px(zoom, 40), px(zoom, 30), 0);
}

KPoint originPoint(int32_t origin, const RulerSettings& s) {
    if (origin == 1) return s.formatDatum;
    if (origin == 2) return s.referencePoint;
    return {};
}

// The tick length in pixels of counter c, and whether it carries a label.
int tickPixels(int c, bool inches, bool& label) {
    label = c == 0;
    if (inches) {
        if (c == 0) return 12;
        if (c % 4 == 0) return 9;
        if (c % 2 == 0) return 6;
        return 3;
    }
    if (c == 0) return 12;
    return c == 5 ? 9 : 6;
}

// Four runs of ticks from the origin; nextLabel gives the value after each labelled tick.
template <typename NextLabel>
void drawRuns(int32_t dc, int32_t zoom, int32_t step, const Corners& c, KPoint o, bool inches,
              NextLabel nextLabel) {
    const int wrap = inches ? 16 : 10;
    // A step that rounds to nothing still has to move on.
    const int64_t s = std::max<int32_t>(1, step);
    auto text = [&](int32_t x, int32_t y, double v) {
        G_PixelText(dc, x, y, compat::toAnsi(RulerLabelText(v)).constData());
    };
    for (int run = 0; run < 4; ++run) {
        const bool horizontal = run < 2;
        // Runs 0 and 1 go towards the screen's right and left edges; on a mirrored view that is towards
        // smaller and larger x. The colour follows the side of the origin in design units.
        const int sign = ((run % 2 == 0) ? 1 : -1) * (horizontal ? c.dir : 1);
        G_SetColor(dc, sign > 0 ? 0 : 12);
        const int64_t start = horizontal ? o.x : o.y;
        const int64_t limit = horizontal ? (run % 2 == 0 ? c.xR : c.xL) : (sign > 0 ? c.yT : c.yB);
        int counter = 0, labels = 0;
        double value = 0;
        for (int64_t p = start; sign > 0 ? p <= limit : p >= limit; p += sign * s) {
            bool label = false;
            const int32_t len = px(zoom, tickPixels(counter, inches, label));
            const int32_t q = int32_t(p);
            if (horizontal)
                G_Line(dc, q, c.yB, q, c.yB + len);
            else
                G_Line(dc, c.xL, q, c.xL + c.dir * len, q);
            if (label) {
                if (horizontal)
                    text(q, c.yB + px(zoom, 12), value);
                else
                    text(c.xL + c.dir * px(zoom, 12), q, value);
                value = nextLabel(value, ++labels);
            }
            counter = (counter + 1) % wrap;
        }
    }
}

void beginRuns(int32_t dc, int32_t mode, const Corners& c) {
    G_SetDrawMode(dc, mode);
    G_SetStyle(dc, 0);
    G_SetWidth(dc, 1);
    G_SetTextMode(dc, 0, 1, 1);
    // The numbers of a mirrored view are written through the text mirror.
    if (c.dir < 0) G_SetTextMirror(dc, 1);
}

}  // namespace

int32_t RulerTickStep(int32_t target, const RulerSettings& s) {
    const bool mm = s.displayUnit != 0;
    const double n = mm ? 10 : 16;
    const double uf = UnitFactor(mm ? 1 : 0);
    double v = target / kUnitScale * uf * n;
    if (!(v > 0) || !std::isfinite(v)) return target;
    int k = 0;
    while (v >= 10) {
        v /= 10;
        ++k;
    }
    while (v < 1) {
        v *= 10;
        --k;
    }
    const int d = std::clamp(int(v), 1, 9);
    double m = 0;
    switch (s.rulerType) {
        case 0:
            m = d == 1 ? 1 : d <= 3 ? 2 : d <= 7 ? 5 : 10;
            break;
        case 2: {
            double g = s.gridSpacing / kUnitScale * uf;
            if (g > 0) {
                do {
                    if (g <= 1) g *= 10;
                } while (g < 1);
                m = g;
                if (m == 1 && d >= 6) m = 10;
            }
            break;
        }
        case 3:
            m = s.customStep;
            if (m == 1 && d >= 6) m = 10;
            break;
        default:
            break;
    }
    const double step = std::pow(10.0, k) * m;
    if (step == 0) return target;
    const double r = kUnitScale * step / uf / n;
    return int32_t(std::clamp<double>(std::round(r), -2147483647.0, 2147483647.0));
}

QString RulerLabelText(double value) {
    const double r = compat::StrToNumber(compat::Format(value, u"###.###"));
    // Below a thousandth the formats have no digits: the label shows 0.
    return compat::Str(r);
}

int32_t DrawViewGrid(int32_t dc, int viewWidth, int viewHeight, int32_t spacing, int32_t mode) {
    return G_DrawGrid(dc, KRect{0, 0, viewWidth, viewHeight}, spacing, mode);
}

void DrawRulerByType(int32_t dc, int32_t mode, int32_t zoom, int32_t origin, const RulerSettings& s) {
    if (s.rulerType == 1)
        DrawRulersType1(dc, mode, zoom, origin, s);
    else
        DrawRulers(dc, mode, zoom, origin, s);
}

void DrawRulers(int32_t dc, int32_t mode, int32_t zoom, int32_t origin, const RulerSettings& s) {
    if (s.printPreviewOpen || zoom <= 0) return;
    const bool inches = s.displayUnit == 0;
    G_SetWidth(dc, 1);
    const Corners c = viewCorners(dc, s);
    fillBands(dc, mode, zoom, c, s);
    const KPoint o = originPoint(origin, s);
    beginRuns(dc, mode, c);
    const int32_t target = inches ? int32_t(std::lround(zoom * 160 * UnitFactor(0)))
                                  : int32_t(std::lround(zoom * 10 * UnitFactor(1)));
    const int32_t step = RulerTickStep(target, s);
    const double perLabel = (inches ? 16.0 : 10.0) * step / kUnitScale * UnitFactor(inches ? 0 : 1);
    // Label k is k labelled steps from the origin.
    drawRuns(dc, zoom, step, c, o, inches,
             [&](double, int k) { return compat::StrToNumber(compat::Format(k * perLabel, u"###.###")); });
    cornerBox(dc, zoom, c, s);
}

void DrawRulersType1(int32_t dc, int32_t mode, int32_t zoom, int32_t origin, const RulerSettings& s) {
    if (s.printPreviewOpen || zoom <= 0) return;
    const bool inches = s.displayUnit == 0;
    G_SetWidth(dc, 1);
    const Corners c = viewCorners(dc, s);
    fillBands(dc, mode, zoom, c, s);
    const KPoint o = originPoint(origin, s);
    beginRuns(dc, mode, c);
    const double U = inches ? 2540000 : 100000;
    double cpx = U / zoom;
    while (cpx > 10) cpx /= 10;
    double L = zoom * cpx;
    double i = (zoom / U) * cpx;
    const double e = double(zoom) * std::abs(s.viewHeight);
    while (e / 175 > L) {
        i *= 10;
        L *= 10;
    }
    i *= 10;
    const double step = inches ? L * 10 / 16 : L;
    const QString mask = inches ? QStringLiteral("###.###") : QStringLiteral("######.###");
    drawRuns(dc, zoom, int32_t(std::lround(step)), c, o, inches,
             [&](double value, int) { return compat::StrToNumber(compat::Format(value + i, mask)); });
    cornerBox(dc, zoom, c, s);
}

}  // namespace oxl::shared
