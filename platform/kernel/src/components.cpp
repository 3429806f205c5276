// Schematic and layout components.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

#include "oxlkrn/component_reads.h"
#include "oxlkrn/kernel.h"
#include "platform/kernel/src/state.h"

namespace oxlkrn {

// The component not kept by foundComp: found and kept in its place. Out of line: a pass reads the kept one.
[[gnu::noinline]] Obj* findComp(Circuit& c, int32_t view, int32_t id, Symbol*& sym) {
    // On a miss the function returns before `sym` is set and before the kept slot is touched, so a
    // caller must test the result before it uses `sym`, and whatever the slot held stays in place.
    Kernel& k = K();
    // There is one slot for each view, so finding another component in the same view replaces the
    // one kept there. A reference from an earlier find then shows the new component.
    Kernel::FoundComp& f = k.foundComp[view];
    // A component map holds no nodes: its id store is read as it is.
    const std::unique_ptr<Obj>* slot = (view == 0 ? c.schComps : c.layComps)->objs.get(id);
    auto* comp = slot ? static_cast<PlacedComp*>(slot->get()) : nullptr;
    if (!comp) return nullptr;
    const int32_t symbolId =
        view == 0 ? static_cast<SchComp*>(comp)->symbolId : static_cast<LayComp*>(comp)->packageId;
    // The components of a pass mostly share a few symbols: the one kept holds while the shape does.
    sym = f.shape == k.shape && f.symbolId == symbolId ? f.symbol : symbol(symbolId);
    // The second stamp carries the current shape only when `c` is the current circuit the kernel
    // keeps. For a component of another circuit it is 0, which keeps the two cases apart in the
    // record.
    const uint64_t current = keptCurCircuit(k) == &c ? k.shape : 0;
    // The record is replaced as a whole, and only after `sym` has been worked out, because that
    // step still reads the old record's symbol and shape.
    f = Kernel::FoundComp{k.shape, current, &c, comp, sym, id, symbolId};
    return comp;
}

// The differences are taken in double, so far apart coordinates cannot wrap as an integer
// subtraction could. The result is rounded to the nearest unit: offsets of 3 and 4 give 5, offsets
// of 1 and 1 give 1.
int64_t pointDistance(KPoint a, KPoint b) {
    const double dx = double(a.x) - b.x, dy = double(a.y) - b.y;
    return static_cast<int64_t>(std::llround(std::sqrt(dx * dx + dy * dy)));
}

int64_t rectDistance(KPoint p, const KRect& r) {
    const double dx = p.x < r.x1 ? double(r.x1) - p.x : (p.x > r.x2 ? double(p.x) - r.x2 : 0);
    const double dy = p.y < r.y1 ? double(r.y1) - p.y : (p.y > r.y2 ? double(p.y) - r.y2 : 0);
    return static_cast<int64_t>(std::llround(std::sqrt(dx * dx + dy * dy)));
}

namespace {

// findComp of the current circuit c, for a component of the indexed run whose symbol is the one kept: with no
// call; any other through findComp. The kept component, nullptr when there is none of id.
inline const Kernel::FoundComp* findCurComp(Kernel& k, Circuit& c, int32_t view, int32_t id) {
    // This is the same slot that findComp writes for the view, which is why the fallback at the
    // end can return its address once findComp has succeeded.
    Kernel::FoundComp& f = k.foundComp[view];
    const std::unique_ptr<Obj>* slot = (view == 0 ? c.schComps : c.layComps)->objs.indexed(id);
    if (auto* comp = slot ? static_cast<PlacedComp*>(slot->get()) : nullptr) {
        const int32_t symbolId =
            view == 0 ? static_cast<SchComp*>(comp)->symbolId : static_cast<LayComp*>(comp)->packageId;
        // The kept symbol may be reused only while the shape is unchanged and the component names
        // the same symbol. If either differs, the symbol has to be looked up again through
        // findComp.
        if (f.shape == k.shape && f.symbolId == symbolId) {
            // Both stamps are the current shape here because the caller passes the current
            // circuit. findComp would store the same for it.
            f = Kernel::FoundComp{k.shape, k.shape, &c, comp, f.symbol, id, symbolId};
            return &f;
        }
    }
    Symbol* sym;
    return findComp(c, view, id, sym) ? &f : nullptr;
}

// The component of a pass's entry read: the one the kernel kept, or found in the current circuit and kept for
// the reads of its other pins. `full` is set when the kernel keeps no current circuit (the caller reads the
// full way); nullptr otherwise means there is no component of id.
inline const Kernel::FoundComp* passComp(Kernel* k, int32_t view, int32_t id, bool& full) {
    // The tries run from cheapest to dearest: the component read last, then a look-up in the kept
    // current circuit. A null kernel passes through both tests and ends with `full` set.
    if (const Kernel::FoundComp* f = k ? keptCurComp(*k, view, id) : nullptr) return f;
    Circuit* c = k ? keptCurCircuit(*k) : nullptr;
    full = !c;
    return c ? findCurComp(*k, *c, view, id) : nullptr;
}

SchComp* sch(int32_t id) {
    return circuitObj<SchComp>(&Circuit::schComps, id);
}
LayComp* lay(int32_t id) {
    return circuitObj<LayComp>(&Circuit::layComps, id);
}

// The parameter is 64 bits wide so that a caller can add two 32-bit angles and have the sum
// brought into range here, with no overflow on the way.
int32_t normAngle(int64_t a) {
    return turnAngleOf(a);
}

// Frames the placed connection points of the symbol's entries. The result is built in a local
// rectangle, so `frame` is left as it was when the symbol has no entries and the function returns
// false.
bool frameEntries(const Symbol& s, const Placement& pl, KRect& frame) {
    bool any = false;
    KRect out;
    for (auto& e : s.entries->elems) {
        auto& en = static_cast<const Entry&>(*e);
        growRect(out, any, place(pl, {en.x, en.y}));
    }
    if (any) frame = out;
    return any;
}

// Pads framed by their padstack shapes (all layers), or by their points when the padstack has none.
bool framePads(const Symbol& s, const Placement& pl, KRect& frame) {
    bool any = false;
    KRect out;
    for (auto& e : s.entries->elems) {
        auto& en = static_cast<const Entry&>(*e);
        bool shaped = false;
        if (s.padStacks) {
            if (auto* ps = static_cast<PadStack*>(mapFind(*s.padStacks, en.padStack))) {
                KRect f;
                // The shapes are framed first in the symbol's coordinates, using the entry's own
                // position and rotation. Only then does placeRect carry that rectangle to where
                // the component stands. Swapping the two steps would turn the pad about the wrong
                // point.
                if (frameItems(*ps->items, -1, Placement{en.x, en.y, en.rotation, 0}, f)) {
                    const KRect placed = placeRect(pl, f);
                    // Two opposite corners are enough to take in the whole rectangle, as its sides
                    // run along the axes.
                    growRect(out, any, {placed.x1, placed.y1});
                    growRect(out, any, {placed.x2, placed.y2});
                    shaped = true;
                }
            }
        }
        // A symbol without padstacks, a padstack id that is not found and a padstack with nothing
        // to frame all end here, so every entry still adds at least its point to the frame.
        if (!shaped) growRect(out, any, place(pl, {en.x, en.y}));
    }
    if (any) frame = out;
    return any;
}

// Steps through the objects of a map whose `field` equals `value`, one for each call. The search
// resumes after `pos`, which is moved to the match. With ids 3, 7 and 9, of which 7 and 9 match, a
// start at 3 gives 7, then 9, then 0. A call that finds nothing leaves `pos` alone.
template <class T>
int32_t searchBy(Owned<Map> Circuit::*which, int32_t& pos, int32_t T::*field, int32_t value) {
    Circuit* c = curCircuit();
    if (!c) return 0;
    Map& m = *(c->*which);
    for (Obj* o = mapNext(m, pos); o; o = mapNext(m, o->id)) {
        if (static_cast<T&>(*o).*field == value) {
            pos = o->id;
            return pos;
        }
    }
    return 0;
}

// Finds the text nearest to `pick` within `distance` and returns its 1-based index, or 0 when none
// beats `best`. The caller carries `best` from one component to the next, with -1 for nothing
// found so far, so a later component wins only when it is strictly nearer.
int32_t coverText(const Array& texts, const Placement& pl, KPoint pick, int32_t distance, int64_t& best) {
    int32_t hit = 0;
    for (size_t i = 0; i < texts.elems.size(); ++i) {
        KRect f;
        // A text that yields no frame cannot be picked, but it still takes up its index, so the
        // numbers returned agree with those C_CompText takes.
        if (!itemFrame(static_cast<const Item&>(*texts.elems[i]), f)) continue;
        const int64_t d = rectDistance(pick, placeRect(pl, f));
        if (d <= distance && (best < 0 || d < best)) {
            best = d;
            hit = static_cast<int32_t>(i) + 1;
        }
    }
    return hit;
}

}  // namespace
}  // namespace oxlkrn

