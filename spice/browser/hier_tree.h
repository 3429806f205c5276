#pragma once
// The hierarchy tree and the browsers' host interfaces are shared with the simulator (shared/designinfo).
#include "shared/designinfo/hier_tree.h"

namespace oxl::spice {
using designinfo::DesignInfoHost;
using designinfo::DisplayCurHierStructure;
using designinfo::FillHierImages;
using designinfo::FindStackTopCircuit;
using designinfo::HierTreeHost;
using designinfo::SplitHierTag;
}  // namespace oxl::spice
