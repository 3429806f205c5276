#pragma once
// The hierarchy stack "HIERSTCK" lives with the family's procedures (shared/family).
#include "shared/family/hier_stack.h"
#include "spice/data/module.h"

namespace oxl::spice {

using shared::FindStackHierarchy;
using shared::kHierNameSize;
using shared::kHierRecordSize;
using shared::PopHierStack;
using shared::PushHierStack;
using shared::ReadHierStack;
using shared::ShowHierStack;
using shared::StackName;

}  // namespace oxl::spice
