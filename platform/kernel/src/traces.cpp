// Traces, bend points and vias.
#include <algorithm>
#include <unordered_set>

#include "oxlkrn/kernel.h"
#include "platform/kernel/src/state.h"

namespace oxlkrn {
namespace {

// Keeps the traces of the current circuit as ordered lists of records, together with the bend
// points and vias that those records refer to by id. A record's flags tell what its other fields
// mean: 2 refers to a node, 4 to a bend point, 8 to a via, and 16 marks an arc, which holds its
// centre and radius itself. Calls look the trace up by id and reach records by an index that
// starts at 1. Coordinates are worked out from the referenced object at reading time, so moving
// that object moves the record's point too.
Trace* trace(Circuit* c, int32_t id) {
    return c ? static_cast<Trace*>(mapFind(*c->traces, id)) : nullptr;
}
BendPoint* bendPoint(Circuit* c, int32_t id) {
    return c ? static_cast<BendPoint*>(mapFind(*c->bendPoints, id)) : nullptr;
}
Via* via(Circuit* c, int32_t id) {
    return c ? static_cast<Via*>(mapFind(*c->vias, id)) : nullptr;
}

// A segment record's point: its bend point, via or node (the node's pad on the board, whatever the view).
bool recordPoint(Circuit& c, const TraceRec& r, KPoint& p) {
    // The kinds are tried in the order 4, 8, 2 and the first set bit decides, even if its object
    // is missing. Arcs must be sorted out by the caller, since their ref is a coordinate and not
    // an id.
    if (r.flags & 4) {
        BendPoint* b = bendPoint(&c, r.ref);
        if (!b) return false;
        p = {b->x, b->y};
        return true;
    }
    if (r.flags & 8) {
        Via* v = via(&c, r.ref);
        if (!v) return false;
        p = {v->x, v->y};
        return true;
    }
    if (r.flags & 2) {
        Node* n = nodeById(c, r.ref);
        // A node without a layout component has no pad to take a position from.
        if (!n || !n->layComp) return false;
        return layEntryPos(c, n->layComp, n->layEntry, p);
    }
    return false;
}

TraceRec* record(Trace* t, int32_t index) {
    if (!t || index < 1 || index > static_cast<int32_t>(t->recs.size())) return nullptr;
    return &t->recs[index - 1];
}

// Position 1 puts the record first and -1 appends it. With 3 records, -1 becomes 4, while 0 and 5
// are refused. Later records move up by one index, and pointers into the list may become invalid.
int32_t insert(int32_t id, int32_t position, const TraceRec& r) {
    Trace* t = trace(curCircuit(), id);
    if (!t) return fail("no such trace");
    const int32_t count = static_cast<int32_t>(t->recs.size());
    if (position == -1) position = count + 1;
    if (position < 1 || position > count + 1) return fail("position out of range");
    t->recs.insert(t->recs.begin() + (position - 1), r);
    return position;
}

void fill(Circuit& c, const TraceRec& r, KTracePointRecord& rec) {
    // An arc has no referenced point, so gap and position read as 0, and ref, layer and width
    // carry centre x, centre y and radius.
    if (r.flags & 16) {
        rec = KTracePointRecord{r.flags, r.ref, r.layer, r.width, 0, 0, 0};
        return;
    }
    KPoint p;
    // A reference that can't be resolved still gives a readable record, with a default point in
    // place of the position.
    if (!recordPoint(c, r, p)) p = KPoint{};
    rec = KTracePointRecord{r.flags, r.ref, r.layer, r.width, r.gap, p.x, p.y};
}

}  // namespace
}  // namespace oxlkrn

using namespace oxlkrn;

int32_t T_Trace(int32_t id) {
    return handleOf(trace(curCircuit(), id));
}

int32_t T_CreateTrace(int32_t id, int32_t status, int32_t net) {
    Circuit* c = curCircuit();
    if (!c) return fail("no current circuit");
    auto t = std::make_unique<Trace>();
    t->status = status;
    t->net = net;
    return mapInsert(*c->traces, std::move(t), id);
}

int32_t T_ReadTrace(int32_t id, KTraceRecord& rec) {
    Trace* t = trace(curCircuit(), id);
    if (!t) return fail("no such trace");
    // The record count is also the highest index that T_ReadRecord accepts.
    rec = KTraceRecord{t->status, t->net, static_cast<int32_t>(t->recs.size())};
    return 1;
}

int32_t T_InsertRecord(int32_t id, int32_t position, int32_t flags, int32_t ref, int32_t layer,
                       int32_t width) {
    // With bit 16 set, ref, layer and width would be taken for a centre and radius, so such flags
    // are turned away here.
    if (flags & 16) return fail("arcs are inserted with T_InsertArcRecord");
    TraceRec r;
    r.flags = flags, r.ref = ref, r.layer = layer, r.width = width;
    return insert(id, position, r);
}

