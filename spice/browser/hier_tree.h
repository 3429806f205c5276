#pragma once
// The hierarchy structure tree: how the design's circuits nest through the components that stand for a
// circuit. The SPICE editor's design browser and structure window fill their tree with it; the simulator's
// windows reach the same code through HierTreeHost.
#include <QString>
#include <cstdint>

#include "o2kspced_export.h"
#include "platform/forms/controls/common_controls.h"
#include "shared/module_context.h"

namespace oxl::spice {

// What the tree windows need of the module that opens them.
class O2KSPCED_EXPORT HierTreeHost {
public:
    virtual ~HierTreeHost();
    virtual shared::ModuleContext& context() = 0;
    // Reloads the module's hierarchy stack from the design.
    virtual void ReadHierStack() = 0;
    // The name (15 characters at most) of the circuit at the top of the stack: its oldest record.
    virtual QString StackTopName() = 0;
};

// What the design browser needs beyond the tree.
class O2KSPCED_EXPORT DesignInfoHost : public HierTreeHost {
public:
    // The stack's component ids from the oldest descent to the newest, each followed by ":"; with a flag
    // other than 0 a leading ":" when not empty (so "" on the top level).
    virtual QString HierarchyPathPrefix(int flag) = 0;
    // The module's warning box for a kernel error code and its text.
    virtual void ShowKernelError(int code, const QString& text) = 0;
    // Brings the named component of the current circuit into the editor's view.
    virtual void ZoomOnComponent(const QString& name) = 0;
};

// The kind and the circuit id of a node's tag ("CURHIER", "HIER", "SUBHIER", "SCOMP"); false for another tag.
O2KSPCED_EXPORT bool SplitHierTag(const QString& tag, QString& kind, int32_t& hierarchy);

// The circuit a stack name stands for: the exact name, else the one circuit whose name begins with the
// stored 15 characters; 0 when none (or several) fit. Ids below 1 are never taken.
O2KSPCED_EXPORT int32_t FindStackTopCircuit(const QString& stackName);

// The four node pictures "ST_CIR", "ST_CURCIR", "ST_SUB" and "ST_COMP" into an empty list.
O2KSPCED_EXPORT void FillHierImages(forms::ImageList& images);

// Rebuilds the tree: the stack's top circuit first, then one tree for each circuit not reached from it.
// Reads the design only; the current circuit is left as it was.
O2KSPCED_EXPORT void DisplayCurHierStructure(shared::ModuleContext& ctx, forms::TreeView& tree,
                                             forms::ImageList& images, const QString& stackTopName);

}  // namespace oxl::spice
