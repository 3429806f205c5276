#pragma once
// The localisation table "O2KLOCAL.TXT": one table per process.
#include <QString>
#include <optional>
#include <string_view>

#include "oxl_shr_export.h"

namespace oxl::shr {

// Loads the table (the path in UTF-8, or Windows-1252 when it is not valid UTF-8; stored forms and any letter
// case are resolved); 0 loaded, 1 not found. A malformed file leaves the table empty.
OXL_SHR_EXPORT int L32_Object_Create(std::string_view tablePath);
// Releases it; Message then returns English texts.
OXL_SHR_EXPORT int L32_Object_Delete();
// The text of a message number in the loaded table, if any.
OXL_SHR_EXPORT std::optional<QString> LocalisedText(int number);

}  // namespace oxl::shr
