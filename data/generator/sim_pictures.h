#pragma once
// The simulator's tool pictures: the function and option tool strips that "SIMFSI.MEN" numbers.
#include <string>

namespace oxl::data {

// Cells of the tool strips: 18 x 18 pixels in one row; the window cuts 16 x 16 at (1, 1) of a cell.
inline constexpr int kSimToolCell = 18;
inline constexpr int kSimFunctionCells = 11;
inline constexpr int kSimOptionCells = 45;

// Writes "SIMFSI_P_FSI.png" and "SIMFSI_P_OST1.png" into folder.
bool writeSimPictures(const std::string& folder, std::string& error);

}  // namespace oxl::data