int32_t T_InsertArcRecord(int32_t id, int32_t position, int32_t flags, int32_t cx, int32_t cy,
                          int32_t radius) {
    TraceRec r;
    // The arc reuses the fields of an ordinary record: ref is centre x, layer is centre y and
    // width is the radius. Code that reads these fields has to test bit 16 first.
    r.flags = flags | 16, r.ref = cx, r.layer = cy, r.width = radius;
    return insert(id, position, r);
}

int32_t T_ReadRecord(int32_t id, int32_t index, KTracePointRecord& rec) {
    Circuit* c = curCircuit();
    TraceRec* r = record(trace(c, id), index);
    // A null circuit gives a null trace and so a null record, which means c is valid once this
    // test is passed.
    if (!r) return 0;
    fill(*c, *r, rec);
    return 1;
}

int32_t T_DeleteRecord(int32_t id, int32_t index) {
    Trace* t = trace(curCircuit(), id);
    if (!record(t, index)) return fail("no such record");
    // The records behind it move down one index, so a loop that deletes several should run from
    // the highest index to the lowest.
    t->recs.erase(t->recs.begin() + (index - 1));
    return 1;
}

int32_t T_ChangeRecordGap(int32_t id, int32_t index, int32_t gap) {
    TraceRec* r = record(trace(curCircuit(), id), index);
    if (!r) return fail("no such record");
    r->gap = gap;
    return 1;
}

int32_t T_ChangeRecordWidth(int32_t id, int32_t index, int32_t width) {
    TraceRec* r = record(trace(curCircuit(), id), index);
    if (!r) return fail("no such record");
    // On an arc record this changes the radius.
    r->width = width;
    return 1;
}

int32_t T_MaskRecord(int32_t id, int32_t index, int32_t value, int32_t bits) {
    TraceRec* r = record(trace(curCircuit(), id), index);
    if (!r) return fail("no such record");
    // Bits 2, 4, 8 and 16 decide how the record's other fields are read, so changing them here
    // changes what the record refers to.
    r->flags = applyMask(r->flags, value, bits);
    return 1;
}

// Returns the index of the first match at or after from, or 0; passing that index plus 1 continues
// the search. Bits of -1 accepts any flags and ref 0 accepts any reference, while bits of 0
// matches nothing.
int32_t T_SearchRecordMaskRef(int32_t id, int32_t from, int32_t bits, int32_t ref, KTracePointRecord& rec) {
    Circuit* c = curCircuit();
    Trace* t = trace(c, id);
    if (!t) return 0;
    for (int32_t i = std::max(from, 1); i <= static_cast<int32_t>(t->recs.size()); ++i) {
        const TraceRec& r = t->recs[i - 1];
        if ((bits == -1 || (r.flags & bits)) && (ref == 0 || r.ref == ref)) {
            fill(*c, r, rec);
            return i;
        }
    }
    return 0;
}

// Spreads a mask outwards from the nodes at one layout pin. The record mask goes to the nodes and
// to the trace records that refer to them, the trace mask to the nodes' nets and the traces
// touched, and the ref mask to bend points and vias of those traces. A pin without nodes still
// returns 1.
int32_t T_MaskNodeRecords(int32_t layoutComp, int32_t entry, int32_t traceValue, int32_t traceBits,
                          int32_t recordValue, int32_t recordBits, int32_t refValue, int32_t refBits) {
    Circuit* c = curCircuit();
    if (!c) return 0;
    // A set keeps a node found through several pins from being handled twice, and makes the lookup
    // per record below cheap.
    std::unordered_set<int32_t> nodes;
    auto [b, e] = c->layPins.pins(layoutComp, entry);
    for (; b != e; ++b) nodes.insert(b->node);
    for (int32_t id : nodes) {
        Node* n = nodeById(*c, id);
        n->status = applyMask(n->status, recordValue, recordBits);
        if (auto* net = static_cast<Net*>(mapFind(*c->nets, n->net()))) {
            net->status = applyMask(net->status, traceValue, traceBits);
        }
    }
    if (nodes.empty()) return 1;
    for (auto&& [tid, o] : c->traces->objs) {
        auto& t = static_cast<Trace&>(*o);
        bool touched = false;
        for (auto& r : t.recs) {
            // An arc's ref is its centre x, which could equal a node id by chance, so arcs are
            // left out.
            if (!(r.flags & 16) && (r.flags & 2) && nodes.count(r.ref)) {
                r.flags = applyMask(r.flags, recordValue, recordBits);
                touched = true;
            }
        }
        if (!touched) continue;
        t.status = applyMask(t.status, traceValue, traceBits);
        if (refBits == 0) continue;
        // This second pass covers the whole trace, not just the records next to the matched node.
        for (auto& r : t.recs) {
            if (r.flags & 16) continue;
            if (r.flags & 4) {
                if (BendPoint* b = bendPoint(c, r.ref)) b->status = applyMask(b->status, refValue, refBits);
            } else if (r.flags & 8) {
                if (Via* v = via(c, r.ref)) v->status = applyMask(v->status, refValue, refBits);
            }
        }
    }
    return 1;
}

