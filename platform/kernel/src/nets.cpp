// Nets, nodes, buses and the node view. Per-pin look-ups go through the circuit's pin indexes.
#include <algorithm>
#include <climits>

#include "oxlkrn/component_reads.h"
#include "oxlkrn/kernel.h"
#include "platform/kernel/src/state.h"

namespace oxlkrn {
namespace {

Net* net(Circuit* c, int32_t id) {
    return c ? static_cast<Net*>(mapFind(*c->nets, id)) : nullptr;
}

Node* node(Net* n, int32_t id) {
    return n ? static_cast<Node*>(mapFind(*n->nodes, id)) : nullptr;
}

// Whether node n of circuit c is held by net netId: the node a pin look-up just gave with its net (a pass
// reads it next) is, as the index held it, with no look at the net.
inline bool nodeOfNet(const Kernel& k, const Circuit* c, const Node& n, int32_t netId) {
    const Kernel::FoundPin& f = k.foundPin;
    if (f.node == n.id && f.net == netId && f.shape == k.shape && f.circuit == c) return true;
    return n.net() == netId;
}
// The node of a net of the circuit, without touching the net: node ids are unique in the circuit, and every
// node of the circuit's nets is in its index and holds its net's id.
Node* netNode(const Kernel& k, Circuit* c, int32_t netId, int32_t nodeId) {
    if (!c) return nullptr;
    Node* n = nodeById(*c, nodeId);
    return n && nodeOfNet(k, c, *n, netId) ? n : nullptr;
}

Bus* bus(Circuit* c, int32_t id) {
    return c ? static_cast<Bus*>(mapFind(*c->buses, id)) : nullptr;
}

bool nodePos(Circuit& c, const Node& n, int32_t view, KPoint& p) {
    if (view == 1) return n.layComp && layEntryPos(c, n.layComp, n.layEntry, p);
    return n.schComp && schEntryPos(c, n.schComp, n.schEntry, p);
}

// The nodes of (component, entry) in the view; entry 0: of every entry of the component.
template <class F>
void forPinNodes(Circuit& c, int32_t view, int32_t component, int32_t entry, F f) {
    auto [b, e] = (view == 1 ? c.layPins : c.schPins).pins(component, entry);
    std::vector<int32_t> ids;
    for (; b != e; ++b) ids.push_back(b->node);
    for (int32_t id : ids) {
        if (Node* n = nodeById(c, id)) f(*n);
    }
}

bool busHolds(Circuit& c, int32_t netId) {
    for (auto&& [id, o] : c.buses->objs) {
        auto& b = static_cast<Bus&>(*o);
        if (std::find(b.members.begin(), b.members.end(), netId) != b.members.end()) return true;
    }
    return false;
}

}  // namespace
}  // namespace oxlkrn

using namespace oxlkrn;

int32_t N_SetNodeView(int32_t view) {
    const int32_t previous = K().nodeView;
    K().nodeView = view == 1 ? 1 : 0;
    return previous;
}

int32_t N_Net(int32_t id) {
    return handleOf(net(curCircuit(), id));
}

int32_t N_CreateNet(int32_t id, int32_t status, const char* name) {
    Circuit* c = curCircuit();
    if (!c) return fail("no current circuit");
    auto n = std::make_unique<Net>();
    n->status = status;
    n->name = cutNameView(name);
    return mapInsert(*c->nets, std::move(n), id);
}

int32_t N_ReadNet(int32_t id, KNetRecord& rec) {
    Net* n = net(curCircuit(), id);
    if (!n) return fail("no such net");
    rec.status = n->status;
    rec.name = n->name.c_str();
    rec.nodeCount = static_cast<int32_t>(n->nodes->objs.size());
    return 1;
}

int32_t N_NodeMap(int32_t netId) {
    Net* n = net(curCircuit(), netId);
    return n ? handleOf(n->nodes.get()) : 0;
}

