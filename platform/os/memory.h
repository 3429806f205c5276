#pragma once
#include <memory>

#include "oxl_os_export.h"

namespace oxl::os {

// Hands the heap's free pages back to the system. The C library keeps what a large piece of work freed
// (up to tens of MB after a large design was saved or replaced, depending on which blocks happened to lie
// on top), so without this the resident size of a long session rises and falls by chance. A heap in large
// pages asks for small pages where it gave pages back, until PrepareHeapForLargeWork, or the system would
// fill them again.
OXL_OS_EXPORT void ReturnFreedMemory();

// Before a piece of work that takes hundreds of MB (the simulator's start on a large design): a heap in large
// pages takes them again where it gave pages back before, a fault for every 2 MB instead of every 4 kB of
// what the work fills; ReturnFreedMemory after the work asks for small pages again.
OXL_OS_EXPORT void PrepareHeapForLargeWork();

// For as long as it lives, around a piece of work that takes hundreds of MB: the heap as prepared by
// PrepareHeapForLargeWork, and grown in steps of 64 MB whose pages a thread of its own takes from the system
// ahead of the work, after the holes earlier work gave back (of those, as many bytes as the heap holds in use
// at the start). On a virtual machine whose host takes back the pages its guest frees, a fresh page costs the
// host's backing on its first touch (some 1.5 ms a MB here): paid on another core, beside the work rather
// than in it. What the work left unused goes back at the next ReturnFreedMemory, or with the heap's next
// trim. The C library's padding is its default again afterwards.
class OXL_OS_EXPORT LargeWork {
public:
    LargeWork();
    ~LargeWork();
    LargeWork(const LargeWork&) = delete;
    LargeWork& operator=(const LargeWork&) = delete;

private:
    struct Ahead;
    std::unique_ptr<Ahead> ahead_;  // none when no thread could be had
};

// The heap's policy for the whole process, called first thing at the start, before any thread.
// Every thread allocates from the one heap of the process, as the user-interface thread does. A thread
// otherwise gets a heap of its own, which hands its free pages back as soon as blocks are freed: the engine
// parsing a large circuit in a thread of its own would take all its pages from the system anew each time.
// Blocks below 4 MB (a console line's words, a netlist's lines) come from the heap, whose free top goes
// back to the system by itself only beyond 16 MB: with the C library's own bounds, which move with the
// blocks freed before and stop moving once LargeWork has set the heap's padding, such blocks are mapped
// apart or trimmed off the heap's top at each free, so that work made again and again (a console check, a
// preprocess) takes fresh pages from the system each time and grows with them faster than with the work.
// ReturnFreedMemory still gives every free page back.
OXL_OS_EXPORT void SetHeapPolicy();

}  // namespace oxl::os
