// Geometry helpers shared by the clean-up, the search and the hit tests.
#include <cmath>
#include <cstdlib>

#include "router/ops.h"

namespace oxl::router {

// Supplies the direction steps, point transforms and segment tests that work on integer design
// coordinates. Directions run from 0 to 7 in steps of 45 degrees, starting at +x and turning
// towards +y, and the two tables hold the unit step of each. DirCode yields the even ones, which
// FromFrame can undo again after ToFrame. ContactTest rests on NormBox and OnSegment, and
// RotatePoint places symbol geometry for the component boxes.
const int32_t kDx[8] = {1, 1, 0, -1, -1, -1, 0, 1};
const int32_t kDy[8] = {0, 1, 1, 1, 0, -1, -1, -1};

// Equal points come out as 4, because the first test compares y only. An oblique pair sets the
// error and gives 9, which must not be used as an index into kDx or kDy.
int32_t DirCode(Pt a, Pt b) {
    if (a.y == b.y) return b.x > a.x ? 0 : 4;
    if (a.x == b.x) return b.y > a.y ? 2 : 6;
    SetError(1, 1800);
    return 9;
}

// For even d the frame has its origin at o and its y axis along d. With o = (10, 10), p = (15, 12)
// and d = 0 the result is (-2, 5), and FromFrame leads back to (15, 12).
Pt ToFrame(Pt p, Pt o, int32_t d) {
    int32_t dx = p.x - o.x, dy = p.y - o.y;
    switch (d) {
        case 0:
            return {-dy, dx};
        case 2:
            return {dx, dy};
        case 4:
            return {dy, -dx};
        case 6:
            return {-dx, -dy};
        case 1:
            return {(dx - dy) / 2, (dx + dy) / 2};
        case 3:
            return {(dx + dy) / 2, (dx - dy) / 2};
        case 5:
            return {(dy - dx) / 2, (-dx - dy) / 2};
        default:
            return {(-dx - dy) / 2, (dy - dx) / 2};
    }
}

Pt FromFrame(Pt f, Pt o, int32_t d) {
    switch (d) {
        case 0:
            return {o.x + f.y, o.y - f.x};
        case 2:
            return {o.x + f.x, o.y + f.y};
        case 4:
            return {o.x - f.y, o.y + f.x};
        // Direction 6 lands here; the odd directions have no inverse of their own.
        default:
            return {o.x - f.x, o.y - f.y};
    }
}

Box NormBox(Pt a, Pt b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

int64_t Manhattan(Pt a, Pt b) {
    return std::llabs(int64_t(a.x) - b.x) + std::llabs(int64_t(a.y) - b.y);
}

// Both ends count as on the segment, and an oblique segment matches no point.
bool OnSegment(Pt p, Pt a, Pt b) {
    Box bx = NormBox(a, b);
    if (a.x == b.x) return p.x == a.x && p.y >= bx.y1 && p.y <= bx.y2;
    if (a.y == b.y) return p.y == a.y && p.x >= bx.x1 && p.x <= bx.x2;
    return false;
}

// Returns how many points it wrote to out: two for the ends of a collinear overlap, one for a
// touch or a crossing. Segments 0 to 10 and 6 to 20 on one horizontal line give x = 6 and x = 10.
// Collinear segments that merely meet end to end, or are identical, give 0.
int32_t ContactTest(Pt a1, Pt a2, Pt b1, Pt b2, Pt out[2]) {
    bool aH = a1.y == a2.y, bH = b1.y == b2.y;
    bool aV = a1.x == a2.x, bV = b1.x == b2.x;
    bool collinear = (aH && bH && a1.y == b1.y) || (aV && bV && a1.x == b1.x);
    if (collinear && !(a1 == a2) && !(b1 == b2)) {
        bool equal = (a1 == b1 && a2 == b2) || (a1 == b2 && a2 == b1);
        if (equal) return 0;
        Box A = NormBox(a1, a2), B = NormBox(b1, b2);
        Pt lo, hi;
        if (aH) {
            int32_t l = std::max(A.x1, B.x1), h = std::min(A.x2, B.x2);
            if (l > h) return 0;
            lo = {l, a1.y};
            hi = {h, a1.y};
        } else {
            int32_t l = std::max(A.y1, B.y1), h = std::min(A.y2, B.y2);
            if (l > h) return 0;
            lo = {a1.x, l};
            hi = {a1.x, h};
        }
        if (lo == hi) {
            // they share only one point: a contact only when it is not an end of both
            bool endA = lo == a1 || lo == a2, endB = lo == b1 || lo == b2;
            if (endA && endB) return 0;
            out[0] = lo;
            return 1;
        }
        out[0] = lo;
        out[1] = hi;
        return 2;
    }
    if (collinear) return 0;
    // an end of B lying on A (the ends of A included)
    if (OnSegment(b1, a1, a2)) {
        out[0] = b1;
        return 1;
    }
    if (OnSegment(b2, a1, a2)) {
        out[0] = b2;
        return 1;
    }
    // perpendicular crossing
    if ((aH && bV) || (aV && bH)) {
        Pt h1 = aH ? a1 : b1, h2 = aH ? a2 : b2, v1 = aH ? b1 : a1, v2 = aH ? b2 : a2;
        Pt c{v1.x, h1.y};
        if (OnSegment(c, h1, h2) && OnSegment(c, v1, v2)) {
            bool endA = c == a1 || c == a2, endB = c == b1 || c == b2;
            if (endA && endB) return 0;
            out[0] = c;
            return 1;
        }
    }
    return 0;
}

// The comparisons are strict, so a point that coincides with p is on neither side.
bool SameSide(Pt p, Pt a, Pt b) {
    if (a.x == p.x && b.x == p.x) return (a.y > p.y && b.y > p.y) || (a.y < p.y && b.y < p.y);
    if (a.y == p.y && b.y == p.y) return (a.x > p.x && b.x > p.x) || (a.x < p.x && b.x < p.x);
    return false;
}

static int32_t SineTable(int32_t deg) {
    // sine of whole degrees 0 ... 90 times 100000, rounded
    return int32_t(std::lround(std::sin(deg * M_PI / 180.0) * 100000.0));
}

// Quarter turns are done exactly by swapping coordinates and only the rest below 90 degrees uses
// the sine table: 120 becomes a quarter turn plus 30, and -90 is first brought to 270.
void RotatePoint(int32_t& x, int32_t& y, int32_t angle, int32_t mirror) {
    int32_t a = ((angle % 360) + 360) % 360;
    if (a != 0) {
        int32_t px = x, py = y;
        if (a >= 90 && a < 180) {
            px = -y;
            py = x;
        } else if (a >= 180 && a < 270) {
            px = -x;
            py = -y;
        } else if (a >= 270) {
            px = y;
            py = -x;
        }
        int32_t b = a % 90;
        if (b != 0) {
            double s = SineTable(b), c = SineTable(90 - b);
            int32_t nx = int32_t(std::trunc(c * px / 100000.0)) + int32_t(std::trunc(-s * py / 100000.0));
            int32_t ny = int32_t(std::trunc(c * py / 100000.0)) + int32_t(std::trunc(s * px / 100000.0));
            px = nx;
            py = ny;
        }
        x = px;
        y = py;
    }
    // Mirroring comes after the turn, and the order matters: (10, 0) at 90 degrees ends at (0,
    // 10), but mirrored first it would end at (0, -10).
    if (mirror) x = -x;
}

}  // namespace oxl::router