int32_t N_Node(int32_t netId, int32_t nodeId) {
    return handleOf(node(net(curCircuit(), netId), nodeId));
}

int32_t N_CreateNode(int32_t netId, int32_t id, int32_t schComp, int32_t schEntry, int32_t layComp,
                     int32_t layEntry) {
    Circuit* c = curCircuit();
    Net* n = net(c, netId);
    if (!n) return fail("no such net");
    auto nd = std::make_unique<Node>();
    nd->schComp = schComp, nd->schEntry = schEntry, nd->layComp = layComp, nd->layEntry = layEntry;
    return insertNode(*c, *n, std::move(nd), id);
}

namespace {

// N_ReadNode the full way: the node checked against its net, its component found (and kept), placed at any
// angle.
[[gnu::noinline]] int32_t readNode(int32_t netId, int32_t nodeId, KNodeRecord& rec) {
    const Kernel& k = K();
    Circuit* c = curCircuit(k);
    Node* nd = netNode(k, c, netId, nodeId);
    if (!nd) return fail("no such node");
    // The position in the node view, of the component the pass reads last (foundComp) nearly always.
    const int32_t view = k.nodeView;
    const int32_t comp = view == 1 ? nd->layComp : nd->schComp;
    KPoint p{};
    if (comp != 0) {
        Symbol* sym;
        const Obj* o = foundComp(k, *c, view, comp, sym);
        const Entry* e = o ? symbolEntry(sym, view == 1 ? nd->layEntry : nd->schEntry) : nullptr;
        if (e) {
            p = place(view == 1 ? layPlacement(*static_cast<const LayComp*>(o))
                                : schPlacement(*static_cast<const SchComp*>(o)),
                      {e->x, e->y});
        }
    }
    rec = KNodeRecord{nd->status, nd->schComp, nd->schEntry, nd->layComp, nd->layEntry, p.x, p.y};
    return 1;
}

// N_FindCompEntry the full way.
[[gnu::noinline]] int32_t findCompEntry(int32_t component, int32_t entry, int32_t& netOut) {
    netOut = 0;
    Kernel& k = K();
    Circuit* c = component != 0 ? curCircuit(k) : nullptr;
    if (!c) return 0;
    int32_t net = 0;
    const int32_t id = firstPinNode(*c, k.nodeView, component, entry, net);
    if (id == 0) return 0;
    netOut = net;
    k.foundPin = Kernel::FoundPin{k.shape, c, id, net};
    return id;
}

}  // namespace

int32_t N_ReadNode(int32_t netId, int32_t nodeId, KNodeRecord& rec) {
    // A pass reads each pin's node here, on the component of the view it has just read (kept in foundComp,
    // of the current circuit): read with what the kernel keeps, placed by the component's kept turn; every
    // other read goes the full way.
    Kernel* k = madeKernel();
    if (!k) return readNode(netId, nodeId, rec);
    const int32_t view = k->nodeView;
    const Kernel::FoundComp& f = k->foundComp[view];
    Node* const* slot = f.currentShape == k->shape ? f.circuit->allNodes.indexed(nodeId) : nullptr;
    const Node* nd = slot ? *slot : nullptr;
    // A kept component's id is never 0.
    if (!nd || (view == 1 ? nd->layComp : nd->schComp) != f.id || !nodeOfNet(*k, f.circuit, *nd, netId))
        return readNode(netId, nodeId, rec);
    const Entry* e = symbolEntry(f.symbol, view == 1 ? nd->layEntry : nd->schEntry);
    const KPoint p = e ? placeKeptAgain(*k, view, f, {e->x, e->y}) : KPoint{};
    rec = KNodeRecord{nd->status, nd->schComp, nd->schEntry, nd->layComp, nd->layEntry, p.x, p.y};
    return 1;
}

