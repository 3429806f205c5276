/*
 * Copies a layout from the kernel into the placer's tables and carries placement results back.
 * loadLayout runs the loaders in a fixed order, stops at the first that fails, and links nets to
 * pins once all have succeeded. Footprint loading and lockedShape both frame pads through the
 * kernel's shared component and pad location, so they set it before each pad and the component
 * location is zeroed afterwards. KernelPlacementHost moves components, reads them back and draws
 * them during placement.
 */
#include "placer/kernel_layout.h"

#include "oxlkrn/draw.h"
#include "oxlkrn/kernel.h"

namespace oxl::placer {

namespace {

constexpr int32_t kAllItems = 65535;

Rect fromK(const KRect& r) {
    return normalised({r.x1, r.y1, r.x2, r.y2});
}

// Puts a component back to its own angle and side and clears the placement, however the reading ends.
class ComponentTurnBack {
public:
    // rec must hold the state read before the component is turned, since the angle and side to
    // restore are taken here.
    ComponentTurnBack(int32_t id, const KLayoutCompRecord& rec)
        : id_(id), angle_(rec.angle), side_((rec.status & 2) ? 1 : 0) {}
    ~ComponentTurnBack() {
        L_ChangeCompDispAttr(id_, angle_, side_);
        S_SetCompLocation(0, 0, 0, 0);
    }
    ComponentTurnBack(const ComponentTurnBack&) = delete;
    ComponentTurnBack& operator=(const ComponentTurnBack&) = delete;

private:
    int32_t id_, angle_, side_;
};

// Visits the items of a symbol that carry a link number, in array order; false when visit says so.
template <typename Visit>
bool forLinkedItems(int32_t symbol, int32_t link, Visit visit) {
    const int32_t array = S_SymbolItemArray(symbol);
    if (array == 0) return true;
    // Resumes one past the last hit, so the same item is not visited twice; a result of zero or
    // less ends the walk.
    for (int32_t index = IA_SearchMaskLink(array, 1, kAllItems, link); index > 0;
         index = IA_SearchMaskLink(array, index + 1, kAllItems, link)) {
        KItemRecord rec{};
        const bool read = I_ReadItem(S_SymbolItem(symbol, index), rec) != 0;
        if (!visit(read, rec)) return false;
    }
    return true;
}

bool loadNets(Placer& placer) {
    const int32_t map = DB_NetMap();
    int32_t pos = OM_GetFirst(map);
    std::vector<NodeRef> nodes;
    while (const int32_t net = OM_SearchMask(map, pos, 0, 0)) {
        if (net < 0) return placer.fail(kErrNetId, kFnNets);
        KNetRecord rec{};
        if (!N_ReadNet(net, rec)) return placer.fail(kErrReadNet, kFnNets);
        // The buffer is shared by all nets; without this a net would also receive the nodes of
        // those before it.
        nodes.clear();
        const int32_t nodeMap = N_NodeMap(net);
        int32_t npos = OM_GetFirst(nodeMap);
        while (const int32_t node = OM_SearchMask(nodeMap, npos, 0, 0)) {
            KNodeRecord nr{};
            if (!N_ReadNode(net, node, nr)) return placer.fail(kErrReadNode, kFnNets);
            nodes.push_back({nr.layComp, nr.layEntry});
        }
        if (!placer.addNet(net, rec.status, nodes)) return false;
    }
    placer.finishNets();
    return true;
}

bool loadPatterns(Placer& placer) {
    const int32_t symbol = placer.parameters().parameterSymbol();
    PatternClasses& pc = placer.patterns();
    // Links 21 to 24 fill the side A classes 0 to 3, 25 to 28 those of side B, and 31 to 37 the
    // type classes 0 to 6; 29 and 30 are passed over. Link 33, for example, is type class 2.
    for (int32_t link = 21; link <= 37; ++link) {
        std::vector<std::string>* patternSlots = nullptr;
        if (link <= 24)
            patternSlots = &pc.sideA.classes[std::size_t(link - 21)];
        else if (link <= 28)
            patternSlots = &pc.sideB.classes[std::size_t(link - 25)];
        else if (link >= 31)
            patternSlots = &pc.types.classes[std::size_t(link - 31)];
        else
            continue;
        const int32_t code = link <= 24 ? kErrParameterItem : kErrKeepOutItem;
        if (!forLinkedItems(symbol, link, [&](bool read, const KItemRecord& rec) {
                if (!read) return placer.fail(code, kFnComponents);
                // A missing text is passed on as an empty pattern, which classify treats as a gap
                // or as the end of the class.
                addPattern(*patternSlots, rec.text ? rec.text : "");
                return true;
            }))
            return false;
    }
    return true;
}

// Measures a symbol on one component that uses it, turned to angle 0 on side 0, and takes all
// geometry relative to that component's origin, so the result serves other components with the
// same symbol.
bool loadFootprint(Placer& placer, int32_t id, int32_t symbol) {
    placer.setStep(kFnFootprint);
    if (symbol < 1) return placer.fail(kErrSymbolId, kFnFootprint);
    S_SetCompLocation(0, 0, 0, 0);
    KLayoutCompRecord rec{};
    if (!L_ReadComponent(id, rec)) return placer.fail(kErrReadComponent, kFnFootprint);
    const ComponentTurnBack turnBack(id, rec);
    L_ChangeCompDispAttr(id, 0, 0);
    KSymbolRecord srec{};
    const int32_t entries = S_ReadSymbol(symbol, srec) ? srec.entryCount : 0;

    KRect pinFrame{}, itemFrame{};
    const bool havePins = L_FrameCompEntries(id, pinFrame) != 0;
    // A footprint without pins (a mounting hole, a fiducial) is framed by its items alone.
    if (!havePins && entries > 0) return placer.fail(kErrFramePins, kFnFootprint);
    // Without an item frame, a box of 2 by 2 around the origin keeps the outline's area above
    // zero.
    Rect outline =
        L_FrameCompItems(id, itemFrame) ? fromK(itemFrame) : Rect{rec.x - 1, rec.y - 1, rec.x + 1, rec.y + 1};
    if (havePins) outline = unite(outline, fromK(pinFrame));
    outline = moved(outline, -rec.x, -rec.y);

    std::vector<Point> pins;
    std::vector<Rect> pads;
    const int32_t padStacks = S_SymbolPadStackMap(symbol);
    for (int32_t e = 1; e <= entries; ++e) {
        KEntryRecord er{};
        if (!L_ReadEntry(id, e, er)) return placer.fail(kErrReadPin, kFnFootprint);
        const Point offset{er.x - rec.x, er.y - rec.y};
        // Stored before the filters below, so pin e is at index e - 1 even when it has no drilled
        // pad.
        pins.push_back(offset);
        if ((er.kind & 0xFF) != 2) continue;
        const int32_t stack = OM_Object(padStacks, er.padStack);
        KPadStackRecord pr{};
        if (stack == 0 || !S_ReadPadStack(stack, pr)) return placer.fail(kErrReadPadStack, kFnFootprint);
        if (pr.hole1 == 0) continue;  // only drilled pads reach the other side
        // With the component at zero and the pad at its offset, the frame comes out in footprint
        // coordinates.
        S_SetCompLocation(0, 0, 0, 0);
        S_SetPadLocation(offset.x, offset.y, er.rotation);
        KRect frame{};
        if (!S_FramePadStack(stack, 1, frame)) return placer.fail(kErrFramePad, kFnFootprint);
        pads.push_back(fromK(frame));
    }
    const Parameters& p = placer.parameters();
    return placer.addFootprint(symbol,
                               makeFootprint(outline, std::move(pins), pads, p.snap(), p.padClearance()));
}

bool loadComponents(Placer& placer) {
    placer.setStep(kFnComponents);
    const int32_t map = DB_LayCompMap();
    int32_t pos = OM_GetFirst(map);
    while (const int32_t id = OM_SearchMask(map, pos, 0, 0)) {
        // Stays at the current id when a later call fails; a complete walk sets it to 0.
        placer.setLastComponent(id);
        if (id < 1) return placer.fail(kErrComponentId, kFnComponents);
        KLayoutCompRecord rec{};
        if (!L_ReadComponent(id, rec)) return placer.fail(kErrReadComponent, kFnComponents);
        if (rec.packageId == 0) continue;
        if (!placer.hasFootprint(rec.packageId) && !loadFootprint(placer, id, rec.packageId)) return false;
        KSymbolRecord srec{};
        const int32_t pins = S_ReadSymbol(rec.packageId, srec) ? srec.entryCount : 0;
        if (!placer.addComponent(id, rec.name ? rec.name : "", rec.status, rec.packageId, pins)) return false;
    }
    placer.setLastComponent(0);
    placer.finishComponents();
    return true;
}

bool loadGrids(Placer& placer) {
    placer.setStep(kFnGrids);
    const int32_t symbol = placer.parameters().parameterSymbol();
    for (int32_t link = 1; link <= 16; ++link) {
        const bool sideB = link > 8;
        const bool xList = link % 2 == 0;
        const int group = ((link - 1) % 8) / 2;
        // Lists 0 to 3 hold side A's x values by group, 4 to 7 its y values, and 8 to 15 repeat
        // this for side B. Odd links are y lists: link 1 goes to list 4, link 2 to list 0 and link
        // 15 to list 15. Placer::gridLists relies on the same numbering.
        const int list = (sideB ? 8 : 0) + (xList ? 0 : 4) + group;
        if (!forLinkedItems(symbol, link, [&](bool read, const KItemRecord& rec) {
                if (!read) return placer.fail(kErrParameterItem, kFnGrids);
                placer.addGridValue(list, xList ? rec.x : rec.y);
                return true;
            }))
            return false;
    }
    placer.finishGrids();
    return true;
}

bool loadKeepOuts(Placer& placer) {
    placer.setStep(kFnKeepOut);
    const int32_t symbol = placer.parameters().keepOutSymbol();
    for (int32_t link = 1; link <= 2; ++link) {
        if (!forLinkedItems(symbol, link, [&](bool read, const KItemRecord& rec) {
                if (!read) return placer.fail(kErrKeepOutItem, kFnKeepOut);
                // k1 and k2 are extents from the item's position; normalising allows negative
                // ones: x 10 with k1 -4 covers 6 to 10.
                placer.addKeepOut(link == 2, normalised({rec.x, rec.y, rec.x + rec.k1, rec.y + rec.k2}));
                return true;
            }))
            return false;
    }
    Rect board;
    if (!frameBoardOutline(board)) return placer.fail(kErrBoardOutline, kFnKeepOut);
    placer.addBoardStrips(board);
    return true;
}

}  // namespace

int quarterTurns(int32_t angle) {
    // The second remainder lifts negative angles into range: -90000 becomes 270000 and yields 3.
    // The mask below folds the last half quarter back to zero: 350000 + 45000 divided by 90000 is
    // 4, which gives 0.
    const int64_t a = ((int64_t(angle) % 360000) + 360000) % 360000;
    return int((a + 45000) / 90000) & 3;
}

bool frameBoardOutline(Rect& box) {
    KRect frame{};
    if (!T_FrameTraceLines(-1, -1, frame)) return false;
    box = fromK(frame);
    return true;
}

bool loadLayout(Placer& placer) {
    placer.beginLoad();
    const bool ok = loadNets(placer) && loadPatterns(placer) && loadComponents(placer) && loadGrids(placer) &&
                    loadKeepOuts(placer);
    // Runs whether or not the load succeeded, so no component location outlasts it.
    S_SetCompLocation(0, 0, 0, 0);
    if (!ok) return false;
    placer.linkNetPins();
    placer.finishLoad();
    return true;
}

int32_t KernelPlacementHost::lockedShape(int32_t id, LockedShape& shape) {
    KLayoutCompRecord rec{};
    if (!L_ReadComponent(id, rec)) return kErrReadComponent;
    const bool sideB = (rec.status & 2) != 0;
    // Stands in for a missing frame, so a component without pins or items still gets an outline at
    // its position.
    const Rect at{rec.x, rec.y, rec.x, rec.y};
    KRect frame{};
    shape.outline = L_FrameCompEntries(id, frame) ? fromK(frame) : at;
    shape.outline = unite(shape.outline, L_FrameCompItems(id, frame) ? fromK(frame) : at);
    shape.pads.clear();
    // Pads are framed in the footprint's own coordinates and turned once, by the component's quarter turn and
    // side: the board positions of L_ReadEntry already carry the component's angle.
    const int rotation = quarterTurns(rec.angle);
    const int32_t symbol = rec.packageId;
    const int32_t padStacks = S_SymbolPadStackMap(symbol);
    KSymbolRecord srec{};
    const int32_t entries = S_ReadSymbol(symbol, srec) ? srec.entryCount : 0;
    int32_t code = 0;
    for (int32_t e = 1; e <= entries && code == 0; ++e) {
        KEntryRecord er{};
        if (!S_ReadEntry(symbol, e, er) || (er.kind & 0xFF) != 2) continue;
        const int32_t stack = OM_Object(padStacks, er.padStack);
        KPadStackRecord pr{};
        if (stack == 0 || !S_ReadPadStack(stack, pr)) {
            // Leaves the loop instead of returning, so the location is still cleared below.
            code = kErrReadPadStack;
            break;
        }
        if (pr.hole1 == 0) continue;
        S_SetCompLocation(0, 0, 0, 0);
        S_SetPadLocation(er.x, er.y, er.rotation);
        KRect local{};
        if (!S_FramePadStack(stack, 1, local)) {
            code = kErrFramePad;
            break;
        }
        // A local pad {10,-2,14,2} with rotation 1 on side A turns into {-2,10,2,14}; for a
        // component at (100,200) it lies at {98,210,102,214}.
        shape.pads.push_back(moved(turned(fromK(local), rotation, sideB), rec.x, rec.y));
    }
    S_SetCompLocation(0, 0, 0, 0);
    return code;
}

bool KernelPlacementHost::moveComponent(int32_t id, int32_t x, int32_t y, int rotation, bool sideB) {
    // The angle and side are changed once the position has been accepted; if that second call
    // fails, false is returned and nothing here takes the move back.
    return O_ChangePosition(L_Component(id), x, y) != 0 &&
           L_ChangeCompDispAttr(id, (rotation & 3) * 90000, sideB ? 1 : 0) != 0;
}

bool KernelPlacementHost::placedPin(int32_t id, int32_t pin, Point& p) {
    KEntryRecord er{};
    // Reads the kernel's current position, so for a component being placed this must follow
    // moveComponent. p is untouched on failure.
    if (!L_ReadEntry(id, pin, er)) return false;
    p = {er.x, er.y};
    return true;
}

void KernelPlacementHost::drawComponent(int32_t target, int32_t id) {
    L_DrawComponent(target, id);
}

}  // namespace oxl::placer
