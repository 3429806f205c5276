// A program that starts as Oxlen2000's main() does and tells what it runs with: the C library's setting,
// its process name and its arguments, a line each. With "--give-back" it first fills its heap, frees it and
// gives it back as the program does after a large piece of work, and tells the heap's page advice filled,
// after it and once it is prepared for the next large piece of work: "large" if some of the heap asks for
// large pages, else "small". With "--large-work" it fills 32 MB that stay and 128 MB that it frees and gives
// back, then starts a large piece of work and tells in MB how much of the holes the work took into memory by
// itself, and how much more memory the process holds once it has asked for 192 MB more but written only the
// C library's headers of its blocks (the 128 MB of holes, 64 MB the heap grows by and the step beyond it);
// after the work, in kB, how far the heap grows the first time a request needs more room:
// "holes <MB> growth <MB> step <kB>" ("unsupported" where the system cannot take pages ahead).
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>
#include <chrono>
#include <thread>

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

long anonKb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("RssAnon:", 0) == 0) return std::atol(line.c_str() + 8);
    return 0;
}

// The resident size once it stops changing (at most a few seconds).
long settledAnonKb() {
    long last = anonKb();
    int steady = 0;
    for (int i = 0; i < 60 && steady < 4; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const long now = anonKb();
        steady = std::labs(now - last) < 256 ? steady + 1 : 0;
        last = now;
    }
    return last;
}

bool takesPagesAhead() {
#ifndef MADV_POPULATE_WRITE
    constexpr int MADV_POPULATE_WRITE = 23;
#endif
    const size_t size = size_t(sysconf(_SC_PAGESIZE));
    void* page = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    const bool can = page != MAP_FAILED && madvise(page, size, MADV_POPULATE_WRITE) == 0;
    if (page != MAP_FAILED) munmap(page, size);
    return can;
}

void largeWork() {
    if (!takesPagesAhead()) {
        std::printf("unsupported\n");
        return;
    }
    constexpr size_t kBlock = 64 << 10, kPerMb = (1 << 20) / kBlock;  // blocks of the heap's own
    const auto fill = [&](size_t mb, std::vector<void*>& to, bool write) {
        to.reserve(to.size() + mb * kPerMb);
        for (size_t i = 0; i < mb * kPerMb; ++i) {
            to.push_back(std::malloc(kBlock));
            if (write) std::memset(to.back(), 1, kBlock);
        }
    };
    std::vector<void*> kept, holes, grown;
    fill(32, kept, true);
    fill(128, holes, true);
    void* stays = std::malloc(kBlock);
    std::memset(stays, 1, kBlock);
    for (void* b : holes) std::free(b);
    oxl::os::ReturnFreedMemory();
    grown.reserve(192 * kPerMb);
    const long before = settledAnonKb();
    long holesTaken = 0, growth = 0;
    {
        const oxl::os::LargeWork work;
        holesTaken = settledAnonKb() - before;
        fill(192, grown, false);
        growth = settledAnonKb() - before - holesTaken;
    }
    // After the work the heap grows by what a request needs again, not by a large step.
    std::vector<void*> after;
    after.reserve(256 * kPerMb);
    const auto end = [] { return reinterpret_cast<std::uintptr_t>(sbrk(0)); };
    const std::uintptr_t top = end();
    while (end() == top && after.size() < 256 * kPerMb) after.push_back(std::malloc(kBlock));
    std::printf("holes %ld growth %ld step %ld\n", holesTaken / 1024, growth / 1024,
                long(end() - top) / 1024);
    for (void* b : after) std::free(b);
    for (void* b : grown) std::free(b);
    for (void* b : kept) std::free(b);
    std::free(stays);
}

}  // namespace

int main(int argc, char** argv) {
    oxl::os::StartWithLargeHeapPages(argv);
    oxl::os::SetHeapPolicy();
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
    if (argc > 1 && std::strcmp(argv[1], "--large-work") == 0) largeWork();
    return 0;
}
