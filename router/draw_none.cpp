// Drawing of the router's results. The kernel's drawing calls are not part of this build, so the router draws
// nothing; routing, deletion and hit tests call these hooks at the points where the editor's view changes.
#include "router/ops.h"

namespace oxl::router {

void DrawBranch(int32_t, int32_t) {}
void DrawSegment(int32_t, int32_t) {}
void DrawNet(int32_t, int32_t) {}
void DrawNetConnections(int32_t, int32_t) {}
void DrawPairConnection(int32_t, int32_t) {}

}  // namespace oxl::router
