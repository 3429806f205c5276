#pragma once
// Numbers as an editable box shows them: every digit the number holds, so that the text read back (or
// edited and read again) is the same number.
#include <QString>
#include <QStringView>
#include <functional>

#include "oxl_compat_export.h"

namespace oxl::compat {

// The shortest plain decimal text, without an exponent, that reads back as exactly the value ("1234567",
// "0.1234567", "-2.5"); "0" for both zeros.
OXL_COMPAT_EXPORT QString ExactDecimal(double value);

// A number a box shows in the unit the user reads (`shown`) of a value it holds (`held`): the mask's text
// (Format) when that text, read back (StrToNumber, then `toHeld`, none: as it is), gives `held`; otherwise
// the number with as many decimals as that takes.
OXL_COMPAT_EXPORT QString FormatHeld(double shown, QStringView mask, double held,
                                     const std::function<double(double)>& toHeld = {});

}  // namespace oxl::compat
