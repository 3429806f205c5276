// The benches of the program as a user meets it run with the heap's pages as the program's main() sets them.
#include "platform/os/large_heap_pages.h"

namespace {

// The C library hands the arguments to the start-up functions as to main().
__attribute__((constructor)) void startWithLargeHeapPages(int, char** argv, char**) {
    oxl::os::StartWithLargeHeapPages(argv);
}

}  // namespace
