#pragma once
// The hierarchy structure tree: how the design's circuits nest through the components that stand for a
// circuit. The design browsers and the structure window of the SPICE editor and of the simulator fill their
// tree with it.
#include <QString>
#include <cstdint>

#include "platform/forms/controls/common_controls.h"
#include "shared/designinfo/hosts.h"

namespace oxl::designinfo {

// The kind and the circuit id of a node's tag ("CURHIER", "HIER", "SUBHIER", "SCOMP"); false for another tag.
OXLDESIGNINFO_EXPORT bool SplitHierTag(const QString& tag, QString& kind, int32_t& hierarchy);

// The circuit a stack name stands for: the exact name, else the one circuit whose name begins with the
// stored 15 characters; 0 when none (or several) fit. Ids below 1 are never taken.
OXLDESIGNINFO_EXPORT int32_t FindStackTopCircuit(const QString& stackName);

// The four node pictures "ST_CIR", "ST_CURCIR", "ST_SUB" and "ST_COMP" into an empty list.
OXLDESIGNINFO_EXPORT void FillHierImages(forms::ImageList& images);

// The texts the tree's root and recursion notes use: each module words them its own way.
struct TreeTexts {
    const char *current = "Current hierarchy stack", *currentNo = "13431";
    const char *other = "Other hierarchy", *otherNo = "13433";
    const char *recursive = "Recursive hierarchy!", *recursiveNo = "991470";
};

// Rebuilds the tree: the stack's top circuit first, then one tree for each circuit not reached from it.
// Reads the design only; the current circuit is left as it was.
OXLDESIGNINFO_EXPORT void DisplayCurHierStructure(shared::ModuleContext& ctx, forms::TreeView& tree,
                                                  forms::ImageList& images, const QString& stackTopName,
                                                  const TreeTexts& texts = {});
// The same with the first root given by its id (none when below 1).
OXLDESIGNINFO_EXPORT void DisplayHierTreeFrom(shared::ModuleContext& ctx, forms::TreeView& tree,
                                              forms::ImageList& images, int32_t top,
                                              const TreeTexts& texts = {});

}  // namespace oxl::designinfo
