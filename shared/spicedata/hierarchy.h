#pragma once
// Hierarchical subcircuits: the sub-sheet a component stands for, the recursion test, the tree of a design's
// sub-sheets and the symbol that stands for a circuit. Circuit ids below 1 are never walked.
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "o2kspcdata_export.h"

namespace oxl::spicedata {

// The circuit the component stands for (its own SPICE tag first, else its symbol's): 0 and "" when none.
O2KSPCDATA_EXPORT void FindSubHierarchy(int32_t& hierarchy, QString& name, int32_t& fromComponent,
                                        int32_t component, int32_t symbol);

// True when the tree below `hierarchy` reaches a circuit already on its own path. With a replaced circuit and
// component, `replacement` stands in for that component's sub-sheet (an assignment tested before it is made).
O2KSPCDATA_EXPORT bool CheckHierarchyRecursion(int32_t hierarchy, int32_t replacedHierarchy,
                                               int32_t replacedComponent, int32_t replacement);

struct HierTreeRow {
    int32_t Level = 0, Hierarchy = 0;
    QString HierarchyName;
    int32_t Component = 0;
    QString ComponentName;
    int32_t SubHierarchy = 0;
    QString SubHierarchyName;
    bool Recursive = false;
};
// Depth-first rows of the tree below `start`; `recursive` when any row is.
O2KSPCDATA_EXPORT void BuildHierTreeText(bool allComponents, int32_t start, bool& recursive,
                                         std::vector<HierTreeRow>& rows);

// The symbol of the first component of any circuit whose tag names `hierarchy` as its sub-sheet; 0 when none.
O2KSPCDATA_EXPORT int32_t FindHierarchySymbol(int32_t hierarchy);

// Makes `hierarchy` the sub-sheet of `component` (a component of the current circuit): one port per pin of
// the component's symbol in the sub-sheet (an existing net of the pin's name serves as it is; a missing one
// is drawn as a port branch marked 16 with a ">>> " label, its net taking the pin's number as id where that
// is free), the sub-sheet's "!SSDSC" and "!SSN" written to match the pins, then the component's own tag names
// the sub-sheet, its SPICE element records go (`deleteRecords`) and the symbol's tag texts go. All or
// nothing: a failure at any step takes back what was made (status 1). Circuit ids below 1 are refused. The
// undo heaps are emptied; the current circuit is as it was afterwards.
O2KSPCDATA_EXPORT void CreateSubSheet(
    int32_t& status, int32_t spare, int32_t component, int32_t hierarchy,
    const std::function<void(int32_t component, int32_t circuit)>& deleteRecords, uint8_t textStyle);

// Moves the sub-sheet assignments that older designs keep on symbols onto the symbols' components in every
// circuit: the tag (completed from its circuit's subcircuit records) and node numbers are written on each
// component, whose SPICE element records `deleteRecords` removes first, and the symbol's tag and node
// texts go. A symbol whose circuit is missing or has no subcircuit records keeps its tag. The current
// circuit is as it was afterwards.
O2KSPCDATA_EXPORT void CheckHierarchySymbols(
    const std::function<void(int32_t component, int32_t circuit)>& deleteRecords, uint8_t textStyle);

}  // namespace oxl::spicedata
