#pragma once
// What a project keeps once for all its circuits: the kernel's saved system tables (0 to 11, 13 to 15 and 19
// to 21), the text size table and the 32 layers (name, enable flag, colour). The open project's kernel holds
// them: they are loaded and saved with the project and every module reads them there. This is the main
// program's one way to them: the working copy takes them whole and exactly (at open, before the explorer's
// rebuild, before the options show them) and gives them back whole (the options' Accept); a new project
// gets the settings file's. A new circuit or page takes nothing of its own: it shares the project's.
#include <QByteArray>
#include <array>
#include <cstdint>

#include "main/settings/settingsstore.h"
#include "oxlen_main_export.h"

namespace oxl::main {

// Bus and wire widths a user may type, in design units (0.0508 mm to 5.08 mm): one limit wherever they are
// typed (project options, project properties), a width outside it refused, never cut to fit.
inline constexpr int32_t kLeastBusWireWidth = 5080, kMostBusWireWidth = 508000;

// The bytes the open project keeps once, as the kernel holds them: what a step that must leave them alone
// puts back after it.
class OXLEN_MAIN_EXPORT ProjectSettings {
public:
    static ProjectSettings OfOpenProject();
    void PutIntoOpenProject() const;
    bool operator==(const ProjectSettings&) const = default;

private:
    std::array<QByteArray, 22> tables_;  // by table number; the session tables (12, 16 to 18) stay empty
    QByteArray textSizes_;
    std::array<QByteArray, 32> layerNames_;
};

// The working copy gets exactly what the open project keeps: every layer's name, colour and flag (a clear
// bit switches the layer off in the copy too), text sizes, grid tables, size tables and the colours of both
// category lists (whose names come from the settings file).
OXLEN_MAIN_EXPORT void TakeProjectSettings(SettingsStore& s);
// The open project gets the working copy's (the options' Accept in project mode).
OXLEN_MAIN_EXPORT void PutProjectSettings(const SettingsStore& s);

}  // namespace oxl::main
