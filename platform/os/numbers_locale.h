#pragma once
// The C library's numbers, as the program reads and writes them.
#include "oxl_os_export.h"

namespace oxl::os {

// Qt sets the C library's locale from the user's environment when the application object is made; under a
// German locale printf would then write "7,500" and strtod read "1.5" as 1, in the kernel's number texts,
// the engines' decks and their answers alike. Every number the program writes or reads uses ".", whatever
// the user's locale: called once the application object exists.
OXL_OS_EXPORT void UsePointForNumbers();

}  // namespace oxl::os
