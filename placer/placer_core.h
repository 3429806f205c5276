// The placer's own tables, parameters, error pair and placement algorithms. Nothing here calls the kernel:
// the loader feeds the tables and a PlacementHost moves, reads and draws the components.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "placer/fit_table.h"
#include "placer/geometry.h"
#include "placer/name_classes.h"

namespace oxl::placer {

// Error codes of the pair (code, function).
enum ErrorCode : int32_t {
    kErrAllocate = 1,
    kErrLock = 2,
    kErrResize = 3,
    kErrKeepOutItem = 4,
    kErrFramePins = 5,
    kErrReadComponent = 7,
    kErrReadPin = 8,
    kErrReadNet = 9,
    kErrReadNode = 10,
    kErrNoFirstPlace = 11,
    kErrSideAFull = 12,
    kErrSideBFull = 13,
    kErrPadRectsFull = 14,
    kErrComponentId = 15,
    kErrNetId = 16,
    kErrNetPinsFull = 17,
    kErrConnectionsFull = 18,
    kErrSymbolId = 19,
    kErrSymbolDataFull = 20,
    kErrNothingLeft = 21,
    kErrFramePad = 22,
    kErrReadPadStack = 23,
    kErrParameterItem = 24,
    kErrParametersTwice = 25,
    kErrBoardOutline = 26,
    kErrType7 = 27,
    kErrNoSymbolData = 28,
    kErrNoCandidate = 29,    // no window around the placed neighbours holds a free grid position
    kErrNoFreePlace = 30,    // a component without placed neighbours finds no free grid position
    kErrBadArgument = 31,    // a null record pointer
    kErrNotReady = 32,       // parameters not set or layout not loaded
    kErrMoveComponent = 33,  // the kernel refused to move or turn a component
};

// Function numbers of the pair.
enum FunctionNumber : int32_t {
    kFnObstacleLists = 1,
    kFnWorkRects = 2,
    kFnExpandedLists = 3,
    kFnConnectionList = 4,
    kFnStatusWords = 5,
    kFnSymbolTables = 6,
    kFnCompConnections = 7,
    kFnComponents = 8,
    kFnGrids = 9,
    kFnKeepOut = 10,
    kFnNets = 11,
    kFnFootprint = 12,
    kFnFirst = 13,
    kFnNext = 14,
    kFnCommit = 15,
    kFnShrinkStatus = 16,
    kFnShrinkSymbols = 17,
    kFnParameters = 18,
    kFnPadRects = 19,
    kFnSymbolData = 20,
};

// Status word bits. Component bits and net bits are disjoint sets, so the word of an id is the OR of the
// component's and the net's bits even though component 5 and net 5 are different kernel objects.
enum StatusBit : int32_t {
    kStLoaded = 1,
    kStLocked = 2,
    kStSideB = 4,
    kStPlaced = 8,
    kStNetKept = 16,
    kStNetPower = 32,
    kStNetReached = 64,
};
constexpr int kSideAGroupShift = 7;
constexpr int kSideBGroupShift = 9;
constexpr int kTypeShift = 11;
constexpr int32_t kComponentBits =
    1 | 2 | 4 | 8 | (3 << kSideAGroupShift) | (3 << kSideBGroupShift) | (7 << kTypeShift);
constexpr int32_t kNetBits = 16 | 32 | 64;

constexpr int32_t kParameterCount = 15;
constexpr int32_t kWindowStep = 254000;  // 0.1 inch
constexpr int32_t kFirstWindowStart = 2540;
constexpr int kMaxPinsConsidered = 750;
constexpr std::size_t kFitTableBytes = std::size_t(64) << 20;  // all fit tables of one layout together

struct Parameters {
    std::array<int32_t, kParameterCount> v{};
    int32_t clearanceX() const { return v[0]; }
    int32_t clearanceY() const { return v[1]; }
    int32_t boardStrip() const { return v[2]; }
    int32_t parameterSymbol() const { return v[3]; }
    int32_t keepOutSymbol() const { return v[4]; }
    int32_t padClearance() const { return v[5]; }
    int32_t snap() const { return v[14] > 0 ? v[14] : 1; }
};

// One footprint at angle 0, not mirrored, relative to the component origin.
struct Footprint {
    Rect outline;
    std::vector<Point> pins;
    std::vector<Rect> pads;  // marked pads, widened by the pad clearance, cut to the outline, non-overlapping
};

// Builds a footprint's data from what the kernel frames: the outline (union of the pins' and items' frames,
// relative to the origin) has each edge that is off the snap grid moved outward; each pad frame is widened by
// the pad clearance and cut to that outline; the pads' union is kept as non-overlapping rectangles.
Footprint makeFootprint(const Rect& rawOutline, std::vector<Point> pins, const std::vector<Rect>& padFrames,
                        int32_t snap, int32_t padClearance);

struct NodeRef {
    int32_t component = 0;
    int32_t pin = 0;
};

// A locked component as it stands on the board: outline from the kernel's frames, pads framed once.
struct LockedShape {
    Rect outline;
    std::vector<Rect> pads;
};

// What placement needs of the design database.
class PlacementHost {
public:
    virtual ~PlacementHost() = default;
    // Outline and marked pads of a locked component; 0 or an error code (7, 22, 23).
    virtual int32_t lockedShape(int32_t component, LockedShape& shape) = 0;
    // Moves the component's origin and sets its angle (quarter turns) and side.
    virtual bool moveComponent(int32_t component, int32_t x, int32_t y, int rotation, bool sideB) = 0;
    // The placed position of one pin (1-based) on the board.
    virtual bool placedPin(int32_t component, int32_t pin, Point& p) = 0;
    virtual void drawComponent(int32_t target, int32_t component) = 0;
};

// Preferred rotation by type (0..6) and footprint shape (0..3).
int preferredRotation(int type, int shape);
// Shape 0..3 of a footprint outline.
int shapeOf(const Rect& outline, int32_t snap);

// A set of ids below a bound, as bits with a word of bits over the words that hold any: insert, erase and
// the lowest and highest id take a few word operations, where a node per id would be a heap walk.
class IdSet {
public:
    // Adds the id (0 <= id < bound; the bound is taken at the first insert).
    void insert(int32_t id, std::size_t bound);
    void erase(int32_t id);
    bool empty() const { return count_ == 0; }
    // The lowest and the highest id; the set must not be empty.
    int32_t lowest() const;
    int32_t highest() const;

private:
    std::vector<uint64_t> words_;
    std::vector<uint64_t> summary_;  // bit w: words_[w] holds an id
    std::size_t count_ = 0;
};

class Placer {
public:
    // ---- error pair
    int32_t errorCode() const { return errorCode_; }
    int32_t errorFunction() const { return errorFunction_; }
    bool fail(int32_t code, int32_t function);
    void clearError();
    int32_t step() const { return step_; }
    void setStep(int32_t function) { step_ = function; }

