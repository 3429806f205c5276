#pragma once
// The browser's folders and library search lists in the settings file, and the module's field splitters.
#include <QString>
#include <cstdint>

#include "o2kbrwsr_export.h"

namespace oxl::browser {

struct BrowserState;

// "LibDir", "SysDir" and "OXSsbk" of section "Oxlen2K", each with its default.
O2KBRWSR_EXPORT void ReadBrowserFolders(BrowserState& s);
// "DEVLIBS", "SCHLIBS", "LAYLIBS", "PADLIBS": keys "1", "2", ... up to the first empty value.
O2KBRWSR_EXPORT void ReadBrowserLibraryLists(BrowserState& s);
// Rewrites the four sections from the lists in one atomic write of the settings file: the keys the last
// read found go, keys "1" to n of each list come. False (and the file message) when it cannot be written.
O2KBRWSR_EXPORT bool WriteLibraryList(BrowserState& s);

// Splits at "," (SplitCommand) or "|" (SplitBarList) into the context's field arrays; a field in double
// quotes may hold the separator, and a quote left open runs to the end of the text.
O2KBRWSR_EXPORT void SplitCommand(BrowserState& s, const QString& text);
O2KBRWSR_EXPORT void SplitBarList(BrowserState& s, const QString& text);
// Everything up to and including the last tab.
O2KBRWSR_EXPORT void StripTabs(QString& text);

}  // namespace oxl::browser
