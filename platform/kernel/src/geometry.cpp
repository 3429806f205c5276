// Placement of symbol-local points and the frames of items.
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>

#include "oxlkrn/kernel.h"
#include "platform/kernel/src/state.h"

namespace oxlkrn {

namespace {

int32_t sat(int64_t v) {
    return saturate(v);
}

// The code below relies on a result in 0 ... 359999, thousandths of a degree: a / 45000 must index
// eight entries and a / 90000 four.
int32_t normAngle(int64_t a) {
    return turnAngleOf(a);
}

// The angle is in thousandths of a degree, so 90000 is a quarter turn.
CosSin computeCosSin(int32_t a) {
    const double r = a / 1000.0 * M_PI / 180.0;
    return {std::cos(r), std::sin(r)};
}

std::array<CosSin, 8> eighthTurns() {
    std::array<CosSin, 8> t;
    for (int i = 0; i < 8; ++i) t[size_t(i)] = computeCosSin(i * 45000);
    return t;
}
// Filled by computeCosSin itself, so a lookup gives the same bits as working the angle out again.
const std::array<CosSin, 8> kEighthTurns = eighthTurns();

// cosSinOf with the last angle kept: the points of one component are placed in turn.
CosSin lastCosSinOf(int32_t a) {
    if (a % 45000 == 0) return kEighthTurns[size_t(a / 45000)];
    // No normalised angle is -1, so the first call on each thread always computes.
    thread_local int32_t lastAngle = -1;
    thread_local CosSin last;
    if (a != lastAngle) {
        last = computeCosSin(a);
        lastAngle = a;
    }
    return last;
}

// Counter-clockwise turn; exact for multiples of 90 degrees, the far end of the 32-bit range saturated as any
// other turn is.
KPoint turn(KPoint p, int32_t angle) {
    // Quarter turns only swap and negate coordinates. The negations run in 64 bits and are
    // saturated, because -INT32_MIN does not fit into 32.
    const int32_t a = normAngle(angle);
    switch (a) {
        case 0:
            return p;
        case 90000:
            return {sat(-int64_t{p.y}), p.x};
        case 180000:
            return {sat(-int64_t{p.x}), sat(-int64_t{p.y})};
        case 270000:
            return {p.y, sat(-int64_t{p.x})};
        default:
            break;
    }
    const CosSin t = lastCosSinOf(a);
    // For example (100, 0) turned by 30000 gives 86.6 and 50, rounded to (87, 50).
    return {sat(roundHalfAway(p.x * t.c - p.y * t.s)), sat(roundHalfAway(p.x * t.s + p.y * t.c))};
}

}  // namespace

// The values are the ones worked out on every placement before they were kept, so that placed points stay
// the same to the last unit.
CosSin cosSinOf(int32_t a) {
    return a % 45000 == 0 ? kEighthTurns[size_t(a / 45000)] : computeCosSin(a);
}

namespace {

// Sets how the view's points are placed at the kept component's angle and mirror (Kernel::passTurn).
void findTurn(Kernel& k, int32_t view, const Kernel::FoundComp& f, int32_t angle, int32_t mirror) {
    Kernel::PassTurn& t = k.passTurn[view];
    t.known = true;
    // The angle is kept as the component gives it, not normalised, because placeKeptTurned
    // compares it with the component's own value.
    t.angle = angle, t.mirror = mirror;
    const int32_t a = normAngle(angle);
    t.quarter = a % 90000 == 0;
    if (t.quarter) {
        // Exact: the cosine and sine of a quarter turn are 1, 0 or -1.
        static constexpr int32_t kCos[] = {1, 0, -1, 0};
        // The sine is the cosine a quarter turn earlier, and three steps on is the same as one
        // back: for 90000 the indices are 1 and 0, so cosine 0 and sine 1.
        t.qc = kCos[a / 90000], t.qs = kCos[(a / 90000 + 3) % 4];
        t.mc = mirror ? -1 : 1;
        return;
    }
    // The component's own turn, kept by id (read in the order a pass reads the components), for ids up to
    // about the count of components (a few ids far beyond it keep none).
    std::vector<TurnSlot>& byId = f.circuit->turnsById[view];
    // A negative id becomes a huge number here, so it fails both size tests below and nothing is
    // kept for it.
    const auto id = static_cast<size_t>(f.id);
    // The stored angle is compared too, so a component turned since then misses here and has its
    // entry written anew.
    if (id < byId.size() && byId[id].angle == a) {
        t.turn = byId[id].turn;
        return;
    }
    // Shared by all angles with the same remainder; a different angle simply overwrites the slot,
    // so the angle must match before the turn is used.
    TurnSlot& slot = k.turns[static_cast<size_t>(a) % Kernel::kTurnSlots];
    if (slot.angle == a) {
        t.turn = slot.turn;
    } else {
        t.turn = cosSinOf(a);
        slot = {a, t.turn};
    }
    const Map& comps = view == 1 ? *f.circuit->layComps : *f.circuit->schComps;
    // With 100 components the room is 264, so ids 0 to 263 are kept. The limit stops one very
    // large id from making the vector huge.
    const size_t room = 2 * comps.objs.size() + 64;
    if (id >= room) return;
    if (id >= byId.size()) byId.resize(room);
    byId[id] = {a, t.turn};
}

}  // namespace

// Places a point of the kept component. The turn is kept per view and found again only when angle
// or mirror differs; the position is read from the component on each call, so a move needs no new
// turn.
KPoint placeKeptTurned(Kernel& k, int32_t view, const Kernel::FoundComp& f, KPoint local) {
    const Placement p = compPlacement(*f.comp);
    Kernel::PassTurn& t = k.passTurn[view];
    if (!t.known || t.angle != p.angle || t.mirror != p.mirror) findTurn(k, view, f, p.angle, p.mirror);
    // The turns by whole numbers turn these by a negation of their own (place).
    if ((local.x == INT32_MIN) | (local.y == INT32_MIN)) return place(p, local);
    // Whole numbers only, so nothing is rounded. The mirror factor applies to x after the turn and
    // before the shift, in the order placeTurned uses.
    if (t.quarter) {
        const int64_t x = int64_t{local.x} * t.qc - int64_t{local.y} * t.qs;
        const int64_t y = int64_t{local.x} * t.qs + int64_t{local.y} * t.qc;
        return {sat(x * t.mc + p.x), sat(y + p.y)};
    }
    return placeByTurn(p, t.turn, local);
}

KPoint placeKeptApart(Kernel& k, int32_t view, const Kernel::FoundComp& f, KPoint local) {
    return placeKept(k, view, f, local);
}

// The order is turn, mirror, shift. Local (100, 20) at 90000, mirrored, at (1000, 2000): the turn
// gives (-20, 100), the mirror (20, 100), the shift (1020, 2100).
KPoint placeTurned(int32_t x, int32_t y, int32_t angle, int32_t mirror, KPoint local) {
    KPoint q = turn(local, angle);
    if (mirror) q.x = sat(-int64_t{q.x});
    return {sat(int64_t{q.x} + x), sat(int64_t{q.y} + y)};
}

// Undoes placeTurned in reverse order: (1020, 2100) from the example there goes to (20, 100),
// (-20, 100) and back to (100, 20). Other than at quarter turns both ways round, so a point may
// not return exactly.
KPoint unplace(const Placement& p, KPoint global) {
    KPoint q{sat(int64_t{global.x} - p.x), sat(int64_t{global.y} - p.y)};
    if (p.mirror) q.x = sat(-int64_t{q.x});
    return turn(q, -p.angle);
}

void growRect(KRect& r, bool& any, KPoint p) {
    // The first point sets both corners; merging it with the starting rectangle would pull in a
    // point that belongs to nothing.
    if (!any) {
        r = {p.x, p.y, p.x, p.y};
        any = true;
        return;
    }
    r.x1 = std::min(r.x1, p.x);
    r.y1 = std::min(r.y1, p.y);
    r.x2 = std::max(r.x2, p.x);
    r.y2 = std::max(r.y2, p.y);
}

// All four corners are placed, because after a turn any of them can be the outermost. At slanted
// angles the result is the box around the turned box.
KRect placeRect(const Placement& p, const KRect& r) {
    KRect out;
    bool any = false;
    for (KPoint c : {KPoint{r.x1, r.y1}, KPoint{r.x2, r.y1}, KPoint{r.x1, r.y2}, KPoint{r.x2, r.y2}}) {
        growRect(out, any, place(p, c));
    }
    return out;
}

// Finds the frame in the item's own coordinates, before any placement. On false the caller's frame
// is left untouched.
bool itemFrame(const Item& it, KRect& frame) {
    const ItemRec& r = it.r;
    bool any = false;
    KRect f;
    const KPoint o{r.x, r.y};
    switch (r.kind) {
        case 1:
        case 3:
            growRect(f, any, o);
            // k1 and k2 are offsets from the first point and may be negative; growRect sorts the
            // corners.
            growRect(f, any, {sat(int64_t{r.x} + r.k1), sat(int64_t{r.y} + r.k2)});
            break;
        case 2:
            growRect(f, any, o);
            growRect(f, any, {sat(int64_t{r.x} + r.k1), sat(int64_t{r.y} + r.k2)});
            growRect(f, any, {sat(int64_t{r.x} + r.k3), sat(int64_t{r.y} + r.k4)});
            break;
        case 4:
            growRect(f, any, {sat(int64_t{r.x} - r.k1), sat(int64_t{r.y} - r.k1)});
            growRect(f, any, {sat(int64_t{r.x} + r.k1), sat(int64_t{r.y} + r.k1)});
            break;
        case 5: {
            // End points plus every axis crossing the counter-clockwise sweep passes.
            const int32_t start = normAngle(r.k2);
            int64_t sweep = int64_t{r.k3} - r.k2;
            // The sweep runs counter-clockwise from k2 to k3. From 350000 to 10000 the difference
            // is -340000, so the sweep is 20000; equal angles mean a full circle.
            if (sweep <= 0) sweep += 360000;
            auto at = [&](int64_t a) {
                const double rad = normAngle(a) / 1000.0 * M_PI / 180.0;
                return KPoint{sat(std::llround(r.x + r.k1 * std::cos(rad))),
                              sat(std::llround(r.y + r.k1 * std::sin(rad)))};
            };
            growRect(f, any, at(start));
            growRect(f, any, at(start + sweep));
            // Goes over two turns because a sweep may run past 360000: from 350000 to 370000 it
            // passes the axis at 360000, the rightmost point of the circle.
            for (int64_t axis = 0; axis < 720000; axis += 90000) {
                if (axis > start && axis < start + sweep) growRect(f, any, at(axis));
            }
            break;
        }
        case 6:
        case 8: {
            const int64_t w = int64_t{6} * static_cast<int64_t>(it.text.size()) * r.k1;
            const int64_t h = int64_t{6} * r.k2;
            const Placement p{r.x, r.y, r.angle, 0};
            for (KPoint c :
                 {KPoint{0, 0}, KPoint{static_cast<int32_t>(w), 0}, KPoint{0, static_cast<int32_t>(h)},
                  KPoint{static_cast<int32_t>(w), static_cast<int32_t>(h)}}) {
                growRect(f, any, place(p, c));
            }
            break;
        }
        case 7:
            growRect(f, any, o);
            growRect(f, any, {sat(int64_t{r.x} + r.width), sat(int64_t{r.y} + r.gap)});
            break;
        default:
            // A kind without a frame is reported as such, and frameItems passes over it.
            return false;
    }
    if (!any) return false;
    frame = f;
    return true;
}

}  // namespace oxlkrn

