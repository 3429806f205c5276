#pragma once
// The settings store's frame: the start-up load of every section, the write-back of the size-like
// sections, the reload for a project, and the options dialog's load and save with the change notices.
#include <QString>
#include <cstdint>

#include "main/settings/settingsstore.h"
#include "oxlen_main_export.h"

namespace oxl::shr {
class SettingsService;
}

namespace oxl::main {

class SettingsHost;

// What the frame works with: the store, the main program's settings-and-message service and its host.
struct SettingsEnv {
    SettingsStore& store;
    shr::SettingsService& service;
    SettingsHost& host;
};

// Reads every section into the store; the size-like sections come from the kernel with KernelMode::Kernel.
OXLEN_MAIN_EXPORT void LoadAllSettings(SettingsEnv& env, KernelMode mode);
// Stores TEXTS, SIZES, LAYERS, the grid tables and both category lists into the settings file, or with
// KernelMode::Kernel into the kernel's system tables.
OXLEN_MAIN_EXPORT void SaveSizeSettings(SettingsEnv& env, KernelMode mode);
// Takes TEXTS, SIZES and the grid tables of the loaded project from the kernel; the kernel keeps them, so a
// project opened and saved keeps the sizes it was saved with.
OXLEN_MAIN_EXPORT void TakeProjectSizeSettings(SettingsEnv& env);
// Each size table the kernel holds as all zero (text sizes, bus, wire and symbol line widths, size rows,
// air gaps, every grid table) takes the settings file's values, in the store and in the kernel; the
// others stay as the kernel holds them. A table of nothing but zeros draws every line or text at size 0.
OXLEN_MAIN_EXPORT void FillEmptySizeTables(SettingsStore& s, const shr::SettingsService& svc);
// The options dialog's working settings; mode 0 system options, non-zero project options (overlaid with the
// kernel's values). Always true.
OXLEN_MAIN_EXPORT bool LoadOptionSettings(SettingsEnv& env, int32_t mode);
// Saves the working settings and sends the change notices of OptionChanges. Mode 0 writes every section to
// the settings file and leaves the open project alone; mode 1 puts the project's values into the kernel,
// marks the project changed and writes to the file only the sections the project does not hold, and with
// saveAndExit also the size-like sections. Always true.
OXLEN_MAIN_EXPORT bool SaveOptionSettings(SettingsEnv& env, int32_t mode, bool saveAndExit);
// Hands the path of the kernel string "IniFile" to the settings service.
OXLEN_MAIN_EXPORT void SetSettingsFileName(shr::SettingsService& service);

}  // namespace oxl::main
