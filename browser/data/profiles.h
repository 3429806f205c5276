#pragma once
// The display options of the four result lists (sections "Browser ... Options" of the settings file) and
// the registered-type profile "O2KBRWSR.ini".
#include <QString>
#include <cstdint>

#include "o2kbrwsr_export.h"

namespace oxl::browser {

struct BrowserState;

// Most entries a display-option list holds; a "Number" outside 0 to this is clamped.
inline constexpr int MaxDisplayOptions = 64;

O2KBRWSR_EXPORT void ReadBrowserOptions(BrowserState& s);
O2KBRWSR_EXPORT void SaveBrowserOptions(BrowserState& s);

// status 0 when the profile was read; 1 (after "Can't read file: " and browser error 8) when not.
O2KBRWSR_EXPORT void ReadRegTypeProfile(BrowserState& s, int32_t& status, const QString& path);
// Written to a temporary file beside the profile and renamed over it when complete.
O2KBRWSR_EXPORT bool WriteRegTypeProfile(BrowserState& s, const QString& path);

}  // namespace oxl::browser