using namespace oxlkrn;

// ---- schematic components ----

int32_t C_Component(int32_t id) {
    return handleOf(sch(id));
}

// Both checks come before anything is allocated or inserted, so a refused call leaves the circuit
// unchanged. The new component belongs to the page that is current now, and the map takes
// ownership of it.
int32_t C_CreateComponent(int32_t id, const char* name, int32_t status, int32_t partId, int32_t symbolId,
                          int32_t value, int32_t x, int32_t y, int32_t angle) {
    Circuit* c = curCircuit();
    Page* p = curPageOf(c);
    if (!p) return fail("no current page");
    if (!inArea(x, y)) return fail("position outside the drawing area");
    auto sc = std::make_unique<SchComp>();
    sc->name = cutNameView(name);
    sc->status = status;
    sc->partId = partId, sc->symbolId = symbolId, sc->value = value;
    sc->x = x, sc->y = y, sc->angle = angle;
    sc->pageId = p->id;
    return mapInsert(*c->schComps, std::move(sc), id);
}

int32_t C_ReadComponent(int32_t id, KComponentRecord& rec) {
    SchComp* s = sch(id);
    if (!s) return fail("no such component");
    rec = KComponentRecord{s->status,       s->name.c_str(), s->x,      s->y,       s->symbolId, s->partId,
                           s->layoutCompId, s->gate,         s->pageId, s->further, s->angle,    s->value};
    return 1;
}

