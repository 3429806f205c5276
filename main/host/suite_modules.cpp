#include "main/host/suite_modules.h"

#include "browser/clsOxlbrwsr.h"
#include "liblist/window/clsOxllibdc.h"
#include "main/project/compaction.h"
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
}  // namespace

void registerSuiteModules(com::ModuleFactory& factory) {
    // One line per module library, in the order of the task tree.
    factory.registerClass(QStringLiteral("O2KBRWSR"), browser::CreateBrowserModule);
    liblist::registerO2Klibdc(factory);
    thermal::RegisterThermalModule(factory);
    spice::RegisterSpiceEditorModule(factory);
    wireimport::registerO2Kwrimp(factory, openImportLibrary);
}

}  // namespace oxl::main
