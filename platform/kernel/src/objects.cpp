// Generic map walks, searches and object calls.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "oxlkrn/kernel.h"
#include "platform/kernel/src/state.h"

namespace oxlkrn {
namespace {

// Walks, searches and edits maps through their handles, and reads, renames, masks or moves single
// objects through theirs. A search goes on from the caller's pos, the id found last: it returns
// the next matching id in rising order and stores it in pos, or returns 0 and leaves pos alone, so
// a caller repeats the call until 0. The find calls are the same searches from a fresh start
// position. Adding, renumbering, renaming and deleting go through the map helpers, because
// searches by name rely on the index behind namedIds.
int32_t pageOf(const Obj& o) {
    switch (o.kind) {
        case Kind::SchComp:
            return static_cast<const SchComp&>(o).pageId;
        case Kind::Branch:
            return static_cast<const Branch&>(o).pageId;
        case Kind::Junction:
            return static_cast<const Junction&>(o).pageId;
        default:
            return 0;
    }
}

// A null name finds nothing, while an empty one finds the unnamed objects. With masked false, a
// and b are ignored.
int32_t searchName(Map& m, int32_t& pos, const char* name, bool masked, int32_t a, int32_t b) {
    if (!name) return 0;
    // The scan ends after kMaxName + 1 bytes, enough to tell that a name is too long however far
    // the text runs.
    const size_t size = strnlen(name, kMaxName + 1);
    if (size == 0) {
        // Unnamed objects are not indexed: walk.
        for (Obj* o = mapNext(m, pos); o; o = mapNext(m, o->id)) {
            if (o->name.empty() && (!masked || selects(o->status, a, b))) {
                pos = o->id;
                return pos;
            }
        }
        return 0;
    }
    if (size > static_cast<size_t>(kMaxName)) return 0;  // stored names are never longer
    const NameIds ids = namedIds(m, std::string_view(name, size));
    // upper_bound skips pos itself: with ids 3, 7 and 9 under one name and pos 7, the next hit is
    // 9.
    for (auto it = ids.upper_bound(pos); it != ids.end(); ++it) {
        if (!masked || selects(mapFind(m, *it)->status, a, b)) {
            pos = *it;
            return pos;
        }
    }
    return 0;
}

}  // namespace
}  // namespace oxlkrn

using namespace oxlkrn;

namespace {
constexpr int32_t kWalkAhead = 8;  // steps
}  // namespace

// The start position for a walk is the bottom of the range because ids can be negative: a walk
// from 0 would miss those. The map is not looked up, so a bad handle shows only at the first
// search.
int32_t OM_GetFirst(int32_t map) {
    return INT32_MIN;
}

namespace {

// OM_SearchMask the full way.
[[gnu::noinline]] int32_t searchMask(int32_t map, int32_t& pos, int32_t a, int32_t b) {
    Map* m = lookupMap(map);
    if (!m) return 0;
    // In the indexed run the next id is the slot's, not read from the object: a walk over objects that lie
    // apart in memory does not wait for one before it asks for the next.
    for (int32_t at = pos;;) {
        Obj* o;
        // The slot after at holds id at + 1: from at 4 the object tested is 5 and the one
        // prefetched is 13.
        if (const auto* slot = m->objs.nextIndexed(at)) {
            o = slot->get();
            ++at;
            // The object a few steps on is asked for now: in a large map the objects lie beyond the caches,
            // and the walk would otherwise wait for each in turn.
            if (const auto* ahead = m->objs.indexed(at + kWalkAhead)) __builtin_prefetch(ahead->get());
        } else {
            // Outside the indexed run the next id need not be at + 1, so the position is taken
            // from the object found.
            o = mapNextSearched(*m, at);
            if (!o) return 0;
            at = o->id;
        }
        if (selects(o->status, a, b)) {
            pos = at;
            return pos;
        }
    }
}

}  // namespace

