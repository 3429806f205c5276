#pragma once
// The harnesses hand each input to the reader as a file, as users' disks do: one scratch file per process.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace oxl::fuzz {

inline const std::string& scratchFolder() {
    static const std::string folder = [] {
        char name[] = "/tmp/oxl-fuzz-XXXXXX";
        const char* made = ::mkdtemp(name);
        if (!made) std::abort();
        return std::string(made);
    }();
    return folder;
}

// Writes the input to <scratch>/<name> and returns the path.
inline std::string writeInput(const char* name, const uint8_t* data, size_t size) {
    const std::string path = scratchFolder() + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
    return path;
}

}  // namespace oxl::fuzz