int32_t N_ReadNodePins(int32_t netId, int32_t nodeId, KNodeRecord& rec) {
    // N_ReadNode without the pin's position: no component or symbol is looked up, and nothing the kernel
    // keeps for a pass changes.
    const Kernel& k = K();
    const Node* nd = netNode(k, curCircuit(k), netId, nodeId);
    if (!nd) return fail("no such node");
    rec = KNodeRecord{nd->status, nd->schComp, nd->schEntry, nd->layComp, nd->layEntry, 0, 0};
    return 1;
}

int32_t N_ChangeNode(int32_t netId, int32_t nodeId, int32_t component, int32_t entry) {
    Circuit* c = curCircuit();
    Node* nd = node(net(c, netId), nodeId);
    if (!nd) return fail("no such node");
    unindexNode(*c, *nd);
    if (K().nodeView == 1)
        nd->layComp = component, nd->layEntry = entry;
    else
        nd->schComp = component, nd->schEntry = entry;
    indexNode(*c, *nd);
    return 1;
}

int32_t N_FindCompEntry(int32_t component, int32_t entry, int32_t& netOut) {
    // A pass asks here for each pin of the component of the node view it has just read (kept in foundComp,
    // of the current circuit), of a few pins in the indexed part: read in turn with no call; every other
    // look-up goes the full way.
    Kernel* k = madeKernel();
    const Kernel::FoundComp* f = k ? keptCurComp(*k, k->nodeView, component) : nullptr;
    const PinIndex::Pins* pins =
        f ? (k->nodeView == 1 ? f->circuit->layPins : f->circuit->schPins).indexed(component) : nullptr;
    if (!pins || pins->size() > 4) return findCompEntry(component, entry, netOut);
    netOut = 0;
    const PinIndex::Pin* b = pins->begin();
    const PinIndex::Pin* e = pins->end();
    while (b != e && b->entry < entry) ++b;
    if (b == e || b->entry != entry) return 0;
    netOut = b->net;
    k->foundPin = Kernel::FoundPin{k->shape, f->circuit, b->node, b->net};
    return b->node;
}

int32_t N_ReadCompNets(int32_t component, int32_t count, const int32_t* entries, int32_t* nets) {
    if (count <= 0 || !entries || !nets) return 0;
    Circuit* c = component != 0 ? curCircuit() : nullptr;
    const int32_t view = K().nodeView;
    int32_t found = 0;
    for (int32_t i = 0; i < count; ++i) {
        nets[i] = 0;
        int32_t net = 0;
        const int32_t id = c && entries[i] != 0 ? firstPinNode(*c, view, component, entries[i], net) : 0;
        if (id == 0) continue;
        nets[i] = net;
        ++found;
    }
    return found;
}

int32_t N_MaskAllNodes(int32_t value, int32_t bits) {
    Circuit* c = curCircuit();
    if (!c) return 0;
    for (auto&& [id, n] : c->allNodes) n->status = applyMask(n->status, value, bits);
    return 1;
}

int32_t N_MaskCompNodes(int32_t component, int32_t entry, int32_t nodeValue, int32_t nodeBits,
                        int32_t netValue, int32_t netBits) {
    Circuit* c = curCircuit();
    if (!c) return 0;
    forPinNodes(*c, K().nodeView, component, entry, [&](Node& n) {
        n.status = applyMask(n.status, nodeValue, nodeBits);
        if (Net* owner = net(c, n.net())) owner->status = applyMask(owner->status, netValue, netBits);
    });
    return 1;
}

int32_t N_CoverNode(int32_t x, int32_t y, int32_t distance, int32_t& netOut, int32_t, int32_t, int32_t) {
    netOut = 0;
    Circuit* c = curCircuit();
    if (!c) return 0;
    const int32_t view = K().nodeView;
    int64_t best = -1;
    int32_t hit = 0;
    for (auto&& [id, n] : c->allNodes) {
        if (view == 0) {
            auto* sc = static_cast<SchComp*>(mapFind(*c->schComps, n->schComp));
            if (!sc || sc->pageId != c->curPage) continue;
        }
        KPoint p;
        if (!nodePos(*c, *n, view, p)) continue;
        const int64_t d = pointDistance({x, y}, p);
        if (d <= distance && (best < 0 || d < best)) best = d, hit = id, netOut = n->net();
    }
    if (hit) K().coverDistance = static_cast<int32_t>(best);
    return hit;
}

