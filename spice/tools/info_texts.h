#pragma once
// The information texts of the SPICE editor's tools: the component information (name, SPICE element id,
// device and symbol, position, state, the picked pin with its SPICE node), the net information listing and
// the one-line status of a picked net and node. Labels come through the window's message lookup.
#include <QString>
#include <cstdint>
#include <functional>

#include "o2kspced_export.h"

namespace oxl::spice {

// Message lookup (English text, number); without one the English text is used.
using InfoMessage = std::function<QString(const char* english, const char* number)>;

struct InfoOptions {
    InfoMessage message;
    int displayUnit = 1;  // 0 inch, 1 mm
    QString pathPrefix;   // the hierarchy path of the circuit shown ("" at the top), ends with ":"
    int32_t groundNet = 0;
};

// The name of a component text's kind (its attribute's kind bits): "Comp.Name", "Comp.Value", ...
O2KSPCED_EXPORT QString ComponentTextKindName(int32_t attribute, const InfoOptions& options);
// The status line while a component text is dragged: component name "/" kind name " rot:" and the rotation
// (thousandths of a degree) in degrees.
O2KSPCED_EXPORT QString ComponentTextDragText(const QString& componentName, int32_t attribute,
                                              int32_t rotation, const InfoOptions& options);
// The status line while a branch text or a mark label is dragged: its rotation, and its height and width
// (six times the size fields) in the display unit.
O2KSPCED_EXPORT QString TextDragText(int32_t rotation, int32_t width, int32_t height,
                                     const InfoOptions& options);

// The status line while a box is spanned: "Block: " and the box's width and height (absolute) in the display
// unit.
O2KSPCED_EXPORT QString BoxDragText(int32_t width, int32_t height, const InfoOptions& options);

// The SPICE node number of a net: 0 for the ground net, else its id.
O2KSPCED_EXPORT int32_t SpiceNodeNumber(int32_t net, int32_t groundNet);

// The component information text; entry is the picked pin (0: the body).
O2KSPCED_EXPORT QString ComponentInfoText(int32_t component, int32_t entry, const InfoOptions& options);
// The net information listing (nodes by page, layout-only nodes, signal type, "END").
O2KSPCED_EXPORT QString NetInfoText(int32_t net, const InfoOptions& options);
// The status line of a picked net and node (node 0: a wire was picked).
O2KSPCED_EXPORT QString NetStatusText(int32_t net, int32_t node, const InfoOptions& options);

}  // namespace oxl::spice