    // ---- parameters and board (PLCDLL_SetParameters)
    bool hasParameters() const { return parametersSet_; }
    bool setParameters(const Parameters& p, const Rect& boardOutline);
    const Parameters& parameters() const { return params_; }
    Point boardCentre() const { return centre_; }
    int32_t boardSize() const { return boardSize_; }

    // ---- loading (PLCDLL_DBaseOpen): steps in the order they run
    void beginLoad();
    bool addNet(int32_t id, int32_t kernelFlags, const std::vector<NodeRef>& nodes);
    void finishNets();
    PatternClasses& patterns() { return patterns_; }
    bool hasFootprint(int32_t symbol) const;
    bool addFootprint(int32_t symbol, const Footprint& footprint);
    bool addComponent(int32_t id, const std::string& name, int32_t kernelFlags, int32_t symbol,
                      int32_t pinCount);
    void finishComponents();
    void addGridValue(int list, int32_t value);
    void finishGrids();
    void addKeepOut(bool sideB, const Rect& r);
    void addBoardStrips(const Rect& boardOutline);
    void linkNetPins();
    void finishLoad();
    bool loaded() const { return loaded_; }
    void close();

    // ---- placement
    bool placeLocked(PlacementHost& host, int32_t target);
    bool placeFirst(PlacementHost& host, int32_t target);
    // True when every component that can be placed is placed; the pair then reads (21, 14).
    bool placeNext(PlacementHost& host, int32_t target);

