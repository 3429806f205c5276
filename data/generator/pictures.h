#pragma once
// The pictures of the program folder: the explorer and task strips, the print preview's strips, the start-up
// picture, the modules' splash pictures and the window icons, drawn as PNG files.
#include <string>

namespace oxl::data {

// Writes every picture into folder (created when missing), replacing earlier ones. Needs a QGuiApplication
// for text. False with a reason when anything fails.
bool writePictures(const std::string& folder, std::string& error);

}  // namespace oxl::data
