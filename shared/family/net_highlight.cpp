/*
 * Swaps the normal display bit of a net and its parts for the highlight bit and records each
 * former status so that end can undo it; draw then selects by the highlight bit and does nothing
 * outside begin and end.
 */
#include "shared/family/net_highlight.h"

#include "oxlkrn/draw.h"
#include "oxlkrn/kernel.h"

namespace oxl::shared {

bool NetHighlight::begin(int32_t net) {
    end();
    const int32_t object = net ? N_Net(net) : 0;
    if (object == 0) return false;
    net_ = net;
    const auto mark = [this](int32_t o) {
        if (o == 0) return;
        saved_.emplace_back(o, O_GetStatus(o));
        // Mask 129 covers bits 1 and 128 only: a status of 5 becomes 132, and the rest of the word
        // is left alone.
        O_Mask(o, 128, 129);
    };
    mark(object);
    const int32_t nodes = N_NodeMap(net);
    int32_t np = OM_GetFirst(nodes);
    while (const int32_t node = OM_SearchMask(nodes, np, 0, 0)) mark(N_Node(net, node));
    int32_t pos = OM_GetFirst(DB_BranchMap());
    while (const int32_t b = B_SearchNetPage(pos, 0, net, -1)) mark(B_Branch(b));
    return true;
}

void NetHighlight::end() {
    // Back to the bits each object had, newest first.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) O_Mask(it->first, it->second & 129, 129);
    saved_.clear();
    net_ = 0;
}

void NetHighlight::draw(int32_t dc, int32_t colour) const {
    if (net_ == 0) return;
    G_SetColor(dc, colour);
    B_DrawAllBranchMask(dc, 128, 128, -1);
    J_DrawAllJunctions(dc, 128);
}

}  // namespace oxl::shared
