#pragma once
// The layout of the sample SPICE project: the parts of its flat circuits placed on a small board each, so
// that the wire-list and OrCAD PCB II exports of those circuits list components and nets.
#include <QString>

namespace oxl::data {

// Places the parts in the open sample SPICE project from the sample libraries in `libraries`. False with a
// reason on failure.
bool placeSpiceDemoBoards(const QString& libraries, QString& error);

}  // namespace oxl::data
