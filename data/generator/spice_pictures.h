#pragma once
// The SPICE editor's pictures: the function and option tool strips that "SPCFSI.MEN" numbers, and the status
// bar's idle and busy signs.
#include <string>

namespace oxl::data {

// Cells of the tool strips: 18 x 18 pixels in one row; the window cuts 16 x 16 at (1, 1) of a cell.
inline constexpr int kSpiceToolCell = 18;
inline constexpr int kSpiceFunctionCells = 11;
inline constexpr int kSpiceOptionCells = 55;

// Writes "SPCFSI_P_FSI.png", "SPCFSI_P_OST1.png", "ST_NORMAL.png" and "ST_BUSY.png" into folder.
bool writeSpicePictures(const std::string& folder, std::string& error);

}  // namespace oxl::data
