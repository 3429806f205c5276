#pragma once
// The I/O nodes of a circuit used as a SPICE subcircuit: the subcircuit node tags ("[SUBCKT:Node 2(IN)]",
// branch texts of mask 16 and link 1) that show the node list "!SSN" on the wires, and the numbering of the
// node nets 1..n in list order that the ".SUBCKT" line needs. These steps change the design only; the
// window draws.
#include <QString>
#include <cstdint>
#include <vector>

#include "o2kspced_export.h"
#include "shared/spicedata/records.h"
#include "spice/tools/gnd_node.h"

namespace oxl::spice {

// "[SUBCKT:Node" + node number with one leading blank + "(" + net name + ")]".
O2KSPCED_EXPORT QString SubcircuitNodeTagText(int32_t node, const QString& netName);

// The position (from 1) of the net in the node list, 0 when it is not there.
O2KSPCED_EXPORT int32_t FindSubcircuitNode(const std::vector<spicedata::SubcircuitNode>& list, int32_t net);

// A new subcircuit node tag at (x, y) on the placement's branch, from the circuit's "!SSN". Returns 0 when
// made, 1 when the net is in no list entry or the tag could not be made. The placement's kind becomes 1,
// so committing it (SetGndNode mode 1) leaves the ground net alone; cancelling deletes it.
O2KSPCED_EXPORT int32_t PlaceSubcircuitNodeTag(GndPlacement& p, int32_t x, int32_t y);

// mode 0: renews every tag from the node list (its number and the net's current name), deletes the tags
// of nets not in the list (all of them when the circuit has no list), and saves the list when a name
// changed; a stored list that cannot be read whole (a net of it vanished) leaves list and tags alone.
// mode 1: clears the drawn mark of every tag. Returns the number of tags left.
O2KSPCED_EXPORT int32_t RefreshSubcircuitNodeTags(int mode);

// Gives the net the id newId (OM_ChangeId), carrying its bus membership, branches and traces over. Returns
// the net's new id, 0 when nothing changed (no such net, or the kernel refused the id).
O2KSPCED_EXPORT int32_t ChangeNetId(int32_t net, int32_t newId);

// Applies the node list as the subcircuit node dialog leaves it (oldList: as it was when the dialog opened):
// the tags of removed nodes go on every page, kept nodes' tags take their new numbers, then the node nets
// get the ids 1..n in list order. The whole renumbering is worked out first; "!SSN" and "!SSDSC" are saved
// before any id changes, so a failed save changes nothing; the circuit's SPICE records that name nets
// (analyses, output lists, "!SIC", "!SVG", "!SMARK", "!SPOLY") and the ground net follow the new ids; a
// refused id change puts every id back. Returns 0 when done; 1 with errorCode 160 when a record could not
// be saved, 1 with errorCode 0 when the kernel refused an id (nothing changed). list receives the new ids.
O2KSPCED_EXPORT int32_t ApplySubcircuitNodeList(const std::vector<spicedata::SubcircuitNode>& oldList,
                                                std::vector<spicedata::SubcircuitNode>& list,
                                                const spicedata::SubcircuitDesc& description,
                                                int32_t& errorCode);

}  // namespace oxl::spice
