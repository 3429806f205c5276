#pragma once
// Printing a text file (a list file, or any other) on the print dialog control's printer or PDF file.
#include <QString>

#include "o2klibdc_export.h"

namespace oxl::forms {
class PrintDialogControl;
}

namespace oxl::liblist {

// Prints the file line by line, each line after a fixed left indent of the width of "EEEEEE", in a
// fixed-width font, page after page; then ends the document. 0 when printed; 1 when the file cannot be
// read (why, when not null, says why: "Line too long (line 3)") or the document cannot be started.
O2KLIBDC_EXPORT int PrintTextFile(forms::PrintDialogControl& printer, const QString& path,
                                  const QString& docName, QString* why = nullptr);

}  // namespace oxl::liblist
