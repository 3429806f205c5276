#pragma once
// The font names the options dialog offers for labels and packaging texts.
#include <QStringList>

#include "oxlen_main_export.h"

namespace oxl::main::options {

// The installed scalable font families in name order, with the suite's vector font first when asked for.
OXLEN_MAIN_EXPORT void ListTrueTypeFonts(QStringList& names, bool withVectorFont);

}  // namespace oxl::main::options
