#include "platform/os/memory.h"

#include "platform/os/large_heap_pages.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace oxl::os {

namespace {

// The heap's range as the system maps it (every area named "[heap]": advice splits it into several); false
// when there is none.
bool heapRange(unsigned long& start, unsigned long& end) {
    FILE* maps = std::fopen("/proc/self/maps", "r");
    if (!maps) return false;
    char line[512];
    bool found = false;
    unsigned long from = 0, to = 0;
    while (std::fgets(line, sizeof line, maps))
        if (std::strstr(line, "[heap]") && std::sscanf(line, "%lx-%lx", &from, &to) == 2) {
            start = found ? std::min(start, from) : from;
            end = found ? std::max(end, to) : to;
            found = true;
        }
    std::fclose(maps);
    return found;
}

// The advice for the whole heap as it stands, when the heap takes large pages.
void adviseHeap([[maybe_unused]] int advice) {
#ifdef __GLIBC__
    unsigned long start = 0, end = 0;
    if (HeapTakesLargePages() && heapRange(start, end))
        madvise(reinterpret_cast<void*>(start), end - start, advice);
#endif
}

}  // namespace

void UseOneHeapForAllThreads() {
#ifdef __GLIBC__
    mallopt(M_ARENA_MAX, 1);
#endif
}

void ReturnFreedMemory() {
#ifdef __GLIBC__
    malloc_trim(0);
    // With the heap in large pages, the system's collapsing of pages would fill the holes just given back
    // with whole large pages again, a while later: the heap as it stands keeps small pages until the next
    // large piece of work (what it grows by takes large pages again).
    adviseHeap(MADV_NOHUGEPAGE);
#endif
}

void PrepareHeapForLargeWork() {
    adviseHeap(MADV_HUGEPAGE);
}

}  // namespace oxl::os
