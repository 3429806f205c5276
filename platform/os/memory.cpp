#include "platform/os/memory.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace oxl::os {

void UseOneHeapForAllThreads() {
#ifdef __GLIBC__
    mallopt(M_ARENA_MAX, 1);
#endif
}

void ReturnFreedMemory() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

}  // namespace oxl::os