int32_t GetFreeID(int32_t kind) {
    Circuit* c = curCircuit();
    if (!c) return 0;
    switch (kind) {
        case 1:
            return lowestFree(*c->bendPoints);
        case 2:
            return lowestFree(*c->junctions);
        case 3: {
            int32_t hint = c->nodeHint;
            const int32_t id = [&] {
                int32_t candidate = std::max(hint, 1);
                while (c->allNodes.contains(candidate)) ++candidate;
                return candidate;
            }();
            c->nodeHint = id;
            return id;
        }
        default:
            return 0;
    }
}

// ---- buses ----

int32_t N_Bus(int32_t id) {
    return handleOf(bus(curCircuit(), id));
}

int32_t N_CreateBus(int32_t id, int32_t status, const char* name) {
    Circuit* c = curCircuit();
    if (!c) return fail("no current circuit");
    auto b = std::make_unique<Bus>();
    b->status = status;
    b->name = cutNameView(name);
    return mapInsert(*c->buses, std::move(b), id);
}

int32_t N_ReadBus(int32_t id, KBusRecord& rec) {
    Bus* b = bus(curCircuit(), id);
    if (!b) return fail("no such bus");
    rec.status = b->status;
    rec.name = b->name.c_str();
    rec.slotCount = static_cast<int32_t>(b->members.size());
    return 1;
}

int32_t N_ReadBusMember(int32_t busId, int32_t index) {
    Bus* b = bus(curCircuit(), busId);
    if (!b || index < 0 || index >= static_cast<int32_t>(b->members.size())) return 0;
    return b->members[index];
}

int32_t N_SetBusMember(int32_t busId, int32_t netId, int32_t index) {
    Circuit* c = curCircuit();
    Bus* b = bus(c, busId);
    Net* n = net(c, netId);
    if (!b || !n || index < -1 || index > 9999) {
        fail("cannot set bus member");
        return -1;
    }
    if (index == -1) {
        index = static_cast<int32_t>(b->members.size());
        while (index > 0 && b->members[index - 1] == 0) --index;
    }
    if (index >= static_cast<int32_t>(b->members.size())) b->members.resize(index + 1, 0);
    const int32_t previous = b->members[index];
    b->members[index] = netId;
    n->status |= 8;
    if (previous && previous != netId && !busHolds(*c, previous)) {
        if (Net* old = net(c, previous)) old->status &= ~8;
    }
    return index;
}

int32_t N_FindBusMember(int32_t netId, int32_t& index) {
    Circuit* c = curCircuit();
    if (!c || netId == 0) return 0;
    for (auto&& [id, o] : c->buses->objs) {
        auto& b = static_cast<Bus&>(*o);
        auto it = std::find(b.members.begin(), b.members.end(), netId);
        if (it != b.members.end()) {
            index = static_cast<int32_t>(it - b.members.begin());
            return id;
        }
    }
    return 0;
}

int32_t N_DeleteBusMember(int32_t busId, int32_t index) {
    Circuit* c = curCircuit();
    Bus* b = bus(c, busId);
    if (!b || index < 0 || index >= static_cast<int32_t>(b->members.size())) return fail("no such slot");
    const int32_t member = b->members[index];
    b->members[index] = 0;
    while (!b->members.empty() && b->members.back() == 0) b->members.pop_back();
    if (member && !busHolds(*c, member)) {
        if (Net* n = net(c, member)) n->status &= ~8;
    }
    return 1;
}
