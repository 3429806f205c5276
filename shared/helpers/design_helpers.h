#pragma once
// Small procedures on design data: pin names of grid-pinned symbols, rectangles, kernel number parsing,
// the module's number formats and kernel system table 17.
#include <QString>
#include <QStringList>
#include <cstdint>

#include "oxlkrn/records.h"
#include "oxlshared_export.h"

namespace oxl::shared {

class ModuleContext;

// The pin name of entry `entry`: kind 1 means id is a layout component (its package is taken), any other
// kind that id is a symbol. The entry number in plain decimal, or for a symbol with grid labels the row
// label and the column number ("C12"). Resets the kernel's component placement to none.
OXLSHARED_EXPORT QString EntryPinName(int32_t kind, int32_t id, int32_t entry);
// The symbol's grid labels: the first item with mask bit 4, a vector or TrueType text "x,<columns>,<row 1>,
// <row 2>,...". labels[r - 1] is the label of row r, as written.
OXLSHARED_EXPORT bool ReadGridLabels(int32_t symbol, int32_t& columns, QStringList& labels);
// The smallest non-zero distance of an entry from the frame's left edge (x) and top edge (y); the frame's
// width and height when there is none.
OXLSHARED_EXPORT void GetEntryPitch(int32_t symbol, const KRect& frame, KPoint& pitch);
// The bounding rectangle of a and b.
OXLSHARED_EXPORT void CombineRect(KRect& result, const KRect& a, const KRect& b);
// The kernel's reading of the trimmed text ("" reads as "0"); engineering suffixes included.
OXLSHARED_EXPORT double TextToFloat(const QString& text);
// A value typed into a value cell or box, read as the netlist reads it. `refusal` says why it cannot be
// taken, empty when it can; `value` is then the kernel's reading, the number to store.
struct ValueReading {
    double value = 0;
    QString refusal;
};
// The text holds a number (sign, digits with one point or comma, exponent) and after it, right away or after
// blanks as the cells show values, at most a scale and unit letters ("4.7k", "10Meg", "4.7kohm", "4.7 k",
// "27 °C", "50 %"). Refused: a text not beginning with a number, anything else after it (a second
// number: "0 2", "4.7 10"), a number beyond the range of a double or below the smallest it holds, and, when
// `needed`, an empty text. An empty text that is not needed reads as 0.
OXLSHARED_EXPORT ValueReading ReadValueText(const QString& text, bool needed);
// A single precision value as the simulator's cells show it: the kernel's formatted text (style 1 plain, -1
// with its scale apart; the micro sign written as `microText`) with four significant digits, or as many more
// as it takes for ReadValueText to give back the same single precision number.
OXLSHARED_EXPORT QString EditableFloatText(double value, const QString& unit, int style,
                                           const QString& microText);
// Copies of the argument, for building arguments.
OXLSHARED_EXPORT QString CopyName(const QString& text);
OXLSHARED_EXPORT QString CopyText(const QString& text);
// "#0.0000#" (inches), "###0.000" (millimetres) and "##0.0#" (angles).
OXLSHARED_EXPORT void InitNumberFormats(ModuleContext& ctx);
// The first 32-bit value of kernel system table 17; the node and ratsnest commands act only when it is 0.
OXLSHARED_EXPORT int32_t GetSysTable17();

}  // namespace oxl::shared
