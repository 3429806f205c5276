// Coloured maps, isotherms and the temperature read-out of the last result.
#include <QRgb>
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "oxlkrn/draw.h"
#include "platform/engines/thermal/engine_state.h"
#include "platform/engines/thermal/testing.h"

namespace oxl::thm {

using namespace detail;

namespace {

// Draws the last analysis result into a kernel device context and answers temperature queries at a
// point. Board cells and component footprints are coloured through one chain: the temperature
// gives a band from 0 to 15, the band an entry of the engine's colour table, and that entry a
// colour of this palette. Isotherms are traced through the cell centres instead. These calls read
// the shared engine state and return 0 while it holds no result, so the analysis must have run
// first. The testing hook at the end overwrites the cell temperatures and rescales.
constexpr uint32_t kPalette[16] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080,
                                   0x808000, 0x808080, 0xC0C0C0, 0x0000FF, 0x00FF00, 0x00FFFF,
                                   0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};

// The clamp keeps the rounded value within int32_t, where a larger one would not fit.
int32_t toUnits(double v) {
    return int32_t(std::lround(std::clamp(v, -2.0e9, 2.0e9)));
}

// colourMin and colourGrid are in fiftieths of a degree, hence the factor 50. With colourMin 1000
// and colourGrid 50, 23.5 degrees gives (1175 - 1000) / 50 = 3.5, so band 3. The clamp puts a
// value exactly at the top, which would be band 16, into band 15, and values outside a fixed scale
// into the end bands.
int band(const Result& r, double t) {
    const double b = std::floor((50.0 * t - r.colourMin) / r.colourGrid);
    return int(std::clamp(b, 0.0, 15.0));
}

// The limits are in fiftieths of a degree and both count as inside. Unless window is 1, every
// temperature passes.
bool inWindow(const TemperatureParams& p, double t) {
    return p.window != 1 || (50.0 * t >= p.windowMin && 50.0 * t <= p.windowMax);
}

void setBandColour(KernelDc dc, const Engine& e, int b) {
    // A single-colour view shows the bands as grey levels, the coolest lightest.
    const int32_t mode = G_GetDrawMode(dc);
    if (mode > 0 && (mode & 8) != 0) {
        // Band 0 gives grey 240 and band 15 gives 240 - 210 = 30, so the level stays within a
        // byte.
        const int level = 240 - b * 14;
        G_SetRgbColor(dc, qRgb(level, level, level));
        return;
    }
    // The palette keeps red in the lowest byte and blue in the third, the reverse of qRgb's
    // layout, so the channels are picked out one by one.
    const uint32_t bgr = PaletteColour(e.colourTable[size_t(b)]);
    G_SetRgbColor(dc, qRgb(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF)));
}

// Even-odd test: each edge crossed by the ray from the point towards larger x flips the answer.
// Comparing with > on both ends counts a shared corner once and skips horizontal edges, so the
// division never has a zero divisor. The last point is joined to the first by l starting at n - 1.
bool insideOutline(const std::vector<model::Point>& poly, double x, double y) {
    bool in = false;
    for (size_t k = 0, n = poly.size(), l = n - 1; k < n; l = k++) {
        const auto& p = poly[k];
        const auto& q = poly[l];
        if ((p.y > y) != (q.y > y) && x < p.x + (y - p.y) * (q.x - p.x) / (q.y - p.y)) in = !in;
    }
    return in;
}

// Each row is drawn as runs of neighbouring cells in the same band, one rectangle per run. A run
// ends at an inactive cell, at one outside the window or at a change of band.
void drawBoard(KernelDc dc, const Engine& e) {
    const Result& r = *e.result;
    const model::Grid& g = r.grid;
    const auto& t = r.solution.cell;
    for (int j = 0; j < g.ny; ++j) {
        int i = 0;
        while (i < g.nx) {
            const int32_t k = g.at(i, j);
            if (k < 0 || !inWindow(e.temperatures, t[size_t(k)])) {
                ++i;
                continue;
            }
            const int b = band(r, t[size_t(k)]);
            int end = i + 1;
            while (end < g.nx) {
                const int32_t q = g.at(end, j);
                if (q < 0 || !inWindow(e.temperatures, t[size_t(q)]) || band(r, t[size_t(q)]) != b) break;
                ++end;
            }
            setBandColour(dc, e, b);
            const int32_t x = toUnits(g.x0 + i * g.a), y = toUnits(g.y0 + j * g.a);
            // The size is the difference of two rounded grid lines, not a rounded width, so
            // neighbouring rectangles meet without gap or overlap. With x0 = 0 and a = 2.5, cell 0
            // covers 0 to 3 and cell 1 covers 3 to 5.
            G_Rectangle(dc, x, y, toUnits(g.x0 + end * g.a) - x, toUnits(g.y0 + (j + 1) * g.a) - y, 0);
            i = end;
        }
    }
}

