// Nets, nodes, buses and the node view.
#include "oxlkrn/kernel.h"
#include "platform/kernel/src/state.h"

using namespace oxlkrn;

int32_t N_SetNodeView(int32_t view) {
    const int32_t previous = K().nodeView;
    K().nodeView = view == 1 ? 1 : 0;
    return previous;
}
