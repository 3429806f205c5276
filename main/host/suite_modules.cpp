#include "main/host/suite_modules.h"

#include <dlfcn.h>

#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <array>
#include <cstdio>

#include "main/project/compaction.h"
#include "main/settings/kerneltables.h"
#include "main/settings/sections.h"
#include "platform/com/module.h"
#include "wireimport/engine/importer.h"

namespace oxl::main {

namespace {
// The wire-list import searches the disk libraries through the main program's library search.
bool openImportLibrary(int32_t kind, const QString& name, const wireimport::LibrarySearchLists& lists,
                       int32_t& library, int32_t& entry) {
    LibrarySearch search;
    search.LibDir = lists.libDir;
    search.Parts = lists.parts;
    search.Symbols = lists.symbols;
    search.Packages = lists.packages;
    int32_t status = 1, index = 0;
    QString path;
    OpenLibrary open;
    OpenLibraryOfKind(status, kind, name, search, path, index, open);
    library = open.Library;
    entry = open.Entry;
    return status == 0;
}

// The import's new project gets the user's grids, sizes, layers, categories and text sizes, read by the
// settings store's own readers.
void putImportSettings(const shr::SettingsService& svc) {
    SettingsStore store;
    ReadGridTableSettings(store, svc);
    ReadSizeSettings(store, svc);
    ReadTextSizeSettings(store, svc);
    ReadLayerSettings(store, svc);
    ReadSchematicCategorySettings(store, svc);
    ReadLayoutCategorySettings(store, svc);
    PutGridTables(store);
    PutSizeTables(store);
    PutTextSizeTable(store);
    PutLayerNames(store);
    PutCategoryColours(store, 0);
    PutCategoryColours(store, 1);
}

wireimport::PackagingOptions readImportPackaging(const shr::SettingsService& svc) {
    PackagingPrefs prefs;
    ReadPackagingSettings(svc, prefs);
    const auto text = [](int32_t on, int32_t fixed, int32_t size, int32_t fromSymbol, int32_t charset,
                         const QString& font) {
        wireimport::TextPrefs t;
        t.on = on != 0;
        t.fixedSize = fixed != 0;
        t.sizeIndex = size;
        t.fromSymbol = fromSymbol != 0;
        t.charset = charset;
        t.font = font;
        return t;
    };
    wireimport::PackagingOptions p;
    const CompNamePrefsRecord& n = prefs.CompNamePrefs;
    p.name = text(n.Generate, n.Format, n.Size, n.RepackLocation, n.Style, n.FontName);
    const PinoutPrefsRecord& o = prefs.PinoutPrefs;
    p.pin = text(o.Generate, o.Format, o.Size, o.RepackLocation, o.Style, o.FontName);
    p.pinUseOptions = o.PinoutText != 0;
    p.pinContent = o.Contents;
    const DescriptionPrefsRecord& d = prefs.DescriptionPrefs;
    p.description = text(d.Generate, d.Format, d.Size, d.RepackLocation, d.Style, d.FontName);
    p.partName = d.PartName != 0;
    p.field1 = d.PartFullName != 0;
    p.field2 = d.ExternalIndexCode != 0;
    p.field3 = d.SpiceReference != 0;
    p.groupName = d.GroupName != 0;
    p.separateGroup = d.GroupNameAsValue != 0;
    return p;
}

// The folder this library was loaded from, made absolute now: a later change of the working folder cannot
// move it.
QString ownFolder() {
    Dl_info self{};
    if (dladdr(reinterpret_cast<const void*>(&registerSuiteModules), &self) == 0 || !self.dli_fname)
        return {};
    return QFileInfo(QFile::decodeName(self.dli_fname)).absolutePath();
}

// The module libraries load when the first module class is created: loading and binding them at start-up
// took a large part of it. One library linked against them all, beside this one, registers their classes.
SuiteModuleEntry moduleLibraryEntry(const QString& folder, const char* name) {
    QLibrary library(QDir(folder).filePath(QStringLiteral("oxlen_modules")));
    if (QFunctionPointer entry = library.resolve(name)) return entry;
    std::fprintf(stderr, "Oxlen2000: %s\n", qPrintable(library.errorString()));
    return nullptr;
}

bool loadModuleLibraries(const QString& folder, com::ModuleFactory& factory,
                         const wireimport::SuiteServices& services) {
    using RegisterFn = void (*)(com::ModuleFactory*, const wireimport::SuiteServices*);
    const auto registerClasses =
        reinterpret_cast<RegisterFn>(moduleLibraryEntry(folder, "oxlenRegisterModuleClasses"));
    if (!registerClasses) return false;
    registerClasses(&factory, &services);
    return true;
}
}  // namespace

SuiteModuleEntry suiteModuleEntry(const char* name) {
    return moduleLibraryEntry(ownFolder(), name);
}

void registerSuiteModules(com::ModuleFactory& factory) {
    // The module keys, in the order of the task tree; each stands for its class until the libraries load.
    static constexpr std::array kModuleKeys = {"O2KBRWSR", "O2KLIBDC", "O2KTHERM",
                                               "O2KSPCED", "O2KSIM",   "O2KWRIMP"};
    const wireimport::SuiteServices services{openImportLibrary, putImportSettings, readImportPackaging};
    const QString folder = ownFolder();
    for (const char* key : kModuleKeys) {
        factory.registerClass(
            QString::fromLatin1(key),
            [&factory, folder, key = QString::fromLatin1(key), services,
             loading = std::make_shared<bool>(false)](os::Platform&) -> std::shared_ptr<com::ModuleClass> {
                // Loading registers the real class under this key, which replaces this stand-in while it
                // runs: what it needs afterwards is copied first.
                const QString from = folder;
                const QString k = key;
                const wireimport::SuiteServices suite = services;
                const std::shared_ptr<bool> busy = loading;
                com::ModuleFactory& f = factory;
                if (*busy) return nullptr;  // the libraries registered no class under this key
                *busy = true;
                std::shared_ptr<com::ModuleClass> made;
                if (loadModuleLibraries(from, f, suite)) made = f.create(k);
                *busy = false;
                return made;
            });
    }
}

}  // namespace oxl::main
