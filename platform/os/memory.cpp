#include "platform/os/memory.h"

#include "platform/os/large_heap_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>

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

void SetHeapPolicy() {
#ifdef __GLIBC__
    // Four times the largest block made and freed again and again that was met (under 1 MB: the console's
    // check of a 16,000-word line, the netlist of 19,000 digital terminals); larger blocks are mapped apart
    // and go back to the system as they are freed.
    constexpr int kMapApartFrom = 4 << 20;
    // Room for what such work frees at the heap's top at once; ReturnFreedMemory gives back the rest.
    constexpr int kTrimBeyond = 16 << 20;
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_THRESHOLD, kMapApartFrom);
    mallopt(M_TRIM_THRESHOLD, kTrimBeyond);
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

#ifdef __GLIBC__
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

struct LargeWork::Ahead {
    std::atomic<bool> done{false};
    std::thread thread;
};

namespace {

// How far the heap grows beyond what a request needs while a large piece of work runs: the thread takes
// those pages while the work still fills the ones before.
constexpr int kStepAhead = 64 << 20;
// The C library's default padding, set again after the work (the library does not tell the pad it has).
constexpr int kUsualPad = 128 << 10;
constexpr std::uintptr_t kPiece = 2 << 20;  // short, so that a growth of the heap waits no longer

std::uintptr_t pageSize() {
    return std::uintptr_t(sysconf(_SC_PAGESIZE));
}

// The pages of [from, to) not in memory, in bytes (all of them where the system does not tell).
std::size_t missingBytes(std::uintptr_t from, std::uintptr_t to) {
    const std::uintptr_t page = pageSize();
    std::array<unsigned char, kPiece / 4096> resident{};
    const std::size_t pages = (to - from + page - 1) / page;
    if (pages > resident.size() || mincore(reinterpret_cast<void*>(from), to - from, resident.data()) != 0)
        return to - from;
    std::size_t missing = 0;
    for (std::size_t i = 0; i < pages; ++i) missing += (resident[i] & 1) ? 0 : page;
    return missing;
}

// The heap's end as it stands, on a page's bound.
std::uintptr_t heapEnd() {
    return reinterpret_cast<std::uintptr_t>(sbrk(0)) & ~(pageSize() - 1);
}

// Takes the heap's pages from `from` on, first the holes below `top` that earlier work gave back (the work
// fills those before it grows the heap; at most `holeBudget` bytes of them, in case they are far more than
// this work needs), then whatever the heap grows by, until `done`.
void takePagesAhead(const std::atomic<bool>& done, std::uintptr_t from, std::uintptr_t top,
                    std::size_t holeBudget) {
    std::uintptr_t taken = from;
    while (!done.load(std::memory_order_relaxed)) {
        const std::uintptr_t end = heapEnd();
        if (taken >= end) {
            taken = std::min(taken, end);
            std::this_thread::sleep_for(std::chrono::microseconds(500));
            continue;
        }
        const std::uintptr_t next = std::min(end, (taken + kPiece) & ~(kPiece - 1));
        if (taken < top) {
            const std::size_t missing = missingBytes(taken, next);
            if (missing > holeBudget) {
                taken = top;
                continue;
            }
            holeBudget -= missing;
        }
        if (madvise(reinterpret_cast<void*>(taken), next - taken, MADV_POPULATE_WRITE) != 0) {
            // The heap gave the range back meanwhile: on from where it ends now. Else the system has no
            // such call or no memory to spare: the work takes its pages itself, as without this.
            if (errno == ENOMEM && heapEnd() < next) continue;
            return;
        }
        taken = next;
    }
}

}  // namespace

LargeWork::LargeWork() {
    PrepareHeapForLargeWork();
    unsigned long start = 0, end = 0;
    if (!heapRange(start, end)) return;
    // The work takes about as much again as the heap holds in use (a large design's own records).
    const std::size_t inUse = mallinfo2().uordblks;
    auto ahead = std::make_unique<Ahead>();
    try {
        ahead->thread = std::thread(takePagesAhead, std::cref(ahead->done), std::uintptr_t(start),
                                    std::uintptr_t(end), inUse);
    } catch (const std::system_error&) {
        return;  // without a thread the heap grows as it does otherwise
    }
    ahead_ = std::move(ahead);
    mallopt(M_TOP_PAD, kStepAhead);
}

LargeWork::~LargeWork() {
    if (!ahead_) return;
    ahead_->done = true;
    ahead_->thread.join();
    mallopt(M_TOP_PAD, kUsualPad);
}
#else
struct LargeWork::Ahead {};
LargeWork::LargeWork() = default;
LargeWork::~LargeWork() = default;
#endif

}  // namespace oxl::os
