#pragma once
// Lines of the module's text files live with the family's procedures (shared/family).
#include "shared/family/file_lines.h"

namespace oxl::spice {

using shared::ReadTextLine;
using shared::ShowFileReadError;
using shared::ShowFileWriteError;
using shared::TryOpenFileForInput;
using shared::WriteTextLine;

}  // namespace oxl::spice