int32_t OM_SearchMask(int32_t map, int32_t& pos, int32_t a, int32_t b) {
    // A walk's step to the next slot of the indexed run of the map looked up last, when its object is one
    // asked for: with no call (and so no frame); every other step goes the full way.
    const Kernel* k = madeKernel();
    // The handle looked up last may belong to something other than a map, so the kind is tested
    // before the cast.
    if (k && map > 0 && map == k->lastHandle && k->lastObj->kind == Kind::Map) {
        const Map& m = *static_cast<const Map*>(k->lastObj);
        const int32_t at = pos;
        if (const auto* slot = m.objs.nextIndexed(at)) {
            if (const auto* ahead = m.objs.indexed(at + 1 + kWalkAhead)) __builtin_prefetch(ahead->get());
            // A miss leaves pos as it was: the full search tests this slot again and goes on
            // behind it.
            if (selects((*slot)->status, a, b)) return pos = at + 1;
        }
    }
    return searchMask(map, pos, a, b);
}

int32_t OM_SearchName(int32_t map, int32_t& pos, const char* name) {
    Map* m = lookupMap(map);
    return m ? searchName(*m, pos, name, false, 0, 0) : 0;
}

int32_t OM_SearchNameMask(int32_t map, int32_t& pos, const char* name, int32_t a, int32_t b) {
    Map* m = lookupMap(map);
    return m ? searchName(*m, pos, name, true, a, b) : 0;
}

// Page 0 stands for the current page of the circuit the map belongs to; without one nothing is
// found. Other map kinds are turned away because pageOf has a page for these three kinds only.
int32_t OM_SearchOnPage(int32_t map, int32_t& pos, int32_t page) {
    Map* m = lookupMap(map);
    if (!m) return 0;
    if (m->mk != MkSchComp && m->mk != MkBranch && m->mk != MkJunction) return 0;
    if (page == 0) {
        Circuit* c = circuitOfMap(*m);
        page = c ? c->curPage : 0;
        if (page == 0) return 0;
    }
    for (Obj* o = mapNext(*m, pos); o; o = mapNext(*m, o->id)) {
        if (pageOf(*o) == page) {
            pos = o->id;
            return pos;
        }
    }
    return 0;
}

int32_t OM_FindName(int32_t map, const char* name) {
    int32_t pos = INT32_MIN;
    return OM_SearchName(map, pos, name);
}

int32_t OM_FindNameMask(int32_t map, const char* name, int32_t a, int32_t b) {
    int32_t pos = INT32_MIN;
    return OM_SearchNameMask(map, pos, name, a, b);
}

int32_t OM_FindMask(int32_t map, int32_t a, int32_t b) {
    int32_t pos = INT32_MIN;
    return OM_SearchMask(map, pos, a, b);
}

// Counts up from 1 until a name is unused: with R1 and R2 taken, prefix R writes R3 to buffer and
// returns 3. The buffer needs room for kMaxName characters and the final NUL.
int32_t OM_FindNextFreeNumSuffix(int32_t map, const char* prefix, char* buffer) {
    Map* m = lookupMap(map);
    if (!m || !prefix || !buffer) return 0;
    const std::string p(prefix);
    for (int32_t n = 1; n > 0; ++n) {
        std::string candidate = p + std::to_string(n);
        // Later numbers are never shorter, so once a candidate is too long none after it can fit.
        if (candidate.size() > static_cast<size_t>(kMaxName)) return fail("name too long");
        if (!nameUsed(*m, candidate)) {
            std::memcpy(buffer, candidate.c_str(), candidate.size() + 1);
            return n;
        }
    }
    return 0;
}

int32_t OM_GetCount(int32_t map) {
    Map* m = lookupMap(map);
    return m ? static_cast<int32_t>(m->objs.size()) : 0;
}

int32_t OM_Object(int32_t map, int32_t id) {
    Map* m = lookupMap(map);
    return m ? handleOf(mapFind(*m, id)) : 0;
}

