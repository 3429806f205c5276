#pragma once
// Section readers and writers of the settings store. The start-up family (ReadX / WriteX with a KernelMode)
// reads and writes the settings file, or with KernelMode::Kernel takes the values from and puts them into the
// kernel's system tables; the options dialog's family (ReadXSettings / WriteXSettings) always works on the
// settings file. Procedures that modules carry too (folders, library lists, packaging) take only the data
// they fill, so a module can pass its own.
#include <QString>
#include <cstdint>

#include "main/settings/settingsstore.h"
#include "oxlen_main_export.h"

namespace oxl::shr {
class SettingsService;
}

namespace oxl::main {

class SettingsHost;
using shr::SettingsService;

// Folders, recovery, units and system information
OXLEN_MAIN_EXPORT void SetServerPath(SettingsStore& s, SettingsHost& host);
OXLEN_MAIN_EXPORT void ReadFolders(SettingsStore& s, const SettingsService& svc);
OXLEN_MAIN_EXPORT void ReadFolderSettings(const SettingsService& svc, Folders& folders);
OXLEN_MAIN_EXPORT void WriteFolderSettings(SettingsService& svc, const Folders& folders);
OXLEN_MAIN_EXPORT void ReadRecoverySettings(SettingsStore& s, const SettingsService& svc);
OXLEN_MAIN_EXPORT void WriteRecoverySettings(const SettingsStore& s, SettingsService& svc);
OXLEN_MAIN_EXPORT void ReadSystemInfo(SettingsStore& s, const SettingsService& svc);
OXLEN_MAIN_EXPORT void ReadAutoHelp(SettingsStore& s, const SettingsService& svc);

// Active applications
OXLEN_MAIN_EXPORT void ReadActiveApps(SettingsStore& s, const SettingsService& svc);
OXLEN_MAIN_EXPORT void ReadAppsSettings(SettingsStore& s, const SettingsService& svc);
OXLEN_MAIN_EXPORT void WriteAppsSettings(const SettingsStore& s, SettingsService& svc);

// Languages
OXLEN_MAIN_EXPORT void ReadLanguageTable(SettingsStore& s, const SettingsService& svc);
OXLEN_MAIN_EXPORT void SetLanguagePath(SettingsStore& s, const SettingsService& svc);
OXLEN_MAIN_EXPORT void SwitchLanguage(SettingsStore& s, SettingsService& svc, SettingsHost& host);
OXLEN_MAIN_EXPORT void SetLanguageLocalID(SettingsHost& host);
// The language table entry in use: SelectedLanguage when it lies inside the table, else entry 1.
OXLEN_MAIN_EXPORT const LanguageEntry& CurrentLanguage(const SettingsStore& s);

// Aperture table
OXLEN_MAIN_EXPORT void ReadAptName(SettingsStore& s, const SettingsService& svc);
OXLEN_MAIN_EXPORT void WriteAptName(const SettingsStore& s, SettingsService& svc);
OXLEN_MAIN_EXPORT void ReadAptFile(SettingsStore& s, const SettingsService& svc, SettingsHost& host,
                                   int32_t& errorFlag, const QString& extension);
OXLEN_MAIN_EXPORT void FindApertureSize(const SettingsStore& s, int32_t& found, int32_t size, int32_t& index);
OXLEN_MAIN_EXPORT QString FormatDCode(int32_t dcode);
OXLEN_MAIN_EXPORT void ShowFileError(const SettingsService& svc, SettingsHost& host, int32_t code,
                                     const QString& text);

// Library lists, padstack file, recent files and name dictionaries
OXLEN_MAIN_EXPORT void ReadLibraryLists(const SettingsService& svc, LibraryLists& lists);
OXLEN_MAIN_EXPORT void ReadPadstackFile(SettingsStore& s, const SettingsService& svc);
OXLEN_MAIN_EXPORT void UpdateRecentFiles(SettingsService& svc, const QString& projectFile);
OXLEN_MAIN_EXPORT void CutAtProjectExtension(QString& text);
OXLEN_MAIN_EXPORT void LoadNameDictionary(SettingsStore& s, const SettingsService& svc, SettingsHost& host,
                                          int32_t& errorFlag, const QString& path,
                                          NameDictionary& dictionary);

// Unit tables, folder picker and the yes/no/cancel question
OXLEN_MAIN_EXPORT void InitUnitTables(SettingsStore& s, SettingsService& svc);
// The chosen folder, or "" when the picker was cancelled.
// start: the folder the chooser opens in (none: the system's default).
OXLEN_MAIN_EXPORT QString BrowseForFolder(SettingsHost& host, const QString& title,
                                          const QString& start = {});
// answer: 6 Yes, 7 No, 2 Cancel; title: the current operation's title.
OXLEN_MAIN_EXPORT void AskYesNoCancel(SettingsHost& host, int32_t& answer, const QString& prompt,
                                      const QString& title);

// Page and board formats
OXLEN_MAIN_EXPORT void ReadPageFormats(SettingsStore& s, const SettingsService& svc);
OXLEN_MAIN_EXPORT void ReadBoardFormats(SettingsStore& s, const SettingsService& svc);
OXLEN_MAIN_EXPORT void ReadPageFormatSettings(SettingsStore& s, const SettingsService& svc);
OXLEN_MAIN_EXPORT void ReadBoardFormatSettings(SettingsStore& s, const SettingsService& svc);
OXLEN_MAIN_EXPORT void WritePageFormatSettings(const SettingsStore& s, SettingsService& svc);
OXLEN_MAIN_EXPORT void WriteBoardFormatSettings(const SettingsStore& s, SettingsService& svc);

// Grid, snap, angle, pick and precision tables
OXLEN_MAIN_EXPORT void ReadGridTables(SettingsStore& s, const SettingsService& svc, KernelMode mode);
OXLEN_MAIN_EXPORT void WriteGridTables(SettingsStore& s, SettingsService& svc, KernelMode mode);
OXLEN_MAIN_EXPORT void ReadGridTableSettings(SettingsStore& s, const SettingsService& svc);
OXLEN_MAIN_EXPORT void WriteGridTableSettings(const SettingsStore& s, SettingsService& svc);
// Puts every in-use index back inside its list (the factory index when it lies outside).
OXLEN_MAIN_EXPORT void CheckGridIndexes(SettingsStore& s);

// Layers
OXLEN_MAIN_EXPORT void ReadLayers(SettingsStore& s, const SettingsService& svc, KernelMode mode);
OXLEN_MAIN_EXPORT void WriteLayers(SettingsStore& s, SettingsService& svc, KernelMode mode);
OXLEN_MAIN_EXPORT void ReadLayerSettings(SettingsStore& s, const SettingsService& svc);
OXLEN_MAIN_EXPORT void WriteLayerSettings(const SettingsStore& s, SettingsService& svc);

// Colour categories
OXLEN_MAIN_EXPORT void ReadSchematicCategories(SettingsStore& s, const SettingsService& svc, KernelMode mode);
OXLEN_MAIN_EXPORT void ReadLayoutCategories(SettingsStore& s, const SettingsService& svc, KernelMode mode);
OXLEN_MAIN_EXPORT void WriteSchematicCategories(SettingsStore& s, SettingsService& svc, KernelMode mode);
OXLEN_MAIN_EXPORT void WriteLayoutCategories(SettingsStore& s, SettingsService& svc, KernelMode mode);
OXLEN_MAIN_EXPORT void ReadSchematicCategorySettings(SettingsStore& s, const SettingsService& svc);
OXLEN_MAIN_EXPORT void ReadLayoutCategorySettings(SettingsStore& s, const SettingsService& svc);
OXLEN_MAIN_EXPORT void WriteSchematicCategorySettings(const SettingsStore& s, SettingsService& svc);
OXLEN_MAIN_EXPORT void WriteLayoutCategorySettings(const SettingsStore& s, SettingsService& svc);

// Sizes
OXLEN_MAIN_EXPORT void ReadSizes(SettingsStore& s, const SettingsService& svc, KernelMode mode);
OXLEN_MAIN_EXPORT void WriteSizes(SettingsStore& s, SettingsService& svc, KernelMode mode);
OXLEN_MAIN_EXPORT void ReadSizeSettings(SettingsStore& s, const SettingsService& svc);
OXLEN_MAIN_EXPORT void WriteSizeSettings(const SettingsStore& s, SettingsService& svc);

// Text sizes
OXLEN_MAIN_EXPORT void ReadTextSizes(SettingsStore& s, const SettingsService& svc, KernelMode mode);
OXLEN_MAIN_EXPORT void WriteTextSizes(SettingsStore& s, SettingsService& svc, KernelMode mode);
OXLEN_MAIN_EXPORT void ReadTextSizeSettings(SettingsStore& s, const SettingsService& svc);
OXLEN_MAIN_EXPORT void WriteTextSizeSettings(const SettingsStore& s, SettingsService& svc);

// Packaging and label generation (the start-up read is ReadPackagingSettings too)
OXLEN_MAIN_EXPORT void ReadPackagingSettings(const SettingsService& svc, PackagingPrefs& prefs);
OXLEN_MAIN_EXPORT void ReadLabelSettings(const SettingsService& svc, PackagingPrefs& prefs);
OXLEN_MAIN_EXPORT void WritePackagingSettings(const PackagingPrefs& prefs, SettingsService& svc);
OXLEN_MAIN_EXPORT void WriteLabelSettings(const PackagingPrefs& prefs, SettingsService& svc);

// Image sizes
OXLEN_MAIN_EXPORT void ReadImageSizeSettings(SettingsStore& s, const SettingsService& svc);
OXLEN_MAIN_EXPORT void WriteImageSizeSettings(const SettingsStore& s, SettingsService& svc);

}  // namespace oxl::main
