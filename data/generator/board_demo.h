#pragma once
// The sample board project "BOARDEMO.OPB": a small differential amplifier laid out on a two-layer board,
// made of the sample library's parts, so that the thermal analyser, the exports and the simulators have a
// board to work on from the first start.
#include <QString>

namespace oxl::data {

// Writes the project to path. `libraries` is the folder of the sample libraries, `profiles` the system
// folder with the SPICE profiles. False with a reason on failure.
bool writeBoardDemo(const QString& libraries, const QString& profiles, const QString& path, QString& error);

// The factory text sizes, line widths and grids into every size table of the open design that holds none,
// as the program gives a new project: a sample saved without them would draw its wires at width 0.
void putFactorySizeTables();

}  // namespace oxl::data
