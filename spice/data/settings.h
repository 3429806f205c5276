#pragma once
// The SPICE editor's keys in the settings file (key "SPICE"): display unit, view switches, zoom factor and
// ruler type, read and written by the family's procedures (shared/family).
#include <QString>

#include "shared/family/view_settings.h"
#include "spice/data/module.h"

namespace oxl::spice {

using shared::ReadDeviceInfo;
using shared::ViewSettingsText;

inline void LoadSpiceSettings(shared::ModuleContext& ctx, EditorViewSettings& v) {
    shared::LoadViewSettings(ctx, QStringLiteral("SPICE"), v);
}
inline void SaveSpiceSettings(shared::ModuleContext& ctx, const EditorViewSettings& v) {
    shared::SaveViewSettings(ctx, QStringLiteral("SPICE"), v);
}
inline void LoadZoomAndRulerSettings(shared::ModuleContext& ctx, EditorViewSettings& v) {
    shared::LoadZoomAndRulerSettings(ctx, QStringLiteral("SPICE"), v);
}
inline void SaveZoomAndRulerSettings(shared::ModuleContext& ctx, const EditorViewSettings& v) {
    shared::SaveZoomAndRulerSettings(ctx, QStringLiteral("SPICE"), v);
}

}  // namespace oxl::spice
