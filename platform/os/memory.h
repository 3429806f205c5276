#pragma once
#include "oxl_os_export.h"

namespace oxl::os {

// Hands the heap's free pages back to the system. The C library keeps what a large piece of work freed
// (up to tens of MB after a large design was saved or replaced, depending on which blocks happened to lie
// on top), so without this the resident size of a long session rises and falls by chance.
OXL_OS_EXPORT void ReturnFreedMemory();

}  // namespace oxl::os
