// Branches (wires, bus wires, page outlines) and junctions.
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "oxlkrn/kernel.h"
#include "platform/kernel/src/state.h"

namespace oxlkrn {

// Wires, bus wires and page outlines are kept as branches, each an ordered list of records that
// name a junction or a node by id. The records hold no coordinates: recordPoint looks a position
// up whenever one is needed, so a moved junction takes its lines along. Neighbouring points form
// the line segments that framing and picking work on. B_CoverBranch collects its hits in the
// kernel's shared cover list, which B_CoverNextBranch then hands out one by one. The calls work on
// the current circuit, and new branches and junctions go to its current page.
int64_t segmentDistance(KPoint p, KPoint a, KPoint b) {
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    const double len2 = dx * dx + dy * dy;
    // Position of the nearest point along the line from a to b, 0 at a and 1 at b. A segment of no
    // length gets 0, which avoids a division by zero and measures to a.
    double t = len2 > 0 ? ((double(p.x) - a.x) * dx + (double(p.y) - a.y) * dy) / len2 : 0;
    // Keeps the nearest point within the segment. From 0,0 to 10,0 with p at 13,4, t is 1.3 and
    // becomes 1, so the distance is taken to 10,0 and is 5.
    t = std::clamp(t, 0.0, 1.0);
    const double qx = a.x + t * dx - p.x, qy = a.y + t * dy - p.y;
    return static_cast<int64_t>(std::llround(std::sqrt(qx * qx + qy * qy)));
}

namespace {

Branch* branch(Circuit* c, int32_t id) {
    return c ? static_cast<Branch*>(mapFind(*c->branches, id)) : nullptr;
}
Junction* junction(Circuit* c, int32_t id) {
    return c ? static_cast<Junction*>(mapFind(*c->junctions, id)) : nullptr;
}

// The point of a record from its junction or node (schematic position); false when the reference is gone.
bool recordPoint(Circuit& c, const BranchRec& r, KPoint& p) {
    // Tested before the node bit, so a record with both bits set is read as a junction.
    if (r.kind & 4) {
        Junction* j = junction(&c, r.ref);
        if (!j) return false;
        p = {j->x, j->y};
        return true;
    }
    if (r.kind & 2) {
        Node* n = nodeById(c, r.ref);
        // A node without a schematic component has no position on a page.
        if (!n || !n->schComp) return false;
        return schEntryPos(c, n->schComp, n->schEntry, p);
    }
    return false;
}

// Page -1 accepts any page and 0 stands for the current one; another value must be equal to
// pageId.
bool onPage(Circuit& c, int32_t pageId, int32_t page) {
    if (page == -1) return true;
    if (page == 0) page = c.curPage;
    return pageId == page;
}

// Bit 2 of the status tells whether netOrBus holds the id of a bus or of a net.
bool isBusBranch(const Branch& b) {
    return (b.status & 2) != 0;
}

// Masks in three stages: the records that refer to one of `refs`, then the status of each branch
// with such a record, then the junctions at that branch's other records. Branches without a
// matching record stay as they are.
void maskBranchesReferring(Circuit& c, const std::unordered_set<int32_t>& refs, int32_t kindBits, int32_t bv,
                           int32_t bb, int32_t rv, int32_t rb, int32_t jv, int32_t jb) {
    for (auto&& [id, o] : c.branches->objs) {
        auto& b = static_cast<Branch&>(*o);
        bool touched = false;
        for (auto& r : b.recs) {
            // Junctions and nodes are numbered apart, so an id counts only together with the kind
            // bits that say which of the two it names.
            if ((r.kind & kindBits) && refs.count(r.ref)) {
                r.kind = applyMask(r.kind, rv, rb);
                touched = true;
            }
        }
        if (!touched) continue;
        b.status = applyMask(b.status, bv, bb);
        // Without junction bits there is nothing to do in the second pass.
        if (jb == 0) continue;
        for (auto& r : b.recs) {
            // Passes over records that are not junctions and those that matched themselves. When
            // the call selects a junction, it is thus the others along the branch that get the
            // junction mask.
            if (!(r.kind & 4) || ((r.kind & kindBits) && refs.count(r.ref))) continue;
            if (Junction* j = junction(&c, r.ref)) j->status = applyMask(j->status, jv, jb);
        }
    }
}

}  // namespace
}  // namespace oxlkrn

