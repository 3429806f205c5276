// Writes the binary installation data: "oxl_data_generator <what> <folder>".
#include <cstdio>
#include <cstring>
#include <string>

#include "data/generator/sample_libraries.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s libraries <folder>\n", argv[0]);
        return 2;
    }
    std::string error;
    bool done = false;
    if (std::strcmp(argv[1], "libraries") == 0) {
        done = oxl::data::writeSampleLibraries(argv[2], error);
    } else {
        error = std::string("unknown data kind: ") + argv[1];
    }
    if (!done) {
        std::fprintf(stderr, "oxl_data_generator: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