namespace {

// The placed entry's record; each field written once.
inline void fillSchEntry(const Entry& e, KPoint at, KPoint text, KEntryRecord& rec) {
    // Only kind 1 carries text, and it reports rotation and padstack as 0. Any other kind reports
    // those two and has null text and name pointers, so a caller must look at the kind before it
    // follows the pointers.
    if (e.ekind != 1) {
        rec =
            KEntryRecord{e.ekind, e.status, at.x, at.y, nullptr, 0, 0, 0, 0, nullptr, e.rotation, e.padStack};
        return;
    }
    rec = KEntryRecord{1,      e.status, at.x,        at.y,        e.attrText.c_str(),
                       text.x, text.y,   e.attrAngle, e.attrValue, e.simName.c_str(),
                       0,      0};
}

// C_ReadEntry the full way: the component found (and kept), placed at any angle.
[[gnu::noinline]] int32_t readSchEntry(int32_t id, int32_t entry, KEntryRecord& rec) {
    const Kernel& k = K();
    Circuit* c = curCircuit(k);
    Symbol* sym;
    const auto* s = c ? static_cast<const SchComp*>(foundComp(k, *c, 0, id, sym)) : nullptr;
    // The order matters: `sym` has a value only when the component was found.
    const Entry* e = s ? symbolEntry(sym, entry) : nullptr;
    if (!e) return 0;
    const Placement pl = schPlacement(*s);
    const KPoint at = place(pl, {e->x, e->y});
    // The text offset is added in the symbol's coordinates before placing, so the text turns and
    // mirrors with its component. Adding it to the placed pin would leave it unturned.
    const KPoint text = e->ekind == 1 ? place(pl, {e->x + e->attrX, e->y + e->attrY}) : KPoint{};
    fillSchEntry(*e, at, text, rec);
    return 1;
}

}  // namespace