int32_t T_FindNet(int32_t net) {
    Circuit* c = curCircuit();
    if (!c) return 0;
    for (Obj* o = mapNext(*c->traces, 0); o; o = mapNext(*c->traces, o->id)) {
        if (static_cast<Trace&>(*o).net == net) return o->id;
    }
    return 0;
}

// pos is the caller's cursor: a match stores its id there, so the next call goes on behind it.
// When nothing more matches, 0 is returned and pos keeps its value. Starting with pos 0 finds the
// same trace as T_FindNet.
int32_t T_SearchNet(int32_t& pos, int32_t net) {
    Circuit* c = curCircuit();
    if (!c) return 0;
    for (Obj* o = mapNext(*c->traces, pos); o; o = mapNext(*c->traces, o->id)) {
        if (static_cast<Trace&>(*o).net == net) {
            pos = o->id;
            return pos;
        }
    }
    return 0;
}

int32_t T_ChangeTraceNet(int32_t id, int32_t net) {
    Trace* t = trace(curCircuit(), id);
    if (!t) return fail("no such trace");
    // Only the trace's own net number changes; the nodes its records refer to keep theirs.
    t->net = net;
    return 1;
}

// Returns how many records went into the frame, or 0 with a default frame. Bit n of layers selects
// layer n, so 4 selects layer 2, while -1 and 63 both switch the layer test off.
int32_t T_FrameTraceLines(int32_t id, int32_t layers, KRect& frame) {
    Circuit* c = curCircuit();
    Trace* t = trace(c, id);
    frame = KRect{};
    if (!t) return 0;
    const bool every = layers == -1 || layers == 63;
    KRect out;
    bool any = false;
    int32_t framed = 0;
    for (const TraceRec& r : t->recs) {
        if (r.flags & 16) {
            // Opposite corners of the full circle's box are added: centre (100, 200) with radius
            // 50 gives (50, 150) and (150, 250). The layer filter is passed over because an arc's
            // layer field holds centre y.
            growRect(out, any, {r.ref - r.width, r.layer - r.width});
            growRect(out, any, {r.ref + r.width, r.layer + r.width});
            ++framed;
            continue;
        }
        if (!every && !((static_cast<uint32_t>(layers) >> (r.layer & 31)) & 1u)) continue;
        KPoint p;
        if (!recordPoint(*c, r, p)) continue;
        // Just the point counts; the record's width does not widen the frame.
        growRect(out, any, p);
        ++framed;
    }
    if (!framed) return 0;
    frame = out;
    return framed;
}

int32_t T_CreateBendPoint(int32_t id, int32_t status, int32_t x, int32_t y) {
    Circuit* c = curCircuit();
    if (!c) return fail("no current circuit");
    // The position is checked before anything is allocated or inserted, so a refusal leaves the
    // map as it was.
    if (!inArea(x, y)) return fail("position outside the drawing area");
    auto b = std::make_unique<BendPoint>();
    b->status = status;
    b->x = x, b->y = y;
    return mapInsert(*c->bendPoints, std::move(b), id);
}

int32_t T_ReadBendPoint(int32_t id, KBendPointRecord& rec) {
    BendPoint* b = bendPoint(curCircuit(), id);
    if (!b) return fail("no such bend point");
    rec = KBendPointRecord{b->status, b->x, b->y};
    return 1;
}

int32_t T_BendPoint(int32_t id) {
    return handleOf(bendPoint(curCircuit(), id));
}

int32_t T_LayoutText(int32_t index) {
    Circuit* c = curCircuit();
    return c ? handleOf(arrayAt(*c->layoutTexts, index)) : 0;
}

int32_t V_Via(int32_t id) {
    return handleOf(via(curCircuit(), id));
}

int32_t V_CreateVia(int32_t id, int32_t flags, int32_t x, int32_t y, int32_t padStackId, int32_t value) {
    Circuit* c = curCircuit();
    if (!c) return fail("no current circuit");
    if (!inArea(x, y)) return fail("position outside the drawing area");
    auto v = std::make_unique<Via>();
    v->status = flags;
    // The pad stack id is stored as given, without a lookup.
    v->x = x, v->y = y, v->padStack = padStackId, v->value = value;
    return mapInsert(*c->vias, std::move(v), id);
}

int32_t V_ReadVia(int32_t id, KViaRecord& rec) {
    Via* v = via(curCircuit(), id);
    if (!v) return fail("no such via");
    // The record takes value before padStack, the reverse of the parameter order in V_CreateVia.
    rec = KViaRecord{v->status, v->x, v->y, v->value, v->padStack};
    return 1;
}