using namespace oxlkrn;

// Sets the placement I_APtoLP and I_LPtoAP work with, so it has to be called before them. Any
// mirror value other than 0 is stored as 1.
int32_t S_SetCompLocation(int32_t x, int32_t y, int32_t angle, int32_t mirror) {
    Kernel& k = K();
    k.compX = x, k.compY = y, k.compAngle = angle, k.compMirror = mirror ? 1 : 0;
    return 1;
}

// Only stored here; the two conversions below use the component's placement and not the pad's.
int32_t S_SetPadLocation(int32_t x, int32_t y, int32_t angle) {
    Kernel& k = K();
    k.padX = x, k.padY = y, k.padAngle = angle;
    return 1;
}

// Converts the point in place from global to component-local coordinates; I_LPtoAP goes the other
// way.
int32_t I_APtoLP(KPoint& p) {
    const Kernel& k = K();
    p = unplace(Placement{k.compX, k.compY, k.compAngle, k.compMirror}, p);
    return 1;
}

int32_t I_LPtoAP(KPoint& p) {
    const Kernel& k = K();
    p = place(Placement{k.compX, k.compY, k.compAngle, k.compMirror}, p);
    return 1;
}

namespace oxlkrn {

// Joins the placed frames of the selected items. With nothing to frame it returns false and leaves
// the caller's rectangle as it was.
bool frameItems(const Array& items, int32_t selector, const Placement& pl, KRect& frame) {
    bool any = false;
    KRect out;
    for (auto& e : items.elems) {
        if (e->kind != Kind::Item) continue;
        // 1 and -1 take every item; any other selector is a mask, and one shared status bit is
        // enough.
        if (selector != 1 && selector != -1 && !(e->status & selector)) continue;
        KRect f;
        if (!itemFrame(static_cast<const Item&>(*e), f)) continue;
        const KRect placed = placeRect(pl, f);
        growRect(out, any, {placed.x1, placed.y1});
        growRect(out, any, {placed.x2, placed.y2});
    }
    if (any) frame = out;
    return any;
}

}  // namespace oxlkrn
