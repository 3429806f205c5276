#pragma once
// A module window's keys in the settings file ("SPICE", "MIXSIM"): display unit, view switches, zoom
// factor and ruler type.
#include <QString>

#include "oxlfamily_export.h"
#include "shared/family/family_module.h"

namespace oxl::shared {

class ModuleContext;

// "UNIT" (with the main program's "SYSTEM" override) and "VIEW" of the key.
OXLFAMILY_EXPORT void LoadViewSettings(shared::ModuleContext& ctx, const QString& key, EditorViewSettings& v);
// Writes the editor's own unit (never the system unit that overrode it) and the nine view switches.
OXLFAMILY_EXPORT void SaveViewSettings(shared::ModuleContext& ctx, const QString& key,
                                       const EditorViewSettings& v);
// "ZOOM" and "RULER_TYPE" of the key and "RULER_TYPE" of key + "_CUSTOM", at the window's start-up and close.
OXLFAMILY_EXPORT void LoadZoomAndRulerSettings(shared::ModuleContext& ctx, const QString& key,
                                               EditorViewSettings& v);
OXLFAMILY_EXPORT void SaveZoomAndRulerSettings(shared::ModuleContext& ctx, const QString& key,
                                               const EditorViewSettings& v);
// The nine numbers of "VIEW" as written.
OXLFAMILY_EXPORT QString ViewSettingsText(const EditorViewSettings& v);
// The device's name up to its first character 128; "" when the kernel cannot read it.
OXLFAMILY_EXPORT QString ReadDeviceInfo(int32_t deviceId);

}  // namespace oxl::shared
