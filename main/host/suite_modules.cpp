#include "main/host/suite_modules.h"

#include "browser/clsOxlbrwsr.h"
#include "liblist/window/clsOxllibdc.h"
#include "main/project/compaction.h"
#include "main/settings/kerneltables.h"
#include "main/settings/sections.h"
#include "mixsim/window/clsOxlsim.h"
#include "platform/com/module.h"
#include "spice/window/clsOxlspced.h"
#include "thermal/window/clsOxltherm.h"
#include "wireimport/window/clsOxlwrimp.h"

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
}  // namespace

void registerSuiteModules(com::ModuleFactory& factory) {
    // One line per module library, in the order of the task tree.
    factory.registerClass(QStringLiteral("O2KBRWSR"), browser::CreateBrowserModule);
    liblist::registerO2Klibdc(factory);
    thermal::RegisterThermalModule(factory);
    spice::RegisterSpiceEditorModule(factory);
    mixsim::RegisterSimulatorModule(factory);
    wireimport::registerO2Kwrimp(factory, {openImportLibrary, putImportSettings, readImportPackaging});
}

}  // namespace oxl::main
