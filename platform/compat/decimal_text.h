#pragma once
// Numbers as an editable box shows them: every digit the number holds, so that the text read back (or
// edited and read again) is the same number.
#include <QString>

#include "oxl_compat_export.h"

namespace oxl::compat {

// The shortest plain decimal text, without an exponent, that reads back as exactly the value ("1234567",
// "0.1234567", "-2.5"); "0" for both zeros.
OXL_COMPAT_EXPORT QString ExactDecimal(double value);

}  // namespace oxl::compat
