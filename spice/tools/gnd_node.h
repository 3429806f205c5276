#pragma once
// The ground node of a SPICE circuit: GND tags (branch texts of mask 16, link 0) on the wires of the ground
// net, their placement, renewal and deletion. The window draws; these steps only change the design.
#include <QList>
#include <QString>
#include <cstdint>

#include "o2kspced_export.h"

namespace oxl::spice {

// The tag text of a net: [<net name> as "GND" Node].
O2KSPCED_EXPORT QString GndTagText(int32_t net);

// One GND tag placement: the picked branch, the new tag's index in its text array and the previous ground
// net. kind 1: a subcircuit node tag placed the same way; kind 2: a further GND tag of the ground net. The
// commit of either leaves the ground net and its other tags alone.
struct GndPlacement {
    int32_t branch = 0, net = 0, index = 0, previousNet = 0;
    int32_t kind = 0;
};

// Adds a tag text (mask 16, sized by entry 1 of the text size table) at (x, y) to the placement's branch with
// the style code and link given; p.index receives its place in the branch's text array. Returns 0 when made
// and read back, 1 when not (nothing is left behind).
O2KSPCED_EXPORT int32_t AddBranchTag(GndPlacement& p, int32_t x, int32_t y, const QString& text,
                                     int32_t style, int32_t link);

// mode 0 begin (a new tag at x, y on the placement's branch), 1 commit, 2 cancel, 3 delete the setting.
// Returns 0 when done, 1 when the new tag was not made (mode 0 only). The ground net (GroundNet()) follows.
// Committing or deleting removes the tags of the previous ground net on every page, so no page keeps a
// ground its netlist no longer has.
O2KSPCED_EXPORT int32_t SetGndNode(GndPlacement& p, int mode, int32_t x, int32_t y);
// The net the netlist writes as node 0: the ground net, else (no GND tag) the net named "SPL0"; 0 when none.
O2KSPCED_EXPORT int32_t NodeZeroNet();
// While a new ground tag is dragged, the previous ground net's tags on the current page are wiped from the
// picture in the background colour, their wires drawn again in the draw mode given: they go when the new tag
// is placed and are drawn again when it is cancelled.
O2KSPCED_EXPORT void EraseOldGndTags(int32_t dc, const GndPlacement& p, int32_t background, int32_t drawMode);
// Moves the tag being placed.
O2KSPCED_EXPORT bool MoveGndTag(const GndPlacement& p, int32_t x, int32_t y);
// mode 0: renews every GND tag's text from its net's current name and finds the ground net (the first tag's
// net); mode 1: clears the drawn mark of every tag and forgets the ground net. Returns the number of tags.
O2KSPCED_EXPORT int32_t RefreshGndTags(int mode);
// The number of GND tags of the net on every page (all nets when 0).
O2KSPCED_EXPORT int32_t CountGndTags(int32_t net);
// The nets that carry GND tags, in branch order without repeats.
O2KSPCED_EXPORT QList<int32_t> GndTaggedNets();

}  // namespace oxl::spice
