// Drawing hooks for builds that draw nowhere (the unit tests of the tables and the benchmark): routing,
// deletion and hit tests call them where the editor's view would change.
#include "router/ops.h"

namespace oxl::router {

void DrawBranch(int32_t, int32_t) {}
void DrawSegment(int32_t, int32_t) {}
void DrawNet(int32_t, int32_t) {}
void DrawNetConnections(int32_t, int32_t) {}
void DrawPairConnection(int32_t, int32_t) {}

}  // namespace oxl::router