    // ---- getters
    int32_t status(int32_t id) const;
    int32_t componentStatus(int32_t id) const;
    int32_t netStatus(int32_t id) const;
    int32_t lastComponent() const { return lastComponent_; }
    void setLastComponent(int32_t id) { lastComponent_ = id; }
    // Record i of the symbol data table (record 0: capacity and count).
    bool symbolEntry(int32_t i, std::array<int32_t, 4>& out) const;
    const std::vector<int32_t>& gridList(int list) const { return grids_[list]; }
    int32_t gridFlag(int i) const { return gridFlags_[i]; }
    const ObstacleList& obstacles(bool sideB) const { return obstacles_[sideB ? 1 : 0]; }
    Footprint footprint(int32_t symbol) const;
    int32_t componentSymbol(int32_t id) const;
    // Pin record of a component: the net id before it is placed, its board position after.
    std::array<int32_t, 2> pinRecord(int32_t component, int32_t pin) const;
    std::vector<int32_t> loadedComponents() const;

    int32_t sizeOfComp() const { return int32_t(compIndex_.size() * 4); }
    int32_t sizeOfCompNet() const { return int32_t(compPins_.size() * 8); }
    int32_t sizeOfNet() const { return int32_t(netIndex_.size() * 4); }
    int32_t sizeOfNetNode() const { return int32_t(netPins_.size() * 8); }
    int32_t sizeOfSymbol() const { return int32_t(symbolIndex_.size() * 4); }
    int32_t sizeOfSymbEntry() const { return int32_t(symbolData_.size() * 16); }
    int64_t sizeOfUsedMemory() const;

private:
    using Long2 = std::array<int32_t, 2>;
    using Long4 = std::array<int32_t, 4>;

    struct Pose {
        int rotation = 0;
        bool sideB = false;
        Rect box;                 // turned outline relative to the origin
        Point lowerLeft;          // box's lower-left corner cut to the snap grid
        std::vector<Rect> pads;   // turned pads relative to the origin
        std::vector<Point> pins;  // turned pin offsets (first 750)
    };
    struct Choice {
        bool found = false;
        int rotation = 0;
        Point candidate;
        int64_t cost = 0;
    };
    using Connections = std::vector<std::vector<Point>>;  // per pin: placed pins of its net

    Pose poseOf(int32_t component, int rotation) const;
    Point originFor(const Pose& pose, Point candidate) const;
    // Candidate positions where one obstacle overlaps the pose: the open intervals x1 < x < x2, y1 < y < y2.
    struct Blocked {
        int64_t x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    };
    // Whether the pose fits with its lower-left grid corner at the candidate; when it does not, `blocked`
    // is the area around the candidate where the obstacle found overlaps the pose too.
    bool fits(const Pose& pose, Point candidate, Blocked& blocked) const;
    void gridLists(int32_t component, bool orientationInverted, const std::vector<int32_t>*& xs,
                   const std::vector<int32_t>*& ys) const;
    // Starts a search over the grid rows ys with one pose: the blocked areas seen so far are forgotten.
    void beginSearch(std::size_t rows) const;
    // Grid positions of the region where the pose fits, in walk order; positions in `previous` (a window
    // already walked without a fit) are not tested again, nor are positions in an area already found
    // blocked in this search; a fitting position on an edge shared by two of the region's rectangles is
    // taken once, from the first.
    void candidates(const std::vector<int32_t>& xs, const std::vector<int32_t>& ys, const Region& region,
                    const Region* previous, const Pose& pose, const FitTable* table, std::vector<Point>& out,
                    bool firstOnly) const;
    // The same positions in the same order, read from the pose's fit table.
    void tableCandidates(const std::vector<int32_t>& xs, const std::vector<int32_t>& ys, const Region& region,
                         const Region* previous, const FitTable& table, std::vector<Point>& out,
                         bool firstOnly) const;
    // The pose's fit table on these grid lists, up to date; nullptr when the search is to test positions
    // one by one.
    const FitTable* fitTable(int32_t component, const Pose& pose, const std::vector<int32_t>* xs,
                             const std::vector<int32_t>* ys) const;
    // The pins with placed neighbours and their neighbours, in one array each: a search costs every candidate
    // against them.
    struct Links {
        std::vector<uint32_t> pins;  // by pin order
        std::vector<uint32_t> ends;  // by entry of pins: the end of its neighbours in points
        std::vector<Point> points;
    };
    static Links linksOf(const Connections& connections);
    int64_t cost(const Pose& pose, Point candidate, const Links& links) const;
    Connections connectionsOf(int32_t component) const;
    Region neighbourWindow(const Connections& connections, int32_t halfSize) const;
    // The first window size (a multiple of the window step) whose window can hold anything: the smaller
    // ones are empty.
    int64_t firstWindowMeeting(const Connections& connections) const;
    // The first window size after `after` (of the sizes from `first` in window steps) whose window can hold a
    // position where the table's pose fits: every net's squares reach such a position. Past the board size
    // when none can.
    int64_t firstWindowReaching(const FitTable& table, const Connections& connections, int64_t first,
                                int64_t after) const;
    Choice searchNearNeighbours(int32_t component, const std::vector<int>& rotations,
                                bool orientationInverted, const Connections& connections) const;
    bool firstFreeInSquares(int32_t component, int rotation, Point centre, int32_t start,
                            Point& candidate) const;
    // A placed component's box goes to its side's list, its pads (each placed by `placed`) to the other's.
    template <typename PadPlace>
    void addComponentObstacles(bool sideB, const Rect& box, const std::vector<Rect>& pads,
                               const PadPlace& placed);
    bool moveAndCommit(PlacementHost& host, int32_t target, int32_t component, int rotation, Point candidate);
    bool commitPins(PlacementHost& host, int32_t target, int32_t component);
    int32_t chooseNext();
    int typeOf(int32_t component) const { return (componentStatus(component) >> kTypeShift) & 7; }
    bool sideBOf(int32_t component) const { return (componentStatus(component) & kStSideB) != 0; }
    int32_t pinCountOf(int32_t component) const;
    std::size_t padCountOf(int32_t symbol) const;

