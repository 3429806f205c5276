#pragma once
// The highlight of a net while a tool works on it: the net, its nodes and its wires on every page carry the
// highlight bit (128) instead of the normal one (1) and are drawn in the highlight colour. Ending it puts
// back exactly the bits each object had, so a highlight and its end leave every status word as before.
// The SPICE editor's pick tools and the simulator's net display share it.
#include <cstdint>
#include <utility>
#include <vector>

#include "oxlfamily_export.h"

namespace oxl::shared {

class OXLFAMILY_EXPORT NetHighlight {
public:
    // Highlights the net (ending a highlight still on); false for no net.
    bool begin(int32_t net);
    void end();
    int32_t net() const { return net_; }
    bool active() const { return net_ != 0; }
    // Draws the highlighted wires and junctions of the current page in the colour (the caller's context).
    void draw(int32_t dc, int32_t colour) const;

private:
    int32_t net_ = 0;
    std::vector<std::pair<int32_t, int32_t>> saved_;  // object, its status before
};

}  // namespace oxl::shared