void drawComponents(KernelDc dc, const Engine& e) {
    const Result& r = *e.result;
    for (size_t c = 0; c < r.components.size(); ++c) {
        const double tc = r.solution.caseT[c];
        if (!inWindow(e.temperatures, tc)) continue;
        const auto& q = r.components[c].footprint;
        // The rectangle is recovered from the corner order set with the board shape: corner 0 to 1
        // is the width side, corner 0 to 3 the height side.
        const double e1x = q[1].x - q[0].x, e1y = q[1].y - q[0].y;
        const double e2x = q[3].x - q[0].x, e2y = q[3].y - q[0].y;
        const double w = std::hypot(e1x, e1y);
        const double theta = w > 0 ? std::atan2(e1y, e1x) : 0.0;
        // The height is measured across the turned width side and keeps its sign. A mirrored part
        // at angle 0 has its width side pointing left, so theta is 180 degrees and h comes out
        // negative.
        const double h = -std::sin(theta) * e2x + std::cos(theta) * e2y;
        // Thousandths of a degree, brought into 0 to 359999: -90 degrees gives -90000 and then
        // 270000.
        int32_t angle = int32_t(std::lround(theta * 180.0 / M_PI * 1000.0)) % 360000;
        if (angle < 0) angle += 360000;
        setBandColour(dc, e, band(r, tc));
        G_Rectangle(dc, toUnits(q[0].x), toUnits(q[0].y), toUnits(w), toUnits(h), angle);
    }
}

}  // namespace

uint32_t PaletteColour(int32_t number) {
    return kPalette[std::clamp(number, 0, 15)];
}

int32_t THM_A_DisplayBoard(KernelDc dc) {
    const Engine& e = engine();
    if (!e.result) return 0;
    drawBoard(dc, e);
    return 1;
}

int32_t THM_A_DisplayComponents(KernelDc dc) {
    const Engine& e = engine();
    if (!e.result) return 0;
    drawComponents(dc, e);
    return 1;
}

int32_t THM_A_DisplayBoardComponents(KernelDc dc) {
    const Engine& e = engine();
    if (!e.result) return 0;
    // The board goes first, so that the components lie on top of it.
    drawBoard(dc, e);
    drawComponents(dc, e);
    return 1;
}