int32_t C_ReadEntry(int32_t id, int32_t entry, KEntryRecord& rec) {
    // A pass reads every pin here, each of the component it read last, nearly always placed by a quarter
    // turn: read with what the kernel keeps, at most finding the component; every other read goes the full
    // way.
    bool full = false;
    Kernel* k = madeKernel();
    const Kernel::FoundComp* f = passComp(k, 0, id, full);
    // This test must come before the one on `f`. Both a full read and a missing component give a
    // null `f`, and the kernel pointer, which may be null, is dereferenced only past this point.
    if (full) return readSchEntry(id, entry, rec);
    if (!f) return 0;
    const Entry* e = symbolEntry(f->symbol, entry);
    if (!e) return 0;
    // Any other turn or a mirror by the kept component's turn; a text with no offset of its own stands where
    // its pin does.
    const KPoint at = placePin(*k, 0, *f, {e->x, e->y});
    KPoint text{};
    if (e->ekind == 1)
        text = (e->attrX | e->attrY) == 0 ? at : placeKept(*k, 0, *f, {e->x + e->attrX, e->y + e->attrY});
    fillSchEntry(*e, at, text, rec);
    return 1;
}

int32_t C_CompTextArray(int32_t id) {
    SchComp* s = sch(id);
    return s ? handleOf(s->texts.get(*s)) : 0;
}

// The index is 1-based. A component without a text array answers like one without that text, with
// 0.
int32_t C_CompText(int32_t id, int32_t index) {
    SchComp* s = sch(id);
    Array* texts = s ? s->texts.peek() : nullptr;
    return texts ? handleOf(arrayAt(*texts, index)) : 0;
}

namespace {
// The component's text at index (1-based) of its text array, nullptr when there is none.
Item* schText(int32_t id, int32_t index) {
    SchComp* s = sch(id);
    Array* texts = s ? s->texts.peek() : nullptr;
    return texts ? itemAt(arrayAt(*texts, index)) : nullptr;
}
}  // namespace

int32_t C_ReadCompText(int32_t id, int32_t index, KItemRecord& rec) {
    Item* it = schText(id, index);
    return it ? readItem(*it, rec) : 0;
}

int32_t C_ChangeCompTextAttr(int32_t id, int32_t index, int32_t attribute, int32_t style1, int32_t style2,
                             int32_t width) {
    Item* it = schText(id, index);
    if (!it) return 0;
    changeItemAttr(*it, attribute, style1, style2, width);
    return 1;
}

// A result of 0 stands both for a component with no texts and for no such component. C_Component
// tells them apart.
int32_t C_CompTextCount(int32_t id) {
    SchComp* s = sch(id);
    Array* texts = s ? s->texts.peek() : nullptr;
    return texts ? static_cast<int32_t>(texts->elems.size()) : 0;
}

int32_t C_FindCompFile(int32_t id, const char* name) {
    SchComp* s = sch(id);
    Map* files = s ? fileMapOf(s, false) : nullptr;
    return files ? OM_FindName(handleOf(files), name) : 0;
}

namespace {
// A named file of an object's file map read from its start into buffer, as C_ReadCompFile tells; -1 when
// there is no map or no file of the name in it.
int32_t readOwnFile(Map* files, const char* name, void* buffer, int32_t capacity) {
    // The map is tested before the name is measured. The callers pass a null map when the name is
    // null, so strlen is not reached with a null pointer.
    if (!files) return -1;
    const size_t size = std::strlen(name);
    if (size == 0 || size > static_cast<size_t>(kMaxName)) return -1;  // stored names are never longer
    const std::string_view n(name, size);
    // The first object of the name in id order, as OM_FindName finds it. An object holds a few files: they
    // are compared in turn rather than through the map's name index.
    Obj* o = nullptr;
    // Up to 8 files are compared one by one and the loop stops at the first match. From 9 on the
    // name index is asked, and its first id is taken only when it has found something.
    if (files->objs.size() <= 8) {
        for (auto&& [fileId, f] : files->objs)
            if (f->name == n) {
                o = f.get();
                break;
            }
    } else if (const NameIds ids = namedIds(*files, n)) {
        o = mapFind(*files, *ids.begin());
    }
    // The kind is checked before the cast, because the map look-up goes by name alone. Only the
    // first object of the name is considered.
    if (!o || o->kind != Kind::File) return -1;
    // The full length is returned even when less was copied: a file of 100 bytes read with a
    // capacity of 40 copies 40 and returns 100. A null buffer or a capacity of 0 therefore just
    // asks for the size. An empty file gives 0, a missing one -1.
    const std::vector<uint8_t>& data = static_cast<File*>(o)->data;
    const int32_t length = static_cast<int32_t>(data.size());
    if (buffer && capacity > 0 && length > 0)
        std::memcpy(buffer, data.data(), static_cast<size_t>(std::min(length, capacity)));
    return length;
}
}  // namespace