using namespace oxlkrn;

int32_t B_Branch(int32_t id) {
    return handleOf(branch(curCircuit(), id));
}

// The branch starts without records; they are added with B_InsertRecord. The kind becomes its
// status, so bit 2 in it makes a bus branch.
int32_t B_CreateBranch(int32_t id, int32_t kind, int32_t netOrBus) {
    Circuit* c = curCircuit();
    Page* p = curPageOf(c);
    if (!p) return fail("no current page");
    auto b = std::make_unique<Branch>();
    b->status = kind;
    b->netOrBus = netOrBus;
    b->pageId = p->id;
    return mapInsert(*c->branches, std::move(b), id);
}

int32_t B_ReadBranch(int32_t id, KBranchRecord& rec) {
    Branch* b = branch(curCircuit(), id);
    if (!b) return fail("no such branch");
    rec = KBranchRecord{b->status, b->netOrBus, b->pageId, static_cast<int32_t>(b->recs.size())};
    return 1;
}

int32_t B_InsertRecord(int32_t id, int32_t position, int32_t kind, int32_t ref) {
    Branch* b = branch(curCircuit(), id);
    // A record needs the node bit 2 or the junction bit 4, as recordPoint can find no position for
    // others. Whether `ref` exists is not checked here.
    if (!b || !(kind & 6)) return fail("cannot insert record");
    const int32_t count = static_cast<int32_t>(b->recs.size());
    // With 2 records, -1 becomes 3, which puts the new one at the end.
    if (position == -1) position = count + 1;
    if (position < 1 || position > count + 1) return fail("position out of range");
    b->recs.insert(b->recs.begin() + (position - 1), BranchRec{kind, ref});
    return position;
}

int32_t B_ReadRecord(int32_t id, int32_t index, KBranchPointRecord& rec) {
    Circuit* c = curCircuit();
    Branch* b = branch(c, id);
    if (!b || index < 1 || index > static_cast<int32_t>(b->recs.size())) return 0;
    const BranchRec& r = b->recs[index - 1];
    KPoint p;
    // A record whose junction or node is gone still reads with success, at position 0,0.
    if (!recordPoint(*c, r, p)) p = KPoint{};
    rec = KBranchPointRecord{r.kind, r.ref, p.x, p.y};
    return 1;
}

int32_t B_DeleteRecord(int32_t id, int32_t index) {
    Branch* b = branch(curCircuit(), id);
    if (!b || index < 1 || index > static_cast<int32_t>(b->recs.size())) return fail("no such record");
    b->recs.erase(b->recs.begin() + (index - 1));
    return 1;
}

int32_t B_ChangeRecordRef(int32_t id, int32_t index, int32_t ref) {
    Branch* b = branch(curCircuit(), id);
    if (!b || index < 1 || index > static_cast<int32_t>(b->recs.size())) return fail("no such record");
    // The kind stays, so the new id must be of the same sort as the old one, a junction or a node.
    b->recs[index - 1].ref = ref;
    return 1;
}

int32_t B_ChangeBranchNet(int32_t id, int32_t netOrBus) {
    Branch* b = branch(curCircuit(), id);
    if (!b) return fail("no such branch");
    // The status is left alone, so a bus branch needs the id of a bus here and another branch that
    // of a net.
    b->netOrBus = netOrBus;
    return 1;
}

int32_t B_BranchTextArray(int32_t id) {
    Branch* b = branch(curCircuit(), id);
    return b ? handleOf(b->texts.get()) : 0;
}

int32_t B_BranchText(int32_t id, int32_t index) {
    Branch* b = branch(curCircuit(), id);
    return b ? handleOf(arrayAt(*b->texts, index)) : 0;
}

// Bits of -1 accept every kind and a `ref` of 0 every reference. `rec` is filled only on a hit,
// and passing the result plus 1 continues the search.
int32_t B_SearchRecordMaskRef(int32_t id, int32_t from, int32_t bits, int32_t ref, KBranchPointRecord& rec) {
    Branch* b = branch(curCircuit(), id);
    if (!b) return 0;
    for (int32_t i = std::max(from, 1); i <= static_cast<int32_t>(b->recs.size()); ++i) {
        const BranchRec& r = b->recs[i - 1];
        if ((bits == -1 || (r.kind & bits)) && (ref == 0 || r.ref == ref)) {
            B_ReadRecord(id, i, rec);
            return i;
        }
    }
    return 0;
}