// Marching squares over the cell centres: for each level, every square of four neighbouring
// centres adds up to two segments, which are then joined into polylines. Returns 0 without a
// result or with a density below 1, which also keeps step above zero.
int32_t THM_A_DisplayIsotherms(KernelDc dc) {
    const Engine& e = engine();
    if (!e.result || e.itDensity < 1) return 0;
    const Result& r = *e.result;
    const model::Grid& g = r.grid;
    const auto& t = r.solution.cell;
    // itDensity is in fiftieths of a degree: 250 gives a line every 5 degrees. With a board from
    // 21 to 40 degrees, k starts at 5 and the levels are 25, 30 and 35.
    const double step = e.itDensity / 50.0;
    const double lo = r.solution.boardLow, hi = r.solution.boardHigh;
    struct Crossing {
        double x, y;
    };
    // Levels k * step strictly between the lowest and highest board temperature, k counted exactly.
    for (int64_t k = int64_t(std::floor(lo / step)) + 1; double(k) * step < hi; ++k) {
        const double level = double(k) * step;
        if (level <= lo) continue;
        if (!inWindow(e.temperatures, level)) continue;
        // Crossing points keyed by the grid edge between two cell centres: 2 * cell + 0 (to the right) or 1
        // (up).
        std::unordered_map<int64_t, Crossing> points;
        std::unordered_map<int64_t, std::vector<int64_t>> links;
        auto crossing = [&](int i0, int j0, int i1, int j1) -> int64_t {
            // Two squares that share an edge compute the same key, and that is how their segments
            // join up. With nx = 10, the edge from cell (3, 2) to the right has key 46 and the
            // edge up from it 47.
            const int64_t key = 2 * (int64_t(j0) * g.nx + i0) + (j1 > j0 ? 1 : 0);
            if (!points.count(key)) {
                const double va = t[size_t(g.at(i0, j0))], vb = t[size_t(g.at(i1, j1))];
                // Called only for edges with one end at or above the level and the other below it,
                // so vb - va is not zero and f lies between 0 and 1.
                const double f = (level - va) / (vb - va);
                const model::Point a = g.centre(i0, j0), b = g.centre(i1, j1);
                points[key] = {a.x + f * (b.x - a.x), a.y + f * (b.y - a.y)};
            }
            return key;
        };
        auto segment = [&](int64_t p, int64_t q) {
            links[p].push_back(q);
            links[q].push_back(p);
        };
        for (int j = 0; j + 1 < g.ny; ++j)
            for (int i = 0; i + 1 < g.nx; ++i) {
                // Corners run round the square from the lower left: 0 (i, j), 1 to its right, 2
                // diagonally opposite, 3 above corner 0. The bits of code and the edge numbers
                // depend on this order.
                const int32_t k0 = g.at(i, j), k1 = g.at(i + 1, j), k2 = g.at(i + 1, j + 1),
                              k3 = g.at(i, j + 1);
                // A square touching an inactive cell is left out, so lines end at the outermost
                // complete squares.
                if (k0 < 0 || k1 < 0 || k2 < 0 || k3 < 0) continue;
                const double v[4] = {t[size_t(k0)], t[size_t(k1)], t[size_t(k2)], t[size_t(k3)]};
                int code = 0;
                for (int c = 0; c < 4; ++c)
                    if (v[c] >= level) code |= 1 << c;
                if (code == 0 || code == 15) continue;
                // Edges: 0 bottom, 1 right, 2 top, 3 left.
                auto edge = [&](int n) {
                    switch (n) {
                        case 0:
                            return crossing(i, j, i + 1, j);
                        case 1:
                            return crossing(i + 1, j, i + 1, j + 1);
                        case 2:
                            return crossing(i, j + 1, i + 1, j + 1);
                        default:
                            return crossing(i, j, i, j + 1);
                    }
                };
                // Two opposite corners are above the level, so all four edges are crossed and the
                // pairing is ambiguous. The mean of the corners decides. For code 5 with the mean
                // above, corners 0 and 2 are connected, and the lines cut off corner 1 (edges 0
                // and 1) and corner 3 (edges 2 and 3). Code 10 with the mean below pairs the edges
                // the same way.
                if (code == 5 || code == 10) {
                    const bool centreAbove = (v[0] + v[1] + v[2] + v[3]) / 4 >= level;
                    if ((code == 5) == centreAbove) {
                        segment(edge(0), edge(1));
                        segment(edge(2), edge(3));
                    } else {
                        segment(edge(3), edge(0));
                        segment(edge(1), edge(2));
                    }
                    continue;
                }
                int found[2], n = 0;
                // The two corners of each edge. With code 1 only corner 0 is above, so edges 0 and
                // 3 differ and one segment joins them.
                const int ends[4][2] = {{0, 1}, {1, 2}, {3, 2}, {0, 3}};
                for (int ed = 0; ed < 4 && n < 2; ++ed)
                    if (bool(code & (1 << ends[ed][0])) != bool(code & (1 << ends[ed][1]))) found[n++] = ed;
                if (n == 2) segment(edge(found[0]), edge(found[1]));
            }
        // Join the segments into polylines: open ends (at the board border) first, then the closed loops.
        // Each crossing point has one link (an open end at the board's border) or two (inside).
        std::unordered_map<int64_t, bool> done;
        // Walks from link to link, marking points as drawn, until no undrawn neighbour is left. It
        // looks up only keys that links already holds, so the loops below can call it while
        // iterating over links.
        auto trace = [&](int64_t start) {
            int64_t prev = -1, cur = start;
            const Crossing& p0 = points[start];
            G_MoveTo(dc, toUnits(p0.x), toUnits(p0.y));
            done[start] = true;
            for (;;) {
                int64_t go = -1;
                for (int64_t cand : links[cur])
                    if (cand != prev && !done[cand]) {
                        go = cand;
                        break;
                    }
                if (go < 0) {
                    // Close a loop back to its start.
                    for (int64_t cand : links[cur])
                        if (cand == start && prev != start) {
                            const Crossing& p = points[start];
                            G_LineTo(dc, toUnits(p.x), toUnits(p.y));
                            break;
                        }
                    break;
                }
                done[go] = true;
                const Crossing& p = points[go];
                G_LineTo(dc, toUnits(p.x), toUnits(p.y));
                prev = cur;
                cur = go;
            }
        };
        // Starting an open line in its middle would split it in two. Tracing from one end marks
        // the other end as done, so the line is not drawn again from there.
        for (const auto& [key, l] : links)
            if (l.size() == 1 && !done[key]) trace(key);
        for (const auto& [key, l] : links)
            if (!done[key]) trace(key);
    }
    return 1;
}

