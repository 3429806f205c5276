// The benches of the program as a user meets it run with the heap as the program's start sets it up: its
// pages as main() sets them, and the heap's policy.
#include "platform/os/large_heap_pages.h"
#include "platform/os/memory.h"

namespace {

// The C library hands the arguments to the start-up functions as to main().
__attribute__((constructor)) void startTheHeapAsTheProgramDoes(int, char** argv, char**) {
    oxl::os::StartWithLargeHeapPages(argv);
    oxl::os::SetHeapPolicy();
}

}  // namespace
