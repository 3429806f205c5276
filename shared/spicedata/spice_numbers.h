#pragma once
// SPICE number texts: a line made fit for the engine, decimal commas, engineering values and the
// extension of a saved file's name.
#include <QString>

#include "o2kspcdata_export.h"

namespace oxl::spice {

// One blank between words; the micro sign (and the Greek mu) becomes "U"; control characters other than the
// line ends are dropped.
O2KSPCDATA_EXPORT QString NormalizeSpiceValue(const QString& text);
// The first "," becomes ".".
O2KSPCDATA_EXPORT QString CommaToPoint(const QString& text);
// The precision class of a value's magnitude (-5 .. -1).
O2KSPCDATA_EXPORT int SpicePrecisionClass(double value);
// The value in the engineering form of SPICE texts (the kernel's formatter); a final "M" becomes "Meg"
// and the micro sign is written as microText.
O2KSPCDATA_EXPORT QString FormatSpiceValue(double value, const QString& text, int a, int b,
                                           const QString& microText = QStringLiteral("\u00B5"));
// The value in an editable cell or box: the form of FormatSpiceValue(value, unit, -6, 0) when that text reads
// back as the value, else the same form with as many more significant digits as it takes, and at the last the
// shortest exponent form that does ("1.23456789us", not "1.23457us": a cell edited again keeps its value).
O2KSPCDATA_EXPORT QString EditableSpiceValue(double value, const QString& unit);
// The value as a netlist line writes it: up to 12 significant digits, the engine's suffixes in upper case
// ("10K", "4.7U", "2.2MEG") and no lowest group: the precision class of the editor's texts would turn
// 200U into 0.2M.
O2KSPCDATA_EXPORT QString FormatNetlistValue(double value);
// The file name with the dialog's default extension in place of its own ("" without a "."; a blank name
// stays as it is).
O2KSPCDATA_EXPORT QString StripTextExtension(const QString& fileName, const QString& defaultExtension);

}  // namespace oxl::spice
