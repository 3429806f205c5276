// A program that starts as Oxlen2000's main() does and tells what it runs with: the C library's setting,
// its process name and its arguments, a line each. With "--give-back" it first fills its heap, frees it and
// gives it back as the program does after a large piece of work, and tells the heap's page advice filled,
// after it and once it is prepared for the next large piece of work: "large" if some of the heap asks for
// large pages, else "small".
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/os/large_heap_pages.h"
#include "platform/os/memory.h"

namespace {

const char* heapAdvice() {
    std::ifstream smaps("/proc/self/smaps");
    bool inHeap = false, large = false;
    for (std::string line; std::getline(smaps, line);) {
        if (line.find('-') != std::string::npos && line.find(' ') != std::string::npos &&
            std::isxdigit(static_cast<unsigned char>(line[0])))
            inHeap = line.find("[heap]") != std::string::npos;
        else if (inHeap && line.rfind("VmFlags:", 0) == 0 && line.find(" hg") != std::string::npos)
            large = true;
    }
    return large ? "large" : "small";
}

}  // namespace

int main(int argc, char** argv) {
    oxl::os::StartWithLargeHeapPages(argv);
    const char* setting = std::getenv("GLIBC_TUNABLES");
    std::printf("%s\n", setting ? setting : "<unset>");
    std::string name;
    std::ifstream comm("/proc/self/comm");
    std::getline(comm, name);
    std::printf("%s\n", name.c_str());
    for (int i = 1; i < argc; ++i) std::printf("%s\n", argv[i]);
    if (argc > 1 && std::strcmp(argv[1], "--give-back") == 0) {
        std::vector<void*> blocks(200000);
        for (void*& b : blocks) std::memset(b = std::malloc(480), 1, 480);
        void* stays = std::malloc(480);
        const char* filled = heapAdvice();
        for (void* b : blocks) std::free(b);
        oxl::os::ReturnFreedMemory();
        const char* givenBack = heapAdvice();
        oxl::os::PrepareHeapForLargeWork();
        std::printf("%s %s %s\n", filled, givenBack, heapAdvice());
        std::free(stays);
    }
    return 0;
}