// Moves a pad stack from the database's freeObjs into a pad stack map, which then owns it. The
// tests here come before the move, so an object they refuse stays in the free list.
int32_t OM_Add(int32_t map, int32_t object, int32_t id) {
    Map* m = lookupMap(map);
    Obj* o = lookup(object);
    Database* d = db();
    if (!m || !o || !d || m->mk != MkPadStack || o->kind != Kind::PadStack || o->map)
        return fail("cannot add");
    auto& free = d->freeObjs;
    auto it = std::find_if(free.rbegin(), free.rend(), [o](auto& p) { return p.get() == o; });
    if (it == free.rend()) return fail("object is not free");
    if (id != 0 && (!idAllowed(*m, id) || idUsed(*m, id))) return fail("id in use");
    std::unique_ptr<Obj> owned = std::move(*it);
    // A reverse iterator's base() lies one element further on; next(it).base() is the element
    // found, whose pointer is now empty.
    free.erase(std::next(it).base());
    return mapInsert(*m, std::move(owned), id);
}

// Takes the object out and inserts it again under the new id; 0 asks for the lowest free one. An
// id equal to from is refused too, since it is in use.
int32_t OM_ChangeId(int32_t map, int32_t from, int32_t to) {
    Map* m = lookupMap(map);
    if (!m || !mapFind(*m, from)) return fail("no such object");
    if (to == 0) to = lowestFree(*m);
    if (!idAllowed(*m, to) || idUsed(*m, to)) return fail("id in use");
    Database* d = db();
    // Whether the object is the current circuit or page is noted before the release, while from
    // still names it. If current page 2 becomes 5, curPage is set to 5 below.
    const bool curCirc = m->mk == MkCircuit && d && d->curCircuit == from;
    Circuit* pc = m->mk == MkPage ? circuitOfMap(*m) : nullptr;
    const bool curPg = pc && pc->curPage == from;
    auto o = mapRelease(*m, from);
    const int32_t id = mapInsert(*m, std::move(o), to);
    if (curCirc) setCurCircuit(*d, id);
    if (curPg) pc->curPage = id;
    return id;
}

int32_t OM_Delete(int32_t map, int32_t id) {
    Map* m = lookupMap(map);
    if (!m) return 0;
    // A circuit's components, nets and nodes leave whole chunks of the pools free: they stay for the
    // circuit made next (the simulator's flat circuit at each preprocess), whose objects would otherwise
    // fault in fresh pages, until K_ReleaseSpareRoom.
    return mapDelete(*m, id) ? 1 : 0;
}

// The first object is fetched anew after each deletion, as mapDelete removes the entry an iterator
// would stand on.
int32_t OM_DeleteAll(int32_t map) {
    Map* m = lookupMap(map);
    if (!m) return 0;
    while (!m->objs.empty()) mapDelete(*m, m->objs.begin()->first);
    return 1;
}

int32_t OM_MaskAll(int32_t map, int32_t value, int32_t bits) {
    Map* m = lookupMap(map);
    if (!m) return 0;
    for (auto&& [id, o] : m->objs) o->status = applyMask(o->status, value, bits);
    return 1;
}

// Null means a bad handle or a kind without names; an unnamed object of a listed kind gives an
// empty text. The pointer comes from the stored name, so it should not be kept across a rename or
// delete.
const char* O_GetName(int32_t object) {
    Obj* o = lookup(object);
    if (!o) return nullptr;
    switch (o->kind) {
        case Kind::Database:
        case Kind::Circuit:
        case Kind::Page:
        case Kind::Net:
        case Kind::Bus:
        case Kind::Symbol:
        case Kind::Part:
        case Kind::Group:
        case Kind::SchComp:
        case Kind::LayComp:
        case Kind::Layer:
        case Kind::File:
        case Kind::Pin:
            return o->name.c_str();
        default:
            return nullptr;
    }
}