// Returns 1 over a component, with its id and the case and junction temperatures, 2 over bare
// board with only t set, and 0 elsewhere. The component test comes first, so a part that overhangs
// the outline still answers.
int32_t THM_A_TemperatureGet(int32_t x, int32_t y, int32_t& component, double& t, double& tJunction) {
    const Engine& e = engine();
    component = 0;
    t = tJunction = 0;
    if (!e.result) return 0;
    const Result& r = *e.result;
    const int32_t c = r.index.find(x, y);
    if (c >= 0) {
        component = r.components[size_t(c)].id;
        t = r.solution.caseT[size_t(c)];
        tJunction = r.solution.junctionT[size_t(c)];
        return 1;
    }
    if (!insideOutline(r.outline, x, y)) return 0;
    const model::Grid& g = r.grid;
    const auto& cell = r.solution.cell;
    // Values belong to cell centres, hence the half-cell shift. With x0 = 0, a = 10 and x = 27, fx
    // is 2.2: the point lies 0.2 of the way from the centre at 25 to the one at 35.
    const double fx = (x - g.x0) / g.a - 0.5, fy = (y - g.y0) / g.a - 0.5;
    const int i = int(std::floor(fx)), j = int(std::floor(fy));
    // Near the border these indices can leave the grid, so the test below relies on at() answering
    // with a negative number there.
    const int32_t k[4] = {g.at(i, j), g.at(i + 1, j), g.at(i, j + 1), g.at(i + 1, j + 1)};
    if (k[0] >= 0 && k[1] >= 0 && k[2] >= 0 && k[3] >= 0) {
        const double u = fx - i, v = fy - j;
        t = (1 - u) * (1 - v) * cell[size_t(k[0])] + u * (1 - v) * cell[size_t(k[1])] +
            (1 - u) * v * cell[size_t(k[2])] + u * v * cell[size_t(k[3])];
        return 2;
    }
    // At the border: the value of the cell holding the point, else of the nearest active cell about it.
    const int ci = int(std::floor((x - g.x0) / g.a)), cj = int(std::floor((y - g.y0) / g.a));
    // Negative means that no active cell has been found yet. The nearest centre among the nine
    // wins, which is the point's own cell when that is active.
    double best = -1;
    for (int dj = -1; dj <= 1; ++dj)
        for (int di = -1; di <= 1; ++di) {
            const int32_t q = g.at(ci + di, cj + dj);
            if (q < 0) continue;
            const model::Point p = g.centre(ci + di, cj + dj);
            const double d = std::hypot(p.x - x, p.y - y);
            if (best < 0 || d < best) best = d, t = cell[size_t(q)];
        }
    if (best < 0) return 0;
    return 2;
}

}  // namespace oxl::thm

namespace oxl::thm::testing {

// Replaces the temperature of each active cell by f at its centre and leaves the component
// temperatures as they were. Returns false without a result.
bool OverrideField(const std::function<double(double x, double y)>& f) {
    detail::Engine& e = detail::engine();
    if (!e.result) return false;
    model::Solution& s = e.result->solution;
    const model::Grid& g = e.result->grid;
    for (int32_t k = 0; k < g.active(); ++k) {
        // cellAt gives the position of active cell k counted row by row, so the remainder by nx is
        // the column and the quotient the row.
        const int pos = g.cellAt[size_t(k)];
        const model::Point p = g.centre(pos % g.nx, pos / g.nx);
        s.cell[size_t(k)] = f(p.x, p.y);
    }
    const auto [lo, hi] = std::minmax_element(s.cell.begin(), s.cell.end());
    s.boardLow = s.low = *lo;
    s.boardHigh = s.high = *hi;
    // The board range covers cells only, while the overall range also takes in the component
    // cases. updateScale() reads the overall range and therefore comes last.
    for (double tc : s.caseT) s.low = std::min(s.low, tc), s.high = std::max(s.high, tc);
    e.updateScale();
    return true;
}

}  // namespace oxl::thm::testing
