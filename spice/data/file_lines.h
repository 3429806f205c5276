#pragma once
// Lines of the module's text files live with the family's procedures (shared/family).
#include "shared/family/file_lines.h"

namespace oxl::spice {

using shared::ShowFileReadError;
using shared::ShowFileWriteError;

}  // namespace oxl::spice
