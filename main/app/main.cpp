// Oxlen2000: the suite's main program.
//
//   Oxlen2000 [settings folder] [--click <tool name>]... [--unattended]
//
// --click runs a menu or task tool of the main window once the start-up is done (in order), as a click
// would; --unattended answers every message box with its default button instead of waiting for a person.
//
// The program's code lives in its library, loaded here once the heap's setting is made: a new start of
// the process for that setting then costs no loading of the suite's and Qt's libraries.
#include <dlfcn.h>

#include <cstdio>
#include <string>

#include "platform/os/large_heap_pages.h"

int main(int argc, char** argv) {
    oxl::os::StartWithLargeHeapPages(argv);
    std::string folder = oxl::os::ProgramFile();
    folder.erase(folder.find_last_of('/') + 1);
    void* program = dlopen((folder + "liboxlen_main.so").c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (!program) {
        std::fprintf(stderr, "Oxlen2000: %s\n", dlerror());
        return 1;
    }
    using Run = int (*)(int, char**);
    const auto run = reinterpret_cast<Run>(dlsym(program, "oxl_runOxlen2000"));
    if (!run) {
        std::fprintf(stderr, "Oxlen2000: %s\n", dlerror());
        return 1;
    }
    return run(argc, argv);
}
