#pragma once
// The options dialog's preview library "SCHLAY.PRV": "@SYMB0", a small schematic, and "@SYMB1", a small
// board, both drawn in the colours of the drawing categories.
#include <string>

namespace oxl::data {

// Writes folder/SCHLAY.PRV (the folder is created when missing), replacing an earlier one, and reads both
// symbols back. False with a reason when anything fails.
bool writePreviewSymbols(const std::string& folder, std::string& error);

}  // namespace oxl::data
