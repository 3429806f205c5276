#pragma once
// The browser's one error table and the file-write message.
#include <QString>
#include <cstdint>

#include "o2kbrwsr_export.h"

namespace oxl::browser {

struct BrowserState;

// The box text and style (without the system-modal bit) of an error code and its extra text.
O2KBRWSR_EXPORT QString BrowserErrorText(BrowserState& s, int32_t code, const QString& extra, int& style);
// "Oxlen 2000 - " + BrowserTitle + " (" + MessageCaption + ")".
O2KBRWSR_EXPORT QString BrowserErrorTitle(BrowserState& s);
// The error's box, system-modal, OK only.
O2KBRWSR_EXPORT void ShowBrowserError(BrowserState& s, int32_t code, const QString& extra);
// "Can't create/write to file: " and the file, titled with the failure's description.
O2KBRWSR_EXPORT void ShowFileError(BrowserState& s, const QString& file, const QString& description);

}  // namespace oxl::browser