int32_t C_ReadCompFile(int32_t id, const char* name, void* buffer, int32_t capacity) {
    SchComp* s = sch(id);
    return readOwnFile(s && name ? fileMapOf(s, false) : nullptr, name, buffer, capacity);
}

int32_t N_ReadNetFile(int32_t id, const char* name, void* buffer, int32_t capacity) {
    Net* n = circuitObj<Net>(&Circuit::nets, id);
    return readOwnFile(n && name ? fileMapOf(n, false) : nullptr, name, buffer, capacity);
}

// Only the schematic side of the link is written here. The layout component's own list is changed
// separately, through L_ChangeSchCompId, L_AddSchCompId and L_DeleteSchCompId, so a caller has to
// keep both sides in step.
int32_t C_ChangeCompPackInfo(int32_t id, int32_t layoutCompId, int32_t gate) {
    SchComp* s = sch(id);
    if (!s) return fail("no such component");
    s->layoutCompId = layoutCompId, s->gate = gate;
    return 1;
}

// The mirror has no field of its own: it is kept in the status under the mask 2. Any nonzero
// `mirror` counts as set.
int32_t C_ChangeCompDispAttr(int32_t id, int32_t angle, int32_t mirror) {
    SchComp* s = sch(id);
    if (!s) return fail("no such component");
    s->angle = angle;
    s->status = applyMask(s->status, mirror ? 2 : 0, 2);
    return 1;
}

int32_t C_ChangeCompDevice(int32_t id, int32_t partId) {
    SchComp* s = sch(id);
    if (!s) return fail("no such component");
    s->partId = partId;
    return 1;
}

int32_t C_SearchSymbol(int32_t& pos, int32_t symbolId) {
    return searchBy<SchComp>(&Circuit::schComps, pos, &SchComp::symbolId, symbolId);
}

int32_t C_SearchDevice(int32_t& pos, int32_t partId) {
    return searchBy<SchComp>(&Circuit::schComps, pos, &SchComp::partId, partId);
}

// Picks the nearest pin or body on the current page. `entry` becomes the 1-based pin, or 0 when
// the body was nearer. A point inside the body's frame is at distance 0 from it, so with a pin 3
// units away the body wins. At equal distance the pin wins within a component, since pins are
// tested first and a later candidate must be strictly nearer.
int32_t C_CoverComponent(int32_t x, int32_t y, int32_t distance, int32_t& entry, int32_t, int32_t, int32_t) {
    Circuit* c = curCircuit();
    entry = 0;
    if (!c || !c->curPage) return 0;
    const KPoint pick{x, y};
    int64_t best = -1;
    int32_t hit = 0, hitEntry = 0;
    for (auto&& [id, o] : c->schComps->objs) {
        auto& s = static_cast<SchComp&>(*o);
        if (s.pageId != c->curPage) continue;
        Symbol* sym = symbol(s.symbolId);
        if (!sym) continue;
        const Placement pl = schPlacement(s);
        for (size_t i = 0; i < sym->entries->elems.size(); ++i) {
            auto& e = static_cast<const Entry&>(*sym->entries->elems[i]);
            const int64_t d = pointDistance(pick, place(pl, {e.x, e.y}));
            if (d <= distance && (best < 0 || d < best))
                best = d, hit = id, hitEntry = static_cast<int32_t>(i) + 1;
        }
        KRect f;
        if (frameItems(*sym->items, -1, pl, f)) {
            const int64_t d = rectDistance(pick, f);
            if (d <= distance && (best < 0 || d < best)) best = d, hit = id, hitEntry = 0;
        }
    }
    // The cover distance is stored only on a hit, so DB_GetCoverDistance keeps answering for the
    // last successful pick. The narrowing loses nothing, because `best` is no larger than the
    // 32-bit `distance`.
    if (!hit) return 0;
    entry = hitEntry;
    K().coverDistance = static_cast<int32_t>(best);
    return hit;
}

