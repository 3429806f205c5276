#include "main/settings/frame.h"

#include <QFile>
#include <algorithm>
#include <array>
#include <utility>

#include "main/settings/kernelstrings.h"
#include "main/settings/kerneltables.h"
#include "main/settings/project_settings.h"
#include "main/settings/sections.h"
#include "main/settings/settingshost.h"
#include "oxlkrn/kernel.h"
#include "platform/shr/settings.h"

namespace oxl::main {

void LoadAllSettings(SettingsEnv& env, KernelMode mode) {
    SettingsStore& s = env.store;
    const SettingsService& svc = env.service;
    ReadFolders(s, svc);
    ReadPadstackFile(s, svc);
    ReadTextSizes(s, svc, mode);
    ReadSizes(s, svc, mode);
    ReadAptName(s, svc);
    ReadLayers(s, svc, mode);
    ReadGridTables(s, svc, mode);
    ReadSchematicCategories(s, svc, mode);
    ReadLayoutCategories(s, svc, mode);
    ReadLibraryLists(svc, s.libraryLists);
    ReadPageFormats(s, svc);
    ReadBoardFormats(s, svc);
    ReadPackagingSettings(svc, s.packaging);
}

void SaveSizeSettings(SettingsEnv& env, KernelMode mode) {
    SettingsStore& s = env.store;
    WriteTextSizes(s, env.service, mode);
    WriteSizes(s, env.service, mode);
    WriteLayers(s, env.service, mode);
    WriteGridTables(s, env.service, mode);
    WriteSchematicCategories(s, env.service, mode);
    WriteLayoutCategories(s, env.service, mode);
}

void TakeProjectSizeSettings(SettingsEnv& env) {
    FillEmptySizeTables(env.store, env.service);
    TakeProjectSettings(env.store);
}

namespace {

template <typename T>
bool AllZero(const T& values) {
    return std::all_of(std::begin(values), std::end(values), [](auto v) { return v == 0; });
}

// The table takes the file's values when it holds nothing but zeros; true when it did.
template <typename T>
bool TakeWhenEmpty(T& project, const T& file) {
    if (!AllZero(project)) return false;
    project = file;
    return true;
}

}  // namespace

void FillEmptySizeTables(SettingsStore& s, const SettingsService& svc) {
    // A project file written by a tool that set some tables and not others (a text table but no line
    // widths) takes the settings file's values for the empty ones, each table on its own.
    ReadTextSizes(s, svc, KernelMode::Kernel);
    ReadSizes(s, svc, KernelMode::Kernel);
    GetGridTables(s);  // as the kernel holds them: the index check below would fill an empty table's index
    SettingsStore file;
    ReadTextSizeSettings(file, svc);
    ReadSizeSettings(file, svc);
    ReadGridTableSettings(file, svc);

    const uint8_t* texts = DB_TextSizeTable();  // the kernel's table of 384 bytes
    if (texts && std::all_of(texts, texts + 384, [](uint8_t b) { return b == 0; })) {
        s.TextSizes = file.TextSizes;
        PutTextSizeTable(s);
    }

    bool sizes = false;
    for (auto [mine, theirs] :
         {std::pair{&s.BusWidth, file.BusWidth}, std::pair{&s.WireWidth, file.WireWidth}})
        if (*mine == 0) {
            *mine = theirs;
            sizes = true;
        }
    sizes = TakeWhenEmpty(s.SymbolLineWidths, file.SymbolLineWidths) || sizes;
    // Row 0 of the size grid holds the air gaps (a table of its own), rows 1 to 16 the size rows.
    sizes = TakeWhenEmpty(s.SizeGrid[0], file.SizeGrid[0]) || sizes;
    if (std::all_of(s.SizeGrid.begin() + 1, s.SizeGrid.end(), [](const auto& row) { return AllZero(row); })) {
        std::copy(file.SizeGrid.begin() + 1, file.SizeGrid.end(), s.SizeGrid.begin() + 1);
        sizes = true;
    }
    if (sizes) PutSizeTables(s);

    bool grids = false;
    using Steps = std::array<int32_t, 14>;
    using Precisions = std::array<int32_t, 32>;
    for (auto [mine, theirs] : {std::pair<Steps*, const Steps*>{&s.SchGridValues, &file.SchGridValues},
                                {&s.SchSnapValues, &file.SchSnapValues},
                                {&s.LayGridValues, &file.LayGridValues},
                                {&s.LaySnapValues, &file.LaySnapValues}})
        grids = TakeWhenEmpty(*mine, *theirs) || grids;
    for (auto [mine, theirs] :
         {std::pair<Precisions*, const Precisions*>{&s.SchPrecisionValues, &file.SchPrecisionValues},
          {&s.LayPrecisionValues, &file.LayPrecisionValues}})
        grids = TakeWhenEmpty(*mine, *theirs) || grids;
    grids = TakeWhenEmpty(s.AngleSnapValues, file.AngleSnapValues) || grids;
    grids = TakeWhenEmpty(s.PickValues, file.PickValues) || grids;
    CheckGridIndexes(s);
    if (grids) PutGridTables(s);
}

bool LoadOptionSettings(SettingsEnv& env, int32_t mode) {
    SettingsStore& s = env.store;
    const SettingsService& svc = env.service;
    const bool project = mode != 0;
    s.OptionChanges = 0;
    GetCategoryColours(s);
    ReadAptName(s, svc);
    ReadAppsSettings(s, svc);
    ReadLanguageTable(s, svc);
    ReadImageSizeSettings(s, svc);
    ReadRecoverySettings(s, svc);
    ReadFolderSettings(svc, s.folders);
    ReadSchematicCategorySettings(s, svc);
    ReadLayoutCategorySettings(s, svc);
    ReadLayerSettings(s, svc);
    // A default the file does not name ("none") is no default: the working copy keeps no unapplied one.
    s.DefaultPageIndex = s.DefaultBoardIndex = 13;
    ReadPageFormatSettings(s, svc);
    ReadBoardFormatSettings(s, svc);
    ReadTextSizeSettings(s, svc);
    ReadGridTableSettings(s, svc);
    ReadSizeSettings(s, svc);
    // Project options show what the project keeps, every value and layer flag as it holds them.
    if (project) TakeProjectSettings(s);
    ReadPackagingSettings(svc, s.packaging);
    ReadLabelSettings(svc, s.packaging);
    return true;
}

bool SaveOptionSettings(SettingsEnv& env, int32_t mode, bool saveAndExit) {
    SettingsStore& s = env.store;
    SettingsService& svc = env.service;
    // System options are the settings file's defaults and leave the open project alone; project options go
    // into the project's tables, and into the file only for the sections the project does not hold (and,
    // with "Save && Exit", the size-like sections as the new defaults).
    const bool project = mode != 0;
    const bool toFile = !project || saveAndExit;
    WriteAppsSettings(s, svc);
    if (s.OptionChanges & change::Language) SwitchLanguage(s, svc, env.host);
    WriteImageSizeSettings(s, svc);
    WriteRecoverySettings(s, svc);
    WriteFolderSettings(svc, s.folders);
    if (toFile) {
        WriteSchematicCategorySettings(s, svc);
        WriteLayoutCategorySettings(s, svc);
        WriteLayerSettings(s, svc);
    }
    WritePageFormatSettings(s, svc);
    WriteBoardFormatSettings(s, svc);
    if (toFile) {
        WriteTextSizeSettings(s, svc);
        WriteGridTableSettings(s, svc);
        WriteSizeSettings(s, svc);
    }
    if (project) {
        PutProjectSettings(s);
        SetProjectChanged(1);
    }
    WritePackagingSettings(s.packaging, svc);
    WriteLabelSettings(s.packaging, svc);
    if (s.OptionChanges & change::Libraries) {
        detail::SetKernelString("SSQ", QStringLiteral("1"));
        env.host.SendIfLoaded(QStringLiteral("O2KEXPLR"), QStringLiteral("O2KEXPLR,RF"));
        env.host.SendIfLoaded(QStringLiteral("O2KBRWSR"), QStringLiteral("O2KBRWSR,RF"));
    }
    if (s.OptionChanges & change::Options) {
        env.host.NotifyAll(QStringLiteral("OP"));
        env.host.MainWindowExeCmd(QStringLiteral("Oxlen2000,OP"));
    }
    if (s.OptionChanges & change::Refresh) {
        env.host.NotifyAll(QStringLiteral("UP"));
        env.host.MainWindowExeCmd(QStringLiteral("Oxlen2000,UP"));
    }
    s.OptionChanges = 0;
    return true;
}

void SetSettingsFileName(shr::SettingsService& service) {
    service.SetFileName(QFile::decodeName(E_GetString("IniFile")));
}

}  // namespace oxl::main
