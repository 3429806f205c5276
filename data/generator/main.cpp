// Writes the installation data: "oxl_data_generator <what> <folder>".
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "data/generator/pictures.h"
#include "data/generator/preview_symbols.h"
#include "data/generator/sample_libraries.h"
#include "data/generator/spice_pictures.h"
#include "data/generator/thermal_library.h"
#include "data/generator/thermal_pictures.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s libraries|previews|pictures <folder>\n", argv[0]);
        return 2;
    }
    std::string error;
    bool done = false;
    if (std::strcmp(argv[1], "libraries") == 0) {
        done =
            oxl::data::writeSampleLibraries(argv[2], error) && oxl::data::writeThermalLibrary(argv[2], error);
    } else if (std::strcmp(argv[1], "previews") == 0) {
        done = oxl::data::writePreviewSymbols(argv[2], error);
    } else if (std::strcmp(argv[1], "pictures") == 0) {
        // Text needs the font database of a GUI application; the build has no display.
        if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
        int qtArgc = 1;
        QGuiApplication app(qtArgc, argv);
        done = oxl::data::writePictures(argv[2], error) && oxl::data::writeSpicePictures(argv[2], error) &&
               oxl::data::writeThermalPictures(argv[2], error);
    } else {
        error = std::string("unknown data kind: ") + argv[1];
    }
    if (!done) {
        std::fprintf(stderr, "oxl_data_generator: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
