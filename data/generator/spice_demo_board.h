#pragma once
// The layout of the sample SPICE project: the parts of its flat circuits placed on a small board each, so
// that the wire-list and OrCAD PCB II exports of those circuits list components and nets.
#include <QString>
#include <cstdint>

namespace oxl::data {

// Places the parts in the open sample SPICE project from the sample libraries in `libraries`, with the
// `copies` copies of R1 that addSpiceDemoCopies made. False with a reason on failure.
bool placeSpiceDemoBoards(const QString& libraries, QString& error, int32_t copies = 0);

// Where the copies of R1 go on MAINHIER's page: in rows below the circuit (most of them beyond the page's
// first view), or packed on a grid inside the page's outline (every one in the first view).
enum class CopyLayout { Rows, Packed };

// Adds `copies` copies of MAINHIER's R1 (1 k) to its page, named R2, R3, ... laid out as `layout` says,
// chained from R1's output: each copy joined to the one before by a net of its own ("CH1", "CH2", ...),
// the last one to ground. The large designs of the benches; false with a reason on failure.
bool addSpiceDemoCopies(int32_t copies, QString& error, CopyLayout layout = CopyLayout::Rows);

// Gives every pin of the open sample's schematic symbols a pin text where it has none: its SPICE node name,
// else its number, so that the netlists name each pin. False with a reason on failure.
bool nameSpiceDemoPins(QString& error);

}  // namespace oxl::data