// A `component` of -1 searches every component of the current page. Any other value searches that
// one alone, whichever page it is on.
int32_t C_CoverCompText(int32_t component, int32_t x, int32_t y, int32_t distance, int32_t& componentOut,
                        int32_t, int32_t, int32_t) {
    Circuit* c = curCircuit();
    componentOut = 0;
    if (!c) return 0;
    int64_t best = -1;
    int32_t hit = 0;
    for (auto&& [id, o] : c->schComps->objs) {
        if (component != -1 && id != component) continue;
        auto& s = static_cast<SchComp&>(*o);
        if (component == -1 && s.pageId != c->curPage) continue;
        const int64_t before = best;
        const Array* texts = s.texts.peek();
        const int32_t index = texts ? coverText(*texts, schPlacement(s), {x, y}, distance, best) : 0;
        // coverText gives an index only when it has lowered `best`, so `hit` and `componentOut`
        // change together and the index is always one of that component's texts.
        if (index && best != before) hit = index, componentOut = id;
    }
    if (hit) K().coverDistance = static_cast<int32_t>(best);
    return hit;
}

// `frame` is reset before the outcome is known, so a caller that gets 0 finds a default rectangle
// rather than its old contents. A non-null `sym` implies that `s` was found, which makes the
// dereference valid.
int32_t C_FrameCompEntries(int32_t id, KRect& frame) {
    SchComp* s = sch(id);
    Symbol* sym = s ? symbol(s->symbolId) : nullptr;
    frame = KRect{};
    return sym && frameEntries(*sym, schPlacement(*s), frame) ? 1 : 0;
}

int32_t C_FrameCompItems(int32_t id, KRect& frame) {
    SchComp* s = sch(id);
    Symbol* sym = s ? symbol(s->symbolId) : nullptr;
    frame = KRect{};
    return sym && frameItems(*sym->items, -1, schPlacement(*s), frame) ? 1 : 0;
}

// The texts belong to the component and not to its symbol, so this frame needs no symbol look-up.
// The component's placement still applies to them.
int32_t C_FrameCompTexts(int32_t id, KRect& frame) {
    SchComp* s = sch(id);
    frame = KRect{};
    return s && s->texts.peek() && frameItems(*s->texts.peek(), -1, schPlacement(*s), frame) ? 1 : 0;
}

// ---- layout components ----

int32_t L_Component(int32_t id) {
    return handleOf(lay(id));
}

// Unlike a schematic component, this one needs only a current circuit: it is not tied to a page.
int32_t L_CreateComponent(int32_t id, const char* name, int32_t status, int32_t partId, int32_t packageId,
                          int32_t value, int32_t x, int32_t y, int32_t angle) {
    Circuit* c = curCircuit();
    if (!c) return fail("no current circuit");
    if (!inArea(x, y)) return fail("position outside the drawing area");
    auto lc = std::make_unique<LayComp>();
    lc->name = cutNameView(name);
    lc->status = status;
    lc->partId = partId, lc->packageId = packageId, lc->value = value;
    lc->x = x, lc->y = y, lc->angle = angle;
    return mapInsert(*c->layComps, std::move(lc), id);
}

// The last field is the number of linked schematic components, which is also the highest slot that
// L_GetSchCompId accepts.
int32_t L_ReadComponent(int32_t id, KLayoutCompRecord& rec) {
    LayComp* l = lay(id);
    if (!l) return fail("no such component");
    rec = KLayoutCompRecord{l->status, l->name.c_str(), l->x,
                            l->y,      l->angle,        l->packageId,
                            l->partId, l->value,        static_cast<int32_t>(l->gates.size())};
    return 1;
}