// Circuits, pages and files need a name unique in their map; other named kinds may share one.
// Finding the object's own id under the new name is no conflict, so renaming to the same name
// works.
int32_t O_Rename(int32_t object, const char* name) {
    Obj* o = lookup(object);
    if (!o || !O_GetName(object)) return fail("object has no name");
    std::string n = cutName(name);
    if (o->map && (o->kind == Kind::Circuit || o->kind == Kind::Page || o->kind == Kind::File)) {
        if (const NameIds ids = namedIds(*o->map, n)) {
            for (int32_t id : ids) {
                if (id != o->id) return fail("name in use");
            }
        }
        if (o->kind == Kind::File && n.empty()) return fail("empty file name");
    }
    renameInMap(*o, n);
    return 1;
}

int32_t O_GetStatus(int32_t object) {
    Obj* o = lookup(object);
    return o ? o->status : 0;
}

// Returns the new status, so 0 can mean a cleared status as well as a bad handle.
int32_t O_Mask(int32_t object, int32_t value, int32_t bits) {
    Obj* o = lookup(object);
    if (!o) return 0;
    o->status = applyMask(o->status, value, bits);
    return o->status;
}

int32_t O_GetFileMap(int32_t object) {
    return handleOf(fileMapOf(lookup(object), true));
}

// The target is checked before anything is written, so a refused move leaves the object where it
// was.
int32_t O_ChangePosition(int32_t object, int32_t x, int32_t y) {
    Obj* o = lookup(object);
    if (!o || !inArea(x, y)) return fail("cannot move");
    switch (o->kind) {
        case Kind::SchComp: {
            auto* c = static_cast<SchComp*>(o);
            c->x = x, c->y = y;
            return 1;
        }
        case Kind::LayComp: {
            auto* c = static_cast<LayComp*>(o);
            c->x = x, c->y = y;
            return 1;
        }
        case Kind::Junction: {
            auto* j = static_cast<Junction*>(o);
            j->x = x, j->y = y;
            return 1;
        }
        case Kind::BendPoint: {
            auto* b = static_cast<BendPoint*>(o);
            b->x = x, b->y = y;
            return 1;
        }
        case Kind::Via: {
            auto* v = static_cast<Via*>(o);
            v->x = x, v->y = y;
            return 1;
        }
        case Kind::Entry: {
            auto* e = static_cast<Entry*>(o);
            e->x = x, e->y = y;
            return 1;
        }
        case Kind::Item: {
            auto* it = static_cast<Item*>(o);
            it->r.x = x, it->r.y = y;
            return 1;
        }
        default:
            return fail("object has no position");
    }
}

int32_t O_TestPage(int32_t object, int32_t page) {
    Obj* o = lookup(object);
    if (!o) return 0;
    if (o->kind == Kind::Item) {
        auto* it = static_cast<Item*>(o);
        // Of the items, only those of kind 7 can be on a page: k4 limits them to a circuit and k3
        // to a page, with 0 meaning no limit. With k4 2 and k3 3, the result is 1 while circuit 2
        // is current and page 3 is asked for.
        if (it->r.kind != 7) return 0;
        Circuit* c = curCircuit();
        if (it->r.k4 != 0 && (!c || it->r.k4 != c->id)) return 0;
        if (page == 0) page = c ? c->curPage : 0;
        return it->r.k3 == 0 || it->r.k3 == page ? 1 : 0;
    }
    if (o->kind != Kind::SchComp && o->kind != Kind::Branch && o->kind != Kind::Junction) return 0;
    if (page == 0) {
        // Here page 0 is resolved through the circuit that holds the object, not through the
        // current circuit as for items.
        Circuit* c = o->map ? circuitOfMap(*o->map) : nullptr;
        page = c ? c->curPage : 0;
        if (page == 0) return 0;
    }
    return pageOf(*o) == page ? 1 : 0;
}
