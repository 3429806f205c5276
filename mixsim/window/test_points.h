#pragma once
// Test points and markers on the simulator's view: the window's copy of the engine's list, their drawing
// and hit tests, the function tools that place, move, delete and read them, the pointer operations those
// tools start and the ".TPS" value files. The engine keeps the list; the window only mirrors it.
#include <QString>
#include <cstdint>
#include <utility>
#include <vector>

#include "o2ksim_export.h"
#include "oxlkrn/records.h"
#include "shared/family/net_highlight.h"

namespace oxl::mixsim {

class SIMMAIN;
struct SimModule;

struct TestPoint {
    int32_t flags = 0;  // 1 loaded and drawn, 8 picked on a pin, 0x100 being moved
    int32_t kind = 0;
    int32_t x = 0, y = 0;
    int32_t index = 0;
    int32_t page = 0;
    int32_t angle = 0;                      // turn of frame and label about (x, y), 1/1000 degree
    int32_t textWidth = 0, textHeight = 0;  // the label's text size (the default size unless sized)
    int32_t boxX = 0, boxY = 0, boxWidth = 0, boxHeight = 0;
    QString label;
};

// The window's test-point state (module-wide in the window).
struct TestPointState {
    std::vector<TestPoint> list{TestPoint{}};  // engine order; a single empty entry when there are none
    TestPoint scratch;
    int32_t hitIndex = -1;
    int32_t movingIndex = -1;
    bool cancel = false;
    QString recordedText;  // what the value tool read last
    // The net or pin that the net-and-pin tool shows until the next press: the net, and the pin's node in it
    // (0 while a whole net is shown). The net's objects carry the highlight bit only while it is shown.
    int32_t highlightNet = 0, highlightNode = 0;
    shared::NetHighlight netHighlight;
    // The preview of a block operation (inverted, so drawing it twice removes it).
    bool previewShown = false;
    // The preview of a label being placed or moved (the view's overlay, emptied to remove it).
    bool labelPreviewShown = false;
    KRect preview{};
    KPoint previewPointer{};
    // Where the preview last followed the (snapped) pointer: the finish places, moves or ends the block
    // there.
    bool tracked = false;
    KPoint trackedPointer{};
};

// The class of a kind word (0 for none): the first pattern whose bits are all set.
O2KSIM_EXPORT int32_t TestPointKindClass(int32_t kind);
// Frame and label colours of a kind's class.
O2KSIM_EXPORT void TestPointColours(int32_t kind, int32_t& frame, int32_t& label);
// The name of a kind's class in the delete question ("" for none).
O2KSIM_EXPORT QString TestPointClassName(SIMMAIN& w, int32_t kind);

O2KSIM_EXPORT void ClearTestPoints(TestPointState& s);
// The box of a label readied for a placement, from its position, text size and length: the text's extent
// and a small margin, its corner just below and left of the position.
O2KSIM_EXPORT void SetTestPointLabelBox(TestPoint& tp);
// The frame and hit box of a placed label, and of the label that follows the pointer: the text's extent
// and a wider margin, its corner further below and left of the position.
O2KSIM_EXPORT void SetLabelFrame(TestPoint& tp);
// A point given in a label's own upright coordinates (from its position), turned with the label.
O2KSIM_EXPORT KPoint TurnedLabelPoint(const TestPoint& tp, double dx, double dy);
// The label's text size of the text-size table's default entry (entry 1).
O2KSIM_EXPORT std::pair<int32_t, int32_t> DefaultLabelSize(const SimModule& m);
// The list from the engine; the labels' sizes come from the module's text-size table.
O2KSIM_EXPORT void ReloadTestPoints(TestPointState& s, const SimModule& m);
O2KSIM_EXPORT void DrawTestPoint(TestPointState& s, const SimModule& m, int32_t dc, int32_t index,
                                 const TestPoint& tp, bool mark);
O2KSIM_EXPORT void DrawTestPoints(TestPointState& s, const SimModule& m, int32_t dc, int32_t mask);
O2KSIM_EXPORT void ReloadTestPoints(SIMMAIN& w);
O2KSIM_EXPORT void DrawTestPoint(SIMMAIN& w, int32_t dc, int32_t index, const TestPoint& tp, bool mark);
O2KSIM_EXPORT void DrawTestPoints(SIMMAIN& w, int32_t dc, int32_t mask);
// Opens the view itself: the frames of the list as last loaded are inverted, then the list is reloaded and
// drawn.
O2KSIM_EXPORT void DrawTestPointFrames(SIMMAIN& w, int32_t& dc);
O2KSIM_EXPORT bool FindTestPointAt(SIMMAIN& w, int32_t x, int32_t y, int32_t& index, TestPoint& tp);
O2KSIM_EXPORT bool FindTestPointOfKind(SIMMAIN& w, int32_t kind, int32_t& index, TestPoint& tp);
O2KSIM_EXPORT void EraseTestPoint(SIMMAIN& w, int32_t dc, bool remove, int32_t index, const TestPoint& tp);
// Deletes the test points of the current page whose hit-box centre lies in the block; true when one went.
O2KSIM_EXPORT bool DeleteTestPointsInBlock(SIMMAIN& w, const KRect& block);

// The reference point (the marker of kind 0x10 on the current page), (0, 0) when there is none.
O2KSIM_EXPORT KPoint ReferencePoint(const TestPointState& s, int32_t page);
O2KSIM_EXPORT void DrawReferenceMarks(SIMMAIN& w, int32_t dc);
// The net or pin of the net-and-pin tool in the highlight colour, into the open context; with `names` its
// names go to the status line too. Nothing while that tool shows nothing.
O2KSIM_EXPORT void DrawProbeHighlight(SIMMAIN& w, int32_t dc, bool names);
// Ends what the net-and-pin tool shows: the net's status words as they were, the view drawn again.
O2KSIM_EXPORT void EndProbeHighlight(SIMMAIN& w);

// The function tool of menu group 1 at a design point.
O2KSIM_EXPORT void ExecuteFunctionTool(SIMMAIN& w, int32_t x, int32_t y);
// A pointer move during an operation: snapped unless Shift is held; a move that snaps to the last point
// draws nothing. While a label is placed or moved, the Move tool's options turn it by a right angle, turn it
// towards the pointer (about its position, angle snapped), size it by the pointer or give it the default
// size; otherwise it follows the pointer.
O2KSIM_EXPORT void TrackPointerOperation(SIMMAIN& w, int32_t x, int32_t y, bool shift = false);
// Removes the preview of the pointer operation from the view (before a screen copy).
O2KSIM_EXPORT void ErasePointerPreview(SIMMAIN& w);
// Arms a pointer operation: the menus that would disturb it are disabled until it ends.
O2KSIM_EXPORT void StartPointerOperation(SIMMAIN& w, int32_t op);
O2KSIM_EXPORT void FinishPointerOperation(SIMMAIN& w, int32_t x, int32_t y);
O2KSIM_EXPORT void CancelPointerOperation(SIMMAIN& w);
O2KSIM_EXPORT void FunctionToolChosen(SIMMAIN& w, int tool);
O2KSIM_EXPORT void OptionToolChosen(SIMMAIN& w, int option);
// The engine's multimeter on or off; only once an analysis has results, never on while the analysis window
// is open.
O2KSIM_EXPORT void SwitchMultimeter(SIMMAIN& w, bool on);
// True once any analysis of the circuit has results.
O2KSIM_EXPORT bool AnalysisResultsPresent(const SimModule& m);
// The press probe: hands the pressed point to the multimeter while the test-point tool and its multimeter
// option are down and an analysis has results.
O2KSIM_EXPORT void ProbeMultimeter(SIMMAIN& w, int32_t x, int32_t y);
// Go back to the parent circuit (the hierarchy stack's top entry).
O2KSIM_EXPORT bool LeaveSubCircuit(SIMMAIN& w);

// File menu: the engine's recorded values saved to a ".TPS" file, or a ".TPS" file opened for append.
O2KSIM_EXPORT void SaveTestPointFile(SIMMAIN& w);
O2KSIM_EXPORT void AppendTestPointFile(SIMMAIN& w);

}  // namespace oxl::mixsim
