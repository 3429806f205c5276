/*
 * Turns a board's nets, footprints, components, grid values and keep-out areas into flat tables
 * for placing. Net, component and symbol records are found through an index by id, where 0 means
 * no record, because entry 0 of the table is a header. setParameters comes first, beginLoad
 * empties the tables, the add calls fill them, and the finish calls write headers, trim and sort.
 * linkNetPins needs both nets and components in place, and finishLoad comes last because it reads
 * the linked pins.
 */
#include "placer/placer_core.h"

#include <algorithm>
#include <cstdlib>

namespace oxl::placer {

// Moves the outline's edges outward to multiples of snap, then cuts the pad frames to it. Division
// truncates toward zero, so with snap 5 a lower edge of -7 becomes -10 and an upper edge of 7
// becomes 10, while a lower edge of 7 becomes 0. Edges already on a multiple stay.
Footprint makeFootprint(const Rect& rawOutline, std::vector<Point> pins, const std::vector<Rect>& padFrames,
                        int32_t snap, int32_t padClearance) {
    const int32_t t = snap > 0 ? snap : 1;
    Rect o = normalised(rawOutline);
    if (o.x1 % t != 0) o.x1 = (o.x1 / t) * t - t;
    if (o.y1 % t != 0) o.y1 = (o.y1 / t) * t - t;
    if (o.x2 % t != 0) o.x2 = (o.x2 / t) * t + t;
    if (o.y2 % t != 0) o.y2 = (o.y2 / t) * t + t;
    Footprint fp;
    fp.outline = o;
    fp.pins = std::move(pins);
    Region pads;
    for (const Rect& frame : padFrames) {
        Rect cut;
        // Widening comes before clipping, so the clearance cannot push a pad beyond the snapped
        // outline. A frame that misses the outline adds nothing.
        if (intersect(widened(normalised(frame), padClearance, padClearance), o, cut)) pads.add(cut);
    }
    fp.pads = pads.rects();
    return fp;
}

// The type picks the row and the shape the column, with shape in the range 0 to 3 that shapeOf
// returns. Type 1 with shape 2 gives 1; values outside the table give 0.
int preferredRotation(int type, int shape) {
    static constexpr int kTable[7][4] = {{0, 2, 3, 1}, {2, 0, 1, 3}, {3, 1, 2, 0}, {1, 3, 0, 2},
                                         {0, 2, 3, 1}, {1, 3, 0, 2}, {0, 2, 3, 1}};
    if (type < 0 || type > 6 || shape < 0 || shape > 3) return 0;
    return kTable[type][shape];
}

// Gives 0 or 1 for an outline at least as wide as high, 2 or 3 for a taller one; the even code
// means the positive side reaches at least as far from the origin. An outline from (-10, -2) to
// (30, 2) is wide and 30 >= 10, so it gives 0.
int shapeOf(const Rect& o, int32_t snap) {
    const int32_t width = snapCeil(o.x2, snap) - snapFloor(o.x1, snap);
    const int32_t height = snapCeil(o.y2, snap) - snapFloor(o.y1, snap);
    if (width >= height) return o.x2 >= std::abs(o.x1) ? 0 : 1;
    return o.y2 >= std::abs(o.y1) ? 2 : 3;
}

// Returns false so that a caller can record the error and leave in one statement.
bool Placer::fail(int32_t code, int32_t function) {
    errorCode_ = code;
    errorFunction_ = function;
    return false;
}

void Placer::clearError() {
    errorCode_ = 0;
    errorFunction_ = 0;
}

// Parameters are accepted once; a second call fails until close resets the object.
bool Placer::setParameters(const Parameters& p, const Rect& boardOutline) {
    step_ = kFnParameters;
    if (parametersSet_) return fail(kErrParametersTwice, kFnParameters);
    params_ = p;
    if (params_.v[14] <= 0) params_.v[14] = 1;
    board_ = normalised(boardOutline);
    // The sums run in 64 bits because two large coordinates could overflow int32_t before the
    // halving.
    centre_ = {int32_t((int64_t(board_.x1) + board_.x2) / 2), int32_t((int64_t(board_.y1) + board_.y2) / 2)};
    boardSize_ = std::max(board_.x2 - board_.x1, board_.y2 - board_.y1);
    for (auto& list : grids_) list.clear();
    gridFlags_.fill(0);
    // Flags 0 to 7 copy v[6] to v[13] and outlast beginLoad, which clears only 8 to 15.
    for (int i = 0; i < 8; ++i) gridFlags_[i] = params_.v[6 + i];
    parametersSet_ = true;
    return true;
}

// Keeps the parameters, so one setup serves several loads. The name patterns are reset, so they
// must be set after this call and before addComponent, which classifies names at once.
void Placer::beginLoad() {
    clearError();
    lockedPlaced_ = false;
    loaded_ = false;
    lastComponent_ = 0;
    step_ = kFnStatusWords;
    compStatus_.clear();
    netStatus_.clear();
    netIndex_.clear();
    // Entry 0 is held for the header that finishNets writes, so real records start at 1.
    netPins_.assign(1, Long2{0, 0});
    compIndex_.clear();
    compPins_.assign(1, Long2{0, 0});
    symbolIndex_.clear();
    symbolData_.assign(1, Long4{0, 0, 0, 0});
    for (auto& list : grids_) list.clear();
    for (int i = 8; i < 16; ++i) gridFlags_[i] = 0;
    patterns_ = PatternClasses{};
    for (auto& list : obstacles_) list.clear();
}

// Appends an entry with the pin count, then one entry per pin. A first net with 3 pins gets head 1
// and fills entries 1 to 4, so the next one starts at 5. Nodes with a zero component or pin are
// dropped before counting.
bool Placer::addNet(int32_t id, int32_t kernelFlags, const std::vector<NodeRef>& nodes) {
    step_ = kFnNets;
    if (id < 0) return fail(kErrNetId, kFnNets);
    std::vector<Long2> pins;
    for (const NodeRef& n : nodes)
        if (n.component != 0 && n.pin != 0) pins.push_back({n.component, n.pin});
    if (pins.size() < 2) return true;  // a net needs two pins to pull components together
    if (netIndex_.size() <= std::size_t(id)) netIndex_.resize(std::size_t(id) + 1, 0);
    if (netStatus_.size() <= std::size_t(id)) netStatus_.resize(std::size_t(id) + 1, 0);
    netIndex_[id] = int32_t(netPins_.size());
    netPins_.push_back({int32_t(pins.size()), 0});
    netPins_.insert(netPins_.end(), pins.begin(), pins.end());
    netStatus_[id] = kStNetKept | ((kernelFlags & 2) ? kStNetPower : 0);
    return true;
}

void Placer::finishNets() {
    // The header holds the table's size and last position, so it is right only once the last net
    // is in.
    netPins_[0] = {int32_t(netPins_.size()), int32_t(netPins_.size()) - 1};
    netPins_.shrink_to_fit();
    netIndex_.shrink_to_fit();
    step_ = kFnSymbolTables;
}

bool Placer::hasFootprint(int32_t symbol) const {
    return symbol > 0 && std::size_t(symbol) < symbolIndex_.size() && symbolIndex_[symbol] != 0;
}

// Stores outline, pin count, pins, pad count, pads. With 2 pins and 1 pad from position p, the
// pins are at p + 2 and p + 3, the pad count at p + 4 and the pad at p + 5. padCountOf and
// footprint walk the same layout, so the three must change together.
bool Placer::addFootprint(int32_t symbol, const Footprint& fp) {
    step_ = kFnFootprint;
    if (symbol < 1) return fail(kErrSymbolId, kFnFootprint);
    if (symbolIndex_.size() <= std::size_t(symbol)) symbolIndex_.resize(std::size_t(symbol) + 1, 0);
    symbolIndex_[symbol] = int32_t(symbolData_.size());
    symbolData_.push_back({fp.outline.x1, fp.outline.y1, fp.outline.x2, fp.outline.y2});
    symbolData_.push_back({int32_t(fp.pins.size()), 0, 0, 0});
    for (const Point& p : fp.pins) symbolData_.push_back({p.x, p.y, 0, 0});
    symbolData_.push_back({int32_t(fp.pads.size()), 0, 0, 0});
    for (const Rect& r : fp.pads) symbolData_.push_back({r.x1, r.y1, r.x2, r.y2});
    return true;
}

std::size_t Placer::padCountOf(int32_t symbol) const {
    if (!hasFootprint(symbol)) return 0;
    const std::size_t p = std::size_t(symbolIndex_[symbol]);
    return std::size_t(std::max(symbolData_[p + 2 + std::size_t(symbolData_[p + 1][0])][0], 0));
}

Footprint Placer::footprint(int32_t symbol) const {
    Footprint fp;
    if (!hasFootprint(symbol)) return fp;
    std::size_t p = std::size_t(symbolIndex_[symbol]);
    const Long4& o = symbolData_[p];
    fp.outline = {o[0], o[1], o[2], o[3]};
    const int32_t n = symbolData_[p + 1][0];
    for (int32_t i = 0; i < n; ++i) fp.pins.push_back({symbolData_[p + 2 + i][0], symbolData_[p + 2 + i][1]});
    const std::size_t q = p + 2 + std::size_t(n);
    const int32_t m = symbolData_[q][0];
    for (int32_t j = 0; j < m; ++j) {
        const Long4& r = symbolData_[q + 1 + j];
        fp.pads.push_back({r[0], r[1], r[2], r[3]});
    }
    return fp;
}

// Packs the name classes and flags into one status word, then reserves a zeroed slot per pin
// behind the symbol and pin count. linkNetPins fills those slots later. A negative pin count is
// taken as 0.
bool Placer::addComponent(int32_t id, const std::string& name, int32_t kernelFlags, int32_t symbol,
                          int32_t pinCount) {
    step_ = kFnComponents;
    if (id < 1) return fail(kErrComponentId, kFnComponents);
    const int32_t groupA = classify(name, patterns_.sideA);
    const int32_t groupB = classify(name, patterns_.sideB);
    const int32_t type = classify(name, patterns_.types);
    int32_t st =
        kStLoaded | (groupA << kSideAGroupShift) | (groupB << kSideBGroupShift) | (type << kTypeShift);
    if (kernelFlags & 2) st |= kStSideB;
    if (kernelFlags & 32) st |= kStLocked;
    if (compStatus_.size() <= std::size_t(id)) compStatus_.resize(std::size_t(id) + 1, 0);
    if (compIndex_.size() <= std::size_t(id)) compIndex_.resize(std::size_t(id) + 1, 0);
    compStatus_[id] = st;
    compIndex_[id] = int32_t(compPins_.size());
    const int32_t n = std::max(pinCount, 0);
    compPins_.push_back({symbol, n});
    compPins_.insert(compPins_.end(), std::size_t(n), Long2{0, 0});
    return true;
}

void Placer::finishComponents() {
    compPins_[0] = {int32_t(compPins_.size()), int32_t(compPins_.size()) - 1};
    compPins_.shrink_to_fit();
    compIndex_.shrink_to_fit();
    symbolData_[0] = {int32_t(symbolData_.size()), int32_t(symbolData_.size()) - 1, 0, 0};
    symbolData_.shrink_to_fit();
    symbolIndex_.shrink_to_fit();
    // The status words cover the highest component or net id.
    const std::size_t ids = std::max(compStatus_.size(), netStatus_.size());
    compStatus_.resize(ids, 0);
    netStatus_.resize(ids, 0);
    step_ = kFnObstacleLists;
}

// A list number outside 0 to 15 is ignored without an error. Snapping can make different values
// equal; finishGrids removes the duplicates.
void Placer::addGridValue(int list, int32_t value) {
    step_ = kFnGrids;
    if (list < 0 || list >= 16) return;
    grids_[list].push_back(snapTowardZero(value, params_.snap()));
}

void Placer::finishGrids() {
    for (auto& list : grids_) {
        // Candidates are taken by scanning a list upward from a window's left or lower edge.
        std::sort(list.begin(), list.end());
        // unique drops only neighbouring equals, so it depends on the sort.
        list.erase(std::unique(list.begin(), list.end()), list.end());
    }
    // Divides the range by the number of values, not of gaps: {0, 10, 20, 30} gives 30 / 4 = 7. A
    // list with fewer than two values counts as 0.
    auto spacing = [](const std::vector<int32_t>& l) -> int64_t {
        if (l.size() < 2) return 0;
        return std::llabs(int64_t(l.front()) - l.back()) / int64_t(l.size());
    };
    // Compares list g with g + 4, and g + 8 with g + 12. The flag is 1 when the first spacing is
    // strictly smaller, as with 7 against 16; equal spacings give 0.
    for (int g = 0; g < 4; ++g) {
        gridFlags_[8 + g] = spacing(grids_[g]) < spacing(grids_[4 + g]) ? 1 : 0;
        gridFlags_[12 + g] = spacing(grids_[8 + g]) < spacing(grids_[12 + g]) ? 1 : 0;
    }
    step_ = kFnKeepOut;
}

void Placer::addKeepOut(bool sideB, const Rect& r) {
    step_ = kFnKeepOut;
    obstacles_[sideB ? 1 : 0].add(normalised(r));
}

void Placer::addBoardStrips(const Rect& outline) {
    step_ = kFnKeepOut;
    const Rect b = normalised(outline);
    board_ = b;
    for (auto& list : obstacles_) list.setArea(b);
    const int32_t c = params_.boardStrip();
    // The offsets of 1 keep the strips from sharing coordinates. For a board from (0, 0) to (100,
    // 80) and c = 5 they cover x 0-5 by y 0-80, x 6-100 by y 0-5, x 95-100 by y 6-80, and x 6-94
    // by y 75-80.
    const Rect strips[4] = {{b.x1, b.y1, b.x1 + c, b.y2},
                            {b.x1 + c + 1, b.y1, b.x2, b.y1 + c},
                            {b.x2 - c, b.y1 + c + 1, b.x2, b.y2},
                            {b.x1 + c + 1, b.y2 - c, b.x2 - c - 1, b.y2}};
    for (const Rect& s : strips) {
        obstacles_[0].add(normalised(s));
        obstacles_[1].add(normalised(s));
    }
}

// Writes net ids back into the component pin slots, skipping pins whose component has no record or
// whose number is out of range. Nets are walked in id order, so the highest id wins when several
// list the same pin.
void Placer::linkNetPins() {
    for (std::size_t net = 0; net < netIndex_.size(); ++net) {
        const int32_t head = netIndex_[net];
        if (head == 0) continue;
        const int32_t count = netPins_[head][0];
        for (int32_t k = 1; k <= count; ++k) {
            const auto [comp, pin] = netPins_[head + k];
            if (comp < 1 || std::size_t(comp) >= compIndex_.size() || compIndex_[comp] == 0) continue;
            const int32_t at = compIndex_[comp];
            if (pin < 1 || pin > compPins_[at][1]) continue;
            compPins_[at + pin] = {int32_t(net), 0};
        }
    }
    step_ = kFnConnectionList;
}

void Placer::finishLoad() {
    loaded_ = true;
    lastComponent_ = 0;
    progress_.assign(compStatus_.size(), Progress{});
    for (std::size_t id = 1; id < progress_.size(); ++id) progress_[id].pins = pinCountOf(int32_t(id));
    waiting_.assign(std::size_t(kMaxPinsConsidered) + 1, {});
    waitingWithMorePins_.assign(std::size_t(kMaxPinsConsidered) + 1, {});
    topWaiting_ = -1;
    netPinLinked_.assign(netPins_.size(), 0);
    for (std::size_t net = 0; net < netIndex_.size(); ++net) {
        const int32_t head = netIndex_[net];
        if (head == 0) continue;
        for (int32_t k = 1; k <= netPins_[head][0]; ++k) {
            const auto [comp, pin] = netPins_[head + k];
            // Marks the entry when the pin's record names this net. If nets 3 and 7 both list a
            // pin, its record holds 7, so the entry under net 3 gets 0.
            netPinLinked_[std::size_t(head + k)] = pinRecord(comp, pin)[0] == int32_t(net) ? 1 : 0;
        }
    }
    // Room in the obstacle lists for every component's box and pads: the lists do not move while placing.
    std::array<std::size_t, 2> more{};
    for (int32_t id : loadedComponents()) {
        addWaiting(id);
        const bool sideB = sideBOf(id);
        // A component counts one box on its own side and its pads on the opposite one: with 3 pads
        // and side B unset, list 0 gets 1 and list 1 gets 3.
        ++more[sideB ? 1 : 0];
        more[sideB ? 0 : 1] += padCountOf(componentSymbol(id));
    }
    for (std::size_t side = 0; side < 2; ++side) obstacles_[side].reserve(more[side]);
}

void Placer::close() {
    *this = Placer{};
}

int32_t Placer::componentStatus(int32_t id) const {
    return id >= 0 && std::size_t(id) < compStatus_.size() ? compStatus_[id] : 0;
}

int32_t Placer::netStatus(int32_t id) const {
    return id >= 0 && std::size_t(id) < netStatus_.size() ? netStatus_[id] : 0;
}

// Both kinds of flags for one id share a word here, so their bits must stay distinct for a caller
// to tell them apart.
int32_t Placer::status(int32_t id) const {
    return componentStatus(id) | netStatus(id);
}

bool Placer::symbolEntry(int32_t i, std::array<int32_t, 4>& out) const {
    if (i < 0 || std::size_t(i) >= symbolData_.size()) return false;
    out = symbolData_[i];
    return true;
}

int32_t Placer::componentSymbol(int32_t id) const {
    if (id < 1 || std::size_t(id) >= compIndex_.size() || compIndex_[id] == 0) return 0;
    return compPins_[compIndex_[id]][0];
}

int32_t Placer::pinCountOf(int32_t id) const {
    if (id < 1 || std::size_t(id) >= compIndex_.size() || compIndex_[id] == 0) return 0;
    return compPins_[compIndex_[id]][1];
}

// Pins count from 1 because the record's first entry holds the symbol and pin count. An unknown
// component has no pins, so it yields zeros too.
std::array<int32_t, 2> Placer::pinRecord(int32_t component, int32_t pin) const {
    if (pin < 1 || pin > pinCountOf(component)) return {0, 0};
    return compPins_[compIndex_[component] + pin];
}

std::vector<int32_t> Placer::loadedComponents() const {
    std::vector<int32_t> ids;
    for (std::size_t id = 1; id < compStatus_.size(); ++id)
        if (compStatus_[id] & kStLoaded) ids.push_back(int32_t(id));
    return ids;
}

// The status, grid and obstacle terms count elements in use, not reserved capacity, and each grid
// list is charged one extra word.
int64_t Placer::sizeOfUsedMemory() const {
    int64_t sum = int64_t(sizeOfComp()) + sizeOfCompNet() + sizeOfNet() + sizeOfNetNode() + sizeOfSymbol() +
                  sizeOfSymbEntry();
    sum += int64_t(compStatus_.size()) * 4;
    for (const auto& list : grids_) sum += int64_t(list.size() + 1) * 4;
    sum += int64_t(gridFlags_.size()) * 4;
    for (const auto& list : obstacles_) sum += int64_t(list.rects().size()) * 16;
    return sum;
}

}  // namespace oxl::placer
