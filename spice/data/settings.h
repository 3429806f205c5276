#pragma once
// The SPICE editor's keys in the settings file: display unit, view switches, zoom factor and ruler type.
#include <QString>

#include "o2kspced_export.h"
#include "spice/data/module.h"

namespace oxl::shared {
class ModuleContext;
}

namespace oxl::spice {

// "UNIT" (with the main program's "SYSTEM" override) and "VIEW" of the key "SPICE".
O2KSPCED_EXPORT void LoadSpiceSettings(shared::ModuleContext& ctx, EditorViewSettings& v);
// Writes the editor's own unit (never the system unit that overrode it) and the nine view switches.
O2KSPCED_EXPORT void SaveSpiceSettings(shared::ModuleContext& ctx, const EditorViewSettings& v);
// "ZOOM" and "RULER_TYPE" of the window's start-up and close.
O2KSPCED_EXPORT void LoadZoomAndRulerSettings(shared::ModuleContext& ctx, EditorViewSettings& v);
O2KSPCED_EXPORT void SaveZoomAndRulerSettings(shared::ModuleContext& ctx, const EditorViewSettings& v);
// The nine numbers of "VIEW" as written.
O2KSPCED_EXPORT QString ViewSettingsText(const EditorViewSettings& v);
// The device's name up to its first character 128; "" when the kernel cannot read it.
O2KSPCED_EXPORT QString ReadDeviceInfo(int32_t deviceId);

}  // namespace oxl::spice
