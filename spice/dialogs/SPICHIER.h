#pragma once
// SPICHIER in the SPICE editor: the shared sub-sheet assignment dialog, opened by the editor's descent
// command through its dialog launcher.
#include "o2kspced_export.h"
#include "shared/designinfo/SPICHIER.h"
#include "spice/data/module.h"

namespace oxl::spice {

class SPICMAIN;

using designinfo::HierAssignRequest;
using designinfo::SPICHIER;

// Registers SPICHIER with the editor's dialog launcher: it opens on the editor's AssignComponent
// (ChangeAssignment: reassign mode) and hands its result back in ChosenCircuit (AssignmentChanged when the
// design changed).
O2KSPCED_EXPORT void RegisterHierarchyDialog(SPICMAIN& editor, SpiceModule& m);

}  // namespace oxl::spice
