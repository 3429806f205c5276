// Internal operations of the router on its own tables (no kernel calls).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "router/state.h"

namespace oxl::router {

// ---- geometry ----
int32_t DirCode(Pt a, Pt b);  // 0 +x, 2 +y, 4 -x, 6 -y; 9 (and error (1, 1800)) for a slanted segment
inline int32_t Opposite(int32_t d) {
    return (d + 4) & 7;
}
extern const int32_t kDx[8];
extern const int32_t kDy[8];
Pt ToFrame(Pt p, Pt origin, int32_t d);
Pt FromFrame(Pt f, Pt origin, int32_t d);  // inverse of ToFrame for the axis codes
int32_t ContactTest(Pt a1, Pt a2, Pt b1, Pt b2, Pt out[2]);
bool SameSide(Pt p, Pt a, Pt b);
void RotatePoint(int32_t& x, int32_t& y, int32_t angle, int32_t mirror);
Box NormBox(Pt a, Pt b);
bool OnSegment(Pt p, Pt a, Pt b);  // p on the horizontal or vertical segment ab (ends included)
inline bool BoxesMeet(const Box& a, const Box& b) {
    return a.x1 <= b.x2 && b.x1 <= a.x2 && a.y1 <= b.y2 && b.y1 <= a.y2;
}
int64_t Manhattan(Pt a, Pt b);

// ---- table building (used by the kernel loader and by tests) ----
int32_t AddPage(int32_t kernelPageId);
int32_t FindPage(int32_t kernelPageId);
int32_t AddSymbol();  // an empty symbol record
void AddSymbolEntry(int32_t symbol, int32_t x, int32_t y);
void AddSymbolItem(int32_t symbol, const ScrItem& item);  // extends the symbol box
int32_t AddComponent(int32_t kernelId, int32_t x, int32_t y, int32_t angleDeg, int32_t mirror, int32_t symbol,
                     int32_t kernelPage);
void AddComponentText(int32_t comp, const ScrCompText& text);
int32_t AddNet(const std::string& name, int32_t flags, int32_t kernelId);
// Adds a pin of the net (its position from the component and entry); the net's nodes must be consecutive.
int32_t AddNode(int32_t net, int32_t comp, int32_t entry, int32_t kernelNode);
void FinishNet(int32_t net);  // groups, escape directions and (for ordinary nets) the pin pairs
void SortPairs();             // links every page's pairs in their routing order
int32_t EscapeDirections(int32_t node);
int32_t AddOutline(int32_t page, const std::vector<Pt>& points, const std::vector<int32_t>& flags);
Pt EntryPosition(int32_t comp, int32_t entryNumber);  // placed position of a symbol entry (1-based)

// ---- branch and B-point tables ----
int32_t NewBPoint();
void FreeBPoint(int32_t b);
int32_t NewBranch();
void FreeBranch(int32_t k);
void FreeBranchWithPoints(int32_t k);
void InsertBranchIntoNet(int32_t k);
void UnchainBranch(int32_t k);
void RemoveBranchFromNet(int32_t k);  // unchain and free with its B-points
void MergeGroups(int32_t net, int32_t from, int32_t to);
int32_t LastBPoint(int32_t k);
int32_t CountBPoints(int32_t k);
void SetOwner(int32_t k);
std::vector<int32_t> BPointsOf(int32_t k);
void Relink(int32_t k, const std::vector<int32_t>& pts);  // rebuilds branch k's chain from these B-points
int32_t AppendBPoint(int32_t k, int32_t flags, Pt p);     // after the last B-point
int32_t InsertBPointAfter(int32_t after, int32_t flags, Pt p);
void UnlinkBPoint(int32_t b);
int32_t NodeAt(int32_t net, int32_t page, Pt p);  // first node of the net at that point on the page

// ---- field grid ----
bool BuildFieldGrid();  // geometry, components, wires and outlines (false: error pair set or box outside)
Box ComponentBox(int32_t comp);
bool EnterBranch(int32_t k);
void RemoveBranchFromGrid(int32_t k);
bool EnterNetOnPage(int32_t net);
void RemoveNetFromGrid(int32_t net);
int64_t FieldOf(int32_t x, int32_t y);  // -1 outside

// ---- wire clean-up ----
bool NormaliseBranch(int32_t k);
bool UntangleBranch(int32_t k);
bool CleanNet(int32_t net, bool ordinary);
bool SplitBusContacts(int32_t bus);
// Loads one wire (points with their kernel record flags) into the net, with the group rules of the preload.
int32_t LoadWire(int32_t net, int32_t page, int32_t kind, const std::vector<Pt>& pts,
                 const std::vector<int32_t>& pin, int32_t kernelId, int32_t& nextGroup);
bool FinishPreload();  // bus contacts, loaded-branch list and the field grid entries

// ---- search ----
struct PathNode {
    int32_t kind = 1;  // 1 bend, 2 pin point, 4 contact
    Pt p{};
};
struct Cut {
    Pt a{};
    int32_t segA = 0;
    Pt b{};
    int32_t segB = 0;
};
struct PathResult {
    std::vector<PathNode> nodes;  // tail (first end) ... head (second end)
    Cut cut;
};
bool SearchPairPath(int32_t node, PathResult& path, int32_t& routed);
// passFar: fields whose components all stand clear of r are passed unread (their components left unmarked).
bool GatherComponents(std::vector<Obstacle>& list, Box r, bool keepVisited, size_t cap = 1999,
                      bool passFar = true);
bool GatherWires(std::vector<Obstacle>& list, Box r, bool keepVisited, size_t cap = 1999);
void MergePathNodes(std::vector<PathNode>& path);
struct SnapState {
    bool detoured = false;
    bool lastLegTried = false;
    std::vector<int32_t> setAside;  // components passed over for this path
};
bool SnapPathLegs(std::vector<PathNode>& path, SnapState& state);
void RemovePathLoops(std::vector<PathNode>& path);

// ---- routing and wires ----
bool RoutePair(int32_t node, int32_t& outcome);
int32_t PathToBranch(const PathResult& path);
bool CheckNetBranches(int32_t branch, int32_t net);
void ShapeRoutedWire(int32_t branch, int32_t pairNode);

// ---- deletion ----
void DeleteNetWires(int32_t net);
void DeleteBranch(int32_t k);
bool DeleteSegment(int32_t b0);
void RegroupNet(int32_t net);
void DemoteJunction(int32_t b);

// ---- hit tests ----
struct PickResult {
    int32_t comp = 0, node = 0, entry = 0, branch = 0, segment = 0;
    Pt entryPos{};
    Box compBox{};
};
PickResult PickAtPoint(Pt p, int32_t mask);
int32_t MarkBlock(Pt a, Pt b);
std::string ComponentName(int32_t comp);

// ---- drawing hooks (no-ops unless a drawing context is open) ----
void DrawBranch(int32_t k, int32_t mode);
void DrawSegment(int32_t b, int32_t mode);
void DrawNet(int32_t net, int32_t mode);
void DrawNetConnections(int32_t net, int32_t mode);
void DrawPairConnection(int32_t node, int32_t mode);

// ---- text into a caller's buffer ----
void PutText(char* buf, int32_t size, const std::string& text);     // replaces
void AppendText(char* buf, int32_t size, const std::string& text);  // appends
std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Frees every table, the grid and the buffers.
void FreeAll();

}  // namespace oxl::router
