#pragma once
// The localisation table "O2KLOCAL.TXT": one table per process.
#include <QString>
#include <optional>
#include <string_view>

#include "oxl_shr_export.h"

namespace oxl::shr {

// Loads the table; 0 loaded, 1 not found.
OXL_SHR_EXPORT int L32_Object_Create(std::string_view tablePath);
// Releases it; Message then returns English texts.
OXL_SHR_EXPORT int L32_Object_Delete();
// The text of a message number in the loaded table, if any.
OXL_SHR_EXPORT std::optional<QString> LocalisedText(int number);

}  // namespace oxl::shr
