#pragma once
// The "Hierarchy Structure" window is shared with the simulator (shared/designinfo).
#include "shared/designinfo/frmHierStructure.h"
#include "spice/browser/hier_tree.h"

namespace oxl::spice {
using designinfo::frmHierStructure;
using designinfo::ShowHierStructure;
}  // namespace oxl::spice