namespace {

// A pad: kind 2 whatever the entry's own, turned with its component; an entry's attribute fields as the
// symbol holds them.
inline void fillLayEntry(const Entry& e, const LayComp& l, KPoint at, KEntryRecord& rec) {
    // The entry's rotation is widened before the component's angle is added, so the sum cannot
    // overflow 32 bits before normAngle reduces it.
    const int32_t rotation = normAngle(int64_t{e.rotation} + l.angle);
    if (e.ekind != 1) {
        rec = KEntryRecord{2, e.status, at.x, at.y, nullptr, 0, 0, 0, 0, nullptr, rotation, e.padStack};
        return;
    }
    rec = KEntryRecord{2,        e.status,  at.x,        at.y,        e.attrText.c_str(),
                       e.attrX,  e.attrY,   e.attrAngle, e.attrValue, e.simName.c_str(),
                       rotation, e.padStack};
}

// L_ReadEntry the full way, as readSchEntry.
[[gnu::noinline]] int32_t readLayEntry(int32_t id, int32_t entry, KEntryRecord& rec) {
    const Kernel& k = K();
    Circuit* c = curCircuit(k);
    Symbol* sym;
    const auto* l = c ? static_cast<const LayComp*>(foundComp(k, *c, 1, id, sym)) : nullptr;
    const Entry* e = l ? symbolEntry(sym, entry) : nullptr;
    if (!e) return 0;
    fillLayEntry(*e, *l, place(layPlacement(*l), {e->x, e->y}), rec);
    return 1;
}

}  // namespace

int32_t L_ReadEntry(int32_t id, int32_t entry, KEntryRecord& rec) {
    // As C_ReadEntry: the kept component's pad placed by a quarter turn is read with what the kernel keeps.
    bool full = false;
    Kernel* k = madeKernel();
    const Kernel::FoundComp* f = passComp(k, 1, id, full);
    if (full) return readLayEntry(id, entry, rec);
    if (!f) return 0;
    const Entry* e = symbolEntry(f->symbol, entry);
    if (!e) return 0;
    // The cast holds because slot 1 is filled from the layout components.
    const auto& l = *static_cast<const LayComp*>(f->comp);
    fillLayEntry(*e, l, placePin(*k, 1, *f, {e->x, e->y}), rec);
    return 1;
}

int32_t L_ReadSymbol(int32_t id, KSymbolRecord& rec) {
    LayComp* l = lay(id);
    if (!l) return fail("no such component");
    return S_ReadSymbol(l->packageId, rec);
}

int32_t L_CompTextArray(int32_t id) {
    LayComp* l = lay(id);
    return l ? handleOf(l->texts.get(*l)) : 0;
}

int32_t L_CompText(int32_t id, int32_t index) {
    LayComp* l = lay(id);
    Array* texts = l ? l->texts.peek() : nullptr;
    return texts ? handleOf(arrayAt(*texts, index)) : 0;
}

// The side is kept in the status under the mask 2, as the mirror is for a schematic component.
int32_t L_ChangeCompDispAttr(int32_t id, int32_t angle, int32_t side) {
    LayComp* l = lay(id);
    if (!l) return fail("no such component");
    l->angle = angle;
    l->status = applyMask(l->status, side ? 2 : 0, 2);
    return 1;
}

int32_t L_ChangeCompDevice(int32_t id, int32_t partId) {
    LayComp* l = lay(id);
    if (!l) return fail("no such component");
    l->partId = partId;
    return 1;
}

int32_t L_GetSchCompId(int32_t id, int32_t slot) {
    LayComp* l = lay(id);
    if (!l || slot < 1 || slot > static_cast<int32_t>(l->gates.size())) return 0;
    return l->gates[slot - 1];
}

// Slots run from 1 without gaps. With two links, slots 1 and 2 are overwritten, slot 3 appends a
// new link and slot 4 is refused.
int32_t L_ChangeSchCompId(int32_t id, int32_t slot, int32_t schCompId) {
    LayComp* l = lay(id);
    if (!l) return fail("no such component");
    const int32_t count = static_cast<int32_t>(l->gates.size());
    if (slot < 1 || slot > count + 1) return fail("no such slot");
    if (slot == count + 1)
        l->gates.push_back(schCompId);
    else
        l->gates[slot - 1] = schCompId;
    return 1;
}

