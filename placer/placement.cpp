// Placement of locked, first and next components on the loaded tables.
#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "placer/placer_core.h"

namespace oxl::placer {

namespace {

// Grid positions met once in a walk over a region's rectangles: their interiors lie apart, so a position met
// twice lies on the closed edges of an earlier rectangle that touches the current one. The rectangles are
// gathered when the current one first yields a position.
class EarlierRects {
public:
    explicit EarlierRects(const std::vector<Rect>& rects) : rects_(rects) {}
    void moveTo(std::size_t current) {
        current_ = current;
        gathered_ = false;
    }
    bool metBefore(Point c) {
        if (!gathered_) {
            touching_.clear();
            const Rect& r = rects_[current_];
            for (std::size_t i = 0; i < current_; ++i) {
                const Rect& e = rects_[i];
                if (e.x1 <= r.x2 && r.x1 <= e.x2 && e.y1 <= r.y2 && r.y1 <= e.y2) touching_.push_back(e);
            }
            gathered_ = true;
        }
        for (const Rect& e : touching_)
            if (e.x1 <= c.x && c.x <= e.x2 && e.y1 <= c.y && c.y <= e.y2) return true;
        return false;
    }

private:
    const std::vector<Rect>& rects_;
    std::vector<Rect> touching_;
    std::size_t current_ = 0;
    bool gathered_ = false;
};

double squaredDistance(Point a, Point b) {
    const double dx = double(a.x) - double(b.x);
    const double dy = double(a.y) - double(b.y);
    return dx * dx + dy * dy;
}

// Starts fetching a line that a later step of this placement reads: the search between hides the wait.
inline void warm(const void* p) {
#if defined(__GNUC__)
    __builtin_prefetch(p);
#endif
}

Rect square(Point c, int32_t half) {
    return {c.x - half, c.y - half, c.x + half, c.y + half};
}

}  // namespace

void IdSet::insert(int32_t id, std::size_t bound) {
    if (words_.empty()) {
        words_.assign((bound + 63) / 64, 0);
        summary_.assign((words_.size() + 63) / 64, 0);
    }
    const std::size_t w = std::size_t(id) / 64;
    const uint64_t bit = uint64_t(1) << (std::size_t(id) % 64);
    if (words_[w] & bit) return;
    words_[w] |= bit;
    summary_[w / 64] |= uint64_t(1) << (w % 64);
    ++count_;
}

void IdSet::erase(int32_t id) {
    const std::size_t w = std::size_t(id) / 64;
    if (w >= words_.size()) return;
    const uint64_t bit = uint64_t(1) << (std::size_t(id) % 64);
    if (!(words_[w] & bit)) return;
    words_[w] &= ~bit;
    if (words_[w] == 0) summary_[w / 64] &= ~(uint64_t(1) << (w % 64));
    --count_;
}

int32_t IdSet::lowest() const {
    std::size_t s = 0;
    while (summary_[s] == 0) ++s;
    const std::size_t w = s * 64 + std::size_t(std::countr_zero(summary_[s]));
    return int32_t(w * 64 + std::size_t(std::countr_zero(words_[w])));
}

int32_t IdSet::highest() const {
    std::size_t s = summary_.size() - 1;
    while (summary_[s] == 0) --s;
    const std::size_t w = s * 64 + 63 - std::size_t(std::countl_zero(summary_[s]));
    return int32_t(w * 64 + 63 - std::size_t(std::countl_zero(words_[w])));
}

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

bool Placer::fits(const Pose& pose, Point candidate, Blocked& blocked) const {
    const Point o = originFor(pose, candidate);
    // The candidates at which the shape overlaps the obstacle: the obstacle widened by the shape.
    const auto blockedBy = [&](const Rect& shape, const Rect& obstacle) {
        const int64_t dx = int64_t(pose.lowerLeft.x), dy = int64_t(pose.lowerLeft.y);
        blocked = {obstacle.x1 - shape.x2 + dx, obstacle.x2 - shape.x1 + dx, obstacle.y1 - shape.y2 + dy,
                   obstacle.y2 - shape.y1 + dy};
        return false;
    };
    if (const Rect* hit = obstacles_[pose.sideB ? 1 : 0].overlapping(moved(pose.box, o.x, o.y)))
        return blockedBy(pose.box, *hit);
    // Through-hole pads reach the other side: they must stay clear of what lies there.
    const ObstacleList& other = obstacles_[pose.sideB ? 0 : 1];
    for (const Rect& pad : pose.pads)
        if (const Rect* hit = other.overlapping(moved(pad, o.x, o.y))) return blockedBy(pad, *hit);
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

void Placer::beginSearch(std::size_t rows) const {
    if (rowBlocks_.size() < rows) rowBlocks_.resize(rows);
    if (++searchStamp_ == 0) {  // the stamps wrapped: no row may look current
        for (RowBlock& b : rowBlocks_) b.stamp = 0;
        searchStamp_ = 1;
    }
}

const FitTable* Placer::fitTable(int32_t component, const Pose& pose, const std::vector<int32_t>* xs,
                                 const std::vector<int32_t>* ys) const {
    const ObstacleList& own = obstacles_[pose.sideB ? 1 : 0];
    const ObstacleList& other = obstacles_[pose.sideB ? 0 : 1];
    if (!FitTable::usable(own, other)) return nullptr;
    const uint64_t key = (uint64_t(uint32_t(componentSymbol(component))) << 16) |
                         (uint64_t(pose.rotation & 3) << 9) | (uint64_t(pose.sideB) << 8) |
                         (uint64_t(xs - grids_.data()) << 4) | uint64_t(ys - grids_.data());
    // A pose searched once only (a footprint used once) is not worth a table: it takes in every obstacle.
    // The table is made when the pose is searched a second time.
    auto it = fitTables_.find(key);
    if (it == fitTables_.end()) {
        fitTables_.emplace(key, nullptr);
        return nullptr;
    }
    if (!it->second) {
        const std::size_t bytes = FitTable::bytesFor(*xs, *ys);
        if (fitTableBytes_ + bytes > kFitTableBytes) return nullptr;
        fitTableBytes_ += bytes;
        it->second = std::make_unique<FitTable>(*xs, *ys, PoseShape{pose.box, pose.lowerLeft, &pose.pads});
    }
    it->second->catchUp(own, other);
    return it->second.get();
}

void Placer::tableCandidates(const std::vector<int32_t>& xs, const std::vector<int32_t>& ys,
                             const Region& region, const Region* previous, const FitTable& table,
                             std::vector<Point>& out, bool firstOnly) const {
    struct Near {
        int32_t x1, x2;
        std::size_t from, to;  // its rows
    };
    // Kept between calls: a search walks many windows.
    thread_local std::vector<Near> near;  // rectangles of the previous window beside this one
    thread_local std::vector<std::pair<std::size_t, std::size_t>> skip;  // their rows in this column
    EarlierRects earlier(region.rects());
    for (std::size_t ri = 0; ri < region.rects().size(); ++ri) {
        const Rect& r = region.rects()[ri];
        earlier.moveTo(ri);
        near.clear();
        if (previous)
            for (const Rect& p : previous->rects())
                if (p.x1 <= r.x2 && r.x1 <= p.x2 && p.y1 <= r.y2 && r.y1 <= p.y2) {
                    // By first row, then last; equal ones keep their order.
                    const Near n{p.x1, p.x2, table.rowAtOrAbove(p.y1), table.rowAbove(p.y2)};
                    std::size_t at = near.size();
                    near.push_back(n);
                    for (; at > 0 && std::pair(n.from, n.to) < std::pair(near[at - 1].from, near[at - 1].to);
                         --at)
                        near[at] = near[at - 1];
                    near[at] = n;
                }
        const std::size_t firstRow = table.rowAtOrAbove(r.y1), endRow = table.rowAbove(r.y2);
        const std::size_t endColumn = table.columnAbove(r.x2);
        if (near.empty()) {  // a window walked whole
            for (std::size_t column = table.columnAtOrAbove(r.x1); column < endColumn; ++column)
                for (std::size_t row = firstRow; (row = table.firstFree(column, row, endRow)) < endRow;
                     ++row) {
                    const Point c{xs[column], ys[row]};
                    if (earlier.metBefore(c)) continue;
                    out.push_back(c);
                    if (firstOnly) return;
                }
            continue;
        }
        for (std::size_t column = table.columnAtOrAbove(r.x1); column < endColumn; ++column) {
            const int32_t x = xs[column];
            skip.clear();
            for (const Near& p : near)
                if (p.x1 <= x && x <= p.x2) skip.push_back({p.from, p.to});
            std::size_t row = firstRow, s = 0;
            while (row < endRow) {
                while (s < skip.size() && skip[s].second <= row) ++s;
                std::size_t stop = endRow;
                if (s < skip.size()) {
                    if (skip[s].first <= row) {
                        row = skip[s].second;
                        continue;
                    }
                    stop = std::min(stop, skip[s].first);
                }
                row = table.firstFree(column, row, stop);
                if (row == stop) continue;
                const Point c{x, ys[row]};
                ++row;
                if (earlier.metBefore(c)) continue;
                out.push_back(c);
                if (firstOnly) return;
            }
        }
    }
}

void Placer::candidates(const std::vector<int32_t>& xs, const std::vector<int32_t>& ys, const Region& region,
                        const Region* previous, const Pose& pose, const FitTable* table,
                        std::vector<Point>& out, bool firstOnly) const {
    if (table) return tableCandidates(xs, ys, region, previous, *table, out, firstOnly);
    // The first row at or above y (a bound past the grid's range ends the column).
    const auto rowFrom = [&ys](std::vector<int32_t>::const_iterator from, int64_t y) {
        return y > INT32_MAX ? ys.end()
                             : std::lower_bound(from, ys.end(), int32_t(std::max<int64_t>(y, INT32_MIN)));
    };
    // Points of the previous window were all tested without a fit: only the new ring is walked, in the order
    // a walk of the whole window would take.
    std::vector<Rect> near;                         // rectangles of the previous window beside this rectangle
    std::vector<std::pair<int32_t, int32_t>> skip;  // y intervals of the previous window in this column
    EarlierRects earlier(region.rects());
    for (std::size_t ri = 0; ri < region.rects().size(); ++ri) {
        const Rect& r = region.rects()[ri];
        earlier.moveTo(ri);
        near.clear();
        if (previous)
            for (const Rect& p : previous->rects())
                if (p.x1 <= r.x2 && r.x1 <= p.x2 && p.y1 <= r.y2 && r.y1 <= p.y2) near.push_back(p);
        std::sort(near.begin(), near.end(),
                  [](const Rect& a, const Rect& b) { return std::pair(a.y1, a.y2) < std::pair(b.y1, b.y2); });
        const auto firstRow = std::lower_bound(ys.begin(), ys.end(), r.y1);
        for (auto xi = std::lower_bound(xs.begin(), xs.end(), r.x1); xi != xs.end() && *xi <= r.x2; ++xi) {
            skip.clear();
            for (const Rect& p : near)
                if (p.x1 <= *xi && *xi <= p.x2) skip.push_back({p.y1, p.y2});
            const int64_t x = *xi;
            auto yi = firstRow;
            std::size_t s = 0;
            while (yi != ys.end() && *yi <= r.y2) {
                while (s < skip.size() && skip[s].second < *yi) ++s;
                if (s < skip.size() && skip[s].first <= *yi) {
                    yi = std::upper_bound(yi, ys.end(), skip[s].second);
                    continue;
                }
                // A position that does not fit never gets into out, so an area known to be blocked is
                // passed over without a test: the rows of the column up to its upper edge.
                const RowBlock& known = rowBlocks_[std::size_t(yi - ys.begin())];
                if (known.stamp == searchStamp_ && known.area.x1 < x && x < known.area.x2) {
                    yi = rowFrom(yi + 1, known.area.y2);
                    continue;
                }
                const Point c{*xi, *yi};
                Blocked blocked;
                if (!fits(pose, c, blocked)) {
                    // Every row the area covers remembers it for the columns to come.
                    const auto last = rowFrom(yi, blocked.y2);
                    for (auto row = std::upper_bound(ys.begin(), yi,
                                                     int32_t(std::max<int64_t>(blocked.y1, INT32_MIN)));
                         row != last; ++row)
                        rowBlocks_[std::size_t(row - ys.begin())] = {searchStamp_, blocked};
                    yi = last;
                    continue;
                }
                ++yi;
                // Only positions that fit are kept.
                if (earlier.metBefore(c)) continue;
                out.push_back(c);
                if (firstOnly) return;
            }
        }
    }
}

Placer::Links Placer::linksOf(const Connections& connections) {
    Links links;
    for (std::size_t i = 0; i < connections.size(); ++i) {
        if (connections[i].empty()) continue;
        links.pins.push_back(uint32_t(i));
        links.points.insert(links.points.end(), connections[i].begin(), connections[i].end());
        links.ends.push_back(uint32_t(links.points.size()));
    }
    return links;
}

int64_t Placer::cost(const Pose& pose, Point candidate, const Links& links) const {
    const Point o = originFor(pose, candidate);
    int64_t sum = 0;
    uint32_t from = 0;
    for (std::size_t e = 0; e < links.pins.size(); from = links.ends[e], ++e) {
        const uint32_t i = links.pins[e];
        if (i >= pose.pins.size()) break;
        const Point p{o.x + pose.pins[i].x, o.y + pose.pins[i].y};
        // The root and the cut to an integer keep the order of the squares: the nearest needs one root.
        double best = squaredDistance(p, links.points[from]);
        for (uint32_t k = from + 1; k < links.ends[e]; ++k)
            best = std::min(best, squaredDistance(p, links.points[k]));
        sum += int64_t(std::sqrt(best));
    }
    return sum;
}

Placer::Connections Placer::connectionsOf(int32_t component) const {
    const int32_t n = std::min(pinCountOf(component), int32_t(kMaxPinsConsidered));
    Connections connections(std::size_t(std::max(n, 0)));
    const int32_t head = compIndex_[component];
    // In steps over all the pins, each reading what the step before found: the reads of one step do not
    // wait for each other (on a large design most of them miss the caches).
    struct Ref {
        int32_t pin, other, otherPin;
    };
    thread_local std::vector<int32_t> nets;  // per pin: the count record of its net, 0 for none
    thread_local std::vector<Ref> placed;    // placed pins of those nets, by pin
    nets.assign(std::size_t(std::max(n, 0)), 0);
    for (int32_t i = 1; i <= n; ++i) {
        const int32_t net = compPins_[head + i][0];
        if (net > 0 && std::size_t(net) < netIndex_.size()) {
            nets[std::size_t(i - 1)] = netIndex_[net];
            warm(&netStatus_[std::size_t(net)]);  // committing the component marks its nets reached
        }
    }
    placed.clear();
    for (int32_t i = 1; i <= n; ++i) {
        const int32_t at = nets[std::size_t(i - 1)];
        if (at == 0) continue;
        for (int32_t k = 1; k <= netPins_[at][0]; ++k) {
            const auto [other, pin] = netPins_[at + k];
            if (other == component) continue;
            if (!(componentStatus(other) & kStPlaced)) {
                // Committing the component counts a newly reached net for the others waiting on it.
                if (other > 0 && std::size_t(other) < progress_.size()) {
                    warm(&progress_[std::size_t(other)]);
                    warm(&netPinLinked_[std::size_t(at + k)]);
                }
                continue;
            }
            placed.push_back({i, other, pin});
        }
    }
    for (const Ref& r : placed) {
        const auto rec = pinRecord(r.other, r.otherPin);
        connections[std::size_t(r.pin - 1)].push_back({rec[0], rec[1]});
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

int64_t Placer::firstWindowMeeting(const Connections& connections) const {
    // Squares of half size s around a and b share an area only when their distance along x and along y is
    // below 2s; the window of s holds something only when every two nets have such a pair of neighbours.
    std::vector<const std::vector<Point>*> nets;
    for (const auto& neighbours : connections)
        if (!neighbours.empty() &&
            std::none_of(nets.begin(), nets.end(), [&](const auto* n) { return *n == neighbours; }))
            nets.push_back(&neighbours);
    int64_t apart = 0;  // the largest over two nets of their closest neighbours' distance
    for (std::size_t i = 0; i < nets.size(); ++i)
        for (std::size_t j = i + 1; j < nets.size(); ++j) {
            int64_t closest = INT64_MAX;
            for (const Point& a : *nets[i])
                for (const Point& b : *nets[j]) {
                    const int64_t dx = std::llabs(int64_t(a.x) - b.x), dy = std::llabs(int64_t(a.y) - b.y);
                    closest = std::min<int64_t>(closest, std::max(dx, dy));
                }
            apart = std::max(apart, closest);
        }
    return (apart / (2 * int64_t(kWindowStep)) + 1) * kWindowStep;
}

int64_t Placer::firstWindowReaching(const FitTable& table, const Connections& connections, int64_t first,
                                    int64_t after) const {
    // A window of half size s lies in the squares of half size s around every net's neighbours: it holds
    // nothing free while one net has no free position that near.
    // Squares computed past the coordinates' range are not what the window holds: no skip.
    for (const auto& neighbours : connections)
        for (const Point& n : neighbours)
            if (int64_t(n.x) - boardSize_ < INT32_MIN || int64_t(n.x) + boardSize_ > INT32_MAX ||
                int64_t(n.y) - boardSize_ < INT32_MIN || int64_t(n.y) + boardSize_ > INT32_MAX)
                return after + kWindowStep;
    int64_t reach = 0;
    const std::vector<Point>* last = nullptr;
    for (const auto& neighbours : connections) {
        if (neighbours.empty() || (last && *last == neighbours)) continue;
        last = &neighbours;
        // Each search looks only nearer than the net's nearest so far; a net already as near as the reach
        // cannot raise it, so a search stops at the first position within the reach.
        int64_t nearest = INT64_MAX;
        for (const Point& n : neighbours) {
            nearest = table.distanceToFree(n, nearest, reach);
            if (nearest <= reach) break;
        }
        reach = std::max(reach, nearest);
    }
    if (reach > int64_t(boardSize_)) return int64_t(boardSize_) + kWindowStep;
    const int64_t steps = reach <= first ? 0 : (reach - first + kWindowStep - 1) / kWindowStep;
    return std::max(after + kWindowStep, first + steps * kWindowStep);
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
    beginSearch(ys->size());
    const FitTable* table = fitTable(component, poses[0], xs, ys);
    Region previous;
    const int64_t first = firstWindowMeeting(connections);
    bool reached = false;  // the windows were skipped to the first that can hold a free position
    for (int64_t s = first; s <= boardSize_; s += kWindowStep) {
        Region region = neighbourWindow(connections, int32_t(s));
        if (region.empty()) continue;
        found.clear();
        candidates(*xs, *ys, region, previous.empty() ? nullptr : &previous, poses[0], table, found, false);
        if (found.empty()) {
            previous = std::move(region);
            // The windows between hold nothing free: the next walked is that one whole, as nothing of the
            // windows before it can fit.
            if (table && !reached) {
                reached = true;
                const int64_t next = firstWindowReaching(*table, connections, first, s);
                if (next > s + kWindowStep) {
                    s = next - kWindowStep;
                    previous = Region{};
                }
            }
            continue;
        }
        choice.found = true;
        const Links links = linksOf(connections);
        for (std::size_t p = 0; p < poses.size(); ++p) {
            for (const Point& c : found) {
                Blocked blocked;
                if (p > 0 && !fits(poses[p], c, blocked)) continue;
                const int64_t k = cost(poses[p], c, links);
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
    beginSearch(ys->size());
    const FitTable* table = fitTable(component, pose, xs, ys);
    Region previous;
    for (int64_t half = start; half < boardSize_; half += kWindowStep) {
        Region window;
        window.add(square(centre, int32_t(half)));
        candidates(*xs, *ys, window, previous.empty() ? nullptr : &previous, pose, table, found, true);
        if (!found.empty()) {
            candidate = found.front();
            return true;
        }
        previous = std::move(window);
    }
    return false;
}

bool Placer::commitPins(PlacementHost& host, int32_t target, int32_t component) {
    compStatus_[component] |= kStPlaced;
    removeWaiting(component);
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
                const int32_t other = netPins_[first + k][0];
                if (other < 1 || std::size_t(other) >= progress_.size()) continue;
                Progress& o = progress_[std::size_t(other)];
                if (o.netStamp == net) continue;
                if (!netPinLinked_[std::size_t(first + k)]) continue;  // a pin the footprint does not have
                o.netStamp = net;
                const bool waiting = o.waiting != 0;
                if (waiting) removeWaiting(other);
                ++o.reachedNets;
                if (waiting) addWaiting(other);
            }
        }
        Point p;
        if (!host.placedPin(component, i, p)) return fail(kErrReadPin, kFnCommit);
        compPins_[head + i] = {p.x, p.y};
    }
    host.drawComponent(target, component);
    return true;
}

template <typename PadPlace>
void Placer::addComponentObstacles(bool sideB, const Rect& box, const std::vector<Rect>& pads,
                                   const PadPlace& placed) {
    ObstacleList& own = obstacles_[sideB ? 1 : 0];
    const int32_t at = int32_t(own.rects().size());
    own.add(box);
    for (const Rect& pad : pads) {
        const Rect r = placed(pad);
        obstacles_[sideB ? 0 : 1].add(r, holds(box, r) ? at : -1);
    }
}

bool Placer::moveAndCommit(PlacementHost& host, int32_t target, int32_t component, int rotation,
                           Point candidate) {
    step_ = kFnCommit;
    const Pose pose = poseOf(component, rotation);
    const Point o = originFor(pose, candidate);
    if (!host.moveComponent(component, o.x, o.y, pose.rotation, pose.sideB))
        return fail(kErrMoveComponent, kFnCommit);
    const int32_t cx = params_.clearanceX(), cy = params_.clearanceY();
    addComponentObstacles(pose.sideB, widened(moved(pose.box, o.x, o.y), cx, cy), pose.pads,
                          [&](const Rect& pad) { return widened(moved(pad, o.x, o.y), cx, cy); });
    return commitPins(host, target, component);
}

bool Placer::placeLocked(PlacementHost& host, int32_t target) {
    step_ = kFnCommit;
    if (!loaded_) return fail(kErrNotReady, kFnCommit);
    const int32_t cx = params_.clearanceX(), cy = params_.clearanceY();
    // The status words in id order, as the loaded components come: no list of them is made.
    for (std::size_t c = 1; c < compStatus_.size(); ++c) {
        const int32_t st = compStatus_[c];
        if (!(st & kStLoaded) || !(st & kStLocked) || (st & kStPlaced)) continue;
        const int32_t id = int32_t(c);
        lockedPlaced_ = true;
        LockedShape shape;
        if (const int32_t code = host.lockedShape(id, shape); code != 0) return fail(code, kFnCommit);
        const bool sideB = (st & kStSideB) != 0;
        addComponentObstacles(sideB, widened(normalised(shape.outline), cx, cy), shape.pads,
                              [](const Rect& pad) { return normalised(pad); });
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
    for (std::size_t c = 1; c < compStatus_.size(); ++c) {
        if (!(compStatus_[c] & kStLoaded) || (compStatus_[c] & kStPlaced)) continue;
        const int32_t id = int32_t(c);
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

int32_t Placer::waitingBucket(int32_t component) const {
    return std::min(progress_[std::size_t(component)].reachedNets, int32_t(kMaxPinsConsidered));
}

void Placer::addWaiting(int32_t component) {
    const int32_t b = waitingBucket(component);
    Progress& p = progress_[std::size_t(component)];
    waiting_[std::size_t(b)].insert(component, progress_.size());
    if (p.pins > b) waitingWithMorePins_[std::size_t(b)].insert(component, progress_.size());
    p.waiting = 1;
    topWaiting_ = std::max(topWaiting_, b);
}

void Placer::removeWaiting(int32_t component) {
    if (component < 1 || std::size_t(component) >= progress_.size() ||
        !progress_[std::size_t(component)].waiting)
        return;
    const int32_t b = waitingBucket(component);
    waiting_[std::size_t(b)].erase(component);
    waitingWithMorePins_[std::size_t(b)].erase(component);
    progress_[std::size_t(component)].waiting = 0;
}

int32_t Placer::chooseNext() {
    // The choice a walk over the unplaced components in ascending ids makes when it takes a component with
    // more pins than the best count so far and at least that count (a component reaches no more nets than it
    // has pins): of the highest count, the highest id with more pins than the count, else the lowest id. A
    // component without pins is so chosen once nothing else is left.
    while (topWaiting_ >= 0 && waiting_[std::size_t(topWaiting_)].empty()) --topWaiting_;
    if (topWaiting_ < 0) return 0;
    const auto& more = waitingWithMorePins_[std::size_t(topWaiting_)];
    return more.empty() ? waiting_[std::size_t(topWaiting_)].lowest() : more.highest();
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