int32_t B_MaskRecord(int32_t id, int32_t index, int32_t value, int32_t bits) {
    Branch* b = branch(curCircuit(), id);
    if (!b || index < 1 || index > static_cast<int32_t>(b->recs.size())) return fail("no such record");
    b->recs[index - 1].kind = applyMask(b->recs[index - 1].kind, value, bits);
    return 1;
}

int32_t B_MaskBranchRecords(int32_t id, int32_t value, int32_t bits) {
    Branch* b = branch(curCircuit(), id);
    if (!b) return fail("no such branch");
    for (auto& r : b->recs) r.kind = applyMask(r.kind, value, bits);
    return 1;
}

int32_t B_MaskNodeRecords(int32_t component, int32_t entry, int32_t branchValue, int32_t branchBits,
                          int32_t recordValue, int32_t recordBits, int32_t junctionValue,
                          int32_t junctionBits) {
    Circuit* c = curCircuit();
    if (!c) return 0;
    // A set, because several pins found for the entry may lead to the same node.
    std::unordered_set<int32_t> nodes;
    auto [b, e] = c->schPins.pins(component, entry);
    for (; b != e; ++b) nodes.insert(b->node);
    // An entry without a node has nothing to mask, which counts as success.
    if (nodes.empty()) return 1;
    // Kind bit 2 limits the match to node records, as a junction may have the same number.
    maskBranchesReferring(*c, nodes, 2, branchValue, branchBits, recordValue, recordBits, junctionValue,
                          junctionBits);
    return 1;
}

// Here the caller chooses what `ref` names through kindBits: 2 for a node, 4 for a junction. With
// 6, records of both sorts with that number match.
int32_t B_MaskSelRecords(int32_t kindBits, int32_t ref, int32_t branchValue, int32_t branchBits,
                         int32_t recordValue, int32_t recordBits, int32_t junctionValue,
                         int32_t junctionBits) {
    Circuit* c = curCircuit();
    if (!c) return 0;
    maskBranchesReferring(*c, {ref}, kindBits, branchValue, branchBits, recordValue, recordBits,
                          junctionValue, junctionBits);
    return 1;
}

// Returns the first match in the order of the map. The id must be equal here, whereas
// B_SearchNetPage takes 0 for any.
int32_t B_FindNetPage(int32_t isBus, int32_t id, int32_t page) {
    Circuit* c = curCircuit();
    if (!c) return 0;
    for (auto&& [bid, o] : c->branches->objs) {
        auto& b = static_cast<Branch&>(*o);
        if (isBusBranch(b) == (isBus != 0) && b.netOrBus == id && onPage(*c, b.pageId, page)) return bid;
    }
    return 0;
}

int32_t B_SearchNetPage(int32_t& pos, int32_t isBus, int32_t id, int32_t page) {
    Circuit* c = curCircuit();
    if (!c) return 0;
    // `pos` holds the id of the last hit, and the search goes on behind it. It changes only on a
    // hit, so the caller passes the same variable back unchanged to get the next branch.
    for (Obj* o = mapNext(*c->branches, pos); o; o = mapNext(*c->branches, o->id)) {
        auto& b = static_cast<Branch&>(*o);
        if (isBusBranch(b) == (isBus != 0) && (id == 0 || b.netOrBus == id) && onPage(*c, b.pageId, page)) {
            pos = o->id;
            return pos;
        }
    }
    return 0;
}

int32_t B_FrameBranchLines(int32_t id, int32_t layers, KRect& frame) {
    Circuit* c = curCircuit();
    Branch* b = branch(c, id);
    frame = KRect{};
    if (!b) return 0;
    KRect out;
    bool any = false;
    int32_t points = 0;
    for (const BranchRec& r : b->recs) {
        KPoint p;
        // Leaving a lost point out joins its neighbours by one line: of 4 records with one lost, 3
        // points and so 2 lines remain.
        if (!recordPoint(*c, r, p)) continue;
        growRect(out, any, p);
        ++points;
    }
    // One point makes no line, so the frame stays zero.
    if (points < 2) return 0;
    frame = out;
    return points - 1;
}

int32_t B_FrameBranchTexts(int32_t id, KRect& frame) {
    Branch* b = branch(curCircuit(), id);
    frame = KRect{};
    return b && frameItems(*b->texts, -1, Placement{}, frame) ? 1 : 0;
}

