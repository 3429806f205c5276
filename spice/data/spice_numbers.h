#pragma once
// SPICE number texts: a line made fit for the engine, decimal commas, engineering values and the
// extension of a saved file's name.
#include <QString>

#include "o2kspced_export.h"

namespace oxl::spice {

// One blank between words; the micro sign becomes "U".
O2KSPCED_EXPORT QString NormalizeSpiceValue(const QString& text);
// The first "," becomes ".".
O2KSPCED_EXPORT QString CommaToPoint(const QString& text);
// The precision class of a value's magnitude (-5 .. -1).
O2KSPCED_EXPORT int SpicePrecisionClass(double value);
// The value in the engineering form of SPICE texts (the kernel's formatter); a final "M" becomes "Meg"
// and the micro sign is written as microText.
O2KSPCED_EXPORT QString FormatSpiceValue(double value, const QString& text, int a, int b,
                                         const QString& microText = QStringLiteral("\u00B5"));
// The file name with the dialog's default extension in place of its own ("" without a "."; a blank name
// stays as it is).
O2KSPCED_EXPORT QString StripTextExtension(const QString& fileName, const QString& defaultExtension);

}  // namespace oxl::spice
