#include "platform/os/memory.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace oxl::os {

void ReturnFreedMemory() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

}  // namespace oxl::os
