#pragma once
// The net highlight of the editor's pick tools lives with the window family, which the simulator shares.
#include "shared/family/net_highlight.h"

namespace oxl::spice {

using NetHighlight = shared::NetHighlight;

}  // namespace oxl::spice
