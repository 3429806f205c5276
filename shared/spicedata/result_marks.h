#pragma once
// Result marks on the schematic: the framed text of a mark ("V[OUT]=2.5V"), its drawing, the mark under a
// point, the operating-point values taken into the marks after a run and the value of a picked net or
// source for the status line.
#include <QString>
#include <cstdint>
#include <vector>

#include "o2kspcdata_export.h"
#include "shared/spicedata/records.h"
#include "shared/spicedata/results.h"

namespace oxl::spicedata {

// The marks of the circuit the editor shows (read with ReadNodeMarks).
O2KSPCDATA_EXPORT std::vector<ResultMark>& ResultMarkList();
// Reads the marks of the circuit (texts built, no values) when the list holds another circuit's.
O2KSPCDATA_EXPORT void EnsureResultMarksOf(int32_t circuit);
// Forgets which circuit the list holds, so the next EnsureResultMarksOf reads again.
O2KSPCDATA_EXPORT void ForgetResultMarks();
// The operating-point values of the last run (rebuilt by each import; emptied when a run fails).
O2KSPCDATA_EXPORT std::vector<ResultEntry>& ImportedResultsTable();

// Text and frame of a mark from its kind, names and values ("no value" bit 128: nothing between "]=" and
// the unit).
O2KSPCDATA_EXPORT void FormatMarkValue(ResultMark& mark);

// The editor's view flags ORed into the draw mode (monochrome 8, entries 512, print preview 64).
struct MarkDrawing {
    int32_t dc = 0;
    int32_t drawMode = 0;
    bool monochrome = false;
    int32_t currentPage = 0;
};
// Frame and text of one mark; setShown marks entry `index` of the list as drawn.
O2KSPCDATA_EXPORT void DrawMarkLabel(const MarkDrawing& d, int32_t index, const ResultMark& mark,
                                     bool setShown);
// Takes a mark off the view (its box in the background colour); with remove, the entry leaves the list.
O2KSPCDATA_EXPORT void DrawMarkFrame(const MarkDrawing& d, bool remove, int32_t index,
                                     const ResultMark& mark);
// status 0 and the first mark of the current page whose (turned) frame holds the point; 1 when none.
O2KSPCDATA_EXPORT void HitTestNodeMark(int32_t& status, int32_t currentPage, int32_t x, int32_t y,
                                       int32_t& index, ResultMark& mark);
// The imported values into every mark (each node named as the run named it: ResolveStackNet), texts
// rebuilt, the marks of the current page redrawn when a drawing is given (dc != 0). Returns how many marks
// got a value.
O2KSPCDATA_EXPORT int32_t ShowResultsAtMarks(const MarkDrawing& d);
// text + ": 1.5V" (net, kind 0) or "[i] 2mA" (source, kind 1), or text + " - no data"; the node is looked
// up as the run named it (ResolveStackNet, the stack's path for a source).
O2KSPCDATA_EXPORT QString ShowNodeResult(int32_t kind, int32_t id, const QString& text);

}  // namespace oxl::spicedata