int32_t B_CoverBranch(int32_t x, int32_t y, int32_t distance, int32_t kindFilter, int32_t, int32_t, int32_t) {
    Kernel& k = K();
    // Cleared before the circuit is looked at, so that B_CoverNextBranch cannot hand out hits of
    // an earlier search after a failed one.
    k.coverList.clear();
    k.coverNext = 0;
    Circuit* c = curCircuit();
    if (!c) return 0;
    for (auto&& [id, o] : c->branches->objs) {
        auto& b = static_cast<Branch&>(*o);
        // A filter of 0 accepts every kind of branch.
        if (b.pageId != c->curPage || (kindFilter != 0 && !(b.status & kindFilter))) continue;
        // Stays -1 when fewer than two points are found, and the branch is then no hit.
        int64_t best = -1;
        KPoint prev;
        bool havePrev = false;
        for (const BranchRec& r : b.recs) {
            KPoint p;
            if (!recordPoint(*c, r, p)) continue;
            if (havePrev) {
                const int64_t d = segmentDistance({x, y}, prev, p);
                if (best < 0 || d < best) best = d;
            }
            prev = p;
            havePrev = true;
        }
        if (best >= 0 && best <= distance) k.coverList.emplace_back(best, id);
    }
    // Nearest first; the stable sort keeps branches at equal distance in the order of the map.
    std::stable_sort(k.coverList.begin(), k.coverList.end(),
                     [](auto& a, auto& b) { return a.first < b.first; });
    return B_CoverNextBranch();
}

// Gives the next hit of the last B_CoverBranch and sets coverDistance to its distance; 0 when the
// list is used up. The list keeps ids and distances as they were at the search, so changes made to
// branches since then do not show.
int32_t B_CoverNextBranch() {
    Kernel& k = K();
    if (k.coverNext >= k.coverList.size()) return 0;
    const auto [d, id] = k.coverList[k.coverNext++];
    k.coverDistance = static_cast<int32_t>(d);
    return id;
}

int32_t B_CoverBranchText(int32_t id, int32_t x, int32_t y, int32_t distance, int32_t& branchOut, int32_t,
                          int32_t, int32_t) {
    Circuit* c = curCircuit();
    branchOut = 0;
    if (!c) return 0;
    int64_t best = -1;
    int32_t hit = 0;
    for (auto&& [bid, o] : c->branches->objs) {
        auto& b = static_cast<Branch&>(*o);
        // An id of -1 searches the branches of the current page; another id searches that branch
        // alone, whatever page it is on.
        if (id != -1 ? bid != id : b.pageId != c->curPage) continue;
        for (size_t i = 0; i < b.texts->elems.size(); ++i) {
            KRect f;
            if (!itemFrame(static_cast<const Item&>(*b.texts->elems[i]), f)) continue;
            const int64_t d = rectDistance({x, y}, f);
            // The nearest text wins, and the first one on a tie. With distances 7, 3 and 3 and a
            // limit of 5, the first is too far, the second is taken and the third is not nearer,
            // so the result is 2.
            if (d <= distance && (best < 0 || d < best))
                best = d, hit = static_cast<int32_t>(i) + 1, branchOut = bid;
        }
    }
    // Without a hit the distance of an earlier search is left in place.
    if (hit) K().coverDistance = static_cast<int32_t>(best);
    return hit;
}

// ---- junctions ----

int32_t J_Junction(int32_t id) {
    return handleOf(junction(curCircuit(), id));
}

int32_t J_CreateJunction(int32_t id, int32_t kind, int32_t x, int32_t y) {
    Circuit* c = curCircuit();
    Page* p = curPageOf(c);
    if (!p) return fail("no current page");
    // Checked before the junction is made, so a refused position leaves the circuit unchanged.
    if (!inArea(x, y)) return fail("position outside the drawing area");
    auto j = std::make_unique<Junction>();
    j->status = kind;
    j->pageId = p->id;
    j->x = x, j->y = y;
    return mapInsert(*c->junctions, std::move(j), id);
}

int32_t J_ReadJunction(int32_t id, KJunctionRecord& rec) {
    Junction* j = junction(curCircuit(), id);
    if (!j) return fail("no such junction");
    rec = KJunctionRecord{j->status, j->pageId, j->x, j->y, 0, 0};
    return 1;
}
