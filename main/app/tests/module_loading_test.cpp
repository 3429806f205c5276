// The module libraries are not part of the program's start-up: the first module the user opens loads them.
// A program of its own, so that no earlier test has loaded them already.
#include <link.h>

#include <cstring>
#include <string>

#include "main/app/tests/program_fixture.h"
#include "main/host/module_host.h"

namespace oxl::main::testing {
namespace {

// Whether a library of that file name is mapped into this process.
bool libraryLoaded(const std::string& name) {
    struct Search {
        const std::string& name;
        bool found = false;
    } search{name};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto& s = *static_cast<Search*>(data);
            const char* slash = info->dlpi_name ? std::strrchr(info->dlpi_name, '/') : nullptr;
            if (slash && s.name == slash + 1) s.found = true;
            return 0;
        },
        &search);
    return search.found;
}

class ModuleLoadingTest : public ProgramTest {};

TEST_F(ModuleLoadingTest, TheLibraryBrowserTaskLoadsTheModuleLibrariesTheStartUpLeftOut) {
    OXLPRJMAIN& w = start();
    const char* modules[] = {"libO2Kbrwsr.so", "libO2Klibdc.so", "libO2Ktherm.so",
                             "libO2Kspced.so", "libO2Ksim.so",   "libO2Kwrimp.so"};
    for (const char* lib : modules) EXPECT_FALSE(libraryLoaded(lib)) << lib << " loaded at start-up";

    clickExplorerNode(QStringLiteral("OX2"));
    clickTask(QStringLiteral("TSK,14"));
    EXPECT_NE(w.moduleHost().moduleOf(QStringLiteral("O2KBRWSR")), nullptr);
    EXPECT_TRUE(libraryLoaded("libO2Kbrwsr.so"));
}

}  // namespace
}  // namespace oxl::main::testing
