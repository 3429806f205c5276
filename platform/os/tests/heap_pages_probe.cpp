// A program that starts as Oxlen2000's main() does and tells what it runs with: the C library's setting,
// its process name and its arguments, a line each.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/os/large_heap_pages.h"

int main(int argc, char** argv) {
    oxl::os::StartWithLargeHeapPages(argv);
    const char* setting = std::getenv("GLIBC_TUNABLES");
    std::printf("%s\n", setting ? setting : "<unset>");
    std::string name;
    std::ifstream comm("/proc/self/comm");
    std::getline(comm, name);
    std::printf("%s\n", name.c_str());
    for (int i = 1; i < argc; ++i) std::printf("%s\n", argv[i]);
    return 0;
}
