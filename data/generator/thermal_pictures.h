#pragma once
// The thermal analyser's pictures: the function tool strip that "THMFSI.MEN" numbers.
#include <string>

namespace oxl::data {

// Cells of the strip: 18 x 18 pixels in one row; the window cuts 16 x 16 at (1, 1) of a cell.
inline constexpr int kThermalToolCell = 18;
inline constexpr int kThermalFunctionCells = 11;

// Writes "THMFSI_P_FSI.png" into folder.
bool writeThermalPictures(const std::string& folder, std::string& error);

}  // namespace oxl::data
