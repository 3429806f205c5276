// The heap's pages in large pages, set before a program's own code is loaded. Header only: the program's
// main() runs it before it loads any of the suite's libraries.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace oxl::os {

// The running program's file ("" when the system does not tell).
inline std::string ProgramFile() {
    std::string path(4096, '\0');
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
    path.resize(length > 0 ? size_t(length) : 0);
    return path;
}

// The C library's setting for the heap's large pages, in GLIBC_TUNABLES, and the setting on.
inline constexpr char kLargeHeapPagesSetting[] = "glibc.malloc.hugetlb";
inline constexpr char kLargeHeapPagesOn[] = "glibc.malloc.hugetlb=1";

// True when the heap takes large pages: the program started with the setting on.
inline bool HeapTakesLargePages() {
    const char* setting = std::getenv("GLIBC_TUNABLES");
    return setting && std::strstr(setting, kLargeHeapPagesOn);
}

// The heap takes its pages from the system in large pages where the system gives them only on request: a
// large design's work takes some 300 MB of fresh pages, and a small page's fault costs more than its zeroing
// (the simulator's start at 100,000 components a quarter faster). The C library reads this setting from its
// environment only as a program starts, so the program starts itself once more with it; this returns when
// there is nothing to do (set already, a system without such pages) or the new start failed.
inline void StartWithLargeHeapPages(char** argv) {
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
    const char* current = std::getenv("GLIBC_TUNABLES");
    if (current && std::strstr(current, kLargeHeapPagesSetting)) return;
    // "always" gives the heap large pages without the setting, "never" not even with it.
    std::string mode;
    std::ifstream modes("/sys/kernel/mm/transparent_hugepage/enabled");
    std::getline(modes, mode);
    if (mode.find("[madvise]") == std::string::npos) return;
    const std::string before = current ? current : "";
    const std::string value =
        before.empty() ? std::string(kLargeHeapPagesOn) : before + ":" + kLargeHeapPagesOn;
    // The program's own path, not the link to it: the process keeps its name.
    const std::string self = ProgramFile();
    if (self.empty()) return;
    if (setenv("GLIBC_TUNABLES", value.c_str(), 1) != 0) return;
    execv(self.c_str(), argv);
    // The new start failed: on as it is, the environment as it was.
    if (current)
        setenv("GLIBC_TUNABLES", before.c_str(), 1);
    else
        unsetenv("GLIBC_TUNABLES");
#else
    (void)argv;
#endif
}

}  // namespace oxl::os
