// Placement of locked, first and next components on the loaded tables.
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "placer/placer_core.h"

namespace oxl::placer {

namespace {

int64_t pointKey(Point p) {
    return (int64_t(p.x) << 32) ^ uint32_t(p.y);
}

int64_t distance(Point a, Point b) {
    const double dx = double(a.x) - double(b.x);
    const double dy = double(a.y) - double(b.y);
    return int64_t(std::sqrt(dx * dx + dy * dy));
}

Rect square(Point c, int32_t half) {
    return {c.x - half, c.y - half, c.x + half, c.y + half};
}

}  // namespace

Placer::Pose Placer::poseOf(int32_t component, int rotation) const {
    const Footprint fp = footprint(componentSymbol(component));
    const int32_t t = params_.snap();
    Pose pose;
    pose.rotation = rotation & 3;
    pose.sideB = sideBOf(component);
    pose.box = turned(fp.outline, pose.rotation, pose.sideB);
    pose.lowerLeft = {snapTowardZero(pose.box.x1, t), snapTowardZero(pose.box.y1, t)};
    for (const Rect& pad : fp.pads) pose.pads.push_back(turned(pad, pose.rotation, pose.sideB));
    const std::size_t pins = std::min<std::size_t>(fp.pins.size(), kMaxPinsConsidered);
    for (std::size_t i = 0; i < pins; ++i) pose.pins.push_back(turned(fp.pins[i], pose.rotation, pose.sideB));
    return pose;
}

Point Placer::originFor(const Pose& pose, Point candidate) const {
    return {candidate.x - pose.lowerLeft.x, candidate.y - pose.lowerLeft.y};
}

bool Placer::fits(const Pose& pose, Point candidate) const {
    const Point o = originFor(pose, candidate);
    if (obstacles_[pose.sideB ? 1 : 0].overlapsAny(moved(pose.box, o.x, o.y))) return false;
    // Through-hole pads reach the other side: they must stay clear of what lies there.
    const ObstacleList& other = obstacles_[pose.sideB ? 0 : 1];
    for (const Rect& pad : pose.pads)
        if (other.overlapsAny(moved(pad, o.x, o.y))) return false;
    return true;
}

void Placer::gridLists(int32_t component, bool orientationInverted, const std::vector<int32_t>*& xs,
                       const std::vector<int32_t>*& ys) const {
    const int32_t st = componentStatus(component);
    const bool sideB = (st & kStSideB) != 0;
    const int g = sideB ? (st >> kSideBGroupShift) & 3 : (st >> kSideAGroupShift) & 3;
    const int xList = sideB ? 8 + g : g;
    const int yList = sideB ? 12 + g : 4 + g;
    xs = &grids_[xList];
    ys = &grids_[yList];
    const bool exchangeAllowed = gridFlags_[sideB ? 4 + g : g] != 0;
    const bool spacingFlag = gridFlags_[sideB ? 12 + g : 8 + g] != 0;
    const Rect o = footprint(componentSymbol(component)).outline;
    bool orientation = (o.x2 - o.x1) < (o.y2 - o.y1);
    if (orientationInverted) orientation = !orientation;
    if (exchangeAllowed && orientation != spacingFlag) std::swap(xs, ys);
}

void Placer::candidates(const std::vector<int32_t>& xs, const std::vector<int32_t>& ys, const Region& region,
                        const Pose& pose, std::vector<Point>& out, bool firstOnly) const {
    std::unordered_set<int64_t> seen;
    for (const Rect& r : region.rects()) {
        for (auto xi = std::lower_bound(xs.begin(), xs.end(), r.x1); xi != xs.end() && *xi <= r.x2; ++xi) {
            for (auto yi = std::lower_bound(ys.begin(), ys.end(), r.y1); yi != ys.end() && *yi <= r.y2;
                 ++yi) {
                const Point c{*xi, *yi};
                if (!seen.insert(pointKey(c)).second) continue;
                if (!fits(pose, c)) continue;
                out.push_back(c);
                if (firstOnly) return;
            }
        }
    }
}

int64_t Placer::cost(const Pose& pose, Point candidate, const Connections& connections) const {
    const Point o = originFor(pose, candidate);
    int64_t sum = 0;
    const std::size_t pins = std::min(pose.pins.size(), connections.size());
    for (std::size_t i = 0; i < pins; ++i) {
        if (connections[i].empty()) continue;
        const Point p{o.x + pose.pins[i].x, o.y + pose.pins[i].y};
        int64_t best = -1;
        for (const Point& n : connections[i]) {
            const int64_t d = distance(p, n);
            if (best < 0 || d < best) best = d;
        }
        sum += best;
    }
    return sum;
}

Placer::Connections Placer::connectionsOf(int32_t component) const {
    const int32_t n = std::min(pinCountOf(component), int32_t(kMaxPinsConsidered));
    Connections connections(std::size_t(std::max(n, 0)));
    const int32_t head = compIndex_[component];
    for (int32_t i = 1; i <= n; ++i) {
        const int32_t net = compPins_[head + i][0];
        if (net <= 0 || std::size_t(net) >= netIndex_.size() || netIndex_[net] == 0) continue;
        const int32_t at = netIndex_[net];
        for (int32_t k = 1; k <= netPins_[at][0]; ++k) {
            const auto [other, pin] = netPins_[at + k];
            if (other == component || !(componentStatus(other) & kStPlaced)) continue;
            const auto rec = pinRecord(other, pin);
            connections[std::size_t(i - 1)].push_back({rec[0], rec[1]});
        }
    }
    return connections;
}

Region Placer::neighbourWindow(const Connections& connections, int32_t halfSize) const {
    Region region;
    bool first = true;
    std::vector<std::vector<Point>> done;  // pins of one net give the same squares: take each set once
    for (const auto& neighbours : connections) {
        if (neighbours.empty()) continue;
        if (std::find(done.begin(), done.end(), neighbours) != done.end()) continue;
        done.push_back(neighbours);
        Region squares;
        for (const Point& n : neighbours) squares.add(square(n, halfSize));
        if (first) {
            squares.clip(board_);
            region = std::move(squares);
            first = false;
        } else {
            region = region.intersected(squares);
        }
        if (region.empty()) break;
    }
    return region;
}

Placer::Choice Placer::searchNearNeighbours(int32_t component, const std::vector<int>& rotations,
                                            bool orientationInverted, const Connections& connections) const {
    Choice choice;
    const std::vector<int32_t>* xs = nullptr;
    const std::vector<int32_t>* ys = nullptr;
    gridLists(component, orientationInverted, xs, ys);
    std::vector<Pose> poses;
    for (int r : rotations) poses.push_back(poseOf(component, r));
    std::vector<Point> found;
    for (int64_t s = kWindowStep; s <= boardSize_; s += kWindowStep) {
        const Region region = neighbourWindow(connections, int32_t(s));
        if (region.empty()) continue;
        found.clear();
        candidates(*xs, *ys, region, poses[0], found, false);
        if (found.empty()) continue;
        choice.found = true;
        for (std::size_t p = 0; p < poses.size(); ++p) {
            for (const Point& c : found) {
                if (p > 0 && !fits(poses[p], c)) continue;
                const int64_t k = cost(poses[p], c, connections);
                // The first rotation's earliest cheapest candidate stands unless a later one is strictly
                // cheaper.
                if ((p == 0 && c == found.front()) || k < choice.cost) {
                    choice.cost = k;
                    choice.candidate = c;
                    choice.rotation = poses[p].rotation;
                }
            }
        }
        return choice;
    }
    return choice;
}

bool Placer::firstFreeInSquares(int32_t component, int rotation, Point centre, int32_t start,
                                Point& candidate) const {
    const std::vector<int32_t>* xs = nullptr;
    const std::vector<int32_t>* ys = nullptr;
    gridLists(component, false, xs, ys);
    const Pose pose = poseOf(component, rotation);
    std::vector<Point> found;
    for (int64_t half = start; half < boardSize_; half += kWindowStep) {
        Region window;
        window.add(square(centre, int32_t(half)));
        candidates(*xs, *ys, window, pose, found, true);
        if (!found.empty()) {
            candidate = found.front();
            return true;
        }
    }
    return false;
}

bool Placer::commitPins(PlacementHost& host, int32_t target, int32_t component) {
    compStatus_[component] |= kStPlaced;
    const auto at = std::lower_bound(unplaced_.begin(), unplaced_.end(), component);
    if (at != unplaced_.end() && *at == component) unplaced_.erase(at);
    const int32_t head = compIndex_[component];
    const int32_t n = compPins_[head][1];
    for (int32_t i = 1; i <= n; ++i) {
        const int32_t net = compPins_[head + i][0];
        if (net <= 0) continue;
        if (!(netStatus_[net] & kStNetReached)) {
            netStatus_[net] |= kStNetReached;
            // Every other component on the net now has one more net that reaches a placed one.
            const int32_t first = netIndex_[net];
            for (int32_t k = 1; k <= netPins_[first][0]; ++k) {
                const auto [other, pin] = netPins_[first + k];
                if (other < 1 || std::size_t(other) >= netStamp_.size() || netStamp_[other] == net) continue;
                if (pinRecord(other, pin)[0] != net) continue;  // a pin the footprint does not have
                netStamp_[other] = net;
                ++reachedNets_[other];
            }
        }
        Point p;
        if (!host.placedPin(component, i, p)) return fail(kErrReadPin, kFnCommit);
        compPins_[head + i] = {p.x, p.y};
    }
    host.drawComponent(target, component);
    return true;
}

bool Placer::moveAndCommit(PlacementHost& host, int32_t target, int32_t component, int rotation,
                           Point candidate) {
    step_ = kFnCommit;
    const Pose pose = poseOf(component, rotation);
    const Point o = originFor(pose, candidate);
    if (!host.moveComponent(component, o.x, o.y, pose.rotation, pose.sideB))
        return fail(kErrMoveComponent, kFnCommit);
    const int32_t cx = params_.clearanceX(), cy = params_.clearanceY();
    obstacles_[pose.sideB ? 1 : 0].add(widened(moved(pose.box, o.x, o.y), cx, cy));
    for (const Rect& pad : pose.pads)
        obstacles_[pose.sideB ? 0 : 1].add(widened(moved(pad, o.x, o.y), cx, cy));
    return commitPins(host, target, component);
}

bool Placer::placeLocked(PlacementHost& host, int32_t target) {
    step_ = kFnCommit;
    if (!loaded_) return fail(kErrNotReady, kFnCommit);
    const int32_t cx = params_.clearanceX(), cy = params_.clearanceY();
    for (int32_t id : loadedComponents()) {
        const int32_t st = componentStatus(id);
        if (!(st & kStLocked) || (st & kStPlaced)) continue;
        lockedPlaced_ = true;
        LockedShape shape;
        if (const int32_t code = host.lockedShape(id, shape); code != 0) return fail(code, kFnCommit);
        const bool sideB = (st & kStSideB) != 0;
        obstacles_[sideB ? 1 : 0].add(widened(normalised(shape.outline), cx, cy));
        for (const Rect& pad : shape.pads) obstacles_[sideB ? 0 : 1].add(normalised(pad));
        if (!commitPins(host, target, id)) return false;
    }
    return true;
}

bool Placer::placeFirst(PlacementHost& host, int32_t target) {
    step_ = kFnFirst;
    if (lockedPlaced_) return true;
    if (!loaded_) return fail(kErrNotReady, kFnFirst);
    int32_t chosen = 0;
    int32_t bestPins = -1;
    for (int32_t id : loadedComponents()) {
        if (componentStatus(id) & kStPlaced) continue;
        int32_t connected = 0;
        for (int32_t i = 1; i <= pinCountOf(id); ++i)
            if (pinRecord(id, i)[0] > 0) ++connected;
        if (connected > bestPins) {
            bestPins = connected;
            chosen = id;
        }
    }
    if (chosen == 0) return true;  // nothing left to place
    if (!hasFootprint(componentSymbol(chosen))) return fail(kErrNoSymbolData, kFnSymbolData);
    int type = typeOf(chosen);
    if (type == 7) return fail(kErrType7, kFnFirst);
    if (type == 4 || type == 6) type = 0;
    if (type == 5) type = 3;
    const int rotation =
        preferredRotation(type, shapeOf(footprint(componentSymbol(chosen)).outline, params_.snap()));
    Point candidate;
    if (!firstFreeInSquares(chosen, rotation, centre_, kFirstWindowStart, candidate))
        return fail(kErrNoFirstPlace, kFnFirst);
    return moveAndCommit(host, target, chosen, rotation, candidate);
}

int32_t Placer::chooseNext() const {
    // Starting below zero lets a component without pins be chosen once nothing else is left.
    int32_t best = -1;
    int32_t choice = 0;
    for (int32_t id : unplaced_) {
        const int32_t n = pinCountOf(id);
        if (n <= best) continue;
        const int32_t count = std::min(reachedNets_[id], int32_t(kMaxPinsConsidered));
        if (count >= best) {
            best = count;
            choice = id;
        }
    }
    return choice;
}

bool Placer::placeNext(PlacementHost& host, int32_t target) {
    step_ = kFnNext;
    if (!loaded_) return fail(kErrNotReady, kFnNext);
    for (;;) {
        step_ = kFnNext;
        const int32_t id = chooseNext();
        if (id == 0) {
            fail(kErrNothingLeft, kFnNext);  // the pair says why the call ended
            return true;
        }
        if (!hasFootprint(componentSymbol(id))) return fail(kErrNoSymbolData, kFnSymbolData);
        const int type = typeOf(id);
        if (type == 7) return fail(kErrType7, kFnNext);
        const int shape = shapeOf(footprint(componentSymbol(id)).outline, params_.snap());
        const int r = preferredRotation(type, shape);
        const Connections connections = connectionsOf(id);
        const bool connected =
            std::any_of(connections.begin(), connections.end(), [](const auto& c) { return !c.empty(); });
        if (!connected) {
            Point candidate;
            if (!firstFreeInSquares(id, r, Point{0, 0}, kWindowStep, candidate))
                return fail(kErrNoFreePlace, kFnNext);
            if (!moveAndCommit(host, target, id, r, candidate)) return false;
            continue;
        }
        Choice choice;
        if (type <= 3) {
            choice = searchNearNeighbours(id, {r}, false, connections);
        } else if (type <= 5) {
            choice = searchNearNeighbours(id, {r, r + 2}, false, connections);
        } else {
            choice = searchNearNeighbours(id, {r, r + 2}, false, connections);
            const int r2 = r == 0 ? 1 : r - 1;
            const Choice across = searchNearNeighbours(id, {r2, r2 + 2}, true, connections);
            if (across.found && (!choice.found || across.cost < choice.cost)) choice = across;
        }
        if (!choice.found) return fail(kErrNoCandidate, kFnNext);
        if (!moveAndCommit(host, target, id, choice.rotation, choice.candidate)) return false;
    }
}

}  // namespace oxl::placer
