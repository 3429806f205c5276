#pragma once
// The layout of the sample SPICE project: the parts of its flat circuits placed on a small board each, so
// that the wire-list and OrCAD PCB II exports of those circuits list components and nets.
#include <QString>

namespace oxl::data {

// Places the parts in the open sample SPICE project from the sample libraries in `libraries`. False with a
// reason on failure.
bool placeSpiceDemoBoards(const QString& libraries, QString& error);

// Gives every pin of the open sample's schematic symbols a pin text where it has none: its SPICE node name,
// else its number, so that the netlists name each pin. False with a reason on failure.
bool nameSpiceDemoPins(QString& error);

}  // namespace oxl::data
