#pragma once
// Element id tags ([R12], [X7(lib:OPAMP1)]) on components, the moving of component and branch texts to a
// page point, and the result marks of a circuit (!SMARK): their labels, frames, hit test and list. These
// steps change the design only; the window draws.
#include <QString>
#include <cstdint>
#include <vector>

#include "o2kspced_export.h"
#include "oxlkrn/records.h"
#include "shared/spicedata/records.h"

namespace oxl::spice {

// Tells the main program the design has unsaved changes (the project-changed counter, system table 18).
O2KSPCED_EXPORT void MarkDesignChanged();

// The element id tag text of a component from its SPICE tag: "[" kind id "]", for "X" with "(lib:" or
// "(hier:" and the subcircuit name. "" when the component has no SPICE tag.
O2KSPCED_EXPORT QString ElementIdTagText(int32_t component);

// The index of the component's element id tag (its first text of mask 64), 0 when none.
O2KSPCED_EXPORT int32_t FindElementIdTag(int32_t component);

// mode 0: a new tag at the page point (x, y); refused (1) when the component has one or no SPICE tag.
// mode 1: renews an existing tag's text in place (same position, size and style); nothing when there is
// none. The new text is added before the old one goes, so a failure keeps the old tag. Returns 0 when done;
// index receives the tag's index.
O2KSPCED_EXPORT int32_t PlaceComponentIdTag(int32_t component, int mode, int32_t x, int32_t y,
                                            int32_t& index);

// Renews the SPICE data of every instance of the symbol, in every circuit, after its SPICE tag changed: a
// component that keeps no subcircuit tag of its own loses its own SPICE texts (mask 32) unless the symbol
// is a subcircuit, and its element id tag is renewed. The current circuit is current again afterwards.
// Returns the number of instances.
O2KSPCED_EXPORT int32_t UpdateSymbolInstances(int32_t symbol);

// Moves a component text to the page point (held symbol-local: the point is converted with the
// component's placement). False when the text cannot be read or changed.
O2KSPCED_EXPORT bool MoveComponentText(int32_t component, int32_t index, int32_t x, int32_t y);
// The page position of a component text (its held point placed with the component's placement).
O2KSPCED_EXPORT bool ComponentTextPosition(int32_t component, int32_t index, int32_t& x, int32_t& y);
// Moves a branch text (held in page coordinates).
// A page point in the symbol coordinates of the component (where its texts live); false when the component
// cannot be read.
O2KSPCED_EXPORT bool ComponentLocalPoint(int32_t component, KPoint& p);
O2KSPCED_EXPORT bool MoveBranchText(int32_t branch, int32_t index, int32_t x, int32_t y);

// A number as SPICE writes it: "10k", "1Meg", "2u", "4.7n", "100" with an optional unit after the suffix
// ("10kOhm"); a "," counts as the decimal point. ok is false when the text does not start with a number.
O2KSPCED_EXPORT double ParseSpiceNumber(const QString& text, bool* ok = nullptr);

// Takes the number of the component's value text (its first text of mask 8) as its first numeric instance
// parameter (type 1, class below 3, not "ON/OFF") and writes "!SEP" when that changes the stored value.
// values: the instance parameters as read (paramsRead false: none stored). status: 1 when nothing can
// supply the parameters, 0 after a successful write, else as passed. Returns true when it wrote.
O2KSPCED_EXPORT bool ApplyValueTextToParam(int32_t& status, bool paramsRead, int32_t component,
                                           int32_t paramCount, int32_t firstParam,
                                           std::vector<spicemodels::ParamValueRow>& values);

// Result mark kinds (the kind word's bits): 2 net voltage, 8 current of a voltage source, 16 logic state;
// 1 and 128 (no value yet) are set on every new mark.
enum ResultMarkKind : int32_t { MarkVoltage = 131, MarkCurrent = 137, MarkLogic = 145 };

// A new mark at (x, y) on the current page, its text size from the text size table, its text and frame as
// spicedata::FormatMarkValue builds them.
O2KSPCED_EXPORT spicedata::ResultMark NewResultMark(int32_t kind, int32_t object, int32_t x, int32_t y);
// Moves a mark to (x, y), its text and frame built again.
O2KSPCED_EXPORT void MoveResultMark(spicedata::ResultMark& mark, int32_t x, int32_t y);

}  // namespace oxl::spice
