/*
 * Sets the C library's number formatting process-wide to the plain "C" locale.
 */
#include "platform/os/numbers_locale.h"

#include <clocale>

namespace oxl::os {

void UsePointForNumbers() {
    std::setlocale(LC_NUMERIC, "C");
}

}  // namespace oxl::os