// The size after the append is the 1-based slot of the new link. The id is not compared with those
// already there, so adding it twice takes two slots.
int32_t L_AddSchCompId(int32_t id, int32_t schCompId) {
    LayComp* l = lay(id);
    if (!l) return fail("no such component");
    l->gates.push_back(schCompId);
    return static_cast<int32_t>(l->gates.size());
}

// The links behind the deleted one move down: after slot 1 of three goes, the old slot 2 answers
// as slot 1. A caller deleting several should go from the highest slot to the lowest.
int32_t L_DeleteSchCompId(int32_t id, int32_t slot) {
    LayComp* l = lay(id);
    if (!l || slot < 1 || slot > static_cast<int32_t>(l->gates.size())) return fail("no such slot");
    l->gates.erase(static_cast<size_t>(slot - 1));
    return 1;
}

int32_t L_SearchSymbol(int32_t& pos, int32_t packageId) {
    return searchBy<LayComp>(&Circuit::layComps, pos, &LayComp::packageId, packageId);
}

int32_t L_SearchDevice(int32_t& pos, int32_t partId) {
    return searchBy<LayComp>(&Circuit::layComps, pos, &LayComp::partId, partId);
}

// Works as C_CoverComponent does, but over the whole circuit, as layout components have no page.
// With a `viewFlag` of 14 or 15 a pad is measured to the frame of its shapes instead of its centre
// point.
int32_t L_CoverComponent(int32_t x, int32_t y, int32_t distance, int32_t& entry, int32_t viewFlag, int32_t,
                         int32_t) {
    Circuit* c = curCircuit();
    entry = 0;
    if (!c) return 0;
    const KPoint pick{x, y};
    int64_t best = -1;
    int32_t hit = 0, hitEntry = 0;
    for (auto&& [id, o] : c->layComps->objs) {
        auto& l = static_cast<LayComp&>(*o);
        Symbol* sym = symbol(l.packageId);
        if (!sym) continue;
        const Placement pl = layPlacement(l);
        for (size_t i = 0; i < sym->entries->elems.size(); ++i) {
            auto& e = static_cast<const Entry&>(*sym->entries->elems[i]);
            int64_t d = pointDistance(pick, place(pl, {e.x, e.y}));
            if (viewFlag == 14 || viewFlag == 15) {
                auto* ps =
                    sym->padStacks ? static_cast<PadStack*>(mapFind(*sym->padStacks, e.padStack)) : nullptr;
                KRect f;
                // For a pad framed from -20 to 20 on both axes, a pick 15 units to the side of the
                // centre is at distance 0 here and 15 otherwise. A pad whose padstack is missing
                // or has nothing to frame keeps the point distance.
                if (ps && frameItems(*ps->items, -1, Placement{e.x, e.y, e.rotation, 0}, f)) {
                    d = rectDistance(pick, placeRect(pl, f));
                }
            }
            if (d <= distance && (best < 0 || d < best))
                best = d, hit = id, hitEntry = static_cast<int32_t>(i) + 1;
        }
        KRect f;
        if (frameItems(*sym->items, -1, pl, f)) {
            const int64_t d = rectDistance(pick, f);
            if (d <= distance && (best < 0 || d < best)) best = d, hit = id, hitEntry = 0;
        }
    }
    if (!hit) return 0;
    entry = hitEntry;
    K().coverDistance = static_cast<int32_t>(best);
    return hit;
}

// Here the frame takes in the full extent of the pads through framePads, where C_FrameCompEntries
// covers only the connection points.
int32_t L_FrameCompEntries(int32_t id, KRect& frame) {
    LayComp* l = lay(id);
    Symbol* sym = l ? symbol(l->packageId) : nullptr;
    frame = KRect{};
    return sym && framePads(*sym, layPlacement(*l), frame) ? 1 : 0;
}

// Frames the package's own drawing items. Pads and the component's texts are left out, so a frame
// of the whole component has to combine this with L_FrameCompEntries.
int32_t L_FrameCompItems(int32_t id, KRect& frame) {
    LayComp* l = lay(id);
    Symbol* sym = l ? symbol(l->packageId) : nullptr;
    frame = KRect{};
    return sym && frameItems(*sym->items, -1, layPlacement(*l), frame) ? 1 : 0;
}
