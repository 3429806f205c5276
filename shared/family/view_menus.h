#pragma once
// The schematic windows' view menus and tools: kept in step with the view settings, and the ruler type
// chosen from them.
#include "oxlfamily_export.h"
#include "shared/family/family_module.h"
#include "shared/modwin/modwin.h"

namespace oxl::forms {
class CommandBar;
}

namespace oxl::shared {

class ModuleContext;

// Checks the unit menu items ("M_Inches", "M_Mm") and gives the units tool ("ATB_Units") the picture of
// displayUnit (0 inches, else millimetres); checks the nine view switches' menu items and tools as v says.
// Tools the bar lacks are passed over.
OXLFAMILY_EXPORT void SyncViewChecks(forms::CommandBar& bar, int displayUnit, const EditorViewSettings& v);

// Ruler type 0 Auto, 1 Fixed, 2 Grid, 3 Custom chosen from "mnuCalRulerType<type>": the type kept in v, the
// four items checked; Custom asks for its step (AskRulerStep). The caller reports OutOfRange.
OXLFAMILY_EXPORT RulerStepAnswer SelectRulerType(forms::CommandBar& bar, ModuleContext& ctx, int type,
                                                 EditorViewSettings& v);

}  // namespace oxl::shared