    int32_t errorCode_ = 0;
    int32_t errorFunction_ = 0;
    int32_t step_ = 0;

    bool parametersSet_ = false;
    Parameters params_;
    Rect board_;
    Point centre_;
    int32_t boardSize_ = 0;

    bool loaded_ = false;
    bool lockedPlaced_ = false;
    int32_t lastComponent_ = 0;

    std::vector<int32_t> compStatus_;   // by component id
    std::vector<int32_t> netStatus_;    // by net id
    std::vector<int32_t> netIndex_;     // net id -> count record in netPins_
    std::vector<Long2> netPins_;        // record 0: capacity, count
    std::vector<int32_t> compIndex_;    // component id -> head record in compPins_
    std::vector<Long2> compPins_;       // record 0: capacity, count
    std::vector<int32_t> symbolIndex_;  // footprint symbol id -> first record in symbolData_
    std::vector<Long4> symbolData_;     // record 0: capacity, count
    std::array<std::vector<int32_t>, 16> grids_;
    std::array<int32_t, 16> gridFlags_{};
    PatternClasses patterns_;
    std::array<ObstacleList, 2> obstacles_;
    // By grid row of the current search: the last blocked area found over that row. The walk of a window
    // meets the same obstacle in many rows and columns; one test finds the area the obstacle blocks. A
    // row's area counts only when its stamp is the search's.
    struct RowBlock {
        uint32_t stamp = 0;
        Blocked area;
    };
    mutable std::vector<RowBlock> rowBlocks_;
    mutable uint32_t searchStamp_ = 0;
    // Fit tables by footprint, rotation, side and grid lists (none yet for a pose searched once).
    mutable std::unordered_map<uint64_t, std::unique_ptr<FitTable>> fitTables_;
    mutable std::size_t fitTableBytes_ = 0;
    // Kept up to date as nets are reached so that choosing the next component scans neither the pins nor the
    // unplaced components; what one component needs lies together.
    struct Progress {
        int32_t reachedNets = 0;  // its different nets that reach a placed component
        int32_t netStamp = 0;     // the last net counted for it
        int32_t pins = 0;
        int32_t waiting = 0;  // 1 while it is in a bucket of waiting_
    };
    std::vector<Progress> progress_;  // by component id
    // Loaded components not yet placed, by their count of reached nets (capped at the pins considered), and
    // those of them with more pins than that count.
    std::vector<IdSet> waiting_, waitingWithMorePins_;
    int32_t topWaiting_ = -1;  // no bucket above it holds a component
    // By record of the net pin table: the component's pin record names this net (as loaded). A pin the
    // footprint lacks, or one another net took, does not count for the component. Placed components count
    // nothing more, so what their records hold since does not matter.
    std::vector<uint8_t> netPinLinked_;
    int32_t waitingBucket(int32_t component) const;
    void addWaiting(int32_t component);
    void removeWaiting(int32_t component);
};

}  // namespace oxl::placer
